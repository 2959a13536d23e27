// Records between an archive client and archive servers on the simulated network: offers, wants,
// records, acknowledgements, busy answers and fetches.
#include "ArchivePolicyHarness.hpp"
#include "MeshHarness.hpp"
#include "VoverAvu/Mesh/MeshNodeTestAccess.hpp"

#include "VoverAvu/Mesh/ArchiveRun.hpp"
#include "VoverAvu/Wire/ArchiveMessages.hpp"
#include "tests/Common/TempDir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using namespace mesh_test;

namespace {

// The subject byte is what sets these items apart: the tests rely on different subjects landing in
// different slots.
GossipItem exchangeItemOf(std::uint8_t subject) {
    GossipItem item;
    item.topic = kept;
    item.scope = GossipItem::Scope::durable;
    item.body = {subject, 'r'};
    return item;
}

// The returned function runs after this call has ended, so `server` is captured by value. Clients
// and servers alike get the policy; only the `archives` flag tells them apart.
std::function<void(MeshConfig&)> exchangeArchiving(bool server) {
    return [server](MeshConfig& c) {
        c.archive = testPolicy();
        c.archives = server;
    };
}

// Works the slot out from the signed bytes, so it also serves for records that no store holds. The
// policy must be able to open them, as the result is dereferenced at once. A broken signature does
// not prevent that: a forged record is passed in below.
ArchiveSlot slotOf(const Bytes& raw) {
    return testPolicy().open(share(raw))->slot;
}

// True while the client's session with that server notes at least one offered slot. A session that
// does not exist yet counts as not offered, so this can be polled from the moment of linking.
bool wasOffered(SimNode& client, const Bytes& server) {
    auto* run = MeshNodeTestAccess(client.node).archive();
    auto it = run->sessions.find(server);
    return it != run->sessions.end() && !it->second.offered.empty();
}

} // namespace

TEST(MeshRecordExchange, FirstOfferComesTenToNinetySecondsAfterLinking) {
    SimWorld world;
    auto& client = world.add(NodeRole::peer, MemorySwitch::NAT::open, exchangeArchiving(false));
    auto& server = world.add(NodeRole::peer, MemorySwitch::NAT::open, exchangeArchiving(true));
    // Recorded before linking, so the session has something to offer when its first turn comes.
    ASSERT_TRUE(client.node->record(exchangeItemOf(1)));
    world.link(client, server);
    ASSERT_TRUE(MeshNodeTestAccess(client.node).peer(server.key())->archives);
    const double linkedAt = world.time;
    double offeredAt = -1;
    // The limit lies ten seconds past the latest allowed offer, so a slightly late one is reported
    // with its time and not just as missing.
    while (world.time - linkedAt < 100 && offeredAt < 0) {
        world.step();
        if (wasOffered(client, server.key())) offeredAt = world.time;
    }
    ASSERT_GE(offeredAt, 0);
    // The offer is noticed only between steps, and `linkedAt` is read after `link` returns, hence
    // 0.2 s of slack at either end.
    EXPECT_GE(offeredAt - linkedAt, 10 - 0.2);
    EXPECT_LE(offeredAt - linkedAt, 90 + 0.2);
}

