// One always-on node of the mesh: one identity, one datagram transport, one work queue on which all
// of its state lives, and a 50 ms tick that drives every periodic duty. Owners hold it by
// shared_ptr, set the callbacks before start(), and stop() it (never from its own queue) before
// dropping it. snapshot() may be called from any thread; everything else runs on the queue.
// The node keeps the duties and their order; its defences are a Guard (Guard.hpp) and its relay
// seats and leases a Relays (Relays.hpp), each owning its tables; its timings and limits are
// MeshConfig::tuning (MeshTuning.hpp). The node's own operations are grouped by concern in
// MeshNode*.cpp files; tests reach them through MeshNodeTestAccess only.
#pragma once

#include "VoverAvu/Addressing/Endpoint.hpp"
#include "VoverAvu/Crypto/Identity.hpp"
#include "VoverAvu/Crypto/LinkSecret.hpp"
#include "VoverAvu/Gossip/GossipStore.hpp"
#include "VoverAvu/Mesh/CatchUp.hpp"
#include "VoverAvu/Mesh/Guard.hpp"
#include "VoverAvu/Mesh/MeshTuning.hpp"
#include "VoverAvu/Mesh/MeshTypes.hpp"
#include "VoverAvu/Mesh/PeerRecord.hpp"
#include "VoverAvu/Mesh/Relays.hpp"
#include "VoverAvu/Mesh/Unmended.hpp"
#include "VoverAvu/Support/Bytes.hpp"
#include "VoverAvu/Support/MedianSet.hpp"
#include "VoverAvu/Support/WorkQueue.hpp"
#include "VoverAvu/Transport/PacketTransport.hpp"
#include "VoverAvu/Wire/Envelope.hpp"
#include "VoverAvu/Wire/Messages.hpp"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace voveravu {

// What the owner hears of the archive (filled in by the archive on the node).
struct ArchiveEvent {
    struct Archived {
        SharedBytes raw;
        GossipItem item;
        Bytes writer;
        std::uint64_t time = 0;
    };
    struct Delivered {
        std::vector<Bytes> ids;
        Bytes by;
    };
    std::variant<Archived, Delivered> value;
};

// The node's archive runner as the greetings see it: whether it serves and whether it keeps
// records under a policy.
struct ArchiveRole {
    bool server = false;
    bool hasPolicy = false;
};

class ArchiveRun;
class LocalDiscovery;
class MainlineDHT;

class MeshNode : public std::enable_shared_from_this<MeshNode> {
public:
    static constexpr double tickInterval = 0.05;

    using Clock = std::function<double()>;
    // Fills the span with random bytes. Everything random in the node draws from it: its exchange
    // keys, link ids, cookie keys, path challenges, shuffles and waits (and its hash-table clients'
    // ids). The default is the system's secure generator; a simulation passes a seeded one to
    // repeat exactly.
    using Random = std::function<void(std::span<std::uint8_t>)>;

    // Without a transport the node opens a UDP socket on `config.port`, which needs a strand queue
    // (the default); throws NetError when the socket cannot be made.
    static std::shared_ptr<MeshNode> make(Identity identity, NodeCard card, MeshConfig config,
                                          std::shared_ptr<PacketTransport> transport = nullptr,
                                          std::shared_ptr<WorkQueue> queue = nullptr, Clock clock = nullptr,
                                          Clock wall = nullptr, Random random = nullptr);
    ~MeshNode();
    MeshNode(const MeshNode&) = delete;
    MeshNode& operator=(const MeshNode&) = delete;

    // Owner operations: queued on the node's queue unless said otherwise.
    // A node runs once: stop() closes its transport, and start() after a stop throws
    // std::logic_error (make a new node to go on).
    void start();
    void stop(); // waits; never from the node's queue
    void tick(); // at once, on the calling thread, where the node's state is safe
    MeshSnapshot snapshot() const;
    std::uint16_t port() const;
    const Identity& identity() const { return identity_; }
    const MeshConfig& config() const { return config_; }
    const std::shared_ptr<WorkQueue>& queue() const { return queue_; }
    std::uint64_t wallMs() const;

    std::function<void(const MeshEvent&)> onEvent;
    std::function<void(const NetCache&)> onCache;
    std::function<void(const ArchiveEvent&)> onArchive;

