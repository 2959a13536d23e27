// The peer node's settings and life, and what it publishes, between peer nodes on the simulated
// network.
#include "RovanCore/Multiplayer/RiddenMsg.hpp"
#include "RovanCore/Multiplayer/TallyMsg.hpp"
#include "RovanWire/JSONWire.hpp"
#include "RovanWire/LedgerWire.hpp"
#include "VoverAvu/Mesh/MeshNodeTestAccess.hpp"
#include "tests/RovanCore/Multiplayer/Network/PeerWorld.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace rovancore;
using rovantest::PeerSim;
using rovantest::PeerWorld;
using rovanwire::JSONWire;
using voveravu::Bytes;
using voveravu::GossipItem;
using voveravu::MeshConfig;
using voveravu::MeshEvent;

namespace {

// Scope values are bits: a hide list below goes out with both joined by |, and 0 means neither.
constexpr std::uint8_t durable = GossipItem::Scope::durable;
constexpr std::uint8_t everywhere = GossipItem::Scope::everywhere;

// The values matter only in that they are not defaults, so a field lost in encoding shows up when
// the received message is compared with this one.
rovanwire::CrossingMsg crossing() {
    return {42, rovanwire::CrossingMsg::Kind::sprint, 2, 1, 612.25};
}

rovanwire::ResultMsg result() {
    rovanwire::ResultMsg r;
    r.race = 0x0102030405060708ULL;
    r.map = "alps-loop";
    r.mode = "Scratch race";
    r.name = "Rider";
    r.flag = "NO";
    r.category = "B";
    r.time = 1800.5;
    r.laps = 3;
    r.place = 2;
    r.points = 18;
    r.avgPower = 240;
    return r;
}

// Leaves `best` unset, which lets the lap test tell whether publish() marked the lap itself.
rovanwire::LapMsg lap(double at) {
    rovanwire::LapMsg l;
    l.map = "alps-loop";
    l.lapTime = 95.5;
    l.at = at;
    l.name = "Rider";
    l.flag = "NO";
    l.category = "B";
    l.avgPower = 240;
    return l;
}

// The proof's time is cut to whole seconds, so an `at` of 1700000000.75 becomes 1700000000.
RideProof rideProof(double at) {
    return RideProof{20'000, 2400, 4, std::string(64, 'a'), std::floor(at)};
}

// The proof is dated an hour before the rating, so the ride comes before the vote that rests on
// it.
RatingMsg ratingAt(double at) {
    return RatingMsg{std::string(64, 'c'), "north-loop", 4, 3, 0, rideProof(at - 3600)};
}

// The work field is left alone here: record() fills it in with the node's own nonce, and the
// ledger test sets the same value before it compares.
RiddenMsg ridden(double at) {
    RiddenMsg m;
    m.map = "alps-loop";
    m.course = "north-loop";
    m.version = "0123456789abcdef";
    m.rides = 2;
    m.laps = 8;
    m.metres = 40'000;
    m.proof = rideProof(at - 3600);
    return m;
}

TallyMsg tally() {
    return TallyMsg{RiderTally{"0011223344556677", 12, 2, 5, 1'700'000'000}};
}

rovanwire::RiderState state(std::uint8_t map, float progress) {
    rovanwire::RiderState s;
    s.map = map;
    s.progress = progress;
    return s;
}

// The item inside a signed record.
GossipItem opened(const Bytes& raw) {
    // A record that does not open is reported as a failure but yields an empty item, so the caller
    // goes on and its field checks fail too instead of reading through an empty optional.
    auto item = GossipItem::open(raw);
    EXPECT_TRUE(item);
    return item ? item->item : GossipItem{};
}

// Compares the fields that decide where an item travels as well as its body. The topic is printed
// with each mismatch because one test calls this for several topics in a row.
void expectItem(const GossipItem& item, std::uint8_t topic, std::uint8_t scope, std::uint8_t channel,
                const std::optional<Bytes>& to, const Bytes& body) {
    EXPECT_EQ(item.topic, topic);
    EXPECT_EQ(item.scope, scope) << "topic " << int(topic);
    EXPECT_EQ(item.channel, channel) << "topic " << int(topic);
    EXPECT_EQ(item.to, to) << "topic " << int(topic);
    EXPECT_EQ(item.body, body) << "topic " << int(topic);
}

// Settings for a node that keeps ledger records. The archive policy is set either way, and
// `serves` decides only whether the node also acts as an archive for others: keeping(false) is a
// rider who writes records, keeping(true) the one who collects them. Both ends of the offer wait
// are 0.5, which takes the spread out of it and keeps the simulated runs short.
PeerNode::Config keeping(bool serves) {
    auto config = PeerWorld::quiet();
    config.archive = rovanwire::LedgerWire::networkPolicy({});
    config.archive->budgets.offerWait = {0.5, 0.5};
    config.archives = serves;
    return config;
}

// The ASSERT leaves only this helper, not the test that called it; it is here so that a missing
// item is not dereferenced on the next line.
void expectHeard(const std::optional<MeshEvent::Item>& heard, std::uint8_t topic, std::uint8_t scope,
                 std::uint8_t channel, const std::optional<Bytes>& to, const Bytes& body) {
    ASSERT_TRUE(heard) << "no item of topic " << int(topic);
    expectItem(heard->item, topic, scope, channel, to, body);
}

} // namespace

TEST(PeerNodeSettings, MeshSettingsFollowTheGameSettings) {
    // Nearly every value set here differs from the default checked further down, so a setting that
    // mesh() forgets to carry over cannot pass by chance.
    PeerNode::Config config;
    config.port = 4321;
    config.useDHT = false;
    config.useLAN = false;
    config.maxConnections = 2000;
    config.seeds = {voveravu::Endpoint::local(7000)};
    config.seedHosts = {"seed.example"};
    config.routerHosts = {"router.example"};
    config.cache.anchors = {voveravu::Endpoint::local(7001)};
    config.relays = true;
    config.relayBudget = 125'000;
    config.relayAllowance = 5000;
    // Answers for map 3 alone, so the checks below can see both a known length and an unknown one
    // pass through loopLength.
    config.lapLength = [](std::uint8_t map) {
        return map == 3 ? std::optional<float>(1234.5f) : std::nullopt;
    };
    config.autoTick = false;
    config.powBits = 12;
    config.archiveDirectory = "/nowhere/archive";
    const MeshConfig mesh = config.mesh();
    // Mesh settings untouched by the game, to compare with where the expected default is a list
    // and not a plain number.
    const MeshConfig plain("anything");

    EXPECT_EQ(mesh.network, "rovan-main-2");
    EXPECT_EQ(mesh.port, 4321);
    EXPECT_FALSE(mesh.useDHT);
    EXPECT_FALSE(mesh.useLAN);
    EXPECT_EQ(mesh.maxLinks, 2000);
    EXPECT_EQ(mesh.seeds, config.seeds);
    EXPECT_EQ(mesh.seedHosts, config.seedHosts);
    EXPECT_EQ(mesh.routerHosts, config.routerHosts);
    EXPECT_EQ(mesh.cache, config.cache);
    EXPECT_EQ(mesh.relays, std::optional<bool>(true));
    EXPECT_EQ(mesh.relayBudget, 125'000);
    EXPECT_EQ(mesh.relayAllowance, 5000);
    EXPECT_EQ(mesh.loopLength(3), std::optional<float>(1234.5f));
    EXPECT_EQ(mesh.loopLength(4), std::nullopt);
    EXPECT_FALSE(mesh.autoTick);
    EXPECT_EQ(mesh.powBits, 12);
    EXPECT_EQ(mesh.archiveDirectory, config.archiveDirectory);
    // The rule is a function, which cannot be compared as a whole, so it is asked for each of the
    // 256 possible topic bytes.
    for (int topic = 0; topic < 256; ++topic)
        EXPECT_EQ(mesh.topicRule(std::uint8_t(topic)), rovanwire::topicRule(std::uint8_t(topic))) << topic;
    // What the game does not set keeps the mesh's defaults.
    EXPECT_EQ(mesh.localService, "_rovan._udp");
    EXPECT_EQ(mesh.maxRelayedLinks, 16);
    EXPECT_EQ(mesh.anchors, 2);
    EXPECT_EQ(mesh.maxObservers, 4);
    EXPECT_EQ(mesh.dhtRouters, plain.dhtRouters);

    // The defaults of the game's settings.
    const MeshConfig fresh = PeerNode::Config{}.mesh();
    EXPECT_EQ(fresh.network, "rovan-main-2");
    EXPECT_EQ(fresh.port, 0);
    EXPECT_TRUE(fresh.useDHT && fresh.useLAN && fresh.autoTick);
    EXPECT_EQ(fresh.maxLinks, 40);
    EXPECT_TRUE(fresh.seeds.empty() && fresh.seedHosts.empty() && fresh.routerHosts.empty());
    // Unset is distinct from false here: whether to relay is left open until the game sets it.
    EXPECT_EQ(fresh.relays, std::nullopt);
    EXPECT_EQ(fresh.relayBudget, 32000);
    EXPECT_EQ(fresh.relayAllowance, 8000);
    EXPECT_EQ(fresh.loopLength(3), std::nullopt);
    EXPECT_EQ(fresh.powBits, 20);
    EXPECT_FALSE(fresh.archive);
    EXPECT_FALSE(fresh.archiveDirectory);

    // Serving as an archive needs a policy.
    struct Case {
        bool archives;
        bool policy;
        bool serves;
    };
    // The derived flag is the AND of the two settings: archives without a policy gives false,
    // while a policy without archives is still carried over and the node just does not serve.
    for (const Case c : {Case{true, false, false}, Case{true, true, true}, Case{false, true, false},
                         Case{false, false, false}}) {
        PeerNode::Config settings;
        settings.archives = c.archives;
        if (c.policy) settings.archive = rovanwire::LedgerWire::networkPolicy({});
        const auto derived = settings.mesh();
        EXPECT_EQ(derived.archives, c.serves) << c.archives << c.policy;
        EXPECT_EQ(derived.archive.has_value(), c.policy);
    }
}

TEST(PeerNodeSettings, NodeCardFromTheGameCard) {
    struct Case {
        rovanwire::PeerCard::Role role;
        voveravu::NodeRole mesh;
    };
    // The game's roles and the mesh's are separate enums, so each pair is spelled out; a rider is
    // a plain peer to the mesh and a node is a relay.
    for (const Case c : {Case{rovanwire::PeerCard::Role::rider, voveravu::NodeRole::peer},
                         Case{rovanwire::PeerCard::Role::observer, voveravu::NodeRole::observer},
                         Case{rovanwire::PeerCard::Role::node, voveravu::NodeRole::relay}}) {
        auto card = PeerWorld::riderCard("Rovan relay one", 987654321);
        card.role = c.role;
        card.network = "rovan-test-2";
        card.app = "rovan/1.1";
        const auto node = PeerNode::nodeCard(card);
        EXPECT_EQ(node.role, c.mesh);
        EXPECT_EQ(node.network, "rovan-test-2");
        EXPECT_EQ(node.app, "rovan/1.1");
        EXPECT_EQ(node.pow, 987654321u);
        // The whole game card travels as the profile, including the fields copied out beside it,
        // so decoding the profile gives back an equal card.
        EXPECT_EQ(node.profile, JSONWire::encode(card));
        EXPECT_EQ(JSONWire::decode<rovanwire::PeerCard>(node.profile), card);
    }
}

TEST(PeerNodeLife, MadeStoppedOnTheTransportGiven) {
    PeerWorld world;
    auto transport = world.net->makeTransport(voveravu::MemorySwitch::NAT::open, false, false);
    auto queue = std::make_shared<voveravu::ManualQueue>();
    auto node = PeerNode::make(*voveravu::Identity::generate(0), PeerWorld::riderCard("Rider", 0),
                               PeerWorld::quiet(), transport, queue);
    EXPECT_EQ(node->port(), transport->port());
    EXPECT_EQ(node->queue(), queue);
    EXPECT_FALSE(node->keepsLedger());
    EXPECT_TRUE(keeping(false).archive.has_value());
    EXPECT_EQ(node->channel.withLock([](std::uint8_t c) { return c; }), 0);
    // Runs whatever making the node may have queued, to show that none of it starts the mesh.
    queue->drain();
    EXPECT_FALSE(voveravu::MeshNodeTestAccess(node->mesh()).running());
    node->start();
    // start() does its work on the node's queue, and a ManualQueue runs nothing until it is
    // drained, so the mesh counts as running only after this.
    queue->drain();
    EXPECT_TRUE(voveravu::MeshNodeTestAccess(node->mesh()).running());
    // There is no drain between this call and the check: the mesh has to be stopped by the time
    // stop() returns.
    node->stop();
    EXPECT_FALSE(voveravu::MeshNodeTestAccess(node->mesh()).running());
}

TEST(PeerNodeLife, LocalStateIsThePresence) {
    PeerWorld world;
    auto& a = world.add();
    auto& b = world.add();
    ASSERT_TRUE(world.link(a, b));
    // The channel sits behind a lock, so it is read inside withLock and copied out.
    const auto channelOfA = [&] { return a.node->channel.withLock([](std::uint8_t c) { return c; }); };
    // A node that links afresh learns channel and position from the greeting; presence follows.
    const auto newcomerSees = [&] {
        // Each call adds one more node to the world and returns a copy of what that node knows
        // about the first one. A fresh node has no earlier presence to fall back on, so an old
        // value cannot hide a missing update.
        auto& c = world.add();
        EXPECT_TRUE(world.link(c, a));
        world.run(1);
        return *voveravu::MeshNodeTestAccess(c.node->mesh()).peer(a.key());
    };

    const auto riding = state(3, 120.5f);
    a.node->setLocal(riding);
    world.run(1);
    EXPECT_EQ(channelOfA(), 3);
    const auto seenByB = *voveravu::MeshNodeTestAccess(b.node->mesh()).peer(a.key());
    EXPECT_EQ(seenByB.channel, 3);
    EXPECT_EQ(seenByB.position, 120.5f);
    EXPECT_EQ(seenByB.aside().presence, riding.encoded());

    // Map 0: no payload, so no channel (the mesh tells a position only with a channel).
    a.node->setLocal(state(0, 44.0f));
    // One step lets the node take up the new state before a newcomer links and is greeted.
    world.step();
    EXPECT_EQ(channelOfA(), 0);
    const auto mapZero = newcomerSees();
    EXPECT_EQ(mapZero.channel, 0);
    EXPECT_EQ(mapZero.aside().presence, std::nullopt);

    // Puts a real state back first, so that clearing it with nullopt is tested from a set state
    // and not from the empty one that map 0 left behind.
    a.node->setLocal(riding);
    world.step();
    EXPECT_EQ(newcomerSees().aside().presence, riding.encoded());
    a.node->setLocal(std::nullopt);
    world.step();
    EXPECT_EQ(channelOfA(), 0);
    const auto cleared = newcomerSees();
    EXPECT_EQ(cleared.channel, 0);
    // The position falls back to 0 together with the channel; the 120.5 from before must not
    // linger.
    EXPECT_EQ(cleared.position, 0.0f);
    EXPECT_EQ(cleared.aside().presence, std::nullopt);
}

TEST(PeerNodePublish, RaceMessagesGoOutAsGossip) {
    PeerWorld world;
    auto& a = world.add();
    auto& b = world.add();
    ASSERT_TRUE(world.link(a, b));
    // Both riders are on map 3, which makes 3 the channel of the items below.
    a.node->setLocal(state(3, 10));
    b.node->setLocal(state(3, 20)); // durable items without `everywhere` stay on their channel
    world.run(1);

    const auto race = crossing();
    a.node->publish(race);
    const rovanwire::StartMsg start{42, world.wall() + 300};
    a.node->publish(start);
    const rovanwire::ReportMsg report{"abcd", "name-hash", rovanwire::ReportMsg::Reason::advertising};
    a.node->report(report);
    const auto plain = result();
    a.node->publish(plain); // no archive policy: gossip
    rovanwire::HideList list;
    list.version = 3;
    list.issued = world.wall();
    list.entries = {
        {std::string(64, 'e'), std::nullopt, rovanwire::HideList::Entry::Action::bar, std::nullopt}};
    a.node->publish(list);
    world.run(0.5);

    // Crossings, starts and results are durable and tied to the channel. A report goes everywhere
    // but is not durable, and a hide list is both. The channel is 3 in each case, even for those
    // that go everywhere.
    expectHeard(b.item(1), 1, durable, 3, std::nullopt, JSONWire::encode(race));
    expectHeard(b.item(7), 7, durable, 3, std::nullopt, JSONWire::encode(start));
    expectHeard(b.item(3), 3, everywhere, 3, std::nullopt, JSONWire::encode(report));
    expectHeard(b.item(5), 5, durable, 3, std::nullopt, JSONWire::encode(plain));
    expectHeard(b.item(4), 4, everywhere | durable, 3, std::nullopt, JSONWire::encode(list));
    for (const auto& item : b.items)
        EXPECT_EQ(item.from, a.key());

    // The same traffic seen one layer up: each item must also arrive once as a decoded event,
    // equal to the message that was published.
    ASSERT_EQ(b.all<NetEvent::Crossing>().size(), 1u);
    EXPECT_EQ(b.all<NetEvent::Crossing>()[0].msg, race);
    EXPECT_EQ(b.all<NetEvent::Crossing>()[0].from, a.key());
    ASSERT_EQ(b.all<NetEvent::Start>().size(), 1u);
    EXPECT_EQ(b.all<NetEvent::Start>()[0].msg, start);
    ASSERT_EQ(b.all<NetEvent::Report>().size(), 1u);
    EXPECT_EQ(b.all<NetEvent::Report>()[0].msg, report);
    ASSERT_EQ(b.all<NetEvent::Result>().size(), 1u);
    EXPECT_EQ(b.all<NetEvent::Result>()[0].msg, plain);
    ASSERT_EQ(b.all<NetEvent::HideList>().size(), 1u);
    EXPECT_EQ(b.all<NetEvent::HideList>()[0].list, list);
    // The one event at the sender is the link to the other node, so its five messages were not
    // reported back to it.
    EXPECT_TRUE(a.events.size() == 1 && std::holds_alternative<NetEvent::Joined>(a.events[0].value))
        << "nothing of its own comes back";
}

TEST(PeerNodePublish, AHideListAtTheTopicsLimitTravels) {
    PeerWorld world;
    auto& a = world.add();
    auto& b = world.add();
    ASSERT_TRUE(world.link(a, b));
    world.run(1);

    // The maintainer grows the list until the next entry would not fit.
    const auto maintainer = *voveravu::Identity::generate(0);
    rovanwire::HideList list;
    rovanwire::HideList::Entry refused;
    // The loop has no bound of its own and ends on TooLarge. Each entry holds 64 hex characters,
    // so 8192 bytes are full before 128 entries and the counter does not wrap round to keys
    // already used.
    for (std::uint8_t i = 0;; ++i) {
        const rovanwire::HideList::Entry entry{voveravu::hex(voveravu::sha256(Bytes{i})), std::nullopt,
                                               rovanwire::HideList::Entry::Action::bar, std::nullopt};
        try {
            // When next() throws, the assignment does not happen, so `list` still holds the
            // longest version that fitted.
            list = list.next(entry, {}, std::chrono::system_clock::time_point{}, maintainer);
        } catch (const rovanwire::HideList::TooLarge&) {
            refused = entry;
            break;
        }
    }
    ASSERT_GT(list.entries.size(), 50u);
    // Holds when the encoded list is longer than 8102 bytes, which shows that the loop stopped
    // because of the size and not for some earlier reason.
    EXPECT_GT(JSONWire::encode(list).size() + 90, 8192u) << "within one entry of the limit";

    a.node->publish(list);
    world.run(0.5);
    ASSERT_EQ(b.all<NetEvent::HideList>().size(), 1u);
    const auto heard = b.all<NetEvent::HideList>()[0].list;
    EXPECT_EQ(heard, list);
    EXPECT_TRUE(heard.isValid(std::vector<std::string>{voveravu::hex(maintainer.publicKey())}));

    // The list one entry longer, signed regardless, is what the mesh would have dropped.
    auto over = list;
    over.entries.push_back(refused);
    // Signed again over the longer content, so the signature matches and does not set this list
    // apart from the one that arrived.
    over.signature = voveravu::hex(*maintainer.sign(over.signedBytes()));
    ASSERT_GT(JSONWire::encode(over).size(), 8192u);
    a.node->publish(over);
    world.run(0.5);
    // Still the one list from before: publishing the longer one raised no second event.
    EXPECT_EQ(b.all<NetEvent::HideList>().size(), 1u);
}

TEST(PeerNodePublish, ThumbsReachTheirRecipientOnly) {
    PeerWorld world;
    auto& a = world.add();
    auto& b = world.add();
    auto& c = world.add();
    ASSERT_TRUE(world.link(a, b));
    ASSERT_TRUE(world.link(a, c));
    // The third node is linked to both others, so its hearing nothing is down to the address on
    // the item and not to a missing path.
    ASSERT_TRUE(world.link(b, c));
    a.node->sendThumbs(b.key(), 77);
    world.run(0.5);

    const auto item = b.item(2);
    ASSERT_TRUE(item);
    // Scope 0 and, as the sender has set no local state, channel 0; the recipient's key is what
    // directs the item. The same key is repeated as hex inside the message.
    expectHeard(item, 2, 0, 0, b.key(), JSONWire::encode(rovanwire::ThumbsMsg{voveravu::hex(b.key()), 77}));
    const auto thumbs = b.all<NetEvent::Thumbs>();
    ASSERT_EQ(thumbs.size(), 1u);
    EXPECT_EQ(thumbs[0].from, a.key());
    EXPECT_EQ(thumbs[0].msg.to, voveravu::hex(b.key()));
    EXPECT_EQ(thumbs[0].msg.race, 77u);
    EXPECT_FALSE(c.item(2));
    EXPECT_TRUE(c.all<NetEvent::Thumbs>().empty());
}

TEST(PeerNodePublish, LapsAreRecordsOnlyWhenBestAndKept) {
    PeerWorld world;
    // The publisher has an archive policy but does not serve; the listener has neither, so what it
    // hears arrives as ordinary gossip.
    auto& a = world.add(keeping(false));
    auto& b = world.add();
    ASSERT_TRUE(world.link(a, b));
    a.node->setLocal(state(5, 10));
    b.node->setLocal(state(5, 20));
    world.run(1);

    const auto ridden = lap(world.wall() - 60);
    // An ordinary lap gives no record back, even on a node that keeps a ledger; it is only
    // gossiped.
    EXPECT_EQ(a.node->publish(ridden, false), std::nullopt);
    world.run(0.5);
    expectHeard(b.item(6), 6, 0, 5, std::nullopt, JSONWire::encode(ridden));
    ASSERT_EQ(b.all<NetEvent::Lap>().size(), 1u);
    EXPECT_EQ(b.all<NetEvent::Lap>()[0].msg.best, std::nullopt);

    const auto record = a.node->publish(ridden, true);
    ASSERT_TRUE(record);
    // publish() sets the mark itself, so the record's body is the lap with `best` true and not the
    // lap as it was passed in.
    auto marked = ridden;
    marked.best = true;
    expectItem(opened(*record), 6, 0, 5, std::nullopt, JSONWire::encode(marked));
    world.run(0.5);
    const auto laps = b.all<NetEvent::Lap>();
    ASSERT_EQ(laps.size(), 2u);
    EXPECT_EQ(laps[1].msg, marked);
    EXPECT_EQ(laps[1].from, a.key());
    ASSERT_TRUE(laps[1].raw);
    // The listener gets the very bytes that publish() returned, so the signed record can be passed
    // on or stored without signing it again.
    EXPECT_EQ(*laps[1].raw, *record);

    // Without a policy a best lap is gossip too, still marked.
    auto& c = world.add();
    ASSERT_TRUE(world.link(c, b));
    c.node->setLocal(state(5, 30));
    world.run(1);
    // The missing return value tells this case from the one above: the lap is marked and heard,
    // but no record comes back to the caller.
    EXPECT_EQ(c.node->publish(lap(world.wall() - 30), true), std::nullopt);
    world.run(0.5);
    ASSERT_EQ(b.all<NetEvent::Lap>().size(), 3u);
    EXPECT_EQ(b.all<NetEvent::Lap>()[2].msg.best, std::optional<bool>(true));
    EXPECT_EQ(b.all<NetEvent::Lap>()[2].from, c.key());
}

TEST(PeerNodePublish, RatingsAreSignedRecordsEitherWay) {
    PeerWorld world;
    auto& plain = world.add();
    auto& keeper = world.add(keeping(false));
    auto& b = world.add();
    ASSERT_TRUE(world.link(plain, b));
    ASSERT_TRUE(world.link(keeper, b));
    // Puts the publisher on channel 9, so the channel 0 expected below shows that a rating does
    // not take the rider's channel as a lap does.
    plain.node->setLocal(state(9, 10));
    world.step();

    const auto vote = ratingAt(world.wall());
    // Read just before publishing; the record's time is compared to the millisecond, so nothing
    // may advance the world between the two lines.
    const double signedAt = world.wall();
    const auto signedHere = plain.node->publish(vote);
    ASSERT_TRUE(signedHere);
    const auto open = GossipItem::open(*signedHere);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->time, std::uint64_t(signedAt * 1000));
    expectItem(open->item, 8, everywhere, 0, std::nullopt, JSONWire::encode(vote));

    const auto archived = keeper.node->publish(vote);
    ASSERT_TRUE(archived);
    expectItem(opened(*archived), 8, everywhere, 0, std::nullopt, JSONWire::encode(vote));
    world.run(0.5);

    const auto ratings = b.all<NetEvent::Rating>();
    ASSERT_EQ(ratings.size(), 2u);
    for (const auto& r : ratings) {
        EXPECT_EQ(r.msg, vote);
        ASSERT_TRUE(r.raw);
        // Both ratings have the same content, so the sender's key decides which of the two records
        // the bytes must match.
        EXPECT_EQ(*r.raw, r.from == plain.key() ? *signedHere : *archived);
    }
    // The record holds whole milliseconds, cut and not rounded, and the event gives them back as
    // seconds: 1700000000.2567 becomes 1700000000256 and then 1700000000.256.
    EXPECT_EQ(ratings[0].time, double(std::uint64_t(signedAt * 1000)) / 1000);
}

TEST(PeerNodePublish, LedgerRecordsReachAnArchive) {
    PeerWorld world;
    auto& rider = world.add(keeping(false));
    auto& archive = world.add(keeping(true));
    ASSERT_TRUE(world.link(rider, archive));
    rider.node->setLocal(state(4, 10));
    archive.node->setLocal(state(4, 20));
    world.run(1);

    const auto finished = result();
    rider.node->publish(finished);
    auto summary = ridden(world.wall());
    const auto riddenRecord = rider.node->record(summary);
    const auto tallyRecord = rider.node->record(tally());
    ASSERT_TRUE(riddenRecord);
    ASSERT_TRUE(tallyRecord);

    // record() takes the summary, puts in the node's own proof of work and then signs, so the
    // expected body needs the same nonce.
    summary.pow = rider.node->identity().nonce;
    // A summary carries the rider's channel, 4 here, while a tally is written with channel 0
    // whatever map the rider is on.
    expectItem(opened(*riddenRecord), 9, 0, 4, std::nullopt, JSONWire::encode(summary));
    expectItem(opened(*tallyRecord), 10, 0, 0, std::nullopt, *tally().body());

    // A result kept by the policy goes out as the rider's own gossip, and the archive keeps it.
    world.run(0.5);
    expectHeard(archive.item(5), 5, durable, 4, std::nullopt, JSONWire::encode(finished));
    ASSERT_EQ(archive.all<NetEvent::Result>().size(), 1u);
    EXPECT_EQ(archive.all<NetEvent::Result>()[0].msg, finished);
    EXPECT_FALSE(archive.item(9)) << "ridden summaries are never gossip";
    EXPECT_FALSE(archive.item(10)) << "nor are tallies";

    // Records reach the archive through its own exchange and not by gossip, so the world runs far
    // longer here than the half second that gossip gets.
    world.run(20);
    // Keyed by topic, so an item archived twice would still count once; three entries mean that
    // topics 5, 9 and 10 all arrived.
    std::map<std::uint8_t, NetEvent::Archived> kept;
    for (const auto& e : archive.all<NetEvent::Archived>())
        kept[e.item.topic] = e;
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[5].item.body, JSONWire::encode(finished));
    EXPECT_EQ(kept[5].writer, rider.key());
    ASSERT_TRUE(kept[9].raw && kept[10].raw);
    // The archive holds the writer's signed bytes unchanged, which is why they can be compared
    // with what record() returned.
    EXPECT_EQ(*kept[9].raw, *riddenRecord);
    EXPECT_EQ(*kept[10].raw, *tallyRecord);
    EXPECT_EQ(kept[10].time, double(GossipItem::open(*tallyRecord)->time) / 1000);
    EXPECT_TRUE(rider.all<NetEvent::Delivered>().size() >= 1u);

    // A summary whose parts hold a ":" would share its slot with another course's: refused,
    // though the archive's subject rule would take it.
    auto colliding = ridden(world.wall());
    // Joined by a colon, "alps" and "loop:north-loop" give "alps:loop:north-loop", the same as
    // "alps:loop" with "north-loop".
    colliding.map = "alps";
    colliding.course = "loop:north-loop";
    // Confirms first that the policy accepts this body, so the refusal on the next line must come
    // from record() itself.
    ASSERT_TRUE(archive.node->config().archive->subject(9, JSONWire::encode(colliding), rider.key()));
    EXPECT_EQ(rider.node->record(colliding), std::nullopt);

    // A node without a policy keeps no records.
    auto& plain = world.add();
    EXPECT_EQ(plain.node->record(tally()), std::nullopt);
    EXPECT_EQ(plain.node->record(ridden(world.wall())), std::nullopt);
}

TEST(PeerNodePublish, SignedItemsWithoutANode) {
    const auto identity = *voveravu::Identity::generate(0);
    // The time is given in seconds and stored in milliseconds with the rest cut off: 1.9996 s is
    // 1999.6 ms and is kept as 1999, not 2000.
    const auto laps = PeerNode::signedItem(lap(1'700'000'000), 7, identity, 1.9996);
    ASSERT_TRUE(laps);
    const auto lapOpen = GossipItem::open(*laps);
    ASSERT_TRUE(lapOpen);
    EXPECT_EQ(lapOpen->time, 1999u);
    EXPECT_EQ(lapOpen->writer, Bytes(identity.publicKey().begin(), identity.publicKey().end()));
    expectItem(lapOpen->item, 6, 0, 7, std::nullopt, JSONWire::encode(lap(1'700'000'000)));

    const auto vote = ratingAt(1'700'000'000);
    // A quarter of a second is exact in binary, so this must come out as 1700000000250 with no
    // rounding to allow for. Unlike a lap, a rating takes no channel argument.
    const auto ratings = PeerNode::signedItem(vote, identity, 1'700'000'000.25);
    ASSERT_TRUE(ratings);
    const auto ratingOpen = GossipItem::open(*ratings);
    ASSERT_TRUE(ratingOpen);
    EXPECT_EQ(ratingOpen->time, 1'700'000'000'250u);
    expectItem(ratingOpen->item, 8, everywhere, 0, std::nullopt, JSONWire::encode(vote));
    // A time before the epoch has no unsigned form, so it is held at 0 instead of wrapping to a
    // huge number.
    EXPECT_EQ(GossipItem::open(*PeerNode::signedItem(vote, identity, -5))->time, 0u);
}

TEST(PeerNodeLife, DroppingARunningNodeStopsItsMesh) {
    PeerWorld world;
    auto transport = world.net->makeTransport(voveravu::MemorySwitch::NAT::open, false, false);
    auto queue = std::make_shared<voveravu::ManualQueue>();
    auto node = PeerNode::make(*voveravu::Identity::generate(0), PeerWorld::riderCard("Rider", 0),
                               PeerWorld::quiet(), transport, queue);
    int heard = 0;
    node->onEvent = [&heard](const NetEvent&) { ++heard; };
    node->start();
    queue->drain();
    // This second owner keeps the mesh alive after the node is gone, so its callbacks can still be
    // called below.
    const auto mesh = node->mesh();
    // Calls the mesh's handler directly instead of linking a second node; the count shows that
    // events do pass through while the node lives.
    node->mesh()->onEvent(MeshEvent{MeshEvent::Joined{Bytes(32, 7)}});
    EXPECT_EQ(heard, 1);

    node.reset();
    EXPECT_FALSE(voveravu::MeshNodeTestAccess(mesh).running());
    // The mesh outlives the node here; what it still reports goes nowhere.
    mesh->onEvent(MeshEvent{MeshEvent::Joined{Bytes(32, 7)}});
    // The archive callback is separate from the event callback, so it too has to cope with a node
    // that no longer exists.
    mesh->onArchive(voveravu::ArchiveEvent{voveravu::ArchiveEvent::Delivered{{Bytes(8, 1)}, Bytes(32, 7)}});
    EXPECT_EQ(heard, 1);
}

TEST(PeerNodeLife, DroppedOnItsOwnQueueWithoutWaiting) {
    PeerWorld world;
    auto transport = world.net->makeTransport(voveravu::MemorySwitch::NAT::open, false, false);
    auto queue = std::make_shared<voveravu::ManualQueue>();
    auto node = PeerNode::make(*voveravu::Identity::generate(0), PeerWorld::riderCard("Rider", 0),
                               PeerWorld::quiet(), transport, queue);
    node->start();
    queue->drain();
    // Held weakly, so that the test itself does not keep the mesh alive and expired() can answer
    // for the node alone.
    const std::weak_ptr<voveravu::MeshNode> mesh = node->mesh();
    // The task takes over the only reference to the node and drops it while the queue is running
    // that task. Waiting there for the queue to finish other work would never end, as the queue
    // cannot go on until this task returns. The lambda is mutable because reset() changes its
    // captured pointer.
    queue->post([last = std::move(node)]() mutable { last.reset(); });
    queue->drain();
    EXPECT_TRUE(mesh.expired()) << "the mesh goes with its only owner";
}
