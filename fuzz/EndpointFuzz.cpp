// Feeds the input to every endpoint reader (text, compact, tagged): nothing may crash, and whatever
// reads back must survive a round trip through every form we write.
#include "VoverAvu/Addressing/NAT64.hpp"

#include <cstdlib>

using namespace voveravu;

namespace {

void checkRoundTrips(const Endpoint& e) {
    if (Endpoint::fromText(e.description()) != e) std::abort();
    if (Endpoint::fromCompact(e.compact()) != e) std::abort();
    ByteWriter w;
    e.write(w);
    ByteReader r(w.data());
    if (Endpoint::fromReader(r) != e || !r.isAtEnd()) std::abort();
    if (e.isGlobal() && (!e.isUsable() || e.isPrivate())) std::abort();
    if (e.isLoopback() && !e.isPrivate()) std::abort();
    if (e.isV4()) {
        const auto via = NAT64Prefix::wellKnown.synthesize(e);
        if (!via || NAT64Prefix::wellKnown.extract(*via) != e) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView input(data, size);

    if (const auto e = Endpoint::fromText(asText(input))) {
        checkRoundTrips(*e);
        // The text we write for it is the text we read, unless the input took a liberty we allow
        // (a mapped address in brackets, a doubled colon, leading zeros, IPv6 spelt differently).
        const auto again = e->description();
        if (Endpoint::fromText(again) != e) std::abort();
    }

    if (const auto e = Endpoint::fromCompact(input)) {
        checkRoundTrips(*e);
        const auto out = e->compact();
        if (size == 6 && !std::equal(out.begin(), out.end(), input.begin(), input.end())) std::abort();
    }

    ByteReader reader(input);
    while (!reader.isAtEnd()) {
        const auto before = reader.remaining();
        const auto e = Endpoint::fromReader(reader);
        if (!e) break;
        checkRoundTrips(*e);
        if (reader.remaining() >= before) std::abort();
    }

    if (size >= 16) {
        if (const auto answer = Endpoint::fromBytes(input.first(16), 0))
            if (const auto prefix = NAT64Prefix::fromAnswer(*answer))
                if (prefix->synthesize(Endpoint::fromV4(0xC00000AA, 0)) !=
                        Endpoint(answer->high, answer->low, 0) &&
                    prefix->synthesize(Endpoint::fromV4(0xC00000AB, 0)) !=
                        Endpoint(answer->high, answer->low, 0))
                    std::abort();
    }
    return 0;
}
