// Record subjects over untrusted record bodies: the first byte is the topic, the rest the body. A
// subject is 1 to 256 bytes, none comes from a body over 1024 bytes, and the network policy gives
// either none or the same subject.
#include "RovanWire/LedgerWire.hpp"

#include <cstdlib>

using namespace rovanwire;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const auto policy = LedgerWire::networkPolicy({});
    static const voveravu::Bytes writer(32, 0x42);
    const std::uint8_t topic = data[0];
    const voveravu::ByteView body(data + 1, size - 1);
    const auto subject = LedgerWire::subject(topic, body);
    if (subject && (subject->empty() || subject->size() > LedgerWire::maxSubject)) std::abort();
    if (subject && body.size() > LedgerWire::maxBody) std::abort();
    const auto kept = policy.subject(topic, body, writer);
    if (kept && kept != subject) std::abort();
    return 0;
}
