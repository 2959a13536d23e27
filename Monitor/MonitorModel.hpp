// The server's one central object: it reads the operator's settings and the launch arguments,
// keeps the race book and the server statistics, and runs the two game nodes: the relay node (a
// fixed UDP port, carrying riders who cannot link directly, hosting the ledger and the router port
// mapping; it runs whenever the relay setting is on) and the watcher node (an observer that follows
// the network while the window is open).
//
// Confined to the main queue: make it there and call every member there. Held by shared_ptr
// (make()); the nodes' callbacks and the poll timers hold it weakly. The nodes' cache callbacks run
// on their own queues and touch only the settings store. The identities' proof of work runs on the
// main queue before a node is made, never on a node's queue.
#pragma once

#include "Monitor/CrossingCalls.hpp"
#include "Monitor/LaunchArguments.hpp"
#include "Monitor/LedgerWatch.hpp"
#include "Monitor/LogLine.hpp"
#include "Monitor/LoginItem.hpp"
#include "Monitor/OverviewTexts.hpp"
#include "Monitor/Pane.hpp"
#include "Monitor/PeerDataBudget.hpp"
#include "Monitor/PortMap.hpp"
#include "Monitor/RaceCommentary.hpp"
#include "Monitor/RaceView.hpp"
#include "Monitor/RiderRow.hpp"
#include "Monitor/RowMemory.hpp"
#include "Monitor/ServerBook.hpp"
#include "Monitor/StatusTexts.hpp"
#include "RovanCore/Bots/BotEngine.hpp"
#include "RovanCore/Bots/BotFleet.hpp"
#include "RovanCore/Multiplayer/Events.hpp"
#include "RovanCore/Multiplayer/ModerationBook.hpp"
#include "RovanCore/Multiplayer/Network/NetEvent.hpp"
#include "RovanCore/Multiplayer/Network/NetSnapshot.hpp"
#include "RovanCore/Multiplayer/Network/PeerNode.hpp"
#include "RovanCore/Multiplayer/RatingBook.hpp"
#include "RovanCore/Multiplayer/RatingWitness.hpp"
#include "VoverAvu/Crypto/Identity.hpp"
#include "VoverAvu/Support/AtomicFile.hpp"
#include "VoverAvu/Support/SerialWriter.hpp"
#include "VoverAvu/Support/Uuid.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace voveravu {
class PacketTransport;
class SerialQueue;
class WorkQueue;
} // namespace voveravu

namespace rovancore {
class Defaults;
struct MapGallery;
} // namespace rovancore

namespace monitor {

struct MonitorModelTestAccess;

// A rider's report of another rider's name, as the watcher heard it.
struct NameReport {
    double at = 0;        // seconds since 1970
    std::string target;   // the reported rider's key, 64 hex digits as sent
    std::string reporter; // the reporter's key in lower-case hex
    std::string reason;   // "offensive", "impersonation" or "advertising"

    bool operator==(const NameReport&) const = default;
};

// What a bot engine is built from when the operator deploys the fleet.
struct BotLaunch {
    rovancore::FleetSettings settings; // count held to 1 ... maxBots, on the monitor's network
    std::string operatorID;            // the watcher identity's short id
    std::filesystem::path directory;   // the bots' own folder
    int powBits = 20;
    // Filling races as a server with at most this many bots per race; none: no filling.
    std::optional<std::int64_t> fillMax{};
    // The watcher's own node and the nodes it greets at start: the -seed launch argument and the
    // local relay. A fleet kept to this host seeds its bots with them, as peer exchange passes on
    // no loopback address.
    std::vector<voveravu::Endpoint> seeds{};
    // A test run's short races (the test network's -bot-race-metres): every race the bots ride
    // ends after this many metres.
    std::optional<double> raceMetres{};

