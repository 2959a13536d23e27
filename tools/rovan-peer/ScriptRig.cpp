/*
 * Rides a field of scripted riders through the calendar's races, each rider a full peer node with
 * its own key, socket and strand. Once start() has the nodes up, tick(now) drives everything: it
 * waits for links, picks a race, holds the field until the set-off, then sends whatever each rider
 * has passed since the last tick. Positions and times come from a formula of speed and wall clock,
 * not from adding up ticks, so a late tick delays messages without changing the times in them. The
 * nodes' events arrive on other threads and go through a locked list, which tick() and stop()
 * print.
 */
#include "tools/rovan-peer/ScriptRig.hpp"

#include "RovanCore/Bots/FieldFill.hpp"
#include "RovanCore/Bots/NetBotEngine.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "RovanCore/Multiplayer/MapRatings.hpp"
#include "RovanCore/Multiplayer/RideMode.hpp"
#include "RovanCore/Multiplayer/RiderCategory.hpp"
#include "RovanWire/JSONWire.hpp"
#include "RovanWire/LedgerWire.hpp"
#include "RovanWire/VoverAvuwork.hpp"
#include "VoverAvu/Gossip/GossipStore.hpp"
#include "VoverAvu/Mesh/MeshTuning.hpp"
#include "VoverAvu/Support/Bytes.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/SerialQueue.hpp"
#include "VoverAvu/Support/WallClock.hpp"
#include "VoverAvu/Transport/UDPSocket.hpp"
#include "tools/rovan-peer/PeerLines.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <future>
#include <mutex>

