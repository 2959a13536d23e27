// The theme record: equality and hashing over every field (zones hold whole themes), the settable
// time and weather, the blocks' derived values and the texts of its enumerations.
#include "RovanCore/Maps/MapTheme.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace rovancore;

namespace {

// Leaving out side keeps kind.side empty, which the texture test below relies on to get one name
// from a kind instead of two.
MapTheme::Blocks::Kind blockKind(std::string top, std::optional<std::string> side = std::nullopt) {
    MapTheme::Blocks::Kind kind;
    kind.top = std::move(top);
    kind.side = std::move(side);
    return kind;
}

} // namespace

TEST(MapTheme, EqualityAndHashCoverEveryField) {
    // Each entry changes one part of a default theme. The new value must differ from the default,
    // or the comparison with base fails, and entries touching the same part must still end up
    // different from one another, since they are compared pairwise later. A new theme field is
    // covered only once it has an entry here.
    const std::vector<std::pair<std::string, std::function<void(MapTheme&)>>> changes{
        {"timesOfDay", [](MapTheme& t) { t.timesOfDay = {TimeOfDay::day}; }},
        {"weathers", [](MapTheme& t) { t.weathers = {Weather::clear}; }},
        {"pixelArt", [](MapTheme& t) { t.pixelArt = true; }},
        {"sky", [](MapTheme& t) { t.sky.stars = false; }},
        {"sky.height", [](MapTheme& t) { t.sky.height = 3; }},
        {"sun", [](MapTheme& t) { t.sun.from = 0; }},
        {"ambient", [](MapTheme& t) { t.ambient.color = 0; }},
        {"fog", [](MapTheme& t) { t.fog.far = 100; }},
        {"ground", [](MapTheme& t) { t.ground.tile = 1; }},
        {"ground.blocks", [](MapTheme& t) { t.ground.blocks = MapTheme::Blocks{}; }},
        {"ground.blocks.snow",
         [](MapTheme& t) {
             // The optional has to be filled before snow can be reached through it. The result
             // differs from the entry above only by the snow kind, so equality must look inside
             // the blocks.
             t.ground.blocks = MapTheme::Blocks{};
             t.ground.blocks->snow = blockKind("snow.png");
         }},
        {"ground.layers", [](MapTheme& t) { t.ground.layers = std::vector<GroundLayer>(1); }},
        {"ground.kinds",
         [](MapTheme& t) {
             t.ground.kinds = GroundKinds{{}, true};
         }},
        {"road.edge", [](MapTheme& t) { t.road.edge = 0xFFFFFF; }},
        {"water", [](MapTheme& t) { t.water.glow = 1; }},
        {"music", [](MapTheme& t) { t.music = MapTheme::Music::bright; }},
        {"zones", [](MapTheme& t) { t.zones.emplace_back(); }},
        {"zones[0].look",
         [](MapTheme& t) {
             t.zones.emplace_back();
             // Only a value inside the zone's own theme separates this from the plain "zones"
             // entry, so comparison has to go down into the nested look.
             t.zones[0].look.fog.near = 1;
         }},
        {"zones[0].gate",
         [](MapTheme& t) {
             t.zones.emplace_back();
             // A gate left at its defaults is still a gate and must not compare equal to a zone
             // without one.
             t.zones[0].gate = MapTheme::Gate{};
         }},
        {"zones[0].indoors",
         [](MapTheme& t) {
             t.zones.emplace_back();
             t.zones[0].indoors = MapTheme::Indoors{};
         }},
        {"youWear", [](MapTheme& t) { t.youWear = "kit"; }},
        {"plants", [](MapTheme& t) { t.plants.emplace("deer", std::nullopt); }},
        {"plants model", [](MapTheme& t) { t.plants.emplace("deer", "stag"); }},
        {"shading", [](MapTheme& t) { t.shading.build = BuildPhotos{}; }},
    };
    const MapTheme base;
    std::vector<MapTheme> changed;
    for (const auto& [field, change] : changes) {
        MapTheme theme;
        change(theme);
        EXPECT_NE(theme, base) << field;
        // Unequal values may share a hash in general, so this holds for the values chosen here; a
        // new entry that happened to collide would fail even with correct equality.
        EXPECT_NE(theme.hash(), base.hash()) << field;
        MapTheme copy = theme;
        EXPECT_EQ(copy, theme) << field;
        EXPECT_EQ(std::hash<MapTheme>{}(copy), std::hash<MapTheme>{}(theme)) << field;
        // The move comes after the last check that reads theme. Entries keep the order of changes,
        // so one index names the same field in both lists below.
        changed.push_back(std::move(theme));
    }
    // No two of the changes compare equal either: each field is its own.
    for (std::size_t i = 0; i < changed.size(); ++i)
        for (std::size_t j = i + 1; j < changed.size(); ++j)
            EXPECT_NE(changed[i], changed[j]) << changes[i].first << " " << changes[j].first;

    // -0 equals 0 and hashes alike; the empty parts are always equal.
    MapTheme zero;
    // The two zeros compare equal but differ in their sign bit, so a hash over the raw bits would
    // give equal themes different hashes.
    zero.fog.near = 0.0;
    MapTheme negative;
    negative.fog.near = -0.0;
    EXPECT_EQ(zero, negative);
    EXPECT_EQ(zero.hash(), negative.hash());
    EXPECT_EQ(MapTheme::Biomes{}, MapTheme::Biomes{});
}

