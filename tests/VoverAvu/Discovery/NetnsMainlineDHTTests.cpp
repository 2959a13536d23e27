// Our hash-table client against an independent Mainline DHT: four nodes of Debian's
// python3-libtorrent form a swarm in one network namespace on 198.51.100.0/24; two of our clients,
// each in its own namespace (203.0.113.0/24 and 192.0.2.0/24) joined to the swarm's by a veth pair,
// bootstrap from those nodes, announce one info-hash and find each other through the swarm alone.
// The suite carries the netns label.
// Documentation-range addresses, since the client drops loopback and private peers.
#include "VoverAvu/Discovery/MainlineDHT.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/VoverAvu/Addressing/NetworkNamespace.hpp"

#include "tests/Common/Spawned.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using voveravu::Bytes;
using voveravu::ByteView;
using voveravu::Endpoint;
using voveravu::MainlineDHT;

namespace {

const char* const testName = "NetnsMainlineDHT.FindsEachOtherThroughLibtorrentNodes";
const char* const python = "/usr/bin/python3";

// Four libtorrent sessions, DHT only, each bootstrapping from the other three. Runs for argv[3]
// seconds at most; the test stops it sooner.
const char* const swarmScript = R"(
import sys, time, libtorrent as lt
addrs = sys.argv[1].split(',')
port = int(sys.argv[2])
sessions = []
for a in addrs:
    others = ','.join('%s:%d' % (b, port) for b in addrs if b != a)
    sessions.append(lt.session({
        'listen_interfaces': '%s:%d' % (a, port),
        'enable_dht': True, 'enable_lsd': False, 'enable_upnp': False, 'enable_natpmp': False,
        'dht_bootstrap_nodes': others,
        'dht_restrict_routing_ips': False, 'dht_restrict_search_ips': False,
        'alert_mask': 0,
    }))
print('ready', flush=True)
end = time.time() + float(sys.argv[3])
while time.time() < end:
    time.sleep(0.5)
)";

using testing_support::selfPath;
using testing_support::Spawned;

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The child's half: one client on a real UDP socket, driven as the node drives it (a 50 ms tick),
// until it has found the expected peer and had an announcement confirmed.
void runClient() {
    std::vector<Endpoint> routers;
    std::stringstream list(env("ROVAN_DHT_ROUTERS"));
    for (std::string item; std::getline(list, item, ',');)
        routers.push_back(Endpoint::fromText(item).value());
    const auto self = Endpoint::fromText(env("ROVAN_DHT_SELF")).value();
    const auto expect = Endpoint::fromText(env("ROVAN_DHT_EXPECT")).value();
    const auto digest = voveravu::sha1(voveravu::view("voveravu/netns-test/net"));
    const Bytes hash(digest.begin(), digest.end());

    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(self.port);
    local.sin_addr.s_addr = htonl(*self.v4());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);

    const auto start = std::chrono::steady_clock::now();
    const auto clock = [start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    MainlineDHT dht(Endpoint::Family::v4, clock, [fd](ByteView data, const Endpoint& to) {
        sockaddr_in dest{};
        dest.sin_family = AF_INET;
        dest.sin_port = htons(to.port);
        dest.sin_addr.s_addr = htonl(to.v4().value_or(0));
        ::sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&dest), sizeof dest);
    });
    dht.announcePort = self.port;
    bool found = false;
    dht.onPeers = [&](const Bytes&, const std::vector<Endpoint>& peers) {
        for (const auto& p : peers) {
            std::cout << "found " << p.description() << std::endl;
            found = found || p == expect;
        }
    };
    dht.onSeen = [](const Endpoint& seen, const Endpoint& by) {
        std::cout << "seen " << seen.description() << " by " << by.description() << std::endl;
    };

    double lastBootstrap = -10;
    double lastLookup = -10;
    std::uint8_t buf[65536];
    while (clock() < 60) {
        const double now = clock();
        if (!dht.stats().bootstrapped && now - lastBootstrap > 2) {
            dht.bootstrap(routers, {});
            lastBootstrap = now;
        }
        if (dht.stats().bootstrapped && !dht.isLookingUp(hash) && now - lastLookup > 3) {
            dht.lookup(hash, true);
            lastLookup = now;
        }
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, 50);
        for (;;) {
            sockaddr_in from{};
            socklen_t fromSize = sizeof from;
            const auto n =
                ::recvfrom(fd, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromSize);
            if (n < 0) break;
            dht.handle(ByteView(buf, static_cast<std::size_t>(n)),
                       Endpoint::fromV4(ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)));
        }
        dht.tick();
        if (found && dht.stats().announces > 0) break;
    }
    const auto& s = dht.stats();
    std::cout << "stats sent " << s.queriesSent << " responses " << s.responses << " lookups "
              << s.lookupsDone << " peers " << s.peersFound << " announces " << s.announces << " nodes "
              << s.nodes << " deferred " << dht.queriesDeferred() << std::endl;
    ::close(fd);
    EXPECT_TRUE(found) << "never found " << expect.description();
    EXPECT_GT(s.announces, 0);
}

} // namespace

