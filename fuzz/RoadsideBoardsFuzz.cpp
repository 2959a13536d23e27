// Reads untrusted bytes as viewpoints.json and runs its check. Nothing may crash and the only
// failure is a MapDecodeError with a message; every board read has a model reference and two
// names, and the check, given no models, finds exactly the boards whose model isn't a library's.
#include "RovanCore/Models/RoadsideBoards.hpp"

#include "RovanCore/Models/MapProps.hpp"
#include "RovanJSON/JSON.hpp"

#include <cstdlib>
#include <span>

using namespace rovancore;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span bytes(data, size);
    std::optional<RoadsideBoards> read;
    std::size_t own = 0;
    try {
        read = RoadsideBoards::read(bytes);
        for (const RoadsideBoards::Table* table : {&read->viewpoints, &read->picnics})
            for (const auto& [biome, board] : *table) {
                if (!MapProps::validRef(board.model) || board.names.size() != 2) std::abort();
                if (board.model.find(':') == std::string::npos) ++own;
            }
    } catch (const MapDecodeError& error) {
        if (error.message.empty()) std::abort();
    }
    const RoadsideBoards::Checked checked = RoadsideBoards::check(bytes, {});
    if (checked.boards != read) std::abort();
    if (checked.issues.size() != (read ? own : 1)) std::abort();
    return 0;
}
