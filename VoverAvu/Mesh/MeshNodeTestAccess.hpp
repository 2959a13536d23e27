// The one door through which tests, simulators, benchmarks and fuzzers reach a mesh node's parts:
// its handlers, its tables and its components' state. Owners never use it. Everything here runs
// on the node's queue (tests drive the queue by hand or hop onto it with queue()->sync).
#pragma once

#include "VoverAvu/Mesh/ArchiveRun.hpp"
#include "VoverAvu/Mesh/MeshNode.hpp"

#include <memory>
#include <span>
#include <utility>

namespace voveravu {

// Gives outside callers direct access to a node's private tables, counters and handlers by holding
// a plain reference and forwarding to it. Readers return the live state, not copies, wherever the
// type is a reference, so a value seen through them changes as the node runs. Calls go straight
// into the node's own methods with no locking or queue hop added, except for the snapshot
// comparison, which takes the snapshot lock. A typical run stores peers by hand, reindexes them,
// calls a handler with a chosen time and then reads the tables.
struct MeshNodeTestAccess {
    using Peer = PeerRecord;

    // Not owned: the node must outlive this object. As a reference member it also lets the const
    // methods below change the node, since const here doesn't reach through the reference.
    MeshNode& node;

    explicit MeshNodeTestAccess(MeshNode& node) : node(node) {}
    // Takes the node out of the pointer without keeping a share of it, so the caller's own pointer
    // must be non-null and stay alive.
    explicit MeshNodeTestAccess(const std::shared_ptr<MeshNode>& node) : node(*node) {}

    // The node's tables
    const std::unordered_map<Bytes, Peer, BytesHash>& peers() const { return node.peers_; }
    // Puts a record into the table as it is (simulators and tests that set a table up by hand).
    void storePeer(Peer record) const { node.store(std::move(record)); }
    // Tells the node's indexes of a change made to a record by hand (its upkeep may come earlier).
    void reindex(const Bytes& key) const { node.reindex(key); }
    // These three return numbers as they are at the call, so comparing before and after a step
    // needs two calls.
    std::int64_t greetingsSigned() const { return node.greetingsSigned_; }
    std::size_t greetingsWaiting() const { return node.greetingsDue_.size(); }
    std::size_t greetingsOwed() const { return node.greetingsOwed_.size(); }
    void reachChanged(const NetworkReach& reach) const { node.reachChanged(reach); }
    const HelloLog& hellos() const { return node.hellos_; }
    const NodeCard& card() const { return node.card_; }
    bool running() const { return node.running_; }
    std::uint32_t linkSalt() const { return node.linkSalt_; }
    const std::unordered_map<Endpoint, Probe>& probes() const { return node.probes_; }
    const GossipStore& store() const { return node.store_; }
    // The local presence the node tells its peers, with its channel.
    const std::optional<Bytes>& presence() const { return node.presence_; }
    // Zero means no channel to the relay code: mayRelay then refuses anything over its limit, and
    // relayUpkeep treats every relayed peer as infinitely far.
    std::uint8_t channel() const { return node.channel_; }
    // Reads the node's own clock, the one its handlers use when no time is passed in. Times given
    // by hand should come from the same scale, or timeouts and busy holds compare unlike numbers.
    double now() const { return node.clock_(); }
    const MeshNode::Learned& learned() const { return node.learned_; }
    const MeshNode::Learned& learnedNow() const { return node.learnedNow_; }
    // The peers now reached through a relay, as walked by relayUpkeep and receiveRelayDenied. A
    // relay changed by hand in a record appears here only after reindex.
    const PeerIndex& relayedIndex() const { return node.relayed_; }
    const PeerIndex& choosableIndex() const { return node.choosable_; }
    std::int64_t crawlIndex() const { return node.crawlIndex_; }
    // Null when the node has no archive run. The node keeps ownership, so the pointer must not be
    // stored beyond the run's life.
    ArchiveRun* archive() const { return node.archiveRun_.get(); }

