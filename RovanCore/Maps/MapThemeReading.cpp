/*
 * Turns single JSON members into checked values for the theme readers, and words the message when
 * one doesn't fit. The optional readers share one pattern: ask JSONFields for the member, give
 * none when it is absent, convert it, then throw a MapDecodeError at its path if the value is
 * refused. Asking for a member also marks its key as read, which is why warnUnreadKeys has to run
 * after the other reads of the same object. Nothing here keeps state between calls.
 */
#include "RovanCore/Maps/MapThemeReading.hpp"

#include "VoverAvu/Support/NumberText.hpp"

#include <algorithm>
#include <cmath>

namespace rovancore {

namespace {

using themereading::quoted;

// Gives -1 for anything but a hex digit, which parse() turns into no colour.
int hexDigit(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Callers pass finite bounds; an infinite one is still written rather than failing the message.
std::string boundText(double number) {
    return std::isfinite(number) ? JSONValue::canonicalNumber(number) : voveravu::shortestText(number);
}

} // namespace

std::optional<std::uint32_t> MapColour::parse(std::string_view text) noexcept {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    std::uint32_t value = 0;
    // Each digit moves the earlier ones up four bits: "#ff8000" goes 0xf, 0xff, 0xff8 and on to
    // 0xff8000. The length check above holds this to six digits, so the value stays within 24
    // bits.
    for (const char c : text.substr(1)) {
        const int digit = hexDigit(c);
        if (digit < 0) return std::nullopt;
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    return value;
}

std::string MapColour::hex(std::uint32_t colour) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out = "#000000";
    // Fills from the right, lowest digit first. Six rounds drop whatever lies above 24 bits, and
    // small values keep their leading zeros: 0x80 gives "#000080".
    for (int i = 6; i >= 1; --i, colour >>= 4)
        out[static_cast<std::size_t>(i)] = digits[colour & 0xF];
    return out;
}

std::optional<std::uint32_t> colour(JSONFields& fields, std::string_view key) {
    const JSONValue* member = fields.value(key);
    if (!member) return std::nullopt;
    std::string path = fields.at(key);
    const std::string text = JSONValue::string(*member, path);
    const std::optional<std::uint32_t> parsed = MapColour::parse(text);
    if (!parsed)
        throw MapDecodeError(std::move(path),
                             themereading::quoted(text) + " isn't a colour: write it as \"#rrggbb\"");
    return parsed;
}

// Refuses a number outside the range rather than clamping it. None means the member wasn't given,
// so callers add their own default with value_or.
std::optional<double> ranged(JSONFields& fields, std::string_view key, double low, double high) {
    const JSONValue* member = fields.value(key);
    if (!member) return std::nullopt;
    std::string path = fields.at(key);
    const double number = JSONValue::number(*member, path);
    if (number < low || number > high)
        throw MapDecodeError(std::move(path), JSONValue::canonicalNumber(number) + " is outside " +
                                                  boundText(low) + "\u2013" + boundText(high));
    return number;
}

std::optional<std::string> texture(JSONFields& fields, std::string_view key, const TextureNames& names) {
    std::optional<std::string> name = fields.optString(key);
    // The match is exact, extension and letter case included.
    if (name && !names.contains(*name))
        throw MapDecodeError(fields.at(key), themereading::quoted(*name) + " isn't in textures/");
    return name;
}

void warnUnreadKeys(const JSONFields& nested, std::vector<MapIssue>& issues) {
    warnUnreadKeys(nested, issues, "isn't a field this version of Rovan knows; it's ignored");
}

void warnUnreadKeys(const JSONFields& nested, std::vector<MapIssue>& issues, std::string_view message) {
    for (const std::string& key : nested.unknownKeys())
        issues.push_back(MapIssue::warning("theme.json " + nested.at(key), std::string(message)));
}

namespace themereading {

std::string quoted(std::string_view text) {
    std::string out = "\u201C";
    out.append(text);
    out += "\u201D";
    return out;
}

// The pointers lead into `object`, so it must outlive the result and stay unchanged.
std::vector<const JSONValue::Member*> sortedMembers(const JSONValue& object) {
    std::vector<const JSONValue::Member*> members;
    for (const JSONValue::Member& m : object.members())
        members.push_back(&m);
    std::sort(members.begin(), members.end(),
              [](const auto* a, const auto* b) { return a->key() < b->key(); });
    return members;
}

void allowedWords(JSONFields& fields, std::string_view key, std::string_view words,
                  const std::function<bool(std::string_view)>& take) {
    const JSONValue* member = fields.value(key);
    if (!member) return;
    const std::string path = fields.at(key);
    // Always throws, so the code after a call to it is reached only for a known word.
    auto refuse = [&](std::string at, std::string_view word) {
        std::string message = themereading::quoted(word) + " isn't ";
        message.append(words);
        throw MapDecodeError(std::move(at), std::move(message));
    };
    if (member->isString()) {
        const std::string word = JSONValue::string(*member, path);
        // "any" on its own hands nothing to `take`, so whatever the caller collects stays empty.
        // Inside a list it gets no such treatment and goes to `take` like any other word.
        if (word != "any" && !take(word)) refuse(path, word);
        return;
    }
    const std::span<const JSONValue> list = JSONValue::array(*member, path);
    // Refused because an empty list would otherwise leave the caller with the same result as
    // "any".
    if (list.empty()) throw MapDecodeError(path, "lists none (leave it out, or say \"any\")");
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::string at = JSONValue::elementPath(path, i);
        const std::string word = JSONValue::string(list[i], at);
        // Words ahead of a refused one have already been taken by the time this throws.
        if (!take(word)) refuse(std::move(at), word);
    }
}

} // namespace themereading

} // namespace rovancore
