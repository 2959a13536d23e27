/*
 * Compares each race's road groups with what was remembered at the previous look and turns the
 * differences into lines. `commentate` runs `look` per race, which works on a copy of the race's
 * Caller, sends its lines through `say` and stores the copy at the end. Lines and callers are kept
 * apart because they end differently: a caller goes as soon as its race stops running, the lines
 * later. Waits are measured by subtracting `now` values, so every call must use the same clock, in
 * seconds.
 */
#include "Monitor/RaceCommentary.hpp"

#include "Monitor/RoadGroups.hpp"
#include "RovanCore/Multiplayer/RideMode.hpp"
#include "RovanCore/Support/Format.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <algorithm>
#include <cmath>

namespace monitor {

namespace {

using Flags = rovanwire::RiderState::Flags;

std::set<std::string> keysOf(const RoadGroup& group) {
    std::set<std::string> keys;
    for (const RiderRow& rider : group.riders)
        keys.insert(rider.key);
    return keys;
}

bool overlaps(const std::set<std::string>& a, const std::set<std::string>& b) {
    return std::any_of(a.begin(), a.end(), [&](const std::string& key) { return b.count(key) > 0; });
}

} // namespace

// Zero riders also reach the default and read "0 riders".
std::string RaceCommentary::who(const std::vector<RiderRow>& riders) {
    switch (riders.size()) {
    case 1:
        return riders[0].flag + " " + riders[0].name;
    case 2:
        return riders[0].flag + " " + riders[0].name + " and " + riders[1].flag + " " + riders[1].name;
    case 3:
        return riders[0].name + ", " + riders[1].name + " and " + riders[2].name;
    default:
        return std::to_string(riders.size()) + " riders";
    }
}

std::string RaceCommentary::ordinal(std::int64_t n) {
    const std::int64_t lastTwo = n % 100;
    const char* suffix = "th";
    // 11, 12 and 13 keep "th" whatever their last digit: 112 leaves 12 and stays "112th", while 22
    // goes on to the switch and becomes "22nd".
    if (lastTwo < 11 || lastTwo > 13) {
        switch (n % 10) {
        case 1:
            suffix = "st";
            break;
        case 2:
            suffix = "nd";
            break;
        case 3:
            suffix = "rd";
            break;
        default:
            break;
        }
    }
    return std::to_string(n) + suffix;
}

void RaceCommentary::say(std::uint64_t race, std::string_view symbol, std::string text, double now) {
    auto lines = commentary_.find(race);
    if (lines == commentary_.end()) {
        // Reached only for a race that has no list yet, so adding to a known race never pushes
        // another one out.
        if (commentary_.size() >= maxRaces) {
            // An empty list counts as the oldest.
            auto oldest =
                std::min_element(commentary_.begin(), commentary_.end(), [](const auto& a, const auto& b) {
                    // Lines are inserted at the front, so front() is the newest.
                    const double atA = a.second.empty() ? distantPast : a.second.front().at;
                    const double atB = b.second.empty() ? distantPast : b.second.front().at;
                    return atA < atB;
                });
            commentary_.erase(oldest);
        }
        lines = commentary_.emplace(race, std::vector<LogLine>{}).first;
    }
    auto& list = lines->second;
    list.insert(list.begin(), LogLine{voveravu::Uuid::random(), now, std::string(symbol), std::move(text)});
    if (list.size() > maxLines) list.resize(maxLines);
    // Runs inside `look` too, before that race's Caller is stored: a handler that reads callers()
    // then still sees the previous look's state.
    if (onChange) onChange();
}

void RaceCommentary::commentate(const std::vector<RaceView>& races, const FinishTimes& finishTimes,
                                double now) {
    std::set<std::uint64_t> live;
    for (const RaceView& race : races) {
        live.insert(race.id);
        look(race, finishTimes, now);
    }

    // A race that leaves the list and comes back starts with a fresh Caller, so its first look
    // records the lap without a line.
    std::erase_if(callers_, [&](const auto& entry) { return live.count(entry.first) == 0; });
    const auto dropped = std::erase_if(commentary_, [&](const auto& entry) {
        if (live.count(entry.first) > 0) return false;
        // With the newest line at 1000 the list is dropped from 2800 on.
        return entry.second.empty() || !(now - entry.second.front().at < keepEnded);
    });
    if (dropped > 0 && onChange) onChange();
}

void RaceCommentary::look(const RaceView& race, const FinishTimes& finishTimes, double now) {
    if (!race.event) return;
    const rovancore::EventSpec& event = *race.event;

    static const std::map<std::string, double> none;
    const auto held = finishTimes.find(race.id);
    const auto& done = held == finishTimes.end() ? none : held->second;
    std::vector<RiderRow> onRoad;
    onRoad.reserve(race.riders.size());
    // Finishers are taken out before grouping, so the lead group is the first one still racing.
    for (const RiderRow& rider : race.riders)
        if (done.count(rider.key) == 0) onRoad.push_back(rider);

    const auto groups = RoadGroups::make(onRoad, std::nullopt);
    if (groups.empty()) return;

    auto found = callers_.find(race.id);
    Caller c = found == callers_.end() ? Caller{} : found->second;
    const bool chase = event.mode == rovancore::RideMode::chase;

    // A break whose riders finish is forgotten without a line.
    if (std::any_of(c.breakKeys.begin(), c.breakKeys.end(),
                    [&](const std::string& key) { return done.count(key) > 0; })) {
        c.breakKeys.clear();
        c.goneSince.reset();
    }

    // The break watch.
    const RoadGroup& lead = groups.front();
    // The largest group is the main one, and a tie goes to the group further ahead: sizes 1, 5 and
    // 5 pick the first five.
    const RoadGroup* mainGroup = &groups.front();
    for (const RoadGroup& group : groups)
        if (group.riders.size() > mainGroup->riders.size()) mainGroup = &group;
    const double gap = mainGroup->behindLeaders;
    const std::string clock = rovancore::Format::clock(gap);

    if (lead.isBreak && gap >= minBreakGap) {
        const auto keys = keysOf(lead);
        c.goneSince.reset();
        // One shared rider is enough to count as the same break. A lead group with no rider in
        // common has to wait like a new one, then replaces the old break without a "caught" line.
        if (c.breakKeys.empty() || !overlaps(c.breakKeys, keys)) {
            // Any change of riders restarts the wait. A group first seen at 100 and unchanged is
            // called at the first look from 110 on.
            if (keys != c.maybeBreak) {
                c.maybeBreak = keys;
                c.maybeSince = now;
            }
            if (now - c.maybeSince >= breakWait) {
                // A chase gets no line here, but the break is still remembered, so its gap lines
                // can follow.
                if (!chase) {
                    if (lead.riders.size() == 1)
                        say(race.id, "bolt.horizontal.fill", who(lead.riders) + " attacks and goes clear",
                            now);
                    else
                        say(race.id, "bolt.horizontal.fill", who(lead.riders) + " go clear", now);
                }
                c.breakKeys = keys;
                c.lastGap = gap;
                c.lastGapLine = now;
            }
        } else {
            c.breakKeys = keys;
            const double d = gap - c.lastGap;
            // The change is measured from the gap last told, so slow drift adds up. After 60 s the
            // next line needs a change of 20 s; after 180 s it needs 30 s, so 3:30 or 2:30.
            const double threshold = c.lastGap / 6 >= minGapChange ? c.lastGap / 6 : minGapChange;
            if (std::fabs(d) >= threshold && now - c.lastGapLine >= gapLineEvery) {
                std::string text;
                if (d > 0)
                    text = chase ? "The leaders are holding them off: " + clock + " now"
                                 : "The break's lead is up to " + clock;
                else
                    text = chase ? "The bunch is reeling them in: " + clock + " to close"
                                 : "The bunch is closing in: " + clock;
                say(race.id, "stopwatch", std::move(text), now);
                c.lastGap = gap;
                c.lastGapLine = now;
            }
        }
    } else {
        // A possible break that loses its gap must wait the full time again.
        c.maybeBreak.clear();
        if (!c.breakKeys.empty()) {
            const auto leadKeys = keysOf(lead);
            // While the lead group holds nobody but break riders the break still stands, even with
            // its gap under minBreakGap.
            const bool breakAlone =
                std::all_of(leadKeys.begin(), leadKeys.end(),
                            [&](const std::string& key) { return c.breakKeys.count(key) > 0; });
            if (breakAlone) {
                c.goneSince.reset();
            } else {
                // Set once and kept over later looks; setting it each time would keep the catch
                // from ever being called.
                if (!c.goneSince) c.goneSince = now;
                if (now - *c.goneSince >= catchWait) {
                    std::string text = chase ? "The leaders are caught" : "The break is caught";
                    if (groups.size() == 1) text += ": they're all together";
                    say(race.id, "arrow.triangle.merge", std::move(text), now);
                    c.breakKeys.clear();
                    c.lastGap = 0;
                    c.goneSince.reset();
                }
            }
        }
    }

    // The lap watch: the first look only records the lap.
    if (event.laps >= 2) {
        // Laps count from 0: in a race of 5, reaching lap 4 gives "Last lap!" and reaching lap 2
        // gives "Lap 3 of 5".
        const std::int64_t lap = lead.riders.front().lap;
        if (c.leadLap >= 0 && c.leadLap < lap) {
            if (lap == event.laps - 1)
                say(race.id, "bell.fill", "Last lap!", now);
            else
                say(race.id, "arrow.clockwise",
                    "Lap " + std::to_string(lap + 1) + " of " + std::to_string(event.laps), now);
        }
        // The maximum keeps a lap from being announced twice when the leader finishes and the next
        // one is a lap behind.
        c.leadLap = std::max(c.leadLap, lap);
    }

    // The sprint watch: only the first sprinter of the lead group counts.
    const auto sprinter = std::find_if(lead.riders.begin(), lead.riders.end(), [](const RiderRow& rider) {
        return rider.flags.contains(Flags::sprinting);
    });
    // The pause covers the whole race, so another rider's sprint within it gets no line.
    if (sprinter != lead.riders.end() && now - c.lastSprintLine > sprintLineEvery) {
        std::string text = sprinter->flag + " " + sprinter->name + " opens the sprint";
        if (sprinter->wkg >= powerFiguresFrom)
            text += ": " + std::to_string(sprinter->power) + " W, " + voveravu::fixedText(sprinter->wkg, 1) +
                    " W/kg";
        say(race.id, "bolt.fill", std::move(text), now);
        c.lastSprintLine = now;
    }

    callers_[race.id] = std::move(c);
}

} // namespace monitor
