// Zones along a lap: a zone's weight and extent, and what ThemeZones answers from them (roads,
// placed ground, music, sky pictures, indoor light, gates, clear room).
#include "RovanCore/Maps/ThemeZones.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

using namespace rovancore;

namespace {

const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

// Gives from and to as fractions of the lap, while blend is in the lap length's own units: on a
// lap of 4000, zone(0.25, 0.5) runs from 1000 to 2000 and the default blend spreads 40 over each
// edge.
MapTheme::Zone zone(double from, double to, double blend = 40) {
    MapTheme::Zone z;
    z.route = "loop";
    z.from = from;
    z.to = to;
    z.blend = blend;
    return z;
}

// An indoor zone with default Indoors values; tests that need another clear, ceiling or width
// overwrite it afterwards. Clear relies on the default clear being 30.
MapTheme::Zone indoorZone(double from, double to, double blend = 40) {
    MapTheme::Zone z = zone(from, to, blend);
    z.indoors = MapTheme::Indoors{};
    return z;
}

// With blend 0 only the zone's extent matters, and the colour is what makes two road looks the
// same or different.
MapTheme::Zone roadZone(double from, double to, std::uint32_t colour) {
    MapTheme::Zone z = zone(from, to, 0);
    z.look.road.color = colour;
    return z;
}

// The theme is local and gone on return, so the returned ThemeZones must not refer back to it. The
// route has to match the one zone() sets, or make gives nothing.
ThemeZones zoneLapOf(std::vector<MapTheme::Zone> zones, double length = 4000) {
    MapTheme theme;
    theme.zones = std::move(zones);
    const auto lap = ThemeZones::make(&theme, "loop", length);
    EXPECT_TRUE(lap);
    return *lap;
}

} // namespace

TEST(ThemeZones, Weight) {
    // The blend is centred on the edge, so the start at 1000 fades in from 980 to 1020. At 990 a
    // quarter of it is passed: 3 * 0.25^2 - 2 * 0.25^3 = 0.15625, which a double holds exactly, so
    // EXPECT_EQ can compare it.
    const MapTheme::Zone soft = zone(0.25, 0.5);
    const MapTheme::Zone hard = zone(0.25, 0.5, 0);
    const struct {
        double s, soft, hard;
        bool contains;
    } cases[] = {
        {0, 0, 0, false},          {979, 0, 0, false},
        {980, 0, 0, false},        {990, 0.15625, 0, false}, // S(0.25)
        {1000, 0.5, 1, true},      {1010, 0.84375, 1, true}, // S(0.75)
        {1020, 1, 1, true},        {1500, 1, 1, true},
        {1980, 1, 1, true},        {2000, 0.5, 1, false}, // the end is in the weight, not in the zone
        {2020, 0, 0, false},       {3000, 0, 0, false},
        {4000 + 1500, 1, 1, true}, {-2500, 1, 1, true}, // wrapped onto the lap
    };
    for (const auto& c : cases) {
        EXPECT_EQ(soft.weight(c.s, 4000), c.soft) << c.s;
        EXPECT_EQ(hard.weight(c.s, 4000), c.hard) << c.s;
        EXPECT_EQ(hard.contains(c.s, 4000), c.contains) << c.s;
        // The blend changes the weight only. Both zones hold the same positions, start included
        // and end excluded.
        EXPECT_EQ(soft.contains(c.s, 4000), c.contains) << c.s;
    }

    // A zone shorter than its blend never reaches 1.
    const MapTheme::Zone shortZone = zone(0.5, 0.505);
    // The zone runs from 2000 to 2020, so its middle lies 10 inside both edges. Each 40 wide blend
    // is there only three quarters done, 0.84375, which keeps the weight below 1.
    EXPECT_LT(shortZone.weight(2010, 4000), 1);
    EXPECT_GT(shortZone.weight(2010, 4000), 0.5);
}

