// Atmosphere::lin against lcms2's own sRGB tone curve (parametric type 4), for every channel value.
// lin works in single precision as the tables were made, so the float constants 0.055, 1.055 and
// 2.4 and five roundings separate it from lcms2's double evaluation by a few floats at most.
#include "RovanCore/Courses/Atmosphere.hpp"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace rovancore;

namespace {

std::int64_t ulps(float a, float b) {
    return std::llabs(static_cast<std::int64_t>(std::bit_cast<std::int32_t>(a)) -
                      static_cast<std::int64_t>(std::bit_cast<std::int32_t>(b)));
}

} // namespace

TEST(AtmosphereToneCurve, LinFollowsLcms2SRGBCurve) {
    // Y = (aX + b)^g from X = d on, cX below: g, a, b, c, d.
    const double parameters[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    const std::unique_ptr<cmsToneCurve, decltype(&cmsFreeToneCurve)> curve(
        cmsBuildParametricToneCurve(nullptr, 4, parameters), &cmsFreeToneCurve);
    ASSERT_NE(curve, nullptr);
    std::int64_t worst = 0;
    for (std::uint32_t c = 0; c < 256; ++c) {
        const float reference = cmsEvalToneCurveFloat(curve.get(), static_cast<float>(c) / 255.0f);
        const Atmosphere::Colour got = Atmosphere::lin(c << 16 | c << 8 | c);
        EXPECT_EQ(got.x, got.y);
        EXPECT_EQ(got.x, got.z);
        const std::int64_t apart = ulps(got.x, reference);
        worst = std::max(worst, apart);
        EXPECT_LE(apart, 4) << "channel " << c << ": " << got.x << " against " << reference;
        if (c <= 10) {
            EXPECT_LE(apart, 1) << "the linear toe, channel " << c;
        }
    }
    RecordProperty("worstUlps", static_cast<int>(worst));
    EXPECT_NEAR(Atmosphere::lin(0x808080).x, 0.21586f, 5e-6);
    EXPECT_NEAR(Atmosphere::lin(0xBCBCBC).x, 0.50289f, 5e-6);
}