namespace rovanpeer {

using namespace rovancore;
using rovanwire::CrossingMsg;
using rovanwire::JSONWire;

namespace {

constexpr double leaderSpeed = 12.5; // m/s on the race clock
constexpr double speedStep = 0.08;   // each rider a little slower than the one before
// A field of more than a hundred shares out this much between its first and last rider instead.
constexpr double speedSpread = 8;
constexpr double linkPatience = 10; // s the first race waits for the riders to link
// s the finished field waits before the next race: longer than a rider's state takes to reach a
// relay, so that every listener has the finishers' last states before the field rides on.
constexpr double pause = voveravu::MeshTuning{}.presenceToRelay + 5;

constexpr std::array<const char*, 20> names{
    "Anna Berg",  "Bruno Sala", "Chiara Neri", "Dag Holm",    "Elif Kaya",   "Finn Ryan",  "Greta Lund",
    "Hugo Brun",  "Ines Mota",  "Jonas Vik",   "Kaia Strand", "Luca Ferri",  "Mira Novak", "Nils Eke",
    "Olga Sokol", "Pavel Dvor", "Rosa Lima",   "Sven Dahl",   "Tereza Bily", "Ugo Conti"};
constexpr std::array<const char*, 10> flags{"NO", "IT", "IT", "SE", "TR", "IE", "DK", "FR", "PT", "NO"};
constexpr std::array<const char*, 4> categories{"A", "B", "C", "D"};

// A banner of the lap, in the order the riders reach it.
struct Banner {
    double at; // metres from the lap's start
    const RaceSegment* segment;
};

// One entry for each segment of the lap, placed at the segment's end, because a crossing is sent
// when the rider has ridden the whole segment. The stable sort keeps the lap's own order for two
// segments that end at the same metre.
std::vector<Banner> banners(const MapLap& lap) {
    std::vector<Banner> out;
    for (const auto& segment : lap.segments())
        out.push_back({segment.end, &segment});
    std::stable_sort(out.begin(), out.end(), [](const Banner& a, const Banner& b) { return a.at < b.at; });
    return out;
}

// The laps the field really rides: an event of 5 laps with maxLaps 3 gives 3. The inner max keeps
// the upper bound at 1 or more, since std::clamp needs its bounds in order; a maxLaps of 0
// therefore gives one lap.
std::int64_t raceLaps(const ScriptRace& race, std::int64_t maxLaps) {
    return std::clamp<std::int64_t>(race.event.laps, 1, std::max<std::int64_t>(1, maxLaps));
}

} // namespace

namespace {

// The calendar's public races with a lap of road whose start lies from `from` to `to`.
std::vector<ScriptRace> ridable(double now, double from, double to) {
    std::vector<ScriptRace> races;
    for (const auto& event : EventCalendar::events(now, 2, 1)) {
        if (!isRace(event.mode) || event.laps < 1 || event.isPrivate) continue;
        // Both ends of the window count. Written as a negation, the test also drops a start that
        // is not a number, as the length test below does for a lap.
        if (!(event.start >= from && event.start <= to)) continue;
        auto design = event.design();
        if (!design) continue;
        auto lap = MapLap::of(design);
        if (!lap || !(lap->length() > 100)) continue;
        races.push_back(ScriptRace{event, std::move(design), std::move(lap)});
    }
    return races;
}

} // namespace

// Looks back three calendar slots as well as ten minutes ahead, because a race already under way
// can still offer a heat. A race yet to start competes with its own start, a running one with the
// start of its next heat, and the soonest wins.
std::optional<ScriptRace> ScriptRace::next(double from) {
    std::optional<ScriptRace> soonest;
    // The strict comparison keeps the first race found when two start at the same second.
    const auto consider = [&](ScriptRace race) {
        if (!soonest || race.event.raceStart() < soonest->event.raceStart()) soonest = std::move(race);
    };
    for (auto& race : ridable(from, from - 3 * static_cast<double>(EventCalendar::slot), from + 600)) {
        if (race.event.raceStart() >= from) {
            consider(race);
            continue;
        }
        // A heat is the race again from a start of its own, one each whole minute.
        const double heat =
            std::ceil(std::max(from, race.event.raceStart() + EventSpec::joinsUntil) / 60) * 60;
        if (!race.event.allowsHeat(heat)) continue;
        // The heat replaces the event before the comparison, so that consider() weighs the heat's
        // start and not the past one of the race it came from. The road and the lap stay the same.
        race.event = race.event.heat(heat);
        consider(std::move(race));
    }
    return soonest;
}

// Gathers the listed events and their heats, then keeps the soonest that fill bots would join and
// whose map has a wire index other than 0. Empty when nothing fits, which the caller must expect.
std::optional<EventSpec> ScriptRace::pen(double now, double ahead) {
    std::vector<EventSpec> candidates = EventCalendar::events(now, 1, 1);
    // The count is taken before any heat is appended, so heats are not asked for heats of their
    // own. The loop goes by index because push_back may move the vector's storage.
    const std::size_t listed = candidates.size();
    for (std::size_t i = 0; i < listed; ++i)
        for (auto& heat : EventCalendar::heats(candidates[i], now, NetBotEngine::heatMinutes))
            candidates.push_back(std::move(heat));
    std::optional<EventSpec> soonest;
    for (const auto& candidate : candidates) {
        // The start must lie at least `ahead` seconds on and less than serverFrom seconds on: the
        // lower bound is included, the upper one is not. With equal starts the earlier candidate
        // stays.
        const double start = candidate.raceStart();
        const auto design = candidate.design();
        if (!FieldFill::fills(candidate) || !design || MapLibrary::wireIndex(*design) == 0 ||
            start - now < ahead || start - now >= FieldFill::serverFrom ||
            (soonest && start >= soonest->raceStart()))
            continue;
        // A rider waits for one race, so the first of the candidate's category races is taken.
        // Later candidates are compared with the start of that race.
        soonest = candidate.categoryRaces().front();
    }
    return soonest;
}

// The event itself comes back when it does not split by category, when it is already one
// category's race, or when the text names no known category. Riders who get the same race here are
// placed against each other in beginRace().
EventSpec ScriptRace::raceFor(std::string_view category) const {
    const auto letter = riderCategoryFromRaw(category);
    if (event.splitsByCategory() && !event.category && letter) return event.race(*letter);
    return event;
}

// Metres ridden by `now`, held at 0 before the set-off. With a 5000 m lap and lapSeconds 20 the
// pace is 5000 / 12.5 / 20 = 20, so the leader covers 12.5 * 20 = 250 m each second.
double ScriptPace::metres(double speed, double now) const {
    return std::max(0.0, now - setOff) * speed * pace;
}

// The inverse of metres(), counted from the race's start. At 250 m/s a banner 300 m out is passed
// at 1.2 s, even if the tick that notices it comes at 1.5 s.
double ScriptPace::clockAt(double speed, double metres) const {
    return (setOff - raceStart) + metres / (speed * pace);
}

// Lines written by the nodes' event handlers and taken by printDeliveries(). Each handler shares
// ownership, so the list outlives the rig if a handler still holds it.
struct ScriptRig::Deliveries {
    std::mutex lock;
    std::vector<std::string> lines;
};

// One rider's node and its progress in the current race. The fields from `race` to `finished` are
// set anew by beginRace() for each race; the name, category and speed last for the whole run.
struct ScriptRig::Rider {
    // Also the order of speed, 0 being the fastest: the places in beginRace() depend on it.
    std::int64_t index = 0;
    std::string name, flag, category;
    double speed = leaderSpeed;
    std::int64_t place = 1; // within the category's race, by speed
    std::shared_ptr<PeerNode> node;
    // The id of the race this rider's messages name, which is its category's own race when the
    // event splits.
    std::uint64_t race = 0;
    // Doubles as the zero-based number of the lap being ridden.
    std::int64_t lapsDone = 0;
    std::size_t banner = 0; // the next banner of the current lap
    bool started = false;   // sent the race's start
    bool finished = false;
    // Goes on rising from race to race, so that a state sent in a later race never has a lower
    // number than an earlier one.
    std::uint32_t seq = 0;
};

ScriptRig::ScriptRig(Settings settings, std::function<void(const std::string&)> print)
    : settings_(std::move(settings)), print_(std::move(print)), deliveries_(std::make_shared<Deliveries>()) {}

ScriptRig::~ScriptRig() {
    stop();
}

// Returns nothing on success, or the text of the first failure. Riders made before a failure stay
// in riders_ with their nodes running until stop() or the destructor ends them.
std::optional<std::string> ScriptRig::start() {
    const auto count = std::clamp<std::int64_t>(settings_.riders, 1, Settings::maxRiders);
    // The keys' work takes a while each: on a few threads.
    std::vector<std::future<std::optional<voveravu::Identity>>> keys;
    // launch::async starts each key at once instead of at its get(). The futures are read in rider
    // order below, and an early return still waits for the remaining ones, because the destructor
    // of such a future blocks until its task ends.
    for (std::int64_t i = 0; i < count; ++i)
        keys.push_back(std::async(std::launch::async,
                                  [bits = settings_.powBits] { return voveravu::Identity::generate(bits); }));
    for (std::int64_t i = 0; i < count; ++i) {
        auto identity = keys[static_cast<std::size_t>(i)].get();
        if (!identity) return "can't make rider " + std::to_string(i + 1) + "'s key";
        auto rider = std::make_unique<Rider>();
        rider->index = i;
        // Past the twenty names, the names come round again with a number: "Anna Berg 2".
        rider->name = names[static_cast<std::size_t>(i) % names.size()];
        if (const auto round = static_cast<std::size_t>(i) / names.size(); round > 0)
            rider->name += " " + std::to_string(round + 1);
        rider->flag = flags[static_cast<std::size_t>(i) % flags.size()];
        rider->category = categories[static_cast<std::size_t>(i) % categories.size()];
        // Twenty riders are 0.08 m/s apart, from 12.5 down to 10.98. With 201 riders the step
        // shrinks to 8 / 200 = 0.04 and the last one rides at 4.5, so no speed reaches zero. The
        // inner max avoids dividing by zero for a field of one.
        const double step =
            std::min(speedStep, speedSpread / static_cast<double>(std::max<std::int64_t>(count - 1, 1)));
        rider->speed = leaderSpeed - step * static_cast<double>(i);

        rovanwire::PeerCard card;
        card.name = rider->name;
        card.flag = rider->flag;
        card.pattern = "solid";
        card.category = rider->category;
        card.massKg = 70 + i % 15;
        card.app = std::string(rovanwire::VoverAvuwork::appVersion);
        card.network = std::string(rovanwire::VoverAvuwork::test);
        // Read before the identity is moved into the node further down.
        card.pow = identity->nonce;

        PeerNode::Config config;
        config.network = std::string(rovanwire::VoverAvuwork::test);
        config.useDHT = false;
        config.useLAN = false;
        config.seeds = settings_.seeds;
        config.seedHosts.clear();
        config.routerHosts.clear();
        config.powBits = settings_.powBits;
        config.archive = rovanwire::LedgerWire::networkPolicy({});
        config.lapLength = [](std::uint8_t index) -> std::optional<float> {
            if (auto lap = MapLap::ofIndex(index)) return static_cast<float>(lap->length());
            return std::nullopt;
        };
        auto queue = voveravu::makeStrandQueue("rovan-peer.rider");
        std::shared_ptr<voveravu::UDPSocket> socket;
        try {
            voveravu::UDPSocket::Environment environment = voveravu::UDPSocket::testNamespace();
            environment.loopbackOnly = !settings_.netns;
            // Port 0 lets the system choose, so that many riders can share one host. The socket
            // works on the same serial queue that the node is given.
            socket = voveravu::UDPSocket::open(0, *queue->serial(), environment);
        } catch (const voveravu::NetError& error) {
            return std::string("can't bind a loopback port for a rider (") + error.what() + ")";
        }
        rider->node = PeerNode::make(std::move(*identity), card, std::move(config), socket, queue);
        // Set before the node starts, so that no early event is missed. The handler runs away from
        // the thread that ticks, so it captures the key's text and the shared list by value,
        // touches neither the rig nor the rider, and leaves the printing to tick().
        rider->node->onEvent =
            [deliveries = deliveries_,
             from = voveravu::hex(rider->node->identity().publicKey())](const NetEvent& event) {
                std::string line;
                if (const auto* delivered = std::get_if<NetEvent::Delivered>(&event.value)) {
                    line = "script delivered from=" + from + " by=" + voveravu::hex(delivered->by) + " ids=";
                    for (std::size_t i = 0; i < delivered->ids.size(); ++i)
                        line += (i ? "," : "") + voveravu::hex(delivered->ids[i]);
                } else if (const auto* joined = std::get_if<NetEvent::Joined>(&event.value)) {
                    line = "script linked from=" + from + " peer=" + voveravu::hex(joined->key) +
                           " at=" + voveravu::fixedText(voveravu::wallSeconds(), 3);
                } else if (const auto* left = std::get_if<NetEvent::Left>(&event.value)) {
                    line = "script unlinked from=" + from + " peer=" + voveravu::hex(left->key) +
                           " at=" + voveravu::fixedText(voveravu::wallSeconds(), 3);
                } else {
                    return;
                }
                const std::lock_guard<std::mutex> held(deliveries->lock);
                deliveries->lines.push_back(std::move(line));
            };
        rider->node->start();
        riders_.push_back(std::move(rider));
    }
    print_("script riders " + std::to_string(riders_.size()));
    // Each rider's key, so that a test can tell whose items and links it sees elsewhere.
    for (const auto& rider : riders_)
        print_("script rider " + voveravu::hex(rider->node->identity().publicKey()));
    return std::nullopt;
}

// Stops the nodes before dropping them and prints last, so that lines queued up to then still come
// out. A second call, as from the destructor after an explicit stop, finds no riders and does no
// harm.
void ScriptRig::stop() {
    for (auto& rider : riders_)
        if (rider->node) rider->node->stop();
    riders_.clear();
    printDeliveries();
}

// Prints one line for an item just published. The channel is read from the node at this moment, so
// beginRace() has to set it before it sends ratings. Without a ledger record the id is printed as
// a dash.
void ScriptRig::sent(const Rider& rider, std::string_view kind, double now, const voveravu::Bytes& body,
                     const std::optional<voveravu::Bytes>& record) {
    std::string line =
        "script sent " + std::string(kind) + " from=" + voveravu::hex(rider.node->identity().publicKey());
    line += " ch=";
    voveravu::appendInteger(line,
                            std::int64_t{rider.node->channel.withLock([](std::uint8_t& c) { return c; })});
    line += " at=" + voveravu::fixedText(now, 3);
    line += " record=" +
            (record ? voveravu::hex(voveravu::GossipStore::idBytes(voveravu::GossipStore::id(*record)))
                    : std::string("-"));
    line += " body=" + escaped(body);
    print_(line);
}

void ScriptRig::printDeliveries() {
    std::vector<std::string> lines;
    {
        // The lock covers only the swap; printing happens outside it, so that slow output does not
        // hold up the nodes' threads.
        const std::lock_guard<std::mutex> held(deliveries_->lock);
        lines.swap(deliveries_->lines);
    }
    for (const auto& line : lines)
        print_(line);
}

void ScriptRig::tick(double now) {
    printDeliveries();
    if (riders_.empty()) return;
    // Zero means that no tick has come yet, so the wait for links is measured from the first tick
    // and not from start().
    if (linkingFrom_ == 0) linkingFrom_ = now;
    if (!race_) {
        // Only the first race waits for links: every rider needs at least one connection, or
        // linkPatience must run out. Without that limit a single unlinked rider would hold the
        // field for good.
        if (counts_.races == 0 && now - linkingFrom_ < linkPatience) {
            const bool linked = std::all_of(riders_.begin(), riders_.end(), [](const auto& rider) {
                return rider->node->snapshot().connected > 0;
            });
            if (!linked) return;
        }
        if (now < nextRaceAt_) return;
        beginRace(now);
        // beginRace() leaves race_ empty when the calendar offers nothing, and has then set the
        // time of the next try.
        if (!race_) return;
    }
    // The field waits at the line until its race starts.
    if (now < pace_.setOff) return;
    bool everyone = true;
    for (auto& rider : riders_) {
        // Called on its own line and not inside the && below, which would skip the riders after
        // the first unfinished one.
        ride(*rider, now);
        everyone = everyone && rider->finished;
    }
    if (everyone) {
        race_.reset();
        nextRaceAt_ = now + pause;
    }
}

// Chooses the race, derives the pace and resets every rider. When there is no race, the calendar
// is asked again a minute later and not at each tick.
void ScriptRig::beginRace(double now) {
    race_ = ScriptRace::next(now);
    if (!race_) {
        nextRaceAt_ = now + 60;
        print_("script no race in the calendar now");
        return;
    }
    const auto& design = *race_->design;
    // The field sets off at the race's start, and the leader rides a lap in lapSeconds of it.
    const double start = race_->event.raceStart();
    // Makes the leader's lap last lapSeconds whatever the length of the road; the others take
    // longer in proportion to their speed.
    pace_ = ScriptPace{start, start, race_->lap->length() / leaderSpeed / settings_.lapSeconds};
    ++counts_.races;
    print_("script race " + std::to_string(race_->event.race64()) + " " + race_->event.title() + " on " +
           design.name + ", " + std::to_string(raceLaps(*race_, settings_.maxLaps)) + " laps, sets off in " +
           std::to_string(static_cast<std::int64_t>(std::ceil(start - now))) + " s");
    const auto mapHash = RideProof::hash(voveravu::view(design.id));
    for (auto& rider : riders_) {
        rider->race = race_->raceFor(rider->category).race64();
        rider->lapsDone = 0;
        rider->banner = 0;
        rider->started = false;
        rider->finished = false;
        // The riders are in order of speed: a rider's place is one more than the riders before it
        // in the same race (each category's own race, or one race for all).
        rider->place = 1;
        // Stops at the rider itself, so it compares only with riders whose race was already set in
        // this pass and never with one left from the race before. With categories A to D in turn,
        // the fifth rider is second in A's own race, but fifth if all share one.
        for (const auto& other : riders_) {
            if (other == rider) break;
            if (other->race == rider->race) ++rider->place;
        }
        rider->node->channel.withLock(
            [&](std::uint8_t& channel) { channel = static_cast<std::uint8_t>(design.index); });
        // A rating as the field lines up for each race, newer each time, with the proof of an
        // earlier ride.
        RatingMsg rating;
        rating.map = mapHash;
        rating.route = design.id;
        rating.stars = 3 + rider->index % 3;
        rating.rides = 1 + counts_.races;
        rating.pow = rider->node->identity().nonce;
        rating.proof =
            RideProof{20'000, 2'000, 2, RideProof::hash(voveravu::view(rider->name)), std::floor(now) - 600};
        // A rating is counted and printed only when publishing it gave a record.
        if (const auto record = rider->node->publish(rating)) {
            ++counts_.ratings;
            sent(*rider, "rating", now, JSONWire::encode(rating), record);
        }
    }
}

// Brings one rider up to `now`: sends each banner and lap passed since the last tick, in road
// order, then sets the live state. Needs race_ and pace_ from beginRace() and a `now` at or after
// the set-off.
void ScriptRig::ride(Rider& rider, double now) {
    const auto& race = *race_;
    const double lapLength = race.lap->length();
    const std::int64_t laps = raceLaps(race, settings_.maxLaps);
    // Capped at the race's full length, so that a rider who is home stays on the line while the
    // others ride on.
    const double distance = std::min(pace_.metres(rider.speed, now), lapLength * static_cast<double>(laps));
    const auto lapBanners = banners(*race.lap);

    // Each rider tells its race's start as the field sets off.
    if (!rider.started) {
        rider.started = true;
        const rovanwire::StartMsg start{rider.race, pace_.raceStart};
        rider.node->publish(start);
        sent(rider, "start", now, JSONWire::encode(start), std::nullopt);
        ++counts_.starts;
    }
    // One tick may pass several banners or even laps. The loop ends at the first thing still
    // ahead, or once finish() marks the rider as done.
    while (!rider.finished) {
        const double lapStart = lapLength * static_cast<double>(rider.lapsDone);
        // The lap's end is looked at only after all its banners have been sent, which keeps a
        // lap's crossings ahead of its lap message.
        if (rider.banner < lapBanners.size()) {
            const auto& banner = lapBanners[rider.banner];
            if (lapStart + banner.at > distance) break;
            const double at = pace_.clockAt(rider.speed, lapStart + banner.at);
            // Every kind of segment other than a climb goes out as a sprint.
            const auto kind = banner.segment->kind == RaceSegment::Kind::kom ? CrossingMsg::Kind::kom
                                                                             : CrossingMsg::Kind::sprint;
            const CrossingMsg crossing{rider.race, kind, banner.segment->id, rider.lapsDone, at};
            rider.node->publish(crossing);
            sent(rider, "crossing", now, JSONWire::encode(crossing), std::nullopt);
            ++counts_.crossings;
            ++rider.banner;
            continue;
        }
        const double lapEnd = lapStart + lapLength;
        // The tolerance absorbs rounding: two laps plus one may differ in the last bits from three
        // times a lap, to which the distance is capped. Without it the last lap might never count
        // as ridden and the race would not end.
        if (lapEnd > distance + 1e-6) break;
        const double at = pace_.clockAt(rider.speed, lapEnd);
        ++rider.lapsDone;
        rider.banner = 0;
        rovanwire::LapMsg lap;
        lap.map = race.design->id;
        // The lap on the race clock, from the line crossed last to this one, and the wall clock at
        // its end (whole seconds), so that no two laps of a rider are the same record. A lap of 30 s
        // or less is no ledger record: it goes out as gossip.
        lap.lapTime = at - pace_.clockAt(rider.speed, lapStart);
        lap.at = std::floor(pace_.raceStart + at);
        lap.name = rider.name;
        lap.flag = rider.flag;
        lap.category = rider.category;
        lap.avgPower = 180 + 6 * (20 - rider.index);
        lap.best = true;
        const auto record = rider.node->publish(lap, true);
        sent(rider, "lap", now, JSONWire::encode(lap), record);
        ++counts_.laps;
        // The last lap ends in a finish crossing in place of a lap crossing. A race of three laps
        // sends lap crossings numbered 0 and 1, and then a finish with number 2.
        if (rider.lapsDone >= laps) {
            finish(rider, at, now);
        } else {
            const CrossingMsg crossing{rider.race, CrossingMsg::Kind::lap, 0, rider.lapsDone - 1, at};
            rider.node->publish(crossing);
            sent(rider, "crossing", now, JSONWire::encode(crossing), std::nullopt);
            ++counts_.crossings;
        }
    }

    // Reached on every tick, by finished riders too, until the last one is home.
    rovanwire::RiderState state;
    state.seq = ++rider.seq;
    state.map = static_cast<std::uint8_t>(race.design->index);
    state.mode = toRaw(race.event.mode);
    state.ready = true;
    state.race = rider.race;
    // Held at the type's largest value, so that the cast can't wrap round to a low lap.
    state.lap = static_cast<std::uint16_t>(std::min<std::int64_t>(rider.lapsDone, 65535));
    state.line = -1;
    // Position within the lap, while progress counts from the start of the race: 12 000 m on a
    // 5000 m lap gives 2000 here.
    state.s = static_cast<float>(std::fmod(distance, lapLength));
    state.progress = static_cast<float>(distance);
    state.speed = rider.finished ? 0.0f : static_cast<float>(rider.speed);
    state.power = static_cast<std::uint16_t>(rider.finished ? 0 : 180 + 6 * (20 - rider.index));
    state.cadence = rider.finished ? 0 : 90;
    // A finished rider's clock stands at its finishing time; the others' clocks run on with `now`.
    state.raceTime =
        static_cast<float>(rider.finished ? pace_.clockAt(rider.speed, distance) : pace_.clock(now));
    if (rider.finished) state.flags.insert(rovanwire::RiderState::Flags::finished);
    rider.node->setLocal(state);
}

// ride() calls this after counting the last lap, so lapsDone is the full number of laps and one
// less is the number of the lap just ended. Setting `finished` also ends ride()'s loop.
void ScriptRig::finish(Rider& rider, double raceTime, double now) {
    rider.finished = true;
    const auto& race = *race_;
    const CrossingMsg crossing{rider.race, CrossingMsg::Kind::finish, 0, rider.lapsDone - 1, raceTime};
    rider.node->publish(crossing);
    sent(rider, "crossing", now, JSONWire::encode(crossing), std::nullopt);
    ++counts_.crossings;
    rovanwire::ResultMsg result;
    result.race = rider.race;
    result.map = race.design->id;
    result.mode = std::string(wireName(race.event.mode));
    result.name = rider.name;
    result.flag = rider.flag;
    result.category = rider.category;
    result.time = raceTime;
    result.laps = rider.lapsDone;
    // Worked out before the start and not from the order of arrival. The two agree because all set
    // off together and each holds a constant speed.
    result.place = rider.place;
    // 25 for the winner and 3 fewer for each place after: 22 for second and 1 for ninth. From
    // tenth on the sum is negative and 0 is sent.
    result.points = std::max<std::int64_t>(0, 25 - 3 * (rider.place - 1));
    result.avgPower = 180 + 6 * (20 - rider.index);
    const auto record = rider.node->publish(result);
    sent(rider, "result", now, JSONWire::encode(result), record);
    ++counts_.results;
}

} // namespace rovanpeer
