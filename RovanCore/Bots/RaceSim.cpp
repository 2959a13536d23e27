// The race simulator's run: setting the race up from the seed, the fixed-step loop over bots and
// people, a person's step, and the trace lines. The report itself is in RaceSimReport.cpp.
#include "RovanCore/Bots/RaceSim.hpp"

#include "RovanCore/Bots/FieldFill.hpp"
#include "RovanCore/Bots/NetBot.hpp"
#include "RovanCore/Bots/RaceRead.hpp"
#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "RovanCore/Multiplayer/LaneDraft.hpp"
#include "RovanCore/Multiplayer/LapBanners.hpp"
#include "RovanCore/Multiplayer/LapRider.hpp"
#include "RovanCore/Multiplayer/Network/PeerNode.hpp"
#include "RovanCore/Multiplayer/WPrimeBalance.hpp"
#include "RovanWire/VoverAvuwork.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/Numeric.hpp"
#include "VoverAvu/Transport/MemoryNetwork.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <stdexcept>

namespace rovancore {

namespace {

using rovanwire::CrossingMsg;

constexpr double firstSlot = 1'800'000'000;
constexpr std::uint64_t slotChoices = 100'000;
constexpr double penLead = 5;            // s before the start that the run begins and bots join
constexpr double roadSpeed = 5;          // m/s of the time limit's distance
constexpr double overtime = 600;         // s after that
constexpr double noRaceDistance = 20000; // m: a mode that is no race still ends for the people
constexpr double standingsEvery = 1;     // s of simulated time
constexpr double personCapacity = 20000; // J of W'
constexpr double groupGap = 1.5;         // s, the minute line's groups

// The run's record of one person.
struct P {
    // The strength and sprint distance as the caller gave them; threshold power is worked out from
    // wkg x massKg where it is needed.
    RaceSim::Person spec;
    voveravu::Bytes key;
    std::string keyHex;
    LapRider rider;
    WPrimeBalance wbal{0, 0};
    // Starts as the pen lane and afterwards follows the lane of whichever rider the person is
    // sitting behind.
    std::int64_t lane = 0;
    std::vector<CrossingMsg> crossings;
    // Race time at the end of the step that reached the distance. Once set, personStep is no
    // longer called for this person, and asField marks them finished so that others stop drafting
    // them.
    std::optional<double> finish;
    // Seconds of steps that ended with no other rider within about two seconds of road; personStep
    // adds to it.
    double alone = 0;
};

// Int(x) of the trace lines: toward zero.
std::int64_t whole(double x) {
    return voveravu::truncated<std::int64_t>(x);
}

// A bot's W' reserve in percent, 0 to 100.
double reservePercent(const NetBot& bot) {
    return bot.brain.wbal.fraction() * 100;
}

std::string castFirst(const NetBot& bot) {
    return bot.cast ? bot.cast->first : std::string("?");
}

std::string tacticText(const NetBot& bot) {
    return bot.tactic ? std::string(toRaw(*bot.tactic)) : std::string("-");
}

// Everything one run holds; lives within `run`.
class Run {
public:
    Run(RideMode mode, const std::string& map, double km, RiderCategory category, std::uint64_t seed,
        double dt, const std::function<void(const std::string&)>& trace)
        : dt_(dt), trace_(trace) {
        start_ = RaceSim::start(seed);
        event_ = EventCalendar::race(mode, map, km, start_);
        // A category given by the caller is dropped for chases, private events and modes that are
        // no race; the event then keeps whatever category it came with.
        if (isRace(event_.mode) && event_.mode != RideMode::chase && !event_.isPrivate)
            event_.category = category;
        auto design = event_.design();
        if (!design) design = MapLibrary::all().front();
        lap_ = MapLap::of(design);
        distance_ = event_.raceDistance().value_or(noRaceDistance);
        race_ = event_.race64();
        net_ = voveravu::MemorySwitch::make(0.02, 0, 0, seed);
        // One generator state serves bots and people alike. makeBots draws from it first, so the
        // keys the people get depend on how many slots were taken before them.
        idState_ = RaceSim::identityState(seed);
    }