TEST(MeshRecordExchange, RecordSettlesAfterTwoAcknowledgementsOrAWeekAfterOne) {
    SimWorld world;
    auto& client = world.add(NodeRole::peer, MemorySwitch::NAT::open, exchangeArchiving(false));
    auto& s1 = world.add(NodeRole::peer, MemorySwitch::NAT::open, exchangeArchiving(true));
    auto& s2 = world.add(NodeRole::peer, MemorySwitch::NAT::open, exchangeArchiving(true));
    const Bytes first = *client.node->record(exchangeItemOf(1));
    const Bytes second = *client.node->record(exchangeItemOf(2));
    world.link(client, s1);
    world.link(client, s2);
    world.run(1);
    std::vector<ArchiveEvent> events;
    client.node->onArchive = [&](const ArchiveEvent& e) { events.push_back(e); };

    // Each server asks for what it lacks; the client sends, the server stores and acknowledges.
    MeshNodeTestAccess(s1.node).want({slotOf(first), slotOf(second)}, client.key(), world.time);
    MeshNodeTestAccess(s2.node).want({slotOf(first)}, client.key(), world.time);
    world.run(2);
    EXPECT_EQ(MeshNodeTestAccess(s1.node).archive()->store.count(), 2);
    EXPECT_EQ(MeshNodeTestAccess(s2.node).archive()->store.count(), 1);
    EXPECT_EQ(MeshNodeTestAccess(s1.node).archive()->stats.received, 2);
    // Three copies were stored, two at `s1` and one at `s2`, yet two events are expected: a
    // further copy of a delivered record raises no event of its own.
    ASSERT_EQ(events.size(), 2u);
    for (const auto& e : events)
        EXPECT_TRUE(std::holds_alternative<ArchiveEvent::Delivered>(e.value));

    auto status = client.node->archiveStatus();
    EXPECT_EQ(status.archivePeers, 2);
    EXPECT_EQ(status.outboxDelivered, 1); // two copies of the first; one of the second
    EXPECT_EQ(status.outboxPending, 1);
    // A repeated acknowledgement raises nothing.
    const auto id = MeshNodeTestAccess(s1.node).archive()->store.record(slotOf(first))->id;
    MeshNodeTestAccess(client.node).receiveAck({id}, s1.key());
    EXPECT_EQ(events.size(), 2u);

    // 604,800 seconds are seven days. Only the wall clock jumps; `world.time` stays where it was,
    // so the links do not live through a week of silence. The second record, with its single
    // acknowledgement, now counts as delivered.
    world.wallBase += 604'800;
    world.run(0.5);
    EXPECT_EQ(client.node->archiveStatus().outboxDelivered, 2);
}

// A client that sends one record packet a second, with two records, linked to two servers.
struct SlowClient : SimWorld {
    // Members are initialised in the order they are declared, after the `SimWorld` base, so `add`
    // can be used here and all three nodes exist before the constructor body records and links.
    SimNode& client = add(NodeRole::peer, MemorySwitch::NAT::open, [](MeshConfig& c) {
        c.archive = testPolicy();
        c.archive->budgets.clientPacketsPerSecond = 1;
    });
    SimNode& s1 = add(NodeRole::peer, MemorySwitch::NAT::open, exchangeArchiving(true));
    SimNode& s2 = add(NodeRole::peer, MemorySwitch::NAT::open, exchangeArchiving(true));
    std::vector<Bytes> raws;
    ArchiveRun* archive = nullptr;

    SlowClient() {
        for (std::uint8_t s = 1; s <= 2; ++s)
            raws.push_back(*client.node->record(exchangeItemOf(s)));
        link(client, s1);
        link(client, s2);
        run(0.2);
        // Borrowed from the client node, which owns the run; use it only while that node lives.
        archive = MeshNodeTestAccess(client.node).archive();
    }
};