    bool operator==(const BotLaunch&) const = default;
};

// The kept map ratings and the witness of how long each rider has been seen.
struct Ratings {
    rovancore::RatingBook book;
    rovancore::RatingWitness witness;
};

struct LoadedRatings {
    Ratings ratings;
    // False when a bad file could not be moved aside: it must then never be overwritten.
    bool bookWritable = true;
    bool witnessWritable = true;
    bool witnessRead = false; // the witness came from its file
};

class MonitorModel : public std::enable_shared_from_this<MonitorModel> {
public:
    // Settings keys.
    static constexpr std::string_view networkKey = "monitor.network";
    static constexpr std::string_view relayKey = "server.relay";
    static constexpr std::string_view ledgerKey = "server.ledger";
    static constexpr std::string_view relayMbpsKey = "server.relayMbps";
    static constexpr std::string_view watchLimitKey = "server.watchLimit";
    static constexpr std::string_view openPortKey = "server.openPort";
    static constexpr std::string_view startInMenuBarKey = "server.startInMenuBar";
    static constexpr std::string_view relayPortKey = "server.relayPort";
    // The symbols of the activity lines of a rider who came and of one who left.
    static constexpr std::string_view cameSymbol = "person.fill.badge.plus";
    static constexpr std::string_view leftSymbol = "person.fill.badge.minus";
    // The symbols of the lines naming the port the watcher and the relay took.
    static constexpr std::string_view watchingSymbol = "antenna.radiowaves.left.and.right";
    static constexpr std::string_view relayingSymbol = "arrow.triangle.swap";
    // The symbol of the activity lines about settings and launch arguments not taken as they stand
    // (also on standard error).
    static constexpr std::string_view warningSymbol = "slider.horizontal.3";
    // Megabytes of what peers make the monitor hold (PeerDataBudget); 1 up to maxPeerDataMB.
    static constexpr std::string_view peerDataKey = "server.peerDataMB";
    static constexpr std::int64_t maxPeerDataMB = 1 << 20;
    // Every settings key the model reads, with its line in the help (a line break goes on under
    // the first line's text).
    struct SettingKey {
        std::string_view key;
        std::string_view help;
    };
    static constexpr std::array<SettingKey, 9> settingKeys{{
        {networkKey, "\"rovan-main-2\" (the default) or \"rovan-test-2\", the network\nboth nodes join "
                     "(--loopback defaults to \"rovan-test-2\"); any other\nname stops the start"},
        {relayKey, "true (default) or false: runs the relay node"},
        {relayPortKey, "the relay's UDP port, 1 to 65535 (default 46881)"},
        {relayMbpsKey, "the relay's budget in megabits a second, 0.1 to 1000 (default 1;\n"
                       "a rider's seat takes 0.064)"},
        {ledgerKey, "true (default) or false: the relay keeps the ledger"},
        {openPortKey, "true (default) or false: asks the router to open the relay's port"},
        {watchLimitKey, "the watcher's most links, 1 to 100000 (default 2000)"},
        {peerDataKey, "megabytes of what other nodes can make the server hold, 1 to 1048576\n"
                      "(default 64): races' crossings, results and ratings, both nodes' gossip\n"
                      "items and the ledger's records of writers not yet seen riding"},
        {startInMenuBarKey, "true or false (default): rovan-server starts in the tray"},
    }};
    // The "[limits]" line comes at most this often (seconds).
    static constexpr double limitsLineEvery = 60;
    // Freed memory goes back to the system at most this often (seconds), when the allocator keeps
    // more than trimAbove bytes free.
    static constexpr double trimEvery = 60;
    static constexpr std::int64_t trimAbove = 4 * PeerDataBudget::megabyte;
    // Bounds the allocator's arenas to `arenas`, so that the free space the trims look for is not
    // spread over one arena a thread (once per process; every model calls it).
    static constexpr int arenas = 2;
    static void boundArenas();
    // Hands the allocator's free pages back to the system (glibc keeps them otherwise).
    static void releaseFreeMemory();

