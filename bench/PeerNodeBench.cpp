// The peer node's snapshot at 2,000 linked peers, each with a game card and a rider state, against
// the mesh snapshot it starts from (a copy of the mesh's published rows). The cards are cached
// after the first snapshot, as they are in a running node. Prints the ratio of rates,
// ours / reference (below 1: the decoding and copying a peer node adds).
#include "RovanCore/Multiplayer/Network/PeerNode.hpp"
#include "RovanWire/JSONWire.hpp"
#include "VoverAvu/Mesh/MeshNodeTestAccess.hpp"
#include "VoverAvu/Transport/MemoryNetwork.hpp"
#include "bench/BenchMain.hpp"

#include <benchmark/benchmark.h>

#include <string>

using namespace rovancore;
using voveravu::Bytes;

namespace {

// The count must fit the two key bytes set below (at most 65,536 distinct peers) and the port
// range: the last peer gets port 10000 + 1999 = 11999.
constexpr int peers = 2000;

// Members are built in this order and destroyed in reverse, so the switch exists before the
// constructor asks it for a transport, and this reference to it is dropped only after the node's.
struct Crowd {
    std::shared_ptr<voveravu::MemorySwitch> net = voveravu::MemorySwitch::make(0.01, 0, 0, 7);
    std::shared_ptr<PeerNode> node;

    Crowd() {
        PeerNode::Config config;
        config.network = "rovan-test-2";
        config.useDHT = false;
        config.useLAN = false;
        // With ticks off and both clocks passed below returning constants, the node's time stands
        // still and the peers have the same age in every iteration.
        config.autoTick = false;
        config.powBits = 0;
        rovanwire::PeerCard own;
        own.name = "Watcher";
        own.role = rovanwire::PeerCard::Role::observer;
        own.pattern = "solid";
        own.app = "rovan/1.1";
        own.network = config.network;
        node = PeerNode::make(
            *voveravu::Identity::generate(0), own, config,
            net->makeTransport(voveravu::MemorySwitch::NAT::open, false, false),
            std::make_shared<voveravu::ManualQueue>(), [] { return 1000.0; }, [] { return 1'700'000'000.0; });
        auto& mesh = *node->mesh();
        for (int i = 0; i < peers; ++i) {
            rovanwire::PeerCard card;
            card.name = "Rider " + std::to_string(i);
            card.flag = "NO";
            card.pattern = "stripes";
            card.category = "B";
            card.massKg = 72;
            card.app = "rovan/1.1";
            card.network = config.network;
            card.jersey = static_cast<std::uint32_t>(i * 977);
            rovanwire::RiderState state;
            state.seq = static_cast<std::uint32_t>(i);
            state.map = 3;
            state.progress = static_cast<float>(i * 3);
            state.power = 240;
            voveravu::PeerRecord peer;
            // The index goes into the first two bytes, high byte first, so that no two peers share
            // a key: peer 300 gets 1 and 44.
            peer.key = Bytes(32, 0);
            peer.key[0] = static_cast<std::uint8_t>(i >> 8);
            peer.key[1] = static_cast<std::uint8_t>(i);
            // The rider's card travels as encoded JSON inside the mesh's own card, so the node has
            // something to decode.
            peer.setCard(voveravu::NodeCard{voveravu::NodeRole::peer, config.network, "rovan/1.1", 0,
                                            rovanwire::JSONWire::encode(card)});
            peer.linked = true;
            // Times are seconds on the node's clock, which stands at 1000: linked 100 s ago, heard
            // 1 s ago, presence half a second old.
            peer.linkedAt = 900;
            peer.lastHeard = 999;
            peer.channel = 3;
            peer.aside().presence = state.encoded();
            peer.presenceAt = 999.5;
            peer.endpoint = voveravu::Endpoint::local(static_cast<std::uint16_t>(10000 + i));
            voveravu::MeshNodeTestAccess(mesh).storePeer(std::move(peer));
        }
        // The peers were stored directly, so their rows are published by hand, once, after the
        // last of them.
        voveravu::MeshNodeTestAccess(mesh).publishSnapshot(1000);
        // This first snapshot also fills the card cache before any timed loop. A missing peer
        // aborts the run, since the figures would then describe a smaller crowd.
        if (node->snapshot().peers.size() != static_cast<std::size_t>(peers)) std::abort();
    }
};

// Built on the first call and shared by both benchmarks, which fetch it before their timed loops,
// so set-up is not measured.
Crowd& crowd() {
    static Crowd c;
    return c;
}

void PeerSnapshot2000(benchmark::State& state) {
    auto& node = *crowd().node;
    for (auto _ : state)
        benchmark::DoNotOptimize(node.snapshot());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(PeerSnapshot2000)->Unit(benchmark::kMicrosecond);

void MeshSnapshot2000(benchmark::State& state) {
    auto& mesh = *crowd().node->mesh();
    for (auto _ : state)
        benchmark::DoNotOptimize(mesh.snapshot());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(MeshSnapshot2000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return bench_support::runWithRatios(argc, argv, {{"PeerSnapshot2000", "MeshSnapshot2000"}});
}
