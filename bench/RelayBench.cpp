// Relayed frames per second through a relay node on loopback UDP, beside a bare recvmmsg/sendmmsg
// forwarder taking the same datagrams, in the same run, at three frame sizes. Prints both and the
// ratio. Each side is fed by several senders at once, and the rate they offered is printed too: a
// forwarder that carries less than it is offered is the bottleneck, not its senders.
#include "VoverAvu/Mesh/MeshNode.hpp"
#include "VoverAvu/Mesh/MeshNodeTestAccess.hpp"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace voveravu;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double seconds = 2.0;
constexpr int senders = 3;
// What the relay adds around the frame it carries: the link frame's header and code, and the
// target's key in a relay request.
constexpr std::size_t relayOverhead = Wire::linkOverhead + 32;

struct Rates {
    double carried = 0; // frames per second through the forwarder
    double offered = 0; // frames per second its senders handed to the system
};

std::shared_ptr<MeshNode> node(NodeRole role, std::function<void(const MeshEvent&)> onEvent) {
    MeshConfig config("relay-bench");
    config.useDHT = false;
    config.useLAN = false;
    config.powBits = 0;
    // Room for a seat for every sender: a sender without one would have its frames refused, and
    // the relay would spend its time checking frames it does not carry.
    config.relayAllowance = 4'000'000'000;
    config.relayBudget = (senders + 1) * config.relayAllowance;
    Identity id = *Identity::generate(0);
    auto n = MeshNode::make(std::move(id), NodeCard{role, "relay-bench", "bench", 0, {}}, config);
    n->onEvent = std::move(onEvent);
    return n;
}

int udpSocket(sockaddr_in& bound) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    int size = 8 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    bound = {};
    bound.sin_family = AF_INET;
    bound.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&bound), sizeof bound);
    socklen_t len = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    return fd;
}