    static constexpr double defaultRelayMbps = 1;
    // A stored budget must hold at least one rider's seat (8000 bytes a second) and at most this.
    static constexpr double minRelayMbps = 0.1;
    static constexpr double maxRelayMbps = 1000;
    static constexpr std::int64_t bytesPerMegabit = 125'000; // per second, for the relay budget
    static constexpr std::int64_t defaultWatchLimit = 2000;
    // Far above the network pane's choices; each link costs the watcher memory and upkeep.
    static constexpr std::int64_t maxWatchLimit = 100'000;
    static constexpr std::uint16_t defaultRelayPort = 46881;
    static constexpr std::int64_t relayLinks = 1000;
    static constexpr std::size_t maxLogLines = 600;
    static constexpr std::size_t maxBotLogLines = 300;
    static constexpr std::size_t maxReports = 200;
    // Bounds of the per-race stores the network feeds, far above what real races send: a race has
    // at most 40 riders and a few dozen banners a lap. A crossing or result past a bound is not
    // stored (a crossing is then dropped whole); the race pruning makes room again.
    static constexpr std::size_t maxRaces = 500;
    static constexpr std::size_t maxSendersPerRace = 500;
    static constexpr std::size_t maxCrossingsPerSender = 2000;
    static constexpr std::size_t maxCrossings = 1'000'000; // over all races, about 50 MB
    // The riders-online history holds one point a refresh for this many refreshes (30 minutes).
    static constexpr std::size_t maxHistory = 1800;
    // The race stores, names and reports are cut back at most this often (seconds); reports are
    // kept for a day.
    static constexpr double pruneInterval = 60;
    static constexpr double reportsKept = 86'400;
    // Relay tallies: a poll adds at most this many seconds; a peer counts as carried while its
    // carried bytes moved within the window; the statistics are written at most this often.
    static constexpr double maxTallySeconds = 30;
    static constexpr double carriedWindow = 15;
    static constexpr double statsSaveInterval = 60;
    // Ratings: a keeping pass at most this often, and the limits the model sets.
    static constexpr double ratingsInterval = 60;
    static constexpr std::string_view ratingsFolderName = "Ratings";
    static constexpr std::string_view ratingBookName = "book.json";
    static constexpr std::string_view witnessName = "witness.json";
    static constexpr std::int64_t newBookEntries = 4000;
    static constexpr std::int64_t newBookWorkBits = 20;
    static constexpr std::int64_t ratingEntries = 100'000;
    static constexpr std::int64_t newWitnessKeys = 5000;
    static constexpr std::int64_t witnessKeys = 200'000;
    static constexpr std::string_view botsFolderName = "Bots";
    static constexpr int botPowBits = 20;
    static constexpr std::array<double, 5> relayChoices{0.5, 1, 2, 5, 10};
    static constexpr std::array<std::int64_t, 4> watchChoices{500, 1000, 2000, 5000};

    static constexpr std::string_view watcherIdentityName = "identity";
    static constexpr std::string_view relayIdentityName = "relay-identity";
    static constexpr std::string_view watcherName = "Rovan Server";
    static constexpr std::string_view activityReason = "Relaying riders and riding bots";

    struct Options {
        voveravu::WorkQueue* main = nullptr;           // the main queue; required, must outlive the model
        std::shared_ptr<rovancore::Defaults> settings; // required
        std::filesystem::path supportFolder;           // required: the identities and the books
        std::vector<std::string> arguments;            // the launch arguments
        std::function<double()> wall;                  // seconds since 1970; default the system clock
        // The network when the settings name none; default the main network.
        std::optional<std::string> defaultNetwork;
        // Lines about files moved aside and launch arguments that don't read; default stderr.
        voveravu::FileLog log;
        std::function<void(std::string_view)> print; // "[relay] ..." lines; default standard output
        PortMap::Options portMap;                    // default: the router
        // False on a host kept to loopback, where there is no router to ask: the port setting is
        // kept but acts as off, and the relay's lines say that no router is asked.
        bool routerAsked = true;
        // Default: a LedgerRunner on `main` keeping the ledger in supportFolder/"Ledger", with the
        // launch arguments, `wall` and `print`; "server.ledger" decides whether the relay hosts it.
        std::unique_ptr<LedgerWatch> ledger;
        // The default runner's hourly fetch of the verified gallery index, blocking, off the main
        // queue; none: the live gallery (a program kept to loopback passes its own).
        std::function<std::optional<rovancore::MapGallery>()> ledgerGallery;
        std::unique_ptr<LoginItem> loginItem; // default: IdleLoginItem
        // Begins the system activity that keeps the process from being throttled while the relay or
        // the bots run; dropping the token ends it. Default: nothing to hold.
        std::function<std::shared_ptr<void>(std::string_view reason)> beginActivity;
        // Takes the status feed's source ("live", an address or a path) when it should run.
        std::function<void(std::string source)> followSpecials;
        // Applied to each node's settings after the model's own (tests switch discovery off).
        std::function<void(rovancore::PeerNode::Config&)> tuneNode;
        int powBits = voveravu::Identity::powBits;
        // Where the ratings are written, one file at a time; default a strand of the shared pool.
        std::shared_ptr<voveravu::WorkQueue> files;
        // Builds (without starting) the bot engine of a deployment; none: bots cannot be deployed.
        std::function<std::shared_ptr<rovancore::BotEngine>(const BotLaunch&)> makeEngine;
        // Opens a node's UDP socket on the port for the node's strand, throwing as UDPSocket::open
        // does; none: the mesh's own socket (a program confined to loopback passes its own).
        std::function<std::shared_ptr<voveravu::PacketTransport>(std::uint16_t port, voveravu::SerialQueue&)>
            openSocket;
        // Reads the watcher's snapshot for the one-second refresh; default PeerNode::snapshot().
        std::function<rovancore::NetSnapshot(const rovancore::PeerNode&)> watcherSnapshot;
    };