    void updateCard(NodeCard card);
    // Refused (false, nothing changes) when the position is not a finite number: peers could not
    // read our greetings. Calls that come faster than the queue runs are coalesced: the queue takes
    // the latest, and holds at most one such piece of work at a time.
    bool setLocal(std::uint8_t channel, float position, std::optional<Bytes> presence);
    void publish(std::uint8_t topic, Bytes body, std::uint8_t scope, std::optional<Bytes> to);
    void publish(Bytes signedPacket);
    void forward(Bytes signedPacket, std::optional<Bytes> to, std::uint8_t hops);
    void setRelayBudget(std::int64_t bytesPerSecond);
    void connect(std::vector<Endpoint> endpoints);

    // The archive's owner operations; callable from any thread, the work hops onto the queue.
    std::optional<Bytes> record(const GossipItem& item);
    bool keep(ByteView signedRecord);
    void archivedEntries(std::function<void(std::vector<ArchiveStore::Entry>)> done);
    void archivedRecords(std::function<void(std::vector<Bytes>)> done);
    void fetch(const std::vector<Bytes>& slots);
    ArchiveStatus archiveStatus() const;
    static Bytes slot(ByteView writer, std::uint8_t topic, ByteView subject);
    // A signed item packet of `item` by `identity` at `time`; any thread.
    static std::optional<Bytes> sign(const GossipItem& item, const Identity& identity, std::uint64_t time);

    struct PassKey {
    private:
        friend class MeshNode;
        PassKey() = default;
    };
    MeshNode(PassKey, Identity identity, NodeCard card, MeshConfig config,
             std::shared_ptr<PacketTransport> transport, std::shared_ptr<WorkQueue> queue, Clock clock,
             Clock wall, Random random);

private:
    friend struct MeshNodeTestAccess;
    using Peer = PeerRecord;
    // Where a link starts its change of key, far enough below 2^32 for the greetings to complete.
    static constexpr std::uint32_t rekeyAt = 0xFFF00000u;

    // The node's own parts, on its queue.

    // Receiving and sending.
    void receive(ByteView data, const Endpoint& from);
    void dispatch(ByteView packet, const Endpoint& from, const std::optional<Bytes>& relayedBy);
    bool sendLink(Wire::LinkKind kind, ByteView payload, const Bytes& to);
    // The same for the payload `head` then `tail`, at `now` as the node's clock reads it.
    bool sendLink(Wire::LinkKind kind, ByteView head, ByteView tail, const Bytes& to, double now);
    // The same to a record of the table, which the caller holds.
    bool sendLink(Wire::LinkKind kind, ByteView head, ByteView tail, Peer& to, double now);
    // The next frame of the link to `to`, counted; absent when there is no link key.
    std::optional<Bytes> sealFor(Wire::LinkKind kind, ByteView payload, const Bytes& to);
    std::optional<Bytes> sealFor(Wire::LinkKind kind, ByteView head, ByteView tail, const Bytes& to,
                                 double now);
    // The same, written over `out`; the record it was counted in, or null when nothing was sealed.
    Peer* sealInto(Bytes& out, Wire::LinkKind kind, ByteView head, ByteView tail, const Bytes& to,
                   double now);
    Peer* sealInto(Bytes& out, Wire::LinkKind kind, ByteView head, ByteView tail, Peer& to, double now);
    void raw(ByteView datagram, const Endpoint& to);
    void raw(ByteView datagram, const Endpoint& to, double now);
    bool route(ByteView packet, Peer& peer);
    bool route(ByteView packet, Peer& peer, double now);
    std::vector<Bytes> linkedKeys() const;
    std::int64_t linkedCount() const { return static_cast<std::int64_t>(linked_.size()); }
    bool willRelay() const;

