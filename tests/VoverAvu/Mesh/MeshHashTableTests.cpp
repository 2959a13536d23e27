// A node's hash-table clients against scripted hash-table nodes: the node's transport is a script
// that answers every query the node sends as the node at its destination would, so tests see the
// node's whole receive path (votes on its own address, its own-address test) and every datagram
// it sends.
#include "VoverAvu/Discovery/Bencode.hpp"
#include "VoverAvu/Mesh/MeshNode.hpp"
#include "VoverAvu/Mesh/MeshNodeTestAccess.hpp"
#include "VoverAvu/Support/WorkQueue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace voveravu;

namespace {

Endpoint endpointAt(const std::string& text) {
    return Endpoint::fromText(text).value();
}

std::string textOf(const BValue* v) {
    return v && v->asBytes() ? std::string(asText(*v->asBytes())) : std::string();
}

// A transport whose network is the test: it keeps what the node sends and hands the node what
// the test delivers.
struct ScriptedTransport final : PacketTransport {
    std::vector<std::pair<Bytes, Endpoint>> sent;
    DatagramHandler handler;

    std::uint16_t port() const override { return 7000; }
    NetworkReach reach() const override { return NetworkReach{true, true, false, std::nullopt, false}; }
    // Behind a NAT: the public address is learned from others only.
    std::vector<Endpoint> localEndpoints() const override { return {endpointAt("10.0.0.2:7000")}; }
    void setHandler(DatagramHandler h) override { handler = std::move(h); }
    void setReachHandler(ReachHandler) override {}
    void start() override {}
    void close() override {}
    bool send(ByteView data, const Endpoint& to) override {
        sent.emplace_back(toBytes(data), to);
        return true;
    }
};

// Hash-table nodes, each answering at its endpoint with the "ip" it claims to see, the nodes it
// lists and a token.
struct ScriptedNode {
    Bytes id;
    Endpoint seesUsAs;
    std::vector<std::pair<Bytes, Endpoint>> lists;
};

class HashTableNode {
public:
    double time = 1000;
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
    std::shared_ptr<ManualQueue> queue = std::make_shared<ManualQueue>();
    std::shared_ptr<MeshNode> node;
    std::map<Endpoint, ScriptedNode> nodes;
    // Every hash-table query the node sent: when, to whom, the method and the info-hash if any.
    struct Query {
        double at;
        Endpoint to;
        std::string method;
        Bytes infoHash;
    };
    std::vector<Query> queries;
    std::vector<std::pair<Bytes, Endpoint>> everything;

