// One item spreading over 1,000 nodes on the simulated network with a mix of roles: a few relays,
// riders on one busy channel, idle nodes, behind a mix of NATs, all started from the relays as
// seeds. After the links have formed, one idle node publishes an item; prints the time until 50, 90
// and 99 % of the nodes hold it, the copies each received (gossip frames), the nodes it never
// reached and the nodes left with no link. Arguments: [nodes] [seed] [loss]: loss is the share of
// datagrams the network drops (default 0.01), links and gossip alike; [follow] the seconds the run
// goes on after the last node took the item (default 1), so that late copies count; [loop] the
// length of the riders' channel loop (default 20,000: the shorter, the more near riders each has);
// [riders] the riders' share of the nodes (default 0.3). Also prints the riders that hold no link
// off their channel. While the item spreads, the network delivers every 5 ms (the nodes still tick
// every 50 ms and pass an item on as it comes), so the times are not rounded up to whole ticks; the
// hops are the links the item took from the publisher to each node, counted along the peer that
// first passed it on.
//
// The loss may be a list ("0,0.05,0.2"): the links form under the first rate, and then the same
// node publishes one item under each rate in turn, each once the one before has run its course, so
// that the rates are compared on one network (a network of 10,000 nodes takes an hour and a half and
// 18 GB to form). Progress goes to the standard error every 10 simulated seconds.
#include "VoverAvu/Mesh/MeshNode.hpp"
#include "VoverAvu/Mesh/MeshNodeTestAccess.hpp"
#include "VoverAvu/Transport/MemoryNetwork.hpp"
#include "VoverAvu/Wire/Envelope.hpp"

#include "BenchMemory.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>

using namespace voveravu;

namespace {

// Passes everything to the simulated host, counting the gossip frames that arrive.
class CountingTransport final : public PacketTransport {
public:
    explicit CountingTransport(std::shared_ptr<MemoryTransport> inner) : inner_(std::move(inner)) {}

    std::uint16_t port() const override { return inner_->port(); }
    NetworkReach reach() const override { return inner_->reach(); }
    std::vector<Endpoint> localEndpoints() const override { return inner_->localEndpoints(); }
    void setHandler(DatagramHandler handler) override {
        inner_->setHandler([this, handler = std::move(handler)](ByteView data, const Endpoint& from) {
            if (data.size() > 3 && data[0] == Wire::magic0 && data[1] == Wire::linkMagic1 &&
                data[2] == static_cast<std::uint8_t>(Wire::LinkKind::gossip)) {
                gossipFrames += 1;
                if (!(lastFrameAt > *now - 1)) rounds += 1; // a frame after a quiet second opens a round
                lastFrameAt = *now;
            }
            if (handler) handler(data, from);
        });
    }
    void setReachHandler(ReachHandler handler) override { inner_->setReachHandler(std::move(handler)); }
    void start() override { inner_->start(); }
    bool send(ByteView data, const Endpoint& to) override { return inner_->send(data, to); }
    void close() override { inner_->close(); }

    std::int64_t gossipFrames = 0;
    // Bursts of gossip frames more than a second apart, and when the last frame came.
    std::int64_t rounds = 0;
    double lastFrameAt = -1e300;
    const double* now = nullptr; // the simulation's clock

private:
    std::shared_ptr<MemoryTransport> inner_;
};

struct Sim {
    double time = 1000;
    std::shared_ptr<MemorySwitch> net;
    struct Host {
        std::shared_ptr<MemoryTransport> transport;
        std::shared_ptr<CountingTransport> counting;
        std::shared_ptr<ManualQueue> queue;
        std::shared_ptr<MeshNode> node;
        NodeRole role = NodeRole::peer;
        std::uint8_t channel = 0;
        double got = -1;               // when the item arrived
        int hops = -1;                 // links it took from the publisher
        std::int64_t copiesBefore = 0; // gossip frames that came before the item was taken
    };
    std::vector<Host> hosts;
    std::unordered_map<Bytes, std::size_t, BytesHash> byKey;
    Bytes body; // the item being followed

    float loop; // the channel's loop length

    Sim(std::uint64_t seed, double loss, float loop)
        : net(MemorySwitch::make(0.03, 0.02, loss, seed)), loop(loop) {}

