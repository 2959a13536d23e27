// An archive server's duties on the simulated network: the offer queue and its intake, inventories,
// serving wants and catch-up asks within budget, records heard by gossip, and the catch-up rounds.
#include "ArchivePolicyHarness.hpp"
#include "MeshHarness.hpp"
#include "VoverAvu/Mesh/MeshNodeTestAccess.hpp"

#include "VoverAvu/Mesh/ArchiveRun.hpp"
#include "VoverAvu/Wire/ArchiveMessages.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace mesh_test;
using K = Wire::LinkKind;

namespace {

// Builds the hook that turns a node into an archive server or, with `server` false, a client that
// knows the same policy. The policy has to be assigned before `budgets` runs, because the budgets
// live inside it; the other order would overwrite the changes. Without a second argument the
// default budgets stay.
std::function<void(MeshConfig&)> archiving(bool server,
                                           std::function<void(ArchiveBudgets&)> budgets = nullptr) {
    return [server, budgets](MeshConfig& c) {
        c.archive = testPolicy();
        if (budgets) budgets(c.archive->budgets);
        c.archives = server;
    };
}

// Only the first body byte reaches the slot subject, so `tag` changes the content of a record
// without moving it to another slot.
GossipItem itemOf(std::uint8_t subject, std::uint8_t tag = 'r') {
    GossipItem item;
    item.topic = kept;
    item.scope = GossipItem::Scope::durable;
    item.body = {subject, tag};
    return item;
}

// `timeMs` doubles as the record's version: signing one subject twice with the same writer at
// different times gives two versions of one slot.
Bytes signedRecord(const Identity& writer, std::uint8_t subject, std::uint64_t timeMs) {
    return *MeshNode::sign(itemOf(subject), writer, timeMs);
}

// Opens `raw` under a fresh copy of the test policy. The policy keeps no state, so the slot found
// here is the one a node made with `archiving` computes. `raw` must be a valid record of the kept
// topic, as the result is dereferenced unchecked.
ArchivePolicy::Opened opened(const Bytes& raw) {
    return *testPolicy().open(share(raw));
}

// Hands out the node's live archive state by reference, so a test can read queues and budgets and
// also set them up by hand. The node must have been made with `archiving`.
ArchiveRun& runOf(SimNode& n) {
    return *MeshNodeTestAccess(n.node).archive();
}

// Puts a record straight into the store instead of passing it through an offer, a want or gossip.
// A failed assertion leaves only this helper; the calling test carries on.
void hold(SimNode& server, const Bytes& raw) {
    const auto o = opened(raw);
    ASSERT_EQ(runOf(server).store.insert(o.record, o.slot).kind, ArchiveStore::Outcome::Kind::stored);
}

// Distinct numbers give distinct slots, since multiplying by an odd constant modulo 2^64 loses
// nothing. The first word is shared by 256 numbers in a row and the second is scattered, so number
// order is not slot order. Number 0 gives the slot {0, 0}.
ArchiveSlot slotNumber(std::uint64_t n) {
    return ArchiveSlot{n >> 8, n * 0x9E3779B97F4A7C15ULL};
}

// Covers the numbers from `first` up to but excluding `first + count`, all at one version:
// `entriesOf(150, 20, 100)` spans 150 to 169. The list is not sorted by slot.
std::vector<ArchiveStore::Entry> entriesOf(std::uint64_t first, std::uint64_t count, std::uint64_t version) {
    std::vector<ArchiveStore::Entry> entries;
    for (std::uint64_t i = 0; i < count; ++i)
        entries.push_back({slotNumber(first + i), version});
    return entries;
}

// Decodes the payloads in the order they were sent. The call inside `decltype` is never executed
// and only names the element type. A payload that fails to decode marks the test failed and is
// left out, so a later size check may fail as well.
template <typename Read> auto readAll(const std::vector<Bytes>& payloads, Read read) {
    std::vector<typename decltype(read(ByteView()))::value_type> out;
    for (const auto& p : payloads) {
        auto value = read(p);
        EXPECT_TRUE(value);
        if (value) out.push_back(std::move(*value));
    }
    return out;
}

// Like the two helpers after it, this sees only what the sender's tap recorded, so a test switches
// `recording` on before the step it wants to observe.
std::vector<ArchiveWire::Busy> busySent(SimNode& from, SimNode& to) {
    return readAll(from.tap->sent(K::ledgerBusy, to.transport->endpoint()), ArchiveWire::readBusy);
}

std::vector<std::vector<ArchiveSlot>> wantsSent(SimNode& from, SimNode& to) {
    return readAll(from.tap->sent(K::ledgerWant, to.transport->endpoint()), ArchiveWire::readWant);
}

std::vector<std::vector<ArchiveStore::Entry>> offersSent(SimNode& from, SimNode& to) {
    return readAll(from.tap->sent(K::ledgerOffer, to.transport->endpoint()), ArchiveWire::readOffer);
}

// Wall time on the simulated clock, cut to whole milliseconds. `aheadSeconds` may be negative for
// a record from the past: -10 gives a time 10,000 ms earlier.
std::uint64_t wallMs(const SimWorld& world, double aheadSeconds = 0) {
    return static_cast<std::uint64_t>((world.wallBase + world.time + aheadSeconds) * 1000);
}

} // namespace

