// The bot engine that runs a real fleet: simulated riders that are full peers of the network, each
// with its own identity (with proof of work), its own game node and its own riding and racing
// logic. It prepares the roster's bots from the fleet settings, follows the riders of other nodes
// and the standings of the races its bots ride, and publishes a status row per bot; a device engine
// prepares no roster and only helps fill races.
// Held by shared_ptr (make()): the nodes' event handlers, the preparation's progress and the timer
// hold it weakly. Its work runs on its own serial queue "rovan.bots"; the owner's readers and stop()
// may be called from any thread but that queue. Releasing an engine stops nothing: the owner calls
// stop() first.
#pragma once

#include "RovanCore/Bots/BotEngine.hpp"
#include "RovanCore/Bots/BotFleet.hpp"
#include "RovanCore/Bots/BotRaces.hpp"
#include "RovanCore/Bots/BotRecord.hpp"
#include "RovanCore/Bots/FieldFill.hpp"
#include "RovanCore/Bots/FieldRider.hpp"
#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Multiplayer/Events.hpp"
#include "RovanCore/Multiplayer/Network/NetEvent.hpp"
#include "RovanCore/Multiplayer/Network/PeerNode.hpp"
#include "RovanCore/Support/LockedBox.hpp"
#include "VoverAvu/Crypto/Identity.hpp"
#include "VoverAvu/Support/SerialQueue.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

namespace rovancore {

class NetBot;

class NetBotEngine final : public BotEngine, public std::enable_shared_from_this<NetBotEngine> {
public:
    // How the engine fills race fields; equal when case and payload are equal.
    struct FillMode {
        struct Server {
            std::int64_t max = 0; // the most fill bots at once
            bool operator==(const Server&) const = default;
        };
        struct Device {
            voveravu::Bytes me; // the public key of the device's own rider
            bool operator==(const Device&) const = default;
        };
        struct Off {
            bool operator==(const Off&) const = default;
        };
        std::variant<Off, Server, Device> mode{};

        static FillMode server(std::int64_t max) { return {Server{max}}; }
        static FillMode device(voveravu::Bytes me) { return {Device{std::move(me)}}; }
        static FillMode off() { return {}; }

        bool isOn() const { return !std::holds_alternative<Off>(mode); }
        bool isServer() const { return std::holds_alternative<Server>(mode); }
        bool isDevice() const { return std::holds_alternative<Device>(mode); }
        // The spare identities kept ready: 30 for a server, 8 for a device, none when off.
        std::int64_t spareTarget() const;
        bool operator==(const FillMode&) const = default;
    };

    // Makes a bot's node from its identity, card, settings and index; throws when it cannot.
    using MakeNode = std::function<std::shared_ptr<PeerNode>(
        const voveravu::Identity&, const rovanwire::PeerCard&, const PeerNode::Config&, std::int64_t index)>;

    // Every function is called on the engine's queue.
    struct Options {
        FleetSettings settings;
        std::string operatorID;          // written into every bot's card; the host of its bots
        std::filesystem::path directory; // the engine's folder, holding "bots.json"
        std::vector<voveravu::Identity> spare{};
        int powBits = voveravu::Identity::powBits; // every bot identity's work, 0 ... maxPowBits
        MakeNode makeNode{};                       // none: a UDP node of the engine's own
        std::function<double()> wall{};            // seconds since 1970; none: the system clock
        std::function<std::vector<EventSpec>(double date)> events{}; // none: the calendar's slots
        bool manual = false; // no timer; the owner steps, and nodes do not tick by themselves
        FillMode fill{};
        std::function<std::optional<NetSnapshot>()> watch{}; // a further view of the network
        std::vector<voveravu::Endpoint> fillSeeds{};
        // A test run's short races: every race a bot rides, fill bots' too, ends after this many
        // metres; none: races are ridden whole.
        std::optional<double> raceMetres{};
    };

    // Bits of work a fleet may ask of its bots: each bit doubles the time to make an identity.
    static constexpr int maxPowBits = 32;
    static constexpr std::int64_t maxNodeQueues = 8;
    static constexpr std::int64_t hubCount = 2;
    static constexpr std::int64_t lanBots = 3; // only the first bots look on the local network
    static constexpr std::int64_t botLinks = 30;
    static constexpr std::string_view noMapsText = "None of the chosen maps is on the calendar";
    // The most events waiting for the tick; what arrives beyond is dropped and counted. Twelve
    // banners of three hundred riders heard by two hundred bots fit with room to spare.
    static constexpr std::size_t inboxCap = 50'000;
    // A timer tick never asks a bot for a step shorter or longer than these, in seconds.
    static constexpr double minStep = 0.01, maxStep = 1.0;
    // Seconds before the start: a race starting this soon is no longer filled.
    static constexpr double nearestFill = 2;
    // Minutes around now whose heats of a race are filled like the race.
    static constexpr std::int64_t heatMinutes = 4;
    // Seconds a server waits at most, after a person entered a pen, before it fills: each server
    // its own share of these, so that several servers rarely fill the same race at once.
    static constexpr std::int64_t serverStagger = 15;
    // Seconds after which a pen's first person is forgotten.
    static constexpr double penMemory = 900;

    using Field = std::map<std::string, std::vector<FieldRider>>;

    static std::shared_ptr<NetBotEngine> make(Options options);
    ~NetBotEngine() override;
    NetBotEngine(const NetBotEngine&) = delete;
    NetBotEngine& operator=(const NetBotEngine&) = delete;

    void start() override;
    // Never from the engine's queue with `wait`.
    void stop(bool wait) override;
    State state() const override;
    std::vector<BotStatus> statuses() const override;
    std::vector<voveravu::Endpoint> hubs() const override;
    std::int64_t spareIdentities() const override;
    void setOnLog(Log log) override;

