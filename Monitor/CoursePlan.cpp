/*
 * Works out the geometry and the wording for drawing a course. A fit turns map units into canvas
 * points, a lap yields its fork roads and each rider's position, and riders' names are merged by
 * nearness and then placed where they cover nothing. Marks come out in map units while labels and
 * boxes are in canvas points, so the fit has to be applied between the two. The fork road cache is
 * the one thing kept between calls.
 */
#include "Monitor/CoursePlan.hpp"

#include "Monitor/CountPhrase.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace monitor {

using rovancore::MapLap;
using rovancore::RouteDesign;

CourseFit CourseFit::of(const std::vector<MapPoint>& points, double w, double h) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The corners start the wrong way round, so an axis that never gets a number still has lo
    // above hi and can be recognised after the loop.
    MapPoint lo{inf, inf};
    MapPoint hi{-inf, -inf};
    for (const auto& p : points) {
        // Each axis is tested by itself: a point with one bad coordinate still counts with its
        // other one.
        if (!std::isnan(p.x)) lo.x = std::min(lo.x, p.x), hi.x = std::max(hi.x, p.x);
        if (!std::isnan(p.y)) lo.y = std::min(lo.y, p.y), hi.y = std::max(hi.y, p.y);
    }
    // An axis without a number sits at the origin.
    if (lo.x > hi.x) lo.x = hi.x = 0;
    if (lo.y > hi.y) lo.y = hi.y = 0;
    // The floor keeps a single point or a straight level line from dividing by zero below.
    const double spanX = std::max(hi.x - lo.x, 0.05);
    const double spanY = std::max(hi.y - lo.y, 0.05);
    // Points from (0,0) to (2,1) on a 200 × 200 canvas give min(100, 200) × 0.92 = 92, with
    // offsets 8 and 54, so x runs from 8 to 192.
    const double k = std::min(w / spanX, h / spanY) * 0.92;
    return {k, w / 2 - (spanX / 2 + lo.x) * k, h / 2 - (spanY / 2 + lo.y) * k};
}

double riverStroke(const RouteDesign& design, double k) {
    // Metres divided by metres per unit are map units, and k makes them points: 20 m at 10 m per
    // unit and k = 5 is 10 points. Without a scale, one unit counts as one metre.
    return std::max(4.0, k * design.riverWidth / design.metresPerUnit.value_or(1));
}

const std::vector<std::vector<MapPoint>>& courseBranches(const MapLap::Shared& lap) {
    struct Kept {
        // Held weakly, so the cache itself never keeps a lap alive.
        std::weak_ptr<const MapLap> lap;
        std::vector<std::vector<MapPoint>> branches;
    };
    static std::map<const MapLap*, Kept> kept;
    static const std::vector<std::vector<MapPoint>> none;
    if (!lap) return none;
    auto found = kept.find(lap.get());
    // A new lap can get the address of one that is gone, so the raw pointer alone is not enough:
    // the entry must still lock to this very lap.
    if (found != kept.end() && found->second.lap.lock() == lap) return found->second.branches;
    // Laps come and go with the designs riders ride: forget those that went.
    std::erase_if(kept, [](const auto& entry) { return entry.second.lap.expired(); });
    Kept entry{lap, {}};
    // A lap with an empty line gets no branches even if its design has splits, so check the line
    // before indexing the result by split.
    if (!lap->drawn().pts.empty())
        for (const auto& split : lap->design().splits)
            entry.branches.push_back(RouteDesign::branch(split, lap->drawn()));
    return kept.insert_or_assign(lap.get(), std::move(entry)).first->second.branches;
}

