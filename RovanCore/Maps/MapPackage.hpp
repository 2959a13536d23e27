// The signed map package container: map.json, its lumps and its signatures. For now this holds the
// naming rule of the files inside a package, which the world check applies to lump names. Pure
// functions; any thread may call them.
#pragma once

#include <string_view>

namespace rovancore {

struct MapPackage {
    // 1 to 64 bytes of a-z, 0-9, "-", "." and "_", the first neither "-" nor ".". Such a name is
    // always a single safe file-name component (never empty, "." or "..", never holding "/").
    static bool isEntryName(std::string_view name) noexcept;
};

} // namespace rovancore
