/*
 * Works out a lap's profile as plain shapes and texts in one pass over the samples, segments and
 * riders. The order inside make matters: x and y convert metres to canvas points from the length,
 * height range and margins, so these are settled before any shape is placed. Compact mode takes
 * the same path with fewer samples, almost no margins and no texts.
 */
#include "Monitor/ProfilePlot.hpp"

#include "Monitor/ProfileBands.hpp"
#include "Monitor/RiderCells.hpp"
#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Courses/RoadProfile.hpp"
#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Support/Format.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <algorithm>
#include <cmath>

namespace monitor {

namespace {

using Words = rovancore::PortableLocalizationValue::StringInterpolation;

// The bot test comes first, then the race: a bot is orange or purple even when drafting, and a
// human drafting in a race stays yellow.
NamedColour riderTint(const RiderRow& rider) {
    if (rider.isBot) return rider.race != 0 ? NamedColour::orange : NamedColour::purple;
    if (rider.race != 0) return NamedColour::yellow;
    return rider.flags.contains(rovanwire::RiderState::Flags::drafting) ? NamedColour::cyan
                                                                        : NamedColour::green;
}

} // namespace

// With left 38, a plot width of 600 and a 6000 m lap, 3000 m lands at 338.
double ProfilePlot::x(double s) const {
    return left + s / length_ * plotWidth;
}

// Flipped because canvas y grows downwards. With top 18 and a plot height of 100, hi lands at 18
// and lo at 110, leaving 8 points of fill above the base line at 118. make keeps hi above lo, so
// the division holds.
double ProfilePlot::y(double e) const {
    return top + (1 - (e - lo) / (hi - lo)) * plotHeight * usedHeight;
}

double ProfilePlot::tickStep(double km) {
    if (km > 12) return 2;
    if (km > 5) return 1;
    return 0.5;
}

ProfilePlot ProfilePlot::make(const rovancore::MapLap& lap, std::vector<RiderRow> riders,
                              std::optional<std::string> selected, bool compact, double width,
                              double height) {
    return make(Input{lap.length(), &lap.road().profile(-1), lap.segments(), std::move(riders),
                      std::move(selected), compact},
                width, height);
}

ProfilePlot ProfilePlot::make(const Input& input, double width, double height) {
    ProfilePlot plot;
    const bool full = !input.compact;
    // At least one metre, since x divides by the length and the rider positions are taken modulo
    // it.
    const double length = std::max(1.0, input.length);
    plot.length_ = length;
    plot.compact = input.compact;
    const std::size_t n = full ? fullSamples : compactSamples;
    const auto elevation = [&](double s) { return input.road->elevation(s); };

    plot.samples.reserve(n + 1);
    // Runs to n inclusive, so both ends of the lap get a sample and n steps lie between them.
    for (std::size_t i = 0; i <= n; ++i) {
        const double s = static_cast<double>(i) * length / static_cast<double>(n);
        // The last sample reads the road just short of the lap's end but keeps its full s, so the
        // outline still reaches the right edge.
        const double at = std::min(s, length - 0.01);
        // Grade is the rise over the 20 m around the point: 1.2 m gives 6 per cent. Near either
        // end this asks the road for heights up to 10 m outside the lap.
        plot.samples.push_back({s, elevation(at), (elevation(at + 10) - elevation(at - 10)) / 20 * 100});
    }

    double lo = plot.samples.front().e, hi = lo;
    for (const auto& sample : plot.samples) {
        lo = std::min(lo, sample.e);
        hi = std::max(hi, sample.e);
    }
    // Riders widen the range too, so a mark whose height differs from the sampled road still falls
    // inside the plot.
    for (const auto& rider : input.riders) {
        lo = std::min(lo, rider.elevation);
        hi = std::max(hi, rider.elevation);
    }
    // Keeps a flat lap from being stretched into mountains: heights of 100 to 110 m are drawn on a
    // scale from 90 to 120.
    if (hi - lo < minimumRange) {
        const double middle = (lo + hi) / 2;
        lo = middle - minimumRange / 2;
        hi = middle + minimumRange / 2;
    }
    plot.lo = lo;
    plot.hi = hi;

    plot.left = full ? 38 : 0;
    plot.top = full ? 18 : 2;
    const double bottom = full ? 16 : 0;
    plot.plotWidth = width - plot.left;
    plot.plotHeight = height - plot.top - bottom;

    for (const auto& segment : input.segments) {
        // A 20 m segment on a 10 km lap would be 1.2 points wide on a 600 point plot; the minimum
        // of 2 keeps it visible.
        SegmentBand band{segmentColour(segment.kind),
                         plot.x(segment.start),
                         std::max(2.0, plot.x(segment.end) - plot.x(segment.start)),
                         {}};
        if (full)
            band.label = (segment.kind == rovancore::RaceSegment::Kind::kom ? "\u26F0 " : "\u26A1\uFE0E ") +
                         segment.name;
        plot.segmentBands.push_back(std::move(band));
    }

    // Runs of steps in one band; a run ends on the sample where the next one starts.
    const auto stepBand = [&](std::size_t k) {
        // Step k lies between samples k and k + 1 and takes their mean grade: 3.5 and 4.1 give
        // 3.8, band 2. So k must stay below the last sample.
        return profileBand((plot.samples[k].grade + plot.samples[k + 1].grade) / 2);
    };
    for (std::size_t i = 0; i + 1 < plot.samples.size();) {
        const std::size_t band = stepBand(i);
        std::size_t k = i + 1;
        // k starts one past i, so each run covers at least one step and the outer loop always
        // advances. Neighbouring areas share sample k, which leaves no gap between them.
        while (k + 1 < plot.samples.size() && stepBand(k) == band)
            ++k;
        Area area{band, {}};
        area.polygon.push_back({plot.x(plot.samples[i].s), plot.baseline()});
        for (std::size_t j = i; j <= k; ++j)
            area.polygon.push_back({plot.x(plot.samples[j].s), plot.y(plot.samples[j].e)});
        area.polygon.push_back({plot.x(plot.samples[k].s), plot.baseline()});
        plot.areas.push_back(std::move(area));
        i = k;
    }

    plot.outline.reserve(plot.samples.size());
    for (const auto& sample : plot.samples)
        plot.outline.push_back({plot.x(sample.s), plot.y(sample.e)});

    std::vector<const RiderRow*> order;
    order.reserve(input.riders.size());
    for (const auto& rider : input.riders)
        order.push_back(&rider);
    // Moves the selected rider to the end, to be drawn over the others, while the rest keep their
    // incoming order. With nothing selected the order is unchanged.
    std::stable_partition(order.begin(), order.end(), [&](const RiderRow* rider) {
        return !input.selected || rider->key != *input.selected;
    });
    for (const RiderRow* rider : order) {
        const bool chosen = input.selected && rider->key == *input.selected;
        // Wraps a position beyond the lap: 6100 m on a 6000 m lap is drawn at 100 m.
        const Point centre{plot.x(std::fmod(rider->lapPos, length)), plot.y(rider->elevation)};
        plot.riders.push_back({centre, chosen ? 6.0 : full ? 4.5 : 3.0, rider->isBot, riderTint(*rider)});
        // The chosen mark is enlarged in compact mode as well, but only the full size gets the
        // label, 14 points above the centre.
        if (chosen && full)
            plot.selectedLabel = Text{{centre.x, centre.y - 14},
                                      rovancore::tr(Words() << rider->flag << " " << rider->name << " \u00B7 "
                                                            << gradeText(rider->grade)),
                                      false};
    }

    if (full) {
        plot.heightLabels.push_back(
            {{plot.left / 2, plot.top}, rovancore::Format::elevation(hi, rovancore::Units::metric)});
        // Sits at the height y gives for lo, not on the base line. Both labels show the drawn
        // range, which may be wider than the road's own.
        plot.heightLabels.push_back({{plot.left / 2, plot.top + usedHeight * plot.plotHeight},
                                     rovancore::Format::elevation(lo, rovancore::Units::metric)});
        const double km = length / 1000;
        const double step = tickStep(km);
        const double tickY = plot.baseline() + 8;
        plot.distanceTicks.push_back({{plot.x(0), tickY}, rovancore::tr("0 km"), true});
        for (std::int64_t i = 1;; ++i) {
            // Multiplied afresh instead of summed, so rounding errors don't build up; the small
            // tolerance below keeps a tick that falls right on the lap's end. A 5.2 km lap gets 1
            // to 5 after the zero.
            const double v = static_cast<double>(i) * step;
            if (v > km + 0.000001) break;
            plot.distanceTicks.push_back(
                {{plot.x(v * 1000), tickY}, voveravu::fixedText(v, step >= 1 ? 0 : 1), false});
        }
    }
    return plot;
}

std::string ProfilePlot::lapFigures(const rovancore::MapLap& lap) {
    return voveravu::fixedText(lap.length() / 1000, 1) + " km lap \u00B7 " +
           voveravu::fixedText(lap.course().ascent(), 0) + " m climbing";
}

std::optional<std::string> ProfilePlot::climbing(const std::vector<RiderRow>& riders) {
    // The threshold is inclusive and matches the start of band 3 in profileBand, so a rider at
    // exactly 4 per cent counts.
    const auto count = std::count_if(riders.begin(), riders.end(),
                                     [](const RiderRow& rider) { return rider.grade >= climbGrade; });
    if (count == 0) return std::nullopt;
    return rovancore::tr(Words() << static_cast<std::int64_t>(count) << " on a climb");
}

} // namespace monitor