// One offer carries six slots, each meeting a different state in the server, and is delivered by a
// client and by another server. Comparing the two outcomes shows which answers depend on the kind
// of peer.
TEST(MeshArchiveServer, OfferIsAcknowledgedAnsweredOrQueuedByWhatTheStoreHolds) {
    SimWorld world;
    auto& server = world.add(NodeRole::peer, MemorySwitch::NAT::open, archiving(true));
    auto& client = world.add(NodeRole::peer, MemorySwitch::NAT::open, archiving(false));
    auto& other = world.add(NodeRole::peer, MemorySwitch::NAT::open, archiving(true));
    world.link(client, server);
    world.link(other, server);
    const Identity writer = quickIdentity();
    const std::uint64_t t = wallMs(world);
    // Against the offer below these make three cases: equal versions, ours 5000 ms newer, and ours
    // 9000 ms older.
    const Bytes same = signedRecord(writer, 1, t);
    const Bytes ourNewer = signedRecord(writer, 2, t + 5000);
    const Bytes ourOlder = signedRecord(writer, 3, t);
    for (const auto& raw : {same, ourNewer, ourOlder})
        hold(server, raw);
    ArchiveRun& run = runOf(server);
    const ArchiveSlot refusedSlot = slotNumber(7), awaitedSlot = slotNumber(8), missing = slotNumber(9);
    // A refusal is kept per slot with its version and applies whoever offers it, while an awaited
    // slot is kept under the peer it was wanted from. That is why the two senders end up with
    // different queues.
    run.refused[refusedSlot] = t;
    run.awaiting[client.key()][awaitedSlot] = world.time;

    const std::vector<ArchiveStore::Entry> offer{
        {opened(same).slot, t}, {opened(ourNewer).slot, t}, {opened(ourOlder).slot, t + 9000},
        {refusedSlot, t},       {awaitedSlot, t},           {missing, t + 1},
    };
    server.tap->recording = true;
    // Both calls use the same time and no step is run between them, so no intake tick can empty
    // the queue before it is inspected.
    MeshNodeTestAccess(server.node).receiveOffer(offer, client.key(), world.time);
    MeshNodeTestAccess(server.node).receiveOffer(offer, other.key(), world.time);

    // Held in the same version: acknowledged to a client only.
    const auto acks =
        readAll(server.tap->sent(K::ledgerAck, client.transport->endpoint()), ArchiveWire::readAck);
    ASSERT_EQ(acks.size(), 1u);
    // The acknowledgement carries the record's id, not its slot or version.
    EXPECT_EQ(acks[0], std::vector<std::uint64_t>{opened(same).record.id});
    EXPECT_TRUE(server.tap->sent(K::ledgerAck, other.transport->endpoint()).empty());
    // Held in a newer version: our version is offered back, to either kind of peer.
    for (SimNode* peer : {&client, &other}) {
        const auto back = offersSent(server, *peer);
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0], (std::vector<ArchiveStore::Entry>{{opened(ourNewer).slot, t + 5000}}));
    }
    // Older here or missing is queued; a refused version and a slot awaited from that peer are not.
    ASSERT_EQ(run.waiting.size(), 2u);
    const auto& fromClient = run.waiting[0];
    EXPECT_EQ(fromClient.from, client.key());
    std::vector<ArchiveSlot> expected{opened(ourOlder).slot, missing};
    // The queue is expected in slot order, not in the order of the offer, so the expected list is
    // sorted before comparing.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(fromClient.slots, expected);
    // The queue remembers the version that was offered, not the one held here: for the older slot
    // that is `t + 9000`, although the store has `t`.
    EXPECT_EQ(fromClient.versions.at(missing), t + 1);
    EXPECT_EQ(fromClient.versions.at(opened(ourOlder).slot), t + 9000);
    // The three are the older slot, the awaited one and the missing one; the refused slot stays
    // out here too.
    EXPECT_EQ(run.waiting[1].slots.size(),
              3u); // the slot awaited from the client is not awaited from `other`
}

