// A table harness for the strict readers of the books: each case is a JSON snippet and the path and
// message its read must fail with (or none, for a snippet that reads). A failure names the snippet,
// so a table of a hundred cases shows at once which rule broke.
#pragma once

#include "RovanJSON/JSON.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace rovantest {

struct BookCase {
    std::string json;
    // Where and why the read fails; both empty for a snippet that reads.
    std::string path;
    std::string message;
};

// "ok", or the refusal as "path | message" (which keeps an empty path visible).
template <class Read> std::string bookOutcome(Read& read, std::string_view json) {
    try {
        read(json);
        return "ok";
    } catch (const rovancore::MapDecodeError& error) {
        return error.path + " | " + error.message;
    }
}

// Runs `read(json)` on every case; `read` takes the snippet's text and throws MapDecodeError.
template <class Read> void expectBookCases(std::span<const BookCase> cases, Read&& read) {
    for (const BookCase& c : cases) {
        const std::string expected = c.path.empty() && c.message.empty() ? "ok" : c.path + " | " + c.message;
        EXPECT_EQ(bookOutcome(read, c.json), expected) << "for " << c.json.substr(0, 200);
    }
}

// The members of a JSON object by key, each value as JSON text.
using Members = std::map<std::string, std::string>;

// A JSON object of `members` with `changes` made: a change replaces or adds a member, or leaves it
// out when its value is empty. Members are written in ascending order of key.
inline std::string object(Members members, const Members& changes = {}) {
    for (const auto& [key, value] : changes)
        if (value.empty())
            members.erase(key);
        else
            members[key] = value;
    std::string out = "{";
    for (const auto& [key, value] : members)
        out += (out.size() > 1 ? ",\"" : "\"") + key + "\":" + value;
    return out + "}";
}

// A JSON list of `count` copies of `element`.
inline std::string listOf(std::size_t count, const std::string& element) {
    std::string out = "[";
    for (std::size_t i = 0; i < count; ++i)
        out += (i ? "," : "") + element;
    return out + "]";
}

// A reader of one value (ModelVary::read and its kin) over a parsed snippet: the snippet is parsed
// under the default limits and read at `path`.
template <class ReadValue> auto valueReader(ReadValue readValue, std::string path = "") {
    return [readValue, path](std::string_view json) {
        const rovancore::JSONValue value = rovancore::JSONValue::parse(json);
        readValue(value, path);
    };
}

} // namespace rovantest
