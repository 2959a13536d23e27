// Reads untrusted bytes as signs.json and runs its check. Nothing may crash and the only failure is
// a MapDecodeError with a message; a kit that reads keeps the reader's promises (at most 32 styles
// with wad names, sizes of 16 to 1,024 pixels, positive font sizes, areas of 1 to 8 capitals,
// digits or spaces), and the check agrees with the reader.
#include "RovanCore/Models/SignKit.hpp"

#include "RovanCore/Maps/MapWad.hpp"
#include "RovanJSON/JSON.hpp"

#include <cstdlib>
#include <span>

using namespace rovancore;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span bytes(data, size);
    std::optional<SignKit> read;
    try {
        read = SignKit::read(bytes);
        if (read->styles.size() > SignKit::mostStyles || read->areas.size() > SignKit::mostAreas)
            std::abort();
        for (const auto& [name, style] : read->styles) {
            if (!MapWad::isName(name) || !style.plate.ends_with(".png")) std::abort();
            for (const std::int64_t side : style.size)
                if (side < 16 || side > 1024) std::abort();
            if (!(style.text.font > 0 && style.text.least > 0 && style.text.step > 0)) std::abort();
        }
        for (const auto& [street, area] : read->areas)
            if (street.empty() || area.empty() || area.size() > 8) std::abort();
    } catch (const MapDecodeError& error) {
        if (error.message.empty()) std::abort();
    }
    // Every style's plate is either missing or too small for a picture one pixel wide.
    const SignKit::Checked checked = SignKit::check(bytes, {{"stop.png", 1}});
    if (checked.kit != read) std::abort();
    if (!read && checked.issues.size() != 1) std::abort();
    if (read && checked.issues.size() != read->styles.size()) std::abort();
    return 0;
}
