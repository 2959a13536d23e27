// A bounded flood of forged greetings and link frames at a node on loopback, from many source
// ports, while an honest peer links.
#include "VoverAvu/Crypto/Primitives.hpp"
#include "VoverAvu/Mesh/MeshNode.hpp"
#include "VoverAvu/Mesh/MeshNodeTestAccess.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <condition_variable>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace voveravu;

namespace {

std::shared_ptr<MeshNode> node(const std::string& network, std::function<void(const MeshEvent&)> onEvent) {
    MeshConfig config(network);
    config.useDHT = false;
    config.useLAN = false;
    config.powBits = 0;
    Identity id = *Identity::generate(0);
    NodeCard card{NodeRole::peer, network, "tests", id.nonce, {}};
    auto n = MeshNode::make(std::move(id), card, config);
    n->onEvent = std::move(onEvent);
    return n;
}

} // namespace

TEST(MeshFlood, ForgedGreetingsStayWithinTheBudget) {
    std::mutex lock;
    std::condition_variable changed;
    bool joined = false;
    auto target = node("flood", nullptr);
    auto honest = node("flood", [&](const MeshEvent& e) {
        if (std::holds_alternative<MeshEvent::Joined>(e.value)) {
            std::lock_guard guard(lock);
            joined = true;
            changed.notify_all();
        }
    });
    target->start();
    honest->start();

    // The flood: hellos from fresh keys (each validly signed, so every one admitted costs a check)
    // and link frames with made-up link numbers, from 64 source ports.
    constexpr int sockets = 64, hellos = 3000, frames = 3000;
    std::vector<Bytes> packets;
    for (int i = 0; i < hellos; ++i) {
        Identity id = *Identity::generate(0);
        Handshake hs;
        hs.card = NodeCard{NodeRole::peer, "flood", "x", id.nonce, {}};
        hs.exchange = Bytes(32, 5);
        Bytes body = hs.encoded();
        body.resize(body.size() + 300, 0);
        packets.push_back(*Wire::seal(Wire::SignedKind::hello, body, id, 1'700'000'000'000ULL + i));
    }
    for (int i = 0; i < frames; ++i) {
        Bytes f = {0xD7, 0x4C, 1};
        Bytes rest(60);
        randomBytes(rest);
        f.insert(f.end(), rest.begin(), rest.end());
        packets.push_back(f);
    }
    const auto started = std::chrono::steady_clock::now();
    std::thread flood([&] {
        std::vector<int> fds;
        for (int i = 0; i < sockets; ++i) {
            int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in local{};
            local.sin_family = AF_INET;
            local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
            fds.push_back(fd);
        }
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(target->port());
        for (std::size_t i = 0; i < packets.size(); ++i)
            ::sendto(fds[i % fds.size()], packets[i].data(), packets[i].size(), 0,
                     reinterpret_cast<sockaddr*>(&to), sizeof to);
        for (int fd : fds)
            ::close(fd);
    });
    honest->connect({Endpoint::local(target->port())});
    flood.join();
    {
        std::unique_lock guard(lock);
        EXPECT_TRUE(changed.wait_for(guard, std::chrono::seconds(20), [&] { return joined; }));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    DefenceStats stats;
    std::int64_t peers = 0;
    target->queue()->sync([&] {
        stats = MeshNodeTestAccess(target).defenceStats();
        peers = static_cast<std::int64_t>(MeshNodeTestAccess(target).peers().size());
    });
    // Only admitted greetings reach a signature check: the burst of 40 plus 20 a second, and the
    // greetings that came back with a cookie.
    const double budget = 40 + 20 * seconds + static_cast<double>(stats.cookiesSent);
    std::printf("flood: %d hellos and %d frames from %d ports in %.2f s; answered %lld, refused %lld, "
                "cookies %lld, verifications bounded by %.0f; %lld peer records\n",
                hellos, frames, sockets, seconds, static_cast<long long>(stats.greetingsAnswered),
                static_cast<long long>(stats.greetingsRefused), static_cast<long long>(stats.cookiesSent),
                budget, static_cast<long long>(peers));
    EXPECT_LE(static_cast<double>(stats.greetingsAnswered), budget);
    EXPECT_LE(peers, 513);
    honest->stop();
    target->stop();
}