TEST(ThemeZones, ZoneOverTheStartLine) {
    // A start greater than the end means the zone runs on over the start line, here from 900
    // through 0 to 100. The line itself is no edge, so 999 and 0 both weigh 1.
    const MapTheme::Zone over = zone(0.9, 0.1);
    for (const double s : {950.0, 50.0, 0.0, 999.0, -50.0})
        EXPECT_EQ(over.weight(s, 1000), 1) << s;
    EXPECT_EQ(over.weight(500, 1000), 0);
    EXPECT_TRUE(over.contains(0, 1000));
    EXPECT_FALSE(over.contains(100, 1000));
    EXPECT_TRUE(over.contains(900, 1000));

    const ThemeZones lap = zoneLapOf({over, zone(0.2, 0.4)}, 1000);
    EXPECT_EQ(lap.weights(1950), lap.weights(950));
    EXPECT_EQ(lap.weights(-50), lap.weights(950));
    // Wrapping gives positions from 0 up to but not including the length: -1 becomes 999 and 1000
    // becomes 0.
    EXPECT_EQ(lap.wrap(-1), 999);
    EXPECT_EQ(lap.wrap(1000), 0);
    EXPECT_EQ(lap.wrap(2500), 500);
}

TEST(ThemeZones, WholeLapAndNotANumber) {
    // Whole-lap zones have no edges to blend. If they had, zone(0, 1) would weigh only 0.5 at
    // position 0, as other zones do at their edges.
    for (const MapTheme::Zone& whole : {zone(0, 1), zone(0.5, 1.7)}) // the second spans more than a lap
        for (const double s : {0.0, 1234.5, 3999.9, -7.0}) {
            EXPECT_EQ(whole.weight(s, 4000), 1) << s;
            EXPECT_TRUE(whole.contains(s, 4000)) << s;
        }
    MapTheme::Zone room = indoorZone(0, 1);
    room.indoors->clear = 55;
    EXPECT_EQ(zoneLapOf({room}).clear(3210), 55);

    // A lap that is not above 0 and finite, NaN too, weighs nothing, holds nothing and makes no
    // ThemeZones.
    MapTheme theme;
    // The whole-lap zone is included so that its shortcut can't answer 1 or true before the lap
    // length is checked.
    theme.zones = {zone(0.25, 0.5), zone(0, 1)};
    for (const double lap : {0.0, -4000.0, notANumber, infinity, -infinity}) {
        for (const MapTheme::Zone& z : theme.zones) {
            EXPECT_EQ(z.weight(1000, lap), 0) << lap;
            EXPECT_FALSE(z.contains(1000, lap)) << lap;
        }
        EXPECT_FALSE(ThemeZones::make(&theme, "loop", lap)) << lap;
    }
    EXPECT_FALSE(ThemeZones::make(nullptr, "loop", 4000));
    EXPECT_FALSE(ThemeZones::make(&theme, "hills", 4000)) << "no zone on the route";
    EXPECT_FALSE(ThemeZones::make(&theme, "loo", 4000)) << "the route is matched exactly";

    // A NaN blend is a hard edge, never a NaN weight.
    const MapTheme::Zone nanBlend = zone(0.25, 0.5, notANumber);
    // With the default blend the weight would be 0.5 at 1000 and 0.15625 at 990. The hard edge
    // gives 1 and 0 instead.
    EXPECT_EQ(nanBlend.weight(1000, 4000), 1);
    EXPECT_EQ(nanBlend.weight(990, 4000), 0);

    // A position that is not finite is in no zone but the whole lap's: weights stay 0 to 1.
    const ThemeZones lap = zoneLapOf({zone(0.25, 0.5), zone(0.25, 0.5, 0), zone(0.9, 0.1), zone(0, 1)});
    const struct {
        double s;
        const char* why;
    } rows[] = {{notANumber, "NaN"}, {infinity, "infinite"}, {-infinity, "infinite below"}};
    for (const auto& row : rows) {
        // One weight per zone, in the zones' order. A NaN among them would also fail here, since
        // NaN equals nothing, not even itself.
        EXPECT_EQ(lap.weights(row.s), (std::vector<double>{0, 0, 0, 1})) << row.why;
        for (const MapTheme::Zone& z : lap.zones())
            EXPECT_FALSE(z.contains(row.s, 4000) && !z.isWholeLap()) << row.why;
    }
}

TEST(ThemeZones, OnlyTheRoutesZones) {
    MapTheme theme;
    theme.sky.texture = "dusk";
    theme.zones = {zone(0.1, 0.2), zone(0.3, 0.4), zone(0.5, 0.6)};
    theme.zones[1].route = "hills";
    const auto lap = ThemeZones::make(&theme, "loop", 4000);
    ASSERT_TRUE(lap);
    // Dropping the "hills" zone renumbers the rest: the theme's zone 2 is zone 1 here. Indices and
    // weights from ThemeZones count in this filtered list, not in the theme's.
    ASSERT_EQ(lap->zones().size(), 2u);
    EXPECT_EQ(lap->zones()[1].from, 0.5);
    EXPECT_EQ(lap->skyPicture(), "dusk");
    EXPECT_EQ(lap->length(), 4000);
}

