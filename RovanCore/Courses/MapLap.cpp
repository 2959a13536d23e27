/*
 * Turns a route design into a finished lap and answers questions about places on it. A request
 * first looks in a shared cache under a lock; on a miss the lap is built outside the lock.
 * Building filters, scales and levels the legs, cuts them into segments at the fork ends, labels
 * the climbs, then adds forks and elevation profiles. That sequence matters, since each step reads
 * numbers the previous one left. The constructor takes the resulting plan, derives the courses and
 * timed segments from it, and hashes a text of them. The geometry methods only read the built lap,
 * converting distances between the main road and a fork's road.
 */
#include "RovanCore/Courses/MapLap.hpp"

#include "RovanCore/Courses/CourseGenerator.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Courses/Physics.hpp"
#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Maps/BuiltInPacks.hpp"
#include "RovanCore/Support/Format.hpp"
#include "RovanCore/Support/LockedBox.hpp"
#include "VoverAvu/Support/Bytes.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/Numeric.hpp"

#include <algorithm>
#include <cmath>
#include <list>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace rovancore {

using Leg = RouteDesign::Leg;
using Run = RoadProfile::Run;

// Carries everything build works out to the constructor, which moves or copies the parts into the
// members.
struct MapLap::Plan {
    RouteDesign::Line drawn;
    double length = 0;
    std::vector<Segment> segments;
    std::vector<CourseFork> forks;
    LapRoad road;
};

