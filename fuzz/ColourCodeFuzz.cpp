// Colour codes as typed into a code field: every code read must write back to the same colour.
#include "RovanCore/Support/ColourCode.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace rovancore;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto colour = ColourCode::colour(std::string_view(reinterpret_cast<const char*>(data), size));
    if (colour) {
        if (*colour > 0xFFFFFF) std::abort();
        if (ColourCode::colour(ColourCode::hex(*colour)) != colour) std::abort();
        if (ColourCode::colour(ColourCode::rgb(*colour)) != colour) std::abort();
    }
    return 0;
}
