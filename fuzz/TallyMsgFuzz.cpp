// The tally reader over untrusted record bodies: what it takes must encode to a body that reads as
// the same message and is signable; the subject and day-name readers must give back their text.
#include "RovanCore/Multiplayer/LedgerDay.hpp"
#include "RovanCore/Multiplayer/TallyMsg.hpp"

#include <cstdlib>
#include <string_view>

using namespace rovancore;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const voveravu::ByteView in(data, size);
    if (const auto msg = TallyMsg::read(in)) {
        const voveravu::Bytes body = msg->encoded();
        // A re-encoding can grow past the body limit (an integer written 1e3 comes back as 1000).
        if (body.size() <= TallyMsg::maxBody) {
            if (TallyMsg::read(body) != msg) std::abort();
            if (msg->body() != body) std::abort();
        }
        if (TallySubject::parse(msg->subject().description()) != msg->subject()) std::abort();
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto subject = TallySubject::parse(text))
        if (subject->description() != text) std::abort();
    if (const auto day = LedgerDay::parse(text))
        if (LedgerDay::name(*day) != text) std::abort();
    return 0;
}
