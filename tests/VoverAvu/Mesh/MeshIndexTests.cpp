// The node's indexes of its table (linked peers, archive links, relayed paths, upkeep due) against
// a plain walk of the table, and the cap on the greetings one tick of upkeep signs.
#include "MeshHarness.hpp"
#include "VoverAvu/Mesh/MeshNodeTestAccess.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <tuple>

using namespace mesh_test;

namespace {

Bytes randomKey(SplitMix64& mix) {
    Bytes key(32);
    for (auto& b : key)
        b = static_cast<std::uint8_t>(mix.nextBelow(256));
    return key;
}

// A record as a busy relay might hold it, every field the indexes read drawn at random.
PeerRecord randomRecord(SplitMix64& mix, double now, std::uint32_t n, const std::vector<Bytes>& relays) {
    PeerRecord p;
    p.key = randomKey(mix);
    const NodeRole roles[] = {NodeRole::peer, NodeRole::peer, NodeRole::relay, NodeRole::observer};
    if (mix.nextBelow(5) != 0) p.setCard(NodeCard{roles[mix.nextBelow(4)], "t", "t", 0, {}});
    p.linked = mix.nextBelow(10) < 4;
    p.archives = mix.nextBelow(4) == 0;
    p.relays = mix.nextBelow(3) == 0;
    p.lan = mix.nextBelow(4) == 0;
    p.channel = static_cast<std::uint8_t>(mix.nextBelow(3));
    p.position = static_cast<float>(mix.nextBelow(1000));
    p.wanted = mix.nextBelow(2) == 0;
    p.attempts = static_cast<std::int64_t>(mix.nextBelow(6));
    p.firstSeen = now - static_cast<double>(mix.nextBelow(700));
    p.lastHeard = now - static_cast<double>(mix.nextBelow(40));
    p.lastSent = now - static_cast<double>(mix.nextBelow(12));
    p.lastRepair = now - static_cast<double>(mix.nextBelow(10));
    p.lastUpgradeTry = now - static_cast<double>(mix.nextBelow(100));
    p.nextTry = now + static_cast<double>(mix.nextBelow(4)) - 1;
    p.linkedAt = p.linked ? now - 50 : 0;
    if (mix.nextBelow(5) != 0) {
        p.endpoint = Endpoint::fromV4(0x2F000000u + n, 6881);
        p.proven = {*p.endpoint};
    }
    if (!relays.empty() && mix.nextBelow(4) == 0) p.relay = relays[mix.nextBelow(relays.size())];
    if (p.linked) p.secret = LinkSecret{};
    // Told of by one of three peers, or found some other way.
    if (const auto teller = mix.nextBelow(4); teller != 0)
        p.aside().learnedFrom = Bytes(32, static_cast<std::uint8_t>(teller));
    // What only the snapshot shows; some of the links it told of grow too old to show as time runs.
    if (mix.nextBelow(2) == 0) {
        p.aside().presence = Bytes(8, static_cast<std::uint8_t>(n));
        p.presenceAt = now - static_cast<double>(mix.nextBelow(30));
    }
    p.aside().source = mix.nextBelow(2) == 0 ? "pex" : "seed";
    if (mix.nextBelow(2) == 0) p.aside().rtt = static_cast<double>(mix.nextBelow(300)) / 1000;
    if (mix.nextBelow(2) == 0) p.aside().offset = static_cast<double>(mix.nextBelow(9)) - 4;
    for (auto r = mix.nextBelow(3); r > 0; --r)
        p.aside().reaches[randomKey(mix)] = now - static_cast<double>(mix.nextBelow(160));
    return p;
}

std::set<Bytes> keysOf(const std::vector<PeerEntry>& entries) {
    std::set<Bytes> keys;
    for (const auto& e : entries)
        keys.insert(e.key);
    return keys;
}

// Every answer the indexes give, against the same answer from a walk of the whole table.
void expectIndexesMatchTheTable(SimWorld& world, SimNode& n) {
    MeshNodeTestAccess access(n.node);
    const double now = world.time;
    const auto& peers = access.peers();
    std::int64_t linked = 0, direct = 0, anchors = 0;
    std::set<Bytes> archives, shown, exchangeable;
    std::set<Endpoint> flooded;
    std::int64_t unlinked = 0;
    std::map<Bytes, std::int64_t> learnedBy;
    std::set<Bytes> relayed, choosable;
    for (const auto& [key, p] : peers) {
        if (p.relay) relayed.insert(key);
        // Those a server's choice may change: never fewer (a record left out keeps a stale wish).
        if (!p.linked && (!p.wanted || (p.linkedAt == 0 && p.proven.empty()))) choosable.insert(key);
        EXPECT_EQ(p.role(), p.aside().card ? p.aside().card->role : NodeRole::peer);
        if (!p.linked) {
            ++unlinked;
            if (p.aside().learnedFrom) ++learnedBy[*p.aside().learnedFrom];
        }
        if (p.linked) {
            ++linked;
            direct += p.relay ? 0 : 1;
            anchors += p.isAnchor() ? 1 : 0;
            if (p.archives) archives.insert(key);
            if (!p.relay && p.endpoint) flooded.insert(*p.endpoint);
            if (p.isDirect() && p.role() != NodeRole::observer) exchangeable.insert(key);
        }
        if (p.aside().card && (p.linked || now - p.lastHeard < 60)) shown.insert(key);
        // Whatever is due now is looked at by the next upkeep.
        if (access.upkeepDue(p, now, n.transport->reach())) {
            EXPECT_LE(p.places.due, now) << "a record whose upkeep is due is not scheduled";
        }
    }
    const auto& learned = access.learnedNow();
    EXPECT_EQ(learned.total, unlinked);
    const std::map<Bytes, std::int64_t> counted(learned.by.begin(), learned.by.end());
    EXPECT_EQ(counted, learnedBy);
    std::set<Bytes> indexed;
    for (const PeerRecord* p : access.relayedIndex())
        indexed.insert(p->key);
    EXPECT_EQ(indexed, relayed);
    indexed.clear();
    for (const PeerRecord* p : access.choosableIndex())
        indexed.insert(p->key);
    EXPECT_TRUE(std::includes(indexed.begin(), indexed.end(), choosable.begin(), choosable.end()));
    EXPECT_EQ(access.linkedCount(), linked);
    const auto listed = access.linkedArchives();
    EXPECT_EQ(std::set<Bytes>(listed.begin(), listed.end()), archives);
    EXPECT_EQ(listed.size(), archives.size());
    const NetHealth health = access.health();
    EXPECT_EQ(health.directLinks, direct);
    EXPECT_EQ(health.relayedLinks, linked - direct);
    EXPECT_EQ(health.anchors, anchors);

    access.publishSnapshot(now);
    const MeshSnapshot snapshot = n.node->snapshot();
    std::set<Bytes> rows;
    for (const auto& row : snapshot.peers) {
        EXPECT_TRUE(rows.insert(row.key).second);
        const PeerRecord& p = peers.at(row.key);
        EXPECT_EQ(row.linked, p.linked);
        EXPECT_EQ(row.relay, p.relay);
        EXPECT_EQ(row.card, p.aside().card);
        EXPECT_EQ(row.lastHeardAge(snapshot.at), now - p.lastHeard);
        EXPECT_EQ(row.linkedFor(snapshot.at), p.linked ? now - p.linkedAt : 0);
        EXPECT_EQ(row.presence, p.aside().presence);
        EXPECT_EQ(row.presenceAge(snapshot.at),
                  p.aside().presence ? now - p.presenceAt : std::numeric_limits<double>::infinity());
        EXPECT_EQ(row.source, p.aside().source);
        EXPECT_EQ(row.rtt, p.aside().rtt);
        EXPECT_EQ(row.clockOffset, p.aside().offset);
        EXPECT_EQ(row.endpoint, p.endpoint);
        EXPECT_EQ(std::tie(row.channel, row.position, row.relays, row.archives, row.onLAN),
                  std::tie(p.channel, p.position, p.relays, p.archives, p.lan));
        std::vector<Bytes> reaches;
        for (const auto& [reached, at] : p.aside().reaches)
            if (now - at < 150) reaches.push_back(reached);
        EXPECT_EQ(row.reaches, reaches);
    }
    EXPECT_EQ(rows, shown);

    // A stranger on no channel: every direct link is a candidate, in no particular order.
    PeerRecord stranger;
    stranger.key = Bytes(32, 0xEE);
    EXPECT_EQ(keysOf(access.entriesFor(stranger, peers.size())), exchangeable);

    // An item published now goes to every linked peer, straight to those with a path of their own.
    n.tap->frames.clear();
    n.tap->recording = true;
    n.node->publish(7, toBytes("index"), GossipItem::Scope::everywhere, std::nullopt);
    n.queue->drain();
    n.tap->recording = false;
    std::set<Endpoint> gossiped;
    for (const auto& [to, frame] : n.tap->frames)
        if (frame.kind == Wire::LinkKind::gossip) gossiped.insert(to);
    EXPECT_EQ(gossiped, flooded);
}

} // namespace

