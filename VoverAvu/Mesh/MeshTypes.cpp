#include "VoverAvu/Mesh/MeshTypes.hpp"

#include "RovanJSON/JSON.hpp"

#include <array>

namespace voveravu {

namespace {

constexpr std::array<std::string_view, 4> natNames = {"unknown", "open", "easy", "strict"};
constexpr std::array<std::string_view, 6> stateNames = {"stopped", "starting",  "offline",
                                                        "blocked", "searching", "connected"};

} // namespace

std::vector<std::string> defaultDHTRouters() {
    std::vector<std::string> out;
    for (const auto& r : MainlineDHT::routers)
        out.push_back(std::string(r.host) + ":" + std::to_string(r.port));
    return out;
}

std::string_view toRaw(NATKind kind) {
    return natNames[static_cast<std::size_t>(kind)];
}

std::optional<NATKind> natKindFromRaw(std::string_view raw) {
    for (std::size_t i = 0; i < natNames.size(); ++i)
        if (natNames[i] == raw) return static_cast<NATKind>(i);
    return std::nullopt;
}

std::string_view toRaw(NetHealth::State state) {
    return stateNames[static_cast<std::size_t>(state)];
}

std::optional<NetHealth::State> healthStateFromRaw(std::string_view raw) {
    for (std::size_t i = 0; i < stateNames.size(); ++i)
        if (stateNames[i] == raw) return static_cast<NetHealth::State>(i);
    return std::nullopt;
}

} // namespace voveravu

#include "RovanJSON/JSONFields.hpp"

namespace voveravu {

namespace {

rovancore::JSONValue endpointList(const std::vector<Endpoint>& endpoints) {
    std::vector<rovancore::JSONValue> items;
    items.reserve(endpoints.size());
    for (const auto& e : endpoints)
        items.push_back(e.toJSON());
    return rovancore::JSONValue::makeArray(std::move(items));
}

} // namespace

std::string NetCache::toJSON() const {
    // Written by hand to keep "dhtNodes" before "anchors"; the arrays go through the canonical writer.
    return "{\"dhtNodes\":" + endpointList(dhtNodes).canonicalString() +
           ",\"anchors\":" + endpointList(anchors).canonicalString() + "}";
}

NetCache NetCache::fromJSON(std::string_view text) {
    rovancore::JSONValue::ParseLimits limits;
    limits.depth = 4;
    limits.values = 100'000;
    limits.stringBytes = 128;
    const auto value = rovancore::JSONValue::parse(text, limits);
    rovancore::JSONFields fields(value, "");
    const auto read = [](const rovancore::JSONValue& v, const std::string& path) {
        return Endpoint::fromJSON(v, path);
    };
    NetCache cache;
    cache.dhtNodes = fields.list("dhtNodes", read);
    cache.anchors = fields.list("anchors", read);
    return cache;
}

} // namespace voveravu
