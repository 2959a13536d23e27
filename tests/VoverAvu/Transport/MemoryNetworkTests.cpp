/*
 * Runs simulated hosts against each other over an in-memory switch with latency, jitter, loss and
 * several kinds of NAT. A send puts a datagram in flight or counts it as dropped or filtered, and
 * nothing arrives until the test calls deliver with a time, so runs are repeatable and need no
 * sleeping. Addresses and ports follow from the order in which hosts are made, which is why tests
 * can spell them out. The random draws are checked against a second generator with the same seed.
 */
#include "VoverAvu/Transport/MemoryNetwork.hpp"

#include <gtest/gtest.h>

#include <cmath>

using voveravu::Bytes;
using voveravu::ByteView;
using voveravu::Endpoint;
using voveravu::MemorySwitch;
using voveravu::MemoryTransport;
using voveravu::NAT64Prefix;
using voveravu::NetworkReach;
using voveravu::SplitMix64;
using NAT = MemorySwitch::NAT;

namespace {

// Equality covers both the payload and the sender, so whole logs of two runs can be compared
// directly.
struct Received {
    Bytes data;
    Endpoint from;
    bool operator==(const Received&) const = default;
};

// A host with everything it receives recorded.
struct Host {
    std::shared_ptr<MemoryTransport> transport;
    // Shared with the handler, so the recording stays valid when a Host is moved, as happens when
    // a vector of hosts grows.
    std::shared_ptr<std::vector<Received>> inbox = std::make_shared<std::vector<Received>>();

    Host(MemorySwitch& net, std::optional<NAT> v4, bool v6 = false, bool nat64 = false)
        : transport(net.makeTransport(v4, v6, nat64)) {
        // The handler gets only a view of the payload, so the bytes are copied into the inbox.
        transport->setHandler([inbox = inbox](ByteView data, const Endpoint& from) {
            inbox->push_back({Bytes(data.begin(), data.end()), from});
        });
    }
    // Lets a test write a->send for the transport and a.inbox for what was recorded.
    MemoryTransport* operator->() const { return transport.get(); }
};

Endpoint addressAt(const std::string& text) {
    // Text that does not parse throws here through value() instead of giving some default
    // endpoint.
    return Endpoint::fromText(text).value();
}

// Two bytes long, which is where the byte counts of 2 and 4 in the statistics come from.
const Bytes hello{'h', 'i'};

} // namespace

TEST(MemorySwitch, LatencyIsExactAndSendersSeeThePublicEndpoint) {
    // The arguments are latency, jitter, loss and seed; with no jitter or loss, each datagram is
    // due exactly 0.05 after it was sent.
    auto net = MemorySwitch::make(0.05, 0, 0, 1);
    Host a(*net, NAT::open), b(*net, NAT::open);
    EXPECT_EQ(a->endpoint(), addressAt("45.0.0.1:6881"));
    EXPECT_EQ(b->endpoint(), addressAt("45.0.0.2:6881"));
    EXPECT_TRUE(a->send(hello, b->endpoint()));
    net->deliver(0.049);
    EXPECT_TRUE(b.inbox->empty());
    net->deliver(0.05);
    ASSERT_EQ(b.inbox->size(), 1u);
    EXPECT_EQ(b.inbox->front(), (Received{hello, addressAt("45.0.0.1:6881")}));
    // The fields are delivered, dropped, filtered and the bytes delivered.
    EXPECT_EQ(net->stats(), (MemorySwitch::Stats{1, 0, 0, 2}));
    EXPECT_EQ(a->sentBytes(), 2);
    EXPECT_EQ(b->receivedBytes(), 2);
}

