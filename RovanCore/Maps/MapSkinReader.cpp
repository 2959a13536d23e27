// The reader of skins/<name>.json. Members are read in a fixed order and the first fault ends the
// read, so the same file always reports the same fault; warnings gathered before it are kept.
#include "RovanCore/Maps/MapPackage.hpp"
#include "RovanCore/Maps/MapSkin.hpp"
#include "RovanCore/Maps/MapText.hpp"
#include "RovanCore/Maps/MapWad.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <algorithm>
#include <exception>

namespace rovancore {

namespace {

// A skin file is small and flat: the top object and "attach" inside it.
constexpr JSONParseLimits parseLimits{.depth = 4, .values = 200, .stringBytes = 256};

// Lists the allowed words for an error message. The toRaw overload follows from Item, so an enum
// needs only its own toRaw to be listed; one item, as in allHides, gives "rider" without a comma.
template <class Item, std::size_t N> std::string joined(const std::array<Item, N>& items) {
    std::string out;
    for (const Item& item : items) {
        if (!out.empty()) out += ", ";
        out.append(toRaw(item));
    }
    return out;
}

// Compares raw texts, so an id from the file can be looked up before a JerseyPattern is made of
// it.
bool holds(std::span<const JerseyPattern> patterns, std::string_view id) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const JerseyPattern& pattern) { return pattern.rawValue() == id; });
}

// The pattern member: an allowed id, or "solid" with a warning for one the game has retired.
JerseyPattern readPattern(JSONFields& fields, std::span<const JerseyPattern> allowed, const std::string& file,
                          std::vector<MapIssue>& issues) {
    // An absent pattern means the plain jersey without a warning; only an id that is present can
    // warn or fail.
    const std::optional<std::string> id = fields.optString("pattern");
    if (!id) return JerseyPattern::solid();
    const bool wellFormed = JerseyPattern::isID(*id);
    const bool isAllowed = holds(allowed, *id);
    // The allowed list is asked first, so a jersey that is in both lists is used as it is. When
    // the allowed list is known090 itself, as patterns() gives for an empty catalogue, this branch
    // is not taken.
    if (wellFormed && !isAllowed && holds(JerseyPattern::known090(), *id)) {
        issues.push_back(MapIssue::warning(file + " pattern", themereading::quoted(*id) +
                                                                  " is no longer one of Rovan's jerseys; "
                                                                  "the skin wears the plain one"));
        return JerseyPattern::solid();
    }
    // Being in the allowed list is not enough: the id must also be well formed, because the result
    // of fromRaw is dereferenced below without a check.
    if (!wellFormed || !isAllowed) {
        std::string ids;
        for (const JerseyPattern& pattern : allowed) {
            if (!ids.empty()) ids += ", ";
            ids += pattern.rawValue();
        }
        throw MapDecodeError(fields.at("pattern"), themereading::quoted(*id) + " isn't one of " + ids);
    }
    return *JerseyPattern::fromRaw(*id);
}

// Asks for the parts in the order of allParts, not of the file. With bad model names for both
// "torso" and "helmet", the helmet is reported, whichever the file lists first.
std::map<MapSkin::Part, std::string> readAttach(JSONFields& fields) {
    std::map<MapSkin::Part, std::string> attach;
    const JSONValue* member = fields.value("attach");
    if (!member) return attach;
    JSONFields parts(*member, fields.at("attach"));
    for (const MapSkin::Part part : MapSkin::allParts) {
        const std::string_view key = toRaw(part);
        std::optional<std::string> model = parts.optString(key);
        if (!model) continue;
        // Only the form of the name is judged here; the package's models are not passed in, so
        // their existence can't be.
        if (!MapWad::isName(*model))
            throw MapDecodeError(parts.at(key),
                                 themereading::quoted(*model) + " isn't a model's name in models/");
        attach.emplace(part, std::move(*model));
    }
    // Comes after the loop, when the known parts have all been asked for. A stray member here is
    // an error, while one at the top of the file only warns, so a misspelt part can't silently
    // lose its model.
    if (const std::vector<std::string> others = parts.unknownKeys(); !others.empty())
        throw MapDecodeError(parts.at(others.front()), "isn't a part: " + joined(MapSkin::allParts));
    return attach;
}

