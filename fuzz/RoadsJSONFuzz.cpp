// Untrusted bytes as a roads JSON file: nothing may crash or throw anything but the JSON layer's
// errors, and a network read has its nodes in strictly ascending id order (ids are object keys).
#include "RovanCore/Maps/MapExport.hpp"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const rovancore::MapFile::Network network = rovancore::MapExport::network({data, size}, "roads");
        for (std::size_t i = 1; i < network.nodes.size(); ++i)
            if (!(network.nodes[i - 1].id < network.nodes[i].id)) std::abort();
        for (const rovancore::MapFile::Road& road : network.roads)
            if (road.surface) std::abort();
    } catch (const rovancore::JSONError&) {
    }
    return 0;
}