    // Builds the model on the main queue and starts what the settings and arguments ask for. Every
    // file it keeps is read before anything is written or started: a data folder, identity or book
    // that exists but cannot be read throws voveravu::UnreadableFile, and nothing is replaced.
    static std::shared_ptr<MonitorModel> make(Options options);
    ~MonitorModel();
    MonitorModel(const MonitorModel&) = delete;
    MonitorModel& operator=(const MonitorModel&) = delete;

    // Start-up decisions
    // "server.startInMenuBar" on and neither "-snapshot" nor "-pane" among the arguments.
    static bool startsHidden(const rovancore::Defaults& settings, const std::vector<std::string>& arguments);
    // The network to use for a stored name: either network's own name as it stands, else the test
    // network when the text contains "test", else the main network.
    static std::string savedNetwork(const std::optional<std::string>& stored);
    // The identity kept in the file: restored and brought up to `bits` of work, or new when the
    // file is absent. A changed export is written back (0600 in a 0700 folder). A file whose bytes
    // are not an identity is moved aside (with a log line) before a new one takes its place; one
    // that cannot be moved is left alone and the new identity lives for this run only. A file that
    // exists but cannot be read throws voveravu::UnreadableFile, and nothing is written. None only
    // when the work search is refused. Nothing of the key is ever logged.
    static std::optional<voveravu::Identity> storedIdentity(const std::filesystem::path& file, int bits,
                                                            const voveravu::FileLog& log = {});
    // The relay's port under "server.relayPort": a value in 1...65535, else 46881.
    static std::uint16_t relayPortSetting(const rovancore::Defaults& settings);

    // The watcher's identity from "identity", read once per run.
    const voveravu::Identity& identity();
    const std::filesystem::path& supportFolder() const { return options_.supportFolder; }

    // Settings: a change stores the value and acts; the same value does nothing.
    const std::string& network() const { return network_; }
    void setNetwork(const std::string& name);
    bool relayEnabled() const { return relayEnabled_; }
    void setRelayEnabled(bool on);
    bool ledgerEnabled() const { return ledgerEnabled_; }
    void setLedgerEnabled(bool on);
    double relayMbps() const { return relayMbps_; }
    // Not finite: the default; held to 0...maxRelayMbps.
    void setRelayMbps(double mbps);
    std::int64_t watchLimit() const { return watchLimit_; }
    void setWatchLimit(std::int64_t links);
    // The port setting as it acts: off where no router is asked.
    bool opensPort() const { return opensPort_ && options_.routerAsked; }
    bool routerAsked() const { return options_.routerAsked; }
    void setOpensPort(bool on);
    bool startInMenuBar() const { return startInMenuBar_; }
    // Stored on every call; read at the next launch.
    void setStartInMenuBar(bool on);
    bool opensAtLogin() const { return opensAtLogin_; }
    const std::optional<std::string>& loginError() const { return loginError_; }
    void setOpensAtLogin(bool on);
    // The relay budget in bytes per second for a rate.
    static std::int64_t relayBudget(double mbps);
    std::int64_t peerDataMB() const { return peerDataMB_; }
    // Outside 1...maxPeerDataMB: the default. A smaller budget drops what no longer fits at once.
    void setPeerDataMB(std::int64_t megabytes);
    const PeerDataBudget& peerData() const { return budget_; }

    // The bot fleet's settings ("fleet.json"); a changed fleet is saved.
    const rovancore::FleetSettings& fleet() const { return fleet_; }
    void setFleet(rovancore::FleetSettings fleet);
    // Why the last save of the fleet failed, naming the file; none once a save succeeds.
    const std::optional<std::string>& fleetError() const { return fleetError_; }