TEST(ThemeZones, Roads) {
    // Roads A, B, A again, C, then a fourth one, D, which finds no slot.
    const ThemeZones lap =
        zoneLapOf({roadZone(0.0, 0.2, 0xA), roadZone(0.1, 0.3, 0xB), roadZone(0.4, 0.5, 0xA),
                   roadZone(0.6, 0.7, 0xC), roadZone(0.8, 0.9, 0xD), zone(0.45, 0.95)});
    // One slot per zone, numbered from 1 in order of first appearance, so both A zones share slot
    // 1. Slot 0 means the theme's own road, for the plain zone as well as for D.
    EXPECT_EQ(lap.roadSlots(), (std::vector<std::size_t>{1, 2, 1, 3, 0, 0}));
    ASSERT_EQ(lap.roads().size(), 3u);
    // roads() starts at 0 while slots start at 1, so slot 3 is roads()[2].
    EXPECT_EQ(lap.roads()[2].color, 0xCu);
    // Start and end of each zone that has a slot, in zone order and not sorted. D's 3200 and 3600
    // are left out because it has no slot.
    EXPECT_EQ(lap.roadEdges(), (std::vector<double>{0, 800, 400, 1200, 1600, 2000, 2400, 2800}));

    const struct {
        double s;
        std::size_t slot;
    } cases[] = {
        {0, 1},    {399, 1},  {400, 2}, // the later zone wins where two hold the position
        {800, 2},  {1199, 2}, {1200, 0}, {1600, 1},
        {2000, 0}, {2500, 3}, {3300, 0}, // the fourth road keeps the theme's own
    };
    // The plain zone from 1800 to 3800 comes last but sets no road, so it doesn't hide C at 2500.
    for (const auto& c : cases)
        EXPECT_EQ(lap.roadSlot(c.s), c.slot) << c.s;

    // A zone over the start line lists its end before its start.
    EXPECT_EQ(zoneLapOf({roadZone(0.9, 0.1, 0xA)}, 1000).roadEdges(), (std::vector<double>{900, 100}));
}

TEST(ThemeZones, PlacedWeights) {
    MapTheme::Zone water = zone(0.0, 0.5, 0);
    water.look.water.color = 0x103050;
    MapTheme::Zone ground = zone(0.25, 0.75, 0);
    ground.look.ground.texture = "sand";
    MapTheme::Zone third = zone(0.4, 0.6, 0);
    third.look.water.glow = 1;
    const ThemeZones lap = zoneLapOf({zone(0, 0.9), water, ground, third});
    // Only zones with a water colour or a ground texture get an entry here; the glow alone doesn't
    // earn the third one. placedWeights answers in this order, so its entry 0 is water and entry 1
    // is ground.
    EXPECT_EQ(lap.placing(), (std::vector<std::size_t>{1, 2}));
    const struct {
        double s;
        std::vector<float> weights;
    } cases[] = {
        {100, {1, 0}},  {1200, {0, 1}}, {1800, {0, 0}}, // the third fades both and has no entry
        {2600, {0, 1}}, {3500, {0, 0}},
    };
    // At 1200 both placed zones hold the position, but the later ground weighs 1 and leaves the
    // water 1 - 1 = 0. At 2600 the third zone has ended, so the ground is back at 1.
    for (const auto& c : cases)
        EXPECT_EQ(lap.placedWeights(c.s), c.weights) << c.s;

    // Soft edges in 32-bit floats: the later zone fades the earlier by what it weighs.
    MapTheme::Zone soft = ground;
    soft.blend = 400;
    const ThemeZones blended = zoneLapOf({water, soft});
    // The blend runs from 800 to 1200, so 1050 is 0.625 of the way and w is 0.68359375. The water
    // keeps 1 - w = 0.31640625.
    const float w = static_cast<float>(soft.weight(1050, 4000));
    ASSERT_GT(w, 0);
    ASSERT_LT(w, 1);
    EXPECT_EQ(blended.placedWeights(1050), (std::vector<float>{1 * (1 - w), w}));

    // Without placed zones the answer is an empty list, not a list of zeros.
    EXPECT_TRUE(zoneLapOf({zone(0, 0.5)}).placedWeights(100).empty());
}

