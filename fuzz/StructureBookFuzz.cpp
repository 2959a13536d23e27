// Reads untrusted bytes as structures.json and runs its check. Nothing may crash and the only
// failure is a MapDecodeError with a message; a book that reads keeps the reader's promises (at most
// 64 climbs of 1–99 bends within 1,000 km, names of at most 60 characters, routes that are ids),
// and the check agrees with the reader.
#include "RovanCore/Models/StructureBook.hpp"

#include "RovanCore/Language/Graphemes.hpp"
#include "RovanCore/Maps/MapWad.hpp"
#include "RovanJSON/JSON.hpp"

#include <cmath>
#include <cstdlib>
#include <span>

using namespace rovancore;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span bytes(data, size);
    std::optional<StructureBook> read;
    try {
        read = StructureBook::read(bytes);
        if (read->climbs.size() > StructureBook::mostClimbs) std::abort();
        for (const StructureBook::Climb& climb : read->climbs) {
            if (climb.name && graphemeCount(*climb.name) > 60) std::abort();
            if (climb.bends.empty() || climb.bends.size() > 99) std::abort();
            for (const auto& [x, y] : climb.bends)
                if (!(std::fabs(x) <= 1'000'000 && std::fabs(y) <= 1'000'000)) std::abort();
            for (const std::string& route : climb.routes)
                if (!MapWad::isName(route)) std::abort();
        }
    } catch (const MapDecodeError& error) {
        if (error.message.empty()) std::abort();
    }
    const StructureBook::Checked checked = StructureBook::check(bytes);
    if (checked.book != read || checked.issues.size() != (read ? 0u : 1u)) std::abort();
    return 0;
}