    // Life
    void start(); // the watcher, unless it runs
    void stop();  // the watcher and its poll
    void restart();
    void windowOpened();
    void windowClosed();
    void startRelay();
    void stopRelay();
    void stopBots();
    // The termination handler: closes the port mapping, saves the books and the ratings with the
    // riders seen last, stops the relay's mesh node and the bot engine (waiting only for a running
    // one). The watcher is left as it is.
    void terminate();
    // The files whose last save failed, as the termination handler left them: what they would
    // have held since their last good save is lost at the exit.
    const std::vector<std::filesystem::path>& unsavedAtStop() const { return unsavedAtStop_; }

    // What the panes read
    const std::string& status() const { return status_; }
    double startedAt() const { return startedAt_; }
    const std::optional<Pane>& pane() const { return pane_; }
    void setPane(std::optional<Pane> pane);
    // The window's TV mode: the live TV board alone, full screen. Off at start and never saved.
    bool tvMode() const { return tvMode_; }
    void setTvMode(bool on);
    // The race the live board follows (its race id); none: the busiest race. None at start and
    // never saved.
    const std::optional<std::uint64_t>& broadcastRace() const { return broadcastRace_; }
    void setBroadcastRace(std::optional<std::uint64_t> race);
    bool windowOpen() const { return windowOpen_; }
    const std::vector<LogLine>& log() const { return log_; }
    const RaceBook& book() const { return book_; }
    const ServerStats& stats() const { return stats_; }
    const rovancore::NetSnapshot& snap() const { return snap_; }
    const rovancore::NetSnapshot& relaySnap() const { return relaySnap_; }
    std::uint16_t relayPort() const { return relayPort_; }
    const PortMap::State& portState() const { return portState_; }
    const std::shared_ptr<rovancore::PeerNode>& watcher() const { return node_; }
    const std::shared_ptr<rovancore::PeerNode>& relay() const { return relay_; }
    const std::shared_ptr<rovancore::BotEngine>& engine() const { return engine_; }
    const rovancore::BotEngine::State& botState() const { return botState_; }
    const std::vector<rovancore::BotStatus>& myBots() const { return myBots_; }
    const std::vector<LogLine>& botLog() const { return botLog_; }
    // The raw public keys of this server's nodes that exist now.
    std::set<voveravu::Bytes> ownKeys() const;
    using RaceCrossings = std::map<std::string, std::vector<rovanwire::CrossingMsg>>;
    const std::map<std::uint64_t, RaceCrossings>& crossings() const { return crossings_; }
    const std::map<std::uint64_t, std::map<std::string, rovanwire::ResultMsg>>& results() const {
        return results_;
    }
    const std::vector<NameReport>& reports() const { return reports_; }
    const std::optional<std::int64_t>& hideListVersion() const { return hideListVersion_; }
    const rovancore::ModerationBook& moderation() const { return moderation_; }
    const Ratings& ratings() const { return ratings_; }
    bool ratingsDirty() const { return ratingsDirty_; }
    // Rider key in hex to (name, flag emoji), kept by the one-second refresh.
    using Names = std::map<std::string, std::pair<std::string, std::string>>;
    const Names& names() const { return names_; }
    void setNames(Names names) { names_ = std::move(names); }
    const std::vector<RiderRow>& riders() const { return riders_; }
    void setRiders(std::vector<RiderRow> rows) { riders_ = std::move(rows); }
    // The riding bots by the server running them, this server's own first (Monitor/OverviewTexts).
    std::vector<OperatorRow> botsByOperator();
    // Each race's commentary, newest line first.
    const RaceCommentary::Lines& commentary() const { return commentary_.commentary(); }
    // While paused the refresh leaves rows, snapshot, log and history as they are.
    bool paused() const { return paused_; }
    void setPaused(bool on);
    // Riders online (people and bots), one point per refresh that was not paused, oldest first.
    struct HistoryPoint {
        double at = 0; // seconds since 1970
        std::int64_t riders = 0;
        bool operator==(const HistoryPoint&) const = default;
    };
    const std::vector<HistoryPoint>& history() const { return history_; }
    // The races under way, built on every read: the calendar's races around now that have riders
    // (or results, near their start), in calendar and category order, then the private races.
    std::vector<RaceView> races() const;
    // The races of one scheduled event (or one private race) under one heading, in race order.
    std::vector<RaceGroup> raceGroups() const;
    bool holdsActivity() const { return awake_ != nullptr; }

