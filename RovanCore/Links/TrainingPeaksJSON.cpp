// The plan service's JSON value: conversion from the project's parser and the lenient accessors.
#include "RovanCore/Links/TrainingPeaksJSON.hpp"

#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Links/ServiceTransport.hpp"
#include "RovanJSON/JSONMemberFilter.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/UTF8.hpp"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <iterator>

namespace rovancore::TrainingPeaks {

namespace {

// A text read whole as the C library reads a number in the C locale: one optional sign, then a
// decimal or a "0x" hexadecimal number.
std::optional<double> readNumber(std::string_view text) {
    // std::from_chars reads a leading minus but neither a plus nor a "0x" prefix, so both are
    // taken off by hand. "-0x10" loses its sign, then its prefix, reads "10" in base 16 as 16 and
    // comes back as -16.
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // A second sign is refused here because from_chars would take the minus of "+-5" itself and
    // give -5.
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    std::chars_format format = std::chars_format::general;
    // The size test keeps a bare "0x" from being cut to an empty text. It stays a general number
    // instead, of which from_chars reads only "0", so the check for a whole read refuses it.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        if (text.front() == '+' || text.front() == '-') return std::nullopt;
        format = std::chars_format::hex;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, format);
    // Reading must stop at the very end of the text, so "12abc" gives none, as does "1e999", which
    // is out of a double's range. "inf" and "nan" do read here; withinReach turns them away.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return negative ? -value : value;
}

// A number as the lenient accessors take one: finite and at most 1e9 in magnitude.
std::optional<double> withinReach(std::optional<double> value) {
    // The finite test can't be left to the magnitude test: a NaN compares false with everything
    // and would pass. The limit itself is included, so 1e9 is kept.
    if (!value || !std::isfinite(*value) || std::fabs(*value) > 1e9) return std::nullopt;
    return value;
}

std::optional<double> numberOfText(std::string_view text) {
    return readNumber(voveravu::trimmedBlanks(text, false));
}

std::optional<std::int64_t> idOfNumber(double number) {
    // These tests must come before the cast, since casting a NaN or an oversized double to an
    // integer is undefined. Below 9e15, which is under 2^53, a double holds each whole number
    // exactly, so two neighbouring identifiers can't merge. 12.0 gives 12, while 12.5 gives none.
    if (!std::isfinite(number) || std::fabs(number) >= 9e15 || std::round(number) != number)
        return std::nullopt;
    return static_cast<std::int64_t>(number);
}

// The digits never pass through a double, so the text "9007199254740993" (2^53 + 1) keeps its last
// digit, and the 9e15 limit of idOfNumber does not apply.
std::optional<std::int64_t> idOfText(std::string_view text) {
    return voveravu::parseInt64(voveravu::trimmedBlanks(text, false));
}

// Every name that the calendar's readers look up, and the same lower-cased.
constexpr std::string_view calendarNames[] = {"CadenceTarget",  "Completed",
                                              "Description",    "Id",
                                              "IntensityClass", "IntensityTarget",
                                              "Length",         "MaxValue",
                                              "MinValue",       "PrimaryIntensityMetric",
                                              "Steps",          "Structure",
                                              "Targets",        "Title",
                                              "TotalTime",      "Type",
                                              "Unit",           "Value",
                                              "WorkoutDay",     "WorkoutType"};
// Entry n must be the lower-cased form of entry n of calendarNames, since CalendarMembers::keep
// uses one index for both. The assertion below compares only the lengths, so a new name has to go
// into the same place in both lists.
constexpr std::string_view loweredNames[] = {"cadencetarget",  "completed",
                                             "description",    "id",
                                             "intensityclass", "intensitytarget",
                                             "length",         "maxvalue",
                                             "minvalue",       "primaryintensitymetric",
                                             "steps",          "structure",
                                             "targets",        "title",
                                             "totaltime",      "type",
                                             "unit",           "value",
                                             "workoutday",     "workouttype"};
static_assert(std::size(calendarNames) == std::size(loweredNames));

bool isASCII(std::string_view text) {
    // Where char is signed, a byte from 0x80 up is negative and would pass the comparison without
    // the cast.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Whether `name` lower-cased is `wanted`. An ASCII name is lower-cased letter by letter, with no
// text made for it, so that a wide object is looked through without an allocation a member.
bool sameInAnyCase(std::string_view name, std::string_view wanted) {
    // Only `name` is lower-cased, so `wanted` has to arrive in lower case already; an upper-case
    // letter in it would never match an ASCII name.
    if (!isASCII(name)) return lowercased(name) == wanted;
    const auto asciiLower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    // The sizes are compared first because std::equal reads as many characters of `wanted` as
    // `name` has.
    return name.size() == wanted.size() && std::equal(name.begin(), name.end(), wanted.begin(),
                                                      [&](char a, char b) { return asciiLower(a) == b; });
}

// Keeps of an object the members that `lenient::member` can give for a calendar name: the one
// under the name itself (canonically), and the first under it in any other letter case.
class CalendarMembers final : public JSONMemberFilter {
public:
    bool keep(std::string_view key, Kept earlier) const override {
        const bool ascii = isASCII(key);
        // A key outside ASCII is lower-cased once before the loop rather than again for each
        // calendar name; an ASCII key leaves this text unused.
        const std::string lowered = ascii ? std::string() : lowercased(key);
        for (std::size_t n = 0; n < std::size(calendarNames); ++n) {
            const std::string_view wanted = loweredNames[n];
            if (ascii ? key.size() != wanted.size() || !sameInAnyCase(key, wanted) : lowered != wanted)
                continue;
            // The exact name is kept even after another spelling of it, because lenient::member
            // prefers it wherever it stands. With "id", "ID", "Id" in that order, "id" is kept as
            // the first variant, "ID" is dropped, and "Id" is kept here.
            if (ascii ? key == calendarNames[n] : JSONValue(key) == JSONValue(calendarNames[n])) return true;
            for (std::size_t i = 0; i < earlier.size(); ++i)
                if (sameInAnyCase(earlier[i], wanted)) return false;
            return true;
        }
        // The lowered names are all different, so a key can match one of them at most and the loop
        // decides at that match. A key that gets here is no calendar name and is dropped.
        return false;
    }
};

} // namespace

JSON JSON::fromBool(bool value) {
    JSON out;
    out.kind_ = Kind::boolean;
    out.bool_ = value;
    return out;
}

JSON JSON::fromNumber(double value) {
    JSON out;
    out.kind_ = Kind::number;
    out.number_ = value;
    return out;
}

JSON JSON::fromString(std::string value) {
    JSON out;
    out.kind_ = Kind::string;
    out.string_ = std::move(value);
    return out;
}

JSON JSON::fromArray(std::vector<JSON> elements) {
    JSON out;
    out.kind_ = Kind::array;
    out.items_ = std::move(elements);
    return out;
}

// Keys and values go into two parallel vectors: items_[i] belongs to keys_[i]. member() and
// operator== index one by a position in the other, so both must grow together.
JSON JSON::fromObject(std::vector<std::pair<std::string, JSON>> members) {
    JSON out;
    out.kind_ = Kind::object;
    out.keys_.reserve(members.size());
    out.items_.reserve(members.size());
    for (auto& [key, value] : members) {
        out.keys_.push_back(std::move(key));
        out.items_.push_back(std::move(value));
    }
    return out;
}

JSON JSON::from(const JSONValue& value) {
    switch (value.kind()) {
    case JSONValue::Kind::null:
        return JSON();
    case JSONValue::Kind::boolean:
        return fromBool(value.asBool());
    case JSONValue::Kind::number:
        // A whole number above 2^53 may be rounded here, but id() refuses numbers from 9e15 up, so
        // no rounded identifier gets out. Longer identifiers have to come as texts.
        return fromNumber(value.asDouble());
    case JSONValue::Kind::string:
        return fromString(std::string(value.asString()));
    case JSONValue::Kind::array: {
        JSON out;
        out.kind_ = Kind::array;
        out.items_.reserve(value.size());
        for (const JSONValue& element : value.elements())
            out.items_.push_back(from(element));
        return out;
    }
    case JSONValue::Kind::object: {
        JSON out;
        out.kind_ = Kind::object;
        out.keys_.reserve(value.size());
        out.items_.reserve(value.size());
        // Members are converted recursively in their order in the document, which member() needs
        // to find the first of several spellings.
        for (const JSONValue::Member& member : value.members()) {
            out.keys_.emplace_back(member.key());
            out.items_.push_back(from(member.value()));
        }
        return out;
    }
    }
    return JSON();
}

std::optional<JSON> JSON::parse(std::string_view bytes) {
    const std::optional<JSONValue> value = serviceReply::json(bytes);
    if (!value) return std::nullopt;
    // The parsed tree is local to this call; the result holds its own copies of the texts and
    // outlives it.
    return from(*value);
}

const JSON* JSON::member(std::string_view key) const {
    if (kind_ != Kind::object) return nullptr;
    // All keys are tried exactly before any is lower-cased, so in {"id":1,"Id":2} a search for
    // "Id" gives 2 although "id" comes first. The pointer leads into items_ and is good only while
    // this value lives unchanged.
    for (std::size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i] == key) return &items_[i];
    const std::string wanted = lowercased(key);
    for (std::size_t i = 0; i < keys_.size(); ++i)
        if (lowercased(keys_[i]) == wanted) return &items_[i];
    return nullptr;
}

