// Untrusted bytes as a format-1 map package through the whole check: nothing may crash or throw, a
// container that doesn't decode and a map.json that doesn't read each give one error alone, the
// content hash is the hash of map.json as stored, and a route summary comes with its lap.
#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Maps/MapValidation.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using rovancore::MapLimits;
using rovancore::MapReport;
using rovancore::MapValidation;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<std::string> maintainers{std::string(64, 'a')};
    const MapReport report = MapValidation::check({data, size}, MapLimits::standard, false, maintainers);
    auto aloneError = [&] { return report.issues.size() == 1 && report.issues[0].isError(); };
    if (!report.package) {
        if (!aloneError() || !report.issues[0].path.empty() || report.file) std::abort();
        return 0;
    }
    if (report.contentHash != voveravu::sha256(report.package->mapJSON)) std::abort();
    if (!report.file && !aloneError()) std::abort();
    if (report.file && report.file->format != 1 && !report.routes.empty()) std::abort();
    for (const rovancore::MapRouteSummary& route : report.routes)
        if (!route.lap || route.physicsHash != route.lap->physicsHash() || route.designID.empty())
            std::abort();
    if (report.checkedByRovan) std::abort(); // no one holds the secret of that key
    return 0;
}