    // The relay and node status lines, computed on every read (StatusTexts.hpp)
    using OtherNodes = monitor::OtherNodes;
    bool relayReachable() const;
    std::string relayStatus() const;
    std::string relaySeats() const;
    std::int64_t relayRiders() const;
    OtherNodes otherNodes() const;
    std::string otherNodesText() const;
    // The status feed's source chosen by "-status"; none when it is off.
    const std::optional<std::string>& specialsSource() const { return specialsSource_; }
    LedgerWatch& ledger() { return *ledger_; }
    PortMap& portMap() { return *portMap_; }

    // Called whenever an observed value changes, on the main queue.
    std::function<void()> onChange;

    // Book keeping (the event intake and the relay poll call these)
    bool addWin(const RaceBook::Win& win);
    std::optional<int> addLap(const RaceBook::Lap& lap, const std::string& course);
    void addRelayPoll(double seconds, std::int64_t bytes, std::int64_t carried,
                      const std::vector<std::string>& riders);
    // Writes the book when it changed, at most every 10 s unless forced.
    void saveBook(bool force);
    void saveStats();
    void note(std::string_view symbol, std::string text);
    // A line in the bots' log and in the activity log.
    void noteBot(std::string text);

    // The calendar event (or category copy) whose race id this is, from three half-hour slots
    // before now to two after; else the heat of a calendar race (or its category copy) starting
    // from heatsBefore seconds before now to heatsAfter after.
    std::optional<rovancore::EventSpec> eventFor(std::uint64_t race) const;
    static constexpr double heatsBefore = 7200;
    static constexpr double heatsAfter = 600;

    // Bots
    // Stops any engine and starts a new one built from the fleet on the monitor's network.
    void deployBots();
    // Copies the engine's state, and with `rows` its status rows, into the model; once the engine
    // runs, tells the watcher (`watcher` true) or the relay its hubs, once per deployment.
    void followEngine(bool rows, bool watcher);

    // Ratings
    // The ratings in "Ratings" of the folder: unreadable or missing files give fresh ones (a bad
    // file is moved aside first), with the model's limits.
    static LoadedRatings loadRatings(const std::filesystem::path& supportFolder, double now,
                                     const voveravu::FileLog& log = {});
    // One keeping pass, at most one a minute: notes the riders both nodes see in the witness,
    // hands the ledger a copy and writes the files off the main queue.
    void keepRatings();
    // The stop's pass: notes the riders both nodes see and writes what changed, waiting until it
    // is on disk.
    void saveRatings();

    // The one-second watcher refresh and the three-second relay poll. The refresh copies the bot
    // engine's state, then (unless paused or without a watcher) folds the watcher's snapshot into
    // rider rows with arrival and departure lines and a history point, and does the periodic work:
    // race pruning, commentary, the book and the ratings.
    void refresh();
    void refreshRelay();
    // One event of the watcher, on the main queue.
    void handle(const rovancore::NetEvent& event);

    // The empty snapshot shown while a node is stopped.
    static rovancore::NetSnapshot emptySnapshot();

    struct PassKey {
    private:
        friend class MonitorModel;
        PassKey() = default;
    };
    MonitorModel(PassKey, Options options);

private:
    // The identity of a file already read (storedIdentity without the read).
    static std::optional<voveravu::Identity> settledIdentity(const std::filesystem::path& file,
                                                             const voveravu::FileRead& read, int bits,
                                                             const voveravu::FileLog& log);
    // An identity kept in the folder: from the read construction made, else read now.
    std::optional<voveravu::Identity> keptIdentity(std::string_view name,
                                                   std::optional<voveravu::FileRead>& read) const;
    friend struct MonitorModelTestAccess;

