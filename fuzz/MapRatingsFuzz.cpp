// The rating reader over untrusted gossip bodies: what it takes writes back to a body that reads
// as the same rating, and the plausibility and qualifying tests run on anything read.
#include "RovanCore/Multiplayer/MapRatings.hpp"
#include "RovanWire/JSONWire.hpp"

#include <cstdlib>

using namespace rovancore;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto msg = rovanwire::JSONWire::decode<RatingMsg>(voveravu::ByteView(data, size));
    if (!msg) return 0;
    (void)msg->isPlausible();
    (void)msg->proof.qualifies();
    const voveravu::Bytes body = rovanwire::JSONWire::encode(*msg);
    if (body.empty()) std::abort();
    if (rovanwire::JSONWire::decode<RatingMsg>(body) != msg) std::abort();
    return 0;
}