// An absent member hides nothing, but an unknown word ends the read and is not ignored.
std::optional<MapSkin::Hides> readHides(JSONFields& fields) {
    const std::optional<std::string> word = fields.optString("hides");
    if (!word) return std::nullopt;
    if (const auto hides = mapSkinHidesFromRaw(*word)) return hides;
    throw MapDecodeError(fields.at("hides"),
                         themereading::quoted(*word) + " isn't one of " + joined(MapSkin::allHides));
}

MapSkin readSkin(const JSONValue& json, std::string_view id, const TextureNames& textures,
                 std::span<const JerseyPattern> allowed, const std::string& file,
                 std::vector<MapIssue>& issues) {
    JSONFields fields(json, "");
    MapSkin skin;
    skin.id = id;
    skin.name = fields.string("name");
    if (std::optional<std::string> problem = MapText::problem(skin.name, MapText::Kind::title))
        throw MapDecodeError(fields.at("name"), std::move(*problem));
    // A missing color ends the read here, which is what lets the next line dereference the
    // optional. For the other colours an empty result is valid and stays in the record.
    fields.need("color");
    skin.color = *colour(fields, "color");
    // A warning goes straight into the caller's list, so it survives when a later member, such as
    // attach, throws.
    skin.pattern = readPattern(fields, allowed, file, issues);
    skin.accent = colour(fields, "accent");
    skin.helmet = colour(fields, "helmet");
    skin.shorts = colour(fields, "shorts");
    skin.socks = colour(fields, "socks");
    skin.shoes = colour(fields, "shoes");
    skin.bike = colour(fields, "bike");
    skin.skin = colour(fields, "skin");
    skin.jerseyTexture = texture(fields, "jerseyTexture", textures);
    skin.jerseyTint = texture(fields, "jerseyTint", textures);
    skin.attach = readAttach(fields);
    skin.hides = readHides(fields);
    // Has to stay last: a key counts as unknown until it has been asked for, so a member read
    // below this loop would be reported as ignored although it is used.
    for (const std::string& key : fields.unknownKeys())
        issues.push_back(
            MapIssue::warning(file + " " + key, "isn't a field this version of Rovan knows; it's ignored"));
    return skin;
}

} // namespace

// The list is kept in a local because the other form only views it through a span, which must not
// outlive it.
MapSkin::Read MapSkin::read(voveravu::ByteView data, std::string_view id, const TextureNames& textures,
                            const MapWadLimits& limits) {
    const std::vector<JerseyPattern> allowed = patterns();
    return read(data, id, textures, limits, allowed);
}

// Goes through size, JSON and members in turn, and the first stage to fail adds the one error, at
// the end of the issues. The skin is set only once readSkin has returned, so an error never comes
// with a skin.
MapSkin::Read MapSkin::read(voveravu::ByteView data, std::string_view id, const TextureNames& textures,
                            const MapWadLimits& limits, std::span<const JerseyPattern> allowed) {
    Read result;
    const std::string file = "skins/" + std::string(id) + ".json";
    // Moves the result out, so nothing may use it afterwards; each call is therefore the operand
    // of a return.
    const auto fail = [&](std::string path, std::string message) {
        result.issues.push_back(MapIssue::error(std::move(path), std::move(message)));
        return std::move(result);
    };
    const auto bytes = static_cast<std::int64_t>(data.size());
    // Checked before parsing, so an oversized file costs no parse. A file of exactly skinBytes
    // bytes passes.
    if (bytes > limits.skinBytes)
        return fail(file, "is " + MapPackage::groupedNumber(bytes) + " bytes; at most " +
                              MapPackage::groupedNumber(limits.skinBytes));
    JSONValue json;
    try {
        json = JSONValue::parse(data, parseLimits);
    } catch (const JSONParseError& e) {
        return fail(file, "isn't valid JSON (" + std::string(e.what()) + ")");
    }
    try {
        result.skin = readSkin(json, id, textures, allowed, file, result.issues);
    } catch (const MapDecodeError& e) {
        // An empty path means the file as a whole. Otherwise the path follows the file's name
        // after a blank, the same form the warnings use.
        return fail(e.path.empty() ? file : file + " " + e.path, e.message);
    } catch (const std::exception& e) {
        // The general handler stands second, so a MapDecodeError keeps its path and other
        // exceptions are put down to the whole file.
        return fail(file, e.what());
    }
    return result;
}

} // namespace rovancore
