// Stored-property defaults of Bots's types, as the types are made with no
// arguments. Each type keeps its defaults in its own default member initialisers.
#include "RovanCore/Bots/BotBrain.hpp"
#include "RovanCore/Bots/BotFleet.hpp"
#include "RovanCore/Bots/BotRecord.hpp"
#include "RovanCore/Bots/BotRoster.hpp"
#include "RovanCore/Bots/BotStatus.hpp"
#include "RovanCore/Bots/FieldFill.hpp"
#include "RovanCore/Bots/FieldRider.hpp"
#include "RovanCore/Bots/NetBotEngine.hpp"
#include "RovanCore/Bots/RaceBrain.hpp"
#include "RovanCore/Bots/RacePlan.hpp"
#include "RovanCore/Bots/RaceRead.hpp"
#include "RovanCore/Bots/RaceSim.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Multiplayer/BunchLayout.hpp"
#include "RovanCore/Multiplayer/LapRider.hpp"
#include "RovanCore/Multiplayer/ScriptedTrace.hpp"

#include "tests/Common/TempDir.hpp"
#include "tests/RovanCore/Maps/FixturePacks.hpp"

#include <gtest/gtest.h>

using namespace rovancore;

TEST(Defaults, FleetSettings) {
    // Has to come before the settings are made, so that the default map list and the library's own
    // list below are read from the same loaded maps.
    rovantest::loadFixturePacks(); // the multiplayer maps
    const FleetSettings fleet;
    EXPECT_EQ(fleet.count, 24);
    EXPECT_EQ(fleet.maps, MapLibrary::multiplayerIDs());
    // The keys are the raw texts of the seven bot styles, hyphens included, so a change to a raw
    // text has to be carried over to this map.
    EXPECT_EQ(fleet.mix, (std::map<std::string, double>{{"climber", 2},
                                                        {"sprinter", 2},
                                                        {"rouleur", 2},
                                                        {"puncheur", 2},
                                                        {"time-trialist", 1},
                                                        {"all-rounder", 2},
                                                        {"pace", 1}}));
    // The static function and the member's default must agree; a change to one alone fails here.
    EXPECT_EQ(FleetSettings::defaultMix(), fleet.mix);
    EXPECT_EQ(fleet.network, "rovan-test-2");
    EXPECT_TRUE(fleet.racing);
    // Doubles are compared exactly here and below, so a default must be the very same double as
    // the literal, not merely close to it.
    EXPECT_EQ(fleet.turnout, 0.7);
    EXPECT_TRUE(fleet.useLAN);
    EXPECT_EQ(fleet.wkgHigh, 4.2);
    EXPECT_EQ(fleet.wkgLow, 2);
    // These settings start empty, which differs from zero: an optional holding 0 or false would
    // fail the comparison with nullopt.
    EXPECT_EQ(fleet.ageHigh, std::nullopt);
    EXPECT_EQ(fleet.ageLow, std::nullopt);
    EXPECT_EQ(fleet.evenCategories, std::nullopt);
    EXPECT_EQ(fleet.fillMax, std::nullopt);
    EXPECT_EQ(fleet.fillRaces, std::nullopt);
    EXPECT_EQ(fleet.womenShare, std::nullopt);
    EXPECT_FALSE(fleet.useDHT);
}

TEST(Defaults, BotEngine) {
    // Options is checked by itself first; the engine further down is made from a second copy, with
    // just the directory and the manual flag changed.
    const NetBotEngine::Options options;
    EXPECT_FALSE(options.fill.isOn());
    EXPECT_EQ(options.powBits, 20);
    EXPECT_TRUE(options.fillSeeds.empty());
    EXPECT_TRUE(options.spare.empty());
    EXPECT_FALSE(options.makeNode);
    EXPECT_FALSE(options.watch);
    EXPECT_FALSE(options.manual);
    // No clock and no calendar of its own: the engine takes the system's wall clock and the
    // calendar's slots around a date.
    EXPECT_FALSE(options.wall);
    EXPECT_FALSE(options.events);

    rovantest::loadFixturePacks();
    // Declared before the engine, so it is destroyed after it and the directory object outlives
    // the engine that was given its path.
    const rovantest::TempDir dir("rovan-defaults-bots-");
    NetBotEngine::Options made;
    made.directory = dir.path;
    made.manual = true;
    const auto engine = NetBotEngine::make(made);
    // Making an engine doesn't start it: without a call to start it is stopped and has neither
    // rows nor hubs.
    EXPECT_EQ(engine->state(), BotEngine::State::stopped());
    EXPECT_TRUE(engine->statuses().empty());
    EXPECT_TRUE(engine->hubs().empty());
}

