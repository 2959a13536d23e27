// The grazing pose. Every choice of walk k comes from a stateless hash of the seed, k and a stream,
// so the pose at any time costs a few hashes, whatever walks came before; the same settings, time
// and seed give the same bits wherever sin, cos, atan2 and sqrt agree.
#include "RovanCore/Models/LifeBook.hpp"

#include "VoverAvu/Support/Bytes.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rovancore {

namespace {

using Graze = LifeBook::Graze;

// The streams of u(k, j).
enum Stream : std::uint64_t { distance = 1, direction = 2, delay = 3, lookUp = 4 };

// A number in [0, 1) for walk k and a stream. k enters as its two's-complement pattern and every
// sum and product wraps modulo 2^64, which only unsigned arithmetic does without undefined
// behaviour.
double u(std::uint64_t seed, std::int64_t k, Stream j) {
    const std::uint64_t z = seed + static_cast<std::uint64_t>(k) * voveravu::SplitMix64::increment +
                            static_cast<std::uint64_t>(j) * 0xD1B54A32D192ED03ULL;
    return static_cast<double>(voveravu::SplitMix64::mix(z) >> 11) * 0x1p-53;
}

// A smoothstep: 0 up to x = 0, 1 from x = 1.
double ease(double x) {
    if (x <= 0) return 0;
    const double y = std::min(x, 1.0);
    return (3 - 2 * y) * y * y;
}

// The waiting that the pause's spread adds to a cycle, and the cycle, the time from one walk's
// earliest start to the next's.
double slack(const Graze& graze) {
    const double f = (graze.pause.most - graze.pause.least - graze.longestWalk()) / 2;
    return f >= 0 ? f : 0;
}

double cycle(const Graze& graze) {
    return graze.pause.least + graze.longestWalk() + slack(graze);
}

// Heading 0 faces -z.
double heading(double x, double z) {
    return std::atan2(-x, -z);
}

} // namespace

double LifeBook::Graze::longestWalk() const {
    return 2 * radius / pace + std::numbers::pi / 2;
}

LifeBook::Vec2 LifeBook::Graze::spot(std::uint64_t seed, std::int64_t k) const {
    const double d = std::sqrt(u(seed, k, distance)) * radius;
    const double theta = u(seed, k, direction) * 2 * std::numbers::pi;
    return {d * std::cos(theta), d * std::sin(theta)};
}

double LifeBook::Graze::start(std::uint64_t seed, std::int64_t k) const {
    return static_cast<double>(k) * cycle(*this) + u(seed, k, delay) * slack(*this);
}

LifeBook::Graze::Pose LifeBook::Graze::pose(double t, std::uint64_t seed) const {
    const double c = cycle(*this);
    const double walk = std::floor(t / c);
    // A time that is not finite, or one whose walk number (with the two walks before it) leaves
    // 64 bits, has no walk: converting it would be undefined. Such an animal stands at home.
    constexpr double limit = 0x1p63;
    if (!(walk > -limit && walk < limit)) return {};
    std::int64_t k = static_cast<std::int64_t>(walk);
    double begun = start(seed, k);
    if (begun > t) {
        --k;
        begun = start(seed, k);
    }

    const Vec2 p0 = spot(seed, k);
    const Vec2 p1 = spot(seed, k - 1);
    const Vec2 p2 = spot(seed, k - 2);
    const double ox = p0[0] - p1[0], oz = p0[1] - p1[1];
    const double mx = p1[0] - p2[0], mz = p1[1] - p2[1];
    const double length = std::sqrt(ox * ox + oz * oz);
    const double h0 = mx * mx + mz * mz > 0.000001 ? heading(mx, mz) : 0;
    const double h1 = length > 0.001 ? heading(ox, oz) : h0;
    const double turn = std::atan2(std::sin(h1 - h0), std::cos(h1 - h0));
    const double turning = std::fabs(turn) / turnRate;
    const double walking = length / pace;

    const double tau = t - begun;
    if (tau < turning) return {p1[0], p1[1], h0 + turn * ease(tau / turning), 0, true};
    if (tau < turning + walking) {
        const double share = ease((tau - turning) / walking);
        return {p1[0] + ox * share, p1[1] + oz * share, h1, 0, true};
    }
    // Standing: the head goes down after arrival and comes up before the next walk, and once in
    // the middle of a long stand.
    const double stand = start(seed, k + 1) - begun - turning - walking;
    const double since = tau - turning - walking;
    double down = ease((since - 0.3) / 0.6) * ease((stand - since - 0.3) / 0.6);
    if (stand > 8) {
        const double mu = (u(seed, k, lookUp) * 0.3 + 0.35) * stand;
        const double up = ease((since - (mu - 0.9)) / 0.4) * ease(((mu + 0.9) - since) / 0.4);
        down *= 1 - up;
    }
    return {p0[0], p0[1], h1, down * dip * std::numbers::pi / 180, false};
}

} // namespace rovancore
