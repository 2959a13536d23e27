/*
 * Checks how WorldPlan::make turns a route design, a request, a length and a scenery choice into
 * biome zones, a time of day, weather and a biome for each fork, and how a finished plan answers
 * queries by distance. Small helpers build the inputs and repeat the generator's first draw, so
 * the tests can predict the exact time a seed gives rather than just that it repeats. The last
 * test sends random cases, blends and weights to a Python model as JSON in one call and pairs the
 * answers with them by index. Random input comes from fixed seeds, so a failure comes back on the
 * next run.
 */
#include "RovanCore/Courses/CourseSegments.hpp"
#include "RovanCore/Courses/RouteDesign.hpp"
#include "RovanCore/Courses/WorldPlan.hpp"
#include "RovanCore/Support/SeededRNG.hpp"
#include "RovanJSON/JSONEmit.hpp"
#include "tests/Common/PythonJSON.hpp"
#include "tests/RovanCore/Courses/TestDesigns.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <set>

using namespace rovancore;

namespace {

using B = Biome;

// Sets the type and seed and leaves the rest of the request at its defaults, so a changed default
// in CourseRequest reaches every plan made in these tests.
CourseRequest requestOf(CourseType type, std::uint64_t seed) {
    CourseRequest request;
    request.type = type;
    request.seed = seed;
    return request;
}

SceneryChoice choiceOf(WorldChoice world, TimeChoice time = TimeChoice::automatic,
                       WeatherChoice weather = WeatherChoice::automatic) {
    return {world, time, weather};
}

// Takes the scenery choice before the forks, the other way round from WorldPlan::make, so that
// forks and lap can be left out. A lap of 0 is the value for a course whose zones don't follow a
// repeated lap.
WorldPlan plan(const RouteDesign& design, CourseType type, std::uint64_t seed, double total,
               const SceneryChoice& choice, std::span<const CourseFork> forks = {}, double lap = 0) {
    return WorldPlan::make(design, requestOf(type, seed), total, forks, choice, lap);
}

// Drops the zones' starts, for tests that care about the order of biomes and not about where the
// borders lie.
std::vector<B> zoneBiomes(const WorldPlan& p) {
    std::vector<B> out;
    for (const BiomeZone& zone : p.zones)
        out.push_back(zone.biome);
    return out;
}

// The first double a plan's generator draws, before any other draw.
double firstDraw(std::uint64_t seed) {
    // Repeats the seeding the plan is expected to use, so both must change together. The product
    // is taken in 64 bits and wraps on overflow. Seed 0 gives the generator 24301, and seed 1
    // gives 2654435761 + 24301 = 2654460062.
    SeededRNG rng(seed * 2654435761u + 24301);
    return rng.uniform(0, 1);
}

// Picks a time by weight from one draw in 0 to 1. With night 0.55, sunset 0.25 and day 0.2, a draw
// of 0.6 leaves 0.05 after night and -0.2 after sunset, so sunset is chosen. The table must hold
// at least one entry.
TimeOfDay fromTable(double r, std::initializer_list<std::pair<TimeOfDay, double>> table) {
    double total = 0;
    for (const auto& entry : table)
        total += entry.second;
    double left = r * total;
    for (const auto& [time, weight] : table) {
        left -= weight;
        // Strictly below zero, so a draw that lands exactly on a border goes to the next entry,
        // and a draw of 0 takes the first entry with a weight above zero.
        if (left < 0) return time;
    }
    // Reached when rounding leaves the rest at zero or above after the last weight. The last entry
    // then stands in, so a draw close to 1 still gets a time.
    return std::data(table)[table.size() - 1].first;
}

} // namespace

