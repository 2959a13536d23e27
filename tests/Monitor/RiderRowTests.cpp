/*
 * Checks how network peers become the rows the monitor shows. A test takes a qualifying peer from
 * the fixtures, changes a few fields, passes it through RiderRow::make or a whole-snapshot
 * function, and compares the result with numbers worked out here or with the course and name
 * library's own answer. The fixture packs must be loaded before a row on a built-in course can get
 * its name, elevation and grade, so the suite loads them up front. Single rows come first, then
 * the lists derived from rows, then full snapshots, where order and the memory kept between
 * refreshes matter.
 */
#include "Monitor/MapGroups.hpp"
#include "Monitor/RiderRow.hpp"
#include "Monitor/RowMemory.hpp"
#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Language/Names.hpp"
#include "RovanCore/Multiplayer/ModerationBook.hpp"
#include "VoverAvu/Crypto/Identity.hpp"

#include "tests/Monitor/RiderFixtures.hpp"

#include <gtest/gtest.h>
#include <tuple>

#include <cmath>
#include <limits>
#include <map>
#include <set>

using monitor::RiderRow;
using rovancore::PeerSnapshot;
using Flags = rovanwire::RiderState::Flags;

namespace {

class RiderRowTest : public testing::Test {
protected:
    // GoogleTest runs this once before the suite's first test. Course lookups such as
    // MapLap::ofIndex(1) in the tests below depend on it.
    static void SetUpTestSuite() { rovantest::loadFixturePacks(); }