TEST(MemorySwitch, RestrictedHostsOpenTheWayBySendingAndCloseItAfterTheTimeout) {
    auto net = MemorySwitch::make(0.01, 0, 0, 1);
    Host a(*net, NAT::restricted), b(*net, NAT::restricted);
    ASSERT_EQ(a->endpoint(), addressAt("45.0.0.1:30000"));
    double now = 0;
    // Both transports read the test's own clock, which decides when a send happened and so when
    // the way it opened lapses.
    a->now = b->now = [&] { return now; };

    a->send(hello, b->endpoint()); // B never sent to A: refused at B
    net->deliver(now += 1);
    EXPECT_TRUE(b.inbox->empty());
    EXPECT_EQ(net->stats().filtered, 1);

    b->send(hello, a->endpoint()); // A sent to B a moment ago: admitted
    net->deliver(now += 1);
    EXPECT_EQ(a.inbox->size(), 1u);
    a->send(hello, b->endpoint());
    net->deliver(now += 1);
    EXPECT_EQ(b.inbox->size(), 1u);

    // A's last send to B was at 2; at 62 and later A no longer takes B's datagrams.
    now = 61.5;
    // Sent 59.5 after A's last send but delivered 60.5 after it. The refusal shows that the age at
    // delivery counts, not the age at sending.
    b->send(hello, a->endpoint());
    net->deliver(62.5);
    EXPECT_EQ(a.inbox->size(), 1u);
    EXPECT_EQ(net->stats(), (MemorySwitch::Stats{2, 0, 2, 4}));
    // The way back is bound to the exact endpoint: a forged sender on another port is refused.
    a->send(hello, b->endpoint());
    // The send just above reopened A's way to B's port 30000, so the differing port is what gets
    // this one refused.
    net->forge(hello, addressAt("45.0.0.2:30001"), a->endpoint(), 63);
    net->deliver(64);
    EXPECT_EQ(a.inbox->size(), 1u);
}

TEST(MemorySwitch, SymmetricHostUsesOnePortPerDestination) {
    auto net = MemorySwitch::make(0.01, 0, 0, 1);
    Host s(*net, NAT::symmetric), p1(*net, NAT::open), p2(*net, NAT::open);
    // Its port depends on the destination, so there is no single public endpoint to report.
    EXPECT_FALSE(s->public4());
    EXPECT_TRUE(s->localEndpoints().empty());
    s->send(hello, p1->endpoint());
    s->send(hello, p2->endpoint());
    s->send(hello, p1->endpoint()); // the same destination keeps its port
    net->deliver(1);
    ASSERT_EQ(p1.inbox->size(), 2u);
    ASSERT_EQ(p2.inbox->size(), 1u);
    EXPECT_EQ((*p1.inbox)[0].from, addressAt("45.0.0.1:20000"));
    EXPECT_EQ((*p1.inbox)[1].from, addressAt("45.0.0.1:20000"));
    EXPECT_EQ((*p2.inbox)[0].from, addressAt("45.0.0.1:20001"));

    p2->send(hello, addressAt("45.0.0.1:20000")); // made for p1: refused
    p2->send(hello, addressAt("45.0.0.1:20001"));
    p1->send(hello, addressAt("45.0.0.1:20000"));
    net->deliver(2);
    ASSERT_EQ(s.inbox->size(), 2u);
    // The refused datagram was sent first and leaves no entry; the other two were due at the same
    // moment and arrive in the order they were sent.
    EXPECT_EQ((*s.inbox)[0].from, p2->endpoint());
    EXPECT_EQ((*s.inbox)[1].from, p1->endpoint());
    EXPECT_EQ(net->stats().filtered, 1);
}

