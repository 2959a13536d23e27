// Reads untrusted bytes as a vary object. Nothing may crash and the only failure is a MapDecodeError
// with a message; a vary that reads must keep the reader's promises (a scale range within 0.1–10
// with its ends in order, tint materials only, palettes of 1 to 64 colours), and its draws must
// stay within them and repeat for the same seed.
#include "RovanCore/Models/ModelVary.hpp"

#include "RovanCore/Models/ModelMaterials.hpp"
#include "RovanCore/Support/SeededRNG.hpp"
#include "RovanJSON/JSON.hpp"

#include <algorithm>
#include <cstdlib>
#include <span>

using namespace rovancore;

namespace {

void check(const ModelVary& vary, std::uint64_t seed) {
    if (vary.scale) {
        const ModelVary::Range range = *vary.scale;
        if (!(range.smallest >= 0.1f && range.largest <= 10.0f && range.smallest <= range.largest))
            std::abort();
    }
    for (const auto& [material, palette] : vary.tint)
        if (!ModelMaterials::isTint(material) || palette.empty() ||
            palette.size() > ModelVary::largestPalette)
            std::abort();
    SeededRNG rng(seed), again(seed);
    for (int i = 0; i < 4; ++i) {
        const ModelVary::Copy copy = vary.draw(rng);
        if (!(vary.draw(again) == copy)) std::abort();
        if (vary.scale && !(copy.scale >= vary.scale->smallest && copy.scale <= vary.scale->largest))
            std::abort();
        if (!vary.scale && copy.scale != 1) std::abort();
        if (copy.tints.size() != vary.tint.size()) std::abort();
        for (const auto& [material, colour] : copy.tints) {
            const auto& palette = vary.tint.at(material);
            if (std::find(palette.begin(), palette.end(), colour) == palette.end()) std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    JSONValue value;
    try {
        value = JSONValue::parse(std::span(data, size),
                                 JSONParseLimits{.depth = 8, .values = 20'000, .stringBytes = 256});
    } catch (const JSONParseError&) {
        return 0;
    }
    try {
        check(ModelVary::read(value, "vary"), size);
    } catch (const MapDecodeError& error) {
        if (error.message.empty() || !error.path.starts_with("vary")) std::abort();
    }
    return 0;
}
