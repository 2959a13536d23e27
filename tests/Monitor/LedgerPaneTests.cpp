// The ledger pane's texts and choices without a window: the switch and the board's face for every
// state of the two switches and the runner, the six fact cards, the tally card's rows, and the
// totals' lines with their rider counts and kilometres (locale-free under a decimal comma).
#include "Monitor/LedgerPane.hpp"
#include "RovanCore/Support/Format.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using monitor::LedgerBoard;
using monitor::LedgerLine;
using monitor::LedgerSwitch;
using monitor::LedgerTotals;
using monitor::NamedColour;
using monitor::TallyCard;
using Status = rovancore::LedgerServer::Status;

namespace {

// These texts are written out rather than taken from the pane, so a change of its wording has to
// be made here too.
const std::string relayFirst = "The ledger runs on the relay: turn the relay on first";
const std::string keepHelp =
    "Keep everyone's rides, results, best laps and ratings for good, and copy other servers'";
const std::string offLine = "The ledger is off. This server relays riders but keeps none of their records.";
const std::string startsLine = "The ledger starts with the relay.";

// Flattens each card to its title, its value and then its lines, so a whole board is compared with
// one nested list. The warn flag is left out, and the tests check it separately.
std::vector<std::vector<std::string>> linesOf(const std::vector<LedgerBoard::Card>& cards) {
    std::vector<std::vector<std::string>> out;
    for (const auto& card : cards) {
        std::vector<std::string> shown{card.title, card.value};
        shown.insert(shown.end(), card.lines.begin(), card.lines.end());
        out.push_back(shown);
    }
    return out;
}

// Passed to TallyCard::face as its time formatter, which keeps the expected text the same on every
// computer: 1728000900 becomes "t1728000900". Fractions of a second are cut off.
std::string fixedTime(double seconds) {
    return "t" + std::to_string(static_cast<long long>(seconds));
}

} // namespace

TEST(LedgerPane, SwitchAndBoardFollowBothSwitchesAndTheRunner) {
    struct Case {
        bool relay, ledger, running;
        bool enabled;
        std::string help;
        LedgerBoard::Face face;
    };
    // The runner only runs on a relay with the ledger on; the middle rows are a relay restarting.
    const std::vector<Case> cases{
        {false, false, false, false, relayFirst, LedgerBoard::Face::off},
        {false, true, false, false, relayFirst, LedgerBoard::Face::off},
        {true, false, false, true, keepHelp, LedgerBoard::Face::off},
        {true, true, false, true, keepHelp, LedgerBoard::Face::starting},
        {true, true, true, true, keepHelp, LedgerBoard::Face::facts},
        // A runner left running while a switch is already off shows the switches' word.
        {true, false, true, true, keepHelp, LedgerBoard::Face::off},
        {false, true, true, false, relayFirst, LedgerBoard::Face::off},
    };
    for (const auto& c : cases) {
        // The switch depends on the relay and ledger settings alone. It can be used whenever the
        // relay is on, and it goes on showing the ledger's setting while the relay is off, as in
        // the second row: on, but not enabled.
        const auto shown = LedgerSwitch::of(c.relay, c.ledger);
        const std::string name = "relay " + std::to_string(c.relay) + " ledger " + std::to_string(c.ledger) +
                                 " running " + std::to_string(c.running);
        EXPECT_EQ(shown.on, c.ledger) << name;
        EXPECT_EQ(shown.enabled, c.enabled) << name;
        EXPECT_EQ(shown.help, c.help) << name;
        // The first argument is true only with both switches on. When it is false the face is off
        // even if the runner is still going; when it is true, running chooses between the facts
        // and the starting line.
        EXPECT_EQ(LedgerBoard::face(c.ledger && c.relay, c.running), c.face) << name;
    }
    EXPECT_EQ(LedgerBoard::line(LedgerBoard::Face::off), offLine);
    EXPECT_EQ(LedgerBoard::line(LedgerBoard::Face::starting), startsLine);
}

