// A scripted swarm of fake Mainline DHT nodes on the simulated network, for tests of our clients
// and of nodes that rendezvous through them.
#pragma once

#include "VoverAvu/Discovery/Bencode.hpp"
#include "VoverAvu/Discovery/MainlineDHT.hpp"
#include "VoverAvu/Transport/MemoryNetwork.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

namespace dht_test {

using namespace voveravu;
using NAT = MemorySwitch::NAT;

// A node has one quirk at a time; closest applies junkNodes and serve applies the others.
enum class Quirk {
    none,
    truncates,  // every answer cut in half
    badToken,   // hands out tokens but refuses every announcement with error 203
    junkValues, // get_peers answers also carry values of the wrong size and unusable addresses
    junkNodes,  // node lists also carry private, loopback and port-0 nodes and a partial record
};

// Nodes are created with add and then answer by themselves: the simulated network hands each
// packet to serve, which replies through the same node's transport. The handlers and clocks hold a
// pointer to the swarm, so it must stay at one address and outlive any delivery.
class FakeSwarm {
public:
    struct Node {
        Bytes id;
        Quirk quirk = Quirk::none;
        std::shared_ptr<MemoryTransport> transport;
        std::map<Bytes, std::set<Endpoint>> stored; // info-hash to announced peers
        // Time and source of each packet, noted before it is parsed, so undecodable ones count as
        // well.
        std::vector<std::pair<double, Endpoint>> heard;
        int refused = 0;
    };

    // The test moves this clock; the transports made by add and the heard log read it.
    double now = 0;
    std::shared_ptr<MemorySwitch> net = MemorySwitch::make(0.02, 0.01, 0, 42);
    // Held by pointer so that a Node keeps its address when the vector grows: handlers and callers
    // of add keep referring to it.
    std::vector<std::unique_ptr<Node>> nodes;

    Node& add(Quirk quirk) {
        auto node = std::make_unique<Node>();
        node->id.resize(20);
        // The generator has a fixed seed, so the same sequence of add calls gives the same
        // identifiers in each run.
        for (auto& b : node->id)
            b = static_cast<std::uint8_t>(rng_.next());
        node->quirk = quirk;
        node->transport = net->makeTransport(NAT::open, false, false);
        node->transport->now = [this] { return now; };
        Node* raw = node.get();
        node->transport->setHandler(
            [this, raw](ByteView data, const Endpoint& from) { serve(*raw, data, from); });
        nodes.push_back(std::move(node));
        return *nodes.back();
    }

    // The largest number of packets one node heard from one address within any 10 s.
    int busiestTenSeconds() const {
        int most = 0;
        for (const auto& n : nodes)
            for (std::size_t i = 0; i < n->heard.size(); ++i) {
                int within = 0;
                // The log is in time order as long as the clock never runs backwards, so the scan
                // can stop at the first late entry. The window excludes its end: packets from one
                // host at 0, 4 and 10 s give 2, not 3.
                for (std::size_t j = i; j < n->heard.size() && n->heard[j].first < n->heard[i].first + 10;
                     ++j)
                    within += n->heard[j].second.site() == n->heard[i].second.site();
                most = std::max(most, within);
            }
        return most;
    }

private:
    // Gives an empty string for an absent field and for one that is not a byte string, so callers
    // need no null check.
    static std::string text(const BValue* v) {
        return v && v->asBytes() ? std::string(asText(*v->asBytes())) : std::string();
    }

    // Derived from the node's identifier and the asker's address, with nothing stored:
    // announce_peer computes it again and compares. A token from one node is therefore no use at
    // another.
    Bytes token(const Node& n, const Endpoint& from) const {
        Bytes seed = n.id;
        const auto address = from.bytes();
        seed.insert(seed.end(), address.begin(), address.end());
        const auto digest = sha1(seed);
        return Bytes(digest.begin(), digest.begin() + 8);
    }

    // Ranks the whole swarm, the answering node included, and packs the best eight as identifier
    // plus compact address: 20 + 6 = 26 bytes per IPv4 record.
    Bytes closest(const Bytes& target, Quirk quirk) const {
        std::vector<const Node*> order;
        for (const auto& n : nodes)
            order.push_back(n.get());
        std::stable_sort(order.begin(), order.end(), [&](const Node* a, const Node* b) {
            return MainlineDHT::closer(a->id, b->id, target);
        });
        Bytes blob;
        for (std::size_t i = 0; i < order.size() && i < 8; ++i) {
            blob.insert(blob.end(), order[i]->id.begin(), order[i]->id.end());
            const auto c = order[i]->transport->endpoint().compact();
            blob.insert(blob.end(), c.begin(), c.end());
        }
        if (quirk == Quirk::junkNodes) {
            for (const char* bad : {"10.0.0.1:6881", "127.0.0.1:6881", "45.0.0.1:0", "192.168.7.7:6881"}) {
                // These junk records have full length and a full identifier, so only the address
                // or port gives them away.
                blob.insert(blob.end(), 20, 0x42);
                const auto c = Endpoint::fromText(bad)->compact();
                blob.insert(blob.end(), c.begin(), c.end());
            }
            // Half of a 26-byte record, which leaves the blob's length no multiple of the record
            // size.
            blob.insert(blob.end(), 13, 0x42);
        }
        return blob;
    }

