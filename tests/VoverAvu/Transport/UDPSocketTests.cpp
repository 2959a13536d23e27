#include "VoverAvu/Transport/UDPSocket.hpp"

#include "VoverAvu/Support/SerialQueue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using voveravu::Bytes;
using voveravu::ByteView;
using voveravu::Endpoint;
using voveravu::NAT64Prefix;
using voveravu::NetError;
using voveravu::NetworkReach;
using voveravu::SerialQueue;
using voveravu::UDPSocket;
using namespace std::chrono_literals;

namespace {

// Collects what a socket's handler receives; the handler runs on the socket's queue.
struct Inbox {
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::pair<Bytes, Endpoint>> got;

    voveravu::PacketTransport::DatagramHandler handler() {
        return [this](ByteView data, const Endpoint& from) {
            std::lock_guard lock(m);
            got.emplace_back(Bytes(data.begin(), data.end()), from);
            cv.notify_all();
        };
    }
    bool waitFor(std::size_t count) {
        std::unique_lock lock(m);
        return cv.wait_for(lock, 10s, [&] { return got.size() >= count; });
    }
    std::size_t size() {
        std::lock_guard lock(m);
        return got.size();
    }
};

Bytes payload(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

Endpoint at(const std::string& text) {
    return Endpoint::fromText(text).value();
}

// Started sockets follow the host's real path; should it be IPv6-only, NAT64 discovery must not
// send a name look-up off this host, so tests answer it themselves.
std::shared_ptr<UDPSocket> openQuiet(SerialQueue& queue, std::uint16_t port = 0) {
    UDPSocket::Environment environment;
    environment.discoverNAT64 = [] { return std::optional<NAT64Prefix>(); };
    environment.runBlocking = [](std::function<void()> job) { job(); };
    return UDPSocket::open(port, queue, environment);
}

const NetworkReach ipv6Only{true, false, true, std::nullopt, false};
const NetworkReach dualStack{true, true, true, std::nullopt, false};

} // namespace

TEST(UDPSocket, OpensOnAChosenPortAndReportsItsBuffers) {
    SerialQueue queue;
    auto socket = openQuiet(queue);
    EXPECT_NE(socket->port(), 0);
    EXPECT_TRUE(socket->isDualStack());
    EXPECT_EQ(socket->reach(), (NetworkReach{true, true, false, std::nullopt, false}));
    const auto buffers = socket->bufferSizes();
    // Linux reports twice what it grants, capped by net.core.rmem_max/wmem_max.
    std::cout << "socket buffers granted: receive " << buffers.receive << " send " << buffers.send
              << " (requested " << UDPSocket::requestedBufferBytes << " each)\n";
    RecordProperty("receiveBuffer", buffers.receive);
    RecordProperty("sendBuffer", buffers.send);
    EXPECT_GT(buffers.receive, 0);
    EXPECT_GT(buffers.send, 0);
    for (const auto& e : socket->localEndpoints())
        EXPECT_EQ(e.port, socket->port());
}

TEST(UDPSocket, APortInUseFailsToBind) {
    SerialQueue queue;
    auto first = openQuiet(queue);
    try {
        openQuiet(queue, first->port());
        FAIL() << "second bind succeeded";
    } catch (const NetError& error) {
        EXPECT_EQ(error.kind(), NetError::Kind::bind);
        EXPECT_EQ(error.code(), EADDRINUSE);
        EXPECT_EQ(std::string(error.what()).rfind("bind() failed: ", 0), 0u) << error.what();
    }
    // Not even a socket that asks for address reuse may share the port: ours never offered it.
    for (int option : {SO_REUSEADDR, SO_REUSEPORT}) {
        const int fd = ::socket(AF_INET6, SOCK_DGRAM, 0);
        ASSERT_GE(fd, 0);
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, option, &on, sizeof on);
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_port = htons(first->port());
        EXPECT_NE(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << option;
        ::close(fd);
    }
}

TEST(UDPSocket, SendsAndReceivesOverIPv4AndIPv6Loopback) {
    SerialQueue queue;
    auto a = openQuiet(queue);
    auto b = openQuiet(queue);
    Inbox inbox;
    queue.sync([&] {
        b->setHandler(inbox.handler());
        b->start();
        EXPECT_TRUE(a->send(payload("over v4"), Endpoint::local(b->port())));
        EXPECT_TRUE(a->send(payload("over v6"), Endpoint(0, 1, b->port())));
        EXPECT_TRUE(a->send(Bytes(60000, 7), Endpoint::local(b->port())));
    });
    ASSERT_TRUE(inbox.waitFor(3));
    std::lock_guard lock(inbox.m);
    EXPECT_EQ(inbox.got[0].first, payload("over v4"));
    EXPECT_EQ(inbox.got[0].second, Endpoint::local(a->port())); // IPv4, not the mapped IPv6 form
    EXPECT_TRUE(inbox.got[0].second.isV4());
    EXPECT_EQ(inbox.got[1].first, payload("over v6"));
    EXPECT_EQ(inbox.got[1].second, Endpoint(0, 1, a->port()));
    EXPECT_EQ(inbox.got[2].first.size(), 60000u);
}

// The kernel's own table of this process's UDP sockets: the local address (hex, as the kernel
// writes it) of the socket on `port`, or empty.
std::string kernelLocalAddress(std::uint16_t port) {
    char wanted[8];
    std::snprintf(wanted, sizeof wanted, ":%04X", port);
    std::ifstream table("/proc/self/net/udp");
    std::string line;
    std::getline(table, line); // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local;
        fields >> slot >> local;
        if (local.size() > 5 && local.substr(local.size() - 5) == wanted)
            return local.substr(0, local.size() - 5);
    }
    return {};
}

