#include "RovanWire/RiderState.hpp"

#include "VoverAvu/Support/Numeric.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace rovanwire {

namespace {

using voveravu::appendBE;
using voveravu::ByteView;
using voveravu::readBE;

namespace at {
constexpr std::ptrdiff_t seq = 0, map = 4, mode = 5, race = 6, lap = 14, line = 16, s = 17, progress = 21,
                         speed = 25, power = 29, cadence = 31, lane = 32, flags = 33, matches = 34,
                         raceTime = 35, sentAt = 39;
} // namespace at

constexpr std::uint8_t readyBit = 0x80;
constexpr std::uint8_t modeBits = 0x7F;

void appendFloat(voveravu::Bytes& out, float value) {
    appendBE(out, std::bit_cast<std::uint32_t>(value));
}

float readFloat(ByteView data, std::ptrdiff_t offset) {
    return std::bit_cast<float>(readBE<std::uint32_t>(data, offset));
}

// NaN fails every comparison, so each test refuses it as well as the infinities.
bool withinMagnitude(float value, float bound) {
    return value > -bound && value < bound;
}

} // namespace

voveravu::Bytes RiderState::encoded() const {
    voveravu::Bytes out;
    out.reserve(sentAt ? stampedSize : size);
    appendBE(out, seq);
    out.push_back(map);
    out.push_back(static_cast<std::uint8_t>((mode & modeBits) | (ready ? readyBit : 0)));
    appendBE(out, race);
    appendBE(out, lap);
    appendBE(out, line);
    appendFloat(out, s);
    appendFloat(out, progress);
    appendFloat(out, speed);
    appendBE(out, power);
    out.push_back(cadence);
    appendBE(out, lane);
    out.push_back(flags.rawValue);
    out.push_back(matches);
    appendFloat(out, raceTime);
    if (sentAt) appendBE(out, *sentAt);
    return out;
}

std::optional<RiderState> RiderState::fromBytes(ByteView data) {
    if (data.size() < size) return std::nullopt;
    RiderState state;
    state.s = readFloat(data, at::s);
    state.progress = readFloat(data, at::progress);
    state.speed = readFloat(data, at::speed);
    state.raceTime = readFloat(data, at::raceTime);
    if (!withinMagnitude(state.s, 1e8f) || !withinMagnitude(state.progress, 1e8f) ||
        !(state.speed > -1.0f && state.speed < 200.0f) || !withinMagnitude(state.raceTime, 1e7f))
        return std::nullopt;
    state.seq = readBE<std::uint32_t>(data, at::seq);
    state.map = data[at::map];
    state.mode = data[at::mode] & modeBits;
    state.ready = (data[at::mode] & readyBit) != 0;
    state.race = readBE<std::uint64_t>(data, at::race);
    state.lap = readBE<std::uint16_t>(data, at::lap);
    state.line = readBE<std::int8_t>(data, at::line);
    state.power = readBE<std::uint16_t>(data, at::power);
    state.cadence = data[at::cadence];
    state.lane = readBE<std::int8_t>(data, at::lane);
    state.flags.rawValue = data[at::flags];
    state.matches = data[at::matches];
    if (data.size() >= stampedSize) state.sentAt = readBE<std::uint32_t>(data, at::sentAt);
    return state;
}

void RiderState::setAcross(float metres) {
    // Scaled in single precision, as the lane is read back: 0.35 gives 3.5 and so lane 4.
    lane = voveravu::rounded<std::int8_t>(static_cast<double>(metres * 10.0f));
}

int RiderState::laneIndex() const {
    const float lanes = static_cast<float>(lane) / 10.0f / laneWidth;
    return std::clamp(static_cast<int>(std::round(lanes)), -2, 2);
}

std::uint32_t RiderState::stamp(double seconds) {
    const double milliseconds = std::round(seconds * 1000);
    if (!std::isfinite(milliseconds) || std::fabs(milliseconds) >= 9e18) return 0;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(milliseconds)));
}

std::optional<double> RiderState::age(std::uint32_t sentAt, double now) {
    const auto d = static_cast<std::int32_t>(stamp(now) - sentAt);
    if (d < -150 || d > 5000) return std::nullopt;
    return d > 0 ? d / 1000.0 : 0.0;
}

} // namespace rovanwire
