// Reads untrusted bytes as life.json. Nothing may crash and the only failure is a MapDecodeError
// with a message; a book that reads keeps the reader's promises (model references, at most 512
// movers, flocks and timelines, a count above 1 only on a path, 2 to 4,000 points or a followed
// path, 1 to 64 tints), and every grazing thing's pose, at fixed times and at one whose bits are a
// hash of the input (NaN and infinities included), stays inside its circle.
#include "RovanCore/Models/LifeBook.hpp"

#include "RovanCore/Maps/MapJSON.hpp"
#include "RovanCore/Models/MapProps.hpp"

#include "VoverAvu/Support/Bytes.hpp"

#include <cmath>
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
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
    } catch (const MapDecodeError& error) {
        if (error.message.empty()) std::abort();
    }
    return 0;
}