std::span<const std::string> JSON::keys() const noexcept {
    return keys_;
}

std::span<const JSON> JSON::values() const noexcept {
    // items_ also holds an array's elements, so without this test an array would show values that
    // have no keys beside them.
    if (kind_ != Kind::object) return {};
    return items_;
}

std::optional<bool> JSON::boolean() const {
    if (kind_ != Kind::boolean) return std::nullopt;
    return bool_;
}

// The text " 0x1F " reads as 31, just as the number 31 does; 2e9 gives none in either form.
std::optional<double> JSON::number() const {
    if (kind_ == Kind::number) return withinReach(number_);
    if (kind_ == Kind::string) return withinReach(numberOfText(string_));
    return std::nullopt;
}

std::optional<std::string_view> JSON::string() const {
    if (kind_ != Kind::string) return std::nullopt;
    // The view looks into this value's own text, so it must not be used after the value is changed
    // or destroyed.
    return std::string_view(string_);
}

std::optional<std::span<const JSON>> JSON::array() const {
    if (kind_ != Kind::array) return std::nullopt;
    return std::span<const JSON>(items_);
}

// The 1e9 limit of number() does not hold here: the identifier 3000000000 reads through id() but
// gives none through number().
std::optional<std::int64_t> JSON::id() const {
    if (kind_ == Kind::number) return idOfNumber(number_);
    if (kind_ != Kind::string) return std::nullopt;
    return idOfText(string_);
}

