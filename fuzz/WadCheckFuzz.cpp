// The folder package check on untrusted bytes, through checkWadData. An input that starts with "PK"
// is taken as a zip as it is; any other input is cut into files of a small package (a path chosen
// by one byte, a length, the bytes), zipped by our writer and checked, so the fuzzer reaches the
// phases behind the archive. Nothing may throw or crash, every finding has a message, only an ok
// report offers designs, and checking the same bytes twice gives the same findings.
#include "RovanCore/Courses/RouteDesign.hpp"
#include "RovanCore/Maps/MapValidation.hpp"

#include <array>
#include <cstdlib>
#include <string_view>

using namespace rovancore;

namespace {

constexpr std::array<std::string_view, 16> paths{
    "map.json",         "theme.json",       "heights.png",        "preview.png",
    "signatures.json",  "landmarks.json",   "villages.json",      "props.json",
    "models/a.obj",     "models/a.far.obj", "models/a--b.hi.obj", "textures/a.png",
    "textures/sky.png", "billboards/b.jpg", "scenes/s.json",      "notes.txt"};

MapWad cut(const std::uint8_t* data, std::size_t size) {
    MapWad wad;
    std::size_t at = 0;
    while (at + 3 <= size) {
        const std::string path(paths[data[at] % paths.size()]);
        std::size_t length = static_cast<std::size_t>(data[at + 1]) << 8 | data[at + 2];
        at += 3;
        length = std::min(length, size - at);
        wad.files[path].assign(data + at, data + at + length);
        at += length;
    }
    return wad;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const bool zip = size >= 2 && data[0] == 'P' && data[1] == 'K';
    const voveravu::Bytes bytes = zip ? voveravu::Bytes(data, data + size) : cut(data, size).zipped();
    const MapReport report =
        MapValidation::checkWadData(bytes, MapLimits::standard, MapWadLimits::standard, {});
    for (const MapIssue& issue : report.issues)
        if (issue.message.empty()) std::abort();
    if (!report.ok() && !report.wadDesigns().empty()) std::abort();
    const MapReport again =
        MapValidation::checkWadData(bytes, MapLimits::standard, MapWadLimits::standard, {});
    if (again.issues != report.issues) std::abort();
    return 0;
}