    // Makes a row that the test expects to exist. The check is non-fatal and falls back to a
    // default row, so a peer that fails to qualify is reported here and the test goes on to its
    // comparisons instead of throwing on an empty optional. Peers meant to be refused go to
    // RiderRow::make directly.
    static RiderRow made(const PeerSnapshot& peer, const std::set<std::string>& mine = {}) {
        auto r = RiderRow::make(peer, book, mine);
        EXPECT_TRUE(r);
        return r.value_or(RiderRow{});
    }
    // Shared by the tests and left empty: a test that hides somebody fills a book of its own, so
    // the outcome does not depend on test order.
    static inline rovancore::ModerationBook book;
};

TEST_F(RiderRowTest, WhichPeersBecomeRows) {
    struct Case {
        const char* why;
        void (*change)(PeerSnapshot&);
        bool row;
    };
    // Each change starts from a peer that has both card and state, so the lambdas may dereference
    // them. The age limit is exclusive: 29.9 s still makes a row, 30 s does not. Being unlinked
    // does not disqualify a rider.
    const Case cases[] = {
        {"a plain rider", [](PeerSnapshot&) {}, true},
        {"observer card", [](PeerSnapshot& p) { p.card->role = rovanwire::PeerCard::Role::observer; }, false},
        {"node card", [](PeerSnapshot& p) { p.card->role = rovanwire::PeerCard::Role::node; }, false},
        {"no card", [](PeerSnapshot& p) { p.card.reset(); }, false},
        {"no state", [](PeerSnapshot& p) { p.state.reset(); }, false},
        {"course 0", [](PeerSnapshot& p) { p.state->map = 0; }, false},
        {"state 30 s old", [](PeerSnapshot& p) { p.stateAge = 30; }, false},
        {"state 29.9 s old", [](PeerSnapshot& p) { p.stateAge = 29.9; }, true},
        {"infinite age", [](PeerSnapshot& p) { p.stateAge = std::numeric_limits<double>::infinity(); },
         false},
        {"unlinked still rides", [](PeerSnapshot& p) { p.connected = false; }, true},
        // Non-finite live numbers are dropped on intake, so nothing sorts or converts a NaN.
        {"NaN s", [](PeerSnapshot& p) { p.state->s = std::numeric_limits<float>::quiet_NaN(); }, false},
        {"infinite progress",
         [](PeerSnapshot& p) { p.state->progress = std::numeric_limits<float>::infinity(); }, false},
        {"NaN speed", [](PeerSnapshot& p) { p.state->speed = -std::numeric_limits<float>::quiet_NaN(); },
         false},
        {"infinite race time",
         [](PeerSnapshot& p) { p.state->raceTime = -std::numeric_limits<float>::infinity(); }, false},
    };
    for (const Case& c : cases) {
        // A fresh peer for each case, so that a card or state reset by one case is not missing in
        // the next.
        PeerSnapshot peer = rovantest::riderPeer(1);
        c.change(peer);
        // The predicate and the conversion must agree: code that only asks qualifies would
        // otherwise count riders for whom make returns nothing.
        EXPECT_EQ(RiderRow::qualifies(peer), c.row) << c.why;
        EXPECT_EQ(RiderRow::make(peer, book, {}).has_value(), c.row) << c.why;
    }
}

TEST_F(RiderRowTest, ConvertsTheLiveStateAndCard) {
    PeerSnapshot peer = rovantest::riderPeer(7);
    peer.state->mode = 3;
    // Uses the top bit and more digits than a double can hold, so passing the race id through a
    // signed or floating type on the way would show up.
    peer.state->race = 0xFEDCBA9876543210ULL;
    peer.state->lap = 65535;
    peer.state->line = -1;
    peer.state->progress = 12345;
    // Speed arrives in m/s: 12.5 * 3.6 = 45 km/h. 12.5 is exact in a float, so no rounding enters
    // the comparison.
    peer.state->speed = 12.5f;
    peer.state->cadence = 91;
    peer.state->lane = -20;
    // The byte is a fraction of 255: 51 / 255 = 0.2.
    peer.state->matches = 51;
    peer.state->flags = Flags::drafting;
    // Seconds become whole milliseconds by truncation: 45.6 ms shows as 45, not 46.
    peer.rtt = 0.0456;
    peer.endpoint = voveravu::Endpoint::fromV4(0x7F000001, 46881);
    peer.viaRelay = true;
    peer.onLAN = true;
    peer.stateAge = 2.5;
    const RiderRow r = made(peer);
    EXPECT_EQ(r.key, voveravu::hex(peer.key));
    EXPECT_EQ(r.shortID, voveravu::Identity::shortID(peer.key));
    EXPECT_EQ(r.name, "Rider7");
    EXPECT_EQ(r.flag, rovancore::FlagChoice::emojiToShow("FR"));
    EXPECT_EQ(r.category, "B");
    EXPECT_EQ(r.mode, rovancore::RideMode::scratch);
    EXPECT_EQ(r.race, 0xFEDCBA9876543210ULL);
    EXPECT_EQ(r.lap, 65535);
    EXPECT_DOUBLE_EQ(r.progressKm, 12.345);
    EXPECT_DOUBLE_EQ(r.speedKph, 45);
    EXPECT_EQ(r.power, 244);
    EXPECT_DOUBLE_EQ(r.wkg, 4.0); // 244 / (70 - 9)
    EXPECT_EQ(r.cadence, 91);
    EXPECT_EQ(r.lane, peer.state->laneIndex());
    EXPECT_DOUBLE_EQ(r.matches, 0.2);
    EXPECT_EQ(r.flags, Flags::drafting);
    EXPECT_TRUE(r.linked && r.viaRelay && r.onLAN);
    EXPECT_EQ(r.rttMs, 45);
    EXPECT_EQ(r.seenAgo, 2.5);
    EXPECT_EQ(r.endpoint, peer.endpoint->description());
    EXPECT_EQ(r.app, "rovan/1.1");
    EXPECT_FALSE(r.nameHidden || r.isBot || r.mine);

    // Without a measurement the round trip stays unset rather than 0, which would read as a very
    // fast link. A missing endpoint becomes a dash, since that field is plain text.
    peer.rtt.reset();
    peer.endpoint.reset();
    EXPECT_EQ(made(peer).rttMs, std::nullopt);
    EXPECT_EQ(made(peer).endpoint, "\u2014");
}

TEST_F(RiderRowTest, RiderMassAndRideModeEdges) {
    struct Mass {
        std::int64_t massKg;
        double riderKg;
    };
    // The rider's mass is the card's mass less 9 kg, never below 30: 70 gives 61, 39 gives exactly
    // 30, and 38 would give 29 but is held at 30. The floor also keeps the division away from zero
    // and negative masses. Subtracting 9 from the smallest int64 as an integer would overflow, so
    // the order of conversion, clamping and subtraction matters.
    for (const Mass m : {Mass{70, 61}, Mass{39, 30}, Mass{38, 30}, Mass{20, 30}, Mass{0, 30},
                         Mass{-1000000, 30}, Mass{std::numeric_limits<std::int64_t>::min(), 30}}) {
        PeerSnapshot peer = rovantest::riderPeer(1);
        peer.card->massKg = m.massKg;
        EXPECT_DOUBLE_EQ(made(peer).wkg, 244 / m.riderKg) << m.massKg;
    }
    using rovancore::RideMode;
    // Raw mode bytes with no ride mode of their own, such as 11 or 255, fall back to free riding;
    // the row is still made.
    const std::map<int, RideMode> modes{
        {0, RideMode::freeRide},  {1, RideMode::groupRide},  {3, RideMode::scratch},   {10, RideMode::ghost},
        {11, RideMode::freeRide}, {127, RideMode::freeRide}, {255, RideMode::freeRide}};
    for (const auto& [raw, mode] : modes) {
        PeerSnapshot peer = rovantest::riderPeer(1);
        peer.state->mode = static_cast<std::uint8_t>(raw);
        EXPECT_EQ(made(peer).mode, mode) << raw;
    }
}

TEST_F(RiderRowTest, HiddenNamesShowOnlyTheShortID) {
    PeerSnapshot peer = rovantest::riderPeer(3);
    peer.card->name = "Secret Name";
    rovancore::ModerationBook hiding;
    // The book identifies riders by the hex text of the key, not by the key bytes.
    hiding.hiddenByMe.insert(voveravu::hex(peer.key));
    const RiderRow r = RiderRow::make(peer, hiding, {}).value();
    EXPECT_TRUE(r.nameHidden);
    EXPECT_EQ(r.name, "Rider " + voveravu::Identity::shortID(peer.key));
    // Hiding must cover the other texts too, not just the name field, so these are searched for
    // any piece of the card's name.
    for (const std::string& text :
         {r.key, r.shortID, r.name, r.flag, r.category, r.mapName, r.endpoint, r.app})
        EXPECT_EQ(text.find("Secret"), std::string::npos);

    peer.card->name = "  Tidy   Me ";
    EXPECT_EQ(made(peer).name, rovancore::NameRules::tidy("  Tidy   Me "));
}

TEST_F(RiderRowTest, BotAndAgeFields) {
    PeerSnapshot peer = rovantest::riderPeer(4);
    // An absent bot field and an explicit false mean the same: a person.
    EXPECT_FALSE(made(peer).isBot);
    peer.card->bot = false;
    EXPECT_FALSE(made(peer).isBot);
    peer.card->bot = true;
    peer.card->botOperator = "AB12";
    peer.card->botStyle = "climber";
    peer.card->botWkg = 3.5;
    peer.card->ageBand = "40-49";
    // A row is marked as this server's own when its hex key is in the set passed to make; the
    // second set below holds a different text and leaves the mark off.
    const RiderRow bot = made(peer, {voveravu::hex(peer.key)});
    EXPECT_TRUE(bot.isBot && bot.mine);
    EXPECT_EQ(bot.botOperator, "AB12");
    EXPECT_EQ(bot.botStyle, rovancore::BotStyle::climber);
    EXPECT_EQ(bot.botWkg, 3.5);
    EXPECT_EQ(bot.ageBand, rovancore::AgeBand::forties);

    // Style and age band are matched by exact spelling. A capital letter or another wording leaves
    // the field unset, but the rider keeps the row.
    peer.card->botStyle = "Climber";
    peer.card->ageBand = "40s";
    const RiderRow odd = made(peer, {"someone else"});
    EXPECT_EQ(odd.botStyle, std::nullopt);
    EXPECT_EQ(odd.ageBand, std::nullopt);
    EXPECT_FALSE(odd.mine);
}

TEST_F(RiderRowTest, CoursePlacesAndProfile) {
    const auto lap = rovancore::MapLap::ofIndex(1);
    ASSERT_TRUE(lap);
    PeerSnapshot peer = rovantest::riderPeer(5, 1);
    // On the main road, line -1, the distance along the line is already the lap position, so 250
    // comes back unchanged.
    peer.state->s = 250;
    const RiderRow main = made(peer);
    EXPECT_EQ(main.mapName, lap->design().name);
    EXPECT_DOUBLE_EQ(main.lapPos, 250);
    EXPECT_DOUBLE_EQ(main.elevation, lap->road().elevation(-1, 250));
    EXPECT_DOUBLE_EQ(main.grade, lap->grade(-1, 250));

    // On a fork's alternative road: the harbour pack has one.
    {
        // Takes course 2 when course 1 has no fork. The peer is then moved to the chosen course,
        // because a fork id only has meaning on its own lap.
        auto forked = rovancore::MapLap::ofIndex(1);
        if (forked->forks().empty()) forked = rovancore::MapLap::ofIndex(2);
        ASSERT_FALSE(forked->forks().empty());
        const auto& lap = forked;
        const auto& fork = lap->forks().front();
        peer.state->map = static_cast<std::uint8_t>(lap->design().index);
        peer.state->line = static_cast<std::int8_t>(fork.id);
        // On a fork, the distance counts along the alternative road, so lapPos must be mapped back
        // to the main road. The grade is the height difference over 10 m either side, in percent;
        // at 5 m that window runs from -5 to 15 and so reaches before the fork's start.
        peer.state->s = 5;
        const RiderRow alt = made(peer);
        EXPECT_DOUBLE_EQ(alt.lapPos, lap->mainEquivalent(fork.id, 5));
        const auto& profile = lap->road().profile(fork.id);
        EXPECT_DOUBLE_EQ(alt.elevation, profile.elevation(5));
        EXPECT_DOUBLE_EQ(alt.grade, (profile.elevation(15) - profile.elevation(-5)) / 20 * 100);
    }

    // Courses without a loaded design still make rows: the name comes from the index alone, and
    // position, elevation and grade stay 0.
    for (const auto& [index, place] : std::map<int, std::string>{{70, "Map file 70"},
                                                                 {200, "Other maps \u203A Course 200"},
                                                                 {63, "Other maps \u203A Course 63"}}) {
        const RiderRow r = made(rovantest::riderPeer(5, static_cast<std::uint8_t>(index)));
        EXPECT_EQ(r.mapName, place);
        EXPECT_EQ(r.lapPos, 0);
        EXPECT_EQ(r.elevation, 0);
        EXPECT_EQ(r.grade, 0);
    }
}

TEST_F(RiderRowTest, StatusWords) {
    // Words come in a fixed order whatever the flags' combination. "sitting in" replaces
    // "drafting" and needs both flags: sittingIn alone gives no word, and with all bits set
    // "drafting" is absent.
    const std::pair<Flags, const char*> cases[] = {
        {Flags{}, ""},
        {Flags::drafting, "drafting"},
        {Flags::drafting | Flags::sittingIn, "sitting in"},
        {Flags::sittingIn, ""},
        {Flags::inPen | Flags::paused, "in pen, paused"},
        {Flags{0xFF}, "in pen, finished, out, sprinting, tucked, sitting in, paused"},
        {Flags::eliminated | Flags::tucked, "out, tucked"},
    };
    for (const auto& [flags, text] : cases) {
        RiderRow r;
        r.flags = flags;
        EXPECT_EQ(r.status(), text) << int(flags.rawValue);
    }
}

// Row equality is deliberately partial. Two rows that compare equal can still differ in name,
// speed or flags, so == cannot show that a rename or a hidden name reached the screen.
TEST_F(RiderRowTest, EqualityReadsOnlyKeyLapPositionPowerAndAge) {
    const RiderRow a = made(rovantest::riderPeer(1));
    RiderRow b = a;
    b.speedKph += 10;
    b.name = "other";
    b.flags = Flags::paused;
    EXPECT_EQ(std::vector<RiderRow>{a}, std::vector<RiderRow>{b});
    // The unary plus turns each lambda into a plain function pointer; without it the list would
    // hold unrelated types and the loop would not compile.
    for (auto change : {+[](RiderRow& r) { r.key = "x"; }, +[](RiderRow& r) { r.lap += 1; },
                        +[](RiderRow& r) { r.s += 0.5; }, +[](RiderRow& r) { r.power += 1; },
                        +[](RiderRow& r) { r.seenAgo += 1; }}) {
        RiderRow c = a;
        change(c);
        EXPECT_NE(a, c);
    }
    EXPECT_NE(std::vector<RiderRow>{a}, (std::vector<RiderRow>{a, a}));
}

TEST_F(RiderRowTest, DerivedLists) {
    using rovantest::row;
    // Riders a and c share course 1, so four rows use three courses. The bots are b and d.
    std::vector<RiderRow> rows{row("a", 1, 1), row("b", 70, 1), row("c", 1, 2), row("d", 200, 1)};
    rows[1].isBot = true;
    rows[3].isBot = true;
    rows[0].ageBand = rovancore::AgeBand::under30;
    rows[1].ageBand = rovancore::AgeBand::under30;
    rows[2].ageBand = rovancore::AgeBand::over70;
    auto keys = [](const std::vector<RiderRow>& rs) {
        std::string out;
        for (const RiderRow& r : rs)
            out += r.key;
        return out;
    };
    EXPECT_EQ(keys(monitor::people(rows)), "ac");
    EXPECT_EQ(keys(monitor::bots(rows)), "bd");
    EXPECT_EQ(keys(monitor::ridersOnCourse(rows, 1)), "ac");
    EXPECT_EQ(monitor::coursesInUse(rows), 3);
    const auto ages = monitor::ageGroups(rows);
    // Six age bands plus a last group for rows without one. Groups with nobody in them are kept,
    // so a band's place in the list is fixed.
    ASSERT_EQ(ages.size(), 7u);
    // The counts are people, then bots: a and b are both under 30, one of each. Bot d has no band
    // and lands in "Not given" as 0 and 1.
    EXPECT_EQ(ages[0], (monitor::AgeGroup{rovancore::title(rovancore::AgeBand::under30), 1, 1}));
    EXPECT_EQ(ages[5], (monitor::AgeGroup{rovancore::title(rovancore::AgeBand::over70), 1, 0}));
    EXPECT_EQ(ages[6], (monitor::AgeGroup{"Not given", 0, 1}));

    const std::vector<RiderRow> none;
    EXPECT_TRUE(monitor::people(none).empty() && monitor::bots(none).empty());
    EXPECT_TRUE(monitor::ridersOnCourse(none, 1).empty());
    EXPECT_EQ(monitor::coursesInUse(none), 0);
    const auto empty = monitor::ageGroups(none);
    ASSERT_EQ(empty.size(), 7u);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(empty[i], (monitor::AgeGroup{rovancore::title(rovancore::allAgeBands[i]), 0, 0}));
    EXPECT_EQ(empty[6], (monitor::AgeGroup{"Not given", 0, 0}));
}

// A watcher's full snapshot: 2,000 peers, of which every kind that must not become a row, riders on
// built-in courses, on map files and on unknown courses, in a scrambled order.
TEST_F(RiderRowTest, TwoThousandPeerSnapshot) {
    rovancore::NetSnapshot snap;
    const std::uint8_t maps[] = {6, 1, 70, 3, 200, 2, 5, 64, 4};
    std::map<std::string, std::uint32_t> expected; // key hex to peer number
    for (std::uint32_t i = 0; i < 2000; ++i) {
        // Nine courses and thirteen kinds of peer share no factor, so each kind meets each course
        // within 117 peers.
        PeerSnapshot peer = rovantest::riderPeer(i, maps[i % 9]);
        peer.state->progress = static_cast<float>((i * 7919) % 50000);
        peer.state->power = static_cast<std::uint16_t>(i % 600);
        peer.card->massKg = static_cast<std::int64_t>(i % 120);
        peer.card->bot = i % 3 == 0;
        bool row = true;
        // Remainders 0 to 4 must not become rows: 154 peers each, which leaves 1,230 of the 2,000.
        // Remainder 5 sits just under the age limit and stays.
        switch (i % 13) {
        case 0:
            peer.card->role = rovanwire::PeerCard::Role::node;
            row = false;
            break;
        case 1:
            peer.state.reset();
            row = false;
            break;
        case 2:
            peer.stateAge = 30;
            row = false;
            break;
        case 3:
            peer.state->map = 0;
            row = false;
            break;
        case 4:
            peer.state->s = std::numeric_limits<float>::quiet_NaN();
            row = false;
            break;
        case 5:
            peer.stateAge = 29.9;
            break;
        default:
            break;
        }
        if (row) expected[voveravu::hex(peer.key)] = i;
        // Refused peers are added too, so peer i stays at snap.peers[i], which the lookup below
        // relies on. The key is read above, before the move empties the peer.
        snap.peers.push_back(std::move(peer));
    }
    const std::vector<RiderRow> rows = monitor::riderRows(snap, book, {});
    ASSERT_EQ(rows.size(), expected.size());

    // Built-in courses in catalogue order (indexes 1 ... 6 in the fixture packs), then 64, 70, 200;
    // more kilometres first on one course; equal keys in snapshot order.
    const std::map<std::int64_t, int> place{{1, 0}, {2, 1},  {3, 2},  {4, 3},  {5, 4},
                                            {6, 5}, {64, 6}, {70, 7}, {200, 8}};
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const RiderRow& r = rows[k];
        // at throws for a key that was not expected, so a refused peer that slipped through fails
        // the test here.
        const std::uint32_t i = expected.at(r.key);
        const PeerSnapshot& peer = snap.peers[i];
        EXPECT_EQ(r.mapIndex, maps[i % 9]);
        EXPECT_DOUBLE_EQ(r.progressKm, peer.state->progress / 1000.0);
        // Masses run from 0 to 119, so both sides of the floor are met: mass 20 divides by 30,
        // mass 100 by 91.
        EXPECT_DOUBLE_EQ(r.wkg, (i % 600) / std::max(30.0, double(i % 120) - 9));
        EXPECT_EQ(r.isBot, i % 3 == 0);
        const auto design = rovancore::MapLibrary::findIndex(r.mapIndex);
        EXPECT_EQ(r.mapName, design ? design->name : monitor::MapGroups::place(r.mapIndex));
        // The first row has no predecessor to compare with.
        if (k == 0) continue;
        const RiderRow& p = rows[k - 1];
        const int a = place.at(p.mapIndex), b = place.at(r.mapIndex);
        ASSERT_LE(a, b) << k;
        if (a == b) {
            ASSERT_GE(p.progressKm, r.progressKm) << k;
            if (p.progressKm == r.progressKm) {
                ASSERT_LT(expected.at(p.key), i) << k;
            }
        }
    }
    EXPECT_EQ(rows.front().mapName, rovancore::MapLibrary::findIndex(1)->name);
    EXPECT_EQ(rows.back().mapName, "Other maps \u203A Course 200");
}

} // namespace

