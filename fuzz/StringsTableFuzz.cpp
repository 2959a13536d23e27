// Strings files from the data folder: decoding, parsing, and every template read put through format.
#include "RovanCore/Language/PortableLocalization.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace rovancore;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    StringsTable table;
    try {
        table = StringsTable::fromBytes(bytes);
    } catch (const StringsFileError&) {
        table = StringsTable::fromStrings(bytes);
    }
    const std::vector<std::string> texts{"a", "%@", "%1$@"};
    for (const auto& [key, value] : table.entries) {
        (void)PortableLocalizationValue::format(value, texts);
        (void)PortableLocalizationValue::format(key, {});
    }
    return 0;
}
