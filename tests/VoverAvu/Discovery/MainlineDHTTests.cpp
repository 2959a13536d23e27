#include "VoverAvu/Discovery/KRPC.hpp"
#include "VoverAvu/Discovery/MainlineDHT.hpp"
#include "tests/VoverAvu/Discovery/DHTTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace dht_test;
using voveravu::asText;
using voveravu::view;
using Family = Endpoint::Family;

namespace {

const Bytes ourID(20, 0x11);

std::string str(const Bytes& b) {
    return std::string(asText(b));
}

std::vector<Endpoint> targets(const std::vector<Sent>& sent) {
    std::vector<Endpoint> out;
    for (const auto& s : sent)
        out.push_back(s.to);
    return out;
}

std::vector<Endpoint> endpointsOf(const std::vector<MainlineDHT::Node>& nodes) {
    std::vector<Endpoint> out;
    for (const auto& n : nodes)
        out.push_back(n.ep);
    return out;
}

} // namespace

// Hand-written bytes: every query carries our id, "want" for the lookups, the read-only flag, and a
// 4-byte transaction id, with the keys in raw byte order.
TEST(KRPC, QueriesAndPingAnswersHaveTheExpectedBytes) {
    BValue::Dict a;
    a["id"] = BValue::bytes(ourID);
    a["target"] = BValue::bytes(Bytes(20, 0x22));
    a["want"] = BValue::list({BValue::bytes("n4")});
    const auto q = voveravu::KRPC::query(0x61626364, "find_node", a);
    EXPECT_EQ(str(q), "d1:ad2:id20:" + std::string(20, '\x11') + "6:target20:" + std::string(20, '\x22') +
                          "4:wantl2:n4ee1:q9:find_node2:roi1e1:t4:abcd1:y1:qe");

    // "t" goes back as it came, whatever its case.
    const auto p = voveravu::KRPC::pingAnswer(BValue::list({BValue::integer(7)}), ourID);
    EXPECT_EQ(str(p), "d1:rd2:id20:" + std::string(20, '\x11') + "e1:tli7ee1:y1:re");
}

