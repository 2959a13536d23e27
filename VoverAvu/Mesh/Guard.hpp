// The node's defences against floods and spoofing: every budget the node spends on strangers and on
// linked peers, the stateless cookie challenge, provisional records, writer allowances, penalty
// points and bans. The guard owns these tables and answers admission questions; the node asks them
// on its queue and does the sending and unlinking itself. Plain value, not thread-safe. Every
// refusal is silent: the guard only counts it.
#pragma once

#include "VoverAvu/Addressing/Endpoint.hpp"
#include "VoverAvu/Crypto/Primitives.hpp"
#include "VoverAvu/Mesh/MeshTypes.hpp"
#include "VoverAvu/Support/Bytes.hpp"
#include "VoverAvu/Support/RateLimit.hpp"
#include "VoverAvu/Support/RecentIDs.hpp"
#include "VoverAvu/Wire/Envelope.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace voveravu {

struct MeshTuning;

class Guard {
public:
    using Random = std::function<void(std::span<std::uint8_t>)>;

    // `random` makes the cookie keys; `tuning` holds the budgets (it outlives the guard).
    Guard(const MeshTuning& tuning, Random random);
    // The age order points into the provisional table.
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    // Sets the node-wide budgets for the node's role (a relay or observer gets ten times a peer's)
    // and dates the cookie key at `now`.
    void reset(bool server, double now);

    bool isBanned(const Bytes& key, double now) const;
    bool isMuted(const Bytes& writer, double now) const;
    const DefenceStats& stats() const { return stats_; }

    // Greetings that come in

    // Whether the key's greeting budget has room; only looked at, counted as refused when not.
    bool keyMayGreet(const Bytes& sender, double now);
    // The key's greeting budget is charged only once the greeting's signature held, so forged
    // greetings in an honest key's name cannot use it up.
    void chargeGreeting(const Bytes& sender, double now);
    // A greeting that came through a relay: within the node's greeting budget.
    bool admitRelayedGreeting(double now);

    enum class Greeting { refuse, admit, challenge };
    struct GreetingAnswer {
        Greeting verdict = Greeting::refuse;
        Bytes cookie; // for a challenge: the cookie to send back
    };
    // A greeting straight from `from`: its address's and site's budgets, then its cookie, then the
    // node's greeting budget for one whose size covers our welcome (`welcomeFits`), else a cookie
    // challenge within the cookie budget.
    GreetingAnswer admitDirectGreeting(const Endpoint& from, const Bytes& sender,
                                       const std::optional<Bytes>& cookie,
                                       const std::function<bool()>& welcomeFits, double now);
    // Our cookie for a greeting from `from` in the name of `key` (absent when the HMAC fails).
    std::optional<Bytes> cookieFor(const Endpoint& from, ByteView key) const;
    // Whether a greeting's cookie is one we made for that address and key (current or old key).
    bool cookieHolds(const Bytes& cookie, const Endpoint& from, const Bytes& key) const;

    // Greetings we send

    // Whether we may greet `to`, an address that proved nothing: its own budget, its site's while
    // the site never proved it hears us, and the node's outgoing budget. Counted as held when not.
    bool mayGreet(const Endpoint& to, double now);
    bool outgoingSpent(double now) const;
    // A site proven to receive what we send there is no longer a stranger to our greetings.
    void noteAnswered(const Endpoint& from, double now);
    // A cookie a node challenged our greeting with, kept for the next greeting to that address.
    void holdCookie(const Endpoint& from, Bytes cookie, double now);
    std::optional<Bytes> heldCookie(const Endpoint& to, double now) const;
    // At most one answer to a cookie per address in a short while.
    bool answeredCookieLately(const Endpoint& from, double now) const;
    void noteCookieAnswered(const Endpoint& from, double now);

    // Provisional records (made by a greeting, not linked yet)

    // Notes `key`; returns the oldest key when the table is over `limit` (the node forgets it): the
    // one noted longest ago, of equal times the first noted. Found in logarithmic time, as a relay
    // greeted by thousands at once is over its limit on every greeting.
    std::optional<Bytes> noteProvisional(const Bytes& key, std::size_t limit, double now);
    void forgetProvisional(const Bytes& key);
    bool isProvisional(const Bytes& key) const { return provisional_.count(key) != 0; }

    // Linked peers

    enum class Link { admit, refuse, overRate };
    // A link frame of `kind` from `from`; ledger frames only when `ledgerAllowed`. `overRate`: the
    // peer went past its packet rate (the node penalises it).
    Link admitLinkFrame(const Bytes& from, Wire::LinkKind kind, ByteView payload, bool ledgerAllowed,
                        double now);
    // An answer of `cost` bytes to a peer's question, within the peer's answer budget.
    bool mayAnswer(const Bytes& to, double cost, double now);
    // A ping that checks a new path of a peer, within the node-wide check budget.
    bool mayCheckPath(double now);

