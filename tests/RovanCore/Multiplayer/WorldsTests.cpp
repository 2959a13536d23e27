/*
 * Checks the monthly championship, held on the last Saturday of a month at 18:00 UTC, and the
 * titles it gives. A month code leads to a start time and an event; the first rider to finish
 * earns a title for that month and category, worn until the next championship. Another rider's
 * claim is shown only if a witness has noted the same key as the winner. Wearing and verifying
 * take the time as an argument, so those tests do not depend on the clock.
 */
#include "RovanCore/Multiplayer/Worlds.hpp"

#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "RovanCore/Multiplayer/Events.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/RovanCore/Maps/FixturePacks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace rovancore;

namespace {

constexpr double nov28 = 1795888800; // 2026-11-28T18:00:00Z, the last Saturday of November 2026
constexpr double dec26 = 1798308000; // 2026-12-26T18:00:00Z

class WorldsTest : public testing::Test {
protected:
    // MapLibrary is called without an object, so its state outlives a test. Downloaded maps are
    // removed both before and after, to keep what one test leaves from reaching another.
    void SetUp() override {
        rovantest::loadFixturePacks();
        MapLibrary::removeDownloaded();
    }
    void TearDown() override { MapLibrary::removeDownloaded(); }
};

WorldTitle title(std::string_view code) {
    auto t = WorldTitle::read(code);
    if (!t) throw std::invalid_argument(std::string(code));
    return *t;
}

} // namespace

// Python's calendar gives each month and its start in seconds, so the date sums are not checked
// against themselves.
TEST(Worlds, LastSaturdaysMatchPythonsCalendar) {
    const auto table = rovantest::runWithInput(rovantest::python + " " + rovantest::sourceDir() +
                                                   "/tests/RovanCore/Multiplayer/calendar_dates.py saturdays",
                                               "");
    if (!table) GTEST_SKIP() << "needs python3";
    std::istringstream lines(*table);
    std::string month;
    double seconds = 0;
    int count = 0;
    while (lines >> month >> seconds) {
        SCOPED_TRACE(month);
        ++count;
        EXPECT_EQ(Worlds::start(month), seconds);
        const auto p = Worlds::parts(month);
        ASSERT_TRUE(p);
        EXPECT_EQ(Worlds::start(p->year, p->month), seconds);
        EXPECT_EQ(Worlds::month(seconds), month);
        EXPECT_TRUE(Worlds::isSlot(seconds));
        EXPECT_FALSE(Worlds::isSlot(seconds + 1));
        EXPECT_FALSE(Worlds::isSlot(seconds - 7 * 86400)); // the Saturday before
        EXPECT_EQ(Worlds::latest(seconds), month);
        // A slot counts from its own second: at `seconds` this month is the latest, one second
        // earlier it is still the month before. next() looks strictly past its argument, so at the
        // slot itself it gives the following month.
        EXPECT_EQ(Worlds::latest(seconds - 1), *Worlds::before(month));
        if (month != "2100-12") {
            EXPECT_EQ(Worlds::next(seconds), Worlds::start(*Worlds::after(month)));
        }
        EXPECT_EQ(Worlds::next(seconds - 1), seconds);
    }
    // 101 years of 12 months make 1,212 lines. Without this count, empty or cut-off output would
    // pass with few checks or none.
    EXPECT_EQ(count, 101 * 12);
}

