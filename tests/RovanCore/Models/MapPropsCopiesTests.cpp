// Placements expanded into copies: points, straight and bent rows on a straight test road, scatters,
// the copy limit, what the caller's inputs are asked, a bent segment's points, bad numbers from the
// caller, and the draws, headings, scales and positions against a python model in numpy's float32.
#include "RovanCore/Models/PropCopy.hpp"

#include "RovanCore/Models/MapProps.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/Common/Subprocess.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace rovancore;

namespace {

using Placement = MapProps::Placement;
using Thing = MapProps::Thing;
using V2 = Simd2<float>;

// Runs MapProps::copies on small made-up worlds and roads and checks the copies against values
// worked out by hand, then against a python model run as a separate process. Inputs holds the
// caller's side of the call, and a test replaces just the parts it is about before calling copies.
// Placements come from small builders that leave unnamed fields at their defaults. Routes are
// given as the addresses of roads, so a road has to outlive the calls that use it. The model
// comparison turns both sides into lines of text paired by their order, so questions and answers
// must be added in step.
const Thing gate{Thing::Model{"gate"}};

// A road along the x axis: the point at distance d is (d, 0), travel is towards +x, and the height
// is a tenth of the distance.
struct LineRoad final : PropRoad {
    // Not checked here, so a test can pass 1, NaN or infinity to see what copies does with an
    // unusable road.
    double lap = 1000;
    explicit LineRoad(double length = 1000) : lap(length) {}
    double length() const override { return lap; }
    V2 point(double at) const override { return {static_cast<float>(at), 0}; }
    V2 direction(double) const override { return {1, 0}; }
    // Makes the height depend on the distance, so a height taken at the wrong or unwrapped
    // distance shows up in the result.
    float height(double at) const override { return static_cast<float>(at / 10); }
};

// One world unit per metre: (1000, 0) and (0, 0) land 1000 apart, so spacings, offsets and
// clearances keep their numbers.
V2 identity(MapProps::Point p) {
    return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

// Defaults under which nothing is refused: no point is on a road, a model's segment is 10 long and
// the limit is far above what the hand-worked tests make. The routes start empty, so a row makes
// nothing until its test adds a road.
struct Inputs {
    MapProps::World world = identity;
    MapProps::Roads routes;
    MapProps::OnRoad onRoad = [](V2) { return false; };
    MapProps::Segment segment = [](std::string_view) { return std::optional<float>(10); };
    std::int64_t limit = 50'000;

    std::vector<PropCopy> copies(const MapProps& props) const {
        return props.copies(world, routes, onRoad, segment, limit);
    }
};

// The yaw, scale, clearance, lift and variation keep Placement's own defaults; tests set them on
// the result.
Placement placed(MapProps::Place place, Thing thing = gate) {
    Placement placement;
    placement.thing = std::move(thing);
    placement.place = std::move(place);
    return placement;
}

// A row along "main" with the reader's defaults, changed step by step.
struct Row {
    MapProps::Along along;
    Row() { along.route = "main"; }
    // The comma assigns first and then yields *this, which lets the steps be chained on a
    // temporary Row.
    Row& route(std::string id) { return along.route = std::move(id), *this; }
    Row& span(double from, double to) { return along.from = from, along.to = to, *this; }
    Row& every(double metres) { return along.every = metres, *this; }
    Row& side(MapProps::Side side) { return along.side = side, *this; }
    Row& offset(double metres) { return along.offset = metres, *this; }
    Row& bend() { return along.bend = true, *this; }
    // Copies the row's settings into the placement, so the result stays valid after a temporary
    // Row is gone.
    Placement of(Thing thing = gate) const { return placed(along, std::move(thing)); }
    // Implicit on purpose of use: a chained Row can stand directly in a MapProps list or
    // initialise a Placement, with the gate as its thing.
    operator Placement() const { return of(); }
};

// The last scatter field, its scale range, is left empty; tests that need one build the Scatter
// themselves.
Placement scattered(std::int64_t count, std::uint64_t seed = 1, MapProps::Point centre = {0, 0},
                    double radius = 50) {
    return placed(MapProps::Scatter{centre, radius, count, seed, std::nullopt});
}

std::vector<float> xs(const std::vector<PropCopy>& copies) {
    std::vector<float> out;
    for (const PropCopy& copy : copies)
        out.push_back(copy.at.x);
    return out;
}

// The scale is measured before any placement is looked at, with exactly two calls of the world:
// 1000 m east first, then the origin. Tests with worlds that answer by p.x == 1000 lean on those
// two points.
TEST(MapPropsCopies, NoPlacementsStillMeasureTheWorld) {
    std::vector<MapProps::Point> asked;
    Inputs inputs;
    inputs.world = [&](MapProps::Point p) {
        asked.push_back(p);
        return identity(p);
    };
    EXPECT_TRUE(inputs.copies(MapProps{}).empty());
    EXPECT_EQ(asked, (std::vector<MapProps::Point>{{1000, 0}, {0, 0}}));
}

TEST(MapPropsCopies, PointCopy) {
    Inputs inputs;
    // Doubles and shifts: (10, -4) becomes (20, -4 * 2 + 5 = -3). The shift cancels in the
    // measured scale, which is 2.
    inputs.world = [](MapProps::Point p) {
        return V2{static_cast<float>(p.x * 2), static_cast<float>(p.y * 2 + 5)};
    };
    const MapProps props{{{.thing = gate,
                           .place = MapProps::Point{10, -4},
                           .yaw = 90,
                           .scale = 1.5,
                           .clear = 3,
                           .lift = -2,
                           .vary = {}}}};
    const std::vector<PropCopy> copies = inputs.copies(props);
    ASSERT_EQ(copies.size(), 1u);
    // Clearance is a length in metres, so 3 becomes 3 * 2 = 6, while scale and lift pass through
    // unchanged. Yaw changes sign on the way to radians: 90 degrees gives -π/2.
    const PropCopy expected{.thing = gate,
                            .at = {20, -3},
                            .yaw = static_cast<float>(-std::numbers::pi / 2),
                            .scale = 1.5f,
                            .lift = -2,
                            .clear = 6,
                            .tints = {},
                            .bend = {},
                            .placement = 0};
    EXPECT_EQ(copies[0], expected);
}

// The limit doesn't cut a scatter short: with a limit of 10, a scatter of 30 still makes all 30,
// and the point and the row after it are then skipped.
TEST(MapPropsCopies, LimitIsTestedBeforePlacementsNotInsideAScatter) {
    LineRoad road;
    Inputs inputs;
    inputs.routes = {{"main", &road}};
    const MapProps props{{scattered(30), placed(MapProps::Point{}), Row().every(100)}};
    inputs.limit = 0;
    EXPECT_TRUE(inputs.copies(props).empty());
    inputs.limit = 10;
    const std::vector<PropCopy> copies = inputs.copies(props);
    EXPECT_EQ(copies.size(), 30u);
    EXPECT_EQ(copies.back().placement, 0);
    // A row stops at the limit mid-way, on its first side.
    inputs.limit = 35;
    const MapProps rows{{scattered(30), Row().every(100).side(MapProps::Side::both)}};
    // The scatter's 30 leave room for 5. One side of this row alone would take 11 (0 to 1000 by
    // 100), so the left side is never reached.
    EXPECT_EQ(inputs.copies(rows).size(), 35u);
}

TEST(MapPropsCopies, StraightRows) {
    LineRoad road;
    Inputs inputs;
    inputs.routes = {{"main", &road}};
    const auto run = [&](const Row& row) { return inputs.copies(MapProps{{row}}); };

    std::vector<float> lap;
    for (int d = 0; d < 1000; d += 100)
        lap.push_back(static_cast<float>(d));
    lap.push_back(0); // the end is included, at the start line again
    EXPECT_EQ(xs(run(Row().every(100))), lap);

    // The right side is laid out in full before the left, which is why the index modulo 11 gives
    // the distance on both sides and i < 11 tells them apart.
    const std::vector<PropCopy> both = run(Row().every(100).side(MapProps::Side::both).offset(5));
    ASSERT_EQ(both.size(), 22u);
    for (std::size_t i = 0; i < both.size(); ++i) {
        const bool right = i < 11;
        SCOPED_TRACE(i);
        EXPECT_EQ(both[i].at.x, lap[i % 11]);
        EXPECT_EQ(both[i].at.y, right ? 5 : -5); // the side vector is the direction turned a quarter
        // The two sides face opposite ways: the left side's heading is half a turn from the
        // right's.
        EXPECT_EQ(both[i].yaw, static_cast<float>(right ? -std::numbers::pi / 2 : std::numbers::pi / 2));
    }

    // A start beyond the end runs over the start line: 900, 1000 and 1100, with the last two
    // wrapped to 0 and 100.
    EXPECT_EQ(xs(run(Row().span(0.9, 0.1).every(100))), (std::vector<float>{900, 0, 100}));
    // Equal ends mean a full lap, not an empty span: 500, 750, 1000, 1250 and 1500, both ends
    // counted.
    EXPECT_EQ(run(Row().span(0.5, 0.5).every(250)).size(), 5u); // a whole lap from 500
    // When the spacing doesn't divide the lap the row stops short of the end: the next copy would
    // be at 1200.
    EXPECT_EQ(xs(run(Row().every(400).side(MapProps::Side::left))), (std::vector<float>{0, 400, 800}));
}

TEST(MapPropsCopies, RowYawTurnsBackOnceAboveHalfATurn) {
    LineRoad road;
    Inputs inputs;
    inputs.routes = {{"main", &road}};
    // Facing along +x is -π/2; a yaw of -90° adds π/2 to give 0, and one of -300° goes past π.
    for (const auto& [yaw, expected] : {std::pair{-90.0, 0.0f}, {-300.0, -2.6179938f}}) {
        Placement row = Row().every(1000);
        row.yaw = yaw;
        const std::vector<PropCopy> copies = inputs.copies(MapProps{{row}});
        ASSERT_FALSE(copies.empty());
        // Repeats the sum in float so the result can be compared exactly. For -300 degrees it is
        // -1.5708 + 5.2360 = 3.6652, which is above π, and taking off 6.2832 leaves -2.6180. A
        // single turn is taken off, so larger yaws aren't brought fully into range.
        const float raw = MapProps::facing({1, 0}) - static_cast<float>(yaw * std::numbers::pi / 180);
        EXPECT_EQ(copies[0].yaw, raw > 3.1415925f ? raw - 6.283185f : raw) << yaw;
        EXPECT_NEAR(copies[0].yaw, expected, 1e-6) << yaw;
    }
}

// A bent row follows the road segment by segment, so unlike a straight row it leaves out its end,
// where a further segment would run past the span.
TEST(MapPropsCopies, BentRows) {
    LineRoad road;
    Inputs inputs;
    inputs.routes = {{"main", &road}};
    Placement row = Row().bend();
    row.yaw = 30;
    row.clear = 2;
    std::vector<PropCopy> copies = inputs.copies(MapProps{{row}});
    // With no spacing set, the segment length times the scale is used: 10 * 1 over a lap of 1000
    // gives distances 0 to 990.
    ASSERT_EQ(copies.size(), 100u); // none at 1000, which is not below 1000 - 0.01
    for (std::size_t i = 0; i < copies.size(); ++i) {
        ASSERT_TRUE(copies[i].bend);
        EXPECT_EQ(copies[i].bend->s, 10.0 * static_cast<double>(i));
        EXPECT_EQ(copies[i].at.x, 10.0f * static_cast<float>(i));
    }
    // The yaw is the placement's own 30 degrees with its sign changed, without the road's heading
    // that a straight row adds.
    EXPECT_EQ(copies[0], (PropCopy{.thing = gate,
                                   .at = {0, 0},
                                   .yaw = static_cast<float>(-30 * std::numbers::pi / 180),
                                   .scale = 1,
                                   .lift = 0,
                                   .clear = 2,
                                   .tints = {},
                                   .bend = PropCopy::Bend{.route = "main", .s = 0, .side = 1, .offset = 0},
                                   .placement = 0}));

    // Unwrapped distances past the start line; the spacing is `every`, or the segment × scale.
    inputs.world = [](MapProps::Point p) {
        return V2{static_cast<float>(p.x * 3), static_cast<float>(p.y * 3)};
    };
    // The span is 950 to 1050, so each side gets 950, 990 and 1030. The spacing stays 40 along the
    // road though the world is three times larger, while the offset does grow, from 2 to 6.
    row = Row().span(0.95, 0.05).every(40).side(MapProps::Side::both).offset(2).bend();
    copies = inputs.copies(MapProps{{row}});
    ASSERT_EQ(copies.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        const double s = 950 + 40 * static_cast<double>(i % 3);
        // The bend keeps the unwrapped distance, 1030 for the last copy of a side, whereas the
        // position is taken from the wrapped one, 30.
        EXPECT_EQ(copies[i].bend, (PropCopy::Bend{"main", s, i < 3 ? 1.0f : -1.0f, 6}));
        EXPECT_EQ(copies[i].at.x, static_cast<float>(std::fmod(s, 1000)));
    }
    row = Row().bend();
    row.scale = 2;
    // The doubled scale stretches the segment to 20, so half as many copies fill the lap.
    EXPECT_EQ(inputs.copies(MapProps{{row}}).size(), 50u);
    inputs.segment = [](std::string_view) { return std::optional<float>(0.2f); };
    // The span is 10 long. A segment of 0.2 would give about 50 copies; held at 0.5 apart, they
    // run from 0 to 9.5, which is 20.
    EXPECT_EQ(inputs.copies(MapProps{{Row().span(0, 0.01).bend()}}).size(), 20u); // at least 0.5 apart

    // A segment of 0.1, one that isn't known and one that is NaN each make the row give nothing;
    // the 0.5 spacing isn't used in their place.
    for (const std::optional<float> none :
         {std::optional<float>(0.1f), std::optional<float>(), std::optional<float>(NAN)}) {
        inputs.segment = [none](std::string_view) { return none; };
        EXPECT_TRUE(inputs.copies(MapProps{{Row().bend()}}).empty());
    }
    inputs.segment = [](std::string_view) { return std::optional<float>(10); };
    // The segment length is valid again here, so the empty result comes from the thing being a
    // scene: bending works on models.
    EXPECT_TRUE(inputs.copies(MapProps{{Row().bend().of(Thing{Thing::Scene{"hut"}})}}).empty());
}

// An unknown route and a lap that is too short or not finite are skipped quietly instead of
// throwing, for straight and bent rows alike. An endless lap must be refused before rows are laid,
// since its end is never reached.
TEST(MapPropsCopies, RoadsThatCantServeGiveNothing) {
    LineRoad shortRoad(1), nanRoad(NAN), endless(std::numeric_limits<double>::infinity());
    Inputs inputs;
    inputs.routes = {{"short", &shortRoad}, {"nan", &nanRoad}, {"endless", &endless}};
    for (const char* route : {"missing", "short", "nan", "endless"})
        for (const bool bend : {false, true})
            EXPECT_TRUE(inputs
                            .copies(MapProps{
                                {bend ? Row().route(route).every(1).bend() : Row().route(route).every(1)}})
                            .empty())
                << route << (bend ? " bent" : "");
}

TEST(MapPropsCopies, ScatterKeepsOffRoadsWithinItsAttempts) {
    Inputs inputs;
    int asked = 0;
    inputs.onRoad = [&](V2) { return ++asked, true; };
    EXPECT_TRUE(inputs.copies(MapProps{{scattered(25)}}).empty());
    // With every point refused, the search stops after 8 tries for each copy asked for: 25 * 8 =
    // 200. Without such a bound a scatter lying wholly on road would never finish.
    EXPECT_EQ(asked, 200);

    // Only the right half of the circle is free: copies land there, inside the radius.
    inputs.world = [](MapProps::Point p) {
        return V2{static_cast<float>(p.x + 100), static_cast<float>(p.y)};
    };
    inputs.onRoad = [](V2 at) { return at.x < 100; };
    const std::vector<PropCopy> copies = inputs.copies(MapProps{{scattered(40, 9)}});
    EXPECT_EQ(copies.size(), 40u);
    for (const PropCopy& copy : copies) {
        EXPECT_GE(copy.at.x, 100);
        // The small excess over 50 allows for float rounding at the rim.
        EXPECT_LE(std::hypot(copy.at.x - 100, copy.at.y), 50.001f);
        EXPECT_TRUE(copy.yaw >= 0 && copy.yaw < 6.283185f);
    }
}

// Moving placements within the list must leave a scatter as it was, because its draws follow its
// own seed. A row has no seed of its own, so its draws change with its place in the list, though
// its positions don't.
TEST(MapPropsCopies, SeedsFollowTheScatterAndTheRowsIndex) {
    LineRoad road;
    Inputs inputs;
    inputs.routes = {{"main", &road}};
    // Refuses a strip through the scatter, so the comparison also covers draws spent on refused
    // points.
    inputs.onRoad = [](V2 at) { return std::fabs(at.y) < 10; };
    ModelVary vary;
    vary.scale = ModelVary::Range{0.5f, 2};
    vary.tint["paint"] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Placement scatter = scattered(200, 77);
    scatter.vary = vary;
    scatter.place = MapProps::Scatter{{0, 0}, 80, 200, 77, ModelVary::Range{0.8f, 1.2f}};
    Placement row = Row().every(50);
    row.vary = vary;
    const MapProps first{{scatter, row}};
    const MapProps moved{{row, placed(MapProps::Point{}), scatter}};

    const std::vector<PropCopy> a = inputs.copies(first);
    EXPECT_EQ(inputs.copies(first), a);
    // Splits the list by count: the scatter must place all 200, and the row makes 21 (0 to 1000 by
    // 50). In the moved list the row comes first, then one point, then the scatter.
    std::vector<PropCopy> before(a.begin(), a.begin() + 200), rowBefore(a.begin() + 200, a.end());
    const std::vector<PropCopy> b = inputs.copies(moved);
    ASSERT_EQ(b.size(), a.size() + 1);
    std::vector<PropCopy> after(b.end() - 200, b.end()), rowAfter(b.begin(), b.begin() + 21);
    // The placement index is expected to differ after the move, so it is set back before the
    // copies are compared whole.
    for (PropCopy& copy : after)
        copy.placement = 0;
    EXPECT_EQ(after, before);
    for (PropCopy& copy : rowAfter)
        copy.placement = 1;
    EXPECT_NE(rowAfter, rowBefore); // the row's generator is seeded by its index
    // The difference lies in the drawn scale and tints; where the copies stand is not drawn.
    for (std::size_t i = 0; i < rowAfter.size(); ++i)
        EXPECT_EQ(rowAfter[i].at, rowBefore[i].at);
}

TEST(MapPropsCopies, NaNFromTheCallerMakesNoNaNCopy) {
    LineRoad road, nanRoad(NAN);
    Inputs inputs;
    inputs.routes = {{"main", &road}, {"nan", &nanRoad}};
    // The world's scale is the floor; the points placed by hand are not scaled.
    inputs.world = [](MapProps::Point p) {
        // Changes just the measured point (1000, 0), so the scale becomes 0.001 / 1000, a
        // millionth, while other points stay where they are.
        return p.x == 1000 && p.y == 0 ? V2{1000 * 0.000001f, 0} : identity(p);
    };
    // At the floor a row's spacing shrinks with the world: 100 km apart is 0.1 road units.
    Placement row = Row().span(0, 0.001).every(100'000).side(MapProps::Side::both).offset(4);
    row.clear = 5;
    Placement bent = Row().offset(3).bend();
    bent.clear = 1;
    Placement point = placed(MapProps::Point{3, 4});
    point.clear = 2;
    Placement scatter = scattered(10, 3, {500, 500}, 40);
    scatter.clear = 1;
    const MapProps props{{row, bent, point, scatter, Row().route("nan").every(1)}};
    const std::vector<PropCopy> copies = inputs.copies(props);
    // The straight row covers 1 unit of road at 0.1 apart, 11 copies a side. The bent row still
    // makes 100, as its spacing doesn't follow the world's scale, and the row on the NaN road adds
    // none.
    EXPECT_EQ(copies.size(), 22u + 100 + 1 + 10);
    for (const PropCopy& copy : copies) {
        SCOPED_TRACE(copy.placement);
        for (const float x : {copy.at.x, copy.at.y, copy.yaw, copy.scale, copy.lift, copy.clear})
            EXPECT_FALSE(std::isnan(x));
        if (copy.bend) {
            EXPECT_FALSE(std::isnan(copy.bend->offset));
        }
    }
    // The floor: a millionth of a world unit per metre.
    EXPECT_EQ(copies.front().clear, 5 * 0.000001f);
}

// A world whose scale isn't a finite number, or is below the floor, is the caller's error, named.
// Taken as the floor, a row would make copies up to the limit, all but stacked, and leave none for
// the placements after.
TEST(MapPropsCopies, AWorldWithoutAFiniteScaleIsAnError) {
    LineRoad road;
    // The point after the row would be made in any world; the throw shows that the bad scale stops
    // the whole call, not just the placement that needs spacing.
    const MapProps props{{Row().every(1), placed(MapProps::Point{3, 4})}};
    const struct {
        V2 east, origin;
        const char* measure;
    } worlds[] = {
        {{NAN, NAN}, {0, 0}, "nan"},
        {{INFINITY, 0}, {0, 0}, "inf"},
        {{3e38f, 0}, {-3e38f, 0}, "inf"}, // finite ends too far apart for a float
    };
    for (const auto& w : worlds) {
        Inputs inputs;
        inputs.routes = {{"main", &road}};
        inputs.world = [&](MapProps::Point p) { return p.x == 1000 ? w.east : w.origin; };
        try {
            (void)inputs.copies(props);
            ADD_FAILURE() << "copies made in a world measuring " << w.measure;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()),
                      "the world's scale isn't a finite number: 1000 m along the map come to " +
                          std::string(w.measure) + " world units");
        }
    }
    const struct {
        V2 east;
        const char* measure;
    } small[] = {{{0, 0}, "0.0"}, {{1e-6f, 0}, "1e-06"}, {{0, -5e-4f}, "0.0005"}};
    // The message quotes the distance that 1000 m come to, not the scale. The last case measures
    // 5e-4, so 5e-7 per metre, half the floor; its negative y shows that a distance is taken, not
    // a coordinate.
    for (const auto& w : small) {
        Inputs inputs;
        inputs.routes = {{"main", &road}};
        inputs.world = [&](MapProps::Point p) { return p.x == 1000 ? w.east : V2{0, 0}; };
        try {
            (void)inputs.copies(props);
            ADD_FAILURE() << "copies made in a world measuring " << w.measure;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()),
                      "the world's scale is below a millionth of a world unit a metre: 1000 m along the map "
                      "come to " +
                          std::string(w.measure) + " world units");
        }
    }
}

