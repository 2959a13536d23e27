// What the live pane and its broadcast board show, Qt-free: the races one may follow and their
// labels, the board's subject (the followed race, else the busiest race, else the busiest course
// as a free ride, else the next race of the calendar) and every text and input of the board's
// regions: header, rider counts, race strip, profile and cards. Recomputed from the model's values
// on every redraw; Monitor/UI/BroadcastBoard draws them. Main thread only (the fixed texts go
// through the interface language).
#pragma once

#include "Monitor/BoardCards.hpp"
#include "Monitor/RaceCommentary.hpp"
#include "Monitor/RaceStrip.hpp"
#include "Monitor/RaceView.hpp"
#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace monitor {

class MonitorModel;

struct LiveRaces {
    LiveRaces() = delete;

    // The races with riders, in the model's order: what the picker offers and the board picks from.
    static std::vector<RaceView> followable(const std::vector<RaceView>& races);
    // The picker's label: the event's title, " · " and its place; a private race's own title.
    static std::string label(const RaceView& race);
    // "Map › Course" of the event's design, or its map id when this server lacks the design.
    static std::string eventPlace(const rovancore::EventSpec& event);
    // The race shown among the followable ones: the followed one while it is listed, else the one
    // with the most people, then the most riders; ties go to the first. None for an empty list.
    static const RaceView* shown(const std::vector<RaceView>& followable,
                                 std::optional<std::uint64_t> followed);
    // The known course with the most riders; ties go to the lowest course index. None when nobody
    // rides a course this server has.
    static rovancore::MapLibrary::Design busiestCourse(const std::vector<RiderRow>& riders);
    // The first race of the calendar's current slot and the four after it that starts after now.
    static std::optional<rovancore::EventSpec> nextRace(double now);
};

// What the board reads of the model.
struct BoardValues {
    std::vector<RaceView> races;
    std::vector<RiderRow> riders;
    std::optional<std::uint64_t> followed;
    RaceCommentary::Lines commentary;
    double now = 0; // seconds since 1970

    static BoardValues of(MonitorModel& model, double now);
};

// The race board's header line.
struct RaceHeader {
    std::string title; // the event's title without its category letter, or the race's own
    std::optional<rovancore::RiderCategory> category{};
    std::string categoryBadge; // "CAT A"; empty without a category
    std::string place;
    std::optional<std::string> lap{};   // "LAP 2 OF 3", "LAP 4"
    std::optional<std::string> clock{}; // "STARTS IN 1:30", "12:05 LEFT", "LAST LAP", "34:10"
    bool over = false; // every rider is through the line or out: the clock shows the last one in

    bool operator==(const RaceHeader&) const = default;
};

// The inputs of the elevation profile card.
struct BoardProfile {
    rovancore::MapLap::Shared lap;
    std::vector<RiderRow> riders;
    std::optional<std::string> selected{};
};

struct RaceBoardFacts {
    std::uint64_t race = 0;
    RaceHeader header;
    std::string counts; // "3 people · 2 bots · 1 finished"
    RaceStrip strip;
    BoardProfile profile;
    GroupsColumnFacts groups;
    TopPowerFacts topPower;
    StandingsFacts standings;
    CommentaryFacts commentary;
};

struct FreeRideFacts {
    std::string mapLabel; // "Alps ›"
    std::string course;
    std::string counts;
    std::optional<std::string> nextRace{}; // "Next race 19:00: Hill Sprint, Alps › Col Loop"
    RaceStrip strip;
    BoardProfile profile;
    GroupsColumnFacts groups;
    TopPowerFacts topPower;
};

struct EmptyBoardFacts {
    std::string message;                   // "Nobody's riding just now."
    std::optional<std::string> nextRace{}; // "Next race: Hill Sprint on Alps › Col Loop at 19:00"
};

struct BoardFacts {
    std::variant<RaceBoardFacts, FreeRideFacts, EmptyBoardFacts> body;

    // `timeOfDay` writes a time of day (seconds since 1970): the commentary's and the next race's.
    static BoardFacts of(const BoardValues& values, const std::function<std::string(double)>& timeOfDay);

    // Parts of the race board, for a race and the lap of its course.
    static RaceHeader header(const RaceView& race, const std::vector<RoadGroup>& groups,
                             const rovancore::MapLap& lap);
    // The race's length in metres: the event's distance, else the leaders' laps begun; and the
    // laps the strip shows. A lap of no length counts as one lap.
    static double raceDistance(const RaceView& race, const std::vector<RoadGroup>& groups, double lapLength);
    static std::int64_t stripLaps(const RaceView& race, double distance, double lapLength);
};

} // namespace monitor
