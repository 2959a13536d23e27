// The engine's tick on its queue, ten times a second: what the bots' nodes heard, the riders of
// other nodes, the bots' plans, the map fields, the standings of the bots' races, the race filling,
// every bot's step with its log lines, the removal of bots that left, and the status rows, each
// costly duty at its own interval.
#include "RovanCore/Bots/NetBot.hpp"
#include "RovanCore/Bots/NetBotEngine.hpp"
#include "RovanCore/Language/Names.hpp"
#include "RovanCore/Maps/MapIssue.hpp"
#include "RovanCore/Support/Format.hpp"

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <variant>

namespace rovancore {

namespace {

// Drives the bots from a repeating timer that holds the engine weakly. Each tick empties the inbox
// into races_, then refreshes the remote riders and the plans when these are due, and builds one
// picture of the riders on each map. Standings, race filling and the bots' steps follow, in that
// order, because a step reads the standings and moves the bots the fill has just made. Crossings
// from the bots' own steps go back into races_ for later standings. Bots that are done leave
// before the rows are published.
constexpr auto tickEvery = std::chrono::milliseconds(100);
// In seconds, unlike tickEvery. A duty is tested once per tick, so its real interval ends on a
// tick: with ticks 0.1 s apart, 0.5 means about every fifth one.
constexpr double remoteEvery = 1, planEvery = 2, standingsEvery = 0.5, fillEvery = 1, statusEvery = 0.5;
constexpr double reckonAhead = 3; // s: the furthest a remote rider is moved on from its last state
constexpr std::string_view thumbsSign = "\U0001F44D ", finishSign = "\U0001F3C1 ";
constexpr std::string_view personApp = "rovan/";

} // namespace

void NetBotEngine::startTimer() {
    // Shared with the handler only, which runs on the engine's queue.
    auto lastFire = std::make_shared<double>(wall_());
    // The timer holds a weak pointer so that it doesn't keep the engine alive. The lock taken
    // inside then holds the engine for the length of one tick.
    timer_ = queue_.every(tickEvery, [weak = weak_from_this(), lastFire] {
        const auto self = weak.lock();
        if (!self) return;
        const double now = self->wall_();
        self->tick(timerStep(*lastFire, now));
        *lastFire = now;
    });
}

// A wall clock set back gives minStep, not a negative step, and a long stall gives maxStep. The
// time beyond that isn't ridden later.
double NetBotEngine::timerStep(double lastFire, double now) {
    return std::clamp(now - lastFire, minStep, maxStep);
}

// Runs one tick with the caller's dt as given; the clamping of timerStep applies to the timer
// alone.
void NetBotEngine::step(double dt) {
    tick(dt);
}

void NetBotEngine::tick(double dt) {
    if (stopped_) return;
    // With filling switched on the tick goes on without bots, since fillRaces may have to make the
    // first ones.
    if (bots_.empty() && !options_.fill.isOn()) return;
    const double now = wall_();
    drainInbox();
    if (now - lastRemote_ >= remoteEvery) {
        lastRemote_ = now;
        refreshRemote(now);
    }
    // Events and races run on net time. The duty intervals and the age of remote states stay on
    // the local wall clock.
    const double netNow = now + races_.clockOffset;
    if (now - lastPlan_ >= planEvery) {
        lastPlan_ = now;
        planBots(netNow);
    }
    syncPracticeStarts(netNow);
    // Built once, before a bot moves, so each bot sees the others where they stood at the start of
    // the tick, whatever its place in bots_. A bot added by fillRaces is missing from it until the
    // next tick.
    const auto field = buildField(bots_, races_.remote, laps_, now);
    if (now - lastStandings_ >= standingsEvery) {
        lastStandings_ = now;
        races_.updateStandings(bots_, netNow, options_.operatorID);
    }
    if (options_.fill.isOn() && now - lastFill_ >= fillEvery) {
        lastFill_ = now;
        fillRaces(netNow, field);
    }
    // New fill bots take their first step in the tick that made them.
    stepBots(dt, netNow, field);
    retire();
    if (now - lastStatus_ >= statusEvery) {
        lastStatus_ = now;
        publishStatuses();
    }
}

void NetBotEngine::planBots(double netNow) {
    const std::vector<EventSpec> events = events_(netNow);
    for (const auto& bot : bots_)
        bot->plan(events, netNow, options_.settings.racing, options_.settings.turnout);
}

void NetBotEngine::syncPracticeStarts(double netNow) {
    const auto practising = [](const auto& bot) { return bot->fill && bot->event.isPractice(); };
    // Spares the calendar call on each tick while no fill bot is in a practice race.
    if (std::none_of(bots_.begin(), bots_.end(), practising)) return;
    // An organiser may start a practice race early; its fill bots follow the calendar's start.
    for (const EventSpec& listed : events_(netNow)) {
        if (!listed.startedEarly) continue;
        for (const auto& bot : bots_)
            if (bot->fill) bot->adoptEarlyStart(listed);
    }
}

// Moves a remote rider on from its last state by its speed and the state's age. At 10 m/s a state
// 1.2 s old gives 12 m; one 5 s old gives 30 m, as the age is capped at 3 s.
FieldRider NetBotEngine::remoteField(const voveravu::Bytes& key, const BotRaces::Remote& rider,
                                     const MapLap& lap, double now) {
    using Flags = rovanwire::RiderState::Flags;
    const rovanwire::RiderState& state = rider.state;
    const rovanwire::PeerCard& card = rider.card;
    // Paused riders and riders in the pen stay put, even if their last state still carries a
    // speed.
    const bool held = state.flags.contains(Flags::paused) || state.flags.contains(Flags::inPen);
    const double ds = held ? 0 : state.speed * std::min(std::max(0.0, now - rider.at), reckonAhead);
    // A rider on a fork's road keeps to it; one on the main road follows the main road.
    const std::set<std::int64_t> taken =
        state.line >= 0 ? std::set<std::int64_t>{state.line} : std::set<std::int64_t>{};
    const MapLap::Position at = lap.advance(state.line, state.s, ds, taken);
    const bool isBot = card.bot.value_or(false);
    FieldRider entry;
    entry.key = key;
    entry.line = at.line;
    entry.s = at.s;
    entry.lane = state.laneIndex();
    entry.across = state.across();
    entry.speed = state.speed;
    entry.race = state.race;
    entry.inPen = state.flags.contains(Flags::inPen);
    entry.isPerson = !isBot && card.app.starts_with(personApp);
    // Gets the same ds as the position, so that gaps by progress and gaps along the road agree.
    entry.progress = state.progress + ds;
    entry.finished = state.flags.contains(Flags::finished) || state.flags.contains(Flags::eliminated);
    entry.sprinting = state.flags.contains(Flags::sprinting);
    // Slot and cast are taken over only from a card that declares a bot.
    if (isBot && card.botFill) entry.slot = card.botSlot;
    if (isBot) entry.cast = card.botCast;
    return entry;
}

NetBotEngine::Field NetBotEngine::buildField(const BotRaces::Bots& bots,
                                             const std::map<voveravu::Bytes, BotRaces::Remote>& remote,
                                             const std::map<std::uint8_t, MapLap::Shared>& laps, double now) {
    Field field;
    for (const auto& bot : bots)
        field[bot->mapID()].push_back(bot->asField());
    for (const auto& [key, rider] : remote) {
        const auto lap = laps.find(rider.state.map);
        // A rider on a map without a loaded lap can't be placed and is left out.
        if (lap == laps.end() || !lap->second) continue;
        field[lap->second->design().id].push_back(remoteField(key, rider, *lap->second, now));
    }
    return field;
}

void NetBotEngine::stepBots(double dt, double netNow, const Field& field) {
    // around is a reference, so the empty case needs a vector that outlives the expression.
    static const std::vector<FieldRider> nobody;
    for (const auto& bot : bots_) {
        const auto found = field.find(bot->mapID());
        const std::vector<FieldRider>& around = found == field.end() ? nobody : found->second;
        const std::uint64_t race = bot->inRace();
        // Kept from before the step so that the change from racing to finished is seen in the one
        // tick where it happens.
        const BotActivity before = bot->activity;
        const auto standing = race ? races_.standings.find(race) : races_.standings.end();
        const std::vector<Standing>* standings =
            standing == races_.standings.end() ? nullptr : &standing->second;
        for (const auto& crossing : bot->step(dt, netNow, around, standings))
            races_.note(crossing, bot->keyHex);
        if (before == BotActivity::racing && bot->activity == BotActivity::finished && standings)
            races_.remember(*bot, *standings);
        if (const auto given = bot->maybeThumbs(around, netNow))
            log(std::string(thumbsSign) + bot->record.name + " gave " + riderName(*given) + " a thumbs up");
        // exchange stores this race's number and returns the one logged before, so a finish is
        // logged once per race. It stands last in the condition because it must not run until
        // place and time are known.
        if (bot->activity == BotActivity::finished && bot->place && bot->finishTime &&
            std::exchange(loggedFinish_[bot->keyHex], bot->event.race64()) != bot->event.race64())
            log(std::string(finishSign) + bot->record.name + " finished " + bot->event.title() + " on " +
                bot->lap->design().name + ": " + Format::englishOrdinal(*bot->place) + " in " +
                Format::clock(*bot->finishTime));
    }
}

// The name comes from another node's card, so it is tidied and escaped before it reaches the log.
// A key without a remote entry is shown by its short id.
std::string NetBotEngine::riderName(const voveravu::Bytes& key) const {
    if (const auto rider = races_.remote.find(key); rider != races_.remote.end())
        return escapedForLog(NameRules::tidy(rider->second.card.name));
    return voveravu::Identity::shortID(key);
}

// Swaps the entries out under the lock and handles them after it is released, so whoever fills the
// inbox doesn't wait for the logging.
void NetBotEngine::drainInbox() {
    std::vector<Inbound> taken =
        inbox_.withLock([](Inbox& inbox) { return std::exchange(inbox.entries, {}); });
    for (Inbound& entry : taken) {
        if (const auto* thumbs = std::get_if<NetEvent::Thumbs>(&entry.event.value)) {
            // Thumbs for a bot that has gone since are dropped.
            const auto bot =
                std::find_if(bots_.begin(), bots_.end(), [&](const auto& b) { return b->key == entry.from; });
            if (bot != bots_.end())
                log(std::string(thumbsSign) + (*bot)->record.name + " got a thumbs up from " +
                    riderName(thumbs->from));
        } else if (const auto* crossing = std::get_if<NetEvent::Crossing>(&entry.event.value)) {
            races_.note(crossing->msg, voveravu::hex(crossing->from));
        } else if (auto* result = std::get_if<NetEvent::Result>(&entry.event.value)) {
            // A second result from the same rider for the same race replaces the first.
            races_.results[result->msg.race].insert_or_assign(voveravu::hex(result->from),
                                                              std::move(result->msg));
        }
    }
}

void NetBotEngine::refreshRemote(double now) {
    std::vector<BotRaces::View> views;
    views.reserve(bots_.size() + 1);
    std::vector<std::uint64_t> botRaces;
    botRaces.reserve(bots_.size());
    for (const auto& bot : bots_) {
        views.push_back({bot->key, bot->node->snapshot()});
        botRaces.push_back(bot->inRace());
    }
    // The watched view belongs to no bot, so it carries no key and has no counterpart in botRaces.
    if (options_.watch)
        if (auto watched = options_.watch()) views.push_back({std::nullopt, std::move(*watched)});
    races_.refreshRemote(views, ownKeys_, botRaces, now);
}

} // namespace rovancore