TEST(MeshIndexes, AnswersEqualAWalkOfTheTable) {
    for (std::uint64_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        SimWorld world;
        auto& n =
            world.add(NodeRole::relay, MemorySwitch::NAT::open, [](MeshConfig& c) { c.maxLinks = 120; });
        SplitMix64 mix(seed);
        MeshNodeTestAccess access(n.node);
        std::vector<Bytes> relays;
        for (std::uint32_t i = 0; i < 400; ++i) {
            PeerRecord p = randomRecord(mix, world.time, i, relays);
            if (p.linked && p.relays && relays.size() < 8) relays.push_back(p.key);
            access.storePeer(std::move(p));
        }
        expectIndexesMatchTheTable(world, n);
        // The node's own paths change the table: records stored over, links dropped (and the paths
        // through them lost), records learned from a linked peer's list or told of again, presence
        // frames, upkeep, choices, forgetting, and forgotten keys stored afresh (often where the
        // forgotten record was).
        std::vector<Bytes> keys;
        for (const auto& [key, p] : access.peers())
            keys.push_back(key);
        std::sort(keys.begin(), keys.end());
        std::uint32_t presences = 1;
        for (int round = 0; round < 6; ++round) {
            for (int k = 0; k < 40; ++k) {
                const Bytes& key = keys[mix.nextBelow(keys.size())];
                if (!access.peer(key)) {
                    PeerRecord fresh =
                        randomRecord(mix, world.time, static_cast<std::uint32_t>(2000 + k), relays);
                    fresh.key = key;
                    access.storePeer(std::move(fresh));
                    continue;
                }
                const auto step = mix.nextBelow(7);
                if (step == 0 && access.peer(key)->linked) {
                    // Two strangers, and a known key on a new channel, place and relay offer.
                    std::vector<PeerEntry> told;
                    for (std::uint32_t e = 0; e < 3; ++e) {
                        told.emplace_back().key = e < 2 ? randomKey(mix) : keys[mix.nextBelow(keys.size())];
                        told.back().endpoints = {Endpoint::fromV4(0x30000000u + e, 6881)};
                        told.back().channel = static_cast<std::uint8_t>(mix.nextBelow(3));
                        told.back().position = static_cast<float>(mix.nextBelow(1000));
                        told.back().relays = mix.nextBelow(2) == 0;
                    }
                    access.receivePeers(PeerEntry::encode(told, 1136).data, key);
                } else if (step == 5) {
                    const Bytes body(6, static_cast<std::uint8_t>(k));
                    access.receivePresence(Presence::encode(static_cast<std::uint8_t>(mix.nextBelow(3)),
                                                            static_cast<float>(mix.nextBelow(1000)), body),
                                           presences++, key);
                } else if (step == 6) {
                    access.publishSnapshot(world.time); // between the writes: both sets of rows see them
                } else if (step < 3) {
                    access.unlink(key, mix.nextBelow(2) == 0);
                } else {
                    PeerRecord p = *access.peer(key);
                    PeerRecord fresh =
                        randomRecord(mix, world.time, static_cast<std::uint32_t>(1000 + k), relays);
                    fresh.key = p.key;
                    // Some unlinked ones are long unheard of: the upkeep forgets them.
                    if (!fresh.linked && mix.nextBelow(3) == 0)
                        fresh.lastHeard = fresh.firstSeen = world.time - 700;
                    access.storePeer(std::move(fresh));
                }
            }
            world.run(static_cast<double>(mix.nextBelow(40)) * 0.5 + 0.05);
            expectIndexesMatchTheTable(world, n);
        }
    }
}

