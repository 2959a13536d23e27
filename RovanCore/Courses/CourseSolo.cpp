// Solo-ride courses: the plan's pieces of riding laid over laps of a real route, timed by a simple
// ride simulation, with the lap's forks copied onto the laps of the racing part.
#include "RovanCore/Courses/Course.hpp"
#include "RovanCore/Courses/CourseGenerator.hpp"
#include "RovanCore/Courses/CourseLaps.hpp"
#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Courses/Physics.hpp"
#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Support/Format.hpp"
#include "RovanCore/Workouts/Workout.hpp"
#include "VoverAvu/Support/Numeric.hpp"
#include "VoverAvu/Support/Uuid.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace rovancore {
namespace {

using Piece = CourseGenerator::Piece;

constexpr double shortestLap = 100;     // metres a lap counts at least
constexpr double plannedSpeed = 16;     // m/s: the road a minute of riding is given
constexpr double leadIn = 2000;         // metres laid beyond the planned riding
constexpr double workoutSpare = 1800;   // seconds of road beyond a workout's own
constexpr double rollOutShare = 0.1;    // of a lap
constexpr double longestRollOut = 800;  // metres
constexpr double cooldownLength = 1500; // metres
constexpr double leastPiece = 0.001;    // metres: less is nothing to lay
constexpr std::size_t mostSegments = 40'000;
constexpr double leastPower = 40; // W
constexpr double slowest = 0.5;   // m/s
constexpr double stepSeconds = 0.5;
constexpr double longestSimulation = 400'000; // seconds
constexpr double workoutForkPct = 0.7;
constexpr double bareLapPct = 0.7; // a lap without segments rides flat at this target
constexpr double rollOutCap = 0.62;
constexpr double ridePushPct = 1.0; // an effort on a free ride
constexpr double cooldownPct = 0.5;

// The road a just ride of so many minutes is given. Of the longest ride, the most road a ride or a
// workout lays, and what the laps of a race must fit in (its cool-down comes after).
constexpr double rideRoad(double minutes) {
    return minutes * 60 * plannedSpeed + leadIn;
}
constexpr double longestRoad = rideRoad(static_cast<double>(CourseGenerator::longestMinutes));

double estimate(double length, double pct, double grade, double ftp, double mass) {
    return length / CourseGenerator::estimateSpeed(pct, grade, ftp, mass);
}

// The target of a segment in a piece, its kind already set for the piece.
double pace(Piece role, const Segment& segment, SoloMode mode) {
    switch (role) {
    case Piece::rollOut:
        return std::min(rollOutCap, CourseGenerator::pctForGrade(segment.grade));
    case Piece::race:
        if (segment.kind == Segment::Kind::effort) return segment.targetPct;
        break;
    case Piece::ride:
        if (segment.kind == Segment::Kind::effort) return ridePushPct;
        break;
    case Piece::cooldown:
        return cooldownPct;
    }
    return CourseGenerator::roadPct(segment.grade, segment.kind, mode);
}

struct Planned {
    std::array<std::pair<double, Piece>, 3> pieces{};
    std::size_t count = 0;
    std::string name;
    std::string subtitle;

