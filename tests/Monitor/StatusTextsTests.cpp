/*
 * Checks the sentences the monitor shows about its relay, its seats and the other nodes it is
 * linked to. Each test builds its facts, stats or snapshots by hand, passes them to a free
 * function of monitor and compares the whole result, so a changed word or separator fails here.
 * The node tests go in two steps: otherNodes() joins the watcher's and the relay's peers into one
 * set of counts, and otherNodesText() turns such counts into a line. Peers come from the numbered
 * rider fixtures, and the same number stands for the same peer in both snapshots and in the set of
 * own keys.
 */
#include "Monitor/StatusTexts.hpp"
#include "RovanCore/Multiplayer/Network/NetSnapshot.hpp"

#include "tests/Monitor/RiderFixtures.hpp"

#include <gtest/gtest.h>

#include <string>

using monitor::OtherNodes;
using monitor::PortMap;
using monitor::RelayFacts;
using Health = voveravu::NetHealth::State;
using voveravu::NATKind;

namespace {

// The rows run in order of precedence, and several hold facts that a later rule would also match.
// The first has a connected network and an open port, yet reads "Relay off" because the switch is
// looked at first. Moving a rule in relayStatus() shows up as the wrong sentence for such a row.
TEST(StatusTexts, RelayStatusTakesTheFirstRuleThatApplies) {
    struct Case {
        const char* why;
        bool enabled, running;
        Health health;
        NATKind nat;
        PortMap::State port;
        bool opensPort;
        const char* text;
    };
    const auto off = PortMap::State::off();
    const Case cases[] = {
        {"switched off", false, true, Health::connected, NATKind::open,
         PortMap::State::open("1.2.3.4", 46881), true, "Relay off"},
        {"no node", true, false, Health::connected, NATKind::open, off, true, "Relay couldn't start"},
        {"offline", true, true, Health::offline, NATKind::open, off, true, "No internet connection"},
        {"blocked", true, true, Health::blocked, NATKind::open, off, true, "This network is blocking Rovan"},
        {"open NAT beats a refusal", true, true, Health::connected, NATKind::open,
         PortMap::State::refused("no"), true, "Relay reachable from the internet"},
        {"port open", true, true, Health::searching, NATKind::strict, PortMap::State::open("1.2.3.4", 46881),
         true, "Relay reachable from the internet"},
        {"direct", true, true, Health::searching, NATKind::unknown, PortMap::State::direct("1.2.3.4"), false,
         "Relay reachable from the internet"},
        {"provider NAT", true, true, Health::connected, NATKind::strict,
         PortMap::State::doubleNAT("100.72.1.2", 46881), true,
         "Relay not reachable from the internet: your provider's NAT is in the way"},
        {"router in front", true, true, Health::connected, NATKind::easy,
         PortMap::State::doubleNAT("192.168.1.1", 46881), true,
         "Relay not reachable yet: open UDP 46881 on the router in front of yours"},
        {"refused", true, true, Health::connected, NATKind::easy, PortMap::State::refused("no"), true,
         "Relay not reachable yet: forward UDP 46881 on your router"},
        {"asking", true, true, Health::starting, NATKind::unknown, PortMap::State::asking(), true,
         "Relay starting: asking the router to open UDP 46881"},
        {"mapping off, asked to open", true, true, Health::connected, NATKind::easy, off, true,
         "Relay not reachable yet"},
        {"mapping off, not asked", true, true, Health::connected, NATKind::easy, off, false,
         "Relay not reachable yet: forward UDP 46881 on your router"},
    };
    for (const Case& c : cases) {
        // The facts hold a pointer to this snapshot, so it has to live until relayStatus() has
        // returned. A new one for each row keeps one row's health out of the next.
        rovancore::NetSnapshot snap;
        snap.health.state = c.health;
        snap.health.nat = c.nat;
        // The last flag is left out and takes its default, which gives the sentences about
        // routers. The loopback checks further down pass false for it.
        const RelayFacts facts{c.enabled, c.running, 46881, c.opensPort, c.port, &snap};
        EXPECT_EQ(monitor::relayStatus(facts), c.text) << c.why;
    }
    // A missing snapshot reads as an empty one; the port is the relay's own.
    EXPECT_EQ(monitor::relayStatus({true, true, 50000, true, PortMap::State::asking(), nullptr}),
              "Relay starting: asking the router to open UDP 50000");
    // Facts left at their defaults must not count as reachable.
    EXPECT_FALSE(monitor::relayReachable(RelayFacts{}));
    // On loopback no router is asked, whatever the setting: nothing to forward.
    for (const bool opens : {true, false}) {
        // Without the loopback flag, a connected relay with mapping off would read "not reachable
        // yet" in one wording or the other, depending on opens. With the flag false both values
        // must give the same sentence.
        rovancore::NetSnapshot snap;
        snap.health.state = Health::connected;
        EXPECT_EQ(monitor::relayStatus({true, true, 46881, opens, off, &snap, false}),
                  "Relay on loopback, UDP 46881: riders on this computer only; no router is asked");
    }
    // The default port taken, the relay's own is named.
    EXPECT_EQ(monitor::relayStatus({true, true, 50001, true, off, nullptr, false}),
              "Relay on loopback, UDP 50001: riders on this computer only; no router is asked");
    // The switch comes before loopback too: a relay that is off says so wherever it would listen.
    EXPECT_EQ(monitor::relayStatus({false, false, 46881, true, off, nullptr, false}), "Relay off");
}

// The noun follows the number of seats, not the riders carried: 3 of 1 gives "rider", 0 of 0 gives
// "riders". More taken than seats is shown as it is, without a cap, and a refused count of 0 drops
// the second half of the line.
TEST(StatusTexts, Seats) {
    struct Case {
        std::int64_t seats, taken, refused;
        const char* text;
    };
    for (const Case& c :
         {Case{40, 0, 0, "Carrying 0 of 40 riders"},
          Case{1, 3, 2, "Carrying 3 of 1 rider \u00B7 2 turned away"}, Case{1, 0, 0, "Carrying 0 of 1 rider"},
          Case{0, 0, 1, "Carrying 0 of 0 riders \u00B7 1 turned away"}}) {
        voveravu::RelayStats stats;
        stats.seats = c.seats;
        stats.taken = c.taken;
        stats.refused = c.refused;
        EXPECT_EQ(monitor::relaySeats(stats), c.text);
    }
}

// Turns the fixture rider with number n into a node, keeping the rider's key so that riderKey(n)
// names it. A kind of std::nullopt leaves the card without one, and then the name has to tell
// servers and relays apart. The fixture must come with a card, since the card is written to
// without a check.
rovancore::PeerSnapshot node(std::uint32_t n, std::string name, std::optional<std::string> kind,
                             bool archives, bool linked = true) {
    rovancore::PeerSnapshot peer = rovantest::riderPeer(n);
    peer.card->role = rovanwire::PeerCard::Role::node;
    peer.card->name = std::move(name);
    peer.card->node = std::move(kind);
    peer.archives = archives;
    peer.connected = linked;
    return peer;
}

TEST(StatusTexts, OtherNodesCountsEachLinkedNodeOnce) {
    rovancore::NetSnapshot watcher, relay;
    watcher.peers = {
        node(1, "Rovan Server Oslo", std::nullopt, false), // server by name
        node(2, "box", "tool", true),                      // seen again by the relay
        node(3, "Rovan relay 7", std::nullopt, false),     // relay by name
        node(4, "own watcher", "server", true),            // ours
        node(5, "asleep", "server", true, false),          // not linked
        rovantest::riderPeer(6),                           // riders never count
    };
    // An observer is linked and has a card, but is neither node nor rider, so it must change
    // neither otherNodes() nor relayRiders().
    rovancore::PeerSnapshot observer = rovantest::riderPeer(7);
    observer.card->role = rovanwire::PeerCard::Role::observer;
    watcher.peers.push_back(observer);
    // A peer without a card has no role to read and has to be passed over.
    rovancore::PeerSnapshot cardless = rovantest::riderPeer(8);
    cardless.card.reset();
    watcher.peers.push_back(cardless);
    relay.peers = {
        node(2, "box", "server", false), // last record's kind, first record's archive
        node(9, "thing", "gizmo", true),
        node(10, "nameless", std::nullopt, false),
        node(11, "Rovan Server B", std::nullopt, true),
    };
    // Only this key keeps node 4 out. Without it there would be a fourth server and a fourth
    // ledger keeper.
    const std::set<voveravu::Bytes> own{rovantest::riderKey(4)};
    const OtherNodes counts = monitor::otherNodes(watcher, relay, own);
    // Servers are 1, 2 and 11, the relay is 3, and the others are 9 and 10. Node 2 is a tool to
    // the watcher and a server to the relay, and counts once, as a server, which leaves 0 tools.
    // Nodes 2, 9 and 11 keep the ledger.
    EXPECT_EQ(counts, (OtherNodes{3, 1, 0, 2, 3}));
    EXPECT_EQ(monitor::otherNodesText(counts),
              "3 other Rovan Servers \u00B7 1 rovan-relay \u00B7 2 other nodes \u00B7 3 keep the ledger");

    // Riders the relay carries: linked peers with rider cards.
    relay.peers.push_back(rovantest::riderPeer(12));
    relay.peers.push_back(rovantest::riderPeer(13));
    relay.peers.back().connected = false;
    relay.peers.push_back(observer);
    // Nodes 2, 9, 10 and 11 and the observer are linked but are not riders, and rider 13 is not
    // linked, which leaves rider 12.
    EXPECT_EQ(monitor::relayRiders(relay), 1);
    EXPECT_EQ(monitor::relayRiders(rovancore::NetSnapshot{}), 0);

    // Known but unlinked nodes alone count as none.
    rovancore::NetSnapshot idle;
    // This node also keeps the ledger, so the check covers that count as well: an unlinked node
    // must not add to it.
    idle.peers = {node(20, "Rovan Server X", std::nullopt, true, false)};
    EXPECT_EQ(monitor::otherNodes(idle, idle, {}), OtherNodes{});
}

// Parts with a count of 0 are left out, and each noun and verb agrees with its own number. Ledger
// keepers alone make no line: with 2 of them and no node of any kind the text is still the one for
// nothing linked.
TEST(StatusTexts, OtherNodesText) {
    const std::pair<OtherNodes, const char*> cases[] = {
        {OtherNodes{}, "No other servers or relays linked"},
        {OtherNodes{0, 0, 0, 0, 2}, "No other servers or relays linked"},
        {OtherNodes{1, 0, 0, 0, 0}, "1 other Rovan Server"},
        {OtherNodes{2, 1, 0, 0, 3}, "2 other Rovan Servers \u00B7 1 rovan-relay \u00B7 3 keep the ledger"},
        {OtherNodes{0, 0, 1, 0, 1}, "1 rovan tool node \u00B7 1 keeps the ledger"},
        {OtherNodes{0, 2, 2, 1, 0}, "2 rovan-relays \u00B7 2 rovan tool nodes \u00B7 1 other node"},
    };
    for (const auto& [counts, text] : cases)
        EXPECT_EQ(monitor::otherNodesText(counts), text);
}

} // namespace