TEST(Worlds, DatesOfTheChampionship) {
    EXPECT_EQ(Worlds::start(2026, 11), nov28);
    EXPECT_EQ(Worlds::start(2026, 2), 1772301600); // 2026-02-28, itself a Saturday
    EXPECT_EQ(Worlds::start(2026, 12), dec26);     // found through 2027-01-01
    EXPECT_TRUE(Worlds::isSlot(nov28));
    EXPECT_FALSE(Worlds::isSlot(nov28 + 1));
    EXPECT_FALSE(Worlds::isSlot(nov28 - 7 * 86400)); // 18:00 on 2026-11-21
    EXPECT_FALSE(Worlds::isSlot(nov28 + 1800));
    EXPECT_EQ(Worlds::latest(nov28 - 1), "2026-10");
    EXPECT_EQ(Worlds::latest(nov28), "2026-11");
    EXPECT_EQ(Worlds::next(nov28), dec26);
    EXPECT_EQ(Worlds::until("2026-11"), dec26);
    EXPECT_EQ(Worlds::after("2026-12"), "2027-01");
    EXPECT_EQ(Worlds::before("2026-01"), "2025-12");
    // after() and before() count months and may leave the range that start() takes: 10000-01 has
    // no start, so until() of 9999-12 has none either, and 1999-12 can be named but not started.
    EXPECT_EQ(Worlds::after("9999-12"), "10000-01");
    EXPECT_EQ(Worlds::until("9999-12"), std::nullopt);
    EXPECT_EQ(Worlds::before("2000-01"), "1999-12");
    EXPECT_EQ(Worlds::start("1999-12"), std::nullopt);
}

// Two pieces must remain after the split at hyphens, and the month needs two characters: +1 passes
// as month 1, a lone 1 does not. Years begin at 2000, and full-width digits are refused.
TEST(Worlds, MonthCodes) {
    struct Case {
        const char* code;
        std::optional<Worlds::Month> parts;
    } cases[] = {
        {"2026-11", Worlds::Month{2026, 11}},
        {"2026--11", Worlds::Month{2026, 11}}, // empty pieces are dropped
        {"-2026-11-", Worlds::Month{2026, 11}},
        {"2026-+1", Worlds::Month{2026, 1}}, // a sign is part of the number
        {"2026-1", std::nullopt},
        {"26-11", std::nullopt},
        {"1999-12", std::nullopt},
        {"2026-13", std::nullopt},
        {"2026-00", std::nullopt},
        {"2026-11-B", std::nullopt},
        {"2026-1a", std::nullopt},
        {"", std::nullopt},
        {"２０２６-11", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Worlds::parts(c.code), c.parts);
        EXPECT_EQ(Worlds::after(c.code).has_value(), c.parts.has_value());
    }
}