    void add(double length, Piece role) { pieces[count++] = {length, role}; }
};

// How far the pieces reach within the segment cap: whether all of them are laid, and the road
// laid when they are not.
struct Reach {
    bool whole = true;
    double road = 0;
};

// Lays the pieces chunk by chunk over laps `lap` metres long whose segments start at `starts`,
// until the course holds mostSegments: `chunk(role, piece, first)` takes each (`first` for a
// piece's first chunk).
template <typename Chunk>
Reach layChunks(const Planned& planned, double lap, const std::vector<double>& starts, Chunk&& chunk) {
    Reach reach;
    std::size_t laid = 0;
    double D = 0;
    for (std::size_t n = 0; n < planned.count; ++n) {
        const auto [length, role] = planned.pieces[n];
        if (!(length > leastPiece)) continue;
        double Q = length;
        bool first = true;
        while (Q > leastPiece) {
            if (laid == mostSegments) {
                reach.whole = false;
                reach.road = D;
                return reach;
            }
            const CourseLaps::Piece piece = CourseLaps::pieceAt(D, Q, lap, starts);
            chunk(role, piece, first);
            ++laid;
            Q -= piece.length;
            D += piece.length;
            first = false;
        }
    }
    reach.road = D;
    return reach;
}

Reach reachOf(const Planned& planned, double lap, const std::vector<double>& starts) {
    return layChunks(planned, lap, starts, [](Piece, const CourseLaps::Piece&, bool) {});
}

// The pieces, name and subtitle of the plan on laps `lap` metres long whose segments start at
// `starts`. Every cap is the plan's before its subtitle is written: the longest ride, the whole
// laps a race fits in it, and the segments a course may hold, so the subtitle names what is laid.
Planned plan(const SoloPlan& solo, const RouteDesign& design, double lap, const std::vector<double>& starts) {
    Planned out;
    const std::string lapText =
        tr({"%@ km", {Format::number(lap / 1000, 1)}}, "A distance in kilometres: %@ is the number (12.5).");
    switch (solo.mode) {
    case SoloMode::justRide: {
        // Held to the longest ride; a negative length lays nothing.
        std::int64_t minutes = std::clamp<std::int64_t>(solo.rideMinutes, 0, CourseGenerator::longestMinutes);
        if (solo.rideMinutes >= 0) {
            out.add(rideRoad(static_cast<double>(minutes)), Piece::ride);
            // Where the segments run out first, the whole minutes of the road they hold.
            if (const Reach reach = reachOf(out, lap, starts); !reach.whole) {
                minutes = std::max<std::int64_t>(
                    0, voveravu::floored<std::int64_t>((reach.road - leadIn) / (60 * plannedSpeed)));
                out.count = 0;
                out.add(rideRoad(static_cast<double>(minutes)), Piece::ride);
            }
        }
        out.name = design.name;
        out.subtitle = tr({"Just ride · %lld min · laps of %@", {minutes, lapText}},
                          "A solo ride's description: minutes, then the lap's length (8.2 km).");
        break;
    }
    case SoloMode::race: {
        const std::int64_t fitting =
            std::max<std::int64_t>(1, voveravu::floored<std::int64_t>(longestRoad / lap));
        std::int64_t laps = std::clamp<std::int64_t>(solo.raceLaps, 1, fitting);
        const double rollOut = std::min(rollOutShare * lap, longestRollOut);
        const auto lay = [&] {
            out.count = 0;
            out.add(rollOut, Piece::rollOut);
            out.add(static_cast<double>(laps) * lap - rollOut, Piece::race);
            out.add(cooldownLength, Piece::cooldown);
        };
        lay();
        // Fewer laps until the race and its cool-down fit in the segments (one lap at least):
        // first the whole laps of the road reached less the cool-down, then one at a time.
        for (Reach reach = reachOf(out, lap, starts); !reach.whole && laps > 1;
             reach = reachOf(out, lap, starts)) {
            const auto reached = voveravu::floored<std::int64_t>((reach.road - cooldownLength) / lap);
            laps = std::clamp<std::int64_t>(reached, 1, laps - 1);
            lay();
        }
        out.name = tr({"%@ · %@", {solo.raceFormat.title(), design.name}},
                      "A solo race's name: the kind of race, then the map's name.");
        out.subtitle =
            laps > 1
                ? tr({"%lld laps of %@", {laps, lapText}},
                     "A solo race's length: the number of laps, then the lap's length (8.2 km).")
                : tr({"1 lap of %@", {lapText}}, "A solo race's length: %@ is the lap's length (8.2 km).");
        break;
    }
    case SoloMode::workout: {
        const Workout workout = solo.chosenWorkout();
        const double d = workout.duration();
        // Held to the longest ride's road, so that a stored workout of any length lays a bounded
        // one, and to the road the segments hold.
        const double seconds = d > 0 ? d : 0;
        const double wanted = (seconds + workoutSpare) * plannedSpeed + leadIn + lap;
        double road = std::min(wanted, longestRoad);
        out.add(road, Piece::ride);
        if (const Reach reach = reachOf(out, lap, starts); !reach.whole) {
            road = reach.road;
            out.count = 0;
            out.add(road, Piece::ride);
        }
        // The subtitle names the minutes of the workout the road holds beside its spare.
        const double held =
            road >= wanted ? seconds : std::max(0.0, (road - leadIn - lap) / plannedSpeed - workoutSpare);
        out.name = workout.name();
        out.subtitle =
            tr({"Workout · %lld min · %@", {voveravu::rounded<std::int64_t>(held / 60), design.name}},
               "A workout ride's description: minutes, then the map's name.");
        break;
    }
    }
    return out;
}

} // namespace