TEST(LedgerPane, FactCardsOfAnEmptyArchive) {
    // Made by the same formatter as the card's text, so this test does not fix how a size is
    // written.
    const std::string zero = rovancore::Format::bytes(0);
    // A default status with nothing counted yet. Some zeros have words of their own, such as "none
    // yet" and "not compared yet", while others are shown as a number with a plural noun.
    const auto cards = LedgerBoard::cards({}, "/data/rovan-server/Ledger/rovan-main-2");
    const std::vector<std::vector<std::string>> expected{
        {"Records kept", "0", "none yet", "from 0 riders and servers"},
        {"Other archive servers", "0", "none linked: records are kept here alone for now",
         "not compared yet"},
        {"Catching up", "Up to date", "nothing to fetch from other servers",
         "0 records fetched from them in all"},
        {"Taking in", "0", "records taken from riders and servers · 0 refused",
         "0 offers waiting their turn · 0 asked for"},
        {"Busy", "0", "times this server said it was busy (riders wait and come back)",
         "0 heard from other servers · 0 packets served"},
        {"On disk", zero, zero + " of live records", "in /data/rovan-server/Ledger/rovan-main-2"},
    };
    EXPECT_EQ(linesOf(cards), expected);
    for (const auto& card : cards)
        EXPECT_FALSE(card.warn) << card.title;
}

TEST(LedgerPane, FactCardsCountInPlainDigitsWithTheirPluralsAndWarnOfTheDisk) {
    voveravu::ArchiveStatus a;
    a.stored = 123456;
    // The first card counts topic 5 as results and topic 6 as best laps.
    a.byTopic = {{5, 1}, {6, 2}};
    // A count of 1 brings out the singular forms, here "1 rider" and further down "1 server", "1
    // record", "1 time" and "1 offer".
    a.writers = 1;
    a.archivePeers = 2;
    a.syncRounds = 1;
    // This changes the third card from "Up to date" to "Yes" and brings in the counts of the
    // copying under way: 2 asked is syncInFlight and 0 waiting is syncQueued.
    a.syncing = true;
    a.syncSources = 1;
    a.syncInFlight = 2;
    a.syncQueued = 0;
    a.syncPulled = 1;
    // The seven values from here to served all differ, so two of them swapped on the "Taking in"
    // or "Busy" card would show up.
    a.received = 10;
    a.refused = 3;
    a.waitingOffers = 1;
    a.wanted = 4;
    a.busySent = 5;
    a.busyReceived = 6;
    a.served = 7;
    // The error takes the place of the live-records line and sets the card's warn flag. The size
    // and the folder are still shown.
    a.diskError = true;
    a.diskBytes = 2048;
    const auto cards = LedgerBoard::cards(a, "/ledger");
    const std::vector<std::vector<std::string>> expected{
        {"Records kept", "123456", "1 result · 2 best laps", "from 1 rider and servers"},
        {"Other archive servers", "2", "linked, copying each other's records", "compared 1 time"},
        {"Catching up", "Yes", "from 1 server: 2 asked, 0 waiting", "1 record fetched from them in all"},
        {"Taking in", "10", "records taken from riders and servers · 3 refused",
         "1 offer waiting their turn · 4 asked for"},
        {"Busy", "5", "times this server said it was busy (riders wait and come back)",
         "6 heard from other servers · 7 packets served"},
        {"On disk", rovancore::Format::bytes(2048), "the ledger can't be written: it carries on in memory",
         "in /ledger"},
    };
    EXPECT_EQ(linesOf(cards), expected);
    EXPECT_TRUE(cards[5].warn);
    EXPECT_FALSE(cards[0].warn);
}

TEST(LedgerPane, TopicsInTheirOrderWithPluralsAndCountsOfZero) {
    struct Case {
        std::map<std::uint8_t, std::int64_t> counts;
        std::string text;
    };
    // The order is not the numeric one: rides (9) come before ratings (8), so the counts {8: 3, 9:
    // 1, 10: 0} read "1 ride · 3 ratings · 0 totals". A ledger topic present with a count of 0 is
    // listed, while one that is absent is left out.
    for (const auto& c : std::vector<Case>{
             {{}, "none yet"},
             {{{10, 1}, {6, 2}, {5, 1}}, "1 result · 2 best laps · 1 total"},
             {{{9, 0}}, "0 rides"},
             {{{10, 0}, {8, 3}, {9, 1}}, "1 ride · 3 ratings · 0 totals"},
             // Topics that are not the ledger's are left out.
             {{{1, 40}, {3, 2}}, "none yet"},
             {{{1, 40}, {8, 1}}, "1 rating"},
         })
        EXPECT_EQ(LedgerBoard::topics(c.counts), c.text);
}

