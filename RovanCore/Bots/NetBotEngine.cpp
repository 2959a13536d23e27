// The engine's life: preparing the fleet (roster, identities, nodes), starting, stopping, the
// readers and the pool of spare identities.
#include "RovanCore/Bots/NetBotEngine.hpp"

#include "RovanCore/Bots/BotRoster.hpp"
#include "RovanCore/Bots/NetBot.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "RovanWire/VoverAvuwork.hpp"
#include "VoverAvu/Support/WallClock.hpp"
#include "VoverAvu/Support/WorkQueue.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace rovancore {

namespace {

// Brings a fleet of bots up and down on one serial path. Starting posts the preparation to the
// engine's queue, which loads the roster, does the missing proof of work, saves, and only then
// builds nodes and bots; the nodes start after the last one is built. Stopping raises a flag that
// the long work checks and queues the clean-up behind it. What other threads may read sits in
// locked boxes, whereas the bots themselves have no lock and are changed on the queue. Spare
// identities are made in the background and can outlast the engine.
std::uint8_t wireIndexOf(const RouteDesign& design) {
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(design.index, 0, 255));
}

std::string quoted(const std::filesystem::path& path) {
    return "\"" + path.string() + "\"";
}

using LapLengths = std::shared_ptr<const std::map<std::uint8_t, float>>;

// What a bot's node asks of the laps: the length of a map index's lap, none for an unknown index.
std::function<std::optional<float>(std::uint8_t)> lapLengthIn(LapLengths lengths) {
    // The closure shares ownership of the table, so a node keeps a valid one even after the engine
    // puts another in its place. A null table answers none for every index.
    return [lengths = std::move(lengths)](std::uint8_t map) -> std::optional<float> {
        if (!lengths) return std::nullopt;
        const auto found = lengths->find(map);
        return found == lengths->end() ? std::nullopt : std::optional<float>(found->second);
    };
}

} // namespace

// With filling off the target is 0, which the pool can never be below, so topUpSpareIDs returns at
// once.
std::int64_t NetBotEngine::FillMode::spareTarget() const {
    if (isServer()) return 30;
    if (isDevice()) return 8;
    return 0;
}

// The engine has to live in a shared_ptr, since start, stop and the node handlers call
// weak_from_this or shared_from_this. The pass key keeps construction to this way while leaving
// the constructor public for make_shared.
std::shared_ptr<NetBotEngine> NetBotEngine::make(Options options) {
    return std::make_shared<NetBotEngine>(PassKey{}, std::move(options));
}

// Empty clock and calendar options fall back to the wall clock and EventCalendar. The spare pool
// and its busy flag are shared pointers because the background job holds them too and may finish
// after the engine is gone.
NetBotEngine::NetBotEngine(PassKey, Options options)
    : options_(std::move(options)),
      wall_(options_.wall ? options_.wall : std::function<double()>([] { return voveravu::wallSeconds(); })),
      events_(options_.events ? options_.events
                              : std::function<std::vector<EventSpec>(double)>(
                                    [](double date) { return EventCalendar::events(date, 1, 1); })),
      spareIDs_(std::make_shared<LockedBox<std::vector<voveravu::Identity>>>()),
      makingIDs_(std::make_shared<LockedBox<bool>>(false)) {
    // Two designs sharing an index after clamping: the first one keeps it.
    for (const auto& design : MapLibrary::multiplayer())
        if (design) laps_.try_emplace(wireIndexOf(*design), MapLap::of(*design));
    // Covers the multiplayer maps and is ready from construction, so fill nodes have lap lengths
    // even on a device, where buildBots never runs.
    auto lengths = std::make_shared<std::map<std::uint8_t, float>>();
    for (const auto& [index, lap] : laps_)
        lengths->emplace(index, static_cast<float>(lap->length()));
    fillLapLengths_ = std::move(lengths);
}

NetBotEngine::~NetBotEngine() {
    // The timer's handler holds the engine weakly; cancelling here only spares it a wasted wake-up.
    if (timer_) timer_->cancel();
}

