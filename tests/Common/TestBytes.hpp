// Helpers many tests share: bytes read as text, and signing identities made from one fill byte.
#pragma once

#include "VoverAvu/Crypto/Identity.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstdint>
#include <string>

namespace rovantest {

// The bytes as they are, in a string.
inline std::string text(voveravu::ByteView bytes) {
    return std::string(voveravu::asText(bytes));
}

// A signing identity whose seed is 32 bytes of `fill`.
inline voveravu::Identity identity(std::uint8_t fill) {
    return voveravu::Identity(*voveravu::SigningKey::fromSeed(voveravu::Bytes(32, fill)), 0);
}

// The identity's public key as bytes.
inline voveravu::Bytes keyOf(const voveravu::Identity& id) {
    return voveravu::Bytes(id.publicKey().begin(), id.publicKey().end());
}

} // namespace rovantest