// A snapshot writes only the rows of records marked as written, and debug builds hold every
// snapshot to a walk of the table: a field written without a mark is seen there.
TEST(MeshIndexes, ARowLeftBehindByAnUnmarkedWriteIsSeen) {
    SimWorld world;
    auto& n = world.add(NodeRole::relay, MemorySwitch::NAT::open);
    MeshNodeTestAccess access(n.node);
    SplitMix64 mix(9);
    std::vector<Bytes> keys;
    for (std::uint32_t i = 0; i < 20; ++i) {
        PeerRecord p = randomRecord(mix, world.time, i, {});
        p.setCard(NodeCard{});
        p.linked = true;
        keys.push_back(p.key);
        access.storePeer(std::move(p));
    }
    for (int i = 0; i < 2; ++i)
        access.publishSnapshot(world.time);
    ASSERT_TRUE(access.rowsAgreeWithTable(world.time));
    // Written by hand, behind the record's back.
    auto& live = const_cast<PeerRecord&>(*access.peer(keys[3]));
    live.position += 1;
    EXPECT_FALSE(access.rowsAgreeWithTable(world.time));
    live.touch();
    for (int i = 0; i < 2; ++i) {
        access.publishSnapshot(world.time);
        EXPECT_TRUE(access.rowsAgreeWithTable(world.time));
    }
}