TEST(NetnsMainlineDHT, FindsEachOtherThroughLibtorrentNodes) {
    if (netns_support::isChild()) {
        if (env("ROVAN_DHT_SELF").empty()) GTEST_SKIP() << "not started by this test";
        runClient();
        return;
    }
    if (!testing_support::runWithInput(std::string(python) + " -c 'import libtorrent' 2>/dev/null", ""))
        GTEST_SKIP() << "python3-libtorrent is not installed";
    std::string why;
    auto swarm = netns_support::NetworkNamespace::make(why);
    if (!swarm) GTEST_SKIP() << why;
    auto nsA = netns_support::NetworkNamespace::make(why);
    auto nsB = netns_support::NetworkNamespace::make(why);
    ASSERT_TRUE(nsA && nsB) << why;

    // The swarm's namespace holds a bridge with the nodes' addresses and both clients' gateways: a
    // libtorrent socket is tied to the device of its address, so every packet must arrive there.
    const std::vector<std::string> swarmAddresses{"198.51.100.2", "198.51.100.3", "198.51.100.4",
                                                  "198.51.100.5"};
    ASSERT_TRUE(swarm->ip("link set lo up"));
    const auto bridge = netns_support::runCommand("ip -n " + swarm->name() + " link add br0 type bridge");
    if (bridge.status != 0) GTEST_SKIP() << "cannot make a bridge: " << bridge.output;
    ASSERT_TRUE(swarm->ip("link set br0 up"));
    for (const auto& a : swarmAddresses)
        ASSERT_TRUE(swarm->ip("addr add " + a + "/32 dev br0"));
    const auto link = [&](netns_support::NetworkNamespace& client, const std::string& name,
                          const std::string& prefix) {
        const auto made =
            netns_support::runCommand("ip link add " + name + " netns " + swarm->name() +
                                      " type veth peer name " + name + "c netns " + client.name());
        EXPECT_EQ(made.status, 0) << made.output;
        return made.status == 0 && swarm->ip("link set " + name + " master br0") &&
               swarm->ip("link set " + name + " up") && swarm->ip("addr add " + prefix + ".1/24 dev br0") &&
               client.ip("link set lo up") && client.ip("addr add " + prefix + ".2/24 dev " + name + "c") &&
               client.ip("link set " + name + "c up") && client.ip("route add default via " + prefix + ".1");
    };
    ASSERT_TRUE(link(*nsA, "dhta", "203.0.113"));
    ASSERT_TRUE(link(*nsB, "dhtb", "192.0.2"));

    std::string joined;
    for (const auto& a : swarmAddresses)
        joined += (joined.empty() ? "" : ",") + a;
    Spawned nodes(
        {"/usr/sbin/ip", "netns", "exec", swarm->name(), python, "-c", swarmScript, joined, "6881", "120"});
    ASSERT_TRUE(nodes.started());
    for (int i = 0; i < 100 && nodes.output().find("ready") == std::string::npos; ++i) {
        ASSERT_FALSE(nodes.wait(0.1)) << nodes.output();
    }
    ASSERT_NE(nodes.output().find("ready"), std::string::npos) << nodes.output();

    std::string routers;
    for (const auto& a : swarmAddresses)
        routers += (routers.empty() ? "" : ",") + a + ":6881";
    const std::string self = selfPath();
    const auto client = [&](netns_support::NetworkNamespace& ns, const std::string& me,
                            const std::string& other) {
        return std::vector<std::string>{"/usr/sbin/ip",
                                        "netns",
                                        "exec",
                                        ns.name(),
                                        "/usr/bin/env",
                                        "ROVAN_NETNS_CHILD=1",
                                        "ROVAN_DHT_ROUTERS=" + routers,
                                        "ROVAN_DHT_SELF=" + me,
                                        "ROVAN_DHT_EXPECT=" + other,
                                        self,
                                        std::string("--gtest_filter=") + testName};
    };
    Spawned a(client(*nsA, "203.0.113.2:7001", "192.0.2.2:7002"));
    Spawned b(client(*nsB, "192.0.2.2:7002", "203.0.113.2:7001"));
    const auto statusA = a.wait(90);
    const auto statusB = b.wait(90);
    nodes.stop();
    EXPECT_EQ(statusA, 0) << a.output();
    EXPECT_EQ(statusB, 0) << b.output();
    EXPECT_NE(a.output().find("found 192.0.2.2:7002"), std::string::npos) << a.output();
    EXPECT_NE(b.output().find("found 203.0.113.2:7001"), std::string::npos) << b.output();
    // The swarm told each client its address as it sees it.
    EXPECT_NE(a.output().find("seen 203.0.113.2:7001 by 198.51.100."), std::string::npos) << a.output();
    EXPECT_NE(a.output().find(" deferred 0"), std::string::npos) << a.output();
}
