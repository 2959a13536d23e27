// The signatures of the game's maintainer-signed lists as their JSON carries them: lower-case hex
// texts of a 64-byte Ed25519 signature and of the 32-byte public key. For the list sources only.
#pragma once

#include "VoverAvu/Crypto/Identity.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <string>

namespace rovanwire::wire_detail {

// Whether both texts read as hex (either case) and the signature verifies over the message with
// that key; a key or signature of the wrong length is simply false.
inline bool verifiesHex(const std::string& signatureHex, const std::string& keyHex,
                        voveravu::ByteView message) {
    const auto signature = voveravu::fromHex(signatureHex);
    const auto key = voveravu::fromHex(keyHex);
    return signature && key && voveravu::Identity::verify(*signature, message, *key);
}

// Lower-case hex of the identity's signature over the message; 64 zero bytes, which no key
// verifies, when `signable` is false or the key fails to sign.
inline std::string signatureHex(const voveravu::Identity& identity, voveravu::ByteView message,
                                bool signable = true) {
    voveravu::Signature signature{};
    if (signable)
        if (const auto made = identity.sign(message)) signature = *made;
    return voveravu::hex(signature);
}

} // namespace rovanwire::wire_detail
