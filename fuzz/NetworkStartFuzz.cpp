// The network start list's reader over untrusted bytes: what it takes must write back to a body that
// reads as the same list, and its host checks and validity must run.
#include "RovanCore/Multiplayer/Network/NetworkStart.hpp"
#include "RovanWire/JSONWire.hpp"

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace rovancore;
using rovanwire::JSONWire;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The host check alone, on the raw text.
    (void)NetworkStart::isHostPort(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto list = JSONWire::decode<NetworkStart>(voveravu::ByteView(data, size));
    if (!list) return 0;
    (void)list->isValid(std::vector<std::string>{list->maintainer});
    const voveravu::Bytes body = JSONWire::encode(*list);
    if (body.empty()) std::abort();
    if (JSONWire::decode<NetworkStart>(body) != list) std::abort();
    return 0;
}
