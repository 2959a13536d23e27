// The mesh node's own handlers under a linked attacker. Two nodes on the simulated network with
// seeded keys and random sources: the attacker links to the target (a peer, observer, relay or
// archive server, chosen by the first byte), then the input scripts what the attacker sends:
// authenticated link frames of every kind, hellos and welcomes (made up, or its own with bytes
// changed), signed items, archive offers and records, unauthenticated datagrams, and the passing of
// time. Whatever comes, the target must neither crash nor grow its tables past their bounds.
#include "VoverAvu/Mesh/MeshNodeTestAccess.hpp"
#include "VoverAvu/Support/WorkQueue.hpp"
#include "VoverAvu/Transport/MemoryNetwork.hpp"
#include "VoverAvu/Wire/ArchiveMessages.hpp"

#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

using namespace voveravu;

namespace {

// Topic the archive policy is built for. The records of op 6 carry it so that they fall under that
// policy; gossip items pick their topic freely.
constexpr std::uint8_t keptTopic = 9;

// The callback answers with the body's first byte, so bodies that begin alike get the same answer
// and at most 256 answers exist. An empty body gets none, which also keeps body[0] within bounds.
ArchivePolicy policy() {
    return ArchivePolicy({keptTopic}, [](std::uint8_t, ByteView body, ByteView) -> std::optional<Bytes> {
        if (body.empty()) return std::nullopt;
        return Bytes{body[0]};
    });
}

struct Node {
    std::shared_ptr<MemoryTransport> transport;
    std::shared_ptr<ManualQueue> queue;
    std::shared_ptr<MeshNode> node;
    Bytes key;
};

// Both nodes, their transports and the network run on the one simulated clock. The clock callbacks
// capture this, so a World must stay where it was built while its nodes live.
struct World {
    double time = 1000;
    std::shared_ptr<MemorySwitch> net = MemorySwitch::make(0.01, 0, 0, 7);
    std::vector<Node> nodes;

    // add() returns a reference into the vector. Room for two keeps the first reference valid when
    // the second node is added; a third node would need a larger reserve.
    World() { nodes.reserve(2); }

