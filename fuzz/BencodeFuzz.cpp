// Decodes untrusted bytes; whatever decodes must encode canonically and decode to the same value.
#include "VoverAvu/Discovery/Bencode.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto value = voveravu::Bencode::decode(voveravu::ByteView(data, size));
    if (!value) return 0;
    const auto bytes = voveravu::Bencode::encode(*value);
    auto again = voveravu::Bencode::decode(bytes);
    if (!again || !(*again == *value)) std::abort();
    if (voveravu::Bencode::encode(*again) != bytes) std::abort();
    return 0;
}
