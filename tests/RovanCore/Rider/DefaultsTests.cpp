// Stored-property defaults of Rider's types, as the types are made with no
// arguments. Each type keeps its defaults in its own default member initialisers.
#include "RovanCore/Courses/CourseRequest.hpp"
#include "RovanCore/Courses/Scenery.hpp"
#include "RovanCore/Courses/SoloModes.hpp"
#include "RovanCore/Rider/AppSettings.hpp"
#include "RovanCore/Rider/BotProfile.hpp"
#include "RovanCore/Rider/IntervalScore.hpp"
#include "RovanCore/Rider/Levels.hpp"
#include "RovanCore/Rider/RideSetup.hpp"
#include "RovanCore/Rider/RiderProfile.hpp"
#include "RovanCore/Rider/TrainingRide.hpp"

#include <gtest/gtest.h>

using namespace rovancore;

TEST(Defaults, RiderProfile) {
    // A const object made without arguments needs either an initialiser for its built-in members
    // or a constructor written by hand. Dropping the default of a number here can therefore stop
    // the test from compiling.
    const RiderProfile profile;
    EXPECT_EQ(profile.name, "");
    EXPECT_EQ(profile.ftp, 250);     // W
    EXPECT_EQ(profile.weightKg, 78); // kg
    EXPECT_EQ(profile.maxHR, 185);   // beats a minute
    // Birth year and gender start out unset, which keeps "not given" apart from any real value.
    EXPECT_EQ(profile.birthYear, std::nullopt);
    EXPECT_EQ(profile.gender, std::nullopt);
}

TEST(Defaults, AppSettings) {
    const AppSettings settings;
    EXPECT_EQ(settings.units, Units::metric);
    // Spoken voice starts off although its volume is already 0.9, so turning it on needs no second
    // setting.
    EXPECT_FALSE(settings.voiceEnabled);
    EXPECT_EQ(settings.voiceVolume, 0.9);
    EXPECT_TRUE(settings.aiBanter);
    EXPECT_EQ(settings.chat, ChatFrequency::normal);
    EXPECT_EQ(settings.biasStep, 0.02);
    EXPECT_TRUE(settings.autoPause);
    // The demo bike is off, yet its power and its following of targets have values ready for when
    // it is switched on.
    EXPECT_FALSE(settings.demoBike);
    EXPECT_EQ(settings.demoPower, 180); // W
    EXPECT_TRUE(settings.demoFollowsTargets);
    EXPECT_TRUE(settings.soundtrack);
    EXPECT_EQ(settings.musicVolume, 0.55);
    EXPECT_TRUE(settings.tempoFollowsCadence);
    // The Strava upload starts off, while the intervals and TrainingPeaks uploads further down
    // start on. The three defaults are separate, so none can be worked out from another.
    EXPECT_FALSE(settings.stravaAutoUpload);
    EXPECT_TRUE(settings.saveRideShots);
    EXPECT_EQ(settings.music, MusicSource::soundtrack);
    // Compared with what the function returns and not with a fixed level, so a new recommendation
    // needs no edit here.
    EXPECT_EQ(settings.graphics, graphicsQuality::recommended());
    EXPECT_TRUE(settings.graphicsAutomatic);
    EXPECT_TRUE(settings.dayCycle);
    EXPECT_TRUE(settings.mapKit);
    EXPECT_TRUE(settings.healthAutoSave);
    EXPECT_TRUE(settings.intervalsAutoUpload);
    EXPECT_TRUE(settings.trainingPeaksAutoUpload);
}

TEST(Defaults, RideSetup) {
    const RideSetup setup;
    CourseRequest request;
    request.solo = SoloPlan{}; // a request at its defaults carrying a plan at its defaults
    EXPECT_EQ(setup.request, request);
    std::vector<std::string> roster;
    for (const auto& bot : BotProfile::roster())
        roster.push_back(bot.id);
    // All riders in the roster are opponents by default, in roster order, as comparing vectors
    // also compares order. The list is built from the roster, so a new rider needs no change here.
    EXPECT_EQ(setup.opponentIDs, roster);
    EXPECT_EQ(setup.difficulty, Difficulty::matched);
    EXPECT_EQ(setup.scenery,
              (SceneryChoice{WorldChoice::automatic, TimeChoice::automatic, WeatherChoice::automatic}));
}

TEST(Defaults, RideRewards) {
    const RideRewards rewards;
    // Levels start at 1, not 0, and both are equal, so untouched rewards show no rise in level.
    EXPECT_EQ(rewards.levelBefore, 1);
    EXPECT_EQ(rewards.levelAfter, 1);
    EXPECT_TRUE(rewards.lines.empty());
    EXPECT_TRUE(rewards.badges.empty());
    EXPECT_TRUE(rewards.unlocked.empty());
    EXPECT_FALSE(rewards.challengeDone);
    EXPECT_FALSE(rewards.courseRecord);
}

TEST(Defaults, IntervalScore) {
    const IntervalScore score;
    // The eight fields in this list must share one type, as a braced list in a loop cannot mix
    // types. Unset differs from zero: an average power of 0 would be a measured value.
    for (const auto& real : {score.avgCadence, score.avgHR, score.avgPower, score.cadenceOn, score.endedAt,
                             score.peakPower, score.seconds, score.target})
        EXPECT_EQ(real, std::nullopt);
    EXPECT_EQ(score.cadenceTarget, std::nullopt);
    EXPECT_EQ(score.free, std::nullopt);
    EXPECT_EQ(score.label, std::nullopt);
}

TEST(Defaults, BotProfile) {
    const BotProfile profile;
    // These are the values a profile has before anything sets them. Roster riders replace several:
    // the first has the voice "shimmer" and the speed 1.05 in place of "alloy" and 1.
    EXPECT_EQ(profile.elevenVoice, "George");
    EXPECT_EQ(profile.kokoroSpeed, 1);
    EXPECT_EQ(profile.kokoroVoice, "af_heart");
    EXPECT_EQ(profile.openAIVoice, "alloy");
    EXPECT_EQ(profile.pattern, JerseyPattern::solid());
    EXPECT_TRUE(profile.attach.empty());
    EXPECT_TRUE(profile.lines.empty());
    EXPECT_EQ(profile.openAIStyle, "");
    EXPECT_EQ(profile.hides, std::nullopt);
    EXPECT_EQ(profile.jerseyTexture, std::nullopt);
    EXPECT_EQ(profile.jerseyTint, std::nullopt);
    EXPECT_EQ(profile.kit, std::nullopt);
    EXPECT_EQ(profile.leadsOut, std::nullopt);
    EXPECT_EQ(profile.team, std::nullopt);
}

TEST(Defaults, TrainingRideAndLoad) {
    const TrainingRide ride;
    // A ride starts without an id, course or workout, while its distance and minutes are plain
    // numbers starting at 0.
    EXPECT_EQ(ride.courseKey, std::nullopt);
    EXPECT_EQ(ride.id, std::nullopt);
    EXPECT_EQ(ride.workoutID, std::nullopt);
    EXPECT_FALSE(ride.heartBased);
    EXPECT_FALSE(ride.isRace);
    EXPECT_EQ(ride.distance, 0);
    EXPECT_EQ(ride.minutes, 0);
    // With no rides behind it, a load reads as zero in all three numbers and not as missing.
    const TrainingLoad load;
    EXPECT_EQ(load.fatigue, 0);
    EXPECT_EQ(load.fitness, 0);
    EXPECT_EQ(load.week, 0);
}
