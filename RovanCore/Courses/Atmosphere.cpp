/*
 * Builds a scene's light, sky and weather values from constant tables, one for each time of day,
 * and blends two finished sets. make() and makeMars() copy a table whose colours are already
 * linear, place the sun relative to the caller's azimuth, then lay rain or dust over the copy. The
 * weather steps change the object in place and scale what they find, so applying one twice
 * compounds its effect. mix() leaves both of its inputs as they are.
 */
#include "RovanCore/Courses/Atmosphere.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace rovancore {

namespace {

using Colour = Atmosphere::Colour;

// A colour of the tables: 0xRRGGBB times a strength.
struct Tint {
    // An empty {} is black, as used for disc2 where there is no second moon; a colour given alone
    // has strength 1.
    std::uint32_t rgb = 0;
    float scale = 1;
};

// One column of the tables, before its colours are made linear.
struct Table {
    // The tables below fill these fields by position, and neighbouring floats can trade places
    // without an error. A field added or moved here needs the same change in every table, and a
    // new one also needs its line in fromTable().
    std::uint32_t zenith, horizon, ground;
    Tint glow, sunColor, disc;
    float discRadius, discStyle;
    Tint ambSky, ambGround;
    float fogDensity, fogFalloff, fogMax, stars, clouds;
    std::uint32_t cloudLit, cloudDark;
    float night;
    Tint lampColor;
    std::uint32_t water;
    float bloomThreshold, bloomIntensity, headlight;
    Tint disc2;
    float disc2Radius;
};

// Where the sun stands: turned by delta from the caller's azimuth, at this elevation (radians).
struct Sun {
    float delta, elevation;
};

// The order has to match TimeOfDay's numeric values, because index() uses the time itself as the
// position.
constexpr std::array<Table, 4> earthTables{{
    // sunrise
    {0x3E63B8,
     0xFFC4A6,
     0x6A6E92,
     {0xFFE2B8},
     {0xFFD2B4, 1.4f},
     {0xFFF0CC, 3.4f},
     0.08f,
     1,
     {0x9AB4F0, 0.6f},
     {0x8A7480, 0.38f},
     0.0052f,
     0.03f,
     0.9f,
     0.05f,
     0.4f,
     0xFFD6C8,
     0x8A86B8,
     0.25f,
     {0xFFD7A0, 1.2f},
     0x2A5C8C,
     0.95f,
     0.6f,
     0.2f,
     {},
     0},
    // day
    {0x2C78E0,
     0xCFE8FF,
     0x8A9AB0,
     {0xFFF6E0},
     {0xFFF2DC, 1.7f},
     {0xFFFFF4, 6},
     0.05f,
     0,
     {0xA6C8FF, 0.62f},
     {0x8C7E6C, 0.32f},
     0.00022f,
     0.0028f,
     0.92f,
     0,
     0.55f,
     0xFFFFFF,
     0xB4C2DA,
     0,
     {0xFFFFFF},
     0x0E6C9A,
     1.05f,
     0.45f,
     0,
     {},
     0},
    // sunset
    {0x170A3A,
     0xFF6E5A,
     0x2A0F35,
     {0xFFB04A},
     {0xFF9A66, 1.55f},
     {0xFFD77A, 3.2f},
     0.095f,
     1,
     {0x7A48B0, 0.55f},
     {0x4A2238, 0.42f},
     0.00042f,
     0.0035f,
     0.97f,
     0.35f,
     0.35f,
     0xFF8FA0,
     0x4A2050,
     0.55f,
     {0xFFB46A, 1.6f},
     0x0E2A5A,
     0.92f,
     0.85f,
     0.25f,
     {},
     0},
    // night
    {0x02030E,
     0x16224E,
     0x05060F,
     {0x7C92FF},
     {0x92A8FF, 0.55f},
     {0xEEF2FF, 2.6f},
     0.055f,
     2,
     {0x30448A, 0.42f},
     {0x0C0C1E, 0.25f},
     0.00045f,
     0.0035f,
     0.97f,
     1,
     0.2f,
     0x5A6AA8,
     0x0A0E22,
     1,
     {0xFFB061, 2},
     0x060A1E,
     0.8f,
     1,
     1.4f,
     {},
     0},
}};
// In the same order as earthTables. By day the sun stands 0.9 rad round from the caller's azimuth
// and 0.85 rad, about 49 degrees, above the horizon.
constexpr std::array<Sun, 4> earthSuns{{{0.25f, 0.11f}, {0.9f, 0.85f}, {0, 0.1f}, {-0.45f, 0.42f}}};

// Mars's dawn and dusk share one table and differ only in where the sun stands.
constexpr Table marsTwilight{0x2A2232,
                             0xB08A72,
                             0x4A2A1C,
                             {0x6A8ED8, 1.3f},
                             {0xE8D8C8, 1.1f},
                             {0xFFFFFF, 4},
                             0.03f,
                             0,
                             {0x7A6A80, 0.5f},
                             {0x4A2A20, 0.35f},
                             0.0008f,
                             0.004f,
                             0.95f,
                             0.5f,
                             0.1f,
                             0xC8B8C8,
                             0x4A3A48,
                             0.5f,
                             {0xFFB070, 1.6f},
                             0x2A1A20,
                             0.92f,
                             0.8f,
                             0.5f,
                             {},
                             0};
constexpr std::array<Table, 4> marsTables{{
    marsTwilight,
    // day
    {0xB07A4E,
     0xE8B98A,
     0x8A4A2C,
     {0xFFE6C8},
     {0xFFF0DC, 1.45f},
     {0xFFFFFF, 6},
     0.028f,
     0,
     {0xD9A070, 0.5f},
     {0x7A4028, 0.3f},
     0.00055f,
     0.003f,
     0.93f,
     0.12f,
     0.12f,
     0xF2D6B8,
     0xB08060,
     0,
     {0xFFC070},
     0x4A2A1A,
     1.05f,
     0.45f,
     0,
     {},
     0},
    marsTwilight,
    // night, with the second moon
    {0x010104,
     0x100A10,
     0x060304,
     {0x5A5A7A},
     {0xA0A8C0, 0.4f},
     {0xC8C0B8, 2.2f},
     0.012f,
     2,
     {0x30304A, 0.35f},
     {0x0C0608, 0.25f},
     0.0004f,
     0.003f,
     0.96f,
     1.6f,
     0,
     0x303040,
     0x080810,
     1,
     {0xFFB070, 2.2f},
     0x060406,
     0.8f,
     1,
     1.5f,
     {0xD8D0C8, 2.4f},
     0.02f},
}};
constexpr std::array<Sun, 4> marsSuns{{{0.2f, 0.08f}, {0.8f, 0.8f}, {0, 0.08f}, {-0.4f, 0.5f}}};
// Turned by the same azimuth as the night entry of marsSuns, whose delta is -0.4, so the two
// always stand 1.5 rad apart in azimuth.
constexpr Sun marsSecondMoon{1.1f, 0.62f};

// Serves the helpers of this namespace. Inside Atmosphere's own members the name lin finds the
// class's function first, which takes the colour and strength separately.
Colour lin(Tint tint) {
    return Atmosphere::lin(tint.rgb, tint.scale);
}

// The sun's direction, the aurora, wetness, rain, lightning and dust are not in the tables: the
// makers and the weather steps set them. Other fields not copied here, such as shadowBake, keep
// the defaults of the struct.
Atmosphere fromTable(const Table& t) {
    Atmosphere a;
    a.zenith = Atmosphere::lin(t.zenith);
    a.horizon = Atmosphere::lin(t.horizon);
    a.ground = Atmosphere::lin(t.ground);
    a.glow = lin(t.glow);
    a.sunColor = lin(t.sunColor);
    a.disc = lin(t.disc);
    a.discRadius = t.discRadius;
    a.discStyle = t.discStyle;
    a.ambSky = lin(t.ambSky);
    a.ambGround = lin(t.ambGround);
    a.fogDensity = t.fogDensity;
    a.fogFalloff = t.fogFalloff;
    a.fogMax = t.fogMax;
    a.stars = t.stars;
    a.clouds = t.clouds;
    a.cloudLit = Atmosphere::lin(t.cloudLit);
    a.cloudDark = Atmosphere::lin(t.cloudDark);
    a.night = t.night;
    a.lampColor = lin(t.lampColor);
    a.water = Atmosphere::lin(t.water);
    a.bloomThreshold = t.bloomThreshold;
    a.bloomIntensity = t.bloomIntensity;
    a.headlight = t.headlight;
    a.disc2 = lin(t.disc2);
    a.disc2Radius = t.disc2Radius;
    return a;
}

// The tables with their colours made linear, once: make() then only places the sun.
template <std::size_t N> std::array<Atmosphere, N> linear(const std::array<Table, N>& tables) {
    std::array<Atmosphere, N> out;
    for (std::size_t i = 0; i < N; ++i)
        out[i] = fromTable(tables[i]);
    return out;
}

// Nothing checks the range: the arrays indexed with this have four entries, so the value must be 0
// to 3.
std::size_t index(TimeOfDay time) {
    return static_cast<std::size_t>(time);
}

Atmosphere::Vector towards(Sun sun, float azimuth) {
    return Atmosphere::direction(azimuth + sun.delta, sun.elevation);
}

Colour scaled(Colour c, float k) {
    return {c.x * k, c.y * k, c.z * k};
}

// a + (b - a) k, every operation rounded on its own (no fused multiply-add).
float lerp(float a, float b, float k) {
    return a + (b - a) * k;
}

Colour lerp(Colour a, Colour b, float k) {
    return {lerp(a.x, b.x, k), lerp(a.y, b.y, k), lerp(a.z, b.z, k)};
}

// Decoded to linear light before use. addRain() adds the shift below in proportion to how dark the
// table was.
constexpr std::uint32_t stormGrey = 0x5E6678;
// How far the storm grey darkens from its day shade to its night shade.
constexpr Colour stormNightShift{-0.10825593f, -0.12768681f, -0.17337692f};
constexpr std::uint32_t dustColour = 0xC27A42;

} // namespace

