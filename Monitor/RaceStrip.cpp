#include "Monitor/RaceStrip.hpp"

#include "RovanCore/Support/Format.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace monitor {

namespace {

// Characters, not bytes: the middle dot of a gap label is one.
std::size_t characters(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

NamedColour groupTint(const RoadGroup& group) {
    if (group.isBreak) return NamedColour::yellow;
    for (const auto name : RaceStrip::mainBunchNames)
        if (group.name == name) return NamedColour::white;
    return NamedColour::cyan;
}

} // namespace

double RaceStripLayout::labelWidth(const std::string& text) {
    return static_cast<double>(characters(text)) * 7 + 10;
}

RaceStripLayout RaceStrip::layout(double width, double height) const {
    RaceStripLayout out;
    const double spanLength = std::max(1.0, length);
    const double left = RaceStripLayout::start;
    out.end = width - 26;
    // Lowered where the top row of labels would reach above the frame (on the board's 74 points the
    // line at 0.62 of the height puts that row's centre 1.9 points from the top), yet clear above of
    // the lap labels.
    const double lowest =
        RaceStripLayout::labelRowY(RaceStrip::labelRows - 1) + RaceStripLayout::labelHalfHeight;
    out.baseline = std::max(0.62 * height, std::min(lowest, height - RaceStripLayout::lapLabelBelow));
    const double usable = out.end - left;
    out.flagX = out.end + 14;

    const auto reduced = [&](double p) { return circular ? std::fmod(p, spanLength) : p; };
    const auto x = [&](double p) {
        const double f = p / spanLength;
        return left + (f <= 0 ? 0 : f > 1 ? 1 : f) * usable;
    };

    // More laps than the line has points would only draw marks onto one another, and a count from
    // far away must not keep the window busy: draw about one lap per point at most.
    const auto pointsWide = static_cast<std::int64_t>(std::ceil(std::clamp(usable, 0.0, 1e6)));
    const std::int64_t shownLaps = std::min(std::max<std::int64_t>(laps, 0), pointsWide + 1);
    for (std::int64_t lap = 0; lap < shownLaps; ++lap) {
        const double base = static_cast<double>(lap) * lapLength;
        if (lap >= 1) out.lapMarks.push_back({x(reduced(base)), "L" + std::to_string(lap + 1)});
        for (const auto& segment : segments)
            out.segmentDots.push_back({x(reduced(segment.end + base)), segmentColour(segment.kind)});
    }

    // Each row keeps the spans of its labels. The groups come leading first, right to left along
    // the line, so a row takes a label wherever it overlaps none of that row's labels, not only
    // right of the last one.
    std::array<std::vector<std::pair<double, double>>, labelRows> taken;
    const auto place = [&](double centre, std::string text) -> std::optional<RaceStripLayout::Label> {
        const double half = RaceStripLayout::labelWidth(text) / 2;
        const double from = centre - half, to = centre + half;
        for (int row = 0; row < labelRows; ++row) {
            auto& spans = taken[static_cast<std::size_t>(row)];
            const bool free = std::all_of(spans.begin(), spans.end(), [&](const auto& span) {
                return span.second < from || to < span.first;
            });
            if (free) {
                spans.emplace_back(from, to);
                return RaceStripLayout::Label{centre, row, std::move(text)};
            }
        }
        return std::nullopt;
    };

    for (std::size_t index = 0; index < groups.size(); ++index) {
        const RoadGroup& group = groups[index];
        RaceStripLayout::Group shape;
        shape.tint = groupTint(group);
        const double head = reduced(group.front);
        double tail = head;
        if (!group.riders.empty()) {
            const RiderRow& last = group.riders.back();
            tail = circular ? reduced(last.lapPos) : last.progressKm * 1000;
        }
        const double headX = x(head), tailX = x(tail);
        const std::string count = std::to_string(group.riders.size());

        if (circular && group.riders.size() == 1) {
            shape.tint = NamedColour::cyan;
            shape.loneRider = headX;
        } else if (circular && tailX > headX) {
            const RaceStripLayout::Bar atEnd{tailX - 4, std::max(8.0, out.end - tailX + 4)};
            const RaceStripLayout::Bar atStart{left, std::max(8.0, headX - 6)};
            shape.bars = {atEnd, atStart};
            const auto& wider = atEnd.width > atStart.width ? atEnd : atStart;
            shape.label = place(wider.x + wider.width / 2, count);
        } else {
            const RaceStripLayout::Bar bar{std::min(headX, tailX) - 4,
                                           std::max(8.0, std::fabs(headX - tailX) + 8)};
            shape.bars = {bar};
            std::string text = count;
            if (!circular && index > 0 && group.behind)
                text += " \u00B7 +" + rovancore::Format::clock(group.behindLeaders);
            shape.label = place(bar.x + bar.width / 2, std::move(text));
        }
        out.groups.push_back(std::move(shape));
    }
    return out;
}

} // namespace monitor