TEST(Defaults, BotRidersAndBrains) {
    const LapRider rider;
    EXPECT_EQ(rider.line, -1);
    EXPECT_TRUE(rider.alt.empty());
    EXPECT_EQ(rider.distance, 0);
    EXPECT_EQ(rider.lane, 0);
    EXPECT_EQ(rider.lap, 0);
    EXPECT_EQ(rider.s, 0);
    EXPECT_EQ(rider.speed, 0);

    const BunchLayout::Rider bunch;
    EXPECT_TRUE(bunch.follows);
    EXPECT_FALSE(bunch.fixed);

    const RacePlan plan;
    // The tactic and the sitIn flag are separate fields that must start out in agreement. Scale
    // starts at 1, not 0, and neither cap nor floor is set.
    EXPECT_EQ(plan.tactic, RaceTactic::sitIn);
    EXPECT_EQ(plan.scale, 1);
    EXPECT_TRUE(plan.sitIn);
    EXPECT_EQ(plan.cap, std::nullopt);
    EXPECT_EQ(plan.floor, std::nullopt);
    EXPECT_FALSE(plan.outOfWheel);

    // The brain is made with a style, traits and a last argument, here middling traits of 0.5. Its
    // first tactic is the one a fresh RacePlan has.
    const RaceBrain brain(BotStyle::rouleur, BotTraits(0.5, 0.5, 0.5, 0.5, 0.5, 0.5), 1);
    EXPECT_EQ(brain.tactic(), RaceTactic::sitIn);
    EXPECT_TRUE(brain.marked.empty());
    const RaceBrain::Situation situation;
    // The distance to the lap line and the wheel gap start as absent, since 0 would be a value
    // like any other. The climb fields below do start at 0.
    EXPECT_EQ(situation.toLapLine, std::nullopt);
    EXPECT_EQ(situation.wheelGap, std::nullopt);
    EXPECT_FALSE(situation.onSprint);
    EXPECT_EQ(situation.climbDone, 0);
    EXPECT_EQ(situation.climbLength, 0);
    EXPECT_EQ(situation.grade, 0);
    EXPECT_EQ(situation.lapsLeft, 0);
    const RaceRead::Rider read;
    EXPECT_FALSE(read.isPerson);
    EXPECT_FALSE(read.sprinting);

    // A new brain carries no history: no attack under way, not cracked, nothing spent, and its
    // next look set at time 0.
    const BotBrain pacing(BotStyle::rouleur, 250, 1, 1);
    EXPECT_EQ(pacing.attack, std::nullopt);
    EXPECT_FALSE(pacing.cracked);
    EXPECT_EQ(pacing.nextLook, 0);
    EXPECT_EQ(pacing.spent, 0);
    const BotSituation bot;
    EXPECT_EQ(bot.toFinish, std::nullopt);
    EXPECT_EQ(bot.workoutPct, std::nullopt);
    // One check for three flags: it passes only when all of them are false.
    EXPECT_FALSE(bot.group || bot.onSprint || bot.racing);
    EXPECT_EQ(bot.climbDone, 0);
    EXPECT_EQ(bot.climbLength, 0);
    EXPECT_EQ(bot.grade, 0);
    EXPECT_EQ(bot.t, 0);
}

TEST(Defaults, BotRecordsStatusAndFields) {
    const BotRecord record;
    // A record's cast, gender and profile are absent by default, so code that reads them has to
    // handle an empty optional.
    EXPECT_EQ(record.cast, std::nullopt);
    EXPECT_EQ(record.gender, std::nullopt);
    EXPECT_EQ(record.profile, std::nullopt);
    EXPECT_TRUE(BotRoster{}.bots.empty());
    const BotStatus status;
    // The optional fields of a status row start empty, while fill is a plain flag that starts
    // false.
    EXPECT_EQ(status.ageBand, std::nullopt);
    EXPECT_EQ(status.archetype, std::nullopt);
    EXPECT_EQ(status.event, std::nullopt);
    EXPECT_EQ(status.gender, std::nullopt);
    EXPECT_EQ(status.place, std::nullopt);
    EXPECT_EQ(status.tactic, std::nullopt);
    EXPECT_FALSE(status.fill);

    const FieldFill::PenRider pen;
    // A rider without a slot is a valid state in its own right: FieldFill counts such riders
    // separately from those that claim one.
    EXPECT_EQ(pen.cast, std::nullopt);
    EXPECT_EQ(pen.slot, std::nullopt);
    const FieldRider field;
    EXPECT_EQ(field.cast, std::nullopt);
    EXPECT_EQ(field.slot, std::nullopt);
    EXPECT_FALSE(field.finished);
    EXPECT_FALSE(field.sprinting);
    EXPECT_EQ(field.across, 0);
    EXPECT_EQ(field.progress, 0);
    // A constant of the class rather than a member's default. It equals the size that
    // FieldFillTests expects for a category race filled by a server.
    EXPECT_EQ(FieldFill::serverField, 24);

    const RaceSim::Person person;
    EXPECT_EQ(person.massKg, 72); // kg
    EXPECT_EQ(person.sprintFrom, 200);
    const RaceSim::Finisher finisher;
    EXPECT_EQ(finisher.archetype, std::nullopt);
    // Without a value here, a finisher has no time at all, which can't be confused with a time of
    // 0.
    EXPECT_EQ(finisher.time, std::nullopt);
    EXPECT_EQ(ScriptedTrace{}.step, 10);
}