TEST(MapTheme, TimeAndWeather) {
    MapTheme theme;
    EXPECT_EQ(theme.time(), std::nullopt);
    EXPECT_FALSE(theme.fixesTime());
    theme.setTime(TimeOfDay::night);
    EXPECT_EQ(theme.timesOfDay, std::vector{TimeOfDay::night});
    EXPECT_TRUE(theme.fixesTime());
    // A time is reported only when the list holds exactly one entry; two entries, like none, leave
    // it open.
    theme.timesOfDay = {TimeOfDay::night, TimeOfDay::day};
    EXPECT_EQ(theme.time(), std::nullopt);
    EXPECT_FALSE(theme.fixesTime());
    theme.setTime(std::nullopt);
    EXPECT_TRUE(theme.timesOfDay.empty());

    theme.setWeather(Weather::rain);
    EXPECT_EQ(theme.weather(), Weather::rain);
    theme.weathers.push_back(Weather::clear);
    EXPECT_EQ(theme.weather(), std::nullopt);
    theme.setWeather(std::nullopt);
    EXPECT_TRUE(theme.weathers.empty());
}

TEST(MapTheme, BlocksAndTexts) {
    MapTheme::Blocks blocks;
    EXPECT_EQ(blocks.stepHeight(), 4);
    blocks.step = 0.5;
    EXPECT_EQ(blocks.stepHeight(), 0.5);
    blocks.stone = blockKind("stone.png", "stone-side.png");
    blocks.snow = blockKind("snow.png");
    // A kind gives its top and then its side if it has one, with stone before snow: two names from
    // stone and one from snow.
    EXPECT_EQ(blocks.kindTextures(), (std::vector<std::string>{"stone.png", "stone-side.png", "snow.png"}));

    // Pins the number of plant kinds, so adding or removing one means changing this figure too.
    EXPECT_EQ(MapTheme::Plants::kinds.size(), 23u);
    for (const MapTheme::Music music : MapTheme::allMusic)
        EXPECT_EQ(musicFromRaw(toRaw(music)), music);
    EXPECT_EQ(toRaw(MapTheme::Music::driving), "driving");
    // Reading a raw text is case-sensitive: "Dark" gives nothing, while the zone tests read "dark"
    // as a value.
    EXPECT_EQ(musicFromRaw("Dark"), std::nullopt);
    EXPECT_EQ(toRaw(MapTheme::Gate::At::both), "both");
    EXPECT_EQ(gateAtFromRaw("end"), MapTheme::Gate::At::end);
    EXPECT_EQ(toRaw(MapTheme::Gate::Look::grid), "grid");
    EXPECT_EQ(gateLookFromRaw("Haze"), std::nullopt);
}
