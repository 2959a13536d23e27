// The one layer over libsodium (Ed25519, X25519, secure random) and OpenSSL 3 (HKDF-SHA256,
// HMAC-SHA256) that node identities and link keys are built on. Every function may run on any
// thread; the key classes own their secret bytes and wipe them when they are destroyed.
#pragma once

#include "VoverAvu/Support/Bytes.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>

namespace voveravu {

using Key32 = std::array<std::uint8_t, 32>;
using Signature = std::array<std::uint8_t, 64>;

// Bytes from the system's secure random generator.
void randomBytes(std::span<std::uint8_t> out);
std::uint64_t randomU64();

// Overwrites secret bytes in a way the compiler may not drop.
void wipe(std::span<std::uint8_t> secret);

// Compares in time that depends only on the length; different lengths are unequal.
bool constantTimeEqual(ByteView a, ByteView b);

// An Ed25519 signing key: its 32-byte seed, with the public key derived once.
class SigningKey {
public:
    static constexpr std::size_t seedSize = 32;

    static SigningKey generate();
    // Every 32 bytes form a seed; any other length is absent.
    static std::optional<SigningKey> fromSeed(ByteView seed);

    SigningKey(const SigningKey& other);
    SigningKey& operator=(const SigningKey& other);
    ~SigningKey();

    ByteView seed() const { return ByteView(secret_).first(seedSize); }
    const Key32& publicKey() const { return publicKey_; }

    // Absent when the library reports a failure, so the caller never sends an unsigned packet.
    std::optional<Signature> sign(ByteView message) const;

private:
    SigningKey() = default;

    std::array<std::uint8_t, 64> secret_{}; // seed then public key, the layout libsodium signs with
    Key32 publicKey_{};
};

// Whether `signature` is a valid Ed25519 signature of `message` by the raw 32-byte `publicKey`.
// False for wrong lengths, keys that are not valid points and small-order keys.
bool verifySignature(ByteView signature, ByteView message, ByteView publicKey);

// The X25519 function of a 32-byte scalar and a 32-byte u-coordinate. Absent for other lengths and
// for an all-zero result: a small-order peer key would give a shared secret anyone can compute.
std::optional<Key32> x25519(ByteView scalar, ByteView point);

// An X25519 key-agreement private key, with its public key derived once.
class ExchangeKey {
public:
    static ExchangeKey generate();
    static std::optional<ExchangeKey> fromRaw(ByteView privateKey);

    ExchangeKey(const ExchangeKey& other);
    ExchangeKey& operator=(const ExchangeKey& other);
    ~ExchangeKey();

    const Key32& publicKey() const { return publicKey_; }
    // The shared secret with another side's raw public key; absent as for x25519().
    std::optional<Key32> agree(ByteView theirPublic) const;

private:
    ExchangeKey() = default;

    Key32 secret_{};
    Key32 publicKey_{};
};

// HKDF (RFC 5869) over SHA-256. Absent when the library refuses, e.g. a length above 255 * 32.
std::optional<Bytes> hkdfSha256(ByteView ikm, ByteView salt, ByteView info, std::size_t length);

// HMAC-SHA256 of the pieces joined, without joining them. Absent when the library fails.
std::optional<Digest32> hmacSha256(ByteView key, std::initializer_list<ByteView> pieces);
inline std::optional<Digest32> hmacSha256(ByteView key, ByteView data) {
    return hmacSha256(key, {data});
}

// HMAC-SHA256 under one key, keyed once: the hash states after the key's inner and outer blocks,
// which every code under the key continues from, so a code costs no keying. It never changes once
// made, so one may serve any number of threads; it wipes its copy of the key when destroyed.
class KeyedHmac {
public:
    // Absent when the library fails.
    static std::shared_ptr<const KeyedHmac> make(ByteView key);
    ~KeyedHmac();
    KeyedHmac(const KeyedHmac&) = delete;
    KeyedHmac& operator=(const KeyedHmac&) = delete;

    // The same as hmacSha256(key, pieces). Absent when the library fails.
    std::optional<Digest32> code(std::initializer_list<ByteView> pieces) const;
    // Whether this is keyed with `key` (every byte compared, whatever differs).
    bool isFor(ByteView key) const;

    struct States;

private:
    explicit KeyedHmac(std::unique_ptr<States> states);
    std::unique_ptr<States> states_;
};

} // namespace voveravu