// Zero heading looks towards -y, and the angle grows towards -x.
TEST(MapPropsCopies, Facing) {
    EXPECT_EQ(MapProps::facing({0, -1}), 0);
    EXPECT_EQ(MapProps::facing({-1, 0}), static_cast<float>(std::numbers::pi / 2));
}

TEST(MapPropsCopies, BentPoint) {
    LineRoad road;
    struct Case {
        Simd3<float> p;
        PropCopy::Bend bend;
        Simd3<float> expected;
        const char* why;
    };
    const PropExtent z{0, 10};
    // Scale 2 and lift 1 throughout; the road's height is a tenth of the distance.
    const Case cases[] = {
        {{1, 0.5f, 2}, {"main", 100, 1, 3}, {116, 13.6f, 5}, "right: z runs against travel"},
        {{1, 0.5f, 2}, {"main", 100, -1, 3}, {104, 12.4f, -5}, "left: z runs with travel, x away"},
        {{0, 0, 2}, {"main", 995, 1, 0}, {11, 2.1f, 0}, "past the end of the lap wraps"},
        {{0, 0, -3}, {"main", 2, -1, 0}, {996, 100.6f, 0}, "below the start wraps back"},
    };
    for (const Case& c : cases) {
        const Simd3<float> got = bentPoint(c.p, road, c.bend, z, 2, 1);
        EXPECT_EQ(got.x, c.expected.x) << c.why;
        // The height is built from tenths, which floats don't hold exactly, so it gets a tolerance
        // that x and z don't need.
        EXPECT_FLOAT_EQ(got.y, c.expected.y) << c.why;
        EXPECT_EQ(got.z, c.expected.z) << c.why;
    }
}