    void construct();
    void changed();
    double now() const { return options_.wall(); }
    rovancore::PeerNode::Config nodeConfig() const;
    // The nodes the watcher greets at start: the -seed launch argument (a bad one warned about when
    // `warn`) and the local relay when it runs.
    std::vector<voveravu::Endpoint> watcherSeeds(bool warn);
    // A line about a setting or a launch argument: on the log (standard error) and in the activity.
    void warn(std::string_view line);
    // The launch arguments, their warnings through warn().
    LaunchArguments launchArguments();
    // The nodes the relay is linked with directly, by their addresses: what a watcher that starts
    // again greets besides its seeds, since the riders and bots greeted the watcher before it.
    std::vector<voveravu::Endpoint> relayLinked() const;
    void keepAwake();
    void portChanged(const PortMap::State& state);
    void tallyRelay();
    // The riders of both nodes' last snapshots, into the witness.
    void noteRiders(double at);
    // Hands the book (when it changed) and the witness (when it differs from the last written) to
    // their writers through the files queue.
    void writeRatings();
    std::int64_t ridersCarried(double at);
    void called(const voveravu::Bytes& from, const rovanwire::CrossingMsg& msg);
    bool passes(const std::string& hex, const std::string& name) const;
    void handleCrossing(const voveravu::Bytes& from, const rovanwire::CrossingMsg& msg,
                        const voveravu::Bytes& via);
    // Adds a linked rider without a row yet (no live state) to the names, as its card gives it.
    void learnName(const voveravu::Bytes& key, const std::string& hex);
    void handleResult(const voveravu::Bytes& from, const rovanwire::ResultMsg& msg,
                      const voveravu::Bytes& via);
    void handleRating(const rovancore::NetEvent::Rating& rating, const voveravu::Bytes& via);
    void noteRating(const rovancore::RatingMsg& rating);
    void handleArchived(const rovancore::NetEvent::Archived& archived);
    // What a node's events go through to reach handle() on the main queue.
    std::function<void(const rovancore::NetEvent&)> toMain();
    void takeRating(const rovancore::RatingBook::Entry& entry, const voveravu::Bytes& via);
    void handleLap(const voveravu::Bytes& from, const rovanwire::LapMsg& msg);
    void handleReport(const voveravu::Bytes& from, const rovanwire::ReportMsg& msg);
    // Cuts the race stores, names and reports back to what still matters, at most once a minute.
    void pruneRaces();
    void commentate();
    // The peers' data budget (MonitorBudget.cpp)
    // A writer we saw riding answers for its own messages; another's are also charged to the
    // linked node that passed them on.
    PeerDataBudget::Holders holdersOf(const voveravu::Bytes& writer, const voveravu::Bytes& via) const;
    // Charges a slot a store now holds and drops what no longer fits.
    void charge(PeerDataBudget::Store store, std::uint64_t race, const std::string& key,
                const PeerDataBudget::Holders& holders);
    void settleBudget();
    void dropSlot(const PeerDataBudget::Slot& slot);
    // Forgets the slots whose entries their stores dropped on their own.
    void syncBudget();
    // The bytes of the peer-fed stores that keep bounds of their own, and of the events on their way.
    std::int64_t reservedBytes() const;
    void giveMemoryBack();
    // What one event costs while it waits for the main queue.
    static std::int64_t eventBytes(const rovancore::NetEvent& event);
    std::vector<rovancore::Standing> standings(const rovancore::EventSpec& event,
                                               const std::vector<RiderRow>& rows, double raceTime) const;

    Options options_;
    voveravu::WorkQueue& main_;
    std::shared_ptr<rovancore::Defaults> settings_;

    std::string network_;
    rovancore::NetSnapshot snap_;
    std::vector<LogLine> log_;
    RaceBook book_;
    bool bookWritable_ = true;
    ServerStats stats_;
    bool statsWritable_ = true;
    bool statsUnsaved_ = false; // the last save of the statistics failed
    std::vector<std::filesystem::path> unsavedAtStop_;
    double bookSavedAt_ = -1e300; // the distant past
    bool bookDirty_ = false;
    double statsSavedAt_ = 0;
    double startedAt_ = 0;
    std::string status_ = "Starting";
    std::optional<Pane> pane_;
    bool tvMode_ = false;
    std::optional<std::uint64_t> broadcastRace_;

    bool relayEnabled_ = true;
    bool ledgerEnabled_ = true;
    std::unique_ptr<LedgerWatch> ledger_;
    double relayMbps_ = defaultRelayMbps;
    std::int64_t watchLimit_ = defaultWatchLimit;
    bool opensPort_ = true;
    PortMap::State portState_;
    std::unique_ptr<PortMap> portMap_;
    rovancore::NetSnapshot relaySnap_;
    std::uint16_t relayPort_ = 0;
    bool windowOpen_ = false;
    bool startInMenuBar_ = false;
    bool opensAtLogin_ = false;
    bool loginAsked_ = false; // what the last switch of the login item asked for
    std::optional<std::string> loginError_;
    std::unique_ptr<LoginItem> loginItem_;
    std::shared_ptr<rovancore::PeerNode> relay_;
    std::optional<std::filesystem::path> relayArchiveLog_; // the running relay's "records.log"
    std::unique_ptr<voveravu::WorkQueue::Timer> relayPoll_;
    std::shared_ptr<void> awake_;