TEST(MeshRecordExchange, BusyPausesOffersUntilItEnds) {
    SlowClient world;
    auto &client = world.client, &s1 = world.s1, &s2 = world.s2;
    auto* run = world.archive;
    ASSERT_EQ(run->sessions.size(), 2u);

    // A busy answer to our offers: nothing goes to that server before it ends, whatever was due.
    MeshNodeTestAccess(client.node)
        .receiveLedger(Wire::LinkKind::ledgerBusy, ArchiveWire::busy(Wire::LinkKind::ledgerOffer, 30),
                       s1.key());
    // Thirty seconds were named, and the pause may last from 30 to 45: the client may stretch the
    // time by up to half. The next offer must not come before the pause ends.
    const double busyUntil = run->sessions.at(s1.key()).busyUntil;
    const double nextOffer = run->sessions.at(s1.key()).nextOffer;
    EXPECT_GE(nextOffer, busyUntil);
    EXPECT_GE(busyUntil - world.time, 30 - 0.01);
    EXPECT_LE(busyUntil - world.time, 45 + 0.01);
    EXPECT_EQ(client.node->archiveStatus().busyReceived, 0); // the snapshot has not run yet
    // Stops 0.1 s short, since one more step could cross the due time and make a rightful offer
    // look early. The run of 0.2 s afterwards crosses it.
    while (world.time < nextOffer - 0.1) {
        world.step();
        ASSERT_FALSE(wasOffered(client, s1.key()));
    }
    world.run(0.2);
    EXPECT_TRUE(wasOffered(client, s1.key()));
    EXPECT_EQ(run->stats.busyReceived, 1);

    // A huge busy time is held to an hour, not the 18 hours it names.
    MeshNodeTestAccess(client.node)
        .receiveLedger(Wire::LinkKind::ledgerBusy, ArchiveWire::busy(Wire::LinkKind::ledgerWant, 65'000),
                       s2.key());
    // The cap of 3,600 s with the stretch of one half allows at most 5,400 s. A busy answer to a
    // want is looked up in `busyFrom`, while the one to an offer above showed in the session's
    // `busyUntil`.
    EXPECT_LE(run->busyFrom.at(s2.key()).at(20) - world.time, 3600 * 1.5 + 0.01);
}

TEST(MeshRecordExchange, RecordPacketsGoRoundTheServers) {
    SlowClient world;
    auto &client = world.client, &s1 = world.s1, &s2 = world.s2;
    auto* run = world.archive;
    const auto& raws = world.raws;

    // Both servers want one record each (long before the first offer is due); with one packet a
    // second they are served in turn, the lower key first.
    MeshNodeTestAccess(s1.node).want({slotOf(raws[0])}, client.key(), world.time);
    MeshNodeTestAccess(s2.node).want({slotOf(raws[1])}, client.key(), world.time);
    // Empties the bucket as of now, before the world moves on. At one packet a second the first
    // record can leave only after a full second, so a run of 1.1 s has room for one packet and the
    // second run for the other.
    run->sendBucket.tokens = 0;
    run->sendBucket.at = world.time;
    world.run(1.1);
    // The test does not fix which server has the lower key, so the two are sorted before anything
    // is said about turns.
    SimNode& lower = s1.key() < s2.key() ? s1 : s2;
    SimNode& higher = s1.key() < s2.key() ? s2 : s1;
    EXPECT_EQ(MeshNodeTestAccess(lower.node).archive()->store.count(), 1);
    EXPECT_EQ(MeshNodeTestAccess(higher.node).archive()->store.count(), 0);
    world.run(1.1);
    EXPECT_EQ(MeshNodeTestAccess(s1.node).archive()->store.count(), 1);
    EXPECT_EQ(MeshNodeTestAccess(s2.node).archive()->store.count(), 1);
}

TEST(MeshRecordExchange, ReceivedRecordsAreTakenInOrderAndABanStopsTheMessage) {
    SimWorld world;
    auto& client = world.add(NodeRole::peer, MemorySwitch::NAT::open, exchangeArchiving(false));
    auto& server = world.add(NodeRole::peer, MemorySwitch::NAT::open, exchangeArchiving(true));
    world.link(client, server);
    const Identity& id = client.node->identity();
    // Signs in the client's name without recording anything at the client. The test can so hand
    // the server any mix of records, in any order and with any time, by calling `receiveRecords`
    // itself.
    const auto sealed = [&](std::uint8_t subject, std::uint64_t ms) {
        return share(*MeshNode::sign(exchangeItemOf(subject), id, ms));
    };
    const std::uint64_t nowMs = server.node->wallMs();
    auto good = sealed(1, nowMs);
    auto ahead = sealed(2, nowMs + 700'000);
    auto unasked = sealed(3, nowMs);
    Bytes forgedBytes = *sealed(4, nowMs);
    // Flipping one bit of the last byte breaks the signature but leaves the body alone, so the
    // record can still be opened and its slot asked for.
    forgedBytes.back() ^= 1;
    auto forged = share(forgedBytes);
    auto last = sealed(5, nowMs);
    auto* run = MeshNodeTestAccess(server.node).archive();
    const double now = world.time;

    // Unasked: dropped silently; too far ahead: refused, want cleared, no penalty.
    MeshNodeTestAccess(server.node).want({slotOf(*good), slotOf(*ahead)}, client.key(), now);
    // The two records that are not taken come first, which shows that neither keeps the good one
    // behind them from being stored.
    MeshNodeTestAccess(server.node).receiveRecords({unasked, ahead, good}, client.key(), now);
    EXPECT_EQ(run->store.count(), 1);
    EXPECT_EQ(run->stats.refused, 1);
    EXPECT_EQ(run->stats.received, 1);
    // The whole entry is gone, so the want for the refused record was cleared along with that for
    // the stored one. Otherwise the server would go on waiting for a record it has already turned
    // down.
    EXPECT_FALSE(run->awaiting.count(client.key()));
    EXPECT_FALSE(MeshNodeTestAccess(server.node).scores().count(client.key()));

    // Three wanted records, the second forged, from a peer already at 60 points: the ban drops it
    // at the second, the third is never looked at and nothing is acknowledged.
    auto again = sealed(1, nowMs + 1);
    MeshNodeTestAccess(server.node).want({slotOf(*again), slotOf(*forged), slotOf(*last)}, client.key(), now);
    // A forged record costs 50 points, as the next test measures, so a peer at 60 ends at 110 and
    // is dropped. From zero, one forgery would leave it at 50.
    MeshNodeTestAccess(server.node).scores()[client.key()] = {60, now};
    MeshNodeTestAccess(server.node).receiveRecords({again, forged, last}, client.key(), now);
    EXPECT_FALSE(MeshNodeTestAccess(server.node).peer(client.key()));
    // Taken before the forged one was reached, and kept although the sender was banned within the
    // same message.
    EXPECT_EQ(run->store.record(slotOf(*again))->time, nowMs + 1);
    EXPECT_FALSE(run->store.record(slotOf(*last)));
    // The want for the third record is still open, which shows the loop ended before it. A record
    // that had been looked at and refused would have had its want cleared.
    EXPECT_TRUE(run->awaiting.at(client.key()).count(slotOf(*last)));
    // Gives an acknowledgement time to arrive; without this run the empty list below would prove
    // nothing.
    world.run(1);
    EXPECT_TRUE(MeshNodeTestAccess(client.node).archive()->store.deliveries().empty());
}

// A wanted record skips its signature check only when it is the very record held in its slot: one
// that merely shares the held record's id and size (a forged copy, whose id is made to collide
// here) is checked and refused.
TEST(MeshRecordExchange, OnlyAByteIdenticalCopySkipsTheSignatureCheck) {
    SimWorld world;
    auto& client = world.add(NodeRole::peer, MemorySwitch::NAT::open, exchangeArchiving(false));
    auto& server = world.add(NodeRole::peer, MemorySwitch::NAT::open, exchangeArchiving(true));
    world.link(client, server);
    const Bytes real = *MeshNode::sign(exchangeItemOf(1), client.node->identity(), server.node->wallMs());
    Bytes forged = real;
    forged.back() ^= 1;
    auto* run = MeshNodeTestAccess(server.node).archive();
    auto held = testPolicy().open(share(real));
    // The held record now carries the forged copy's id, and both have the same length because only
    // one bit differs. A comparison by id and size would take them for the same record; only
    // comparing the bytes tells them apart.
    held->record.id = GossipStore::id(forged);
    // Inserted straight into the store, past the receiving code, which leaves the `stats` and
    // scores at their start for the checks below.
    ASSERT_EQ(run->store.insert(held->record, held->slot).kind, ArchiveStore::Outcome::Kind::stored);

    // Must be on before the first message: the last check counts acknowledgements over both halves
    // of the test.
    server.tap->recording = true;
    const double now = world.time;
    MeshNodeTestAccess(server.node).want({held->slot}, client.key(), now);
    MeshNodeTestAccess(server.node).receiveRecords({share(forged)}, client.key(), now);
    EXPECT_EQ(run->stats.refused, 1);
    EXPECT_NEAR(MeshNodeTestAccess(server.node).scores().at(client.key()).points, 50, 1e-9);
    EXPECT_TRUE(server.tap->sent(Wire::LinkKind::ledgerAck, client.transport->endpoint()).empty());
    // The refused copy must not have replaced the stored bytes.
    EXPECT_EQ(*run->store.record(held->slot)->raw, real);

    // The held record itself passes without a check and is acknowledged to the client.
    MeshNodeTestAccess(server.node).want({held->slot}, client.key(), now);
    // The want has to be repeated, since records nobody asked for are dropped before this check
    // matters. `refused` staying at 1 shows that the copy passed.
    MeshNodeTestAccess(server.node).receiveRecords({run->store.record(held->slot)->raw}, client.key(), now);
    EXPECT_EQ(run->stats.refused, 1);
    EXPECT_EQ(server.tap->sent(Wire::LinkKind::ledgerAck, client.transport->endpoint()).size(), 1u);
}

TEST(MeshRecordExchange, FetchRoundsSpreadOverServersAndGiveUpAfterThreeTries) {
    SimWorld world;
    auto& asker = world.add(NodeRole::peer, MemorySwitch::NAT::open, [](MeshConfig& c) {
        c.archive = testPolicy();
        // Raised so that the client's own packet budget does not hold back the 150 slots, which
        // must all have been asked for after a single step.
        c.archive->budgets.clientPacketsPerSecond = 100;
    });
    auto& s1 = world.add(NodeRole::peer, MemorySwitch::NAT::open, exchangeArchiving(true));
    auto& s2 = world.add(NodeRole::peer, MemorySwitch::NAT::open, exchangeArchiving(true));
    world.link(asker, s1);
    world.link(asker, s2);
    std::vector<Bytes> slots;
    for (std::uint64_t i = 0; i < 150; ++i)
        slots.push_back(ArchiveSlot{i + 1, 0}.data());
    asker.node->fetch(slots);
    world.step();
    auto* run = MeshNodeTestAccess(asker.node).archive();
    ASSERT_EQ(run->fetches.size(), 150u);
    // Servers take their turns in key order, so the expected ones are found by sorting the keys.
    Bytes low = std::min(s1.key(), s2.key());
    Bytes high = std::max(s1.key(), s2.key());
    // Takes the index from zero, while the slots are numbered from one: `askedOf(0)` looks up slot
    // 1. `asked` must already be set, as it is dereferenced.
    const auto askedOf = [&](std::uint64_t i) { return *run->fetches.at(ArchiveSlot{i + 1, 0}).asked; };
    EXPECT_EQ(askedOf(0), low);
    // Low, high, low for indexes 0, 70 and 140 means the slots go out in at least three groups,
    // which alternate between the servers.
    EXPECT_EQ(askedOf(70), high);
    EXPECT_EQ(askedOf(140), low);
    world.run(10.2);
    EXPECT_EQ(askedOf(0), high); // the retry moves on
    EXPECT_EQ(run->fetches.at(ArchiveSlot{1, 0}).tries, 2);
    // Neither server has these slots, so no record ends a fetch early. About 35 seconds have now
    // gone by since the first try, enough for the third try and its wait, and the entries must be
    // gone.
    world.run(25);
    EXPECT_TRUE(run->fetches.empty());
}

TEST(MeshRecordExchange, OffersPutNeverOfferedAndOldestFirstAndHonourTheirWindows) {
    SimWorld world;
    auto& client = world.add(NodeRole::peer, MemorySwitch::NAT::open, exchangeArchiving(false));
    auto& server = world.add(NodeRole::peer, MemorySwitch::NAT::open, exchangeArchiving(true));
    std::vector<Bytes> raws;
    // The clock moves 10 ms after each record, so no two share a time and the order from oldest to
    // newest is fixed.
    for (std::uint8_t s = 1; s <= 45; ++s, world.time += 0.01)
        raws.push_back(*client.node->record(exchangeItemOf(s)));
    world.link(client, server);
    auto* run = MeshNodeTestAccess(client.node).archive();
    auto& session = run->sessions.at(server.key());
    // Two clocks are in play: the store's `noteOffered` takes wall time, while the session's
    // `offered` map holds `world.time`. Mixing them up would shift the windows by `wallBase`.
    const double wall = world.wallBase + world.time;
    const double now = world.time;

    // The oldest first, 40 at most; offerSize 0 still offers one.
    auto slots = MeshNodeTestAccess(client.node).offerable(server.key(), now, wall);
    ASSERT_EQ(slots.size(), 40u);
    EXPECT_EQ(slots.front(), slotOf(raws[0]));
    EXPECT_EQ(slots.back(), slotOf(raws[39]));
    run->budgets.offerSize = 0;
    EXPECT_EQ(MeshNodeTestAccess(client.node).offerable(server.key(), now, wall).size(), 1u);
    // Above the cap of 40, so from here on the cap sets the length of the list.
    run->budgets.offerSize = 100;

    // Offered before goes after never offered; offered 119 s ago is left out, 120 s ago is in.
    run->store.noteOffered(slotOf(raws[0]), wall - 500);
    // Offers to this server rest for 120 s, and the two entries sit on either side of that edge.
    session.offered[slotOf(raws[1])] = now - 119;
    session.offered[slotOf(raws[2])] = now - 120;
    // Of 45 records, `raws[1]` is resting and `raws[0]` goes to the back. The other 43, `raws[2]`
    // to `raws[44]`, come first, so the list ends at `raws[41]`. `raws[2]` keeps its early place
    // because only the session, not the store, notes it as offered.
    slots = MeshNodeTestAccess(client.node).offerable(server.key(), now, wall);
    EXPECT_EQ(std::count(slots.begin(), slots.end(), slotOf(raws[1])), 0);
    EXPECT_EQ(std::count(slots.begin(), slots.end(), slotOf(raws[2])), 1);
    EXPECT_EQ(std::count(slots.begin(), slots.end(), slotOf(raws[0])), 0); // beyond the first 40 now

    // Taken by this server: never offered to it again, also through the server's own list.
    MeshNodeTestAccess(client.node)
        .receiveHeldOffer({{slotOf(raws[2]), run->store.record(slotOf(raws[2]))->time}}, server.key());
    slots = MeshNodeTestAccess(client.node).offerable(server.key(), now, wall);
    EXPECT_EQ(std::count(slots.begin(), slots.end(), slotOf(raws[2])), 0);
    // The server's list counts like an acknowledgement, so the set of acknowledgements is marked
    // as changed.
    EXPECT_TRUE(run->acksDirty);
}

TEST(MeshRecordExchange, AnIdleSessionWakesForANewRecord) {
    SimWorld world;
    auto& client = world.add(NodeRole::peer, MemorySwitch::NAT::open, exchangeArchiving(false));
    auto& server = world.add(NodeRole::peer, MemorySwitch::NAT::open, exchangeArchiving(true));
    world.link(client, server);
    world.run(95); // the first look finds nothing to offer
    auto* run = MeshNodeTestAccess(client.node).archive();
    ASSERT_EQ(run->sessions.count(server.key()), 1u);
    // Infinity stands for no offer planned. Time alone will not end this state; a new record has
    // to set a finite time.
    EXPECT_TRUE(std::isinf(run->sessions.at(server.key()).nextOffer));
    ASSERT_TRUE(client.node->record(exchangeItemOf(1)));
    // Lets the client's queue finish the work that `record` left there, so the new offer time can
    // be read without moving the clock.
    client.queue->drain();
    const double next = run->sessions.at(server.key()).nextOffer;
    EXPECT_GE(next - world.time, 10 - 0.01);
    EXPECT_LE(next - world.time, 90 + 0.01);
    // One second more than the longest wait, so the offer must have gone out whatever delay was
    // drawn.
    world.run(91);
    EXPECT_TRUE(wasOffered(client, server.key()));
}

TEST(MeshRecordExchange, BusySecondsAreWholeAndBounded) {
    SimWorld world;
    auto& client = world.add(NodeRole::peer, MemorySwitch::NAT::open, exchangeArchiving(false));
    auto& server = world.add(NodeRole::peer, MemorySwitch::NAT::open, exchangeArchiving(true));
    world.link(client, server);
    const struct {
        double asked;
        double sent;
    } cases[] = {{0.2, 1}, {1.5, 2}, {7200, 3600}, {std::nan(""), 60}, {-5, 1}};
    for (const auto& c : cases) {
        MeshNodeTestAccess(server.node).sendBusy(Wire::LinkKind::ledgerWant, c.asked, client.key());
        world.step();
        // Each answer must replace the one before, even with a shorter time: after the hour of the
        // third case, the fourth allows at most 90 s. Keeping the longer of the two would fail
        // there.
        const double until = MeshNodeTestAccess(client.node).archive()->busyFrom.at(server.key()).at(20);
        const double left = until - world.time;
        // The step has used up a little of the time, hence 0.1 s of slack below. Above, the
        // stretch of one half applies: two seconds may become three.
        EXPECT_GE(left, c.sent - 0.1) << c.asked;
        EXPECT_LE(left, c.sent * 1.5) << c.asked;
    }
    EXPECT_EQ(MeshNodeTestAccess(server.node).archive()->stats.busySent, 5);
    EXPECT_EQ(MeshNodeTestAccess(client.node).archive()->stats.busyReceived, 5);
}

TEST(MeshRecordExchange, ClientRestartKeepsItsAcknowledgements) {
    SimWorld world;
    rovantest::TempDir dir("archive-acks-");
    // Shared by both clients, so the second is the same peer as the first and can take up its
    // records as its own.
    const Identity id = quickIdentity();
    const auto makeClient = [&]() -> SimNode& {
        return world.add(
            NodeRole::peer, MemorySwitch::NAT::open,
            [&](MeshConfig& config) {
                config.archive = testPolicy();
                // Only the client gets a directory; everything the second one knows about its
                // records must come from here.
                config.archiveDirectory = dir.path;
            },
            id);
    };
    auto& s1 = world.add(NodeRole::peer, MemorySwitch::NAT::open, exchangeArchiving(true));
    auto& s2 = world.add(NodeRole::peer, MemorySwitch::NAT::open, exchangeArchiving(true));
    {
        auto& client = makeClient();
        const Bytes first = *client.node->record(exchangeItemOf(1));
        const Bytes second = *client.node->record(exchangeItemOf(2));
        world.link(client, s1);
        world.link(client, s2);
        MeshNodeTestAccess(s1.node).want({slotOf(first), slotOf(second)}, client.key(), world.time);
        MeshNodeTestAccess(s2.node).want({slotOf(first)}, client.key(), world.time);
        world.run(2);
        EXPECT_EQ(client.node->archiveStatus().outboxDelivered, 1);
        // The first client must have stopped before the second opens the same directory.
        client.node->stop();
        world.silence(client);
    }
    auto& again = makeClient();
    // The test links the new client to nobody, so the counts below come from what was saved and
    // not from servers acknowledging again.
    world.run(0.5);
    const auto status = again.node->archiveStatus();
    EXPECT_EQ(status.stored, 2);
    EXPECT_EQ(status.outboxDelivered, 1);
    EXPECT_EQ(status.outboxPending, 1);
    const auto& deliveries = MeshNodeTestAccess(again.node).archive()->store.deliveries();
    std::size_t takers = 0;
    for (const auto& [slot, d] : deliveries)
        takers += d.takenBy.size();
    // Two takers for the first record and one for the second. The names of the takers must
    // survive, not just the state of each record, or a server could be counted twice after a
    // restart.
    EXPECT_EQ(takers, 3u);
    // `dir` was declared after `world` and is destroyed before it, so the client is stopped while
    // its directory is still there.
    again.node->stop();
}
