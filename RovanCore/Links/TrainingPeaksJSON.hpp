// The JSON value through which every reply of the plan service and of the game's sign-in helper is
// read, leniently: members found in any letter case, numbers also as numeric texts, identifiers
// read exactly, and texts that themselves hold a document unwrapped. Parsed by the project's JSON
// parser (at most 64 levels deep; a duplicate key makes the document unreadable); objects keep the
// members in document order.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rovancore {

class JSONValue;

namespace TrainingPeaks {

class JSON {
public:
    enum class Kind : std::uint8_t { boolean, number, string, array, object, null };

    JSON() = default; // null
    static JSON fromBool(bool value);
    static JSON fromNumber(double value);
    static JSON fromString(std::string value);
    static JSON fromArray(std::vector<JSON> elements);
    // Keys are expected to be distinct (a parsed document's always are).
    static JSON fromObject(std::vector<std::pair<std::string, JSON>> members);
    // The same value; numbers as the nearest double.
    static JSON from(const JSONValue& value);

    // One document (a bare scalar too); none when it does not read.
    static std::optional<JSON> parse(std::string_view bytes);

    Kind kind() const noexcept { return kind_; }
    bool isNull() const noexcept { return kind_ == Kind::null; }

    // The member under exactly `key`, else the first whose key equals it when both are lower-cased;
    // none for a value that is not an object.
    const JSON* member(std::string_view key) const;
    // An object's keys and values, in document order; empty for other kinds.
    std::span<const std::string> keys() const noexcept;
    std::span<const JSON> values() const noexcept;

    std::optional<bool> boolean() const;
    // A number, or a text trimmed of spaces and tabs that reads whole as a C-locale number (an
    // optional sign, then decimal or "0x" hexadecimal); finite and at most 1e9 in magnitude.
    std::optional<double> number() const;
    std::optional<std::string_view> string() const;
    std::optional<std::span<const JSON>> array() const;
    // A finite whole number below 9e15 in magnitude, or a text trimmed of spaces and tabs of one
    // optional sign and digits within 64 bits, read exactly.
    std::optional<std::int64_t> id() const;
    // A text that reads as a document gives that document; anything else gives itself.
    JSON unwrapped() const;

    // Objects compare as maps: the same keys with equal values, in any order.
    bool operator==(const JSON& other) const;

private:
    Kind kind_ = Kind::null;
    bool bool_ = false;
    double number_ = 0;
    std::string string_;
    std::vector<JSON> items_; // an array's elements or an object's values
    std::vector<std::string> keys_;
};

// The same lenient reading of a parsed reply's values where they lie, so that a reply is read
// without a copy of its tree; and, beside each, the reading of a JSON for code that takes either.
namespace lenient {

// The member under `key` canonically, else the first whose name is `key` in any letter case. Only
// the calendar's own names are looked up (listed in TrainingPeaksJSON.cpp).
const JSONValue* member(const JSONValue& object, std::string_view key);
// A calendar reply, or a document that a calendar's text holds, parsed keeping of each object only
// the members that `member` can give for one of those names: a reply of any width costs the memory
// of what the calendar reads. Refused as serviceReply::json refuses a document.
std::optional<JSONValue> calendar(std::string_view body);
std::optional<bool> boolean(const JSONValue& value);
std::optional<double> number(const JSONValue& value);
std::optional<std::string_view> string(const JSONValue& value);
std::optional<std::span<const JSONValue>> array(const JSONValue& value);
std::optional<std::int64_t> id(const JSONValue& value);

inline const JSON* member(const JSON& object, std::string_view key) {
    return object.member(key);
}
inline std::optional<bool> boolean(const JSON& value) {
    return value.boolean();
}
inline std::optional<double> number(const JSON& value) {
    return value.number();
}
inline std::optional<std::string_view> string(const JSON& value) {
    return value.string();
}
inline std::optional<std::span<const JSON>> array(const JSON& value) {
    return value.array();
}
inline std::optional<std::int64_t> id(const JSON& value) {
    return value.id();
}

} // namespace lenient

} // namespace TrainingPeaks

} // namespace rovancore