// Follows one peer's queue entry through merging, overflow and draining, then fills the whole
// queue to see how a peer without an entry is turned away.
TEST(MeshArchiveServer, LaterOffersMergeIntoTheQueuedEntryAndAFullQueueAnswersBusy) {
    SimWorld world;
    auto& server = world.add(NodeRole::peer, MemorySwitch::NAT::open, archiving(true));
    auto& client = world.add(NodeRole::peer, MemorySwitch::NAT::open, archiving(false));
    auto& late = world.add(NodeRole::peer, MemorySwitch::NAT::open, archiving(false));
    world.link(client, server);
    world.link(late, server);
    ArchiveRun& run = runOf(server);

    MeshNodeTestAccess(server.node).receiveOffer(entriesOf(0, 150, 100), client.key(), world.time);
    ASSERT_EQ(run.waiting.size(), 1u);
    // 20 new slots, one known slot at a higher and one at a lower version.
    auto second = entriesOf(150, 20, 100);
    // For a slot already queued the higher version wins: 500 replaces 100 for number 3, while 50
    // leaves number 4 at 100. Neither takes up more room.
    second.push_back({slotNumber(3), 500});
    second.push_back({slotNumber(4), 50});
    MeshNodeTestAccess(server.node).receiveOffer(second, client.key(), world.time);
    ASSERT_EQ(run.waiting.size(), 1u);
    const auto& entry = run.waiting[0];
    // 150 queued plus 20 new would make 170; the entry stops at 160.
    EXPECT_EQ(entry.slots.size(), 160u);
    EXPECT_EQ(entry.versions.size(), 160u); // the ten slots without room are dropped
    EXPECT_EQ(entry.versions.at(slotNumber(3)), 500u);
    EXPECT_EQ(entry.versions.at(slotNumber(4)), 100u);
    // The test finds out which ten slots were left out instead of assuming it, as that depends on
    // the order in which the merge takes them.
    std::vector<ArchiveSlot> roomless;
    for (std::uint64_t n = 150; n < 170; ++n)
        if (!entry.versions.count(slotNumber(n))) roomless.push_back(slotNumber(n));
    ASSERT_EQ(roomless.size(), 10u);
    // Once the intake has wanted some, a slot that found no room is queued when offered again.
    MeshNodeTestAccess(server.node).intakeTick(world.time);
    // The tick takes 20 slots, the per-peer allowance, and their versions leave with them. `entry`
    // still refers to the same queue element because the entry is not used up.
    EXPECT_EQ(entry.slots.size(), 140u);
    EXPECT_EQ(entry.versions.size(), 140u);
    MeshNodeTestAccess(server.node)
        .receiveOffer(std::vector<ArchiveEntry>{{roomless[0], 100}}, client.key(), world.time);
    EXPECT_EQ(run.waiting[0].slots.size(), 141u);
    EXPECT_EQ(run.waiting[0].versions.at(roomless[0]), 100u);

    // 64 entries holding 1000 slots: a new peer is told to wait ceil(1000 / 200) + 1 = 6 s.
    run.waiting.clear();
    // The first entry has 55 slots and the other 63 have 15 each: 55 + 945 = 1000. Each entry gets
    // a made-up key and its own range of numbers, so no two share a peer or a slot.
    for (int i = 0; i < 64; ++i) {
        ArchiveRun::Waiting w{Bytes(32, static_cast<std::uint8_t>(i)), {}, {}};
        const int n = i == 0 ? 55 : 15;
        for (int j = 0; j < n; ++j)
            w.slots.push_back(slotNumber(static_cast<std::uint64_t>(1000 * i + j)));
        run.waiting.push_back(std::move(w));
    }
    EXPECT_DOUBLE_EQ(MeshNodeTestAccess(server.node).intakeWait(), 6);
    server.tap->recording = true;
    // `late` has no entry to merge into and the queue is full, so its offer is answered with the
    // wait instead of being queued. The answer names the kind of message that was turned away.
    MeshNodeTestAccess(server.node).receiveOffer(entriesOf(5000, 3, 1), late.key(), world.time);
    EXPECT_EQ(run.waiting.size(), 64u);
    EXPECT_EQ(busySent(server, late), (std::vector<ArchiveWire::Busy>{{Wire::toRaw(K::ledgerOffer), 6}}));
    EXPECT_EQ(run.stats.busySent, 1);
}

// A linked client offering 40 fresh slots 200 times a second: its queued entry holds at most 160
// slots and a version for each of them only, however long it goes on.
TEST(MeshArchiveServer, AQueuedOfferStaysTheSameSizeWhateverThePeerSends) {
    SimWorld world;
    auto& server = world.add(NodeRole::peer, MemorySwitch::NAT::open, archiving(true));
    auto& client = world.add(NodeRole::peer, MemorySwitch::NAT::open, archiving(false));
    world.link(client, server);
    ArchiveRun& run = runOf(server);
    // Never goes back, so every offer brings unseen slots: 200 ticks of 10 offers of 40 make
    // 80,000 in all.
    std::uint64_t next = 0;
    std::size_t mostVersions = 0;
    for (int tick = 0; tick < 200; ++tick) { // 10 s
        // The offer goes in as an encoded message through `receiveLedger`, so decoding and
        // dispatch are exercised along with the merge.
        for (int i = 0; i < 10; ++i, next += 40)
            MeshNodeTestAccess(server.node)
                .receiveLedger(K::ledgerOffer, ArchiveWire::offer(entriesOf(next, 40, 100)), client.key());
        world.step();
        ASSERT_EQ(run.waiting.size(), 1u);
        const auto& entry = run.waiting.front();
        ASSERT_LE(entry.slots.size(), 160u);
        // A version without its slot would be a leftover that grows unseen, since the check on
        // `slots` alone would still pass.
        for (const auto& [slot, version] : entry.versions)
            ASSERT_NE(std::find(entry.slots.begin(), entry.slots.end(), slot), entry.slots.end());
        mostVersions = std::max(mostVersions, entry.versions.size());
    }
    // The peak must be exactly 160: the limit is really reached, so the checks inside the loop
    // were put to the test.
    EXPECT_EQ(mostVersions, 160u);
    // A full bucket of 20 plus ten seconds at 20 each gives at most 220 slots wanted from this
    // peer.
    EXPECT_LE(run.awaiting.at(client.key()).size(), 20u + 20u * 10); // the per-peer intake, 20 a second
}

