/*
 * Sorts riders by progress and cuts that order wherever a gap is too long, which gives the groups.
 * split does the work on pointers and returns indexes; groups calls it, then moves the riders into
 * place. A group's speed comes from upperMedian, and seconds turns metres into time with the same
 * 5 m/s floor that split uses.
 */
#include "RovanCore/Bots/RaceRead.hpp"

#include <algorithm>
#include <utility>

namespace rovancore {
namespace {

// Below this speed a gap is measured as if riders rode it: a stopped rider behind is not alone.
constexpr double slowest = 5;
// No gap of this many metres or less splits a group, however slow the riders.
constexpr double shortestSplit = 12;

} // namespace

double RaceRead::Group::front() const {
    return riders.empty() ? 0 : riders.front().progress;
}

double RaceRead::Group::back() const {
    return riders.empty() ? 0 : riders.back().progress;
}

double RaceRead::Group::speed() const {
    std::vector<double> speeds;
    speeds.reserve(riders.size());
    for (const Rider& r : riders)
        speeds.push_back(r.speed);
    return upperMedian(speeds);
}

double RaceRead::upperMedian(std::span<double> values) {
    if (values.empty()) return 0;
    // Counting from zero, size / 2 picks the third smallest of four values. Without the return
    // above, an empty span would make middle the end, which must not be read.
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

bool RaceRead::Group::contains(voveravu::ByteView key) const {
    return std::any_of(riders.begin(), riders.end(),
                       [key](const Rider& r) { return std::ranges::equal(r.key, key); });
}

RaceRead::Split RaceRead::split(std::span<const Rider* const> riders, double gap) {
    Split out;
    out.order.resize(riders.size());
    for (std::size_t i = 0; i < riders.size(); ++i)
        out.order[i] = i;
    std::stable_sort(out.order.begin(), out.order.end(),
                     [&](std::size_t a, std::size_t b) { return riders[a]->progress > riders[b]->progress; });
    for (std::size_t i = 0; i < out.order.size(); ++i) {
        const Rider& r = *riders[out.order[i]];
        if (i > 0) {
            const double d = riders[out.order[i - 1]]->progress - r.progress;
            // With a gap of 1.5 s, a rider at 10 m/s may trail by 15 m; at 5 m/s the time part is
            // 7.5 m and the 12 m minimum decides. Only neighbours are compared, so a long chain
            // stays one group.
            const double allowed = std::max(shortestSplit, gap * std::max(slowest, r.speed));
            if (d <= allowed) continue;
        }
        out.starts.push_back(i);
    }
    return out;
}

std::vector<RaceRead::Group> RaceRead::groups(std::vector<Rider> riders, double gap) {
    std::vector<const Rider*> each;
    each.reserve(riders.size());
    for (const Rider& r : riders)
        each.push_back(&r);
    // split reads through pointers into riders, so it must finish before the loop below moves them
    // out. Its order holds each index once, so no rider is moved twice.
    const Split s = split(each, gap);
    std::vector<Group> out(s.groupCount());
    for (std::size_t g = 0; g < out.size(); ++g) {
        out[g].riders.reserve(s.end(g) - s.begin(g));
        for (std::size_t i = s.begin(g); i < s.end(g); ++i)
            out[g].riders.push_back(std::move(riders[s.order[i]]));
    }
    return out;
}

double RaceRead::seconds(double metres, double speed) {
    return metres / std::max(slowest, speed);
}

} // namespace rovancore