TEST(UDPSocket, LoopbackOnlyBindsAndNamesOnly127001) {
    SerialQueue queue;
    UDPSocket::Environment environment;
    environment.discoverNAT64 = [] { return std::optional<NAT64Prefix>(); };
    environment.runBlocking = [](std::function<void()> job) { job(); };
    environment.loopbackOnly = true;
    auto quiet = UDPSocket::open(0, queue, environment);
    auto peer = openQuiet(queue);
    EXPECT_TRUE(quiet->isLoopbackOnly());
    EXPECT_FALSE(quiet->isDualStack());
    EXPECT_FALSE(peer->isLoopbackOnly());
    EXPECT_EQ(kernelLocalAddress(quiet->port()), "0100007F"); // 127.0.0.1, little-endian
    EXPECT_EQ(quiet->localEndpoints(), std::vector<Endpoint>{Endpoint::local(quiet->port())});

    Inbox inbox;
    queue.sync([&] {
        quiet->setHandler(inbox.handler());
        quiet->start();
        EXPECT_TRUE(peer->send(payload("to loopback"), Endpoint::local(quiet->port())));
        EXPECT_FALSE(quiet->send(payload("v6"), Endpoint(0, 1, peer->port()))) << "an IPv4 socket";
        // Refused before any system call, so nothing leaves this host.
        EXPECT_FALSE(quiet->send(payload("out"), at("192.0.2.1:7000")));
    });
    ASSERT_TRUE(inbox.waitFor(1));
    std::lock_guard lock(inbox.m);
    EXPECT_EQ(inbox.got[0].first, payload("to loopback"));
}

TEST(UDPSocket, RefusesEndpointsThatMustNotGoOut) {
    SerialQueue queue;
    auto socket = openQuiet(queue);
    // Each of these is refused before any system call, so nothing leaves this host.
    for (const char* text : {"8.8.8.8:0", "0.0.0.0:53", "0.1.2.3:53", "224.0.0.1:53", "255.255.255.255:53",
                             "[ff02::1]:53", "[::]:53"})
        EXPECT_FALSE(socket->send(payload("x"), at(text))) << text;
    // Loopback passes the check whatever its port; the system refuses port 0.
    EXPECT_FALSE(socket->send(payload("x"), Endpoint::local(0)));
    // Larger than any datagram: the system refuses it and send says so.
    EXPECT_FALSE(socket->send(Bytes(70000, 1), Endpoint::local(socket->port())));
}

