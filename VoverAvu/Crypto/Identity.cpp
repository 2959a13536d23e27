/*
 * Binds a signing key to a nonce such that the SHA-256 of the public key followed by the nonce
 * starts with a wanted number of zero bits. Searching and checking must hash the same bytes, key
 * first and then the nonce as 8 big-endian bytes. generate and meetingWork both search through
 * findNonce, while exported and fromExported turn the pair into fixed-size bytes and back.
 */
#include "VoverAvu/Crypto/Identity.hpp"

#include <algorithm>
#include <utility>

namespace voveravu {

namespace {

// Walks the digest from its first byte; a failed try usually stops at the first byte.
bool digestMeets(const Digest32& digest, int bits) {
    // With 12 bits, the first byte must be 0, leaving 4, and the second must be below 16.
    int r = bits;
    for (std::uint8_t byte : digest) {
        if (r <= 0) return true;
        if (r < 8) return (byte >> (8 - r)) == 0;
        if (byte != 0) return false;
        r -= 8;
    }
    return r <= 0;
}

// Overwrites the nonce in place, so a try needs no new input buffer; the byte order must match
// appendBE in checkWork.
void putNonce(Bytes& input, std::size_t at, std::uint64_t nonce) {
    for (std::size_t i = 0; i < 8; ++i)
        input[at + i] = static_cast<std::uint8_t>(nonce >> (56 - 8 * i));
}

// Stop requests are read once per this many tries, which keeps the check out of the hash rate.
constexpr std::uint64_t stopCheckInterval = 4096;

} // namespace

Identity::Identity(SigningKey privateKey, std::uint64_t nonce)
    : privateKey(std::move(privateKey)), nonce(nonce) {}

// Zero or fewer bits pass without hashing; more than the search limit fails, as no search here
// would look for it.
bool Identity::checkWork(ByteView key, std::uint64_t nonce, int bits) {
    if (bits <= 0) return true;
    if (bits > maxSearchBits) return false;
    Bytes input(key.begin(), key.end());
    appendBE(input, nonce);
    return digestMeets(sha256(input), bits);
}

std::optional<std::uint64_t> Identity::findNonceFrom(ByteView key, int bits, std::uint64_t start,
                                                     std::stop_token stop) {
    if (bits > maxSearchBits) return std::nullopt;
    Bytes input(key.begin(), key.end());
    input.resize(key.size() + 8);
    std::uint64_t nonce = start;
    // The stop check also runs at try 0, so a stop requested beforehand ends the search before any
    // hashing.
    for (std::uint64_t tries = 0;; ++tries, ++nonce) {
        if (tries % stopCheckInterval == 0 && stop.stop_requested()) return std::nullopt;
        putNonce(input, key.size(), nonce);
        if (digestMeets(sha256(input), bits)) return nonce;
    }
}

std::optional<std::uint64_t> Identity::findNonce(ByteView key, int bits, std::stop_token stop) {
    if (bits > maxSearchBits) return std::nullopt;
    // The shift keeps the start in the lower half of the range, leaving at least 2^63 nonces
    // before the counter wraps.
    return findNonceFrom(key, bits, randomU64() >> 1, std::move(stop));
}

std::optional<Identity> Identity::generate(int bits, std::stop_token stop) {
    if (bits > maxSearchBits) return std::nullopt;
    SigningKey key = SigningKey::generate();
    auto found = findNonce(key.publicKey(), bits, std::move(stop));
    if (!found) return std::nullopt;
    return Identity(std::move(key), *found);
}

// The key stays the same and only the nonce changes, so the public key and short ID survive a rise
// in required work.
std::optional<Identity> Identity::meetingWork(int bits, std::stop_token stop) const {
    if (meetsWork(bits)) return *this;
    auto found = findNonce(publicKey(), bits, std::move(stop));
    if (!found) return std::nullopt;
    return Identity(privateKey, *found);
}

// Bytes 0x3A 0x0F give "3A0F". Only 65,536 values exist, so different keys can share one.
std::string Identity::shortID(ByteView key) {
    static constexpr char digits[] = "0123456789ABCDEF";
    const Digest32 digest = sha256(key);
    std::string out(4, '0');
    for (std::size_t i = 0; i < 2; ++i) {
        out[2 * i] = digits[digest[i] >> 4];
        out[2 * i + 1] = digits[digest[i] & 0x0F];
    }
    return out;
}

// The size is checked before the seed and nonce are cut out. The nonce is taken as stored, without
// testing its work.
std::optional<Identity> Identity::fromExported(ByteView data) {
    if (data.size() != exportedSize) return std::nullopt;
    auto key = SigningKey::fromSeed(data.first(SigningKey::seedSize));
    if (!key) return std::nullopt;
    return Identity(std::move(*key), readBE<std::uint64_t>(data, SigningKey::seedSize));
}

Identity::Exported Identity::exported() const {
    Exported out{};
    const ByteView seed = privateKey.seed();
    std::copy(seed.begin(), seed.end(), out.begin());
    for (std::size_t i = 0; i < 8; ++i)
        out[SigningKey::seedSize + i] = static_cast<std::uint8_t>(nonce >> (56 - 8 * i));
    return out;
}

} // namespace voveravu