    // The guard
    Guard& guard() const { return node.guard_; }
    // This and the guard readers below name the guard's private members, so the guard has to grant
    // this type access just as the node does. Those returning auto& take their type from the
    // member and stay writable, which lets a test plant a score or a ban directly.
    const DefenceStats& defenceStats() const { return node.guard_.stats_; }
    auto& scores() const { return node.guard_.scores_; }
    auto& banned() const { return node.guard_.banned_; }
    auto& muted() const { return node.guard_.muted_; }
    auto& writerDrops() const { return node.guard_.writerDrops_; }
    auto& provisional() const { return node.guard_.provisional_; }
    auto& greetFromKey() const { return node.guard_.greetFromKey_; }
    auto& linkPackets() const { return node.guard_.linkPackets_; }
    auto& answers() const { return node.guard_.answers_; }
    // A copy of the guard's own busy time. It has nothing to do with the archive's per-peer busy
    // table that receiveBusy fills.
    double busyUntil() const { return node.guard_.busyUntil_; }

    // Relaying
    const std::map<Bytes, RelaySeat>& seats() const { return node.relays_.seats(); }
    // Leases are the seats this node holds elsewhere, and seats above are those it has granted. A
    // test with two nodes should find one of each for the same pair.
    const std::map<Bytes, RelayLease>& leases() const { return node.relays_.leases(); }
    const RelayStats& relayStats() const { return node.relays_.stats(); }
    std::int64_t relayedBytes() const { return node.relays_.carried(); }
    // Asks as if the node were willing to relay, whatever willRelay says, so it can differ from
    // seatCapacity on a node that isn't relaying.
    std::int64_t relayCapacity() const { return node.relays_.capacity(true); }

    // A random source drawn from SplitMix64 with `seed`, so a simulated run repeats exactly.
    static MeshNode::Random seededRandom(std::uint64_t seed) {
        // Held by shared pointer so that copies of the returned function draw from one sequence; a
        // state captured by value would make each copy repeat the same numbers.
        auto state = std::make_shared<SplitMix64>(seed);
        return [state](std::span<std::uint8_t> out) {
            // Each call starts on a fresh 64-bit draw and throws away what it doesn't use. Ten
            // bytes take two draws and waste six bytes of the second, so two calls for 4 bytes
            // don't give the same result as one call for 8. An empty span draws nothing.
            for (std::size_t i = 0; i < out.size(); i += 8) {
                const std::uint64_t v = state->next();
                for (std::size_t j = 0; j < 8 && i + j < out.size(); ++j)
                    out[i + j] = static_cast<std::uint8_t>(v >> (8 * j));
            }
        };
    }
    static bool isProven(const Peer& record, const Endpoint& at) { return MeshNode::isProven(record, at); }
    static Bytes rendezvousKey(const std::string& network, std::optional<std::uint8_t> channel) {
        return MeshNode::rendezvousKey(network, channel);
    }

