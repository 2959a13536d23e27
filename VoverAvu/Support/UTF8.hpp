// UTF-8 checks shared by the wire codecs and the text formats: validation, repair of ill-formed
// input, cutting a text to a byte limit on a character boundary, trimming blanks, and replacing
// every occurrence of a piece.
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

// The text without blanks at either end: the spaces (class Zs) and the tab, and with `lineBreaks`
// also U+000A ... U+000D, U+0085 and the line and paragraph separators. A malformed sequence is
// never a blank.
std::string_view trimmedBlanks(std::string_view text, bool lineBreaks);

// The text with every occurrence of `what` (not empty) replaced by `with`, left to right; what was
// put in is never searched again. Replacing valid UTF-8 in valid UTF-8 keeps it valid.
std::string replacedAll(std::string text, std::string_view what, std::string_view with);

} // namespace voveravu
