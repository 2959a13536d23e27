/*
 * Writes a kit as JSON and reads it back leniently, with one table of colour fields driving both
 * directions so that keys and fields can't drift apart. Reading starts from a default Kit and
 * replaces just the fields whose values are usable, then maps withdrawn patterns to "solid".
 * Writing doesn't do that mapping, so a kit holding "neon" is stored as "neon" and comes back as
 * "solid".
 */
#include "RovanCore/Maps/Kit.hpp"

#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace rovancore {
namespace {

// The colour fields in stored order, with their keys.
struct ColourField {
    std::string_view key;
    // A pointer to member, so the same entry can read the field of one kit and set it in another.
    std::uint32_t Kit::*field;
};
// A new colour needs a row here to be stored at all, and a place in Kit::hash.
constexpr std::array<ColourField, 8> colourFields{{
    {"colorHex", &Kit::colorHex},
    {"accentHex", &Kit::accentHex},
    {"helmetHex", &Kit::helmetHex},
    {"shortsHex", &Kit::shortsHex},
    {"socksHex", &Kit::socksHex},
    {"shoesHex", &Kit::shoesHex},
    {"bikeHex", &Kit::bikeHex},
    {"skinHex", &Kit::skinHex},
}};

// A whole number from 0 to 4294967295, or none for anything else.
std::optional<std::uint32_t> storedColour(const JSONValue& value) {
    if (!value.isNumber()) return std::nullopt;
    try {
        const std::uint64_t n = JSONValue::uint64(value, {});
        // Without this test the cast would wrap, and 4294967296 would be read as 0, a valid black.
        if (n > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
        return static_cast<std::uint32_t>(n);
    } catch (const MapDecodeError&) {
        return std::nullopt; // negative or fractional
    }
}

std::optional<JerseyPattern> storedPattern(const JSONValue& value) {
    if (!value.isString()) return std::nullopt;
    return JerseyPattern::fromRaw(value.asString());
}

} // namespace

JerseyPattern Kit::migrated(const JerseyPattern& pattern) {
    for (const auto& retired :
         {JerseyPattern::neon(), JerseyPattern::rainbow(), JerseyPattern::polka(), JerseyPattern::green()})
        if (pattern == retired) return JerseyPattern::solid();
    return pattern;
}

JSONValue Kit::toJSON() const {
    std::vector<std::pair<std::string, JSONValue>> members;
    members.emplace_back("pattern", rovancore::toJSON(pattern));
    for (const auto& colour : colourFields)
        members.emplace_back(std::string(colour.key), JSONValue(this->*colour.field));
    return JSONValue::makeObject(std::move(members));
}

Kit Kit::fromJSON(const JSONValue& value, std::string_view path) {
    if (!value.isObject())
        throw MapDecodeError::expected(MapDecodeError::Reason::expectedObject, std::string(path), value);
    Kit kit;
    if (const JSONValue* member = value.find("pattern"))
        if (auto pattern = storedPattern(*member)) kit.pattern = std::move(*pattern);
    // Each colour stands alone: a bad one keeps its default and doesn't affect the others.
    for (const auto& colour : colourFields)
        if (const JSONValue* member = value.find(colour.key))
            if (const auto hex = storedColour(*member)) kit.*colour.field = *hex;
    kit.pattern = migrated(kit.pattern);
    return kit;
}

std::size_t Kit::hash() const {
    return ValueHash::of(pattern.rawValue(), colorHex, accentHex, helmetHex, shortsHex, socksHex, shoesHex,
                         bikeHex, skinHex);
}

} // namespace rovancore
