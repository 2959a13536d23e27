// One model of a plain model folder as a catalogue shows it: triangles per level of detail, the
// near model's tint materials, named parts and size, its title and category from the folder's
// optional catalog.json, and why a file of it doesn't read. Listing reads every model file of the
// folder; the results are plain values, and any thread may list.
#pragma once

#include "RovanCore/Maps/MapWad.hpp"
#include "RovanCore/Models/OBJModel.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

struct ModelListing {
    struct Part {
        std::string name;
        std::int64_t count = 0; // parts bearing the name
        bool operator==(const Part&) const = default;
    };

    // What the catalogue gives for one model id.
    struct Entry {
        std::string title;
        std::optional<std::string> category;
        bool operator==(const Entry&) const = default;
    };
    using Catalogue = std::map<std::string, Entry, std::less<>>;

    static constexpr std::string_view catalogueFile = "catalog.json";
    // A larger catalogue counts as empty: no real catalogue comes near it.
    static constexpr std::uint64_t catalogueBytes = 4'194'304;

    std::string name;
    std::optional<std::string> title;
    std::optional<std::string> category;
    std::map<MapWad::ModelLevel, std::int64_t> triangles; // of each level file that read
    std::vector<std::string> tints;                       // ascending
    std::vector<Part> parts;                              // ascending by name
    OBJModel::Vec3 size{};                                // near model's extent in metres
    std::optional<std::string> problem;

    // Every model of the folder (ModelFolder's scan; files whose names aren't a model name with an
    // optional level suffix are left out), in ascending order of name. Throws
    // std::filesystem::filesystem_error only when nothing is at `folder`; every other fault stays
    // in the listings.
    static std::vector<ModelListing> list(const std::filesystem::path& folder);

    // "Base:oak  12,000 / 800 far triangles · 3.2 × 5.0 × 3.1 m · parts door ×2, stand · “Oak tree”
    // (Trees)": counts grouped as the interface language writes them.
    std::string line(std::string_view library) const;

    // The catalogue in catalog.json's bytes: a JSON array of objects with a string "id" and a string
    // "name" and perhaps a string "category"; other objects and members are passed over, and a later
    // id wins. Bytes that aren't such an array give an empty catalogue.
    static Catalogue catalogue(voveravu::ByteView bytes);

    bool operator==(const ModelListing&) const = default;
};

} // namespace rovancore