// 0.04 takes the straight part and gives about 0.0031; 0.5 takes the power part and gives about
// 0.214. Negative input stays on the straight part, so pow never sees a negative base.
float Atmosphere::fromSRGB(float s) {
    return s <= 0.04045f ? s / 12.92f : std::pow((s + 0.055f) / 1.055f, 2.4f);
}

Colour Atmosphere::lin(std::uint32_t rgb, float scale) {
    // A channel has 256 values: the curve is worked out once for each, the same bits as on every
    // call, and a theme blended along a lap decodes hundreds of colours a frame.
    static const std::array<float, 256> curve = [] {
        std::array<float, 256> out;
        for (std::size_t c = 0; c < out.size(); ++c)
            out[c] = fromSRGB(static_cast<float>(c) / 255.0f);
        return out;
    }();
    // 0xC27A42 splits into 194, 122 and 66; bits above 23 are masked off. The strength multiplies
    // after the curve, so it scales linear light and can take a component past 1.
    return {curve[rgb >> 16 & 0xFF] * scale, curve[rgb >> 8 & 0xFF] * scale, curve[rgb & 0xFF] * scale};
}

// Azimuth 0 at elevation 0 points along -z and a quarter turn points along +x. The cosine shortens
// the horizontal part as the elevation rises, which already gives length 1 but for rounding;
// normalising removes most of that.
Atmosphere::Vector Atmosphere::direction(float azimuth, float elevation) {
    const float flat = std::cos(elevation);
    return PortableSimd::normalize(
        Vector{std::sin(azimuth) * flat, std::sin(elevation), -std::cos(azimuth) * flat});
}

