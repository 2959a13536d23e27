// Discovery on the node: offering addresses to probe, the node's own addresses and the votes on
// its public address, the cache report. The hash table, local network and peer exchange plug in
// here.
#include "VoverAvu/Mesh/MeshNode.hpp"

#include "VoverAvu/Addressing/NAT64.hpp"
#include "VoverAvu/Crypto/Primitives.hpp"
#include "VoverAvu/Discovery/LocalDiscovery.hpp"
#include "VoverAvu/Discovery/MainlineDHT.hpp"
#include "VoverAvu/Support/SerialQueue.hpp"

#include <charconv>

#include <algorithm>

namespace voveravu {

namespace {

// An observer's sweep looks up the 48 channel keys one after another, each about every 180 s:
// spread evenly over that time, so they never all fall due together.
constexpr int sweepChannels = 48;
constexpr double sweepEvery = 180;
constexpr double sweepSpacing = sweepEvery / sweepChannels;

bool reachable(const Endpoint& e, const NetworkReach& reach) {
    if (e.isLoopback()) return true;
    if (!reach.online) return false;
    return e.isV4() ? (reach.ipv4 || reach.nat64.has_value()) : reach.ipv6;
}

} // namespace

void MeshNode::startDiscovery() {
    std::vector<Endpoint> seeds = config_.seeds;
    seeds.insert(seeds.end(), config_.cache.anchors.begin(), config_.cache.anchors.end());
    found(seeds, "seed");
    startResolution();
    if (config_.useLAN) {
        std::weak_ptr<MeshNode> weak = weak_from_this();
        const std::uint16_t port = transport_->port();
        const std::string name =
            "rovan-" + identity_.shortID() + "-" + std::to_string(randomNumber() % 10000);
        auto post = [queue = std::weak_ptr<WorkQueue>(queue_)](std::function<void()> work) {
            if (auto q = queue.lock()) q->post(std::move(work));
        };
        lan_ = std::make_unique<LocalDiscovery>(
            config_.localService, name, port, config_.network, card_.role != NodeRole::observer, post,
            [port] { return HostLookup::localEndpoints(port); },
            [weak](const std::vector<Endpoint>& endpoints) {
                if (auto node = weak.lock()) node->found(endpoints, "lan");
            });
        lan_->start();
    }
}

namespace {

// "host", "host:port": pieces split at every ':' with empty ones dropped; the port defaults to 6881.
std::optional<std::pair<std::string, std::uint16_t>> hostAndPort(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == ':') {
            if (i > start) pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    if (pieces.empty()) return std::nullopt;
    std::uint16_t port = 6881;
    if (pieces.size() > 1) {
        std::uint16_t parsed = 0;
        auto [end, ec] = std::from_chars(pieces[1].data(), pieces[1].data() + pieces[1].size(), parsed);
        if (ec == std::errc{} && end == pieces[1].data() + pieces[1].size()) port = parsed;
    }
    return std::make_pair(std::string(pieces[0]), port);
}

std::vector<Endpoint> resolveAll(const std::vector<std::string>& hosts) {
    std::vector<Endpoint> out;
    for (const auto& text : hosts)
        if (auto hp = hostAndPort(text)) {
            auto found = HostLookup::resolve(hp->first, hp->second, HostLookup::Families{});
            out.insert(out.end(), found.begin(), found.end());
        }
    return out;
}

} // namespace

// Seeds and routers by name are looked up off the node's queue; the results hop back to it.
void MeshNode::startResolution() {
    std::vector<std::string> routerNames;
    if (config_.useDHT) {
        routerNames = config_.dhtRouters;
        routerNames.insert(routerNames.end(), config_.routerHosts.begin(), config_.routerHosts.end());
    }
    // Nothing to look up leaves the routers empty, as they are, and the restart below does the rest:
    // no thread whose completion would land at a moment the node's clock cannot tell (it would
    // restart the clients and make every lookup due again in the middle of an observer's sweep).
    if (!config_.seedHosts.empty() || !routerNames.empty()) {
        std::weak_ptr<MeshNode> weak = weak_from_this();
        std::weak_ptr<WorkQueue> queue = queue_;
        runInBackground([weak, queue, seedHosts = config_.seedHosts, routerNames] {
            const auto seeds = resolveAll(seedHosts);
            std::vector<Endpoint> routers;
            for (const auto& e : resolveAll(routerNames))
                if (std::find(routers.begin(), routers.end(), e) == routers.end()) routers.push_back(e);
            auto q = queue.lock();
            if (!q) return;
            q->post([weak, seeds, routers] {
                auto node = weak.lock();
                if (!node) return;
                node->found(seeds, "seed");
                node->routers_ = routers;
                node->restartDHT();
            });
        });
    }
    if (config_.useDHT) restartDHT();
}

void MeshNode::stopDiscovery() {
    if (lan_) {
        lan_->stop();
        lan_.reset();
    }
}

void MeshNode::restartListener() {
    if (lan_ && lan_->advertises()) lan_->startListener();
}

void MeshNode::dhtTick(double) {
    if (dht4_) dht4_->tick();
    if (dht6_) dht6_->tick();
}

void MeshNode::receiveDHT(ByteView data, const Endpoint& from) {
    if (dht4_ && dht4_->handle(data, from)) return;
    if (dht6_) dht6_->handle(data, from);
}

Bytes MeshNode::rendezvousKey(const std::string& network, std::optional<std::uint8_t> channel) {
    std::string text = "voveravu/" + network + "/";
    text += channel ? "channel/" + std::to_string(*channel) : "net";
    const auto digest = sha1(view(text));
    return Bytes(digest.begin(), digest.end());
}

std::unique_ptr<MainlineDHT> MeshNode::makeDHT(Endpoint::Family family) {
    std::weak_ptr<MeshNode> weak = weak_from_this();
    auto dht = std::make_unique<MainlineDHT>(
        family, clock_,
        [weak](ByteView data, const Endpoint& to) {
            if (auto node = weak.lock()) node->raw(data, to);
        },
        random_);
    dht->announcePort = transport_->port();
    dht->onPeers = [weak](const Bytes&, const std::vector<Endpoint>& peers) {
        if (auto node = weak.lock()) node->found(peers, "dht");
    };
    // One vote per reporting address: a host answering from many ports is still one reporter.
    dht->onSeen = [weak](const Endpoint& seen, const Endpoint& reporter) {
        if (auto node = weak.lock()) node->noteSeen(seen, toBytes("dht " + reporter.host()));
    };
    dht->isSelf = [weak](const Endpoint& address) {
        auto node = weak.lock();
        return node && node->isSelf(address);
    };
    return dht;
}

void MeshNode::restartDHT() {
    if (!config_.useDHT || !running_) return;
    const NetworkReach reach = transport_->reach();
    if (reach.ipv4 || reach.nat64) {
        if (!dht4_) dht4_ = makeDHT(Endpoint::Family::v4);
    } else {
        dht4_.reset();
    }
    if (reach.ipv6) {
        if (!dht6_) dht6_ = makeDHT(Endpoint::Family::v6);
    } else {
        dht6_.reset();
    }
    std::vector<Endpoint> cached = dhtCacheableNodes();
    cached.insert(cached.end(), config_.cache.dhtNodes.begin(), config_.cache.dhtNodes.end());
    if (dht4_) dht4_->bootstrap(routers_, cached);
    if (dht6_) dht6_->bootstrap(routers_, cached);
    lastLookup_.clear();
}

void MeshNode::lookups(double now) {
    if (!(now - startedAt_ > tuning_.lookupAfterStart)) return;
    const std::int64_t linked = linkedCount();
    std::int64_t onChannel = 0;
    if (channel_ != 0)
        for (const Peer* p : linked_)
            if (p->channel == channel_) ++onChannel;
    for (MainlineDHT* dht : {dht4_.get(), dht6_.get()}) {
        if (!dht) continue;
        if (routers_.empty() && !dht->stats().bootstrapped && dht->stats().nodes <= 0) continue;
        const auto due = [&](const Bytes& hash, double interval) {
            Bytes key{toRaw(dht->family())};
            key.insert(key.end(), hash.begin(), hash.end());
            auto it = lastLookup_.find(key);
            const double last = it == lastLookup_.end() ? longAgo : it->second;
            if (!(now - last > interval) || dht->isLookingUp(hash)) return false;
            lastLookup_[key] = now;
            return true;
        };
        const Bytes net = rendezvousKey(config_.network, std::nullopt);
        if (due(net, linked < tuning_.fewLinks ? tuning_.networkLookupFew : tuning_.networkLookup))
            dht->lookup(net, card_.role != NodeRole::observer);
        if (channel_ != 0) {
            const Bytes own = rendezvousKey(config_.network, channel_);
            if (due(own, onChannel < tuning_.fewOnChannel ? tuning_.channelLookupFew : tuning_.channelLookup))
                dht->lookup(own, true);
        }
        auto lastSweep = lastSweep_.try_emplace(dht->family(), longAgo).first;
        if (card_.role == NodeRole::observer && now - lastSweep->second >= sweepSpacing)
            for (int c = 1; c <= sweepChannels; ++c) {
                const Bytes key = rendezvousKey(config_.network, static_cast<std::uint8_t>(c));
                if (due(key, sweepEvery)) {
                    lastSweep->second = now;
                    dht->lookup(key, false);
                    break;
                }
            }
    }
}

void MeshNode::found(const std::vector<Endpoint>& endpoints, const std::string& source) {
    if (!running_) return;
    const NetworkReach reach = transport_->reach();
    std::unordered_set<Endpoint> linked;
    for (const Peer* p : linked_)
        if (p->endpoint) linked.insert(*p->endpoint);
    for (const auto& e : endpoints) {
        if (!e.isUsable() || isSelf(e) || linked.count(e) || !reachable(e, reach)) continue;
        auto it = probes_.find(e);
        if (it != probes_.end()) {
            if (it->second.attempts >= tuning_.probeRefoundAfter) it->second.attempts = 0;
        } else if (static_cast<std::int64_t>(probes_.size()) < tuning_.maxProbes) {
            probes_.emplace(e, Probe{0, 0, source});
        }
    }
}

std::vector<Endpoint> MeshNode::localEndpoints() {
    const double now = clock_();
    if (now - localCache_.at > tuning_.localAddressesKept) {
        localCache_.at = now;
        localCache_.endpoints = transport_->localEndpoints();
    }
    return localCache_.endpoints;
}

void MeshNode::noteSeen(const Endpoint& seen, const Bytes& by) {
    if (seen.isPrivate()) return;
    if (!selfSeen_.count(seen) && static_cast<std::int64_t>(selfSeen_.size()) >= tuning_.maxSeenAddresses) {
        auto fewest = selfSeen_.begin();
        for (auto it = selfSeen_.begin(); it != selfSeen_.end(); ++it)
            if (it->second.size() < fewest->second.size()) fewest = it;
        selfSeen_.erase(fewest);
    }
    selfSeen_[seen].insert(by);
}

std::vector<Endpoint> MeshNode::publicEndpoints() const {
    std::vector<Endpoint> out;
    for (const bool v4 : {true, false}) {
        const std::pair<const Endpoint, std::set<Bytes>>* best = nullptr;
        std::size_t entries = 0;
        for (const auto& entry : selfSeen_) {
            if (entry.first.isV4() != v4) continue;
            ++entries;
            if (!best || entry.second.size() > best->second.size()) best = &entry;
        }
        if (best && (best->second.size() >= 2 || entries == 1)) out.push_back(best->first);
    }
    return out;
}

std::vector<Endpoint> MeshNode::ownAddresses() {
    std::vector<Endpoint> out = publicEndpoints();
    const auto local = localEndpoints();
    std::vector<Endpoint> ordered;
    for (const auto& e : local)
        if (!e.isV4()) ordered.push_back(e);
    for (const auto& e : local)
        if (e.isV4()) ordered.push_back(e);
    for (const auto& e : ordered)
        if (std::find(out.begin(), out.end(), e) == out.end()) out.push_back(e);
    if (static_cast<std::int64_t>(out.size()) > tuning_.ownAddressesShown)
        out.resize(static_cast<std::size_t>(tuning_.ownAddressesShown));
    return out;
}

bool MeshNode::isSelf(const Endpoint& address) {
    if (address.port == transport_->port() && address.isLoopback()) return true;
    const auto local = localEndpoints();
    if (std::find(local.begin(), local.end(), address) != local.end()) return true;
    const auto pub = publicEndpoints();
    return std::find(pub.begin(), pub.end(), address) != pub.end();
}

std::optional<PeerEntry> MeshNode::entry(const Peer& p) const {
    std::vector<Endpoint> gathered;
    if (p.endpoint) gathered.push_back(*p.endpoint);
    for (const auto& c : p.aside().candidates)
        if (std::find(gathered.begin(), gathered.end(), c) == gathered.end()) gathered.push_back(c);
    std::vector<Endpoint> endpoints;
    std::optional<Endpoint> other;
    for (const auto& e : gathered) {
        if (e.isGlobal())
            endpoints.push_back(e);
        else if (!e.isLoopback() && !other)
            other = e;
    }
    if (other) endpoints.push_back(*other);
    if (endpoints.size() > 3) endpoints.resize(3);
    if (endpoints.empty()) return std::nullopt;
    return PeerEntry{p.key, p.role(), p.relays, p.channel, p.position, endpoints};
}

void MeshNode::noteVia(const Bytes& key, Peer& record) const {
    std::erase(record.aside().via, key);
    record.aside().via.insert(record.aside().via.begin(), key);
    if (static_cast<std::int64_t>(record.aside().via.size()) > tuning_.viaKept) record.aside().via.pop_back();
}

void MeshNode::reportCache() {
    if (!onCache) return;
    std::vector<Endpoint> nodes = dhtCacheableNodes();
    std::vector<const Peer*> anchors;
    for (const Peer* p : linked_)
        if (p->isAnchor()) anchors.push_back(p);
    std::stable_sort(anchors.begin(), anchors.end(), [this](const Peer* a, const Peer* b) {
        const bool ra = a->role() == NodeRole::relay, rb = b->role() == NodeRole::relay;
        if (ra != rb) return ra;
        return a->aside().rtt.value_or(tuning_.unknownDelay) < b->aside().rtt.value_or(tuning_.unknownDelay);
    });
    std::vector<Endpoint> anchorEndpoints;
    for (const Peer* p : anchors) {
        if (static_cast<std::int64_t>(anchorEndpoints.size()) >= tuning_.cachedAnchors) break;
        anchorEndpoints.push_back(*p->endpoint);
    }
    if (nodes.empty() && anchorEndpoints.empty()) return;
    if (nodes.empty()) nodes = config_.cache.dhtNodes;
    if (anchorEndpoints.empty()) anchorEndpoints = config_.cache.anchors;
    onCache(NetCache{nodes, anchorEndpoints});
}

std::vector<Endpoint> MeshNode::dhtCacheableNodes() const {
    std::vector<Endpoint> out;
    for (const MainlineDHT* dht : {dht4_.get(), dht6_.get()})
        if (dht) {
            const auto nodes = dht->cacheableNodes();
            out.insert(out.end(), nodes.begin(), nodes.end());
        }
    return out;
}

} // namespace voveravu

namespace voveravu {
std::int64_t MeshNode::dhtResponses() const {
    return (dht4_ ? dht4_->stats().responses : 0) + (dht6_ ? dht6_->stats().responses : 0);
}

void MeshNode::fillDHTSnapshot(MeshSnapshot& s) const {
    s.dhtEnabled = dht4_ || dht6_;
    if (dht4_) s.dht = dht4_->stats();
    if (dht6_) s.dht6 = dht6_->stats();
}
} // namespace voveravu
