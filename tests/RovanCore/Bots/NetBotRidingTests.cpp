// A net bot on the road: its shelter, lanes and pace, and what it puts on the wire, read where a
// peer reads it: its presence as the mesh holds it, its crossings, result and thumbs as a linked
// peer hears them.
#include "RovanCore/Bots/NetBot.hpp"

#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Courses/Physics.hpp"
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "VoverAvu/Mesh/MeshNodeTestAccess.hpp"
#include "tests/RovanCore/Bots/NetBotFixture.hpp"
#include "tests/RovanCore/Courses/TestDesigns.hpp"
#include "tests/RovanCore/Maps/FixturePacks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace rovancore;
using namespace rovantest;
using rovanwire::CrossingMsg;
using rovanwire::RiderState;

namespace {

class NetBotRiding : public testing::Test {
protected:
    void SetUp() override { loadFixturePacks(); }
};

// A flat 10 km square, first ridden east; wind: metres per second blowing from fromDeg, everywhere.
MapLap::Shared flatLap(std::string id, double wind = 0, double fromDeg = 0) {
    RouteDesign design = square(std::move(id), {RouteDesign::Leg::flat(10'000, 0)});
    // One wind entry spans the whole lap; without wind the design keeps what square() gave it.
    if (wind != 0) design.wind = {{0, 1, wind, fromDeg}};
    return MapLap::uncached(design);
}

void putOn(NetBot& bot, MapLap::Shared lap) {
    // The terrain is read from the bot's new lap, so the lap has to be moved in first: after the
    // move the parameter is empty. The rider's position isn't touched, and tests that need a
    // certain spot set it themselves.
    bot.lap = std::move(lap);
    bot.terrain = BotTerrain::of(*bot.lap);
}

// Holds the bot's lane where the test puts it: no lane ideas, no following.
void holdLane(NetBot& bot, int lane) {
    // Lane and goal are set alike, which leaves no distance between them for a step to close.
    bot.laneF = lane;
    bot.laneGoal = lane;
    bot.lastLaneMove = 1e9;
    bot.nextLaneIdea = 1e9;
}

FieldRider other(double s, int lane, double speed = 10) {
    FieldRider f;
    // The key is the same for all riders made here, so a test with several of them must give them
    // keys of their own.
    f.key = voveravu::Bytes(32, 0xAA);
    f.s = s;
    f.lane = lane;
    // Lanes lie 1.6 m apart, the same spacing the bot's own across value is checked against on the
    // wire.
    f.across = static_cast<float>(lane * 1.6);
    f.speed = speed;
    return f;
}

// The first multiplayer map with a sprint or climb banner on its lap.
std::string bannerMap() {
    for (const auto& id : MapLibrary::multiplayerIDs())
        if (!MapLap::of(MapLibrary::find(id))->segments().empty()) return id;
    // Without a banner anywhere the home map is returned, and the callers' own checks for a sprint
    // or a banner crossing then fail.
    return home();
}

// A private race the bot enters at `at`: the nonce tells such races apart.
EventSpec planRace(NetBot& bot, RideMode mode, std::string map, std::int64_t laps, double start,
                   std::uint32_t nonce, double at) {
    const EventSpec race(mode, std::move(map), laps, start, 0, std::nullopt, true, nonce);
    // The plan is written straight into the bot, past the choice that plan() makes among events; a
    // later step takes it up. The copy returned lets the test compare race ids.
    bot.planned = NetBot::Planned{race, at};
    return race;
}

std::shared_ptr<voveravu::ManualQueue> queueOf(const NetBot& bot) {
    // Gives null when the node runs on another kind of queue. A fleet without a world uses manual
    // queues, where work waits until the test drains it.
    return std::dynamic_pointer_cast<voveravu::ManualQueue>(bot.node->queue());
}

} // namespace

TEST_F(NetBotRiding, ShelterByGapLaneCrosswindAndMode) {
    struct Case {
        const char* why;
        double gap;
        int otherLane;
        int botLane;
        double wind; // from the west at the bot: a crosswind of +wind
        RideMode mode;
        double factor;
        bool sitsIn;
    };
    // The expected share of the air's drag: 0.68 up to 1.5 m, then rising evenly to 1 at 9 m. At
    // 5.25 m, (5.25 - 1.5) / 7.5 is 0.5, which gives 0.84.
    const auto shelter = [](double d) { return 1 - 0.32 * (1 - std::max(0.0, (d - 1.5) / 7.5)); };
    // With a crosswind the sheltered place moves one lane sideways, by the wind's sign: behind a
    // rider in lane 0 it is lane -1 for +6 and lane 1 for -6. Behind a rider in lane -2 it would
    // be off the road, so it stays in lane -2.
    const std::vector<Case> cases{
        {"0.2 m ahead: alongside", 0.2, 0, 0, 0, RideMode::freeRide, 1, false},
        {"1.2 m ahead: full shelter", 1.2, 0, 0, 0, RideMode::freeRide, 0.68, true},
        {"5.25 m ahead: half", 5.25, 0, 0, 0, RideMode::freeRide, shelter(5.25), true},
        {"7 m ahead: too far to sit on", 7, 0, 0, 0, RideMode::freeRide, shelter(7), false},
        {"9 m ahead: none", 9, 0, 0, 0, RideMode::freeRide, 1, false},
        {"another lane", 1.2, 1, 0, 0, RideMode::freeRide, 1, false},
        {"crosswind: the pocket is a lane down", 1.2, 0, -1, 6, RideMode::freeRide, 0.68, true},
        {"crosswind: not straight behind", 1.2, 0, 0, 6, RideMode::freeRide, 1, false},
        {"crosswind: the edge keeps its pocket", 1.2, -2, -2, 6, RideMode::freeRide, 0.68, true},
        {"crosswind the other way: a lane up", 1.2, 0, 1, -6, RideMode::freeRide, 0.68, true},
        {"time trial: no draft", 1.2, 0, 0, 0, RideMode::timeTrial, 1, false},
        {"group workout: no draft", 1.2, 0, 0, 0, RideMode::groupWorkout, 1, false},
    };
    Fleet fleet;
    const auto calm = flatLap("netbot-calm");
    const auto westerly = flatLap("netbot-westerly", 6, 180);
    const auto easterly = flatLap("netbot-easterly", 6, 0);
    // The sign of a case's wind picks the lap, so both signs are checked first at the spot where
    // the bot will ride; a turned heading would otherwise swap the lanes the cases expect.
    ASSERT_GT(westerly->crosswind(1000, westerly->heading(1000)), 4);
    ASSERT_LT(easterly->crosswind(1000, easterly->heading(1000)), -4);
    for (const Case& c : cases) {
        const auto bot = fleet.bot(90, BotStyle::rouleur, 3.5);
        putOn(*bot, c.wind > 0 ? westerly : c.wind < 0 ? easterly : calm);
        // Changing the mode alone is enough to test the draft rule, with no race to plan or enter.
        bot->event.mode = c.mode;
        bot->rider = LapRider{};
        bot->rider.s = 1000;
        bot->rider.speed = 10;
        holdLane(*bot, c.botLane);
        const std::vector<FieldRider> field{other(1000 + c.gap, c.otherLane)};
        bot->step(0.1, day0 + 10, field, nullptr);

        // The move used that share of the air's drag.
        const double expected = Physics::step(10, bot->power, 0, bot->mass(), 0.1, c.factor);
        // The power is read after the step, as the step itself chooses it. Start speed, power,
        // grade 0, mass and time are then the same on both sides, so the draft factor is what the
        // equality tests.
        EXPECT_DOUBLE_EQ(bot->speed(), expected) << c.why;
        // Drafting and sitting in have different limits: at 7 m the factor is about 0.915, below
        // 0.95, so the bot drafts but is too far back to sit in.
        EXPECT_EQ(bot->drafting, c.factor < 0.95) << c.why;
        EXPECT_EQ(bot->sittingIn, c.sitsIn) << c.why;
    }
}

TEST_F(NetBotRiding, OutsideARaceNoSittingInOnASprint) {
    Fleet fleet;
    const std::string map = bannerMap();
    const auto bot = fleet.bot(recordOf(identityOf(99), BotStyle::sprinter), 3.5, day0, map);
    ASSERT_FALSE(bot->terrain->sprints.empty());
    const BotTerrain::Range sprint = bot->terrain->sprints.front();
    // Two spots on one map: the middle of the sprint and 100 m before it. The rider ahead is 1.2 m
    // away in both, so the place on the road makes the difference.
    for (const auto& [s, sitsIn] : std::vector<std::pair<double, bool>>{
             {(sprint.lower + sprint.upper) / 2, false}, {sprint.lower - 100, true}}) {
        // A sprint less than 100 m into the lap would put the second spot before the line.
        ASSERT_GE(s, 0);
        bot->rider = LapRider{};
        bot->rider.s = s;
        bot->rider.speed = 10;
        holdLane(*bot, 0);
        const std::vector<FieldRider> field{other(s + 1.2, 0)};
        bot->step(0.1, day0 + 10, field, nullptr);
        // Shelter is physical and holds on the sprint too; what changes there is the choice to sit
        // in.
        EXPECT_TRUE(bot->drafting) << s;
        EXPECT_EQ(bot->sittingIn, sitsIn) << s;
    }
}

TEST_F(NetBotRiding, GapsWrapRoundTheLap) {
    Fleet fleet;
    const auto lap = flatLap("netbot-wrap");
    const double length = lap->length();
    const auto bot = fleet.bot(91, BotStyle::rouleur, 3.5);
    putOn(*bot, lap);
    // Just before the line, behind a rider just past it: 2.5 m, not a lap, ahead.
    bot->rider.s = length - 2;
    bot->rider.speed = 10;
    holdLane(*bot, 0);
    const std::vector<FieldRider> past{other(0.5, 0)};
    bot->step(0.1, day0 + 10, past, nullptr);
    // The plain difference is 0.5 - (length - 2), nearly a whole lap backwards; adding the length
    // gives 2.5 m and a factor of about 0.723.
    const double wrapped = 1 - 0.32 * (1 - (2.5 - 1.5) / 7.5);
    EXPECT_DOUBLE_EQ(bot->speed(), Physics::step(10, bot->power, 0, bot->mass(), 0.1, wrapped));
    EXPECT_TRUE(bot->drafting);

    // Just past the line, a rider 20 m behind it (at the lap's far end) gives no shelter.
    bot->rider.s = 10;
    bot->rider.speed = 10;
    // Here the plain difference is length - 20, far ahead; wrapped it is -20, so the rider is
    // behind.
    const std::vector<FieldRider> behind{other(length - 10, 0)};
    bot->step(0.1, day0 + 11, behind, nullptr);
    EXPECT_FALSE(bot->drafting);
}

TEST_F(NetBotRiding, AloneTheLaneGoalWandersALaneAtATime) {
    Fleet fleet;
    const auto bot = fleet.bot(92, BotStyle::allRounder, 3.0);
    putOn(*bot, flatLap("netbot-alone"));
    std::int64_t goal = bot->laneGoal;
    std::vector<double> ideas;
    double lastMove = bot->lastLaneMove;
    // 6000 steps of 0.1 s make ten minutes with an empty field, so no lane change can come from
    // following someone.
    for (int i = 1; i <= 6000; ++i) {
        bot->step(0.1, day0 + i * 0.1, {}, nullptr);
        ASSERT_FALSE(bot->drafting);
        // Compared with the goal of the step before, not with the first one: over time the bot may
        // cross the whole road, but one lane at a time.
        ASSERT_LE(std::abs(bot->laneGoal - goal), 1);
        goal = bot->laneGoal;
        // A new value in lastLaneMove marks the step in which an idea was taken; the next one must
        // by then be drawn 25 to 90 s ahead.
        if (bot->lastLaneMove != lastMove) {
            lastMove = bot->lastLaneMove;
            ideas.push_back(bot->t);
            EXPECT_GE(bot->nextLaneIdea - bot->t, 25);
            EXPECT_LE(bot->nextLaneIdea - bot->t, 90);
        }
        ASSERT_GE(bot->laneF, -2);
        ASSERT_LE(bot->laneF, 2);
    }
    ASSERT_GE(ideas.size(), 7u); // 600 s: at least one idea every 90 s
    for (std::size_t i = 1; i < ideas.size(); ++i) {
        EXPECT_GE(ideas[i] - ideas[i - 1], 25 - 1e-9);
        // An idea falls due between two steps and is taken at the later one, so a gap may be one
        // step of 0.1 s longer than the time drawn; the 1e-9 covers rounding.
        EXPECT_LE(ideas[i] - ideas[i - 1], 90 + 0.1 + 1e-9);
    }
}

TEST_F(NetBotRiding, GroupRidersKeepNearTheirLeader) {
    Fleet fleet;
    const double start = day0 + 600;
    const EventSpec ride = EventCalendar::social(RideMode::groupRide, home(), 60, start);
    const auto bot = fleet.bot(93, BotStyle::allRounder, 3.0);
    // The bot plans five minutes into the ride, and the step after it does the joining, which is
    // when the leader's trace must be there.
    bot->plan(std::vector<EventSpec>{ride}, start + 300, true, 1);
    bot->step(0.1, start + 300, {}, nullptr);
    ASSERT_EQ(bot->activity, BotActivity::group);
    ASSERT_TRUE(bot->leaderTrace);
    const double length = bot->lap->length();
    double now = start + 300;
    // Too far ahead the bot covers 0.7 of its normal distance, too far behind 1.5 times as much,
    // and within 30 m either way it rides unscaled.
    for (const auto& [ahead, scale] :
         std::vector<std::pair<double, double>>{{250, 0.7}, {-125, 1.5}, {30, 1}, {-30, 1}}) {
        now += 0.1;
        // The leader's distance is taken at the same time the step will use; a time 0.1 s off
        // would shift the gap by the leader's movement.
        const double q = bot->leaderTrace->at(now - start).distance + ahead;
        bot->rider.line = -1;
        // Splits the distance into whole laps and the rest: 2.5 lap lengths become lap 2 and half
        // a lap. The floor keeps the rest from being negative.
        bot->rider.lap = static_cast<std::int64_t>(std::floor(q / length));
        bot->rider.s = q - static_cast<double>(bot->rider.lap) * length;
        const double before = bot->rider.distance;
        bot->step(0.1, now, {}, nullptr);
        // The factor applies to the distance covered, not to the speed the bot reports, so
        // dividing one by the other brings it out.
        EXPECT_NEAR((bot->rider.distance - before) / (bot->speed() * 0.1), scale, 1e-9) << ahead;
    }
}

TEST_F(NetBotRiding, EveryLiveStateReadsBackAsSent) {
    Fleet fleet;
    const auto bot = fleet.bot(94, BotStyle::puncheur, 3.4);
    const auto queue = queueOf(*bot);
    ASSERT_TRUE(queue);
    const voveravu::MeshNodeTestAccess mesh(bot->node->mesh());
    const double start = day0 + 120;
    const EventSpec race = planRace(*bot, RideMode::scratch, home(), 1, start, 4242, day0 + 30);

    bool sawPen = false, sawRace = false, sawFree = false;
    std::uint32_t lastSeq = 0;
    // From free riding to the pen, the race, the finish and back to free riding.
    for (double now = day0 + 1; now < start + 4 * 3600 && !(sawFree && bot->finishTime); now += 0.5) {
        // Kept from before the step, since the step may replace the event and its start with it.
        const double startBefore = bot->event.raceStart();
        bot->step(0.5, now, {}, nullptr);
        // The state reaches the mesh through the node's queue; without draining it the checks
        // would read the state of an earlier step.
        queue->drain();
        const auto& bytes = mesh.presence();
        ASSERT_TRUE(bytes) << now;
        const auto state = RiderState::fromBytes(*bytes);
        ASSERT_TRUE(state) << now;
        // Encoding the decoded state must give the same bytes, so nothing is lost or altered in
        // reading.
        ASSERT_EQ(state->encoded(), *bytes) << now;

        // One state per step, starting at 1: a step that sent none or two would break the count.
        EXPECT_EQ(state->seq, lastSeq + 1);
        lastSeq = state->seq;
        EXPECT_EQ(std::int64_t{state->map}, MapLibrary::wireIndex(bot->lap->design()));
        EXPECT_EQ(mesh.channel(), state->map);
        EXPECT_EQ(state->mode, toRaw(bot->event.mode));
        EXPECT_EQ(state->race, bot->inRace());
        // The rider's lap can be below zero before the start, but the state's lap is sent as 0
        // then.
        EXPECT_EQ(std::int64_t{state->lap}, std::max<std::int64_t>(0, bot->rider.lap));
        EXPECT_EQ(std::int64_t{state->line}, bot->rider.line);
        // The wire holds floats, so the bot's doubles are narrowed the same way before an exact
        // comparison.
        EXPECT_EQ(state->s, static_cast<float>(bot->rider.s));
        EXPECT_EQ(state->progress, static_cast<float>(bot->rider.progress(*bot->lap)));
        EXPECT_EQ(state->speed, static_cast<float>(bot->speed()));
        // The wire carries power3, not the power that moves the bot in the step.
        EXPECT_EQ(long{state->power}, std::lround(bot->power3));
        EXPECT_EQ(long{state->cadence}, std::lround(bot->cadence));
        EXPECT_NEAR(state->across(), bot->laneF * 1.6, 0.051);
        EXPECT_EQ(long{state->matches}, std::lround(bot->matches() * 255));
        // The clock of the event ridden in the step, also when the step ends it.
        const bool entered = bot->event.mode != RideMode::freeRide && bot->event.raceStart() != startBefore;
        EXPECT_EQ(state->raceTime,
                  static_cast<float>(now - (entered ? bot->event.raceStart() : startBefore)));
        EXPECT_EQ(state->sentAt, RiderState::stamp(now));
        EXPECT_EQ(state->flags.contains(RiderState::Flags::inPen), bot->activity == BotActivity::pen);
        EXPECT_EQ(state->flags.contains(RiderState::Flags::drafting), bot->drafting);
        EXPECT_EQ(state->flags.contains(RiderState::Flags::finished), bot->finishTime.has_value());

        // Riders in the pen already carry the race's id, but stand still behind the line, hence
        // the negative progress.
        if (bot->activity == BotActivity::pen) {
            sawPen = true;
            EXPECT_EQ(state->lap, 0u);
            EXPECT_LT(state->progress, 0);
            EXPECT_EQ(state->speed, 0);
            EXPECT_EQ(state->race, race.race64());
        } else if (bot->activity == BotActivity::racing) {
            sawRace = true;
            EXPECT_EQ(state->mode, toRaw(RideMode::scratch));
        } else if (bot->activity == BotActivity::freeRide && sawRace) {
            sawFree = true;
            EXPECT_EQ(state->race, 0u);
            EXPECT_EQ(state->mode, toRaw(RideMode::freeRide));
        }
    }
    EXPECT_TRUE(sawPen && sawRace && sawFree);

    // Months of free riding: the clock and the distance stay within what readers take.
    bot->event.start = day0 - 3e7;
    bot->rider.lap = 60'000;
    bot->step(0.5, day0, {}, nullptr);
    queue->drain();
    const auto longRide = RiderState::fromBytes(mesh.presence().value_or(voveravu::Bytes{}));
    ASSERT_TRUE(longRide);
    EXPECT_EQ(longRide->raceTime, std::nextafter(RiderState::raceTimeLimit, 0.0f));
    EXPECT_EQ(longRide->progress, std::nextafter(RiderState::positionLimit, 0.0f));
    EXPECT_EQ(longRide->lap, 60'000u);

    // A map without a wire index has no channel and carries no state.
    putOn(*bot, flatLap("netbot-unlisted"));
    // The old presence has to be withdrawn, not just left alone, or peers would go on seeing the
    // bot on its former map. The mesh and the node each hold a channel, and both must fall back to
    // 0.
    bot->step(0.5, day0 + 1, {}, nullptr);
    queue->drain();
    EXPECT_FALSE(mesh.presence());
    EXPECT_EQ(mesh.channel(), 0);
    EXPECT_EQ(bot->node->channel.withLock([](std::uint8_t c) { return c; }), 0);
}

TEST_F(NetBotRiding, RaceCrossingsGoOutInOrderAndOneResult) {
    PeerWorld world;
    auto& listener = world.add();
    Fleet fleet;
    fleet.world = &world;
    const std::string map = bannerMap();
    const auto bot = fleet.bot(recordOf(identityOf(95), BotStyle::rouleur), 4.0, day0, map);
    // The bot's node is the one added last, so it is picked up right after the bot is made;
    // another add() in between would change what back() gives.
    auto& botSim = *world.sims.back();
    ASSERT_TRUE(world.link(listener, botSim));
    RiderState here;
    here.map = static_cast<std::uint8_t>(MapLibrary::wireIndex(bot->lap->design()));
    // 0 is the channel of a bot with no listed map, so a listener there would prove nothing.
    ASSERT_NE(here.map, 0);
    listener.node->setLocal(here); // crossings stay on their map's channel

    const double start = day0 + 60;
    const EventSpec race = planRace(*bot, RideMode::scratch, map, 1, start, 777, day0 + 1);
    std::vector<Standing> standings(1);
    standings[0].id = bot->keyHex;
    standings[0].position = 2;
    standings[0].points = 7;

    std::vector<CrossingMsg> returned;
    double now = day0;
    double finishedAt = 0;
    // Running on for 10 s after the finish leaves time for the result, and for a second one to
    // show up if the bot sent it twice.
    while (now < start + 4 * 3600 && (finishedAt == 0 || now < finishedAt + 10)) {
        now += 0.5;
        const auto made = bot->step(0.5, now, {}, &standings);
        returned.insert(returned.end(), made.begin(), made.end());
        if (finishedAt == 0 && bot->finishTime) finishedAt = now;
        // The network moves along with the bot, so messages reach the listener while the race is
        // on; the run after the loop brings in the last of them.
        world.step();
    }
    ASSERT_TRUE(bot->finishTime);
    world.run(1);

    // Each crossing was published once, as made, and in order.
    EXPECT_EQ(returned, bot->crossings);
    std::vector<CrossingMsg> heard;
    for (const auto& c : listener.all<NetEvent::Crossing>())
        heard.push_back(c.msg);
    EXPECT_EQ(heard, bot->crossings);
    // At least one banner, the lap line and the finish.
    ASSERT_GE(bot->crossings.size(), 3u);
    for (std::size_t i = 1; i < bot->crossings.size(); ++i)
        EXPECT_LE(bot->crossings[i - 1].time, bot->crossings[i].time);
    const auto count = [&](CrossingMsg::Kind kind) {
        return std::count_if(bot->crossings.begin(), bot->crossings.end(),
                             [kind](const CrossingMsg& c) { return c.kind == kind; });
    };
    EXPECT_GE(count(CrossingMsg::Kind::sprint) + count(CrossingMsg::Kind::kom), 1);
    EXPECT_EQ(count(CrossingMsg::Kind::finish), 1);
    // One lap: the line and the finish in the same step, the lap first and the finish last.
    const CrossingMsg& lapLine = bot->crossings[bot->crossings.size() - 2];
    const CrossingMsg& finish = bot->crossings.back();
    EXPECT_EQ(lapLine.kind, CrossingMsg::Kind::lap);
    EXPECT_EQ(lapLine.lap, 1);
    EXPECT_EQ(finish.kind, CrossingMsg::Kind::finish);
    EXPECT_EQ(finish.time, lapLine.time);
    EXPECT_EQ(finish.time, *bot->finishTime);
    for (const CrossingMsg& c : bot->crossings) {
        EXPECT_EQ(c.race, race.race64());
        EXPECT_TRUE(c.isPlausible());
    }

    // One result, 1.5 s after the finish, however often the step runs on.
    const auto results = listener.all<NetEvent::Result>();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].from, bot->key);
    const rovanwire::ResultMsg& r = results[0].msg;
    EXPECT_EQ(r.race, race.race64());
    EXPECT_EQ(r.map, map);
    EXPECT_EQ(r.mode, "Scratch race");
    EXPECT_EQ(r.name, "Quorra Testrider");
    EXPECT_EQ(r.flag, "NO");
    EXPECT_EQ(r.category, toRaw(bot->category));
    EXPECT_EQ(r.time, bot->finishTime);
    EXPECT_EQ(r.laps, 1);
    EXPECT_EQ(r.place, 2);
    EXPECT_EQ(bot->place, 2);
    EXPECT_EQ(r.points, 7);
    double sum = 0;
    for (const double watts : bot->raceSeconds)
        sum += watts;
    // The averages are worked out again from the bot's list of watts, one value per second. With
    // fewer than 1200 values best() gives 0, so a shorter race has a best20 of 0.
    EXPECT_EQ(r.avgPower, std::lround(sum / static_cast<double>(bot->raceSeconds.size())));
    EXPECT_EQ(r.best5, std::lround(NetBot::best(bot->raceSeconds, 300)));
    EXPECT_EQ(r.best20, std::lround(NetBot::best(bot->raceSeconds, 1200)));
    EXPECT_EQ(r.bot, true);
    // The record here has the default gender, man, and the result leaves the field empty for it.
    EXPECT_FALSE(r.gender);
    EXPECT_TRUE(r.isPlausible());
    EXPECT_TRUE(bot->resultSent);
    EXPECT_FALSE(bot->resultDue);
}

TEST_F(NetBotRiding, AResultWithoutStandingsHasNoPlace) {
    Fleet fleet;
    const auto bot = fleet.bot(96, BotStyle::sprinter, 3.8);
    const double start = day0 + 60;
    planRace(*bot, RideMode::scratch, home(), 1, start, 778, day0 + 1);
    double now = day0;
    // Without standings nothing can tell the bot its place, and the result must not wait for them.
    while (!bot->resultSent && now < start + 4 * 3600) {
        now += 1;
        bot->step(1, now, {}, nullptr);
    }
    ASSERT_TRUE(bot->finishTime);
    EXPECT_TRUE(bot->resultSent);
    EXPECT_FALSE(bot->place);
}

// A test run's short race: the bot finishes and reports once past raceMetres, which never
// lengthens a race and leaves free rides without a finish.
TEST_F(NetBotRiding, RaceMetresEndTheRaceEarlyAndNeverLengthenIt) {
    Fleet fleet;
    const auto bot = fleet.bot(97, BotStyle::rouleur, 3.5);
    EXPECT_FALSE(bot->raceDistance()); // a free ride
    bot->raceMetres = 250;
    // A distance limit alone doesn't turn a free ride into a race, so there is still nothing to
    // finish.
    EXPECT_FALSE(bot->raceDistance());
    const double start = day0 + 60;
    const EventSpec race = planRace(*bot, RideMode::scratch, home(), 2, start, 780, day0 + 1);
    double now = day0 + 2;
    bot->step(0.5, now, {}, nullptr); // enters the race's pen
    ASSERT_EQ(bot->activity, BotActivity::pen);
    const double whole = *race.raceDistance();
    ASSERT_GT(whole, 1000);
    // The shorter of the two distances counts: twice the race leaves the whole race, 250 m
    // replaces it.
    bot->raceMetres = 2 * whole;
    EXPECT_EQ(bot->raceDistance(), whole);
    bot->raceMetres = 250;
    EXPECT_EQ(bot->raceDistance(), 250);

    while (!bot->resultSent && now < start + 3600) {
        now += 0.5;
        bot->step(0.5, now, {}, nullptr);
    }
    ASSERT_TRUE(bot->finishTime);
    EXPECT_TRUE(bot->resultSent);
    EXPECT_LT(*bot->finishTime, 120); // 250 m from a standing start, not two laps
    EXPECT_GE(bot->rider.progress(*bot->lap), 250);
    // The bot rides on until its result is sent, so it ends up past 250 m; under 300 m shows that
    // the report came soon after.
    EXPECT_LT(bot->rider.progress(*bot->lap), 300);
}

TEST_F(NetBotRiding, AnEliminatedBotReportsAtItsNextStep) {
    Fleet fleet;
    const auto bot = fleet.bot(100, BotStyle::rouleur, 3.0);
    const double start = day0 + 60;
    planRace(*bot, RideMode::elimination, home(), 5, start, 779, day0 + 1);
    double now = day0;
    // The loop leaves now at start + 30, a time not yet stepped, and the standings below go in at
    // exactly that time.
    for (; now < start + 30; now += 1)
        bot->step(1, now, {}, nullptr);
    ASSERT_EQ(bot->activity, BotActivity::racing);
    std::vector<Standing> standings(1);
    standings[0].id = bot->keyHex;
    standings[0].position = 9;
    // Lap 0 is a real value, not a missing one: the bot is out during its first lap, and a test
    // for zero would miss it.
    standings[0].eliminatedOnLap = 0;
    bot->step(1, now, {}, &standings);
    EXPECT_EQ(bot->activity, BotActivity::finished);
    EXPECT_EQ(bot->eliminatedOnLap, 0);
    // The step that learns of the elimination changes the activity and leaves the report to the
    // next one. The position of 9 in the standings must not turn into a place.
    EXPECT_FALSE(bot->resultSent);
    bot->step(1, now + 1, {}, &standings);
    EXPECT_TRUE(bot->resultSent);
    EXPECT_FALSE(bot->place); // not finished: no place
    EXPECT_FALSE(bot->finishTime);
}

TEST_F(NetBotRiding, ThumbsAtMostOncePerFiveMinutes) {
    PeerWorld world;
    auto& person = world.add();
    Fleet fleet;
    fleet.world = &world;
    const auto bot = fleet.bot(97, BotStyle::allRounder, 3.0);
    ASSERT_TRUE(world.link(person, *world.sims.back()));

    // 59 m is just inside the 60 m reach. The bot isn't stepped in this test, so the gap stays the
    // same throughout.
    FieldRider near = other(bot->rider.s + 59, 0);
    near.key = person.key();
    near.isPerson = true;
    const std::vector<FieldRider> field{near};
    std::vector<double> given;
    // A call may well give nothing, so 3000 s are tried in steps of 0.1 s. With more than 300 s
    // between two thumbs at most ten fit in, and three are enough to check the gaps.
    for (double now = day0; now < day0 + 3000; now += 0.1)
        if (const auto to = bot->maybeThumbs(field, now)) {
            EXPECT_EQ(*to, person.key());
            given.push_back(now);
            world.run(0.5);
        }
    ASSERT_GE(given.size(), 3u);
    for (std::size_t i = 1; i < given.size(); ++i)
        EXPECT_GT(given[i] - given[i - 1], 300);
    const auto heard = person.all<NetEvent::Thumbs>();
    ASSERT_EQ(heard.size(), given.size());
    EXPECT_EQ(heard[0].from, bot->key);
    EXPECT_EQ(heard[0].msg.to, voveravu::hex(person.key()));
    // Outside a race the message carries race 0.
    EXPECT_EQ(heard[0].msg.race, 0u);
}

TEST_F(NetBotRiding, WhoCanGetAThumbsUp) {
    struct Case {
        const char* why;
        double ahead;
        std::int64_t line;
        bool isPerson;
        bool gets;
    };
    Fleet fleet;
    // The reach is the same ahead and behind and leaves out 60 m itself. A rider on a fork's
    // branch gets none even at 10 m.
    for (const Case& c : std::vector<Case>{
             {"59 m ahead", 59, -1, true, true},
             {"59 m behind", -59, -1, true, true},
             {"60 m ahead", 60, -1, true, false},
             {"a bot", 10, -1, false, false},
             {"on a fork's branch", 10, 0, true, false},
         }) {
        // A new bot per case, so that a thumbs up in one doesn't start the waiting time of the
        // next.
        const auto bot = fleet.bot(98, BotStyle::allRounder, 3.0);
        FieldRider rider = other(bot->rider.s + c.ahead, 0);
        rider.line = c.line;
        rider.isPerson = c.isPerson;
        const std::vector<FieldRider> field{rider};
        std::optional<voveravu::Bytes> got;
        for (int i = 0; i < 40'000 && !got; ++i)
            got = bot->maybeThumbs(field, day0 + i * 0.1);
        EXPECT_EQ(got.has_value(), c.gets) << c.why;
        // The time is noted when a thumbs up is given; tries that give none must leave it alone.
        EXPECT_EQ(bot->lastThumbs > 0, c.gets) << c.why;
    }
}

TEST(NetBotBest, BestMeanOfConsecutiveValues) {
    // The pairs average 3, 3.5 and 5, so the last one wins; all four together give 16 / 4. A
    // window longer than the list, or of no length, gives 0.
    EXPECT_EQ(NetBot::best(std::vector<double>{1, 5, 2, 8}, 2), 5);
    EXPECT_EQ(NetBot::best(std::vector<double>{1, 5, 2, 8}, 4), 4);
    EXPECT_EQ(NetBot::best(std::vector<double>{1, 5, 2, 8}, 5), 0);
    EXPECT_EQ(NetBot::best(std::vector<double>{1, 5, 2, 8}, 0), 0);
    EXPECT_EQ(NetBot::best(std::vector<double>{}, 1), 0);
    // Twenty minutes less a second have no best 20-minute power; twenty minutes give their mean.
    std::vector<double> seconds;
    // 1199 values are one short of the window, and no mean of the shorter stretch may stand in for
    // it. One more value makes exactly one window, the whole list.
    for (int i = 0; i < 1199; ++i)
        seconds.push_back(200 + i % 50);
    EXPECT_EQ(NetBot::best(seconds, 1200), 0);
    seconds.push_back(300);
    double sum = 0;
    for (const double watts : seconds)
        sum += watts;
    EXPECT_DOUBLE_EQ(NetBot::best(seconds, 1200), sum / 1200);
}
