// The atmosphere: the colour curve, sun directions, the tables as make() places them, and rain and
// dust storms against a NumPy float32 rendering of the same steps.
#include "RovanCore/Courses/Atmosphere.hpp"

#include "tests/Common/PythonJSON.hpp"
#include "tests/RovanCore/Courses/AtmosphereFields.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

using namespace rovancore;
using Colour = Atmosphere::Colour;

namespace {

// The tolerance is needed because float pi/2 is not exactly a quarter turn: its cosine comes out
// near -4e-8 instead of 0, so exact equality would fail on components that should vanish. Near 1,
// 1e-6 leaves room for about eight float steps.
void expectNearVector(Atmosphere::Vector v, Atmosphere::Vector expected, const char* what) {
    EXPECT_NEAR(v.x, expected.x, 1e-6) << what;
    EXPECT_NEAR(v.y, expected.y, 1e-6) << what;
    EXPECT_NEAR(v.z, expected.z, 1e-6) << what;
}

// Multiplies in float, one component at a time, because the result is compared with EXPECT_EQ; a
// product taken in double could differ in the last bit.
Colour times(Colour c, float k) {
    return {c.x * k, c.y * k, c.z * k};
}

} // namespace

// Colours are packed as 0xRRGGBB and go through the sRGB curve before the scale is applied. For
// 0x80: 128 / 255 = 0.50196, then ((0.50196 + 0.055) / 1.055)^2.4 = 0.21586. The expected decimals
// have five places, hence the 5e-6 tolerance in the loop.
TEST(Atmosphere, Lin) {
    const struct {
        std::uint32_t rgb;
        float scale;
        Colour expected;
    } cases[] = {
        {0xFFFFFF, 1, {1, 1, 1}},
        {0x000000, 5, {0, 0, 0}},
        {0x0A0A0A,
         1,
         {10.0f / 255.0f / 12.92f, 10.0f / 255.0f / 12.92f, 10.0f / 255.0f / 12.92f}}, // linear toe
        {0xFF0000, 2, {2, 0, 0}},
        {0x000080, 1, {0, 0, 0.21586f}},
        {0x00BC00, 1, {0, 0.50289f, 0}},
    };
    for (const auto& c : cases) {
        const Colour got = Atmosphere::lin(c.rgb, c.scale);
        EXPECT_NEAR(got.x, c.expected.x, 5e-6) << std::hex << c.rgb;
        EXPECT_NEAR(got.y, c.expected.y, 5e-6) << std::hex << c.rgb;
        EXPECT_NEAR(got.z, c.expected.z, 5e-6) << std::hex << c.rgb;
    }
    // 10 / 255 = 0.0392 lies below the curve's 0.04045 threshold, so no power is involved and the
    // result can be compared exactly. Multiplying by a reciprocal or working in double might round
    // to a neighbouring float.
    EXPECT_EQ(Atmosphere::lin(0x0A0A0A, 1).x, 10.0f / 255.0f / 12.92f) << "the toe divides, in floats";
    // Leaving the scale out must act as 1, and white must come through the power branch as exactly
    // 1.
    EXPECT_EQ(Atmosphere::lin(0xFFFFFF), (Colour{1, 1, 1}));
}

TEST(Atmosphere, Direction) {
    const float pi = std::numbers::pi_v<float>;
    expectNearVector(Atmosphere::direction(0, 0), {0, 0, -1}, "azimuth 0 looks along -z");
    expectNearVector(Atmosphere::direction(pi / 2, 0), {1, 0, 0}, "a quarter turn looks along x");
    // At this elevation the horizontal part vanishes, so the azimuth must not matter, even when
    // negative or beyond pi.
    for (const float azimuth : {0.0f, 1.0f, -2.5f, 4.0f})
        expectNearVector(Atmosphere::direction(azimuth, pi / 2), {0, 1, 0}, "straight up");
    const Atmosphere::Vector v = Atmosphere::direction(0.7f, 0.3f);
    EXPECT_NEAR(v.x * v.x + v.y * v.y + v.z * v.z, 1, 1e-6) << "unit length";
}

