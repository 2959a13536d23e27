// The route check, in three stages: the route's own fields, all of them whatever an earlier one
// found; then the drawn loop against the designed legs and each fork against the main road; then
// the lap itself. An error of the first two stages withholds the route's summary and ends the
// check at the next gate, so a lap is built only for a route that can be ridden; the lap's own
// findings are reported beside the summary.
#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Maps/MapConversion.hpp"
#include "RovanCore/Maps/MapValidation.hpp"
#include "RovanCore/Maps/MapValidationChecker.hpp"

#include "VoverAvu/Support/NumberText.hpp"

#include <algorithm>
#include <cmath>
#include <set>

namespace rovancore::mapcheck {

namespace {

using voveravu::fixedText;
using voveravu::integerText;
using voveravu::shortestText;

constexpr std::int64_t highestIndex = 31; // private race codes carry built-in indexes 1 to 31
constexpr double mainRoadMinimum = 100;   // metres of main road a fork must span
constexpr double meetTolerance = 0.5;     // metres between the two roads' rises on the built lap

std::string km(double metres) {
    return fixedText(metres / 1000, 2) + " km";
}

// Half away from zero, as std::round does.
std::string roundedMetres(double metres) {
    return wholeMetres(std::round(metres));
}

double distance(MapFile::Point a, MapFile::Point b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

double lineLength(std::span<const RouteDesign::Point> points) {
    double length = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        length += distance(points[i - 1], points[i]);
    return length;
}

// Metres climbed net over legs of these lengths and grades in per cent.
template <class Lengths, class Grades> double rise(const Lengths& lengths, const Grades& grades) {
    double total = 0;
    for (std::size_t i = 0; i < lengths.size(); ++i)
        total += grades[i] / 100 * lengths[i];
    return total;
}

double segmentsRise(std::span<const Segment> segments) {
    double total = 0;
    for (const Segment& segment : segments)
        total += segment.grade / 100 * segment.length;
    return total;
}

std::string banner(const RaceSegment& segment) {
    return std::string(segment.kind == RaceSegment::Kind::kom ? "KOM" : "Sprint") + " " + segment.name + " " +
           fixedText(segment.start / 1000, 1) + "\u2013" + fixedText(segment.end / 1000, 1) + " km";
}

std::size_t errorCount(const std::vector<MapIssue>& issues) {
    return static_cast<std::size_t>(
        std::count_if(issues.begin(), issues.end(), [](const MapIssue& issue) { return issue.isError(); }));
}

} // namespace

void Checker::legs(std::span<const MapFile::Leg> list, std::string_view path, std::int64_t max) {
    const auto count = static_cast<std::int64_t>(list.size());
    if (count == 0 || count > max)
        error(std::string(path), "needs 1 to " + integerText(max) + " legs; it has " + integerText(count));
    for (std::size_t n = 0; n < list.size(); ++n) {
        const MapFile::Leg& leg = list[n];
        const std::string at = JSONValue::elementPath(path, n);
        if (!within(leg.length, 1, 100'000)) error(at + ".length", "from 1 m to 100 km");
        // The test is against what any road may be; the text names the map's own limit, which the
        // grade must meet once the legs are tilted to close the lap.
        if (!within(std::abs(leg.grade), 0, 50))
            error(at + ".grade", shortestText(leg.grade) + "% isn't a road (and the limit is " +
                                     shortestText(limits.maxGrade) + "%)");
        if (!MapConversion::designLeg(leg))
            error(at + ".kind",
                  inQuotes(leg.kind) + " isn't a kind of leg this version knows (road or sprint)");
        if (leg.name) text(*leg.name, at + ".name", MapText::Kind::label);
    }
}

void Checker::nodePath(std::span<const std::string> names, std::string_view path, bool joinedByRoads) {
    if (names.empty()) return;
    const auto& network = file.world.network;
    if (!network) {
        warning(std::string(path), "names junctions, but the world has no road network");
        return;
    }
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!nodeIDs().contains(names[i])) {
            error(JSONValue::elementPath(path, i),
                  inQuotes(names[i]) + " isn't a junction in world.network.nodes");
            return;
        }
    if (!joinedByRoads) return;

    // A road joins its two ends whichever way it is drawn.
    auto key = [](const std::string& a, const std::string& b) { return a < b ? a + "|" + b : b + "|" + a; };
    std::set<std::string> roads;
    for (const MapFile::Road& road : network->roads)
        roads.insert(key(road.from, road.to));
    for (std::size_t k = 1; k < names.size(); ++k)
        if (!roads.contains(key(names[k - 1], names[k]))) {
            warning(std::string(path),
                    "no road joins " + names[k - 1] + " and " + names[k] + " in world.network.roads");
            return;
        }
}

namespace {

// The paths of one route's findings: at(".legs") is "routes[2].legs", at.item(".wind", 0)
// "routes[2].wind[0]".
struct RoutePath {
    std::string path;
    std::string operator()(std::string_view suffix) const { return path + std::string(suffix); }
    std::string item(std::string_view list, std::size_t i) const {
        return JSONValue::elementPath(path + std::string(list), i);
    }
};

// Stage A, the route's words: id, name, blurb, the built-in index, scenery and road types.
void routeWords(Checker& check, const MapFile::Route& route, const RoutePath& at) {
    check.identifier(route.id, at(".id"));
    check.text(route.name, at(".name"), MapText::Kind::title);
    check.text(route.blurb, at(".blurb"), MapText::Kind::blurb);
    if (route.index) {
        if (*route.index < 1 || *route.index > highestIndex) {
            check.error(at(".index"), "built-in indexes are 1 to 31");
        } else if (!check.bundled && !check.warnedIndex) {
            check.warning(at(".index"),
                          "only maps bundled with the app use an index; it's ignored here (and on any "
                          "other route)");
            check.warnedIndex = true;
        }
    }
    for (std::size_t i = 0; i < route.scenery.size(); ++i)
        if (!biomeFromFileName(route.scenery[i]))
            check.warning(at.item(".scenery", i),
                          inQuotes(route.scenery[i]) + " isn't a biome this version knows; it's left out");
    for (std::size_t i = 0; i < route.suits.size(); ++i)
        if (!courseTypeFromRaw(route.suits[i]))
            check.warning(at.item(".suits", i),
                          inQuotes(route.suits[i]) + " isn't a road type this version knows; it's left out");
}

// Stage A, where the route lies: its points and whether they close a loop, its start and its box.
void routePlace(Checker& check, const MapFile::Route& route, const RoutePath& at) {
    const MapLimits& limits = check.limits;
    check.points(route.points, at(".points"), 4, limits.routePoints);
    if (route.points.size() >= 3) {
        const double gap = distance(route.points.back(), route.points.front());
        double longest = 0;
        for (std::size_t i = 1; i < route.points.size(); ++i)
            longest = std::max(longest, distance(route.points[i - 1], route.points[i]));
        if (gap > limits.loopGap && gap > 3 * longest)
            check.error(at(".points"),
                        "the route doesn't come back to where it starts: its last point is " +
                            wholeMetres(gap) + " m from its first, and no other step is longer than " +
                            wholeMetres(longest) +
                            " m. Routes are loops: take the points all the way round (if the straight "
                            "back is meant, put points along it).");
    }
    if (!(route.startAt >= 0 && route.startAt < 1))
        check.error(at(".startAt"), "a fraction from 0 up to (not including) 1");
    if (!within(route.startHeight, -500, 9'000)) check.error(at(".startHeight"), "from -500 to 9,000 m");
    if (const auto& box = route.box) {
        if (!within(box->size, limits.minBox, limits.maxBox))
            check.error(at(".box.size"), wholeMetres(box->size) + " m: a box is " +
                                             wholeMetres(limits.minBox) + " m to " +
                                             wholeMetres(limits.maxBox / 1000) + " km across");
        if (!nearOrigin(box->origin)) check.error(at(".box.origin"), "is more than 10,000 km away");
    }
}

// Stage A, the city: one of the world's city lumps, named whenever the world has more than one.
void routeCity(Checker& check, const MapFile::Route& route, const RoutePath& at) {
    std::vector<std::string_view> cities;
    for (const MapFile::Lump& lump : check.file.world.lumps)
        if (lump.kind == "city") cities.push_back(lump.name);
    if (route.city) {
        if (std::find(cities.begin(), cities.end(), *route.city) == cities.end())
            check.error(at(".city"), inQuotes(*route.city) + " isn't a city lump in world.lumps");
    } else if (cities.size() > 1) {
        check.error(at(".city"), "the world has " + integerText(static_cast<std::int64_t>(cities.size())) +
                                     " city lumps; say which this route uses");
    }
}

// Stage A, the wind zones, then their count.
void routeWind(Checker& check, const MapFile::Route& route, const RoutePath& at) {
    for (std::size_t i = 0; i < route.wind.size(); ++i) {
        const MapFile::Wind& wind = route.wind[i];
        const std::string zone = at.item(".wind", i);
        if (!(wind.start >= 0 && wind.start < wind.end && wind.end <= 1))
            check.error(zone, "start and end are fractions of the lap, 0 \u2264 start < end \u2264 1");
        if (!within(wind.speed, 0, 30)) check.error(zone + ".speed", "from 0 to 30 m/s");
        // Wider than the message says: a maker's -90 or 450 means a direction all the same.
        if (!within(wind.from, -360, 720))
            check.error(zone + ".from", "degrees clockwise from north, 0 to 360");
    }
    if (static_cast<std::int64_t>(route.wind.size()) > check.limits.windZones)
        check.error(at(".wind"), "at most " + integerText(check.limits.windZones) + " wind zones");
}

// Stage A, the street names: their count, then each one's place and name.
void routeStreets(Checker& check, const MapFile::Route& route, const RoutePath& at) {
    if (static_cast<std::int64_t>(route.streets.size()) > check.limits.streets)
        check.error(at(".streets"), "at most " + integerText(check.limits.streets) + " streets");
    for (std::size_t i = 0; i < route.streets.size(); ++i) {
        const MapFile::Street& street = route.streets[i];
        const std::string where = at.item(".streets", i);
        if (!(street.start >= 0 && street.start < 1))
            check.error(where + ".start", "a fraction of the lap, 0 up to 1");
        if (i > 0 && street.start < route.streets[i - 1].start)
            check.warning(where, "streets should be in order round the lap");
        check.text(street.name, where + ".name", MapText::Kind::label);
    }
}

// Stage A, the forks' own fields: their count, then each one's place, points, legs, name and
// junctions.
void routeForkFields(Checker& check, const MapFile::Route& route, const RoutePath& at) {
    if (static_cast<std::int64_t>(route.forks.size()) > check.limits.forks)
        check.error(at(".forks"), "at most " + integerText(check.limits.forks) + " forks");
    for (std::size_t i = 0; i < route.forks.size(); ++i) {
        const MapFile::Fork& fork = route.forks[i];
        const std::string where = at.item(".forks", i);
        if (!(fork.start >= 0 && fork.start < fork.end && fork.end < 1))
            check.error(where, "start and end are fractions of the lap, 0 \u2264 start < end < 1");
        if (i > 0 && fork.start < route.forks[i - 1].end)
            check.error(where, "forks must be in order round the lap and mustn't overlap");
        check.points(fork.points, where + ".points", 0, check.limits.forkPoints);
        check.legs(fork.legs, where + ".legs", check.limits.forkLegs);
        if (fork.name) check.text(*fork.name, where + ".name", MapText::Kind::label);
        check.nodePath(fork.nodes, where + ".nodes", false);
    }
}

// Stage A: the route's own fields, all of them whatever an earlier one found.
void routeFields(Checker& check, const MapFile::Route& route, const RoutePath& at) {
    routeWords(check, route, at);
    routePlace(check, route, at);
    routeCity(check, route, at);
    check.legs(route.legs, at(".legs"), check.limits.legs);
    routeWind(check, route, at);
    routeStreets(check, route, at);
    check.nodePath(route.nodes, at(".nodes"), true);
    routeForkFields(check, route, at);
}

// The drawn lap and the designed legs stretched to it, as stage B's fork check reads them.
struct DrawnLap {
    RouteDesign::Line main;                      // the main road, drawn in the unit box
    double side = 0;                             // the route's box, in metres across
    double lap = 0;                              // the drawn lap in metres, to the nearest 10
    std::vector<double> lengths, grades, starts; // the legs, stretched to the lap
    std::vector<double> tilted;                  // their grades once tilted to close the lap
};

// Stage B, the legs' sum against the drawn lap: the stretch that takes one to the other, or none
// (and an error) when it is more than twice either way.
std::optional<double> legStretch(Checker& check, const MapFile::Route& route, double lap,
                                 const RoutePath& at) {
    double designed = 0;
    for (const MapFile::Leg& leg : route.legs)
        designed += leg.length;
    const double stretch = lap / designed;
    if (!within(stretch, 0.5, 2)) {
        check.error(at(".legs"),
                    "the legs add up to " + km(designed) + " but the road is " + km(lap) +
                        " long. True-scale legs are stretched to the road; make them add up to its length.");
        return std::nullopt;
    }
    if (std::abs(stretch - 1) > 0.05)
        check.warning(at(".legs"), "the legs add up to " + km(designed) + " but the road is " + km(lap) +
                                       " long, so they're stretched by " +
                                       voveravu::signedFixedText((stretch - 1) * 100, 0) + "%");
    return stretch;
}

// Stage B, the stretched legs: the height the lap ends at, then each leg's grade once tilted to
// close it.
void stretchedLegs(Checker& check, const MapFile::Route& route, double stretch, DrawnLap& drawn,
                   const RoutePath& at) {
    const MapLimits& limits = check.limits;
    double position = 0;
    for (const MapFile::Leg& leg : route.legs) {
        drawn.lengths.push_back(leg.length * stretch);
        drawn.grades.push_back(leg.grade);
        drawn.starts.push_back(position);
        position += drawn.lengths.back();
    }
    const double netRise = rise(drawn.lengths, drawn.grades);
    if (std::abs(netRise) > limits.closeTolerance)
        check.error(at(".legs"), "the lap doesn't come back to the height it starts at: it " +
                                     std::string(netRise > 0 ? "climbs" : "drops") + " " +
                                     roundedMetres(std::abs(netRise)) + " m net (at most " +
                                     wholeMetres(limits.closeTolerance) +
                                     " m, which the flats are tilted to take up)");

    drawn.tilted = Checker::closed(route.legs, drawn.lengths);
    for (std::size_t j = 0; j < drawn.tilted.size(); ++j)
        if (!(std::abs(drawn.tilted[j]) < limits.maxGrade))
            check.error(at.item(".legs", j), fixedText(std::abs(drawn.tilted[j]), 1) + "% at " +
                                                 km(drawn.starts[j]) + " is steeper than the " +
                                                 shortestText(limits.maxGrade) + "% limit");
}

// Metres the main road climbs net from `from` to `to` along the lap, on the legs as tilted.
double mainRiseBetween(const DrawnLap& drawn, double from, double to) {
    double mainRise = 0;
    for (std::size_t j = 0; j < drawn.lengths.size(); ++j) {
        const double overlap =
            std::min(to, drawn.starts[j] + drawn.lengths[j]) - std::max(from, drawn.starts[j]);
        if (overlap > 0) mainRise += drawn.tilted[j] / 100 * overlap;
    }
    return mainRise;
}

// Stage B, fork `i` against the main road: at least 100 m of main road between its junctions,
// its legs near its drawn length, and the two roads climbing the same between the junctions.
void forkAgainstMain(Checker& check, const MapFile::Fork& fork, std::size_t i, const RouteDesign& design,
                     const DrawnLap& drawn, const RoutePath& at) {
    const std::string where = at.item(".forks", i);
    const double from = std::round(fork.start * drawn.lap);
    const double to = std::round(fork.end * drawn.lap);
    const double mainLength = to - from;
    if (mainLength < mainRoadMinimum) {
        check.error(where, "the main road between the junctions is only " + wholeMetres(mainLength) +
                               " m; at least 100 m");
        return;
    }
    const double mainRise = mainRiseBetween(drawn, from, to);
    // The design holds one split per route fork, in the same order.
    const double otherDrawn = i < design.splits.size()
                                  ? lineLength(RouteDesign::branch(design.splits[i], drawn.main)) * drawn.side
                                  : 0;
    double otherDesigned = 0;
    std::vector<double> otherLengths, otherGrades;
    for (const MapFile::Leg& leg : fork.legs) {
        otherDesigned += leg.length;
        otherLengths.push_back(leg.length);
        otherGrades.push_back(leg.grade);
    }
    const double ratio = otherDesigned / std::max(otherDrawn, 1.0);
    if (!within(ratio, 0.8, 1.25))
        check.warning(where + ".legs", "the other road's legs add up to " + km(otherDesigned) +
                                           " but it's drawn " + km(otherDrawn) +
                                           " long; riders' positions on it will look stretched");
    const double otherRise = rise(otherLengths, otherGrades);
    const double tolerance = check.limits.forkRiseTolerance;
    if (std::abs(otherRise - mainRise) > tolerance)
        check.error(where + ".legs", "the other road " + std::string(otherRise >= 0 ? "climbs" : "drops") +
                                         " " + roundedMetres(std::abs(otherRise)) + " m but the main road " +
                                         (mainRise >= 0 ? "climbs" : "drops") + " " +
                                         roundedMetres(std::abs(mainRise)) +
                                         " m between the junctions: they must meet again at the same height "
                                         "(within " +
                                         wholeMetres(tolerance) + " m)");
}

// Stage B: the drawn lap against the designed legs, then each fork against the main road. False
// when the lap's length or the legs' stretch is out of range, which ends the check at once.
bool drawnAgainstDesigned(Checker& check, const MapFile::Route& route, const RouteDesign& design,
                          const RoutePath& at) {
    const MapLimits& limits = check.limits;
    DrawnLap drawn;
    drawn.side = route.unitBox(check.file.world).size;
    drawn.main = design.polyline(MapLap::drawnSamples);
    const double length = drawn.main.cum.empty() ? 0 : drawn.main.cum.back();
    drawn.lap = std::round(length * drawn.side / 10) * 10;
    if (!within(drawn.lap, limits.minLap, limits.maxLap)) {
        check.error(at(".points"), "the lap is " + km(drawn.lap) + " long; a lap is " + km(limits.minLap) +
                                       " to " + km(limits.maxLap));
        return false;
    }
    const std::optional<double> stretch = legStretch(check, route, drawn.lap, at);
    if (!stretch) return false;
    stretchedLegs(check, route, *stretch, drawn, at);
    for (std::size_t i = 0; i < route.forks.size(); ++i)
        forkAgainstMain(check, route.forks[i], i, design, drawn, at);
    return true;
}

// Stage C, the built lap's roads: every fork placed, no segment too steep once the forks are
// tilted to meet, and each fork's two roads rising the same.
void builtRoads(Checker& check, const MapFile::Route& route, const MapLap& built, const RoutePath& at) {
    const Course& course = built.course();
    const auto& forks = built.forks();
    if (forks.size() != route.forks.size())
        check.error(at(".forks"),
                    integerText(static_cast<std::int64_t>(route.forks.size()) -
                                static_cast<std::int64_t>(forks.size())) +
                        " fork(s) couldn't be placed on the lap: keep junctions more than a few metres from "
                        "each other and from the start line");

    double steepest = 0;
    for (const Segment& segment : course.segments())
        steepest = std::max(steepest, std::abs(segment.grade));
    for (const CourseFork& fork : forks)
        for (const Segment& segment : fork.altSegments)
            steepest = std::max(steepest, std::abs(segment.grade));
    if (!(steepest < check.limits.maxGrade))
        check.error(at.path, "the lap reaches " + fixedText(steepest, 1) +
                                 "% once its forks are tilted to meet; the limit is " +
                                 shortestText(check.limits.maxGrade) + "%");

    const auto& segments = course.segments();
    const auto& segmentStarts = course.starts();
    for (const CourseFork& fork : forks) {
        const double other = segmentsRise(fork.altSegments);
        double mainRise = 0;
        for (std::size_t k = 0; k < segments.size() && k < segmentStarts.size(); ++k)
            if (segmentStarts[k] >= fork.start - 1 && segmentStarts[k] < fork.start + fork.mainLength - 1)
                mainRise += segments[k].grade / 100 * segments[k].length;
        if (std::abs(other - mainRise) > meetTolerance)
            check.error(at(".forks[") + integerText(fork.id) + "]",
                        "the two roads don't meet at the same height");
    }
}

// Stage C: the lap, its findings reported beside its summary. Built afresh, not from the lap cache:
// the cache is keyed by design id, and a map changed under the same ids (a built-in map being
// edited) would be judged on its old lap.
MapRouteSummary builtLap(Checker& check, const MapFile::Route& route, const RouteDesign& design,
                         const RoutePath& at) {
    const MapLap::Shared built = MapLap::uncached(design);
    builtRoads(check, route, *built, at);

    MapRouteSummary summary;
    summary.id = route.id;
    summary.designID = design.id;
    summary.name = route.name;
    summary.lapLength = built->length();
    summary.ascent = built->course().ascent();
    summary.forks = static_cast<std::int64_t>(built->forks().size());
    for (const RaceSegment& segment : built->segments())
        summary.banners.push_back(banner(segment));
    summary.physicsHash = built->physicsHash();
    summary.multiplayer = route.multiplayer;
    summary.lap = built;
    return summary;
}

} // namespace

std::optional<MapRouteSummary> Checker::checkRoute(const MapFile::Route& route, std::string_view routePath,
                                                   const std::optional<voveravu::Digest32>& contentHash) {
    const RoutePath at{std::string(routePath)};
    const std::size_t errorsBefore = errorCount(issues);
    auto failed = [&] { return errorCount(issues) != errorsBefore; };

    routeFields(*this, route, at);
    if (failed()) return std::nullopt;

    std::optional<std::string> designID;
    if (!bundled && contentHash) designID = MapConversion::designID(route.id, *contentHash);
    const RouteDesign design = RouteDesign::fromMap(file, route, designID);
    if (!drawnAgainstDesigned(*this, route, design, at) || failed()) return std::nullopt;

    return builtLap(*this, route, design, at);
}

} // namespace rovancore::mapcheck