// The bare forwarder: takes batches with recvmmsg and passes them on with sendmmsg, fed by
// `senders` threads each sending batches of 64 datagrams with sendmmsg.
Rates bareForwarder(std::size_t datagram) {
    sockaddr_in in{}, out{}, sink{};
    const int rx = udpSocket(in), tx = udpSocket(out), dst = udpSocket(sink);
    std::atomic<bool> done{false};
    std::atomic<std::int64_t> forwarded{0}, offered{0};
    std::thread forward([&] {
        constexpr int batch = 256;
        static std::uint8_t buffers[batch][2048];
        mmsghdr msgs[batch]{};
        iovec iovs[batch];
        timeval timeout{0, 100'000};
        ::setsockopt(rx, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        while (!done) {
            for (int i = 0; i < batch; ++i) {
                iovs[i] = {buffers[i], sizeof buffers[i]};
                msgs[i].msg_hdr = {};
                msgs[i].msg_hdr.msg_iov = &iovs[i];
                msgs[i].msg_hdr.msg_iovlen = 1;
            }
            const int n = ::recvmmsg(rx, msgs, batch, 0, nullptr);
            if (n <= 0) continue;
            for (int i = 0; i < n; ++i) {
                iovs[i].iov_len = msgs[i].msg_len;
                msgs[i].msg_hdr.msg_name = &sink;
                msgs[i].msg_hdr.msg_namelen = sizeof sink;
            }
            ::sendmmsg(tx, msgs, static_cast<unsigned>(n), 0);
            forwarded += n;
        }
    });
    // The sink drains what arrives, as the relay's target does.
    std::thread drain([&] {
        static std::uint8_t buffer[2048];
        timeval timeout{0, 100'000};
        ::setsockopt(dst, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        while (!done)
            (void)::recv(dst, buffer, sizeof buffer, 0);
    });
    const std::vector<std::uint8_t> frame(datagram, 7);
    std::atomic<bool> sending{true};
    std::vector<std::thread> feeds;
    for (int s = 0; s < senders; ++s)
        feeds.emplace_back([&] {
            const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
            constexpr int batch = 64;
            mmsghdr msgs[batch]{};
            iovec iov{const_cast<std::uint8_t*>(frame.data()), frame.size()};
            for (auto& m : msgs) {
                m.msg_hdr.msg_iov = &iov;
                m.msg_hdr.msg_iovlen = 1;
                m.msg_hdr.msg_name = &in;
                m.msg_hdr.msg_namelen = sizeof in;
            }
            while (sending) {
                const int n = ::sendmmsg(fd, msgs, batch, 0);
                if (n > 0) offered += n;
            }
            ::close(fd);
        });
    const std::int64_t before = forwarded.load();
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const std::int64_t after = forwarded.load();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    sending = false;
    for (auto& t : feeds)
        t.join();
    done = true;
    forward.join();
    drain.join();
    for (int fd : {rx, tx, dst})
        ::close(fd);
    return {static_cast<double>(after - before) / elapsed, static_cast<double>(offered.load()) / elapsed};
}

// The relay: a node R carrying `relay` frames from `senders` nodes (each holding a seat) to B.
Rates throughRelay(std::size_t frameSize) {
    std::mutex lock;
    std::condition_variable changed;
    int joins = 0;
    auto onJoin = [&](const MeshEvent& e) {
        if (std::holds_alternative<MeshEvent::Joined>(e.value)) {
            std::lock_guard guard(lock);
            ++joins;
            changed.notify_all();
        }
    };
    auto r = node(NodeRole::relay, onJoin);
    auto b = node(NodeRole::peer, nullptr);
    std::vector<std::shared_ptr<MeshNode>> from;
    for (int s = 0; s < senders; ++s)
        from.push_back(node(NodeRole::peer, nullptr));
    r->start();
    b->start();
    for (auto& a : from)
        a->start();
    b->connect({Endpoint::local(r->port())});
    for (auto& a : from)
        a->connect({Endpoint::local(r->port())});
    {
        std::unique_lock guard(lock);
        changed.wait_for(guard, std::chrono::seconds(20), [&] { return joins >= senders + 1; });
    }
    const auto keyOf = [](const MeshNode& n) {
        return Bytes(n.identity().publicKey().begin(), n.identity().publicKey().end());
    };
    const Bytes keyB = keyOf(*b), keyR = keyOf(*r);
    // The per-peer frame budget of the defences (200 a second) would measure itself; lift it to see
    // what one core of the relay carries.
    r->queue()->sync([&] {
        for (auto& a : from)
            MeshNodeTestAccess(r).receiveRelayRequest(keyOf(*a));
        MeshNodeTestAccess(r).linkPackets() = RateTable<Bytes, BytesHash>(1e9, 1e9, 8192);
    });
    std::size_t seats = 0;
    r->queue()->sync([&] { seats = MeshNodeTestAccess(r).seats().size(); });
    if (seats != static_cast<std::size_t>(senders)) {
        std::fprintf(stderr, "only %zu of %d senders hold a seat at the relay\n", seats, senders);
        std::exit(1);
    }
    Bytes payload = keyB;
    payload.resize(32 + frameSize, 9);
    std::atomic<bool> sending{true};
    std::atomic<std::int64_t> offered{0};
    std::vector<std::thread> feeds;
    for (auto& a : from)
        feeds.emplace_back([&, a] {
            while (sending)
                a->queue()->sync([&] {
                    for (int i = 0; i < 64; ++i)
                        if (MeshNodeTestAccess(a).sendLink(Wire::LinkKind::relay, payload, keyR))
                            offered += 1;
                });
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::int64_t before = 0, after = 0;
    r->queue()->sync([&] { before = MeshNodeTestAccess(r).relayedBytes(); });
    const std::int64_t offeredBefore = offered.load();
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    r->queue()->sync([&] { after = MeshNodeTestAccess(r).relayedBytes(); });
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const std::int64_t offeredAfter = offered.load();
    sending = false;
    for (auto& t : feeds)
        t.join();
    for (auto& a : from)
        a->stop();
    b->stop();
    r->stop();
    return {static_cast<double>(after - before) / static_cast<double>(frameSize) / elapsed,
            static_cast<double>(offeredAfter - offeredBefore) / elapsed};
}

} // namespace

// Arguments, when given, are the frame sizes to measure (e.g. 1200 alone, to profile one size).
int main(int argc, char** argv) {
    std::vector<std::size_t> sizes{64, 512, 1200};
    if (argc > 1) {
        sizes.clear();
        for (int i = 1; i < argc; ++i)
            sizes.push_back(static_cast<std::size_t>(std::strtoul(argv[i], nullptr, 10)));
    }
    std::printf("%d senders on each side; the size is the frame the relay carries, its datagrams are "
                "%zu bytes longer\n",
                senders, relayOverhead);
    for (std::size_t size : sizes) {
        const Rates relay = throughRelay(size);
        const Rates bare = bareForwarder(size + relayOverhead);
        std::printf("frame %4zu bytes: relay node %8.0f frames/s (offered %8.0f); bare recvmmsg/sendmmsg "
                    "forwarder %8.0f frames/s (offered %8.0f); ratio relay / bare = %.3f\n",
                    size, relay.carried, relay.offered, bare.carried, bare.offered,
                    bare.carried > 0 ? relay.carried / bare.carried : 0.0);
    }
    return 0;
}