// A flood walks the linked index while it sends, and a send may change it (here the transport
// drops a link already reached and one not yet, and unlinks another): every peer still linked gets
// the item once, and none twice.
TEST(MeshIndexes, AFloodWhoseSendsChangeTheLinksReachesEachLinkOnce) {
    SimWorld world;
    auto& n = world.add(NodeRole::relay, MemorySwitch::NAT::open);
    MeshNodeTestAccess access(n.node);
    SplitMix64 mix(31);
    std::map<Endpoint, Bytes> keyAt;
    for (std::uint32_t i = 0; i < 30; ++i) {
        PeerRecord p = randomRecord(mix, world.time, i, {});
        p.setCard(NodeCard{});
        p.linked = true;
        p.relay.reset();
        p.endpoint = Endpoint::fromV4(0x2F000000u + i, 6881);
        p.proven = {*p.endpoint};
        Key32 key{};
        randomBytes(key);
        p.secret = LinkSecret::keyed(key, true);
        keyAt[*p.endpoint] = p.key;
        access.storePeer(std::move(p));
    }
    std::vector<Endpoint> reached;
    std::optional<Bytes> droppedAfter;
    n.tap->lose = [&](ByteView data, const Endpoint& to) {
        auto frame = Wire::frame(data);
        if (!frame || frame->kind != Wire::LinkKind::gossip) return false;
        reached.push_back(to);
        if (reached.size() != 4) return false;
        droppedAfter = keyAt.at(reached.front());
        access.drop(*droppedAfter);
        std::vector<Bytes> ahead;
        for (const auto& [at, key] : keyAt)
            if (std::find(reached.begin(), reached.end(), at) == reached.end()) ahead.push_back(key);
        access.drop(ahead.at(0));
        access.unlink(ahead.at(1), true);
        return false;
    };
    n.node->publish(7, toBytes("walk"), GossipItem::Scope::everywhere, std::nullopt);
    n.queue->drain();
    n.tap->lose = nullptr;
    std::set<Endpoint> expected;
    for (const auto& [at, key] : keyAt)
        if (const PeerRecord* p = access.peer(key); (p && p->linked) || key == droppedAfter)
            expected.insert(at);
    EXPECT_EQ(std::set<Endpoint>(reached.begin(), reached.end()), expected);
    EXPECT_EQ(reached.size(), expected.size()) << "a link reached twice";
    EXPECT_EQ(expected.size(), 28u);
}