TEST(MemorySwitch, NATKindsAdmission) {
    struct Case {
        std::optional<NAT> kind;
        bool nat64;
        bool admitsStranger;
        std::optional<Endpoint> public4;
        NetworkReach reach;
    };
    // Shared by all the rows with IPv4 of their own, blocked included: reach does not tell the
    // kinds of NAT apart.
    const NetworkReach v4Only{true, true, false, std::nullopt, false};
    // The last row asks for an open NAT together with nat64, and nat64 wins: the port is 30000 and
    // a stranger is refused.
    const Case cases[] = {
        {NAT::open, false, true, addressAt("45.0.0.1:6881"), v4Only},
        {NAT::fullCone, false, true, addressAt("45.0.0.1:30000"), v4Only},
        {NAT::restricted, false, false, addressAt("45.0.0.1:30000"), v4Only},
        {NAT::symmetric, false, false, std::nullopt, v4Only},
        {NAT::blocked, false, false, std::nullopt, v4Only},
        {std::nullopt, false, false, std::nullopt, {true, false, false, std::nullopt, false}},
        {NAT::open,
         true,
         false,
         addressAt("45.0.0.1:30000"),
         {true, false, true, NAT64Prefix::wellKnown, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "kind " << (c.kind ? static_cast<int>(*c.kind) : -1) << " nat64 " << c.nat64);
        auto net = MemorySwitch::make(0.01, 0, 0, 1);
        Host host(*net, c.kind, false, c.nat64), stranger(*net, NAT::open);
        EXPECT_EQ(host->public4(), c.public4);
        EXPECT_EQ(host->reach(), c.reach);
        // A stranger writes to the host's public endpoint, or to where it would be.
        stranger->send(hello, c.public4.value_or(addressAt("45.0.0.1:30000")));
        net->deliver(1);
        EXPECT_EQ(host.inbox->size(), c.admitsStranger ? 1u : 0u);
        // Sending out: blocked and IPv4-less hosts have no way out.
        const bool canSend = c.kind != NAT::blocked && (c.kind || c.nat64);
        host->send(hello, stranger->endpoint());
        net->deliver(2);
        EXPECT_EQ(stranger.inbox->size(), canSend ? 1u : 0u);
        // A symmetric host can send but has no fixed endpoint to compare with, so it is skipped
        // here.
        if (canSend && c.public4) {
            EXPECT_EQ(stranger.inbox->back().from, *c.public4);
        }
    }
}

TEST(MemorySwitch, IPv6IsBehindAStatefulFirewall) {
    auto net = MemorySwitch::make(0.01, 0, 0, 1);
    Host a(*net, std::nullopt, true), b(*net, NAT::open, true), noV6(*net, NAT::open);
    // The lower half of the IPv6 address is the host's slot, 1 for the first host made.
    ASSERT_EQ(a->endpoint6(), Endpoint(0x20010DB800000000ULL, 1, 6881));
    // Without IPv4, endpoint() gives the IPv6 one; b, which has both, lists IPv4 first.
    EXPECT_EQ(a->endpoint(), *a->endpoint6());
    EXPECT_EQ(b->localEndpoints(), (std::vector<Endpoint>{addressAt("45.0.0.2:6881"), *b->endpoint6()}));
    // b is open on IPv4, yet its unasked IPv6 datagram is refused at a: the firewall does not
    // depend on the NAT kind.
    b->send(hello, *a->endpoint6());
    net->deliver(1);
    EXPECT_TRUE(a.inbox->empty());
    // a has to send before b does, since a's own send is what admits b's next datagram.
    a->send(hello, *b->endpoint6());
    b->send(hello, *a->endpoint6());
    net->deliver(2);
    ASSERT_EQ(a.inbox->size(), 1u);
    EXPECT_EQ(a.inbox->front().from, *b->endpoint6());
    // This is counted at the send itself, so the statistics can be checked without another
    // deliver.
    noV6->send(hello, *a->endpoint6());  // no IPv6 of its own: no way out
    EXPECT_EQ(net->stats().filtered, 2); // b's first datagram into a, and noV6's
}

TEST(MemorySwitch, NAT64HostReachesIPv4PeersFromItsTranslatedAddress) {
    auto net = MemorySwitch::make(0.01, 0, 0, 1);
    Host h(*net, NAT::open, false, true), peer(*net, NAT::open);
    // The open NAT passed in is not kept: a nat64 host reports none.
    EXPECT_FALSE(h->nat());
    EXPECT_TRUE(h->hasV6());
    h->send(hello, peer->endpoint());
    net->deliver(1);
    ASSERT_EQ(peer.inbox->size(), 1u);
    EXPECT_EQ(peer.inbox->front().from, addressAt("45.0.0.1:30000"));
    // Admitted because h wrote to this peer first; the translated address refuses strangers.
    peer->send(hello, addressAt("45.0.0.1:30000"));
    net->deliver(2);
    EXPECT_EQ(h.inbox->size(), 1u);
}

// Loss and jitter draw from the switch's SplitMix64 in a fixed order: one loss draw when loss is
// above 0, then always one jitter draw (also without jitter); a send with no way out draws nothing.
TEST(MemorySwitch, RandomDrawsFollowTheSeed) {
    struct Config {
        double jitter, loss;
    };
    // The three settings cover both draws, loss without jitter, and jitter without loss, where a
    // send takes just one draw.
    for (const auto config : {Config{0.02, 0.3}, Config{0, 0.5}, Config{0.01, 0}}) {
        SCOPED_TRACE(testing::Message() << "jitter " << config.jitter << " loss " << config.loss);
        const std::uint64_t seed = 42;
        const double latency = 0.1;
        auto net = MemorySwitch::make(latency, config.jitter, config.loss, seed);
        Host a(*net, NAT::open), b(*net, NAT::open), blocked(*net, NAT::blocked);
        // Mirrors the switch's generator draw by draw; a single draw too many or too few on either
        // side shifts all that follow.
        SplitMix64 reference(seed);
        // Gives 0 to 2^53 inclusive, so scaling by 2^-53 yields a fraction from 0 to 1 with both
        // ends possible.
        const auto draw = [&] { return reference.nextBelow((std::uint64_t{1} << 53) + 1); };
        std::vector<std::pair<double, std::uint8_t>> expected; // time, payload
        int expectedDropped = 0;
        for (int i = 0; i < 64; ++i) {
            const Bytes numbered{static_cast<std::uint8_t>(i)};
            // Mixed in between a's sends so that a draw wrongly spent on a filtered datagram would
            // upset the sequence at once.
            blocked->send(numbered, b->endpoint()); // filtered: no draw
            a->send(numbered, b->endpoint());
            // A dropped datagram skips the jitter draw, so the next send starts with the very next
            // number.
            if (config.loss > 0 && config.loss > static_cast<double>(draw()) * 0x1p-53) {
                ++expectedDropped;
                continue;
            }
            const auto r = draw();
            // Spreads the draw evenly from -jitter to +jitter: with 0.02, r = 0 gives -0.02 and r
            // = 2^52 gives 0. The times are later compared to the last bit, so even a reordering
            // of this arithmetic could break the test.
            const double offset = r == (std::uint64_t{1} << 53)
                                      ? config.jitter
                                      : 2 * config.jitter * static_cast<double>(r) * 0x1p-53 - config.jitter;
            expected.emplace_back(latency + offset, numbered[0]);
        }
        EXPECT_EQ(net->stats().dropped, expectedDropped);
        EXPECT_EQ(net->stats().filtered, 64);
        ASSERT_EQ(net->inFlight(), expected.size());
        // The sort must be stable because datagrams due at the same time come out in the order
        // they were sent; without jitter that is all of them.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        // Each datagram comes out exactly at its time, not a moment before, and the survivors of
        // the loss draws are exactly the expected ones, in order.
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // nextafter gives the largest double below the due time, the closest possible moment
            // at which the datagram must still be held back.
            net->deliver(std::nextafter(expected[i].first, 0.0));
            ASSERT_EQ(b.inbox->size(), i) << i;
            net->deliver(expected[i].first);
            // One deliver hands over everything due at that time, so equal times are counted
            // together; with no jitter a single step covers the whole list.
            while (i + 1 < expected.size() && expected[i + 1].first == expected[i].first)
                ++i;
            ASSERT_EQ(b.inbox->size(), i + 1);
        }
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ((*b.inbox)[i].data, Bytes{expected[i].second}) << i;
        // Loss 1 drops everything, short of a draw of exactly 1.
        net->loss = 1.0;
        for (int i = 0; i < 50; ++i)
            a->send(hello, b->endpoint());
        EXPECT_EQ(net->stats().dropped, expectedDropped + 50);
    }
}

