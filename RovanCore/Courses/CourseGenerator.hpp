// The course generator: courses made from a course request alone. It holds the grade and power
// tables, the target that follows the road's grade on a solo ride, the blocks (stretches of riding
// by time) that the recipes lay out with their conversion into segments, the interval workouts, the
// solo-ride courses laid over a route's laps (Model/CourseSolo.cpp), and make, which turns a
// request into a course with its name, forks or laps of a real map (Model/CourseForks.cpp holds the
// forks). A namespace of pure functions; any thread may call them.
#pragma once

#include "RovanCore/Courses/CourseRequest.hpp"
#include "RovanCore/Courses/CourseSegments.hpp"
#include "RovanCore/Courses/SoloModes.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rovancore {

class Course;

struct CourseGenerator {
    CourseGenerator() = delete;

    // The longest ride the generator lays, in minutes. Solo courses hold their ride to it, and a
    // race to the whole laps that fit in a just ride of that length.
    static constexpr std::int64_t longestMinutes = 1440;

    // The course a request asks for, for a rider of that FTP (W) and system mass (kg): a warm-up,
    // the main part drawn for its type from a generator seeded by the request's seed, type and
    // interval style, a cool-down, a name and a subtitle; then forks on the request's design, or,
    // on a design true to scale, the segments re-cut onto that design's laps. A request with a
    // solo plan that is not ridden as laps goes to makeSolo. The duration is built as at least 15
    // and at most longestMinutes minutes; the course keeps the request as asked. The same request,
    // FTP and mass give the same course but for its fresh id.
    static Course make(const CourseRequest& request, double ftp, double mass);

    // The fraction of FTP that suits riding a grade (percent), piecewise linear over a fixed table
    // from -6 % (0.48) to 10 % (1.06), flat beyond its ends.
    static double pctForGrade(double grade);
    // The grade (percent) that suits riding at a fraction of FTP, piecewise linear over a fixed
    // table from 0.45 (-2 %) to 1.5 (11 %), flat beyond its ends.
    static double gradeForPct(double pct);

    // A stretch of riding before conversion: so many seconds at a grade and a target power.
    struct Block {
        Segment::Kind kind = Segment::Kind::flat;
        double duration = 0; // seconds
        double grade = 0;    // percent
        double pct = 0;      // fraction of FTP
        std::optional<std::string> label;
        std::optional<std::int64_t> rep;
        std::optional<std::int64_t> repCount;
        bool operator==(const Block&) const = default;
    };

    // The segment a block becomes: its length is what the rider covers in the block's time at
    // steady power (at least 40 W) on its grade, at least 15 m; its estimated duration stays the
    // block's own.
    static Segment segment(const Block& block, double ftp, double mass);
    // The speed a segment's first duration estimate rides at: the steady speed of its target's
    // power (at least 40 W) on its grade, at least 0.5 m/s.
    static double estimateSpeed(double pct, double grade, double ftp, double mass);

    // An interval workout filling `main` seconds: sets of efforts at shares of FTP (times `scale`,
    // uncapped) with recoveries between them, and steady riding before and after when the sets
    // leave time over. Nothing is drawn: the same arguments always give the same blocks. A main
    // duration that is not finite, or microBursts reps beyond the 64-bit range, throws
    // std::invalid_argument.
    struct Intervals {
        std::vector<Block> blocks;
        std::string title; // "3 × 10 min @ 90%"
    };
    static Intervals intervals(IntervalStyle style, double main, double scale);
    // The block of intervals(style, main, scale) that is being ridden at time t when its blocks run
    // back to back from time `from`: the first whose end is later than t, none after the last.
    // microBursts has no bound on its count, so its block is found without laying out the list;
    // it is the list's own while the times involved are whole or half seconds below 2^52. Throws
    // as intervals does.
    static std::optional<Block> intervalAt(IntervalStyle style, double main, double scale, double from,
                                           double t);

    // The target, as a fraction of FTP, for riding a road segment of a grade and kind in a solo
    // mode: easy in the cool-down, capped in the warm-up, a little above the table in a race.
    static double roadPct(double grade, Segment::Kind kind, SoloMode mode);

    // The roles of the pieces a solo course is planned in.
    enum class Piece : std::uint8_t { rollOut, race, ride, cooldown };

    // A solo ride on laps of the request's route design (the library's design of its map id, else
    // its automatic choice): the plan's pieces laid over the lap again and again, cut at the lap's
    // segment borders so that every segment keeps the road below it, with targets for the piece,
    // durations from a ride simulation (timed) and the lap's forks copied onto every lap that lies
    // within the racing part. At most 40,000 segments, and no more road than a just ride of
    // longestMinutes: longer rides and workouts are cut to it, a race counts the whole laps that
    // fit in it (at least one) before its cool-down, and a negative ride lays nothing. The plan and
    // the request keep their values. Throws std::runtime_error only when the map library holds no
    // design at all.
    static Course makeSolo(const CourseRequest& request, const SoloPlan& plan, double ftp, double mass);
    // The course's segments with their durations from riding them at their targets (at least
    // 40 W) in 0.5 s steps, alone in the wind and never slower than 0.5 m/s, for up to 400,000
    // simulated seconds; a segment not reached by then keeps its estimate.
    static std::vector<Segment> timed(const Course& course, double ftp, double mass);

private:
    // The generated segments re-cut onto the laps of the request's true-scale design, each piece
    // on its lap segment's grade, with the lap's forks copied onto every lap that lies within the
    // racing part and the laps counted in the subtitle. At most 20,000 segments.
    static Course fitToLaps(const std::string& name, const std::string& subtitle,
                            const CourseRequest& request, const std::vector<Segment>& segments);
};

} // namespace rovancore
