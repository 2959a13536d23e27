// The engine tick's pure parts: the timer's step and the map fields built from the riders of other
// nodes, moved on by dead reckoning.
#include "RovanCore/Bots/NetBotEngine.hpp"

#include "RovanCore/Bots/NetBot.hpp"

#include "RovanCore/Courses/MapLibrary.hpp"
#include "tests/RovanCore/Maps/FixturePacks.hpp"

#include <gtest/gtest.h>

using namespace rovancore;
using Flags = rovanwire::RiderState::Flags;

namespace {

// The first built-in design whose lap has a fork, with its lap.
struct Forked {
    MapLibrary::Design design;
    MapLap::Shared lap;
};

// Looks the fork up by shape, so the test names no map; the result is empty when no design has
// one, and callers assert on it before reading. The lap travels along so that fork lengths and ids
// come from the same lap the test passes on.
std::optional<Forked> forkedMap() {
    for (const auto& design : MapLibrary::all()) {
        auto lap = MapLap::of(design);
        if (!lap->forks().empty()) return Forked{design, lap};
    }
    return std::nullopt;
}

BotRaces::Remote riderAt(std::int8_t line, float s, float speed, double at, Flags flags = {}) {
    BotRaces::Remote rider;
    rider.state.line = line;
    rider.state.s = s;
    rider.state.speed = speed;
    // The fixed progress, race and across values are there to be found again in the field entry: a
    // rider moved on by 30 m must show a progress of 1030.
    rider.state.progress = 1000;
    rider.state.flags = flags;
    rider.state.race = 42;
    rider.state.setAcross(1.7f);
    rider.at = at;
    return rider;
}

class NetBotEngineTickTest : public testing::Test {
protected:
    void SetUp() override { rovantest::loadFixturePacks(); }
};

} // namespace

TEST(NetBotEngineTimer, TheStepIsTheTimeSinceTheLastFireClamped) {
    // The bounds are compared exactly because a clamped step is the bound itself: 105 - 100 gives
    // 5, cut to 1.0.
    EXPECT_EQ(NetBotEngine::timerStep(100, 105), 1.0) << "a 5 s stall";
    EXPECT_EQ(NetBotEngine::timerStep(100, 100.002), 0.01) << "two fires 2 ms apart";
    // Inside the bounds the step is a plain difference, and 100.1 - 100 isn't exactly 0.1 in
    // binary, hence the tolerance.
    EXPECT_NEAR(NetBotEngine::timerStep(100, 100.1), 0.1, 1e-9);
    // The raw difference is -1; the lower bound turns it into 0.01, so a step stays positive.
    EXPECT_EQ(NetBotEngine::timerStep(100, 99), 0.01) << "a clock that went back";
}

TEST_F(NetBotEngineTickTest, RemoteRidersAreMovedOnAtMostThreeSecondsAhead) {
    const auto forked = forkedMap();
    ASSERT_TRUE(forked) << "a built-in map with a fork";
    const MapLap& lap = *forked->lap;
    const voveravu::Bytes key(32, 7);
    const double now = 1000;
    struct Case {
        BotRaces::Remote rider;
        std::int64_t line;
        double s;
        double ds; // metres moved on
        const char* why;
    };
    const CourseFork& fork = lap.forks().front();
    // The state's position is set as a float, so the length is narrowed here; the checks below
    // allow 1 mm for the rounding.
    const auto altEnd = static_cast<float>(fork.altLength);
    // Starting 200 m before the fork leaves room for the longest move, 30 m; a fork nearer the
    // start than that puts the rider at 0.
    const double early = std::max(0.0, fork.start - 200); // on the main road before the fork
    // The distance moved is speed times age, with the age capped at 3 s: 10 m/s and 5 s give 30 m.
    // Paused and penned riders stay put however old their state is. In the last row 5 m use up the
    // fork's road and the other 5 m count from where it rejoins, fork.start + fork.mainLength.
    const Case cases[] = {
        {riderAt(-1, static_cast<float>(early), 10, now - 5), -1, early + 30, 30, "5 s old: 3 s ahead"},
        {riderAt(-1, static_cast<float>(early), 10, now - 1), -1, early + 10, 10, "1 s old"},
        {riderAt(-1, static_cast<float>(early), 10, now - 5, Flags::paused), -1, early, 0, "paused"},
        {riderAt(-1, static_cast<float>(early), 10, now - 5, Flags::inPen), -1, early, 0, "in the pen"},
        {riderAt(static_cast<std::int8_t>(fork.id), altEnd - 5, 10, now - 1), -1,
         fork.start + fork.mainLength + 5, 10, "off the fork's road back onto the main road"},
    };
    for (const Case& c : cases) {
        const FieldRider entry = NetBotEngine::remoteField(key, c.rider, lap, now);
        EXPECT_EQ(entry.line, c.line) << c.why;
        EXPECT_NEAR(entry.s, c.s, 1e-3) << c.why;
        EXPECT_NEAR(entry.progress, 1000 + c.ds, 1e-3) << c.why;
    }
    // Row 3 is the rider in the pen, so this index must follow any change in the table's order.
    // What dead reckoning doesn't touch has to come through unchanged.
    const FieldRider pen = NetBotEngine::remoteField(key, cases[3].rider, lap, now);
    EXPECT_TRUE(pen.inPen);
    EXPECT_EQ(pen.key, key);
    EXPECT_EQ(pen.race, 42u);
    EXPECT_FLOAT_EQ(pen.across, 1.7f);
    EXPECT_EQ(pen.lane, cases[3].rider.state.laneIndex());
}