TEST(KRPC, ReaderKeepsOnlyWellTypedFields) {
    const auto m =
        voveravu::KRPC::read(view("d2:ip6:abcdef1:rd2:id3:xyz5:nodesi3e6:valuesl6:aaaaaai1e6:bbbbbbe"
                                  "5:token0:e1:t4:wxyz1:y1:re"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->type, "r");
    EXPECT_EQ(m->transactionID, 0x7778797Au);
    EXPECT_TRUE(m->hasResult);
    EXPECT_EQ(m->seenIP, asBytes("abcdef"));
    EXPECT_EQ(m->id, asBytes("xyz"));
    EXPECT_FALSE(m->nodes); // an integer where a string belongs reads as absent
    EXPECT_EQ(m->token, Bytes{});
    ASSERT_EQ(m->values.size(), 2u); // the integer element is skipped
    EXPECT_EQ(m->values[1], asBytes("bbbbbb"));

    const auto odd = voveravu::KRPC::read(view("d1:rle1:t3:abc1:y1:re"));
    ASSERT_TRUE(odd);
    EXPECT_TRUE(odd->hasResult);
    EXPECT_FALSE(odd->transactionID); // 3 bytes
    EXPECT_FALSE(odd->id);            // "r" is a list
}

TEST(MainlineDHT, HandleTellsItsTrafficFromOthers) {
    Client c;
    const Endpoint from = at("45.2.0.1:6881");
    struct Case {
        std::string datagram;
        bool ours;
        const char* why;
    };
    const Case cases[] = {
        {"", false, "empty"},
        {"x1:y1:re", false, "not a dictionary"},
        {"d1:y1:r", false, "truncated"},
        {"d1:yi1ee", false, "y is an integer"},
        {"d1:t2:aae", false, "no y"},
        {"d1:y2:\xC3\x28"
         "e",
         false, "y is not UTF-8"},
        {"d1:y1:re", true, "a response with nothing in it"},
        {"d1:y1:xe", true, "an unknown type"},
        {"d1:q9:find_node1:t2:aa1:y1:qe", true, "a bare query, shorter than its error answer"},
        {"d1:y1:retrailing", true, "bytes after the value"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(c.deliver(asBytes(k.datagram), from), k.ours) << k.why;
    EXPECT_TRUE(c.sent.empty());

    // The other family's instance does not take it.
    Client v6(Family::v6);
    EXPECT_FALSE(v6.deliver(asBytes("d1:y1:re"), from));
    EXPECT_TRUE(v6.deliver(asBytes("d1:y1:re"), at("[2001:db8::7]:6881")));

    EXPECT_FALSE(MainlineDHT::isDHT({}));
    EXPECT_FALSE(MainlineDHT::isDHT(view("e")));
    EXPECT_TRUE(MainlineDHT::isDHT(view("d")));
}

// Ping gets a pong; every other query an error at once, so that nobody who took us into their
// table waits for us. Nothing is sent that is larger than the query.
TEST(MainlineDHT, QueriesAreAnsweredAtOnceNeverLarger) {
    Client c;
    const Endpoint from = at("45.2.0.1:6881");
    const std::string args =
        "1:ad2:id20:" + std::string(20, 'p') + "6:target20:" + std::string(20, 'q') + "e";
    const std::string pong = "d1:rd2:id20:" + str(c->nodeID()) + "e1:t2:aa1:y1:re";
    const std::string unknown = "d1:eli204e14:Method Unknowne1:t2:aa1:y1:ee";
    const std::string ping = "d1:ad2:id20:" + std::string(20, 'p') + "e1:q4:ping1:t2:aa1:y1:qe";
    ASSERT_EQ(ping.size(), 56u);
    ASSERT_EQ(pong.size(), 47u);
    const struct {
        std::string query;
        std::string answer; // empty: none
    } cases[] = {
        {ping, pong},
        {"d" + args + "1:q9:find_node1:t2:aa1:y1:qe", unknown},
        {"d" + args + "1:q9:get_peers1:t2:aa1:y1:qe", unknown},
        {"d" + args + "1:q13:announce_peer1:t2:aa1:y1:qe", unknown},
        {"d" + args + "1:q4:vote1:t2:aa1:y1:qe", unknown},
        {"d" + args + "1:qi7e1:t2:aa1:y1:qe", "d1:eli203e14:Protocol Errore1:t2:aa1:y1:ee"},
        {"d" + args + "1:t2:aa1:y1:qe", "d1:eli203e14:Protocol Errore1:t2:aa1:y1:ee"},
        // "t" goes back as it came, whatever its case.
        {"d" + args + "1:q9:get_peers1:tli7ee1:y1:qe", "d1:eli204e14:Method Unknowne1:tli7ee1:y1:ee"},
        // No "t": nothing to answer to.
        {"d" + args + "1:q4:ping1:y1:qe", ""},
        {"d" + args + "1:q9:get_peers1:y1:qe", ""},
        // The answer would be longer than these bare queries.
        {"d1:q4:ping1:t2:aa1:y1:qe", ""},
        {"d1:q9:get_peers1:t2:aa1:y1:qe", ""},
    };
    for (const auto& k : cases) {
        EXPECT_TRUE(c.deliver(asBytes(k.query), from));
        const auto sent = c.take();
        if (k.answer.empty()) {
            EXPECT_TRUE(sent.empty()) << k.query;
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << k.query;
        EXPECT_EQ(str(sent[0].raw), k.answer);
        EXPECT_EQ(sent[0].to, from);
    }
    EXPECT_EQ(c->stats().queriesSent, 0);
}

// Answers share one budget (40 at once, then 20 a second) and, per address, the pacing of our own
// queries: public nodes count every packet from an address against it.
TEST(MainlineDHT, AnswersStayWithinTheBudgetAndThePacing) {
    const std::string ping = "d1:ad2:id20:" + std::string(20, 'p') + "e1:q4:ping1:t2:aa1:y1:qe";
    const std::string getPeers = "d1:ad2:id20:" + std::string(20, 'p') +
                                 "9:info_hash20:" + std::string(20, 'h') + "e1:q9:get_peers1:t2:aa1:y1:qe";
    const auto host = [](std::uint32_t i) { return Endpoint::fromV4(0x2D020000u + i, 6881); };

    Client c;
    for (std::uint32_t i = 0; i < 41; ++i)
        c.deliver(asBytes(i % 2 ? ping : getPeers), host(i));
    EXPECT_EQ(c.take().size(), 40u);
    c.now = 0.5;
    for (std::uint32_t i = 100; i < 141; ++i)
        c.deliver(asBytes(ping), host(i));
    EXPECT_EQ(c.take().size(), 10u);
    EXPECT_EQ(c->answersHeld(), 1 + 31);

    // One address, any port: 20 at once, then 2 a second.
    Client d;
    for (std::uint16_t port = 1; port <= 25; ++port)
        d.deliver(asBytes(getPeers), Endpoint::fromV4(0x2D020001u, port));
    EXPECT_EQ(d.take().size(), 20u);
    d.now = 1;
    for (int i = 0; i < 5; ++i)
        d.deliver(asBytes(ping), host(1));
    EXPECT_EQ(d.take().size(), 2u);

    // Our own queries to an address spend the same budget, but leave some of it to answers.
    Client e;
    std::vector<Endpoint> cached;
    for (std::uint16_t port = 1; port <= 20; ++port)
        cached.push_back(Endpoint::fromV4(0x2D020001u, port));
    e->bootstrap({}, cached);
    EXPECT_EQ(e.take().size(), 20u - 5u);
    EXPECT_EQ(e->queriesDeferred(), 1);
    for (int i = 0; i < 7; ++i)
        e.deliver(asBytes(ping), host(1));
    EXPECT_EQ(e.take().size(), 5u);
}

TEST(MainlineDHT, BootstrapAsksRoutersThenCachedNodesOfItsFamily) {
    Client c;
    c.now = 100;
    std::vector<Endpoint> routers{at("45.3.0.1:6881"), at("[2001:db8::1]:6881"), at("45.3.0.2:6881")};
    std::vector<Endpoint> cached{at("[2001:db8::2]:6881")};
    for (std::uint32_t i = 1; i <= 20; ++i)
        cached.push_back(Endpoint::fromV4(0x2D040000u | i, 6881));
    c->bootstrap(routers, cached);

    const auto sent = c.take();
    ASSERT_EQ(sent.size(), 2u + 16u);
    EXPECT_EQ(sent[0].to, routers[0]);
    EXPECT_EQ(sent[1].to, routers[2]);
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(sent[2 + i].to, cached[1 + i]);
    for (const auto& s : sent) {
        EXPECT_EQ(s.method(), "find_node");
        EXPECT_EQ(s.text("y"), "q");
        EXPECT_EQ(s.argBytes("target"), c->nodeID());
        EXPECT_EQ(s.argBytes("id"), c->nodeID());
        EXPECT_EQ(*s.message["ro"]->asInt(), 1);
        ASSERT_TRUE(s.arg("want"));
        EXPECT_EQ(*s.arg("want"), BValue::list({BValue::bytes("n4")}));
    }
    EXPECT_EQ(c->stats().queriesSent, 18);
    // Every cached endpoint of our family enters the table, with no identifier yet.
    EXPECT_EQ(c->tableSize(), 20u);
    EXPECT_TRUE(c->cacheableNodes().empty());

    // The first refresh comes 600 s after the bootstrap, to the 4 known nodes closest to a random id.
    for (std::size_t i = 2; i < 8; ++i) // answers make 6 of them known
        c.answer(sent[i], {idAt(hashOf(1), static_cast<std::uint16_t>(i))});
    c.now = 700;
    c->tick(); // the unanswered ones time out, and leave the table: unheard for more than 900 s
    EXPECT_EQ(c->tableSize(), 6u + 4u) << "6 answered, 4 never asked";
    EXPECT_EQ(c->stats().nodes, 6);
    EXPECT_TRUE(c.take().empty());
    c.now = 700.5;
    c->tick();
    const auto refresh = c.take();
    ASSERT_EQ(refresh.size(), 4u);
    for (const auto& s : refresh) {
        EXPECT_EQ(s.method(), "find_node");
        EXPECT_EQ(s.argBytes("target"), refresh[0].argBytes("target"));
        EXPECT_NE(s.argBytes("target"), c->nodeID());
    }
}

TEST(MainlineDHT, ParseNodesKeepsWholeGlobalRecordsOfTheFamily) {
    const Bytes target = hashOf(3);
    std::vector<MainlineDHT::Node> good = nodesNear(target, 2);
    Bytes blob = nodesBlob(good);
    blob.push_back(0xAB); // a trailing partial record
    ASSERT_EQ(blob.size(), 53u);
    EXPECT_EQ(MainlineDHT::parseNodes(blob, Family::v4), good);

    const auto bad = nodesBlob({{idAt(target, 9), at("45.1.0.9:0")},
                                {idAt(target, 10), at("10.1.2.3:6881")},
                                {idAt(target, 11), at("192.168.1.1:6881")},
                                {idAt(target, 12), at("224.0.0.1:6881")},
                                {idAt(target, 13), at("127.0.0.1:6881")},
                                {idAt(target, 14), at("45.1.0.14:6881")}});
    const auto kept = MainlineDHT::parseNodes(bad, Family::v4);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].ep, at("45.1.0.14:6881"));

    const auto six = nodesBlob({{idAt(target, 1), at("[2001:db8::1]:6881")},
                                {idAt(target, 2), at("[fe80::1]:6881")},
                                {idAt(target, 3), at("[ff02::1]:6881")},
                                {idAt(target, 4), at("[::ffff:45.1.0.4]:6881")}});
    const auto kept6 = MainlineDHT::parseNodes(six, Family::v6);
    ASSERT_EQ(kept6.size(), 1u);
    EXPECT_EQ(kept6[0].ep, at("[2001:db8::1]:6881"));
    EXPECT_TRUE(MainlineDHT::parseNodes(std::nullopt, Family::v4).empty());
}

TEST(MainlineDHT, CloserIsTheXORMetricWithEmptyIdentifiersLast) {
    const Bytes t(20, 0x0F);
    struct Case {
        Bytes a, b;
        bool closer;
    };
    const Case cases[] = {
        {idAt(t, 1), idAt(t, 2), true},
        {idAt(t, 2), idAt(t, 1), false},
        {idAt(t, 3), idAt(t, 3), false},
        {idAt(t, 0x100), idAt(t, 0xFF), false}, // the first differing byte decides
        {idAt(t, 5), {}, true},
        {{}, idAt(t, 5), false},
        {{}, {}, false},
        {Bytes{0x0F}, Bytes{0x0E, 0x00}, true}, // compared only over the shorter length
        {Bytes{0x0F, 0x01}, Bytes{0x0F}, false},
    };
    for (const auto& k : cases)
        EXPECT_EQ(MainlineDHT::closer(k.a, k.b, t), k.closer)
            << voveravu::hex(k.a) << " " << voveravu::hex(k.b);
}

TEST(MainlineDHT, LookupStartsOnlyFor20ByteHashesNotYetRunning) {
    Client c;
    const Bytes h = hashOf(4);
    c.learn(nodesNear(h, 3));
    c.take();
    c->lookup(Bytes(19, 1), true);
    c->lookup(Bytes(21, 1), true);
    EXPECT_TRUE(c.sent.empty());
    EXPECT_FALSE(c->isLookingUp(Bytes(19, 1)));

    c->lookup(h, false);
    EXPECT_TRUE(c->isLookingUp(h));
    auto first = c.take();
    c->lookup(h, true); // ignored, and the running lookup keeps announce = false
    EXPECT_TRUE(c.sent.empty());
    for (const auto& q : first)
        c.answer(q, {idAt(h, 50), {}, asBytes("tok")});
    c.now = 1.5;
    c->tick();
    EXPECT_FALSE(c->isLookingUp(h));
    EXPECT_TRUE(ofMethod(c.take(), "announce_peer").empty());
    EXPECT_EQ(c->stats().lookupsDone, 1);
}

TEST(MainlineDHT, RoutersJoinOnlyLookupsWithFewKnownNodes) {
    const Bytes h = hashOf(5);
    const std::vector<Endpoint> routers{at("45.8.0.1:6881"), at("45.8.0.2:6881"), at("45.8.0.3:6881"),
                                        at("45.8.0.4:6881")};
    for (const int known : {3, 8}) {
        Client c;
        c.learn(nodesNear(h, known, 10));
        c->bootstrap(routers, {});
        c.take();
        c->lookup(h, false);
        std::vector<Endpoint> asked;
        // Answer every get_peers with an error so the next candidate is asked, until none is left.
        for (int round = 0; round < 20; ++round) {
            const auto sent = c.take();
            if (sent.empty()) break;
            for (const auto& q : sent) {
                asked.push_back(q.to);
                c.deliver(errorReply(q.tid()), q.to);
            }
        }
        std::vector<Endpoint> expected = endpointsOf(nodesNear(h, known, 10));
        if (known == 3) expected.insert(expected.end(), routers.begin(), routers.end());
        EXPECT_EQ(asked, expected) << known << " known nodes";
    }
}

TEST(MainlineDHT, LookupKeepsFourInFlightAmongTheSixteenClosest) {
    Client c;
    const Bytes h = hashOf(6);
    const auto nodes = nodesNear(h, 30);
    c.learn(nodes);
    c.take();
    c->lookup(h, false);
    auto sent = c.take();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(targets(sent), (std::vector<Endpoint>{nodes[0].ep, nodes[1].ep, nodes[2].ep, nodes[3].ep}));
    for (const auto& q : sent) {
        EXPECT_EQ(q.method(), "get_peers");
        EXPECT_EQ(q.argBytes("info_hash"), h);
        EXPECT_EQ(*q.arg("want"), BValue::list({BValue::bytes("n4")}));
    }

    // An answer lets one more go; so does an error; so does a time-out.
    c.now = 1;
    c.answer(sent[0], {nodes[0].id});
    EXPECT_EQ(targets(c.take()), std::vector<Endpoint>{nodes[4].ep});
    c.deliver(errorReply(sent[1].tid()), sent[1].to);
    EXPECT_EQ(targets(c.take()), std::vector<Endpoint>{nodes[5].ep});
    c.now = 2.6;
    c->tick(); // sent[2] and sent[3] time out
    EXPECT_EQ(targets(c.take()), (std::vector<Endpoint>{nodes[6].ep, nodes[7].ep}));

    // Left to time out, it asks down to the 16th closest and no further.
    std::vector<Endpoint> later;
    for (int round = 0; round < 40 && c->isLookingUp(h); ++round) {
        c.now += 3;
        c->tick();
        for (const auto& q : c.take())
            later.push_back(q.to);
    }
    EXPECT_EQ(later.size(), 8u) << "nodes 9 to 16";
    EXPECT_EQ(later.back(), nodes[15].ep);
    EXPECT_EQ(c->stats().queriesSent, 1 + 16);
}

TEST(MainlineDHT, AnswersCountOnlyFromTheAskedEndpointWithAFourByteT) {
    Client c;
    const Endpoint router = at("45.9.9.9:6881");
    c->bootstrap(std::vector<Endpoint>{router}, {});
    const auto q = c.take().at(0);
    const Bytes id = idAt(hashOf(7), 1);

    // Another port of the same address, a 3-byte "t", a missing "r": all ignored, the query stays.
    EXPECT_TRUE(c.deliver(response(q.tid(), result({id})), at("45.9.9.9:6882")));
    BValue::Dict shortT{
        {"t", BValue::bytes(Bytes{1, 2, 3})}, {"y", BValue::bytes("r")}, {"r", BValue::dict(result({id}))}};
    EXPECT_TRUE(c.deliver(voveravu::Bencode::encode(BValue::dict(shortT)), router));
    BValue::Dict noR{{"t", BValue::bytes(tid4(q.tid()))}, {"y", BValue::bytes("r")}};
    EXPECT_TRUE(c.deliver(voveravu::Bencode::encode(BValue::dict(noR)), router));
    // A truncated answer is not even ours.
    auto cut = response(q.tid(), result({id}));
    cut.resize(cut.size() - 3);
    EXPECT_FALSE(c.deliver(cut, router));
    EXPECT_EQ(c->stats().responses, 0);

    // A 19-byte id counts as an answer but teaches nothing.
    EXPECT_TRUE(c.answer(q, {Bytes(19, 7)}));
    EXPECT_EQ(c->stats().responses, 1);
    EXPECT_FALSE(c->stats().bootstrapped);
    EXPECT_EQ(c->tableSize(), 0u);
    // The query is gone: the same answer again does nothing.
    EXPECT_TRUE(c.answer(q, {id}));
    EXPECT_EQ(c->stats().responses, 1);

    // An answer from the wrong port leaves the query to time out once more than 2.5 s have passed.
    for (const double when : {2.5, 2.51}) {
        Client d;
        d->bootstrap(std::vector<Endpoint>{router}, {});
        const auto q2 = d.take().at(0);
        d.deliver(response(q2.tid(), result({id})), at("45.9.9.9:6882"));
        d.now = when;
        d->tick();
        d.answer(q2, {id});
        EXPECT_EQ(d->stats().responses, when > 2.5 ? 0 : 1) << when;
        EXPECT_EQ(d->stats().bootstrapped, when <= 2.5) << when;
    }
}

TEST(MainlineDHT, FamiliesReadOnlyTheirOwnNodesAndValues) {
    const Bytes h = hashOf(8);
    const auto v4nodes = nodesNear(h, 2, 100);
    const std::vector<MainlineDHT::Node> v6nodes{{idAt(h, 3), at("[2001:db8::3]:6881")}};
    const Bytes v4peer = at("45.7.0.1:5000").compact();
    const Bytes v6peer = at("[2001:db8::9]:5000").compact();

    for (const Family family : {Family::v4, Family::v6}) {
        Client c(family);
        const Endpoint node = family == Family::v4 ? at("45.6.0.1:6881") : at("[2001:db8::6]:6881");
        c.learn({{idAt(h, 1), node}}, family == Family::v4 ? at("45.9.9.9:6881") : at("[2001:db8::99]:6881"));
        c.take();
        c->lookup(h, false);
        const auto q = c.take().at(0);
        BValue::Dict r = result({idAt(h, 1), {}, asBytes("t"), {v4peer, v6peer}});
        r["nodes"] = BValue::bytes(nodesBlob(v4nodes));
        r["nodes6"] = BValue::bytes(nodesBlob(v6nodes));
        c.deliver(response(q.tid(), r), q.to);
        ASSERT_EQ(c.peers.size(), 1u);
        if (family == Family::v4) {
            EXPECT_EQ(c.peers[0].second, std::vector<Endpoint>{at("45.7.0.1:5000")});
            EXPECT_EQ(targets(c.take()), endpointsOf(v4nodes)); // the new candidates are asked
        } else {
            EXPECT_EQ(c.peers[0].second, std::vector<Endpoint>{at("[2001:db8::9]:5000")});
            EXPECT_EQ(targets(c.take()), endpointsOf(v6nodes));
        }
    }
}

// What reaches onPeers: global endpoints of our family, each once per lookup; oversized, short,
// private and duplicate values are dropped one by one and the rest of the answer still counts.
TEST(MainlineDHT, OnlyNewGlobalPeersAreReported) {
    Client c;
    const Bytes h = hashOf(9);
    const auto nodes = nodesNear(h, 2);
    c.learn(nodes);
    c.take();
    c->lookup(h, false);
    const auto sent = c.take();
    ASSERT_EQ(sent.size(), 2u);

    Bytes oversized = at("45.7.0.1:5000").compact();
    oversized.push_back(0);
    Bytes longV6 = at("[2001:db8::9]:5000").compact();
    longV6.push_back(0);
    const std::vector<Bytes> values{
        at("45.7.0.1:5000").compact(),
        oversized,
        Bytes(5, 1),
        longV6,
        at("10.0.0.1:5000").compact(),
        at("127.0.0.1:5000").compact(),
        at("45.7.0.2:0").compact(),
        at("45.7.0.1:5000").compact(),
        at("45.7.0.3:5001").compact(),
    };
    c.answer(sent[0], {nodes[0].id, {}, {}, values});
    ASSERT_EQ(c.peers.size(), 1u);
    EXPECT_EQ(c.peers[0].first, h);
    EXPECT_EQ(c.peers[0].second, (std::vector<Endpoint>{at("45.7.0.1:5000"), at("45.7.0.3:5001")}));
    EXPECT_EQ(c->stats().peersFound, 2);

    // Known peers from another node are not reported again; an answer with none calls nobody.
    c.answer(sent[1], {nodes[1].id, {}, {}, {at("45.7.0.3:5001").compact()}});
    EXPECT_EQ(c.peers.size(), 1u);
    EXPECT_EQ(c->stats().peersFound, 2);

    // A lookup of the same hash started later reports them afresh.
    c.now = 1.5;
    c->tick();
    ASSERT_FALSE(c->isLookingUp(h));
    c->lookup(h, false);
    const auto again = c.take();
    c.answer(again.at(0), {nodes[0].id, {}, {}, {at("45.7.0.1:5000").compact()}});
    EXPECT_EQ(c.peers.size(), 2u);
}

TEST(MainlineDHT, SeenAddressIsReportedWhenGlobalAndOfOurFamily) {
    Client c;
    const Endpoint router = at("45.9.9.9:6881");
    const struct {
        Bytes ip;
        bool reported;
    } cases[] = {
        {at("203.0.113.9:40000").compact(), true},    {at("192.168.1.2:40000").compact(), false},
        {at("[2001:db8::5]:40000").compact(), false}, {Bytes{1, 2, 3}, false},
        {at("203.0.113.9:0").compact(), false},
    };
    for (const auto& k : cases) {
        c.seen.clear();
        c->bootstrap(std::vector<Endpoint>{router}, {});
        c.answer(c.take().at(0), {}, k.ip);
        EXPECT_EQ(c.seen.size(), k.reported ? 1u : 0u) << voveravu::hex(k.ip);
        if (k.reported) {
            EXPECT_EQ(c.seen[0].first, at("203.0.113.9:40000"));
            EXPECT_EQ(c.seen[0].second, router);
        }
    }
}

TEST(MainlineDHT, TableTakesLearnedNodesBelow800AndTrimsTo400) {
    Client c;
    const Bytes h = hashOf(10);
    std::vector<MainlineDHT::Node> many;
    for (std::uint32_t i = 0; i < 850; ++i)
        many.push_back({idAt(h, static_cast<std::uint16_t>(i + 1)), Endpoint::fromV4(0x2D100000u + i, 6881)});
    c->bootstrap(std::vector<Endpoint>{at("45.9.9.1:6881"), at("45.9.9.2:6881")}, {});
    const auto boot = c.take();
    c.answer(boot[0], {std::nullopt, std::vector<MainlineDHT::Node>(many.begin(), many.begin() + 500)});
    c.answer(boot[1], {std::nullopt, std::vector<MainlineDHT::Node>(many.begin() + 500, many.end())});
    EXPECT_EQ(c->tableSize(), 800u);

    // An answering node still enters.
    const Endpoint outsider = at("45.9.9.3:6881");
    c.now = 12;
    c->bootstrap(std::vector<Endpoint>{outsider}, {});
    c.answer(c.take().at(0), {idAt(h, 0x7000), nodesNear(h, 1, 0x6000)});
    EXPECT_EQ(c->tableSize(), 801u);

    c->tick();
    EXPECT_EQ(c->tableSize(), 400u);
    // The one heard most recently survives the cut.
    const auto cache = c->cacheableNodes();
    ASSERT_EQ(cache.size(), 64u);
    EXPECT_EQ(cache[0], outsider);
}

TEST(MainlineDHT, ConvergedLookupsEndAfterASecondOverdueOnesAfter25) {
    const Bytes h = hashOf(12);
    const auto answerAll = [&](Client& c) {
        for (int round = 0; round < 10; ++round)
            for (const auto& q : c.take())
                c.answer(q, {idAt(h, static_cast<std::uint16_t>(q.to.low & 0xFFFF))});
    };
    {
        // The 8 closest asked and answered: done at the first tick more than 1 s after the start,
        // though the candidates past the 16th were never asked.
        Client c;
        c.learn(nodesNear(h, 20));
        c->lookup(h, false);
        answerAll(c);
        EXPECT_EQ(c->stats().queriesSent, 1 + 16);
        c.now = 1.0;
        c->tick();
        EXPECT_TRUE(c->isLookingUp(h));
        c.now = 1.01;
        c->tick();
        EXPECT_FALSE(c->isLookingUp(h));
        EXPECT_EQ(c->stats().lookupsDone, 1);
    }
    {
        // Nodes that keep naming closer nodes: over at 25 s, and a late answer still counts and
        // still feeds the table.
        Client c;
        c.learn(nodesNear(h, 1, 1000));
        c->lookup(h, false);
        Sent last = c.take().at(0);
        for (int i = 1; i <= 80; ++i) {
            c.now = i * 0.3;
            const int distance = 1000 - 10 * i;
            c.answer(last, {idAt(h, static_cast<std::uint16_t>(distance + 10)), nodesNear(h, 1, distance)});
            last = c.take().at(0);
            c->tick();
        }
        EXPECT_TRUE(c->isLookingUp(h));
        c.now = 25.01;
        c->tick();
        EXPECT_FALSE(c->isLookingUp(h));
        const auto before = c->stats().responses;
        const auto size = c->tableSize();
        c.answer(last, {idAt(h, 200), nodesNear(h, 1, 5)});
        EXPECT_EQ(c->stats().responses, before + 1);
        EXPECT_EQ(c->tableSize(), size + 1);
        EXPECT_TRUE(c.sent.empty());
    }
    {
        // Nothing to ask at all: ends at the first tick after 1 s, announcing nothing.
        Client c;
        c->lookup(h, true);
        EXPECT_TRUE(c.sent.empty());
        c.now = 1.001;
        c->tick();
        EXPECT_FALSE(c->isLookingUp(h));
        EXPECT_TRUE(c.sent.empty());
    }
}

// Announces go to the 8 closest nodes that gave a token, each with its own token; a node that
// gave none, or gave something that is not a string, gets nothing.
TEST(MainlineDHT, AnnounceUsesEachNodesOwnTokenAndOnlyTheEightClosest) {
    Client c;
    const Bytes h = hashOf(13);
    const auto nodes = nodesNear(h, 12);
    c.learn(nodes);
    c.take();
    c->lookup(h, true);
    std::map<Endpoint, Bytes> given;
    for (int round = 0; round < 4; ++round) {
        for (const auto& q : c.take()) {
            const auto k = q.to.low & 0xFF;
            BValue::Dict r = result({idAt(h, static_cast<std::uint16_t>(k))});
            if (k == 1) {
                r["token"] = BValue::integer(5); // not a string: no token
            } else if (k != 2) {
                r["token"] = BValue::bytes("tok" + std::to_string(k));
                given[q.to] = asBytes("tok" + std::to_string(k));
            }
            c.deliver(response(q.tid(), r), q.to);
        }
    }
    c.now = 1.5;
    c->tick();
    const auto announces = ofMethod(c.take(), "announce_peer");
    ASSERT_EQ(announces.size(), 8u);
    for (std::size_t i = 0; i < announces.size(); ++i) {
        const auto& a = announces[i];
        EXPECT_EQ(a.to, nodes[i + 2].ep) << "nodes 3 to 10 by distance";
        EXPECT_EQ(a.argBytes("token"), given[a.to]);
        EXPECT_EQ(a.argBytes("info_hash"), h);
        EXPECT_EQ(*a.arg("port")->asInt(), 7000);
        EXPECT_EQ(*a.arg("implied_port")->asInt(), 1);
        EXPECT_EQ(a.arg("want"), nullptr);
    }
    // A confirmed announce counts; a refused one (a bad token) ends the query without counting.
    c.answer(announces[0], {nodes[2].id});
    c.deliver(errorReply(announces[1].tid()), announces[1].to);
    EXPECT_EQ(c->stats().announces, 1);
    c.now = 5;
    c->tick();
    EXPECT_EQ(c->stats().announces, 1);
}

TEST(MainlineDHT, SilentNodesLeaveAtATimeOutOnlyWhenLongUnheard) {
    const Bytes h = hashOf(14);
    const Endpoint learned = at("45.1.0.1:6881");

    // Learned at t=0, so entered as heard at -300: a time-out at 599 s keeps it, one after 600 s
    // drops it.
    for (const double when : {599.0, 600.5}) {
        Client c;
        c.learn(nodesNear(h, 1));
        c.now = when - 3;
        c->lookup(h, false);
        ASSERT_EQ(c.take().at(0).to, learned);
        c.now = when;
        c->tick();
        EXPECT_EQ(c->tableSize(), when > 600 ? 0u : 1u) << when;
    }
    // Cached at a bootstrap at t=0 (heard at -600): dropped by a time-out only after 300 s. A
    // private address never is.
    const struct {
        Endpoint ep;
        double when;
        bool kept;
    } cases[] = {
        {at("45.5.0.1:6881"), 299, true},
        {at("45.5.0.1:6881"), 300.5, false},
        {at("10.0.0.5:6881"), 5000, true},
        {at("192.168.0.5:6881"), 5000, true},
    };
    for (const auto& k : cases) {
        Client c;
        const std::vector<Endpoint> cached{k.ep};
        c->bootstrap({}, cached);
        c.now = 2.6;
        c->tick(); // the first query times out; the entry is young enough
        EXPECT_EQ(c->tableSize(), 1u);
        c.now = k.when - 3;
        c->bootstrap({}, cached); // asks again; the entry stays as it was
        c.now = k.when;
        c->tick();
        EXPECT_EQ(c->tableSize(), k.kept ? 1u : 0u) << k.ep.description() << " " << k.when;
    }
}

TEST(MainlineDHT, CacheableNodesAreKnownOnesLatestFirst) {
    Client c;
    const Bytes h = hashOf(15);
    std::vector<Endpoint> cached;
    for (std::uint32_t i = 1; i <= 3; ++i)
        cached.push_back(Endpoint::fromV4(0x2D200000u | i, 6881));
    c->bootstrap({}, cached);
    auto asked = c.take();
    // The third answers first, then the first; the second never does.
    c.now = 1;
    c.answer(asked[2], {idAt(h, 3)});
    c.now = 2;
    c.answer(asked[0], {idAt(h, 1)});
    EXPECT_EQ(c->cacheableNodes(), (std::vector<Endpoint>{cached[0], cached[2]}));

    Client many;
    std::vector<MainlineDHT::Node> nodes;
    for (std::uint32_t i = 0; i < 100; ++i)
        nodes.push_back(
            {idAt(h, static_cast<std::uint16_t>(i + 1)), Endpoint::fromV4(0x2D300000u + i, 6881)});
    many.learn(nodes);
    EXPECT_EQ(many->cacheableNodes().size(), 64u);
    many->tick();
    EXPECT_EQ(many->stats().nodes, 100);
}

// A lookup restarted while queries of its predecessor are still out must not count their answers
// against its own: it keeps four queries of its own in flight.
TEST(MainlineDHT, RestartedLookupIsNotChargedForItsPredecessorsQueries) {
    Client c;
    const Bytes h = hashOf(16);
    const auto nodes = nodesNear(h, 12);
    c.learn(nodes);
    c->lookup(h, false);
    c.now = 24;
    for (const auto& q : c.take())
        c.answer(q, {idAt(h, static_cast<std::uint16_t>(q.to.low & 0xFFFF))});
    const auto stale = c.take(); // sent at 24, still out when the lookup ends
    ASSERT_EQ(stale.size(), 4u);
    c.now = 25.01;
    c->tick();
    ASSERT_FALSE(c->isLookingUp(h));

    c->lookup(h, false);
    EXPECT_EQ(c.take().size(), 4u);
    for (const auto& q : stale)
        c.deliver(errorReply(q.tid()), q.to);
    EXPECT_TRUE(c.take().empty()) << "the new lookup still has 4 of its own out";
    c.answer(stale[0], {nodes[4].id}); // already ended by its error: nothing
    EXPECT_TRUE(c.take().empty());
}

// Public nodes ban an address that sends them 50 packets within 10 s. An observer sweeping 48
// channel keys with only two routers known asks each of them once per lookup and announces to it:
// the pacing lets at most 40 packets a router through in any 10 s, and what it holds back goes out
// later, so every lookup still asks and announces, and none ends before it has asked.
TEST(MainlineDHT, PacedQueriesWaitTheirTurn) {
    Client c;
    const std::vector<Endpoint> routers{at("45.8.0.1:6881"), at("45.8.0.2:6881")};
    c->bootstrap(routers, {});
    std::vector<std::pair<double, Endpoint>> log;
    std::map<Bytes, std::set<Endpoint>> asked, announced;
    std::map<Bytes, double> ended;
    const auto serve = [&] {
        for (const auto& q : c.take()) {
            log.emplace_back(c.now, q.to);
            const auto distance = static_cast<std::uint16_t>(q.to == routers[0] ? 1 : 2);
            if (q.method() == "get_peers") {
                asked[q.argBytes("info_hash")].insert(q.to);
                c.answer(q, {idAt(q.argBytes("info_hash"), distance), {}, asBytes("tok")});
            } else if (q.method() == "announce_peer") {
                announced[q.argBytes("info_hash")].insert(q.to);
                c.answer(q, {idAt(hashOf(1), distance)});
            } else {
                c.answer(q, {idAt(hashOf(1), distance)});
            }
        }
    };
    serve();
    for (int step = 1; step <= 1200; ++step) {
        c.now = step * 0.05;
        c->tick();
        if (step <= 48) c->lookup(hashOf(static_cast<std::uint8_t>(step)), true);
        serve();
        for (int k = 1; k <= 48; ++k) {
            const Bytes h = hashOf(static_cast<std::uint8_t>(k));
            if (k <= step && !c->isLookingUp(h) && !ended.contains(h)) {
                ended[h] = c.now;
                EXPECT_EQ(asked[h].size(), 2u) << "lookup " << k << " ended at " << c.now << " before asking";
            }
        }
    }
    ASSERT_EQ(ended.size(), 48u);
    for (int k = 1; k <= 48; ++k) {
        const Bytes h = hashOf(static_cast<std::uint8_t>(k));
        EXPECT_EQ(asked[h].size(), 2u) << k;
        EXPECT_EQ(announced[h].size(), 2u) << k;
    }
    EXPECT_LE(busiestTenSeconds(log).packets, 40);
    EXPECT_GT(c->queriesDeferred(), 0);
    EXPECT_EQ(c->queriesDropped(), 0);
    EXPECT_EQ(c->stats().announces, 96);

    // A node's own pace (a bootstrap, then a network and a channel lookup every 20 s) is never held.
    Client n;
    n->bootstrap(routers, {});
    for (int i = 0; i < 30; ++i) {
        n.now += 20;
        n->tick();
        n->lookup(hashOf(1), true);
        n->lookup(hashOf(2), true);
        for (const auto& q : n.take())
            n.deliver(errorReply(q.tid()), q.to);
    }
    EXPECT_EQ(n->queriesDeferred(), 0);
}

// What the pacing holds back waits in an outbox of bounded size, and not for ever.
TEST(MainlineDHT, HeldQueriesAreBoundedAndGiveUpAfterAMinute) {
    Client c;
    std::vector<Endpoint> ports;
    for (std::uint16_t port = 1; port <= 600; ++port)
        ports.push_back(Endpoint::fromV4(0x2D080001u, port));
    c->bootstrap(ports, {});
    std::size_t sent = c.take().size();
    EXPECT_EQ(sent, 15u) << "the burst less what is kept for answers";
    EXPECT_EQ(c->queriesDeferred(), 585);
    EXPECT_EQ(c->queriesDropped(), 600 - 15 - static_cast<std::int64_t>(MainlineDHT::outboxLimit));
    for (int step = 1; step <= 1400; ++step) {
        c.now = step * 0.05;
        c->tick();
        sent += c.take().size();
    }
    // 2 a second for 60 s, then the rest is given up.
    EXPECT_NEAR(static_cast<double>(sent), 15 + 120, 2);
    EXPECT_EQ(c->queriesDropped() + static_cast<std::int64_t>(sent), 600);
    c.now = 100;
    c->tick();
    EXPECT_TRUE(c.take().empty());
}

// Under pressure the outbox fills with announcements; when full it keeps each lookup's closest
// announcement over another lookup's farther ones, so every lookup that got a token announces.
TEST(MainlineDHT, FullOutboxKeepsEachLookupsClosestAnnouncement) {
    Client c;
    const Bytes base = hashOf(30);
    c.learn(nodesNear(base, 8));
    c.take();
    std::vector<Bytes> hashes;
    for (std::uint8_t k = 0; k < 80; ++k) {
        Bytes h = base;
        h[19] = k;
        hashes.push_back(h);
        c->lookup(h, true);
    }
    std::map<Bytes, int> tokens, announced;
    for (int step = 1; step <= 1800; ++step) {
        for (const auto& q : c.take()) {
            const Bytes h = q.argBytes("info_hash");
            if (q.method() == "get_peers") {
                ++tokens[h];
                c.answer(q, {idAt(base, static_cast<std::uint16_t>(q.to.low & 0xFF)), {}, asBytes("tok")});
            } else if (q.method() == "announce_peer") {
                ++announced[h];
            }
        }
        c.now = step * 0.05;
        c->tick();
    }
    EXPECT_GT(c->queriesDropped(), 0) << "the outbox never filled";
    for (const auto& h : hashes) {
        ASSERT_GT(tokens[h], 0);
        EXPECT_GT(announced[h], 0) << voveravu::hex(h);
    }
}

// A host answering from many ports gets one place in a lookup, so it cannot take over the
// lookup's queries and announcements however close its identifiers are.
TEST(MainlineDHT, ManyPortsOfOneAddressTakeOnePlace) {
    Client c;
    const Bytes h = hashOf(17);
    const std::uint32_t hostAddress = 0x2D420001u; // 45.66.0.1
    std::vector<MainlineDHT::Node> nodes;
    for (std::uint16_t k = 1; k <= 24; ++k)
        nodes.push_back({idAt(h, k), Endpoint::fromV4(hostAddress, static_cast<std::uint16_t>(7000 + k))});
    const auto honest = nodesNear(h, 12, 100);
    nodes.insert(nodes.end(), honest.begin(), honest.end());
    c.learn(nodes);
    c.take();

    c->lookup(h, true);
    std::vector<Endpoint> asked;
    std::uint16_t fresh = 8000;
    for (int round = 0; round < 10; ++round) {
        for (const auto& q : c.take()) {
            asked.push_back(q.to);
            if (q.to.v4() == hostAddress) {
                // Yet more ports, closer still.
                std::vector<MainlineDHT::Node> more;
                for (std::uint16_t k = 0; k < 8; ++k, ++fresh)
                    more.push_back({idAt(h, 0), Endpoint::fromV4(hostAddress, fresh)});
                c.answer(q, {idAt(h, 1), more, asBytes("host")});
            } else {
                c.answer(q, {idAt(h, static_cast<std::uint16_t>(q.to.low & 0xFFFF)), {}, asBytes("tok")});
            }
        }
    }
    EXPECT_EQ(
        std::count_if(asked.begin(), asked.end(), [&](const Endpoint& e) { return e.v4() == hostAddress; }),
        1);
    EXPECT_EQ(asked.size(), 1u + 12u);
    c.now = 1.5;
    c->tick();
    const auto announces = ofMethod(c.take(), "announce_peer");
    ASSERT_EQ(announces.size(), 8u);
    EXPECT_EQ(announces[0].to, nodes[0].ep);
    for (std::size_t i = 1; i < announces.size(); ++i)
        EXPECT_EQ(announces[i].to, honest[i - 1].ep);
}

// Once we have announced, nodes list us among their neighbours. We never ask, enter or save
// ourselves, known by our address or by our identifier, even when we learn an address is ours
// only after it entered the table.
TEST(MainlineDHT, NeverAsksEntersOrSavesItself) {
    Client c;
    const Bytes h = hashOf(18);
    std::vector<Endpoint> own{at("45.77.0.1:7000")};
    c->isSelf = [&own](const Endpoint& e) { return std::find(own.begin(), own.end(), e) != own.end(); };
    const Endpoint router = at("45.9.9.9:6881");
    const auto honest = nodesNear(h, 6, 10);
    const std::vector<Endpoint> cached{own[0], honest[0].ep};
    c->bootstrap(std::vector<Endpoint>{router}, cached);
    const auto boot = c.take();
    EXPECT_EQ(targets(boot), (std::vector<Endpoint>{router, honest[0].ep}));
    std::vector<MainlineDHT::Node> listed{{idAt(h, 1), own[0]}, {c->nodeID(), at("45.77.0.2:7000")}};
    listed.insert(listed.end(), honest.begin(), honest.end());
    c.answer(boot[0], {idAt(h, 500), listed});
    c.answer(boot[1], {honest[0].id});
    EXPECT_EQ(c->tableSize(), 1u + honest.size()) << "the router and the honest nodes";

    const auto askedBy = [&](const Bytes& hash) {
        c->lookup(hash, false);
        std::vector<Endpoint> asked;
        for (int round = 0; round < 10; ++round)
            for (const auto& q : c.take()) {
                asked.push_back(q.to);
                c.answer(q, {idAt(hash, static_cast<std::uint16_t>(q.to.low & 0xFF)), listed});
            }
        c.now += 1.5;
        c->tick();
        EXPECT_FALSE(c->isLookingUp(hash));
        return asked;
    };
    auto asked = askedBy(h);
    EXPECT_EQ(asked.size(), 1u + honest.size());
    for (const auto& ep : asked)
        EXPECT_TRUE(ep != own[0] && ep != at("45.77.0.2:7000")) << ep.description();
    auto cache = c->cacheableNodes();
    EXPECT_EQ(cache.size(), 1u + honest.size());
    EXPECT_EQ(std::count(cache.begin(), cache.end(), own[0]), 0);

    // honest[0] turns out to be our own public address.
    own.push_back(honest[0].ep);
    cache = c->cacheableNodes();
    EXPECT_EQ(std::count(cache.begin(), cache.end(), honest[0].ep), 0);
    asked = askedBy(hashOf(19));
    EXPECT_EQ(std::count(asked.begin(), asked.end(), honest[0].ep), 0);
    EXPECT_EQ(asked.size(), honest.size());
}