    // Takes fill slots in order up to most. A slot counts as taken before its identity and node
    // are made, so one that fails is not replaced and the field can end up smaller than asked for.
    void makeBots(std::int64_t most) {
        std::int64_t taken = 0;
        for (const FieldFill::Slot& slot : FieldFill::slots(event_)) {
            if (taken >= most) break;
            ++taken;
            const auto identity = RaceSim::identity(idState_);
            if (!identity) continue;
            const NetBot::Fill fill{event_, slot};
            const BotRecord record = NetBot::fillRecord(slot, *identity);
            const rovanwire::PeerCard card = NetBot::makeCard(
                record, *identity, slot.wkg, "SIM", rovanwire::VoverAvuwork::test, std::nullopt, fill);
            std::shared_ptr<PeerNode> node;
            // A node that cannot be made costs the race one bot, not the whole run: the exception
            // stops here and the slot is skipped.
            try {
                node = PeerNode::make(*identity, card, nodeConfig(),
                                      net_->makeTransport(voveravu::MemorySwitch::NAT::open, false, false));
            } catch (const std::exception&) {
                node = nullptr;
            }
            if (!node) continue;
            // The join time equals the time at which loop starts its clock, so the bots are there
            // from the first step.
            bots_.push_back(std::make_unique<NetBot>(record, *identity, node, slot.wkg, event_.mapID, card,
                                                     start_ - penLead, fill));
        }
    }

    void makePeople(const std::vector<RaceSim::Person>& people) {
        std::optional<RiderCategory> pen = event_.category;
        // A chase is not given the caller's category in the constructor, so its people are placed
        // as category C when the event has none of its own. entrants falls back to the same
        // letter.
        if (!pen && event_.mode == RideMode::chase) pen = RiderCategory::c;
        for (const RaceSim::Person& person : people) {
            const auto identity = RaceSim::identity(idState_);
            P p;
            p.spec = person;
            if (identity) p.key.assign(identity->publicKey().begin(), identity->publicKey().end());
            p.wbal = WPrimeBalance(person.wkg * person.massKg, personCapacity);
            // penSpot works from the hex key, so this has to be set before the call below. The
            // same text is the person's id in the standings and the report.
            p.keyHex = voveravu::hex(p.key);
            const EventSpec::PenSpot spot = EventSpec::penSpot(lap_->length(), pen, p.keyHex);
            p.rider = LapRider{-1, spot.s, -1, 0, 0, {}, 0};
            p.lane = spot.lane;
            people_.push_back(std::move(p));
        }
    }

