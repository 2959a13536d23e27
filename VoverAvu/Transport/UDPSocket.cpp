#include "VoverAvu/Transport/UDPSocket.hpp"

#include "VoverAvu/Support/SerialQueueImpl.hpp"

#include <asio/ip/udp.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <future>
#include <system_error>

#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace voveravu {
namespace {

std::string errorText(NetError::Kind kind, int code) {
    return std::string(kind == NetError::Kind::socket ? "socket() failed: " : "bind() failed: ") +
           std::error_code(code, std::system_category()).message();
}

// Where a read event puts its datagrams: one full-sized slot per message of a recvmmsg call. The
// pages are mapped, not allocated, so only the bytes datagrams actually fill become resident.
class ReceiveArea {
public:
    static constexpr std::size_t slots = 64;
    static constexpr std::size_t slotBytes = 65536;

    ReceiveArea() {
        void* mapped =
            ::mmap(nullptr, slots * slotBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) throw std::bad_alloc();
        base_ = static_cast<std::uint8_t*>(mapped);
        for (std::size_t i = 0; i < slots; ++i) {
            iov_[i] = {base_ + i * slotBytes, slotBytes};
            std::memset(&messages_[i], 0, sizeof messages_[i]);
            messages_[i].msg_hdr.msg_name = &names_[i];
            messages_[i].msg_hdr.msg_iov = &iov_[i];
            messages_[i].msg_hdr.msg_iovlen = 1;
        }
    }
    ~ReceiveArea() { ::munmap(base_, slots * slotBytes); }
    ReceiveArea(const ReceiveArea&) = delete;
    ReceiveArea& operator=(const ReceiveArea&) = delete;

    // Up to `count` datagrams (at most `slots`); -1 when none could be read.
    int receive(int fd, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            messages_[i].msg_hdr.msg_namelen = sizeof names_[i];
            messages_[i].msg_hdr.msg_flags = 0;
            messages_[i].msg_len = 0;
        }
        int n;
        do {
            n = ::recvmmsg(fd, messages_, static_cast<unsigned>(count), MSG_DONTWAIT, nullptr);
        } while (n < 0 && errno == EINTR);
        return n;
    }

    ByteView data(std::size_t i) const { return {base_ + i * slotBytes, messages_[i].msg_len}; }

    // The sender of message i; absent for a family other than IPv4 and IPv6.
    std::optional<Endpoint> sender(std::size_t i) const {
        const auto& name = names_[i];
        if (name.ss_family == AF_INET6) {
            const auto& in6 = reinterpret_cast<const sockaddr_in6&>(name);
            return Endpoint::fromBytes(ByteView(in6.sin6_addr.s6_addr, 16), ntohs(in6.sin6_port));
        }
        if (name.ss_family == AF_INET) {
            const auto& in4 = reinterpret_cast<const sockaddr_in&>(name);
            return Endpoint::fromV4(ntohl(in4.sin_addr.s_addr), ntohs(in4.sin_port));
        }
        return std::nullopt;
    }

private:
    std::uint8_t* base_ = nullptr;
    mmsghdr messages_[slots];
    iovec iov_[slots];
    sockaddr_storage names_[slots];
};

// The datagrams the handlers of one read send, copied in order, each with its address, until they
// go out together in one sendmmsg call.
class SendArea {
public:
    static constexpr std::size_t slots = 128;
    static constexpr std::size_t capacity = 256 * 1024; // bytes; more than any datagram

    SendArea() : bytes_(new std::uint8_t[capacity]) {}

    std::size_t size() const { return count_; }
    // False, queueing nothing, when the datagram does not fit beside those already queued.
    bool add(ByteView data, const sockaddr* address, socklen_t length) {
        if (count_ == slots || capacity - used_ < data.size()) return false;
        std::memcpy(bytes_.get() + used_, data.data(), data.size());
        std::memcpy(&names_[count_], address, length);
        iov_[count_] = {bytes_.get() + used_, data.size()};
        auto& header = messages_[count_].msg_hdr;
        header = {};
        header.msg_name = &names_[count_];
        header.msg_namelen = length;
        header.msg_iov = &iov_[count_];
        header.msg_iovlen = 1;
        messages_[count_].msg_len = 0;
        used_ += data.size();
        count_ += 1;
        return true;
    }
    // Hands every queued datagram to `sendMessages`. A call that stops short of the end is called
    // again from where it stopped; the datagram it failed on (-1) is dropped and the rest still go.
    void flush(int fd, const std::function<int(int, mmsghdr*, unsigned)>& sendMessages) {
        std::size_t at = 0;
        while (at < count_) {
            const int n = sendMessages(fd, &messages_[at], static_cast<unsigned>(count_ - at));
            if (n < 0 && errno == EINTR) continue;
            at += n > 0 ? static_cast<std::size_t>(n) : 1;
        }
        clear();
    }
    void clear() {
        count_ = 0;
        used_ = 0;
    }

private:
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t used_ = 0, count_ = 0;
    mmsghdr messages_[slots];
    iovec iov_[slots];
    sockaddr_storage names_[slots];
};