// The python model's test road and world (see prop_copies_model.py).
struct ModelRoad final : PropRoad {
    double lap;
    explicit ModelRoad(double length) : lap(length) {}
    double length() const override { return lap; }
    V2 point(double at) const override { return {static_cast<float>(at), static_cast<float>(at * 0.25)}; }
    // Not the tangent of the points: it turns by 0.01 radians per unit of distance, so copies
    // along a row get different headings and side vectors.
    V2 direction(double at) const override {
        const float a = static_cast<float>(at) * 0.01f;
        return {std::cos(a), std::sin(a)};
    }
    float height(double) const override { return 0; }
};

// Skewed, so the scale depends on the direction measured: 1000 m along x come to (1300, 400),
// about 1.36 units a metre, while along y it would be 1.3.
V2 modelWorld(MapProps::Point p) {
    return {static_cast<float>(p.x * 1.3 + 2), static_cast<float>(p.y * 1.3 + p.x * 0.4 - 1)};
}

// to_chars without a precision writes the shortest text that reads back as the same double, so the
// model starts from identical numbers.
std::string text(double x) {
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, x).ptr);
}

// The float's bit pattern as a whole number, so that nothing is lost to decimal rounding in either
// direction.
std::string bits(float x) {
    return std::to_string(std::bit_cast<std::uint32_t>(x));
}