    // Handshake.
    // Our own hello or welcome as every greeting carries it, before its echo, seen address and cookie.
    Handshake ownHandshake(Bytes exchange, bool full);
    std::optional<Bytes> makeHello(bool padded, std::optional<Bytes> cookie,
                                   const std::optional<LinkExchange>& exchange, bool full);
    void noteSent(ByteView hello, const std::optional<Endpoint>& to, const LinkExchange& exchange,
                  const std::optional<Bytes>& peer, bool full);
    LinkExchange sessionExchange(const Bytes& key);
    bool cardGoes(const Bytes& key, bool proved) const;
    void sendHello(const Bytes& peerKey);
    bool sendHello(const Endpoint& to, const std::optional<Bytes>& peer);
    void sendCard(const Bytes& key, bool force);
    void receiveHello(const Wire::Signed& hello, const Handshake& hs, const Endpoint& from,
                      const std::optional<Bytes>& relayedBy);
    void receiveWelcome(const Wire::Signed& welcome, const Handshake& hs, const Endpoint& from,
                        const std::optional<Bytes>& relayedBy);
    std::optional<LinkSecret> secretFor(const Peer& record, const std::optional<Bytes>& theirs,
                                        const LinkExchange& mine) const;
    void adoptCard(const Handshake& hs, Peer& record) const;
    void takeKey(Peer& record, const LinkSecret& secret, const Bytes& theirExchange, std::uint32_t link,
                 const Bytes& mine) const;
    void merge(const std::vector<Endpoint>& list, Peer& record, bool fromLAN) const;
    void adopt(const Endpoint& address, Peer& record, double now);
    void noteTiming(const Bytes& key, std::uint64_t echo, std::uint64_t theirTime);
    void sendPing(const Bytes& key);
    void unlink(const Bytes& key, bool wanted);
    std::uint32_t ownLinkID(const Bytes& peerKey) const;
    float ringDistance(std::uint8_t channel, float a, float b) const;

    // Link frames.
    void receiveLink(const Wire::LinkView& frame, const Endpoint& from,
                     const std::optional<Bytes>& relayedBy);

    // Proven addresses (MeshNodeProof.cpp): the one place an address of a peer becomes trusted.
    void prove(Peer& record, const Endpoint& at, double now);
    static bool isProven(const Peer& record, const Endpoint& at);
    // Our exchange key for the peer went to `to` (absent: through a relay).
    static void noteShown(Peer& record, ByteView exchange, const std::optional<Endpoint>& to);
    // A frame that came straight from `from`: proves the address or starts a check of it; the
    // peer's endpoint moves only to a proven address. True when the frame answered a check.
    bool takeStraightFrame(Peer& record, const Wire::LinkView& frame, const Endpoint& from, double now);
    // Sends the check of the peer's path when one is due.
    void checkPath(const Bytes& key, double now);
    // Whether `bytes` may go to the peer at `to`: always to a proven address, else no more than
    // came from there (and counted).
    bool mayReach(const Bytes& key, const Endpoint& to, std::size_t bytes);
    bool mayReach(Peer& record, const Endpoint& to, std::size_t bytes);
    // A hello-made record that never linked and proved no address: greeting it would only
    // reflect greetings at whoever its source claims to be.
    bool unprovenStranger(const Peer& record) const;

