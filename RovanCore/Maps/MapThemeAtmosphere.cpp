// What a theme, a zone and a zone's indoor light do to the world's atmosphere. All in 32-bit
// floats, each step rounded in the order written, so every client draws the same sky.
#include "RovanCore/Courses/Atmosphere.hpp"
#include "RovanCore/Maps/MapTheme.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rovancore {

namespace {

using Colour = Atmosphere::Colour;

constexpr std::uint32_t defaultLamps = 0xFFE6C4;

Colour scaled(Colour c, float k) {
    return {c.x * k, c.y * k, c.z * k};
}

float largest(Colour c) {
    return std::max({c.x, c.y, c.z});
}

// The colour's hue kept, its largest component made `strength`; a black colour stays black.
Colour rescaled(Colour c, float strength) {
    const float top = std::max(0.0001f, largest(c));
    return {c.x / top * strength, c.y / top * strength, c.z / top * strength};
}

// Fog thick enough to hide what lies `span` metres into it; a span under 10 m counts as 10.
float fogDensity(float span) {
    return 3.0f / std::max(10.0f, span);
}

float radians(double degrees) {
    return static_cast<float>(degrees) * std::numbers::pi_v<float> / 180.0f;
}

float single(double value) {
    return static_cast<float>(value);
}

} // namespace

void MapTheme::apply(Atmosphere& atm) const {
    if (sky.zenith) atm.zenith = Atmosphere::lin(*sky.zenith);
    if (const std::optional<std::uint32_t> h = sky.horizon ? sky.horizon : fog.color) {
        atm.horizon = Atmosphere::lin(*h);
        atm.ground = scaled(atm.horizon, 0.35f);
        // With a horizon of its own, the fog colour goes to the fog and shades the ground; without
        // one, it stood in for the horizon and the fog keeps its colour.
        if (sky.horizon && fog.color) {
            atm.fogColor = Atmosphere::lin(*fog.color);
            atm.ground = scaled(*atm.fogColor, 0.35f);
        }
    }
    if (fog.near) atm.fogNear = single(*fog.near);
    if (water.flow) atm.waterFlow = single(*water.flow);
    if (sky.stars) atm.stars = *sky.stars ? std::max(1.0f, atm.stars) : 0.0f;

    if (sun.color) {
        const Colour c = Atmosphere::lin(*sun.color);
        atm.sunColor = scaled(c, sun.strength ? single(*sun.strength) : 1.0f);
        atm.disc = scaled(c, 3.0f);
        // The glow brightens with the sun only up to a strength of 1.
        atm.glow = scaled(c, !sun.strength || *sun.strength > 1 ? 0.25f : 0.25f * single(*sun.strength));
    } else if (sun.strength) {
        atm.sunColor = rescaled(atm.sunColor, single(*sun.strength));
    }

    if (sun.height || sun.from) {
        // What the theme leaves out of the sun's place stays where the atmosphere had it.
        const float elevation =
            sun.height ? radians(*sun.height) : std::asin(std::clamp(atm.sunDir.y, -1.0f, 1.0f));
        const float azimuth = sun.from ? radians(*sun.from) : std::atan2(atm.sunDir.x, -atm.sunDir.z);
        atm.sunDir = Atmosphere::direction(azimuth, elevation);
    }

    if (ambient.color)
        atm.ambSky =
            scaled(Atmosphere::lin(*ambient.color), ambient.strength ? single(*ambient.strength) : 1.0f);
    else if (ambient.strength)
        atm.ambSky = rescaled(atm.ambSky, single(*ambient.strength));
    if (ambient.color || ambient.strength) atm.ambGround = scaled(atm.ambSky, 0.6f);

    if (fog.far) {
        const float far = single(*fog.far);
        atm.fogDensity = fogDensity(fog.near ? far - single(*fog.near) : far);
        atm.fogMax = std::max(0.98f, atm.fogMax);
    }
    if (water.color) atm.water = Atmosphere::lin(*water.color);
    if (water.glow) atm.waterGlow = single(*water.glow);
}

void MapTheme::Indoors::apply(Atmosphere& atm, const Fog& fog) const {
    const Colour lit = scaled(Atmosphere::lin(light), single(strength));
    const bool darkOutside = atm.night >= 0.999f && largest(atm.sunColor) == 0 && atm.stars == 0;

    Colour surround;
    if (fog.color)
        surround = Atmosphere::lin(*fog.color);
    else if (darkOutside)
        surround = atm.fogColor.value_or(atm.horizon);
    else
        surround = scaled(lit, 0.06f);
    atm.zenith = surround;
    atm.horizon = surround;
    atm.ground = surround;
    atm.cloudLit = surround;
    atm.cloudDark = surround;
    atm.fogColor = surround;

    atm.glow = {};
    atm.sunColor = {};
    atm.disc = {};
    atm.discRadius = 0;
    atm.disc2Radius = 0;
    atm.stars = 0;
    atm.clouds = 0;
    atm.wet = 0;
    atm.rain = 0;
    atm.dust = 0;
    atm.aurora = 0;
    atm.shadowBake = 0;
    atm.lightning = false;
    atm.night = 1;

    atm.ambSky = lit;
    atm.ambGround = scaled(lit, 0.7f);
    atm.lampColor = scaled(Atmosphere::lin(lamps.value_or(defaultLamps)), 2.0f);
    atm.headlight = std::clamp(atm.headlight, 0.5f, 0.8f);

    // Inside at a dark night the night's own fog reaches in, unless the zone gives its distances.
    if (!darkOutside || fog.far || fog.near) {
        const float near = fog.near ? single(*fog.near) : 0.0f;
        const float far = fog.far ? single(*fog.far) : 160.0f;
        atm.fogNear = near;
        atm.fogDensity = fogDensity(far - near);
    }
    atm.fogFalloff = 0.0002f;
    atm.fogMax = 0.985f;
    atm.bloomThreshold = 0.85f;
    atm.bloomIntensity = 0.9f;
}

void MapTheme::Zone::apply(Atmosphere& atm) const {
    if (indoors) indoors->apply(atm, look.fog);
    look.apply(atm);
}

} // namespace rovancore
