#include "Monitor/RaceCommentary.hpp"

#include "tests/Monitor/RiderFixtures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using monitor::FinishTimes;
using monitor::RaceCommentary;
using monitor::RaceView;
using monitor::RiderRow;
using rovancore::RideMode;
using Flags = rovanwire::RiderState::Flags;

namespace {

const std::string fr = "🇫🇷";

RiderRow rider(const std::string& key, double km, std::int64_t lap = 0) {
    RiderRow r = rovantest::row(key, 1, km, 36); // 10 m/s: 10 m of road is one second
    r.name = key;
    r.flag = fr;
    r.lap = lap;
    return r;
}

// One race under commentary, looked at on a hand-set clock.
struct Race {
    static constexpr std::uint64_t id = 7;
    RaceCommentary talk;
    FinishTimes finished;
    RaceView view;
    int changes = 0;

    explicit Race(RideMode mode = RideMode::scratch, std::int64_t laps = 3) {
        view.id = id;
        view.event = rovancore::EventSpec(mode, "coast", laps, 0);
        talk.onChange = [this] { ++changes; };
    }

    // The `front` riders at 10 km, the bunch `gap` seconds behind them.
    void field(double gap, const std::vector<std::string>& front,
               const std::vector<std::string>& bunch = {"b1", "b2", "b3", "b4"}) {
        view.riders.clear();
        for (const auto& key : front)
            view.riders.push_back(rider(key, 10));
        for (const auto& key : bunch)
            view.riders.push_back(rider(key, 10 - gap / 100));
    }

    void at(double t) { talk.commentate({view}, finished, t); }
    void during(double from, double to) {
        for (double t = from; t <= to; ++t)
            at(t);
    }

    std::vector<std::string> lines() const {
        std::vector<std::string> texts;
        if (auto held = talk.commentary().find(id); held != talk.commentary().end())
            for (const auto& line : held->second)
                texts.push_back(line.text);
        return texts;
    }
    std::string symbol() const { return talk.commentary().at(id).front().symbol; }
};

using Lines = std::vector<std::string>;

} // namespace

TEST(RaceCommentary, WhoAndOrdinals) {
    std::vector<RiderRow> riders;
    const std::vector<std::string> expected = {
        "0 riders", "🇫🇷 a", "🇫🇷 a and 🇫🇷 b", "a, b and c", "4 riders", "5 riders",
    };
    for (std::size_t n = 0; n < expected.size(); ++n) {
        EXPECT_EQ(RaceCommentary::who(riders), expected[n]) << n;
        riders.push_back(rider(std::string(1, static_cast<char>('a' + n)), 1));
    }
    const std::pair<std::int64_t, const char*> ordinals[] = {
        {1, "1st"},   {2, "2nd"},     {3, "3rd"},     {4, "4th"},     {10, "10th"},
        {11, "11th"}, {12, "12th"},   {13, "13th"},   {21, "21st"},   {22, "22nd"},
        {23, "23rd"}, {101, "101st"}, {111, "111th"}, {112, "112th"},
    };
    for (const auto& [n, text] : ordinals)
        EXPECT_EQ(RaceCommentary::ordinal(n), text);
}

TEST(RaceCommentary, ABreakIsCalledAfterTenSecondsOfTheSameRiders) {
    Race race;
    race.field(2.9, {"a"}); // too close to count
    race.during(0, 20);
    race.field(30, {"a", "b", "c", "d", "e"}); // the biggest group leads: no break
    race.during(21, 40);
    EXPECT_EQ(race.lines(), Lines{});

    race.field(5, {"a", "b"});
    race.during(100, 109);
    EXPECT_EQ(race.lines(), Lines{});
    race.field(5, {"a", "c"}, {"b", "b1", "b2", "b3", "b4"}); // other riders: the wait starts again
    race.during(110, 119);
    EXPECT_EQ(race.lines(), Lines{});
    race.at(120);
    EXPECT_EQ(race.lines(), Lines{"🇫🇷 a and 🇫🇷 c go clear"});
    EXPECT_EQ(race.symbol(), "bolt.horizontal.fill");
    race.during(121, 150);
    EXPECT_EQ(race.lines().size(), 1u);

    Race solo;
    solo.field(3, {"a"});
    solo.during(0, 10);
    EXPECT_EQ(solo.lines(), Lines{"🇫🇷 a attacks and goes clear"});

    // A chase race calls the break silently.
    Race chase(RideMode::chase);
    chase.field(30, {"a"});
    chase.during(0, 30);
    EXPECT_EQ(chase.lines(), Lines{});
    EXPECT_EQ(chase.talk.callers().at(Race::id).breakKeys, std::set<std::string>{"a"});
}