    // Seams filled by the defences, relaying, discovery, presence, gossip and archive.
    bool admitGreeting(const Wire::Signed& packet, const Handshake& hs, const Endpoint& from,
                       const std::optional<Bytes>& relayedBy, std::size_t size);
    bool admitLinkPacket(const Bytes& from, Wire::LinkKind kind, ByteView payload, double now);
    // An answer to a peer's question, within the peer's answer budget; false when refused.
    bool answer(Wire::LinkKind kind, ByteView payload, const Bytes& to);
    // The greeting budget of a key is charged only once the greeting's signature held.
    void chargeGreeting(const Bytes& sender, double now);
    std::int64_t welcomeSize(std::uint64_t echo, const std::optional<Endpoint>& seen, bool full);
    void forgetProvisional(const Bytes& key);
    // A writer's allowance ran out for `item`: counts the refusal and mutes a writer that keeps at
    // it (each item counted once, however many links bring it).
    void overAllowance(const Bytes& writer, GossipStore::ID item, std::uint64_t time, double now);
    // A site proven as MeshNodeProof.cpp tells is no longer a stranger to our greetings.
    void noteAnswered(const Endpoint& from, double now);
    void receiveCookie(ByteView packet, const Endpoint& from);
    bool mayGreet(const Endpoint& to, bool proved);
    std::optional<Bytes> heldCookie(const Endpoint& to) const;
    void noteProvisional(const Bytes& key);
    void penalise(const Bytes& key, double points, double now);
    bool sendViaRelay(ByteView packet, const Bytes& target, const Bytes& relay);
    bool sendViaRelay(ByteView packet, const Bytes& target, const Bytes& relay, double now);
    void relayLost(const Bytes& key, const Bytes& relay);
    std::vector<Endpoint> ownAddresses();
    bool isSelf(const Endpoint& address);
    void noteSeen(const Endpoint& seen, const Bytes& by);
    void introduceNeighbours(const Bytes& key);
    std::vector<Endpoint> localEndpoints();
    void receiveLedger(Wire::LinkKind kind, ByteView payload, const Bytes& from);
    void receiveGossip(ByteView payload, const Bytes& from);
    void receiveIDs(ByteView payload, const Bytes& from);
    void receiveWant(ByteView payload, const Bytes& from);
    void originate(const GossipItem& item);
    // Sends the item to the links that want it, but for the one it came from (`origin`, absent for
    // our own) and its writer's.
    void flood(ByteView packet, const GossipItem& item, std::uint8_t hops, const Bytes* origin,
               const Bytes& writer);
    // A new flood's number, with the records of the keys given (those present) taken as looked at.
    std::uint64_t startFlood(const Bytes* skip, const Bytes* alsoSkip);
    // Sends the gossip frame (hops, then the packet) to each linked peer `wanted` takes, once, on
    // one reading of the clock.
    template <typename Wanted>
    void floodLinks(std::uint64_t flood, std::uint8_t hops, ByteView packet, const Wanted& wanted);
    bool isOwnKey(ByteView key) const;
    std::uint8_t effectiveScope(const GossipItem& item) const;
    bool wants(const Peer& peer, const GossipItem& item, std::uint8_t scope) const;
    bool storeItem(const SharedBytes& packet, const GossipItem& item, std::uint64_t time,
                   const Bytes& writer);
    Bytes ownKey() const;
    // Records of archived topics heard by gossip go to an archive server's intake.
    bool archiveKeepsTopic(std::uint8_t topic) const;
    void archiveHeard(const SharedBytes& packet, const Bytes& from);
    std::optional<PeerEntry> entry(const Peer& peer) const;
    // A peer an exchange may name (a direct link, no observer), its entry made when first chosen.
    struct Exchangeable {
        const Peer* peer = nullptr;
        std::optional<std::optional<PeerEntry>> entry;
    };
    std::vector<Exchangeable> exchangeable() const;
    // Entries of direct peers for a recipient, the nearest on its channel and relays first. One
    // round of exchanges shares `among` (and the entries made for it) between its recipients.
    std::vector<PeerEntry> entriesFor(const Peer& recipient, std::size_t limit,
                                      std::vector<Exchangeable>& among);
    std::vector<PeerEntry> entriesFor(const Peer& recipient, std::size_t limit);
    bool mayLearn(const Bytes& from) const;
    Peer* learnedRecord(const Bytes& key, const Bytes& from, const char* source, double now);
    bool acceptableKey(const Bytes& key, double now) const;
    struct Learned {
        std::int64_t total = 0;
        std::unordered_map<Bytes, std::int64_t, BytesHash> by;
    };
    void originateSigned(const Bytes& packet);
    void forwardOnQueue(const Bytes& packet, const std::optional<Bytes>& to, std::uint8_t hops);
    void answerSummary(ByteView payload, const Bytes& from);
    void found(const std::vector<Endpoint>& endpoints, const std::string& source);
    void tryProbes(double now);
    void chooseWanted(double now);
    void maintain(double now);
    bool upkeepDue(const Peer& peer, double now, const NetworkReach& reach) const;
    // The upkeep's step for one record that is due.
    void upkeep(const Bytes& key, double now, const NetworkReach& reach,
                std::optional<std::vector<Bytes>>& relayedLinks);
    bool greetsNow(const Peer& peer, double now, const NetworkReach& reach) const;
    std::vector<Bytes> directNeighbours(const Peer& peer) const;
    void reachChanged(const NetworkReach& reach);
    // Owes `key` a greeting of `kind`, sent by the upkeep under the greeting cap.
    enum Owed : std::uint8_t { owedHello = 1, owedCard = 2 };
    void owe(const Bytes& key, Owed kind);
    void payOwed(const Bytes& key);
    void fanOut(double now);
    std::optional<double> presenceInterval(const Peer& peer) const;
    double score(const Peer& peer, double now) const;
    std::optional<Bytes> pickRelay(const Peer& peer, const std::vector<Bytes>& among);
    // Without a list the candidates are the peer's recent relays that are linked directly.
    std::optional<Bytes> pickRelayFrom(const Peer& peer, const std::vector<Bytes>* among);
    void askForSeat(const Bytes& relay, double now);
    void refuse(RelayRefusal reason, ByteView target, const Bytes& to);
    std::int64_t seatCapacity() const;
    bool mayRelay(const Peer& peer, const std::vector<Bytes>& relayed) const;
    void restartDHT();
    void clearLeases();
    void restartListener();
    // Copies the live count of unlinked records into the one learning goes by until the next copy.
    void countLearned();
    // Brings the live count up to date with a record (counted: it stays in the table).
    void recount(Peer& live, bool counted);
    void exchangePeersIfDue(double now);
    void crawl();
    void relayUpkeep(double now);
    void resetDefences();
    void defenceUpkeep(double now);
    void reconcile();
    void archiveStart();
    void archiveStop();
    void archiveTick(double now);
    void keepOwn(const Bytes& raw);
    ArchiveStatus archiveStatus(double now) const;
    void raiseArchived(const ArchiveStore::Record& record, const GossipItem& item);
    // A server stores a record: what is new goes to the log, the next inventory (with the peer it
    // came from, none for our own) and the owner; a quota refusal is remembered for that version.
    ArchiveStore::Outcome::Kind serverStore(const ArchivePolicy::Opened& opened,
                                            const std::optional<Bytes>& from);

