/*
 * Checks how a race is filled with bots: which events are filled and to what size, which bot
 * belongs to each slot, which claims in the pen are kept, which slots stay open, and when a device
 * takes its turn. The slot list is worked out from the event; kept and open then weigh the riders
 * in the pen against the size. A rider card is genuine when its claims match that same list. The
 * last test reads the cached lists from several threads at once.
 */
#include "RovanCore/Bots/FieldFill.hpp"

#include "tests/RovanCore/Maps/FixturePacks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <latch>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace rovancore;

namespace {

constexpr double newYear2026 = 1'767'225'600;

// Without a category this is an open race, which has its own size and strength band.
EventSpec race(std::optional<RiderCategory> category = {}, RideMode mode = RideMode::scratch) {
    EventSpec event(mode, "harbour-crit", 5, newYear2026);
    event.category = category;
    return event;
}

// All keys share the same tail, so their byte order rests on the first two bytes: (0x20, 0x00)
// comes before (0x20, 0xFF), and both come before (0x30, 0x00).
voveravu::Bytes key(std::uint8_t first, std::uint8_t second = 0) {
    voveravu::Bytes bytes(32, 0x55);
    bytes[0] = first;
    bytes[1] = second;
    return bytes;
}

// A person has no slot, so they count against the size of the field instead of competing for a
// slot.
FieldFill::PenRider person(std::uint8_t n) {
    return {key(n), true};
}

// These keys start with 0x80 and differ in the second byte, so they can't collide with those of
// person(n) for n below 0x80.
FieldFill::PenRider filler(std::uint8_t n, std::int64_t slot, std::optional<std::string> cast = {}) {
    return {key(0x80, n), false, slot, std::move(cast)};
}

std::vector<std::int64_t> slotsOf(const std::vector<FieldFill::PenRider>& riders) {
    std::vector<std::int64_t> out;
    // Slots count from 1, so -1 marks a slotless rider that has slipped into a result and makes
    // the comparison fail.
    for (const auto& rider : riders)
        out.push_back(rider.slot.value_or(-1));
    return out;
}

bool isHundredths(double wkg) {
    // Exact comparison works because dividing a whole number by 100 gives the double nearest to
    // that two-decimal value. 3.22 comes back as itself, while 3.224 rounds to 3.22 and is
    // refused.
    return std::round(wkg * 100) / 100 == wkg;
}

// A race's identity reads its map's lap.
class FieldFillTest : public testing::Test {
protected:
    void SetUp() override { rovantest::loadFixturePacks(); }
};

} // namespace

TEST_F(FieldFillTest, FillsPublicAndPracticeRacesToTheirSize) {
    EventSpec privateRace = race();
    privateRace.isPrivate = true;
    privateRace.nonce = 1234;
    // Practice is a private race as well; its nonce alone makes the difference, so a test of
    // isPrivate by itself would wrongly leave it unfilled.
    EventSpec practice = privateRace;
    practice.nonce = EventSpec::practiceNonce;
    EXPECT_TRUE(FieldFill::fills(race()));
    EXPECT_TRUE(FieldFill::fills(race({}, RideMode::chase)));
    EXPECT_TRUE(FieldFill::fills(practice));
    EXPECT_FALSE(FieldFill::fills(privateRace));
    EXPECT_FALSE(FieldFill::fills(race({}, RideMode::groupRide)));

    // A server fills an open race to 30 and a category race to 24. A device goes to 12 for both.
    EXPECT_EQ(FieldFill::size(race(), true), 30);
    EXPECT_EQ(FieldFill::size(race(RiderCategory::b), true), 24);
    EXPECT_EQ(FieldFill::size(race(), false), 12);
    EXPECT_EQ(FieldFill::size(race(RiderCategory::a), false), 12);

    // One person is in the pen because a pen without people opens no slots for other reasons. With
    // them, practice opens 30 - 1 = 29 and the private race still none.
    const std::vector<FieldFill::PenRider> pen{person(1)};
    EXPECT_TRUE(FieldFill::open(privateRace, pen, true).empty());
    EXPECT_EQ(FieldFill::open(practice, pen, true).size(), 29u);
}