namespace {

constexpr double climbGrade = 1.5;   // steeper is a climb, below its negative a descent
// Equal to climbGrade in value but with its own role: it picks the legs that absorb a correction,
// not the kind of a segment.
constexpr double nearFlat = 1.5;     // legs flatter than this take the closing correction
constexpr double sprintShare = 1.3;  // of FTP, on a sprint
constexpr double slowest = 0.5;      // m/s, the floor of every duration estimate
constexpr double defaultLeg = 8000;  // metres of the one flat leg of a design without legs
constexpr double cutMargin = 1;      // a cut this close to a leg's end does not split it
// Must stay above cutMargin. A cut at 999 on a leg ending at 1000 makes no split, and the fork end
// then has to find the segment start at 1000, one metre away.
constexpr double forkSnap = 1.5;     // a fork end this close to a segment start lies on it
constexpr double bigAscent = 25;     // metres: a stretch climbing more is "HILLS"
constexpr double minAltLength = 400; // metres of the shortest made-up alternative
constexpr double countedClimbLength = 250;
// A fraction (metres of rise per metre of road), whereas climbGrade and the legs' grades are in
// percent.
constexpr double countedClimbGrade = 0.025;
constexpr double pi = 3.141592653589793;

// A sprint is never a climb, however steep; segmentOf sorts its kinds the same way.
bool isClimb(const Leg& leg) {
    return leg.kind != Leg::Kind::sprint && leg.grade > climbGrade;
}

// The segment rule: a stretch of len metres of a leg at grade g.
Segment segmentOf(double len, double g, bool sprint, std::optional<std::string> label) {
    Segment s;
    // The sprint test comes first, so a steep sprint is still an effort. The grade limits are
    // strict: exactly 1.5 or -1.5 counts as flat.
    s.kind = sprint            ? Segment::Kind::effort
             : g > climbGrade  ? Segment::Kind::climb
             : g < -climbGrade ? Segment::Kind::descent
                               : Segment::Kind::flat;
    s.targetPct = sprint ? sprintShare : CourseGenerator::pctForGrade(g);
    const double v = Physics::steadySpeed(s.targetPct * MapLap::referencePower, g, MapLap::referenceMass);
    // The floor keeps the division finite when the steady speed comes out at or near zero: 100 m
    // at 0.2 m/s is counted as 200 s, not 500 s.
    s.estDuration = len / std::max(slowest, v);
    s.length = len;
    s.grade = g;
    s.label = std::move(label);
    return s;
}

// Metres gained from the first leg to the last, descents counted as negative. Grades are percent,
// hence the division by 100.
double netRise(const std::vector<Leg>& legs) {
    double net = 0;
    for (const Leg& leg : legs)
        net += (leg.grade / 100) * leg.metres;
    return net;
}

// Moves the grades of the near-flat road legs (else of the longest leg) so that the legs rise
// `rise` in all; closing a lap asks for no rise and keeps its own order of operations.
void correct(std::vector<Leg>& legs, double rise, bool closing) {
    if (legs.empty()) return;
    const double net = netRise(legs);
    // The test here and the one in the loop that applies the step must pick the same legs, or the
    // spread correction would not add up to the missing rise.
    double total = 0;
    for (const Leg& leg : legs)
        if (leg.kind == Leg::Kind::road && std::abs(leg.grade) < nearFlat) total += leg.metres;
    if (total > 0) {
        // Example: 400 m at 0 % and 600 m at 3 % rise 18 m. For a wanted rise of 12 m the step is
        // (12 - 18) / 400 * 100 = -1.5, so the flat leg becomes -1.5 % and the sum is 12 m. For a
        // rise of 0 both formulas agree on paper but may differ in the last bit, so they cannot be
        // merged.
        const double step = closing ? (net / total) * -100 : ((rise - net) / total) * 100;
        for (Leg& leg : legs)
            if (leg.kind == Leg::Kind::road && std::abs(leg.grade) < nearFlat) leg.grade = leg.grade + step;
        return;
    }
    // No near-flat road leg exists, so one leg carries the whole correction, even if it is a climb
    // or a sprint. On equal lengths the first leg wins, because the comparison is strict.
    Leg* longest = &legs.front();
    for (Leg& leg : legs)
        if (leg.metres > longest->metres) longest = &leg;
    if (!(longest->metres > 0)) return; // nothing that could carry a correction
    const double step = closing ? (net / longest->metres) * -100 : ((rise - net) / longest->metres) * 100;
    longest->grade = longest->grade + step;
}

// A design's legs as the lap reads them: a leg of negative or non-finite length is left out.
std::vector<Leg> usableLegs(const std::vector<Leg>& legs) {
    std::vector<Leg> out;
    out.reserve(legs.size());
    for (const Leg& leg : legs)
        if (std::isfinite(leg.metres) && leg.metres >= 0) out.push_back(leg);
    return out;
}

// Segments of an alternative road whose legs the design gives. The grades are corrected first,
// since segmentOf derives kind, target and duration from the grade.
std::vector<Segment> designed(std::vector<Leg> legs, double rise) {
    correct(legs, rise, false);
    std::vector<Segment> out;
    out.reserve(legs.size());
    for (Leg& leg : legs)
        out.push_back(segmentOf(leg.metres, leg.grade, leg.kind == Leg::Kind::sprint, std::move(leg.name)));
    return out;
}

// Makes up an alternative road of the given length and rise. The seed only chooses among three
// climb grades: 5.5, 6.1 or 6.7 %.
std::vector<Segment> alternative(double length, double rise, bool hills, std::uint64_t seed) {
    std::vector<Leg> legs;
    if (hills) {
        const double c = static_cast<double>(seed % 3) * 0.6 + 5.5;
        legs.push_back(Leg::flat(0.12 * length, 0));
        legs.push_back(Leg::up(0.36 * length, c, std::string("The Shortcut")));
        legs.push_back(Leg::flat(0.08 * length, 0));
        // Drops exactly what the climb gained, over a shorter stretch. With length 1000 and c 5.5,
        // 360 m up gain 19.8 m and 320 m down at -6.1875 % lose them, leaving the wanted rise to
        // the flat legs.
        legs.push_back(Leg::flat(0.32 * length, -(c * (0.36 * length) / (0.32 * length))));
        // The last leg takes whatever length remains, so the legs add up to the requested length
        // despite rounding in the shares.
        legs.push_back(
            Leg::flat(length - ((((0 + 0.12 * length) + 0.36 * length) + 0.08 * length) + 0.32 * length), 0));
    } else {
        legs.push_back(Leg::flat(0.5 * length, 0));
        legs.push_back(Leg::flat(0.5 * length, 0));
    }
    const double net = netRise(legs);
    double total = 0;
    for (const Leg& leg : legs)
        if (std::abs(leg.grade) < nearFlat) total += leg.metres;
    if (total > 0) {
        // The climb and the descent are too steep to be picked, so only the flats move. In the
        // hilly layout of 1000 m they measure 320 m, and a rise of 3.2 m puts each at 1 %.
        const double step = ((rise - net) / total) * 100;
        for (Leg& leg : legs)
            if (std::abs(leg.grade) < nearFlat) leg.grade = leg.grade + step;
    }
    std::vector<Segment> out;
    out.reserve(legs.size());
    for (Leg& leg : legs)
        out.push_back(segmentOf(leg.metres, leg.grade, false, std::move(leg.name)));
    return out;
}

// Counted climbs: maximal runs of segments steeper than 1.5 % of at least 250 m averaging 2.5 %.
std::int64_t climbs(std::span<const Segment> segments) {
    std::int64_t count = 0;
    double length = 0, rise = 0;
    // Judges the run gathered so far, then resets it. Example: 150 m at 4 % and 150 m at 2 % rise
    // 9 m over 300 m, which averages 3 % and counts.
    const auto close = [&] {
        if (length > 0 && length >= countedClimbLength && rise / length >= countedClimbGrade) ++count;
        length = 0;
        rise = 0;
    };
    for (const Segment& s : segments) {
        if (s.grade > climbGrade) {
            length += s.length;
            rise += (s.grade / 100) * s.length;
        } else {
            close();
        }
    }
    // A run that reaches the last segment has no gentler one after it to end it, so it is closed
    // here.
    close();
    return count;
}

// Climbed metres only: 500 m at 4 % followed by 500 m at -4 % give 20, where the net rise would be
// 0.
double ascent(std::span<const Segment> segments) {
    double total = 0;
    for (const Segment& s : segments)
        total += (std::max(s.grade, 0.0) / 100) * s.length;
    return total;
}

std::vector<Run> runsOf(std::span<const Segment> segments) {
    std::vector<Run> runs;
    runs.reserve(segments.size());
    for (const Segment& s : segments)
        runs.push_back({s.length, s.grade});
    return runs;
}

// Length in design units. Fewer than two points give 0.
double polylineLength(const std::vector<RouteDesign::Point>& points) {
    double total = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        total += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    return total;
}

const char* ascentWord(double metres) {
    return metres > bigAscent ? "HILLS" : "FLATS";
}

// The street at s metres of a lap of the given length. A name containing "Tunnel" is treated as no
// name, so the caller goes on to its next candidate place.
std::optional<std::string> streetAt(const RouteDesign& design, double s, double length) {
    auto name = design.roadName(s / length);
    if (name && name->find("Tunnel") != std::string::npos) return std::nullopt;
    return name;
}

// Writes the text whose hash is the physics fingerprint. Separators, digit counts and order are
// all part of the result: changing one changes the hash even where the road is the same. The text
// opens with the version and the design id, and a segment of 500 m at 2 % reads "500.00,2.000;".
std::string fingerprintText(const RouteDesign& design, const std::vector<Segment>& segments,
                            const std::vector<CourseFork>& forks, const std::vector<RaceSegment>& timed) {
    using voveravu::appendFixed;
    std::string text = "v";
    voveravu::appendInteger(text, std::int64_t{MapLap::fingerprintVersion});
    text += '|';
    text += design.id;
    text += '|';
    const auto appendSegment = [&](const Segment& s) {
        appendFixed(text, s.length, 2);
        text += ',';
        appendFixed(text, s.grade, 3);
        text += ';';
    };
    for (const Segment& s : segments)
        appendSegment(s);
    // A fork gives its start, the main length it replaces and its alternative segments. The
    // alternative's length is not written, as it is the sum of those segments.
    for (const CourseFork& fork : forks) {
        text += 'f';
        appendFixed(text, fork.start, 2);
        text += ',';
        appendFixed(text, fork.mainLength, 2);
        text += ':';
        for (const Segment& s : fork.altSegments)
            appendSegment(s);
    }
    for (const RaceSegment& r : timed) {
        text += r.kind == RaceSegment::Kind::sprint ? "sprint" : "kom";
        // Bounds are cut to whole metres, so 1234.9 is written as 1234 and a change within the
        // same metre leaves the text alone.
        voveravu::appendInteger(text, voveravu::truncated<std::int64_t>(r.start));
        text += '-';
        voveravu::appendInteger(text, voveravu::truncated<std::int64_t>(r.end));
        text += ';';
    }
    for (const RouteDesign::WindZone& w : design.wind) {
        text += 'w';
        appendFixed(text, w.u0, 3);
        text += '-';
        appendFixed(text, w.u1, 3);
        text += '@';
        appendFixed(text, w.speed, 1);
        text += '/';
        appendFixed(text, w.fromDeg, 0);
        text += ';';
    }
    return text;
}

// An unpinned entry has its id in the recent list exactly once, and the iterator points at that
// node. For a pinned entry the iterator must not be used.
struct LapCacheEntry {
    MapLap::Shared lap;
    bool pinned = false;
    std::list<std::string>::iterator recent; // unpinned only
};

// Invariant: the number of entries equals pinned plus the size of the recent list. Whoever adds,
// replaces or drops an entry must update both sides under the same lock.
struct Cache {
    std::unordered_map<std::string, LapCacheEntry> entries;
    std::list<std::string> recent; // unpinned ids, most recently used first
    std::size_t pinned = 0;
};

// Created on first use, so no other static object can reach it before it exists; the language
// makes that first creation thread-safe.
LockedBox<Cache>& cache() {
    static LockedBox<Cache> box;
    return box;
}

// The id set is filled once, on the first call after the packs are loaded, and then kept. The
// loaded check has to stay ahead of it, or an early call could fix the set too soon. Until then
// every id counts as not built in.
bool isBuiltIn(const std::string& id) {
    if (!BuiltInPacks::isLoaded()) return false;
    static const std::unordered_set<std::string> ids(MapLibrary::multiplayerIDs().begin(),
                                                     MapLibrary::multiplayerIDs().end());
    return ids.contains(id);
}

} // namespace

