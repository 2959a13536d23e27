// The plain values through which an owner configures a mesh node and hears back from it: the
// settings (MeshConfig with its TopicRule), the cache of known nodes (NetCache), the events
// (MeshEvent) and the published snapshot (MeshSnapshot, MeshPeer, NetHealth, RelayStats). Values
// only; all may cross threads.
#pragma once

#include "VoverAvu/Addressing/Endpoint.hpp"
#include "VoverAvu/Archive/ArchivePolicy.hpp"
#include "VoverAvu/Discovery/MainlineDHT.hpp"
#include "VoverAvu/Mesh/MeshTuning.hpp"
#include "VoverAvu/Support/AtomicFile.hpp"
#include "VoverAvu/Support/Bytes.hpp"
#include "VoverAvu/Wire/Messages.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace voveravu {

struct TopicRule {
    static constexpr std::int64_t defaultMaxBody = 1024;

    std::uint8_t scope = GossipItem::Scope::everywhere | GossipItem::Scope::durable; // how far items spread
    std::int64_t maxBody = defaultMaxBody; // bytes of an item's body; a larger one is refused

    bool operator==(const TopicRule&) const = default;
};

struct NetCache {
    std::vector<Endpoint> dhtNodes;
    std::vector<Endpoint> anchors;

    bool operator==(const NetCache&) const = default;

    // {"dhtNodes": [...], "anchors": [...]} with endpoint texts.
    std::string toJSON() const;
    // Throws rovancore::JSONError (parse errors, a missing key, a value of the wrong kind) or the
    // endpoint's own error for a text that is not an address.
    static NetCache fromJSON(std::string_view text);
};

std::vector<std::string> defaultDHTRouters();

struct MeshConfig {
    std::string network;                      // the network's name: only nodes of the same name link
    std::uint16_t port = 0;                   // the UDP port to open (0: any free port)
    bool useDHT = true;                       // find peers through the public hash table
    bool useLAN = true;                       // find peers on the local network
    std::string localService = "_rovan._udp"; // the service name announced on the local network
    std::int64_t maxLinks = 40;               // links kept to peers (observers aside)
    std::vector<Endpoint> seeds;              // addresses greeted at the start
    std::vector<std::string> seedHosts;       // host names ("host:port") looked up and greeted at the start
    std::vector<std::string> routerHosts;     // more hash-table bootstrap routers ("host:port")
    // The public bootstrap routers of the hash table ("host:port"), tried before `routerHosts`.
    // A setting so that tests and private networks can leave them out.
    std::vector<std::string> dhtRouters = defaultDHTRouters();
    NetCache cache;                     // known nodes from the last run (the owner keeps onCache's)
    std::optional<bool> relays;         // offer relay seats (absent: a relay does, a peer unless metered)
    std::int64_t relayBudget = 32000;   // bytes per second carried for all seats together
    std::int64_t relayAllowance = 8000; // bytes per second carried for one seat
    std::int64_t maxRelayedLinks = 16;  // links through relays kept (near riders may go beyond)
    std::int64_t anchors = 2;           // relays a node behind a strict NAT keeps a seat at
    // The length of a channel's loop, for distances that wrap around (absent: they do not wrap).
    std::function<std::optional<float>(std::uint8_t)> loopLength = [](std::uint8_t) {
        return std::optional<float>{};
    };
    bool autoTick = true;          // tick on the node's queue (tests tick by hand)
    int powBits = 20;              // proof-of-work bits a key's nonce must meet
    std::int64_t maxObservers = 4; // observers linked at once (a relay takes four times as many)
    // How far an item of each topic spreads and how large its body may be.
    std::function<TopicRule(std::uint8_t)> topicRule = [](std::uint8_t) { return TopicRule{}; };
    std::optional<ArchivePolicy> archive; // the archive's policy (absent: no records are kept)
    bool archives = false;                // serve as an archive server under that policy
    std::optional<std::filesystem::path> archiveDirectory; // where the archive is stored (absent: in memory)
    FileLog archiveLog;                                    // the lines on its failed writes (empty: stderr)
    MeshTuning tuning;                                     // the node's timings and limits

    explicit MeshConfig(std::string network) : network(std::move(network)) {}
};