    // Steps the race until everyone is done or time runs out, then reports. In each step the field
    // is captured first, then the standings may be refreshed, bots move, trace lines are written
    // and people move. Bots and people therefore react to positions from before the step, whatever
    // their place in the lists. Call it once, after makeBots and makePeople.
    RaceSim::Report loop() {
        double t = start_ - penLead;
        // A 20 km race may last 20000 / 5 + 600 = 4600 s after the start; whoever is still riding
        // then is reported without a finish.
        const double end = start_ + distance_ / roadSpeed + overtime;
        // Far enough back that the first step computes standings, so bots are not handed an empty
        // list when there are riders.
        double lastStandings = -1'000'000'000;
        double raceTime = t - start_;
        std::vector<FieldRider> field;
        while (t < end) {
            field.clear();
            for (const auto& bot : bots_)
                if (!bot->retired) field.push_back(bot->asField());
            t += dt_;
            raceTime = t - start_;
            for (const P& p : people_)
                field.push_back(asField(p, raceTime));
            // Standings are rebuilt at most once per simulated second, so with shorter steps the
            // bots read a list that can be almost a second old.
            if (t - lastStandings >= standingsEvery) {
                standings_ = RaceScoring::standings(event_, entrants(), raceTime);
                lastStandings = t;
            }
            for (std::size_t i = 0; i < bots_.size(); ++i) {
                NetBot& bot = *bots_[i];
                auto made = bot.step(dt_, t, field, &standings_);
                auto& mine = crossings_[bot.keyHex];
                mine.insert(mine.end(), made.begin(), made.end());
                if (bot.tactic) {
                    const auto counted = lastTactic_.find(bot.key);
                    // Counts a tactic when it is taken up, not for each step it is held. The
                    // sequence sitIn, tempo, sitIn counts sitIn twice; sitIn, none, sitIn counts
                    // it once, because a step without a tactic leaves the last one remembered.
                    if (counted == lastTactic_.end() || counted->second != *bot.tactic) {
                        lastTactic_[bot.key] = *bot.tactic;
                        ++tactics_[*bot.tactic];
                    }
                }
            }
            if (trace_) {
                detailLine(raceTime, field);
                minuteLine(raceTime, field);
            }
            if (raceTime >= 0) {
                // People leave their pen spot here and take a default LapRider for the race.
                // Before race time zero personStep is not called, so until then they stay where
                // makePeople put them.
                if (raceTime < 1.5 * dt_)
                    for (P& p : people_)
                        p.rider = LapRider{};
                for (P& p : people_)
                    if (!p.finish) personStep(p, field, raceTime);
                // Tested only from race time zero on, so a run does not end in the pen. With no
                // bots and no people it ends at the first such step.
                if (everyoneDone()) break;
            }
        }
        // Built afresh, since standings_ may be up to a second old and would lack crossings made
        // in the last step.
        const auto final = RaceScoring::standings(event_, entrants(), raceTime);
        std::vector<RaceSim::BotEntry> bots;
        for (const auto& bot : bots_)
            bots.push_back({bot->keyHex, bot->wkg, botArchetypeOf(bot->traits)});
        std::vector<RaceSim::PersonEntry> people;
        for (const P& p : people_)
            people.push_back({p.keyHex, p.spec.name, p.spec.wkg, p.alone});
        return RaceSim::report(final, bots, people, tactics_, raceTime);
    }

private:
    // A closed node: no discovery on the DHT or local network, no seeds, and no ticking of its
    // own, so that simulated time alone drives the bot.
    PeerNode::Config nodeConfig() const {
        PeerNode::Config config;
        config.network = rovanwire::VoverAvuwork::test;
        config.port = 0;
        config.useDHT = false;
        config.useLAN = false;
        config.maxConnections = 40;
        config.seeds = {};
        config.seedHosts = {};
        config.routerHosts = {};
        config.autoTick = false;
        config.powBits = 0;
        return config;
    }

    // Gives a person the same shape as a bot's field entry, so that both can be drafted, grouped
    // and followed alike. Lanes lie 1.6 apart across the road: lane 2 gives 3.2.
    FieldRider asField(const P& p, double raceTime) const {
        FieldRider f;
        f.key = p.key;
        f.line = p.rider.line;
        f.s = p.rider.s;
        f.speed = p.rider.speed;
        f.lane = p.lane;
        f.across = static_cast<float>(p.lane) * 1.6f;
        f.race = race_;
        f.inPen = raceTime < 0;
        f.isPerson = true;
        f.progress = p.rider.progress(*lap_);
        f.finished = p.finish.has_value();
        return f;
    }

    std::vector<Entrant> entrants() const {
        std::vector<Entrant> all;
        all.reserve(bots_.size() + people_.size());
        for (const auto& bot : bots_) {
            Entrant e;
            e.id = bot->keyHex;
            e.name = bot->record.name;
            e.flag = bot->record.flag;
            e.category = std::string(toRaw(bot->category));
            e.isBot = true;
            e.progress = bot->rider.progress(*bot->lap);
            // Looked up with find because the method is const and a bot may have no entry yet;
            // operator[] would insert one.
            const auto found = crossings_.find(bot->keyHex);
            if (found != crossings_.end()) e.crossings = found->second;
            all.push_back(std::move(e));
        }
        const std::string category =
            event_.category ? std::string(toRaw(*event_.category)) : std::string("C");
        for (const P& p : people_) {
            Entrant e;
            e.id = p.keyHex;
            e.name = p.spec.name;
            e.category = category;
            e.progress = p.rider.progress(*lap_);
            e.crossings = p.crossings;
            all.push_back(std::move(e));
        }
        return all;
    }

