// The running commentary of each race: short fixed English lines, newest first, said without any
// human input. Once a second `commentate` looks at the road groups of every running race and, with
// a little memory per race (a Caller), says when a break goes clear, how its lead changes, when it
// is caught, when the leader starts a new lap and when someone opens the sprint. Crossing calls add
// their lines through `say`. A race's lines outlive the race by half an hour after the newest.
// Plain state on the main thread; nothing of it is saved.
#pragma once

#include "Monitor/LogLine.hpp"
#include "Monitor/RaceView.hpp"
#include "Monitor/RiderRow.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace monitor {

// Race id to (rider key in hex to that rider's finish time in seconds).
using FinishTimes = std::map<std::uint64_t, std::map<std::string, double>>;

class RaceCommentary {
public:
    static constexpr double distantPast = -1e300;
    static constexpr std::size_t maxLines = 40;
    // Races whose lines are held at once. Crossing calls can open lines for any race a peer names,
    // so a line for a new race past this drops the race whose newest line is oldest.
    static constexpr std::size_t maxRaces = 500;
    // A race no longer running keeps its lines while the newest is younger than this (seconds).
    static constexpr double keepEnded = 1800;
    // A possible break must lead this long (seconds) before it is called; a called break must be
    // led by others this long before it is caught.
    static constexpr double breakWait = 10;
    static constexpr double catchWait = 10;
    static constexpr double minBreakGap = 3;   // seconds between the break and the main group
    static constexpr double gapLineEvery = 60; // seconds between two gap lines at least
    static constexpr double minGapChange = 20; // seconds; a sixth of the last gap when larger
    static constexpr double sprintLineEvery = 45;
    static constexpr double powerFiguresFrom = 5.0; // W/kg

    // What the commentary remembers of one race between two looks.
    struct Caller {
        std::set<std::string> breakKeys;  // the called break's riders; empty: none called
        std::set<std::string> maybeBreak; // a possible break not yet called
        double maybeSince = distantPast;  // when maybeBreak last changed
        std::optional<double> goneSince;  // since when the called break no longer leads alone
        double lastGap = 0;               // seconds: the lead when called or last told
        double lastGapLine = distantPast; // when the break was called or its gap last told
        std::int64_t leadLap = -1;        // highest 0-based lap seen for the leader; -1: no look yet
        double lastSprintLine = distantPast;

        bool operator==(const Caller&) const = default;
    };

    using Lines = std::map<std::uint64_t, std::vector<LogLine>>;

    // Called whenever `commentary` is written.
    std::function<void()> onChange;

    const Lines& commentary() const { return commentary_; }
    const std::map<std::uint64_t, Caller>& callers() const { return callers_; }

    // One look at the running races (private ones included: they get no lines here), with the
    // finish times the crossing calls recorded; then drops the callers of races no longer running
    // and the lines of those whose newest line is half an hour old.
    void commentate(const std::vector<RaceView>& races, const FinishTimes& finishTimes, double now);
    // Adds one line at the front of the race's commentary, keeping the newest maxLines.
    void say(std::uint64_t race, std::string_view symbol, std::string text, double now);

    // The riders named for a line: one or two with their flags, three by name, else a count.
    static std::string who(const std::vector<RiderRow>& riders);
    // "1st", "2nd", "3rd", "4th", "11th", "21st", "111th".
    static std::string ordinal(std::int64_t n);

private:
    void look(const RaceView& race, const FinishTimes& finishTimes, double now);

    Lines commentary_;
    std::map<std::uint64_t, Caller> callers_;
};

} // namespace monitor
