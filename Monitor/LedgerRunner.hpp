// The ledger runner: it puts the ledger's archive into the relay's settings, runs a LedgerServer on
// the started relay node, feeds it the signed map gallery's tally keys and map authors once an
// hour, ticks it on the relay poll and copies what the ledger pane shows. Used on the main queue
// only, where its change callback runs too; the server's own work runs on its queue, and the
// gallery fetch on a background queue.
#pragma once

#include "Monitor/LaunchArguments.hpp"
#include "Monitor/LedgerWatch.hpp"
#include "RovanCore/Ledger/LedgerServer.hpp"
#include "RovanCore/Ledger/RiddenSummary.hpp"
#include "RovanCore/Ledger/TallyKeys.hpp"
#include "RovanCore/Maps/MapGallery.hpp"
#include "RovanCore/Multiplayer/RatingWitness.hpp"
#include "RovanCore/Support/LockedBox.hpp"
#include "VoverAvu/Support/AtomicFile.hpp"
#include "VoverAvu/Support/WorkQueue.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace monitor {

class LedgerRunner final : public LedgerWatch {
public:
    static constexpr double gallerySeconds = 3600;
    static constexpr double defaultSettle = 600;
    static constexpr std::int64_t ratingWorkBits = 20;
    static constexpr std::int64_t witnessKeys = 5000;

    // What changed, for the pane.
    enum class Change : std::uint8_t { archive, tally, survey, network, running, mapNames };

    struct Options {
        voveravu::WorkQueue* main = nullptr;         // required, must outlive the runner
        std::filesystem::path dataFolder;            // the ledger keeps "Ledger/<network>/" inside it
        std::vector<std::string> arguments;          // the launch arguments
        std::function<double()> wall;                // seconds since 1970; default the system clock
        std::function<void(std::string_view)> print; // default standard output
        voveravu::FileLog log; // warnings about the launch arguments; default standard error
        // Blocking fetch of the verified gallery; default GalleryFeed::fetch(MapGallery::liveURL()).
        std::function<std::optional<rovancore::MapGallery>()> fetchGallery;
        // Where the fetch runs; default a queue of its own.
        std::shared_ptr<voveravu::WorkQueue> background;
        // The ledger server's work queue; default its own.
        std::shared_ptr<voveravu::WorkQueue> serverWork;
    };

    explicit LedgerRunner(Options options);
    ~LedgerRunner() override;
    LedgerRunner(const LedgerRunner&) = delete;
    LedgerRunner& operator=(const LedgerRunner&) = delete;

    void configure(rovancore::PeerNode::Config& config, std::string_view network) override;
    void attach(std::shared_ptr<rovancore::PeerNode> node) override;
    void detach() override;
    void refresh() override;
    bool running() const override { return running_; }
    void see(rovancore::RatingWitness witness) override;
    std::vector<std::filesystem::path> unsaved() const override;

    // Called on the main queue after an observed value changed (the survey on every refresh).
    std::function<void(Change)> onChange;

    const voveravu::ArchiveStatus& archive() const { return archive_; }
    const rovancore::LedgerServer::Status& tally() const { return tally_; }
    const std::optional<rovancore::LedgerSurvey>& survey() const { return survey_; }
    const std::string& network() const { return network_; }
    const std::map<std::string, std::string>& mapNames() const { return mapNames_; }
    // The network's folder, where the archive keeps its files and the ledger server its counts.
    std::filesystem::path folder() const;
    const std::shared_ptr<rovancore::TallyKeys>& keys() const { return keys_; }
    const std::shared_ptr<rovancore::LedgerServer>& server() const { return server_; }
    std::map<std::string, std::string> authors() {
        return authors_->withLock([](auto& a) { return a; });
    }

    // The latest day totals with names, maps in display order; none without a survey.
    std::optional<rovancore::RiddenSummary> totals() const;

    // The launch-argument readings, on the test network only; a value that doesn't read goes to
    // `warn` and leaves the default.
    struct Tuning {
        std::vector<std::string> extraTrust; // lower-case hex keys
        double settle = defaultSettle;       // seconds
        double clockAhead = 0;               // seconds
        bool operator==(const Tuning&) const = default;
    };
    static Tuning tuning(const std::vector<std::string>& arguments, std::string_view network,
                         const LaunchArguments::Warn& warn = {});

    // Starts one gallery fetch now, as the hourly timer does.
    void fetchGallery();

private:
    void takeGallery(const std::optional<rovancore::MapGallery>& gallery,
                     const std::vector<std::string>& extra);
    template <class T> void set(T& field, T value, Change change);

    Options options_;
    voveravu::ArchiveStatus archive_{};
    rovancore::LedgerServer::Status tally_{};
    std::optional<rovancore::LedgerSurvey> survey_;
    std::string network_;
    bool running_ = false;
    std::map<std::string, std::string> mapNames_;
    std::shared_ptr<rovancore::LedgerServer> server_;
    std::shared_ptr<rovancore::PeerNode> node_;
    std::shared_ptr<rovancore::TallyKeys> keys_;
    std::shared_ptr<rovancore::LockedBox<std::map<std::string, std::string>>> authors_;
    std::shared_ptr<rovancore::LockedBox<rovancore::RatingWitness>> witness_;
    std::vector<std::string> extra_;
    std::unique_ptr<voveravu::WorkQueue::Timer> gallery_;
    // Bumped when the feed is stopped or replaced: an answer of an older feed is dropped.
    std::shared_ptr<std::uint64_t> feed_ = std::make_shared<std::uint64_t>(0);
    // The way back to the main queue for a fetch under way; cut when the runner goes, so that a
    // fetch ending later touches neither the runner nor the main queue.
    struct Home {
        std::mutex lock;
        voveravu::WorkQueue* main = nullptr;
    };
    std::shared_ptr<Home> home_ = std::make_shared<Home>();
};

} // namespace monitor
