/*
 * Turns a bot's stored record to and from JSON and works out its identity, cast member and gender
 * from the stored text. Nothing derived is cached, so each call reads the fields as they are now.
 * The lookups fall back step by step from explicit fields to the name.
 */
#include "RovanCore/Bots/BotRecord.hpp"

#include "RovanCore/Bots/BotNames.hpp"
#include "RovanJSON/JSONEmit.hpp"
#include "RovanJSON/JSONFields.hpp"
#include "VoverAvu/Support/Base64.hpp"
#include "VoverAvu/Support/StableHash.hpp"

namespace rovancore {

std::optional<voveravu::Identity> BotRecord::identity() const {
    const auto bytes = voveravu::base64Decode(key);
    if (!bytes) return std::nullopt;
    return voveravu::Identity::fromExported(*bytes);
}

const CastMember* BotRecord::castMember() const {
    // An id the cast does not know falls through to the name. Only the name match must also agree
    // on style; a match by id is taken as it is.
    if (cast)
        if (const CastMember* member = BotCast::find(*cast)) return member;
    const CastMember* named = BotCast::findByName(name);
    return named && named->style == style ? named : nullptr;
}

std::optional<RiderGender> BotRecord::resolvedGender() const {
    if (gender) return gender;
    // Once the profile is found its answer is final; an unknown profile id moves on to the name.
    if (profile)
        if (const BotProfile* rider = BotProfile::find(*profile)) return rider->gender();
    if (const auto named = BotNames::gender(name)) return named;
    // Never negative: the stable hash keeps its low 47 bits.
    return voveravu::hashValueStable(key) % 2 == 0 ? RiderGender::woman : RiderGender::man;
}

JSONValue BotRecord::toJSON() const {
    std::vector<std::pair<std::string, JSONValue>> members{
        {"key", JSONValue(key)},   {"name", JSONValue(name)},
        {"flag", JSONValue(flag)}, {"style", JSONValue(toRaw(style))},
        {"seed", JSONValue(seed)},
    };
    // Absent options are left out rather than written as null.
    addIfPresent(members, "profile", profile);
    if (gender) members.emplace_back("gender", rovancore::toJSON(*gender));
    addIfPresent(members, "cast", cast);
    return JSONValue::makeObject(std::move(members));
}

BotRecord BotRecord::fromJSON(const JSONValue& value, std::string_view path) {
    JSONFields fields(value, std::string(path));
    BotRecord out;
    out.key = fields.string("key");
    out.name = fields.string("name");
    out.flag = fields.string("flag");
    const std::string style = fields.string("style");
    const auto parsed = botStyleFromRaw(style);
    // The error carries the path of the style field, so a bad record can be located in the roster.
    if (!parsed) throw MapDecodeError(fields.at("style"), "not a riding style");
    out.style = *parsed;
    out.seed = fields.number("seed");
    out.profile = fields.optString("profile");
    if (const JSONValue* gender = fields.value("gender"))
        out.gender = riderGenderFromJSON(*gender, fields.at("gender"));
    // Not checked against the cast here; castMember copes with an unknown id.
    out.cast = fields.optString("cast");
    return out;
}

} // namespace rovancore
