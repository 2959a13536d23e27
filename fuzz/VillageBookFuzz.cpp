// Reads untrusted bytes as villages.json and runs its check. Nothing may crash and the only failure
// is a MapDecodeError with a message; a book that reads keeps the reader's promises (1 to 64 styles
// and at most 64 kinds, 256 shops and 64 sign scenes, wad names for styles, kinds and scenes, every
// style it names among its styles, shares per wall material adding up to at most 1.0001), the
// choice of a style never fails, and the check agrees with the reader.
#include "RovanCore/Models/VillageBook.hpp"

#include "RovanCore/Maps/MapWad.hpp"
#include "RovanJSON/JSON.hpp"

#include <algorithm>
#include <cstdlib>
#include <span>

using namespace rovancore;

namespace {

void checkChoices(const std::vector<VillageBook::Choice>& choices) {
    if (choices.size() > 16) std::abort();
    std::map<std::string, double> sums;
    for (const VillageBook::Choice& choice : choices) {
        if (choice.houses.empty() || choice.houses.size() > 16 || !(choice.share >= 0 && choice.share <= 1))
            std::abort();
        std::vector<std::string> walls = choice.walls;
        std::sort(walls.begin(), walls.end());
        walls.erase(std::unique(walls.begin(), walls.end()), walls.end());
        for (const std::string& wall : walls)
            sums[wall] += choice.share;
    }
    for (const auto& [wall, sum] : sums)
        if (sum > 1.0001) std::abort();
}

// Every scene the book names, each once.
VillageBook::Scenes scenesOf(const VillageBook& book) {
    VillageBook::Scenes scenes;
    for (const auto& [name, kind] : book.kinds)
        if (kind.square) scenes.insert(*kind.square);
    for (const auto& [village, scene] : book.squares)
        scenes.insert(scene);
    for (const auto& [scene, signs] : book.signs)
        scenes.insert(scene);
    return scenes;
}

void checkBook(const VillageBook& book) {
    if (book.styles.empty() || book.styles.size() > 64 || book.kinds.size() > 64 ||
        book.shopSigns.size() > 256 || book.signs.size() > 64)
        std::abort();
    const auto isStyle = [&](const std::string& name) { return book.styles.contains(name); };
    for (const auto& [name, style] : book.styles)
        if (!MapWad::isName(name) || style.walls.empty() || style.roofs.empty() ||
            !(style.pitch.lowest >= 0 && style.pitch.lowest <= style.pitch.highest &&
              style.pitch.highest <= 3))
            std::abort();
    for (const auto* names : {&book.villageStyles, &book.regionStyles})
        for (const auto& [name, style] : *names)
            if (!isStyle(style)) std::abort();
    if ((!book.otherwise.empty() && !isStyle(book.otherwise)) || (book.chalets && !isStyle(*book.chalets)))
        std::abort();
    for (const auto& [name, kind] : book.kinds) {
        if (!MapWad::isName(name)) std::abort();
        for (const auto* ring : {&kind.core, &kind.inner, &kind.edge})
            checkChoices(*ring);
    }
    if (book.town && book.town->colours.size() != 6) std::abort();
    for (const auto& [village, style] : book.villageStyles)
        if (!book.styleFor(village, std::nullopt)) std::abort();
    if (!book.otherwise.empty() && !book.styleFor(std::nullopt, std::nullopt)) std::abort();
    (void)book.styleFor("", "");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span bytes(data, size);
    std::optional<VillageBook> read;
    try {
        read = VillageBook::read(bytes);
        checkBook(*read);
    } catch (const MapDecodeError& error) {
        if (error.message.empty()) std::abort();
    }
    // No scenes: each scene the book names is one issue; with all of them, none.
    const VillageBook::Checked bare = VillageBook::check(bytes, {});
    if (bare.book != read) std::abort();
    if (!read && bare.issues.size() != 1) std::abort();
    if (read) {
        const VillageBook::Scenes scenes = scenesOf(*read);
        if (bare.issues.size() != scenes.size()) std::abort();
        if (!VillageBook::check(bytes, scenes).issues.empty()) std::abort();
    }
    return 0;
}
