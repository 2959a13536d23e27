#include "RovanCore/Rider/BanterLines.hpp"

#include "RovanCore/Rider/BanterLineTables.hpp"

#include <array>

namespace rovancore {
namespace {

using BanterRow = std::array<std::span<const std::string_view>, banterEventCount>;
using BanterTable = std::array<BanterRow, allPersonalities.size()>;

// The data files name personalities and events by their raw texts; a name that is neither is
// left out here and reported by the tests.
BanterTable makeTable() {
    BanterTable table{};
    for (const banterdata::Cell& cell : banterdata::cells) {
        const auto personality = personalityFromRaw(cell.personality);
        const auto event = banterEventFromRaw(cell.event);
        if (!personality || !event) continue;
        table[static_cast<std::size_t>(*personality)][static_cast<std::size_t>(*event)] =
            std::span<const std::string_view>(banterdata::lines).subspan(cell.first, cell.count);
    }
    return table;
}

} // namespace

std::span<const std::string_view> BanterLines::lines(Personality personality, BanterEvent event) {
    static const BanterTable table = makeTable();
    return table[static_cast<std::size_t>(personality)][static_cast<std::size_t>(event)];
}

} // namespace rovancore