    rovancore::FleetSettings fleet_;
    std::optional<double> botRaceMetres_; // -bot-race-metres, for a fleet on the test network
    bool fleetWritable_ = true;
    std::optional<std::string> fleetError_;
    std::shared_ptr<rovancore::BotEngine> engine_;
    // The engines' log lines reach the main queue through this gate, which the model shuts as it
    // ends: an engine stopped earlier still logs its last line later on its own queue, and that
    // line must not touch a main queue the model no longer vouches for.
    struct BotLogGate {
        explicit BotLogGate(voveravu::WorkQueue& queue) : main(&queue) {}
        std::mutex lock;
        voveravu::WorkQueue* main;
    };
    const std::shared_ptr<BotLogGate> botLogGate_ = std::make_shared<BotLogGate>(main_);
    rovancore::BotEngine::State botState_;
    std::vector<rovancore::BotStatus> myBots_;
    std::vector<LogLine> botLog_;
    bool hubsLinked_ = false;
    bool relayKnowsBots_ = false;

    std::int64_t peerDataMB_ = PeerDataBudget::defaultMegabytes;
    PeerDataBudget budget_;
    double limitsLineAt_ = -1e300; // the distant past
    double trimmedAt_ = -1e300;
    // The watcher's events between its queue and ours, in bytes, and their allowance.
    struct Intake {
        std::atomic<std::int64_t> held{0};
        std::atomic<std::int64_t> limit{0};
    };
    std::shared_ptr<Intake> intake_ = std::make_shared<Intake>();

    std::map<std::uint64_t, RaceCrossings> crossings_;
    // The heats eventFor knows, by race number, made again when the minute turns.
    struct HeatIndex {
        std::optional<std::int64_t> minute;
        std::unordered_map<std::uint64_t, rovancore::EventSpec> races;
    };
    mutable HeatIndex heats_;
    std::size_t crossingCount_ = 0;
    std::map<std::uint64_t, std::map<std::string, rovanwire::ResultMsg>> results_;
    std::vector<NameReport> reports_;
    std::optional<std::int64_t> hideListVersion_;
    rovancore::ModerationBook moderation_;
    // The rows' verdicts on names and key texts; the standings judge finished riders' names there too.
    mutable RowMemory rowMemory_;
    Names names_;
    std::vector<RiderRow> riders_;
    RaceCommentary commentary_;
    CrossingCalls calls_; // first-overs and finish times
    bool paused_ = false;
    std::vector<HistoryPoint> history_;
    double lastPrune_ = -1e300; // the distant past: the first refresh prunes

    Ratings ratings_;
    // The activity's last rating line of each map, and the ratings taken since.
    struct RatingLine {
        double notedAt = -1e300;
        std::int64_t since = 0;
    };
    static constexpr std::size_t maxRatingLines = 256;
    std::map<std::string, RatingLine> ratingLines_;
    bool ratingsDirty_ = false;
    bool ratingBookWritable_ = true;
    bool witnessWritable_ = true;
    double ratingsSeenAt_ = -1e300; // the distant past
    std::shared_ptr<voveravu::WorkQueue> files_;
    std::shared_ptr<voveravu::SerialWriter> ratingBookWriter_;
    std::shared_ptr<voveravu::SerialWriter> witnessWriter_;
    std::optional<rovancore::RatingWitness> witnessWritten_; // as last handed to its writer or read

    std::optional<double> relayTickAt_;
    std::int64_t relayBytesSeen_ = 0;
    std::map<voveravu::Bytes, std::int64_t> seatBytesSeen_;
    std::map<voveravu::Bytes, double> seatMovedAt_;
    std::optional<voveravu::Identity> cachedIdentity_;
    std::optional<voveravu::Identity> relayIdentity_; // read once per run, like the watcher's
    // The identity files as construction read them, until their identities are first needed.
    std::optional<voveravu::FileRead> identityRead_, relayIdentityRead_;
    bool constructed_ = false;
    std::shared_ptr<rovancore::PeerNode> node_;
    std::unique_ptr<voveravu::WorkQueue::Timer> poll_;
    std::optional<std::string> specialsSource_;
    // Bumped by each stop, so a first refresh posted before it does not run after it.
    std::uint64_t watcherRun_ = 0;
    std::uint64_t relayRun_ = 0;
};

} // namespace monitor
