// A theme, a zone and its indoor light laid over the atmosphere, and two atmospheres blended: the
// values the rules name, then every case against a NumPy float32 rendering of the same steps.
#include "RovanCore/Courses/Atmosphere.hpp"
#include "RovanCore/Maps/MapTheme.hpp"
#include "RovanCore/Maps/ThemeZones.hpp"

#include "tests/Common/PythonJSON.hpp"
#include "tests/RovanCore/Courses/AtmosphereFields.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using namespace rovancore;
using Colour = Atmosphere::Colour;

namespace {

// Plain float products, so that results computed the same way can be compared exactly rather than
// within a tolerance.
Colour times(Colour c, float k) {
    return {c.x * k, c.y * k, c.z * k};
}

// Directions go through sines and cosines, so they are compared within 1e-6 and not exactly.
void expectDirection(Atmosphere::Vector v, Atmosphere::Vector expected, const std::string& what) {
    EXPECT_NEAR(v.x, expected.x, 1e-6) << what;
    EXPECT_NEAR(v.y, expected.y, 1e-6) << what;
    EXPECT_NEAR(v.z, expected.z, 1e-6) << what;
}

Atmosphere day() {
    // The sun stands at azimuth 0.4 radians, off both axes, so a test can tell a kept direction
    // from a reset one.
    return Atmosphere::make(TimeOfDay::day, Weather::clear, 0.4f, false, false);
}

// Night with no sun colour and no stars: what the indoor light counts as dark outside.
Atmosphere darkNight() {
    Atmosphere a = Atmosphere::make(TimeOfDay::night, Weather::clear, 0.4f, false, false);
    // The sun colour and the stars both have to go: stars of 0.1 are already enough for the indoor
    // light to treat the outside as not dark.
    a.sunColor = {};
    a.stars = 0;
    return a;
}

MapTheme::Fog fogOf(std::optional<std::uint32_t> color, std::optional<double> near,
                    std::optional<double> far) {
    MapTheme::Fog fog;
    fog.color = color;
    fog.near = near;
    fog.far = far;
    return fog;
}

} // namespace

TEST(ThemeAtmosphere, EmptyThemeChangesNothing) {
    // The default Atmosphere is tried as well, a state that no make function has filled in.
    for (const Atmosphere& before : {day(), darkNight(), Atmosphere{}}) {
        Atmosphere a = before;
        MapTheme{}.apply(a);
        EXPECT_EQ(a, before);
    }
}

TEST(ThemeAtmosphere, HorizonFogAndGround) {
    const std::uint32_t fogColour = 0x8899AA, horizon = 0x334455;
    Atmosphere before = day();
    // An odd colour of its own, so that a fog colour left alone can be told from one overwritten.
    before.fogColor = Colour{0.1f, 0.2f, 0.3f};

    // A theme's fog colour without a horizon goes to the horizon and, at 0.35, to the ground, but
    // leaves the atmosphere's fogColor as it was. Once the theme names a horizon too, each colour
    // goes to its own field.
    MapTheme fogOnly;
    fogOnly.fog.color = fogColour;
    Atmosphere a = before;
    fogOnly.apply(a);
    EXPECT_EQ(a.horizon, Atmosphere::lin(fogColour)) << "the fog stands in for the horizon";
    EXPECT_EQ(a.ground, times(Atmosphere::lin(fogColour), 0.35f));
    EXPECT_EQ(a.fogColor, before.fogColor) << "and the fog keeps its colour";

    MapTheme both = fogOnly;
    both.sky.horizon = horizon;
    a = before;
    both.apply(a);
    EXPECT_EQ(a.horizon, Atmosphere::lin(horizon));
    EXPECT_EQ(a.fogColor, Atmosphere::lin(fogColour));
    EXPECT_EQ(a.ground, times(Atmosphere::lin(fogColour), 0.35f))
        << "the ground from the fog, not the horizon";
}

