/*
 * Sets up links and addresses in a fresh network namespace, then starts the same test again inside
 * it to see which of them the lookup reports. The child half prints what it gets, one line per
 * endpoint, and the parent half parses that output. The two share only the printed prefixes
 * "endpoint " and "port0 ", so both halves must change together.
 */
#include "VoverAvu/Addressing/NAT64.hpp"

#include "tests/VoverAvu/Addressing/NetworkNamespace.hpp"

#include <gtest/gtest.h>

#include <iostream>

using voveravu::Endpoint;
namespace HostLookup = voveravu::HostLookup;

// Interfaces named as on real Linux hosts, read back through the real getifaddrs: the wired and
// wireless uplinks are advertised, the container bridge and the tunnel are not.
TEST(NetnsLocalEndpoints, RealInterfacesThroughTheFilter) {
    if (netns_support::isChild()) {
        for (const auto& e : HostLookup::localEndpoints(6881))
            std::cout << "endpoint " << e.description() << "\n";
        for (const auto& e : HostLookup::localEndpoints(0))
            std::cout << "port0 " << e.description() << "\n";
        return;
    }
    std::string why;
    auto ns = netns_support::NetworkNamespace::make(why);
    if (!ns) GTEST_SKIP() << why;
    ASSERT_TRUE(ns->ip("link set lo up"));
    for (const char* name : {"eth0", "wlan0", "docker0", "tun0"})
        ASSERT_TRUE(ns->veth(name));
    ASSERT_TRUE(ns->ip("addr add 192.168.50.2/24 dev eth0"));
    ASSERT_TRUE(ns->ip("addr add 2001:db8:50::2/64 dev eth0 nodad"));
    ASSERT_TRUE(ns->ip("addr add fd00:50::2/64 dev eth0 nodad"));
    ASSERT_TRUE(ns->ip("addr add 10.20.0.2/16 dev wlan0"));
    ASSERT_TRUE(ns->ip("addr add 172.17.0.1/16 dev docker0"));
    ASSERT_TRUE(ns->ip("addr add 10.8.0.2/24 dev tun0"));
    // A link that is down keeps its address out.
    ASSERT_TRUE(ns->veth("eth1"));
    ASSERT_TRUE(ns->ip("addr add 192.168.51.2/24 dev eth1"));
    ASSERT_TRUE(ns->ip("link set eth1 down"));

    const auto child = ns->runChild("NetnsLocalEndpoints.RealInterfacesThroughTheFilter");
    ASSERT_EQ(child.status, 0) << child.output;
    std::string listed;
    std::size_t at = 0;
    // Skips the 9 characters of the prefix and takes the rest of the line; the "port0 " lines do
    // not hold the prefix and are passed over.
    while ((at = child.output.find("endpoint ", at)) != std::string::npos) {
        const auto end = child.output.find('\n', at);
        listed += child.output.substr(at + 9, end - at - 9) + " ";
        at = end;
    }
    // wlan0 comes first although eth0 was made first, and the fd00 address is missing although its
    // link is up.
    EXPECT_EQ(listed, "10.20.0.2:6881 192.168.50.2:6881 [2001:db8:50::2]:6881 ");
    EXPECT_NE(child.output.find("port0 10.20.0.2:0\nport0 192.168.50.2:0\n"), std::string::npos)
        << child.output;
    // With port 0 the IPv6 address that port 6881 listed must be gone.
    EXPECT_EQ(child.output.find("port0 ["), std::string::npos) << child.output;
}
