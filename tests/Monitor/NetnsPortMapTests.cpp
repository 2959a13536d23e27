// A real gateway in namespaces of the test's own: miniupnpd (NAT-PMP and UPnP-IGD, nftables
// backend) in one, this test program as the client in the other, joined by a veth pair. The
// gateway's outside link is a veth pair wholly inside its namespace, so nothing leaves.
#include "Monitor/PortMap.hpp"

#include "VoverAvu/Support/MainQueue.hpp"
#include "tests/Common/Spawned.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/Common/TempDir.hpp"
#include "tests/VoverAvu/Addressing/NetworkNamespace.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iostream>

using monitor::PortMap;
using netns_support::NetworkNamespace;
using netns_support::runCommand;

namespace {

constexpr const char* miniupnpd = "/usr/sbin/miniupnpd";
constexpr const char* gatewayOutside = "11.57.0.1"; // public to miniupnpd, which refuses a private one

// The client's half, inside its namespace: map the port, list the gateway's mappings, withdraw by
// closing and destroying the PortMap, list again.
void clientRole(std::uint16_t port) {
    voveravu::HeadlessMainQueue main;
    auto map = std::make_unique<PortMap>(main);
    map->onChange = [&](const PortMap::State& state) {
        if (state.kind != PortMap::State::Kind::asking && state.kind != PortMap::State::Kind::off)
            main.stop();
    };
    // The backends give up within seconds; the bound only ends a run that never settles.
    auto deadline = main.every(std::chrono::seconds(60), [&] { main.stop(); });
    map->open(port);
    main.run();
    std::cout << "state " << map->state().text() << "\n";
    std::cout << "mapped\n" << runCommand("upnpc -l").output << "end\n";
    map->close();
    map.reset();
    std::cout << "withdrawn\n" << runCommand("upnpc -l").output << "end\n";
    deadline.reset();
}

std::string between(const std::string& text, const std::string& from, const std::string& to) {
    const auto start = text.find(from);
    if (start == std::string::npos) return {};
    const auto end = text.find(to, start + from.size());
    return text.substr(start + from.size(), end == std::string::npos ? std::string::npos : end - start);
}

// The gateway answered the listing, and the port is gone from it.
void expectWithdrawn(const std::string& listing, const std::string& port) {
    EXPECT_NE(listing.find("ExternalIPAddress = 11.57.0.1"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("UDP " + port + "->"), std::string::npos) << listing;
}

struct Gateway {
    std::unique_ptr<NetworkNamespace> router;
    std::unique_ptr<NetworkNamespace> client;
    rovantest::TempDir folder{"rovan-portmap-"};
    std::unique_ptr<rovantest::Spawned> daemon;
};

// Both namespaces wired, nftables ready and miniupnpd running; a skip reason in `why` otherwise.
std::unique_ptr<Gateway> makeGateway(bool natPmp, std::string& why) {
    for (const char* tool :
         {miniupnpd, "/usr/sbin/ip", "/usr/bin/upnpc", "/usr/bin/natpmpc", "/usr/sbin/nft"})
        if (!rovantest::hasProgram(tool)) {
            why = std::string(tool) + " is not installed";
            return nullptr;
        }
    auto gw = std::make_unique<Gateway>();
    gw->router = NetworkNamespace::make(why);
    if (!gw->router) return nullptr;
    gw->client = NetworkNamespace::make(why);
    if (!gw->client) return nullptr;
    auto& r = *gw->router;
    auto& c = *gw->client;
    const auto linked =
        runCommand("ip link add lan0 netns " + r.name() + " type veth peer name eth0 netns " + c.name());
    EXPECT_EQ(linked.status, 0) << linked.output;
    const bool wired = linked.status == 0 && r.ip("link set lo up") && r.ip("link set lan0 up") &&
                       r.ip("addr add 10.57.0.1/24 dev lan0") && r.veth("wan0") &&
                       r.ip("addr add " + std::string(gatewayOutside) + "/24 dev wan0") &&
                       r.ip("route add default via 11.57.0.2") && c.ip("link set lo up") &&
                       c.ip("link set eth0 up") && c.ip("addr add 10.57.0.2/24 dev eth0") &&
                       c.ip("route add default via 10.57.0.1");
    if (!wired) return nullptr;

    const auto rules = gw->folder.path / "rules.nft";
    std::ofstream(rules)
        << "table inet filter {\n"
           "  chain forward { type filter hook forward priority 0; policy drop; jump miniupnpd; }\n"
           "  chain miniupnpd { }\n"
           "  chain prerouting { type nat hook prerouting priority -100; policy accept;\n"
           "    jump prerouting_miniupnpd; }\n"
           "  chain postrouting { type nat hook postrouting priority 100; policy accept;\n"
           "    jump postrouting_miniupnpd; }\n"
           "  chain prerouting_miniupnpd { }\n"
           "  chain postrouting_miniupnpd { }\n"
           "}\n";
    const auto loaded = runCommand("ip netns exec " + r.name() + " nft -f " + rules.string());
    if (loaded.status != 0) {
        why = "nftables is not usable in a namespace here (" + loaded.output + ")";
        return nullptr;
    }
    const auto config = gw->folder.path / "miniupnpd.conf";
    std::ofstream(config) << "ext_ifname=wan0\n"
                             "listening_ip=lan0\n"
                             "port=0\n"
                             "enable_natpmp="
                          << (natPmp ? "yes" : "no")
                          << "\n"
                             "enable_upnp=yes\n"
                             "secure_mode=yes\n"
                             "system_uptime=no\n"
                             "uuid=3f6e2f4a-57a5-4c1e-9a57-000000000057\n"
                             "allow 1024-65535 10.57.0.0/24 1024-65535\n"
                             "deny 0-65535 0.0.0.0/0 0-65535\n";
    gw->daemon = std::make_unique<rovantest::Spawned>(
        std::vector<std::string>{"/usr/sbin/ip", "netns", "exec", r.name(), miniupnpd, "-d", "-f",
                                 config.string(), "-P", (gw->folder.path / "miniupnpd.pid").string()});
    // miniupnpd is another program, not a thread of ours: its log says when it listens (within a
    // second on an idle machine; the bound only ends a run whose daemon never does).
    const std::string ready = natPmp ? "Listening for NAT-PMP" : "HTTP listening on port";
    if (!rovantest::waitForOutput(
            *gw->daemon, 60, [&](const std::string& log) { return log.find(ready) != std::string::npos; })) {
        ADD_FAILURE() << "miniupnpd did not start:\n" << gw->daemon->output();
        return nullptr;
    }
    return gw;
}

} // namespace

TEST(NetnsPortMap, NatPmpGatewayMapsAndWithdraws) {
    if (netns_support::isChild()) return clientRole(46901);
    std::string why;
    auto gw = makeGateway(true, why);
    if (!gw) {
        if (::testing::Test::HasFailure()) return;
        GTEST_SKIP() << why;
    }
    // natpmpc, independent of our code, sees the same outside address.
    const auto natpmpc = runCommand("ip netns exec " + gw->client->name() + " natpmpc");
    EXPECT_NE(natpmpc.output.find("Public IP address : 11.57.0.1"), std::string::npos) << natpmpc.output;

    const auto child = gw->client->runChild("NetnsPortMap.NatPmpGatewayMapsAndWithdraws");
    ASSERT_EQ(child.status, 0) << child.output;
    EXPECT_NE(child.output.find(
                  "state The router opened the port: riders reach this computer at 11.57.0.1:46901\n"),
              std::string::npos)
        << child.output;
    EXPECT_NE(between(child.output, "mapped\n", "end\n").find("UDP 46901->10.57.0.2:46901"),
              std::string::npos)
        << child.output;
    expectWithdrawn(between(child.output, "withdrawn\n", "end\n"), "46901");
}

TEST(NetnsPortMap, UpnpGatewayMapsWithAFiniteLeaseAndWithdraws) {
    if (netns_support::isChild()) return clientRole(46902);
    std::string why;
    auto gw = makeGateway(false, why);
    if (!gw) {
        if (::testing::Test::HasFailure()) return;
        GTEST_SKIP() << why;
    }
    const auto child = gw->client->runChild("NetnsPortMap.UpnpGatewayMapsWithAFiniteLeaseAndWithdraws");
    ASSERT_EQ(child.status, 0) << child.output;
    EXPECT_NE(child.output.find(
                  "state The router opened the port: riders reach this computer at 11.57.0.1:46902\n"),
              std::string::npos)
        << child.output;
    // upnpc -l: index, protocol, mapping, description, remote host, seconds left of the lease.
    const auto mapped = between(child.output, "mapped\n", "end\n");
    const std::string listed = "UDP 46902->10.57.0.2:46902 'Rovan Server' '' ";
    const auto entry = mapped.find(listed);
    ASSERT_NE(entry, std::string::npos) << child.output;
    const auto lease = std::stol(mapped.substr(entry + listed.size()));
    EXPECT_GT(lease, 7000);
    EXPECT_LE(lease, 7200);
    expectWithdrawn(between(child.output, "withdrawn\n", "end\n"), "46902");
}
