#include "VoverAvu/Crypto/LinkSecret.hpp"

#include <algorithm>
#include <string_view>

namespace voveravu {

namespace {

// Fixed on every node of the network; changing it splits the network.
constexpr std::string_view linkKeySalt = "VoverAvuLink";
static_assert(linkKeySalt.size() == 12);

// Byte order of node IDs: unsigned bytes, the first difference deciding, a proper prefix lower.
bool isLower(ByteView a, ByteView b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

} // namespace

std::optional<LinkSecret> LinkSecret::fromExchange(const LinkExchange& mine, ByteView theirExchange,
                                                   ByteView myID, ByteView theirID) {
    auto shared = mine.privateKey.agree(theirExchange);
    if (!shared) return std::nullopt;
    const bool lower = isLower(myID, theirID);
    const ByteView myExchange = mine.publicKey();
    // Both sides write the IDs and exchange keys lower node first, so they derive the same key.
    ByteWriter info(myID.size() + theirID.size() + myExchange.size() + theirExchange.size());
    info.bytes(lower ? myID : theirID);
    info.bytes(lower ? theirID : myID);
    info.bytes(lower ? myExchange : theirExchange);
    info.bytes(lower ? theirExchange : myExchange);
    auto derived = hkdfSha256(*shared, view(linkKeySalt), info.data(), 32);
    wipe(*shared);
    if (!derived) return std::nullopt;
    Key32 key{};
    std::copy(derived->begin(), derived->end(), key.begin());
    wipe(*derived);
    LinkSecret secret = keyed(key, !lower);
    wipe(key);
    return secret;
}

LinkSecret LinkSecret::keyed(const Key32& key, bool outbound) {
    LinkSecret secret;
    secret.key = key;
    secret.outbound = outbound;
    secret.keyed_ = KeyedHmac::make(key);
    return secret;
}

std::optional<LinkSecret::Code> LinkSecret::codeWithDirection(bool outboundDirection, ByteView data) const {
    const std::uint8_t direction = outboundDirection ? 1 : 0;
    // The context is used only while it is still keyed for `key`.
    auto mac = keyed_ && keyed_->isFor(key) ? keyed_->code({ByteView(&direction, 1), data})
                                            : hmacSha256(key, {ByteView(&direction, 1), data});
    if (!mac) return std::nullopt;
    Code out{};
    std::copy_n(mac->begin(), codeSize, out.begin());
    return out;
}

std::optional<LinkSecret::Code> LinkSecret::code(ByteView data) const {
    return codeWithDirection(outbound, data);
}

bool LinkSecret::verify(ByteView code, ByteView data) const {
    auto expected = codeWithDirection(!outbound, data);
    return expected && constantTimeEqual(*expected, code);
}

bool ReplayWindow::accept(std::uint32_t counter) {
    if (!started) {
        started = true;
        highest = counter;
        seen = 1;
        return true;
    }
    if (counter <= highest) {
        const std::uint32_t behind = highest - counter;
        if (behind >= 64) return false;
        const std::uint64_t bit = std::uint64_t{1} << behind;
        if (seen & bit) return false;
        seen |= bit;
        return true;
    }
    const std::uint32_t ahead = counter - highest;
    seen = ahead >= 64 ? 1 : (seen << ahead) | 1;
    highest = counter;
    return true;
}

} // namespace voveravu