std::optional<MapPoint> riderSpot(const MapLap::Shared& lap, const RiderRow& row) {
    if (!lap || lap->drawn().pts.empty()) return std::nullopt;
    // A lap without length puts the rider at the start instead of dividing by zero.
    const double u = lap->length() > 0 ? lap->mainEquivalent(row.line, row.s) / lap->length() : 0;
    // The main-road position is worked out first because each failed lookup below falls back to
    // it.
    MapPoint at = RouteDesign::point(lap->drawn(), u);
    if (row.line < 0) return at;
    const auto& forks = lap->forks();
    const auto fork =
        std::find_if(forks.begin(), forks.end(), [&](const auto& f) { return f.id == row.line; });
    if (fork == forks.end()) return at;
    const auto& splits = lap->design().splits;
    // Forks and splits have no shared id here; they are paired by u0, with a small tolerance for
    // rounding.
    const auto split = std::find_if(splits.begin(), splits.end(),
                                    [&](const auto& s) { return std::abs(s.u0 - fork->u0) < 1e-9; });
    if (split == splits.end()) return at;
    // Branches are in the order of the splits, so the split's position is also the branch's index.
    // The line was found non-empty above, so the entry exists.
    const auto& branch = courseBranches(lap)[static_cast<std::size_t>(split - splits.begin())];
    if (branch.empty()) return at;
    double f = fork->altLength > 1 ? row.s / fork->altLength : row.s;
    // NaN would pass through the clamp, and converting it to an index is undefined, so it becomes
    // 0 first.
    f = std::isnan(f) ? 0 : std::clamp(f, 0.0, 1.0);
    // The fraction picks a stored point, rounded down, without interpolation: with 11 points, 0.57
    // gives 5.7 and so index 5.
    return branch[static_cast<std::size_t>(static_cast<double>(branch.size() - 1) * f)];
}

std::optional<RiderMark> riderMark(const MapLap::Shared& lap, const RiderRow& row,
                                   const std::optional<std::string>& selected) {
    const auto at = riderSpot(lap, row);
    if (!at) return std::nullopt;
    RiderMark mark{*at};
    mark.size = selected && *selected == row.key ? 7 : 4.5;
    mark.diamond = row.isBot;
    if (row.isBot) {
        mark.fill = row.race != 0 ? NamedColour::orange : NamedColour::purple;
        mark.rimmed = row.mine;
    } else if (row.race != 0) {
        // Racing is tested before drafting, so a racer who drafts is yellow and not cyan.
        mark.fill = NamedColour::yellow;
    } else if (row.flags.contains(rovanwire::RiderState::Flags::drafting)) {
        mark.fill = NamedColour::cyan;
    } else {
        mark.fill = NamedColour::green;
    }
    return mark;
}

std::vector<RiderLabel> riderLabels(const std::vector<std::pair<std::string, MapPoint>>& placed) {
    struct Spot {
        MapPoint mark;
        // Points into the caller's list, which outlives the spots; the text is copied only if the
        // rider turns out to be alone.
        const std::string* first;
        std::int64_t riders = 1;
        MapPoint from, to;
    };
    std::vector<Spot> spots;
    for (const auto& [text, mark] : placed) {
        // Nearness is measured from the spot's first mark, not from its growing box, so a chain of
        // riders doesn't merge into one label: marks at x = 0, 30 and 60 on one height give a
        // label for two riders and one for the third.
        const auto near = std::find_if(spots.begin(), spots.end(), [&at = mark](const Spot& spot) {
            return std::fabs(at.x - spot.mark.x) < labelSpread && std::fabs(at.y - spot.mark.y) < labelRise;
        });
        if (near != spots.end()) {
            ++near->riders;
            near->from = {std::min(near->from.x, mark.x), std::min(near->from.y, mark.y)};
            near->to = {std::max(near->to.x, mark.x), std::max(near->to.y, mark.y)};
        } else {
            spots.push_back({mark, &text, 1, mark, mark});
        }
    }
    std::vector<RiderLabel> out;
    out.reserve(spots.size());
    for (const auto& spot : spots)
        out.push_back({{spot.mark.x, spot.mark.y + labelDrop},
                       spot.riders == 1 ? *spot.first : countPhrase(spot.riders, "rider", "riders"),
                       spot.from,
                       spot.to});
    return out;
}

std::vector<RiderLabel> riderLabels(const std::vector<std::pair<const RiderRow*, MapPoint>>& placed) {
    std::vector<std::pair<std::string, MapPoint>> named;
    named.reserve(placed.size());
    // The row pointers are followed unchecked, so none may be null.
    for (const auto& [row, mark] : placed)
        named.emplace_back(row->flag + ' ' + row->name, mark);
    return riderLabels(named);
}

