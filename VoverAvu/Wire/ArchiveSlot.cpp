/*
 * Derives archive slots by hashing, converts them to and from bytes, steps through them in order
 * and hashes them for tables with a random seed.
 */
#include "VoverAvu/Wire/ArchiveSlot.hpp"

#include "VoverAvu/Crypto/Primitives.hpp"

#include <string_view>

namespace voveravu {

namespace {

constexpr char slotLabel[] = "rovan-slot";

// Drawn once, on first use; a seed that changed later would make entries already in a table
// unfindable.
std::uint64_t hashSeed() {
    static const std::uint64_t seed = randomU64();
    return seed;
}

} // namespace

// The label goes in without its terminating NUL. Changing the label or the order of the updates
// would move records to other slots.
ArchiveSlot ArchiveSlot::derive(ByteView writer, std::uint8_t topic, ByteView subject) {
    Sha256 h;
    h.update(view(std::string_view(slotLabel, sizeof slotLabel - 1)));
    h.update(writer);
    const std::uint8_t t[1] = {topic};
    h.update(t);
    h.update(subject);
    const Digest32 d = h.finish();
    return {readBE<std::uint64_t>(d, 0), readBE<std::uint64_t>(d, 8)};
}

std::optional<ArchiveSlot> ArchiveSlot::fromData(ByteView data) {
    if (data.size() != size) return std::nullopt;
    return ArchiveSlot{readBE<std::uint64_t>(data, 0), readBE<std::uint64_t>(data, 8)};
}

Bytes ArchiveSlot::data() const {
    Bytes out;
    out.reserve(size);
    appendBE(out, hi);
    appendBE(out, lo);
    return out;
}

// Carries from lo into hi: {5, 2^64 - 1} is followed by {6, 0}.
std::optional<ArchiveSlot> ArchiveSlot::next() const {
    if (lo != ~std::uint64_t{0}) return ArchiveSlot{hi, lo + 1};
    if (hi != ~std::uint64_t{0}) return ArchiveSlot{hi + 1, 0};
    return std::nullopt;
}

std::string ArchiveSlot::description() const {
    const Bytes d = data();
    return hex(d);
}

std::size_t ArchiveSlot::Hash::operator()(const ArchiveSlot& s) const noexcept {
    return static_cast<std::size_t>(SplitMix64::mix(SplitMix64::mix(s.hi ^ hashSeed()) ^ s.lo));
}

} // namespace voveravu