// Like the next two readers it returns a copy made under the lock, so a caller never sees a
// half-written value, though two separate calls may straddle a change.
BotEngine::State NetBotEngine::state() const {
    return out_.withLock([](const Out& out) { return out.state; });
}

std::vector<BotStatus> NetBotEngine::statuses() const {
    return out_.withLock([](const Out& out) { return out.statuses; });
}

std::vector<voveravu::Endpoint> NetBotEngine::hubs() const {
    return out_.withLock([](const Out& out) { return out.hubs; });
}

std::int64_t NetBotEngine::spareIdentities() const {
    return spareIDs_->withLock([](const auto& pool) { return static_cast<std::int64_t>(pool.size()); });
}

void NetBotEngine::setOnLog(Log log) {
    std::lock_guard guard(logLock_);
    onLog_ = std::move(log);
}

// Reads bots_, which has no lock, so it must not run while the queue is building or clearing the
// fleet. The pointers returned keep their nodes alive after stop has cleared the bots.
std::vector<std::shared_ptr<PeerNode>> NetBotEngine::nodes() const {
    std::vector<std::shared_ptr<PeerNode>> all;
    all.reserve(bots_.size());
    for (const auto& bot : bots_)
        all.push_back(bot->node);
    return all;
}

void NetBotEngine::setState(State state) {
    out_.withLock([&](Out& out) { out.state = std::move(state); });
}

void NetBotEngine::log(const std::string& line) const {
    Log sink;
    {
        // The sink is copied under the lock and called outside it, so a sink may itself log or
        // replace the sink without deadlock.
        std::lock_guard guard(logLock_);
        sink = onLog_;
    }
    if (sink) sink(line);
}

void NetBotEngine::start() {
    // The stop request is never taken back, so an engine once stopped cannot be started again,
    // even though stop resets the visible state.
    if (halt_.stop_requested()) return;
    // Once per engine: a second call finds it preparing, running or failed.
    const bool first = out_.withLock([](Out& out) {
        if (out.state != State::stopped()) return false;
        out.state = State::preparing(std::string(gettingReady));
        return true;
    });
    if (!first) return;
    // Held weakly while queued, so a start still waiting does not keep an abandoned engine alive.
    queue_.post([weak = weak_from_this()] {
        const auto self = weak.lock();
        if (!self) return;
        try {
            self->prepare();
        } catch (const std::exception& error) {
            self->setState(State::failed(error.what()));
            return;
        }
        // Bots may already be built here. They are left unstarted for the work that stop has
        // queued behind this, which stops their nodes and clears them.
        if (self->halt_.stop_requested()) return;
        for (const auto& bot : self->bots_)
            bot->node->start();
        self->setState(State::running());
        self->log(std::to_string(self->bots_.size()) + " bots riding on " + self->options_.settings.network);
        if (!self->options_.manual) self->startTimer();
    });
}

void NetBotEngine::stop(bool wait) {
    // Requested before the clean-up is queued, because the queue may be busy with proof of work
    // that ends early only when it sees this.
    halt_.request_stop();
    // The strong reference keeps the engine alive until the clean-up has run. It also means stop
    // cannot be called from the destructor, where shared_from_this throws.
    auto work = [self = shared_from_this()] {
        self->stopped_ = true;
        if (self->timer_) {
            self->timer_->cancel();
            self->timer_.reset();
        }
        // Stopped explicitly, since clearing the bots does not destroy a node that someone else
        // still holds.
        for (const auto& bot : self->bots_)
            bot->node->stop();
        self->bots_.clear();
        self->ownKeys_.clear();
        self->out_.withLock([](Out& out) { out = Out{}; });
        self->log(std::string(stoppedLine));
    };
    if (wait)
        queue_.sync(work);
    else
        queue_.post(std::move(work));
}

