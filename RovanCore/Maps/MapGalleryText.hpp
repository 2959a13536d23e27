// Text and byte helpers shared by the gallery's readers and signers (entries, curators, ratings and
// the index): cutting texts to a count of user-perceived characters, lower case, hex tests and the
// canonical bytes that a kind tag and an object's members are signed as. Pure functions.
#pragma once

#include "RovanJSON/JSON.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace rovancore::gallerytext {

// The first `count` extended grapheme clusters of a UTF-8 text.
std::string cut(std::string_view text, std::size_t count);

// The text in lower case as the root locale maps it.
std::string lowered(std::string_view text);

// Even length and only the digits 0-9, a-f and A-F (the empty text included).
bool isHex(std::string_view text);
// Hex text of exactly `bytes` bytes.
inline bool isHexOf(std::string_view text, std::size_t bytes) {
    return text.size() == 2 * bytes && isHex(text);
}

// `tag` followed by the canonical JSON text of `object` (an object) without the top-level members
// named in `leaveOut`. Throws JSONWriteError for a number that is not finite.
voveravu::Bytes signedJSON(std::string_view tag, const JSONValue& object,
                           std::initializer_list<std::string_view> leaveOut);

} // namespace rovancore::gallerytext
