// A small client of the public BitTorrent Mainline DHT (BEP 5, 32, 42, 43), used only for rendezvous:
// nodes of one game network look up and announce themselves on shared info-hashes. One instance
// serves one address family. It owns no socket, timer or thread: the owner hands it received
// datagrams, ticks it, and gives it a send function and a clock. Not thread-safe; every call and
// every callback happens on the owner's queue.
#pragma once

#include "VoverAvu/Addressing/Endpoint.hpp"
#include "VoverAvu/Discovery/Bencode.hpp"
#include "VoverAvu/Support/Bytes.hpp"
#include "VoverAvu/Support/RateLimit.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace voveravu {

namespace KRPC {
struct Message;
}

class MainlineDHT {
public:
    struct Node {
        Bytes id; // 20 bytes; empty while not yet learned (routers, cached endpoints)
        Endpoint ep;

        bool operator==(const Node&) const = default;
    };

    struct Stats {
        std::int64_t nodes = 0;       // table entries with a known identifier, as of the last tick
        std::int64_t queriesSent = 0; // of every kind
        std::int64_t responses = 0;   // matched to a pending query
        std::int64_t lookupsDone = 0; // ended by any rule
        std::int64_t peersFound = 0;  // new peer endpoints reported through onPeers
        std::int64_t announces = 0;   // answers to announce_peer
        bool bootstrapped = false;    // a matched answer carried a 20-byte identifier; never cleared

        bool operator==(const Stats&) const = default;
    };

    struct RouterHost {
        std::string_view host;
        std::uint16_t port;
    };

    // The public bootstrap routers. Names are resolved by the owner, never here.
    static constexpr std::array<RouterHost, 4> routers{{
        {"router.bittorrent.com", 6881},
        {"router.utorrent.com", 6881},
        {"dht.transmissionbt.com", 6881},
        {"dht.libtorrent.org", 25401},
    }};

    static constexpr std::size_t idSize = 20;
    static constexpr double queryTimeout = 2.5;    // seconds an unanswered query stays pending
    static constexpr double staleAfter = 900;      // a silent node older than this leaves at a time-out
    static constexpr double learnedAge = 300;      // back-dating of nodes learned from answers
    static constexpr double cachedAge = 600;       // back-dating of endpoints from the saved cache
    static constexpr double refreshInterval = 600; // between table refreshes
    static constexpr std::size_t learnLimit = 800; // learned nodes enter only below this
    static constexpr std::size_t trimAbove = 600;  // a tick finding more entries cuts the table...
    static constexpr std::size_t trimTo = 400;     // ...to this many, the most recently seen
    static constexpr std::size_t bootstrapCached = 16;
    static constexpr std::size_t refreshFanout = 4;
    static constexpr std::size_t startCandidates = 25;
    static constexpr std::size_t routersBelow = 8; // routers join a lookup with fewer candidates than this
    static constexpr std::size_t maxCandidates = 64;
    static constexpr std::size_t askAmong = 16; // a lookup asks only its closest candidates
    static constexpr int maxInFlight = 4;
    static constexpr std::size_t convergeAmong = 8;
    static constexpr double convergeAfter = 1;
    static constexpr double lookupLimit = 25;
    static constexpr std::size_t announceFanout = 8;
    static constexpr std::size_t cacheLimit = 64;
    // All answers (pongs and error answers) together.
    static constexpr double answerRate = 20;
    static constexpr double answerBurst = 40;
    // Packets to one address (any port), queries and answers alike. Public nodes ban an address
    // sending them 50 packets or more within 10 seconds; this bucket lets at most
    // hostBurst + 10 * hostRate = 40 through in any 10 s. A query it holds back waits its turn.
    static constexpr double hostRate = 2;
    static constexpr double hostBurst = 20;
    // Our own queries leave this much of each address's budget to our answers, so that a node
    // asking us while we are busy asking it still hears back at once.
    static constexpr double answerReserve = 5;
    static constexpr std::int64_t hostsTracked = 4096;
    // Held-back announces and find_node queries wait in an outbox of this size, at most this long
    // (announce tokens stay valid for minutes). Each lookup's closest announcement goes first.
    static constexpr std::size_t outboxLimit = 512;
    static constexpr double outboxWait = 60;