Course CourseGenerator::makeSolo(const CourseRequest& request, const SoloPlan& solo, double ftp,
                                 double mass) {
    const auto design = request.design();
    if (!design) throw std::runtime_error("solo course: the map library holds no route design");
    const MapLap::Shared lap = MapLap::of(design);
    const double L = std::max(shortestLap, lap->length());
    const std::vector<Segment>& lapSegments = lap->course().segments();
    const std::vector<double>& lapStarts = lap->course().starts();
    const Planned planned = plan(solo, *design, L, lapStarts);
    const std::string rollOutLabel =
        tr("Neutral roll-out", "The start of a solo race, ridden easy before racing. Short.");
    const std::string cooldownLabel = tr("Cool-down", "The easy riding at the end. Short.");

    // Room for a chunk per lap segment on every lap the pieces cover.
    const std::size_t perLap = std::max<std::size_t>(1, lapSegments.size());
    double road = 0;
    for (std::size_t n = 0; n < planned.count; ++n)
        road += std::max(0.0, planned.pieces[n].first);
    std::vector<Segment> segments;
    segments.reserve(static_cast<std::size_t>(
        std::min(static_cast<double>(mostSegments),
                 (road / L + 2 * static_cast<double>(planned.count)) * static_cast<double>(perLap))));
    // Every chunk of a piece on the same lap segment rides at the same target and speed: each is
    // worked out once.
    struct Pace {
        double pct = 0;
        double speed = 0;
        bool known = false;
    };
    constexpr std::size_t roles = static_cast<std::size_t>(Piece::cooldown) + 1;
    std::vector<Pace> paces(perLap * roles);

    layChunks(planned, L, lapStarts, [&](Piece role, const CourseLaps::Piece& piece, bool first) {
        const double c = piece.length;
        Segment segment;
        if (lapSegments.empty()) {
            segment.kind = Segment::Kind::flat;
            segment.targetPct = bareLapPct;
        } else {
            const Segment& under = lapSegments[piece.segment];
            segment.kind = under.kind;
            segment.grade = under.grade;
            segment.targetPct = under.targetPct;
            segment.label = under.label;
        }
        segment.length = c;
        switch (role) {
        case Piece::rollOut:
            segment.kind = Segment::Kind::warmup;
            segment.label = first ? std::optional<std::string>(rollOutLabel) : std::nullopt;
            break;
        case Piece::race:
            break;
        case Piece::ride:
            if (solo.mode == SoloMode::workout && segment.kind == Segment::Kind::effort)
                segment.kind = Segment::Kind::flat;
            break;
        case Piece::cooldown:
            segment.kind = Segment::Kind::cooldown;
            segment.label = first ? std::optional<std::string>(cooldownLabel) : std::nullopt;
            break;
        }
        Pace& known = paces[piece.segment * roles + static_cast<std::size_t>(role)];
        if (!known.known) {
            known.pct = pace(role, segment, solo.mode);
            known.speed = estimateSpeed(known.pct, segment.grade, ftp, mass);
            known.known = true;
        }
        segment.targetPct = known.pct;
        segment.estDuration = c / known.speed;
        segments.push_back(std::move(segment));
    });

    // The simulation changes durations only: a course of the timed segments would have the first
    // one's length and racing part, so none is built just to read them.
    std::vector<Segment> timedSegments;
    double total = 0, raceStart = 0, raceFinish = 0;
    {
        const Course first(planned.name, planned.subtitle, request, std::move(segments), {}, lap->road(),
                           voveravu::Uuid::random());
        timedSegments = timed(first, ftp, mass);
        total = first.totalLength();
        raceStart = first.raceStart();
        raceFinish = first.raceFinish();
    }

    std::vector<CourseFork> forks = CourseLaps::copyForks(
        lap->forks(), L, voveravu::ceiled<std::int64_t>(total / L), raceStart, raceFinish,
        [&](CourseFork& copy) {
            for (Segment& alt : copy.altSegments) {
                alt.targetPct =
                    solo.mode == SoloMode::workout ? workoutForkPct : roadPct(alt.grade, alt.kind, solo.mode);
                alt.estDuration = estimate(alt.length, alt.targetPct, alt.grade, ftp, mass);
            }
        });
    return Course(planned.name, planned.subtitle, request, std::move(timedSegments), std::move(forks),
                  lap->road(), voveravu::Uuid::random());
}

std::vector<Segment> CourseGenerator::timed(const Course& course, double ftp, double mass) {
    std::vector<Segment> out = course.segments();
    if (out.empty()) return out;
    const std::vector<double>& starts = course.starts();
    // s only grows: the course is read walking on.
    Course::Walker walker(course);
    const auto power = [&](double s, double grade) {
        return std::max(leastPower, course.targetPct(walker.segmentIndex(s), grade) * ftp);
    };
    const double firstGrade = walker.grade(0);
    double v = Physics::steadySpeed(power(0, firstGrade), firstGrade, mass);
    double s = 0, t = 0, crossed = 0;
    std::size_t i = 0;
    for (;;) {
        const double grade = walker.grade(s);
        v = std::max(slowest, Physics::step(v, power(s, grade), grade, mass, stepSeconds, 1));
        const double ahead = s + stepSeconds * v;
        t += stepSeconds;
        while (i < out.size() && ahead >= starts[i] + out[i].length) {
            const double end = starts[i] + out[i].length;
            const double at = t - stepSeconds * (ahead - end) / std::max(1e-9, ahead - s);
            out[i].estDuration = std::max(0.0, at - crossed);
            crossed = at;
            ++i;
        }
        if (i >= out.size() || t >= longestSimulation) break;
        s = ahead;
    }
    return out;
}

} // namespace rovancore
