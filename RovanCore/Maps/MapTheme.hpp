// A map's look (theme.json): sky, sun, light, fog, ground and road surfaces, water, music, plants,
// building shading and the times and weathers it allows. For now this holds the times and weathers
// (what route designs read), the allowed-words reader that the theme's and the routes' "time" and
// "weather" members go through, the readers of the ground's kinds and layers, and the building
// shading with its reader. A plain value, equal and hashed over all its fields.
#pragma once

#include "RovanCore/Maps/GroundKinds.hpp"
#include "RovanCore/Maps/GroundLayer.hpp"
#include "RovanCore/Maps/MapThemeReading.hpp"
#include "RovanCore/Maps/MapThemeShading.hpp"
#include "RovanCore/Model/Scenery.hpp"
#include "RovanCore/Model/ValueHash.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

namespace rovancore {

struct MapTheme {
    // How the map's buildings are shaded.
    struct Shading {
        std::optional<BuildPhotos> build; // none: no build photographs

        bool operator==(const Shading&) const = default;
        std::size_t hash() const { return ValueHash::of(build); }
        using SelfHashed = void;
    };

    std::vector<TimeOfDay> timesOfDay; // empty: any
    std::vector<Weather> weathers;     // empty: any

    bool operator==(const MapTheme&) const = default;
    std::size_t hash() const { return ValueHash::of(timesOfDay, weathers); }
    using SelfHashed = void;

    // A member holding one word or a list of words, each turned into a value by `parse`
    // (string_view to optional<T>). Absent, null or the word "any" give the empty list (anything
    // goes). A word parse refuses fails with "“word” isn't " + words, at the key or at key[i];
    // inside a list "any" is an ordinary word. A list keeps each value once, in the order first
    // written, and an empty list fails with "lists none (leave it out, or say "any")".
    template <class T, class Parse>
    static std::vector<T> allowed(JSONFields& fields, std::string_view key, Parse&& parse,
                                  std::string_view words) {
        std::vector<T> out;
        themereading::allowedWords(fields, key, words, [&](std::string_view word) {
            const std::optional<T> value = parse(word);
            if (!value) return false;
            if (std::find(out.begin(), out.end(), *value) == out.end()) out.push_back(*value);
            return true;
        });
        return out;
    }

    // The ground's "kinds" member of `fields` (whose keys it marks read): absent or null gives none,
    // "none" a value with `none` set, an object one look per kind in ascending order of key. Keys
    // that name no kind or no field become warnings at "theme.json " + path; the first fault
    // throws MapDecodeError at its JSON path.
    static std::optional<GroundKinds> readGroundKinds(JSONFields& fields, const TextureNames& textures,
                                                      std::vector<MapIssue>& issues);
    // The ground's "layers" member of `fields`: absent or null gives none, else one to three layers
    // each steeper than the one before. Warnings and errors as readGroundKinds.
    static std::optional<std::vector<GroundLayer>>
    readGroundLayers(JSONFields& fields, const TextureNames& textures, std::vector<MapIssue>& issues);
    // The "build" member of the shading object `fields` (whose keys it marks read): absent or null
    // gives none. Unread keys of the build object and of each material's photograph become
    // warnings in `issues`; the first fault throws MapDecodeError at its JSON path. Only the form
    // of the atlas names is tested, not whether the package holds them.
    static std::optional<BuildPhotos> readBuildPhotos(JSONFields& fields, std::vector<MapIssue>& issues);
};

} // namespace rovancore