Atmosphere Atmosphere::make(TimeOfDay time, Weather weather, float azimuth, bool snowy, bool mars) {
    // Mars has no aurora, so snowy is not passed on.
    if (mars) return makeMars(time, weather, azimuth);
    // Converted on the first call, which the language makes thread-safe, and only read afterwards.
    // The line below takes a copy, so sun and weather never reach the shared tables.
    static const std::array<Atmosphere, 4> tables = linear(earthTables);
    Atmosphere a = tables[index(time)];
    a.sunDir = towards(earthSuns[index(time)], azimuth);
    // Set before the weather because addRain() clears it: a snowy night with rain shows no aurora.
    a.aurora = time == TimeOfDay::night && snowy ? 1 : 0;
    if (weather == Weather::rain) a.addRain();
    return a;
}

Atmosphere Atmosphere::makeMars(TimeOfDay time, Weather weather, float azimuth) {
    static const std::array<Atmosphere, 4> tables = linear(marsTables);
    Atmosphere a = tables[index(time)];
    a.sunDir = towards(marsSuns[index(time)], azimuth);
    // At other times the direction keeps its default, straight up, which doesn't matter while
    // disc2Radius is 0.
    if (time == TimeOfDay::night) a.disc2Dir = towards(marsSecondMoon, azimuth);
    if (weather == Weather::rain) a.addDustStorm();
    return a;
}