// Music is picked, not mixed: the last zone that has music and weighs more than 0.5 decides. The
// third zone has none, so its weight of 1 changes nothing, and when no zone qualifies the result
// is nullopt.
TEST(ThemeZones, Music) {
    MapTheme::Zone dark = zone(0, 0.6);
    dark.look.music = MapTheme::Music::dark;
    MapTheme::Zone spacey = zone(0.4, 1);
    spacey.look.music = MapTheme::Music::spacey;
    const ThemeZones lap = zoneLapOf({dark, spacey, zone(0.3, 0.7)});
    EXPECT_EQ(lap.music(std::vector<double>{0.6, 0.7, 1}), MapTheme::Music::spacey) << "the later wins";
    EXPECT_EQ(lap.music(std::vector<double>{0.6, 0.5, 1}), MapTheme::Music::dark)
        << "exactly 0.5 doesn't count";
    EXPECT_EQ(lap.music(std::vector<double>{0.5, 0.5, 1}), std::nullopt);
    EXPECT_EQ(lap.music(std::vector<double>{1}), MapTheme::Music::dark) << "only the weighed zones";
}

// The theme's picture starts with the whole share. Each zone that counts, in order, takes its
// weight and scales what came before by the rest. With weights 0.5 for Q and then 0.5 indoors, P
// goes 1, 0.5, 0.25 and Q goes 0.5, 0.25.
TEST(ThemeZones, SkyPictures) {
    using Pictures = std::map<std::string, double, std::less<>>;
    MapTheme theme;
    theme.sky.texture = "P";
    theme.zones = {zone(0.1, 0.2), zone(0.3, 0.4), indoorZone(0.5, 0.6), zone(0.7, 0.8), zone(0.75, 0.9)};
    theme.zones[1].look.sky.texture = "Q";
    theme.zones[3].look.sky.texture = "R";
    theme.zones[4].look.sky.texture = "Q";
    const auto lap = ThemeZones::make(&theme, "loop", 4000);
    ASSERT_TRUE(lap);
    const struct {
        std::vector<double> weights;
        Pictures expected;
    } cases[] = {
        {{0, 0.25}, {{"P", 0.75}, {"Q", 0.25}}},
        {{1, 0.25}, {{"P", 0.75}, {"Q", 0.25}}}, // a zone without a picture doesn't count
        {{0, 0, 1}, {{"", 1}}},                  // indoors: no sky
        {{0, 0.5, 0.5}, {{"", 0.5}, {"P", 0.25}, {"Q", 0.25}}},
        {{0, 0.0005, 0, 0.5}, {{"P", 0.5}, {"R", 0.5}}}, // not above 0.0005: left out
        {{0, 0.9996}, {{"Q", 0.9996}}},                  // P's 0.0004 is dropped
        {{}, {{"P", 1}}},
    };
    for (std::size_t k = 0; k < std::size(cases); ++k)
        EXPECT_EQ(lap->skyPictures(cases[k].weights), cases[k].expected) << "case " << k;
    // Each picture is listed once, the theme's first and then the zones' in order of first use, so
    // the second Q adds nothing.
    EXPECT_EQ(lap->allSkyPictures(), (std::vector<std::string>{"P", "Q", "R"}));

    theme.sky.texture.reset();
    const auto bare = ThemeZones::make(&theme, "loop", 4000);
    // Without a theme picture, the 0.75 that Q leaves is still reported, so the shares add up to
    // 1. allSkyPictures lists just the zones' own pictures.
    EXPECT_EQ(bare->skyPictures(std::vector<double>{0, 0.25}), (Pictures{{"", 0.75}, {"Q", 0.25}}));
    EXPECT_EQ(bare->allSkyPictures(), (std::vector<std::string>{"Q", "R"}));
}

