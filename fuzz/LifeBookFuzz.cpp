// Reads untrusted bytes as life.json. Nothing may crash and the only failure is a MapDecodeError
// with a message; a book that reads keeps the reader's promises (model references, at most 512
// movers, flocks and timelines, a count above 1 only on a path, 2 to 4,000 points or a followed
// path, 1 to 64 tints), every grazing thing's pose, at fixed times and at one whose bits are a hash
// of the input (NaN and infinities included), stays inside its circle, and every timeline keeps
// its rules (places, 1 to 16 parts riding only on earlier ones, keys in order within the period,
// spans, moments, at most 8 effects) with a part's lift never outside its keys' lifts. The check
// never throws, and gives a book exactly when the reader does.
#include "RovanCore/Models/LifeBook.hpp"

#include "RovanCore/Models/MapProps.hpp"
#include "RovanJSON/JSON.hpp"

#include "VoverAvu/Support/Bytes.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numbers>
#include <span>
#include <variant>

using namespace rovancore;

namespace {

void checkMover(const LifeBook::Mover& mover) {
    if (!MapProps::validRef(mover.model) || mover.count < 1 || mover.count > 64 || mover.tints.size() > 64)
        std::abort();
    if (const auto* path = std::get_if<LifeBook::Path>(&mover.motion)) {
        const std::size_t points = path->points.size();
        if (!((points >= 2 && points <= LifeBook::maxPoints) || (points == 0 && !path->follow.empty())))
            std::abort();
        if (!path->speed && !path->period) std::abort();
    } else if (mover.count != 1) {
        std::abort();
    }
}

void checkGraze(const LifeBook::Graze& graze, std::span<const std::uint8_t> data) {
    // Any bit pattern as a time: a hash of the input.
    std::uint64_t hash = data.size();
    for (const std::uint8_t byte : data)
        hash = voveravu::SplitMix64::mix(hash ^ byte);
    double any = 0;
    std::memcpy(&any, &hash, sizeof any);
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double times[] = {any, 0, 1e6, -1e6, inf, -inf, std::numeric_limits<double>::quiet_NaN(), 1e300};
    for (const double t : times)
        for (const std::uint64_t seed : {std::uint64_t{0}, std::uint64_t{data.size()}}) {
            const LifeBook::Graze::Pose pose = graze.pose(t, seed);
            if (!(std::hypot(pose.x, pose.z) <= graze.radius * (1 + 1e-9)) || !std::isfinite(pose.yaw) ||
                !(pose.dip >= 0 && pose.dip <= graze.dip * std::numbers::pi / 180 * (1 + 1e-9)))
                std::abort();
        }
}

void checkTimeline(const LifeBook::Timeline& timeline, double any) {
    using Timeline = LifeBook::Timeline;
    if (!MapProps::validRef(timeline.model) || timeline.places.empty() || timeline.parts.empty() ||
        timeline.parts.size() > 16 || timeline.effects.size() > 8 || timeline.moments.size() > 32 ||
        !(timeline.period >= 1 && timeline.period <= 1'000'000))
        std::abort();
    if (!timeline.placeOn(timeline.places.front().routes.empty() ? "any"
                                                                 : timeline.places.front().routes.front()))
        std::abort();
    for (std::size_t j = 0; j < timeline.parts.size(); ++j) {
        const Timeline::Part& part = timeline.parts[j];
        if (part.with &&
            std::none_of(timeline.parts.begin(), timeline.parts.begin() + static_cast<std::ptrdiff_t>(j),
                         [&](const Timeline::Part& before) { return before.part == *part.with; }))
            std::abort();
        double low = 0;
        double high = 0;
        for (std::size_t k = 0; k < part.keys.size(); ++k) {
            const Timeline::Key& key = part.keys[k];
            if (!(key.at >= 0 && key.at <= timeline.period) || (k && part.keys[k - 1].at > key.at))
                std::abort();
            low = k ? std::min(low, key.lift) : key.lift;
            high = k ? std::max(high, key.lift) : key.lift;
        }
        for (const LifeBook::Vec2& span : part.shown)
            if (!(span[0] >= 0 && span[0] < span[1] && span[1] <= timeline.period)) std::abort();
        for (const double t : {any, 0.0, timeline.period / 3, timeline.period, -1.0}) {
            const double lift = Timeline::lift(part.keys, t);
            // The eases keep g within 0–1, so the lift stays between its keys' (a rounding aside).
            if (!(lift >= low - 1e-6 && lift <= high + 1e-6)) std::abort();
            Timeline::within(part.shown, t);
        }
    }
    for (const auto& [name, at] : timeline.moments)
        if (!(at >= 0 && at <= timeline.period)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    bool read = false;
    try {
        const LifeBook book = LifeBook::read(bytes);
        if (book.movers.size() + book.flocks.size() + book.timelines.size() > LifeBook::maxMovers)
            std::abort();
        for (const LifeBook::Mover& mover : book.movers)
            checkMover(mover);
        for (const LifeBook::Moving& thing : book.moving) {
            if (!MapProps::validRef(thing.model)) std::abort();
            if (const auto* graze = std::get_if<LifeBook::Graze>(&thing.way)) checkGraze(*graze, bytes);
        }
        double any = 0;
        std::memcpy(&any, data + size / 2, std::min(sizeof any, size - size / 2));
        for (const LifeBook::Timeline& timeline : book.timelines)
            checkTimeline(timeline, any);
        read = true;
    } catch (const MapDecodeError& error) {
        if (error.message.empty()) std::abort();
    }
    const LifeBook::Checked checked = LifeBook::check(bytes, {"boat"}, {"coast"});
    if (checked.book.has_value() != read || (!read && checked.issues.size() != 1)) std::abort();
    return 0;
}
