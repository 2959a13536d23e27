/*
 * Drives CrossingCalls with hand-made crossing messages and checks what comes out: the lines said,
 * the wins handed to the race book, and its two stores, best times per segment and finish times.
 * The fixture holds the riders, names, moderation, event and output lists, and context() passes
 * them to each call together with the callbacks. A test sends messages through call() and then
 * reads said, wins and the stores. What one message stores decides how the next is treated, so the
 * order of messages in a test matters.
 */
#include "Monitor/CrossingCalls.hpp"

#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Multiplayer/ModerationBook.hpp"
#include "RovanCore/Support/Format.hpp"
#include "VoverAvu/Crypto/Identity.hpp"

#include "tests/Monitor/RiderFixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using monitor::CrossingCalls;
using monitor::RaceBook;
using monitor::RiderRow;
using rovanwire::CrossingMsg;

namespace {

using rovantest::noon;
// The fixture's race lookup has no event for this id. The win then reads "Private race", and a
// sprint or KOM can find its course only through the rider's row.
constexpr std::uint64_t privateRace = 42;
// The lookup answers this id with the fixture's event, so a rider without a row still has a course
// here.
constexpr std::uint64_t listedRace = 99;
constexpr std::uint64_t categoryRace = 98; // the listed event's category B race

struct Said {
    std::uint64_t race;
    std::string symbol;
    std::string text;
};

// Fills the message without checking anything, so a test can pass a negative lap or a NaN time.
// Laps count from 0, and index holds a segment id for sprints and KOMs but is 0 for the finishes.
CrossingMsg callCrossing(std::uint64_t race, CrossingMsg::Kind kind, std::int64_t index, std::int64_t lap,
                         double time) {
    CrossingMsg msg;
    msg.race = race;
    msg.kind = kind;
    msg.index = index;
    msg.lap = lap;
    msg.time = time;
    return msg;
}

// The calls of a race on a course with a banner, for a rider ("Ann") who has a row
// and a name, and for riders who have neither.
class CrossingCallsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { rovantest::loadFixturePacks(); }

    // Picks the first course that has a segment, so the tests depend on no fixed course or segment
    // id. Throwing when there is none fails the test at once, before anything dereferences an
    // empty design.
    CrossingCallsTest() {
        for (const auto& candidate : rovancore::MapLibrary::all()) {
            const auto& segments = rovancore::MapLap::of(candidate)->segments();
            if (segments.empty()) continue;
            design = candidate;
            banner = segments.front();
            break;
        }
        if (!design) throw std::runtime_error("no fixture course has a sprint or a KOM");

        RiderRow row = rovantest::row(ann, design->index, 5);
        row.category = "B";
        riders.push_back(row);
        // This rider has a row marked as a bot, but no entry in names. Its win carries bot = true,
        // where a rider without a row leaves that field without a value.
        RiderRow bot = rovantest::row(voveravu::hex(rovantest::riderKey(2)), design->index, 5);
        bot.category = "Open";
        bot.isBot = true;
        riders.push_back(bot);
        names[ann] = {"Ann", "🇫🇷"};
        // Uses the same design as the rows, so banner.id is valid whether the course is found
        // through the event or through a row.
        event = rovancore::EventSpec(rovancore::RideMode::scratch, design->id, 3, noon);
    }

    // Built anew for each message, so a change a test makes to names or moderation counts from the
    // next call on. The lambdas capture this, so a context must not outlive the fixture.
    CrossingCalls::Context context() {
        return {riders,
                names,
                moderation,
                [this](std::uint64_t race) -> std::optional<rovancore::EventSpec> {
                    if (race == listedRace) return event;
                    if (race == categoryRace) return event.race(rovancore::RiderCategory::b);
                    return std::nullopt;
                },
                [this](const RaceBook::Win& win) {
                    wins.push_back(win);
                    return true;
                },
                [this](std::uint64_t race, std::string_view symbol, std::string text) {
                    // The symbol arrives as a view and is copied into a string, so the record
                    // stays readable after the call has returned.
                    said.push_back({race, std::string(symbol), std::move(text)});
                },
                noon};
    }