MapLap::Shared MapLap::build(std::shared_ptr<const RouteDesign> design) {
    const RouteDesign& d = *design;
    Plan plan;
    plan.drawn = d.polyline(drawnSamples);
    const double units = plan.drawn.cum.empty() ? 1 : plan.drawn.cum.back();

    std::vector<Leg> legs = usableLegs(d.legs);
    double legMetres = 0;
    for (const Leg& leg : legs)
        legMetres += leg.metres;
    // Without legs of any length the lap is one flat road.
    if (legs.empty() || !(legMetres > 0) || !std::isfinite(legMetres)) {
        legs = {Leg::flat(defaultLeg, 0)};
        legMetres = defaultLeg;
    }
    if (d.metresPerUnit) {
        // Rounds the lap to the nearest 10 m: at 2 metres per unit, a line of 4123.4 units gives
        // 8246.8 and so 8250. The legs are then stretched by one common factor, which keeps their
        // proportions.
        const double lap = std::round((*d.metresPerUnit * units) / 10) * 10;
        // A scale that gives no lap (a line of no length, a scale of none) leaves the legs alone.
        if (std::isfinite(lap) && lap > 0)
            for (Leg& leg : legs)
                leg.metres = leg.metres * (lap / legMetres);
    }
    // Levels the lap so that it ends at the height it started from. This has to come before the
    // segments are made, because their kind, target and duration follow from the corrected grade.
    correct(legs, 0, true);

    // Summed afresh from the scaled legs, so the length matches the legs themselves and not the
    // rounded target.
    double length = 0;
    for (const Leg& leg : legs)
        length += leg.metres;
    plan.length = length;

    // The set sorts the fork ends and merges equal ones. The pieces of a leg rely on that: bounds
    // must rise, and a repeated cut would make a segment of no length.
    std::set<double> cutSet;
    for (const auto& split : d.splits) {
        cutSet.insert(std::round(split.u0 * length));
        cutSet.insert(std::round(split.u1 * length));
    }
    const std::vector<double> cuts(cutSet.begin(), cutSet.end());

    std::vector<Segment>& segments = plan.segments;
    double pos = 0;
    for (const Leg& leg : legs) {
        const double m = leg.metres;
        std::vector<double> bounds{pos};
        // Only cuts more than a metre inside the leg split it. A leg from 0 to 1000 with cuts at
        // 300 and 999 becomes 0 to 300 and 300 to 1000.
        for (const double c : cuts)
            if (pos + cutMargin < c && c < (pos + m) + (-cutMargin)) bounds.push_back(c);
        bounds.push_back(pos + m);
        const bool sprint = leg.kind == Leg::Kind::sprint;
        for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
            std::optional<std::string> label;
            // The first piece carries the leg's name. Later pieces repeat it only on a climb, so
            // each part of a split climb keeps its name.
            if (k == 0 || isClimb(leg)) label = leg.name;
            segments.push_back(segmentOf(bounds[k + 1] - bounds[k], leg.grade, sprint, std::move(label)));
        }
        pos = pos + m;
    }
    // Start of each segment on the main road. The lap's end is not in the list.
    std::vector<double> starts;
    starts.reserve(segments.size());
    for (std::size_t k = 0; k < segments.size(); ++k)
        starts.push_back(k == 0 ? 0 : starts[k - 1] + segments[k - 1].length);

    if (!d.streets.empty()) {
        for (std::size_t i = 0; i < segments.size();) {
            if (segments[i].kind != Segment::Kind::climb) {
                ++i;
                continue;
            }
            // Neighbouring climb segments are taken as one climb, i to j. A label on any of them
            // is enough to leave the whole climb as it is.
            std::size_t j = i;
            bool labelled = segments[i].label.has_value();
            while (j + 1 < segments.size() && segments[j + 1].kind == Segment::Kind::climb) {
                ++j;
                labelled = labelled || segments[j].label.has_value();
            }
            if (!labelled) {
                const double s0 = starts[i];
                const double s1 = starts[j] + segments[j].length;
                // Tries the middle, then 20 m before the top, then 20 m after the foot: for a
                // climb from 1000 to 1400 that is 1200, 1380 and 1020. The first usable street
                // names the first segment only.
                for (const double at : {(s0 + s1) * 0.5, s1 - 20, s0 + 20})
                    if (auto name = streetAt(d, at, length)) {
                        segments[i].label = std::move(name);
                        break;
                    }
            }
            i = j + 1;
        }
    }

    const auto firstStartNear = [&](double x) -> std::optional<std::size_t> {
        for (std::size_t k = 0; k < starts.size(); ++k)
            if (std::abs(starts[k] - x) < forkSnap) return k;
        return std::nullopt;
    };
    for (const auto& split : d.splits) {
        const double s0 = std::round(split.u0 * length);
        const double s1 = std::round(split.u1 * length);
        const auto i = firstStartNear(s0);
        const auto w = firstStartNear(s1);
        // A split makes no fork when either end has no segment start nearby or when both ends meet
        // the same one. As the lap's end is not a start, this normally includes a split that ends
        // there.
        if (!i || !w || *i >= *w) continue;
        const std::span<const Segment> stretch(segments.data() + *i, *w - *i);
        double mainRise = 0;
        for (const Segment& s : stretch)
            mainRise += (s.grade / 100) * s.length;
        const double mainAscent = ascent(stretch);
        const double mainLength = starts[*w] - starts[*i];
        // Ids count the forks actually made, so they run from 0 without gaps. A skipped split
        // therefore shifts the ids, and the seeds, of the forks after it.
        const auto made = static_cast<std::int64_t>(plan.forks.size());

        const std::vector<Leg> altLegs = usableLegs(split.altLegs);
        CourseFork fork;
        if (!altLegs.empty()) {
            // The alternative gets the main stretch's net rise, so that both roads come back
            // together at the same height.
            fork.altSegments = designed(altLegs, mainRise);
        } else {
            const double altUnits = polylineLength(RouteDesign::branch(split, plan.drawn));
            // Converts drawn units to tens of metres: 57 units on a lap of 8000 m and 1000 units
            // are 456 m, so 45.6, which rounds to 46 and gives 460 m.
            const double ratio = ((altUnits * length) / units) / 10;
            // A line of no length or of no finite size makes the shortest alternative.
            const double r = std::isfinite(ratio) ? std::round(ratio) : 0;
            const double altLength = std::max(minAltLength, r * 10);
            // Depends only on the design's index and the fork's id, so every peer makes up the
            // same road. Index 1 with fork 0 gives 31, remainder 1, hence a 6.1 % climb.
            const std::uint64_t seed =
                static_cast<std::uint64_t>(d.index) * 31 + static_cast<std::uint64_t>(made);
            // The made-up road contrasts with the main one: hilly when the main stretch climbs 25
            // m or less, otherwise flat.
            fork.altSegments = alternative(altLength, mainRise, mainAscent <= bigAscent, seed);
        }
        double altLength = 0;
        for (const Segment& s : fork.altSegments)
            altLength += s.length;
        const double altAscent = ascent(fork.altSegments);

        fork.id = made;
        fork.start = starts[*i];
        fork.baseStart = starts[*i];
        fork.mainLength = mainLength;
        fork.altLength = altLength;
        if (altLegs.empty()) {
            // The two titles are always opposites here: a main stretch climbing 30 m reads "HILLS"
            // against "FLATS".
            fork.mainTitle = ascentWord(mainAscent);
            fork.altTitle = mainAscent > bigAscent ? "FLATS" : "HILLS";
        } else {
            // Looks slightly past the fork, so the street found belongs to the stretch being
            // replaced and not to the road leading up to it.
            const auto street = d.roadName(split.u0 + 0.002);
            fork.mainTitle = street ? uppercased(*street) : ascentWord(mainAscent);
            fork.altTitle = split.altName ? uppercased(*split.altName) : ascentWord(altAscent);
        }
        fork.mainClimbs = climbs(stretch);
        fork.altClimbs = climbs(fork.altSegments);
        fork.mainAscent = mainAscent;
        fork.altAscent = altAscent;
        const Point p0 = RouteDesign::point(plan.drawn, split.u0);
        const Point p1 = RouteDesign::point(plan.drawn, std::min(1.0, split.u0 + 0.01));
        const Point q = split.alt.empty() ? RouteDesign::point(plan.drawn, (split.u1 + split.u0) * 0.5)
                                          : split.alt.front();
        const Point v{p1.x - p0.x, p1.y - p0.y};
        const Point o{q.x - p0.x, q.y - p0.y};
        // Sign of the cross product of the travel direction v and the offset o to the other point.
        // With v (1, 0) and o (0, 1) it is 1; a point straight ahead gives -1.
        fork.altSide = o.y * v.x > v.y * o.x ? 1 : -1;
        fork.u0 = split.u0;
        fork.u1 = split.u1;
        plan.forks.push_back(std::move(fork));
    }

    // Taken after all cutting, so the profile has the same runs as the course. Each branch profile
    // also needs the finished main profile and the stretch it replaces.
    const std::vector<Run> mainRuns = runsOf(segments);
    plan.road.length = length;
    plan.road.main = RoadProfile(mainRuns, true);
    for (const CourseFork& fork : plan.forks)
        plan.road.branches.emplace(fork.id,
                                   RoadProfile::branch(runsOf(fork.altSegments), mainRuns, plan.road.main,
                                                       fork.start, fork.start + fork.mainLength));
    plan.road.forkCount = static_cast<std::int64_t>(plan.forks.size());

    // The constructor is private, which std::make_shared could not call, hence the plain new.
    return Shared(new MapLap(std::move(design), std::move(plan)));
}