TEST_F(FieldFillTest, TagIsSixteenLowerCaseHexDigits) {
    EXPECT_EQ(FieldFill::tag(0), "0000000000000000");
    EXPECT_EQ(FieldFill::tag(0xABCDEF), "0000000000abcdef");
    EXPECT_EQ(FieldFill::tag(UINT64_MAX), "ffffffffffffffff");
}

TEST_F(FieldFillTest, CategoryRaceSlotsStayInTheBand) {
    const auto slots = FieldFill::slots(race(RiderCategory::b));
    // A member rides one slot at most, so the list can't be longer than the cast, nor longer than
    // the number of places.
    const std::size_t expected = std::min<std::size_t>(BotCast::all().size(), FieldFill::places);
    ASSERT_EQ(slots.size(), expected);
    std::set<std::string> members;
    for (std::size_t j = 0; j < slots.size(); ++j) {
        EXPECT_EQ(slots[j].index, static_cast<std::int64_t>(j) + 1);
        EXPECT_GE(slots[j].wkg, 3.22);
        EXPECT_LE(slots[j].wkg, 3.94);
        EXPECT_TRUE(isHundredths(slots[j].wkg)) << slots[j].wkg;
        EXPECT_EQ(slots[j].category, RiderCategory::b);
        members.insert(slots[j].member.id);
    }
    // The set drops repeated ids, so equal sizes mean that no member appears twice.
    EXPECT_EQ(members.size(), slots.size()) << "a member rides two slots";
}

TEST_F(FieldFillTest, OpenRaceSlotsTakeTheCategoryOfTheirStrength) {
    std::set<RiderCategory> seen;
    for (const auto& slot : FieldFill::slots(race())) {
        EXPECT_GE(slot.wkg, 1.8);
        EXPECT_LE(slot.wkg, 4.6);
        EXPECT_TRUE(isHundredths(slot.wkg)) << slot.wkg;
        // The lower limits are inclusive: 3.2 gives b and 3.19 gives c. The order of the tests
        // matters, since each one relies on the stronger categories having been ruled out.
        const RiderCategory expected = slot.wkg >= 4.0   ? RiderCategory::a
                                       : slot.wkg >= 3.2 ? RiderCategory::b
                                       : slot.wkg >= 2.5 ? RiderCategory::c
                                                         : RiderCategory::d;
        EXPECT_EQ(slot.category, expected) << slot.wkg;
        seen.insert(slot.category);
    }
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(FieldFillTest, EachCategoryCopyHasItsOwnList) {
    const EventSpec open = race();
    const auto first = FieldFill::slots(open);
    // The same event must give the same list again, because claims are checked against a list
    // worked out afresh from the event.
    EXPECT_EQ(FieldFill::slots(open), first);
    // Whole orders are collected, not single members, so two category races with the same sequence
    // would merge and leave fewer than four.
    std::set<std::vector<std::string>> orders;
    for (const EventSpec& copy : open.categoryRaces()) {
        std::vector<std::string> order;
        for (const auto& slot : FieldFill::slots(copy))
            order.push_back(slot.member.id);
        orders.insert(order);
    }
    EXPECT_EQ(orders.size(), 4u);
}

TEST_F(FieldFillTest, BandTable) {
    const struct {
        std::optional<RiderCategory> category;
        // The category bands leave gaps around the limits used for open races: b ends at 3.94 and
        // a starts at 4.02, either side of 4.0. A strength in a band therefore can't fall into the
        // neighbouring category.
        double low, high;
    } table[] = {{RiderCategory::a, 4.02, 4.8},
                 {RiderCategory::b, 3.22, 3.94},
                 {RiderCategory::c, 2.52, 3.14},
                 {RiderCategory::d, 1.7, 2.44},
                 {std::nullopt, 1.8, 4.6}};
    for (const auto& row : table) {
        EXPECT_EQ(FieldFill::band(row.category).low, row.low);
        EXPECT_EQ(FieldFill::band(row.category).high, row.high);
    }
}

TEST_F(FieldFillTest, KeptTable) {
    const struct {
        const char* what;
        std::vector<FieldFill::PenRider> pen;
        std::int64_t size;
        std::vector<std::int64_t> kept;
    } table[] = {
        {"bots only", {filler(1, 1), filler(2, 2), {key(9), false}}, 24, {}},
        {"room for two", {person(1), filler(1, 9), filler(2, 3), filler(3, 7)}, 3, {3, 7}},
        {"no room", {person(1), person(2), filler(1, 1)}, 2, {}},
        {"more slotless than size", {person(1), person(2), person(3), filler(1, 1)}, 2, {}},
        {"a slotless bot takes a place", {person(1), {key(9), false}, filler(1, 4), filler(2, 5)}, 3, {4}},
        {"lowest slots first",
         {person(1), filler(1, 12), filler(2, 2), filler(3, 30), filler(4, 6)},
         40,
         {2, 6, 12, 30}},
    };
    for (const auto& row : table)
        EXPECT_EQ(slotsOf(FieldFill::kept(row.pen, row.size)), row.kept) << row.what;
}

TEST_F(FieldFillTest, TwoClaimsOnOneSlotGoToTheLowerKey) {
    const FieldFill::PenRider high{key(0x90), false, 5};
    // The second byte is high on purpose: the first byte must decide. This claim also stands later
    // in the pen, so keeping whichever came first would fail.
    const FieldFill::PenRider low{key(0x10, 0xFF), false, 5};
    const std::vector<FieldFill::PenRider> pen{person(1), high, low};
    const auto kept = FieldFill::kept(pen, 24);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0], low);
    EXPECT_TRUE(FieldFill::keeps(low.key, 5, pen, race(RiderCategory::c)));
    EXPECT_FALSE(FieldFill::keeps(high.key, 5, pen, race(RiderCategory::c)));
    // Holding a kept claim on slot 5 doesn't help with slot 6: the key and the slot must match
    // together.
    EXPECT_FALSE(FieldFill::keeps(low.key, 6, pen, race(RiderCategory::c)));
}

