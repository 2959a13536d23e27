// How PortMap reaches the router: a blocking backend that maps and unmaps one UDP port. PortMap
// calls it only from its worker, one call at a time, so a backend needs no lock of its own; tests
// put a scripted backend in its place.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace monitor {

// Outcome codes a backend reports besides 0 (mapped); any other code is the router's own and is
// shown as a number.
struct PortMapCode {
    static constexpr std::int32_t mapped = 0;
    static constexpr std::int32_t doubleNAT = -65558;   // mapped, but behind another NAT
    static constexpr std::int32_t noRouter = -65566;    // no gateway: not on a network
    static constexpr std::int32_t disabled = -65565;    // the router can map but has it turned off
    static constexpr std::int32_t unsupported = -65564; // the router speaks no mapping protocol
};

struct PortMapReply {
    std::int32_t error = PortMapCode::mapped;
    std::uint32_t address = 0;  // the router's external IPv4 address, first octet in the top byte
    std::uint16_t port = 0;     // the external port granted
    std::uint32_t lifetime = 0; // seconds until the mapping lapses; 0 when it never does
    bool operator==(const PortMapReply&) const = default;
};

class PortMapBackend {
public:
    using Cancelled = std::function<bool()>;

    virtual ~PortMapBackend() = default;
    // Asks the router to forward external UDP `port` to the same port here for `lifetime` seconds
    // (asking again renews). Gives up early, with any reply, once `cancelled` turns true.
    virtual PortMapReply map(std::uint16_t port, std::uint32_t lifetime, const Cancelled& cancelled) = 0;
    // Withdraws the mapping of `port`, best effort and within a few seconds.
    virtual void unmap(std::uint16_t port) = 0;
};

// NAT-PMP (libnatpmp) to the default gateway, with UPnP-IGD (miniupnpc) as the fallback.
std::unique_ptr<PortMapBackend> makeRouterBackend();
std::unique_ptr<PortMapBackend> makeNatPmpBackend();
std::unique_ptr<PortMapBackend> makeUpnpBackend();

} // namespace monitor
