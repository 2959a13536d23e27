/*
 * Tests the gate that keeps a race's crossings, results and starts back until their sender is
 * known to ride in that race. admit() answers whether an event may pass now and otherwise holds it
 * under the sender's key; note() takes the current peers, marks those with a card and a state
 * naming the race as seen, and hands back what was held for them. Both calls carry the race, and a
 * new one clears the riders seen and the events held. Bounds per sender and in total keep a flood
 * from growing the store.
 */
#include "RovanCore/Multiplayer/RaceEntrants.hpp"

#include "RovanCore/Support/SeededRNG.hpp"

#include <gtest/gtest.h>

using namespace rovancore;

namespace {

constexpr std::uint64_t race = 0xABCDEF;

// Spreads the number over two bytes so that senders above 255 stay distinct: 999 = 3 times 256 +
// 231 gives the bytes 231 and 3.
voveravu::Bytes key(int n) {
    voveravu::Bytes k(32, 0);
    k[0] = static_cast<std::uint8_t>(n);
    k[1] = static_cast<std::uint8_t>(n >> 8);
    return k;
}

// The lap is a marker here: the order test gives each crossing its own and reads the release order
// from it.
NetEvent crossing(int from, std::uint64_t inRace = race, std::int64_t lap = 0) {
    NetEvent::Crossing e{key(from), {}};
    e.msg.race = inRace;
    e.msg.lap = lap;
    return {e};
}
NetEvent result(int from, std::uint64_t inRace = race) {
    NetEvent::Result e{key(from), {}};
    e.msg.race = inRace;
    return {e};
}
NetEvent start(int from, std::uint64_t inRace = race) {
    NetEvent::Start e{key(from), {}};
    e.msg.race = inRace;
    return {e};
}

// The defaults make a rider who counts: a card and a state naming the race. Each argument takes
// one condition away, and an empty stateRace means no state at all, not a state with another race.
PeerSnapshot peer(int n, std::optional<std::uint64_t> stateRace = race, bool card = true) {
    PeerSnapshot p;
    p.key = key(n);
    if (card) p.card = rovanwire::PeerCard{};
    if (stateRace) {
        p.state = rovanwire::RiderState{};
        p.state->race = *stateRace;
    }
    return p;
}

// std::get throws for any other kind of event, so this is for lists of crossings only.
std::int64_t lapOf(const NetEvent& e) {
    return std::get<NetEvent::Crossing>(e.value).msg.lap;
}

TEST(RaceEntrants, WhatIsExamined) {
    RaceEntrants entrants;
    // Race 0: everything passes, note gives nothing.
    EXPECT_TRUE(entrants.admit(crossing(1), 0));
    EXPECT_TRUE(entrants.note({peer(1)}, 0).empty());
    // Other kinds pass whatever race they name.
    NetEvent::Thumbs thumbs{key(1), {}};
    thumbs.msg.race = race;
    NetEvent::Lap lap{key(1), {}, {}};
    NetEvent::Rating rating{key(1), {}, {}, 0};
    for (const NetEvent& e : {NetEvent{thumbs}, NetEvent{lap}, NetEvent{rating}})
        EXPECT_TRUE(entrants.admit(e, race));
    // Another race's crossing passes; this race's, from an unseen rider, is held.
    EXPECT_TRUE(entrants.admit(crossing(1, race + 1), race));
    EXPECT_FALSE(entrants.admit(crossing(1), race));
    EXPECT_FALSE(entrants.admit(result(1), race));
    EXPECT_FALSE(entrants.admit(start(2), race));
    // Two events of rider 1 and one of rider 2. The crossing of the other race passed and is not
    // counted.
    EXPECT_EQ(entrants.waitingCount, 3);
    // Having events held does not make a sender a known rider; only note() does that.
    EXPECT_FALSE(entrants.contains(key(1)));
}

TEST(RaceEntrants, ReleasesOnceInArrivalOrder) {
    RaceEntrants entrants;
    // The two senders alternate on arrival, yet the release is grouped: the riders come in the
    // order of the peer list, and each rider's own events in the order they arrived.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(entrants.admit(crossing(1, race, i), race));
        EXPECT_FALSE(entrants.admit(crossing(2, race, 10 + i), race));
    }
    // Peer 3 has no card, peer 4 names another race, peer 5 no state; peer 2 comes before 1.
    const std::vector<PeerSnapshot> peers{peer(3, race, false), peer(4, race + 1), peer(5, std::nullopt),
                                          peer(2), peer(1)};
    EXPECT_FALSE(entrants.admit(crossing(3), race));
    const auto released = entrants.note(peers, race);
    ASSERT_EQ(released.size(), 6u);
    std::vector<std::int64_t> laps;
    for (const auto& e : released)
        laps.push_back(lapOf(e));
    EXPECT_EQ(laps, (std::vector<std::int64_t>{10, 11, 12, 0, 1, 2}));
    EXPECT_TRUE(entrants.contains(key(1)));
    EXPECT_FALSE(entrants.contains(key(3)));
    EXPECT_FALSE(entrants.contains(key(4)));
    EXPECT_EQ(entrants.waitingCount, 1); // peer 3's
    // The same peers a second time release nothing, because the held events were handed over and
    // not copied.
    EXPECT_TRUE(entrants.note(peers, race).empty());
    EXPECT_TRUE(entrants.admit(crossing(1), race));

