// UTF-8 checks shared by the wire codecs and the text formats: validation, repair of ill-formed
// input, and cutting a text to a byte limit on a character boundary.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace voveravu {

// Whether every byte is below 0x80: such a text needs no decoding, normalising or cluster rules.
bool isASCII(std::string_view text);

// Well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool isValidUTF8(std::string_view text);

// The text with every maximal ill-formed subsequence replaced by U+FFFD, as the Unicode standard
// recommends (and as Swift's and WHATWG's decoders do).
std::string repairUTF8(std::string_view text);

// The longest prefix of at most `limit` bytes that does not end inside a multi-byte character.
std::string_view utf8Prefix(std::string_view text, std::size_t limit);

} // namespace voveravu