TEST(MemorySwitch, SameSeedSameRun) {
    auto run = [](std::uint64_t seed) {
        auto net = MemorySwitch::make(0.05, 0.03, 0.2, seed);
        std::vector<Host> hosts;
        const std::optional<NAT> kinds[] = {NAT::open, NAT::fullCone, NAT::restricted, NAT::symmetric};
        for (int i = 0; i < 8; ++i)
            hosts.emplace_back(*net, kinds[i % 4], i % 2 == 0);
        double now = 0;
        std::vector<std::pair<double, Received>> log;
        // Handlers that refer to h are set only after all eight hosts are in the vector, since
        // growing it would move the hosts and leave the references dangling.
        for (auto& h : hosts) {
            h->now = [&now] { return now; };
            // This replaces the recording handler. Each answer is one byte longer than what it
            // answers, so a 1-byte datagram leads to answers of 2, 3 and 4 bytes and the exchange
            // ends there.
            h->setHandler([&log, &now, &h](ByteView data, const Endpoint& from) {
                log.push_back({now, {Bytes(data.begin(), data.end()), from}});
                // Answer some, so the NATs open their ways.
                if (data.size() < 4) h->send(Bytes(data.size() + 1, 1), from);
            });
        }
        for (int step = 0; step < 200; ++step) {
            now = step * 0.01;
            // The pairs come from the step number alone, for example host 7 to host 3 at step 1,
            // so that only the seed can make two runs differ.
            auto& from = hosts[static_cast<std::size_t>(step * 7 % 8)];
            auto& to = hosts[static_cast<std::size_t>(step * 3 % 8)];
            from->send(Bytes(1, static_cast<std::uint8_t>(step)), to->endpoint());
            net->deliver(now);
        }
        // Hands over what is still in flight. now stays at 1.99, the time of the last step, so log
        // entries from here on carry it.
        net->deliver(100);
        return std::make_pair(log, net->stats());
    };
    const auto first = run(7);
    const auto second = run(7);
    EXPECT_EQ(first.first, second.first);
    EXPECT_EQ(first.second, second.second);
    // Guards against a hollow match: the compared runs must contain all three outcomes.
    EXPECT_GT(first.second.delivered, 0);
    EXPECT_GT(first.second.dropped, 0);
    EXPECT_GT(first.second.filtered, 0);
    EXPECT_NE(run(8).second, first.second);
}