TEST_F(FieldFillTest, OpenTable) {
    const EventSpec category = race(RiderCategory::c);
    const EventSpec open = race();
    std::vector<FieldFill::PenRider> crowded;
    // Twenty slotless riders, of whom the first alone is a person. In a category race of 24 that
    // leaves four places, so of the five claims added next slot 5 drops out.
    for (std::uint8_t n = 0; n < 20; ++n)
        crowded.push_back({key(n), n == 0});
    for (std::int64_t slot = 1; slot <= 5; ++slot)
        crowded.push_back(filler(static_cast<std::uint8_t>(slot), slot));
    EXPECT_EQ(slotsOf(FieldFill::kept(crowded, category)), (std::vector<std::int64_t>{1, 2, 3, 4}));

    const struct {
        const char* what;
        const EventSpec& event;
        std::vector<FieldFill::PenRider> pen;
        bool server;
        std::size_t open;
    } table[] = {
        {"crowded, server", category, crowded, true, 0},
        {"crowded, device", category, crowded, false, 0},
        {"bots only", category, {filler(1, 1), {key(9), false}}, true, 0},
        {"empty pen", category, {}, true, 0},
        {"one person, server, category", category, {person(1)}, true, 23},
        {"one person, server, open", open, {person(1)}, true, 29},
        {"one person, device", open, {person(1)}, false, 11},
        {"device behind kept riders", open, {person(1), filler(1, 1), filler(2, 2)}, false, 9},
        {"device under a full server field",
         open,
         {person(1), person(2), filler(1, 1), filler(2, 3)},
         false,
         8},
    };
    for (const auto& row : table)
        EXPECT_EQ(FieldFill::open(row.event, row.pen, row.server).size(), row.open) << row.what;
}