TEST(RaceCommentary, GapLinesNeedTheirChangeAndAMinute) {
    struct Case {
        RideMode mode;
        Lines lines; // newest first
    };
    const Case cases[] = {
        {RideMode::scratch,
         {"The bunch is closing in: 2:30", "The break's lead is up to 3:00", "The bunch is closing in: 1:00",
          "The break's lead is up to 1:20", "🇫🇷 a and 🇫🇷 b go clear"}},
        {RideMode::chase,
         {"The bunch is reeling them in: 2:30 to close", "The leaders are holding them off: 3:00 now",
          "The bunch is reeling them in: 1:00 to close", "The leaders are holding them off: 1:20 now"}},
    };
    for (const auto& c : cases) {
        Race race(c.mode);
        race.field(60, {"a", "b"});
        race.during(0, 10); // called at 10 with a lead of 60 s
        const std::pair<double, double> script[] = {
            {40, 90},   // moved enough, but within a minute of the call
            {70, 75},   // 15 s is under 20 s
            {71, 80},   // 20 s: said
            {100, 40},  // within a minute of the last line
            {131, 60},  // 20 s down: said
            {191, 180}, // said
            {260, 209}, // a sixth of 180 s is 30 s: 29 is not enough
            {261, 150}, // 30 s down: said
        };
        for (const auto& [t, gap] : script) {
            race.field(gap, {"a", "b"});
            race.at(t);
        }
        EXPECT_EQ(race.lines(), c.lines);
        EXPECT_EQ(race.symbol(), "stopwatch");
    }
}

TEST(RaceCommentary, ACatchIsToldAfterTenSecondsLedByOthers) {
    struct Case {
        RideMode mode;
        bool together;
        std::string line;
    };
    const Case cases[] = {
        {RideMode::scratch, true, "The break is caught: they're all together"},
        {RideMode::scratch, false, "The break is caught"},
        {RideMode::chase, true, "The leaders are caught: they're all together"},
        {RideMode::chase, false, "The leaders are caught"},
    };
    for (const auto& c : cases) {
        Race race(c.mode);
        race.field(30, {"a", "b"});
        race.during(0, 10);
        // The break's riders change but overlap: the same break, and it follows the lead group.
        race.field(30, {"a", "c"}, {"b", "b1", "b2", "b3", "b4"});
        race.during(11, 15);
        const auto said = race.lines().size();
        EXPECT_EQ(race.talk.callers().at(Race::id).breakKeys, (std::set<std::string>{"a", "c"}));

        const auto caught = [&] {
            if (c.together)
                race.field(0, {"a", "c"}, {"b", "b1", "b2", "b3", "b4"});
            else
                race.field(30, {"a", "b1", "b2", "b3", "b4"}, {"c", "b"}); // the bunch leads, c dropped
        };
        // A second of the break leading alone, clear or not, starts the wait again.
        caught();
        race.during(20, 28);
        race.field(2.5, {"a", "c"}, {"b", "b1", "b2", "b3", "b4"}); // ahead, but too close to be a break
        race.at(29);
        caught();
        race.during(30, 38);
        race.field(30, {"a", "c"}, {"b", "b1", "b2", "b3", "b4"});
        race.at(39);
        caught();
        race.during(40, 49);
        EXPECT_EQ(race.lines().size(), said);
        race.at(50);
        ASSERT_EQ(race.lines().size(), said + 1);
        EXPECT_EQ(race.lines().front(), c.line);
        EXPECT_EQ(race.symbol(), "arrow.triangle.merge");
        EXPECT_TRUE(race.talk.callers().at(Race::id).breakKeys.empty());
        race.during(51, 90);
        EXPECT_EQ(race.lines().size(), said + 1);
    }
}

TEST(RaceCommentary, ABreakWhoseRiderFinishesIsForgottenSilently) {
    Race race;
    race.field(30, {"a", "b"});
    race.during(0, 10);
    ASSERT_EQ(race.lines().size(), 1u);
    race.finished[Race::id]["a"] = 1800;
    race.field(0, {"a", "b"}); // b is caught at once, a still has a row
    race.during(11, 40);
    EXPECT_EQ(race.lines().size(), 1u);
    EXPECT_TRUE(race.talk.callers().at(Race::id).breakKeys.empty());
}

