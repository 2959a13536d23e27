#include "RovanCore/Maps/MapSkin.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace rovancore;

TEST(MapSkinVocabulary, RawValuesAreExact) {
    const std::vector<std::string> parts{"helmet",       "torso",         "shoulder-left", "shoulder-right",
                                         "forearm-left", "forearm-right", "thigh-left",    "thigh-right",
                                         "shin-left",    "shin-right"};
    ASSERT_EQ(MapSkin::allParts.size(), parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        EXPECT_EQ(toRaw(MapSkin::allParts[i]), parts[i]);
        EXPECT_EQ(mapSkinPartFromRaw(parts[i]), MapSkin::allParts[i]);
    }
    for (const char* refused : {"shoulderLeft", "Helmet", "shoulder_left", "shin-left ", ""})
        EXPECT_FALSE(mapSkinPartFromRaw(refused)) << refused;

    EXPECT_EQ(toRaw(MapSkin::Hides::rider), "rider");
    EXPECT_EQ(mapSkinHidesFromRaw("rider"), MapSkin::Hides::rider);
    EXPECT_FALSE(mapSkinHidesFromRaw("Rider"));
    EXPECT_FALSE(mapSkinHidesFromRaw("bike"));
}