    Node& add(NodeRole role, bool archiveServer, bool ledgerClient, std::uint64_t seed) {
        Node n;
        n.transport = net->makeTransport(MemorySwitch::NAT::open, false, false);
        n.transport->now = [this] { return time; };
        n.queue = std::make_shared<ManualQueue>();
        MeshConfig config("fuzz");
        // With automatic ticks off, time moves only through step(), and with DHT and LAN off the
        // traffic stays on the simulated network. An input therefore replays the same way.
        config.autoTick = false;
        config.useDHT = false;
        config.useLAN = false;
        config.powBits = 0;
        config.dhtRouters.clear();
        if (archiveServer || ledgerClient) config.archive = policy();
        config.archives = archiveServer;
        // The signing key's seed is the first draw from this generator, which then moves into the
        // node. Key and later random choices thus follow from the one seed number.
        auto random = MeshNodeTestAccess::seededRandom(seed);
        Key32 seedBytes{};
        random(seedBytes);
        Identity id(*SigningKey::fromSeed(seedBytes), 0);
        // Copied now because id is moved into the node below; the lookups by public key need it
        // later.
        n.key = Bytes(id.publicKey().begin(), id.publicKey().end());
        NodeCard card{role, "fuzz", "fuzz", id.nonce, toBytes("profile")};
        n.node = MeshNode::make(
            std::move(id), card, config, n.transport, n.queue, [this] { return time; },
            [this] { return 1'700'000'000 + time; }, std::move(random));
        n.node->start();
        n.queue->drain();
        nodes.push_back(std::move(n));
        return nodes.back();
    }

    // The clock moves first so that delivery sees packets that have just fallen due. Each node
    // then works off what arrived before it ticks.
    void step() {
        time += MeshNode::tickInterval;
        net->deliver(time);
        for (auto& n : nodes) {
            n.queue->drain();
            n.node->tick();
        }
    }

    // Stopping happens in the destructor's body, while the clock and network that the callbacks
    // use still exist.
    ~World() {
        for (auto& n : nodes)
            n.node->stop();
    }
};

// Reads the input front to back; past the end every read gives zeros.
struct Script {
    ByteView in;
    std::size_t at = 0;

    bool done() const { return at >= in.size(); }
    std::uint8_t byte() { return at < in.size() ? in[at++] : 0; }
    Bytes bytes(std::size_t n) {
        // Asking for too much gives what is left: with 10 bytes and at = 8, bytes(5) returns 2 and
        // leaves at = 10. The next call returns an empty result.
        n = std::min(n, in.size() - std::min(at, in.size()));
        Bytes out(in.begin() + static_cast<std::ptrdiff_t>(at),
                  in.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
        return out;
    }
    std::uint64_t number() {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v = (v << 8) | byte();
        return v;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Script script{ByteView(data, size)};
    // Value 3 is a peer that also serves the archive, so the role below falls through to peer for
    // both 0 and 3.
    const std::uint8_t role = script.byte() % 4;
    World world;
    const NodeRole targetRole = role == 1 ? NodeRole::observer : role == 2 ? NodeRole::relay : NodeRole::peer;
    Node& target = world.add(targetRole, role == 3, false, 1);
    Node& attacker = world.add(NodeRole::peer, false, true, 2);
    MeshNodeTestAccess in(target.node);
    MeshNodeTestAccess out(attacker.node);
    const Endpoint from = attacker.transport->endpoint();
    const Endpoint to = target.transport->endpoint();
    attacker.node->connect({to});
    // The greeting takes several steps, so the loop runs until the target itself records the link,
    // for at most 40. The script runs even if no link came about.
    for (int i = 0; i < 40 && !(in.peer(attacker.key) && in.peer(attacker.key)->linked); ++i)
        world.step();

    // Packets go straight to the target's receive, on its own queue and under the linked node's
    // endpoint, without the simulated network's delay.
    const auto deliver = [&](ByteView packet) { target.queue->sync([&] { in.receive(packet, from); }); };
    // Sealing uses the sender's link state and so runs on the sender's queue; delivery follows
    // once that call is over. If no frame could be sealed, the op sends nothing.
    const auto sendFrame = [&](Wire::LinkKind kind, ByteView payload) {
        std::optional<Bytes> frame;
        attacker.queue->sync([&] { frame = out.sealFor(kind, payload, target.key); });
        if (frame) deliver(*frame);
    };
    const auto sign = [&](const GossipItem& item, std::uint64_t time) {
        std::optional<Bytes> packet;
        attacker.queue->sync([&] { packet = MeshNode::sign(item, attacker.node->identity(), time); });
        return packet;
    };

    // At most 64 ops bound the run. An op that starts on the last bytes still completes, with
    // zeros for what is missing.
    for (int ops = 0; !script.done() && ops < 64; ++ops) {
        const std::uint8_t op = script.byte() % 9;
        const std::size_t length = script.byte();
        switch (op) {
        case 0: { // an authenticated link frame of any kind
            // Kinds run from 1 to 25: byte 24 gives 25 and byte 25 gives 1. Kind 0 is never sent.
            const auto kind = static_cast<Wire::LinkKind>(script.byte() % 25 + 1);
            sendFrame(kind, script.bytes(length));
            break;
        }
        // The signature is genuine, so it is the made-up body that gets tested.
        case 1: // a made-up hello or welcome, signed by the attacker
        case 2: {
            const Bytes body = script.bytes(length);
            const auto kind = op == 1 ? Wire::SignedKind::hello : Wire::SignedKind::welcome;
            if (auto packet = Wire::seal(kind, body, attacker.node->identity(), attacker.node->wallMs()))
                deliver(*packet);
            break;
        }
        case 3: { // the attacker's own greeting with some bytes changed
            const bool welcome = script.byte() & 1;
            const std::size_t offset = script.byte();
            const Bytes patch = script.bytes(length % 16);
            Bytes body;
            attacker.queue->sync([&] {
                // A fixed exchange key keeps the greeting the same from one replay to the next.
                const LinkExchange exchange{*ExchangeKey::fromRaw(Bytes(32, 5))};
                if (auto hello = out.makeHello(false, std::nullopt, exchange, true))
                    if (auto s = Wire::peek(*hello)) body = s->payload;
            });
            // The index wraps round the body: offset 250 in a body of 100 bytes starts at 50. The
            // test for an empty body prevents a remainder by zero.
            for (std::size_t i = 0; i < patch.size() && !body.empty(); ++i)
                body[(offset + i) % body.size()] = patch[i];
            const auto kind = welcome ? Wire::SignedKind::welcome : Wire::SignedKind::hello;
            // Sealing comes after the patch, so the signature covers the changed bytes. A body
            // made as a hello may also go out as a welcome.
            if (auto packet = Wire::seal(kind, body, attacker.node->identity(), attacker.node->wallMs()))
                deliver(*packet);
            break;
        }
        case 4: { // a signed item by the attacker, as gossip
            GossipItem item;
            item.topic = script.byte();
            // No recipient is set on the item, so the flag that announces one is cleared.
            item.scope = script.byte() & ~GossipItem::Scope::recipientFlag;
            item.channel = script.byte();
            const std::uint8_t hops = script.byte();
            item.body = script.bytes(length);
            const std::uint64_t skew = script.byte();
            // The item is dated from 128 seconds back (byte 0) to 127 seconds ahead (byte 255) of
            // the sender's wall clock.
            if (auto packet = sign(item, attacker.node->wallMs() + skew * 1000 - 128'000)) {
                // The hop count stands before the signed packet, so any value can be sent without
                // spoiling the signature.
                Bytes payload{hops};
                payload.insert(payload.end(), packet->begin(), packet->end());
                sendFrame(Wire::LinkKind::gossip, payload);
            }
            break;
        }
        case 5: { // an archive offer
            std::vector<ArchiveEntry> entries;
            // Up to 47 entries. Slot halves and version take one byte each, which makes repeated
            // slots and competing versions likely.
            for (std::size_t i = 0; i < length % 48; ++i) {
                ArchiveEntry e;
                e.slot.hi = script.byte();
                e.slot.lo = script.byte();
                e.version = script.byte();
                entries.push_back(e);
            }
            sendFrame(Wire::LinkKind::ledgerOffer, ArchiveWire::offer(entries));
            break;
        }
        case 6: { // archive records of the kept topic
            std::vector<SharedBytes> records;
            for (std::size_t i = 0; i < length % 8; ++i) {
                // Bodies have 0 to 63 bytes; an empty one reaches the case where the policy's
                // callback gives no answer.
                GossipItem item{keptTopic, GossipItem::Scope::durable, 0, std::nullopt,
                                script.bytes(script.byte() % 64)};
                if (auto packet = sign(item, attacker.node->wallMs() - script.byte() * 1000))
                    records.push_back(share(std::move(*packet)));
            }
            sendFrame(Wire::LinkKind::ledgerRecords, ArchiveWire::records(records).data);
            break;
        }
        case 7: // time passes
            for (std::size_t i = 0; i < length % 64; ++i)
                world.step();
            break;
        default: // an unauthenticated datagram
            deliver(script.bytes(length));
            break;
        }
        // One step after each op lets queued work and replies run before the next op arrives.
        world.step();
    }
    // Bounds the attacker cannot push past, however it behaves.
    target.queue->sync([&] {
        // The tables are read on the target's queue, once after the whole script rather than after
        // each op.
        if (in.peers().size() > 4096 + 64) std::abort();
        if (in.probes().size() > 2000) std::abort();
        if (in.provisional().size() > 4096) std::abort();
    });
    return 0;
}