TEST(RaceCommentary, LapLinesOnlyForRacesOfTwoLapsOrMore) {
    const auto ride = [](Race& race, std::vector<std::int64_t> laps) {
        double t = 0;
        for (auto lap : laps) {
            race.field(0, {"a"});
            for (auto& r : race.view.riders)
                r.lap = lap;
            race.at(t++);
        }
    };
    Race three;
    ride(three, {0, 0, 1, 1, 2, 2});
    EXPECT_EQ(three.lines(), (Lines{"Last lap!", "Lap 2 of 3"}));
    EXPECT_EQ(three.symbol(), "bell.fill");
    EXPECT_EQ(three.talk.commentary().at(Race::id)[1].symbol, "arrow.clockwise");

    Race late(RideMode::points, 5); // the first look only records the lap
    ride(late, {2, 3});
    EXPECT_EQ(late.lines(), Lines{"Lap 4 of 5"});

    Race one(RideMode::scratch, 1);
    ride(one, {0, 1, 2});
    EXPECT_EQ(one.lines(), Lines{});

    // A private race gets nothing here, and no caller.
    Race unlisted;
    unlisted.view.event.reset();
    unlisted.field(30, {"a"});
    unlisted.view.riders[0].flags = Flags::sprinting;
    unlisted.during(0, 30);
    ride(unlisted, {0, 1, 2});
    EXPECT_EQ(unlisted.lines(), Lines{});
    EXPECT_TRUE(unlisted.talk.callers().empty());
}

TEST(RaceCommentary, SprintLinesAreFortyFiveSecondsApart) {
    Race race;
    const auto sprint = [&](double t, std::int64_t power, double wkg) {
        race.field(0, {"a", "s"});
        race.view.riders[1].flags = Flags::sprinting;
        race.view.riders[1].power = power;
        race.view.riders[1].wkg = wkg;
        race.at(t);
    };
    sprint(0, 330, 4.9);
    sprint(45, 700, 9.0); // not more than 45 s later
    sprint(46, 812, 10.2);
    sprint(92, 350, 5.0);
    EXPECT_EQ(race.lines(), (Lines{"🇫🇷 s opens the sprint: 350 W, 5.0 W/kg",
                                   "🇫🇷 s opens the sprint: 812 W, 10.2 W/kg", "🇫🇷 s opens the sprint"}));
    EXPECT_EQ(race.symbol(), "bolt.fill");

    // Only the lead group's first sprinter counts.
    race.field(30, {"a"});
    race.view.riders[1].flags = Flags::sprinting;
    race.at(200);
    EXPECT_EQ(race.lines().size(), 3u);
    race.field(0, {"a", "s", "t"});
    race.view.riders[1].flags = Flags::sprinting;
    race.view.riders[2].flags = Flags::sprinting;
    race.at(300);
    EXPECT_EQ(race.lines().front(), "🇫🇷 s opens the sprint");
}

TEST(RaceCommentary, LinesAreCappedAndOutliveTheirRaceByHalfAnHour) {
    Race race;
    for (int i = 0; i <= 40; ++i)
        race.talk.say(Race::id, "info", "line " + std::to_string(i), 1000 + i);
    EXPECT_EQ(race.changes, 41);
    auto lines = race.lines();
    ASSERT_EQ(lines.size(), RaceCommentary::maxLines);
    EXPECT_EQ(lines.front(), "line 40");
    EXPECT_EQ(lines.back(), "line 1");

    // While the race runs its lines stay, however old.
    race.field(0, {"a"});
    race.at(9000);
    EXPECT_EQ(race.lines().size(), 40u);
    EXPECT_EQ(race.talk.callers().count(Race::id), 1u);
    EXPECT_EQ(race.changes, 41);

    // Once it stops running: the caller goes at once, the lines half an hour after the newest.
    race.talk.say(Race::id, "info", "newest", 9000);
    race.talk.commentate({}, {}, 9000 + 1799);
    EXPECT_TRUE(race.talk.callers().empty());
    EXPECT_EQ(race.lines().size(), 40u);
    EXPECT_EQ(race.changes, 42);
    race.talk.commentate({}, {}, 9000 + 1800);
    EXPECT_TRUE(race.talk.commentary().empty());
    EXPECT_EQ(race.changes, 43);
}

TEST(RaceCommentary, LinesForTooManyRacesPushOutTheStalest) {
    RaceCommentary talk;
    for (std::uint64_t race = 1; race <= RaceCommentary::maxRaces; ++race)
        talk.say(race, "flag.checkered", "line", static_cast<double>(race));
    talk.say(1, "flag.checkered", "again", 5000); // race 2 is now the stalest
    talk.say(9999, "flag.checkered", "line", 5001);
    EXPECT_EQ(talk.commentary().size(), RaceCommentary::maxRaces);
    EXPECT_EQ(talk.commentary().count(2), 0u);
    EXPECT_EQ(talk.commentary().count(1), 1u);
    EXPECT_EQ(talk.commentary().count(9999), 1u);
}
