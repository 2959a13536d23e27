// A node's long-lived Ed25519 key pair with its proof-of-work nonce; the public key is the node's
// key everywhere in the mesh. An immutable value, safe on any thread. The nonce search takes about
// a million hashes at the standard 20 bits: run it off any latency-bound queue, with a stop token.
#pragma once

#include "VoverAvu/Crypto/Primitives.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>

namespace voveravu {

struct Identity {
    SigningKey privateKey;
    std::uint64_t nonce = 0;

    // The standard proof-of-work strength of new and upgraded identities.
    static constexpr int powBits = 20;
    // Above this no nonce can pass, so a search for more is refused rather than run forever.
    static constexpr int maxSearchBits = 256;

    // The stored form: the 32-byte seed, then the nonce as a big-endian u64. It holds the private
    // key: keep it where only the user can read it and never log it.
    static constexpr std::size_t exportedSize = 40;
    using Exported = std::array<std::uint8_t, exportedSize>;

    Identity(SigningKey privateKey, std::uint64_t nonce);

    const Key32& publicKey() const { return privateKey.publicKey(); }
    std::string shortID() const { return shortID(publicKey()); }

    // A fresh random key with a nonce meeting `bits`. Absent when `bits` is above maxSearchBits or
    // the search was stopped.
    static std::optional<Identity> generate(int bits, std::stop_token stop = {});
    // A nonce for `key` meeting `bits`, searched upwards from a random start below 2^63. Absent as
    // for generate().
    static std::optional<std::uint64_t> findNonce(ByteView key, int bits, std::stop_token stop = {});
    // The search of findNonce() from a given start: the first passing nonce at or after `start`,
    // wrapping at 2^64.
    static std::optional<std::uint64_t> findNonceFrom(ByteView key, int bits, std::uint64_t start,
                                                      std::stop_token stop = {});
    // This identity when its nonce already meets `bits`; otherwise the same key with a nonce from a
    // fresh search. Absent as for generate().
    std::optional<Identity> meetingWork(int bits, std::stop_token stop = {}) const;
    bool meetsWork(int bits) const { return checkWork(publicKey(), nonce, bits); }

    // Whether SHA-256 of the key followed by the big-endian nonce begins with `bits` zero bits.
    // Always true for `bits` of 0 or less, never for more than 256.
    static bool checkWork(ByteView key, std::uint64_t nonce, int bits);

    // Four upper-case hex digits: the first two bytes of SHA-256 of the key.
    static std::string shortID(ByteView key);

    // Absent when signing fails, so nothing unsigned is sent.
    std::optional<Signature> sign(ByteView data) const { return privateKey.sign(data); }
    // The signature first, then the message, then the signer's raw 32-byte public key.
    static bool verify(ByteView signature, ByteView message, ByteView key) {
        return verifySignature(signature, message, key);
    }

    // Absent unless `data` is exactly 40 bytes. The proof of work is not checked.
    static std::optional<Identity> fromExported(ByteView data);
    Exported exported() const;
};

} // namespace voveravu
