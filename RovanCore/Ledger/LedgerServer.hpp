// Turns a relay node that keeps the ledger archive into a tally writer. Ticked from the relay
// poll, it reads every archived record on the node's queue and works on its own serial queue:
// every run surveys the archive for the ledger pane, and a run of a trusted server first works out
// the tallies due, has the node sign and keep them, and saves the counts it published in
// "tally-counts.json" so that later runs chain onto them.
//
// `tick`, `take`, `status` and `survey` are safe from any thread and never wait: the state lock
// guards short copies and updates only, and is never held with the lock of TallyKeys or while
// calling out. `runNow` blocks its caller until the run has finished, so it is refused on the work
// queue and on the node's queue.
#pragma once

#include "RovanCore/Ledger/LedgerSurvey.hpp"
#include "RovanCore/Ledger/TallyDuty.hpp"
#include "RovanCore/Ledger/TallyKeys.hpp"
#include "RovanCore/Multiplayer/Network/NetEvent.hpp"
#include "RovanCore/Multiplayer/RatingWitness.hpp"
#include "VoverAvu/Support/AtomicFile.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace voveravu {
class WorkQueue;
}

namespace rovancore {

class PeerNode;

class LedgerServer final : public std::enable_shared_from_this<LedgerServer> {
public:
    // The longest time between two tally runs of a trusted server, and the shortest between two
    // surveys, in seconds.
    static constexpr double lookEvery = 1800;
    static constexpr double surveyEvery = 120;
    // Another writer's tally starts a new tally run this long after the last one, at the soonest.
    static constexpr double othersAfter = 60;
    // Counts of days at or before the due day less this many are forgotten.
    static constexpr std::int64_t keepDays = 30;
    static constexpr std::string_view countsFile = "tally-counts.json";
    static constexpr std::uintmax_t maxCountsFile = 1u << 20;

    struct Status {
        bool trusted = false;
        bool working = false;
        bool settling = false;
        std::optional<std::int64_t> lastDay;
        std::optional<double> lastRun;
        std::int64_t lastTallies = 0;
        std::int64_t lastRecords = 0;
        std::vector<std::string> agreedBy;
        std::vector<std::string> disagreedBy;
        std::int64_t attested = 0;
        std::int64_t agreed = 0;
        std::optional<std::string> problem;

        bool operator==(const Status&) const = default;
    };

    struct Setup {
        std::shared_ptr<PeerNode> node;                              // required; its identity signs
        std::shared_ptr<TallyKeys> keys;                             // required
        std::optional<std::filesystem::path> folder;                 // none: no counts file
        std::function<RatingWitness()> witness;                      // called on the work queue
        std::function<std::map<std::string, std::string>()> authors; // likewise
        std::int64_t ratingWorkBits = 20;
        double settle = 600;
        std::function<double()> clock;             // seconds since 1970; default the system clock
        std::shared_ptr<voveravu::WorkQueue> work; // default: its own strand queue
        voveravu::FileLog log;                     // lines on a counts file not saved; default stderr
    };

    // Reads the counts file and starts nothing; a counts file that exists but cannot be read throws
    // voveravu::UnreadableFile.
    static std::shared_ptr<LedgerServer> make(Setup setup);
    LedgerServer(const LedgerServer&) = delete;
    LedgerServer& operator=(const LedgerServer&) = delete;

    Status status() const;
    std::optional<LedgerSurvey> survey() const;
    // The counts published, by day.
    std::map<std::int64_t, TallyDuty::Count> counts() const;
    // The counts file, when its last save failed: it is saved again at every run until it succeeds.
    std::optional<std::filesystem::path> unsavedCounts() const;

    // Decides whether a run is due and starts it; returns at once.
    void tick();
    // One event of the relay node: another writer's archived tally asks for a new tally run.
    void take(const NetEvent& event);
    // Runs at once as of `at` and returns when the run has finished. False (and nothing done) when
    // called on the work queue or the node's queue, which the run needs.
    bool runNow(double at);

    // The counts file's form, and its reading: a count that does not hold as a tally's figures is
    // dropped (so it is counted afresh), a repeated day keeps its first count, and anything that is
    // not such an array gives none.
    static voveravu::Bytes encodeCounts(const std::map<std::int64_t, TallyDuty::Count>& counts);
    static std::map<std::int64_t, TallyDuty::Count> decodeCounts(voveravu::ByteView data);

    struct PassKey {
    private:
        friend class LedgerServer;
        PassKey() = default;
    };
    LedgerServer(PassKey, Setup setup);

private:
    struct State {
        Status status;
        std::optional<LedgerSurvey> survey;
        std::map<std::int64_t, TallyDuty::Count> counts;
        double lastLook = -std::numeric_limits<double>::infinity();
        double lastSurvey = -std::numeric_limits<double>::infinity();
        bool othersArrived = false;
        std::optional<std::int64_t> dueDone;
        bool countsUnsaved = false;
    };

    voveravu::Bytes me() const;
    void start(double now, bool tally, std::int64_t due, std::function<void()> done);
    void run(std::vector<voveravu::Bytes> records, double now, bool tally, std::int64_t due,
             std::function<void()> done);
    void surveyStep(const std::vector<voveravu::Bytes>& records, const TallyTrust& trust,
                    std::function<void()> done);
    void saveCounts();
    // Ends a run whose records never came (the node went): the run is no longer under way.
    void abandon();

    const Setup setup_;
    const double startedAt_;
    mutable std::mutex lock_;
    State state_;
};

} // namespace rovancore
