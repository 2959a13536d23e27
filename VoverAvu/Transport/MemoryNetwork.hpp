// A whole network inside one process: MemorySwitch carries datagrams between MemoryTransport hosts
// with latency, jitter, loss and a NAT model per host, on the owner's simulated time, reproducibly
// for a given seed. No locks: the owner drives the switch, its hosts and the nodes above them from
// one thread. The switch holds its hosts; hosts hold the switch weakly and fall silent without it.
#pragma once

#include "VoverAvu/Support/Bytes.hpp"
#include "VoverAvu/Transport/PacketTransport.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace voveravu {

class MemoryTransport;

class MemorySwitch : public std::enable_shared_from_this<MemorySwitch> {
public:
    // A host's IPv4 situation.
    enum class NAT { open, fullCone, restricted, symmetric, blocked };

    struct Stats {
        std::int64_t delivered = 0; // handed to a host
        std::int64_t dropped = 0;   // lost, or for an endpoint or host nobody owns
        std::int64_t filtered = 0;  // refused by a NAT or firewall, or with no way out
        std::int64_t bytes = 0;     // payload bytes delivered

        bool operator==(const Stats&) const = default;
    };

    // `jitter` must be finite and not negative; `loss` is a probability.
    static std::shared_ptr<MemorySwitch> make(double latency, double jitter, double loss, std::uint64_t seed);

    double latency;             // one-way delay, seconds
    double jitter;              // each delay varies uniformly within plus or minus this
    double loss;                // probability that a datagram is lost
    double mappingTimeout = 60; // how long an outbound send keeps the way back open, seconds

    const Stats& stats() const { return stats_; }
    std::size_t inFlight() const { return inFlight_.size(); }

    // A new host: `v4` absent means no IPv4 of its own; `nat64` puts it on IPv6 behind a translator.
    std::shared_ptr<MemoryTransport> makeTransport(std::optional<NAT> v4, bool v6, bool nat64);
    // New addresses for the host, as if it had moved to another network.
    void move(MemoryTransport& transport);
    void send(ByteView data, MemoryTransport& from, const Endpoint& to, double now);
    // A datagram with any source, past NAT, loss and jitter.
    void forge(ByteView data, const Endpoint& from, const Endpoint& to, double now);
    // Delivers every datagram due at or before `time`, earliest first; handlers run inside this call,
    // and what they send waits for a later call.
    void deliver(double time);
    void remove(MemoryTransport& transport);

    struct PassKey {
    private:
        friend class MemorySwitch;
        PassKey() = default;
    };
    MemorySwitch(PassKey, double latency, double jitter, double loss, std::uint64_t seed);

private:
    struct Datagram {
        double at;
        Bytes data;
        Endpoint from;
        Endpoint to;
        std::int64_t host;
    };

    void registerOwner(const MemoryTransport& transport);
    void forgetOwner(std::int64_t id);
    bool admits(const MemoryTransport& host, const Endpoint& from, const Endpoint& to, double time) const;

    Stats stats_;
    std::unordered_map<std::int64_t, std::shared_ptr<MemoryTransport>> hosts_;
    std::unordered_map<Endpoint, std::int64_t> owners_;
    std::vector<Datagram> inFlight_;
    std::int64_t nextHost_ = 1;
    SplitMix64 rng_;
};

class MemoryTransport final : public PacketTransport {
public:
    static constexpr std::uint16_t basePort = 6881;
    static constexpr std::uint16_t natPort = 30000;
    static constexpr std::uint16_t firstSymmetricPort = 20000;
    static constexpr std::uint32_t addressBase = 0x2D000000;        // 45.0.0.0, or-ed with the slot
    static constexpr std::uint64_t prefix6 = 0x20010DB800000000ULL; // 2001:db8::/64, slot in the low half

    // The owner's clock, asked on every send.
    std::function<double()> now = [] { return 0.0; };

    std::uint16_t port() const override { return basePort; }
    NetworkReach reach() const override;
    std::vector<Endpoint> localEndpoints() const override;
    void setHandler(DatagramHandler handler) override;
    void setReachHandler(ReachHandler handler) override;
    void start() override {}
    // Always true: what becomes of the datagram is the network's business.
    bool send(ByteView data, const Endpoint& to) override;
    void close() override;

    std::int64_t id() const { return id_; }
    std::int64_t slot() const { return slot_; }
    std::optional<MemorySwitch::NAT> nat() const { return nat_; }
    bool nat64() const { return nat64_; }
    bool hasV6() const { return hasV6_; }
    std::optional<Endpoint> public4() const { return public4_; }
    // The main endpoint: public IPv4, else IPv6, else the slot's address with port 0.
    Endpoint endpoint() const;
    std::optional<Endpoint> endpoint6() const { return address6_; }
    std::int64_t sentBytes() const { return sentBytes_; }
    std::int64_t receivedBytes() const { return receivedBytes_; }

    // Takes the addresses of `slot` and forgets every mapping; the reach handler hears of the move.
    void rehome(std::int64_t slot);
    // The source a datagram to `dest` leaves with, or absent when it cannot leave. `claim` asks the
    // network for a public endpoint (symmetric NAT).
    std::optional<Endpoint> outbound(const Endpoint& dest, double now, double timeout,
                                     const std::function<bool(const Endpoint&)>& claim);

    MemoryTransport(MemorySwitch::PassKey, std::int64_t id, std::weak_ptr<MemorySwitch> net,
                    std::optional<MemorySwitch::NAT> nat, bool hasV6, bool nat64);

private:
    friend class MemorySwitch;

    void assignAddresses();
    Endpoint slotAddress(std::uint16_t port) const;
    bool recent(const Endpoint& from, double time, double timeout) const;

    std::int64_t id_;
    std::int64_t sentBytes_ = 0;
    std::int64_t receivedBytes_ = 0;
    std::weak_ptr<MemorySwitch> net_;
    std::optional<MemorySwitch::NAT> nat_;
    bool nat64_;
    std::shared_ptr<const DatagramHandler> handler_;
    std::shared_ptr<const ReachHandler> reachHandler_;
    bool hasV6_;
    std::int64_t slot_;
    std::optional<Endpoint> public4_;
    std::optional<Endpoint> address6_;
    std::unordered_map<Endpoint, double> sentTo_;
    double sweptAt_ = -1e300; // when sentTo_ was last swept of stale mappings
    std::unordered_map<Endpoint, Endpoint> symmetricPorts_;
    std::unordered_map<Endpoint, Endpoint> symmetricOwners_;
    std::uint16_t nextSymmetricPort_ = firstSymmetricPort;
};

} // namespace voveravu
