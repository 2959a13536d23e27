// The sky, light, fog, cloud, weather and post-processing values the 3D renderer needs for one time
// of day and one weather, on Earth or on Mars, and the sRGB-to-linear colour conversion that themes,
// materials and city kits share. A plain value of 32-bit floats: every step below rounds once, in
// the order written, so two builds give the same bits. Pure functions; any thread.
#pragma once

#include "RovanCore/Courses/Scenery.hpp"
#include "RovanCore/Support/PortableSimd.hpp"

#include <cstdint>
#include <optional>

namespace rovancore {

struct Atmosphere {
    // Linear RGB; a component above 1 is light intensity.
    using Colour = Simd3<float>;
    // x, y, z with y up.
    using Vector = Simd3<float>;

    Colour zenith;
    Colour horizon;
    Colour ground; // the sky below the horizon
    Colour glow;   // around the sun
    Vector sunDir; // towards the sun, or the moon at night
    Colour sunColor;
    Colour disc;
    float discRadius = 0;
    float discStyle = 0; // 0, 1 or 2
    Colour ambSky;
    Colour ambGround;
    float fogDensity = 0;
    float fogFalloff = 0;
    float fogMax = 0;
    float stars = 0;
    float clouds = 0;
    Colour cloudLit;
    Colour cloudDark;
    float aurora = 0;
    float night = 0; // 0 at full day, 1 at night
    Colour lampColor;
    float wet = 0;
    float rain = 0;
    Colour water;
    float bloomThreshold = 0;
    float bloomIntensity = 0;
    float headlight = 0;
    bool lightning = false;
    Colour disc2;          // a second moon
    float disc2Radius = 0; // 0 hides it
    Vector disc2Dir{0, 1, 0};
    float dust = 0;
    float shadowBake = 1;
    float waterGlow = 0;
    float waterFlow = 1;
    float fogNear = 0;
    std::optional<Colour> fogColor; // replaces the computed fog colour

    bool operator==(const Atmosphere&) const = default;

    // Each channel of 0xRRGGBB (red in bits 16-23) through the sRGB transfer curve of
    // IEC 61966-2-1 in single precision, then times scale.
    static Colour lin(std::uint32_t rgb, float scale = 1);
    // One sRGB component in 0–1 through the same curve.
    static float fromSRGB(float srgb);
    // (sin a cos e, sin e, -cos a cos e), normalised; radians.
    static Vector direction(float azimuth, float elevation);

    // The Earth table of the time (Mars's when mars), its sun turned by azimuth, an aurora on snowy
    // nights, and the weather applied.
    static Atmosphere make(TimeOfDay time, Weather weather, float azimuth, bool snowy, bool mars);
    // The Martian table of the time; rain there is a dust storm.
    static Atmosphere makeMars(TimeOfDay time, Weather weather, float azimuth);

    // A storm grey sky with wet roads; lightning once the table was half dark.
    void addRain();
    // Orange haze; the second moon is hidden. Wetness and lightning stay.
    void addDustStorm();
    // Nothing for clear weather.
    void addWeather(Weather weather, bool mars);

    // The blend from a (t at or below 0, or NaN) to b (t at or above 1): every colour and number
    // a + (b - a) t, the sun's direction made unit length again; the lightning and the second
    // moon's direction jump over at t = 0.5. A side without a fog colour blends from its horizon.
    static Atmosphere mix(const Atmosphere& a, const Atmosphere& b, float t);
};

} // namespace rovancore
