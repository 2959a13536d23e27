/*
 * Packs a rider's state into a fixed big-endian layout, reads it back with range checks, and turns
 * wall-clock times into wrapping millisecond stamps and ages. Writing and reading go through one
 * table of offsets, so a change to a field's place or width must keep both directions and the two
 * payload sizes in step. The length is tested once before any load; the load and store helpers
 * check nothing themselves. Stamps made by stamp() are meant to be judged by age(), which depends
 * on their 32-bit wraparound.
 */
#include "RovanWire/RiderState.hpp"

#include "VoverAvu/Support/Numeric.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace rovanwire {

namespace {

namespace at {
// Each offset is the previous one plus that field's width, with no padding: race starts at 6 and
// takes 8 bytes, so lap is at 14. The last, 39, equals the unstamped size.
constexpr std::size_t seq = 0, map = 4, mode = 5, race = 6, lap = 14, line = 16, s = 17, progress = 21,
                      speed = 25, power = 29, cadence = 31, lane = 32, flags = 33, matches = 34,
                      raceTime = 35, sentAt = 39;
} // namespace at

constexpr std::uint8_t readyBit = 0x80;
constexpr std::uint8_t modeBits = 0x7F;

// Big-endian loads and stores at fixed offsets of a buffer whose length was checked once: one
// unaligned load or store and a byte swap each.
template <class U> U swapped(U value) {
    if constexpr (std::endian::native == std::endian::big || sizeof(U) == 1)
        return value;
    else if constexpr (sizeof(U) == 2)
        return __builtin_bswap16(value);
    else if constexpr (sizeof(U) == 4)
        return __builtin_bswap32(value);
    else
        return __builtin_bswap64(value);
}

template <class T> T load(const std::uint8_t* p) {
    // Works on the unsigned twin so the byte swap never meets a sign; the final cast restores it,
    // so an i8 byte of 0xFF loads as -1. The memcpy is needed because fields such as the float at
    // 17 are not aligned.
    std::make_unsigned_t<T> value;
    std::memcpy(&value, p, sizeof value);
    return static_cast<T>(swapped(value));
}

template <class T> void store(std::uint8_t* p, T value) {
    const auto v = swapped(static_cast<std::make_unsigned_t<T>>(value));
    std::memcpy(p, &v, sizeof v);
}

float loadFloat(const std::uint8_t* p) {
    return std::bit_cast<float>(load<std::uint32_t>(p));
}

void storeFloat(std::uint8_t* p, float value) {
    store(p, std::bit_cast<std::uint32_t>(value));
}

// NaN fails every comparison, so each test refuses it as well as the infinities.
bool withinMagnitude(float value, float bound) {
    return value > -bound && value < bound;
}

} // namespace

voveravu::Bytes RiderState::encoded() const {
    // The optional's presence is tested, not its value, so a stamp of 0 still makes a 43-byte
    // payload.
    voveravu::Bytes out(sentAt ? stampedSize : size);
    std::uint8_t* p = out.data();
    store(p + at::seq, seq);
    p[at::map] = map;
    // Masking keeps a large mode from setting the ready bit: mode 5 with ready gives 0x85, while
    // mode 0x85 without ready travels as 5.
    p[at::mode] = static_cast<std::uint8_t>((mode & modeBits) | (ready ? readyBit : 0));
    store(p + at::race, race);
    store(p + at::lap, lap);
    store(p + at::line, line);
    storeFloat(p + at::s, s);
    storeFloat(p + at::progress, progress);
    storeFloat(p + at::speed, speed);
    store(p + at::power, power);
    p[at::cadence] = cadence;
    store(p + at::lane, lane);
    p[at::flags] = flags.rawValue;
    p[at::matches] = matches;
    storeFloat(p + at::raceTime, raceTime);
    if (sentAt) store(p + at::sentAt, *sentAt);
    return out;
}

std::optional<RiderState> RiderState::fromBytes(voveravu::ByteView data) {
    // This covers every load up to raceTime's last byte at 38. A payload of 40 to 42 bytes is
    // accepted too, but reads as having no stamp.
    if (data.size() < size) return std::nullopt;
    const std::uint8_t* p = data.data();
    const float s = loadFloat(p + at::s);
    const float progress = loadFloat(p + at::progress);
    const float speed = loadFloat(p + at::speed);
    const float raceTime = loadFloat(p + at::raceTime);
    if (!withinMagnitude(s, positionLimit) || !withinMagnitude(progress, positionLimit) ||
        !(speed > -1.0f && speed < 200.0f) || !withinMagnitude(raceTime, raceTimeLimit))
        return std::nullopt;
    // One aggregate, built straight into the result: assigned field by field, the state was staged
    // on the stack and copied out, which cost more than the whole read.
    const std::uint8_t modeByte = p[at::mode];
    return RiderState{
        .seq = load<std::uint32_t>(p + at::seq),
        .map = p[at::map],
        .mode = static_cast<std::uint8_t>(modeByte & modeBits),
        .ready = (modeByte & readyBit) != 0,
        .race = load<std::uint64_t>(p + at::race),
        .lap = load<std::uint16_t>(p + at::lap),
        .line = load<std::int8_t>(p + at::line),
        .s = s,
        .progress = progress,
        .speed = speed,
        .power = load<std::uint16_t>(p + at::power),
        .cadence = p[at::cadence],
        .lane = load<std::int8_t>(p + at::lane),
        .flags = Flags{p[at::flags]},
        .matches = p[at::matches],
        .raceTime = raceTime,
        .sentAt =
            data.size() >= stampedSize ? std::optional(load<std::uint32_t>(p + at::sentAt)) : std::nullopt,
    };
}

void RiderState::setAcross(float metres) {
    // Scaled in single precision, as the lane is read back: 0.35 gives 3.5 and so lane 4.
    lane = voveravu::rounded<std::int8_t>(static_cast<double>(metres * 10.0f));
}

int RiderState::laneIndex() const {
    // Rounds to the nearest lane centre, then clamps: lane 20 is 2.0 m, 1.25 lanes, so 1; lane 127
    // is nearly 8 lanes and is held to 2.
    const float lanes = static_cast<float>(lane) / 10.0f / laneWidth;
    return std::clamp(static_cast<int>(std::round(lanes)), -2, 2);
}

std::uint32_t RiderState::stamp(double seconds) {
    const double milliseconds = std::round(seconds * 1000);
    // Converting a double outside the 64-bit range to an integer is undefined, so such values must
    // leave before the cast below.
    if (!std::isfinite(milliseconds) || std::fabs(milliseconds) >= 9e18) return 0;
    // Passing through the signed type lets times before the epoch wrap too: -1 ms becomes
    // 4294967295.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(milliseconds)));
}

std::optional<double> RiderState::age(std::uint32_t sentAt, double now) {
    // Unsigned subtraction followed by the signed cast gives the short way round the wrap: a stamp
    // of 4294967196 judged at 100 gives 200 ms.
    const auto d = static_cast<std::int32_t>(stamp(now) - sentAt);
    if (d < -150 || d > 5000) return std::nullopt;
    // A stamp up to 150 ms ahead counts as just sent, so callers never get a negative age.
    return d > 0 ? d / 1000.0 : 0.0;
}

} // namespace rovanwire
