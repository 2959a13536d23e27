/*
 * Builds the alternative ways that a generated course can offer. For each split of the design,
 * makeForks looks for segment boundaries in the main part, measures the main way between them and
 * has altFlats or altHills draw timed blocks of the opposite character. CourseGenerator turns
 * those blocks into segments, balance brings them to the main way's net rise, and the draw is
 * repeated with a corrected time until the length fits. All draws come from the caller's
 * generator, so their order and number are part of what a seed produces.
 */
#include "RovanCore/Courses/CourseForks.hpp"

#include "RovanCore/Courses/CourseRecipes.hpp"
#include "RovanCore/Courses/RouteDesign.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace rovancore {
namespace {

using Kind = Segment::Kind;
using Block = CourseGenerator::Block;

constexpr std::int64_t lineSamples = 1600;
constexpr double leastLead = 900;       // metres of main part before a fork
constexpr double leastTail = 1400;      // metres between a rejoin and the cool-down
constexpr double leastMainWay = 800;    // metres
constexpr double hillyAscent = 30;      // metres: more makes the main way hilly
constexpr double hillyClimbShare = 0.2; // of its time on climbing grades
constexpr double climbingGrade = 3;     // percent
// The sixth build is kept even when its length is still outside the tolerance.
constexpr int mostBuilds = 6;
constexpr double lengthTolerance = 0.03;
constexpr double leastRatio = 0.6;
constexpr double mostRatio = 1.8;
constexpr double mostPct = 1.25;

double P(double grade) {
    return CourseGenerator::pctForGrade(grade);
}

// The target is the table's plain value for the grade; makeForks applies the intensity scale and
// the cap afterwards.
Block block(Kind kind, double duration, double grade, std::optional<std::string> label = std::nullopt) {
    Block b;
    b.kind = kind;
    b.duration = duration;
    b.grade = grade;
    b.pct = P(grade);
    b.label = std::move(label);
    return b;
}

double lengthOf(const std::vector<Segment>& segments, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t k = from; k < to; ++k)
        sum += segments[k].length;
    return sum;
}

// Grades are percent, so 500 m at 4 counts 20 m; descents subtract, unlike in ascent. The range is
// half-open: segment `to` is not counted.
double netRise(const std::vector<Segment>& segments, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t k = from; k < to; ++k)
        sum += segments[k].grade / 100 * segments[k].length;
    return sum;
}

double ascent(const std::vector<Segment>& segments, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t k = from; k < to; ++k)
        sum += std::max(segments[k].grade, 0.0) / 100 * segments[k].length;
    return sum;
}

double estimate(double length, double pct, double grade, double ftp, double mass) {
    return length / CourseGenerator::estimateSpeed(pct, grade, ftp, mass);
}

} // namespace

Segment::Kind CourseForks::kindForGrade(double grade) {
    if (grade > 1.5) return Kind::climb;
    if (grade < -1.5) return Kind::descent;
    return Kind::flat;
}

const std::set<CourseType>& CourseForks::forkTypes() {
    static const std::set<CourseType> types{CourseType::flat, CourseType::rolling, CourseType::hilly,
                                            CourseType::granFondo};
    return types;
}

// Lays pieces until a second or less is left, which is dropped; the last piece is shortened to
// fit. Duration is drawn before grade, and swapping the two would change the road a seed gives.
std::vector<Block> CourseForks::altFlats(double seconds, SeededRNG& rng) {
    std::vector<Block> out;
    double rem = seconds;
    while (rem > 1) {
        const double d = rng.uniformClosed(70, 150);
        const double g = rng.uniformClosed(-0.6, 0.9);
        const double q = std::min(d, rem);
        out.push_back(block(Kind::flat, q, g));
        rem -= q;
    }
    return out;
}

// Lays a short flat lead, then pairs of one named climb and one descent, then a flat remainder. O
// counts the seconds already laid, so T - O is what may still be used.
std::vector<Block> CourseForks::altHills(double T, SeededRNG& rng) {
    std::vector<Block> out;
    double O = 0;
    const double a = rng.uniformClosed(40, 80);
    const double lead = std::min(T, a);
    if (lead > 1) {
        out.push_back(block(Kind::flat, lead, 0.8));
        O = lead;
    }
    double rem = T - O;
    while (rem > 90) {
        const std::string name = CourseRecipes::climbNameFor(rng);
        const double L = rng.uniformClosed(150, 300);
        // Keeps at least 60 s back for the descent. With 200 s left and a drawn climb of 250 s,
        // the climb gets 140 s and the descent at most the other 60 s.
        double U = std::min(L, rem - 60);
        const double m = rng.uniformClosed(4.5, 7.5);
        if (U > 1) {
            do {
                const double d = rng.uniformClosed(50, 100);
                // The climb's mean m is drawn once and each piece varies around it, so one climb
                // is several blocks of differing grade that share a name.
                const double g = std::clamp(m + rng.uniformClosed(-1.2, 1.4), 3.0, 10.0);
                const double piece = std::min(d, U);
                const double q = std::min(T - O, piece);
                if (q > 1) {
                    out.push_back(block(Kind::climb, q, g, name));
                    O += q;
                }
                U -= piece;
            } while (U > 1);
        }
        const double g = rng.uniformClosed(-6.5, -3.5);
        const double d = rng.uniformClosed(50, 90);
        const double q = std::min(T - O, d);
        if (q > 1) {
            out.push_back(block(Kind::descent, q, g));
            O += q;
        }
        rem = T - O;
    }
    // Up to 90 s can remain here, too little for another climb and descent.
    if (rem > 1) out.push_back(block(Kind::flat, rem, 0.3));
    return out;
}