TEST(ThemeAtmosphere, SunColourAndStrength) {
    const std::uint32_t sun = 0xFFCC88;
    const Colour c = Atmosphere::lin(sun);
    // The sun takes the colour times the strength, which counts as 1 when absent. The glow is a
    // quarter of the colour times the strength capped at 1: strength 2 gives 0.25 and strength 0.5
    // gives 0.125. The disc is three times the colour whatever the strength.
    const struct {
        std::optional<double> strength;
        Colour sunColor, glow;
    } cases[] = {
        {std::nullopt, c, times(c, 0.25f)},
        {2, times(c, 2), times(c, 0.25f)}, // the glow stops brightening at 1
        {0.5, times(c, 0.5f), times(c, 0.125f)},
    };
    for (const auto& k : cases) {
        MapTheme theme;
        theme.sun.color = sun;
        theme.sun.strength = k.strength;
        Atmosphere a = day();
        theme.apply(a);
        EXPECT_EQ(a.sunColor, k.sunColor) << k.strength.value_or(-1);
        EXPECT_EQ(a.glow, k.glow) << k.strength.value_or(-1);
        EXPECT_EQ(a.disc, times(c, 3)) << k.strength.value_or(-1);
    }

    // A strength alone keeps the hue and sets the brightness.
    MapTheme strengthOnly;
    strengthOnly.sun.strength = 1.5;
    Atmosphere a = day();
    // The brightest channel is 2 and should become 1.5, so all three are scaled by 0.75, giving
    // 1.5, 0.75 and 0.375.
    a.sunColor = {2, 1, 0.5f};
    const Atmosphere before = a;
    strengthOnly.apply(a);
    EXPECT_EQ(a.sunColor, (Colour{1.5f, 0.75f, 0.375f}));
    EXPECT_EQ(a.disc, before.disc);
    EXPECT_EQ(a.glow, before.glow);
    // Black has no brightest channel to scale by; it must come through as zeros and not as the NaN
    // of a division by zero.
    a.sunColor = {};
    strengthOnly.apply(a);
    EXPECT_EQ(a.sunColor, Colour{}) << "black stays black";
}

TEST(ThemeAtmosphere, SunDirection) {
    // Height is in degrees above the horizon with y up. From is in degrees round it, with 0 along
    // -z and 90 along +x.
    const struct {
        std::optional<double> height, from;
        Atmosphere::Vector expected;
    } cases[] = {
        {0, 0, {0, 0, -1}},
        {0, 90, {1, 0, 0}},
        {90, std::nullopt, {0, 1, 0}}, // straight up, whatever the old azimuth
    };
    for (const auto& k : cases)
        for (const float azimuth : {0.0f, 1.2f, -2.5f}) {
            MapTheme theme;
            theme.sun.height = k.height;
            theme.sun.from = k.from;
            Atmosphere a = Atmosphere::make(TimeOfDay::sunset, Weather::clear, azimuth, false, false);
            theme.apply(a);
            expectDirection(a.sunDir, k.expected, "height " + std::to_string(k.height.value_or(-1)));
        }

    // One of the two keeps the other where the atmosphere had it.
    const Atmosphere before = day();
    // Takes the direction apart again: y is the sine of the elevation, and because azimuth 0
    // points along -z, the azimuth is the angle of x against -z.
    const float elevation = std::asin(before.sunDir.y);
    const float azimuth = std::atan2(before.sunDir.x, -before.sunDir.z);
    MapTheme from;
    from.sun.from = 90;
    Atmosphere a = before;
    from.apply(a);
    // 90 degrees is π/2, at the elevation the sun had before. Below, 30 degrees is π/6 at its old
    // azimuth.
    expectDirection(a.sunDir, Atmosphere::direction(std::numbers::pi_v<float> / 2, elevation), "from alone");
    MapTheme height;
    height.sun.height = 30;
    a = before;
    height.apply(a);
    expectDirection(a.sunDir, Atmosphere::direction(azimuth, std::numbers::pi_v<float> / 6), "height alone");
}

