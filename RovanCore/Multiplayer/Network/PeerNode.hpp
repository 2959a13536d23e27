// The game's node on the mesh. A PeerNode owns one MeshNode and speaks the game's vocabulary over
// it: it turns the game's settings into the mesh's, gives the mesh a node card made from the game's
// PeerCard, keeps the local rider's live state in the mesh's presence, publishes the game's
// messages and ledger records, and hands up as NetEvents the incoming messages that pass its
// checks.
//
// Held by shared_ptr (make()). The mesh's callbacks hold only the node's intake (the event handler
// and what judging an event needs), weakly, so the node itself always goes with its owner. Set
// onEvent and the cache callback before start(): onEvent runs synchronously on the mesh node's
// queue, so the owner moves its work elsewhere. Only `channel` and the card cache are locked;
// everything else of the node is set at construction. Dropping the node stops a mesh node that
// still runs; an owner that drops it on the mesh's own queue, where nothing can wait, leaves that
// to the mesh's last owner.
#pragma once

#include "RovanCore/Multiplayer/Network/NetEvent.hpp"
#include "RovanCore/Multiplayer/Network/NetSnapshot.hpp"
#include "RovanCore/Support/LockedBox.hpp"
#include "RovanWire/GameTopic.hpp"
#include "RovanWire/PeerCard.hpp"
#include "RovanWire/RiderState.hpp"
#include "RovanWire/VoverAvuwork.hpp"
#include "VoverAvu/Mesh/MeshNode.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace rovanwire {
struct HideList;
}

namespace rovancore {

struct RiddenMsg;
struct TallyMsg;

class PeerNode {
    // What the mesh's callbacks reach (PeerNodeEvents.cpp): held apart from the node so that a
    // callback in flight never holds the node itself.
    struct Intake {
        std::function<void(const NetEvent&)> onEvent;
        std::function<double()> wall;
        int powBits = 0;

        void handle(const voveravu::MeshEvent& event);
        void handleArchive(const voveravu::ArchiveEvent& event);
        void deliver(NetEvent event);
    };
    const std::shared_ptr<Intake> intake_;

public:
    // The game's settings of a node; `mesh()` gives the mesh's.
    struct Config {
        std::string network{rovanwire::VoverAvuwork::main};
        std::uint16_t port = 0; // 0: the system chooses
        bool useDHT = true;
        bool useLAN = true;
        std::int64_t maxConnections = 40;
        std::vector<voveravu::Endpoint> seeds{};
        std::vector<std::string> seedHosts{rovanwire::VoverAvuwork::seedHosts.begin(),
                                           rovanwire::VoverAvuwork::seedHosts.end()};
        std::vector<std::string> routerHosts{};
        voveravu::NetCache cache{};
        std::optional<bool> relays{}; // absent: the mesh decides from its reachability
        std::int64_t relayBudget = 32000;
        std::int64_t relayAllowance = 8000;
        // Metres of the lap of a map index; may be called from any thread.
        std::function<std::optional<float>(std::uint8_t)> lapLength = [](std::uint8_t) {
            return std::optional<float>{};
        };
        bool autoTick = true;
        int powBits = 20;
        std::optional<voveravu::ArchivePolicy> archive{}; // present: the node keeps ledger records
        bool archives = false;                            // serves as an archive (needs a policy)
        std::optional<std::filesystem::path> archiveDirectory{};
        voveravu::FileLog archiveLog{}; // the lines on the archive's failed writes (empty: stderr)
        // The memory a server's gossip store may hold (0: the mesh's own bound).
        std::int64_t gossipHeld = 0;

        voveravu::MeshConfig mesh() const;
    };

    using Clock = std::function<double()>;

    // Makes the mesh node (not started); its error (NetError when the port cannot be bound)
    // reaches the caller unchanged. Without a transport the mesh opens a UDP socket on
    // `config.port`; without a queue it makes its own. `clock` is monotonic seconds (default: the
    // system's uptime), `wall` seconds since 1970 (default: the system clock).
    static std::shared_ptr<PeerNode> make(voveravu::Identity identity, const rovanwire::PeerCard& card,
                                          Config config,
                                          std::shared_ptr<voveravu::PacketTransport> transport = nullptr,
                                          std::shared_ptr<voveravu::WorkQueue> queue = nullptr,
                                          Clock clock = nullptr, Clock wall = nullptr);
    ~PeerNode();
    PeerNode(const PeerNode&) = delete;
    PeerNode& operator=(const PeerNode&) = delete;

    // The mesh's node card for a game card: the role by position (rider: peer, observer: observer,
    // node: relay), the card's network, app and pow, and its sorted JSON as the profile.
    static voveravu::NodeCard nodeCard(const rovanwire::PeerCard& card);

    // Life: start, connect, setRelayBudget, updateCard and setLocal return at once.
    void start();
    void stop(); // waits for the node's queue; never from that queue
    void tick(); // for nodes made without autoTick, where the node's work runs
    void connect(std::vector<voveravu::Endpoint> endpoints);
    void setRelayBudget(std::int64_t bytesPerSecond); // negative acts as 0
    void updateCard(const rovanwire::PeerCard& card);
    // The local rider's live state as the mesh's presence; none clears it.
    void setLocal(const std::optional<rovanwire::RiderState>& state);