std::vector<Segment> CourseForks::balance(std::vector<Segment> segments, double rise, bool flats, double ftp,
                                          double mass, double scale) {
    const double len = lengthOf(segments, 0, segments.size());
    // Positive when the segments end too low, negative when they end too high.
    const double diff = rise - netRise(segments, 0, segments.size());
    // An empty list (no length) never spreads: it gets the balancing segment.
    if (flats && len > 0 && std::abs(diff) / len < 0.02) {
        for (Segment& s : segments) {
            // One shift for all grades closes the gap without changing the length: 18 m missing
            // over 3000 m adds 0.6 points to each. Target and duration follow from the new grade,
            // so they are worked out again after it.
            s.grade += diff / len * 100;
            s.targetPct = std::min(mostPct, P(s.grade) * scale);
            s.estDuration = estimate(s.length, s.targetPct, s.grade, ftp, mass);
        }
        return segments;
    }
    if (std::abs(diff) > 0.05) {
        // A missing 12 m becomes 300 m at 4 %. A missing 120 m would need 3000 m, over the limit,
        // so it is laid at 7 % in about 1714 m.
        double length = std::abs(diff) / (diff > 0 ? 4.0 : 4.5) * 100;
        if (length > 2500) length = std::abs(diff) / 7 * 100;
        length = std::max(40.0, length);
        Segment s;
        s.length = length;
        // Taken from the final length, so the rise stays exact after the 40 m minimum: 0.4 m over
        // 40 m is a 1 % segment, which counts as flat.
        s.grade = diff / length * 100;
        s.kind = kindForGrade(s.grade);
        s.targetPct = std::min(mostPct, scale * P(s.grade));
        s.estDuration = estimate(length, s.targetPct, s.grade, ftp, mass);
        segments.push_back(std::move(s));
    }
    return segments;
}

std::int64_t CourseForks::climbCount(const std::vector<Segment>& segments) {
    std::int64_t count = 0;
    double length = 0;
    double rise = 0;
    // Ends the current run and clears it for the next. 200 m at 3 % and 100 m at 5 % make 300 m
    // with 11 m of rise, about 3.7 %, and count as one climb.
    const auto close = [&] {
        if (length > 0 && length >= 250 && rise / length >= 0.025) ++count;
        length = 0;
        rise = 0;
    };
    for (const Segment& s : segments) {
        if (s.kind == Kind::climb) {
            length += s.length;
            rise += s.grade / 100 * s.length;
        } else {
            close();
        }
    }
    // Counts a run that reaches the end of the list.
    close();
    return count;
}

