/*
 * Simulates datagram traffic between hosts by queueing what they send and handing it over when the
 * caller advances the time. A transport's send goes to the switch, which asks that transport for a
 * source address, draws loss and jitter, finds the destination's owner and queues the datagram. A
 * later deliver takes out what is due, checks it against the receiving host's NAT state as it
 * stands then, and runs the handler. Two records tie these halves together: owners_, which must
 * follow the hosts' current addresses, and each host's sentTo_, whose times decide whether an
 * answer may come in.
 */
#include "VoverAvu/Transport/MemoryNetwork.hpp"

#include <algorithm>
#include <cassert>

namespace voveravu {
namespace {

// Integers up to 2^53 fit a double exactly, so a draw converts without rounding.
constexpr std::uint64_t unitSteps = std::uint64_t{1} << 53;

// A uniform draw from the closed interval [0, 1], in steps of 2^-53.
double closedUnit(SplitMix64& rng) {
    return static_cast<double>(rng.nextBelow(unitSteps + 1)) * 0x1p-53;
}

} // namespace

std::shared_ptr<MemorySwitch> MemorySwitch::make(double latency, double jitter, double loss,
                                                 std::uint64_t seed) {
    return std::make_shared<MemorySwitch>(PassKey{}, latency, jitter, loss, seed);
}

MemorySwitch::MemorySwitch(PassKey, double latency, double jitter, double loss, std::uint64_t seed)
    : latency(latency), jitter(jitter), loss(loss), rng_(seed) {}

std::shared_ptr<MemoryTransport> MemorySwitch::makeTransport(std::optional<NAT> v4, bool v6, bool nat64) {
    // The id is also the host's first slot; move takes slots from the same counter, so none is
    // handed out twice.
    const auto id = nextHost_++;
    auto transport = std::make_shared<MemoryTransport>(PassKey{}, id, weak_from_this(),
                                                       nat64 ? std::nullopt : v4, nat64 || v6, nat64);
    hosts_[id] = transport;
    registerOwner(*transport);
    return transport;
}

void MemorySwitch::registerOwner(const MemoryTransport& transport) {
    if (transport.public4_) owners_[*transport.public4_] = transport.id_;
    if (transport.address6_) owners_[*transport.address6_] = transport.id_;
}

void MemorySwitch::forgetOwner(std::int64_t id) {
    std::erase_if(owners_, [id](const auto& entry) { return entry.second == id; });
}

void MemorySwitch::move(MemoryTransport& transport) {
    // Must come before rehome, whose reach handler may send: a symmetric mapping claimed there
    // would otherwise be forgotten with the old addresses.
    forgetOwner(transport.id_);
    transport.rehome(nextHost_++);
    registerOwner(transport);
}

void MemorySwitch::remove(MemoryTransport& transport) {
    const auto id = transport.id_;
    // Datagrams still queued for this host stay there and count as dropped when they fall due.
    forgetOwner(id);
    hosts_.erase(id); // may be the last reference: `transport` is not used after this
}

void MemorySwitch::send(ByteView data, MemoryTransport& from, const Endpoint& to, double now) {
    const auto id = from.id_;
    const auto claim = [this, id](const Endpoint& endpoint) {
        // An endpoint held by another host is left alone; one this host already holds counts as
        // granted.
        const auto [entry, inserted] = owners_.try_emplace(endpoint, id);
        return inserted || entry->second == id;
    };
    // Runs before the loss draw, so even a datagram that is then lost opens the way back.
    const auto source = from.outbound(to, now, mappingTimeout, claim);
    if (!source) {
        ++stats_.filtered;
        return;
    }
    if (loss > 0 && loss > closedUnit(rng_)) {
        ++stats_.dropped;
        return;
    }
    // Always drawn, also without jitter, so the sequence does not depend on the setting.
    const auto r = rng_.nextBelow(unitSteps + 1);
    // With jitter 0.02, r = 0 gives -0.02, r = 2^52 gives 0 and r = 2^53 gives 0.02.
    const double offset = r == unitSteps ? jitter : 2 * jitter * static_cast<double>(r) * 0x1p-53 - jitter;
    const auto owner = owners_.find(to);
    if (owner == owners_.end()) {
        ++stats_.dropped;
        return;
    }
    // The clamp keeps arrival from preceding the send: latency 0.01 with offset -0.02 is due at
    // now.
    inFlight_.push_back({now + std::max(0.0, latency + offset), toBytes(data), *source, to, owner->second});
}

void MemorySwitch::forge(ByteView data, const Endpoint& from, const Endpoint& to, double now) {
    // Only the sender's side is skipped: no mapping is made, and admits still judges the datagram
    // at delivery.
    const auto owner = owners_.find(to);
    if (owner == owners_.end()) return;
    inFlight_.push_back({now + latency, toBytes(data), from, to, owner->second});
}

bool MemorySwitch::admits(const MemoryTransport& host, const Endpoint& from, const Endpoint& to,
                          double time) const {
    const bool recent = host.recent(from, time, mappingTimeout);
    if (!to.isV4()) return host.address6_ == to && recent;
    // Must precede the nat_ test, because makeTransport leaves nat_ empty for a NAT64 host.
    if (host.nat64_) return host.public4_ == to && recent;
    if (!host.nat_) return false;
    switch (*host.nat_) {
    case NAT::open:
    case NAT::fullCone:
        return host.public4_ == to;
    case NAT::restricted:
        return host.public4_ == to && recent;
    case NAT::symmetric: {
        // The port must have been made for this very sender; another peer that learns it is
        // refused.
        const auto made = host.symmetricOwners_.find(to);
        return made != host.symmetricOwners_.end() && made->second == from && recent;
    }
    case NAT::blocked:
        return false;
    }
    return false;
}

void MemorySwitch::deliver(double time) {
    std::vector<Datagram> due;
    std::vector<Datagram> rest;
    for (auto& datagram : inFlight_)
        (datagram.at <= time ? due : rest).push_back(std::move(datagram));
    // Settled before any handler runs, since a handler's send appends to inFlight_.
    inFlight_ = std::move(rest);
    // Stable, so datagrams due at the same instant keep their queueing order.
    std::stable_sort(due.begin(), due.end(),
                     [](const Datagram& a, const Datagram& b) { return a.at < b.at; });

    for (const auto& datagram : due) {
        const auto found = hosts_.find(datagram.host);
        if (found == hosts_.end()) {
            ++stats_.dropped;
            continue;
        }
        // Held here: the handler may close its own host.
        const auto host = found->second;
        // Judged at this call's time, not the due time: with a timeout of 60, a restricted host
        // that last sent at 0 refuses an answer due at 59 if deliver comes at 61.
        if (!admits(*host, datagram.from, datagram.to, time)) {
            ++stats_.filtered;
            continue;
        }
        const auto size = static_cast<std::int64_t>(datagram.data.size());
        ++stats_.delivered;
        stats_.bytes += size;
        host->receivedBytes_ += size;
        // The copy keeps the handler alive if it replaces itself while running.
        if (const auto handler = host->handler_) (*handler)(datagram.data, datagram.from);
    }
}

MemoryTransport::MemoryTransport(MemorySwitch::PassKey, std::int64_t id, std::weak_ptr<MemorySwitch> net,
                                 std::optional<MemorySwitch::NAT> nat, bool hasV6, bool nat64)
    : id_(id), net_(std::move(net)), nat_(nat), nat64_(nat64), hasV6_(hasV6), slot_(id) {
    assignAddresses();
}

NetworkReach MemoryTransport::reach() const {
    // A blocked host still reports IPv4, because its nat_ is set.
    return {true, nat_.has_value(), hasV6_, nat64_ ? std::optional(NAT64Prefix::wellKnown) : std::nullopt,
            false};
}

std::vector<Endpoint> MemoryTransport::localEndpoints() const {
    std::vector<Endpoint> out;
    if (nat_ == MemorySwitch::NAT::open && public4_) out.push_back(*public4_);
    if (address6_) out.push_back(*address6_);
    return out;
}

void MemoryTransport::setHandler(DatagramHandler handler) {
    handler_ = handler ? std::make_shared<const DatagramHandler>(std::move(handler)) : nullptr;
}

void MemoryTransport::setReachHandler(ReachHandler handler) {
    reachHandler_ = handler ? std::make_shared<const ReachHandler>(std::move(handler)) : nullptr;
}

bool MemoryTransport::send(ByteView data, const Endpoint& to) {
    sentBytes_ += static_cast<std::int64_t>(data.size());
    if (const auto net = net_.lock()) net->send(data, *this, to, now ? now() : 0.0);
    return true;
}

void MemoryTransport::close() {
    // The switch may hold the last reference, so nothing here may touch this object after remove
    // returns.
    if (const auto net = net_.lock()) net->remove(*this);
}

Endpoint MemoryTransport::slotAddress(std::uint16_t port) const {
    assert(slot_ >= 0 && slot_ <= 0xFFFFFFFF);
    return Endpoint::fromV4(addressBase | static_cast<std::uint32_t>(slot_), port);
}

Endpoint MemoryTransport::endpoint() const {
    if (public4_) return *public4_;
    if (address6_) return *address6_;
    return slotAddress(0);
}

void MemoryTransport::assignAddresses() {
    using NAT = MemorySwitch::NAT;
    // Cleared first, because symmetric and blocked hosts match no branch below and must not keep
    // an old address.
    public4_.reset();
    if (nat_ == NAT::open)
        public4_ = slotAddress(basePort);
    else if (nat_ == NAT::fullCone || nat_ == NAT::restricted || nat64_)
        public4_ = slotAddress(natPort);
    address6_.reset();
    if (hasV6_) address6_ = Endpoint{prefix6, static_cast<std::uint64_t>(slot_), basePort};
}

void MemoryTransport::rehome(std::int64_t slot) {
    slot_ = slot;
    sentTo_.clear();
    symmetricPorts_.clear();
    symmetricOwners_.clear();
    assignAddresses();
    // The reach is unchanged, but the node above must learn that its path moved.
    if (const auto handler = reachHandler_) (*handler)(reach());
}

bool MemoryTransport::recent(const Endpoint& from, double time, double timeout) const {
    const auto sent = sentTo_.find(from);
    // The limit is strict: with a timeout of 60, a send at 10 counts at 69 but no longer at 70.
    return sent != sentTo_.end() && timeout > time - sent->second;
}

std::optional<Endpoint> MemoryTransport::outbound(const Endpoint& dest, double now, double timeout,
                                                  const std::function<bool(const Endpoint&)>& claim) {
    // Stale mappings are swept once a timeout, not on every datagram: a host that sends to many
    // addresses would otherwise walk them all for each one. Their times are checked when used.
    if (!(now - sweptAt_ < timeout)) {
        // Entries go only at twice the timeout, when recent has long refused them, so sweeping
        // changes no answer at later times.
        std::erase_if(sentTo_, [&](const auto& entry) { return !(now - entry.second < 2 * timeout); });
        sweptAt_ = now;
    }
    std::optional<Endpoint> source;
    if (!dest.isV4()) {
        source = address6_;
    } else if (nat64_) {
        source = public4_;
    } else if (nat_) {
        switch (*nat_) {
        case MemorySwitch::NAT::open:
        case MemorySwitch::NAT::fullCone:
        case MemorySwitch::NAT::restricted:
            source = public4_;
            break;
        case MemorySwitch::NAT::symmetric: {
            // Recorded here because this case returns before the shared update at the end.
            sentTo_[dest] = now;
            if (const auto known = symmetricPorts_.find(dest); known != symmetricPorts_.end())
                return known->second;
            const auto mapped = slotAddress(nextSymmetricPort_++); // wraps from 65535 to 0
            // A refused claim leaves both maps unchanged, though the port number is used up.
            if (!claim(mapped)) return std::nullopt;
            symmetricPorts_[dest] = mapped;
            symmetricOwners_[mapped] = dest;
            return mapped;
        }
        case MemorySwitch::NAT::blocked:
            break;
        }
    }
    // A datagram that cannot leave opens no way back.
    if (source) sentTo_[dest] = now;
    return source;
}

} // namespace voveravu
