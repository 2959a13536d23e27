// Imports an identity file and checks signatures and link codes on bytes from the input: nothing
// may crash, an accepted file exports back to the same bytes, and forged input never verifies.
#include "VoverAvu/Crypto/Identity.hpp"
#include "VoverAvu/Crypto/LinkSecret.hpp"

#include <algorithm>
#include <cstdlib>

using namespace voveravu;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView input(data, size);

    if (auto id = Identity::fromExported(input)) {
        const auto out = id->exported();
        if (!std::equal(out.begin(), out.end(), input.begin(), input.end())) std::abort();
    } else if (size == Identity::exportedSize) {
        std::abort();
    }

    // Signature, key and message cut from the input: a random signature must not pass.
    if (size >= 96) {
        if (Identity::verify(input.first(64), input.subspan(96), input.subspan(64, 32))) std::abort();
    }

    // A fixed link secret, and a code and frame from the input.
    static const LinkSecret secret = [] {
        const auto a = ExchangeKey::fromRaw(Bytes(32, 1)).value(),
                   b = ExchangeKey::fromRaw(Bytes(32, 2)).value();
        return LinkSecret::fromExchange(LinkExchange{a}, b.publicKey(), Bytes{1}, Bytes{2}).value();
    }();
    if (size >= LinkSecret::codeSize) {
        if (secret.verify(input.first(LinkSecret::codeSize), input.subspan(LinkSecret::codeSize)))
            std::abort();
    }
    // The exchange key from the input: any result must be usable on both sides.
    if (size >= 32) {
        const auto mine = ExchangeKey::fromRaw(Bytes(32, 3)).value();
        if (auto s = LinkSecret::fromExchange(LinkExchange{mine}, input.first(32), Bytes{1}, Bytes{2})) {
            if (s->outbound) std::abort();
        }
    }
    return 0;
}
