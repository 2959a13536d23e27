// The route design's geometry and derived values.
#include "RovanCore/Courses/RouteDesign.hpp"

#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Support/Format.hpp"

#include <algorithm>
#include <cmath>

namespace rovancore {

namespace {

using Point = RouteDesign::Point;

// The least span that blend divides by, and the floor for distances between knots and for the
// divisor in point.
constexpr double tiny = 1e-9;

double distance(Point a, Point b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

// a + (t - from) / (to - from) * (b - a), or a itself where the knots nearly meet.
Point blend(Point a, Point b, double t, double from, double to) {
    const double span = to - from;
    if (span < tiny) return a;
    const double s = (t - from) / span;
    return {a.x + s * (b.x - a.x), a.y + s * (b.y - a.y)};
}

} // namespace

std::size_t RouteDesign::hash() const {
    return ValueHash::of(id, index, name, blurb, isLoop, lockedTo, suits, points, splits, startAt, legs, wind,
                         metresPerUnit, river, riverWidth, landmarks, dataFile, dataLo, dataSize, geoOrigin,
                         streets, nodes, startHeight, lakes, theme, hills, coasts, snowline, racing, skins,
                         cast, regions, followRegions, tightestBend, oneRoadBothWays, labels, routeTimes,
                         routeWeather, terrainBase, terrainRoughness);
}

// A centripetal Catmull-Rom curve: it passes through the control points, with knots spaced by the
// square root of their distances. Each segment gets at least 4 samples, so the result may exceed
// the number asked for: 5 points closed with samples = 10 give 20 points.
std::vector<Point> RouteDesign::catmullRom(std::span<const Point> p, bool closed, std::int64_t samples) {
    // Fewer than two points make no segment; one open point would make the division by segments
    // below a division by zero.
    if (p.size() < 2) return {p.begin(), p.end()};
    const auto n = static_cast<std::int64_t>(p.size());
    const std::int64_t segments = closed ? n : n - 1;
    const std::int64_t perSegment = std::max<std::int64_t>(4, samples / segments);
    // Neighbours beyond the ends: a closed line wraps, so -1 is the last point, while an open one
    // repeats its end point.
    const auto at = [&](std::int64_t i) {
        if (closed) return p[static_cast<std::size_t>(((i % n) + n) % n)];
        return p[static_cast<std::size_t>(std::clamp<std::int64_t>(i, 0, n - 1))];
    };
    std::vector<Point> out;
    out.reserve(static_cast<std::size_t>(segments * perSegment + 1));
    for (std::int64_t i = 0; i < segments; ++i) {
        const Point a = at(i - 1), b = at(i), c = at(i + 1), d = at(i + 2);
        const double t0 = 0;
        // The floor keeps the knots apart when two points coincide, as an open line's repeated end
        // points do.
        const double t1 = t0 + std::sqrt(std::max(distance(a, b), tiny));
        const double t2 = t1 + std::sqrt(std::max(distance(b, c), tiny));
        const double t3 = t2 + std::sqrt(std::max(distance(c, d), tiny));
        for (std::int64_t j = 0; j < perSegment; ++j) {
            // t starts at b and stops short of c, which the next segment supplies, so no joint
            // appears twice. That is why an open line needs its last point added after the loop.
            const double t = t1 + static_cast<double>(j) * (t2 - t1) / static_cast<double>(perSegment);
            const Point a1 = blend(a, b, t, t0, t1);
            const Point a2 = blend(b, c, t, t1, t2);
            const Point a3 = blend(c, d, t, t2, t3);
            const Point b1 = blend(a1, a2, t, t0, t2);
            const Point b2 = blend(a2, a3, t, t1, t3);
            out.push_back(blend(b1, b2, t, t1, t2));
        }
    }
    if (!closed) out.push_back(p.back());
    return out;
}

std::vector<Point> RouteDesign::catmullRomOpen(std::span<const Point> p) {
    return catmullRom(p, false, std::max<std::int64_t>(48, 24 * static_cast<std::int64_t>(p.size())));
}

// The rotation comes before the closing point is added; otherwise the duplicate would end up
// inside the line.
RouteDesign::Line RouteDesign::polyline(std::int64_t samples) const {
    Line line;
    line.pts = catmullRom(points, isLoop, samples);
    if (isLoop) {
        if (startAt > 0 && !line.pts.empty()) {
            // fmod keeps the rotation defined where startAt * count outgrows a whole number.
            const auto count = static_cast<double>(line.pts.size());
            // startAt is a share of the sample count, not of the length: of 1,600 samples, 0.25
            // starts at sample 400, and so does 1.25.
            const double k = std::fmod(std::trunc(startAt * count), count);
            if (k > 0)
                std::rotate(line.pts.begin(), line.pts.begin() + static_cast<std::ptrdiff_t>(k),
                            line.pts.end());
        }
        if (!line.pts.empty()) line.pts.push_back(line.pts.front());
    }
    line.cum.reserve(line.pts.size());
    // cum holds the distance travelled up to each point, so its last entry is the whole length,
    // including a loop's closing stretch.
    for (std::size_t i = 0; i < line.pts.size(); ++i)
        line.cum.push_back(i == 0 ? 0 : line.cum.back() + distance(line.pts[i - 1], line.pts[i]));
    return line;
}

// The fraction is one of length, held within 0 to 1. The search halves the range until lo and hi
// are neighbours around x, which needs cum never to decrease. A line of one point gives that
// point.
Point RouteDesign::point(const Line& line, double fraction) {
    if (line.pts.empty() || line.cum.size() != line.pts.size()) return {0, 0};
    const double x = std::max(0.0, std::min(1.0, fraction)) * line.cum.back();
    std::size_t lo = 0;
    std::size_t hi = line.cum.size() - 1;
    while (lo + 1 < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (x >= line.cum[mid])
            lo = mid;
        else
            hi = mid;
    }
    const double f = (x - line.cum[lo]) / std::max(line.cum[hi] - line.cum[lo], tiny);
    const Point a = line.pts[lo];
    const Point b = line.pts[hi];
    return {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)};
}

// The ends are taken from the main line at u0 and u1, so the fork starts and finishes on the road
// itself. Three points in alt make four segments of 125 samples, 501 points in all.
std::vector<Point> RouteDesign::branch(const SplitDesign& split, const Line& main) {
    std::vector<Point> through;
    through.reserve(split.alt.size() + 2);
    through.push_back(point(main, split.u0));
    through.insert(through.end(), split.alt.begin(), split.alt.end());
    through.push_back(point(main, split.u1));
    return catmullRom(through, false, 500);
}

std::optional<std::string> RouteDesign::roadName(double atFraction) const {
    if (streets.empty()) return std::nullopt;
    // Only the place within the lap counts: 2.1 becomes 0.1, and -0.25 becomes 0.75.
    double g = atFraction - std::trunc(atFraction);
    if (g < 0) g = g + 1;
    // Before the first street's start, the last street still applies, running on across the start
    // of the lap. With streets from 0.2 and 0.7, a place at 0.1 is on the second. The loop keeps
    // the last match, so streets must be in ascending u.
    const std::string* name = &streets.back().name;
    for (const StreetSpan& street : streets)
        if (street.u <= g) name = &street.name;
    return *name;
}

std::optional<std::string> RouteDesign::sceneryTitle() const {
    if (lockedTo.empty()) return std::nullopt;
    std::vector<std::string> titles;
    titles.reserve(lockedTo.size());
    for (const Biome biome : lockedTo)
        titles.push_back(title(biome));
    // A single title has to leave here, since the joining below puts " and " before the last one.
    // Three titles without a locale read "A, B and C".
    if (titles.size() == 1) return titles.front();
    if (const std::optional<Locale> locale = Localizer::shared().formatLocale())
        return Format::andList(titles, *locale);
    std::string out;
    for (std::size_t i = 0; i + 1 < titles.size(); ++i)
        out += (i ? ", " : "") + titles[i];
    return out + " and " + titles.back();
}

// An empty lockedTo means no restriction, so any biome passes.
bool RouteDesign::allows(Biome biome) const {
    return lockedTo.empty() || std::find(lockedTo.begin(), lockedTo.end(), biome) != lockedTo.end();
}

// The route's own list replaces the theme's rather than adding to it; with neither, the result is
// empty.
std::vector<TimeOfDay> RouteDesign::allowedTimes() const {
    if (!routeTimes.empty()) return routeTimes;
    return theme ? theme->timesOfDay : std::vector<TimeOfDay>{};
}

std::vector<Weather> RouteDesign::allowedWeather() const {
    if (!routeWeather.empty()) return routeWeather;
    return theme ? theme->weathers : std::vector<Weather>{};
}

// Undoes a placement of dataLo + point × dataSize, so dataSize must not be 0.
Point RouteDesign::unit(Point metres) const {
    return {(metres.x - dataLo.x) / dataSize, (metres.y - dataLo.y) / dataSize};
}

RouteDesign RouteDesign::notForRacing() const {
    RouteDesign copy = *this;
    copy.racing = false;
    return copy;
}

} // namespace rovancore
