/*
 * Builds, checks, hashes and converts a node's public card. A received card passes through
 * fromJSON(), which settles that the fields are there and have the right types, and then needs
 * isPlausible(), which bounds text lengths, numbers and world claims; reading alone does not apply
 * those limits. Roles travel as text through toRaw() and peerCardRoleFromRaw(). A new field has to
 * be added to toJSON(), fromJSON() and the hash under the same name, and to isPlausible() if it
 * has a limit.
 */
#include "RovanWire/PeerCard.hpp"

#include "RovanWire/VoverAvuwork.hpp"
#include "RovanWire/WireFields.hpp"

#include <utility>

namespace rovanwire {

using rovancore::JSONFields;
using rovancore::JSONValue;

using namespace wire_detail;

std::string_view toRaw(PeerCard::Role role) {
    switch (role) {
    case PeerCard::Role::rider:
        return "rider";
    case PeerCard::Role::observer:
        return "observer";
    case PeerCard::Role::node:
        return "node";
    }
    // Reached only when role holds a value outside the enumeration, for instance after a cast.
    return "rider";
}

std::optional<PeerCard::Role> peerCardRoleFromRaw(std::string_view raw) {
    // Compares against toRaw(), so both directions share one spelling. A new role must be added to
    // this list as well as to the switch, or cards carrying it would be written but refused on
    // reading.
    for (const auto role : {PeerCard::Role::rider, PeerCard::Role::observer, PeerCard::Role::node})
        if (raw == toRaw(role)) return role;
    return std::nullopt;
}

PeerCard PeerCard::observer(std::string name, std::string network, std::uint64_t pow) {
    // Whatever is not set below keeps its default: empty flag and category, zero colours, mass and
    // nameSince, and absent optional fields.
    PeerCard card;
    card.name = std::move(name);
    card.role = Role::observer;
    card.pattern = "solid";
    card.app = std::string(VoverAvuwork::appVersion);
    card.network = std::move(network);
    card.pow = pow;
    return card;
}

std::optional<std::string> PeerCard::nodeKind() const {
    if (role != Role::node) return std::nullopt;
    // An explicit text wins over the name, even when it is empty or contradicts it.
    if (node) return node;
    const std::string_view named = name;
    // Case and position count: "Rovan relay 3" gives "relay", while "rovan relay" or "My Rovan
    // relay" gives none.
    if (named.starts_with("Rovan relay")) return "relay";
    if (named.starts_with("Rovan Server")) return "server";
    return std::nullopt;
}

bool PeerCard::isPlausible() const {
    const bool texts = fits(name, 64) && fits(flag, 16) && fits(pattern, 64) && fits(category, 8) &&
                       fits(app, 64) && fits(network, 64);
    const bool optionalTexts = fits(botOperator, 64) && fits(botStyle, 32) && fits(ageBand, 16) &&
                               fits(gender, 16) && fits(botCast, 32) && fits(botFill, 32) && fits(node, 16);
    // Starts true so that a card without world claims passes.
    bool claims = true;
    if (worlds) {
        // The count is judged first and the loop can only lower the verdict: nine short claims
        // still fail, and so do two claims of which one has 17 bytes.
        claims = worlds->size() <= maxWorldClaims;
        for (const auto& world : *worlds)
            claims = claims && fits(world, 16);
    }
    return texts && optionalTexts && claims && within(massKg, 0, 500) && finiteWithin(nameSince, -1, 1e11) &&
           (!botWkg || finiteWithin(*botWkg, 0, 30)) &&
           (!categoryPoints || within(*categoryPoints, 0, 1'000'000)) &&
           (!botSlot || within(*botSlot, 0, 1000));
}

JSONValue PeerCard::toJSON() const {
    // The order here has no effect on the written bytes, since JSONWire::write() emits keys
    // sorted.
    Members members{
        {"name", name},          {"flag", flag},     {"role", toRaw(role)}, {"jersey", jersey},
        {"accent", accent},      {"helmet", helmet}, {"pattern", pattern},  {"category", category},
        {"massKg", massKg},      {"app", app},       {"network", network},  {"pow", pow},
        {"nameSince", nameSince}};
    addIfPresent(members, "shorts", shorts);
    addIfPresent(members, "socks", socks);
    addIfPresent(members, "shoes", shoes);
    addIfPresent(members, "bike", bike);
    addIfPresent(members, "skin", skin);
    addIfPresent(members, "bot", bot);
    addIfPresent(members, "botOperator", botOperator);
    addIfPresent(members, "botStyle", botStyle);
    addIfPresent(members, "botWkg", botWkg);
    addIfPresent(members, "categoryPoints", categoryPoints);
    addIfPresent(members, "ageBand", ageBand);
    addIfPresent(members, "gender", gender);
    addIfPresent(members, "botCast", botCast);
    addIfPresent(members, "botFill", botFill);
    addIfPresent(members, "botSlot", botSlot);
    addIfPresent(members, "hosts", hosts);
    // Tests presence, not content: an empty list is still written, which keeps it distinct from an
    // absent one.
    if (worlds) members.emplace_back("worlds", texts(*worlds));
    addIfPresent(members, "node", node);
    return JSONValue::makeObject(std::move(members));
}

// The first refused field throws, so the caller does not get a half-filled card. Key texts must
// match those of toJSON() exactly.
PeerCard PeerCard::fromJSON(const JSONValue& value) {
    JSONFields fields(value, "");
    PeerCard card;
    card.name = fields.string("name");
    card.flag = fields.string("flag");
    card.role = enumeration<Role>(fields, "role", peerCardRoleFromRaw);
    card.jersey = uint32(fields, "jersey");
    card.accent = uint32(fields, "accent");
    card.helmet = uint32(fields, "helmet");
    card.pattern = fields.string("pattern");
    card.category = fields.string("category");
    card.massKg = fields.int64("massKg");
    card.app = fields.string("app");
    card.network = fields.string("network");
    card.pow = fields.uint64("pow");
    card.nameSince = fields.number("nameSince");
    card.shorts = optUInt32(fields, "shorts");
    card.socks = optUInt32(fields, "socks");
    card.shoes = optUInt32(fields, "shoes");
    card.bike = optUInt32(fields, "bike");
    card.skin = optUInt32(fields, "skin");
    card.bot = fields.optBoolean("bot");
    card.botOperator = fields.optString("botOperator");
    card.botStyle = fields.optString("botStyle");
    card.botWkg = fields.optNumber("botWkg");
    card.categoryPoints = fields.optInt64("categoryPoints");
    card.ageBand = fields.optString("ageBand");
    card.gender = fields.optString("gender");
    card.botCast = fields.optString("botCast");
    card.botFill = fields.optString("botFill");
    card.botSlot = fields.optInt64("botSlot");
    card.hosts = fields.optBoolean("hosts");
    card.worlds = optStrings(fields, "worlds");
    card.node = fields.optString("node");
    return card;
}

} // namespace rovanwire

std::size_t std::hash<rovanwire::PeerCard>::operator()(const rovanwire::PeerCard& c) const noexcept {
    // Takes in each field that operator== compares. Leaving one out would merely cause more
    // collisions, but mixing in something equality ignores would give equal cards different hashes
    // and break lookups.
    return rovanwire::wire_detail::Hasher{}(c.name)(c.flag)(c.role)(c.jersey)(c.accent)(c.helmet)(c.pattern)(
               c.category)(c.massKg)(c.app)(c.network)(c.pow)(c.nameSince)(c.shorts)(c.socks)(c.shoes)(
               c.bike)(c.skin)(c.bot)(c.botOperator)(c.botStyle)(c.botWkg)(c.categoryPoints)(c.ageBand)(
               c.gender)(c.botCast)(c.botFill)(c.botSlot)(c.hosts)(c.worlds)(c.node)
        .value;
}
