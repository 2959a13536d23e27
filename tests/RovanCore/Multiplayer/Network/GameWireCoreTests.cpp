/*
 * Checks two readings of wire data. Gender and age band text, whether on a PeerCard or a
 * ResultMsg, becomes an enum value only on an exact match, and a HideList's maps count only while
 * their signature holds. The hide-list cases start from withMaps, which signs, and then damage the
 * result where a failure is wanted.
 */
#include "RovanCore/Multiplayer/Network/GameWireCore.hpp"
#include "tests/Common/TestBytes.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace rovancore;
using rovanwire::HideList;
using rovanwire::PeerCard;
using rovanwire::ResultMsg;

namespace {

using rovantest::identity;

const std::string mapA(64, 'a');
const std::string mapB = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// Signs last, because the signature covers the maps: a caller that edits the returned list is left
// with a signature that no longer matches.
HideList withMaps(std::vector<std::string> maps) {
    HideList list;
    list.version = 1;
    list.issued = 1000;
    list.maps = std::move(maps);
    list.sign(identity(1));
    return list;
}

} // namespace

TEST(GameWireCore, genderAndAgeBandReadExactRawValues) {
    struct Case {
        std::optional<std::string> text;
        std::optional<RiderGender> gender;
    };
    // Nothing is trimmed or case-folded, and empty text gives the same result as absent text: no
    // value.
    const Case genders[] = {
        {"F", RiderGender::woman}, {"M", RiderGender::man}, {"f", std::nullopt},
        {" F", std::nullopt},      {"F ", std::nullopt},    {"Woman", std::nullopt},
        {"woman", std::nullopt},   {"", std::nullopt},      {std::nullopt, std::nullopt},
    };
    for (const auto& test : genders) {
        PeerCard card;
        card.gender = test.text;
        ResultMsg result;
        result.gender = test.text;
        EXPECT_EQ(riderGender(card), test.gender) << test.text.value_or("(absent)");
        EXPECT_EQ(riderGender(result), test.gender) << test.text.value_or("(absent)");
    }

    struct BandCase {
        std::optional<std::string> text;
        std::optional<AgeBand> band;
    };
    const BandCase bands[] = {
        {"U30", AgeBand::under30}, {"40-49", AgeBand::forties}, {"70+", AgeBand::over70},
        {"u30", std::nullopt},     {"40-49 ", std::nullopt},    {std::nullopt, std::nullopt},
    };
    for (const auto& test : bands) {
        PeerCard card;
        card.ageBand = test.text;
        ResultMsg result;
        result.ageBand = test.text;
        EXPECT_EQ(riderAgeBand(card), test.band) << test.text.value_or("(absent)");
        EXPECT_EQ(riderAgeBand(result), test.band) << test.text.value_or("(absent)");
    }
}

TEST(GameWireCore, hiddenMapsAreTheSignedWellFormedOnes) {
    std::string upper = mapB;
    upper[10] = 'A';
    // Seven entries leave two. `upper` is mapB with one capital letter, the second mapA merges in
    // the set, and the rest have 5 characters, 65 characters or a letter outside hex.
    const HideList list = withMaps({mapA, upper, mapB, mapA, "short", mapA + "0", std::string(64, 'g')});
    ASSERT_TRUE(list.mapsAreSigned());
    EXPECT_EQ(hiddenMaps(list), (std::set<std::string>{mapA, mapB}));

    // A failing signature hides nothing, however well formed the maps.
    HideList broken = withMaps({mapA, mapB});
    // Swaps the first digit for a different one whatever it was: '0' becomes '1', anything else
    // becomes '0'.
    broken.mapsSignature->front() = broken.mapsSignature->front() == '0' ? '1' : '0';
    EXPECT_TRUE(hiddenMaps(broken).empty());
    // Maps changed after signing.
    HideList added = withMaps({mapA});
    added.maps->push_back(mapB);
    EXPECT_TRUE(hiddenMaps(added).empty());
    // No maps at all.
    EXPECT_TRUE(hiddenMaps(withMaps({})).empty());
    HideList unsigned_ = withMaps({mapA});
    unsigned_.mapsSignature.reset();
    EXPECT_TRUE(hiddenMaps(unsigned_).empty());
}
