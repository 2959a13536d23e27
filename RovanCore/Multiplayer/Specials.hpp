// Curated special events. An event that is a special carries the special's tag: its id (which
// enters the race id), title, about text and optional link. Plain values; any thread may use them.
#pragma once

#include "RovanCore/Maps/MapJSON.hpp"
#include "RovanCore/Model/URL.hpp"
#include "RovanCore/Model/ValueHash.hpp"

#include <cstddef>
#include <optional>
#include <string>

namespace rovancore {

struct SpecialEvent {
    // What an event that is this special carries.
    struct Tag {
        using SelfHashed = void;

        std::string id;
        std::string title;
        std::string about;
        std::optional<URL> link;

        bool operator==(const Tag&) const = default;
        std::size_t hash() const;

        // {"id", "title", "about", "link"}: the first three required strings, "link" the address's
        // text, left out when absent (absent or null on reading). Reading throws MapDecodeError
        // naming the key; a link that is not an absolute address fails the record too.
        JSONValue toJSON() const;
        static Tag fromJSON(const JSONValue& value, std::string_view path = {});
    };
};

} // namespace rovancore
