// The reply rules the training-service clients share.
#include "RovanCore/Links/ServiceTransport.hpp"

#include "VoverAvu/Support/UTF8.hpp"

namespace rovancore::serviceReply {

std::string_view body(const ServiceReply& reply, const HttpRequest& request) {
    if (reply.body.size() > request.maxBytes) return {};
    return reply.body;
}

std::optional<JSONValue> json(std::string_view body) {
    JSONValue::ParseLimits limits;
    limits.depth = deepest;
    // The body's cap bounds every string; the count bounds the values' memory (16 bytes each).
    limits.stringBytes = static_cast<std::int64_t>(largeBytes);
    limits.values = 1'000'000;
    try {
        return JSONValue::parse(body, limits);
    } catch (const JSONError&) {
        return std::nullopt;
    }
}

std::string errorText(std::string_view body) {
    if (body.starts_with('<')) return {};
    const std::string_view head = voveravu::utf8Prefix(body, errorTextBytes);
    if (!voveravu::isValidUTF8(head)) return {};
    return std::string(voveravu::trimmedBlanks(head, true));
}

} // namespace rovancore::serviceReply
