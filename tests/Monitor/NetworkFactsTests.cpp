// The network and activity panes' texts: every line of the fact sheet, the relay's kilobytes cut
// toward zero, the clock offsets in the sheet and the table, the rider-limit choices, the peer
// cells, and the numbers' point under a decimal-comma locale.
#include "Monitor/NetworkFacts.hpp"

#include "Monitor/MonitorModel.hpp"
#include "RovanCore/Multiplayer/Network/NetSnapshot.hpp"
#include "VoverAvu/Crypto/Identity.hpp"
#include "tests/Monitor/RiderFixtures.hpp"

#include <gtest/gtest.h>

#include <clocale>

using monitor::FactLine;
using monitor::NetworkFacts;
using monitor::PeerColumn;

namespace {

// All peers made here share key 7. The fields not set keep their defaults, so there is no card,
// endpoint or measured time unless a test adds one.
rovancore::PeerSnapshot snapshotPeer(bool connected, bool onLAN, bool viaRelay) {
    rovancore::PeerSnapshot p;
    p.key = rovantest::riderKey(7);
    p.connected = connected;
    p.onLAN = onLAN;
    p.viaRelay = viaRelay;
    return p;
}

// The source holds pointers to the two snapshots rather than copies, so a Sheet has to outlive the
// lines() call that reads them.
struct Sheet {
    rovancore::NetSnapshot snap, relay;
    monitor::NetworkSource source;

    Sheet() {
        snap.network = "rovan-main-2";
        snap.localPort = 50123;
        snap.connected = 4;
        snap.probes = 2;
        // Traffic is divided by 1024 and shown with one decimal: 1536 gives 1.5 KB/s, and 100
        // gives 0.098, shown as 0.1 KB/s.
        snap.bytesInPerSec = 1536;
        snap.bytesOutPerSec = 100;
        snap.packetsInPerSec = 30;
        snap.packetsOutPerSec = 12;
        snap.clockOffset = 0.0123;
        // A peer on the local network and relayed counts in both; an unlinked one in none.
        snap.peers = {snapshotPeer(true, true, false), snapshotPeer(true, true, true),
                      snapshotPeer(true, false, true), snapshotPeer(true, false, false),
                      snapshotPeer(false, true, false)};
        // This second snapshot feeds the Relay line alone. Its 9 linked peers stay apart from the
        // 4 on the Peers line, and its 1536 bytes are 1.5 KB, cut to 1 KB.
        relay.connected = 9;
        relay.relayedBytes = 1536;
        source.relayEnabled = true;
        source.relayStatus = "Reachable";
        source.relaySeats = "Carrying 3 of 40 riders";
        source.otherNodes = "No other servers or relays linked";
        source.router = "Port open";
        source.reports = 3;
    }

    // The pointers are set and the text rebuilt on each call, so a test can change a field between
    // two calls and see the new value.
    std::vector<FactLine> lines() {
        source.snap = &snap;
        source.relaySnap = &relay;
        return NetworkFacts::lines(source);
    }
    std::string value(std::string_view label) {
        for (const auto& line : lines())
            if (line.label == label) return line.value;
        // A fatal ASSERT cannot be used in a function that returns a value. This records the
        // failure and falls through to an empty string.
        ADD_FAILURE() << "no line " << label;
        return {};
    }
};

} // namespace

