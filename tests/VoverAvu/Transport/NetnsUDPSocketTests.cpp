/*
 * Runs one test in two processes: the parent builds a network namespace and starts the same test
 * again inside it, and the child does the socket work. In the child, handlers on the queue's
 * thread pass results to the test thread through variables guarded by one mutex and condition
 * variable. A plain IPv6 socket plays the remote peer.
 */
#include "VoverAvu/Support/SerialQueue.hpp"
#include "VoverAvu/Transport/UDPSocket.hpp"

#include "tests/VoverAvu/Addressing/NetworkNamespace.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using voveravu::ByteView;
using voveravu::Endpoint;
using voveravu::NAT64Prefix;
using voveravu::NetworkReach;
using voveravu::SerialQueue;
using voveravu::UDPSocket;
using namespace std::chrono_literals;

// An IPv6-only namespace whose loopback holds 64:ff9b::c633:6407, the translated form of the public
// IPv4 address 198.51.100.7. The socket follows the real path, finds it IPv6-only, discovers the
// well-known prefix (from a stubbed look-up), sends to 198.51.100.7 through the prefix, and hears
// the answer from 198.51.100.7 again.
TEST(NetnsUDPSocket, NAT64RoundTripOnAnIPv6OnlyPath) {
    if (!netns_support::isChild()) {
        std::string why;
        auto ns = netns_support::NetworkNamespace::make(why);
        if (!ns) GTEST_SKIP() << why;
        ASSERT_TRUE(ns->ip("link set lo up"));
        ASSERT_TRUE(ns->veth("eth0"));
        // `nodad` skips duplicate address detection, which would leave the address tentative and
        // unusable for a while.
        ASSERT_TRUE(ns->ip("addr add 2001:db8:60::2/64 dev eth0 nodad"));
        ASSERT_TRUE(ns->ip("addr add 64:ff9b::c633:6407/128 dev lo"));
        const auto child = ns->runChild("NetnsUDPSocket.NAT64RoundTripOnAnIPv6OnlyPath");
        EXPECT_EQ(child.status, 0) << child.output;
        // Exit status 0 alone is not enough: a run that skips the test or matches no test name
        // also exits with 0.
        EXPECT_NE(child.output.find("[  PASSED  ] 1 test"), std::string::npos) << child.output;
        return;
    }

    // Declared before the queue and socket, so these outlive both and the handlers' references
    // stay valid.
    std::mutex m;
    std::condition_variable cv;
    std::optional<NetworkReach> translated;
    std::vector<std::pair<std::string, Endpoint>> inbox;

    SerialQueue queue("netns.nat64");
    UDPSocket::Environment environment;
    environment.discoverNAT64 = [] {
        return NAT64Prefix::discover([](const std::string&, std::uint16_t, voveravu::HostLookup::Families) {
            return std::vector<Endpoint>{*Endpoint::fromText("[64:ff9b::c000:aa]:1")};
        });
    };
    auto socket = UDPSocket::open(0, queue, environment);
    queue.sync([&] {
        // A reach without a prefix may be reported first, so only one that carries a prefix is
        // kept.
        socket->setReachHandler([&](const NetworkReach& reach) {
            std::lock_guard lock(m);
            if (reach.nat64) translated = reach;
            cv.notify_all();
        });
        socket->setHandler([&](ByteView data, const Endpoint& from) {
            std::lock_guard lock(m);
            inbox.emplace_back(std::string(data.begin(), data.end()), from);
            cv.notify_all();
        });
        socket->start();
    });
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, 10s, [&] { return translated.has_value(); }));
        EXPECT_EQ(*translated, (NetworkReach{true, false, true, NAT64Prefix::wellKnown, false}));
    }

    const int peer = ::socket(AF_INET6, SOCK_DGRAM, 0);
    ASSERT_GE(peer, 0);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    // Port 0 lets the system choose; getsockname then reads the chosen port back for `peerV4`.
    const auto translatedPeer = Endpoint::fromText("[64:ff9b::c633:6407]:0").value();
    translatedPeer.sockaddr6(address);
    ASSERT_EQ(::bind(peer, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(peer, reinterpret_cast<sockaddr*>(&address), &length);
    const auto peerV4 = Endpoint::fromV4(0xC6336407, ntohs(address.sin6_port)); // 198.51.100.7
    // Without this limit a lost datagram would hang recvfrom forever; with it the call returns -1
    // and the length check fails.
    timeval wait{5, 0};
    ::setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);

    queue.sync([&] {
        EXPECT_TRUE(socket->reach().canReach(peerV4));
        EXPECT_TRUE(socket->send(voveravu::view("hello"), peerV4));
    });
    char buf[64];
    sockaddr_in6 from{};
    socklen_t fromLength = sizeof from;
    const auto n = ::recvfrom(peer, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    ASSERT_EQ(n, 5);
    // The answer leaves from the peer's bound IPv6 address, so the inbox shows `peerV4` only if
    // the socket translates the source back.
    ASSERT_EQ(::sendto(peer, "back", 4, 0, reinterpret_cast<const sockaddr*>(&from), fromLength), 4);
    ::close(peer);

    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, 10s, [&] { return !inbox.empty(); }));
    EXPECT_EQ(inbox.front().first, "back");
    EXPECT_EQ(inbox.front().second, peerV4);
}