// The same 100 slots are queued on two servers, one with budgets too large to matter, so that only
// the size of a single want limits it, and one with the defaults.
TEST(MeshArchiveServer, IntakeWantsSeventyAtATimeWithinTheGlobalAndPerPeerBudgets) {
    SimWorld world;
    auto& big = world.add(NodeRole::peer, MemorySwitch::NAT::open, archiving(true, [](ArchiveBudgets& b) {
                              // Both limits are raised, as either one left at its default would
                              // cut the first want below 70.
                              b.intakePerSecond = 10'000;
                              b.intakePerLink = 10'000;
                          }));
    auto& plain = world.add(NodeRole::peer, MemorySwitch::NAT::open, archiving(true));
    auto& client = world.add(NodeRole::peer, MemorySwitch::NAT::open, archiving(false));
    world.link(client, big);
    world.link(client, plain);
    for (SimNode* server : {&big, &plain}) {
        // The entries are placed in the queue by hand, without versions, so the test does not
        // depend on how offers are merged.
        runOf(*server).waiting.push_back({client.key(), {}, {}});
        for (std::uint64_t i = 0; i < 100; ++i)
            runOf(*server).waiting.back().slots.push_back(slotNumber(i));
        server->tap->recording = true;
    }

    // Large budgets: 70 and then 30.
    double now = world.time;
    // The times are passed in directly and the world is not stepped, so these are the only intake
    // ticks between the checks.
    MeshNodeTestAccess(big.node).intakeTick(now);
    MeshNodeTestAccess(big.node).intakeTick(now + 0.05);
    auto wants = wantsSent(big, client);
    ASSERT_EQ(wants.size(), 2u);
    EXPECT_EQ(wants[0].size(), 70u);
    EXPECT_EQ(wants[1].size(), 30u);
    EXPECT_TRUE(runOf(big).waiting.empty());
    // Slots that were wanted move from the queue to `awaiting`: 70 from the first tick and 30 from
    // the second.
    EXPECT_EQ(runOf(big).awaiting.at(client.key()).size(), 100u);

    // Default per-peer intake of 20 a second: 20 at once, then one slot a 50 ms tick.
    runOf(plain).intakeLink.buckets.clear();
    MeshNodeTestAccess(plain.node).intakeTick(now);
    // Each 0.05 s earns 20 x 0.05 = 1 token. The extra nanosecond keeps rounding from leaving the
    // bucket just short of a whole one.
    for (int i = 1; i <= 4; ++i)
        MeshNodeTestAccess(plain.node).intakeTick(now + 0.05 * i + 1e-9);
    wants = wantsSent(plain, client);
    ASSERT_EQ(wants.size(), 5u);
    EXPECT_EQ(wants[0].size(), 20u);
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(wants[i].size(), 1u);
    // 100 - 20 - 4 x 1 = 76 slots are still queued.
    EXPECT_EQ(runOf(plain).waiting.front().slots.size(), 76u);
}