TEST(WorldPlan, EvenSplitEdgeCases) {
    const RouteDesign plain;
    const auto same = plan(plain, CourseType::hilly, 99, 30'000, choiceOf(WorldChoice::automatic));
    EXPECT_EQ(same, plan(plain, CourseType::hilly, 99, 30'000, choiceOf(WorldChoice::automatic)));
    EXPECT_EQ(same.hash(),
              plan(plain, CourseType::hilly, 99, 30'000, choiceOf(WorldChoice::automatic)).hash());
    EXPECT_EQ(same.seed, 99u);

    RouteDesign locked;
    // The lock wins over the rider's choice. Alpine isn't in it, so the plan is a single zone of
    // desert, the first biome of the lock.
    locked.lockedTo = {B::desert, B::city};
    const WorldPlan alpine = plan(locked, CourseType::hilly, 5, 20'000, choiceOf(WorldChoice::alpine));
    EXPECT_EQ(alpine.zones, (std::vector<BiomeZone>{{0, B::desert}}));

    for (std::uint64_t seed = 0; seed < 40; ++seed) {
        const WorldPlan crit = plan(plain, CourseType::crit, seed, 12'000, choiceOf(WorldChoice::automatic));
        EXPECT_EQ(crit.zones, (std::vector<BiomeZone>{{0, B::city}}));
        // The city zone is fixed for a criterium and takes no draw, so the first double goes
        // straight to the time. The weights lean to night and have no sunrise.
        const TimeOfDay expected = fromTable(
            firstDraw(seed), {{TimeOfDay::night, 0.55}, {TimeOfDay::sunset, 0.25}, {TimeOfDay::day, 0.2}});
        EXPECT_EQ(crit.time, expected) << seed;

        // No draw for the mountain's biomes: the time takes the generator's first double.
        const TimeOfDay ordinary = fromTable(firstDraw(seed), {{TimeOfDay::sunrise, 0.2},
                                                               {TimeOfDay::day, 0.3},
                                                               {TimeOfDay::sunset, 0.3},
                                                               {TimeOfDay::night, 0.2}});
        // 14,000 m is the last length without snow. One metre more adds a third zone, so the pair
        // of plans pins the comparison as "more than", not "at least". The time must stay the same
        // on both sides of the border.
        const WorldPlan low =
            plan(plain, CourseType::mountain, seed, 14'000, choiceOf(WorldChoice::automatic));
        EXPECT_EQ(zoneBiomes(low), (std::vector<B>{B::forest, B::alpine}));
        EXPECT_EQ(low.time, ordinary);
        const WorldPlan high =
            plan(plain, CourseType::mountain, seed, 14'001, choiceOf(WorldChoice::automatic));
        EXPECT_EQ(zoneBiomes(high), (std::vector<B>{B::forest, B::alpine, B::snow}));
        EXPECT_EQ(high.time, ordinary);

        // Two zones split 8,000 m evenly, so the second starts at 4,000. The size is asserted
        // first because the next lines index both zones.
        const WorldPlan shortFondo =
            plan(plain, CourseType::granFondo, seed, 8'000, choiceOf(WorldChoice::automatic));
        ASSERT_EQ(shortFondo.zones.size(), 2u);
        EXPECT_EQ(shortFondo.zones[0].start, 0);
        EXPECT_EQ(shortFondo.zones[1].start, 4'000);
        // On 50 km the number of zones depends on the seed, so either four or five is accepted.
        const WorldPlan longFondo =
            plan(plain, CourseType::granFondo, seed, 50'000, choiceOf(WorldChoice::automatic));
        EXPECT_TRUE(longFondo.zones.size() == 4 || longFondo.zones.size() == 5) << seed;
    }

    RouteDesign nights;
    // With a single time on the route there is nothing left to choose, so each time choice,
    // automatic included, must end at night.
    nights.routeTimes = {TimeOfDay::night};
    RouteDesign evenings;
    evenings.routeTimes = {TimeOfDay::day, TimeOfDay::sunset};
    std::set<TimeOfDay> seen;
    for (std::uint64_t seed = 0; seed < 40; ++seed) {
        for (const TimeChoice time : allTimeChoices)
            EXPECT_EQ(plan(nights, CourseType::flat, seed, 9'000, choiceOf(WorldChoice::coast, time)).time,
                      TimeOfDay::night);
        // Sunrise is asked for but the route has just day and sunset, so the request can't be met
        // and the draw decides between the two.
        const WorldPlan p =
            plan(evenings, CourseType::flat, seed, 9'000, choiceOf(WorldChoice::coast, TimeChoice::sunrise));
        // Both times weigh 0.3, 0.6 together. A draw of 0.4 gives 0.24 - 0.3 = -0.06 and so day; a
        // draw of 0.7 gives 0.42 - 0.3 = 0.12 and so sunset. Written as the weighted pick does it,
        // to round the same way.
        EXPECT_EQ(p.time, firstDraw(seed) * 0.6 - 0.3 < 0 ? TimeOfDay::day : TimeOfDay::sunset) << seed;
        seen.insert(p.time);
    }
    // Shows that the seeds reach both times, so the loop above has tested both outcomes.
    EXPECT_EQ(seen, (std::set<TimeOfDay>{TimeOfDay::day, TimeOfDay::sunset}));

    RouteDesign wet;
    wet.routeWeather = {Weather::clear, Weather::rain};
    RouteDesign dry;
    dry.routeWeather = {Weather::clear};
    // Rain is granted where the route lists it and gives way to the route's own weather where it
    // doesn't. The same choice goes to both designs, so the route's list is the only difference.
    const SceneryChoice rain = choiceOf(WorldChoice::coast, TimeChoice::automatic, WeatherChoice::rain);
    EXPECT_EQ(plan(wet, CourseType::flat, 3, 9'000, rain).weather, Weather::rain);
    EXPECT_EQ(plan(dry, CourseType::flat, 3, 9'000, rain).weather, Weather::clear);
}

TEST(WorldPlan, ForksOfAnEvenSplit) {
    const RouteDesign plain;
    CourseFork hills;
    // The ids 3 and 8 are neither positions nor neighbours, so a plan that keyed branchBiome by
    // index instead of by id would fail the lookups below.
    hills.id = 3;
    hills.start = 1'000;
    hills.mainLength = 400;
    hills.altTitle = "HILLS";
    CourseFork other = hills;
    other.id = 8;
    other.altTitle = "WOODS";
    const std::vector<CourseFork> forks{hills, other};
    EXPECT_EQ(
        plan(plain, CourseType::flat, 1, 9'000, choiceOf(WorldChoice::automatic), forks).branchBiome.size(),
        2u);
    // Coast chosen: no variation. The tour varies: hills go wooded, other roads leave the woods.
    const WorldPlan coast = plan(plain, CourseType::flat, 1, 9'000, choiceOf(WorldChoice::coast), forks);
    EXPECT_EQ(coast.branchBiome, (std::map<std::int64_t, B>{{3, B::coast}, {8, B::coast}}));
    RouteDesign villageLock;
    villageLock.lockedTo = {B::coast, B::village};
    for (std::uint64_t seed = 0; seed < 30; ++seed) {
        const WorldPlan tour = plan(plain, CourseType::flat, seed, 9'000, choiceOf(WorldChoice::tour), forks);
        // Both forks start at 1,000 m of a 9,000 m course, and the expected biomes are worked out
        // from the first zone, so the forks have to lie inside it.
        const B first = tour.zones.front().biome;
        const B hillBiome = first == B::coast || first == B::village || first == B::city ? B::forest : first;
        const B otherBiome =
            first == B::alpine || first == B::snow || first == B::forest ? B::village : first;
        EXPECT_EQ(tour.branchBiome.at(3), hillBiome);
        EXPECT_EQ(tour.branchBiome.at(8), otherBiome);
        // A lock that doesn't hold the varied biome keeps the zone's.
        const WorldPlan lockedTour =
            plan(villageLock, CourseType::flat, seed, 9'000, choiceOf(WorldChoice::tour), forks);
        // The lock holds coast and village but no forest, so the wooded variation for the hills
        // fork is dropped and the fork keeps the biome of the road it leaves.
        EXPECT_EQ(lockedTour.branchBiome.at(3), lockedTour.zones.front().biome);
    }
}

TEST(WorldPlan, WeightsDominantAndTexts) {
    WorldPlan p;
    p.zones = {{0, B::coast}, {1'000, B::forest}};
    // On the border itself the two neighbours share the weight equally. One half has an exact
    // float form, so plain equality works here.
    const BiomeWeights border = p.weights(1'000);
    EXPECT_EQ(border[toRaw(B::coast)], 0.5f);
    EXPECT_EQ(border[toRaw(B::forest)], 0.5f);
    // 650 and 1,350 lie 350 m either side of the border at 1,000, and both are already pure. The
    // blend must therefore be over by that distance.
    EXPECT_EQ(p.weights(650), onlyBiome(B::coast));
    EXPECT_EQ(p.weights(100), onlyBiome(B::coast));
    EXPECT_EQ(p.weights(1'350), onlyBiome(B::forest));
    // Places before the start, and NaN, fall back to the first zone instead of failing. A zone
    // includes its own start, so 999.9 is still coast and 1,000 is forest.
    EXPECT_EQ(p.dominant(-5), B::coast);
    EXPECT_EQ(p.dominant(std::numeric_limits<double>::quiet_NaN()), B::coast);
    EXPECT_EQ(p.dominant(999.9), B::coast);
    EXPECT_EQ(p.dominant(1'000), B::forest);
    EXPECT_EQ(smooth01(-1), 0);
    EXPECT_EQ(smooth01(0.5), 0.5);
    EXPECT_EQ(smooth01(2), 1);

    // A plan without zones still has to answer. Village is the fallback for both queries, while
    // the summary stays empty because there is no zone to name.
    const WorldPlan empty;
    EXPECT_EQ(empty.dominant(10), B::village);
    EXPECT_EQ(empty.weights(10), onlyBiome(B::village));
    EXPECT_EQ(empty.summary(), "");

    WorldPlan trip;
    // Two villages side by side are one word in the summary, but the second coast is named again
    // because it isn't next to the first. biomes() lists each biome once, in order of first
    // appearance, with the fork's mars after the zones' own.
    trip.zones = {{0, B::coast}, {100, B::village}, {200, B::village}, {300, B::coast}};
    trip.branchBiome = {{1, B::mars}};
    EXPECT_EQ(trip.summary(), "Coast \u2192 Countryside \u2192 Coast");
    EXPECT_EQ(trip.biomes(), (std::vector<B>{B::coast, B::village, B::mars}));
    EXPECT_TRUE(trip.hasWater());
    EXPECT_FALSE(trip.isMars());

    WorldPlan mars;
    mars.zones = {{0, B::mars}};
    // Rain on a plan made of mars must use the second form of the title, the one chosen by passing
    // true.
    mars.weather = Weather::rain;
    EXPECT_TRUE(mars.isMars());
    EXPECT_FALSE(mars.hasWater());
    EXPECT_EQ(mars.weatherTitle(), title(Weather::rain, true));

    for (const CourseType type : allCourseTypes)
        EXPECT_EQ(isLoop(type), type != CourseType::mountain && type != CourseType::timeTrial) << toRaw(type);
}

TEST(WorldPlan, RegionsAndOddLengths) {
    // Coast in the west of the unit square, desert in the east; 1000 m a unit.
    RouteDesign design = rovantest::forked("regions");
    // A region of radius 0 weighs nothing away from its centre.
    design.regions = {{"west", B::coast, {0, 500}, 400},
                      {"east", B::desert, {1000, 500}, 400},
                      {"dot", B::snow, {500, 500}, 0}};
    design.dataSize = 1'000;
    design.followRegions = true;
    design.splits[0].alt = {{0.4, -0.2}, {0.6, -0.2}};
    CourseFork fork;
    fork.id = 0;
    fork.start = 1'000;
    fork.mainLength = 400;
    // The fork's ends as shares of the 10,000 m lap: 1,000 / 10,000 = 0.1 and (1,000 + 400) /
    // 10,000 = 0.14. They must stay in step with start and mainLength.
    fork.u0 = 0.1;
    fork.u1 = 0.14;
    const std::vector<CourseFork> forks{fork};

    const WorldPlan two =
        plan(design, CourseType::hilly, 4, 20'000, choiceOf(WorldChoice::snow), forks, 10'000);
    ASSERT_GE(two.zones.size(), 2u);
    EXPECT_EQ(two.zones[0].start, 0);
    // Starts must rise strictly and neighbours must differ, so runs of one biome have to be
    // merged, also where one lap meets the next.
    for (std::size_t i = 1; i < two.zones.size(); ++i) {
        EXPECT_GT(two.zones[i].start, two.zones[i - 1].start);
        EXPECT_NE(two.zones[i].biome, two.zones[i - 1].biome);
    }
    // Two laps of the same zones: the second lap's borders lie 10 km after the first's.
    const WorldPlan one =
        plan(design, CourseType::hilly, 4, 10'000, choiceOf(WorldChoice::snow), forks, 10'000);
    EXPECT_GT(two.zones.size(), one.zones.size());
    // The fork's biome comes from the regions around its own line, not from the zone of the main
    // road. The same field is built here by hand from the design and asked directly.
    EXPECT_EQ(
        two.branchBiome.at(0),
        RegionField({design.regions, design.dataLo, design.dataSize}).branchBiome(design.splits[0].alt));
    // The region biomes replace the world choice.
    for (const BiomeZone& zone : two.zones)
        EXPECT_TRUE(zone.biome == B::coast || zone.biome == B::desert);

    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A lap that is zero, negative, infinite or NaN can't be repeated along the course, so the
    // plan must shrink to one zone at 0 and must not loop or divide by it.
    for (const double lap : {0.0, -5.0, inf, nan}) {
        const WorldPlan odd =
            plan(design, CourseType::hilly, 4, 20'000, choiceOf(WorldChoice::snow), forks, lap);
        ASSERT_EQ(odd.zones.size(), 1u) << lap;
        EXPECT_EQ(odd.zones[0].start, 0) << lap;
    }
    // An unusable total has to end the same way on both paths, the one that follows regions and
    // the even split of a tour.
    for (const double total : {nan, inf}) {
        const WorldPlan regions =
            plan(design, CourseType::hilly, 4, total, choiceOf(WorldChoice::snow), forks, 10'000);
        EXPECT_EQ(regions.zones.size(), 1u) << total;
        EXPECT_EQ(regions.zones[0].start, 0) << total;
        const WorldPlan tour =
            plan(RouteDesign(), CourseType::granFondo, 4, total, choiceOf(WorldChoice::tour));
        EXPECT_EQ(tour.zones.size(), 1u) << total;
        EXPECT_EQ(tour.zones[0].start, 0) << total;
    }
}

TEST(WorldPlan, MatchesAnIndependentModel) {
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "no /usr/bin/python3";
    // The empty lists stand twice so that unrestricted designs come up more often: two in five for
    // locks and times, two in four for weather.
    const std::vector<std::vector<B>> locks{
        {}, {}, {B::desert, B::city}, {B::forest}, {B::coast, B::village, B::forest}};
    const std::vector<std::vector<TimeOfDay>> times{{},
                                                    {},
                                                    {TimeOfDay::night},
                                                    {TimeOfDay::day, TimeOfDay::sunset},
                                                    {TimeOfDay::sunrise, TimeOfDay::night}};
    const std::vector<std::vector<Weather>> weathers{
        {}, {}, {Weather::clear}, {Weather::clear, Weather::rain}};
    // Keeps the native inputs of one plan beside its JSON form, so the plan can be made after the
    // model has answered.
    struct Case {
        RouteDesign design;
        CourseRequest request;
        double total;
        SceneryChoice choice;
        std::vector<CourseFork> forks;
    };
    std::vector<Case> cases;
    std::vector<JSONValue> input;
    SeededRNG rng(169);
    for (std::uint64_t seed = 0; seed < 1'000; ++seed)
        for (const CourseType type : allCourseTypes)
            for (const WorldChoice world : allWorldChoices) {
                Case c;
                c.request = requestOf(type, seed * 7919 + 13);
                c.design.lockedTo = locks[rng.index(locks.size())];
                c.design.routeTimes = times[rng.index(times.size())];
                c.design.routeWeather = weathers[rng.index(weathers.size())];
                // Half the lengths are whole metres and half have fractions, so both round and
                // uneven zone borders are compared.
                c.total =
                    rng.index(2) ? static_cast<double>(rng.inRange(2'000, 80'000)) : rng.uniform(500, 90'000);
                c.choice = {world, allTimeChoices[rng.index(allTimeChoices.size())],
                            allWeatherChoices[rng.index(allWeatherChoices.size())]};
                for (std::int64_t id = 0; id < 3; ++id) {
                    CourseFork fork;
                    // Gives ids 1, 6 and 11, again so that an id can't pass for a position.
                    fork.id = id * 5 + 1;
                    fork.start = rng.uniform(0, c.total);
                    fork.mainLength = rng.uniform(100, 3'000);
                    fork.altTitle = rng.index(2) ? "HILLS" : "RIVER";
                    c.forks.push_back(fork);
                }
                std::vector<JSONValue> lock, routeTimes, routeWeather, forks;
                for (const B b : c.design.lockedTo)
                    lock.emplace_back(toRaw(b));
                for (const TimeOfDay t : c.design.routeTimes)
                    routeTimes.emplace_back(toRaw(t));
                for (const Weather w : c.design.routeWeather)
                    routeWeather.emplace_back(toRaw(w));
                for (const CourseFork& fork : c.forks)
                    forks.push_back(
                        JSONValue::makeArray({JSONValue(fork.id), JSONValue(fork.start),
                                              JSONValue(fork.mainLength), JSONValue(fork.altTitle)}));
                // The model reads these by position, so the order is part of the contract with the
                // script: seed, type, world, time, weather, total, lock, times, weathers, forks.
                input.push_back(JSONValue::makeArray(
                    {JSONValue(c.request.seed), JSONValue(toRaw(type)), JSONValue(toRaw(world)),
                     JSONValue(toRaw(c.choice.time)), JSONValue(toRaw(c.choice.weather)), JSONValue(c.total),
                     JSONValue::makeArray(std::move(lock)), JSONValue::makeArray(std::move(routeTimes)),
                     JSONValue::makeArray(std::move(routeWeather)), JSONValue::makeArray(std::move(forks))}));
                // Pushed in the same pass as its JSON, which keeps cases[i] and the model's answer
                // i about the same plan. Moved last because the lines above still read it.
                cases.push_back(std::move(c));
            }

    // Random regions and places for the blends, and zone lists for the weights.
    std::vector<JSONValue> fields;
    std::vector<std::pair<RegionField, JSONPoint>> blends;
    std::vector<std::pair<WorldPlan, double>> weighings;
    for (int k = 0; k < 1'000; ++k) {
        RegionField field;
        std::vector<JSONValue> regions;
        // From none to five regions, so the field without regions is covered too.
        const std::size_t count = rng.index(6);
        for (std::size_t r = 0; r < count; ++r) {
            const MapRegion region{"r",
                                   allBiomes[rng.index(biomeCount)],
                                   {rng.uniform(-2'000, 2'000), rng.uniform(-2'000, 2'000)},
                                   rng.uniform(10, 1'500)};
            field.regions.push_back(region);
            regions.push_back(
                JSONValue::makeArray({JSONValue(region.centre.x), JSONValue(region.centre.y),
                                      JSONValue(region.radius), JSONValue(toRaw(region.biome))}));
        }
        const JSONPoint place{rng.uniform(-3'000, 3'000), rng.uniform(-3'000, 3'000)};
        WorldPlan p;
        std::vector<JSONValue> zones;
        double start = 0;
        // Up to four zones, at times none, and neighbours may share a biome. After the loop start
        // lies past the last zone's start, and the place asked for reaches 500 m beyond either
        // end.
        for (std::size_t z = rng.index(5); z > 0; --z) {
            p.zones.push_back({start, allBiomes[rng.index(biomeCount)]});
            zones.push_back(JSONValue::makeArray({JSONValue(start), JSONValue(toRaw(p.zones.back().biome))}));
            start += rng.uniform(100, 3'000);
        }
        const double at = rng.uniform(-500, start + 500);
        fields.push_back(JSONValue::makeObject({{"regions", JSONValue::makeArray(std::move(regions))},
                                                {"place", JSONValue::pt(place)},
                                                {"zones", JSONValue::makeArray(std::move(zones))},
                                                {"at", JSONValue(at)}}));
        blends.emplace_back(std::move(field), place);
        weighings.emplace_back(std::move(p), at);
    }

    const auto output =
        rovantest::pythonJSON("tests/RovanCore/Courses/WorldPlanModel.py",
                              JSONValue::makeObject({{"plans", JSONValue::makeArray(std::move(input))},
                                                     {"fields", JSONValue::makeArray(std::move(fields))}}));
    ASSERT_TRUE(output) << "the model needs numpy (python3-numpy)";
    const auto plans = output->find("plans")->elements();
    ASSERT_EQ(plans.size(), cases.size());
    // Ten reported mismatches are enough to see a pattern. A rule that differs would otherwise
    // print a line for thousands of cases.
    int mismatches = 0;
    for (std::size_t i = 0; i < cases.size() && mismatches < 10; ++i) {
        const Case& c = cases[i];
        const WorldPlan got = WorldPlan::make(c.design, c.request, c.total, c.forks, c.choice, 0);
        const auto want = plans[i].elements();
        std::vector<BiomeZone> zones;
        const auto zoneList = want[0].elements();
        // The model returns start and biome in turn in one flat list, so the loop steps by two.
        // The bound on z + 1 keeps it from reading past an unpaired last item. The starts are then
        // compared exactly, without a tolerance.
        for (std::size_t z = 0; z + 1 < zoneList.size(); z += 2)
            zones.push_back({zoneList[z].asDouble(), *biomeFromRaw(*zoneList[z + 1].exactInt64())});
        std::map<std::int64_t, B> branches;
        const auto branchList = want[1].elements();
        for (std::size_t b = 0; b + 1 < branchList.size(); b += 2)
            branches[*branchList[b].exactInt64()] = *biomeFromRaw(*branchList[b + 1].exactInt64());
        const bool same = got.zones == zones && got.branchBiome == branches &&
                          toRaw(got.time) == want[2].asString() && toRaw(got.weather) == want[3].asString();
        if (!same) {
            ++mismatches;
            ADD_FAILURE() << "case " << i << ": " << JSONEmit::orderedCompact(plans[i]);
        }
    }

    const auto lanes = output->find("fields")->elements();
    ASSERT_EQ(lanes.size(), blends.size());
    // Compares floats by their bits, so a difference in the last place, or between 0 and -0,
    // counts as a mismatch and a matching NaN doesn't.
    const auto bitsOf = [](const BiomeWeights& weights) {
        std::vector<std::uint64_t> out;
        for (const float lane : weights)
            out.push_back(std::bit_cast<std::uint32_t>(lane));
        return out;
    };
    const auto wanted = [](const JSONValue& list) {
        std::vector<std::uint64_t> out;
        for (const JSONValue& lane : list.elements())
            out.push_back(*lane.exactUInt64());
        return out;
    };
    for (std::size_t i = 0; i < blends.size(); ++i) {
        EXPECT_EQ(bitsOf(blends[i].first.biome(blends[i].second)), wanted(lanes[i].elements()[0]))
            << "blend " << i;
        EXPECT_EQ(bitsOf(weighings[i].first.weights(weighings[i].second)), wanted(lanes[i].elements()[1]))
            << "weights " << i;
    }
}
