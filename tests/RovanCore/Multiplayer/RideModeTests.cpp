/*
 * Checks the ride modes' fixed raw numbers, their exact wire names and the rules that differ
 * between modes, such as drafting or points. Looking up an unknown number or name gives nothing,
 * while reading a bad mode from JSON throws.
 */
#include "RovanCore/Multiplayer/RideMode.hpp"

#include <gtest/gtest.h>

using namespace rovancore;

TEST(RideMode, RawNumbersWireNamesAndFlags) {
    for (std::size_t i = 0; i < allRideModes.size(); ++i) {
        const RideMode mode = allRideModes[i];
        // The list must be in raw order without gaps, since the index itself is compared with the
        // raw value.
        EXPECT_EQ(toRaw(mode), i);
        EXPECT_EQ(rideModeFromRaw(static_cast<std::uint8_t>(i)), mode);
        EXPECT_EQ(rideModeFromWireName(wireName(mode)), mode);
        EXPECT_EQ(title(mode), wireName(mode)) << "English titles are the wire names";
    }
    EXPECT_EQ(rideModeFromRaw(10), RideMode::ghost);
    EXPECT_FALSE(rideModeFromRaw(11));
    EXPECT_FALSE(rideModeFromRaw(255));

    EXPECT_EQ(rideModeFromWireName("Elimination"), RideMode::elimination);
    // Names must match to the letter, with no folding of case or trimming of spaces.
    for (const char* text : {"free ride", "Free ride ", "Elimination race", "", "Scratch"})
        EXPECT_FALSE(rideModeFromWireName(text)) << '"' << text << '"';

    EXPECT_FALSE(isRace(RideMode::ghost)) << "its title calls it a race, but it is not one";
    EXPECT_TRUE(isRace(RideMode::chase));
    int races = 0;
    for (const RideMode mode : allRideModes)
        races += isRace(mode);
    EXPECT_EQ(races, 7);
    for (const RideMode together : {RideMode::freeRide, RideMode::groupRide, RideMode::groupWorkout})
        EXPECT_EQ(drafting(together), together != RideMode::groupWorkout) << wireName(together);
    EXPECT_FALSE(drafting(RideMode::timeTrial));
    EXPECT_TRUE(scoresPoints(RideMode::crit));
    EXPECT_FALSE(scoresPoints(RideMode::scratch));
    EXPECT_TRUE(powerUps(RideMode::groupRide));
    EXPECT_FALSE(powerUps(RideMode::groupWorkout));
    EXPECT_EQ(symbol(RideMode::hillClimb), "mountain.2.fill");
    EXPECT_EQ(blurb(RideMode::crit), "Short laps, prime sprints, elbows out.");
}

TEST(RideMode, JSONIsTheRawNumber) {
    EXPECT_EQ(toJSON(RideMode::crit).canonicalString(), "8");
    EXPECT_EQ(rideModeFromJSON(JSONValue::parse("10")), RideMode::ghost);
    // Cut to a byte before the range check, 256 would become 0, which is a real mode. A mode's
    // name is refused as well, even in its right spelling.
    for (const char* bad : {"12", "-1", "256", "3.5", "\"Crit\"", "null"})
        EXPECT_THROW(rideModeFromJSON(JSONValue::parse(bad), "mode"), MapDecodeError) << bad;
}