// Shows that the two budgets stop the queue differently: an empty peer bucket skips one entry,
// while an empty global bucket halts further wants for everybody.
TEST(MeshArchiveServer, AnEmptyPeerBudgetHoldsOnlyItsEntryAndADryIntakeEndsTheTick) {
    SimWorld world;
    auto& server = world.add(NodeRole::peer, MemorySwitch::NAT::open,
                             archiving(true, [](ArchiveBudgets& b) { b.intakePerSecond = 25; }));
    std::vector<SimNode*> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(&world.add(NodeRole::peer, MemorySwitch::NAT::open, archiving(false)));
        world.link(*clients.back(), server);
    }
    ArchiveRun& run = runOf(server);
    const double now = world.time;
    // Bucket levels are set at `now`, which stays fixed through the test, so nothing refills
    // between the two ticks.
    run.intake = TokenBucket(25, 25, now);
    run.intakeLink.buckets.clear();
    run.intakeLink.take(clients[0]->key(), 20, now); // the first peer has spent its budget
    for (int i = 0; i < 3; ++i) {
        run.waiting.push_back({clients[i]->key(), {}, {}});
        // The factor of 100 keeps the three peers' slots apart, so no want can be explained by
        // another peer's.
        for (std::uint64_t j = 0; j < 30; ++j)
            run.waiting.back().slots.push_back(slotNumber(100 * i + j));
    }
    server.tap->recording = true;
    MeshNodeTestAccess(server.node).intakeTick(now);
    EXPECT_TRUE(wantsSent(server, *clients[0]).empty());
    ASSERT_EQ(wantsSent(server, *clients[1]).size(), 1u);
    EXPECT_EQ(wantsSent(server, *clients[1])[0].size(), 20u); // its own budget
    ASSERT_EQ(wantsSent(server, *clients[2]).size(), 1u);
    // 25 global tokens less the 20 taken for the second peer leave 5, although this peer could
    // have had 20.
    EXPECT_EQ(wantsSent(server, *clients[2])[0].size(), 5u); // the rest of the intake
    ASSERT_EQ(run.waiting.size(), 3u);
    EXPECT_EQ(run.waiting[0].slots.size(), 30u);
    EXPECT_EQ(run.waiting[1].slots.size(), 10u);
    EXPECT_EQ(run.waiting[2].slots.size(), 25u);

    // With the intake still dry: an entry of a peer no longer linked is dropped, and a slot held
    // since in the offered version counts as done without taking from any budget.
    PeerRecord gone = *MeshNodeTestAccess(server.node).peer(clients[1]->key());
    gone.linked = false;
    MeshNodeTestAccess(server.node).storePeer(gone);
    const Bytes raw = signedRecord(quickIdentity(), 1, wallMs(world));
    hold(server, raw);
    // The held slot goes in front with the version the store has, making 26 queued slots. It has
    // to leave although no token is left.
    run.waiting[2].slots.insert(run.waiting[2].slots.begin(), opened(raw).slot);
    run.waiting[2].versions[opened(raw).slot] = opened(raw).record.time;
    MeshNodeTestAccess(server.node).intakeTick(now);
    ASSERT_EQ(run.waiting.size(), 2u);
    EXPECT_EQ(run.waiting[0].from, clients[0]->key());
    // The entry of the unlinked peer is gone, so index 1 is now the third peer. Its count falls
    // from 26 to 25: the held slot left and none of the others was wanted.
    EXPECT_EQ(run.waiting[1].slots.size(), 25u);
}

// The inventory runs over records noted as fresh. Each of them remembers which peer it came from,
// if any, and that peer is spared hearing about it again.
TEST(MeshArchiveServer, InventorySendsEachServerAThousandEntriesButNotItsOwnRecordsBack) {
    SimWorld world;
    auto& server = world.add(NodeRole::peer, MemorySwitch::NAT::open, archiving(true));
    auto& a = world.add(NodeRole::peer, MemorySwitch::NAT::open, archiving(true));
    auto& b = world.add(NodeRole::peer, MemorySwitch::NAT::open, archiving(true));
    auto& busy = world.add(NodeRole::peer, MemorySwitch::NAT::open, archiving(true));
    for (SimNode* peer : {&a, &b, &busy})
        world.link(*peer, server);
    ArchiveRun& run = runOf(server);
    run.fresh.clear();
    // 1500 entries are more than one inventory sends to a peer, so the limit of 25 offers of 40 is
    // what decides the size.
    for (const auto& e : entriesOf(0, 1500, 7))
        run.noteFresh(e, std::nullopt);
    // This is also `slotNumber(0)`, noted above at version 7. Noting it again replaces that entry
    // with version 8 and `a` as its source, so the total stays at 1500.
    const ArchiveSlot fromA{0, 0}; // first in slot order
    run.noteFresh({fromA, 8}, a.key());
    // Being busy is recorded per peer and per kind of message, with the time until which it holds.
    // Here it covers offers for another 30 s.
    run.busyFrom[busy.key()][Wire::toRaw(K::ledgerOffer)] = world.time + 30;

    server.tap->recording = true;
    const double now = run.lastInventory + run.budgets.inventoryEvery;
    MeshNodeTestAccess(server.node).inventoryTick(now - 0.01);
    EXPECT_TRUE(server.tap->frames.empty());
    MeshNodeTestAccess(server.node).inventoryTick(now);
    // The list is emptied in one go, including the entries beyond the thousand and those the busy
    // peer did not get.
    EXPECT_TRUE(run.fresh.empty());
    for (SimNode* peer : {&a, &b}) {
        const auto offers = offersSent(server, *peer);
        ASSERT_EQ(offers.size(), 25u);
        std::vector<ArchiveStore::Entry> all;
        for (const auto& o : offers) {
            EXPECT_EQ(o.size(), 40u);
            all.insert(all.end(), o.begin(), o.end());
        }
        // The order is checked across all 25 offers joined together, so the offers follow one
        // another in slot order and not just within themselves.
        EXPECT_TRUE(std::is_sorted(all.begin(), all.end(),
                                   [](const auto& x, const auto& y) { return x.slot < y.slot; }));
        if (peer == &a)
            EXPECT_EQ(std::count_if(all.begin(), all.end(), [&](const auto& e) { return e.slot == fromA; }),
                      0);
        else
            EXPECT_EQ(all.front(), (ArchiveStore::Entry{fromA, 8}));
    }
    EXPECT_TRUE(offersSent(server, busy).empty());
    // Nothing fresh: the next inventory sends nothing.
    server.tap->frames.clear();
    MeshNodeTestAccess(server.node).inventoryTick(now + run.budgets.inventoryEvery);
    EXPECT_TRUE(server.tap->frames.empty());
}

