// Parsing that keeps only some members of objects: for a reader that looks up a few names in a
// document that may be of any width.
#pragma once

#include "RovanJSON/JSON.hpp"

#include <cstddef>
#include <string_view>

namespace rovancore {

// Chooses the members of objects that a filtered parse keeps. A member left out is read and
// checked as any other (its key against the other keys of its object, all it holds against the
// limits), then let go with everything in it: a document costs the memory of what is kept.
class JSONMemberFilter {
public:
    // The keys that an object keeps, in order, before the member asked about.
    class Kept {
    public:
        Kept(const JSONValue* keysAndValues, std::size_t count) noexcept
            : pairs_(keysAndValues), count_(count) {}
        std::size_t size() const noexcept { return count_; }
        std::string_view operator[](std::size_t i) const { return pairs_[2 * i].asString(); }

    private:
        const JSONValue* pairs_;
        std::size_t count_;
    };

    // Whether the member under `key` is kept; a member inside one left out is never asked about.
    virtual bool keep(std::string_view key, Kept earlier) const = 0;

protected:
    ~JSONMemberFilter() = default;
};

// JSONValue::parse keeping of each object only the members that `filter` keeps: it throws for the
// same documents, with the same errors. Texts of 2 GiB or more are refused (std::length_error).
JSONValue parseFiltered(std::string_view text, const JSONParseLimits& limits, const JSONMemberFilter& filter);

} // namespace rovancore
