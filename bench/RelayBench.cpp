// Relayed frames per second through a relay node on loopback UDP, beside a bare recvmmsg/sendmmsg
// forwarder with the same frame size, in the same run. Prints both and the ratio.
#include "VoverAvu/Mesh/MeshNode.hpp"
#include "VoverAvu/Mesh/MeshNodeTestAccess.hpp"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace voveravu;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t frameSize = 300;
constexpr double seconds = 2.0;

std::shared_ptr<MeshNode> node(NodeRole role, std::function<void(const MeshEvent&)> onEvent) {
    MeshConfig config("relay-bench");
    config.useDHT = false;
    config.useLAN = false;
    config.powBits = 0;
    config.relayAllowance = 4'000'000'000;
    config.relayBudget = 8'000'000'000;
    Identity id = *Identity::generate(0);
    auto n = MeshNode::make(std::move(id), NodeCard{role, "relay-bench", "bench", 0, {}}, config);
    n->onEvent = std::move(onEvent);
    return n;
}

int udpSocket(sockaddr_in& bound) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    int size = 8 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    bound = {};
    bound.sin_family = AF_INET;
    bound.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&bound), sizeof bound);
    socklen_t len = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    return fd;
}

// A bare forwarder: takes batches with recvmmsg and passes them on with sendmmsg.
double bareForwarder() {
    sockaddr_in in{}, out{}, sink{};
    const int rx = udpSocket(in), tx = udpSocket(out), dst = udpSocket(sink);
    std::atomic<bool> done{false};
    std::atomic<std::int64_t> forwarded{0};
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
    const std::vector<std::uint8_t> frame(frameSize, 7);
    const auto start = Clock::now();
    const int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
    while (std::chrono::duration<double>(Clock::now() - start).count() < seconds)
        for (int i = 0; i < 64; ++i)
            ::sendto(sender, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr*>(&in), sizeof in);
    const double rate = static_cast<double>(forwarded.load()) / seconds;
    done = true;
    forward.join();
    for (int fd : {rx, tx, dst, sender})
        ::close(fd);
    return rate;
}

// The relay: a node R carrying `relay` frames from A (holding a seat) to B.
double throughRelay() {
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
    auto a = node(NodeRole::peer, nullptr);
    auto b = node(NodeRole::peer, nullptr);
    for (auto& n : {r, a, b})
        n->start();
    a->connect({Endpoint::local(r->port())});
    b->connect({Endpoint::local(r->port())});
    {
        std::unique_lock guard(lock);
        changed.wait_for(guard, std::chrono::seconds(20), [&] { return joins >= 2; });
    }
    const Bytes keyA(a->identity().publicKey().begin(), a->identity().publicKey().end());
    const Bytes keyB(b->identity().publicKey().begin(), b->identity().publicKey().end());
    const Bytes keyR(r->identity().publicKey().begin(), r->identity().publicKey().end());
    // The per-peer frame budget of the defences (200 a second) would measure itself; lift it to see
    // what one core of the relay carries.
    r->queue()->sync([&] {
        MeshNodeTestAccess(r).receiveRelayRequest(keyA);
        MeshNodeTestAccess(r).linkPackets() = RateTable<Bytes, BytesHash>(1e9, 1e9, 8192);
    });
    Bytes payload = keyB;
    payload.resize(32 + frameSize - Wire::linkOverhead, 9); // the whole relay frame is frameSize bytes
    std::int64_t before = 0;
    r->queue()->sync([&] { before = MeshNodeTestAccess(r).relayedBytes(); });
    const auto start = Clock::now();
    while (std::chrono::duration<double>(Clock::now() - start).count() < seconds)
        a->queue()->sync([&] {
            for (int i = 0; i < 64; ++i)
                MeshNodeTestAccess(a).sendLink(Wire::LinkKind::relay, payload, keyR);
        });
    std::int64_t after = 0;
    r->queue()->sync([&] { after = MeshNodeTestAccess(r).relayedBytes(); });
    for (auto& n : {a, b, r})
        n->stop();
    return static_cast<double>(after - before) / static_cast<double>(payload.size() - 32) / seconds;
}

} // namespace

int main() {
    const double relay = throughRelay();
    const double bare = bareForwarder();
    std::printf("frame size %zu bytes\n", frameSize);
    std::printf("relay node: %.0f relayed frames/s\n", relay);
    std::printf("bare recvmmsg/sendmmsg forwarder: %.0f frames/s\n", bare);
    std::printf("ratio relay / bare = %.3f\n", bare > 0 ? relay / bare : 0.0);
    return 0;
}