    // A bot is done when it finishes, is eliminated or retires; a person only by finishing. One
    // person too slow for the distance therefore keeps the run going to the time limit.
    bool everyoneDone() const {
        for (const auto& bot : bots_)
            if (!bot->finishTime && !bot->eliminatedOnLap && !bot->retired) return false;
        for (const P& p : people_)
            if (!p.finish) return false;
        return true;
    }

    // A person's power for this step; the field as it stood at the step's start.
    void personStep(P& p, const std::vector<FieldRider>& field, double raceTime) {
        const MapLap& lap = *lap_;
        const double ftp = p.spec.wkg * p.spec.massKg;
        const double mass = p.spec.massKg + 9;
        const double g = lap.grade(p.rider.line, p.rider.s);
        // Must be read before the rider steps: the banner check below needs the position on both
        // sides of the move.
        const double before = lap.mainEquivalent(p.rider.line, p.rider.s);

        // Holds pointers into field, which loop clears on its next step, so the list is refilled
        // here before each use and must not be read elsewhere.
        others_.clear();
        for (const FieldRider& f : field)
            if (f.key != p.key && f.line == p.rider.line && !f.inPen && !f.finished) others_.push_back(&f);
        const FieldRider* ahead = nullptr;
        double aheadGap = 0;
        for (const FieldRider* f : others_) {
            const double gap = f->s - p.rider.s;
            // Picks the nearest rider more than 1 m and less than 40 m up the road as the wheel to
            // follow; someone alongside or behind does not count.
            if (gap > 1 && gap < 40 && (!ahead || gap < aheadGap)) {
                ahead = f;
                aheadGap = gap;
            }
        }
        // Moves into the wheel's lane before the drag is worked out, so the shelter found below is
        // that of the new lane.
        if (ahead) p.lane = ahead->lane;

        double drag = 1;
        if (drafting(event_.mode)) {
            shelters_.clear();
            for (const FieldRider* f : others_)
                shelters_.push_back({f->s, static_cast<int>(f->lane)});
            drag = LaneDraft::drag(p.rider.s, static_cast<int>(p.lane), shelters_, 0, lap.length());
        }

        const double w = p.wbal.fraction();
        double power = 0;
        if (!ahead) {
            // Pace without a wheel, as a share of threshold: 0.94 on a 3% climb, levelling off at
            // 1.04 from 8%, and 0.68 on a 4% descent, never below 0.6.
            const double k = g > 0 ? std::min(8.0, g) * 0.02 + 0.88 : std::max(0.6, g * 0.05 + 0.88);
            power = ftp * k;
        } else {
            // Aims for a gap of 2.5 m by riding a little faster or slower than the wheel: 10 m
            // back asks for 1.35 m/s more, and the extra stops at 1.6 m/s.
            const double target = ahead->speed + std::clamp((aheadGap - 2.5) * 0.18, -0.8, 1.6);
            const double v = std::max(1.0, target);
            const double vc = std::max(3.0, p.rider.speed);
            const double theta = std::atan(g / 100);
            // Watts to hold v against air, rolling and slope, plus the cost of speeding up;
            // slowing down gives nothing back. On the flat with drag 1 and a total mass of 81 kg,
            // holding 10 m/s takes about 235 W, and getting there from 9 m/s adds about 526 W.
            double need = (drag * 0.196 * v * v + (0.004 * std::cos(theta) + std::sin(theta)) * mass * 9.81) *
                              v / 0.97 +
                          std::max(0.0, v - p.rider.speed) * mass * 0.7 * vc / 0.97;
            need = std::max(need, 0.45 * ftp);
            // Chasing a wheel may cost 1.3 times threshold while more than a fifth of the reserve
            // is left, and 1.02 times after that. A wheel that needs more than this is allowed to
            // go.
            const double cap = w > 0.2 ? 1.3 * ftp : 1.02 * ftp;
            power = std::min(cap, need);
        }
        // The first 20 s are ridden at no less than 1.1 times threshold; a higher power chosen
        // above is kept.
        if (raceTime < 20 && power <= 1.1 * ftp) power = 1.1 * ftp;
        const double lapLength = lap.length();
        // The sprint replaces whatever was chosen so far, once the distance left falls below
        // sprintFrom. With sprintFrom 0 it does not start before the finish.
        if (distance_ - (static_cast<double>(p.rider.lap) * lapLength + before) < p.spec.sprintFrom)
            power = 1.9 * ftp;
        // Has to come last so that an empty reserve overrules even the sprint: at a threshold of
        // 300 W, 570 W drops to 285 W.
        if (w < 0.03) power = std::min(0.95 * ftp, power);

        p.wbal.update(power, dt_);
        const bool lapped = p.rider.step(lap, power, mass, dt_, drag, 1);
        // The rider has already stepped, so its lap number here is the one after the line was
        // crossed.
        if (lapped)
            p.crossings.push_back({race_, CrossingMsg::Kind::lap, p.rider.lap, p.rider.lap, raceTime});
        const double after = lap.mainEquivalent(p.rider.line, p.rider.s);
        // Sprint and climb banners between the two positions become crossings. The lapped flag is
        // passed along because after a new lap the position can be smaller than before.
        for (const LapBanners::Crossing& banner :
             LapBanners::crossed(lap, before, after, lapped, p.rider.line < 0, p.rider.lap))
            p.crossings.push_back({race_,
                                   banner.segment.kind == RaceSegment::Kind::sprint
                                       ? CrossingMsg::Kind::sprint
                                       : CrossingMsg::Kind::kom,
                                   banner.segment.id, banner.lap, raceTime});
        const double progress = static_cast<double>(p.rider.lap) * lapLength + after;
        // The finish takes the time of the step's end, without working out the moment inside the
        // step, so riders who reach the line in one step share a time and precision is that of dt.
        if (progress >= distance_) {
            p.finish = raceTime;
            p.crossings.push_back({race_, CrossingMsg::Kind::finish, 0, p.rider.lap, raceTime});
        }
        // Company means within two seconds of road, and at least 10 m: at 12 m/s that is 24 m
        // ahead or behind. It compares race progress, unlike the search for a wheel, so the
        // rider's line does not matter.
        const double near = std::max(5.0, p.rider.speed) * 2;
        const bool company = std::any_of(field.begin(), field.end(), [&](const FieldRider& f) {
            return f.key != p.key && !f.inPen && !f.finished && std::fabs(f.progress - progress) < near;
        });
        if (!company) p.alone += dt_;
    }

