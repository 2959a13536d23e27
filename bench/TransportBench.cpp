// Datagrams received per second through UDPSocket's read loop against a bare recvmmsg loop on the
// same loopback traffic (same run, same sizes), and deliveries per second of the simulated network.
#include "BenchMain.hpp"
#include "VoverAvu/Support/SerialQueue.hpp"
#include "VoverAvu/Transport/MemoryNetwork.hpp"
#include "VoverAvu/Transport/UDPSocket.hpp"

#include <chrono>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace voveravu;

namespace {

// A burst small enough for the kernel's receive buffer at every size, so nothing is lost.
constexpr int burst = 512;

// Fills a receiver's queue on ::1 from a plain socket.
class Sender {
public:
    explicit Sender(std::uint16_t port) : fd_(::socket(AF_INET6, SOCK_DGRAM, 0)) {
        Endpoint(0, 1, port).sockaddr6(to_);
    }
    ~Sender() { ::close(fd_); }
    bool send(const Bytes& payload) {
        for (int i = 0; i < burst; ++i)
            if (::sendto(fd_, payload.data(), payload.size(), 0, reinterpret_cast<const sockaddr*>(&to_),
                         sizeof to_) != static_cast<ssize_t>(payload.size()))
                return false;
        return true;
    }

private:
    int fd_;
    sockaddr_in6 to_{};
};

void UDPSocketReceive(benchmark::State& state) {
    const Bytes payload(static_cast<std::size_t>(state.range(0)), 0x5A);
    SerialQueue queue("bench.udp");
    auto receiver = UDPSocket::open(0, queue);
    std::int64_t received = 0;
    receiver->setHandler([&](ByteView data, const Endpoint& from) {
        benchmark::DoNotOptimize(data.data());
        benchmark::DoNotOptimize(from.port);
        ++received;
    });
    Sender sender(receiver->port());
    for (auto _ : state) {
        // Sent and drained on the socket's queue (the bare loop does the same on a queue of its own),
        // so both find the datagrams equally warm. Only the drain is timed: the work of the
        // socket's read events until the socket is empty.
        double seconds = 0;
        bool sent = true;
        queue.sync([&] {
            sent = sender.send(payload);
            const auto start = std::chrono::steady_clock::now();
            while (receiver->receiveBatch() > 0) {
            }
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
        if (!sent) state.SkipWithError("send failed");
        state.SetIterationTime(seconds);
    }
    if (received != static_cast<std::int64_t>(state.iterations()) * burst)
        state.SkipWithError("datagrams lost");
    state.SetItemsProcessed(received);
}

// The floor: recvmmsg into the same number of full-sized slots, counting what arrives.
void BareRecvmmsg(benchmark::State& state) {
    const Bytes payload(static_cast<std::size_t>(state.range(0)), 0x5A);
    const int fd = ::socket(AF_INET6, SOCK_DGRAM, 0);
    const int off = 0, bufferBytes = UDPSocket::requestedBufferBytes;
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
    sockaddr_in6 any{};
    any.sin6_family = AF_INET6;
    any.sin6_addr = in6addr_any;
    ::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any);
    socklen_t length = sizeof any;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&any), &length);
    Sender sender(ntohs(any.sin6_port));

    constexpr std::size_t slots = 64, slotBytes = 65536;
    std::vector<std::uint8_t> area(slots * slotBytes);
    std::vector<mmsghdr> messages(slots);
    std::vector<iovec> iov(slots);
    std::vector<sockaddr_storage> names(slots);
    std::int64_t received = 0;
    // On a queue's thread, as UDPSocket's loop runs, so both pay the same for where they run.
    SerialQueue queue("bench.bare");
    for (auto _ : state) {
        double seconds = 0;
        bool sent = true;
        queue.sync([&] {
            sent = sender.send(payload);
            const auto start = std::chrono::steady_clock::now();
            for (;;) {
                for (std::size_t i = 0; i < slots; ++i) {
                    iov[i] = {area.data() + i * slotBytes, slotBytes};
                    messages[i].msg_hdr = {};
                    messages[i].msg_hdr.msg_name = &names[i];
                    messages[i].msg_hdr.msg_namelen = sizeof names[i];
                    messages[i].msg_hdr.msg_iov = &iov[i];
                    messages[i].msg_hdr.msg_iovlen = 1;
                }
                const int n = ::recvmmsg(fd, messages.data(), slots, MSG_DONTWAIT, nullptr);
                if (n <= 0) break;
                for (int i = 0; i < n; ++i)
                    benchmark::DoNotOptimize(messages[static_cast<std::size_t>(i)].msg_len);
                received += n;
            }
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
        if (!sent) state.SkipWithError("send failed");
        state.SetIterationTime(seconds);
    }
    ::close(fd);
    if (received != static_cast<std::int64_t>(state.iterations()) * burst)
        state.SkipWithError("datagrams lost");
    state.SetItemsProcessed(received);
}

BENCHMARK(UDPSocketReceive)->Arg(64)->Arg(512)->Arg(1200)->UseManualTime();
BENCHMARK(BareRecvmmsg)->Arg(64)->Arg(512)->Arg(1200)->UseManualTime();

// A mesh-sized simulated network: 64 hosts, jitter on, every datagram delivered.
void MemorySwitchDeliveries(benchmark::State& state) {
    auto net = MemorySwitch::make(0.05, 0.01, 0, 1);
    std::vector<std::shared_ptr<MemoryTransport>> hosts;
    std::int64_t delivered = 0;
    double now = 0;
    for (int i = 0; i < 64; ++i) {
        hosts.push_back(net->makeTransport(MemorySwitch::NAT::open, false, false));
        hosts.back()->now = [&now] { return now; };
        hosts.back()->setHandler([&](ByteView data, const Endpoint&) {
            benchmark::DoNotOptimize(data.data());
            ++delivered;
        });
    }
    const Bytes payload(static_cast<std::size_t>(state.range(0)), 0x5A);
    for (auto _ : state) {
        for (std::size_t i = 0; i < 1024; ++i)
            hosts[i % 64]->send(payload, hosts[(i * 7 + 1) % 64]->endpoint());
        now += 1;
        net->deliver(now);
    }
    state.SetItemsProcessed(delivered);
}
BENCHMARK(MemorySwitchDeliveries)->Arg(200)->Arg(1200);

} // namespace

int main(int argc, char** argv) {
    return bench_support::runWithRatios(
        argc, argv,
        {{"UDPSocketReceive/64/manual_time", "BareRecvmmsg/64/manual_time"},
         {"UDPSocketReceive/512/manual_time", "BareRecvmmsg/512/manual_time"},
         {"UDPSocketReceive/1200/manual_time", "BareRecvmmsg/1200/manual_time"}});
}
