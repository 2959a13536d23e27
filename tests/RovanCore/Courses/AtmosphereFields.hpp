// Every field of the atmosphere by name: the atmosphere as the JSON that the NumPy float32
// references read and write, and the comparison of one against what a reference gave back.
#pragma once

#include "RovanCore/Courses/Atmosphere.hpp"
#include "RovanJSON/JSON.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rovantest {

using rovancore::Atmosphere;
using rovancore::JSONValue;

inline const std::pair<const char*, Atmosphere::Vector Atmosphere::*> atmosphereVectors[] = {
    {"zenith", &Atmosphere::zenith},       {"horizon", &Atmosphere::horizon},
    {"ground", &Atmosphere::ground},       {"glow", &Atmosphere::glow},
    {"sunDir", &Atmosphere::sunDir},       {"sunColor", &Atmosphere::sunColor},
    {"disc", &Atmosphere::disc},           {"ambSky", &Atmosphere::ambSky},
    {"ambGround", &Atmosphere::ambGround}, {"cloudLit", &Atmosphere::cloudLit},
    {"cloudDark", &Atmosphere::cloudDark}, {"lampColor", &Atmosphere::lampColor},
    {"water", &Atmosphere::water},         {"disc2", &Atmosphere::disc2},
    {"disc2Dir", &Atmosphere::disc2Dir},
};
inline const std::pair<const char*, float Atmosphere::*> atmosphereNumbers[] = {
    {"discRadius", &Atmosphere::discRadius},
    {"discStyle", &Atmosphere::discStyle},
    {"fogDensity", &Atmosphere::fogDensity},
    {"fogFalloff", &Atmosphere::fogFalloff},
    {"fogMax", &Atmosphere::fogMax},
    {"stars", &Atmosphere::stars},
    {"clouds", &Atmosphere::clouds},
    {"aurora", &Atmosphere::aurora},
    {"night", &Atmosphere::night},
    {"wet", &Atmosphere::wet},
    {"rain", &Atmosphere::rain},
    {"bloomThreshold", &Atmosphere::bloomThreshold},
    {"bloomIntensity", &Atmosphere::bloomIntensity},
    {"headlight", &Atmosphere::headlight},
    {"disc2Radius", &Atmosphere::disc2Radius},
    {"dust", &Atmosphere::dust},
    {"shadowBake", &Atmosphere::shadowBake},
    {"waterGlow", &Atmosphere::waterGlow},
    {"waterFlow", &Atmosphere::waterFlow},
    {"fogNear", &Atmosphere::fogNear},
};

inline JSONValue vectorJSON(Atmosphere::Vector v) {
    return JSONValue::makeArray({JSONValue(double(v.x)), JSONValue(double(v.y)), JSONValue(double(v.z))});
}

// Colours and directions as [x, y, z]; "fogColor" only when present.
inline JSONValue atmosphereJSON(const Atmosphere& a) {
    std::vector<std::pair<std::string, JSONValue>> members;
    for (const auto& [name, field] : atmosphereVectors)
        members.emplace_back(name, vectorJSON(a.*field));
    for (const auto& [name, field] : atmosphereNumbers)
        members.emplace_back(name, JSONValue(double(a.*field)));
    members.emplace_back("lightning", JSONValue(a.lightning));
    if (a.fogColor) members.emplace_back("fogColor", vectorJSON(*a.fogColor));
    return JSONValue::makeObject(std::move(members));
}

inline Atmosphere::Vector vectorOf(const JSONValue& v) {
    const auto xyz = v.elements();
    return {static_cast<float>(xyz[0].asDouble()), static_cast<float>(xyz[1].asDouble()),
            static_cast<float>(xyz[2].asDouble())};
}

// Every field to the bit, but the sun's direction within `sunTolerance` when one is given: where
// it went through sines and a reciprocal square root, the C library and NumPy may each round a
// float apart.
inline void expectAtmosphere(const Atmosphere& got, const JSONValue& reference, const std::string& what,
                             float sunTolerance = 0) {
    for (const auto& [name, field] : atmosphereVectors) {
        const Atmosphere::Vector v = got.*field, expected = vectorOf(*reference.find(name));
        if (sunTolerance > 0 && std::string_view(name) == "sunDir") {
            EXPECT_NEAR(v.x, expected.x, sunTolerance) << what << " sunDir";
            EXPECT_NEAR(v.y, expected.y, sunTolerance) << what << " sunDir";
            EXPECT_NEAR(v.z, expected.z, sunTolerance) << what << " sunDir";
        } else {
            EXPECT_EQ(v, expected) << what << " " << name;
        }
    }
    for (const auto& [name, field] : atmosphereNumbers)
        EXPECT_EQ(got.*field, static_cast<float>(reference.find(name)->asDouble())) << what << " " << name;
    EXPECT_EQ(got.lightning, reference.find("lightning")->asBool()) << what;
    const JSONValue* fog = reference.find("fogColor");
    const bool hasFog = fog && !fog->isNull();
    ASSERT_EQ(got.fogColor.has_value(), hasFog) << what << " fogColor";
    if (hasFog) {
        EXPECT_EQ(*got.fogColor, vectorOf(*fog)) << what << " fogColor";
    }
}

} // namespace rovantest
