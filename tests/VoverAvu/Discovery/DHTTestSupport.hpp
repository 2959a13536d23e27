// Helpers for the hash-table client tests: a client whose sends are captured and whose clock and
// random bytes the test drives, and builders for the KRPC answers a remote node would give.
#pragma once

#include "VoverAvu/Discovery/Bencode.hpp"
#include "VoverAvu/Discovery/MainlineDHT.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dht_test {

using voveravu::BValue;
using voveravu::Bytes;
using voveravu::ByteView;
using voveravu::Endpoint;
using voveravu::MainlineDHT;

inline Endpoint at(const std::string& text) {
    return Endpoint::fromText(text).value();
}

inline Bytes asBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// One query the client sent, decoded with our own reader (which has tests of its own).
struct Sent {
    Bytes raw;
    Endpoint to;
    BValue message;

    std::string text(const char* key) const {
        const BValue* v = message[key];
        return v && v->asBytes() ? std::string(voveravu::asText(*v->asBytes())) : std::string();
    }
    std::string method() const { return text("q"); }
    std::uint32_t tid() const { return voveravu::readBE<std::uint32_t>(*message["t"]->asBytes(), 0); }
    const BValue* arg(const char* key) const {
        const BValue* a = message["a"];
        return a ? (*a)[key] : nullptr;
    }
    Bytes argBytes(const char* key) const {
        const BValue* v = arg(key);
        return v && v->asBytes() ? *v->asBytes() : Bytes{};
    }
};

// An identifier as far from `target` as `distance` says: the XOR of the two is `distance` in the
// first bytes, so a smaller distance ranks closer.
inline Bytes idAt(const Bytes& target, std::uint16_t distance) {
    Bytes id = target;
    id[0] ^= static_cast<std::uint8_t>(distance >> 8);
    id[1] ^= static_cast<std::uint8_t>(distance);
    return id;
}

inline Bytes hashOf(std::uint8_t fill) {
    Bytes h(20, fill);
    h[19] = 0x5A;
    return h;
}

