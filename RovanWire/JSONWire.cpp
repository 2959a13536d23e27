#include "RovanWire/JSONWire.hpp"

#include "RovanCore/Maps/MapJSONEmit.hpp"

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
