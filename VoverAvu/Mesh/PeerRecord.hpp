// What a mesh node keeps of each peer it knows (PeerRecord), of each address it probes (Probe), and
// of the greetings it sent and awaits answers to (HelloLog). Plain values held in the node's tables
// and touched only on its queue.
#pragma once

#include "VoverAvu/Addressing/Endpoint.hpp"
#include "VoverAvu/Crypto/LinkSecret.hpp"
#include "VoverAvu/Mesh/MeshTuning.hpp"
#include "VoverAvu/Support/Boxed.hpp"
#include "VoverAvu/Support/Bytes.hpp"
#include "VoverAvu/Wire/Envelope.hpp"
#include "VoverAvu/Wire/Messages.hpp"

#include <atomic>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace voveravu {

// A change of link key under way: the new secret takes over once the peer uses it.
struct PendingKey {
    LinkSecret secret;      // the new link secret
    Bytes exchange;         // the peer's exchange public key it was made with
    std::uint32_t link = 0; // the peer's link id for the new key
    Bytes mine;             // our exchange public key it was made with
};

// The node keeps tens of thousands of these and walks them every second, so a record is two parts:
// in front, small, the fields the tick's walks and every link frame read; aside, made on first use,
// the large and rarely read rest (cards, addresses, key changes, proofs of address, presence). A
// copy of a record copies its aside part too: copies never share state.
struct PeerRecord {
    // Proof of address (MeshNodeProof.cpp). A key says who sent a packet, never where from.
    struct Shown {
        Bytes exchange;             // our exchange public key for the peer
        std::optional<Endpoint> to; // the one endpoint it went to
        bool spread = false;        // it also went elsewhere (another endpoint, a relay)
    };
    struct Unproven {
        Endpoint at;                  // an endpoint of the peer that proved nothing yet
        std::int64_t in = 0, out = 0; // bytes that came from it and went to it
    };
    struct PathCheck {
        Endpoint to;               // the path being checked
        Bytes challenge;           // 8 random bytes that a pong from there must echo
        double started = 0;        // when the check started
        double lastPing = longAgo; // when its last ping went
        int pings = 0;             // pings sent so far
    };

    // The rarely read part of the record. Every record a neighbour's list makes has one, and most of
    // those never link: what only a link or a greeting sets is boxed, so their part stays small.
    struct Aside {
        // Who
        Boxed<NodeCard> card;             // its card from its last greeting (the profile kept when withheld)
        std::string source;               // how we learned of it ("seed", "lan", "pex", ...)
        std::optional<Bytes> learnedFrom; // the peer whose exchange told us of it
        std::map<Bytes, double> reaches;  // peers it said it links to, and when it said so

        // Where
        std::vector<Endpoint> candidates;    // addresses it may be reached at, best first
        std::vector<Bytes> via;              // relays it was lately heard through, newest first (a few)
        Boxed<std::set<Bytes>> failedRelays; // relays that could not carry to it since it last linked

        // The link's keys
        Boxed<Bytes> theirExchange;   // the peer's exchange public key the secret was made with
        Boxed<LinkExchange> exchange; // our exchange key for this peer's session
        Boxed<Bytes> secretMine;      // our exchange public key the secret was made with
        Boxed<PendingKey> pending;    // a change of key under way

        // The link's life
        std::optional<double> rtt;    // the round trip of our last ping, in seconds
        std::optional<double> offset; // its wall clock less ours, in seconds

        // Its rider
        Boxed<Bytes> presence; // its last presence body

        // Proof of address
        Shown shown;              // where our exchange key for it went
        Boxed<Unproven> unproven; // the one unproven endpoint it spoke from, with its byte counts
        Boxed<PathCheck> check;   // the check of a new path under way
    };

    // What the tick's walks read
    Bytes key;                 // the peer's signing public key (32 bytes)
    bool linked = false;       // both sides hold the link
    bool wanted = false;       // we want a link to it and keep trying
    bool relays = false;       // it offers relay seats
    bool archives = false;     // it is an archive server
    bool ledgerClient = false; // it keeps records under an archive policy (and may send ledger frames)
    bool lan = false;          // it was found on the local network
    bool introduced = false;   // we asked a linked peer to introduce us since it was last linked
    bool withholds = false;    // it sent its card without the profile (we had it already)
    std::uint8_t channel = 0;  // the channel it rides on (0: none)
    NodeRole cardRole = NodeRole::peer; // the role on its card (kept by setCard and the node's reindex)
    bool exchangeSent = false;          // our exchange key went to it in a greeting
    bool cardSent = false;              // our full card reached it in this session (its welcome came)
    std::uint8_t cardTries = 0;         // full cards sent unanswered in this session
    float position = 0;                 // its place on the channel's loop
    std::int64_t attempts = 0;          // greetings tried since it was last linked
    double lastHeard = 0;               // when an authenticated packet from it last came
    double lastSent = 0;                // when we last sent it a frame
    double linkedAt = 0;                // when it linked (0: never)
    double firstSeen = 0;               // when the record was made
    double nextTry = 0;                 // when the next greeting is due
    double lastRepair = 0;              // when we last greeted it again after it fell silent
    double lastUpgradeTry = 0;        // when we last tried a better path (IPv6, or direct instead of relayed)
    std::optional<Endpoint> endpoint; // the address its link uses (absent: only through a relay)
    Boxed<Bytes> relay;               // the relay its link goes through, if any
    std::vector<Endpoint> proven;     // endpoints at which it showed it receives what we send, newest first