using Strand = asio::strand<asio::io_context::executor_type>;

bool onStrand(const Strand& strand) {
    return strand.running_in_this_thread();
}

} // namespace

NetError::NetError(Kind kind, int code)
    : std::runtime_error(errorText(kind, code)), kind_(kind), code_(code) {}

struct UDPSocket::Impl {
    std::shared_ptr<SerialQueue::Impl> queue;
    asio::ip::udp::socket socket;
    asio::posix::stream_descriptor netlink;
    asio::steady_timer pathTimer;
    int fd = -1;
    bool dualStack = true;
    bool loopbackOnly = false;
    std::uint16_t port = 0;
    BufferSizes buffers;
    Environment environment;
    // Before the path monitor reports, assume an IPv4 network.
    NetworkReach reach{true, true, false, std::nullopt, false};
    std::shared_ptr<const DatagramHandler> handler;
    std::shared_ptr<const ReachHandler> reachHandler;
    std::unique_ptr<ReceiveArea> area;
    std::unique_ptr<SendArea> sends;
    bool batching = false; // the handlers of a read are running: sends queue
    bool started = false;
    bool closed = false;

    explicit Impl(std::shared_ptr<SerialQueue::Impl> q)
        : queue(std::move(q)), socket(queue->strand), netlink(queue->strand), pathTimer(queue->strand) {}

    void flushSends() {
        if (sends && sends->size() > 0) sends->flush(fd, environment.sendMessages);
    }

    void closeNow() {
        if (closed) return;
        // What the handlers sent before the close still goes, as it would have unqueued.
        flushSends();
        closed = true;
        asio::error_code ignored;
        pathTimer.cancel();
        netlink.close(ignored);
        if (socket.is_open())
            socket.close(ignored); // closes fd too
        else
            ::close(fd);
        area.reset();
        sends.reset();
    }
};

std::shared_ptr<UDPSocket> UDPSocket::open(std::uint16_t port, SerialQueue& queue) {
    return open(port, queue, Environment{});
}

UDPSocket::Environment UDPSocket::testNamespace() {
    Environment environment;
    environment.discoverNAT64 = [] { return std::optional<NAT64Prefix>(); };
    return environment;
}

bool UDPSocket::inOwnNetworkNamespace() {
    // The namespaces `ip netns add` made are kept as files in /run/netns: the process runs in one of
    // them when its own namespace is one of those files (as `ip netns identify` tells).
    struct stat own {};
    if (::stat("/proc/self/ns/net", &own) != 0) return false;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/run/netns", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        struct stat kept {};
        if (::stat(it->path().c_str(), &kept) == 0 && kept.st_ino == own.st_ino && kept.st_dev == own.st_dev)
            return true;
    }
    return false;
}