TEST(MeshUpkeep, GreetingsPerTickAreCappedAndTheRestFollowInOrder) {
    SimWorld world;
    auto& n = world.add(NodeRole::peer, MemorySwitch::NAT::open, [](MeshConfig& c) {
        c.maxLinks = 100;
        c.tuning.greetingsPerTick = 5;
    });
    MeshNodeTestAccess access(n.node);
    const double now = world.time;
    // Twelve direct links silent past the repair time (the first the longest), and three that
    // only need a ping.
    std::vector<Bytes> silent, quiet;
    for (std::uint32_t i = 0; i < 15; ++i) {
        PeerRecord p;
        p.key = Bytes(32, static_cast<std::uint8_t>(200 - i));
        p.setCard(NodeCard{});
        p.linked = true;
        p.linkedAt = now - 60;
        p.endpoint = Endpoint::fromV4(0x2F000000u + i, 6881);
        p.proven = {*p.endpoint};
        p.secret = LinkSecret{};
        if (i < 12) {
            p.lastHeard = now - 13 + 0.01 * i;
            p.lastSent = now;
            silent.push_back(p.key);
        } else {
            p.lastHeard = now;
            p.lastSent = now - 10;
            quiet.push_back(p.key);
        }
        access.storePeer(std::move(p));
    }
    const auto repaired = [&] {
        std::vector<std::size_t> out;
        for (std::size_t i = 0; i < silent.size(); ++i)
            if (access.peer(silent[i])->lastRepair > 0) out.push_back(i);
        return out;
    };
    const std::int64_t signedBefore = access.greetingsSigned();
    world.step();
    EXPECT_EQ(repaired(), (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(access.greetingsSigned() - signedBefore, 5);
    EXPECT_EQ(access.greetingsWaiting(), 7u);
    // Work that signs nothing is not held back by the cap.
    for (const auto& key : quiet)
        EXPECT_EQ(access.peer(key)->lastSent, world.time);
    world.step();
    EXPECT_EQ(repaired(), (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    world.step();
    EXPECT_EQ(repaired().size(), 12u);
    EXPECT_EQ(access.greetingsWaiting(), 0u);
    EXPECT_EQ(access.greetingsSigned() - signedBefore, 12);
    for (const auto& key : silent)
        EXPECT_TRUE(access.peer(key)->linked);
}

// A new path or a new card owes every link a greeting: they go under the same cap, in order, and a
// peer owed both kinds waits in one place.
TEST(MeshUpkeep, GreetingsOwedForANewPathOrCardFollowTheCap) {
    SimWorld world;
    auto& n = world.add(NodeRole::peer, MemorySwitch::NAT::open, [](MeshConfig& c) {
        c.maxLinks = 100;
        c.tuning.greetingsPerTick = 5;
    });
    MeshNodeTestAccess access(n.node);
    std::vector<Bytes> keys;
    for (std::uint32_t i = 0; i < 12; ++i) {
        PeerRecord p;
        p.key = Bytes(32, static_cast<std::uint8_t>(100 + i));
        p.setCard(NodeCard{});
        p.linked = true;
        p.linkedAt = world.time - 60;
        p.lastHeard = p.lastSent = world.time;
        p.endpoint = Endpoint::fromV4(0x2F000000u + i, 6881);
        p.proven = {*p.endpoint};
        p.secret = LinkSecret{};
        keys.push_back(p.key);
        access.storePeer(std::move(p));
    }
    const std::vector<std::size_t> none, first5{0, 1, 2, 3, 4}, first10{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const auto greeted = [&] { // a hello made the record's exchange key for the session
        std::vector<std::size_t> out;
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (access.peer(keys[i])->aside().exchange) out.push_back(i);
        return out;
    };
    const auto carded = [&](double since) {
        std::vector<std::size_t> out;
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (access.peer(keys[i])->lastCardSent >= since) out.push_back(i);
        return out;
    };

    // A change of path signs nothing at once.
    std::int64_t before = access.greetingsSigned();
    access.reachChanged(n.transport->reach());
    EXPECT_EQ(access.greetingsSigned(), before);
    EXPECT_EQ(access.greetingsOwed(), 12u);
    world.step();
    EXPECT_EQ(greeted(), first5);
    EXPECT_EQ(access.greetingsSigned() - before, 5);
    world.step();
    EXPECT_EQ(greeted(), first10);
    world.step();
    EXPECT_EQ(greeted().size(), 12u);
    EXPECT_EQ(access.greetingsSigned() - before, 12);
    EXPECT_EQ(access.greetingsOwed(), 0u);

    // A new card: the same, in the order of the links.
    before = access.greetingsSigned();
    const double since = world.time;
    n.node->updateCard(NodeCard{NodeRole::peer, "renamed", "t", 0, {}});
    n.queue->drain();
    EXPECT_EQ(access.greetingsOwed(), 12u);
    EXPECT_EQ(carded(since), none);
    world.step();
    EXPECT_EQ(carded(since), first5);
    world.step();
    EXPECT_EQ(carded(since), first10);
    world.step();
    EXPECT_EQ(carded(since).size(), 12u);
    EXPECT_EQ(access.greetingsSigned() - before, 12);

    // Both kinds owed at once wait in one place; a peer unlinked meanwhile is owed nothing.
    before = access.greetingsSigned();
    n.node->updateCard(NodeCard{NodeRole::peer, "again", "t", 0, {}});
    access.reachChanged(n.transport->reach());
    EXPECT_EQ(access.greetingsOwed(), 12u);
    n.queue->drain();
    access.unlink(keys[11], false);
    for (int tick = 0; tick < 6; ++tick)
        world.step();
    EXPECT_EQ(access.greetingsOwed(), 0u);
    EXPECT_EQ(access.greetingsSigned() - before, 22);
}

// A relay handed thousands of records wants them all, but marks at most upkeepPerTick of them in
// one pass; the passes after mark the rest, and the indexes hold throughout.
TEST(MeshUpkeep, ARelayMarksWantedPeersABoundedNumberAPass) {
    SimWorld world;
    auto& n = world.add(NodeRole::relay, MemorySwitch::NAT::open, [](MeshConfig& c) {
        c.maxLinks = 1000;
        c.tuning.upkeepPerTick = 5;
    });
    MeshNodeTestAccess access(n.node);
    std::vector<Bytes> keys;
    for (std::uint32_t i = 0; i < 12; ++i) {
        PeerRecord p;
        p.key = Bytes(32, static_cast<std::uint8_t>(i + 1));
        p.setCard(NodeCard{});
        p.firstSeen = p.lastHeard = world.time;
        p.endpoint = Endpoint::fromV4(0x2F000000u + i, 6881);
        p.proven = {*p.endpoint};
        keys.push_back(p.key);
        access.storePeer(std::move(p));
    }
    const auto wanted = [&] {
        std::size_t count = 0;
        for (const auto& key : keys)
            count += access.peer(key)->wanted ? 1 : 0;
        return count;
    };
    const std::size_t expected[] = {5, 10, 12, 12};
    for (std::size_t pass : expected) {
        access.chooseWanted(world.time);
        EXPECT_EQ(wanted(), pass);
        expectIndexesMatchTheTable(world, n);
    }

    // Strangers that greeted first and proved nothing are not wanted, even when stored as wanted,
    // until they prove an address; a record unwanted after its tries is wanted again.
    std::vector<Bytes> strangers;
    for (std::uint8_t i = 0; i < 2; ++i) {
        PeerRecord p;
        p.key = Bytes(32, static_cast<std::uint8_t>(100 + i));
        p.setCard(NodeCard{});
        p.firstSeen = p.lastHeard = world.time;
        p.wanted = true;
        access.guard().noteProvisional(p.key, 100, world.time);
        strangers.push_back(p.key);
        access.storePeer(std::move(p));
    }
    PeerRecord tired = *access.peer(keys[0]);
    tired.wanted = false;
    access.storePeer(std::move(tired));
    access.chooseWanted(world.time);
    for (const auto& key : strangers)
        EXPECT_FALSE(access.peer(key)->wanted);
    EXPECT_EQ(wanted(), 12u);
    PeerRecord proven = *access.peer(strangers[0]);
    proven.proven = {Endpoint::fromV4(0x2F0000F0u, 6881)};
    access.storePeer(std::move(proven));
    access.chooseWanted(world.time);
    EXPECT_TRUE(access.peer(strangers[0])->wanted);
    EXPECT_FALSE(access.peer(strangers[1])->wanted);
    expectIndexesMatchTheTable(world, n);
}