    // What every link frame reads
    double lastDirect = longAgo;       // when a frame from it last came straight, not relayed
    double lastDirect6 = longAgo;      // the same over IPv6
    double lastPresenceSent = longAgo; // when we last sent it ours
    double lastCardSent = longAgo;     // when we last sent our card
    double presenceAt = 0;             // when its last presence came
    std::uint32_t presenceCounter = 0; // the frame counter it came with (an older one is ignored)
    std::uint32_t theirLink = 0;       // the peer's link id, put on every frame to it
    std::uint32_t counter = 0;         // the last frame counter we sent
    Boxed<LinkSecret> secret;          // the current link secret (most records never link)
    ReplayWindow window;               // the frame counters we took from it

    // Where the node's indexes hold this record. Kept by the node alone: a copy of a record
    // that is stored back keeps the stored record's places (MeshNode::store).
    struct Places {
        std::int32_t linked = -1;    // in the linked peers
        std::int32_t archive = -1;   // in the linked archive servers
        std::int32_t relayed = -1;   // in the peers reached through a relay
        std::int32_t waiting = -1;   // in the wanted peers that keep failing to link
        std::int32_t shown = -1;     // in the unlinked peers with a card heard lately (the snapshot's)
        std::int32_t choosable = -1; // in the unlinked peers a server's choice may change
        // When its upkeep is looked at next (minus infinity: it waits for the greeting cap).
        double due = std::numeric_limits<double>::infinity();
        std::uint64_t serial = 0; // orders records that fall due at the same time (0: not yet indexed)
        // Counted among the unlinked records, and under which teller (null: none).
        bool learned = false;
        std::pair<const Bytes, std::int64_t>* learnedBy = nullptr;
        // Its row in the snapshot (-1: none), whether that counts as a linked row and the clock
        // offset it adds to the median (NaN: none).
        std::int32_t row = -1;
        bool linkedRow = false;
        double offsetCounted = std::numeric_limits<double>::quiet_NaN();
        // When its row leaves the snapshot for being heard too long ago, and when a link its row
        // shows grows too old to show (infinity: not looked for).
        double shownUntil = std::numeric_limits<double>::infinity();
        double reachesUntil = std::numeric_limits<double>::infinity();
        // The last flood of an item that looked at it (MeshNodeGossip.cpp): a flood that starts
        // its walk over the links again skips those it has seen.
        std::uint64_t flood = 0;
    };
    Places places;

    // The records of a node's table written since its last snapshot, each once; an entry is null
    // where the record was dropped since.
    using Changes = std::vector<PeerRecord*>;
    // Puts the record on the list of its node's table (copies are on none). Whoever writes a field
    // a snapshot row shows (in front; the aside part marks itself) calls it.
    void touch() { watch_.touch(); }
    // Binds a record in a node's table to the table's list, and puts it on it.
    void watch(Changes& changes) {
        watch_.changes = &changes;
        watch_.self = this;
        watch_.touch();
    }
    // Takes the record off the list after the node read it.
    void untouch() { watch_.at = -1; }

    // The aside part, made on first use; read from a record without one, it is empty. Taking it to
    // write marks it changed, so reads that change nothing take it const.
    Aside& aside() {
        if (!aside_.part) aside_.part = std::make_unique<Aside>();
        aside_.stamp = Held::nextStamp();
        watch_.touch();
        return *aside_.part;
    }
    const Aside& aside() const { return aside_.part ? *aside_.part : empty(); }
    bool hasAside() const { return aside_.part != nullptr; }
    // Renewed, unique across all records, whenever the aside part may have changed: equal stamps
    // mean the same record's aside part, unchanged.
    std::uint64_t asideStamp() const { return aside_.stamp; }

    // Sets the card and the role read from it.
    void setCard(std::optional<NodeCard> card) {
        cardRole = card ? card->role : NodeRole::peer;
        aside().card = std::move(card);
    }