    const Options& options() const { return options_; }
    // The bots' nodes in order: on the engine's queue, or between the steps of a manual engine.
    std::vector<std::shared_ptr<PeerNode>> nodes() const;
    // One tick with the caller's dt, unclamped, for a manual engine; never concurrently with
    // itself. The tick still reads `wall` for its local time.
    void step(double dt);
    // Events the bots' nodes raised that the inbox had no room for.
    std::uint64_t droppedEvents() const;
    // The engine's picture of the races: on the engine's queue, or between the steps of a manual
    // engine.
    const BotRaces& races() const { return races_; }
    // The step a timer tick hands the bots: the time since the last fire, clamped.
    static double timerStep(double lastFire, double now);
    // The map fields of one tick: every bot on its map and every remote rider whose map has a lap,
    // moved on by dead reckoning to now (local time).
    static Field buildField(const BotRaces::Bots& bots,
                            const std::map<voveravu::Bytes, BotRaces::Remote>& remote,
                            const std::map<std::uint8_t, MapLap::Shared>& laps, double now);
    // A remote rider's place in a field at local time now.
    static FieldRider remoteField(const voveravu::Bytes& key, const BotRaces::Remote& rider,
                                  const MapLap& lap, double now);

    // A ready identity for a fill bot, oldest first; none when the pool is empty.
    std::optional<voveravu::Identity> takeSpareID();

    // The status rows of bots, in their order.
    static std::vector<BotStatus> statusRows(const BotRaces::Bots& bots, const BotRaces& races);

    struct PassKey {
    private:
        friend class NetBotEngine;
        PassKey() = default;
    };
    NetBotEngine(PassKey, Options options);

private:
    struct Out {
        State state;
        std::vector<BotStatus> statuses;
        std::vector<voveravu::Endpoint> hubs;
    };
    struct Inbound {
        voveravu::Bytes from; // the bot whose node heard it
        NetEvent event;
    };
    struct Inbox {
        std::vector<Inbound> entries;
        std::uint64_t dropped = 0;
    };

    // Preparation; throws with the text the owner sees.
    void prepare();
    void buildBots(const std::vector<BotRecord>& records);
    PeerNode::Config nodeConfig(std::int64_t index, const std::vector<voveravu::Endpoint>& hubs) const;
    PeerNode::Config fillNodeConfig() const;
    void topUpSpareIDs();
    void setState(State state);
    void log(const std::string& line) const;
    // The bot's node handler: queues what it hears for the tick.
    std::function<void(const NetEvent&)> inboxHandler(const voveravu::Bytes& key);

    // The tick and what it runs at its intervals.
    void startTimer();
    void tick(double dt);
    void drainInbox();
    void planBots(double netNow);
    void syncPracticeStarts(double netNow);
    void stepBots(double dt, double netNow, const Field& field);

    // Race field filling, once a second: unwanted fill bots leave their pens, and races a person
    // waits for get fill bots.
    void fillRaces(double netNow, const Field& field);
    void withdrawUnwanted(double netNow, const Field& field);
    // False when the pass ended early, for want of room or of an identity.
    bool fillOpenSlots(double netNow, const Field& field);
    // Whether this server or device takes its turn to fill the race now.
    bool fillsNow(const EventSpec& race, std::span<const FieldFill::PenRider> pen, double ahead,
                  double netNow);
    // Makes, starts and adds one fill bot; throws what the node's making throws.
    void addFillBot(const EventSpec& race, const FieldFill::Slot& slot, const voveravu::Identity& identity,
                    double netNow);
    // Every tick: retired bots are stopped and removed.
    void retire();
    // A rider's name for a log line: its card's name when it is out on a map, else its short id;
    // either way safe to print.
    std::string riderName(const voveravu::Bytes& key) const;
    void refreshRemote(double now);
    void publishStatuses();

    const Options options_;
    std::function<double()> wall_;
    std::function<std::vector<EventSpec>(double)> events_;
    mutable std::mutex logLock_;
    Log onLog_;
    voveravu::SerialQueue queue_{"rovan.bots"};
    std::unique_ptr<voveravu::SerialQueue::Timer> timer_;
    std::vector<std::shared_ptr<voveravu::WorkQueue>> nodeQueues_;
    // Map wire index to its lap, and to its lap's length, as the bots' nodes ask it.
    std::map<std::uint8_t, MapLap::Shared> laps_;
    std::shared_ptr<const std::map<std::uint8_t, float>> lapLengths_;
    // The same for fill bots, from the engine's own laps.
    std::shared_ptr<const std::map<std::uint8_t, float>> fillLapLengths_;

    BotRaces::Bots bots_;
    BotRaces::Keys ownKeys_;
    BotRaces races_;
    // Local times at which the tick last ran each duty; far in the past so the first tick runs all.
    double lastRemote_ = -1e9, lastPlan_ = -1e9, lastStandings_ = -1e9, lastStatus_ = -1e9, lastFill_ = -1e9;
    // Per race key, the network time at which a person was first seen in its pen.
    std::map<std::uint64_t, double> penSince_;
    // Per bot (key hex), the race whose finish was logged last: one entry a bot, however long the
    // engine runs.
    std::map<std::string, std::uint64_t> loggedFinish_;
    bool stopped_ = false;

    mutable LockedBox<Out> out_{Out{}};
    mutable LockedBox<Inbox> inbox_{Inbox{}};
    // The pool and its making flag outlive the engine while a batch is made.
    std::shared_ptr<LockedBox<std::vector<voveravu::Identity>>> spareIDs_;
    std::shared_ptr<LockedBox<bool>> makingIDs_;
    // Raised by stop() and never lowered; it also cuts the proof-of-work searches short.
    std::stop_source halt_;
};

} // namespace rovancore