namespace {

// The request recorded with the lap's course. It depends on the design alone: index 3, for
// example, always gives the seed 3 * 7919 + 17 = 23774.
CourseRequest lapRequest(const RouteDesign& d) {
    CourseRequest request;
    request.type = d.suits.empty() ? CourseType::rolling : d.suits.front();
    request.intervalStyle = IntervalStyle::threshold;
    request.durationMin = 0;
    request.intensity = Intensity::moderate;
    request.seed = static_cast<std::uint64_t>(d.index) * 7919 + 17;
    request.mapID = d.id;
    request.isLap = true;
    request.solo = std::nullopt;
    return request;
}

std::string lapSubtitle(double length) {
    const std::string km = tr({"%@ km", {Format::number(length / 1000, 1)}},
                              "A distance in kilometres: %@ is the number (12.5).");
    return tr({"Lap · %@", {km}}, "A map's lap and its length (8.2 km). Short.");
}

} // namespace

// Members are initialised in the order the header declares them. The forks and the road must be
// copied before course_, whose arguments move the same parts out of the plan. The random id
// differs on each build, so it must stay out of the fingerprint.
MapLap::MapLap(std::shared_ptr<const RouteDesign> design, Plan plan)
    : design_(std::move(design)), drawn_(std::move(plan.drawn)), length_(plan.length), forks_(plan.forks),
      road_(plan.road),
      course_(design_->name, lapSubtitle(plan.length), lapRequest(*design_), std::move(plan.segments),
              std::move(plan.forks), std::move(plan.road), voveravu::Uuid::random()) {
    for (const CourseFork& fork : forks_)
        altCourses_.emplace(fork.id, course_.resolving(fork.id, true));
    segments_ = course_.raceSegments();
    const std::string text = fingerprintText(*design_, course_.segments(), forks_, segments_);
    // Eight bytes of the digest make the 16 hex digits of the fingerprint.
    const voveravu::Digest32 digest = voveravu::sha256(voveravu::view(text));
    physicsHash_ = voveravu::hex(voveravu::ByteView(digest.data(), 8));
}