// Each kind of ask is made first with tokens to spare and then with none, and the per-peer limit
// is tested last on its own.
TEST(MeshArchiveServer, WantsAndCatchUpAsksAreServedWithinBudgetElseAnsweredBusy) {
    SimWorld world;
    auto& server = world.add(NodeRole::peer, MemorySwitch::NAT::open, archiving(true));
    auto& asker = world.add(NodeRole::peer, MemorySwitch::NAT::open, archiving(true));
    world.link(asker, server);
    const Identity writer = quickIdentity();
    std::vector<ArchiveSlot> slots;
    for (std::uint8_t s = 0; s < 10; ++s) {
        const Bytes raw = signedRecord(writer, s, wallMs(world));
        hold(server, raw);
        slots.push_back(opened(raw).slot);
    }
    slots.push_back(slotNumber(1)); // not held: passed over
    ArchiveRun& run = runOf(server);
    const double now = world.time;
    server.tap->recording = true;
    const Endpoint to = asker.transport->endpoint();

    MeshNodeTestAccess(server.node).serveWant(slots, asker.key(), now);
    auto packets = readAll(server.tap->sent(K::ledgerRecords, to), ArchiveWire::readRecords);
    ASSERT_EQ(packets.size(), 1u);
    // Eleven slots were asked for; the ten held travel together and the unknown one produces no
    // error.
    EXPECT_EQ(packets[0].size(), 10u);
    MeshNodeTestAccess(server.node)
        .receiveLedger(K::ledgerDigests, ArchiveWire::digests(ArchiveWire::Digests::ask(0, 0)), asker.key());
    auto digests = readAll(server.tap->sent(K::ledgerDigests, to), ArchiveWire::readDigests);
    ASSERT_EQ(digests.size(), 1u);
    // Asks and answers use the same message kind, so the reply must be told apart by its content.
    EXPECT_TRUE(digests[0].isAnswer());
    EXPECT_EQ(digests[0].digests, *run.store.digests(0, 0));
    MeshNodeTestAccess(server.node)
        .receiveLedger(K::ledgerEntries,
                       ArchiveWire::entries(ArchiveWire::Entries::ask(slots[0].leaf(), ArchiveSlot::zero)),
                       asker.key());
    auto listing = readAll(server.tap->sent(K::ledgerEntries, to), ArchiveWire::readEntries);
    ASSERT_EQ(listing.size(), 1u);
    EXPECT_EQ(listing[0].entries, run.store.entries(slots[0].leaf(), ArchiveSlot::zero, 40).entries);
    // The count is of asks answered, not of records sent: one want, one digests ask and one
    // entries ask, although the want alone carried ten records.
    EXPECT_EQ(run.stats.served, 3);
    // A digests ask for a node the store has no list for is not answered.
    server.tap->frames.clear();
    MeshNodeTestAccess(server.node).answerDigests(2, 4095, asker.key(), now);
    EXPECT_TRUE(server.tap->frames.empty());

    // Serve budget spent: 10 x 0.5 / 20 = 0.25 s, sent as 1 s; catch-up asks get 1 s.
    run.serve = TokenBucket(0, 1, now);
    // With a rate of 0 and its tokens removed by hand, the bucket cannot recover whatever time the
    // following calls use.
    run.serve.tokens = 0;
    MeshNodeTestAccess(server.node).serveWant(slots, asker.key(), world.time);
    MeshNodeTestAccess(server.node)
        .receiveLedger(K::ledgerDigests, ArchiveWire::digests(ArchiveWire::Digests::ask(0, 0)), asker.key());
    MeshNodeTestAccess(server.node)
        .receiveLedger(K::ledgerEntries,
                       ArchiveWire::entries(ArchiveWire::Entries::ask(0, ArchiveSlot::zero)), asker.key());
    EXPECT_EQ(busySent(server, asker), (std::vector<ArchiveWire::Busy>{{Wire::toRaw(K::ledgerWant), 1},
                                                                       {Wire::toRaw(K::ledgerDigests), 1},
                                                                       {Wire::toRaw(K::ledgerEntries), 1}}));
    EXPECT_TRUE(server.tap->sent(K::ledgerRecords, to).empty());
    EXPECT_EQ(run.stats.served, 3);

    // The per-peer budget holds back one asker only.
    run.serve = TokenBucket(100, 100, now);
    run.serveLink.buckets.clear();
    // Only the asker's own allowance is used up. The shared bucket was just refilled, so the
    // refusal below must come from the peer limit, and an unknown key still gets through.
    run.serveLink.take(asker.key(), 20, now);
    EXPECT_FALSE(MeshNodeTestAccess(server.node).takeServe(asker.key(), now));
    EXPECT_TRUE(MeshNodeTestAccess(server.node).takeServe(Bytes(32, 1), now));
}