    std::uint16_t port() const { return mesh_->port(); }
    const std::shared_ptr<voveravu::WorkQueue>& queue() const { return mesh_->queue(); }
    // The mesh's cache callback, called on its queue with the nodes worth remembering.
    std::function<void(const voveravu::NetCache&)> onCache() const { return mesh_->onCache; }
    void setOnCache(std::function<void(const voveravu::NetCache&)> callback) {
        mesh_->onCache = std::move(callback);
    }
    bool keepsLedger() const { return config_.archive.has_value(); }
    const voveravu::Identity& identity() const { return identity_; }
    const Config& config() const { return config_; }
    const std::shared_ptr<voveravu::MeshNode>& mesh() const { return mesh_; }

    // Publishing; any thread. Sending returns once the work is queued.
    void publish(const rovanwire::CrossingMsg& msg);
    // Thumbs to one rider: `to` is the recipient's 32-byte key, the only node that hears it.
    void sendThumbs(const voveravu::Bytes& to, std::uint64_t race);
    void report(const rovanwire::ReportMsg& msg);
    void publish(const rovanwire::HideList& list);
    void publish(const rovanwire::StartMsg& msg);
    // An archived record passed on as this node's gossip when the policy keeps it (and returned),
    // else gossip, returning none.
    std::optional<voveravu::Bytes> publish(const rovanwire::ResultMsg& msg);
    // `best` marks the lap best; a best lap the policy keeps goes out as a record (3 hops) and is
    // returned, anything else as gossip, returning none.
    std::optional<voveravu::Bytes> publish(rovanwire::LapMsg msg, bool best);
    // The signed rating record, archived when the policy keeps it, else signed here; passed on with
    // 3 hops either way. None only when signing fails, and then nothing is sent.
    std::optional<voveravu::Bytes> publish(const RatingMsg& msg);
    // Archived records only: the signed record, or none when the policy does not keep it. A ridden
    // summary without a key (RiddenMsg::key) is refused.
    std::optional<voveravu::Bytes> record(RiddenMsg msg);
    std::optional<voveravu::Bytes> record(const TallyMsg& msg);
    std::optional<voveravu::Bytes> record(const voveravu::GossipItem& item);
    // Signed items without a node (nothing is sent); `at` is seconds since 1970.
    static std::optional<voveravu::Bytes> signedItem(const rovanwire::LapMsg& lap, std::uint8_t map,
                                                     const voveravu::Identity& identity, double at);
    static std::optional<voveravu::Bytes> signedItem(const RatingMsg& rating,
                                                     const voveravu::Identity& identity, double at);
    // Passes a signed record on unchanged.
    void reshare(voveravu::Bytes record, std::optional<voveravu::Bytes> to, std::uint8_t hops);
    // Asks linked archive servers for the records of these 16-byte slots; they come back as
    // `archived` events.
    void fetch(const std::vector<voveravu::Bytes>& slots);
    voveravu::ArchiveStatus archiveStatus() const { return mesh_->archiveStatus(); }
    // The archive's holdings, called back on the node's queue (nothing when the archive is not
    // running): the raw bytes of every record, or every entry with its slot and version.
    void archivedRecords(std::function<void(std::vector<voveravu::Bytes>)> done) {
        mesh_->archivedRecords(std::move(done));
    }
    void archivedEntries(std::function<void(std::vector<voveravu::ArchiveStore::Entry>)> done) {
        mesh_->archivedEntries(std::move(done));
    }
    // Hands a signed record of this node's own to the archive; true when it took it.
    bool keep(voveravu::ByteView raw) { return mesh_->keep(raw); }

    // Snapshot; any thread.
    // The mesh's latest snapshot with the peers' game cards and rider states decoded; peers
    // without a readable, plausible card are left out.
    NetSnapshot snapshot() const;
    // The same made from a given snapshot of this node's mesh: the hash-table figures of both
    // address families summed (queries and responses the IPv4 table's alone).
    NetSnapshot snapshot(const voveravu::MeshSnapshot& mesh) const;
    // A peer's game card from its signed node card: the profile decoded (through the cache) and
    // found plausible, with the node card's role, network and pow.
    std::optional<rovanwire::PeerCard> card(const voveravu::NodeCard& node) const;
    // Decoded cards held (at most maxCards before the cache starts afresh).
    std::size_t cachedCards() const;
    static constexpr std::size_t maxCards = 4000;

    // The owner's event handler; set before start().
    std::function<void(const NetEvent&)>& onEvent;
    // The map index the local rider is on, 0 for none; bots set it directly.
    LockedBox<std::uint8_t> channel{0};

    struct PassKey {
    private:
        friend class PeerNode;
        PassKey() = default;
    };
    PeerNode(PassKey, voveravu::Identity identity, Config config, Clock wall);

private:
    voveravu::GossipItem item(rovanwire::GameTopic topic, voveravu::Bytes body);
    void gossip(rovanwire::GameTopic topic, voveravu::Bytes body,
                std::optional<voveravu::Bytes> to = std::nullopt);
    // Signing time of a date in seconds since 1970: whole milliseconds, 0 for a date at or before.
    static std::uint64_t milliseconds(double seconds);

    const voveravu::Identity identity_;
    const Config config_;
    std::shared_ptr<voveravu::MeshNode> mesh_;
    // Decoded, plausible cards by their exact profile bytes. The signed node card's role, network
    // and pow are applied on every look-up, never cached: a copied profile must not lend its
    // owner's role.
    mutable LockedBox<std::unordered_map<voveravu::Bytes, rovanwire::PeerCard, voveravu::BytesHash>> cards_;
};

} // namespace rovancore
