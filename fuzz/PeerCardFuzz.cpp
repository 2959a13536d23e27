// The card reader over untrusted node profiles: what it takes must write back to a body that reads
// as the same card, and its plausibility test and core readings must run.
#include "RovanCore/Multiplayer/Network/GameWireCore.hpp"
#include "RovanWire/JSONWire.hpp"
#include "RovanWire/PeerCard.hpp"

#include <cstdlib>

using namespace rovanwire;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto card = JSONWire::decode<PeerCard>(voveravu::ByteView(data, size));
    if (!card) return 0;
    (void)card->isPlausible();
    (void)card->nodeKind();
    (void)card->isFill();
    (void)rovancore::riderGender(*card);
    (void)rovancore::riderAgeBand(*card);
    const voveravu::Bytes body = JSONWire::encode(*card);
    if (body.empty()) std::abort(); // numbers read from JSON are finite, so they write
    if (JSONWire::decode<PeerCard>(body) != card) std::abort();
    return 0;
}