    // The record exchange every archive role shares, and the client's offers.
    std::vector<Bytes> linkedArchives() const;
    bool sendLedger(Wire::LinkKind kind, ByteView payload, const Bytes& to);
    void sendBusy(Wire::LinkKind kind, double seconds, const Bytes& to);
    bool isBusy(const Bytes& peer, Wire::LinkKind kind, double now) const;
    void want(const std::vector<ArchiveSlot>& slots, const Bytes& from, double now);
    void receiveRecords(const std::vector<SharedBytes>& records, const Bytes& from, double now);
    void receiveBusy(std::uint8_t kind, std::uint16_t seconds, const Bytes& from, double now);
    void refuseUnopened(const SharedBytes& raw, const Bytes& from, double now);
    void fetchTick(double now);
    void clientTick(double now);
    std::vector<ArchiveSlot> offerable(const Bytes& to, double now, double wall) const;
    void newRecordToOffer();
    void receiveHeldOffer(const std::vector<ArchiveStore::Entry>& entries, const Bytes& from);
    void answerWant(const std::vector<ArchiveSlot>& slots, const Bytes& from);
    void receiveAck(const std::vector<std::uint64_t>& ids, const Bytes& from);
    void offeredBusy(const Bytes& server, double until);
    void sendWanted(double now);
    // The archive server's side.
    void receiveOffer(const std::vector<ArchiveStore::Entry>& entries, const Bytes& from, double now);
    double intakeWait() const;
    void intakeTick(double now);
    void inventoryTick(double now);
    void syncTick(double now);
    void sendOffers(const std::vector<ArchiveStore::Entry>& entries, const Bytes& to);
    bool takeServe(const Bytes& to, double now);
    void serveWant(const std::vector<ArchiveSlot>& slots, const Bytes& from, double now);
    void answerDigests(std::uint8_t level, std::uint16_t node, const Bytes& from, double now);
    void answerEntries(std::uint16_t leaf, const ArchiveSlot& cursor, const Bytes& from, double now);
    void syncDigests(std::uint8_t level, std::uint16_t node, const std::vector<ArchiveStore::Digest>& digests,
                     const Bytes& from);
    void syncEntries(std::uint16_t leaf, const ArchiveSlot& cursor, bool more,
                     const std::vector<ArchiveStore::Entry>& entries, const Bytes& from);
    void startDiscovery();
    void startResolution();
    // The info-hash of the network's rendezvous key, or of one of its channels.
    static Bytes rendezvousKey(const std::string& network, std::optional<std::uint8_t> channel);
    std::unique_ptr<MainlineDHT> makeDHT(Endpoint::Family family);
    void stopDiscovery();
    void dhtTick(double now);
    void receiveDHT(ByteView data, const Endpoint& from);
    void lookups(double now);
    void reportCache();
    std::vector<Endpoint> publicEndpoints() const;
    std::vector<Endpoint> dhtCacheableNodes() const;
    NATKind natKind() const;
    // Builds the snapshot and replaces the published one (the tick does this every 0.2 s).
    void publishSnapshot(double now);
    // Makes up to rowsPerTick spare rows towards what a snapshot needs; whether it has them all.
    bool snapshotRowsReady();
    // Reads the records written since the last snapshot: which have rows, and which rows to write.
    void takeChanges();
    // Brings a row up to date with its record.
    void writeRow(MeshPeer& r, const Peer& p, double now) const;
    // Gives the record a row or takes it away, as it should have one or not; marks the rows moved.
    void placeRow(Peer& p, bool shown);
    // Whether the snapshot's rows, count of linked rows and clock offset are what a walk of the
    // whole table makes of it now.
    bool rowsAgreeWithTable(const MeshSnapshot& s, double now) const;
    NetHealth health() const;
    std::int64_t dhtResponses() const;
    bool relayRefusedNow() const;
    bool relayGrantedNow() const;
    void fillDHTSnapshot(MeshSnapshot& snapshot) const;
    void fillRelaySnapshot(MeshSnapshot& snapshot) const;
    void fillDefenceSnapshot(MeshSnapshot& snapshot) const;
    void fillArchiveSnapshot(MeshSnapshot& snapshot, double now) const;
    void noteVia(const Bytes& key, Peer& record) const;
    void receivePresence(ByteView payload, std::uint32_t counter, const Bytes& from);
    void receivePeers(ByteView payload, const Bytes& from);
    void answerGetPeers(const Bytes& from);
    void receiveIntroduce(ByteView payload, const Bytes& from);
    void receiveIntroduced(ByteView payload, const Bytes& from);
    void receiveRelay(ByteView payload, const Bytes& from, const std::optional<Bytes>& relayedBy);
    void receiveRelay(ByteView payload, const Bytes& from, const std::optional<Bytes>& relayedBy, double now);
    void receiveRelayed(ByteView payload, const Bytes& from, const Endpoint& endpoint,
                        const std::optional<Bytes>& relayedBy);
    void receiveRelayFailed(ByteView payload, const Bytes& from);
    void receiveRelayRequest(const Bytes& from);
    void receiveRelayGrant(ByteView payload, const Bytes& from);
    void receiveRelayDenied(const Bytes& from);