// Runs on the queue. It reports failure by throwing, which start turns into the failed state; on a
// stop request it returns quietly.
void NetBotEngine::prepare() {
    const int bits = options_.powBits;
    if (bits < 0 || bits > maxPowBits)
        throw std::invalid_argument("The bots' proof of work must be 0 to " + std::to_string(maxPowBits) +
                                    " bits, not " + std::to_string(bits));
    // A device has no fleet of its own: no roster is read and no bots are built, and the engine
    // goes on to running with none.
    if (options_.fill.isDevice()) {
        topUpSpareIDs();
        return;
    }
    const FleetSettings& settings = options_.settings;
    const std::vector<BotStyle> styles = settings.styles();
    // Every bot needs a home map; without one there is nothing to ride.
    const std::vector<std::string> maps = settings.mapIDs();
    // An empty fleet needs no map and is allowed.
    if (!styles.empty() && maps.empty()) throw std::runtime_error(std::string(noMapsText));

    const auto fileLog = [this](std::string_view line) { log(std::string(line)); };
    BotRoster::Loaded loaded = BotRoster::load(options_.directory, fileLog);
    const std::filesystem::path file = options_.directory / BotRoster::fileName;
    // Going on would end in a save over a file that could be neither read nor moved, so the start
    // fails instead.
    if (!loaded.writable)
        throw std::runtime_error("The bot roster " + quoted(file) +
                                 " is not valid and could not be moved aside");
    BotRoster roster{std::move(loaded.bots)};
    const auto save = [&] {
        if (const auto error = roster.save(options_.directory))
            throw std::runtime_error("Couldn't save the bot roster " + quoted(file) + ": " + error.message());
    };
    const std::stop_token stop = halt_.get_token();

    // Searches for the first usable identity with too little work. One meetWork call then serves
    // the roster, hence the break; records without an identity are passed over here.
    for (const BotRecord& record : roster.bots) {
        const auto identity = record.identity();
        if (!identity || identity->meetsWork(bits)) continue;
        setState(State::preparing("Updating bot IDs (proof of work)"));
        const bool changed = roster.meetWork(bits, stop);
        if (stop.stop_requested()) return;
        if (changed) save();
        break;
    }

    if (roster.bots.size() < styles.size())
        setState(State::preparing("Making " + std::to_string(styles.size() - roster.bots.size()) +
                                  " bot IDs (proof of work)"));
    // The workers report out of order: the count shown never goes back.
    const auto shown = std::make_shared<std::size_t>(0);
    const auto progress = [weak = weak_from_this(), shown](std::size_t done, std::size_t total) {
        // Shows every fifth count and the last: of 12, that is 5, 10 and 12. Should 10 arrive
        // before 5, the 5 is dropped below.
        if (done != total && done % 5 != 0) return;
        const auto self = weak.lock();
        if (!self) return;
        std::string text = "Making bot IDs: " + std::to_string(done) + " of " + std::to_string(total);
        self->out_.withLock([&](Out& out) {
            if (done <= *shown) return;
            *shown = done;
            out.state = State::preparing(std::move(text));
        });
    };
    const std::vector<BotRecord> records =
        roster.assign(styles, settings.women(), bits, options_.spare, progress, stop);
    if (stop.stop_requested()) return;
    // Saved before any bot is built, so no identity goes on the network that the next start would
    // not find in the roster.
    save();

    buildBots(records);
    if (options_.fill.isOn()) topUpSpareIDs();
}