// Looks in the cache before copying the design, so a hit costs no copy. The overload for shared
// designs searches again, as another thread may have stored the lap in between.
MapLap::Shared MapLap::of(const RouteDesign& design) {
    if (Shared hit = cache().withLock([&](Cache& c) -> Shared {
            const auto found = c.entries.find(design.id);
            if (found == c.entries.end()) return nullptr;
            if (!found->second.pinned) c.recent.splice(c.recent.begin(), c.recent, found->second.recent);
            return found->second.lap;
        }))
        return hit;
    return of(std::make_shared<const RouteDesign>(design));
}

MapLap::Shared MapLap::of(std::shared_ptr<const RouteDesign> design) {
    if (!design) return nullptr;
    // Copied because the design is moved into build, while the id is still needed to store the
    // lap.
    const std::string id = design->id;
    if (Shared hit = cache().withLock([&](Cache& c) -> Shared {
            const auto found = c.entries.find(id);
            if (found == c.entries.end()) return nullptr;
            // Splicing moves the list node to the front without invalidating the iterator kept in
            // the entry.
            if (!found->second.pinned) c.recent.splice(c.recent.begin(), c.recent, found->second.recent);
            return found->second.lap;
        }))
        return hit;
    // Runs without the lock, so a slow build does not hold up other lookups. Two threads may
    // therefore build the same lap at once; the later one to store it wins, and both results stay
    // usable through their shared pointers.
    Shared lap = build(std::move(design));
    const bool pinned = isBuiltIn(id);
    cache().withLock([&](Cache& c) {
        auto [at, added] = c.entries.try_emplace(id);
        LapCacheEntry& entry = at->second;
        if (!added) { // another thread stored one meanwhile: this one replaces it
            // Takes the old entry out of the pinned count or the recent list before it is filled
            // again; otherwise the id would be counted or listed twice.
            if (entry.pinned)
                --c.pinned;
            else
                c.recent.erase(entry.recent);
        }
        entry.lap = lap;
        entry.pinned = pinned;
        if (pinned) {
            ++c.pinned;
            return;
        }
        c.recent.push_front(id);
        entry.recent = c.recent.begin();
        while (c.recent.size() > cacheLimit) {
            // The entry goes first, because its key is read from the list node that pop_back
            // destroys. Callers still holding the dropped lap keep it alive.
            c.entries.erase(c.recent.back());
            c.recent.pop_back();
        }
    });
    return lap;
}