struct MeshEvent {
    struct Joined {
        Bytes key;
    };
    struct Left {
        Bytes key;
    };
    struct Item {
        Bytes from; // the writer
        GossipItem item;
        std::uint64_t time = 0;
        SharedBytes raw;
        Bytes via{}; // the linked node that passed it on
    };
    std::variant<Joined, Left, Item> value;
};

enum class NATKind : std::uint8_t { unknown, open, easy, strict };
std::string_view toRaw(NATKind kind);
std::optional<NATKind> natKindFromRaw(std::string_view raw);

struct NetHealth {
    enum class State : std::uint8_t { stopped, starting, offline, blocked, searching, connected };

    State state = State::stopped;
    NATKind nat = NATKind::unknown;
    bool ipv4 = false;
    bool ipv6 = false;
    bool gateway = false;
    std::int64_t directLinks = 0;
    std::int64_t relayedLinks = 0;
    std::int64_t anchors = 0;
    bool dht = false;
    bool relaying = false;
    bool noRelayFree = false;

    bool operator==(const NetHealth&) const = default;
};
std::string_view toRaw(NetHealth::State state);
std::optional<NetHealth::State> healthStateFromRaw(std::string_view raw);

struct RelayStats {
    std::int64_t seats = 0;
    std::int64_t taken = 0;
    std::int64_t refused = 0;
    std::int64_t dropped = 0;
    std::map<Bytes, std::int64_t> carriedBy;

    bool operator==(const RelayStats&) const = default;
};

// Counters of the node's defences, shown in the snapshot.
struct DefenceStats {
    std::int64_t cookiesSent = 0;
    std::int64_t greetingsAnswered = 0;
    std::int64_t greetingsRefused = 0;
    std::int64_t greetingsHeld = 0;
    std::int64_t itemsRefused = 0;
    std::int64_t writersMuted = 0;
    std::int64_t peersBanned = 0;

    bool operator==(const DefenceStats&) const = default;
};

// A row holds times, not ages, so that a row whose record did not change is kept as it is from one
// snapshot to the next; ages are counted to the snapshot's `at`.
struct MeshPeer {
    Bytes key;
    std::optional<NodeCard> card;
    std::optional<Bytes> presence;
    double presenceAt = 0; // when the presence came
    std::uint8_t channel = 0;
    float position = 0;
    bool linked = false;
    double linkedAt = 0;
    bool viaRelay = false;
    std::optional<Bytes> relay;
    bool onLAN = false;
    bool relays = false;
    std::optional<Endpoint> endpoint;
    std::optional<double> rtt;
    std::optional<double> clockOffset;
    double lastHeard = 0;
    std::string source;
    bool archives = false;
    std::vector<Bytes> reaches;

    // The node's marks for keeping the row: the stamp of the record's aside part it was written
    // from, and when `reaches` was sorted and the oldest time among those it shows.
    std::uint64_t writtenFrom = 0;
    double reachesAt = 0;
    double reachesOldest = 0;

    double presenceAge(double at) const {
        return presence ? at - presenceAt : std::numeric_limits<double>::infinity();
    }
    double linkedFor(double at) const { return linked ? at - linkedAt : 0; }
    double lastHeardAge(double at) const { return at - lastHeard; }
};

struct MeshSnapshot {
    double at = 0; // when it was taken, on the node's clock
    std::vector<MeshPeer> peers;
    std::vector<Endpoint> publicEndpoints;
    std::uint16_t localPort = 0;
    MainlineDHT::Stats dht;
    MainlineDHT::Stats dht6;
    bool dhtEnabled = false;
    std::int64_t probes = 0;
    std::int64_t linked = 0;
    std::int64_t bytesInPerSec = 0;
    std::int64_t bytesOutPerSec = 0;
    std::int64_t packetsInPerSec = 0;
    std::int64_t packetsOutPerSec = 0;
    std::int64_t relayedBytes = 0;
    std::int64_t itemsHeld = 0;
    std::int64_t itemBytesHeld = 0; // what the gossip store holds in memory, books and marks
    RelayStats relay;
    DefenceStats defence;
    double clockOffset = 0;
    bool running = false;
    std::string network;
    NetHealth health;
    ArchiveStatus archive;

    std::optional<Endpoint> publicEndpoint() const {
        if (publicEndpoints.empty()) return std::nullopt;
        return publicEndpoints.front();
    }
};

} // namespace voveravu
