// The hide-list reader over untrusted gossip bodies: what it takes must write back to a body that
// reads as the same list; its signed texts, checks and hidden maps must run, and a list with a
// field that could be re-split is never valid.
#include "RovanCore/Multiplayer/Network/GameWireCore.hpp"
#include "RovanWire/HideList.hpp"
#include "RovanWire/JSONWire.hpp"

#include <cstdlib>
#include <string>
#include <vector>

using namespace rovanwire;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto list = JSONWire::decode<HideList>(voveravu::ByteView(data, size));
    if (!list) return 0;
    (void)list->isPlausible();
    (void)list->signedBytes();
    const std::vector<std::string> trusted{list->maintainer};
    if (list->isValid(trusted) && list->hasSplittableField()) std::abort();
    (void)rovancore::hiddenMaps(*list);
    const voveravu::Bytes body = JSONWire::encode(*list);
    if (body.empty()) std::abort();
    if (JSONWire::decode<HideList>(body) != list) std::abort();
    return 0;
}