    const Peer* peer(const Bytes& key) const;

    struct Counters {
        std::int64_t bytesIn = 0, bytesOut = 0, packetsIn = 0, packetsOut = 0;
    };
    struct Rates {
        std::int64_t bytesIn = 0, bytesOut = 0, packetsIn = 0, packetsOut = 0;
    };

    void startOnQueue();
    void stopOnQueue();
    void tickOnQueue(double now);
    void pruneTables(double now);
    // Puts a record into the table (over the one of the same key, whose index places it keeps) and
    // brings the indexes up to date.
    void store(Peer record);
    // Brings the indexes up to date with a record in the table after its fields changed. Every
    // change that can make a link, an archive link, a relayed path or a failing wanted peer, or
    // bring its upkeep forward, is followed by this (a change that only puts the upkeep later may
    // skip it: the early look finds nothing due and schedules the next).
    void reindex(Peer& live);
    void reindex(const Bytes& key);
    // The earliest time at which the upkeep may have something to do for the record.
    double upkeepAt(const Peer& peer, bool ipv6) const;
    void schedule(Peer& live);
    // Takes a record out of the table and every index.
    void drop(const Bytes& key);
    Peer newPeer(const Bytes& key, std::string source, double now) const;
    bool roomForLink(const Handshake& hs) const;
    void raiseEvent(MeshEvent event);
    void answerPing(const Bytes& key, ByteView payload);
    // Work for the queue that keeps the node alive until it has run.
    void queued(std::function<void(MeshNode&)> work);
    // Draws from the node's random source.
    std::uint64_t randomNumber();
    double randomUnit(); // uniform in [0, 1)
    LinkExchange freshExchange();
    // One draw from the source seeds the shuffle: a long list costs no more than a short one.
    template <typename T> void shuffle(std::vector<T>& items) {
        if (items.size() < 2) return;
        SplitMix64 mix(randomNumber());
        for (std::size_t i = items.size(); i > 1; --i)
            std::swap(items[i - 1], items[mix.nextBelow(i)]);
    }

