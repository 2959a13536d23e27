// The course generator: courses made from a course request alone. So far it holds the grade and
// power tables, the target that follows the road's grade on a solo ride, and the blocks (stretches
// of riding by time) that the recipes lay out with their conversion into segments. A namespace of
// pure functions; any thread may call them.
#pragma once

#include "RovanCore/Model/CourseSegments.hpp"
#include "RovanCore/Model/SoloModes.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace rovancore {

struct CourseGenerator {
    CourseGenerator() = delete;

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

    // The target, as a fraction of FTP, for riding a road segment of a grade and kind in a solo
    // mode: easy in the cool-down, capped in the warm-up, a little above the table in a race.
    static double roadPct(double grade, Segment::Kind kind, SoloMode mode);
};

} // namespace rovancore