// Builds everything in local variables and hands it over at the end, so a failure leaves bots_ as
// it was.
void NetBotEngine::buildBots(const std::vector<BotRecord>& records) {
    const FleetSettings& settings = options_.settings;
    const std::vector<std::string> maps = settings.mapIDs();
    const auto count = static_cast<std::int64_t>(records.size());
    // Bots share the queues in turn: with 3 queues, index 7 uses queue 7 % 3 = 1.
    const std::int64_t queues = std::min(maxNodeQueues, std::max<std::int64_t>(1, count));
    nodeQueues_.clear();
    for (std::int64_t q = 0; q < queues; ++q)
        nodeQueues_.push_back(voveravu::makeStrandQueue("rovan.bots.net." + std::to_string(q)));

    // Must be set before the loop, since nodeConfig hands this table to each node. As in the
    // constructor, the first design keeps a shared index.
    auto lengths = std::make_shared<std::map<std::uint8_t, float>>();
    for (const auto& design : MapLibrary::all())
        if (design)
            lengths->try_emplace(wireIndexOf(*design), static_cast<float>(MapLap::of(*design)->length()));
    lapLengths_ = std::move(lengths);

    const double now = wall_();
    // The number of home maps, at least 1 so that the remainder below is defined. Bots go round
    // the maps: with 3 of them, indices 0, 3 and 6 share the first.
    const auto perMap = std::max<std::int64_t>(1, static_cast<std::int64_t>(maps.size()));
    std::vector<voveravu::Endpoint> hubs;
    BotRaces::Bots built;
    std::vector<std::shared_ptr<PeerNode>> made;
    try {
        for (std::int64_t i = 0; i < count; ++i) {
            const BotRecord& record = records[static_cast<std::size_t>(i)];
            const auto identity = record.identity();
            if (!identity) continue; // the fleet is one short; the index still counts
            const double wkg = settings.slotWkg(i, record.seed, record.style);
            // Seeded by the public key, so a bot keeps its age from one start to the next while
            // the settings stay the same.
            const std::int64_t age = settings.age(FleetSettings::ageSeed(identity->publicKey()));
            const rovanwire::PeerCard card = NetBot::makeCard(record, *identity, wkg, options_.operatorID,
                                                              settings.network, age, std::nullopt);
            // Taken inside the loop because hubs is still growing: the first node gets no local
            // seeds, the second gets the first node, and so on up to hubCount.
            const PeerNode::Config config = nodeConfig(i, hubs);
            std::shared_ptr<PeerNode> node =
                options_.makeNode ? options_.makeNode(*identity, card, config, i)
                                  : PeerNode::make(*identity, card, config, nullptr,
                                                   nodeQueues_[static_cast<std::size_t>(i % queues)]);
            if (!node) throw std::runtime_error("No node was made for bot " + std::to_string(i + 1));
            // Noted before anything else can throw, so that the handler below can stop this node
            // too.
            made.push_back(node);
            if (static_cast<std::int64_t>(hubs.size()) < hubCount)
                hubs.push_back(voveravu::Endpoint::local(node->port()));
            auto bot =
                std::make_unique<NetBot>(record, *identity, node, wkg,
                                         maps[static_cast<std::size_t>(i % perMap)], card, now, std::nullopt);
            bot->raceMetres = options_.raceMetres;
            // Set while the node is not yet started; start does that once the whole fleet is
            // ready.
            node->onEvent = inboxHandler(bot->key);
            built.push_back(std::move(bot));
        }
    } catch (...) {
        // Nodes hold their sockets from the moment they are made, and a factory may keep them.
        for (const auto& node : made)
            node->stop();
        throw;
    }

    bots_ = std::move(built);
    ownKeys_.clear();
    for (const auto& bot : bots_)
        ownKeys_.insert(bot->key);
    out_.withLock([&](Out& out) { out.hubs = std::move(hubs); });
}

PeerNode::Config NetBotEngine::nodeConfig(std::int64_t index,
                                          const std::vector<voveravu::Endpoint>& hubs) const {
    const FleetSettings& settings = options_.settings;
    PeerNode::Config config;
    config.network = settings.network;
    // Port 0 lets the system choose, which is why buildBots asks the finished node for its port.
    config.port = 0;
    config.useDHT = settings.useDHT;
    // Only the first lanBots bots use the local network.
    config.useLAN = settings.useLAN && index < lanBots;
    config.maxConnections = botLinks;
    config.seeds = hubs;
    config.seedHosts = std::vector<std::string>(rovanwire::VoverAvuwork::seedHosts.begin(),
                                                rovanwire::VoverAvuwork::seedHosts.end());
    config.routerHosts = {};
    config.cache = {};
    config.relays = std::nullopt;
    config.relayBudget = 32000;
    config.relayAllowance = 8000;
    config.lapLength = lapLengthIn(lapLengths_);
    // In manual mode nodes don't tick by themselves, just as start sets no timer.
    config.autoTick = !options_.manual;
    config.powBits = options_.powBits;
    config.archive = std::nullopt;
    config.archives = false;
    config.archiveDirectory = std::nullopt;
    return config;
}