    // Identity and settings.
    const Identity identity_;
    const MeshConfig config_;
    const MeshTuning& tuning_ = config_.tuning;
    Random random_;
    NodeCard card_;
    LinkExchange exchange_;
    std::uint32_t linkSalt_;

    // Thread, time and life.
    std::shared_ptr<WorkQueue> queue_;
    std::unique_ptr<WorkQueue::Timer> timer_;
    Clock clock_;
    Clock wall_;
    bool running_ = false;
    std::atomic<bool> stopped_{false}; // read by start() on the owner's thread
    double startedAt_ = 0;

    // Transport and traffic.
    std::shared_ptr<PacketTransport> transport_;
    Counters counters_;
    Rates rates_;
    double lastStats_ = 0;
    std::unordered_map<Endpoint, double> sentTo_;
    // The entry of sentTo_ written last: a run of datagrams to one address finds it without a look-up.
    std::pair<const Endpoint, double>* lastSentTo_ = nullptr;
    // Where sendLink seals its frames, kept from one to the next; sealing_ while it holds one.
    Bytes sealBuffer_;
    bool sealing_ = false;
    std::uint64_t floods_ = 0; // the number of the last flood (PeerRecord::Places::flood)
    // The last walk of the presence fan-out: the links it walked (linked_.changes()), the oldest
    // presence sent to any of them after it, and the shortest interval of any link.
    struct PresenceWalk {
        std::uint64_t links = ~std::uint64_t{0};
        double oldest = longAgo;
        double shortest = 0;
    } presenceWalk_;
    bool everHeard_ = false;
    std::optional<double> unsolicitedAt_;
    std::unordered_map<Endpoint, std::set<Bytes>> selfSeen_;

    // Peers and links. The records written since the last snapshot outlive the table, whose
    // records take themselves off it as they go.
    Peer::Changes changes_;
    std::unordered_map<Bytes, Peer, BytesHash> peers_;
    // Indexes of the table, kept by store, reindex and drop.
    PeerIndex linked_{&PeerRecord::Places::linked};
    PeerIndex archiveLinks_{&PeerRecord::Places::archive};
    PeerIndex relayed_{&PeerRecord::Places::relayed};
    PeerIndex waiting_{&PeerRecord::Places::waiting};
    PeerIndex shownUnlinked_{&PeerRecord::Places::shown}; // the snapshot leaves out those heard too long ago
    // Unlinked records not wanted, or wanted and never linked nor proven (a stranger may be among
    // them): while a server has room, its choice changes no other.
    PeerIndex choosable_{&PeerRecord::Places::choosable};
    // Records by when the upkeep looks at them next (equal times in the order they were indexed).
    struct Due {
        double at = 0;
        std::uint64_t serial = 0;
        Peer* peer = nullptr;
        bool operator<(const Due& other) const {
            return at != other.at ? at < other.at : serial < other.serial;
        }
    };
    std::set<Due> due_;
    std::uint64_t serials_ = 0;
    std::deque<Bytes> greetingsDue_; // records whose greeting waits for the cap, in order
    // Greetings owed to linked peers after a change of path (hello) or of our card, sent under the
    // same cap, in the order they were owed; one of each kind per peer at most.
    std::deque<Bytes> greetingsOwed_;
    std::unordered_map<Bytes, std::uint8_t, BytesHash> owedKinds_;
    bool dueIPv6_ = false;             // the IPv6 reach the upkeep times were worked out for
    std::int64_t greetingsSigned_ = 0; // hellos and welcomes signed (the upkeep's cap counts them)
    std::unordered_map<std::uint32_t, Bytes> linkIndex_;
    std::unordered_map<Endpoint, Probe> probes_;
    HelloLog hellos_;
    double lastWanted_ = 0;
    Learned learned_; // what learning goes by: copied from the live count once a second, plus what it learned
                      // since
    Learned
        learnedNow_; // the unlinked records now, by the peer that told us of them (kept by reindex and drop)

