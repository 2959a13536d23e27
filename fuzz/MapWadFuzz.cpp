// Reads untrusted bytes as a map package archive under small limits. Nothing may crash and the only
// failure is a MapWadError with a message; a package that reads holds only paths with a kind, keeps
// to the limits, and written and read again is the same package.
#include "RovanCore/Maps/MapWad.hpp"

#include <cstdlib>

using rovancore::MapWad;
using rovancore::MapWadError;
using rovancore::MapWadLimits;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MapWadLimits limits;
    limits.zip.records = 64;
    limits.zip.files = 32;
    limits.zip.totalRawBytes = 1 << 20;
    limits.zip.entryBytes = 1 << 18;
    limits.zip.mapJSONBytes = 1 << 18;
    MapWad wad;
    try {
        wad = MapWad::decode({data, size}, limits);
    } catch (const MapWadError& e) {
        if (e.message().empty()) std::abort();
        return 0;
    }
    if (static_cast<std::int64_t>(wad.files.size()) > limits.zip.files) std::abort();
    for (const auto& [path, bytes] : wad.files) {
        if (!MapWad::kind(path) || MapWad::pathProblem(path) || MapWad::isSkipped(path)) std::abort();
        const std::int64_t most = path == MapWad::mapEntry ? limits.zip.mapJSONBytes : limits.zip.entryBytes;
        if (static_cast<std::int64_t>(bytes.size()) > most) std::abort();
    }
    // Written and read again, the package comes back the same, unless all its files lie in one
    // folder (say models/), which the archive reader takes for a top folder to remove.
    bool oneFolder = !wad.files.empty();
    if (oneFolder) {
        const std::string& first = wad.files.begin()->first;
        const auto slash = first.find('/');
        for (const auto& entry : wad.files)
            oneFolder = oneFolder && slash != std::string::npos &&
                        entry.first.compare(0, slash + 1, first, 0, slash + 1) == 0;
    }
    try {
        if (MapWad::decode(wad.zipped(), limits) != wad && !oneFolder) std::abort();
    } catch (const MapWadError&) {
        if (!oneFolder) std::abort();
    }
    return 0;
}