TEST_F(FieldFillTest, OpenSkipsKeptSlotsAndMembersInThePen) {
    const EventSpec event = race(RiderCategory::a);
    // Slots are numbered from 1 but the list is indexed from 0, so all[2] is slot 3.
    const auto all = FieldFill::slots(event);
    // Slot 2's member stands in the pen under another slot's number, slot 7's under no slot at all;
    // the claim on slot 3 is kept.
    const std::vector<FieldFill::PenRider> pen{person(1),
                                               filler(1, 3, all[2].member.id),
                                               filler(2, 39, all[1].member.id),
                                               {key(0x70), false, std::nullopt, all[6].member.id}};
    const auto open = FieldFill::open(event, pen, true);
    std::set<std::int64_t> indices;
    std::set<std::string> members;
    for (const auto& slot : open) {
        indices.insert(slot.index);
        members.insert(slot.member.id);
    }
    EXPECT_FALSE(indices.contains(3));
    EXPECT_FALSE(indices.contains(39));
    for (const auto& rider : pen) {
        // People carry no cast id, so there is nothing to look up for them.
        if (rider.cast) {
            EXPECT_FALSE(members.contains(*rider.cast)) << *rider.cast;
        }
    }
    // In index order, 24 less the two slotless riders and the two kept claims.
    ASSERT_EQ(open.size(), 24u - 2 - 2);
    EXPECT_EQ(open[0].index, 1);
    // Slot 2 is passed over because its member is already in the pen, and slot 3 because its claim
    // is kept, so 4 follows 1. The claim on 39 is kept even though it names slot 2's member.
    EXPECT_EQ(open[1].index, 4);
}

TEST_F(FieldFillTest, DeviceTurnTable) {
    // Listed out of order: the turns follow the keys' byte order.
    const std::vector<voveravu::Bytes> hosts{key(0x30), key(0x10), key(0x20, 0xFF),
                                             key(0x20), key(0x50), key(0x40)};
    // Turns start at 25 and drop by 6 for each place in key order: 25, 19, 13, 7. The fifth would
    // be 1 but is held at 3, as is the sixth. A key that isn't among the hosts gets no turn.
    const struct {
        voveravu::Bytes me;
        std::optional<double> turn;
    } table[] = {{key(0x10), 25}, {key(0x20), 19}, {key(0x20, 0xFF), 13},    {key(0x30), 7},
                 {key(0x40), 3},  {key(0x50), 3},  {key(0x60), std::nullopt}};
    for (const auto& row : table)
        EXPECT_EQ(FieldFill::deviceTurn(row.me, hosts), row.turn) << int(row.me[0]);
    // The turn depends on the place in the order, not on the number of hosts: the third of three
    // still gets 13.
    const std::vector<voveravu::Bytes> three{key(3), key(1), key(2)};
    EXPECT_EQ(FieldFill::deviceTurn(key(1), three), 25);
    EXPECT_EQ(FieldFill::deviceTurn(key(3), three), 13);
    EXPECT_EQ(FieldFill::deviceTurn(key(1), {}), std::nullopt);
}