bool LabelBox::overlaps(const LabelBox& other) const {
    // Boxes that share an edge, or overlap by less than this, don't hide each other.
    constexpr double touch = 0.5;
    return x + width - touch > other.x && other.x + other.width - touch > x && y + height - touch > other.y &&
           other.y + other.height - touch > y;
}

bool LabelBox::inside(double canvasWidth, double canvasHeight) const {
    return x >= 0 && y >= 0 && x + width <= canvasWidth && y + height <= canvasHeight;
}

LabelBox markBox(MapPoint at, double size) {
    return {at.x - size, at.y - size, 2 * size, 2 * size};
}

std::vector<PlacedLabel> placeLabels(const std::vector<RiderLabel>& labels, const std::vector<double>& widths,
                                     double height, const std::vector<LabelBox>& keepClear, double w,
                                     double h) {
    // The widest mark's half-size and a little air: how far beside a spot a label keeps.
    constexpr double beside = 9;
    std::vector<PlacedLabel> out;
    // Sees the output list by reference, so each label accepted below blocks the ones after it.
    const auto clear = [&](const LabelBox& box) {
        const auto hits = [&](const LabelBox& other) { return box.overlaps(other); };
        return box.inside(w, h) && std::none_of(keepClear.begin(), keepClear.end(), hits) &&
               std::none_of(out.begin(), out.end(), [&](const PlacedLabel& p) { return hits(p.box); });
    };
    for (std::size_t i = 0; i < labels.size() && i < widths.size(); ++i) {
        const RiderLabel& label = labels[i];
        const double width = widths[i];
        // Written as negations so that a NaN size is skipped too. A label larger than the canvas
        // must not get further, because the clamps below need an upper bound of at least 0.
        if (!(width <= w) || !(height <= h)) continue;
        const double middle = (label.from.y + label.to.y) / 2;
        // The order is the preference. The side places leave room from the outermost mark: with
        // that mark at x = 100 and a width of 40, the right-hand centre is 129 and the box begins
        // at 109.
        const MapPoint centres[] = {
            {label.at.x, label.to.y + labelDrop},
            {label.at.x, label.from.y - labelDrop},
            {label.to.x + beside + width / 2, middle},
            {label.from.x - beside - width / 2, middle},
        };
        for (const MapPoint& centre : centres) {
            LabelBox box{centre.x - width / 2, centre.y - height / 2, width, height};
            // Clamping comes before the test because a box pushed in from the edge can land on a
            // mark or another label.
            box.x = std::clamp(box.x, 0.0, w - width);
            box.y = std::clamp(box.y, 0.0, h - height);
            if (!clear(box)) continue;
            out.push_back({box, label.text});
            break;
        }
    }
    return out;
}

std::string landmarkTitle(std::string_view kind) {
    std::string spaced;
    for (std::size_t i = 0; i < kind.size(); ++i) {
        spaced += kind[i];
        // A space goes in only between a small and a capital ASCII letter, so a run of capitals
        // stays one word: "TVTower" ends as "Tvtower".
        if (i + 1 < kind.size() && kind[i] >= 'a' && kind[i] <= 'z' && kind[i + 1] >= 'A' &&
            kind[i + 1] <= 'Z')
            spaced += ' ';
    }
    bool wordStart = true;
    for (char& c : spaced) {
        const bool space = c == ' ' || c == '\t' || c == '\n';
        if (!space) {
            if (c >= 'a' && c <= 'z' && wordStart)
                c = static_cast<char>(c - 'a' + 'A');
            else if (c >= 'A' && c <= 'Z' && !wordStart)
                c = static_cast<char>(c - 'A' + 'a');
        }
        wordStart = space;
    }
    return spaced;
}

std::string courseFacts(const MapLap& lap) {
    const auto forks = static_cast<std::int64_t>(lap.forks().size());
    return voveravu::fixedText(lap.length() / 1000, 2) + " km lap · " +
           voveravu::fixedText(lap.course().ascent(), 0) + " m climbing · " +
           countPhrase(forks, "fork", "forks") + " · hash " + lap.physicsHash();
}

} // namespace monitor
