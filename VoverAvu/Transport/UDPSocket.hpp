// One UDP socket serving IPv4 and IPv6 (dual-stack, or IPv4 alone where the host has no IPv6),
// read on a serial queue in batches, with the network path followed through rtnetlink. Every
// callback runs on the queue given at opening, and the owner uses the socket from that queue.
// Held by shared_ptr: pending reads and path events hold it weakly, so dropping it closes it.
#pragma once

#include "VoverAvu/Transport/PacketTransport.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>

struct mmsghdr;

namespace voveravu {

class SerialQueue;

class NetError : public std::runtime_error {
public:
    enum class Kind { socket, bind };

    NetError(Kind kind, int code);
    Kind kind() const { return kind_; }
    // The system error number.
    int code() const { return code_; }

private:
    Kind kind_;
    int code_;
};

class UDPSocket final : public PacketTransport, public std::enable_shared_from_this<UDPSocket> {
public:
    static constexpr std::size_t batchLimit = 256;       // datagrams taken per read event
    static constexpr int requestedBufferBytes = 1 << 20; // asked for each way

    struct Environment {
        // Finds the NAT64 prefix; blocks. By default the RFC 7050 look-up.
        std::function<std::optional<NAT64Prefix>()> discoverNAT64;
        // Where blocking work runs. By default runInBackground.
        std::function<void(std::function<void()>)> runBlocking;
        // Binds 127.0.0.1 alone (an IPv4 socket), names only that as this host's address and refuses
        // to send anywhere but loopback: for tools and tests whose traffic must never leave the host.
        bool loopbackOnly = false;
        // Hands datagrams to the system as sendmmsg(fd, messages, count, 0) does: how many went, or
        // -1 with errno set. By default sendmmsg itself; tests put short counts and errors in it.
        std::function<int(int fd, ::mmsghdr* messages, unsigned count)> sendMessages;
    };

    // The kernel's figures for the socket buffers, as getsockopt reads them back (Linux reports
    // twice the usable size, and caps a request at net.core.rmem_max/wmem_max).
    struct BufferSizes {
        int receive = 0;
        int send = 0;
    };

    // Binds `port` (0 lets the system choose) on every address, or on 127.0.0.1 alone when the
    // environment says so. Throws NetError.
    static std::shared_ptr<UDPSocket> open(std::uint16_t port, SerialQueue& queue, Environment environment);
    static std::shared_ptr<UDPSocket> open(std::uint16_t port, SerialQueue& queue);
    // For a tool run inside a network namespace that a test made: every address of the namespace,
    // and no NAT64 look-up (the namespace has no name server).
    static Environment testNamespace();
    // Whether this process runs in a network namespace that `ip netns add` made (one kept in
    // /run/netns): the test tools refuse to bind outside loopback anywhere else.
    static bool inOwnNetworkNamespace();
    ~UDPSocket() override;

    std::uint16_t port() const override;
    NetworkReach reach() const override;
    std::vector<Endpoint> localEndpoints() const override;
    void setHandler(DatagramHandler handler) override;
    void setReachHandler(ReachHandler handler) override;
    // Begins reading and following the network path. Ignored after close() or a first start().
    void start() override;
    // While the handler runs in a read event, the datagram is queued (true: it was queued) and goes
    // out with the others the same handlers sent, in order, in one sendmmsg call once the handlers
    // of that read are done. A datagram the system refuses then is dropped, as an unbatched send
    // would have been, and the rest still go.
    bool send(ByteView data, const Endpoint& to) override;
    void close() override;

    // One read event's work: takes up to batchLimit datagrams off the socket and hands them to the
    // handler, sending what the handler queued after each read; gives how many it took. start()
    // runs it on every readiness event, and again, queued behind other work, after one that took
    // the whole limit.
    std::size_t receiveBatch();
    // A new view of the path from the path monitor (NAT64 not yet known); the reach handler hears of
    // it if it differs, and an IPv6-only path starts NAT64 discovery.
    void pathChanged(const NetworkReach& path);
    // The path as a list of interface addresses shows it.
    static NetworkReach pathFrom(std::span<const HostLookup::InterfaceAddress> interfaces);
    // The address a datagram for `to` goes to on `reach`: NAT64-synthesised for a public IPv4
    // endpoint on an IPv6-only path with a known prefix, else `to` itself.
    static Endpoint destination(const Endpoint& to, const NetworkReach& reach);

    bool isDualStack() const;
    bool isLoopbackOnly() const;
    BufferSizes bufferSizes() const;

    struct Impl;

private:
    struct PassKey {};

public:
    UDPSocket(PassKey, std::unique_ptr<Impl> impl);

private:
    void armRead();
    void readReady();
    void armPath();
    void setReach(const NetworkReach& view);
    void flushSends();

    std::unique_ptr<Impl> impl_;
};

} // namespace voveravu
