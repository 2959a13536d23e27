// The reply rules the training-service clients share.
#include "RovanCore/Links/ServiceTransport.hpp"

#include "RovanCore/Language/Graphemes.hpp"
#include "RovanCore/Maps/MapIssue.hpp"
#include "RovanCore/Support/URL.hpp"
#include "RovanJSON/JSONMemberFilter.hpp"
#include "VoverAvu/Support/Base64.hpp"
#include "VoverAvu/Support/UTF8.hpp"

#include <algorithm>

namespace rovancore {

namespace serviceReply {

std::string_view body(const ServiceReply& reply, const HttpRequest& request) {
    if (reply.body.size() > request.maxBytes) return {};
    return reply.body;
}

namespace {

std::optional<JSONValue> parsed(std::string_view body, const JSONMemberFilter* filter) {
    JSONValue::ParseLimits limits;
    limits.depth = deepest;
    // The body's cap bounds every string; the count bounds the values' memory (16 bytes each).
    limits.stringBytes = static_cast<std::int64_t>(largeBytes);
    limits.values = 1'000'000;
    try {
        return filter ? parseFiltered(body, limits, *filter) : JSONValue::parse(body, limits);
    } catch (const JSONError&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<JSONValue> json(std::string_view body) {
    return parsed(body, nullptr);
}

std::optional<JSONValue> json(std::string_view body, const JSONMemberFilter& filter) {
    return parsed(body, &filter);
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

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The end of a spelling of the secret that starts at `at`, or none: each byte in any letter case
// or as "%XX", blanks allowed between bytes.
std::optional<std::size_t> spelt(std::string_view text, std::size_t at, std::string_view secret) {
    std::size_t j = at;
    for (std::size_t k = 0; k < secret.size(); ++k) {
        if (k > 0)
            while (j < text.size() && isBlank(text[j]) && !isBlank(secret[k]))
                ++j;
        if (j >= text.size()) return std::nullopt;
        const char want = lower(secret[k]);
        if (lower(text[j]) == want) {
            ++j;
            continue;
        }
        if (text[j] == '%' && j + 2 < text.size()) {
            const int high = hexDigit(text[j + 1]), low = hexDigit(text[j + 2]);
            if (high >= 0 && low >= 0 && lower(static_cast<char>(high * 16 + low)) == want) {
                j += 3;
                continue;
            }
        }
        return std::nullopt;
    }
    return j;
}

std::string withoutSpellings(std::string_view text, std::string_view secret) {
    const char first = lower(secret.front());
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (lower(text[i]) == first || text[i] == '%')
            if (const std::optional<std::size_t> end = spelt(text, i, secret)) {
                out += "…";
                i = *end;
                continue;
            }
        out += text[i++];
    }
    return out;
}

// The parts of the secret's Base64 that every text holding it at some alignment shares: for each
// of the three offsets, the characters of the whole groups that only the secret's bytes make.
std::vector<std::string> base64Runs(std::string_view secret) {
    std::vector<std::string> out;
    for (std::size_t offset = 0; offset < 3; ++offset) {
        voveravu::Bytes bytes(offset, 0);
        bytes.insert(bytes.end(), secret.begin(), secret.end());
        const std::string encoded = voveravu::base64Encode(bytes);
        const std::size_t begin = offset == 0 ? 0 : 4;
        const std::size_t end = bytes.size() / 3 * 4;
        // Shorter runs could stand for anything: at least six of the secret's bytes.
        if (end < begin + 8) continue;
        std::string run = encoded.substr(begin, end - begin);
        std::string url = run;
        std::replace(url.begin(), url.end(), '+', '-');
        std::replace(url.begin(), url.end(), '/', '_');
        if (url != run) out.push_back(std::move(url));
        out.push_back(std::move(run));
    }
    return out;
}

// Every secret's spellings first, then their Base64: a secret that is another's Base64 (a Basic
// authorisation) goes whole before a run of the other's would cut it in pieces.
template <typename Secrets> std::string redactedAll(std::string text, const Secrets& secrets) {
    for (const auto& secret : secrets)
        if (!std::string_view(secret).empty()) text = withoutSpellings(text, secret);
    for (const auto& secret : secrets)
        if (!std::string_view(secret).empty())
            for (const std::string& run : base64Runs(secret))
                text = voveravu::replacedAll(std::move(text), run, "…");
    return text;
}

} // namespace

std::string redacted(std::string text, std::initializer_list<std::string_view> secrets) {
    return redactedAll(std::move(text), secrets);
}

std::string redacted(std::string text, const std::vector<std::string>& secrets) {
    return redactedAll(std::move(text), secrets);
}

namespace {

std::string cutMessage(const std::string& clean) {
    // Escaped before the cut, so that the message keeps to its length in what it shows, and trimmed
    // again after it, since the cut may now fall after a blank.
    const std::string escaped = shown(voveravu::trimmedBlanks(clean, true));
    return std::string(voveravu::trimmedBlanks(graphemePrefix(escaped, messageCharacters), true));
}

} // namespace

std::string failureMessage(std::string_view said, std::initializer_list<std::string_view> secrets) {
    return cutMessage(redacted(std::string(said), secrets));
}

std::string failureMessage(std::string_view said, const std::vector<std::string>& secrets) {
    return cutMessage(redacted(std::string(said), secrets));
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
