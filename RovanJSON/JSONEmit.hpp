// Compact JSON in the two forms that messages and stored records use besides the canonical one:
// members sorted by name (the game's wire form, where equal messages must give equal bytes), or
// in the order the value was built (records whose fields have a fixed order). No whitespace;
// exact integers as their digits, whatever their size (ids and seeds are unsigned 64-bit);
// other numbers, strings, true, false and null as the canonical writer writes them. A number that
// is not finite throws JSONWriteError. Stateless; any thread may call these.
#pragma once

#include "RovanJSON/JSON.hpp"

#include <string>

namespace rovancore {

struct JSONEmit {
    JSONEmit() = delete;

    // Members of every object in ascending byte order of their names (for ASCII names the
    // canonical order too).
    static std::string sortedCompact(const JSONValue& value);
    static void writeSortedCompact(std::string& out, const JSONValue& value);

    // Members of every object in their own order (JSONValue::members()).
    static std::string orderedCompact(const JSONValue& value);
    static void writeOrderedCompact(std::string& out, const JSONValue& value);
};

} // namespace rovancore
