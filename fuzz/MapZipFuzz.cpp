// Reads untrusted bytes as a map's zip archive under small limits. Nothing may crash and the only
// failure is a ZipError with a message; what reads must keep to the limits and to the writer's own
// naming rules, so writing it and reading that back gives the same files.
#include "RovanCore/Maps/MapZip.hpp"

#include <cstdlib>

using rovancore::MapZip;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MapZip::Limits limits;
    limits.records = 64;
    limits.files = 32;
    limits.totalRawBytes = 1 << 20;
    limits.entryBytes = 1 << 18;
    limits.mapJSONBytes = 1 << 18;
    MapZip::Files files;
    try {
        files = MapZip::read({data, size}, limits);
    } catch (const MapZip::ZipError& e) {
        if (e.message().empty()) std::abort();
        return 0;
    }
    if (files.size() > 32) std::abort();
    std::int64_t total = 0;
    for (const auto& [name, bytes] : files) {
        if (MapZip::isSkipped(name) || name.empty() || name.back() == '/') std::abort();
        total += static_cast<std::int64_t>(bytes.size());
    }
    if (total > limits.totalRawBytes) std::abort();
    // Written and read again, the same number of files comes back (their names lose a top folder
    // again when they share one). The one name the writer may refuse is a drive-letter look-alike
    // that only losing the top folder made ("x/C:y" read as "C:y").
    try {
        if (MapZip::read(MapZip::write(files), limits).size() != files.size()) std::abort();
    } catch (const MapZip::ZipError&) {
        bool driveLike = false;
        for (const auto& entry : files)
            driveLike = driveLike || (entry.first.size() >= 2 && entry.first[1] == ':');
        if (!driveLike) std::abort();
    }
    return 0;
}