void Atmosphere::addRain() {
    // The table's own darkness, kept because night is raised further down while the grey and the
    // lightning depend on the value before that.
    const float n = night;
    // 0 up to a darkness of 0.55 and 1 at full night; 0.775 gives 0.5. Earth's sunrise, day and
    // sunset therefore all get the day shade of the grey.
    const float t = std::clamp((n - 0.55f) / 0.45f, 0.0f, 1.0f);
    static const Colour dayGrey = lin(stormGrey);
    const Colour g{dayGrey.x + t * stormNightShift.x, dayGrey.y + t * stormNightShift.y,
                   dayGrey.z + t * stormNightShift.z};

    // Part of the table's colour survives each blend, a quarter of it here, so a rainy sunset
    // still differs from a rainy noon. The dark side of the clouds is replaced outright.
    zenith = lerp(zenith, scaled(g, 0.8f), 0.75f);
    horizon = lerp(horizon, scaled(g, 1.25f), 0.65f);
    ambSky = lerp(ambSky, scaled(g, 1.2f), 0.5f);
    cloudLit = lerp(cloudLit, scaled(g, 1.4f), 0.7f);
    cloudDark = scaled(g, 0.55f);

    glow = scaled(glow, 0.35f);
    disc = scaled(disc, 0.12f);
    sunColor = scaled(sunColor, 0.42f);
    // Factors rather than fixed values, so the times of day keep their proportions: Earth's day
    // goes from 0.00022 to 0.000572.
    fogDensity *= 2.6f;
    fogFalloff *= 0.6f;

    stars = 0;
    clouds = 1;
    aurora = 0;
    wet = 1;
    rain = 1;

    // Tests n, not night: the next line lifts night to at least 0.6, which would give every rain
    // lightning. On Earth sunset (0.55) and night (1) flash, sunrise (0.25) and day do not.
    lightning = n >= 0.5f;
    // These limits only push towards darkness and lamps. Day's headlight goes from 0 to 0.8 while
    // night keeps its 1.4, and a bloom threshold of 1.05 drops to 0.9 while night's 0.8 stays.
    night = std::max(0.6f, n);
    headlight = std::max(0.8f, headlight);
    bloomThreshold = std::min(0.9f, bloomThreshold);
}

void Atmosphere::addDustStorm() {
    // The haze doesn't depend on the time of day, so its colours are worked out once and shared by
    // later calls.
    static const struct {
        Colour zenith, horizon, ground, sun, ambSky, cloudLit, cloudDark;
    } haze{lin(dustColour, 0.7f), lin(dustColour, 1.1f), lin(dustColour, 0.5f), lin(dustColour, 1.6f),
           lin(dustColour, 1.2f), lin(dustColour, 1.3f), lin(dustColour, 0.6f)};
    zenith = lerp(zenith, haze.zenith, 0.85f);
    horizon = lerp(horizon, haze.horizon, 0.85f);
    ground = haze.ground;

    glow = scaled(glow, 0.3f);
    disc = scaled(disc, 0.25f);
    // Blended first, then dimmed: the result is 0.4 of the old sunlight plus 0.4 of the haze's.
    sunColor = scaled(lerp(sunColor, haze.sun, 0.5f), 0.8f);
    ambSky = lerp(ambSky, haze.ambSky, 0.7f);

    // Mars's day goes from 0.00055 to 0.002475, while the halved falloff and the cap of 0.99 below
    // are the same step at any hour.
    fogDensity *= 4.5f;
    fogFalloff *= 0.5f;
    fogMax = 0.99f;
    stars = 0;
    clouds = 0.6f;
    cloudLit = haze.cloudLit;
    cloudDark = haze.cloudDark;
    dust = 1;

    night = std::max(0.5f, night);
    headlight = std::max(0.7f, headlight);
    // A radius of 0 is enough to hide the moon; its colour and direction stay. Blending from a
    // clear night's 0.02 therefore shrinks it gradually, to 0.015 at a weight of 0.25.
    disc2Radius = 0;
}

