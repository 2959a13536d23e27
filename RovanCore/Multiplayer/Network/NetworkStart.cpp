/*
 * Builds, checks and serialises a maintainer-signed list of routers and nodes. Signing and
 * checking both go through the same byte layout, so the two cannot drift apart. Reading from JSON
 * does not check the signature; validity is a separate call that takes the trusted keys, and it
 * belongs before any use of a list that came from outside.
 */
#include "RovanCore/Multiplayer/Network/NetworkStart.hpp"

#include "RovanWire/VoverAvuwork.hpp"
#include "RovanWire/WireFields.hpp"
#include "RovanWire/WireSigning.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/Numeric.hpp"

#include <algorithm>
#include <utility>

namespace rovancore {

using rovanwire::VoverAvuwork;
using voveravu::Bytes;

using namespace rovanwire::wire_detail;

namespace {

// The comma is unambiguous for a valid list, since isHostPort refuses entries holding a comma or a
// bar.
void appendJoined(std::string& out, const std::vector<std::string>& texts) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += ',';
        out += texts[i];
    }
}

// Spelled out as ranges because std::isalnum depends on the locale and is undefined for negative
// char values.
bool isASCIIAlphanumeric(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

} // namespace

// After the kind and network name come version, issue time, routers and nodes, split by bars:
// version 3 issued at 1000 with routers a:1 and b:2 and no nodes ends in "|3|1000|a:1,b:2|". Any
// change to this layout or to the order of entries makes existing signatures fail.
Bytes NetworkStart::signedBytes() const {
    std::string text(kind);
    text += VoverAvuwork::main;
    text += '|';
    voveravu::appendInteger(text, version);
    text += '|';
    voveravu::appendInteger(text, voveravu::truncated<std::int64_t>(issued));
    text += '|';
    appendJoined(text, routers);
    text += '|';
    appendJoined(text, nodes);
    return Bytes(text.begin(), text.end());
}

bool NetworkStart::isHostPort(std::string_view text) {
    const auto colon = text.find(':');
    // Exactly one colon is allowed, so an IPv6 literal is refused.
    if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos) return false;
    const std::string_view host = text.substr(0, colon);
    const std::string_view port = text.substr(colon + 1);

    if (port.empty()) return false;
    std::uint32_t number = 0;
    for (const char c : port) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + static_cast<std::uint32_t>(c - '0');
        // Checked after each digit, so the number never exceeds 655359 and cannot overflow,
        // however long the text is.
        if (number > 65535) return false;
    }
    if (number == 0) return false;

    if (host.empty() || host.size() > 253) return false;
    if (host.front() == '-' || host.front() == '.') return false;
    return std::all_of(host.begin(), host.end(),
                       [](char c) { return isASCIIAlphanumeric(c) || c == '.' || c == '-'; });
}

bool NetworkStart::isValid(std::span<const std::string> trusted) const {
    if (!finiteWithin(issued, 0, 1e11)) return false;
    if (!within(version, 1, maxVersion)) return false;
    if (routers.size() > maxEntries || nodes.size() > maxEntries) return false;
    if (!std::all_of(routers.begin(), routers.end(), [](const std::string& r) { return isHostPort(r); }))
        return false;
    if (!std::all_of(nodes.begin(), nodes.end(), [](const std::string& n) { return isHostPort(n); }))
        return false;
    // The signature only proves that the key named in the list signed it, so that key must itself
    // be trusted. With no trusted keys every list is refused.
    if (std::find(trusted.begin(), trusted.end(), maintainer) == trusted.end()) return false;
    return verifiesHex(signature, maintainer, signedBytes());
}

NetworkStart NetworkStart::makeSigned(std::int64_t version, std::vector<std::string> routers,
                                      std::vector<std::string> nodes,
                                      const voveravu::Identity& maintainerIdentity,
                                      std::chrono::system_clock::time_point at) {
    NetworkStart list;
    list.version = version;
    const double seconds = std::chrono::duration<double>(at.time_since_epoch()).count();
    // Whole seconds, so the truncation in signedBytes drops nothing.
    list.issued = static_cast<double>(voveravu::rounded<std::int64_t>(seconds));
    list.routers = std::move(routers);
    list.nodes = std::move(nodes);
    list.maintainer = voveravu::hex(maintainerIdentity.publicKey());
    // Signed last, because signedBytes reads the fields set above.
    list.signature = signatureHex(maintainerIdentity, list.signedBytes());
    return list;
}

JSONValue NetworkStart::toJSON() const {
    return JSONValue::makeObject(Members{{"version", version},
                                         {"issued", issued},
                                         {"routers", texts(routers)},
                                         {"nodes", texts(nodes)},
                                         {"signature", signature},
                                         {"maintainer", maintainer}});
}

NetworkStart NetworkStart::fromJSON(const JSONValue& value) {
    JSONFields fields(value, "");
    NetworkStart list;
    list.version = fields.int64("version");
    list.issued = fields.number("issued");
    list.routers = fields.list("routers", JSONValue::string);
    list.nodes = fields.list("nodes", JSONValue::string);
    list.signature = fields.string("signature");
    list.maintainer = fields.string("maintainer");
    return list;
}

} // namespace rovancore

// Covers the same members as the JSON. Equal lists must hash alike, so a member that equality
// ignores must not be mixed in here.
std::size_t std::hash<rovancore::NetworkStart>::operator()(const rovancore::NetworkStart& l) const noexcept {
    return rovanwire::wire_detail::Hasher{}(l.version)(l.issued)(l.routers)(l.nodes)(l.signature)(
               l.maintainer)
        .value;
}