TEST(ThemeAtmosphere, AmbientFogStarsWater) {
    MapTheme ambient;
    ambient.ambient.strength = 0.5;
    Atmosphere a = day();
    // The brightest channel, 0.4, is raised to the strength of 0.5, so each is multiplied by 1.25.
    // The ground light then follows from the new sky light, at 0.6 of it.
    a.ambSky = {0.4f, 0.2f, 0.1f};
    ambient.apply(a);
    EXPECT_EQ(a.ambSky, (Colour{0.5f, 0.25f, 0.125f}));
    EXPECT_EQ(a.ambGround, times(a.ambSky, 0.6f));

    // The density is 3 divided by the distance from near to far, with near taken as 0 when absent.
    // 100 to 105 is a span of 5, raised to 10, so 3 / 10 = 0.3; 0 to 3000 and 1000 to 4000 both
    // give 3 / 3000 = 0.001.
    const struct {
        std::optional<double> near, far;
        float density;
    } fogs[] = {
        {100, 105, 0.3f}, // the span is raised to 10
        {std::nullopt, 3000, 0.001f},
        {1000, 4000, 0.001f},
    };
    for (const auto& k : fogs) {
        MapTheme theme;
        theme.fog = fogOf(std::nullopt, k.near, k.far);
        a = day();
        // Moved off its usual value first, so the check shows that giving a fog distance sets the
        // maximum to 0.98.
        a.fogMax = 0.5f;
        theme.apply(a);
        EXPECT_EQ(a.fogDensity, k.density) << k.far.value_or(-1);
        EXPECT_EQ(a.fogMax, 0.98f);
        EXPECT_EQ(a.fogNear, static_cast<float>(k.near.value_or(0)));
    }

    // Switching the stars off sets them to 0. Switching them on raises them to at least 1, so 0.2
    // becomes 1 and 1.4 stays.
    const struct {
        bool stars;
        float before, after;
    } stars[] = {{false, 0.7f, 0}, {true, 0.2f, 1}, {true, 1.4f, 1.4f}};
    for (const auto& k : stars) {
        MapTheme theme;
        theme.sky.stars = k.stars;
        a = day();
        a.stars = k.before;
        theme.apply(a);
        EXPECT_EQ(a.stars, k.after) << k.before;
    }

    MapTheme water;
    // Colour, glow and flow, in that order. 2.5 and 0.25 are exact in binary, so going from double
    // to float loses nothing.
    water.water = {0x106080, 2.5, 0.25};
    a = day();
    water.apply(a);
    EXPECT_EQ(a.water, Atmosphere::lin(0x106080));
    EXPECT_EQ(a.waterGlow, 2.5f);
    EXPECT_EQ(a.waterFlow, 0.25f);
}

TEST(ThemeAtmosphere, Indoors) {
    const MapTheme::Indoors room;
    const Colour light = Atmosphere::lin(room.light);

    Atmosphere a = day();
    // The second argument is the zone's own fog; empty here, so the indoor defaults apply.
    room.apply(a, {});
    EXPECT_EQ(a.horizon, times(light, 0.06f)) << "by day, a dim shade of the light";
    EXPECT_EQ(a.fogColor, times(light, 0.06f));
    EXPECT_EQ(a.fogNear, 0);
    // Near 0 and far 160 are the indoor defaults. The literal below it is the same value worked
    // out, 3 / 160 = 0.01875.
    EXPECT_EQ(a.fogDensity, 3.0f / 160.0f);
    EXPECT_EQ(a.fogDensity, 0.01875f);
    EXPECT_EQ(a.night, 1);
    EXPECT_EQ(a.sunColor, Colour{});
    EXPECT_FALSE(a.lightning);
    EXPECT_EQ(a.ambSky, light);
    EXPECT_EQ(a.ambGround, times(light, 0.7f));
    EXPECT_EQ(a.lampColor, Atmosphere::lin(0xFFE6C4, 2));
    // The headlight is held between 0.5 and 0.8: the day's is below that range, and the dark
    // night's further down is above it.
    EXPECT_EQ(a.headlight, 0.5f) << "raised to the least";
    EXPECT_EQ(a.sunDir, day().sunDir);
    EXPECT_EQ(a.water, day().water);

    // At a dark night the night's fog reaches in, and its distance stays unless the zone gives one.
    const Atmosphere night = darkNight();
    a = night;
    room.apply(a, {});
    EXPECT_EQ(a.horizon, night.horizon) << "no fog colour: the horizon";
    EXPECT_EQ(a.fogDensity, night.fogDensity);
    EXPECT_EQ(a.fogNear, night.fogNear);
    EXPECT_EQ(a.headlight, 0.8f) << "lowered to the most";
    a = night;
    a.fogColor = Colour{0.01f, 0.02f, 0.03f};
    // The zone gives a near of 20 and no far, so the indoor 160 completes it: 3 / (160 - 20) = 3 /
    // 140. The horizon takes the night's own fog colour, not the dim shade of the lamps.
    room.apply(a, fogOf(std::nullopt, 20, std::nullopt));
    EXPECT_EQ(a.horizon, (Colour{0.01f, 0.02f, 0.03f}));
    EXPECT_EQ(a.fogNear, 20);
    EXPECT_EQ(a.fogDensity, 3.0f / 140.0f);

    // Stars left in the sky make the night not dark enough.
    a = night;
    a.stars = 0.1f;
    room.apply(a, {});
    EXPECT_EQ(a.horizon, times(light, 0.06f));

    // The look's fog colour is the surround, and the zone's look wins over the indoor defaults.
    MapTheme::Zone zone;
    // Covers the order inside Zone::apply: a look laid on before the indoor light would have its
    // colours overwritten by it.
    zone.indoors = room;
    zone.look.fog.color = 0x202020;
    zone.look.sky.zenith = 0x0000FF;
    a = day();
    zone.apply(a);
    EXPECT_EQ(a.horizon, Atmosphere::lin(0x202020));
    EXPECT_EQ(a.zenith, Atmosphere::lin(0x0000FF));
}

