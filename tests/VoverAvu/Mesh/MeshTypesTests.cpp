/*
 * Pins the values a fresh MeshConfig, MeshSnapshot and NetHealth start with, and the text forms of
 * NetCache and the enums, so a changed default or key name fails here. No node or network is run.
 */
#include "RovanJSON/JSON.hpp"
#include "VoverAvu/Mesh/MeshTypes.hpp"

#include <gtest/gtest.h>

using namespace voveravu;

TEST(MeshTypes, ConfigDefaults) {
    MeshConfig c("any");
    EXPECT_EQ(c.port, 0);
    EXPECT_TRUE(c.useDHT && c.useLAN);
    EXPECT_EQ(c.localService, "_rovan._udp");
    EXPECT_EQ(c.maxLinks, 40);
    EXPECT_TRUE(c.seeds.empty() && c.seedHosts.empty() && c.routerHosts.empty());
    EXPECT_EQ(c.cache, NetCache{});
    EXPECT_FALSE(c.relays);
    EXPECT_EQ(c.relayBudget, 32000);
    EXPECT_EQ(c.relayAllowance, 8000);
    EXPECT_EQ(c.maxRelayedLinks, 16);
    EXPECT_EQ(c.anchors, 2);
    EXPECT_TRUE(c.autoTick);
    EXPECT_EQ(c.powBits, 20);
    EXPECT_EQ(c.maxObservers, 4);
    EXPECT_FALSE(c.archives);
    // Both ends of the uint8_t range and one value between: the default callbacks can be called
    // unset and answer alike for these channels.
    for (int ch : {0, 7, 255}) {
        EXPECT_FALSE(c.loopLength(static_cast<std::uint8_t>(ch)));
        EXPECT_EQ(c.topicRule(static_cast<std::uint8_t>(ch)), (TopicRule{5, 1024}));
    }
}

TEST(MeshTypes, NetCacheJSON) {
    NetCache cache{{*Endpoint::fromText("1.2.3.4:6881")}, {*Endpoint::fromText("[2001:db8::1]:46881")}};
    const std::string text = cache.toJSON();
    // An exact match, so key order and the lack of spaces count too, as do the brackets that part
    // an IPv6 address from its port.
    EXPECT_EQ(text, R"({"dhtNodes":["1.2.3.4:6881"],"anchors":["[2001:db8::1]:46881"]})");
    EXPECT_EQ(NetCache::fromJSON(text), cache);
    // A missing "anchors" key is an error, not an empty list.
    EXPECT_THROW(NetCache::fromJSON(R"({"dhtNodes":[]})"), rovancore::JSONError);
    try {
        // Both keys are present here, so the bad address alone causes the throw; FAIL is reached
        // only if nothing is thrown.
        NetCache::fromJSON(R"({"dhtNodes":[],"anchors":["nowhere"]})");
        FAIL();
    } catch (const rovancore::MapDecodeError& e) {
        EXPECT_EQ(e.message, "not an address: nowhere");
    }
}

TEST(MeshTypes, RawTextsAndDefaults) {
    EXPECT_EQ(natKindFromRaw("easy"), NATKind::easy);
    // Matching is case-sensitive, and unknown text gives an empty result.
    EXPECT_FALSE(natKindFromRaw("Easy"));
    EXPECT_EQ(healthStateFromRaw("searching"), NetHealth::State::searching);
    MeshSnapshot s;
    EXPECT_TRUE(s.network.empty());
    EXPECT_FALSE(s.running);
    EXPECT_EQ(s.health.state, NetHealth::State::stopped);
    EXPECT_FALSE(s.publicEndpoint());
    NetHealth a, b;
    b.noRelayFree = true;
    EXPECT_NE(a, b);
}
