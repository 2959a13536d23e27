// What the peer node hands up of what its mesh receives: items are given to the mesh's event
// callback as the mesh would, on a hand-set wall clock.
#include "RovanCore/Multiplayer/Network/PeerNode.hpp"
#include "RovanWire/JSONWire.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/RovanCore/Multiplayer/Network/PeerWorld.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace rovancore;
using rovantest::PeerWorld;
using rovanwire::JSONWire;
using voveravu::Bytes;
using voveravu::GossipItem;
using voveravu::MeshEvent;

namespace {

// Seconds since 1970, as the wall clock gives them. The mesh's items carry milliseconds, and
// hear() converts.
constexpr double now = 1'700'000'000;

// A node that is never started: the test plays its mesh.
struct Receiver {
    std::shared_ptr<voveravu::MemorySwitch> net = voveravu::MemorySwitch::make(0.01, 0, 0, 1);
    double wall = now;
    std::shared_ptr<PeerNode> node;
    std::vector<NetEvent> events;

    // `powBits` is the work the node asks of raters; at the default 0 a rating passes with any
    // nonce.
    explicit Receiver(int powBits = 0) {
        auto config = PeerWorld::quiet();
        config.powBits = powBits;
        // The clock lambda here and the handler below capture `this`, so a Receiver must stay
        // where it was built: a copy's node would still read the first one's clock and fill its
        // events.
        node = PeerNode::make(
            *voveravu::Identity::generate(0), PeerWorld::riderCard("Rider", 0), config,
            net->makeTransport(voveravu::MemorySwitch::NAT::open, false, false),
            std::make_shared<voveravu::ManualQueue>(), [] { return 0.0; }, [this] { return wall; });
        node->onEvent = [this](const NetEvent& e) { events.push_back(e); };
    }