std::vector<CourseFork> CourseForks::makeForks(const std::vector<Segment>& segments,
                                               const CourseRequest& request, double ftp, double mass,
                                               SeededRNG& rng) {
    std::vector<CourseFork> forks;
    const auto design = request.design();
    if (!design || design->splits.empty()) return forks;

    const std::size_t n = segments.size();
    // One entry more than segments, so start[k + 1] is the end of segment k and start[n] the whole
    // length.
    std::vector<double> start(n + 1, 0);
    for (std::size_t k = 0; k < n; ++k)
        start[k + 1] = start[k] + segments[k].length;
    const double total = start[n];

    // The main part is the segments from b up to, not including, c: after the last warm-up and
    // before the first cool-down. Without both, or with nothing between them, there are no forks.
    std::size_t b = n;
    for (std::size_t k = n; k-- > 0;)
        if (segments[k].kind == Kind::warmup) {
            b = k + 1;
            break;
        }
    if (b == n) return forks;
    std::size_t c = n;
    for (std::size_t k = 0; k < n; ++k)
        if (segments[k].kind == Kind::cooldown) {
            c = k;
            break;
        }
    if (c == n || !(b < c)) return forks;

    const double scale = terrainScale(request.intensity);
    const RouteDesign::Line line = design->polyline(lineSamples);
    const double lineLength = line.cum.empty() ? 1 : line.cum.back();
    const auto isClimb = [&](std::size_t k) { return segments[k].kind == Kind::climb; };

    for (const RouteDesign::SplitDesign& split : design->splits) {
        // 0 means no boundary was found; it can't be a real answer, because the search begins at b
        // + 1 and b is at least 1 here. A boundary between two climb segments is passed over, so a
        // fork never splits a climb.
        std::size_t i = 0;
        for (std::size_t k = b + 1; k < c; ++k)
            if (start[k] >= total * split.u0 && start[k] - start[b] >= leastLead &&
                !(isClimb(k) && isClimb(k - 1))) {
                i = k;
                break;
            }
        if (i == 0) continue;
        // Searches backwards for the last boundary within the split that does not follow a climb
        // segment. Stopping at i + 1 leaves at least one segment in the main way and keeps the
        // unsigned counter from wrapping.
        std::size_t j = 0;
        for (std::size_t k = c; k >= i + 1; --k)
            if (start[k] <= total * split.u1 && !isClimb(k - 1)) {
                j = k;
                break;
            }
        if (j == 0) continue;
        if (!(start[c] - start[j] >= leastTail && start[j] - start[i] >= leastMainWay)) continue;

        const std::vector<Segment> mainWay(segments.begin() + static_cast<std::ptrdiff_t>(i),
                                           segments.begin() + static_cast<std::ptrdiff_t>(j));
        const double mainLength = start[j] - start[i];
        double G = 0;
        double C = 0;
        for (const Segment& s : mainWay) {
            G += s.estDuration;
            if (s.grade >= climbingGrade) C += s.estDuration;
        }
        const double K = netRise(mainWay, 0, mainWay.size());
        const double A = ascent(mainWay, 0, mainWay.size());

        const std::vector<RouteDesign::Point> branch = RouteDesign::branch(split, line);
        double branchLength = 0;
        for (std::size_t k = 1; k < branch.size(); ++k)
            branchLength += std::hypot(branch[k].x - branch[k - 1].x, branch[k].y - branch[k - 1].y);
        // Only the ratio of the two road lengths is used, so the design's units need not be the
        // course's metres. A branch 1.3 times as long as its stretch turns a 4000 m main way into
        // a target of 5200 m.
        const double H = (split.u1 - split.u0) * lineLength;
        const double ratio = std::clamp(branchLength / std::max(H, 0.000001), leastRatio, mostRatio);

        const bool hilly = A > hillyAscent || C / G > hillyClimbShare;
        const double target = mainLength * ratio;
        double x = G * ratio;
        std::vector<Segment> alt;
        // A rebuild draws a wholly new alternative rather than stretching the last one, so the
        // number of builds also shifts the draws of later splits.
        for (int build = 1; build <= mostBuilds; ++build) {
            std::vector<Block> blocks = hilly ? altFlats(x, rng) : altHills(x, rng);
            std::vector<Segment> converted;
            converted.reserve(blocks.size());
            for (Block& blk : blocks) {
                blk.pct = std::min(mostPct, blk.pct * scale);
                converted.push_back(CourseGenerator::segment(blk, ftp, mass));
            }
            alt = balance(std::move(converted), K, hilly, ftp, mass, scale);
            // Measured after balance, since an appended segment adds length.
            const double S = lengthOf(alt, 0, alt.size());
            if (std::abs(S / target - 1) < lengthTolerance || build == mostBuilds) break;
            // Corrects the time in proportion: 4000 m built for a target of 5200 m multiplies it
            // by 1.3. The bounds keep one odd build from more than doubling or halving it.
            x *= std::clamp(target / std::max(S, 1.0), 0.5, 2.0);
        }

        const RouteDesign::Point p0 = RouteDesign::point(line, split.u0);
        const RouteDesign::Point p1 = RouteDesign::point(line, std::min(1.0, split.u0 + 0.01));
        // A split without points of its own is judged by the middle of its stretch of the main
        // line.
        const RouteDesign::Point q =
            split.alt.empty() ? RouteDesign::point(line, (split.u1 + split.u0) * 0.5) : split.alt.front();
        const double dx = p1.x - p0.x;
        const double dy = p1.y - p0.y;
        const double ex = q.x - p0.x;
        const double ey = q.y - p0.y;

        CourseFork fork;
        // Counts the forks made, so a skipped split leaves no gap in the ids.
        fork.id = static_cast<std::int64_t>(forks.size());
        fork.start = start[i];
        fork.baseStart = start[i];
        fork.mainLength = mainLength;
        // The lengths, climbs and ascent of alt must be read before it is moved into the fork
        // below.
        fork.altLength = lengthOf(alt, 0, alt.size());
        fork.mainTitle = hilly ? "HILLS" : "FLATS";
        fork.altTitle = hilly ? "FLATS" : "HILLS";
        fork.mainClimbs = climbCount(mainWay);
        fork.altClimbs = climbCount(alt);
        fork.mainAscent = A;
        fork.altAscent = ascent(alt, 0, alt.size());
        // The sign of the cross product of the heading at the split and the direction to q:
        // heading (1, 0) with q at (0, 1) gives 1. A point straight ahead gives -1.
        fork.altSide = ey * dx > dy * ex ? 1 : -1;
        fork.u0 = split.u0;
        fork.u1 = split.u1;
        fork.altSegments = std::move(alt);
        forks.push_back(std::move(fork));
    }
    return forks;
}

} // namespace rovancore
