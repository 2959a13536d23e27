// Characters as people see them: extended grapheme clusters (a letter with its accents, a flag,
// an emoji family), found by ICU's break rules in the root locale. Names and labels count and cut
// by these, never by bytes or code points. Any thread may call these; each thread keeps its own
// break iterator, made on its first call.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

// The number of grapheme clusters in a UTF-8 text (ill-formed bytes count as U+FFFD would).
std::size_t graphemeCount(std::string_view text);

// The first `count` grapheme clusters of the text (all of it when it has no more).
std::string_view graphemePrefix(std::string_view text, std::size_t count);

// The text made exactly `units` UTF-16 code units long, as fixed-width text columns count: cut
// after the last whole cluster that fits, or filled with blanks. Ill-formed bytes become U+FFFD.
std::string utf16Padded(std::string_view text, std::size_t units);

// The byte offset at which each cluster ends, in order; the last is the text's size.
std::vector<std::size_t> graphemeEnds(std::string_view text);

} // namespace rovancore