TEST(NetworkFacts, SheetLinesInOrderWithTheirValues) {
    Sheet sheet;
    sheet.snap.publicEndpoint = voveravu::Endpoint::fromText("203.0.113.5:50123");
    // Once bootstrapped is set, the DHT line shows its counts instead of "joining…", even though
    // running is still unset here.
    sheet.snap.dht.bootstrapped = true;
    sheet.snap.dht.nodes = 120;
    sheet.snap.dht.lookupsDone = 8;
    sheet.snap.dht.peersFound = 14;
    sheet.snap.dht.responses = 300;
    sheet.source.hideListVersion = 12;
    const auto lines = sheet.lines();
    // The pairs are compared by position, so the order of the rows is part of the check. "Watch up
    // to" really has an empty value, while the empty text for "Connection" is only a placeholder
    // that the loop skips.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Network", "rovan-main-2"},
        {"This monitor", "UDP 50123 · seen from outside as 203.0.113.5:50123"},
        {"Connection", ""}, // the health's own words, below
        {"Relay", "Reachable · Carrying 3 of 40 riders · 9 linked · 1 KB relayed"},
        {"Servers", "No other servers or relays linked"},
        {"Watch up to", ""},
        {"Router", "Port open"},
        {"Mainline DHT", "120 nodes · 8 lookups · 14 peers found · 300 responses"},
        {"Peers", "4 linked · 5 known · 2 addresses being tried"},
        {"Links", "2 on this network · 2 relayed · 1 direct over the internet"},
        {"Traffic", "1.5 KB/s in · 0.1 KB/s out · 30/12 packets/s"},
        {"Clock", "+12 ms against the network's median"},
        {"Moderation", "Hide list v12 seen · 3 reports in the last day"},
    };
    // This must be fatal, because the loop below indexes both lists with the same i.
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].label, expected[i].first);
        if (lines[i].label != "Connection") {
            EXPECT_EQ(lines[i].value, expected[i].second) << lines[i].label;
        }
    }
    EXPECT_NE(lines[2].value.find(" · "), std::string::npos) << "headline · facts: " << lines[2].value;
}

TEST(NetworkFacts, SheetEdgeCases) {
    Sheet sheet;
    EXPECT_EQ(sheet.value("This monitor"), "UDP 50123") << "no public endpoint";
    // Before the network runs, the line says "joining…" even with dhtEnabled unset. "off" needs
    // running set and the hash table disabled.
    EXPECT_EQ(sheet.value("Mainline DHT"), "joining…");
    sheet.snap.running = true; // and without the hash table, as on loopback
    EXPECT_EQ(sheet.value("Mainline DHT"), "off");
    sheet.snap.dhtEnabled = true;
    EXPECT_EQ(sheet.value("Mainline DHT"), "joining…");
    EXPECT_EQ(sheet.value("Moderation"), "No hide list seen · 3 reports in the last day");
    // 1023 and 2047 are each one byte short of a whole KB, so rounding to nearest would show 1 and
    // 2 instead of 0 and 1.
    sheet.relay.relayedBytes = 1023;
    EXPECT_EQ(sheet.value("Relay"), "Reachable · Carrying 3 of 40 riders · 9 linked · 0 KB relayed");
    sheet.relay.relayedBytes = 2047;
    EXPECT_EQ(sheet.value("Relay"), "Reachable · Carrying 3 of 40 riders · 9 linked · 1 KB relayed");
    // With the relay disabled, the status stands alone. The seats and the counts are still set in
    // the fixture but are left out.
    sheet.source.relayEnabled = false;
    sheet.source.relayStatus = "Relay off";
    EXPECT_EQ(sheet.value("Relay"), "Relay off");
    // The offset is rounded to whole milliseconds before its sign is chosen: -0.4 ms becomes a
    // plain "0 ms" with no minus, the tie at 0.5 goes to the even 0, and 0.6 becomes "+1 ms".
    for (const auto& [offset, shown] :
         {std::pair{-0.0004, "0 ms"}, std::pair{0.0, "0 ms"}, std::pair{0.0005, "0 ms"},
          std::pair{-0.0006, "-1 ms"}, std::pair{0.0006, "+1 ms"}}) {
        sheet.snap.clockOffset = offset;
        EXPECT_EQ(sheet.value("Clock"), std::string(shown) + " against the network's median") << offset;
    }
}

TEST(NetworkFacts, NumbersKeepTheirPointUnderADecimalCommaLocale) {
    Sheet sheet;
    const auto before = sheet.lines();
    // The text setlocale returns may be overwritten by the next call, so it is copied into a
    // string before the locale changes.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // A failed setlocale returns null and leaves the locale as it was, so skipping here needs no
    // restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    const auto after = sheet.lines();
    const auto cells = monitor::peerCells(sheet.snap.peers[0]);
    // The locale belongs to the whole process. It is put back before the checks, so later tests do
    // not inherit it.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(after, before);
    EXPECT_EQ(sheet.value("Traffic"), "1.5 KB/s in · 0.1 KB/s out · 30/12 packets/s");
    // These cells were built while the comma locale was active. The age was never set, and it
    // reads as 0 s rather than as a dash.
    EXPECT_EQ(cells.cells[PeerColumn::heard].text, "0 s ago");
}

