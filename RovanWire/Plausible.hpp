// What every game record read from the network answers before it is believed: whether its values
// lie within the limits a well-behaved sender respects. Receivers drop a record that is not
// plausible, without reply.
#pragma once

#include <concepts>

namespace rovanwire {

template <class Record>
concept Plausible = requires(const Record& record) {
    { record.isPlausible() } -> std::same_as<bool>;
};

} // namespace rovanwire
