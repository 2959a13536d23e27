// Text from peers and files through the shared helpers: Base64 and UUID readers accept exactly the
// forms their writers make, a number read writes back and reads again to the same bits, grapheme
// cuts agree with each other, and the compact JSON forms read back as the same document.
#include "RovanCore/Language/Graphemes.hpp"
#include "RovanJSON/JSONEmit.hpp"
#include "VoverAvu/Support/Base64.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/Uuid.hpp"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace voveravu;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (const auto bytes = base64Decode(text); bytes && base64Encode(*bytes) != text) std::abort();

    if (const auto id = Uuid::parse(text)) {
        const std::string upper = id->text();
        if (upper.size() != text.size() || Uuid::parse(upper) != id) std::abort();
    }

    if (const auto number = parseNumber(text); number && !std::isnan(*number)) {
        const auto back = parseNumber(shortestText(*number));
        if (!back || std::bit_cast<std::uint64_t>(*back) != std::bit_cast<std::uint64_t>(*number))
            std::abort();
        if (const auto decimal = parseDecimal(text); decimal && *decimal != *number) std::abort();
    }
    if (const auto whole = parseInt64(text); whole && parseInt64(integerText(*whole)) != whole) std::abort();

    if (size <= 4096) {
        const auto ends = rovancore::graphemeEnds(text);
        if (rovancore::graphemeCount(text) != ends.size()) std::abort();
        for (std::size_t k = 1; k <= ends.size(); ++k)
            if (rovancore::graphemePrefix(text, k).size() != ends[k - 1]) std::abort();
    }

    try {
        const auto value = rovancore::JSONValue::parse(text);
        for (const auto& form :
             {rovancore::JSONEmit::sortedCompact(value), rovancore::JSONEmit::orderedCompact(value)})
            if (!(rovancore::JSONValue::parse(form) == value)) std::abort();
    } catch (const rovancore::JSONError&) {
    }
    return 0;
}
