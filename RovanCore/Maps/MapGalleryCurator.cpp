// A curator record of the gallery index: its reader, the bytes a maintainer countersigns, the
// making of a countersigned record and the validity test the index reader applies to each record.
#include "RovanCore/Maps/MapGallery.hpp"

#include "RovanCore/Maps/MapGalleryText.hpp"
#include "RovanJSON/JSONFields.hpp"
#include "VoverAvu/Crypto/Identity.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace rovancore {

namespace {

using Curator = MapGallery::Curator;
using gallerytext::isHex;
using gallerytext::isHexOf;
using gallerytext::lowered;

// Beyond this many seconds from 1970 a date has no signed form.
constexpr double sinceBound = 1e15;

// The whole part of a finite number, toward zero, in decimal without a fraction or exponent.
std::string wholeDecimal(double x) {
    const double whole = std::trunc(x);
    if (whole == 0) return "0"; // -0.5 is written 0, not -0
    char buf[400];
    const auto end = std::to_chars(buf, buf + sizeof buf, whole, std::chars_format::fixed, 0).ptr;
    return std::string(buf, end);
}

} // namespace

Curator Curator::fromJSON(const JSONValue& json, std::string_view path) {
    JSONFields fields(json, std::string(path));
    Curator curator;
    curator.key = lowered(fields.string("key"));
    curator.name = gallerytext::cut(fields.string("name"), maxName);
    curator.since = fields.number("since", 0);
    curator.maintainer = lowered(fields.string("maintainer"));
    curator.signature = lowered(fields.string("signature"));
    return curator;
}

voveravu::Bytes Curator::signedBytes() const {
    std::string text;
    text.reserve(signedPrefix.size() + key.size() + name.size() + 24);
    text.append(signedPrefix);
    text.append(key);
    text.push_back('|');
    text.append(name);
    text.push_back('|');
    if (std::isfinite(since)) text.append(wholeDecimal(since));
    return voveravu::Bytes(text.begin(), text.end());
}

bool Curator::isValid(std::span<const std::string> trusted) const {
    if (!std::isfinite(since) || std::fabs(since) >= sinceBound) return false;
    if (std::find(trusted.begin(), trusted.end(), maintainer) == trusted.end()) return false;
    if (!isHex(maintainer) || !isHex(signature) || !isHexOf(key, 32)) return false;
    const auto maintainerKey = voveravu::fromHex(maintainer);
    const auto sig = voveravu::fromHex(signature);
    return maintainerKey && sig && voveravu::Identity::verify(*sig, signedBytes(), *maintainerKey);
}

std::optional<Curator> Curator::signedBy(std::string_view key, std::string name, double since,
                                         const voveravu::Identity& maintainer) {
    Curator curator;
    curator.key = lowered(key);
    curator.name = std::move(name);
    curator.since = std::round(since);
    curator.maintainer = voveravu::hex(maintainer.publicKey());
    if (!std::isfinite(curator.since) || !(std::fabs(curator.since) < sinceBound)) return std::nullopt;
    const auto signature = maintainer.sign(curator.signedBytes());
    if (!signature) return std::nullopt;
    curator.signature = voveravu::hex(*signature);
    return curator;
}

JSONValue Curator::json() const {
    return JSONValue::makeObject({{"key", JSONValue(key)},
                                  {"name", JSONValue(name)},
                                  {"since", JSONValue(since)},
                                  {"maintainer", JSONValue(maintainer)},
                                  {"signature", JSONValue(signature)}});
}

} // namespace rovancore