// The compact node records of `nodes`, in order.
inline Bytes nodesBlob(const std::vector<MainlineDHT::Node>& nodes) {
    Bytes out;
    for (const auto& n : nodes) {
        out.insert(out.end(), n.id.begin(), n.id.end());
        const Bytes c = n.ep.compact();
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

inline Bytes tid4(std::uint32_t tid) {
    Bytes t;
    voveravu::appendBE(t, tid);
    return t;
}

inline Bytes response(std::uint32_t tid, BValue::Dict r, std::optional<Bytes> ip = std::nullopt) {
    BValue::Dict m;
    m["t"] = BValue::bytes(tid4(tid));
    m["y"] = BValue::bytes("r");
    m["r"] = BValue::dict(std::move(r));
    if (ip) m["ip"] = BValue::bytes(*ip);
    return voveravu::Bencode::encode(BValue::dict(std::move(m)));
}

inline Bytes errorReply(std::uint32_t tid) {
    BValue::Dict m;
    m["t"] = BValue::bytes(tid4(tid));
    m["y"] = BValue::bytes("e");
    m["e"] = BValue::list({BValue::integer(203), BValue::bytes("bad token")});
    return voveravu::Bencode::encode(BValue::dict(std::move(m)));
}

struct Answer {
    std::optional<Bytes> id = std::nullopt;
    std::vector<MainlineDHT::Node> nodes = {};
    std::optional<Bytes> token = std::nullopt;
    std::vector<Bytes> values = {};
};

inline BValue::Dict result(const Answer& a) {
    BValue::Dict r;
    if (a.id) r["id"] = BValue::bytes(*a.id);
    if (!a.nodes.empty()) {
        const bool v4 = a.nodes.front().ep.isV4();
        r[v4 ? "nodes" : "nodes6"] = BValue::bytes(nodesBlob(a.nodes));
    }
    if (a.token) r["token"] = BValue::bytes(*a.token);
    if (!a.values.empty()) {
        BValue::List l;
        for (const auto& v : a.values)
            l.push_back(BValue::bytes(v));
        r["values"] = BValue::list(std::move(l));
    }
    return r;
}

class Client {
public:
    double now = 0;
    std::vector<Sent> sent;
    std::vector<std::pair<Bytes, std::vector<Endpoint>>> peers;
    std::vector<std::pair<Endpoint, Endpoint>> seen;
    std::unique_ptr<MainlineDHT> dht;

    explicit Client(Endpoint::Family family = Endpoint::Family::v4, std::uint64_t seed = 1) : rng_(seed) {
        dht = std::make_unique<MainlineDHT>(
            family, [this] { return now; },
            [this](ByteView data, const Endpoint& to) {
                auto decoded = voveravu::Bencode::decode(data);
                EXPECT_TRUE(decoded) << "the client sent bytes it cannot read back";
                sent.push_back({voveravu::toBytes(data), to, decoded.value_or(BValue())});
            },
            [this](std::span<std::uint8_t> out) {
                for (auto& b : out)
                    b = static_cast<std::uint8_t>(rng_.next());
            });
        dht->announcePort = 7000;
        dht->onPeers = [this](const Bytes& hash, const std::vector<Endpoint>& found) {
            peers.emplace_back(hash, found);
        };
        dht->onSeen = [this](const Endpoint& s, const Endpoint& by) { seen.emplace_back(s, by); };
    }

    MainlineDHT* operator->() { return dht.get(); }

    // What was sent since the last call.
    std::vector<Sent> take() { return std::exchange(sent, {}); }

    bool deliver(const Bytes& datagram, const Endpoint& from) { return dht->handle(datagram, from); }
    bool answer(const Sent& q, const Answer& a, std::optional<Bytes> ip = std::nullopt) {
        return deliver(response(q.tid(), result(a), std::move(ip)), q.to);
    }

    // Fills the table with `nodes`, as a router's find_node answer would; the router is forgotten
    // again, so lookups start from the nodes alone.
    void learn(const std::vector<MainlineDHT::Node>& nodes, const Endpoint& router = at("45.9.9.9:6881")) {
        const std::vector<Endpoint> routers{router};
        dht->bootstrap(routers, {});
        for (const auto& q : take())
            if (q.to == router) answer(q, Answer{std::nullopt, nodes});
        dht->bootstrap({}, {});
    }

private:
    voveravu::SplitMix64 rng_;
};

// Nodes on distinct global addresses 45.1.x.y, the k-th at distance k from `target`.
inline std::vector<MainlineDHT::Node> nodesNear(const Bytes& target, int count, int first = 1) {
    std::vector<MainlineDHT::Node> out;
    for (int k = first; k < first + count; ++k)
        out.push_back({idAt(target, static_cast<std::uint16_t>(k)),
                       Endpoint::fromV4(0x2D010000u | static_cast<std::uint32_t>(k), 6881)});
    return out;
}

// The most packets sent to one address (any port) within any 10 s, to which address and from
// when; `log` holds the sending times, in order, and the destinations.
struct Peak {
    int packets = 0;
    Endpoint host;
    double from = 0;
};

inline Peak busiestTenSeconds(const std::vector<std::pair<double, Endpoint>>& log) {
    Peak peak;
    for (std::size_t i = 0; i < log.size(); ++i) {
        int within = 0;
        for (std::size_t j = i; j < log.size() && log[j].first < log[i].first + 10; ++j)
            within += log[j].second.site() == log[i].second.site();
        if (within > peak.packets) peak = {within, log[i].second.site(), log[i].first};
    }
    return peak;
}

inline std::vector<Sent> ofMethod(const std::vector<Sent>& sent, const std::string& method) {
    std::vector<Sent> out;
    for (const auto& s : sent)
        if (s.method() == method) out.push_back(s);
    return out;
}

} // namespace dht_test