    // Signed items

    // An item from a linked peer may be checked: within the link's and the node's check budgets.
    bool mayCheckItem(const Bytes& from, double now);
    bool writerAllowed(const Bytes& writer, double now);
    void countRefusedItem() { stats_.itemsRefused += 1; }
    // A writer's allowance ran out: counts the refusal, and for an item of about now (`recent`)
    // counts a drop, once an item: the copies of one item that the flood brings from every linked
    // forwarder are one excess of its writer, not one each. True when the writer is muted by this
    // drop (the node penalises a linked one).
    bool overAllowance(const Bytes& writer, std::uint64_t item, bool recent, double now);

    // Adds penalty points (they fade at one a second); true when the key is banned by them.
    bool penalise(const Bytes& key, double points, double now);

    // Relaying

    // A greeting from `from` relayed to `target`, a seat holder.
    bool mayRelayGreeting(const Bytes& from, const Bytes& target, double now);
    // A reply from `from` to a seat holder that wrote to it.
    bool mayRelayReply(const Bytes& from, double now);

    // Turns the cookie key when due and tidies the tables; returns the provisional keys that are
    // stale (the node forgets them).
    std::vector<Bytes> upkeep(double now);

private:
    friend struct MeshNodeTestAccess;

    struct HeldCookie {
        Bytes cookie;
        double at = 0;
    };
    struct Drops {
        std::int64_t count = 0;
        double since = 0;
    };
    struct Score {
        double points = 0;
        double at = 0;
    };

    Key32 freshKey();

    const MeshTuning& tuning_;
    Random random_;

    RateTable<Endpoint> greetFromEndpoint_;
    RateTable<Endpoint> greetFromHost_;
    RateTable<Bytes, BytesHash> greetFromKey_;
    TokenBucket greetBudget_;
    TokenBucket cookieBudget_;
    double busyUntil_ = -1;
    Key32 cookieKey_{};
    Key32 oldCookieKey_{};
    double cookieKeyAt_ = 0;
    std::unordered_map<Endpoint, HeldCookie> cookiesHeld_;
    std::unordered_map<Endpoint, double> cookieAnswered_;
    struct Noted {
        double at = 0;
        std::uint64_t order = 0; // orders keys noted at the same time
    };
    std::unordered_map<Bytes, Noted, BytesHash> provisional_;
    // The same keys, oldest first (the keys are the table's own, which never move).
    std::map<std::pair<double, std::uint64_t>, const Bytes*> provisionalByAge_;
    std::uint64_t provisionalNoted_ = 0;
    RateTable<Endpoint> greetTo_;
    // Greetings to sites (an IPv4 address or an IPv6 /64) that never sent a verified packet:
    // addresses from unauthenticated sources must not steer our greetings at a stranger.
    RateTable<Endpoint> greetToSite_;
    // Sites that proved they receive what we send there.
    std::unordered_map<Endpoint, double> answeredSites_;
    // Bytes a peer's questions (ids, want, getPeers, summary) may draw from us. A real catch-up from
    // one peer (a few hundred items of up to about 1.2 KB every 3 s reconciliation round) fits in
    // the burst and runs at up to 128 KiB/s; a peer asking in a loop gets no more.
    RateTable<Bytes, BytesHash> answers_;
    // Pings that check a new path of a peer, all peers together: each peer has at most one check
    // going, but many linked peers forging paths must not add up to a flood.
    TokenBucket checkBudget_;
    TokenBucket greetOutBudget_;
    RateTable<Bytes, BytesHash> linkPackets_;
    RateTable<Bytes, BytesHash> linkGossip_;
    RateTable<Bytes, BytesHash> linkItems_;
    RateTable<Bytes, BytesHash> relayedFrom_;
    RateTable<Bytes, BytesHash> relayedVia_;
    RateTable<Bytes, BytesHash> relayGreetings_;
    RateTable<Bytes, BytesHash> relayReplies_;
    TokenBucket itemChecks_;
    RateTable<Bytes, BytesHash> writers_;
    std::unordered_map<Bytes, Drops, BytesHash> writerDrops_;
    RecentIDs refusedItems_; // items that counted a drop, within the drops' window
    std::unordered_map<Bytes, double, BytesHash> muted_;
    std::unordered_map<Bytes, Score, BytesHash> scores_;
    std::unordered_map<Bytes, double, BytesHash> banned_;
    double lastTidy_ = 0;
    DefenceStats stats_;
};

} // namespace voveravu