    bool isDirect() const { return linked && !relay && endpoint.has_value(); }
    // A relay on hand: it offers seats, is linked directly and is reachable from the internet, so
    // a node behind a strict NAT can hold a seat at it. Nodes on loopback or a private network
    // are not, whatever they offer.
    bool isAnchor() const { return relays && !relay && endpoint && endpoint->isGlobal(); }
    NodeRole role() const { return cardRole; }

private:
    // Owns the aside part; a copy copies it. Whatever is written over takes a new stamp.
    struct Held {
        std::unique_ptr<Aside> part;
        std::uint64_t stamp = nextStamp();
        Held() = default;
        Held(const Held& other) : part(other.part ? std::make_unique<Aside>(*other.part) : nullptr) {}
        Held(Held&& other) noexcept : part(std::move(other.part)) { other.stamp = nextStamp(); }
        Held& operator=(const Held& other) {
            if (this != &other) part = other.part ? std::make_unique<Aside>(*other.part) : nullptr;
            stamp = nextStamp();
            return *this;
        }
        Held& operator=(Held&& other) noexcept {
            part = std::move(other.part);
            stamp = nextStamp();
            other.stamp = nextStamp();
            return *this;
        }
        ~Held() = default;
        // Shared by the nodes of all threads, so it is atomic.
        static std::uint64_t nextStamp() {
            static std::atomic<std::uint64_t> last{0};
            return last.fetch_add(1, std::memory_order_relaxed) + 1;
        }
    };
    static const Aside& empty() {
        static const Aside none;
        return none;
    }
    // The record's place on its table's list of changes. A copy or a move makes a record on no
    // list; a record written over stays on its own list and goes on it, as every field may differ.
    struct Watch {
        Changes* changes = nullptr;
        PeerRecord* self = nullptr;
        std::int32_t at = -1; // where on the list (-1: not on it)
        Watch() = default;
        Watch(const Watch&) {}
        Watch(Watch&&) noexcept {}
        Watch& operator=(const Watch&) {
            touch();
            return *this;
        }
        Watch& operator=(Watch&&) noexcept {
            touch();
            return *this;
        }
        // Records never move in the table, but a dropped one leaves a hole on the list.
        ~Watch() {
            if (changes && at >= 0) (*changes)[static_cast<std::size_t>(at)] = nullptr;
        }
        void touch() {
            if (!changes || at >= 0) return;
            at = static_cast<std::int32_t>(changes->size());
            changes->push_back(self);
        }
    };
    Held aside_;
    Watch watch_;
};

// The records that meet one condition, in no particular order, each added and removed in constant
// time through its place in the record. Records never move in the node's table, so the pointers
// hold until a record is dropped (and a record leaves every index before it is dropped).
class PeerIndex {
public:
    explicit PeerIndex(std::int32_t PeerRecord::Places::*place) : place_(place) {}

    void set(PeerRecord& record, bool member) {
        std::int32_t& at = record.places.*place_;
        if (member == (at >= 0)) return;
        if (member) {
            at = static_cast<std::int32_t>(records_.size());
            records_.push_back(&record);
            ++changes_;
            return;
        }
        PeerRecord* last = records_.back();
        records_[static_cast<std::size_t>(at)] = last;
        last->places.*place_ = at;
        records_.pop_back();
        at = -1;
        ++changes_;
    }
    std::size_t size() const { return records_.size(); }
    // Renewed whenever a record joins or leaves: a walk over the records that sends may see it change.
    std::uint64_t changes() const { return changes_; }
    bool empty() const { return records_.empty(); }
    PeerRecord* operator[](std::size_t at) const { return records_[at]; }
    auto begin() const { return records_.begin(); }
    auto end() const { return records_.end(); }
    void clear() {
        for (PeerRecord* r : records_)
            r->places.*place_ = -1;
        records_.clear();
        ++changes_;
    }

private:
    std::int32_t PeerRecord::Places::*place_;
    std::vector<PeerRecord*> records_;
    std::uint64_t changes_ = 0;
};

// An address we greet without knowing whose it is (a seed, a LAN or hash-table find).
struct Probe {
    std::int64_t attempts = 0; // greetings sent to it
    double next = 0;           // when the next is due
    std::string source;        // where the address came from
};

// Greetings sent and not yet answered, by their time stamp and the address they went to (absent
// for a greeting through a relay). Entries count for 30 s.
struct HelloLog {
    static constexpr double window = 30;

    struct Sent {
        double at = 0;             // when it went
        LinkExchange exchange;     // the exchange key it carried
        std::optional<Bytes> peer; // the key it went to, when known
        bool full = false;         // it carried our card's profile: its welcome says the card arrived
    };

    std::map<std::uint64_t, std::map<std::optional<Endpoint>, Sent>> byTime;

    // The key of the entry a reply from `from` answers: the same address, else the first of the
    // same site (a remapped port or another address of the same /64).
    std::optional<std::optional<Endpoint>> match(std::uint64_t echo, const std::optional<Endpoint>& from,
                                                 double now) const;
    std::optional<Sent> take(std::uint64_t echo, const std::optional<Endpoint>& from, double now);
    void prune(double now);
};

} // namespace voveravu
