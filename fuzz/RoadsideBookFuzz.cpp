// Reads untrusted bytes as roadside.json. Nothing may crash and the only failure is a MapDecodeError
// with a message; a book that reads keeps the reader's promises (named kinds, 1 to 64 variants of
// 1 to 64 named scene files, numbers within their bounds, cards and named kinds among the scenes),
// and its check agrees with the read.
#include "RovanCore/Models/RoadsideBook.hpp"

#include "RovanCore/Maps/MapWad.hpp"
#include "RovanCore/Models/MapProps.hpp"

#include <cstdlib>
#include <span>

using namespace rovancore;

namespace {

// Aborts rather than asserts, so the check also holds in builds with NDEBUG, and the fuzzer
// records the input as a crash.
void require(bool holds) {
    if (!holds) std::abort();
}

// Called inside the try block, yet a broken promise can't be mistaken for a refused file: it
// aborts instead of throwing.
void keepsPromises(const RoadsideBook& book) {
    require(book.scenes.size() <= RoadsideBook::mostKinds);
    require(book.farDetail >= 0 && book.farDetail <= 10'000);
    for (const auto& [kind, scene] : book.scenes) {
        require(MapWad::isName(kind));
        // The lower bound is exclusive, and a NaN fails because it compares false.
        require(scene.radius > 0.1 && scene.radius <= 200);
        require(scene.setback.least >= 0 && scene.setback.least <= scene.setback.most &&
                scene.setback.most <= 1000);
        require(!scene.variants.empty() && scene.variants.size() <= RoadsideBook::mostVariants);
        // A line may start and end at the same value.
        if (scene.line) require(scene.line->from <= scene.line->to && scene.line->every >= 1);
        for (const RoadsideBook::Variant& variant : scene.variants) {
            require(!variant.scenes.empty() && variant.scenes.size() <= RoadsideBook::mostSceneFiles);
            for (const std::string& name : variant.scenes)
                require(MapWad::isName(name));
            // The curve is a bare sign, so 0 fails too.
            require(variant.curve == 1 || variant.curve == -1);
            if (variant.arms)
                require(MapProps::validRef(variant.arms->model) && variant.arms->most >= 1 &&
                        variant.arms->most <= 8);
        }
    }
    // A deck needs a biome, but its big and small lists may both be empty.
    for (const RoadsideBook::Deck& deck : book.decks) {
        require(!deck.biomes.empty());
        for (const auto* cards : {&deck.big, &deck.small})
            for (const RoadsideBook::Card& card : *cards)
                require(book.scenes.contains(card.kind) && card.often >= 0 && card.often <= 100);
    }
    // Each spacing is bounded by itself; big may be less than small.
    for (const auto& [biome, pair] : book.spacing)
        require(pair.big >= 10 && pair.big <= 100'000 && pair.small >= 10 && pair.small <= 100'000);
    for (const auto& [village, kinds] : book.villageEdges)
        for (const std::string& kind : kinds)
            require(book.scenes.contains(kind));
    // The first star reaches the optional, the second the kind it holds.
    for (const auto* kind : {&book.junctions, &book.summits, &book.bridgeheads})
        if (*kind) require(book.scenes.contains(**kind));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    bool read = false;
    try {
        keepsPromises(RoadsideBook::read(bytes));
        // Set last, so a throw from the read leaves it false.
        read = true;
    } catch (const MapDecodeError& error) {
        require(!error.message.empty());
    }
    // Outside the try block: check must report a bad file as an issue, since an exception here
    // would end the run.
    const RoadsideBook::Checked checked = RoadsideBook::check(bytes, {});
    require(checked.book.has_value() == read);
    // The line before makes this dereference valid. With no scene files supplied, a book listing
    // three must yield three issues.
    require(read ? checked.issues.size() == checked.book->sceneFiles().size() : checked.issues.size() == 1);
    return 0;
}
