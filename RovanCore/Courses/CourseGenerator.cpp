/*
 * Turns a course request into a rideable course. A recipe fills the time between warm-up and
 * cool-down with blocks of duration, grade and target, and the rider's threshold power and mass
 * turn these into segments with lengths. The result then either gets drawn forks or, for a
 * true-scale design, is cut onto laps of that road, whose grades and forks replace the generated
 * ones. Solo requests that are not laps go to makeSolo instead. One seeded generator serves the
 * recipe, the name and the forks in that order, so an added or moved draw changes all that follows
 * it.
 */
#include "RovanCore/Courses/CourseGenerator.hpp"

#include "RovanCore/Courses/Course.hpp"
#include "RovanCore/Courses/CourseForks.hpp"
#include "RovanCore/Courses/CourseLaps.hpp"
#include "RovanCore/Courses/CourseRecipes.hpp"
#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Courses/Physics.hpp"
#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Support/Interpolation.hpp"
#include "RovanCore/Support/SeededRNG.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/Numeric.hpp"
#include "VoverAvu/Support/Uuid.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <string_view>
#include <utility>

namespace rovancore {
namespace {

// Grade in percent to target as a share of threshold power, in ascending order of grade. Threshold
// itself is reached at 7 %.
constexpr std::array<std::pair<double, double>, 13> gradeToPct{{{-6, 0.48},
                                                                {-3, 0.52},
                                                                {-1, 0.60},
                                                                {0, 0.70},
                                                                {1, 0.74},
                                                                {2, 0.80},
                                                                {3, 0.85},
                                                                {4, 0.89},
                                                                {5, 0.93},
                                                                {6, 0.97},
                                                                {7, 1.00},
                                                                {8, 1.03},
                                                                {10, 1.06}}};

// Target to grade, ascending. It is not the inverse of the table above: 7 % asks for 1.00 there,
// while 1.00 gives 5.5 % here, so converting there and back does not return the same value.
constexpr std::array<std::pair<double, double>, 10> pctToGrade{{{0.45, -2},
                                                                {0.55, -1.5},
                                                                {0.65, -0.5},
                                                                {0.75, 0.5},
                                                                {0.85, 3},
                                                                {0.9, 4},
                                                                {1.0, 5.5},
                                                                {1.1, 7},
                                                                {1.2, 8.5},
                                                                {1.5, 11}}};

using Kind = Segment::Kind;
using Block = CourseGenerator::Block;

// Shorter requests are raised to this. After the short warm-up and cool-down, 15 minutes still
// leave 420 s for the main part.
constexpr std::int64_t shortestMinutes = 15;
constexpr double longRide = 2400; // seconds from which the warm-up and cool-down are the long ones
// Applied after the intensity scale, so a hard setting can't push a block's target beyond it.
constexpr double mostPct = 1.25;
// Bounds the cut list when a long ride is laid on a very short lap.
constexpr std::size_t mostLapSegments = 20'000;
constexpr double leastPiece = 0.001; // metres: less is nothing to lay
constexpr double bareForkPct = 0.7;  // the target of an alternative beside no generated road

// The generator of a request: its seed mixed with the positions of its type and interval style.
SeededRNG generatorFor(const CourseRequest& request) {
    // The enum values go into the seed, so reordering either enum changes the courses that
    // existing seeds give. Seed 10 with type 2 and style 3 makes 310 + 2000006 + 3 = 2000319.
    const auto t = static_cast<std::uint64_t>(request.type);
    const auto s = static_cast<std::uint64_t>(request.intervalStyle);
    return SeededRNG(31 * request.seed + 1000003 * t + s);
}

// Takes one draw. The view refers to a string literal, not to the array, so it stays valid after
// the temporary array a caller passes is gone.
template <std::size_t N> std::string_view pick(const std::array<std::string_view, N>& words, SeededRNG& rng) {
    return words[rng.index(N)];
}

// A name of two drawn words, drawn in order (never as two arguments of one call, whose order of
// evaluation is unspecified).
template <std::size_t N, std::size_t M>
std::string twoWords(const std::array<std::string_view, N>& first, std::string_view between,
                     const std::array<std::string_view, M>& second, SeededRNG& rng) {
    std::string out(pick(first, rng));
    out += between;
    out += pick(second, rng);
    return out;
}

template <std::size_t N>
std::string afterPrefix(std::string_view prefix, const std::array<std::string_view, N>& words,
                        SeededRNG& rng) {
    std::string out(prefix);
    out += pick(words, rng);
    return out;
}

// Interval courses are named by style without a draw.
std::string intervalName(IntervalStyle style) {
    switch (style) {
    case IntervalStyle::sweetSpot:
        return "The Honey Pot";
    case IntervalStyle::threshold:
        return "The Red Line";
    case IntervalStyle::vo2:
        return "The Furnace";
    case IntervalStyle::overUnders:
        return "The Seesaw";
    case IntervalStyle::sprints:
        return "Rocket Fuel";
    case IntervalStyle::pyramid:
        return "The Pyramid";
    case IntervalStyle::tempo:
        return "The Metronome";
    case IntervalStyle::microBursts:
        return "Pins and Needles";
    }
    return {};
}

struct MainPart {
    std::vector<Block> blocks;
    std::string name;
    std::string subtitle;
};

// The main part of a course of the request's type filling T seconds, then its name's draws.
MainPart mainPart(const CourseRequest& request, double T, SeededRNG& rng) {
    // The recipe runs before the name is drawn, so a change in how many draws a recipe makes also
    // changes the name for the same seed.
    MainPart out;
    switch (request.type) {
    case CourseType::flat:
        out.blocks = CourseRecipes::flat(T, rng);
        out.name = twoWords(std::array<std::string_view, 8>{"Saltmarsh", "Fenland", "Brightwater", "Longmere",
                                                            "Polder", "Causeway", "Sandbank", "Reedbed"},
                            " ", std::array<std::string_view, 4>{"Flats", "Straight", "Levels", "Run"}, rng);
        out.subtitle = "Flat · tempo surges";
        break;
    case CourseType::rolling:
        out.blocks = CourseRecipes::rolling(T, rng);
        out.name =
            twoWords(std::array<std::string_view, 8>{"Chalk", "Hollow", "Briar", "Kestrel", "Thistle", "Wold",
                                                     "Bramble", "Linnet"},
                     " ", std::array<std::string_view, 4>{"Rollers", "Downs", "Ripples", "Switchback"}, rng);
        out.subtitle = "Rolling · short kickers";
        break;
    case CourseType::hilly:
        out.blocks = CourseRecipes::hilly(T, rng);
        out.name =
            afterPrefix("Tour of ",
                        std::array<std::string_view, 7>{"Ironridge", "Ashcombe", "Ravenmoor", "Carrick",
                                                        "Stonebarrow", "Hawkspur", "Glenfarrow"},
                        rng);
        out.subtitle = "Hilly · repeated climbs";
        break;
    case CourseType::mountain:
        out.blocks = CourseRecipes::mountain(T, rng);
        out.name = twoWords(
            std::array<std::string_view, 5>{"Col de", "Passo", "Alto de", "Puerto de", "Montée de"}, " ",
            std::array<std::string_view, 8>{"Brume", "Ventiera", "Sombra", "Cielo", "Fenestrelle", "Calma",
                                            "Ferro", "Nuvola"},
            rng);
        out.subtitle = "Mountain · long climbs";
        break;
    case CourseType::intervals: {
        // The intensity goes in here as the interval scale, which is why make leaves the targets
        // of this type alone afterwards. No draw is taken.
        CourseGenerator::Intervals set =
            CourseGenerator::intervals(request.intervalStyle, T, intervalScale(request.intensity));
        out.blocks = std::move(set.blocks);
        out.name = intervalName(request.intervalStyle);
        out.subtitle = std::move(set.title);
        break;
    }
    case CourseType::timeTrial:
        out.blocks = CourseRecipes::timeTrial(T, rng);
        out.name = twoWords(
            std::array<std::string_view, 4>{"Race of Truth", "Against the Clock", "The Long Drag", "Chrono"},
            ": ", std::array<std::string_view, 4>{"Saltmarsh", "Causeway", "Polder", "Brightwater"}, rng);
        out.subtitle = "Time trial · steady sweet spot";
        break;
    case CourseType::crit:
        out.blocks = CourseRecipes::crit(T, rng);
        out.name =
            twoWords(std::array<std::string_view, 5>{"Neon", "Docklands", "Midnight", "Harbour", "Arcade"},
                     " ", std::array<std::string_view, 3>{"Crit", "Circuit", "Criterium"}, rng);
        out.subtitle = "Crit · sprints every lap";
        break;
    case CourseType::hillRepeats: {
        // The recipe supplies the name together with the blocks, so none is drawn here.
        CourseRecipes::Repeats repeats = CourseRecipes::hillRepeats(T, rng);
        out.blocks = std::move(repeats.blocks);
        out.name = std::move(repeats.name);
        out.subtitle = "Hill repeats · same climb, again";
        break;
    }
    case CourseType::granFondo:
        out.blocks = CourseRecipes::granFondo(T, rng);
        out.name = afterPrefix(
            "Gran Fondo ",
            std::array<std::string_view, 5>{"Azzurra", "delle Nuvole", "Ferro", "del Sole", "Brezza"}, rng);
        out.subtitle = "Gran fondo · endurance, a bit of everything";
        break;
    case CourseType::recovery:
        out.blocks = CourseRecipes::recovery(T, rng);
        out.name = twoWords(std::array<std::string_view, 4>{"Café", "Bakery", "Canal", "Riverside"}, " ",
                            std::array<std::string_view, 3>{"Spin", "Loop", "Social"}, rng);
        out.subtitle = "Coffee ride · easy, chatty";
        break;
    }
    return out;
}

// Takes its target as given instead of reading it from the grade table, as the warm-up and
// cool-down follow fixed steps.
Block easy(Kind kind, double duration, double grade, double pct, const std::string& label) {
    Block b;
    b.kind = kind;
    b.duration = duration;
    b.grade = grade;
    b.pct = pct;
    b.label = label;
    return b;
}

} // namespace

Course CourseGenerator::make(const CourseRequest& request, double ftp, double mass) {
    // A solo request on a lap carries on below and is built like the other courses.
    if (request.solo && !request.isLap) return makeSolo(request, *request.solo, ftp, mass);
    SeededRNG rng = generatorFor(request);

    // Clamped before any time is shared out, so the main part can't come out empty or negative.
    const std::int64_t minutes = std::clamp(request.durationMin, shortestMinutes, longestMinutes);
    const double total = static_cast<double>(minutes) * 60;
    // From 40 minutes on, warm-up and cool-down take 480 s and 300 s, else 300 s and 180 s. An
    // hour leaves 2820 s for the main part, 20 minutes leave 720 s.
    const double W = total >= longRide ? 480 : 300;
    const double C = total >= longRide ? 300 : 180;

    const std::string rollOut =
        tr("Neutral roll-out", "The start of a solo race, ridden easy before racing. Short.");
    const std::string cooldown = tr("Cool-down", "The easy riding at the end. Short.");
    std::vector<Block> blocks;
    // Four equal quarters step the target up from 50 to 69 % of threshold on a gently steepening
    // road.
    for (const auto& [grade, pct] :
         std::array<std::pair<double, double>, 4>{{{0, 0.5}, {0.3, 0.57}, {0.5, 0.63}, {0.6, 0.69}}})
        blocks.push_back(easy(Kind::warmup, W * 0.25, grade, pct, rollOut));

    const double T = (total - W) - C;
    MainPart main = mainPart(request, T, rng);
    if (request.type != CourseType::intervals) {
        // A recovery ride stays easy whatever intensity is asked for.
        const double scale = request.type == CourseType::recovery ? 1.0 : terrainScale(request.intensity);
        for (Block& b : main.blocks)
            b.pct = std::min(mostPct, b.pct * scale);
    }
    blocks.insert(blocks.end(), std::make_move_iterator(main.blocks.begin()),
                  std::make_move_iterator(main.blocks.end()));
    // Two equal halves, slightly downhill, with the target falling.
    for (const auto& [grade, pct] : std::array<std::pair<double, double>, 2>{{{-0.8, 0.55}, {-0.3, 0.45}}})
        blocks.push_back(easy(Kind::cooldown, C * 0.5, grade, pct, cooldown));

    std::vector<Segment> segments;
    segments.reserve(blocks.size());
    // Blocks are timed and segments measured, so the same request is longer for a rider who goes
    // faster at the same targets.
    for (const Block& b : blocks)
        segments.push_back(segment(b, ftp, mass));

    const auto design = request.design();
    // Returns before any fork is drawn: a course on laps takes the forks of its road instead.
    if (design && design->isTrueScale()) return fitToLaps(main.name, main.subtitle, request, segments);
    std::vector<CourseFork> forks;
    // The forks draw last, so they can't alter the blocks or the name.
    if (CourseForks::forkTypes().contains(request.type))
        forks = CourseForks::makeForks(segments, request, ftp, mass, rng);
    // The id is random rather than seeded: making the same request twice gives courses with
    // different ids.
    return Course(std::move(main.name), std::move(main.subtitle), request, std::move(segments),
                  std::move(forks), std::nullopt, voveravu::Uuid::random());
}

Course CourseGenerator::fitToLaps(const std::string& name, const std::string& subtitle,
                                  const CourseRequest& request, const std::vector<Segment>& segments) {
    // lapSegments and lapStarts below refer into the lap's course, so this handle must live as
    // long as they are used.
    const MapLap::Shared lap = MapLap::of(request.design());
    const double L = lap->length();
    const std::vector<Segment>& lapSegments = lap->course().segments();
    const std::vector<double>& lapStarts = lap->course().starts();
    // Written as a negation so that a length that is not a number also lands here. The course then
    // keeps its generated road, without forks.
    if (!(L > 1) || lapSegments.empty())
        return Course(name, subtitle, request, segments, {}, std::nullopt, voveravu::Uuid::random());

    std::vector<Segment> cut;
    double x = 0;
    // Cuts each generated segment into pieces that lie on one lap segment each. A piece keeps the
    // target and takes the road's grade, so the effort is planned by the recipe and the terrain by
    // the lap.
    for (const Segment& g : segments) {
        if (g.length > leastPiece) {
            // r is what is left of this segment, p the distance along the ride where the next
            // piece starts.
            double r = g.length;
            double p = x;
            bool first = true;
            while (cut.size() < mostLapSegments) {
                const CourseLaps::Piece at = CourseLaps::pieceAt(p, r, L, lapStarts);
                const double piece = at.length;
                Segment s = g;
                s.length = piece;
                s.grade = lapSegments[at.segment].grade;
                // Time is shared by length and not worked out again for the new grade: 100 m of a
                // 500 m segment lasting 100 s gets 20 s, so the pieces add up to the original
                // duration.
                s.estDuration = (piece * g.estDuration) / g.length;
                // Only the first piece keeps the label, so a named stretch is not announced again
                // at each cut.
                if (!first) s.label.reset();
                // Only plain road kinds follow the new grade. Warm-up and cool-down must keep
                // theirs, because the race start and finish are found from them.
                if (s.kind == Kind::flat || s.kind == Kind::climb || s.kind == Kind::descent)
                    s.kind = CourseForks::kindForGrade(s.grade);
                cut.push_back(std::move(s));
                r -= piece;
                p += piece;
                first = false;
                // Stops at a millimetre or less, so rounding in the subtraction can't leave a
                // sliver as a segment of its own.
                if (r <= leastPiece) break;
            }
        }
        // Advances by the segment's full length and not by the sum of its pieces, so rounding does
        // not build up from one segment to the next.
        x += g.length;
    }
    const double laps = x / L;

    // Built only to learn the segment starts and the race bounds, which are needed before the
    // forks can be placed. It gets a copy of cut, which is still read below and moved into the
    // final course at the end.
    const Course provisional(name, subtitle, request, cut, {}, lap->road(), voveravu::Uuid::random());
    const std::vector<double>& starts = provisional.starts();
    // The metre-weighted mean target of the re-cut road from `from` to `to`.
    const auto meanTarget = [&](double from, double to) {
        // Weighted by metres: 100 m at 0.8 and 300 m at 1.0 give 0.95.
        double metres = 0;
        double sum = 0;
        // Steps back from the first start beyond `from` to the segment containing it. With starts
        // 0, 100 and 300, a `from` of 150 finds index 1.
        auto it = std::upper_bound(starts.begin(), starts.end(), from);
        std::size_t k = it == starts.begin() ? 0 : static_cast<std::size_t>(it - starts.begin()) - 1;
        for (; k < cut.size() && starts[k] < to; ++k) {
            // Counts only the part inside the range, since the first and last segments may reach
            // beyond it.
            const double overlap = std::min(starts[k] + cut[k].length, to) - std::max(starts[k], from);
            if (overlap > 0) {
                metres += overlap;
                sum += cut[k].targetPct * overlap;
            }
        }
        return metres > 0 ? sum / metres : bareForkPct;
    };
    // The lap count is rounded up so that a started last lap is included: 2.3 laps pass 3. The
    // race bounds come from the provisional course.
    std::vector<CourseFork> forks =
        CourseLaps::copyForks(lap->forks(), L, voveravu::ceiled<std::int64_t>(laps), provisional.raceStart(),
                              provisional.raceFinish(), [&](CourseFork& copy) {
                                  // The alternative asks for the mean effort of the main way
                                  // beside it on that lap, so choosing a road does not change how
                                  // hard the recipe meant that stretch to be.
                                  const double target = meanTarget(copy.start, copy.start + copy.mainLength);
                                  for (Segment& alt : copy.altSegments)
                                      alt.targetPct = target;
                              });

    // Close to one lap reads as exactly one: 0.97 gives "1 lap", 2.34 gives "2.3 laps".
    const std::string lapText =
        std::abs(laps - 1) < 0.05 ? std::string("1 lap") : voveravu::fixedText(laps, 1) + " laps";
    std::string fitted = subtitle + " · " + lapText + " of " + voveravu::fixedText(L / 1000, 1) + " km";
    return Course(name, std::move(fitted), request, std::move(cut), std::move(forks), lap->road(),
                  voveravu::Uuid::random());
}

double CourseGenerator::gradeForPct(double pct) {
    return interpolate(pct, pctToGrade);
}

// Length is the steady speed at the target power times the duration: 8 m/s for 120 s is 960 m.
// Power is at least 40 W, so a low target still moves the rider. The 15 m minimum raises only the
// length; the stored target and duration remain the block's own.
Segment CourseGenerator::segment(const Block& block, double ftp, double mass) {
    const double power = std::max(40.0, block.pct * ftp);
    const double speed = Physics::steadySpeed(power, block.grade, mass);
    Segment out;
    out.kind = block.kind;
    out.length = std::max(15.0, speed * block.duration);
    out.grade = block.grade;
    out.targetPct = block.pct;
    out.estDuration = block.duration;
    out.label = block.label;
    out.rep = block.rep;
    out.repCount = block.repCount;
    return out;
}

// The 0.5 m/s floor keeps the result usable as a divisor, as the fork estimates use it.
double CourseGenerator::estimateSpeed(double pct, double grade, double ftp, double mass) {
    return std::max(0.5, Physics::steadySpeed(std::max(40.0, pct * ftp), grade, mass));
}

double CourseGenerator::pctForGrade(double grade) {
    return interpolate(grade, gradeToPct);
}

// The kind is checked before the mode: a cool-down is 0.5 on any grade, and a warm-up follows the
// table up to 0.62. Elsewhere race riding asks 6 % more than the table and other modes 3 % less,
// so 7 % gives 1.06 or 0.97, with 1.15 as the ceiling.
double CourseGenerator::roadPct(double grade, Segment::Kind kind, SoloMode mode) {
    if (kind == Segment::Kind::cooldown) return 0.5;
    const double table = pctForGrade(grade);
    if (kind == Segment::Kind::warmup) return std::min(0.62, table);
    return std::min(1.15, table * (mode == SoloMode::race ? 1.06 : 0.97));
}

} // namespace rovancore