// The azimuth is nonzero so that a table which ignored it would be noticed. Sun directions are
// compared exactly, so each expected value has to add its offset to the azimuth in float, just as
// written here.
TEST(Atmosphere, TablesAndSun) {
    const float azimuth = 0.3f;
    const Atmosphere day = Atmosphere::make(TimeOfDay::day, Weather::clear, azimuth, false, false);
    EXPECT_EQ(day.zenith, Atmosphere::lin(0x2C78E0));
    EXPECT_EQ(day.sunColor, Atmosphere::lin(0xFFF2DC, 1.7f));
    EXPECT_EQ(day.fogDensity, 0.00022f);
    EXPECT_EQ(day.sunDir, Atmosphere::direction(azimuth + 0.9f, 0.85f));
    // Exactly up, with true zeros: direction(azimuth, pi / 2) would leave tiny horizontal
    // remainders and fail this comparison.
    EXPECT_EQ(day.disc2Dir, (Atmosphere::Vector{0, 1, 0}));
    EXPECT_EQ(day.shadowBake, 1);
    EXPECT_EQ(day.waterFlow, 1);
    EXPECT_EQ(day.fogColor, std::nullopt);
    EXPECT_FALSE(day.lightning);

    const Atmosphere sunrise = Atmosphere::make(TimeOfDay::sunrise, Weather::clear, azimuth, false, false);
    EXPECT_EQ(sunrise.sunDir, Atmosphere::direction(azimuth + 0.25f, 0.11f));
    EXPECT_EQ(sunrise.discStyle, 1);
    EXPECT_EQ(sunrise.night, 0.25f);

    // Mars's dawn and dusk are one table with the sun in two places.
    Atmosphere dawn = Atmosphere::makeMars(TimeOfDay::sunrise, Weather::clear, azimuth);
    const Atmosphere dusk = Atmosphere::makeMars(TimeOfDay::sunset, Weather::clear, azimuth);
    EXPECT_EQ(dawn.sunDir, Atmosphere::direction(azimuth + 0.2f, 0.08f));
    EXPECT_EQ(dusk.sunDir, Atmosphere::direction(azimuth, 0.08f));
    // Levels the one intended difference so the whole structs can be compared; it has to come
    // after both sun directions were checked.
    dawn.sunDir = dusk.sunDir;
    EXPECT_EQ(dawn, dusk);
    EXPECT_EQ(dusk.glow, Atmosphere::lin(0x6A8ED8, 1.3f));

    // Only the Martian night has a second moon.
    const Atmosphere marsNight = Atmosphere::makeMars(TimeOfDay::night, Weather::clear, azimuth);
    EXPECT_EQ(marsNight.disc2, Atmosphere::lin(0xD8D0C8, 2.4f));
    EXPECT_EQ(marsNight.disc2Radius, 0.02f);
    EXPECT_EQ(marsNight.disc2Dir, Atmosphere::direction(azimuth + 1.1f, 0.62f));
    EXPECT_EQ(marsNight.sunDir, Atmosphere::direction(azimuth - 0.4f, 0.5f));
    EXPECT_EQ(Atmosphere::makeMars(TimeOfDay::day, Weather::clear, azimuth).disc2Radius, 0);

    for (const TimeOfDay time : allTimesOfDay)
        for (const Weather weather : allWeathers)
            EXPECT_EQ(Atmosphere::make(time, weather, azimuth, true, true),
                      Atmosphere::makeMars(time, weather, azimuth))
                << "mars hands over whatever snowy says";
}

// Each line after the first changes one argument of the case that has an aurora: snow, planet,
// time of day, then weather.
TEST(Atmosphere, AuroraOnSnowyEarthNightsOnly) {
    EXPECT_EQ(Atmosphere::make(TimeOfDay::night, Weather::clear, 0, true, false).aurora, 1);
    EXPECT_EQ(Atmosphere::make(TimeOfDay::night, Weather::clear, 0, false, false).aurora, 0);
    EXPECT_EQ(Atmosphere::make(TimeOfDay::night, Weather::clear, 0, true, true).aurora, 0);
    EXPECT_EQ(Atmosphere::make(TimeOfDay::sunset, Weather::clear, 0, true, false).aurora, 0);
    EXPECT_EQ(Atmosphere::make(TimeOfDay::night, Weather::rain, 0, true, false).aurora, 0) << "rain hides it";
}

TEST(Atmosphere, Rain) {
    const Colour dayGrey = Atmosphere::lin(0x5E6678);
    // The night grey is written as the day grey plus a float difference, the way a blend a + (b -
    // a) * t ends at t = 1. That sum need not round to the same float as the night colour itself,
    // and the comparison below is exact.
    const Colour nightGrey{dayGrey.x + -0.10825593f, dayGrey.y + -0.12768681f, dayGrey.z + -0.17337692f};
    const struct {
        TimeOfDay time;
        float night;
        bool lightning;
        Colour grey;
        float headlight;
    } cases[] = {
        {TimeOfDay::day, 0.6f, false, dayGrey, 0.8f},     // n = 0: no lightning, lifted to 0.6
        {TimeOfDay::sunrise, 0.6f, false, dayGrey, 0.8f}, // n = 0.25
        {TimeOfDay::sunset, 0.6f, true, dayGrey, 0.8f},   // n = 0.55 gives t = 0, and 0.55 >= 0.5
        {TimeOfDay::night, 1, true, nightGrey, 1.4f},     // t = 1: the night grey
    };
    for (const auto& c : cases) {
        const Atmosphere a = Atmosphere::make(c.time, Weather::rain, 0, false, false);
        EXPECT_EQ(a.night, c.night) << toRaw(c.time);
        EXPECT_EQ(a.lightning, c.lightning) << toRaw(c.time);
        // The grey is observed through cloudDark, which holds 0.55 of it.
        EXPECT_EQ(a.cloudDark, times(c.grey, 0.55f)) << toRaw(c.time);
        EXPECT_EQ(a.headlight, c.headlight) << toRaw(c.time);
        EXPECT_EQ(a.clouds, 1);
        EXPECT_EQ(a.wet, 1);
        EXPECT_EQ(a.rain, 1);
        EXPECT_EQ(a.stars, 0);
        // Only an upper limit here; the NumPy comparison below checks the exact value.
        EXPECT_LE(a.bloomThreshold, 0.9f);
    }
}