JSON JSON::unwrapped() const {
    // One layer is taken off, with no repeat for a text inside the text. A text such as "5" also
    // reads as a document and becomes the number 5, while "hello" does not and stays a text.
    if (kind_ == Kind::string)
        if (std::optional<JSON> inner = parse(string_)) return std::move(*inner);
    return *this;
}

bool JSON::operator==(const JSON& other) const {
    if (kind_ != other.kind_) return false;
    switch (kind_) {
    case Kind::null:
        return true;
    case Kind::boolean:
        return bool_ == other.bool_;
    case Kind::number:
        // This is plain double comparison, so a value holding a NaN is not equal even to itself.
        return number_ == other.number_;
    case Kind::string:
        return string_ == other.string_;
    case Kind::array:
        return items_ == other.items_;
    case Kind::object:
        // With equal counts and distinct keys, finding each key of this object in the other proves
        // both key sets the same. Repeated keys would break that reasoning.
        if (keys_.size() != other.keys_.size()) return false;
        for (std::size_t i = 0; i < keys_.size(); ++i) {
            const auto at = std::find(other.keys_.begin(), other.keys_.end(), keys_[i]);
            if (at == other.keys_.end() || !(items_[i] == other.items_[at - other.keys_.begin()]))
                return false;
        }
        return true;
    }
    return false;
}

namespace lenient {

const JSONValue* member(const JSONValue& object, std::string_view key) {
    // A name that the calendar filter does not know would be missing from a filtered reply.
    assert(std::find(std::begin(calendarNames), std::end(calendarNames), key) != std::end(calendarNames));
    if (!object.isObject()) return nullptr;
    if (const JSONValue* exact = object.find(key)) return exact;
    // sameInAnyCase lower-cases only the member's name, so the wanted key is lowered here, once
    // for all members.
    const std::string wanted = lowercased(key);
    for (const JSONValue::Member& entry : object.members())
        if (sameInAnyCase(entry.key(), wanted)) return &entry.value();
    return nullptr;
}

std::optional<JSONValue> calendar(std::string_view body) {
    // The filter has no fields and keep() is const, so one instance serves every call.
    static const CalendarMembers filter;
    return serviceReply::json(body, filter);
}

std::optional<bool> boolean(const JSONValue& value) {
    if (!value.isBool()) return std::nullopt;
    return value.asBool();
}

// The limits come from the same helpers that JSON::number uses, so code written for either form of
// value gets the same answer.
std::optional<double> number(const JSONValue& value) {
    if (value.isNumber()) return withinReach(value.asDouble());
    if (value.isString()) return withinReach(numberOfText(value.asString()));
    return std::nullopt;
}

std::optional<std::string_view> string(const JSONValue& value) {
    if (!value.isString()) return std::nullopt;
    return value.asString();
}

std::optional<std::span<const JSONValue>> array(const JSONValue& value) {
    if (!value.isArray()) return std::nullopt;
    return value.elements();
}

std::optional<std::int64_t> id(const JSONValue& value) {
    if (value.isNumber()) return idOfNumber(value.asDouble());
    if (value.isString()) return idOfText(value.asString());
    return std::nullopt;
}

} // namespace lenient

} // namespace rovancore::TrainingPeaks