// The fields the blend takes whole rather than interpolating, at its edges and at the switch.
TEST(ThemeAtmosphere, MixEdges) {
    Atmosphere a = day();
    Atmosphere b = Atmosphere::makeMars(TimeOfDay::night, Weather::rain, 1.0f);
    // The two sides are made to differ in the fields that aren't interpolated; the assert on
    // disc2Dir guards the same need, as equal values would make the checks at the switch pass
    // whatever the blend did.
    a.lightning = false;
    b.lightning = true;
    b.fogColor = Colour{0.5f, 0.25f, 0.125f};
    ASSERT_NE(a.disc2Dir, b.disc2Dir);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Zero, minus zero, anything below and NaN all give the first atmosphere untouched, compared
    // field for field.
    for (const float t : {0.0f, -1.0f, -0.0f, nan})
        EXPECT_EQ(Atmosphere::mix(a, b, t), a) << t;
    for (const float t : {1.0f, 2.0f})
        EXPECT_EQ(Atmosphere::mix(a, b, t), b) << t;

    // The switch lies at exactly 0.5: just under it the whole fields still come from the first
    // side, and at 0.5 they are the second's.
    const Atmosphere justBefore = Atmosphere::mix(a, b, 0.4999f);
    EXPECT_FALSE(justBefore.lightning);
    EXPECT_EQ(justBefore.disc2Dir, a.disc2Dir);
    const Atmosphere half = Atmosphere::mix(a, b, 0.5f);
    EXPECT_TRUE(half.lightning);
    EXPECT_EQ(half.disc2Dir, b.disc2Dir);
    // Written as the start plus a share of the difference; another form of the same blend could
    // round differently and break the exact comparison.
    EXPECT_EQ(half.night, a.night + (b.night - a.night) * 0.5f);

    // No fog colour on either side stays none; one side's falls back on the other's horizon.
    b.fogColor.reset();
    EXPECT_EQ(Atmosphere::mix(a, b, 0.3f).fogColor, std::nullopt);
    const Colour h{0.2f, 0.4f, 0.8f}, f{1, 0.5f, 0};
    a.horizon = h;
    b.fogColor = f;
    // The first side has no fog colour, so its horizon is the starting point. At a quarter of the
    // way that is 0.2 + 0.8 × 0.25 = 0.4 for x, and likewise 0.425 and 0.6.
    const Colour expected{h.x + (f.x - h.x) * 0.25f, h.y + (f.y - h.y) * 0.25f, h.z + (f.z - h.z) * 0.25f};
    EXPECT_EQ(Atmosphere::mix(a, b, 0.25f).fogColor, expected);

    // Opposite suns cancel: the one blended towards stands.
    a.sunDir = {1, 0, 0};
    b.sunDir = {-1, 0, 0};
    // Half way between (1, 0, 0) and (-1, 0, 0) is the zero vector, which has no direction to
    // normalise.
    EXPECT_EQ(Atmosphere::mix(a, b, 0.5f).sunDir, b.sunDir);
    b.sunDir = {0, 1, 0};
    // The middle of the two is (0.5, 0.5, 0), which at length 1 becomes 0.7071 on each axis.
    expectDirection(Atmosphere::mix(a, b, 0.5f).sunDir, {0.70710678f, 0.70710678f, 0}, "half way up");
}

