// The ridden-message reader over untrusted record bodies: what it takes writes back to a body that
// reads as the same message, and its plausibility test runs on anything read.
#include "RovanCore/Multiplayer/RiddenMsg.hpp"
#include "RovanWire/JSONWire.hpp"

#include <cstdlib>

using namespace rovancore;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto msg = rovanwire::JSONWire::decode<RiddenMsg>(voveravu::ByteView(data, size));
    if (!msg) return 0;
    (void)msg->isPlausible();
    (void)msg->key();
    const voveravu::Bytes body = rovanwire::JSONWire::encode(*msg);
    if (body.empty()) std::abort(); // numbers read from JSON are finite, so they write
    if (rovanwire::JSONWire::decode<RiddenMsg>(body) != msg) std::abort();
    return 0;
}