TEST_F(NetBotEngineTickTest, WhoIsAPersonAFillRiderAndACastMember) {
    const auto lap = MapLap::of(MapLibrary::all().front());
    struct Case {
        std::optional<bool> bot;
        std::string app;
        std::optional<std::string> fill;
        bool person;
        std::optional<std::int64_t> slot;
        std::optional<std::string> cast;
    };
    // A card that says bot is no person, and one that says it isn't is a person; with no answer
    // the app decides, so "rovan/3.1" counts as a person and "other/1.0" doesn't. The slot needs
    // both the bot flag and a fill: the second row has no fill and loses its slot but keeps its
    // cast name.
    const Case cases[] = {
        {true, "rovan/3.1", "race", false, 4, "ivy"},
        {true, "rovan/3.1", std::nullopt, false, std::nullopt, "ivy"},
        {std::nullopt, "rovan/3.1", "race", true, std::nullopt, std::nullopt},
        {false, "rovan/3.1", std::nullopt, true, std::nullopt, std::nullopt},
        {std::nullopt, "other/1.0", std::nullopt, false, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        BotRaces::Remote rider = riderAt(-1, 10, 0, 0);
        rider.card.bot = c.bot;
        rider.card.app = c.app;
        rider.card.botFill = c.fill;
        // Slot and cast are set on all cards, so an empty value in the entry shows that the rule
        // held it back, not that the card lacked it.
        rider.card.botSlot = 4;
        rider.card.botCast = "ivy";
        const FieldRider entry = NetBotEngine::remoteField(voveravu::Bytes(32, 1), rider, *lap, 0);
        EXPECT_EQ(entry.isPerson, c.person) << c.app;
        EXPECT_EQ(entry.slot, c.slot) << c.app;
        EXPECT_EQ(entry.cast, c.cast) << c.app;
    }
}

TEST_F(NetBotEngineTickTest, TheFieldLeavesOutRidersOnMapsWithoutALap) {
    const auto design = MapLibrary::all().front();
    const auto index = static_cast<std::uint8_t>(MapLibrary::wireIndex(*design));
    // Laps are keyed by the map's wire index, as the riders' states name it, while the finished
    // field is keyed by design id.
    const std::map<std::uint8_t, MapLap::Shared> laps{{index, MapLap::of(design)}};
    std::map<voveravu::Bytes, BotRaces::Remote> remote;
    remote[voveravu::Bytes(32, 1)] = riderAt(-1, 10, 0, 0);
    remote[voveravu::Bytes(32, 1)].state.map = index;
    remote[voveravu::Bytes(32, 2)] = riderAt(-1, 10, 0, 0);
    remote[voveravu::Bytes(32, 2)].state.map = static_cast<std::uint8_t>(index + 1 == 0 ? 1 : index + 1);
    const auto field = NetBotEngine::buildField({}, remote, laps, 0);
    // The second rider's map has no lap here, so it must add neither a rider nor an empty list of
    // its own.
    ASSERT_EQ(field.size(), 1u);
    ASSERT_EQ(field.at(design->id).size(), 1u);
    EXPECT_EQ(field.at(design->id)[0].key, voveravu::Bytes(32, 1));
}