    // The linked node every item comes through.
    const Bytes link = Bytes(32, 0x1F);
    // Hands over an item signed `ahead` seconds after the wall clock (negative: in the past).
    void hear(std::uint8_t topic, Bytes body, double ahead, Bytes from = Bytes(32, 0xAB),
              std::optional<Bytes> raw = std::nullopt) {
        const auto time = static_cast<std::uint64_t>(std::llround((wall + ahead) * 1000));
        // Topics outside 1 to 10 borrow the scope of topic 1, so that scope() is asked only about
        // topics in that range. The item itself keeps the odd number, which is what the node must
        // refuse.
        GossipItem item{topic, rovanwire::scope(rovanwire::GameTopic(topic == 0 || topic > 10 ? 1 : topic)),
                        0, std::nullopt, std::move(body)};
        node->mesh()->onEvent(MeshEvent{MeshEvent::Item{
            std::move(from), item, time, voveravu::share(raw.value_or(item.encoded())), link}});
    }
    // Returns how many events came since the last call and clears them, so the cases in a loop
    // don't add up.
    std::size_t take() {
        const auto n = events.size();
        events.clear();
        return n;
    }
};

template <class Message> Bytes json(const Message& m) {
    return JSONWire::encode(m);
}

rovanwire::LapMsg lapMessage() {
    rovanwire::LapMsg l;
    l.map = "alps-loop";
    l.lapTime = 95.5;
    l.at = 1'600'000'000;
    l.name = "Rider";
    l.flag = "NO";
    l.category = "B";
    l.avgPower = 240;
    return l;
}

rovanwire::ResultMsg resultMessage() {
    rovanwire::ResultMsg r;
    r.race = 9;
    r.map = "alps-loop";
    r.mode = "Scratch race";
    r.name = "Rider";
    r.laps = 3;
    return r;
}

// Sets no maps and no signature. The node is still expected to hand it up, so whoever receives the
// event has to check the signatures.
rovanwire::HideList hideList() {
    rovanwire::HideList list;
    list.version = 2;
    list.issued = 1'500'000'000;
    return list;
}

rovanwire::HideList issuedAt(double issued) {
    auto list = hideList();
    list.issued = issued;
    return list;
}

// A hide list's body with its time as this text.
Bytes issuedText(const std::string& issued) {
    const Bytes body = json(hideList());
    std::string text(body.begin(), body.end());
    const std::string from = "\"issued\":1500000000";
    text.replace(text.find(from), from.size(), "\"issued\":" + issued);
    return Bytes(text.begin(), text.end());
}

// A rating whose rater meets any work asked of it when its nonce is right.
RatingMsg ratingMessage(double signedAt, std::uint64_t pow = 0) {
    return RatingMsg{std::string(64, 'c'),
                     "north-loop",
                     5,
                     100'000,
                     pow,
                     RideProof{20'000, 2400, 4, std::string(64, 'a'), signedAt - 3600}};
}

} // namespace

TEST(PeerNodeEvents, FreshnessWindows) {
    Receiver r;
    const rovanwire::CrossingMsg crossing{42, rovanwire::CrossingMsg::Kind::finish, 0, 3, 1800};
    const rovanwire::ThumbsMsg thumbs{std::string(64, 'f'), 42};
    const rovanwire::StartMsg start{42, now};
    const rovanwire::ReportMsg report{"abcd", "hash", rovanwire::ReportMsg::Reason::offensive};
    struct Case {
        const char* why;
        std::uint8_t topic;
        Bytes body;
        double ahead;
        bool passes;
    };
    // Both ends of a window are exclusive: a crossing passes from 1259 s old to 119 s ahead and is
    // dropped at 1260 s and 120 s. Results and starts share the 1260 s limit, thumbs and reports
    // have 180 s. Hide lists and laps are not judged by age, so 300,000,000 s, over nine years,
    // still passes.
    const Case cases[] = {
        {"crossing 119 s ahead", 1, json(crossing), 119, true},
        {"crossing 120 s ahead", 1, json(crossing), 120, false},
        {"crossing 1259 s old", 1, json(crossing), -1259, true},
        {"crossing 1260 s old", 1, json(crossing), -1260, false},
        {"result 1259 s old", 5, json(resultMessage()), -1259, true},
        {"result 1260 s old", 5, json(resultMessage()), -1260, false},
        {"start 1259 s old", 7, json(start), -1259, true},
        {"start 1260 s old", 7, json(start), -1260, false},
        {"thumbs 179 s old", 2, json(thumbs), -179, true},
        {"thumbs 180 s old", 2, json(thumbs), -180, false},
        {"report 179 s old", 3, json(report), -179, true},
        {"report 180 s old", 3, json(report), -180, false},
        {"report 120 s ahead", 3, json(report), 120, false},
        {"hide list of any age", 4, json(hideList()), -300'000'000, true},
        {"lap of any age", 6, json(lapMessage()), -300'000'000, true},
        {"lap from the future", 6, json(lapMessage()), 86'400, true},
    };
    for (const auto& c : cases) {
        r.hear(c.topic, c.body, c.ahead);
        EXPECT_EQ(r.take(), c.passes ? 1u : 0u) << c.why;
    }
    // A wall clock that is not a number passes nothing that is judged by age.
    r.wall = std::numeric_limits<double>::quiet_NaN();
    r.hear(1, json(crossing), 0);
    EXPECT_EQ(r.take(), 0u);
}

TEST(PeerNodeEvents, WhatIsDroppedUnread) {
    Receiver r;
    const rovanwire::CrossingMsg fine{42, rovanwire::CrossingMsg::Kind::lap, 1, 1, 60};
    auto implausible = fine;
    // The message still encodes and decodes; a negative time is refused for its value, not its
    // form.
    implausible.time = -1;
    struct Case {
        const char* why;
        std::uint8_t topic;
        Bytes body;
    };
    // All of these arrive at age zero, so the freshness windows can't be what drops them. A tally
    // is refused on this path even though the archive path hands up an item of the same topic, as
    // LinksAndArchiveNotices shows.
    const Case cases[] = {
        {"topic 0", 0, json(fine)},
        {"topic 11", 11, json(fine)},
        {"topic 255", 255, json(fine)},
        {"ridden summary", 9, Bytes{'{', '}'}},
        {"tally", 10, Bytes{'{', '}'}},
        {"not JSON", 1, Bytes{'x'}},
        {"a crossing body as a result", 5, json(fine)},
        {"implausible crossing", 1, json(implausible)},
        {"hide list issued at 1e300", 4, json(issuedAt(1e300))},
        {"hide list issued at -1e300", 4, json(issuedAt(-1e300))},
        {"hide list issued beyond the doubles", 4, issuedText("1e400")},
    };
    for (const auto& c : cases) {
        r.hear(c.topic, c.body, 0);
        EXPECT_EQ(r.take(), 0u) << c.why;
    }

    // What passes carries the writer and, for laps, the packet as received.
    const Bytes writer(32, 0x5C);
    r.hear(1, json(fine), 0, writer);
    // These three bytes are not the item's encoding, so finding them in the event shows that the
    // packet was passed on as given and not encoded again.
    r.hear(6, json(lapMessage()), 0, writer, Bytes{1, 2, 3});
    ASSERT_EQ(r.events.size(), 2u);
    const auto& crossing = std::get<NetEvent::Crossing>(r.events[0].value);
    EXPECT_EQ(crossing.from, writer);
    // The link an item came through is reported apart from its writer; the two keys differ here so
    // that a mix-up would show.
    EXPECT_EQ(r.events[0].via, r.link);
    EXPECT_EQ(crossing.msg, fine);
    const auto& laps = std::get<NetEvent::Lap>(r.events[1].value);
    EXPECT_EQ(laps.msg, lapMessage());
    EXPECT_EQ(*laps.raw, (Bytes{1, 2, 3}));
    r.take();

    // Without a handler nothing is delivered.
    r.node->onEvent = nullptr;
    r.hear(1, json(fine), 0);
    r.node->mesh()->onEvent(MeshEvent{MeshEvent::Joined{writer}});
    EXPECT_TRUE(r.events.empty());
}

TEST(PeerNodeEvents, LinksAndArchiveNotices) {
    Receiver r;
    const Bytes key(32, 9);
    r.node->mesh()->onEvent(MeshEvent{MeshEvent::Joined{key}});
    r.node->mesh()->onEvent(MeshEvent{MeshEvent::Left{key}});
    const GossipItem item{10, 0, 0, std::nullopt, Bytes{'{', '}'}};
    const auto raw = voveravu::share(Bytes{7, 7});
    // The archive's time is in milliseconds and the event's in seconds: 1,700,000,000,250 becomes
    // 1,700,000,000.25. A quarter is exact in binary, which is why the doubles can be compared
    // with EXPECT_EQ.
    r.node->mesh()->onArchive(
        voveravu::ArchiveEvent{voveravu::ArchiveEvent::Archived{raw, item, key, 1'700'000'000'250}});
    r.node->mesh()->onArchive(voveravu::ArchiveEvent{voveravu::ArchiveEvent::Delivered{{Bytes(8, 1)}, key}});
    ASSERT_EQ(r.events.size(), 4u);
    EXPECT_EQ(std::get<NetEvent::Joined>(r.events[0].value).key, key);
    EXPECT_EQ(std::get<NetEvent::Left>(r.events[1].value).key, key);
    const auto& archived = std::get<NetEvent::Archived>(r.events[2].value);
    EXPECT_EQ(archived.writer, key);
    EXPECT_EQ(archived.item, item);
    EXPECT_EQ(archived.raw, raw);
    EXPECT_EQ(archived.time, 1'700'000'000.25);
    const auto& delivered = std::get<NetEvent::Delivered>(r.events[3].value);
    EXPECT_EQ(delivered.ids, std::vector<Bytes>{Bytes(8, 1)});
    EXPECT_EQ(delivered.by, key);
}

TEST(PeerNodeEvents, RatingRules) {
    Receiver r;
    const auto body = [](const RatingMsg& m) { return json(m); };
    const RatingMsg base = ratingMessage(now);
    struct Case {
        const char* why;
        RatingMsg msg;
        double ahead = 0;
        std::size_t rawSize = 0; // 0: the item's own encoding
        std::size_t keySize = 32;
        bool passes = true;
    };
    std::vector<Case> cases;
    // Each case changes a fresh copy of `base`, which passes by itself, so a refusal comes from
    // that one change.
    const auto with = [&](const char* why, auto change, bool passes) {
        Case c{why, base};
        change(c);
        c.passes = passes;
        cases.push_back(c);
    };
    with(
        "5 stars, 100000 rides", [](Case&) {}, true);
    with(
        "0 stars", [](Case& c) { c.msg.stars = 0; }, false);
    with(
        "6 stars", [](Case& c) { c.msg.stars = 6; }, false);
    with(
        "0 rides", [](Case& c) { c.msg.rides = 0; }, false);
    with(
        "100001 rides", [](Case& c) { c.msg.rides = 100'001; }, false);
    with(
        "upper-case map", [](Case& c) { c.msg.map[10] = 'C'; }, false);
    with(
        "route not an identifier", [](Case& c) { c.msg.route = "North Loop"; }, false);
    with(
        "ride too short to rate", [](Case& c) { c.msg.proof.distance = 4999; }, false);
    // The size limit applies to the packet as received and includes 1200 itself. The body stays
    // the same in both cases.
    with(
        "packet of 1200 bytes", [](Case& c) { c.rawSize = 1200; }, true);
    with(
        "packet of 1201 bytes", [](Case& c) { c.rawSize = 1201; }, false);
    with(
        "31-byte writer", [](Case& c) { c.keySize = 31; }, false);
    // The ride's time moves along with the signing time, keeping the gap at one hour, so only the
    // signing time is tested. Up to and including 600 s ahead passes, while an age of 365 days
    // (31,536,000 s) is already too old.
    with(
        "signed 600 s ahead", [](Case& c) { c.ahead = 600, c.msg.proof.at += 600; }, true);
    with(
        "signed 601 s ahead", [](Case& c) { c.ahead = 601, c.msg.proof.at += 601; }, false);
    with(
        "signed 365 days ago", [](Case& c) { c.ahead = -31'536'000, c.msg.proof.at -= 31'536'000; }, false);
    with(
        "signed 365 days less a second ago",
        [](Case& c) { c.ahead = -31'535'999, c.msg.proof.at -= 31'535'999; }, true);
    // Signing time is `now` here, and the ride's time is judged against it. The ride may be up to
    // 600 s later, the limit included, but must be less than 30 days (2,592,000 s) earlier.
    with(
        "ride 600 s after signing", [](Case& c) { c.msg.proof.at = now + 600; }, true);
    with(
        "ride 601 s after signing", [](Case& c) { c.msg.proof.at = now + 601; }, false);
    with(
        "ride 30 days before signing", [](Case& c) { c.msg.proof.at = now - 2'592'000; }, false);
    with(
        "ride 30 days less a second before", [](Case& c) { c.msg.proof.at = now - 2'591'999; }, true);
    for (const auto& c : cases) {
        Bytes raw = GossipItem{8, 1, 0, std::nullopt, body(c.msg)}.encoded();
        // Pads the real encoding with zeros to the wanted length; size 0 leaves it as it is.
        if (c.rawSize) raw.resize(c.rawSize, 0);
        r.hear(8, body(c.msg), c.ahead, Bytes(c.keySize, 0xAB), raw);
        // Has to be an ASSERT, because the lines below read the first event and would run past an
        // empty vector.
        ASSERT_EQ(r.events.size(), c.passes ? 1u : 0u) << c.why;
        if (c.passes) {
            const auto& event = std::get<NetEvent::Rating>(r.events[0].value);
            EXPECT_EQ(event.msg, c.msg) << c.why;
            EXPECT_EQ(event.time, now + c.ahead) << c.why;
            EXPECT_EQ(*event.raw, raw) << c.why;
        }
        r.take();
    }
    r.wall = std::numeric_limits<double>::infinity();
    r.hear(8, body(base), 0);
    EXPECT_EQ(r.take(), 0u) << "a clock that is not finite";
}

TEST(PeerNodeEvents, RatersNeedTheirWork) {
    const auto mined = rovantest::pythonVectors("tests/RovanCore/Multiplayer/Network/rater_work.py");
    if (mined.empty()) GTEST_SKIP() << "python3 with nacl is missing";
    const auto seed = voveravu::fromHex(mined.at("seed"));
    const auto key = voveravu::fromHex(mined.at("key"));
    ASSERT_TRUE(seed && key);
    // Nonces arrive as decimal text and use the full 64 bits, hence stoull.
    const auto nonce = [&](int bits) { return std::stoull(mined.at("nonce" + std::to_string(bits))); };
    // The program's own check agrees with the independent search.
    for (int bits : {7, 8, 19, 20}) {
        EXPECT_TRUE(voveravu::Identity::checkWork(*key, nonce(bits), bits)) << bits;
        EXPECT_FALSE(voveravu::Identity::checkWork(*key, nonce(bits), bits + 1)) << bits;
    }
    // And the key is the seed's, so a real signature from the rater carries it.
    Bytes exported = *seed;
    for (int i = 7; i >= 0; --i)
        exported.push_back(std::uint8_t(nonce(20) >> (8 * i)));
    const auto rater = voveravu::Identity::fromExported(exported);
    ASSERT_TRUE(rater);
    ASSERT_EQ(Bytes(rater->publicKey().begin(), rater->publicKey().end()), *key);

    struct Case {
        int powBits;
        int nonceBits;
        bool passes;
    };
    // The work asked is capped at 20 bits: a node set to 24 accepts a 20-bit nonce and still
    // refuses 19. Below the cap the setting applies as given, so 19 takes 19 and refuses 8, and 0
    // takes anything.
    const Case cases[] = {
        {24, 20, true}, {24, 19, false}, {20, 20, true}, {20, 19, false}, {19, 19, true},
        {19, 8, false}, {8, 8, true},    {8, 7, false},  {0, 7, true},
    };
    for (const auto& c : cases) {
        // The work asked is fixed when the node is built, so each case needs a receiver of its
        // own.
        Receiver r(c.powBits);
        // The nonce under test travels in the message. The signing identity keeps its 20-bit nonce
        // throughout, so the outcome turns on the message's nonce alone.
        const auto msg = ratingMessage(now, nonce(c.nonceBits));
        const auto raw = PeerNode::signedItem(msg, *rater, now);
        ASSERT_TRUE(raw);
        r.hear(8, json(msg), 0, *key, *raw);
        EXPECT_EQ(r.take(), c.passes ? 1u : 0u) << "powBits " << c.powBits << ", nonce of " << c.nonceBits;
    }
}
