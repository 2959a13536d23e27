// A map package as a folder of named files (map.json, its look, books, models, textures, skins,
// scenes and billboards), which travels as a ".rovanwad" zip archive. For now this holds the
// naming rule of the maker's own files, which the readers of themes, skins, books and jerseys
// share. Pure functions; any thread may call them.
#pragma once

#include <string_view>

namespace rovancore {

struct MapWad {
    // 1 to 64 bytes of a-z, 0-9, "-" and "_", the first neither "-" nor "_". Such a name is always
    // a single safe file-name component (never empty, ".", ".." or anything holding "/"), so a
    // file named after a map's content is built from a name that passed this rule, never from a
    // path the map gives.
    static bool isName(std::string_view name) noexcept;
};

} // namespace rovancore