// Starts from the first fleet bot's configuration and overrides what differs. Local network use
// needs switching off here because index 0 could be among the bots that have it.
PeerNode::Config NetBotEngine::fillNodeConfig() const {
    const bool device = options_.fill.isDevice();
    std::vector<voveravu::Endpoint> seeds = options_.fillSeeds;
    const std::vector<voveravu::Endpoint> current = hubs();
    seeds.insert(seeds.end(), current.begin(), current.end());
    PeerNode::Config config = nodeConfig(0, seeds);
    config.useDHT = !device && options_.settings.useDHT;
    config.useLAN = false;
    if (device) config.relays = false;
    // Replaces the fleet's table, which is null on a device.
    config.lapLength = lapLengthIn(fillLapLengths_);
    return config;
}

std::function<void(const NetEvent&)> NetBotEngine::inboxHandler(const voveravu::Bytes& key) {
    // The engine owns the bots, which hold the nodes that hold this handler; a strong pointer here
    // would close a cycle and nothing would be freed. The key is copied to record which bot
    // received the event.
    return [weak = weak_from_this(), key](const NetEvent& event) {
        // Only what the drain handles is kept; the rest would only fill the inbox.
        if (!std::holds_alternative<NetEvent::Thumbs>(event.value) &&
            !std::holds_alternative<NetEvent::Crossing>(event.value) &&
            !std::holds_alternative<NetEvent::Result>(event.value))
            return;
        if (const auto self = weak.lock())
            self->inbox_.withLock([&](Inbox& inbox) {
                // A full inbox turns away the newest event and counts it; those already waiting
                // stay in order.
                if (inbox.entries.size() >= inboxCap)
                    ++inbox.dropped;
                else
                    inbox.entries.push_back({key, event});
            });
    };
}

std::uint64_t NetBotEngine::droppedEvents() const {
    return inbox_.withLock([](const Inbox& inbox) { return inbox.dropped; });
}

void NetBotEngine::topUpSpareIDs() {
    const std::int64_t target = options_.fill.spareTarget();
    const std::int64_t held = spareIdentities();
    if (held >= target) return;
    // The exchange returns the old flag, so only the caller that finds it clear starts a job, and
    // two jobs never run together.
    const bool claimed = makingIDs_->withLock([](bool& making) { return !std::exchange(making, true); });
    if (!claimed) return;
    // Captures no engine, just the shared pool, flag and stop token. With a target of 30 and 22
    // held, it makes 8.
    voveravu::runInBackground([pool = spareIDs_, making = makingIDs_, missing = target - held,
                               bits = options_.powBits, stop = halt_.get_token()] {
        std::vector<voveravu::Identity> made;
        for (std::int64_t k = 0; k < missing; ++k) {
            auto identity = voveravu::Identity::generate(bits, stop);
            // Identities finished before the stop still go into the pool, and the flag is still
            // cleared.
            if (!identity) break; // stopped
            made.push_back(std::move(*identity));
        }
        pool->withLock([&](auto& ids) { ids.insert(ids.end(), made.begin(), made.end()); });
        // Cleared only after the pool has grown; the other way round, a new call could count the
        // old size and make too many.
        making->withLock([](bool& flag) { flag = false; });
    });
}

// Hands out the oldest identity and removes it under the same lock, so no two callers get the same
// one. An empty pool gives none at once rather than waiting for the background job.
std::optional<voveravu::Identity> NetBotEngine::takeSpareID() {
    return spareIDs_->withLock([](auto& ids) -> std::optional<voveravu::Identity> {
        if (ids.empty()) return std::nullopt;
        voveravu::Identity first = std::move(ids.front());
        ids.erase(ids.begin());
        return first;
    });
}

} // namespace rovancore