    // Read on every step, so that a caller may change it while a run goes on.
    static std::optional<RaceSim::DetailWindow> detailWindowNow() {
        const char* value = std::getenv("ROVAN_SIM_DETAIL");
        if (!value) return std::nullopt;
        return RaceSim::detailWindow(value);
    }

    // Whether the step number Int(raceTime / dt) falls on a period of `seconds`.
    bool onPeriod(double raceTime, double seconds) const {
        // Works in whole steps: with dt 0.5 a 10 s period is 20 steps. When dt does not divide the
        // period the count is cut, so dt 3 gives 3 steps, or 9 s.
        const std::int64_t every = whole(seconds / dt_);
        // argumentError checks the detail limit only when the run begins, while the environment
        // can ask for detail later, so this also keeps the remainder below from dividing by zero.
        if (every <= 0) return false; // a step longer than the period: the caller broke the limit
        return whole(raceTime / dt_) % every == 0;
    }

    // Writes one line of bots, front first, every 10 s strictly inside the window. Bots with equal
    // progress keep the run's order, which keeps the text the same from run to run.
    void detailLine(double raceTime, const std::vector<FieldRider>& field) {
        const auto window = detailWindowNow();
        if (!window || !(window->from < raceTime && raceTime < window->to) || !onPeriod(raceTime, 10)) return;
        double leader = 0;
        // Starting from the first rider's progress instead of 0 keeps the maximum right when
        // progress is negative for the whole field.
        for (std::size_t i = 0; i < field.size(); ++i)
            leader = i == 0 ? field[i].progress : std::max(leader, field[i].progress);
        std::vector<std::pair<double, const NetBot*>> order;
        for (const auto& bot : bots_)
            order.emplace_back(bot->rider.progress(*bot->lap), bot.get());
        std::stable_sort(order.begin(), order.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        std::string line = "t" + voveravu::integerText(whole(raceTime)) + " ";
        for (std::size_t i = 0; i < order.size(); ++i) {
            const NetBot& bot = *order[i].second;
            if (i > 0) line += " | ";
            line += castFirst(bot) + " " + tacticText(bot) + " -" +
                    voveravu::fixedText(leader - order[i].first, 0) + "m " +
                    voveravu::fixedText(bot.rider.speed, 1) + " " +
                    voveravu::fixedText(bot.power / std::max(1.0, bot.ftp()), 2) + " r" +
                    voveravu::fixedText(reservePercent(bot), 0);
        }
        trace_(line);
    }

    // Writes the groups on the road and the racing bots' tactics once a minute. Race time zero
    // would pass the period test too, hence the separate check. Riders who have finished are left
    // out, so the leader is the first one still racing.
    void minuteLine(double raceTime, const std::vector<FieldRider>& field) {
        if (!(raceTime > 0) || !onPeriod(raceTime, 60)) return;
        std::vector<RaceRead::Rider> riders;
        // The last two fields stay false for people as well, because grouping looks only at
        // progress and speed.
        for (const FieldRider& f : field)
            if (!f.inPen && !f.finished) riders.push_back({f.key, f.progress, f.speed, false, false});
        const auto groups = RaceRead::groups(std::move(riders), groupGap);
        const double leader = groups.empty() ? 0 : groups.front().riders.front().progress;
        std::string line = voveravu::integerText(whole(raceTime / 60)) + " min, " +
                           voveravu::integerText(whole(leader)) + " m: groups ";
        for (std::size_t i = 0; i < groups.size(); ++i) {
            const auto& group = groups[i];
            if (i > 0) line += " ";
            // Riders, then seconds behind the leader at the group's own speed: five riders 240 m
            // back at 10 m/s read as 5@24s.
            line += voveravu::integerText(static_cast<std::int64_t>(group.count())) + "@" +
                    voveravu::integerText(whole((leader - group.front()) / std::max(5.0, group.speed()))) +
                    "s";
        }
        line += " · ";
        bool first = true;
        for (const auto& bot : bots_) {
            if (bot->activity != BotActivity::racing) continue;
            if (!first) line += " ";
            first = false;
            line += castFirst(*bot) + ":" + tacticText(*bot) + "/" +
                    voveravu::integerText(whole(reservePercent(*bot)));
        }
        trace_(line);
    }

    const double dt_;
    // A reference to the caller's function, which must outlive this object; RaceSim::run ensures
    // that by keeping the Run local to the call.
    const std::function<void(const std::string&)>& trace_;
    double start_ = 0;
    EventSpec event_;
    MapLap::Shared lap_;
    double distance_ = 0;
    std::uint64_t race_ = 0;
    std::shared_ptr<voveravu::MemorySwitch> net_;
    std::uint64_t idState_ = 0;
    std::vector<std::unique_ptr<NetBot>> bots_;
    std::vector<P> people_;
    // Keyed by hex key, for bots only; a person's crossings are kept in their own record.
    std::map<std::string, std::vector<CrossingMsg>> crossings_;
    std::map<RaceTactic, std::int64_t> tactics_;
    std::map<voveravu::Bytes, RaceTactic> lastTactic_;
    std::vector<Standing> standings_;
    // Scratch of a person's step.
    std::vector<const FieldRider*> others_;
    std::vector<LaneDraft::Rider> shelters_;
};

} // namespace

// Seeds 7 and 100007 share a start time, yet their riders still get different keys, because
// identityState uses the whole seed.
double RaceSim::start(std::uint64_t seed) {
    return firstSlot + static_cast<double>(seed % slotChoices) * static_cast<double>(EventCalendar::slot);
}

// The unsigned arithmetic wraps modulo 2^64 by definition, so large seeds are fine, and seed 0
// does not give a zero state.
std::uint64_t RaceSim::identityState(std::uint64_t seed) {
    return seed * 0x2545F4914F6CDD1DULL + 0x9E3779B97F4A7C15ULL;
}

// Uses the low byte of 32 successive draws and leaves the remaining exported bytes zero. The state
// is written back before the identity is built, so a failed one still advances the sequence and
// the next call does not repeat it.
std::optional<voveravu::Identity> RaceSim::identity(std::uint64_t& state) {
    voveravu::SplitMix64 mix(state);
    voveravu::Bytes exported(voveravu::Identity::exportedSize, 0);
    for (std::size_t i = 0; i < 32; ++i)
        exported[i] = static_cast<std::uint8_t>(mix.next() & 0xFF);
    state = mix.state;
    return voveravu::Identity::fromExported(exported);
}

// Reads "600-900" as 600 to 900. Empty and unreadable pieces are dropped, so "-600-900" gives the
// same, while "600" alone gives none. A dash always separates, so negative times cannot be
// written, and a window whose end is below its start matches no step.
std::optional<RaceSim::DetailWindow> RaceSim::detailWindow(std::string_view value) {
    std::vector<double> numbers;
    while (true) {
        const auto dash = value.find('-');
        const std::string_view piece = value.substr(0, dash);
        if (!piece.empty())
            if (const auto number = voveravu::parseDecimal(piece)) numbers.push_back(*number);
        if (dash == std::string_view::npos) break;
        value.remove_prefix(dash + 1);
    }
    if (numbers.size() != 2) return std::nullopt;
    return DetailWindow{numbers[0], numbers[1]};
}

std::optional<std::string> RaceSim::argumentError(double km, std::int64_t bots,
                                                  const std::vector<Person>& people, double dt, bool traced,
                                                  bool detailed) {
    // Finiteness is tested first, and the negated comparison refuses zero and negative values. The
    // checks return at the first problem, so the caller hears of one at a time.
    if (!std::isfinite(km) || !(km > 0) || km > maxKm)
        return "km must be above 0 and at most " + voveravu::integerText(static_cast<std::int64_t>(maxKm));
    if (bots < 0) return std::string("bots must be 0 or more");
    if (!std::isfinite(dt) || !(dt > 0)) return std::string("dt must be a number of seconds above 0");
    if (traced && dt > traceStepLimit)
        return "dt must be at most " + voveravu::integerText(static_cast<std::int64_t>(traceStepLimit)) +
               " s with a trace";
    if (traced && detailed && dt > detailStepLimit)
        return "dt must be at most " + voveravu::integerText(static_cast<std::int64_t>(detailStepLimit)) +
               " s with detail lines";
    // The views point into the names in people, which outlives this set.
    std::set<std::string_view> names;
    for (const Person& person : people) {
        const std::string who = "person '" + person.name + "'";
        if (person.name.empty()) return std::string("a person needs a name");
        if (!names.insert(person.name).second) return who + " is named twice; names must differ";
        if (!std::isfinite(person.wkg) || !(person.wkg > 0)) return who + ": wkg must be above 0";
        if (!std::isfinite(person.massKg) || !(person.massKg > 0)) return who + ": massKg must be above 0";
        if (!std::isfinite(person.sprintFrom) || person.sprintFrom < 0)
            return who + ": sprintFrom must be 0 or more";
    }
    return std::nullopt;
}

RaceSim::Report RaceSim::run(const std::string& map, RideMode mode, double km, RiderCategory category,
                             std::uint64_t seed, std::int64_t bots, const std::vector<Person>& people,
                             double dt, const std::function<void(const std::string&)>& trace) {
    // Without a trace the environment is left alone. A value that detailWindow cannot read does
    // not count as asking for detail, so the stricter step limit is not applied to it.
    const char* detail = trace ? std::getenv("ROVAN_SIM_DETAIL") : nullptr;
    const bool detailed = detail && detailWindow(detail);
    if (const auto error = argumentError(km, bots, people, dt, static_cast<bool>(trace), detailed))
        throw std::invalid_argument("RaceSim::run: " + *error);
    Run run(mode, map, km, category, seed, dt, trace);
    // Bots before people: both draw identities from one sequence, so swapping these two lines
    // would change every rider's key for a given seed whenever both are present.
    run.makeBots(bots);
    run.makePeople(people);
    return run.loop();
}

} // namespace rovancore
