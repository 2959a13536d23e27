// The one JSON writer and reader of the game's messages, cards and lists. Written: keys in
// ascending byte order, no whitespace, absent optional fields left out, integers as exact digits
// (unsigned 64-bit race ids included). Read: a bounded strict parse of one object; a record's own
// fromJSON then refuses a missing or null required key, a wrong type, an integer out of its
// type's range and an enumeration text it does not list, and ignores keys it does not know.
// Neither side throws: a failed write gives an empty buffer, which no reader takes, and a refused
// read gives none. Stateless; any thread may call these.
#pragma once

#include "RovanJSON/JSON.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <concepts>
#include <optional>

namespace rovanwire {

// A record that JSONWire carries: toJSON() builds its object; fromJSON(value) reads one back and
// throws rovancore::JSONError (a MapDecodeError naming the key) when it refuses the value.
template <class Record>
concept JSONWireRecord = requires(const Record& record, const rovancore::JSONValue& value) {
    { record.toJSON() } -> std::same_as<rovancore::JSONValue>;
    { Record::fromJSON(value) } -> std::same_as<Record>;
};

struct JSONWire {
    JSONWire() = delete;

    // Bounds of one read. Bodies on the mesh are at most 8192 bytes; these keep a longer buffer
    // handed in from elsewhere cheap to refuse.
    static constexpr rovancore::JSONParseLimits limits{.depth = 16, .values = 16'384, .stringBytes = 16'384};

    template <JSONWireRecord Record> static voveravu::Bytes encode(const Record& record) {
        return write(record.toJSON());
    }

    template <JSONWireRecord Record> static std::optional<Record> decode(voveravu::ByteView data) {
        try {
            const auto value = rovancore::JSONValue::parse(data, limits);
            return Record::fromJSON(value);
        } catch (const rovancore::JSONError&) {
            return std::nullopt;
        }
    }

    // The compact sorted form of a value; empty when it holds a number that is not finite.
    static voveravu::Bytes write(const rovancore::JSONValue& value);
};

} // namespace rovanwire
