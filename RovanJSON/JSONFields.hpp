// Typed reading of one JSON object member by member (JSONFields), and assembling an object member by
// member (JSONObjectBuilder). A member holding null reads exactly like an absent one; every failure
// is a MapDecodeError naming the JSON path of the value at fault (a[2].b).
// A JSONFields refers to the object it reads: the value must outlive the reader.
#pragma once

#include "RovanJSON/JSON.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rovancore {

class JSONFields {
public:
    // Throws "expected an object { … }, found …" at `path` when the value is not an object.
    JSONFields(const JSONValue& value, std::string path);
    JSONFields(JSONValue&&, std::string) = delete; // the value must outlive the reader

    // The object's own path; empty for the top level of a file.
    const std::string& path() const noexcept { return path_; }
    // The object read.
    const JSONValue& dict() const noexcept { return *object_; }

    // Every reader first marks its key as asked for, whether the member then proves absent, null
    // or of the wrong kind; errors are reported at the member path at(key).
    const JSONValue& need(std::string_view key);
    const JSONValue* value(std::string_view key);
    std::string string(std::string_view key);
    std::optional<std::string> optString(std::string_view key);
    double number(std::string_view key);
    double number(std::string_view key, double fallback);
    std::optional<double> optNumber(std::string_view key);
    std::int64_t integer(std::string_view key);
    std::optional<std::int64_t> optInteger(std::string_view key);
    // Exact 64-bit members (ids, seeds): see JSONValue::int64 and JSONValue::uint64.
    std::int64_t int64(std::string_view key);
    std::optional<std::int64_t> optInt64(std::string_view key);
    std::uint64_t uint64(std::string_view key);
    std::optional<std::uint64_t> optUInt64(std::string_view key);
    bool boolean(std::string_view key);
    bool boolean(std::string_view key, bool fallback);
    std::optional<bool> optBoolean(std::string_view key);
    std::vector<std::string> strings(std::string_view key);
    JSONPoint point(std::string_view key);
    std::vector<JSONPoint> points(std::string_view key);
    std::vector<JSONPoint> optPoints(std::string_view key);
    template <class Reader>
    auto list(std::string_view key, Reader&& reader)
        -> std::vector<std::invoke_result_t<Reader&, const JSONValue&, const std::string&>> {
        return JSONValue::list(need(key), at(key), reader);
    }
    template <class Reader>
    auto optList(std::string_view key, Reader&& reader)
        -> std::vector<std::invoke_result_t<Reader&, const JSONValue&, const std::string&>> {
        const JSONValue* member = value(key);
        if (!member) return {};
        return JSONValue::list(*member, at(key), reader);
    }

    // The member path of a key: the key alone at the top level, else path + "." + key.
    std::string at(std::string_view key) const;
    // The object's keys that no reader asked for, in ascending order of their NFC code points.
    std::vector<std::string> unknownKeys() const;

private:
    // Marks the key; the member, or null when it is absent or holds null.
    const JSONValue* present(std::string_view key);

    const JSONValue* object_;
    std::string path_;
    std::vector<bool> used_; // by member number
};

// Builds an object member by member, leaving out members that carry nothing.
class JSONObjectBuilder {
public:
    // Stores the value under the key, replacing an earlier one.
    void set(std::string_view key, JSONValue value);
    // An absent text changes nothing (an earlier value stays); an empty text is stored.
    void set(std::string_view key, const std::optional<std::string>& text);
    void set(std::string_view key, const std::string& text) { set(key, JSONValue(text)); }
    void set(std::string_view key, const char* text) { set(key, JSONValue(text)); }
    // An empty list changes nothing.
    void setList(std::string_view key, std::vector<JSONValue> list);
    // A number equal to its default (by ==, so -0 equals 0 and NaN is always stored) changes nothing.
    void set(std::string_view key, double number, double fallback);
    // The object of all members set so far; the builder stays usable.
    JSONValue value() const;
    bool empty() const noexcept { return fields_.empty(); }
    // The members set so far, in the order their keys were first set.
    const std::vector<std::pair<std::string, JSONValue>>& fields() const noexcept { return fields_; }

private:
    std::vector<std::pair<std::string, JSONValue>> fields_;
    std::unordered_map<std::string, std::size_t> index_; // by the key's NFC form
};

} // namespace rovancore
