/*
 * Turns the ratings member of the gallery index into a GalleryRatings value, checks its signature
 * and builds newly signed ones. Reading is strict for the top level and lenient below it, so a
 * broken map or route entry loses figures rather than the whole summary. Because that clean-up
 * changes figures, fromJSON keeps the untouched JSON in raw, and signedBytes prefers raw over the
 * fields. Summaries made in memory have no raw: signedBy signs the object built from their fields,
 * and json writes those same members plus the signature.
 */
#include "RovanCore/Maps/GalleryRatings.hpp"

#include "RovanCore/Maps/MapGalleryText.hpp"
#include "RovanJSON/JSONFields.hpp"
#include "VoverAvu/Crypto/Identity.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rovancore {

namespace {

using gallerytext::isHex;
using gallerytext::isHexOf;
using gallerytext::lowered;

// Up to this magnitude a double holds each integer exactly; beyond it neighbouring integers fall
// together.
constexpr std::int64_t twoTo53 = std::int64_t{1} << 53;

// A finite number, else 0.
double numberOrZero(const JSONValue* v) {
    if (!v || !v->isNumber()) return 0;
    const double x = v->asDouble();
    return std::isfinite(x) ? x : 0;
}

// A whole number as the typed readers take one: no fraction and at most 2^53 in magnitude.
std::optional<std::int64_t> wholeNumber(const JSONValue& v) {
    if (!v.isNumber()) return std::nullopt;
    if (v.isExactInteger()) {
        const auto i = v.exactInt64();
        if (i && *i >= -twoTo53 && *i <= twoTo53) return *i;
        return std::nullopt;
    }
    // NaN fails the first test because it differs from itself, and infinity fails the second, so
    // the cast below only sees values it can represent.
    const double x = v.asDouble();
    if (x != std::round(x) || std::fabs(x) > static_cast<double>(twoTo53)) return std::nullopt;
    return static_cast<std::int64_t>(x);
}

// Any number cut toward zero to a count; below 1 (or not a number) gives 0, and a count beyond
// the signed 64-bit range is held at its top.
std::int64_t countOf(const JSONValue* v) {
    if (!v || !v->isNumber()) return 0;
    if (const auto i = v->exactInt64()) return std::max<std::int64_t>(*i, 0);
    // An integer that fits only the unsigned type lies above the signed range, so it's held at the
    // top instead of wrapping to a negative count.
    if (v->exactUInt64()) return std::numeric_limits<std::int64_t>::max();
    const double x = std::trunc(v->asDouble());
    if (!(x >= 1)) return 0; // NaN too
    // The literal is 2^63, the first double past the signed range; casting it would be undefined
    // behaviour.
    if (x >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(x);
}

// Never rejects the map: a figure that can't be used becomes 0, and a stars or routes member of
// the wrong type leaves that member empty.
GalleryRatings::Map readMap(const JSONValue& object) {
    GalleryRatings::Map map;
    if (const JSONValue* stars = object.find("stars"); stars && stars->isArray()) {
        std::vector<std::int64_t> values;
        // One element that isn't a whole number drops the entire list, even past the fifth place:
        // [4, 2, 0, 1, 3, "x"] gives no stars, while six whole numbers give the first five.
        bool whole = true;
        for (const JSONValue& e : stars->elements()) {
            const auto n = wholeNumber(e);
            if (!n) {
                whole = false;
                break;
            }
            if (values.size() < 5) values.push_back(*n < 1 ? 0 : *n);
        }
        if (whole) map.stars = std::move(values);
    }
    if (const JSONValue* routes = object.find("routes"); routes && routes->isObject()) {
        std::size_t taken = 0;
        for (const JSONValue::Member& m : routes->members()) {
            // Counts members looked at, not routes kept, so entries skipped below use up the limit
            // too and a huge object can't prolong the loop.
            if (taken++ == GalleryRatings::maxRoutes) break;
            const JSONValue& r = m.value();
            if (!r.isObject()) continue;
            GalleryRatings::Map::Route route;
            route.mean = numberOrZero(r.find("mean"));
            const JSONValue* count = r.find("count");
            // Stricter than countOf, which reads the map's own counts: 2.5 gives 0 for a route but
            // 2 for a map.
            const auto n = count ? wholeNumber(*count) : std::nullopt;
            route.count = n && *n >= 1 ? *n : 0;
            route.weight = numberOrZero(r.find("weight"));
            map.routes.insert_or_assign(std::string(m.key()), route);
        }
    }
    // Non-finite values must become 0 before the clamp, since NaN compares false with both bounds
    // and would pass through it. A mean of 7.2 becomes 5.
    map.mean = std::clamp(numberOrZero(object.find("mean")), 0.0, 5.0);
    map.score = std::clamp(numberOrZero(object.find("score")), 0.0, 5.0);
    map.count = countOf(object.find("count"));
    map.rides = countOf(object.find("rides"));
    map.weight = std::max(numberOrZero(object.find("weight")), 0.0);
    return map;
}

} // namespace

GalleryRatings GalleryRatings::fromJSON(const JSONValue& json) {
    JSONFields fields(json, "ratings");
    GalleryRatings ratings;
    ratings.issued = fields.number("issued");
    // Lower case here lets isValid compare the key with the trusted keys as plain text; raw keeps
    // the signer's spelling.
    ratings.by = lowered(fields.string("by"));
    ratings.signature = lowered(fields.string("signature"));
    const JSONValue& maps = fields.need("maps");
    if (!maps.isObject())
        throw MapDecodeError(MapDecodeError::Reason::expectedObject, fields.at("maps"),
                             "expected " + std::string(JSONValue::kindName(JSONValue::Kind::object)));
    std::size_t taken = 0;
    for (const JSONValue::Member& m : maps.members()) {
        // As with routes, members that are skipped count toward the limit.
        if (taken++ == maxMaps) break;
        if (m.key().size() != 64 || !isHex(m.key()) || !m.value().isObject()) continue;
        // Names that differ only in case name one map; the later member wins.
        ratings.maps.insert_or_assign(lowered(m.key()), readMap(m.value()));
    }
    // Kept whole, including members dropped or altered above, because the signature covers what
    // the signer wrote.
    ratings.raw = json;
    return ratings;
}

// Any failure gives false, an empty trusted list included. The key that verifies the signature is
// the one named in by, so a good signature counts only because that same key was found in the list
// first.
bool GalleryRatings::isValid(std::span<const std::string> trusted) const {
    if (!std::isfinite(issued)) return false;
    if (std::find(trusted.begin(), trusted.end(), by) == trusted.end()) return false;
    if (!isHexOf(by, 32) || !isHex(signature)) return false;
    const auto key = voveravu::fromHex(by);
    const auto sig = voveravu::fromHex(signature);
    if (!key || !sig) return false;
    voveravu::Bytes message;
    // A summary made in memory can hold a figure with no JSON form; that makes it invalid here
    // rather than letting the exception reach the caller.
    try {
        message = signedBytes();
    } catch (const JSONWriteError&) {
        return false;
    }
    return voveravu::Identity::verify(*sig, message, *key);
}

// The members built here are the ones signedBy signs and json writes out. A member added to one
// and not to the other would make a new signature fail once the summary is read back.
JSONValue GalleryRatings::unsignedJSON() const {
    std::vector<std::pair<std::string, JSONValue>> mapMembers;
    mapMembers.reserve(maps.size());
    for (const auto& [id, m] : maps) {
        std::vector<std::pair<std::string, JSONValue>> fields = {
            {"mean", JSONValue(m.mean)},
            {"score", JSONValue(m.score)},
            {"count", JSONValue(m.count)},
            {"weight", JSONValue(m.weight)},
            {"stars", JSONValue::makeArray(std::vector<JSONValue>(m.stars.begin(), m.stars.end()))},
            {"rides", JSONValue(m.rides)},
        };
        // A map without routes gets no "routes" member at all; writing an empty object instead
        // would change the signed bytes.
        if (!m.routes.empty()) {
            std::vector<std::pair<std::string, JSONValue>> routes;
            for (const auto& [routeID, r] : m.routes)
                routes.emplace_back(routeID, JSONValue::makeObject({{"mean", JSONValue(r.mean)},
                                                                    {"count", JSONValue(r.count)},
                                                                    {"weight", JSONValue(r.weight)}}));
            fields.emplace_back("routes", JSONValue::makeObject(std::move(routes)));
        }
        mapMembers.emplace_back(id, JSONValue::makeObject(std::move(fields)));
    }
    return JSONValue::makeObject({{"issued", JSONValue(issued)},
                                  {"by", JSONValue(by)},
                                  {"maps", JSONValue::makeObject(std::move(mapMembers))}});
}

voveravu::Bytes GalleryRatings::signedBytes() const {
    // Edits to the fields of a summary that was read don't show here, since raw still wins. To
    // sign changed figures, go through signedBy, whose copy has no raw.
    if (raw && raw->isObject()) return gallerytext::signedJSON(signedPrefix, *raw, {"signature"});
    return gallerytext::signedJSON(signedPrefix, unsignedJSON(), {});
}

JSONValue GalleryRatings::json() const {
    const JSONValue body = unsignedJSON();
    std::vector<std::pair<std::string, JSONValue>> members = {
        {"issued", *body.find("issued")},
        {"by", JSONValue(by)},
        {"signature", JSONValue(signature)},
        {"maps", *body.find("maps")},
    };
    return JSONValue::makeObject(std::move(members));
}

// The copy leaves raw unset on purpose of the signing: its bytes then come from the fields and
// carry the new by. That key must be set before signedBytes runs, as it's part of what is signed.
std::optional<GalleryRatings> GalleryRatings::signedBy(const voveravu::Identity& identity) const {
    GalleryRatings copy;
    copy.issued = issued;
    copy.maps = maps;
    copy.by = voveravu::hex(identity.publicKey());
    std::optional<voveravu::Signature> signature;
    try {
        signature = identity.sign(copy.signedBytes());
    } catch (const JSONWriteError&) {
        return std::nullopt; // a figure with no JSON form cannot be signed
    }
    if (!signature) return std::nullopt;
    copy.signature = voveravu::hex(*signature);
    return copy;
}

} // namespace rovancore
