// The plan service's JSON value: conversion from the project's parser and the lenient accessors.
#include "RovanCore/Links/TrainingPeaksJSON.hpp"

#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Links/ServiceTransport.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/UTF8.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace rovancore::TrainingPeaks {

namespace {

// A text read whole as the C library reads a number in the C locale: one optional sign, then a
// decimal or a "0x" hexadecimal number.
std::optional<double> readNumber(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    std::chars_format format = std::chars_format::general;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        if (text.front() == '+' || text.front() == '-') return std::nullopt;
        format = std::chars_format::hex;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, format);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return negative ? -value : value;
}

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
    return from(*value);
}

const JSON* JSON::member(std::string_view key) const {
    if (kind_ != Kind::object) return nullptr;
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
    if (kind_ != Kind::object) return {};
    return items_;
}

std::optional<bool> JSON::boolean() const {
    if (kind_ != Kind::boolean) return std::nullopt;
    return bool_;
}

std::optional<double> JSON::number() const {
    std::optional<double> value;
    if (kind_ == Kind::number)
        value = number_;
    else if (kind_ == Kind::string)
        value = readNumber(voveravu::trimmedBlanks(string_, false));
    if (!value || !std::isfinite(*value) || std::fabs(*value) > 1e9) return std::nullopt;
    return value;
}

std::optional<std::string_view> JSON::string() const {
    if (kind_ != Kind::string) return std::nullopt;
    return std::string_view(string_);
}

std::optional<std::span<const JSON>> JSON::array() const {
    if (kind_ != Kind::array) return std::nullopt;
    return std::span<const JSON>(items_);
}

std::optional<std::int64_t> JSON::id() const {
    if (kind_ == Kind::number) {
        if (!std::isfinite(number_) || std::fabs(number_) >= 9e15 || std::round(number_) != number_)
            return std::nullopt;
        return static_cast<std::int64_t>(number_);
    }
    if (kind_ != Kind::string) return std::nullopt;
    return voveravu::parseInt64(voveravu::trimmedBlanks(string_, false));
}

JSON JSON::unwrapped() const {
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
        return number_ == other.number_;
    case Kind::string:
        return string_ == other.string_;
    case Kind::array:
        return items_ == other.items_;
    case Kind::object:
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

} // namespace rovancore::TrainingPeaks
