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
    if (riders.empty()) return 0;
    std::vector<double> speeds;
    speeds.reserve(riders.size());
    for (const Rider& r : riders)
        speeds.push_back(r.speed);
    const auto middle = speeds.begin() + static_cast<std::ptrdiff_t>(speeds.size() / 2);
    std::nth_element(speeds.begin(), middle, speeds.end());
    return *middle;
}

bool RaceRead::Group::contains(voveravu::ByteView key) const {
    return std::any_of(riders.begin(), riders.end(),
                       [key](const Rider& r) { return std::ranges::equal(r.key, key); });
}

std::vector<RaceRead::Group> RaceRead::groups(std::vector<Rider> riders, double gap) {
    std::stable_sort(riders.begin(), riders.end(),
                     [](const Rider& a, const Rider& b) { return a.progress > b.progress; });
    std::vector<Group> out;
    Group current;
    for (Rider& r : riders) {
        if (!current.riders.empty()) {
            const double d = current.riders.back().progress - r.progress;
            const double allowed = std::max(shortestSplit, gap * std::max(slowest, r.speed));
            if (d > allowed) out.push_back(std::exchange(current, {}));
        }
        current.riders.push_back(std::move(r));
    }
    if (!current.riders.empty()) out.push_back(std::move(current));
    return out;
}

double RaceRead::seconds(double metres, double speed) {
    return metres / std::max(slowest, speed);
}

} // namespace rovancore
