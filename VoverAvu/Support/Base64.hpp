// Standard Base64 (RFC 4648 section 4: "+" and "/", "=" padding), strict on reading: stored
// identities and records are written in exactly one form, so any other is refused. Stateless.
#pragma once

#include "VoverAvu/Support/Bytes.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace voveravu {

// Four characters for every three bytes, the last group padded with "=".
std::string base64Encode(ByteView data);

// The bytes of a text in exactly the encoder's form: a length that is a multiple of four, only
// the 64 letters of the alphabet, "=" only as one or two final padding characters, and zero bits
// where the last character holds fewer than six; white space, line breaks, the URL alphabet and a
// missing padding are refused. The empty text gives no bytes.
std::optional<Bytes> base64Decode(std::string_view text);

} // namespace voveravu