TEST(UDPSocket, OneReadEventTakesAtMost256Datagrams) {
    SerialQueue queue;
    auto sender = openQuiet(queue);
    auto receiver = openQuiet(queue);
    Inbox inbox;
    receiver->setHandler(inbox.handler());
    for (int i = 0; i < 300; ++i) {
        const std::string text = "datagram " + std::to_string(i);
        ASSERT_TRUE(sender->send(payload(text), Endpoint::local(receiver->port())));
    }
    std::size_t first = 0, second = 0, third = 0;
    queue.sync([&] {
        first = receiver->receiveBatch();
        second = receiver->receiveBatch();
        third = receiver->receiveBatch();
    });
    EXPECT_EQ(first, 256u);
    EXPECT_EQ(second, 44u);
    EXPECT_EQ(third, 0u);
    ASSERT_EQ(inbox.size(), 300u);
    EXPECT_EQ(inbox.got[299].first, payload("datagram 299"));
}

TEST(UDPSocket, StartedSocketDrains256ThenTheRestOnTheNextEvent) {
    SerialQueue queue;
    auto sender = openQuiet(queue);
    auto receiver = openQuiet(queue);
    Inbox inbox;
    std::size_t seenBetweenEvents = 0;
    receiver->setHandler([&, collect = inbox.handler()](ByteView data, const Endpoint& from) {
        // Posted during the first read event, this runs before the next one can.
        if (inbox.size() == 0) queue.post([&] { seenBetweenEvents = inbox.size(); });
        collect(data, from);
    });
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(sender->send(payload("x"), Endpoint::local(receiver->port())));
    queue.sync([&] { receiver->start(); });
    ASSERT_TRUE(inbox.waitFor(300));
    queue.sync([] {});
    EXPECT_EQ(seenBetweenEvents, 256u);
}

// A read event that takes the whole limit leaves datagrams waiting: the next event comes straight
// after the work queued meanwhile, every datagram arrives once and in order, and a close in between
// ends the reading.
TEST(UDPSocket, FullReadEventsFollowEachOtherBehindQueuedWork) {
    SerialQueue queue;
    auto sender = openQuiet(queue);
    auto receiver = openQuiet(queue);
    Inbox inbox;
    std::vector<std::size_t> seenBetweenEvents;
    receiver->setHandler([&, collect = inbox.handler()](ByteView data, const Endpoint& from) {
        if (inbox.size() % UDPSocket::batchLimit == 0)
            queue.post([&] { seenBetweenEvents.push_back(inbox.size()); });
        collect(data, from);
    });
    constexpr int count = 700;
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(
            sender->send(payload("datagram " + std::to_string(i)), Endpoint::local(receiver->port())));
    queue.sync([&] { receiver->start(); });
    ASSERT_TRUE(inbox.waitFor(count));
    queue.sync([] {});
    ASSERT_EQ(inbox.size(), std::size_t{count});
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(inbox.got[static_cast<std::size_t>(i)].first, payload("datagram " + std::to_string(i)));
    EXPECT_EQ(seenBetweenEvents, (std::vector<std::size_t>{256, 512, 700}));

    // Closed by work queued during a full read event: the next event never reads.
    auto closing = openQuiet(queue);
    Inbox closed;
    closing->setHandler([&, collect = closed.handler()](ByteView data, const Endpoint& from) {
        if (closed.size() == 0) queue.post([&] { closing->close(); });
        collect(data, from);
    });
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(sender->send(payload("x"), Endpoint::local(closing->port())));
    queue.sync([&] { closing->start(); });
    ASSERT_TRUE(closed.waitFor(UDPSocket::batchLimit));
    queue.sync([] {});
    queue.sync([] {});
    EXPECT_EQ(closed.size(), UDPSocket::batchLimit);
}