MapLap::Shared MapLap::ofIndex(std::int64_t index) {
    MapLibrary::Design design = MapLibrary::findIndex(index);
    if (!design) return nullptr;
    return of(std::move(design));
}

MapLap::Shared MapLap::uncached(const RouteDesign& design) {
    return build(std::make_shared<const RouteDesign>(design));
}

std::size_t MapLap::cachedCount() {
    return cache().withLock([](const Cache& c) { return c.entries.size(); });
}

std::size_t MapLap::pinnedCount() {
    return cache().withLock([](const Cache& c) { return c.pinned; });
}

namespace {

bool same(double a, double b) {
    return a == b; // a NaN equals nothing
}

// Leaves out labels, kinds and estimated durations; the caller compares the main road's kinds
// itself.
bool sameSegments(const std::vector<Segment>& a, const std::vector<Segment>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!same(a[i].length, b[i].length) || !same(a[i].grade, b[i].grade) ||
            !same(a[i].targetPct, b[i].targetPct))
            return false;
    return true;
}

// One timed segment as text for comparison. The name is included, so laps differing only in the
// name of a timed climb are not alike, and the bounds keep their full precision, unlike in the
// fingerprint.
std::string timedText(const RaceSegment& r) {
    std::string text = r.kind == RaceSegment::Kind::sprint ? "sprint" : "kom";
    text += '|';
    text += r.name;
    text += '|';
    voveravu::appendShortest(text, r.start);
    text += '|';
    voveravu::appendShortest(text, r.end);
    return text;
}

} // namespace

