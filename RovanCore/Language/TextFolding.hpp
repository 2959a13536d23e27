// Text folded for matching, the same for every user whatever language the interface speaks (no
// locale): case, diacritics and, by choice, character width are ignored. Stateless; any thread may
// call it.
//
// The fold is: compatibility decomposition (NFKD; NFD when width is kept), full case folding, then
// every non-spacing mark dropped. Letters whose mark is part of the letter itself and that have no
// decomposition (ł, ø, đ, ħ) are kept as they are; a letter whose case folding is several letters
// folds to them (ß and ẞ to "ss"). This is what python3's unicodedata.normalize("NFKD", text)
// .casefold() gives with the category "Mn" characters removed.
#pragma once

#include <string>
#include <string_view>

namespace rovancore {

enum class FoldWidth : bool { keep = false, fold = true };

// Ill-formed UTF-8 is repaired to U+FFFD first. Full-width "Ａ" folds to "a" only with
// FoldWidth::fold (which also unpacks ligatures such as "ﬁ" and other compatibility forms).
std::string foldedText(std::string_view text, FoldWidth width = FoldWidth::fold);

} // namespace rovancore
