// The readers of the ratings folder and the moderation book over untrusted bytes: "book.json",
// "witness.json" and the moderation book's JSON (the first byte picks which). Whatever one reads
// writes back to bytes that read as the same value.
#include "RovanCore/Multiplayer/ModerationBook.hpp"
#include "RovanCore/Multiplayer/RatingBook.hpp"
#include "RovanCore/Multiplayer/RatingWitness.hpp"

#include <cstdlib>

using namespace rovancore;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const voveravu::ByteView rest(data + 1, size - 1);
    try {
        switch (data[0] % 3) {
        case 0: {
            const RatingBookLimits limits{.maxEntries = 50, .workBits = 0, .workers = 1};
            const RatingBook book = RatingBook::decode(rest, limits);
            if (!(RatingBook::decode(book.encoded(), limits) == book)) std::abort();
            break;
        }
        case 1: {
            const RatingWitness witness = RatingWitness::decode(rest);
            if (!(RatingWitness::decode(witness.encoded()) == witness)) std::abort();
            break;
        }
        default: {
            const ModerationBook book = ModerationBook::fromJSON(JSONValue::parse(rest));
            if (!(ModerationBook::fromJSON(JSONValue::parse(book.toJSON().compactString())) == book))
                std::abort();
            break;
        }
        }
    } catch (const JSONError&) {
    }
    return 0;
}