// Gossip reaches the archive by its own path, without offer or want. The test first sends one item
// over the network and then calls that path directly to control version, time and budget.
TEST(MeshArchiveServer, RecordsHeardByGossipAreArchivedWithinIntakeAndTimeLimits) {
    SimWorld world;
    // A rate of 2 makes the intake small enough to exhaust with a few records.
    auto& server = world.add(NodeRole::peer, MemorySwitch::NAT::open,
                             archiving(true, [](ArchiveBudgets& b) { b.intakePerSecond = 2; }));
    auto& writer = world.add(NodeRole::peer, MemorySwitch::NAT::open);
    world.link(writer, server);
    std::vector<ArchiveEvent> archived;
    // The callback refers to `archived` on the stack, so it is set before anything is published
    // and the vector outlives the run.
    server.node->onArchive = [&](const ArchiveEvent& e) { archived.push_back(e); };
    ArchiveRun& run = runOf(server);

    // Through the network: a durable item of a kept topic, flooded to the server.
    writer.node->publish(kept, {1, 'x'}, GossipItem::Scope::durable, std::nullopt);
    world.run(1);
    ASSERT_EQ(run.store.count(), 1);
    EXPECT_EQ(run.stats.received, 1);
    ASSERT_EQ(archived.size(), 1u);

    const Identity id = quickIdentity();
    // Skips the network but still names `writer` as the peer it was heard from, which is what the
    // fresh list records.
    const auto hear = [&](const Bytes& raw) {
        MeshNodeTestAccess(server.node).archiveHeard(share(raw), writer.key());
    };
    // 700 s ahead of the wall clock: refused and counted.
    hear(signedRecord(id, 2, wallMs(world, 700)));
    EXPECT_EQ(run.stats.refused, 1);
    EXPECT_EQ(run.store.count(), 1);
    // Stored and noted fresh with the gossip peer; an older copy of the slot is then passed over.
    run.intake = TokenBucket(2, 2, world.time);
    run.fresh.clear();
    const Bytes newer = signedRecord(id, 3, wallMs(world));
    hear(newer);
    ASSERT_EQ(run.store.count(), 2);
    ASSERT_EQ(run.fresh.count(opened(newer).slot), 1u);
    EXPECT_EQ(*run.fresh.at(opened(newer).slot).from, writer.key());
    // Ten seconds older than the stored copy, so the slot keeps its record. Passing it over must
    // cost no token, or the count below would come out lower.
    hear(signedRecord(id, 3, wallMs(world, -10)));
    EXPECT_EQ(run.store.record(opened(newer).slot)->id, opened(newer).record.id);
    // The intake ran dry: dropped without a word.
    hear(signedRecord(id, 4, wallMs(world)));
    hear(signedRecord(id, 5, wallMs(world)));
    // Two tokens were set at an unmoving clock. Subject 3 took one and subject 4 the other, so
    // subject 5 found none: 1 + 2 = 3 records. Running dry does not count as a refusal.
    EXPECT_EQ(run.store.count(), 3);
    EXPECT_EQ(run.stats.refused, 1);

    // Refused by the writer quota: remembered, so that version is not taken again.
    run.intake = TokenBucket(100, 100, world.time);
    // `id` already has two records stored, for subjects 3 and 4, so a third slot is over the
    // quota. The intake is refilled first so that a dry bucket cannot be the cause.
    run.store.maxPerWriter = 1;
    const Bytes over = signedRecord(id, 6, wallMs(world));
    hear(over);
    EXPECT_EQ(run.refused.at(opened(over).slot), opened(over).record.time);
    EXPECT_EQ(run.stats.refused, 2);
    // The second hearing stops at the remembered version, so the refusal is counted once and not
    // for each repeat.
    hear(over);
    EXPECT_EQ(run.stats.refused, 2);
}

// Starting each round with another server spreads the work. The choice is made among servers not
// busy for digests, taken in sorted key order and indexed by the round number.
TEST(MeshArchiveServer, CatchUpRoundsBeginWithSuccessiveServersInKeyOrder) {
    SimWorld world;
    auto& server = world.add(NodeRole::peer, MemorySwitch::NAT::open, archiving(true));
    std::vector<Bytes> keys;
    for (int i = 0; i < 3; ++i) {
        auto& other = world.add(NodeRole::peer, MemorySwitch::NAT::open, archiving(true));
        world.link(other, server);
        keys.push_back(other.key());
    }
    std::sort(keys.begin(), keys.end());
    ArchiveRun& run = runOf(server);
    // The first server in key order is busy for digests: the candidates are the other two.
    run.busyFrom[keys[0]][Wire::toRaw(K::ledgerDigests)] = world.time + 3600;
    for (std::int64_t r = 0; r < 4; ++r) {
        // The state is reset by hand for each pass: a round still running, or one not yet due,
        // would keep a new one from beginning.
        run.sync.running = false;
        run.sync.rounds = r;
        run.sync.nextRound = world.time;
        MeshNodeTestAccess(server.node).syncTick(world.time);
        ASSERT_TRUE(run.sync.running);
        // With two candidates the rounds 0, 1, 2, 3 begin with `keys[1]`, `keys[2]`, `keys[1]`,
        // `keys[2]`.
        EXPECT_EQ(*run.sync.primary, keys[1 + r % 2]) << "round " << r;
    }
    // Before the round is due nothing begins.
    run.sync.running = false;
    run.sync.nextRound = world.time + 1;
    MeshNodeTestAccess(server.node).syncTick(world.time);
    EXPECT_FALSE(run.sync.running);
}