// The refresh keeps each name's verdict and each key's texts from one snapshot to the next: what it
// shows must be what working everything out afresh shows, through renames and changes of the
// moderation book, and what it keeps only the names and keys still ridden under.
TEST_F(RiderRowTest, KeptNameVerdictsShowWhatFreshOnesShow) {
    rovancore::NetSnapshot snap;
    for (std::uint32_t n = 1; n <= 4; ++n)
        snap.peers.push_back(rovantest::riderPeer(n));
    snap.peers[0].card->name = "  Anna   Berg ";
    snap.peers[1].card->name = "Anna Berg"; // the same tidied name, another card text
    snap.peers[2].card->name = "Adm1n";     // refused by the rules
    snap.peers[3].card->name = "Kai Lund";
    rovancore::ModerationBook moderation;
    // Lives across the refreshes below; passing it to snapshotRows both reads and updates it.
    monitor::RowMemory kept;
    // Picks out the texts to compare, because RiderRow's own equality ignores the name and whether
    // it is hidden.
    const auto shown = [](const std::vector<RiderRow>& rows) {
        std::vector<std::tuple<std::string, bool, std::string, std::string>> out;
        for (const RiderRow& r : rows)
            out.emplace_back(r.name, r.nameHidden, r.key, r.shortID);
        return out;
    };
    // Refreshes once with the memory and once without, and requires the same texts. It captures by
    // reference, so each call sees the snapshot and book as they stand then.
    const auto same = [&](const char* why) {
        const auto withKept = monitor::snapshotRows(snap, moderation, {}, kept);
        EXPECT_EQ(shown(withKept), shown(monitor::snapshotRows(snap, moderation, {}))) << why;
        return withKept;
    };
    // The four riders share a course and progress, so rows keep the snapshot's order and can be
    // addressed by peer position.
    const auto first = same("first refresh");
    EXPECT_EQ(first[0].name, "Anna Berg");
    EXPECT_TRUE(first[2].nameHidden);
    // Entries are counted per card text, not per tidied name: the two spellings of Anna Berg take
    // one each.
    EXPECT_EQ(kept.names(), 4u);
    EXPECT_EQ(kept.keys(), 4u);

    snap.peers[3].card->name = "Adm1n"; // renamed to a refused name
    EXPECT_TRUE(same("rename")[3].nameHidden);
    // The card's name has not changed here, only the book, so a verdict kept by name alone would
    // wrongly still show it.
    moderation.hiddenByMe.insert(voveravu::hex(snap.peers[0].key));
    EXPECT_TRUE(same("hidden by the operator")[0].nameHidden);
    rovanwire::HideList list;
    // The 64 f's match no rider's key, so only the name hash can hide the second rider.
    list.entries.push_back({std::string(64, 'f'), rovancore::ModerationBook::nameHash("Anna Berg")});
    moderation.hideList = list;
    EXPECT_TRUE(same("hidden by the list's name hash")[1].nameHidden);

    // The kept entries shrink only when a refresh runs, hence the call whose rows are not used.
    snap.peers.resize(2);
    same("riders left");
    EXPECT_EQ(kept.names(), 2u) << "only the names still ridden under are kept";
    EXPECT_EQ(kept.keys(), 2u) << "only the keys still riding are kept";
}