    void serve(Node& n, ByteView data, const Endpoint& from) {
        n.heard.emplace_back(now, from);
        const auto message = Bencode::decode(data);
        // Anything but a query with a transaction id gets silence, since a reply must echo that
        // id.
        if (!message || text((*message)["y"]) != "q" || !(*message)["t"]) return;
        const BValue* a = (*message)["a"];
        const std::string method = text((*message)["q"]);
        BValue::Dict r{{"id", BValue::bytes(n.id)}};
        // The "ip" field tells the asker the address its packet came from.
        BValue::Dict reply{
            {"t", *(*message)["t"]}, {"y", BValue::bytes("r")}, {"ip", BValue::bytes(from.compact())}};

        if (method == "find_node" && a && (*a)["target"] && (*a)["target"]->asBytes()) {
            r["nodes"] = BValue::bytes(closest(*(*a)["target"]->asBytes(), n.quirk));
        } else if (method == "get_peers" && a && (*a)["info_hash"] && (*a)["info_hash"]->asBytes()) {
            const Bytes& hash = *(*a)["info_hash"]->asBytes();
            r["nodes"] = BValue::bytes(closest(hash, n.quirk));
            r["token"] = BValue::bytes(token(n, from));
            BValue::List values;
            // Indexing creates an empty set for a hash nobody announced, and the loop then adds
            // nothing.
            for (const auto& peer : n.stored[hash])
                values.push_back(BValue::bytes(peer.compact()));
            if (n.quirk == Quirk::junkValues) {
                // A compact endpoint is 6 bytes for IPv4 and 18 for IPv6; one extra byte makes 7
                // and 19, which fit neither.
                Bytes seven = Endpoint::fromText("45.200.0.1:5000")->compact();
                seven.push_back(0);
                Bytes nineteen = Endpoint::fromText("[2001:db8::1]:5000")->compact();
                nineteen.push_back(0);
                values.push_back(BValue::bytes(seven));
                values.push_back(BValue::bytes(nineteen));
                values.push_back(BValue::bytes(Endpoint::fromText("[2001:db8::2]:5000")->compact()));
                for (const char* bad : {"10.1.1.1:5000", "127.0.0.1:5000", "45.200.0.2:0", "224.0.0.9:5000"})
                    values.push_back(BValue::bytes(Endpoint::fromText(bad)->compact()));
                // Not even a byte string, so a reader must check the type of each entry.
                values.push_back(BValue::integer(6));
            }
            // With no peers the key is left out entirely, and the asker gets only nodes and a
            // token.
            if (!values.empty()) r["values"] = BValue::list(std::move(values));
        } else if (method == "announce_peer" && a && (*a)["info_hash"] && (*a)["info_hash"]->asBytes()) {
            const BValue* given = (*a)["token"];
            // The order matters: the null and type checks must pass before the token is
            // dereferenced.
            if (n.quirk == Quirk::badToken || !given || !given->asBytes() ||
                *given->asBytes() != token(n, from)) {
                ++n.refused;
                BValue::Dict error{{"t", *(*message)["t"]},
                                   {"y", BValue::bytes("e")},
                                   {"e", BValue::list({BValue::integer(203), BValue::bytes("bad token")})}};
                n.transport->send(Bencode::encode(BValue::dict(error)), from);
                return;
            }
            const BValue* implied = (*a)["implied_port"];
            const BValue* port = (*a)["port"];
            // The source port is the default. A "port" argument replaces it unless implied_port is
            // 1: a packet from port 6881 with port 7000 is stored as 7000, but with implied_port 1
            // as 6881. A repeated announcement changes nothing, because the peers form a set.
            Endpoint peer = from;
            if (!(implied && implied->asInt() && *implied->asInt() == 1) && port && port->asInt())
                peer.port = static_cast<std::uint16_t>(*port->asInt());
            n.stored[*(*a)["info_hash"]->asBytes()].insert(peer);
        } else if (method != "ping") {
            // Unknown methods end here, and so do known ones whose required argument is missing or
            // of the wrong type. A ping goes on and is answered with the identifier alone.
            return;
        }
        reply["r"] = BValue::dict(std::move(r));
        Bytes bytes = Bencode::encode(BValue::dict(std::move(reply)));
        // Cutting the encoded bytes removes at least the closing "e" of the outer dictionary, so
        // the datagram cannot decode as a whole.
        if (n.quirk == Quirk::truncates) bytes.resize(bytes.size() / 2);
        n.transport->send(bytes, from);
    }

    SplitMix64 rng_{7};
};

} // namespace dht_test