TEST_F(WorldsTest, TheEventMovesOverTheHomeMaps) {
    const auto home = EventCalendar::homeMaps();
    ASSERT_EQ(home.size(), 3u);
    const auto november = Worlds::event(std::string_view("2026-11"));
    ASSERT_TRUE(november);
    EXPECT_EQ(november->mapID, home[1]); // 2026 x 12 + 10 = 24,322, modulo 3 is 1
    // One month on, 2026 x 12 + 11 = 24,323, modulo 3 is 2, so the event moves to the next home
    // map.
    EXPECT_EQ(Worlds::event(std::string_view("2026-12"))->mapID, home[2]);
    EXPECT_EQ(november->mode, RideMode::scratch);
    EXPECT_EQ(november->start, nov28);
    EXPECT_EQ(november->worlds, "2026-11");
    EXPECT_EQ(november->minutes, 0);
    EXPECT_FALSE(november->isPrivate || november->series || november->category || november->special);
    const double lap = MapLap::of(MapLibrary::find(home[1]))->length();
    // Takes the lap count nearest to 36,000, but at least one: a lap of 5,000 would give 7.2, so
    // 7, while one of 80,000 would give 0.45, which rounds to 0 and is raised to 1.
    EXPECT_EQ(november->laps, std::max<std::int64_t>(1, std::llround(36'000 / lap)));
    EXPECT_EQ(Worlds::event(std::string_view("2026-13")), std::nullopt);
    // Every category races it.
    EXPECT_EQ(november->categoryRaces().size(), 4u);
    EXPECT_EQ(title("2026-11-B").race(), november->race(RiderCategory::b));
}

TEST(Worlds, TheChampionIsTheFirstRiderToFinish) {
    // The fields of a race standing that the choice reads.
    struct Standing {
        std::string id;
        bool isBot = false;
        std::int64_t position = 0;
        std::optional<double> time;
    };
    const std::vector<Standing> standings{{"late", false, 3, 900},
                                          {"bot", true, 1, 700},
                                          {"no-time", false, 2, {}},
                                          {"first-of-3", false, 3, 910},
                                          {"fourth", false, 4, 950}};
    // The bot at 1 and no-time at 2 are passed over, so 3 is the best position left, shared by
    // late and first-of-3.
    const auto champion = Worlds::champion(std::span(standings));
    ASSERT_TRUE(champion);
    EXPECT_EQ(champion->id, "late"); // equal positions keep their order
    const std::vector<Standing> none{{"bot", true, 1, 700}, {"dnf", false, 2, {}}};
    EXPECT_EQ(Worlds::champion(std::span(none)), std::nullopt);
    EXPECT_EQ(Worlds::champion(std::span<const Standing>()), std::nullopt);
}

TEST(WorldTitle, Codes) {
    EXPECT_EQ(title("2026-11-B").code(), "2026-11-B");
    EXPECT_EQ(title("2026-11-B").category, RiderCategory::b);
    EXPECT_EQ(title("2026--11-A").month, "2026--11"); // the month as written
    // The category is a capital from A to D, and the whole code may have at most 16 bytes. The
    // limit matters because empty pieces are dropped, so repeated hyphens could otherwise make a
    // code as long as one likes.
    for (const char* refused : {"2026-11-b", "2026-11-E", "2026-11", "2026-11-", "B", "1999-12-A",
                                "2026----------11-A" /* 18 bytes */, "2026---------11-A" /* 17 */})
        EXPECT_EQ(WorldTitle::read(refused), std::nullopt) << refused;
    EXPECT_TRUE(WorldTitle::read("2026--------11-A")); // 16 bytes
}

TEST(WorldTitle, WornFromItsChampionshipUntilTheNext) {
    const auto t = title("2026-11-C");
    // The span includes its start and excludes its end, so at dec26 this title has already given
    // way to the next one.
    EXPECT_FALSE(t.isWorn(nov28 - 1));
    EXPECT_TRUE(t.isWorn(nov28));
    EXPECT_TRUE(t.isWorn(dec26 - 1));
    EXPECT_FALSE(t.isWorn(dec26));
    EXPECT_EQ(t.until(), dec26);
}

TEST(WorldTitle, ClaimsAndWornTitles) {
    // Titles order by month, then by letter: D is the greatest of a month.
    EXPECT_LT(title("2026-10-D"), title("2026-11-A"));
    EXPECT_LT(title("2026-11-A"), title("2026-11-D"));

    std::vector<std::string> ten;
    for (int m = 1; m <= 10; ++m)
        ten.push_back((m < 10 ? "2026-0" : "2026-") + std::to_string(m) + "-A");
    ten.push_back("nonsense");
    // claims() drops codes that do not read, sorts the newest first and keeps eight, so January
    // and February fall out of these ten. With no readable code it gives an empty optional, not an
    // empty list.
    const auto claims = WorldTitle::claims(ten);
    ASSERT_TRUE(claims);
    EXPECT_EQ(*claims, (std::vector<std::string>{"2026-10-A", "2026-09-A", "2026-08-A", "2026-07-A",
                                                 "2026-06-A", "2026-05-A", "2026-04-A", "2026-03-A"}));
    const std::vector<std::string> bad{"x", "2026-11-b"};
    EXPECT_EQ(WorldTitle::claims(bad), std::nullopt);

    const std::vector<WorldTitle> old{title("2024-11-A")};
    // A title past its time gives no neon, but the second value is still true, since a title was
    // held.
    EXPECT_EQ(WornTitles::of(old, nov28), (WornTitles{std::nullopt, true}));
    const std::vector<WorldTitle> both{title("2026-11-D"), title("2026-11-A")};
    EXPECT_EQ(WornTitles::of(both, nov28).neon, title("2026-11-D"));
    EXPECT_EQ(WornTitles::of({}, nov28), WornTitles::none());
    const std::vector<std::string> mine{"2026-11-A", "junk"};
    EXPECT_EQ(WornTitles::mine(mine, nov28), (WornTitles{title("2026-11-A"), true}));
}

TEST(WorldTitle, OnlyWitnessedClaimsAreShown) {
    const std::string key(64, 'a');
    WorldsWitness witness;
    witness.note(title("2026-11-B"), std::string(64, 'A')); // stored in lower case
    witness.note(title("2026-10-A"), key);
    EXPECT_EQ(witness.winner(title("2026-11-B")), key);
    EXPECT_TRUE(witness.saw(title("2026-11-B"), std::string(64, 'A')));

    EXPECT_EQ(WornTitles::verified(std::vector<std::string>{"2026-11-B"}, key, witness, nov28),
              (WornTitles{title("2026-11-B"), true}));
    // Another key, or a title nobody saw, shows nothing.
    EXPECT_EQ(
        WornTitles::verified(std::vector<std::string>{"2026-11-B"}, std::string(64, 'b'), witness, nov28),
        WornTitles::none());
    EXPECT_EQ(WornTitles::verified(std::vector<std::string>{"2026-11-C"}, key, witness, nov28),
              WornTitles::none());
    EXPECT_EQ(WornTitles::verified(std::nullopt, key, witness, nov28), WornTitles::none());
    // Only the first 8 claims count, in the order given.
    std::vector<std::string> padded(8, "2026-11-C");
    padded.push_back("2026-11-B");
    EXPECT_EQ(WornTitles::verified(padded, key, witness, nov28), WornTitles::none());
    padded.insert(padded.begin(), "2026-10-A");
    // The eight claims now looked at are 2026-10-A and seven of the C claims. The October title
    // was noted for this key but ran out at nov28, so it gives no neon, only the true second
    // value; 2026-11-B is still out of reach.
    EXPECT_EQ(WornTitles::verified(padded, key, witness, nov28), (WornTitles{std::nullopt, true}));
}

TEST(WorldsWitness, KeepsTheNewestNinetySixAndReadsBack) {
    WorldsWitness witness;
    for (int i = 0; i < 97; ++i) {
        char code[16];
        // i / 12 adds whole years and i % 12 + 1 gives the month, so i = 0 is 2030-01 and i = 96
        // is 2038-01, one title more than the limit of 96.
        std::snprintf(code, sizeof code, "%04d-%02d-A", 2030 + i / 12, i % 12 + 1);
        witness.note(title(code), "k" + std::to_string(i));
    }
    EXPECT_EQ(witness.winners().size(), WorldsWitness::limit);
    EXPECT_EQ(witness.winner(title("2030-01-A")), std::nullopt); // the oldest went
    EXPECT_EQ(witness.winner(title("2030-02-A")), "k1");
    // Noting a title again replaces its key and takes no new place, so nothing is pushed out.
    witness.note(title("2030-02-A"), "again");
    EXPECT_EQ(witness.winner(title("2030-02-A")), "again");
    EXPECT_EQ(witness.winners().size(), WorldsWitness::limit);

    WorldsWitness small;
    small.note(title("2026-11-B"), "ab");
    EXPECT_EQ(small.toJSON().compactString(), R"({"winners":{"2026-11-B":"ab"}})");
    EXPECT_EQ(WorldsWitness::fromJSON(JSONValue::parse(small.toJSON().compactString())), small);
    // A missing winners object and a winner that is not text both throw, rather than reading as an
    // empty witness.
    EXPECT_THROW(WorldsWitness::fromJSON(JSONValue::parse("{}")), MapDecodeError);
    EXPECT_THROW(WorldsWitness::fromJSON(JSONValue::parse(R"({"winners":{"2026-11-B":1}})")), MapDecodeError);
}