std::shared_ptr<UDPSocket> UDPSocket::open(std::uint16_t port, SerialQueue& queue, Environment environment) {
    const bool loopbackOnly = environment.loopbackOnly;
    bool dualStack = !loopbackOnly;
    int fd = loopbackOnly ? -1 : ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    // A kernel without IPv6 still has a network: serve it with an IPv4 socket.
    if (loopbackOnly || (fd < 0 && (errno == EAFNOSUPPORT || errno == EPROTONOSUPPORT))) {
        dualStack = false;
        fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    }
    if (fd < 0) throw NetError(NetError::Kind::socket, errno);

    // No SO_REUSEADDR/SO_REUSEPORT: on Linux either lets a second socket bind the port and take
    // datagrams meant for this one. A port in use must fail to bind.
    const int off = 0;
    if (dualStack) ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    const int bufferBytes = requestedBufferBytes;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bufferBytes, sizeof bufferBytes);

    int bound;
    if (dualStack) {
        sockaddr_in6 any{};
        any.sin6_family = AF_INET6;
        any.sin6_addr = in6addr_any;
        any.sin6_port = htons(port);
        bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any);
    } else {
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_addr.s_addr = htonl(loopbackOnly ? INADDR_LOOPBACK : INADDR_ANY);
        any.sin_port = htons(port);
        bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any);
    }
    if (bound != 0) {
        const int error = errno;
        ::close(fd);
        throw NetError(NetError::Kind::bind, error);
    }

    sockaddr_storage local{};
    socklen_t localLength = sizeof local;
    std::uint16_t boundPort = port;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) == 0) {
        if (local.ss_family == AF_INET6)
            boundPort = ntohs(reinterpret_cast<const sockaddr_in6&>(local).sin6_port);
        if (local.ss_family == AF_INET)
            boundPort = ntohs(reinterpret_cast<const sockaddr_in&>(local).sin_port);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) | O_NONBLOCK);

    auto impl = std::make_unique<Impl>(queue.impl());
    impl->fd = fd;
    impl->dualStack = dualStack;
    impl->loopbackOnly = loopbackOnly;
    impl->port = boundPort;
    socklen_t length = sizeof impl->buffers.receive;
    ::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &impl->buffers.receive, &length);
    length = sizeof impl->buffers.send;
    ::getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &impl->buffers.send, &length);
    if (!environment.discoverNAT64) environment.discoverNAT64 = [] { return NAT64Prefix::discover(); };
    if (!environment.runBlocking) environment.runBlocking = runInBackground;
    if (!environment.sendMessages)
        environment.sendMessages = [](int fd, mmsghdr* messages, unsigned count) {
            return ::sendmmsg(fd, messages, count, 0);
        };
    impl->environment = std::move(environment);

    return std::make_shared<UDPSocket>(PassKey{}, std::move(impl));
}