TEST(NetworkFacts, WatchChoicesAndAStoredLimitOutsideThem) {
    EXPECT_EQ(NetworkFacts::watchChoiceLabel(2000), "2000 riders");
    // watchChoice turns a limit into its index among the choices, while watchChoiceLabel takes the
    // limit itself. The default limit has to remain one of the choices.
    EXPECT_EQ(NetworkFacts::watchChoice(500), 0u);
    EXPECT_EQ(NetworkFacts::watchChoice(5000), 3u);
    EXPECT_EQ(NetworkFacts::watchChoice(monitor::MonitorModel::defaultWatchLimit), 2u);
    EXPECT_EQ(NetworkFacts::watchChoice(750), std::nullopt) << "no choice shows selected; none is added";
}

TEST(NetworkFacts, PeerCells) {
    using C = PeerColumn;
    auto known = snapshotPeer(true, true, false);
    rovanwire::PeerCard card;
    // The ends are trimmed and inner runs of white space, the line break included, become one
    // space. The two-letter flag code is turned into a flag emoji in front of the name.
    card.name = "  Ann \n Lee ";
    card.flag = "NO";
    card.role = rovanwire::PeerCard::Role::observer;
    known.card = card;
    known.endpoint = voveravu::Endpoint::fromText("[2001:db8::1]:6881");
    // Round trips are truncated, 42.9 ms to 42, whereas clock offsets are rounded to nearest.
    known.rtt = 0.0429;
    known.clockOffset = 0.0123;
    known.lastHeardAge = 2.5;
    known.source = "dht";
    auto c = monitor::peerCells(known);
    EXPECT_EQ(c.cells[C::id].text, voveravu::Identity::shortID(known.key));
    EXPECT_EQ(c.cells[C::name].text, "🇳🇴 Ann Lee");
    EXPECT_EQ(c.cells[C::role].text, "observer");
    EXPECT_EQ(c.cells[C::address].text, "[2001:db8::1]:6881");
    EXPECT_EQ(c.cells[C::link].text, "Wi-Fi");
    EXPECT_EQ(c.cells[C::source].text, "dht");
    EXPECT_EQ(c.cells[C::rtt].text, "42 ms") << "the fraction dropped";
    EXPECT_EQ(c.cells[C::clock].text, "+12 ms");
    EXPECT_EQ(c.cells[C::heard].text, "2 s ago") << "%.0f: ties to even";

    // No card, not linked though on the local network, nothing measured.
    const auto bare = monitor::peerCells(snapshotPeer(false, true, false));
    // A question mark stands for what a card would have told, a dash for an address, link or
    // measurement that is absent.
    EXPECT_EQ(bare.cells[C::name].text, "?");
    EXPECT_EQ(bare.cells[C::role].text, "?");
    EXPECT_EQ(bare.cells[C::address].text, "—");
    EXPECT_EQ(bare.cells[C::link].text, "—");
    EXPECT_EQ(bare.cells[C::rtt].text, "—");
    EXPECT_EQ(bare.cells[C::clock].text, "—");

    struct Link {
        bool onLAN, viaRelay;
        const char* shown;
    };
    // The relay flag wins over the local network flag: a peer with both set shows "relay".
    for (const Link& l :
         {Link{false, false, "direct"}, Link{false, true, "relay"}, Link{true, true, "relay"}})
        EXPECT_EQ(monitor::peerCells(snapshotPeer(true, l.onLAN, l.viaRelay)).cells[C::link].text, l.shown);
    // A peer on loopback is on no Wi-Fi, though the mesh counts loopback as private.
    auto local = snapshotPeer(true, true, false);
    // The flags are the same as for the "Wi-Fi" peer above, so the loopback address alone changes
    // the text.
    local.endpoint = voveravu::Endpoint::fromText("127.0.0.1:46881");
    EXPECT_EQ(monitor::peerCells(local).cells[C::link].text, "loopback");
}
