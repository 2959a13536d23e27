// Stored-property defaults of the game peer node's types, as the types are made with no
// arguments. Each type keeps its defaults in its own default member initialisers.
#include "RovanCore/Multiplayer/Network/NetSnapshot.hpp"
#include "RovanCore/Multiplayer/Network/NetworkStart.hpp"
#include "RovanCore/Multiplayer/Network/PeerNode.hpp"
#include "RovanWire/VoverAvuwork.hpp"

#include <gtest/gtest.h>

using namespace rovancore;

// A snapshot made without arguments describes a node that has not run: stopped, with no peers,
// unknown NAT and zero counts.
TEST(Defaults, NetSnapshot) {
    const NetSnapshot snapshot;
    // Equality with a default status shows just that the two defaults agree; the next checks pin
    // the values themselves.
    EXPECT_EQ(snapshot.archive, voveravu::ArchiveStatus{});
    EXPECT_FALSE(snapshot.archive.enabled || snapshot.archive.server || snapshot.archive.syncing);
    EXPECT_EQ(snapshot.archive.stored, 0);
    EXPECT_EQ(snapshot.archive.bytes, 0);
    EXPECT_EQ(snapshot.dht, (voveravu::MainlineDHT::Stats{0, 0, 0, 0, 0, 0, false}));
    EXPECT_EQ(snapshot.health.state, voveravu::NetHealth::State::stopped);
    EXPECT_EQ(snapshot.health.nat, voveravu::NATKind::unknown);
    // The flags are joined into one check, so a failure tells that one of them is set but not
    // which.
    EXPECT_FALSE(snapshot.health.ipv4 || snapshot.health.ipv6 || snapshot.health.gateway ||
                 snapshot.health.dht || snapshot.health.relaying || snapshot.health.noRelayFree);
    EXPECT_EQ(snapshot.health.directLinks + snapshot.health.relayedLinks + snapshot.health.anchors, 0);
    // The same name as the node configuration's default, so the two must change together.
    EXPECT_EQ(snapshot.network, "rovan-main-2");
    EXPECT_EQ(snapshot.relay, (voveravu::RelayStats{0, 0, 0, 0, {}}));
    EXPECT_TRUE(snapshot.peers.empty());
    EXPECT_EQ(snapshot.publicEndpoint, std::nullopt);
    EXPECT_FALSE(snapshot.dhtEnabled);
    EXPECT_FALSE(snapshot.running);
    EXPECT_EQ(snapshot.bytesInPerSec, 0);
    EXPECT_EQ(snapshot.bytesOutPerSec, 0);
    EXPECT_EQ(snapshot.clockOffset, 0);
    EXPECT_EQ(snapshot.connected, 0);
    EXPECT_EQ(snapshot.localPort, 0);
    EXPECT_EQ(snapshot.packetsInPerSec, 0);
    EXPECT_EQ(snapshot.packetsOutPerSec, 0);
    EXPECT_EQ(snapshot.probes, 0);
    EXPECT_EQ(snapshot.relayedBytes, 0);

    // What has not been measured or heard is empty, not zero: an absent round-trip time can't be
    // read as a link of 0. The link time does start at 0, so together with the missing state a
    // default row never yields a report origin.
    const PeerSnapshot peer;
    EXPECT_TRUE(peer.reaches.empty());
    EXPECT_EQ(peer.card, std::nullopt);
    EXPECT_EQ(peer.clockOffset, std::nullopt);
    EXPECT_EQ(peer.endpoint, std::nullopt);
    EXPECT_EQ(peer.relay, std::nullopt);
    EXPECT_EQ(peer.rtt, std::nullopt);
    EXPECT_EQ(peer.state, std::nullopt);
    EXPECT_FALSE(peer.archives);
    EXPECT_EQ(peer.linkedFor, 0);
    EXPECT_EQ(NetworkStart::maxEntries, 32u);
}

TEST(Defaults, PeerNodeConfig) {
    const PeerNode::Config config;
    EXPECT_TRUE(config.autoTick);
    EXPECT_EQ(config.cache, (voveravu::NetCache{{}, {}}));
    // The default must be callable for any index and answer that the lap length is unknown. 0 and
    // 255 are the ends of the 8-bit range.
    for (const int index : {0, 1, 255})
        EXPECT_EQ(config.lapLength(static_cast<std::uint8_t>(index)), std::nullopt);
    EXPECT_EQ(config.maxConnections, 40);
    EXPECT_EQ(config.network, "rovan-main-2");
    EXPECT_EQ(config.port, 0); // the system chooses
    EXPECT_EQ(config.powBits, 20);
    EXPECT_EQ(config.relayAllowance, 8'000);
    // Four times the allowance above it.
    EXPECT_EQ(config.relayBudget, 32'000);
    // Copied into a vector because the shared constant has another type; comparing with it keeps
    // the test right when hosts are added there.
    EXPECT_EQ(config.seedHosts, (std::vector<std::string>(rovanwire::VoverAvuwork::seedHosts.begin(),
                                                          rovanwire::VoverAvuwork::seedHosts.end())));
    // Discovery is on by default, though a fresh snapshot shows it as off. A test that wants no
    // outside traffic must turn it off itself.
    EXPECT_TRUE(config.useDHT);
    EXPECT_TRUE(config.useLAN);
    // Empty, unlike the seed hosts above.
    EXPECT_TRUE(config.routerHosts.empty());
    EXPECT_TRUE(config.seeds.empty());
    // Unset is distinct from an empty value here, and archiving itself is off.
    EXPECT_EQ(config.archive, std::nullopt);
    EXPECT_EQ(config.archiveDirectory, std::nullopt);
    EXPECT_EQ(config.relays, std::nullopt);
    EXPECT_FALSE(config.archives);
}
