/*
 * Reads the "kinds" of a theme's ground into one look per kind, and lays one set of kinds over
 * another. readGroundKinds walks the kinds, readKindLook reads one of them and readPictures its
 * photographs, each handing down the JSON path so that an error names the exact place. Unknown
 * keys and unknown kinds only add a warning to the shared issues list, while a missing texture or
 * a bad list of pictures throws and ends the reading.
 */
#include "RovanCore/Maps/GroundKinds.hpp"

#include "RovanCore/Maps/MapTheme.hpp"
#include "RovanCore/Support/EnumCases.hpp"

#include <algorithm>

namespace rovancore {

namespace {

using themereading::quoted;

// toRaw indexes this list by the enum's value, so the order must match Kind: snow has the value 5
// and stands at index 5.
constexpr std::array<std::string_view, 8> kindNames{"grass", "forest", "soil",   "shoulder",
                                                    "sand",  "snow",   "paving", "rock"};

// A picture's texture, which it can't go without.
std::string neededTexture(JSONFields& fields, const TextureNames& textures) {
    std::optional<std::string> name = texture(fields, "texture", textures);
    if (!name) throw MapDecodeError(fields.at("texture"), "is needed: the picture");
    return std::move(*name);
}

GroundKinds::Picture readPicture(const JSONValue& value, std::string path, const TextureNames& textures,
                                 std::vector<MapIssue>& issues) {
    JSONFields fields(value, std::move(path));
    GroundKinds::Picture picture;
    picture.texture = neededTexture(fields, textures);
    picture.normal = texture(fields, "normal", textures);
    // The fallbacks 2 and 1 repeat the defaults of Picture; change them together.
    picture.tile = ranged(fields, "tile", 0.25, 100).value_or(2);
    picture.share = ranged(fields, "share", 0, 1).value_or(1);
    // Has to come after every read above, because a key not yet read would be reported as unknown.
    warnUnreadKeys(fields, issues, "isn't a field of a ground picture; it's ignored");
    return picture;
}

// Accepts two shapes: a "pictures" list, or the texture, normal and tile written straight on the
// kind's object. With a list the function returns early, so a texture beside it stays unread and
// readKindLook warns about it.
std::vector<GroundKinds::Picture> readPictures(JSONFields& fields, const TextureNames& textures,
                                               std::vector<MapIssue>& issues) {
    std::vector<GroundKinds::Picture> pictures;
    if (const JSONValue* list = fields.value("pictures")) {
        const std::string path = fields.at("pictures");
        const std::span<const JSONValue> entries = JSONValue::array(*list, path);
        if (entries.empty() || entries.size() > GroundKinds::mostPictures)
            throw MapDecodeError(path, "has " + std::to_string(entries.size()) + " pictures; 1 to " +
                                           std::to_string(GroundKinds::mostPictures));
        for (std::size_t i = 0; i < entries.size(); ++i)
            pictures.push_back(readPicture(entries[i], JSONValue::elementPath(path, i), textures, issues));
        // Shares are only relative weights, so 0.5 and 0 is a valid mix, but with 0 for all of
        // them there would be nothing to mix.
        if (std::none_of(pictures.begin(), pictures.end(), [](const auto& p) { return p.share > 0; }))
            throw MapDecodeError(path, "every picture's share is 0: give at least one a share");
        return pictures;
    }
    // Without a list the kind's own object is its one picture.
    GroundKinds::Picture picture;
    // No share is read here, as a lone picture keeps the default of 1; a "share" on the kind's
    // object ends up among the ignored keys.
    picture.texture = neededTexture(fields, textures);
    picture.normal = texture(fields, "normal", textures);
    picture.tile = ranged(fields, "tile", 0.25, 100).value_or(2);
    pictures.push_back(std::move(picture));
    return pictures;
}

GroundKinds::Look readKindLook(GroundKinds::Kind kind, const JSONValue& value, std::string path,
                               const TextureNames& textures, std::vector<MapIssue>& issues) {
    JSONFields fields(value, std::move(path));
    GroundKinds::Look look;
    // Works on the same fields object as the reads below, which is why the check for unread keys
    // waits until the end of this function.
    look.pictures = readPictures(fields, textures, issues);
    look.contrast = ranged(fields, "contrast", 0, 3).value_or(look.contrast);
    look.own = ranged(fields, "own", 0, 1).value_or(look.own);
    look.bump = ranged(fields, "bump", 0, 3).value_or(look.bump);
    look.patches = ranged(fields, "patches", 2, 2000).value_or(look.patches);
    object(fields, "tint", issues, [&](JSONFields& tint) {
        look.tint = colour(tint, "color");
        if (!look.tint)
            throw MapDecodeError(tint.at("color"), "is needed: the colour its patches are shaded toward");
        // The default amount depends on the tint: 0 without one, 0.3 when a tint is given without
        // an amount.
        look.tintAmount = ranged(tint, "amount", 0, 1).value_or(0.3);
    });
    // For other kinds these two keys stay unread on purpose, so "from" on grass gets the
    // ignored-key warning instead of being silently accepted.
    if (kind == GroundKinds::Kind::rock) {
        look.from = ranged(fields, "from", 1, 89).value_or(look.from);
        look.blend = ranged(fields, "blend", 0.5, 30).value_or(look.blend);
    }
    warnUnreadKeys(fields, issues, "isn't a field of a kind of ground; it's ignored");
    return look;
}

} // namespace

std::string_view toRaw(GroundKinds::Kind kind) {
    return kindNames[static_cast<std::size_t>(kind)];
}

std::optional<GroundKinds::Kind> groundKindFromRaw(std::string_view raw) {
    return caseFromRaw(GroundKinds::allKinds, raw);
}

std::vector<std::string> GroundKinds::Look::textures() const {
    std::vector<std::string> out;
    for (const Picture& picture : pictures) {
        out.push_back(picture.texture);
        if (picture.normal) out.push_back(*picture.normal);
    }
    return out;
}

// Covers the same members as operator==, so equal values hash alike; a new member has to be added
// here too. The map's fixed order by Kind keeps the result independent of the order of insertion.
std::size_t GroundKinds::hash() const {
    ValueHash h;
    h.add(looks.size());
    for (const auto& [kind, look] : looks)
        h.field(kind).field(look);
    h.field(none);
    return h.value;
}

// Looks are replaced whole, never merged field by field. A base of grass and rock under a rock and
// a snow gives the base's grass with this value's rock and snow. Only the base's looks are taken;
// its none flag isn't carried over.
GroundKinds GroundKinds::over(const std::optional<GroundKinds>& base) const {
    if (none) return *this;
    GroundKinds out;
    if (base) out.looks = base->looks;
    for (const auto& [kind, look] : looks)
        out.looks.insert_or_assign(kind, look);
    return out;
}

std::vector<std::string> GroundKinds::textures() const {
    std::vector<std::string> out;
    for (const auto& [kind, look] : looks) {
        const std::vector<std::string> own = look.textures();
        out.insert(out.end(), own.begin(), own.end());
    }
    return out;
}

// Three outcomes stay distinct: no value when the member is absent, a value with none set for the
// word "none", and otherwise the looks, which may be empty for an empty object.
std::optional<GroundKinds> MapTheme::readGroundKinds(JSONFields& fields, const TextureNames& textures,
                                                     std::vector<MapIssue>& issues) {
    const JSONValue* member = fields.value("kinds");
    if (!member) return std::nullopt;
    const std::string path = fields.at("kinds");
    if (member->isString()) {
        if (member->asString() == "none") return GroundKinds{{}, true};
        throw MapDecodeError(path, quoted(member->asString()) + " isn't \"none\" or an object of kinds");
    }
    if (!member->isObject()) throw MapDecodeError(path, "must be \"none\" or an object of kinds");

    GroundKinds kinds;
    std::size_t pictures = 0;
    for (const JSONValue::Member* m : themereading::sortedMembers(*member)) {
        std::string at = path + "." + std::string(m->key());
        const std::optional<GroundKinds::Kind> kind = groundKindFromRaw(m->key());
        if (!kind) {
            // The content of an unknown kind is neither read nor counted, so mistakes inside it
            // raise no error.
            issues.push_back(MapIssue::warning("theme.json " + at, "isn't a kind of ground (" +
                                                                       themereading::joined(kindNames) +
                                                                       "); it's ignored"));
            continue;
        }
        // Moves the path away, so anything that needs it, such as the warning above, must come
        // earlier.
        GroundKinds::Look look = readKindLook(*kind, m->value(), std::move(at), textures, issues);
        pictures += look.pictures.size();
        kinds.looks.insert_or_assign(*kind, std::move(look));
    }
    // Eight kinds with three pictures each make exactly 24, so themes that name each kind once
    // stay within this limit. It starts to matter if mostPictures or the number of kinds grows.
    if (pictures > GroundKinds::mostInAll)
        throw MapDecodeError(path, "names " + std::to_string(pictures) + " pictures; at most " +
                                       std::to_string(GroundKinds::mostInAll) + " in all");
    return kinds;
}

} // namespace rovancore