TEST(UDPSocket, CloseStopsDeliveryAndSends) {
    SerialQueue queue;
    auto sender = openQuiet(queue);
    auto receiver = openQuiet(queue);
    Inbox inbox;
    receiver->setHandler(inbox.handler());
    ASSERT_TRUE(sender->send(payload("late"), Endpoint::local(receiver->port())));
    queue.sync([&] {
        receiver->start();
        receiver->close();
        EXPECT_FALSE(receiver->send(payload("x"), Endpoint::local(sender->port())));
        EXPECT_EQ(receiver->receiveBatch(), 0u);
        receiver->close(); // a second close does nothing
        receiver->start(); // nor does a start after it
    });
    // Round-trip a datagram through the queue so any pending read event has had its turn.
    Inbox echo;
    queue.sync([&] {
        sender->setHandler(echo.handler());
        sender->start();
        EXPECT_TRUE(sender->send(payload("ping"), Endpoint::local(sender->port())));
    });
    ASSERT_TRUE(echo.waitFor(1));
    queue.sync([] {});
    EXPECT_EQ(inbox.size(), 0u);
    // Closing off the queue is safe too.
    sender->close();
    EXPECT_FALSE(sender->send(payload("x"), Endpoint::local(1)));
}

// A forwarder on the real receive path: what its handler sends during a read goes out in one
// sendmmsg call after the read, in order. A call that stops short is taken up where it stopped; a
// datagram the system refuses is dropped and the rest still go.
TEST(UDPSocket, SendsDuringAReadGoOutTogetherInOrder) {
    struct Step {
        int limit = -1; // hand at most this many to the system (-1: fail with `error` instead)
        int error = 0;
    };
    struct Case {
        const char* name;
        std::vector<Step> script; // the first calls; later ones pass straight through
        std::vector<unsigned> calls;
        std::vector<int> lost;
    };
    const Case cases[] = {
        {"all at once", {}, {20}, {}},
        {"short counts", {{3}, {5}}, {20, 17, 12}, {}},
        {"the system's buffer full at the eighth", {{7}, {-1, EAGAIN}}, {20, 13, 12}, {7}},
        {"the first refused", {{-1, ENOBUFS}}, {20, 19}, {0}},
        {"interrupted", {{-1, EINTR}}, {20, 20}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SerialQueue queue;
        std::vector<unsigned> calls;
        UDPSocket::Environment environment;
        environment.discoverNAT64 = [] { return std::optional<NAT64Prefix>(); };
        environment.loopbackOnly = true;
        environment.sendMessages = [&](int fd, ::mmsghdr* messages, unsigned count) {
            const std::size_t call = calls.size();
            calls.push_back(count);
            if (call < c.script.size()) {
                const Step step = c.script[call];
                if (step.limit < 0) {
                    errno = step.error;
                    return -1;
                }
                count = std::min(count, static_cast<unsigned>(step.limit));
            }
            return ::sendmmsg(fd, messages, count, 0);
        };
        auto forwarder = UDPSocket::open(0, queue, environment);
        auto sink = openQuiet(queue);
        auto source = openQuiet(queue);
        Inbox inbox;
        sink->setHandler(inbox.handler());
        forwarder->setHandler([&](ByteView data, const Endpoint&) {
            EXPECT_TRUE(forwarder->send(data, Endpoint::local(sink->port())));
        });
        for (int i = 0; i < 20; ++i)
            ASSERT_TRUE(
                source->send(payload("datagram " + std::to_string(i)), Endpoint::local(forwarder->port())));
        queue.sync([&] {
            EXPECT_EQ(forwarder->receiveBatch(), 20u);
            sink->receiveBatch();
        });
        EXPECT_EQ(calls, c.calls);
        std::vector<Bytes> expected;
        for (int i = 0; i < 20; ++i)
            if (std::find(c.lost.begin(), c.lost.end(), i) == c.lost.end())
                expected.push_back(payload("datagram " + std::to_string(i)));
        std::vector<Bytes> got;
        for (const auto& [data, from] : inbox.got) {
            got.push_back(data);
            EXPECT_EQ(from.port, forwarder->port());
        }
        EXPECT_EQ(got, expected);

        // Outside a read a send goes at once, alone.
        calls.clear();
        queue.sync([&] {
            EXPECT_TRUE(forwarder->send(payload("alone"), Endpoint::local(sink->port())));
            sink->receiveBatch();
        });
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(inbox.got.back().first, payload("alone"));
    }
}

// More than one call's worth is sent in order as the queue fills, and a handler that closes the
// socket still sends what it queued before; nothing after.
TEST(UDPSocket, AFullSendQueueAndACloseKeepTheOrder) {
    SerialQueue queue;
    auto forwarder = openQuiet(queue);
    auto sink = openQuiet(queue);
    auto source = openQuiet(queue);
    Inbox inbox;
    sink->setHandler(inbox.handler());
    int seen = 0;
    forwarder->setHandler([&](ByteView data, const Endpoint&) {
        // Three copies each, so 60 datagrams give 180 sends: more than one queue's worth.
        for (int copy = 0; copy < 3; ++copy)
            forwarder->send(data, Endpoint::local(sink->port()));
        if (++seen == 70) forwarder->close();
    });
    for (int i = 0; i < 80; ++i)
        ASSERT_TRUE(
            source->send(payload("datagram " + std::to_string(i)), Endpoint::local(forwarder->port())));
    queue.sync([&] {
        forwarder->receiveBatch();
        while (sink->receiveBatch() > 0) {
        }
    });
    ASSERT_EQ(inbox.got.size(), 210u);
    for (std::size_t i = 0; i < inbox.got.size(); ++i)
        EXPECT_EQ(inbox.got[i].first, payload("datagram " + std::to_string(i / 3))) << i;
}

TEST(UDPSocket, DestinationOnAnIPv6OnlyPath) {
    NetworkReach withPrefix = ipv6Only;
    withPrefix.nat64 = NAT64Prefix::wellKnown;
    NetworkReach dualWithPrefix = dualStack;
    dualWithPrefix.nat64 = NAT64Prefix::wellKnown;
    struct Case {
        const char* to;
        NetworkReach reach;
        const char* expected;
    };
    const Case cases[] = {
        {"192.0.2.33:80", withPrefix, "[64:ff9b::c000:221]:80"},
        {"192.168.1.2:80", withPrefix, "192.168.1.2:80"}, // private: the local network, not the translator
        {"127.0.0.1:80", withPrefix, "127.0.0.1:80"},
        {"192.0.2.33:80", ipv6Only, "192.0.2.33:80"},       // no prefix known
        {"192.0.2.33:80", dualWithPrefix, "192.0.2.33:80"}, // IPv4 works
        {"[2001:db8::1]:80", withPrefix, "[2001:db8::1]:80"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UDPSocket::destination(at(c.to), c.reach).description(), c.expected) << c.to;
}

TEST(UDPSocket, CanReach) {
    const NetworkReach offline{};
    NetworkReach withPrefix = ipv6Only;
    withPrefix.nat64 = NAT64Prefix::wellKnown;
    struct Case {
        const char* to;
        NetworkReach reach;
        bool expected;
    };
    const Case cases[] = {
        {"127.0.0.1:1", offline, true},
        {"127.5.5.5:1", offline, true},
        {"[::1]:1", offline, true},
        {"192.0.2.1:1", offline, false},
        {"192.0.2.1:1", ipv6Only, false},
        {"192.0.2.1:1", withPrefix, true},
        {"192.0.2.1:1", dualStack, true},
        {"[2001:db8::1]:1", dualStack, true},
        {"[2001:db8::1]:1", {true, true, false, std::nullopt, false}, false},
        {"[2001:db8::1]:1", {false, true, true, std::nullopt, false}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.reach.canReach(at(c.to)), c.expected) << c.to;
}

TEST(UDPSocket, PathFromInterfaces) {
    using IA = voveravu::HostLookup::InterfaceAddress;
    auto entry = [](const char* name, const std::string& address, bool running = true) {
        const auto e = Endpoint::fromText(address.find(':') != std::string::npos ? "[" + address + "]:0"
                                                                                 : address + ":0");
        return IA{name, true, running, false, false, e.value()};
    };
    const IA loopback{"lo", true, true, true, false, Endpoint::local(0)};
    struct Case {
        std::vector<IA> interfaces;
        NetworkReach expected;
        const char* why;
    };
    const Case cases[] = {
        {{loopback}, {}, "loopback only"},
        {{loopback, entry("eth0", "192.168.1.2")}, {true, true, false, std::nullopt, false}, "IPv4"},
        {{entry("eth0", "2001:db8::2"), entry("eth0", "fe80::1")},
         {true, false, true, std::nullopt, false},
         "IPv6 only"},
        {{entry("eth0", "192.168.1.2"), entry("eth0", "2001:db8::2")}, dualStack, "both"},
        {{entry("eth0", "fe80::1"), entry("eth0", "fd00::1")}, {}, "link-local and unique-local"},
        {{entry("eth0", "169.254.1.1")}, {}, "IPv4 link-local"},
        {{entry("docker0", "172.17.0.1")}, {}, "container bridge"},
        {{entry("eth0", "192.168.1.2", false)}, {}, "no carrier"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UDPSocket::pathFrom(c.interfaces), c.expected) << c.why;
}

// The path logic, driven by hand: discovery jobs are collected and run when the test says.
TEST(UDPSocket, PathChangesAndNAT64Discovery) {
    SerialQueue queue;
    std::vector<std::function<void()>> jobs;
    std::mutex jobsMutex;
    UDPSocket::Environment environment;
    environment.discoverNAT64 = [] { return std::optional(NAT64Prefix::wellKnown); };
    environment.runBlocking = [&](std::function<void()> job) {
        std::lock_guard lock(jobsMutex);
        jobs.push_back(std::move(job));
    };
    auto socket = UDPSocket::open(0, queue, environment);
    std::vector<NetworkReach> heard;
    socket->setReachHandler([&](const NetworkReach& reach) { heard.push_back(reach); });

    NetworkReach withPrefix = ipv6Only;
    withPrefix.nat64 = NAT64Prefix::wellKnown;

    queue.sync([&] {
        socket->pathChanged(ipv6Only);
        socket->pathChanged(ipv6Only); // the same view twice is heard once
    });
    EXPECT_EQ(heard, std::vector<NetworkReach>{ipv6Only});
    ASSERT_EQ(jobs.size(), 2u);
    jobs[0](); // discovery finishes off the queue and hops back
    queue.sync([] {});
    EXPECT_EQ(socket->reach(), withPrefix);
    EXPECT_EQ(heard.back(), withPrefix);

    // A path that gains IPv4 drops the prefix; a discovery that ends after that is ignored.
    queue.sync([&] { socket->pathChanged(dualStack); });
    EXPECT_EQ(socket->reach(), dualStack);
    jobs[1]();
    queue.sync([] {});
    EXPECT_EQ(socket->reach(), dualStack);
    EXPECT_EQ(heard, (std::vector<NetworkReach>{ipv6Only, withPrefix, dualStack}));

    // Offline, or with IPv4 around, no discovery starts.
    queue.sync([&] {
        socket->pathChanged({false, false, true, std::nullopt, false});
        socket->pathChanged({true, true, false, std::nullopt, false});
    });
    EXPECT_EQ(jobs.size(), 2u);
}

// With a prefix known, a datagram from an address inside it is reported under the IPv4 endpoint.
// The prefix ::/96 makes ::1 the translated form of 0.0.0.1, so this stays on loopback.
TEST(UDPSocket, RepliesThroughTheTranslatorComeFromTheIPv4Endpoint) {
    SerialQueue queue;
    UDPSocket::Environment environment;
    environment.discoverNAT64 = [] { return std::optional(NAT64Prefix{0, 0}); };
    environment.runBlocking = [](std::function<void()> job) { job(); };
    auto receiver = UDPSocket::open(0, queue, environment);
    auto sender = openQuiet(queue);
    Inbox inbox;
    receiver->setHandler(inbox.handler());
    queue.sync([&] { receiver->pathChanged(ipv6Only); });
    queue.sync([] {});
    ASSERT_EQ(receiver->reach().nat64, (NAT64Prefix{0, 0}));
    ASSERT_TRUE(sender->send(payload("via nat64"), Endpoint(0, 1, receiver->port())));
    ASSERT_TRUE(sender->send(payload("plain v4"), Endpoint::local(receiver->port())));
    queue.sync([&] { receiver->receiveBatch(); });
    ASSERT_EQ(inbox.size(), 2u);
    EXPECT_EQ(inbox.got[0].second, Endpoint::fromV4(1, sender->port()));
    EXPECT_EQ(inbox.got[1].second, Endpoint::local(sender->port()));
}

namespace {

// Makes socket(AF_INET6, ...) fail with EAFNOSUPPORT, as on a kernel booted without IPv6.
bool refuseIPv6Sockets() {
#if defined(__x86_64__)
    constexpr unsigned arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr unsigned arch = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_socket, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_INET6, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EAFNOSUPPORT & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

} // namespace

// Where the kernel has no IPv6 at all, the socket falls back to IPv4 instead of failing. The test
// runs itself again in a child whose IPv6 sockets are refused.
TEST(UDPSocket, FallsBackToIPv4WithoutIPv6) {
    if (std::getenv("ROVAN_NO_IPV6_CHILD")) {
        ASSERT_LT(::socket(AF_INET6, SOCK_DGRAM, 0), 0);
        ASSERT_EQ(errno, EAFNOSUPPORT);
        SerialQueue queue;
        auto a = openQuiet(queue);
        auto b = openQuiet(queue);
        EXPECT_FALSE(a->isDualStack());
        EXPECT_NE(a->port(), 0);
        Inbox inbox;
        b->setHandler(inbox.handler());
        EXPECT_TRUE(a->send(payload("v4 only"), Endpoint::local(b->port())));
        EXPECT_FALSE(a->send(payload("no v6"), Endpoint(0, 1, b->port())));
        queue.sync([&] { b->receiveBatch(); });
        ASSERT_EQ(inbox.size(), 1u);
        EXPECT_EQ(inbox.got[0].second, Endpoint::local(a->port()));
        // The path may show IPv6, but this socket cannot use it.
        queue.sync([&] { a->pathChanged(dualStack); });
        EXPECT_FALSE(a->reach().ipv6);
        EXPECT_THROW(openQuiet(queue, a->port()), NetError);
        return;
    }
    char self[4096];
    const auto length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    self[length] = '\0';
    std::string filterArgument = "--gtest_filter=UDPSocket.FallsBackToIPv4WithoutIPv6";
    std::vector<std::string> environmentText;
    for (char** e = environ; *e; ++e)
        environmentText.emplace_back(*e);
    environmentText.emplace_back("ROVAN_NO_IPV6_CHILD=1");
    std::vector<char*> envp;
    for (auto& e : environmentText)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {self, filterArgument.data(), nullptr};

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!refuseIPv6Sockets()) ::_exit(77);
        ::execve(self, argv, envp.data());
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot install a seccomp filter here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child run failed; its output is above";
}