Atmosphere Atmosphere::mix(const Atmosphere& a, const Atmosphere& b, float t) {
    // Written so that a NaN weight keeps a, as a weight of 0 does.
    if (!(t > 0)) return a;
    // a + (b - a) * 1 can miss b by a rounding step, so the far end is returned as it is. Infinite
    // weights end here too.
    if (t >= 1) return b;
    // A straight blend cuts the corner between two directions: at right angles the halfway vector
    // is only about 0.71 long, hence the division by its length below.
    const Vector dir = lerp(a.sunDir, b.sunDir, t);
    const float length = PortableSimd::length(dir);
    // A flash and a second moon's place don't fade: the nearer side gives them.
    const Atmosphere& nearer = t < 0.5f ? a : b;
    // Built in place, field by field in their order: a frame blends up to 32 zones.
    return {
        .zenith = lerp(a.zenith, b.zenith, t),
        .horizon = lerp(a.horizon, b.horizon, t),
        .ground = lerp(a.ground, b.ground, t),
        .glow = lerp(a.glow, b.glow, t),
        // Opposite directions cancel out; the one being blended towards stands in.
        .sunDir = length > 0.0001f ? Vector{dir.x / length, dir.y / length, dir.z / length} : b.sunDir,
        .sunColor = lerp(a.sunColor, b.sunColor, t),
        .disc = lerp(a.disc, b.disc, t),
        .discRadius = lerp(a.discRadius, b.discRadius, t),
        .discStyle = lerp(a.discStyle, b.discStyle, t),
        .ambSky = lerp(a.ambSky, b.ambSky, t),
        .ambGround = lerp(a.ambGround, b.ambGround, t),
        .fogDensity = lerp(a.fogDensity, b.fogDensity, t),
        .fogFalloff = lerp(a.fogFalloff, b.fogFalloff, t),
        .fogMax = lerp(a.fogMax, b.fogMax, t),
        .stars = lerp(a.stars, b.stars, t),
        .clouds = lerp(a.clouds, b.clouds, t),
        .cloudLit = lerp(a.cloudLit, b.cloudLit, t),
        .cloudDark = lerp(a.cloudDark, b.cloudDark, t),
        .aurora = lerp(a.aurora, b.aurora, t),
        .night = lerp(a.night, b.night, t),
        .lampColor = lerp(a.lampColor, b.lampColor, t),
        .wet = lerp(a.wet, b.wet, t),
        .rain = lerp(a.rain, b.rain, t),
        .water = lerp(a.water, b.water, t),
        .bloomThreshold = lerp(a.bloomThreshold, b.bloomThreshold, t),
        .bloomIntensity = lerp(a.bloomIntensity, b.bloomIntensity, t),
        .headlight = lerp(a.headlight, b.headlight, t),
        .lightning = nearer.lightning,
        .disc2 = lerp(a.disc2, b.disc2, t),
        .disc2Radius = lerp(a.disc2Radius, b.disc2Radius, t),
        .disc2Dir = nearer.disc2Dir,
        .dust = lerp(a.dust, b.dust, t),
        .shadowBake = lerp(a.shadowBake, b.shadowBake, t),
        .waterGlow = lerp(a.waterGlow, b.waterGlow, t),
        .waterFlow = lerp(a.waterFlow, b.waterFlow, t),
        .fogNear = lerp(a.fogNear, b.fogNear, t),
        // A side without a fog colour of its own fogs in its horizon's colour.
        .fogColor = a.fogColor || b.fogColor ? std::optional(lerp(a.fogColor.value_or(a.horizon),
                                                                  b.fogColor.value_or(b.horizon), t))
                                             : std::nullopt,
    };
}

// Meant for an atmosphere without weather so far. make() applies its own, and rain added to that
// again would multiply the fog density by 2.6 a second time.
void Atmosphere::addWeather(Weather weather, bool mars) {
    if (weather != Weather::rain) return;
    if (mars)
        addDustStorm();
    else
        addRain();
}

} // namespace rovancore