    void add(NodeRole role, MemorySwitch::NAT nat, std::uint64_t seed) {
        Host h;
        h.role = role;
        h.transport = net->makeTransport(nat, false, false);
        h.transport->now = [this] { return time; };
        h.counting = std::make_shared<CountingTransport>(h.transport);
        h.counting->now = &time;
        h.queue = std::make_shared<ManualQueue>();
        MeshConfig config("spread");
        config.autoTick = false;
        config.useDHT = false;
        config.useLAN = false;
        config.powBits = 0;
        config.loopLength = [loop = loop](std::uint8_t) { return std::optional<float>(loop); };
        MeshNode::Random random = MeshNodeTestAccess::seededRandom(seed);
        Key32 seedBytes{};
        random(seedBytes);
        Identity id(*SigningKey::fromSeed(seedBytes), 0);
        NodeCard card{role, "spread", "bench", id.nonce, {}};
        const std::size_t index = hosts.size();
        h.node = MeshNode::make(
            std::move(id), card, config, h.counting, h.queue, [this] { return time; },
            [this] { return 1.7e9 + time; }, std::move(random));
        h.node->onEvent = [this, index](const MeshEvent& e) {
            const auto* item = std::get_if<MeshEvent::Item>(&e.value);
            Host& self = hosts[index];
            if (!item || self.got >= 0 || item->item.body != body) return;
            self.got = time;
            self.copiesBefore = self.counting->gossipFrames;
            if (const auto by = byKey.find(item->via); by != byKey.end() && hosts[by->second].hops >= 0)
                self.hops = hosts[by->second].hops + 1;
        };
        const auto& key = h.node->identity().publicKey();
        byKey.emplace(Bytes(key.begin(), key.end()), index);
        h.node->start();
        h.queue->drain();
        hosts.push_back(std::move(h));
    }

    void step() {
        time += MeshNode::tickInterval;
        net->deliver(time);
        for (auto& h : hosts) {
            h.queue->drain();
            h.node->tick();
        }
    }

    // Delivers what is due by `to`, with every node's queue drained, and no tick.
    void deliverUntil(double to) {
        time = to;
        net->deliver(time);
        for (auto& h : hosts)
            h.queue->drain();
    }

