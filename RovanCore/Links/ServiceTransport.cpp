// The reply rules the training-service clients share.
#include "RovanCore/Links/ServiceTransport.hpp"

#include "RovanCore/Maps/MapIssue.hpp"
#include "RovanCore/Support/URL.hpp"
#include "VoverAvu/Support/UTF8.hpp"

#include <algorithm>

namespace rovancore {

namespace serviceReply {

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

const JSONValue* present(const JSONValue& object, std::string_view key) {
    const JSONValue* value = object.find(key);
    return value && !value->isNull() ? value : nullptr;
}

std::optional<std::string> StrictMembers::text(const JSONValue& object, std::string_view key) {
    const JSONValue* value = present(object, key);
    if (!value) return std::nullopt;
    if (!value->isString()) {
        ok = false;
        return std::nullopt;
    }
    return std::string(value->asString());
}

std::optional<std::int64_t> StrictMembers::integer(const JSONValue& object, std::string_view key) {
    const JSONValue* value = present(object, key);
    if (!value) return std::nullopt;
    try {
        return JSONValue::int64(*value, key);
    } catch (const JSONError&) {
        ok = false;
        return std::nullopt;
    }
}

std::optional<double> StrictMembers::number(const JSONValue& object, std::string_view key) {
    const JSONValue* value = present(object, key);
    if (!value) return std::nullopt;
    if (!value->isNumber()) {
        ok = false;
        return std::nullopt;
    }
    return value->asDouble();
}

std::string errorText(std::string_view body) {
    if (body.starts_with('<')) return {};
    const std::string_view head = voveravu::utf8Prefix(body, errorTextBytes);
    if (!voveravu::isValidUTF8(head)) return {};
    return std::string(voveravu::trimmedBlanks(head, true));
}

std::string shown(std::string_view said) {
    return escapedForLog(said);
}

CallLimit::CallLimit(std::chrono::milliseconds deadline, std::shared_ptr<const std::atomic<bool>> cancel)
    : end_(std::chrono::steady_clock::now() + deadline), cancel_(std::move(cancel)) {}

HttpRequest CallLimit::bounded(HttpRequest request) const {
    using std::chrono::milliseconds;
    const auto left = std::chrono::duration_cast<milliseconds>(end_ - std::chrono::steady_clock::now());
    const milliseconds most = std::max(left, milliseconds(1));
    request.totalTimeout = std::min(request.totalTimeout, most);
    request.connectTimeout = std::min(request.connectTimeout, most);
    if (cancel_) request.cancel = cancel_;
    return request;
}

bool CallLimit::cancelled() const {
    return cancel_ && cancel_->load();
}

bool CallLimit::expired() const {
    return std::chrono::steady_clock::now() >= end_;
}

std::string redacted(std::string text, std::initializer_list<std::string_view> secrets) {
    for (const std::string_view secret : secrets)
        if (!secret.empty()) text = voveravu::replacedAll(std::move(text), secret, "…");
    return text;
}

std::string redacted(std::string text, const std::vector<std::string>& secrets) {
    for (const std::string& secret : secrets)
        if (!secret.empty()) text = voveravu::replacedAll(std::move(text), secret, "…");
    return text;
}

} // namespace serviceReply

namespace serviceRequest {

std::string encoded(std::string_view text) {
    if (!voveravu::isValidUTF8(text)) return {};
    return URL::percentEncoded(text);
}

std::string query(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string out;
    for (std::size_t i = 0; i < pairs.size(); ++i)
        out.append(i == 0 ? "?" : "&")
            .append(encoded(pairs[i].first))
            .append("=")
            .append(encoded(pairs[i].second));
    return out;
}

} // namespace serviceRequest

} // namespace rovancore