TEST(LedgerPane, CheckedNamesWhoAgreedAndWhoDisputed) {
    Status t;
    EXPECT_EQ(TallyCard::checked(t), "No other tally server has checked it yet.");
    // Each list is named only when it has entries. A semicolon parts the two groups, and commas
    // part the ids within one.
    t.agreedBy = {"a1b2"};
    EXPECT_EQ(TallyCard::checked(t), "Checked by other tally servers: agreed by a1b2");
    t.disagreedBy = {"c3d4", "e5f6"};
    EXPECT_EQ(TallyCard::checked(t),
              "Checked by other tally servers: agreed by a1b2; disputed by c3d4, e5f6");
    // With no agreement left, the disputes must follow the colon directly, without a stray
    // semicolon.
    t.agreedBy.clear();
    EXPECT_EQ(TallyCard::checked(t), "Checked by other tally servers: disputed by c3d4, e5f6");
}

TEST(LedgerPane, TallyCardRowsFollowTheServersState) {
    const std::string key(64, 'a');
    struct Case {
        std::string name;
        Status status;
        std::optional<std::string> nodeKey;
        LedgerLine role;
        std::vector<LedgerLine> lines;
        std::optional<std::string> command;
    };
    const LedgerLine tallyServer{"This server is a tally server", NamedColour::green};
    const LedgerLine justStarted{
        "Just started: catching up from the other servers before it adds anything up."};
    const LedgerLine eachDay{
        "Each day at 00:15 UTC it adds up the day before, signs the totals and chains the day to the last."};
    const LedgerLine nobody{"No other tally server has checked it yet."};
    const Status untrusted;
    // Each status from here on starts as a copy of an earlier one and keeps what that one had set,
    // so a change to trusted reaches all of those below.
    Status trusted;
    trusted.trusted = true;
    // While the server is settling, the "Just started" line comes first, and before any day has
    // been added up it takes the place of the daily schedule line.
    Status settling = trusted;
    settling.settling = true;
    Status settled = settling;
    // The number counts days from 1 January 1970. Once it is set, the card shows the "Last added
    // up" line and, after it, who has checked the day.
    settled.lastDay = 20'000; // 2024-10-04
    Status full = trusted;
    full.working = true;
    full.lastDay = 20'000;
    // Seconds since 1970: 20,000 * 86,400 + 900, which is 900 seconds past a UTC midnight, or
    // 00:15.
    full.lastRun = 1'728'000'900;
    full.lastTallies = 56;
    full.lastRecords = 1234;
    full.agreedBy = {"a1"};
    // One dispute is enough to turn the line about the checks orange, even though a1 agreed. With
    // agreement only, it is green.
    full.disagreedBy = {"b2", "c3"};
    // These two count the days this server checked for others, "Checked 3 ... agreed with 2". They
    // are separate from the two lists above, which name who checked this server.
    full.attested = 3;
    full.agreed = 2;
    full.problem = "the counts file can't be written";
    Status agreed = trusted;
    // With no lastRun the line leaves out its "at ..." part, and the unset lastRecords still shows
    // as 0.
    agreed.lastDay = 20'000;
    agreed.lastTallies = 1;
    agreed.agreedBy = {"a1"};
    // The node key matters only for an untrusted server: with one, the card adds the explaining
    // line and the command that contains the key, and without one it shows neither. A trusted
    // server gets no command even though it has a key.
    const std::vector<Case> cases{
        {"untrusted with a node",
         untrusted,
         key,
         {"This server keeps and copies records, and signs no totals", NamedColour::secondary},
         {{"Its totals would count only if the maintainer added its key to the map gallery's tally keys:"}},
         "rovan gallery tallies --add " + key},
        {"untrusted without a node",
         untrusted,
         std::nullopt,
         {"This server keeps and copies records, and signs no totals", NamedColour::secondary},
         {},
         std::nullopt},
        {"trusted, never tallied", trusted, key, tallyServer, {eachDay}, std::nullopt},
        {"settling, never tallied", settling, key, tallyServer, {justStarted}, std::nullopt},
        {"settling after a day",
         settled,
         key,
         tallyServer,
         {justStarted, {"Last added up: 2024-10-04", NamedColour::primary}, nobody},
         std::nullopt},
        {"everything",
         full,
         key,
         tallyServer,
         {{"Last added up: 2024-10-04 at t1728000900 · 1234 records counted, 56 totals signed",
           NamedColour::primary},
          {"Checked by other tally servers: agreed by a1; disputed by b2, c3", NamedColour::orange},
          {"Checked 3 of the other tally servers' days: agreed with 2."},
          {"the counts file can't be written", NamedColour::orange}},
         std::nullopt},
        {"agreed only",
         agreed,
         key,
         tallyServer,
         {{"Last added up: 2024-10-04 · 0 records counted, 1 totals signed", NamedColour::primary},
          {"Checked by other tally servers: agreed by a1", NamedColour::green}},
         std::nullopt},
    };
    // The real time of day needs a run time a clock can hold.
    EXPECT_NE(TallyCard::shortTime(1'728'000'900), "");
    // Converting a NaN, an infinity or a value far beyond the integer range to an integer is
    // undefined in C++. Such run times must give an empty text, while for the valid one above it
    // is enough that there is some text.
    for (const double beyond :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300, -1e300})
        EXPECT_EQ(TallyCard::shortTime(beyond), "") << beyond;
    for (const auto& c : cases) {
        const auto face = TallyCard::face(c.status, c.nodeKey, fixedTime);
        EXPECT_EQ(face.title, "DAILY TALLY") << c.name;
        EXPECT_EQ(face.role, c.role) << c.name;
        EXPECT_EQ(face.working, c.status.working) << c.name;
        EXPECT_EQ(face.lines, c.lines) << c.name;
        EXPECT_EQ(face.command, c.command) << c.name;
    }
}

TEST(LedgerPane, RidersAreWholeOrOneDecimalAndKilometresRoundHalvesToEven) {
    struct Riders {
        double count;
        std::string text;
    };
    // A whole count has no decimal, and any other has one. Only an exact 1 is singular: 1.04 and
    // 0.96 both print as 1.0 but keep "riders". Negative zero equals zero and must not show a
    // sign, and 1e15 must not turn into an exponent.
    for (const auto& c : std::vector<Riders>{{3.0, "3 riders"},
                                             {1.0, "1 rider"},
                                             {1.04, "1.0 riders"},
                                             {0.96, "1.0 riders"},
                                             {0.5, "0.5 riders"},
                                             {2.5, "2.5 riders"},
                                             {0, "0 riders"},
                                             {-0.0, "0 riders"},
                                             {1e15, "1000000000000000 riders"}})
        EXPECT_EQ(LedgerTotals::riders(c.count), c.text) << c.count;
    // Nothing a weighted count could hold is undefined.
    EXPECT_EQ(LedgerTotals::riders(std::numeric_limits<double>::quiet_NaN()), "nan riders");
    // The double nearest to 1e300 is not a round power of ten and prints a long run of other
    // digits, so only the start is compared.
    EXPECT_EQ(LedgerTotals::riders(1e300).substr(0, 2), "10");

    struct Distance {
        std::int64_t metres;
        std::string text;
    };
    // A tie goes to the even kilometre: 500 m is 0.5 and becomes 0, 1500 m is 1.5 and becomes 2,
    // 2500 m is 2.5 and becomes 2, 3500 m is 3.5 and becomes 4. One metre more than a half, as in
    // 501, goes up.
    for (const auto& c : std::vector<Distance>{{0, "0 km"},
                                               {499, "0 km"},
                                               {500, "0 km"},
                                               {501, "1 km"},
                                               {1499, "1 km"},
                                               {1500, "2 km"},
                                               {2500, "2 km"},
                                               {3500, "4 km"},
                                               {123456789, "123457 km"}})
        EXPECT_EQ(LedgerTotals::kilometres(c.metres), c.text) << c.metres;
}

TEST(LedgerPane, NumbersKeepTheirFormUnderADecimalCommaLocale) {
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // A failed setlocale leaves the locale as it was, so nothing has to be restored before
    // skipping.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    const auto riders = LedgerTotals::riders(2.5);
    const auto km = LedgerTotals::kilometres(2500);
    const auto thousands = LedgerTotals::kilometres(1'234'567);
    rovancore::RiddenSummary summary;
    // Needed for the line below: without a day, maps() returns an empty list and at(0) would
    // throw.
    summary.day = "2026-12-15";
    rovancore::RiddenSummary::Map map;
    map.riders = 2.5;
    map.rides = 1234;
    map.metres = 2500;
    // 0.25 is exact in binary and so a tie at one decimal; it goes to the even digit, 0.2.
    map.riders30 = 0.25;
    summary.maps.push_back(map);
    const auto line = LedgerTotals::maps(summary).at(0).summary;
    // The texts are made under the comma locale and compared only after this, so failure messages
    // and later tests run under the old locale.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(riders, "2.5 riders");
    EXPECT_EQ(km, "2 km");
    EXPECT_EQ(thousands, "1235 km") << "no grouping";
    EXPECT_EQ(line, "2.5 riders · 1234 rides · 0 laps · 2 km · 0.2 riders in the last 30 days");
}

TEST(LedgerPane, TotalsNeedASignedDay) {
    using rovancore::RiddenSummary;
    EXPECT_EQ(LedgerTotals::heading(std::nullopt), std::nullopt);
    EXPECT_TRUE(LedgerTotals::maps(std::nullopt).empty());
    RiddenSummary summary;
    rovancore::RiddenSummary::Map harbour;
    harbour.id = "harbour";
    harbour.name = "Harbour";
    // The summary now holds a map but still no day. Both the heading and the list stay empty, so
    // the day decides and not whether there is something to list.
    summary.maps.push_back(harbour);
    EXPECT_EQ(LedgerTotals::heading(summary), std::nullopt) << "a survey without a day tally";
    EXPECT_TRUE(LedgerTotals::maps(summary).empty());
    EXPECT_EQ(LedgerTotals::empty(),
              "No totals yet. A tally server signs them each day at 00:15 UTC, and they "
              "reach this server with the rest of the ledger.");

    // The day alone is enough to bring the heading out. An unknown signer shows as "?", and the
    // text says that no other server has checked the totals yet.
    summary.day = "2026-12-15";
    EXPECT_EQ(
        LedgerTotals::heading(summary),
        "Up to the end of 2026-12-15, signed by ? · not checked by another tally server yet. Riders are "
        "weighted as ratings are: a key first seen lately counts for less.");
    summary.signer = "ab12cd34";
    summary.attested = true;
    EXPECT_EQ(LedgerTotals::heading(summary),
              "Up to the end of 2026-12-15, signed by ab12cd34 · checked by another tally server. Riders are "
              "weighted as ratings are: a key first seen lately counts for less.");
}

TEST(LedgerPane, MapAndCourseLines) {
    rovancore::RiddenSummary summary;
    summary.day = "2026-12-15";
    // Designated initialisers must follow the order in which the members are declared, so a field
    // added here goes in its declared place. Fields left out keep their defaults: the second
    // course sets no rides or laps and reads "0 rides · 0 laps".
    summary.maps.push_back({.id = "harbour",
                            .name = "Harbour",
                            .riders = 12.25,
                            .rides = 1,
                            .laps = 40,
                            .metres = 2500,
                            .riders30 = 1,
                            .courses = {{.id = "coast",
                                         .name = "Coast Road",
                                         .riders = 1.04,
                                         .rides = 2,
                                         .laps = 1,
                                         .metres = 1499,
                                         .riders30 = 3,
                                         .versions = 1},
                                        {.id = "loop",
                                         .name = "<b>x</b><img src=x.png>",
                                         .riders = 0.5,
                                         .metres = 1500,
                                         .riders30 = 0.5,
                                         .versions = 2}}});
    rovancore::RiddenSummary::Map empty;
    empty.id = "empty";
    empty.name = "Empty";
    empty.riders = 1;
    summary.maps.push_back(empty);
    const auto maps = LedgerTotals::maps(summary);
    ASSERT_EQ(maps.size(), 2u);
    // The map's line uses its own figures, not a sum over its courses: 40 laps here, although the
    // courses together have 1. A riders30 of exactly 1 gives "1 rider".
    EXPECT_EQ(maps[0].id, "harbour");
    EXPECT_EQ(maps[0].summary, "12.2 riders · 1 ride · 40 laps · 2 km · 1 rider in the last 30 days")
        << "12.25 is 12.2 as C rounds it";
    // The note on versions appears only above one, so the first course has none and the second
    // says 2. The name with angle brackets comes back just as it was given, neither stripped nor
    // escaped.
    const std::vector<LedgerTotals::Course> courses{
        {"Coast Road", "1.0 riders", "2 rides · 1 lap · 1 km", "3 riders in the last 30 days"},
        {"<b>x</b><img src=x.png>", "0.5 riders", "0 rides · 0 laps · 2 km",
         "0.5 riders in the last 30 days · 2 versions of the course"},
    };
    EXPECT_EQ(maps[0].courses, courses);
    EXPECT_EQ(maps[1].summary, "1 rider · 0 rides · 0 laps · 0 km · 0 riders in the last 30 days");
    EXPECT_TRUE(maps[1].courses.empty()) << "a map with no courses keeps its header";
}