    int holding() const {
        int have = 0;
        for (const auto& h : hosts)
            have += h.got >= 0 ? 1 : 0;
        return have;
    }
};

// The loss rates of the argument, "0.05" or "0,0.05,0.2"; empty where one is not a rate.
std::vector<double> lossRates(const char* text) {
    std::vector<double> rates;
    const std::string all(text);
    std::size_t from = 0;
    while (from <= all.size()) {
        const std::size_t comma = std::min(all.find(',', from), all.size());
        const std::string one = all.substr(from, comma - from);
        char* end = nullptr;
        const double rate = std::strtod(one.c_str(), &end);
        if (one.empty() || *end != '\0' || !(rate >= 0 && rate < 1)) return {};
        rates.push_back(rate);
        from = comma + 1;
    }
    return rates;
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 7;
    const std::vector<double> losses = lossRates(argc > 3 ? argv[3] : "0.01");
    const double follow = argc > 4 ? std::atof(argv[4]) : 1;
    const long loop = argc > 5 ? std::strtol(argv[5], nullptr, 10) : 20'000;
    const double riderShare = argc > 6 ? std::atof(argv[6]) : 0.3;
    if (count < 10) {
        std::fprintf(stderr, "the nodes must be 10 or more, not %s\n", argv[1]);
        return 2;
    }
    if (losses.empty()) {
        std::fprintf(stderr, "each loss must be 0 to below 1, in a list split by commas, not %s\n", argv[3]);
        return 2;
    }
    if (!(follow >= 0 && follow <= 60)) {
        std::fprintf(stderr, "the seconds followed after the last node must be 0 to 60, not %s\n", argv[4]);
        return 2;
    }
    if (!(loop >= 1 && loop <= 1'000'000)) {
        std::fprintf(stderr, "the channel's loop length must be a whole number from 1 to 1000000, not %s\n",
                     argv[5]);
        return 2;
    }
    const int relays = std::max(3, count / 125);
    const auto riders = static_cast<int>(std::lround(count * riderShare));
    // The publisher is an idle node, and so is the node after it.
    if (!(riderShare >= 0 && riders <= count - relays - 2)) {
        std::fprintf(stderr,
                     "the riders' share must be 0 or more and leave two idle nodes (at most %.3f), not %s\n",
                     static_cast<double>(count - relays - 2) / count, argv[6]);
        return 2;
    }
    const auto wallStart = std::chrono::steady_clock::now();
    const auto progress = [&](const char* what, double simulated) {
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        std::fprintf(stderr, "%s: %.0f simulated s, %.0f s of wall time, %.0f MiB resident\n", what,
                     simulated, wall, bench_support::statusMiB("VmRSS:"));
    };
    Sim sim(seed, losses.front(), static_cast<float>(loop));
    SplitMix64 mix(seed);
    std::vector<Endpoint> seeds;
    for (int i = 0; i < count; ++i) {
        using NAT = MemorySwitch::NAT;
        NodeRole role = i < relays ? NodeRole::relay : NodeRole::peer;
        NAT nat = NAT::open;
        if (role == NodeRole::peer) {
            const auto draw = mix.nextBelow(100);
            nat = draw < 40   ? NAT::open
                  : draw < 65 ? NAT::fullCone
                  : draw < 85 ? NAT::restricted
                              : NAT::symmetric;
        }
        sim.add(role, nat, seed * 1'000'003 + static_cast<std::uint64_t>(i));
        auto& h = sim.hosts.back();
        if (i < relays) seeds.push_back(h.transport->endpoint());
        if (i >= relays && i < relays + riders) {
            h.channel = 1;
            h.node->setLocal(1, static_cast<float>(mix.nextBelow(static_cast<std::uint64_t>(loop))),
                             Bytes{1, 2, 3});
        }
    }
    // Nodes come up over the first 20 s, each started from the relays.
    std::size_t started = 0;
    const double warm = 90;
    const double firstTime = sim.time;
    double reported = 0;
    while (sim.time - firstTime < warm) {
        const auto due = static_cast<std::size_t>(std::min(1.0, (sim.time - firstTime) / 20.0) * count);
        for (; started < due && started < sim.hosts.size(); ++started)
            sim.hosts[started].node->connect(seeds);
        sim.step();
        if (sim.time - firstTime >= reported + 10) {
            reported += 10;
            progress("forming the links", sim.time - firstTime);
        }
    }
    std::vector<std::int64_t> linkCounts;
    int noLink = 0;
    for (auto& h : sim.hosts) {
        h.queue->drain();
        const auto linked = MeshNodeTestAccess(h.node).linkedCount();
        linkCounts.push_back(linked);
        if (linked == 0) ++noLink;
    }
    std::sort(linkCounts.begin(), linkCounts.end());
    // Whom the riders link with: an item reaches a rider through a relay in two links, through other
    // riders only as far as the flood's hops go.
    std::int64_t riderToRelay = 0, riderToRider = 0, riderToIdle = 0;
    int ridersWithoutRelay = 0, ridersOnlyOnChannel = 0;
    for (const auto& h : sim.hosts) {
        if (h.channel == 0) continue;
        int relaysLinked = 0;
        bool offChannel = false;
        for (const auto& [key, record] : MeshNodeTestAccess(h.node).peers()) {
            if (!record.linked) continue;
            if (record.channel != h.channel) offChannel = true;
            if (record.role() == NodeRole::relay)
                ++relaysLinked;
            else if (record.channel != 0)
                ++riderToRider;
            else
                ++riderToIdle;
        }
        riderToRelay += relaysLinked;
        if (relaysLinked == 0) ++ridersWithoutRelay;
        if (!offChannel) ++ridersOnlyOnChannel;
    }
    std::printf(
        "%d nodes (%d relays, %d riders on one channel with a loop of %ld, the rest idle), seed %llu\n",
        count, relays, riders, loop, static_cast<unsigned long long>(seed));
    std::printf(
        "after %.0f s at %.0f %% loss: links per node min %lld, median %lld, max %lld; %d nodes with no "
        "link\n",
        warm, losses.front() * 100, static_cast<long long>(linkCounts.front()),
        static_cast<long long>(linkCounts[linkCounts.size() / 2]), static_cast<long long>(linkCounts.back()),
        noLink);
    const double perRider = std::max(1, riders);
    std::printf("riders' links: mean %.1f to relays, %.1f to riders, %.1f to idle nodes; %d riders with no "
                "relay link, %d with no link off their channel\n",
                static_cast<double>(riderToRelay) / perRider, static_cast<double>(riderToRider) / perRider,
                static_cast<double>(riderToIdle) / perRider, ridersWithoutRelay, ridersOnlyOnChannel);
    std::fflush(stdout);

    // An idle node publishes one item under each loss rate in turn.
    const std::size_t publisher = static_cast<std::size_t>(relays + riders + 1);
    for (std::size_t round = 0; round < losses.size(); ++round) {
        const double loss = losses[round];
        sim.net->loss = loss;
        sim.body = Bytes(200, static_cast<std::uint8_t>(0x42 + round));
        for (auto& h : sim.hosts) {
            h.got = -1;
            h.hops = -1;
            h.copiesBefore = 0;
            h.counting->gossipFrames = 0;
            h.counting->rounds = 0;
            h.counting->lastFrameAt = -1e300;
        }
        const double published = sim.time;
        sim.hosts[publisher].node->publish(5, sim.body, GossipItem::Scope::everywhere, std::nullopt);
        sim.hosts[publisher].got = sim.time;
        sim.hosts[publisher].hops = 0;
        double at50 = -1, at90 = -1, at99 = -1;
        constexpr int deliveriesPerTick = 10;
        // Copies still on their way when the last node takes the item are counted too: the run goes
        // on for a second after that (a flood's last copies land within a few latencies), or as long
        // as asked (a few seconds more show what reconciliation rounds add). An item that stops
        // spreading short of every node is followed for 10 s (three reconciliation rounds) after
        // the last node took it, not the whole minute: at 10,000 nodes a simulated second costs
        // most of a minute.
        double allAt = -1;
        double lastTaken = published;
        int had = 1;
        constexpr double quiet = 10;
        for (int ticks = 0; sim.time - published < 60 && !(allAt >= 0 && sim.time - allAt >= follow) &&
                            sim.time - lastTaken < quiet;
             ++ticks) {
            const double tickStart = published + ticks * MeshNode::tickInterval;
            int have = 0;
            for (int d = 1; d <= deliveriesPerTick; ++d) {
                const double to = tickStart + MeshNode::tickInterval * d / deliveriesPerTick;
                if (d < deliveriesPerTick) {
                    sim.deliverUntil(to);
                } else {
                    // The last delivery of the tick is the step's own, with the nodes' tick.
                    sim.time = to - MeshNode::tickInterval;
                    sim.step();
                }
                have = sim.holding();
                const double share = static_cast<double>(have) / count;
                const double t = sim.time - published;
                if (at50 < 0 && share >= 0.5) at50 = t;
                if (at90 < 0 && share >= 0.9) at90 = t;
                if (at99 < 0 && share >= 0.99) at99 = t;
            }
            if (have == count && allAt < 0) allAt = sim.time;
            if (have > had) lastTaken = sim.time;
            had = have;
        }
        const double spreadFor = sim.time - published;
        int never = 0, neverNoLink = 0, neverRiders = 0;
        std::int64_t copies = 0, mostCopies = 0;
        std::size_t most = 0;
        std::vector<int> reachedAt; // the hops of each node reached, sorted
        std::int64_t records = 0, relayRecords = 0, mostRecords = 0;
        for (std::size_t i = 0; i < sim.hosts.size(); ++i) {
            const auto& h = sim.hosts[i];
            copies += h.counting->gossipFrames;
            if (h.counting->gossipFrames > mostCopies) {
                mostCopies = h.counting->gossipFrames;
                most = i;
            }
            if (h.got < 0) {
                ++never;
                if (MeshNodeTestAccess(h.node).linkedCount() == 0) ++neverNoLink;
                if (h.channel != 0) ++neverRiders;
            } else if (h.hops >= 0) {
                reachedAt.push_back(h.hops);
            }
            const auto known = static_cast<std::int64_t>(MeshNodeTestAccess(h.node).peers().size());
            records += known;
            if (h.role == NodeRole::relay) relayRecords += known;
            mostRecords = std::max(mostRecords, known);
        }
        std::sort(reachedAt.begin(), reachedAt.end());
        // The hops within which the share of all nodes was reached (-1: never).
        const auto hopsFor = [&](double share) {
            const auto needed = static_cast<std::size_t>(std::ceil(share * count));
            return needed >= 1 && needed <= reachedAt.size() ? reachedAt[needed - 1] : -1;
        };
        double meanHops = 0;
        for (int hop : reachedAt)
            meanHops += hop;
        if (!reachedAt.empty()) meanHops /= static_cast<double>(reachedAt.size());
        std::printf("item %zu at %.0f %% loss, published %.0f s after the first node started:\n", round + 1,
                    loss * 100, published - firstTime);
        std::printf("records of other nodes per node: mean %.0f, most %lld; per relay mean %.0f\n",
                    static_cast<double>(records) / count, static_cast<long long>(mostRecords),
                    static_cast<double>(relayRecords) / relays);
        std::printf("one item: 50 %% after %.3f s, 90 %% after %.3f s, 99 %% after %.3f s (-1: never)\n",
                    at50, at90, at99);
        std::printf("hops: 50 %% within %d, 90 %% within %d, 99 %% within %d, mean %.2f (-1: never)\n",
                    hopsFor(0.5), hopsFor(0.9), hopsFor(0.99), meanHops);
        std::printf(
            "copies received per node: mean %.2f, most %lld; nodes never reached: %d (%d of them with no "
            "link, %d riders)\n",
            static_cast<double>(copies) / count, static_cast<long long>(mostCopies), never, neverNoLink,
            neverRiders);
        const auto& top = sim.hosts[most];
        std::printf("most copies: a %s with %lld links, %lld of them before it took the item, in %lld "
                    "bursts; the run "
                    "followed the item %.2f s\n",
                    top.role == NodeRole::relay ? "relay" : (top.channel != 0 ? "rider" : "idle node"),
                    static_cast<long long>(MeshNodeTestAccess(top.node).linkedCount()),
                    static_cast<long long>(top.copiesBefore), static_cast<long long>(top.counting->rounds),
                    spreadFor);
        std::fflush(stdout);
        progress("item followed", sim.time - firstTime);
    }
    std::printf("peak resident memory %.0f MiB\n", bench_support::statusMiB("VmHWM:"));
    return 0;
}
