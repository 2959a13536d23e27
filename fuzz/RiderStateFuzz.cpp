// The rider-state reader over untrusted presence payloads: what it takes must be the first 39 or 43
// bytes exactly as it re-encodes them, with finite floats in range.
#include "RovanWire/RiderState.hpp"

#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace rovanwire;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const voveravu::ByteView in(data, size);
    const auto state = RiderState::fromBytes(in);
    if (!state) return 0;
    if (size < RiderState::size) std::abort();
    if (state->sentAt.has_value() != (size >= RiderState::stampedSize)) std::abort();
    const voveravu::Bytes again = state->encoded();
    if (again.size() > size || std::memcmp(again.data(), data, again.size()) != 0) std::abort();
    if (!std::isfinite(state->s) || !std::isfinite(state->progress) || !std::isfinite(state->speed) ||
        !std::isfinite(state->raceTime))
        std::abort();
    if (RiderState::fromBytes(again) != state) std::abort();
    (void)state->laneIndex();
    if (state->sentAt) (void)RiderState::age(*state->sentAt, state->raceTime * 1000.0);
    return 0;
}