namespace {

// The members of one look object that are set.
class Members {
public:
    // An unset value adds no key at all, so the reference script can tell "not given" from zero or
    // false. Each setter returns the object so that calls can be chained.
    Members& colour(const char* key, std::optional<std::uint32_t> v) {
        if (v) members_.emplace_back(key, JSONValue(*v));
        return *this;
    }
    Members& number(const char* key, std::optional<double> v) {
        if (v) members_.emplace_back(key, JSONValue(*v));
        return *this;
    }
    Members& flag(const char* key, std::optional<bool> v) {
        if (v) members_.emplace_back(key, JSONValue(*v));
        return *this;
    }
    // Moves the members out, so it has to be the last call on an object.
    JSONValue json() { return JSONValue::makeObject(std::move(members_)); }

private:
    std::vector<std::pair<std::string, JSONValue>> members_;
};

// All five groups are written even when nothing in them is set; an empty theme becomes five empty
// objects.
JSONValue lookJSON(const MapTheme& t) {
    return JSONValue::makeObject({
        {"sky", Members()
                    .colour("zenith", t.sky.zenith)
                    .colour("horizon", t.sky.horizon)
                    .flag("stars", t.sky.stars)
                    .json()},
        {"sun", Members()
                    .colour("color", t.sun.color)
                    .number("strength", t.sun.strength)
                    .number("height", t.sun.height)
                    .number("from", t.sun.from)
                    .json()},
        {"ambient", Members().colour("color", t.ambient.color).number("strength", t.ambient.strength).json()},
        {"fog",
         Members().colour("color", t.fog.color).number("near", t.fog.near).number("far", t.fog.far).json()},
        {"water", Members()
                      .colour("color", t.water.color)
                      .number("glow", t.water.glow)
                      .number("flow", t.water.flow)
                      .json()},
    });
}

JSONValue indoorsJSON(const std::optional<MapTheme::Indoors>& room) {
    // Null marks a zone without indoor light, which is different from a room that keeps its
    // defaults.
    if (!room) return JSONValue(nullptr);
    return Members()
        .colour("light", room->light)
        .number("strength", room->strength)
        .colour("lamps", room->lamps)
        .json();
}

JSONValue zoneJSON(const MapTheme::Zone& zone) {
    return JSONValue::makeObject({{"theme", lookJSON(zone.look)}, {"indoors", indoorsJSON(zone.indoors)}});
}

// The looks of the rules' examples and a few that set everything at once.
std::vector<std::pair<std::string, MapTheme>> looks() {
    // Add new looks at the end: the blended zones further down pick theirs from this list by
    // position.
    std::vector<std::pair<std::string, MapTheme>> out;
    auto add = [&](std::string name, auto&& set) {
        MapTheme t;
        set(t);
        out.emplace_back(std::move(name), std::move(t));
    };
    add("empty", [](MapTheme&) {});
    add("fog colour", [](MapTheme& t) { t.fog.color = 0x8899AA; });
    add("horizon and fog", [](MapTheme& t) {
        t.fog.color = 0x8899AA;
        t.sky.horizon = 0x334455;
        t.sky.zenith = 0x102040;
    });
    add("stars on", [](MapTheme& t) { t.sky.stars = true; });
    add("stars off", [](MapTheme& t) { t.sky.stars = false; });
    add("sun 2", [](MapTheme& t) { t.sun = {0xFFCC88, 2, std::nullopt, std::nullopt}; });
    add("sun 0.5", [](MapTheme& t) { t.sun = {0xFFCC88, 0.5, std::nullopt, std::nullopt}; });
    add("sun strength", [](MapTheme& t) { t.sun.strength = 1.5; });
    add("sun 90", [](MapTheme& t) { t.sun.height = 90; });
    add("sun 0 from 0", [](MapTheme& t) { t.sun = {std::nullopt, std::nullopt, 0, 0}; });
    add("sun from 90", [](MapTheme& t) { t.sun.from = 90; });
    add("sun 35", [](MapTheme& t) { t.sun.height = 35; });
    add("sun from 217.5", [](MapTheme& t) { t.sun.from = 217.5; });
    add("ambient", [](MapTheme& t) { t.ambient = {0x6080A0, 1.3}; });
    add("ambient strength", [](MapTheme& t) { t.ambient.strength = 0.7; });
    add("fog 100 105", [](MapTheme& t) { t.fog = fogOf(std::nullopt, 100, 105); });
    add("fog far 3000", [](MapTheme& t) { t.fog = fogOf(std::nullopt, std::nullopt, 3000); });
    add("water", [](MapTheme& t) { t.water = {0x106080, 2.5, 0.3}; });
    add("everything", [](MapTheme& t) {
        // The last two members of the sky stay unset because lookJSON doesn't pass them on, and
        // the reference would know nothing of them.
        t.sky = {0x112233, 0x445566, true, std::nullopt, std::nullopt};
        t.sun = {0xFFE0C0, 0.8, 12.5, 300};
        t.ambient = {0x405060, 0.9};
        t.fog = fogOf(0x707780, 250, 1800.5);
        t.water = {0x0A3050, 1.25, 0.6};
    });
    return out;
}

std::vector<std::pair<std::string, Atmosphere>> bases() {
    // Brings a fog colour of its own, which the theme rules and the blends treat differently from
    // having none.
    Atmosphere foggy = Atmosphere::make(TimeOfDay::sunset, Weather::rain, -1.3f, false, false);
    foggy.fogColor = Colour{0.3f, 0.2f, 0.25f};
    return {
        {"day", day()},
        {"foggy sunset", foggy},
        {"dark night", darkNight()},
        {"mars night", Atmosphere::makeMars(TimeOfDay::night, Weather::clear, 2.0f)},
    };
}

} // namespace