    // Handlers and duties, called as the node would
    template <typename... A> decltype(auto) admitGreeting(A&&... a) const {
        return node.admitGreeting(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) admitLinkPacket(A&&... a) const {
        return node.admitLinkPacket(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) adopt(A&&... a) const {
        return node.adopt(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) answerDigests(A&&... a) const {
        return node.answerDigests(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) archiveHeard(A&&... a) const {
        return node.archiveHeard(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) archiveStatus(A&&... a) const {
        return node.archiveStatus(std::forward<A>(a)...);
    }
    // May send nothing, either because the relays' limits say to wait or because the relay isn't a
    // direct peer. A test expecting a request must set up both.
    template <typename... A> decltype(auto) askForSeat(A&&... a) const {
        return node.askForSeat(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) chargeGreeting(A&&... a) const {
        return node.chargeGreeting(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) chooseWanted(A&&... a) const {
        return node.chooseWanted(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) crawl(A&&... a) const {
        return node.crawl(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) defenceUpkeep(A&&... a) const {
        return node.defenceUpkeep(std::forward<A>(a)...);
    }
    // The way in for an unwrapped packet too: receiveRelayed passes the relay's key as the third
    // argument.
    template <typename... A> decltype(auto) dispatch(A&&... a) const {
        return node.dispatch(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) entriesFor(A&&... a) const {
        return node.entriesFor(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) entry(A&&... a) const {
        return node.entry(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) health(A&&... a) const {
        return node.health(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) intakeTick(A&&... a) const {
        return node.intakeTick(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) intakeWait(A&&... a) const {
        return node.intakeWait(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) inventoryTick(A&&... a) const {
        return node.inventoryTick(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) isSelf(A&&... a) const {
        return node.isSelf(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) linkedCount(A&&... a) const {
        return node.linkedCount(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) localEndpoints(A&&... a) const {
        return node.localEndpoints(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) upkeepDue(A&&... a) const {
        return node.upkeepDue(std::forward<A>(a)...);
    }
    // Returns a new list of copied keys, so it stays valid when links change afterwards. Its order
    // is that of the index, not sorted.
    template <typename... A> decltype(auto) linkedArchives(A&&... a) const {
        return node.linkedArchives(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) maintain(A&&... a) const {
        return node.maintain(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) makeHello(A&&... a) const {
        return node.makeHello(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) mayGreet(A&&... a) const {
        return node.mayGreet(std::forward<A>(a)...);
    }
    // Written out so that a braced list of endpoints can be passed. The record is changed in place
    // and must be an lvalue.
    void merge(const std::vector<Endpoint>& list, Peer& record, bool fromLAN) const {
        node.merge(list, record, fromLAN);
    }
    // A strict result changes relaying: relayUpkeep then looks for anchors, and the answer is also
    // handed to the count of unseated notices.
    template <typename... A> decltype(auto) natKind(A&&... a) const {
        return node.natKind(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) noteAnswered(A&&... a) const {
        return node.noteAnswered(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) noteProvisional(A&&... a) const {
        return node.noteProvisional(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) noteSeen(A&&... a) const {
        return node.noteSeen(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) noteSent(A&&... a) const {
        return node.noteSent(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) noteTiming(A&&... a) const {
        return node.noteTiming(std::forward<A>(a)...);
    }
    // The record goes through as the caller's own object, so the note lands in it and not in a
    // copy.
    template <typename... A> decltype(auto) noteVia(A&&... a) const {
        return node.noteVia(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) offerable(A&&... a) const {
        return node.offerable(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) overAllowance(A&&... a) const {
        return node.overAllowance(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) peer(A&&... a) const { return node.peer(std::forward<A>(a)...); }
    // A penalty may drop the peer, so a pointer taken from peer before this call should be looked
    // up again after it.
    template <typename... A> decltype(auto) penalise(A&&... a) const {
        return node.penalise(std::forward<A>(a)...);
    }
    // Reaches the form with a given list, which skips the link and endpoint checks made on a
    // peer's own known relays. Failed and refusing relays are still filtered out.
    std::optional<Bytes> pickRelay(const Peer& peer, const std::vector<Bytes>& among) const {
        return node.pickRelay(peer, among);
    }
    template <typename... A> decltype(auto) presenceInterval(A&&... a) const {
        return node.presenceInterval(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) publishSnapshot(A&&... a) const {
        return node.publishSnapshot(std::forward<A>(a)...);
    }
    // Whether the published snapshot's rows are what a walk of the table makes of it now.
    bool rowsAgreeWithTable(double now) const {
        // The lock is held for the whole comparison so that the snapshot can't be replaced halfway
        // through.
        std::lock_guard guard(node.snapshotLock_);
        return node.rowsAgreeWithTable(node.snapshot_, now);
    }
    template <typename... A> decltype(auto) raw(A&&... a) const { return node.raw(std::forward<A>(a)...); }
    template <typename... A> decltype(auto) receive(A&&... a) const {
        return node.receive(std::forward<A>(a)...);
    }
    // Goes past the role check in receiveLedger, which takes acks only from an archive and only on
    // a node that isn't a server. The same holds for the offer handlers written out below.
    void receiveAck(const std::vector<std::uint64_t>& ids, const Bytes& from) const {
        node.receiveAck(ids, from);
    }
    template <typename... A> decltype(auto) receiveGossip(A&&... a) const {
        return node.receiveGossip(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) flood(A&&... a) const {
        return node.flood(std::forward<A>(a)...);
    }
    void receiveHeldOffer(const std::vector<ArchiveEntry>& entries, const Bytes& from) const {
        node.receiveHeldOffer(entries, from);
    }
    template <typename... A> decltype(auto) receiveIntroduce(A&&... a) const {
        return node.receiveIntroduce(std::forward<A>(a)...);
    }
    // The full path for an archive message, with its checks and penalties. Without a started run,
    // or from a sender that is neither archive nor ledger client, it returns with no visible
    // effect.
    template <typename... A> decltype(auto) receiveLedger(A&&... a) const {
        return node.receiveLedger(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) receiveLink(A&&... a) const {
        return node.receiveLink(std::forward<A>(a)...);
    }
    void receiveOffer(const std::vector<ArchiveEntry>& entries, const Bytes& from, double now) const {
        node.receiveOffer(entries, from, now);
    }
    template <typename... A> decltype(auto) receivePeers(A&&... a) const {
        return node.receivePeers(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) receivePresence(A&&... a) const {
        return node.receivePresence(std::forward<A>(a)...);
    }
    // Records count only if the same peer was asked for their slots first, so a test normally
    // calls want before this. Without that, a record that opens is passed over with no penalty and
    // no change in the refused count.
    void receiveRecords(const std::vector<SharedBytes>& records, const Bytes& from, double now) const {
        node.receiveRecords(records, from, now);
    }
    // Reaches both forms: with a time given, the carry is judged at that time; without one, at the
    // node's clock.
    template <typename... A> decltype(auto) receiveRelay(A&&... a) const {
        return node.receiveRelay(std::forward<A>(a)...);
    }
    // Beyond noting the denial, this moves every peer using that relay to another one, or may
    // unlink it, so records should be read afresh afterwards.
    template <typename... A> decltype(auto) receiveRelayDenied(A&&... a) const {
        return node.receiveRelayDenied(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) receiveRelayGrant(A&&... a) const {
        return node.receiveRelayGrant(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) receiveRelayRequest(A&&... a) const {
        return node.receiveRelayRequest(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) reconcile(A&&... a) const {
        return node.reconcile(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) sealFor(A&&... a) const {
        return node.sealFor(std::forward<A>(a)...);
    }
    // A test should expect the rounded and clamped wait on the wire, not the number passed here.
    // The sent count rises only if the message went out.
    template <typename... A> decltype(auto) sendBusy(A&&... a) const {
        return node.sendBusy(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) sendHello(A&&... a) const {
        return node.sendHello(std::forward<A>(a)...);
    }
    // Covers the form with a single payload and the one that joins a key and a packet. An empty
    // payload needs a typed value such as ByteView, since bare braces can't be deduced here.
    template <typename... A> decltype(auto) sendLink(A&&... a) const {
        return node.sendLink(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) sendPing(A&&... a) const {
        return node.sendPing(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) serveWant(A&&... a) const {
        return node.serveWant(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) syncTick(A&&... a) const {
        return node.syncTick(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) takeServe(A&&... a) const {
        return node.takeServe(std::forward<A>(a)...);
    }
    void drop(const Bytes& key) const { node.drop(key); }
    // Sends no goodbye of its own accord as far as callers rely on it: relayUpkeep sends the bye
    // itself and then unlinks.
    template <typename... A> decltype(auto) unlink(A&&... a) const {
        return node.unlink(std::forward<A>(a)...);
    }
    template <typename... A> decltype(auto) wallMs(A&&... a) const {
        return node.wallMs(std::forward<A>(a)...);
    }
    // Leaves the awaited note that receiveRecords looks for, even when the peer isn't linked and
    // nothing goes out. An empty list, or a node without an archive run, leaves no note.
    void want(const std::vector<ArchiveSlot>& slots, const Bytes& from, double now) const {
        node.want(slots, from, now);
    }
};

} // namespace voveravu