// Palette i holds colours whose red is their index, so a copy's tints give back the indices drawn.
ModelVary paletteVary(std::optional<ModelVary::Range> scale, const std::vector<int>& sizes,
                      std::string& textOut) {
    ModelVary vary;
    vary.scale = scale;
    std::string sizeText;
    for (std::size_t m = 0; m < sizes.size(); ++m) {
        std::vector<ModelVary::Colour>& palette = vary.tint["paint-" + std::string(1, char('a' + m))];
        for (int i = 0; i < sizes[m]; ++i)
            palette.push_back({static_cast<float>(i), 0, 0});
        sizeText += (m ? "." : "") + std::to_string(sizes[m]);
    }
    // Gives smallest, largest and palette sizes, with dashes for absent parts: the range 0.5 to 2
    // and one palette of 3 become "1056964608,1073741824,3".
    textOut = (scale ? bits(scale->smallest) + "," + bits(scale->largest) : "-,-") + "," +
              (sizes.empty() ? "-" : sizeText);
    return vary;
}

// One copy is yaw/scale/x/y/picks, and spaces part the copies. The fourth slash is written even
// when there are no picks; the reader relies on it.
std::string line(const std::vector<PropCopy>& copies) {
    std::string out;
    for (const PropCopy& copy : copies) {
        std::string picks;
        for (const auto& [material, colour] : copy.tints)
            picks += (picks.empty() ? "" : ".") + std::to_string(static_cast<int>(colour.x));
        out += (out.empty() ? "" : " ") + bits(copy.yaw) + "/" + bits(copy.scale) + "/" + bits(copy.at.x) +
               "/" + bits(copy.at.y) + "/" + picks;
    }
    return out;
}