TEST(ThemeAtmosphere, MatchesNumpyFloat32) {
    if (!rovantest::hasProgram("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    // The three lists run in step: entry k is a case's name, the result computed here and the
    // input for the script. Push to all three together, or every later case is compared with the
    // wrong reference.
    std::vector<std::string> names;
    std::vector<Atmosphere> got;
    std::vector<JSONValue> input;

    for (const auto& [baseName, base] : bases()) {
        for (const auto& [lookName, look] : looks()) {
            Atmosphere a = base;
            look.apply(a);
            names.push_back("theme " + lookName + " on " + baseName);
            got.push_back(a);
            // The script gets the untouched base, not the result, since it has to apply the theme
            // itself. Four bases with 19 looks and 3 zones each make 88 cases.
            input.push_back(JSONValue::makeObject({{"op", JSONValue("theme")},
                                                   {"theme", lookJSON(look)},
                                                   {"before", rovantest::atmosphereJSON(base)}}));
        }
        // Indoor zones: the plain room, one with a fog of its own, and one whose look sets more.
        std::vector<std::pair<std::string, MapTheme::Zone>> zones;
        MapTheme::Zone plain;
        plain.indoors = MapTheme::Indoors{};
        zones.emplace_back("indoors", plain);
        MapTheme::Zone near = plain;
        near.look.fog.near = 20;
        zones.emplace_back("indoors near 20", near);
        // Gives each indoor value and parts of the look as well, so the defaults are replaced and
        // the zone's look has something to lay over the room.
        MapTheme::Zone lit = plain;
        lit.indoors->light = 0xFFD090;
        lit.indoors->strength = 1.7;
        lit.indoors->lamps = 0x80FFA0;
        lit.look.fog = fogOf(0x303338, std::nullopt, 90);
        lit.look.sky.zenith = 0x000010;
        lit.look.sun.from = 45;
        zones.emplace_back("indoors lit", lit);
        for (const auto& [zoneName, zone] : zones) {
            Atmosphere a = base;
            zone.apply(a);
            names.push_back(zoneName + " on " + baseName);
            got.push_back(a);
            input.push_back(JSONValue::makeObject({{"op", JSONValue("zone")},
                                                   {"theme", lookJSON(zone.look)},
                                                   {"indoors", indoorsJSON(zone.indoors)},
                                                   {"before", rovantest::atmosphereJSON(base)}}));
        }
    }

    // Blends between unlike skies, at and around the switch of the fields taken whole.
    Atmosphere from = day();
    // Along +x, so that blending to the opposite sun cancels at 0.5 and blending to the one
    // overhead has a plain half-way direction.
    from.sunDir = {1, 0, 0};
    Atmosphere to = Atmosphere::makeMars(TimeOfDay::night, Weather::rain, 0.9f);
    to.lightning = true;
    Atmosphere opposite = to;
    opposite.sunDir = {-1, 0, 0};
    Atmosphere up = to;
    up.sunDir = {0, 1, 0};
    up.fogColor = Colour{0.5f, 0.4f, 0.3f};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::pair<const char*, Atmosphere> towards[] = {{"mars", to}, {"opposite", opposite}, {"up", up}};
    for (const auto& [pairName, b] : towards)
        for (const float t : {-1.0f, 0.0f, 0.1f, 0.25f, 0.4999f, 0.5f, 0.75f, 1.0f, 2.0f, nan}) {
            names.push_back(std::string("mix ") + pairName + " " + std::to_string(t));
            got.push_back(Atmosphere::mix(from, b, t));
            // JSON has no number for NaN, so it travels as a string. The other values are floats
            // widened to double, which is exact: the script receives what 0.1f really holds and
            // not 0.1.
            input.push_back(
                JSONValue::makeObject({{"op", JSONValue("mix")},
                                       {"a", rovantest::atmosphereJSON(from)},
                                       {"b", rovantest::atmosphereJSON(b)},
                                       {"t", std::isnan(t) ? JSONValue("NaN") : JSONValue(double(t))}}));
        }

    // Zones blended along a lap, each over what the earlier ones made.
    MapTheme theme;
    const auto all = looks();
    // By position in looks(): 18 is "everything", 1 the fog colour, 8 the sun at 90 and 14 the
    // ambient strength.
    for (const std::size_t k : {18u, 1u, 8u, 14u}) {
        MapTheme::Zone zone;
        zone.route = "loop";
        zone.look = all[k].second;
        theme.zones.push_back(zone);
    }
    // One zone in the middle is indoors, so its room is laid over what an outdoor zone has already
    // changed, and an outdoor look follows it.
    theme.zones[1].indoors = MapTheme::Indoors{};
    const auto lap = ThemeZones::make(&theme, "loop", 4000);
    ASSERT_TRUE(lap);
    // Besides full weights these hold very small ones and a zero, a list shorter than the four
    // zones and an empty one, so zones without a weight are covered too.
    const std::vector<std::vector<double>> weightLists{
        {1, 1, 1, 1}, {0.3, 0.7, 0.0004, 0.9}, {0.0005, 0.25, 0.6, 0}, {0.5, 0.5}, {}};
    for (const auto& [baseName, base] : bases())
        for (std::size_t w = 0; w < weightLists.size(); ++w) {
            names.push_back("zones " + std::to_string(w) + " on " + baseName);
            got.push_back(lap->atmosphere(base, weightLists[w]));
            std::vector<JSONValue> zones, weights;
            // Read back from the lap and not from the theme, so the script sees the zones in the
            // order that the weights are matched to.
            for (const MapTheme::Zone& zone : lap->zones())
                zones.push_back(zoneJSON(zone));
            for (const double x : weightLists[w])
                weights.push_back(JSONValue(x));
            input.push_back(JSONValue::makeObject({{"op", JSONValue("zones")},
                                                   {"base", rovantest::atmosphereJSON(base)},
                                                   {"zones", JSONValue::makeArray(zones)},
                                                   {"weights", JSONValue::makeArray(weights)}}));
        }

    // All cases go to one run of the script, which answers with one atmosphere for each input in
    // the same order.
    const auto output =
        rovantest::pythonJSON("tests/RovanCore/Maps/ThemeAtmosphere.py", JSONValue::makeArray(input));
    ASSERT_TRUE(output) << "the reference needs numpy (python3-numpy)";
    // Checked before the loop, which reads both lists by the same index.
    ASSERT_EQ(output->size(), got.size());
    // The tolerance is a little over three float32 epsilons of about 1.19e-7, room for rounding in
    // the last digits but not for a different formula.
    for (std::size_t k = 0; k < got.size(); ++k)
        rovantest::expectAtmosphere(got[k], output->elements()[k], names[k], 4e-7f);
}
