/*
 * Pins the limits that sort riders into power categories and age bands, and the exact text values
 * both are stored as. Power tests go from watts and weight to a category, then check when a rider
 * has outgrown it and how much head start it gets in a chase. Age tests cover the band edges and
 * years at the ends of the integer range. The last test sends text and JSON both ways, so a
 * changed spelling fails here.
 */
#include "RovanCore/Multiplayer/RiderCategory.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace rovancore;
using Cat = RiderCategory;

TEST(RiderCategory, CategoryFromThresholdPower) {
    struct Case {
        double ftp, weight;
        Cat category;
        const char* why;
    };
    // Lower limits are inclusive: 160 / 50 = 3.2 is already b, while 199.9 / 50 = 3.998 stays
    // below a. NaN compares false with every limit, so it must end in the lowest category.
    const Case cases[] = {
        {200, 50, Cat::a, "4.0 W/kg"},
        {199.9, 50, Cat::b, "just under 4"},
        {160, 50, Cat::b, "3.2"},
        {3.19, 1, Cat::c, "a weight of 1 makes ftp the W/kg"},
        {2.5, 0, Cat::c, "a weight of 0 too"},
        {2.49, 1, Cat::d, "below 2.5"},
        {NAN, 70, Cat::d, "not a number"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(riderCategoryOf(c.ftp, c.weight), c.category) << c.why;
}

TEST(RiderCategory, LimitsLadderAndChase) {
    // The arguments are checked against limit20 and limit5, then divided by weight. For c both
    // values sit exactly on their limits, 3.36 and 3.84, which is still inside.
    EXPECT_FALSE(isOutOf(Cat::c, 3.36, 3.84, 1)) << "strictly greater is needed";
    // Passing one of the two limits is enough: here only the second value is over, and in the next
    // check only the first, 4.21 W/kg.
    EXPECT_TRUE(isOutOf(Cat::d, 0, 3.01, 1));
    EXPECT_TRUE(isOutOf(Cat::b, 4.21 * 70, 0, 70));
    // Without a weight nobody is out of a category, whereas riderCategoryOf treats 0 as 1.
    for (const Cat category : allRiderCategories)
        EXPECT_FALSE(isOutOf(category, 1000, 1000, 0)) << toRaw(category);
    // The top category has no ceiling, so no power is too much for it.
    EXPECT_FALSE(isOutOf(Cat::a, 1000, 1000, 70));

    EXPECT_TRUE(Cat::d < Cat::c && Cat::c < Cat::b && Cat::b < Cat::a);
    EXPECT_EQ(rank(Cat::a), 3);
    EXPECT_EQ(up(Cat::d), Cat::c);
    EXPECT_FALSE(up(Cat::a));
    EXPECT_FALSE(ceiling(Cat::a));
    EXPECT_EQ(ceiling(Cat::b), 4.0);
    EXPECT_EQ(limit20(Cat::d), 2.625);
    EXPECT_EQ(limit5(Cat::c), 3.84);
    EXPECT_EQ(raceable(Cat::d), (std::vector<Cat>{Cat::d, Cat::c, Cat::b, Cat::a}));
    EXPECT_EQ(raceable(Cat::b), (std::vector<Cat>{Cat::b, Cat::a}));
    EXPECT_EQ(raceable(Cat::a), (std::vector<Cat>{Cat::a}));

    struct Chase {
        Cat category;
        double seconds;
    };
    // The expected seconds equal 0, 9, 18 and 28 times 12.5, with 112.5 rounded up to 113.
    for (const auto& c : {Chase{Cat::a, 0}, {Cat::b, 113}, {Cat::c, 225}, {Cat::d, 350}})
        EXPECT_EQ(chaseHeadStart(c.category, 12.5), c.seconds) << toRaw(c.category);
}

TEST(RiderCategory, AgeBands) {
    struct Case {
        std::int64_t age;
        AgeBand band;
    };
    for (const auto& c : {Case{-3, AgeBand::under30},
                          {29, AgeBand::under30},
                          {30, AgeBand::thirties},
                          {69, AgeBand::sixties},
                          {70, AgeBand::over70},
                          {120, AgeBand::over70}})
        EXPECT_EQ(ageBandOf(c.age), c.band) << c.age;
    EXPECT_EQ(ageBandOf(1990, 2020), AgeBand::thirties);
    EXPECT_EQ(racingAge(1990, 2020), 30);
    // Years far apart hold at the limits instead of overflowing.
    const auto big = std::numeric_limits<std::int64_t>::max(),
               small = std::numeric_limits<std::int64_t>::min();
    // The true difference doesn't fit in 64 bits, so it is held at the maximum; the reverse order
    // goes to the other end and lands in the youngest band.
    EXPECT_EQ(racingAge(small, big), big);
    EXPECT_EQ(ageBandOf(big, small), AgeBand::under30);

    // The title has an en dash and the raw value a plain hyphen, so the two can't be swapped.
    EXPECT_EQ(title(AgeBand::forties), "40\u201349");
    EXPECT_EQ(toRaw(AgeBand::forties), "40-49");
    EXPECT_EQ(title(AgeBand::over70), "70+");
    EXPECT_EQ(title(AgeBand::under30), "U30");
    EXPECT_TRUE(AgeBand::under30 < AgeBand::over70);
}

TEST(RiderCategory, TextValuesAreExact) {
    EXPECT_EQ(riderCategoryFromRaw("A"), Cat::a);
    EXPECT_EQ(riderGenderFromRaw("F"), RiderGender::woman);
    EXPECT_EQ(riderGenderFromRaw("M"), RiderGender::man);
    EXPECT_EQ(ageBandFromRaw("70+"), AgeBand::over70);
    EXPECT_FALSE(riderGenderFromRaw("f"));
    EXPECT_FALSE(riderCategoryFromRaw("a"));
    EXPECT_FALSE(riderCategoryFromRaw("E"));
    EXPECT_FALSE(ageBandFromRaw("40–49")) << "the title's en dash is no text value";
    EXPECT_FALSE(ageBandFromRaw("u30"));
    EXPECT_EQ(title(RiderGender::woman), "Woman");
    for (const Cat category : allRiderCategories)
        EXPECT_EQ(riderCategoryFromRaw(toRaw(category)), category);
    for (const AgeBand band : allAgeBands)
        EXPECT_EQ(ageBandFromJSON(toJSON(band)), band);

    EXPECT_EQ(toJSON(RiderGender::man).canonicalString(), "\"M\"");
    EXPECT_EQ(riderCategoryFromJSON(JSONValue::parse("\"C\"")), Cat::c);
    for (const char* bad : {"\"c\"", "3", "null", "\"AB\""})
        EXPECT_THROW(riderCategoryFromJSON(JSONValue::parse(bad), "category"), MapDecodeError) << bad;
    EXPECT_THROW(riderGenderFromJSON(JSONValue::parse("\"X\"")), MapDecodeError);
}