TEST_F(FieldFillTest, GenuineFillRiders) {
    const EventSpec event = race(RiderCategory::d);
    // Index 4 is slot 5, well inside the list, so the slot after it exists for the check on
    // another slot's member.
    const FieldFill::Slot slot = FieldFill::slots(event)[4];
    rovanwire::PeerCard card;
    card.bot = true;
    card.botFill = FieldFill::tag(event.race64());
    card.botSlot = slot.index;
    card.botCast = slot.member.id;
    card.botStyle = std::string(toRaw(slot.member.style));
    // Slightly off the slot's strength on purpose: a difference of 0.005 is accepted in either
    // direction, while 0.007 is refused.
    card.botWkg = slot.wkg + 0.005;
    EXPECT_TRUE(FieldFill::isGenuine(card, event));

    // Works on a copy of the good card, so each check below changes its own claims and no earlier
    // change carries over.
    const auto with = [&](auto change) {
        rovanwire::PeerCard changed = card;
        change(changed);
        return FieldFill::isGenuine(changed, event);
    };
    // A card that claims nothing passes. Both fields have to go: with bot cleared and the fill tag
    // left in place, the card is refused further down.
    EXPECT_TRUE(with([](auto& c) {
        c.botFill.reset();
        c.bot.reset();
    })) << "no fill rider at all";
    EXPECT_TRUE(with([&](auto& c) { c.botWkg = slot.wkg - 0.005; }));
    EXPECT_FALSE(with([&](auto& c) { c.botWkg = slot.wkg + 0.007; }));
    EXPECT_FALSE(with([&](auto& c) { c.botWkg = slot.wkg - 0.007; }));
    EXPECT_FALSE(with([](auto& c) { c.botWkg.reset(); }));
    // Every ordered comparison with NaN is false, so a check that merely asks whether the
    // difference is too large would let this card through.
    EXPECT_FALSE(with([](auto& c) { c.botWkg = std::nan(""); }));
    EXPECT_FALSE(with([](auto& c) { c.bot = false; }));
    EXPECT_FALSE(with([](auto& c) { c.bot.reset(); }));
    // The tag is tied to one race: the same map, start and mode in another category gives a
    // different tag.
    EXPECT_FALSE(with([&](auto& c) { c.botFill = FieldFill::tag(race(RiderCategory::c).race64()); }));
    EXPECT_FALSE(with([](auto& c) { c.botSlot.reset(); }));
    // Slot numbers from outside the list must be refused before they are used to look up a slot; 0
    // would otherwise point in front of the first entry.
    EXPECT_FALSE(with([](auto& c) { c.botSlot = 41; }));
    EXPECT_FALSE(with([](auto& c) { c.botSlot = 0; }));
    EXPECT_FALSE(with([&](auto& c) { c.botSlot = slot.index + 1; })) << "another slot's member";
    EXPECT_FALSE(with([](auto& c) { c.botCast.reset(); }));
    EXPECT_FALSE(with([](auto& c) { c.botStyle.reset(); }));
    // A text that isn't the raw text of a style must fail like a missing one.
    EXPECT_FALSE(with([](auto& c) { c.botStyle = "pace-setter"; }));

    // The check reads the fill claims only: any card can copy them, whoever sends it and whatever
    // server it names, which is why callers grant nothing on it.
    EXPECT_TRUE(with([](auto& c) {
        c.name = "Anyone";
        c.botOperator = "not-a-server";
        c.role = rovanwire::PeerCard::Role::observer;
    }));
}

// Threads race to build, read and (past the cache's bound) empty the cache; every list must come
// out equal to the one built alone. Run under ThreadSanitizer too.
TEST_F(FieldFillTest, SlotCacheFromManyThreads) {
    std::vector<EventSpec> events;
    for (int n = 0; n < 260; ++n) {
        // In each run of five events the first four take the categories in turn and the fifth is
        // open: n = 7 gives 7 % 5 % 4 = 2, the third category, and n = 9 gives none.
        EventSpec event = race(n % 5 == 4 ? std::nullopt : std::optional(allRiderCategories[n % 5 % 4]));
        // Different start times make all 260 events separate races, so the lists can't share one
        // cache entry.
        event.start = newYear2026 + 1800.0 * n;
        events.push_back(event);
    }
    std::vector<std::vector<FieldFill::Slot>> alone;
    // Built before the threads start, so these eight lists serve as the reference for what the
    // threads read later.
    for (std::size_t n = 0; n < 8; ++n)
        alone.push_back(FieldFill::slots(events[n]));

    constexpr int threads = 4;
    // Holds the workers back until all four have arrived, so their first reads overlap instead of
    // running one after another.
    std::latch ready(threads);
    // Each worker counts in its own element and the totals are read after the joins, so no lock is
    // needed.
    std::vector<int> mismatches(threads, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            ready.arrive_and_wait();
            for (std::size_t round = 0; round < events.size(); ++round) {
                // Each thread walks the events with its own stride, so they meet the cache in
                // different states: in round 1 they ask for events 1, 2, 3 and 4. The modulo keeps
                // the index inside the list.
                const std::size_t n = (round * (t + 1)) % events.size();
                const auto slots = FieldFill::slots(events[n]);
                if (n < alone.size() && slots != alone[n]) ++mismatches[t];
                // Events past the first eight have no reference list, so for them the check is
                // just that the list isn't empty.
                if (slots.empty()) ++mismatches[t];
            }
        });
    for (auto& worker : workers)
        worker.join();
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}
