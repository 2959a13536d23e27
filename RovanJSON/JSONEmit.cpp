/*
 * Turns a JSONValue into compact text with one recursive walk that appends to the caller's string.
 * The public functions differ only in the flag they hand to that walk, which passes it down
 * unchanged, so nested objects follow the same member order as the outermost one. Structure and
 * exact integers are written here, while floats, strings and literals go to the canonical writer.
 * A float that throws midway leaves the text already appended in the caller's string.
 */
#include "RovanJSON/JSONEmit.hpp"

#include "RovanJSON/JSONInternals.hpp"

#include <algorithm>
#include <charconv>
#include <vector>

namespace rovancore {

namespace {

void writeCompact(std::string& out, const JSONValue& value, bool sorted) {
    switch (value.kind()) {
    case JSONValue::Kind::number:
        // The unsigned form is tried first and the signed one then catches negative integers, so
        // 18446744073709551615 keeps its digits where the canonical writer would round it.
        if (const auto u = value.exactUInt64()) return jsontext::appendInteger(out, *u);
        if (const auto i = value.exactInt64()) return jsontext::appendInteger(out, *i);
        return value.writeCanonical(out); // a float: throws when not finite
    case JSONValue::Kind::array: {
        out.push_back('[');
        bool first = true;
        for (const JSONValue& element : value.elements()) {
            if (!first) out.push_back(',');
            first = false;
            writeCompact(out, element, sorted);
        }
        out.push_back(']');
        return;
    }
    case JSONValue::Kind::object: {
        const auto members = value.members();
        // Small objects, the usual case, are sorted without a heap block.
        const JSONValue::Member* small[16];
        std::vector<const JSONValue::Member*> large;
        // Points at whichever buffer is in use: 16 members still fit the array, 17 move to the
        // vector. Only pointers are sorted; the value's own members stay in place.
        const JSONValue::Member** order = small;
        if (members.size() > std::size(small)) {
            large.resize(members.size());
            order = large.data();
        }
        for (std::size_t i = 0; i < members.size(); ++i)
            order[i] = &members[i];
        if (sorted)
            std::sort(
                order, order + members.size(),
                [](const JSONValue::Member* a, const JSONValue::Member* b) { return a->key() < b->key(); });
        out.push_back('{');
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (i > 0) out.push_back(',');
            // The key is written as a string value, so it gets the same quotes and escapes as any
            // other string.
            JSONAccess::keyOf(*order[i]).writeCanonical(out);
            out.push_back(':');
            writeCompact(out, order[i]->value(), sorted);
        }
        out.push_back('}');
        return;
    }
    default: // null, true, false and strings have one form
        return value.writeCanonical(out);
    }
}

} // namespace

std::string JSONEmit::sortedCompact(const JSONValue& value) {
    std::string out;
    writeSortedCompact(out, value);
    return out;
}

void JSONEmit::writeSortedCompact(std::string& out, const JSONValue& value) {
    writeCompact(out, value, true);
}

std::string JSONEmit::orderedCompact(const JSONValue& value) {
    std::string out;
    writeOrderedCompact(out, value);
    return out;
}

void JSONEmit::writeOrderedCompact(std::string& out, const JSONValue& value) {
    writeCompact(out, value, false);
}

} // namespace rovancore