// The first expected value blends over the zones in order, and open zones fade it too: 0.6 * (1 -
// 0.5) = 0.3. For 0.5, 0, 0.75 it is 0.5 * 0.25 + 0.75 = 0.875. Ceiling and width aren't blended
// but come from the indoor zone with the greatest given weight; a tie keeps the earlier one.
TEST(ThemeZones, Indoors) {
    MapTheme::Zone low = indoorZone(0.1, 0.4);
    low.indoors->ceiling = 3;
    low.indoors->width = 5;
    MapTheme::Zone high = indoorZone(0.2, 0.6);
    high.indoors->ceiling = 20;
    high.indoors->width = 60;
    const ThemeZones lap = zoneLapOf({low, zone(0.3, 0.5), high});
    const struct {
        std::vector<double> weights;
        ThemeZones::Indoors expected;
    } cases[] = {
        {{0.6, 0.5}, {0.3, 3, 5}}, // out in the open again, half way
        {{0, 0, 0}, {0, 3, 5}},    // the first indoor zone, even at weight 0
        {{0.5, 0, 0.5}, {0.75, 3, 5}}, {{0.5, 0, 0.75}, {0.875, 20, 60}}, // strictly heavier
        {{1, 1, 0}, {0, 3, 5}},        {{}, {0, 6, 14}},                  // no indoor zone weighed
        {{0, 1}, {0, 3, 5}},
    };
    for (std::size_t k = 0; k < std::size(cases); ++k)
        EXPECT_EQ(lap.indoors(cases[k].weights), cases[k].expected) << "case " << k;
}

TEST(ThemeZones, Gates) {
    MapTheme::Zone both = zone(0.5, 1.0);
    both.gate = MapTheme::Gate{};
    both.gate->at = MapTheme::Gate::At::both;
    MapTheme::Zone start = zone(0.5, 0.7);
    start.gate = MapTheme::Gate{};
    // Placed at index 3 behind a zone without a gate, which shows that gates keep the zone's index
    // in the lap and aren't counted among themselves.
    MapTheme::Zone end = zone(0.2, 0.5);
    end.gate = MapTheme::Gate{};
    end.gate->at = MapTheme::Gate::At::end;
    const ThemeZones lap = zoneLapOf({both, start, zone(0.1, 0.3), end});
    using Gate = ThemeZones::Gate;
    // Each gate is its position, its zone's index and whether it stands at the start. They are
    // sorted by position, then by index. The first zone's end at 1.0 is 4000, which wraps to 0 and
    // so comes before its own start. A default gate stands at the start only, so nothing is listed
    // at 2800.
    EXPECT_EQ(lap.gates(),
              (std::vector<Gate>{{0, 0, false}, {2000, 0, true}, {2000, 1, true}, {2000, 3, false}}));
}

// The widest clear among the indoor zones that weigh enough is taken whole, never scaled by
// weight. At 1800 both weigh 1 and 50 beats the later zone's 30. The open whole-lap zone comes
// last yet takes nothing away.
TEST(ThemeZones, Clear) {
    MapTheme::Zone wide = indoorZone(0.25, 0.5);
    wide.indoors->clear = 50;
    MapTheme::Zone hard = indoorZone(0.4, 0.6, 0);
    const ThemeZones lap = zoneLapOf({wide, hard, zone(0, 1)});
    const struct {
        double s, clear;
    } cases[] = {
        {500, 0},   {981, 0},                                       // weighs about 0.002
        {985, 50},                                                  // weighs about 0.043
        {1800, 50}, {2020, 30}, {2400, 30}, {2401, 0}, {-1600, 30}, // the hard edge counts at both ends
        {3000, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lap.clear(c.s), c.clear) << c.s;
}

// The zone weighs 1 everywhere, so its zenith replaces the base's completely. Its water values all
// differ from the defaults of a plain zone, yet the atmosphere must keep the base's water, glow
// and flow.
TEST(ThemeZones, AtmosphereKeepsTheBaseWater) {
    MapTheme::Zone wet = zone(0, 1);
    wet.look.water = {0xFF0000, 3, 0.1};
    wet.look.sky.zenith = 0x00FF00;
    const ThemeZones lap = zoneLapOf({wet});
    const Atmosphere base = Atmosphere::make(TimeOfDay::day, Weather::clear, 0, false, false);
    const Atmosphere a = lap.atmosphere(base, lap.weights(100));
    EXPECT_EQ(a.zenith, Atmosphere::lin(0x00FF00));
    EXPECT_EQ(a.water, base.water);
    EXPECT_EQ(a.waterGlow, base.waterGlow);
    EXPECT_EQ(a.waterFlow, base.waterFlow);
    // The limit is strict, as for sky pictures: a weight of exactly 0.0005 leaves the base
    // unchanged.
    EXPECT_EQ(lap.atmosphere(base, std::vector<double>{0.0005}), base) << "too faint to count";
}