    // A new race forgets the riders seen and the events held.
    EXPECT_FALSE(entrants.admit(crossing(1, race + 7), race + 7));
    EXPECT_EQ(entrants.race, race + 7);
    EXPECT_EQ(entrants.waitingCount, 1);
    EXPECT_FALSE(entrants.contains(key(1)));
    EXPECT_TRUE(entrants.note({}, race + 8).empty());
    EXPECT_EQ(entrants.waitingCount, 0);
    EXPECT_TRUE(entrants.waiting.empty());
}

TEST(RaceEntrants, Limits) {
    RaceEntrants entrants;
    // 64 per sender: the 65th of one sender is refused while others are still held.
    for (int i = 0; i < 64; ++i)
        EXPECT_FALSE(entrants.admit(crossing(1, race, i), race));
    // Held and refused both answer false, so only the size of the sender's list shows that this
    // one was dropped.
    EXPECT_FALSE(entrants.admit(crossing(1, race, 64), race));
    EXPECT_EQ(entrants.waiting.at(key(1)).size(), 64u);
    EXPECT_FALSE(entrants.admit(crossing(2), race));
    EXPECT_EQ(entrants.waitingCount, 65);
    // 512 in all: the 513th of any sender is refused.
    for (int sender = 3; entrants.waitingCount < 512; ++sender)
        for (int i = 0; i < 60 && entrants.waitingCount < 512; ++i)
            entrants.admit(crossing(sender), race);
    EXPECT_FALSE(entrants.admit(crossing(999), race));
    EXPECT_EQ(entrants.waitingCount, 512);
    // A refused sender must not leave an empty list behind, or made-up keys could still fill the
    // map.
    EXPECT_FALSE(entrants.waiting.contains(key(999)));
    // A seen rider's events still pass.
    EXPECT_EQ(entrants.note({peer(1)}, race).size(), 64u);
    EXPECT_TRUE(entrants.admit(crossing(1), race));
}

TEST(RaceEntrants, FloodNeverHoldsMoreThanTheBound) {
    RaceEntrants entrants;
    SeededRNG rng(7);
    std::size_t most = 0;
    for (int i = 0; i < 10'000; ++i) {
        // About ten crossings from each of 1,000 senders and no note(), so nothing ever leaves and
        // the total bound is what gets reached.
        entrants.admit(crossing(static_cast<int>(rng.next(1000))), race);
        std::size_t held = 0;
        for (const auto& [k, list] : entrants.waiting)
            held += list.size();
        // The counter is kept apart from the lists, so it is compared with a fresh count after
        // every event.
        EXPECT_EQ(static_cast<std::int64_t>(held), entrants.waitingCount);
        most = std::max(most, held);
    }
    // Equal, not at most: the flood must really have reached the bound, or the test would prove
    // nothing.
    EXPECT_EQ(most, 512u);
    EXPECT_LE(entrants.waiting.size(), 512u);
}

} // namespace
