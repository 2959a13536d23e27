// Rider names from peers through the name rules: the matching form is letters a-z with no letter
// twice in a row, an accepted name is already tidy, within the length limits and neither reserved
// nor rude, and the fold always gives well-formed UTF-8.
#include "RovanCore/Language/Graphemes.hpp"
#include "RovanCore/Language/Names.hpp"
#include "RovanCore/Language/TextFolding.hpp"
#include "VoverAvu/Support/UTF8.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace rovancore;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::string form = NameRules::normalise(text);
    for (std::size_t i = 0; i < form.size(); ++i)
        if (form[i] < 'a' || form[i] > 'z' || (i > 0 && form[i] == form[i - 1])) std::abort();

    if (!voveravu::isValidUTF8(foldedText(text)) || !voveravu::isValidUTF8(foldedText(text, FoldWidth::keep)))
        std::abort();

    const std::string tidied = NameRules::tidy(text);
    if (!voveravu::isValidUTF8(tidied)) std::abort();
    if (NameRules::isAcceptable(text)) {
        const auto length = static_cast<std::int64_t>(graphemeCount(tidied));
        if (NameRules::tidy(tidied) != tidied || !NameRules::isAcceptable(tidied)) std::abort();
        if (length < NameRules::minLength || length > NameRules::maxLength) std::abort();
        if (NameRules::isOffensive(tidied) || NameRules::normalise(tidied).ends_with("oficial")) std::abort();
    } else {
        (void)NameRules::isOffensive(text);
    }

    // Regional indicators only (four bytes each); a two-character code without letters shows none.
    if (FlagChoice::emojiFor(text).size() % 4 != 0) std::abort();
    (void)FlagChoice::emojiToShow(text);
    (void)FlagChoice::find(text).title();
    return 0;
}