    using Clock = std::function<double()>;
    using Send = std::function<void(ByteView data, const Endpoint& to)>;
    // Fills the span with random bytes; node identifiers and transaction identifiers come from it.
    using Random = std::function<void(std::span<std::uint8_t>)>;

    // `random` defaults to the system's secure generator; tests pass their own.
    MainlineDHT(Endpoint::Family family, Clock clock, Send send, Random random = {});
    MainlineDHT(const MainlineDHT&) = delete;
    MainlineDHT& operator=(const MainlineDHT&) = delete;
    ~MainlineDHT();

    // Set by the owner after creation. Callbacks, like `send`, run synchronously inside the calls
    // below and must not call back into this instance.
    std::uint16_t announcePort = 0;
    std::function<void(const Bytes& infoHash, const std::vector<Endpoint>& peers)> onPeers;
    // Our own endpoint as a responder reports it, and that responder.
    std::function<void(const Endpoint& seen, const Endpoint& reporter)> onSeen;
    // Whether an endpoint is our own (the owner knows its local and public addresses). Our own
    // endpoints, and nodes carrying our identifier, are never entered, asked or saved.
    std::function<bool(const Endpoint&)> isSelf;

    Endpoint::Family family() const { return family_; }
    const Bytes& nodeID() const { return nodeID_; }
    const Stats& stats() const { return stats_; }
    // Queries the per-address pacing held back to send later, each counted once.
    std::int64_t queriesDeferred() const { return queriesDeferred_; }
    // Held-back queries given up: the outbox was full, or they waited longer than outboxWait.
    std::int64_t queriesDropped() const { return queriesDropped_; }
    // Answers not sent: larger than the query, or beyond the pacing or the answer budget.
    std::int64_t answersHeld() const { return answersHeld_; }
    std::size_t tableSize() const { return table_.size(); }

    // Both lists may hold either family; each instance keeps its own. May be called again.
    void bootstrap(std::span<const Endpoint> routerEndpoints, std::span<const Endpoint> cached);
    // Ignored unless the info-hash is 20 bytes and not already being looked up.
    void lookup(ByteView infoHash, bool announce);
    bool isLookingUp(ByteView infoHash) const;
    void tick();
    // True when the datagram was hash-table traffic for this instance (consumed, even if ignored).
    bool handle(ByteView data, const Endpoint& from);
    // Up to 64 endpoints worth saving for the next start, the most recently heard first.
    std::vector<Endpoint> cacheableNodes() const;

    static bool isDHT(ByteView data) { return !data.empty() && data[0] == 'd'; }
    // Whether identifier a is closer to the target than b by the XOR metric; empty ones sort last.
    static bool closer(ByteView a, ByteView b, ByteView target);
    static std::vector<Node> parseNodes(std::optional<ByteView> data, Endpoint::Family family);

private:
    struct Query {
        enum class Kind { findNode, getPeers, announce };
        Kind kind;
        std::optional<Bytes> target;
        Endpoint ep;
        double sentAt;
        std::uint64_t lookupSerial; // the lookup that asked, so a restarted one is not charged for it
    };

    // Byte order through string_view: g++ 12 misreads vector's own <=> as an over-long memcmp.
    struct BytesOrder {
        bool operator()(const Bytes& a, const Bytes& b) const { return asText(a) < asText(b); }
    };

    struct NodeOrder {
        bool operator()(const Node& a, const Node& b) const {
            if (a.ep != b.ep) return a.ep < b.ep;
            return asText(a.id) < asText(b.id);
        }
    };

    struct Lookup {
        Bytes target;
        bool announce = false;
        std::vector<Node> candidates; // closest first
        std::unordered_set<Endpoint> queried;
        std::map<Node, Bytes, NodeOrder> tokens;
        int inFlight = 0;
        double startedAt = 0;
        std::unordered_set<Endpoint> peers;
        std::uint64_t serial = 0;
        std::unordered_set<Endpoint> held; // candidates the pacing held back, not yet asked
    };