UDPSocket::UDPSocket(PassKey, std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Reads and path events hold the socket weakly, so none runs now: closing here is safe on any thread.
UDPSocket::~UDPSocket() {
    impl_->closeNow();
}

std::uint16_t UDPSocket::port() const {
    return impl_->port;
}

NetworkReach UDPSocket::reach() const {
    return impl_->reach;
}

std::vector<Endpoint> UDPSocket::localEndpoints() const {
    if (impl_->loopbackOnly) return {Endpoint::local(impl_->port)};
    return HostLookup::localEndpoints(impl_->port);
}

void UDPSocket::setHandler(DatagramHandler handler) {
    impl_->handler = handler ? std::make_shared<const DatagramHandler>(std::move(handler)) : nullptr;
}

void UDPSocket::setReachHandler(ReachHandler handler) {
    impl_->reachHandler = handler ? std::make_shared<const ReachHandler>(std::move(handler)) : nullptr;
}

bool UDPSocket::isDualStack() const {
    return impl_->dualStack;
}

bool UDPSocket::isLoopbackOnly() const {
    return impl_->loopbackOnly;
}

UDPSocket::BufferSizes UDPSocket::bufferSizes() const {
    return impl_->buffers;
}

void UDPSocket::start() {
    auto& impl = *impl_;
    if (impl.started || impl.closed) return;
    impl.started = true;
    armRead();

    const int monitor = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    bool watching = false;
    if (monitor >= 0) {
        sockaddr_nl groups{};
        groups.nl_family = AF_NETLINK;
        groups.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
        asio::error_code error;
        if (::bind(monitor, reinterpret_cast<const sockaddr*>(&groups), sizeof groups) == 0)
            impl.netlink.assign(monitor, error);
        if (impl.netlink.is_open())
            watching = true;
        else
            ::close(monitor);
    }
    // Without rtnetlink (a sandbox may refuse it), look again every few seconds instead.
    if (watching) armPath();
    auto weak = weak_from_this();
    asio::post(impl.queue->strand, [weak, watching] {
        auto self = weak.lock();
        if (!self || self->impl_->closed) return;
        self->pathChanged(pathFrom(HostLookup::interfaceAddresses()));
        if (!watching) self->armPath();
    });
}

// The descriptor sits in the shared reactor only while it waits for readiness. Left there during a
// drain, every datagram arriving meanwhile would wake a reactor thread to poll the socket, which
// contends with the drain for the socket's queue and costs more than the two epoll_ctl calls per
// read event that leaving and rejoining take.
void UDPSocket::armRead() {
    auto& impl = *impl_;
    if (!impl.socket.is_open()) {
        asio::error_code error;
        impl.socket.assign(impl.dualStack ? asio::ip::udp::v6() : asio::ip::udp::v4(), impl.fd, error);
        if (error) return; // the reactor refused it: nothing can be read, sends still work
    }
    impl.socket.async_wait(asio::ip::udp::socket::wait_read,
                           [weak = weak_from_this()](const asio::error_code& error) {
                               auto self = weak.lock();
                               if (!self || error || self->impl_->closed) return;
                               asio::error_code ignored;
                               self->impl_->socket.release(ignored);
                               self->readReady();
                           });
}

// A read event that stopped at the batch limit left datagrams waiting: the next one is queued
// straight behind whatever work came meanwhile, without the round through the reactor (two
// epoll_ctl calls and a wake-up) that would find the socket readable anyway.
void UDPSocket::readReady() {
    auto& impl = *impl_;
    const std::size_t taken = receiveBatch();
    if (impl.closed) return;
    if (taken < batchLimit) {
        armRead();
        return;
    }
    asio::post(impl.queue->strand, [weak = weak_from_this()] {
        auto self = weak.lock();
        if (self && !self->impl_->closed) self->readReady();
    });
}

void UDPSocket::armPath() {
    auto weak = weak_from_this();
    auto refresh = [weak](const asio::error_code& error) {
        auto self = weak.lock();
        if (!self || error || self->impl_->closed) return;
        auto& impl = *self->impl_;
        if (impl.netlink.is_open()) {
            // The messages only say that something changed; the interfaces say what is true now.
            char discard[8192];
            for (;;) {
                const auto n = ::recv(impl.netlink.native_handle(), discard, sizeof discard, MSG_DONTWAIT);
                if (n > 0 || (n < 0 && (errno == EINTR || errno == ENOBUFS))) continue;
                break;
            }
        }
        self->pathChanged(pathFrom(HostLookup::interfaceAddresses()));
        if (!impl.closed) self->armPath();
    };
    if (impl_->netlink.is_open()) {
        impl_->netlink.async_wait(asio::posix::stream_descriptor::wait_read, std::move(refresh));
    } else {
        impl_->pathTimer.expires_after(std::chrono::seconds(5));
        impl_->pathTimer.async_wait(std::move(refresh));
    }
}

std::size_t UDPSocket::receiveBatch() {
    auto& impl = *impl_;
    if (impl.closed) return 0;
    if (!impl.area) impl.area = std::make_unique<ReceiveArea>();
    if (!impl.sends) impl.sends = std::make_unique<SendArea>();
    std::size_t taken = 0;
    // Held for the call, so a handler may replace itself; re-read only when it was replaced.
    std::shared_ptr<const DatagramHandler> handler = impl.handler;
    while (taken < batchLimit && !impl.closed) {
        const std::size_t want = std::min(ReceiveArea::slots, batchLimit - taken);
        const int n = impl.area->receive(impl.fd, want);
        if (n <= 0) break;
        impl.batching = true;
        for (int i = 0; i < n; ++i) {
            ++taken;
            // A handler may close the socket; what was already read is dropped then.
            if (impl.closed) break;
            const auto data = impl.area->data(static_cast<std::size_t>(i));
            auto from = impl.area->sender(static_cast<std::size_t>(i));
            if (data.empty() || !from) continue;
            // Replies from a NAT64-translated IPv4 peer are reported under its IPv4 endpoint.
            if (impl.reach.nat64 && !from->isV4())
                if (const auto v4 = impl.reach.nat64->extract(*from)) from = v4;
            if (handler != impl.handler) handler = impl.handler;
            if (handler) (*handler)(data, *from);
        }
        impl.batching = false;
        flushSends();
        if (static_cast<std::size_t>(n) < want) break;
    }
    return taken;
}

Endpoint UDPSocket::destination(const Endpoint& to, const NetworkReach& reach) {
    if (to.isV4() && !reach.ipv4 && !to.isPrivate() && reach.nat64) return *reach.nat64->synthesize(to);
    return to;
}

bool UDPSocket::send(ByteView data, const Endpoint& to) {
    auto& impl = *impl_;
    if (impl.closed) return false;
    if (!to.isUsable() && !to.isLoopback()) return false;
    if (impl.loopbackOnly && !to.isLoopback()) return false;
    const Endpoint target = destination(to, impl.reach);
    sockaddr_storage storage{};
    socklen_t length;
    if (impl.dualStack) {
        auto& address = reinterpret_cast<sockaddr_in6&>(storage);
        target.sockaddr6(address);
        length = sizeof address;
    } else {
        const auto v4 = target.v4();
        if (!v4) return false;
        auto& address = reinterpret_cast<sockaddr_in&>(storage);
        address.sin_family = AF_INET;
        address.sin_port = htons(target.port);
        address.sin_addr.s_addr = htonl(*v4);
        length = sizeof address;
    }
    const auto* address = reinterpret_cast<const sockaddr*>(&storage);
    if (impl.batching && impl.sends) {
        if (impl.sends->add(data, address, length)) return true;
        // Full: what is queued goes first, so the order holds.
        flushSends();
        if (impl.sends->add(data, address, length)) return true;
    }
    const ssize_t sent = ::sendto(impl.fd, data.data(), data.size(), 0, address, length);
    return sent >= 0 && static_cast<std::size_t>(sent) == data.size();
}

void UDPSocket::flushSends() {
    if (!impl_->closed) impl_->flushSends();
}

void UDPSocket::close() {
    auto& impl = *impl_;
    const auto& strand = impl.queue->strand;
    if (onStrand(strand)) {
        impl.closeNow();
        return;
    }
    // The socket's Asio objects belong to its queue; close them there.
    std::promise<void> done;
    asio::post(strand, [&] {
        impl.closeNow();
        done.set_value();
    });
    done.get_future().wait();
}

NetworkReach UDPSocket::pathFrom(std::span<const HostLookup::InterfaceAddress> interfaces) {
    NetworkReach view;
    for (const auto& entry : interfaces) {
        if (!entry.up || !entry.running || entry.loopback) continue;
        const auto& a = entry.address;
        if (const auto v4 = a.v4()) {
            // A container bridge exists without any uplink; a link-local address alone reaches no one.
            const bool linkLocal = (*v4 & 0xFFFF0000) == 0xA9FE0000;
            if (*v4 != 0 && !linkLocal && HostLookup::carriesOwnIPv4(entry)) view.ipv4 = true;
            continue;
        }
        if (a.high == 0) continue;
        const bool multicast = (a.high >> 56) == 0xFF;
        const bool uniqueLocal = (a.high >> 57) == (0xFC >> 1);
        const bool linkLocal = (a.high >> 54) == (0xFE80 >> 6);
        if (!multicast && !uniqueLocal && !linkLocal) view.ipv6 = true;
    }
    view.online = view.ipv4 || view.ipv6;
    return view;
}

void UDPSocket::pathChanged(const NetworkReach& path) {
    auto& impl = *impl_;
    NetworkReach view = path;
    if (!impl.dualStack) view.ipv6 = false; // an IPv4 socket cannot use an IPv6 path
    const bool ipv6Only = view.ipv6 && !view.ipv4;
    view.nat64 = ipv6Only ? impl.reach.nat64 : std::nullopt;
    setReach(view);
    if (!ipv6Only || !view.online) return;

    auto weak = weak_from_this();
    auto strand = impl.queue->strand;
    impl.environment.runBlocking([weak, strand, discover = impl.environment.discoverNAT64] {
        if (weak.expired()) return;
        const auto prefix = discover();
        asio::post(strand, [self = weak.lock(), prefix] {
            if (!self || self->impl_->closed) return;
            // The path may have changed while we looked; only an IPv6-only path takes a prefix.
            NetworkReach current = self->impl_->reach;
            if (current.ipv4 || !current.ipv6) return;
            current.nat64 = prefix;
            self->setReach(current);
        });
    });
}

void UDPSocket::setReach(const NetworkReach& view) {
    auto& impl = *impl_;
    if (view == impl.reach) return;
    impl.reach = view;
    if (const auto handler = impl.reachHandler) (*handler)(view);
}

} // namespace voveravu
