// Reads untrusted bytes as city-kit.json and runs its check. Nothing may crash and the only failure
// is a MapDecodeError with a message; a kit that reads keeps the reader's promises (1 to 64 styles
// of 1 to 16 colours, measures within ±10,000, tints 0–4, half widths 0–100, palettes of up to 256
// entries of 1 to 8 short texts, every parade and period measure a style asks for), the look-ups
// never fail, and the check agrees with the reader.
#include "RovanCore/Models/CityKit.hpp"

#include "RovanJSON/JSON.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <span>

using namespace rovancore;

namespace {

void checkKit(const CityKit& kit) {
    if (kit.styles.empty() || kit.styles.size() > 64) std::abort();
    bool parades = false;
    bool period = false;
    for (const CityKit::Style& style : kit.styles) {
        if (style.colors.empty() || style.colors.size() > 16) std::abort();
        parades = parades || style.parades;
        period = period || style.period;
    }
    for (const std::string_view name : CityKit::paradeNumbers)
        if (parades && !kit.numbers.contains(name)) std::abort();
    for (const std::string_view name : CityKit::periodNumbers)
        if (period && !kit.numbers.contains(name)) std::abort();
    for (const auto& [name, number] : kit.numbers)
        if (!(std::fabs(number) <= 10'000)) std::abort();
    for (const CityKit::Tree& tree : kit.trees)
        for (const float factor : tree.tint)
            if (!(factor >= 0 && factor <= 4)) std::abort();
    for (const CityKit::Bridge& bridge : kit.bridges)
        if (bridge.name.empty() || !(bridge.half >= 0 && bridge.half <= 100)) std::abort();
    for (const auto& [name, palette] : kit.palettes) {
        if (palette.size() > 256) std::abort();
        for (const auto& entry : palette)
            if (entry.empty() || entry.size() > 8) std::abort();
    }
    for (const std::int64_t index :
         {std::numeric_limits<std::int64_t>::min(), std::int64_t{-1}, std::int64_t{0}, std::int64_t{70},
          std::numeric_limits<std::int64_t>::max()})
        if (!kit.style(index)) std::abort();
    (void)kit.c("kerb", 2);
    (void)kit.n("parade.height", 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span bytes(data, size);
    std::optional<CityKit> read;
    try {
        read = CityKit::read(bytes);
        checkKit(*read);
    } catch (const MapDecodeError& error) {
        if (error.message.empty()) std::abort();
    }
    // No models: every part and traffic entry that names the package's own model is an issue,
    // bar the plant parts.
    const CityKit::Checked checked = CityKit::check(bytes, {});
    if (checked.kit != read) std::abort();
    if (!read && checked.issues.size() != 1) std::abort();
    if (read) {
        std::size_t own = 0;
        for (const auto* refs : {&read->parts, &read->traffic})
            for (const auto& [name, ref] : *refs)
                if (ref.find(':') == std::string::npos &&
                    !(refs == &read->parts &&
                      std::find(CityKit::plantParts.begin(), CityKit::plantParts.end(), name) !=
                          CityKit::plantParts.end()))
                    ++own;
        if (checked.issues.size() != own) std::abort();
    }
    return 0;
}