// Compares the numbers themselves rather than the hashes, whose text is rounded. A lap with a NaN
// among these numbers is not even like itself.
bool MapLap::ridesLike(const MapLap& other) const {
    if (!same(length_, other.length_)) return false;
    const auto& mine = course_.segments();
    const auto& theirs = other.course_.segments();
    if (!sameSegments(mine, theirs)) return false;
    for (std::size_t i = 0; i < mine.size(); ++i)
        if (mine[i].kind != theirs[i].kind) return false;
    if (forks_.size() != other.forks_.size()) return false;
    for (std::size_t i = 0; i < forks_.size(); ++i) {
        const CourseFork& a = forks_[i];
        const CourseFork& b = other.forks_[i];
        if (!same(a.start, b.start) || !same(a.mainLength, b.mainLength) || !same(a.altLength, b.altLength) ||
            !sameSegments(a.altSegments, b.altSegments))
            return false;
    }
    if (segments_.size() != other.segments_.size()) return false;
    for (std::size_t i = 0; i < segments_.size(); ++i)
        if (timedText(segments_[i]) != timedText(other.segments_[i])) return false;
    const auto& wind = design_->wind;
    const auto& otherWind = other.design_->wind;
    if (wind.size() != otherWind.size()) return false;
    for (std::size_t i = 0; i < wind.size(); ++i)
        if (!same(wind[i].u0, otherWind[i].u0) || !same(wind[i].u1, otherWind[i].u1) ||
            !same(wind[i].speed, otherWind[i].speed) || !same(wind[i].fromDeg, otherWind[i].fromDeg))
            return false;
    return true;
}