    void start(NodeRole role, const std::vector<Endpoint>& cached) {
        MeshConfig config("hash-table-test");
        config.autoTick = false;
        config.useLAN = false;
        config.powBits = 0;
        config.useDHT = true;
        config.dhtRouters.clear();
        config.cache.dhtNodes = cached;
        Identity id = *Identity::generate(0);
        NodeCard card{role, "hash-table-test", "tests", id.nonce, toBytes("profile")};
        node = MeshNode::make(
            std::move(id), card, config, transport, queue, [this] { return time; },
            [this] { return 1'700'000'000 + time; });
        node->start();
        queue->drain();
    }

    // Runs the node for `seconds`, answering each query at once.
    void run(double seconds) {
        const double end = time + seconds;
        while (time < end) {
            time += MeshNode::tickInterval;
            answer();
            node->tick();
            queue->drain();
        }
        answer();
    }

private:
    void answer() {
        for (std::size_t round = 0; round < 10 && !transport->sent.empty(); ++round) {
            const auto sent = std::exchange(transport->sent, {});
            for (const auto& [data, to] : sent) {
                everything.emplace_back(data, to);
                if (data.empty() || data[0] != 'd') continue;
                const auto message = Bencode::decode(data);
                if (!message || textOf((*message)["y"]) != "q") continue;
                const BValue* a = (*message)["a"];
                const Bytes hash = a && (*a)["info_hash"] && (*a)["info_hash"]->asBytes()
                                       ? *(*a)["info_hash"]->asBytes()
                                       : Bytes{};
                const std::string method = textOf((*message)["q"]);
                queries.push_back({time, to, method, hash});
                auto it = nodes.find(to);
                if (it == nodes.end()) continue;
                Bytes blob;
                for (const auto& [id, ep] : it->second.lists) {
                    blob.insert(blob.end(), id.begin(), id.end());
                    const Bytes c = ep.compact();
                    blob.insert(blob.end(), c.begin(), c.end());
                }
                BValue::Dict r{{"id", BValue::bytes(it->second.id)}, {"nodes", BValue::bytes(blob)}};
                if (method == "get_peers") r["token"] = BValue::bytes("tok");
                const BValue::Dict reply{{"t", *(*message)["t"]},
                                         {"y", BValue::bytes("r")},
                                         {"ip", BValue::bytes(it->second.seesUsAs.compact())},
                                         {"r", BValue::dict(r)}};
                const Bytes bytes = Bencode::encode(BValue::dict(reply));
                transport->handler(bytes, to);
            }
            queue->drain();
        }
    }
};

Bytes idNumber(std::uint8_t n) {
    Bytes id(20, 0x33);
    id[0] = n;
    return id;
}

} // namespace

// Three nodes on three addresses see us as 203.0.113.5:40000 and list that endpoint among their
// neighbours, as nodes do once we have announced; one host answering from 13 ports claims we are
// 198.51.100.99:1234. The host is one reporter, so the three carry the vote, and the node never
// sends anything to its own public endpoint.
TEST(MeshHashTable, OneVotePerAddressAndNoQueryToItself) {
    HashTableNode t;
    const Endpoint real = endpointAt("203.0.113.5:40000");
    const Endpoint claimed = endpointAt("198.51.100.99:1234");
    std::vector<Endpoint> cached;
    std::vector<std::pair<Bytes, Endpoint>> honest;
    for (std::uint8_t k = 1; k <= 3; ++k) {
        const Endpoint ep = Endpoint::fromV4(0x2D0A0000u | k, 6881);
        cached.push_back(ep);
        honest.emplace_back(idNumber(k), ep);
    }
    std::vector<std::pair<Bytes, Endpoint>> ports;
    for (std::uint16_t port = 7001; port <= 7013; ++port) {
        const Endpoint ep = Endpoint::fromV4(0x2D420001u, port); // 45.66.0.1
        cached.push_back(ep);
        ports.emplace_back(idNumber(static_cast<std::uint8_t>(port - 6900)), ep);
    }
    for (const auto& [id, ep] : honest) {
        auto lists = honest;
        lists.emplace_back(idNumber(200), real);
        t.nodes[ep] = ScriptedNode{id, real, lists};
    }
    for (const auto& [id, ep] : ports)
        t.nodes[ep] = ScriptedNode{id, claimed, ports};

    t.start(NodeRole::peer, cached);
    t.run(10);
    EXPECT_EQ(t.node->snapshot().publicEndpoints, std::vector<Endpoint>{real});
    EXPECT_TRUE(MeshNodeTestAccess(t.node).isSelf(real));
    EXPECT_FALSE(MeshNodeTestAccess(t.node).isSelf(claimed));
    int lookups = 0;
    for (const auto& q : t.queries)
        lookups += q.method == "get_peers";
    EXPECT_GT(lookups, 0);
    for (const auto& [data, to] : t.everything)
        EXPECT_NE(to, real) << "sent " << data.size() << " bytes to itself";
}

// An observer sweeps the 48 channel keys one by one, spread over the 180 s in which each comes
// due again, rather than all within the first few seconds.
TEST(MeshHashTable, ObserverSweepIsSpreadOverItsPeriod) {
    HashTableNode t;
    std::vector<Endpoint> cached;
    for (std::uint8_t k = 1; k <= 4; ++k) {
        const Endpoint ep = Endpoint::fromV4(0x2D0A0000u | k, 6881);
        cached.push_back(ep);
        t.nodes[ep] = ScriptedNode{idNumber(k), endpointAt("203.0.113.5:40000"), {}};
    }
    t.start(NodeRole::observer, cached);
    const double started = t.time;
    t.run(200);

    std::map<Bytes, int> channelOf;
    for (int c = 1; c <= 48; ++c)
        channelOf[MeshNodeTestAccess::rendezvousKey("hash-table-test", static_cast<std::uint8_t>(c))] = c;
    std::vector<std::pair<double, int>> first; // when each channel key was first asked, in order
    for (const auto& q : t.queries) {
        if (q.method != "get_peers" || !channelOf.contains(q.infoHash)) continue;
        const int c = channelOf[q.infoHash];
        if (std::none_of(first.begin(), first.end(), [c](const auto& f) { return f.second == c; }))
            first.emplace_back(q.at, c);
    }
    ASSERT_EQ(first.size(), 48u);
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].second, static_cast<int>(i) + 1);
        if (i > 0) {
            EXPECT_GE(first[i].first - first[i - 1].first, 180.0 / 48 - 1e-9) << "channel " << i + 1;
        }
    }
    EXPECT_LT(first.back().first - started, 180 + 5);
}