    // Discovery.
    std::unique_ptr<LocalDiscovery> lan_;
    std::unique_ptr<MainlineDHT> dht4_;
    std::unique_ptr<MainlineDHT> dht6_;
    std::vector<Endpoint> routers_;
    std::map<Bytes, double> lastLookup_;
    std::map<Endpoint::Family, double> lastSweep_; // an observer's last sweep lookup, per client
    double lastPEX_ = 0;
    double lastCrawl_ = 0;
    double lastCache_ = 0;
    std::int64_t crawlIndex_ = 0;
    struct LocalCache {
        double at = longAgo;
        std::vector<Endpoint> endpoints;
    } localCache_;

    // The owner's rider, gossip, archive, relaying, snapshot.
    std::uint8_t channel_ = 0;
    float position_ = 0;
    std::optional<Bytes> presence_;
    GossipStore store_{tuning_.storeKeep, tuning_.storeBucket};
    // Where the last answer to a peer's summary stopped short (its frames or buckets ran out), so
    // that the next answer to it goes on from there: the bucket and the first id not yet sent. Only
    // peers with an answer left unfinished are here; the prune forgets those no longer linked.
    struct AnswerResume {
        std::uint8_t channel = 0;
        std::uint32_t bucket = 0;
        GossipStore::ID from = GossipStore::firstID;
    };
    std::unordered_map<Bytes, AnswerResume, BytesHash> answerResume_;
    // The durable items this node passed on by flood in the last moments (inFlightFor), oldest
    // first, by wall time: a summary that lacks only the newest of them comes from a peer the flood
    // has not reached yet.
    std::deque<std::pair<double, GossipStore::ID>> passedOn_;
    void notePassedOn(GossipStore::ID id);
    bool onItsWay(const Peer* asker, std::uint8_t channel, const GossipStore::Digest& mine,
                  const GossipStore::Digest& theirs) const;
    double lastReconcile_ = 0;
    double lastPrune_ = 0;
    ArchiveRole archive_;
    // Shared only so that the node's destructor needs no full type; never leaves the node.
    std::shared_ptr<ArchiveRun> archiveRun_;
    Guard guard_;
    CatchUp catchUp_{tuning_};
    Unmended unmended_{tuning_};
    Relays relays_;
    double lastSnapshot_ = 0;
    // The rows of the snapshot before the published one: a new snapshot is written over them, so
    // that its rows mostly reuse their buffers instead of allocating afresh.
    std::vector<MeshPeer> spareRows_;
    // The records with a row, in the rows' order. Both sets of rows keep that order, so a snapshot
    // writes only the rows that changed since the one before the last: those marked since the last
    // snapshot (rowsMarked_) and those marked before it (rowsMarkedBefore_).
    PeerIndex rowed_{&PeerRecord::Places::row};
    std::vector<std::uint32_t> rowsMarked_, rowsMarkedBefore_;
    int wholeWrites_ = 2;         // snapshots still to come that write every row
    double lastRowsAt_ = 0;       // when the rows were last written
    std::int64_t linkedRows_ = 0; // rows of linked peers
    MedianSet<double> offsets_;   // the clock offsets the snapshot's median is taken from
    // Records whose row leaves when heard too long ago (Places::shownUntil), and whose row shows a
    // link that grows too old to show (Places::reachesUntil), by when.
    std::set<std::pair<double, Peer*>> shownDue_, reachesDue_;

    mutable std::mutex snapshotLock_;
    MeshSnapshot snapshot_;

    // The owner's latest local rider not yet taken onto the queue. An owner may call setLocal far
    // more often than the queue runs (a simulator steps bots faster than real time): each call
    // replaces what waits here, and only the first of a run of calls posts work to the queue.
    struct Local {
        std::uint8_t channel = 0;
        float position = 0;
        std::optional<Bytes> presence;
    };
    std::mutex localLock_;
    std::optional<Local> localDue_;
};

} // namespace voveravu