// Null stands for the main road, and callers depend on that for -1 and for unknown ids alike.
const CourseFork* MapLap::fork(std::int64_t id) const {
    if (id < 0) return nullptr;
    for (const CourseFork& f : forks_)
        if (f.id == id) return &f;
    return nullptr;
}

double MapLap::lineLength(std::int64_t line) const {
    const CourseFork* f = fork(line);
    return f ? f->altLength : length_;
}

double MapLap::grade(std::int64_t line, double s) const {
    if (fork(line)) {
        const double c = std::min(std::max(s, 0.0), fork(line)->altLength);
        // Rise between 10 m behind and 10 m ahead: heights of 11 m and 12 m give 1 / 20 * 100 = 5
        // %. Near a branch's ends one of the two places lies beyond the branch itself.
        const RoadProfile& p = road_.profile(line);
        return (p.elevation(10 + c) - p.elevation(c - 10)) / 20 * 100;
    }
    const RoadProfile& m = road_.main;
    return (m.elevation(s + 10) - m.elevation(s - 10)) / 20 * 100;
}

double MapLap::mainEquivalent(std::int64_t line, double s) const {
    const CourseFork* f = fork(line);
    if (!f) return s;
    // With a fork at 1000 replacing 600 m by a road of 400 m, s = 100 gives t = 0.25 and the place
    // 1150. The divisor is at least 1 to avoid dividing by zero, and NaN is caught first because
    // clamp would let it through.
    double t = s / std::max(f->altLength, 1.0);
    t = std::isnan(t) ? 0 : std::clamp(t, 0.0, 1.0);
    return f->start + f->mainLength * t;
}

// Ends a move from a to b on the main road, entering a chosen fork whose start it crosses. On a
// lap of 8000 m, a move from 7990 to 8015 wraps to -10 and 15, so a fork at 5 is entered at s =
// 10. A start equal to a does not count and one equal to b does, so consecutive moves cross it
// once.
MapLap::Position MapLap::onMain(double a, double b, const std::set<std::int64_t>& alt) const {
    const bool lapped = b >= length_;
    if (lapped) b = b - length_;
    for (const CourseFork& f : forks_)
        if (alt.contains(f.id) && (lapped ? a - length_ : a) < f.start && b >= f.start)
            return {f.id, b - f.start, lapped};
    return {-1, b, lapped};
}

MapLap::Position MapLap::advance(std::int64_t line, double s, double d,
                                 const std::set<std::int64_t>& alt) const {
    const double to = s + d;
    if (const CourseFork* f = fork(line)) {
        if (to >= f->altLength) {
            const double from = f->start + f->mainLength;
            // Distance beyond the fork's road continues on the main road. On a road of 400 m,
            // moving 12 m from 395 leaves 7 m, which are ridden from the place where the fork
            // rejoins.
            return onMain(from, (to - f->altLength) + from, alt);
        }
        return {line, to, false};
    }
    return onMain(s, to, alt);
}

// Takes the direction between points 0.002 of a lap before and after s, which is 16 m each way on
// 8000 m. Whole laps are dropped first; at the lap's ends the window is cut short and does not
// wrap.
MapLap::Point MapLap::heading(double s) const {
    const double u = s / length_;
    const double f = std::fmod(u, 1.0);
    const Point p = RouteDesign::point(drawn_, std::max(0.0, f - 0.002));
    const Point q = RouteDesign::point(drawn_, std::min(1.0, f + 0.002));
    const Point d{q.x - p.x, q.y - p.y};
    const double n = std::sqrt(d.y * d.y + d.x * d.x);
    if (n > 1e-9) return {d.x / n, d.y / n};
    return {0, -1};
}

double MapLap::crosswind(double s, Point h) const {
    const double u = s / length_;
    // Both ends of a zone belong to it, and where zones overlap the first in the design's order
    // decides.
    for (const RouteDesign::WindZone& w : design_->wind)
        if (w.u0 <= u && u <= w.u1) {
            const double theta = w.fromDeg * pi / 180;
            return ((-h.x * std::cos(theta)) + (-h.y * std::sin(theta))) * w.speed;
        }
    return 0;
}

std::optional<std::string> MapLap::roadName(double s) const {
    if (!(length_ > 0) || design_->streets.empty()) return std::nullopt;
    return design_->roadName(s / length_);
}

} // namespace rovancore
