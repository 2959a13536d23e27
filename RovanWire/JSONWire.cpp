/*
 * Copies the emitter's sorted compact text byte for byte into a buffer, and turns its
 * JSONWriteError into an empty one.
 */
#include "RovanWire/JSONWire.hpp"

#include "RovanJSON/JSONEmit.hpp"

namespace rovanwire {

voveravu::Bytes JSONWire::write(const rovancore::JSONValue& value) {
    try {
        const std::string text = rovancore::JSONEmit::sortedCompact(value);
        return voveravu::Bytes(text.begin(), text.end());
    } catch (const rovancore::JSONWriteError&) {
        return {};
    }
}

} // namespace rovanwire