    void call(const voveravu::Bytes& from, const CrossingMsg& msg) { calls.called(from, msg, context()); }

    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& s : said)
            out.push_back(s.text);
        return out;
    }

    rovancore::MapLibrary::Design design;
    rovancore::RaceSegment banner; // found by its id, whatever the kind of the crossing
    const voveravu::Bytes annKey = rovantest::riderKey(1);
    // Must stay below annKey, because members are initialised in the order they are declared. This
    // hex text is Ann's key in the rows, the names and the finish times.
    const std::string ann = voveravu::hex(annKey);
    std::vector<RiderRow> riders;
    CrossingCalls::Names names;
    rovancore::ModerationBook moderation;
    rovancore::EventSpec event;
    CrossingCalls calls;
    std::vector<RaceBook::Win> wins;
    std::vector<Said> said;
};

} // namespace

// Each case must leave no trace: nothing said, no win, no entry in either store. The cases share
// one CrossingCalls and the lists are not cleared, so a case that did store something also fails
// those after it, and the first name reported is the one to look at.
TEST_F(CrossingCallsTest, CrossingsThatChangeNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Barred by hex id in the hide list. It is sent to the listed race, where a rider without a
    // row would otherwise be called, so the bar alone explains the silence.
    const auto barred = rovantest::riderKey(3);
    rovanwire::HideList list;
    list.entries.push_back({voveravu::hex(barred), std::nullopt, rovanwire::HideList::Entry::Action::bar});
    moderation.hideList = list;
    const auto stranger = rovantest::riderKey(9); // no row, no name

    const struct {
        const char* what;
        voveravu::Bytes from;
        CrossingMsg msg;
    } cases[] = {
        {"a lap", annKey, callCrossing(privateRace, CrossingMsg::Kind::lap, 0, 0, 10)},
        {"a barred rider", barred, callCrossing(listedRace, CrossingMsg::Kind::finish, 0, 0, 10)},
        {"a barred sprinter", barred, callCrossing(listedRace, CrossingMsg::Kind::sprint, banner.id, 0, 10)},
        {"a negative time", annKey, callCrossing(privateRace, CrossingMsg::Kind::finish, 0, 0, -1)},
        {"an infinite time", annKey, callCrossing(privateRace, CrossingMsg::Kind::kom, banner.id, 0, inf)},
        {"no time", annKey, callCrossing(privateRace, CrossingMsg::Kind::finish, 0, 0, nan)},
        {"lap 1000", annKey, callCrossing(privateRace, CrossingMsg::Kind::sprint, banner.id, 1000, 10)},
        {"a negative lap", annKey, callCrossing(privateRace, CrossingMsg::Kind::sprint, banner.id, -1, 10)},
        {"an unknown segment", annKey, callCrossing(privateRace, CrossingMsg::Kind::kom, 1'000'000, 0, 10)},
        {"no course", stranger, callCrossing(privateRace, CrossingMsg::Kind::kom, banner.id, 0, 10)},
    };
    for (const auto& c : cases) {
        call(c.from, c.msg);
        EXPECT_TRUE(said.empty()) << c.what;
        EXPECT_TRUE(wins.empty()) << c.what;
        EXPECT_TRUE(calls.firstOver().empty()) << c.what;
        EXPECT_TRUE(calls.finishTimes().empty()) << c.what;
    }
}

