// Reads untrusted bytes as forests.json. Nothing may crash and the only failure is a MapDecodeError
// with a message; a book that reads keeps the reader's promises (1 to 128 plants, recipes only for
// flavours, every pick naming a plant with a weight above 0, a canopy's closed above its open).
#include "RovanCore/Models/ForestBook.hpp"

#include "RovanJSON/JSON.hpp"

#include <algorithm>
#include <cstdlib>
#include <span>

using namespace rovancore;

namespace {

void expectPicks(const ForestBook& book, const std::vector<ForestBook::Pick>& picks, bool optional) {
    if (picks.size() > 32 || (!optional && picks.empty())) std::abort();
    for (const ForestBook::Pick& pick : picks)
        if (!book.plants.contains(pick.name) || !(pick.weight > 0 && pick.weight <= 1000)) std::abort();
    // The draw chooses a listed plant, or none only for an empty list.
    const std::optional<std::string_view> chosen = ForestBook::Pick::choose(picks, 0.5f);
    if (chosen.has_value() == picks.empty()) std::abort();
}

bool isFlavour(std::string_view key) {
    return std::ranges::find(ForestBook::flavours, key) != ForestBook::flavours.end();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const ForestBook book = ForestBook::read(std::span(data, size));
        if (book.plants.empty() || book.plants.size() > 128 || book.forests.empty()) std::abort();
        for (const auto& [flavour, forest] : book.forests) {
            if (!isFlavour(flavour) || forest.stands.empty() || forest.stands.size() > 16 ||
                forest.ages.empty() || forest.ages.size() > 8 || !(forest.canopy.closed > forest.canopy.open))
                std::abort();
            for (const ForestBook::Stand& stand : forest.stands) {
                expectPicks(book, stand.trees, false);
                expectPicks(book, stand.under, false);
            }
            expectPicks(book, forest.ground.grass, false);
            expectPicks(book, forest.ground.shade, true);
            if (forest.ground.tufts < 1 || forest.ground.tufts > 6) std::abort();
        }
        for (const auto& [flavour, meadow] : book.meadows) {
            if (!isFlavour(flavour) || meadow.blooms.empty() || meadow.blooms.size() > 16) std::abort();
            expectPicks(book, meadow.grass, false);
            for (const ForestBook::Bloom& bloom : meadow.blooms)
                if (!book.plants.contains(bloom.plant) || bloom.palettes.empty() ||
                    bloom.palettes.size() > 32)
                    std::abort();
        }
    } catch (const MapDecodeError& error) {
        if (error.message.empty()) std::abort();
    }
    return 0;
}
