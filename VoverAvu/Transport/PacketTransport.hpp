// What a mesh node sends and receives datagrams through, and its view of the network path. A
// transport is used from the one queue or thread that drives it, and calls its handlers there.
// Implemented by UDPSocket and by MemoryTransport (the simulated network).
#pragma once

#include "VoverAvu/Addressing/Endpoint.hpp"
#include "VoverAvu/Addressing/NAT64.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace voveravu {

struct NetworkReach {
    bool online = false;
    bool ipv4 = false;
    bool ipv6 = false;
    std::optional<NAT64Prefix> nat64; // known only on an IPv6-only path with a translator
    bool expensive = false;           // carried along, not acted on

    // Whether a datagram to `endpoint` can leave this host; loopback always can.
    bool canReach(const Endpoint& endpoint) const {
        if (endpoint.isLoopback()) return true;
        if (endpoint.isV4()) return online && (ipv4 || nat64.has_value());
        return online && ipv6;
    }

    bool operator==(const NetworkReach&) const = default;
};

class PacketTransport {
public:
    // The bytes are valid only during the call.
    using DatagramHandler = std::function<void(ByteView data, const Endpoint& from)>;
    using ReachHandler = std::function<void(const NetworkReach& reach)>;

    virtual ~PacketTransport() = default;

    virtual std::uint16_t port() const = 0;
    virtual NetworkReach reach() const = 0;
    // This host's own addresses, each with `port()`.
    virtual std::vector<Endpoint> localEndpoints() const = 0;
    virtual void setHandler(DatagramHandler handler) = 0;
    // Called each time `reach()` changes.
    virtual void setReachHandler(ReachHandler handler) = 0;
    virtual void start() = 0;
    // True when the whole datagram was handed to the network; never blocks, queues or retries.
    virtual bool send(ByteView data, const Endpoint& to) = 0;
    // Stops delivery and releases the transport's resources.
    virtual void close() = 0;
};

} // namespace voveravu