TEST(MemorySwitch, MoveGivesNewAddressesAndForgetsTheWayBack) {
    auto net = MemorySwitch::make(0.01, 0, 0, 1);
    Host a(*net, NAT::restricted, true), b(*net, NAT::open, true);
    int reachCalls = 0;
    a->setReachHandler([&](const NetworkReach& reach) {
        ++reachCalls;
        EXPECT_EQ(reach, a->reach());
    });
    const auto oldV4 = *a->public4();
    const auto oldV6 = *a->endpoint6();
    a->send(hello, b->endpoint()); // opens the way back from b
    // a's datagram is still in flight at this point. The reach handler has to run within move, as
    // the count is checked right after it.
    net->move(*a.transport);
    EXPECT_EQ(reachCalls, 1);
    // The id survives the move while the slot becomes 3, the next unused after two hosts, and both
    // new addresses are built from it.
    EXPECT_EQ(a->id(), 1);
    EXPECT_EQ(a->slot(), 3);
    EXPECT_EQ(*a->public4(), addressAt("45.0.0.3:30000"));
    EXPECT_EQ(a->endpoint6(), Endpoint(0x20010DB800000000ULL, 3, 6881));
    net->deliver(1);
    // The baseline is taken after the delivery, so the difference below comes from the two sends
    // to the old addresses, which are counted as dropped without a deliver.
    const auto droppedBefore = net->stats().dropped;
    b->send(hello, oldV4);
    b->send(hello, oldV6);
    EXPECT_EQ(net->stats().dropped, droppedBefore + 2); // nobody owns the old addresses
    // The new address has an owner, so this counts as filtered at delivery, not as dropped.
    b->send(hello, *a->public4());                      // the way back was forgotten
    net->deliver(2);
    EXPECT_TRUE(a.inbox->empty());
    EXPECT_EQ(net->stats().filtered, 1);
}

TEST(MemorySwitch, ClosedHostsAndHandlersThatSend) {
    auto net = MemorySwitch::make(0.01, 0, 0, 1);
    Host a(*net, NAT::open), b(*net, NAT::open);
    a->send(hello, b->endpoint());
    b->close();
    net->deliver(1);
    EXPECT_TRUE(b.inbox->empty());
    EXPECT_EQ(net->stats().dropped, 1); // addressed before close, gone at delivery
    a->send(hello, b->endpoint());
    EXPECT_EQ(net->stats().dropped, 2);         // nobody owns the endpoint now
    EXPECT_TRUE(b->send(hello, a->endpoint())); // a closed host still says yes
    EXPECT_EQ(net->inFlight(), 1u);

    // What a handler sends waits for a later deliver, even when it is already due.
    Host c(*net, NAT::open);
    c->setHandler([&](ByteView, const Endpoint& from) { c->send(hello, from); });
    a->send(hello, c->endpoint());
    net->deliver(5);
    EXPECT_EQ(net->inFlight(), 1u);
    EXPECT_EQ(a.inbox->size(), 1u); // b's datagram, sent before it closed
    net->deliver(5);
    EXPECT_EQ(a.inbox->size(), 2u);

    // A forged datagram to nobody leaves no trace.
    const auto before = net->stats();
    // An ordinary send to an address without an owner counts as dropped; a forged one must change
    // no counter at all.
    net->forge(hello, addressAt("1.2.3.4:5"), addressAt("9.9.9.9:9"), 5);
    EXPECT_EQ(net->stats(), before);
    EXPECT_EQ(net->inFlight(), 0u);
}

TEST(MemorySwitch, HostsOutliveTheirSwitchQuietly) {
    std::shared_ptr<MemoryTransport> survivor;
    {
        auto net = MemorySwitch::make(0.01, 0, 0, 1);
        // The shared pointer keeps the transport alive past the block, while the switch goes away
        // at its end.
        survivor = net->makeTransport(NAT::open, false, false);
    }
    // With no switch left, the send still returns true and its two bytes are counted.
    EXPECT_TRUE(survivor->send(hello, addressAt("45.0.0.2:6881")));
    EXPECT_EQ(survivor->sentBytes(), 2);
    survivor->close();
}