// Distance in representable floats, across zero too.
std::int64_t ulps(std::uint32_t a, std::uint32_t b) {
    // Raw bits of negative floats grow as the value falls, so they are turned into negative
    // counts. Both zeros become 0, and the smallest floats on either side of zero are 2 apart. The
    // 64-bit type keeps the difference from overflowing.
    const auto ordered = [](std::uint32_t u) {
        return u >> 31 ? -std::int64_t{u & 0x7FFFFFFF} : std::int64_t{u};
    };
    return std::abs(ordered(a) - ordered(b));
}

TEST(MapPropsCopies, DrawsHeadingsScalesAndPositionsMatchAFloat32Model) {
    ASSERT_TRUE(rovantest::hasProgram(rovantest::python));
    struct Vary {
        std::optional<ModelVary::Range> scale;
        std::vector<int> sizes;
    };
    // Covers no variation at all, a range with one palette, equal ends with several palettes, and
    // tints without a range where one palette is empty.
    const std::vector<std::optional<Vary>> varies = {
        std::nullopt,
        Vary{ModelVary::Range{0.5f, 2}, {3}},
        Vary{ModelVary::Range{1.25f, 1.25f}, {1, 2, 5}},
        Vary{std::nullopt, {64, 0}},
    };
    std::string input;
    std::vector<std::string> ours;
    for (std::size_t v = 0; v < varies.size(); ++v) {
        std::string varyText = "-";
        std::optional<ModelVary> vary;
        if (varies[v]) vary = paletteVary(varies[v]->scale, varies[v]->sizes, varyText);

        // Straight rows at several indices, sides, yaws and a wrap past the start line.
        const struct {
            std::int64_t index;
            double length, yaw, scale, from, to, every, offset;
            MapProps::Side side;
        } rows[] = {{0, 1234.5, 0, 1, 0, 1, 37, 2.5, MapProps::Side::right},
                    {3, 2000, 135.5, 0.75, 0.8, 0.3, 11.5, -7.25, MapProps::Side::both},
                    {7, 640.25, -3000, 3, 0.1, 0.9, 5, 1000, MapProps::Side::left}};
        for (const auto& r : rows) {
            ModelRoad road(r.length);
            MapProps props;
            // Filler points push the row to the wanted index, since that index seeds its draws.
            for (std::int64_t i = 0; i < r.index; ++i)
                props.props.push_back(placed(MapProps::Point{}));
            Placement row = Row().span(r.from, r.to).every(r.every).side(r.side).offset(r.offset);
            row.yaw = r.yaw;
            row.scale = r.scale;
            row.vary = vary;
            props.props.push_back(row);
            std::vector<PropCopy> copies =
                props.copies(modelWorld, {{"main", &road}}, nullptr, nullptr, 100'000);
            // Each filler point made one copy, so the index is also the number of copies to drop.
            copies.erase(copies.begin(), copies.begin() + r.index);
            ours.push_back(line(copies));
            // The order of the fields is what the model reads. The road's shape, the world mapping
            // and the scatters' road strip aren't sent, so a change to those here needs the same
            // change in the script.
            input += "row " + std::to_string(r.index) + " " + text(r.length) + " " + text(r.yaw) + " " +
                     text(r.scale) + " " + text(r.from) + " " + text(r.to) + " " + text(r.every) + " " +
                     std::string(toRaw(r.side)) + " " + text(r.offset) + " " + varyText + "\n";
        }

        // Scatters with and without a scale range (equal ends still draw), half of them on road.
        const struct {
            std::uint64_t seed;
            double x, y, radius, scale;
            std::int64_t count;
            std::optional<ModelVary::Range> range;
        } scatters[] = {{1, 0, 0, 50, 1, 300, std::nullopt},
                        {0xFFFFFFFFFFFFFFFFULL, -200.5, 310.25, 4000, 0.5, 500, ModelVary::Range{0.25f, 4}},
                        {2654435769ULL * 5 + 17, 1e5, -3e5, 0.75, 2, 200, ModelVary::Range{3, 3}}};
        for (const auto& s : scatters) {
            Placement scatter = placed(MapProps::Scatter{{s.x, s.y}, s.radius, s.count, s.seed, s.range});
            scatter.scale = s.scale;
            scatter.vary = vary;
            const MapProps props{{scatter}};
            const V2 c = modelWorld({s.x, s.y});
            const V2 east = modelWorld({1000, 0}), origin = modelWorld({0, 0});
            // The measured scale and radius are worked out in float, as the positions are. A point
            // near the strip's edge that one side refused and the other kept would put all later
            // draws out of step.
            const float f = PortableSimd::distance(east, origin) / 1000;
            const float r0 = static_cast<float>(s.radius) * f;
            // Road is a strip through the scatter's centre, three tenths of the radius to each
            // side.
            const auto onRoad = [&](V2 at) { return std::fabs(at.x - c.x) < r0 * 0.3f; };
            ours.push_back(line(props.copies(modelWorld, {}, onRoad, nullptr, 100'000)));
            input += "scatter " + std::to_string(s.seed) + " " + text(s.x) + " " + text(s.y) + " " +
                     text(s.radius) + " " + std::to_string(s.count) + " " + text(s.scale) + " " +
                     (s.range ? bits(s.range->smallest) + "," + bits(s.range->largest) : "-") + " " +
                     varyText + "\n";
        }
    }

    // All questions go to a single run of the model, which answers one line for each in the same
    // order.
    const auto model = rovantest::runWithInput(rovantest::python + " " + rovantest::sourceDir() +
                                                   "/tests/RovanCore/Models/prop_copies_model.py",
                                               input);
    ASSERT_TRUE(model) << "the model needs numpy (python3-numpy)";
    std::istringstream theirs(*model), asked(input);
    std::size_t copies = 0;
    std::int64_t worst = 0;
    for (const std::string& mine : ours) {
        std::string expected, question;
        std::getline(theirs, expected);
        std::getline(asked, question);
        SCOPED_TRACE(question);
        std::istringstream a(mine), b(expected);
        std::string x, y;
        std::size_t n = 0;
        while (a >> x) {
            ASSERT_TRUE(b >> y) << "the model made fewer copies";
            std::uint32_t p[4], q[4];
            char slash;
            std::istringstream px(x), qy(y);
            // Reading the fourth slash leaves the stream at the picks, so getline then takes them
            // whole, or an empty string if there are none.
            px >> p[0] >> slash >> p[1] >> slash >> p[2] >> slash >> p[3] >> slash;
            qy >> q[0] >> slash >> q[1] >> slash >> q[2] >> slash >> q[3] >> slash;
            std::string picksA, picksB;
            std::getline(px, picksA);
            std::getline(qy, picksB);
            // Headings, scales and picks have to agree exactly, and a mismatch ends the test,
            // since the copies after it would mostly repeat the same fault.
            ASSERT_EQ(p[0], q[0]) << "heading of copy " << n;
            ASSERT_EQ(p[1], q[1]) << "scale of copy " << n;
            ASSERT_EQ(picksA, picksB) << "tints of copy " << n;
            for (int k : {2, 3}) {
                worst = std::max(worst, ulps(p[k], q[k]));
                // Positions may differ by two representable floats, whatever their size.
                ASSERT_LE(ulps(p[k], q[k]), 2) << "position of copy " << n;
            }
            ++n;
        }
        EXPECT_FALSE(b >> y) << "the model made more copies";
        // Guards against a question for which both sides made nothing, which would otherwise pass.
        EXPECT_GT(n, 0u);
        copies += n;
    }
    // After the answers the model adds a closing line with the number of attempts it lost to road;
    // the 5 skips "lost ". Too small a number would mean the retries were hardly tested.
    std::string last;
    std::getline(theirs, last);
    ASSERT_TRUE(last.starts_with("lost ")) << last;
    EXPECT_GT(std::stoi(last.substr(5)), 100) << "the scatters must lose attempts on road";
    EXPECT_GT(copies, 3000u);
    // Stores the largest difference seen in the test's report, so drift within the tolerance can
    // be noticed.
    RecordProperty("worst_position_ulps", static_cast<int>(worst));
}

} // namespace
