// Untrusted bytes as a city lump through the city lump check under small limits: nothing may crash
// or throw, every finding lies under the lump's own path, a whole-lump finding stands alone, and
// of the texts the scan judges at most five of each kind are reported.
#include "RovanCore/Maps/MapValidation.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using rovancore::MapIssue;
using rovancore::MapLimits;
using rovancore::MapValidation;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MapLimits limits;
    limits.cityBuildings = 4;
    limits.cityFeatures = 2;
    limits.cityTrees = 8;
    constexpr std::string_view base = "city.json";
    const auto issues = MapValidation::cityIssues({data, size}, base, limits);
    int links = 0;
    int filtered = 0;
    for (const MapIssue& issue : issues) {
        if (issue.path.compare(0, base.size(), base) != 0 || issue.message.empty()) std::abort();
        if (issue.path == base && issues.size() != 1) std::abort();
        if (issue.message.ends_with("has a link, address or handle")) ++links;
        if (issue.message.ends_with("so the app shows it without its name")) ++filtered;
    }
    if (links > 5 || filtered > 5) std::abort();
    return 0;
}
