// Reads untrusted bytes as a map.json. Nothing may crash and the only failure is a MapDecodeError
// with a message; a map that reads must hold what the reader promises (a format it reads, no
// requirements, warnings only, the same result from the parsed document), equal itself and hash
// like its copy. The first 24 bytes also serve as a unit coordinate and a box, whose metres must
// convert back exactly whenever they say so.
#include "RovanCore/Maps/MapFile.hpp"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using rovancore::JSONParseLimits;
using rovancore::JSONValue;
using rovancore::MapDecodeError;
using rovancore::MapFile;
using rovancore::MapIssue;

namespace {

void checkBox(const std::uint8_t* data, std::size_t size) {
    if (size < 24) return;
    double numbers[3];
    std::memcpy(numbers, data, sizeof numbers);
    const MapFile::Box box{{numbers[1], numbers[1]}, numbers[2]};
    const auto metres = box.metres({numbers[0], numbers[0]});
    if (metres.exact && !(box.unit(metres.point).x == numbers[0] && box.unit(metres.point).y == numbers[0]))
        std::abort();
}

void check(const MapFile& map, const std::vector<MapIssue>& warnings, const std::string& text) {
    if (map.format < 1 || map.format > MapFile::newestFormat || !map.requires_.empty()) std::abort();
    const std::string ignored = "isn't a field this version of Rovan knows; it's ignored";
    for (const MapIssue& w : warnings) // (an empty key of the top level has the empty path)
        if (w.isError() || w.message != ignored) std::abort();
    // JSON holds no NaN, so a map that reads equals itself.
    const MapFile copy = map;
    if (!(copy == map) || std::hash<MapFile>{}(copy) != std::hash<MapFile>{}(map)) std::abort();
    for (const MapFile::Route& route : map.routes)
        if (route.time.size() > 4 || route.weather.size() > 2) std::abort();
    std::vector<MapIssue> again;
    const MapFile fromDocument = MapFile::fromJSON(JSONValue::parse(text), again);
    if (!(fromDocument == map) || again != warnings) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkBox(data, size);
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<MapIssue> warnings;
    try {
        const MapFile map = MapFile::read(text, warnings);
        check(map, warnings, text);
    } catch (const MapDecodeError& error) {
        if (error.message.empty() || !warnings.empty()) std::abort();
    }
    return 0;
}