TEST_F(CrossingCallsTest, TheFirstOverIsSaidOnceAndBetterTimesGoToTheBookSilently) {
    // The key joins kind, segment id and zero-based lap with bars. The race and one more bar in
    // front of it, "42|sprint|...|0", give the id of the win.
    const std::string key = CrossingCalls::segmentKey(CrossingMsg::Kind::sprint, banner.id, 0);
    EXPECT_EQ(key, "sprint|" + std::to_string(banner.id) + "|0");
    call(annKey, callCrossing(privateRace, CrossingMsg::Kind::sprint, banner.id, 0, 100));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].race, privateRace);
    EXPECT_EQ(said[0].symbol, "bolt.fill");
    EXPECT_EQ(said[0].text, "🇫🇷 Ann crosses the line first in " + banner.name);
    ASSERT_EQ(wins.size(), 1u);
    // Shows where each field comes from: place from the segment, name and flag from names,
    // category from the row, and lap 1 from the message's zero-based lap 0.
    RaceBook::Win expected;
    expected.id = "42|" + key;
    expected.kind = RaceBook::Win::Kind::sprint;
    expected.at = noon;
    expected.event = "Private race";
    expected.place = banner.name;
    expected.lap = 1;
    expected.name = "Ann";
    expected.flag = "🇫🇷";
    expected.category = "B";
    expected.time = 100;
    expected.bot = false;
    EXPECT_EQ(wins[0], expected);

    // Within 0.01 s of the held time is no better; 0.02 s faster is, but says nothing new.
    const auto other = rovantest::riderKey(2);
    call(other, callCrossing(privateRace, CrossingMsg::Kind::sprint, banner.id, 0, 99.995));
    EXPECT_EQ(wins.size(), 1u);
    // The held time must stay at 100 as well. Storing 99.995 without a win would quietly move the
    // time that later crossings are compared with.
    EXPECT_EQ(calls.firstOver().at(privateRace).at(key), 100);
    call(other, callCrossing(privateRace, CrossingMsg::Kind::sprint, banner.id, 0, 99.98));
    EXPECT_EQ(calls.firstOver().at(privateRace).at(key), 99.98);
    ASSERT_EQ(wins.size(), 2u);
    EXPECT_EQ(wins[1].time, 99.98);
    EXPECT_EQ(wins[1].category, ""); // "Open" is no category letter
    EXPECT_EQ(wins[1].bot, true);
    EXPECT_EQ(said.size(), 1u);

    // The next lap's banner and a KOM are new segments.
    call(annKey, callCrossing(privateRace, CrossingMsg::Kind::sprint, banner.id, 1, 400));
    // The kind is part of the key, so the same banner on the same lap counts apart as a KOM. Each
    // of these two crossings is therefore a first and adds a line.
    call(annKey, callCrossing(privateRace, CrossingMsg::Kind::kom, banner.id, 1, 500));
    ASSERT_EQ(said.size(), 3u);
    EXPECT_EQ(said[2].symbol, "mountain.2.fill");
    EXPECT_EQ(said[2].text, "🇫🇷 Ann is first over " + banner.name);
    EXPECT_EQ(wins.back().id, "42|kom|" + std::to_string(banner.id) + "|1");
    EXPECT_EQ(wins.back().kind, RaceBook::Win::Kind::kom);
    // The book shows the second lap as 2, while the id keeps the message's zero-based 1.
    EXPECT_EQ(wins.back().lap, 2);
}

TEST_F(CrossingCallsTest, ACalendarRaceNamesItsEventAndARiderWithoutARowIsNamedByShortID) {
    const auto stranger = rovantest::riderKey(9);
    // With no row to give a course, the segment is looked up on the event's course. The same
    // message sent to privateRace is dropped.
    call(stranger, callCrossing(listedRace, CrossingMsg::Kind::kom, banner.id, 0, 300));
    const std::string shortID = voveravu::Identity::shortID(stranger);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].text, shortID + " is first over " + banner.name); // no flag, no leading space
    ASSERT_EQ(wins.size(), 1u);
    EXPECT_EQ(wins[0].event, event.title() + " · " + design->name);
    EXPECT_EQ(wins[0].name, shortID);
    EXPECT_EQ(wins[0].flag, "");
    EXPECT_EQ(wins[0].category, "");
    // Without a row it is unknown whether the rider is a bot, and the field stays empty rather
    // than false.
    EXPECT_EQ(wins[0].bot, std::nullopt);
}

TEST_F(CrossingCallsTest, FinishLinesGivePlacesAndGaps) {
    const auto key = [](std::uint32_t n) { return rovantest::riderKey(n); };
    names[voveravu::hex(key(2))] = {"Bea", "🇧🇪"};
    // Ann reports twice. Her later 2000 would beat every other time, so it shows that a rider's
    // first finish stands.
    const std::pair<voveravu::Bytes, double> finishes[] = {
        {annKey, 2537}, {key(2), 2545}, {key(3), 2549.4}, {key(4), 2537}, {key(5), 2530}, {annKey, 2000},
    };
    for (const auto& [from, time] : finishes)
        call(from, callCrossing(privateRace, CrossingMsg::Kind::finish, 0, 3, time));
    const auto id = [&](std::uint32_t n) { return voveravu::Identity::shortID(key(n)); };
    // Gaps run from the best time held so far: 2545 - 2537 gives +0:08, and 2549.4 - 2537 = 12.4
    // shows as +0:12. A time equal to or below the best gets the "first" wording.
    const std::vector<std::string> expected = {
        "🇫🇷 Ann crosses the line first in 42:17",
        "🇧🇪 Bea finishes 2nd, +0:08",
        id(3) + " finishes 3rd, +0:12",
        id(4) + " crosses the line first in 42:17", // the same time as the best
        id(5) + " crosses the line first in 42:10", // a late report of a better time
    };
    EXPECT_EQ(texts(), expected); // Ann's second finish is not counted
    EXPECT_EQ(said.front().symbol, "flag.checkered");
    EXPECT_EQ(calls.finishTimes().at(privateRace).at(ann), 2537);
    EXPECT_EQ(calls.finishTimes().at(privateRace).size(), 5u);
    EXPECT_TRUE(wins.empty());
}