    // A query the pacing held back, sent from the outbox when it allows.
    struct Held {
        std::string_view method; // one of KRPC's method constants
        BValue::Dict arguments;
        Endpoint to;
        Query::Kind kind;
        std::optional<Bytes> target;
        double since;
    };
    // Outbox order: rank (a lookup's closest announcement first), then arrival.
    using OutboxKey = std::pair<std::size_t, std::uint64_t>;

    struct Entry {
        Node node;
        double seen;
    };

    // Sends now, or, when the pacing holds it back, keeps it in the outbox for later. Held queries
    // of a lower rank go first.
    void query(std::string_view method, BValue::Dict arguments, const Endpoint& to, Query::Kind kind,
               std::optional<Bytes> target, double now, std::size_t rank = 0);
    // Sends now if the pacing allows; gives whether the query left.
    bool send(std::string_view method, BValue::Dict& arguments, const Endpoint& to, Query::Kind kind,
              std::optional<Bytes> target, double now, std::uint64_t lookupSerial = 0);
    void flushOutbox(double now);
    // Asks more candidates at once, unless lookups are queueing for the pacing: then the next tick
    // serves them all in turn.
    void pump(const Bytes& infoHash, double now);
    // Sends get_peers to at most `most` of the closest candidates not yet asked, as far as the
    // pacing allows; gives how many went.
    int ask(Lookup& l, double now, int most);
    // Whether the lookup has a candidate among its closest that it would ask if the pacing let it.
    static bool waiting(const Lookup& l);
    // Lookups with candidates still to ask take turns, one query each a round: those that have
    // asked fewest first, then the oldest.
    void retryHeld(double now);
    void finish(const Bytes& infoHash, double now);
    // The lookup a getPeers query was sent for, if that very lookup still runs.
    Lookup* lookupOf(const Query& q);
    // A getPeers query ended without an answer: its lookup may ask the next candidate.
    void release(const Query& q, double now);
    void handleQuery(const KRPC::Message& m, std::size_t receivedSize, const Endpoint& from, double now);
    void handleResponse(const KRPC::Message& m, const Endpoint& from, double now);
    void handleError(const KRPC::Message& m, const Endpoint& from, double now);
    // The known nodes closest to the target, ourselves left out; with onePerHost, the closest
    // node of each address only.
    std::vector<Node> closestKnown(ByteView target, std::size_t count, bool onePerHost) const;
    bool isOwn(const Node& node) const;
    bool isOwn(const Endpoint& ep) const { return isSelf && isSelf(ep); }
    static void sortByCloseness(std::vector<Node>& nodes, ByteView target);
    // The address alone: public nodes count packets per address, whatever the port, and a lookup
    // gives each address one place.
    static Endpoint hostOf(const Endpoint& ep);
    // Whether one more packet to the address fits its pacing with `keep` tokens left over.
    bool fits(const Endpoint& host, double now, double keep) const;
    std::uint32_t newTransactionID();
    Bytes randomID();

    Endpoint::Family family_;
    Bytes nodeID_;
    Stats stats_;
    Send send_;
    Clock clock_;
    Random random_;
    std::map<std::uint32_t, Query> pending_;
    std::map<Endpoint, Entry> table_;
    std::vector<Endpoint> routerEndpoints_;
    std::map<Bytes, Lookup, BytesOrder> lookups_;
    double lastRefresh_ = -1e9;
    TokenBucket answerBudget_;
    RateTable<Endpoint> hostPacing_;
    std::map<OutboxKey, Held> outbox_;
    std::uint64_t outboxArrivals_ = 0;
    bool queueing_ = false; // lookups were left waiting for the pacing at the last tick
    std::int64_t queriesDeferred_ = 0;
    std::int64_t queriesDropped_ = 0;
    std::int64_t answersHeld_ = 0;
    std::uint64_t nextSerial_ = 1;
};

} // namespace voveravu