// On Mars, Weather::rain means a dust storm, so dust is set while wet, rain and lightning stay
// off.
TEST(Atmosphere, DustStorm) {
    const Atmosphere clear = Atmosphere::makeMars(TimeOfDay::night, Weather::clear, 0);
    const Atmosphere storm = Atmosphere::makeMars(TimeOfDay::night, Weather::rain, 0);
    EXPECT_EQ(storm.disc2Radius, 0) << "the second moon is hidden";
    EXPECT_EQ(storm.dust, 1);
    EXPECT_EQ(storm.wet, 0);
    EXPECT_EQ(storm.rain, 0);
    EXPECT_FALSE(storm.lightning);
    EXPECT_EQ(storm.fogMax, 0.99f);
    EXPECT_EQ(storm.ground, Atmosphere::lin(0xC27A42, 0.5f));
    // The moon is hidden by its radius alone; its direction is kept.
    EXPECT_EQ(storm.disc2Dir, clear.disc2Dir);
    EXPECT_EQ(Atmosphere::makeMars(TimeOfDay::day, Weather::rain, 0).night, 0.5f);
}

// Adding weather to a clear table must equal asking make() for that weather directly, so nothing
// in make() may depend on the weather in a way addWeather() does not repeat.
TEST(Atmosphere, AddWeather) {
    for (const bool mars : {false, true})
        for (const TimeOfDay time : allTimesOfDay) {
            const Atmosphere clear = Atmosphere::make(time, Weather::clear, 1.5f, false, mars);
            Atmosphere same = clear;
            same.addWeather(Weather::clear, mars);
            EXPECT_EQ(same, clear) << "clear changes nothing";
            Atmosphere wet = clear;
            wet.addWeather(Weather::rain, mars);
            EXPECT_EQ(wet, Atmosphere::make(time, Weather::rain, 1.5f, false, mars));
            Atmosphere other = clear;
            // With the flag reversed, a Martian table gets rain and an Earth table gets dust.
            other.addWeather(Weather::rain, !mars);
            EXPECT_EQ(other.dust, mars ? 0 : 1) << "the flag, not the table, picks the storm";
        }
}

// Every table through rain and through a dust storm, against the same steps taken in NumPy's
// float32; plus a half-dark sky whose storm grey lies between the day's and the night's.
TEST(Atmosphere, WeatherMatchesNumpyFloat32) {
    // A missing interpreter skips the test, but a reference that returns nothing fails it further
    // down.
    if (!rovantest::hasProgram("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    std::vector<std::pair<const char*, Atmosphere>> cases;
    for (const bool mars : {false, true})
        for (const TimeOfDay time : allTimesOfDay) {
            // Snowy, so that Earth's clear night brings an aurora of 1 into the storm.
            const Atmosphere a = Atmosphere::make(time, Weather::clear, 0.4f, true, mars);
            cases.emplace_back("rain", a);
            cases.emplace_back("dust", a);
        }
    // The Earth tables reach only t = 0 (night up to 0.55) or t = 1 (night 1) in rain; 0.8 falls
    // between them and exercises the blend itself.
    Atmosphere dusk = Atmosphere::make(TimeOfDay::sunset, Weather::clear, 0, false, false);
    dusk.night = 0.8f;
    cases.emplace_back("rain", dusk);

    // Answers are matched to cases by position, so the order must be kept. Floats are widened to
    // double for the JSON, which loses nothing.
    std::vector<JSONValue> input;
    for (const auto& [weather, a] : cases)
        input.push_back(JSONValue::makeObject(
            {{"weather", JSONValue(weather)}, {"before", rovantest::atmosphereJSON(a)}}));
    const auto output =
        rovantest::pythonJSON("tests/RovanCore/Courses/AtmosphereWeather.py", JSONValue::makeArray(input));
    ASSERT_TRUE(output) << "the reference needs numpy (python3-numpy)";
    const JSONValue& expected = *output;
    // Fatal on a mismatch, because the loop indexes the answers by case number.
    ASSERT_EQ(expected.size(), cases.size());

    for (std::size_t k = 0; k < cases.size(); ++k) {
        // A copy, since the storms change it in place. They are called directly because each table
        // goes through both, whichever planet it belongs to.
        Atmosphere a = cases[k].second;
        if (std::string_view(cases[k].first) == "rain")
            a.addRain();
        else
            a.addDustStorm();
        // No sun tolerance is passed: the reference receives sunDir ready-made, so even that must
        // match to the bit.
        rovantest::expectAtmosphere(a, expected.elements()[k], "case " + std::to_string(k));
    }
}