// A calendar race's category races each have a first over the line: each line names its category.
TEST_F(CrossingCallsTest, FirstOverTheLineNamesTheCategoryRace) {
    // Each race keeps its own finish times, so 2590 and 2600 are firsts in their races although
    // both are slower than Ann's 2537.
    call(annKey, callCrossing(listedRace, CrossingMsg::Kind::finish, 0, 3, 2537));
    call(rovantest::riderKey(3), callCrossing(categoryRace, CrossingMsg::Kind::finish, 0, 3, 2590));
    call(rovantest::riderKey(4), callCrossing(privateRace, CrossingMsg::Kind::finish, 0, 3, 2600));
    const std::vector<std::string> expected = {
        "🇫🇷 Ann crosses the line first in 42:17", // the open race has no category
        voveravu::Identity::shortID(rovantest::riderKey(3)) +
            " crosses the line first of category B in 43:10",
        voveravu::Identity::shortID(rovantest::riderKey(4)) + " crosses the line first in 43:20",
    };
    EXPECT_EQ(texts(), expected);
}

TEST_F(CrossingCallsTest, PeersCannotGrowTheStoresPastTheirBounds) {
    // Numbers from 1000 up keep these senders apart from the fixture's own riders.
    const auto sender = [](std::uint32_t n) { return rovantest::riderKey(1000 + n); };
    for (std::uint32_t n = 0; n < CrossingCalls::maxFinishersPerRace + 5; ++n)
        call(sender(n), callCrossing(privateRace, CrossingMsg::Kind::finish, 0, 0, 100 + n));
    EXPECT_EQ(calls.finishTimes().at(privateRace).size(), CrossingCalls::maxFinishersPerRace);
    // Race 42 was stored before these and is still there at the prune below, so a full store does
    // not drop its earliest race to make room for a new one.
    for (std::uint64_t race = 1000; race < 1000 + CrossingCalls::maxRaces + 5; ++race) {
        call(annKey, callCrossing(race, CrossingMsg::Kind::finish, 0, 0, 100));
        call(annKey, callCrossing(race, CrossingMsg::Kind::kom, banner.id, 0, 100));
    }
    EXPECT_EQ(calls.finishTimes().size(), CrossingCalls::maxRaces);
    EXPECT_EQ(calls.firstOver().size(), CrossingCalls::maxRaces);

    // Every banner of every lap on both kinds.
    const auto& segments = rovancore::MapLap::of(design)->segments();
    for (const auto& s : segments)
        for (std::int64_t lap = 0; lap < CrossingCalls::maxLap; ++lap)
            for (auto kind : {CrossingMsg::Kind::kom, CrossingMsg::Kind::sprint})
                call(annKey, callCrossing(1000, kind, s.id, lap, 100));
    // Two kinds, each segment and each lap give 2 * segments * maxLap different keys. Taking the
    // smaller of that and the limit keeps the check right for a fixture course of whatever size.
    EXPECT_EQ(calls.firstOver().at(1000).size(),
              std::min<std::size_t>(CrossingCalls::maxSegmentsPerRace,
                                    2 * segments.size() * CrossingCalls::maxLap));

    // The argument lists the races to keep. Race 42 has finishes only, while 1001 has a finish and
    // a KOM, so two races remain in one store and one in the other.
    calls.prune({privateRace, 1001});
    EXPECT_EQ(calls.finishTimes().size(), 2u);
    EXPECT_EQ(calls.firstOver().size(), 1u);
    EXPECT_EQ(calls.firstOver().count(1001), 1u);
}