// Runs whole nodes without touching their state: offers, wants, acknowledgements, busy answers and
// catch-up must together bring every server to the same records.
TEST(MeshArchiveServer, ClientsAndServersSettleRecordsAndALateServerCatchesUp) {
    SimWorld world;
    // The first server queues one offer at a time and takes 2 records a second from a peer, so
    // offers meet busy answers.
    auto& narrow = world.add(NodeRole::peer, MemorySwitch::NAT::open, archiving(true, [](ArchiveBudgets& b) {
                                 // With room for a single offer, the second client's offer finds
                                 // the queue taken, and the slow intake keeps it taken for many
                                 // seconds.
                                 b.maxWaitingOffers = 1;
                                 b.intakePerLink = 2;
                             }));
    auto& s2 = world.add(NodeRole::peer, MemorySwitch::NAT::open, archiving(true));
    auto& s3 = world.add(NodeRole::peer, MemorySwitch::NAT::open, archiving(true));
    // Both clients make their first offers 10 s after linking, so the second meets the first still
    // queued (a wait drawn from 10 to 90 s could leave them far apart, and no offer would be refused).
    const auto together = [](ArchiveBudgets& b) { b.offerWait = {10, 10}; };
    auto& c1 = world.add(NodeRole::peer, MemorySwitch::NAT::open, archiving(false, together));
    auto& c2 = world.add(NodeRole::peer, MemorySwitch::NAT::open, archiving(false, together));
    auto& gossiper = world.add(NodeRole::peer, MemorySwitch::NAT::open);
    const std::vector<SimNode*> servers{&narrow, &s2, &s3};
    // Both clients use the same subjects. The writers differ, so their records do not replace one
    // another and all 60 are expected to stay.
    for (std::uint8_t s = 0; s < 30; ++s) {
        ASSERT_TRUE(c1.node->record(itemOf(s, 'a')));
        ASSERT_TRUE(c2.node->record(itemOf(s, 'b')));
    }
    for (std::size_t i = 0; i < servers.size(); ++i) {
        world.link(c1, *servers[i]);
        world.link(c2, *servers[i]);
        for (std::size_t j = i + 1; j < servers.size(); ++j)
            world.link(*servers[i], *servers[j]);
    }
    world.link(gossiper, s2);
    gossiper.node->publish(kept, {200, 'g'}, GossipItem::Scope::durable, std::nullopt);

    // A client is done when all 30 of its records count as delivered, which is a separate
    // condition from the servers holding them.
    const auto settled = [&] {
        return MeshNodeTestAccess(c1.node)
                       .archive()
                       ->status(world.wallBase + world.time, 3)
                       .outboxDelivered == 30 &&
               MeshNodeTestAccess(c2.node)
                       .archive()
                       ->status(world.wallBase + world.time, 3)
                       .outboxDelivered == 30;
    };
    // 30 records from each client and 1 from the gossiper.
    const auto holdAll = [&](SimNode& s) { return runOf(s).store.count() == 61; };
    // The loop ends as soon as everything is in place. If time runs out instead, the checks that
    // follow repeat the conditions and show which one was not met.
    while (world.time < 1000 + 400 && !(settled() && holdAll(narrow) && holdAll(s2) && holdAll(s3)))
        world.step();
    EXPECT_TRUE(settled());
    for (SimNode* s : servers)
        EXPECT_EQ(runOf(*s).store.count(), 61);
    EXPECT_GT(runOf(narrow).stats.busySent, 0);
    std::int64_t busyHeard = 0;
    // The gossiper was made without an archive policy, so it is left out of the sum.
    for (SimNode* n : {&s2, &s3, &c1, &c2})
        busyHeard += MeshNodeTestAccess(n->node).archive()->stats.busyReceived;
    EXPECT_GT(busyHeard, 0);
    // The gossiped record reached the server it is linked to by gossip.
    EXPECT_GE(runOf(s2).stats.received, 1);

    // A fourth server, linked to the servers only, finds everything by catch-up: walking their
    // digests, and being offered what their walks of its own tree find missing.
    auto& late = world.add(NodeRole::peer, MemorySwitch::NAT::open, archiving(true));
    // Linked only once the others have settled, so the records are old news and no client is there
    // to offer them.
    for (SimNode* s : servers)
        world.link(late, *s);
    const double added = world.time;
    while (world.time < added + 120 && !holdAll(late))
        world.step();
    EXPECT_EQ(runOf(late).store.count(), 61);
    // The count equals the number of records, so each was taken in once, although three servers
    // could supply it.
    EXPECT_EQ(runOf(late).stats.received, 61);
    // Offers alone could also have filled the store; this asks that at least some records came
    // from the late server's own walks.
    EXPECT_GT(runOf(late).sync.totalPulled, 0);
    // Equal roots compare the contents of the two stores, where equal counts would not notice a
    // differing record.
    EXPECT_EQ(runOf(late).store.root(), runOf(s2).store.root());
}
