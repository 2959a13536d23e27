// Greetings and links: hellos and welcomes with their log, link keys and their hand-over, the card
// exchange, candidate addresses, timing, unlinking, and receiving link frames.
#include "VoverAvu/Mesh/MeshNode.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace voveravu {

namespace {

bool sameKey(const std::optional<Bytes>& a, const std::optional<Bytes>& b) {
    return a == b;
}

Bytes keyBytes(const Key32& key) {
    return Bytes(key.begin(), key.end());
}

// Where a peer heard from was found: on the local network, not from this computer's own loopback
// (where no local-network service runs).
bool onLocalNetwork(const Endpoint& from) {
    return from.isPrivate() && !from.isLoopback();
}

} // namespace

// The outer optional says whether a hello was found, the inner one where it was sent, with an
// empty inner value for a hello sent through a relay. Nothing is removed, so admitGreeting can ask
// first and take can still find the entry.
std::optional<std::optional<Endpoint>>
HelloLog::match(std::uint64_t echo, const std::optional<Endpoint>& from, double now) const {
    auto group = byTime.find(echo);
    if (group == byTime.end()) return std::nullopt;
    auto exact = group->second.find(from);
    if (exact != group->second.end() && now - exact->second.at < window) return exact->first;
    // An answer that came through a relay matches only a hello that went through one.
    if (!from) return std::nullopt;
    const Endpoint site = from->site();
    // The answer may come from another address of the same site. The address returned is the one
    // the hello was logged under, since take needs it to find the entry.
    for (const auto& [to, sent] : group->second)
        if (to && to->site() == site && now - sent.at < window) return to;
    return std::nullopt;
}

// Removes what it finds, so a second welcome or cookie with the same echo finds nothing and has no
// effect.
std::optional<HelloLog::Sent> HelloLog::take(std::uint64_t echo, const std::optional<Endpoint>& from,
                                             double now) {
    auto key = match(echo, from, now);
    if (!key) return std::nullopt;
    auto group = byTime.find(echo);
    auto it = group->second.find(*key);
    Sent sent = std::move(it->second);
    group->second.erase(it);
    // Empty groups go at once, so the log holds no time without a hello.
    if (group->second.empty()) byTime.erase(group);
    return sent;
}

void HelloLog::prune(double now) {
    for (auto group = byTime.begin(); group != byTime.end();) {
        // The same bound as in match: with a window of 10, a hello sent at 5 is gone at 15,
        // because 10 < 10 is false.
        std::erase_if(group->second, [now](const auto& kv) { return !(now - kv.second.at < window); });
        group = group->second.empty() ? byTime.erase(group) : std::next(group);
    }
}

// The salt and the first key are those of the side that receives the frames. receiveHello and
// receiveWelcome compute the peer's number with the roles swapped, so both ends agree on each
// direction's number without sending it.
std::uint32_t MeshNode::ownLinkID(const Bytes& peerKey) const {
    return Handshake::linkID(linkSalt_, identity_.publicKey(), peerKey);
}

// The shorter way round when the channel is a loop: on a loop of 10, positions 1 and 9 are 8 apart
// one way and 2 the other, so 2 is returned. fmod first takes off whole laps, so 23 counts as 3.
// Without a loop length it is the plain difference.
float MeshNode::ringDistance(std::uint8_t channel, float a, float b) const {
    float d = std::fabs(a - b);
    auto loop = config_.loopLength ? config_.loopLength(channel) : std::nullopt;
    if (loop && *loop > 0) {
        const float m = std::fmod(d, *loop);
        d = std::min(*loop - m, m);
    }
    return d;
}

// Hellos, welcomes and welcomeSize all start here, so a field added here changes the size test of
// admitGreeting along with the packets. The caller adds what belongs to one packet: cookie, echo
// or seen.
Handshake MeshNode::ownHandshake(Bytes exchange, bool full) {
    Handshake hs;
    hs.card = card_;
    hs.exchange = std::move(exchange);
    hs.linkSalt = linkSalt_;
    hs.channel = channel_;
    // Channel 0 has no position; the receiver then keeps the position it knew.
    if (channel_ != 0) hs.position = position_;
    hs.relays = willRelay();
    hs.addresses = ownAddresses();
    hs.withheld = !full;
    hs.archives = archive_.server;
    // A node that serves the archive does not also call itself a client.
    hs.ledgerClient = !archive_.server && archive_.hasPolicy;
    return hs;
}

// Without an exchange given, the node's general key is used, as for probes of addresses whose peer
// is not known. Hellos sent through a relay are not padded, because their admission has no size
// test.
std::optional<Bytes> MeshNode::makeHello(bool padded, std::optional<Bytes> cookie,
                                         const std::optional<LinkExchange>& exchange, bool full) {
    const std::uint64_t now = wallMs();
    const LinkExchange& ex = exchange ? *exchange : exchange_;
    Handshake hs = ownHandshake(keyBytes(ex.publicKey()), full);
    hs.cookie = std::move(cookie);
    Bytes body = hs.encoded();
    if (padded) {
        Handshake fullForm = hs;
        fullForm.withheld = false;
        const auto fullLength = static_cast<std::int64_t>(fullForm.encoded().size());
        const auto length = static_cast<std::int64_t>(body.size());
        // Brings the body to 128 bytes more than the full form, but not past 1092, so that the
        // welcome can pass the other side's size test. With 400 bytes now and 700 in full, 428 are
        // added, giving 828; with 1000 in full, 692 are added, giving 1092. A body already longer
        // gets none.
        const std::int64_t pad =
            std::max<std::int64_t>(0, std::min(fullLength + 128 - length, 1092 - length));
        body.resize(body.size() + static_cast<std::size_t>(pad), 0);
    }
    greetingsSigned_ += 1;
    return Wire::seal(Wire::SignedKind::hello, body, identity_, now);
}

// Welcomes and cookies echo the signed time, so that is what the hello is logged under. Two hellos
// to one address in the same millisecond share an entry, and the later one stands.
void MeshNode::noteSent(ByteView hello, const std::optional<Endpoint>& to, const LinkExchange& exchange,
                        const std::optional<Bytes>& peerKey, bool full) {
    const auto echo = Wire::signedTime(hello);
    hellos_.byTime[echo].insert_or_assign(to, HelloLog::Sent{clock_(), exchange, peerKey, full});
    if (!peerKey) return;
    auto it = peers_.find(*peerKey);
    if (it == peers_.end()) return;
    Peer& record = it->second;
    noteShown(record, exchange.publicKey(), to);
    // Only a hello with the record's own session key counts as having shown it. receiveWelcome
    // uses this to tell whether the peer may already be working with that key.
    if (record.aside().exchange && record.aside().exchange->publicKey() == exchange.publicKey())
        record.exchangeSent = true;
    // A full greeting may be lost on the way (or answered by a cookie that goes unanswered): the card
    // counts as sent only when the welcome that answers it comes back.
    if (!full && !record.withholds) record.cardSent = false;
}

// One key for each peer, kept until the link ends, so that hellos to several addresses and through
// a relay all lead to the same link key. For a peer with no record the key is made but not kept,
// and the caller must hold on to it.
LinkExchange MeshNode::sessionExchange(const Bytes& key) {
    auto it = peers_.find(key);
    if (it != peers_.end() && it->second.aside().exchange) return *it->second.aside().exchange;
    LinkExchange fresh = freshExchange();
    if (it != peers_.end()) it->second.aside().exchange = fresh;
    return fresh;
}

// The profile goes in a greeting to a proven endpoint, or to a linked peer that does not withhold
// its own.
bool MeshNode::cardGoes(const Bytes& key, bool proved) const {
    if (proved) return true;
    const Peer* record = peer(key);
    return record && record->linked && !record->withholds;
}

void MeshNode::sendHello(const Bytes& key) {
    const Peer* found = peer(key);
    if (!found) return;
    const NetworkReach reach = transport_->reach();
    std::vector<Endpoint> targets;
    for (const auto& c : found->aside().candidates) {
        // The limit counts only addresses that can be reached now. The endpoint in use is added in
        // front if it is not among them, so a limit of 4 may give 5 targets.
        if (static_cast<std::int64_t>(targets.size()) >= tuning_.greetAddresses) break;
        if (reach.canReach(c)) targets.push_back(c);
    }
    if (found->endpoint && std::find(targets.begin(), targets.end(), *found->endpoint) == targets.end())
        targets.insert(targets.begin(), *found->endpoint);
    if (targets.empty() && !found->relay) return;
    // The exchange key is made only once a greeting actually goes out: a refused pass costs nothing.
    std::optional<LinkExchange> ex;
    const auto exchange = [&]() -> const LinkExchange& {
        if (!ex) ex = sessionExchange(key);
        return *ex;
    };
    std::optional<Bytes> shared[2]; // the cookie-less hello for full false and true
    for (const auto& target : targets) {
        // Looked up afresh for each target, so that a record gone in the meantime ends the pass
        // and the endpoint compared is the current one.
        const Peer* record = peer(key);
        if (!record) return;
        const bool current = record->endpoint == target && record->linked;
        // Only the linked peer's endpoint in use goes past the guard. Another address of the same
        // peer is limited like a stranger's.
        if (!current && !mayGreet(target, false)) continue;
        const bool full = cardGoes(key, current);
        std::optional<Bytes> hello;
        if (auto cookie = heldCookie(target)) {
            hello = makeHello(true, cookie, exchange(), full);
        } else {
            // Signing is the costly part, and without a cookie the hello is the same for every
            // address, so it is made once for each form. A hello with a cookie is made for its own
            // address.
            auto& cached = shared[full ? 1 : 0];
            if (!cached) cached = makeHello(true, std::nullopt, exchange(), full);
            hello = cached;
        }
        if (!hello || (current && !mayReach(key, target, hello->size()))) continue;
        noteSent(*hello, target, exchange(), key, full);
        raw(*hello, target);
    }
    const Peer* record = peer(key);
    if (record && record->relay) {
        const bool full = record->linked;
        const Bytes relay = *record->relay;
        if (auto hello = makeHello(false, std::nullopt, exchange(), full)) {
            // Logged only if the relay was handed the hello, and under no address, which is how
            // the relayed welcome is looked up.
            if (sendViaRelay(*hello, key, relay)) noteSent(*hello, std::nullopt, exchange(), key, full);
        }
    }
}

// False means only that the guard refused the greeting. An address out of reach or a hello that
// may not go returns true, so tryProbes counts the try and gives the address up in the end.
bool MeshNode::sendHello(const Endpoint& to, const std::optional<Bytes>& peerKey) {
    if (!transport_->reach().canReach(to)) return true;
    bool proved = false;
    if (peerKey) {
        const Peer* record = peer(*peerKey);
        proved = record && record->linked && record->endpoint == to;
    }
    if (!mayGreet(to, proved)) return false;
    // Without a known peer the general key is used and the profile withheld. The log keeps the
    // key, so receiveWelcome can make it the session key of whoever answers.
    const LinkExchange ex = peerKey ? sessionExchange(*peerKey) : exchange_;
    const bool full = peerKey ? cardGoes(*peerKey, proved) : false;
    auto hello = makeHello(true, heldCookie(to), ex, full);
    if (!hello || (proved && !mayReach(*peerKey, to, hello->size()))) return true;
    noteSent(*hello, to, ex, peerKey, full);
    raw(*hello, to);
    return true;
}

// Sends a full hello to a linked peer. Unless forced, it waits for the gap and stops after the
// allowed tries; receiveWelcome clears the tries when the card is known to have arrived.
void MeshNode::sendCard(const Bytes& key, bool force) {
    auto it = peers_.find(key);
    if (it == peers_.end() || !it->second.linked) return;
    const double now = clock_();
    if (!force && !(now - it->second.lastCardSent > tuning_.cardGap)) return;
    // A peer that never answers gets a few tries per link key, not a card every gap for ever.
    if (!force && it->second.cardTries >= tuning_.cardTries) return;
    it->second.lastCardSent = now;
    // Forced sends go past the limit of tries, so the count stops at its type's maximum; wrapping
    // to 0 would open a new round of tries.
    if (it->second.cardTries < std::numeric_limits<std::uint8_t>::max()) it->second.cardTries += 1;
    // This may write a new key into the record, so the record is read again after it.
    const LinkExchange ex = sessionExchange(key);
    const Peer& record = peers_.at(key);
    if (!record.relay && record.endpoint) {
        const Endpoint endpoint = *record.endpoint;
        auto hello = makeHello(true, heldCookie(endpoint), ex, true);
        if (hello && mayReach(key, endpoint, hello->size())) {
            noteSent(*hello, endpoint, ex, key, true);
            raw(*hello, endpoint);
        }
    } else if (record.relay) {
        const Bytes relay = *record.relay;
        if (auto hello = makeHello(false, std::nullopt, ex, true)) {
            if (sendViaRelay(*hello, key, relay)) noteSent(*hello, std::nullopt, ex, key, true);
        }
    }
}

MeshNode::Peer MeshNode::newPeer(const Bytes& key, std::string source, double now) const {
    Peer p;
    p.key = key;
    p.aside().source = std::move(source);
    p.firstSeen = now;
    return p;
}

bool MeshNode::roomForLink(const Handshake& hs) const {
    if (hs.card.role != NodeRole::observer) {
        std::int64_t limit = config_.maxLinks;
        // A peer close by on the same channel finds twice the links. With maxLinks 50 and linkRoom
        // 8, a distant peer is let in below 58 links and a near one below 108, as the extra room
        // is added after doubling.
        if (channel_ != 0 && hs.channel == channel_ && hs.position &&
            ringDistance(channel_, position_, *hs.position) < tuning_.linkDistance)
            limit *= 2;
        limit += tuning_.linkRoom;
        return linkedCount() < limit;
    }
    // Observers have a cap of their own, which does not bind a node that is itself an observer.
    // With maxObservers 10 and a factor of 4, a relay takes 40 and a peer 10.
    if (card_.role == NodeRole::observer) return true;
    std::int64_t observers = 0;
    for (const Peer* p : linked_)
        if (p->role() == NodeRole::observer) ++observers;
    const std::int64_t cap =
        config_.maxObservers * (card_.role == NodeRole::relay ? tuning_.relayObserverFactor : 1);
    return observers < cap;
}

// Works on a copy of the record and stores it only near the end, so a greeting turned away early
// leaves the table as it was. An unlinked sender stays unlinked here: the link begins with its
// first genuine frame in receiveLink, or with a welcome to a hello of ours.
void MeshNode::receiveHello(const Wire::Signed& hello, const Handshake& hs, const Endpoint& from,
                            const std::optional<Bytes>& relayedBy) {
    const double now = clock_();
    const Bytes& sender = hello.sender;
    auto existing = peers_.find(sender);
    const bool isNew = existing == peers_.end();
    Peer record = isNew
                      ? newPeer(sender, relayedBy ? "relay" : (onLocalNetwork(from) ? "lan" : "inbound"), now)
                      : existing->second;
    if (!record.linked && !roomForLink(hs)) {
        const bool observer = hs.card.role == NodeRole::observer;
        // When full, a node still answers peers it wants, and a relay answers all but observers.
        if (observer || !(record.wanted || card_.role == NodeRole::relay)) return;
    }
    if (!record.aside().exchange) record.aside().exchange = freshExchange();
    const LinkExchange ex = *record.aside().exchange;
    auto secret = secretFor(record, hs.exchange, ex);
    if (!secret) return;
    // Only at a proven endpoint does the greeting skip the size test of its admission, so only
    // there may the welcome carry the full card.
    const bool proved =
        !relayedBy && record.linked && record.endpoint == from && !record.relay && isProven(record, from);
    adoptCard(hs, record);
    record.relays = hs.relays;
    record.channel = hs.channel;
    if (hs.position) record.position = *hs.position;
    std::vector<Endpoint> list;
    // The address the greeting came from goes first, ahead of those the sender lists, because
    // merge keeps this order and sendHello tries candidates from the front.
    if (!relayedBy && !record.linked) list.push_back(from);
    list.insert(list.end(), hs.addresses.begin(), hs.addresses.end());
    merge(list, record, !relayedBy && from.isPrivate());
    const std::uint32_t link = Handshake::linkID(hs.linkSalt, sender, identity_.publicKey());
    const Bytes mine = keyBytes(ex.publicKey());
    if (record.linked) {
        // The key of a running link is not replaced yet, since the welcome may be lost and the
        // peer would go on with the old one. The new key waits until receiveLink sees a genuine
        // frame under it. A repeat of the keys in use changes nothing.
        if (!(record.aside().theirExchange == hs.exchange && record.aside().secretMine == mine))
            record.aside().pending = PendingKey{*secret, hs.exchange, link, mine};
    } else {
        // With no link running there is no old key to protect, so the new one is used at once.
        takeKey(record, *secret, hs.exchange, link, mine);
        if (relayedBy) {
            record.relay = *relayedBy;
            noteVia(*relayedBy, record);
        }
    }
    record.exchangeSent = true;
    noteShown(record, mine, relayedBy ? std::nullopt : std::optional<Endpoint>(from));
    // A welcome is not answered, so one that carries the card does not count it as arrived: only
    // the welcome to a card of ours does (receiveWelcome).
    bool full;
    // An unlinked sender gets the card without its profile, and clearing cardSent makes
    // receiveLink send the full one once the link stands. A peer that withholds its own profile
    // gets none in return at an unproven address.
    if (proved) {
        full = true;
    } else if (record.withholds) {
        full = false;
    } else {
        full = record.linked;
        if (!full) record.cardSent = false;
    }
    // The peer may send link frames as soon as it has the welcome, so the number they carry must
    // already lead to its record.
    linkIndex_[ownLinkID(sender)] = sender;
    store(record);
    // After store, because noting the key may push out another provisional record.
    if (isNew) noteProvisional(sender);

    Handshake welcome = ownHandshake(mine, full);
    // The hello's own time lets the sender find it in its log and measure the round trip. The
    // address seen is left out for a relayed hello, where it would be the relay's.
    welcome.echo = hello.time;
    if (!relayedBy) welcome.seen = from;
    auto packet = Wire::seal(Wire::SignedKind::welcome, welcome.encoded(), identity_, wallMs());
    if (!packet) return;
    if (relayedBy)
        sendViaRelay(*packet, sender, *relayedBy);
    else
        raw(*packet, from);
}

// Completes a greeting of ours. As in receiveHello, the work is done on a copy, which reaches the
// table through store.
void MeshNode::receiveWelcome(const Wire::Signed& welcome, const Handshake& hs, const Endpoint& from,
                              const std::optional<Bytes>& relayedBy) {
    const double now = clock_();
    const std::optional<Endpoint> address = relayedBy ? std::nullopt : std::optional<Endpoint>(from);
    auto sent = hellos_.take(hs.echo, address, now);
    if (!sent) return;
    const Bytes& sender = welcome.sender;
    auto existing = peers_.find(sender);
    Peer record;
    if (existing != peers_.end()) {
        record = existing->second;
    } else {
        std::string source = "seed";
        if (relayedBy)
            source = "relay";
        else if (onLocalNetwork(from))
            source = "lan";
        else if (auto probe = probes_.find(from); probe != probes_.end())
            source = probe->second.source;
        record = newPeer(sender, source, now);
    }
    // A hello to a bare address may turn out to have reached an observer, so the observers' cap is
    // tested again here. Other roles are not refused, as it was this node that greeted them.
    if (!record.linked && hs.card.role == NodeRole::observer && card_.role != NodeRole::observer) {
        std::int64_t observers = 0;
        for (const Peer* p : linked_)
            if (p->role() == NodeRole::observer) ++observers;
        if (observers >=
            config_.maxObservers * (card_.role == NodeRole::relay ? tuning_.relayObserverFactor : 1))
            return;
    }
    adoptCard(hs, record);
    record.relays = hs.relays;
    record.channel = hs.channel;
    if (hs.position) record.position = *hs.position;
    const bool straight = !relayedBy;
    // Both sides may greet at once: a probe goes out with the general key while the peer's own
    // hello is answered with a session key. The peer may already use the second, so a welcome to
    // the first gives only its card and addresses, and an unlinked peer is greeted again with the
    // session key to settle on one.
    if (record.aside().exchange && record.exchangeSent &&
        record.aside().exchange->publicKey() != sent->exchange.publicKey()) {
        std::vector<Endpoint> list;
        if (straight && !record.linked) list.push_back(from);
        merge(list, record, from.isPrivate());
        const bool linked = record.linked;
        store(record);
        if (!linked) sendHello(sender);
        return;
    }
    // The key the hello carried becomes the session key, which is how a probe's general key passes
    // to the peer that answered.
    record.aside().exchange = sent->exchange;
    record.exchangeSent = true;
    auto secret = secretFor(record, hs.exchange, sent->exchange);
    if (!secret) return;
    std::vector<Endpoint> list;
    if (straight) list.push_back(from);
    list.insert(list.end(), hs.addresses.begin(), hs.addresses.end());
    merge(list, record, straight && from.isPrivate());
    // Kept before linked is set below, since the key change, the link time, the choice of path and
    // the Joined event depend on whether the link is new.
    const bool wasLinked = record.linked;
    const Bytes mine = keyBytes(sent->exchange.publicKey());
    // A welcome that repeats the keys in use leaves a running link alone, its pending key
    // included.
    if (!(wasLinked && record.aside().theirExchange == hs.exchange && record.aside().secretMine == mine)) {
        takeKey(record, *secret, hs.exchange, Handshake::linkID(hs.linkSalt, sender, identity_.publicKey()),
                mine);
        if (!wasLinked) record.linkedAt = now;
    }
    record.linked = true;
    record.attempts = 0;
    record.lastHeard = now;
    if (straight) {
        prove(record, from, now);
        adopt(from, record, now);
        if (hs.seen) noteSeen(*hs.seen, sender);
    } else if (!(record.linked && wasLinked && record.endpoint)) {
        // A relayed welcome does not move a running link off the direct endpoint it has.
        record.relay = *relayedBy;
        noteVia(*relayedBy, record);
    }
    // The welcome is the proof that the hello arrived, so only now does a card sent with it count
    // as delivered.
    if (sent->full) {
        record.cardSent = true;
        record.cardTries = 0;
    }
    linkIndex_[ownLinkID(sender)] = sender;
    const bool cardSent = record.cardSent;
    store(record);
    noteTiming(sender, hs.echo, welcome.time);
    // This first frame under the new key is what completes the link at the other end, whose
    // receiveHello left the record unlinked or the key pending.
    sendPing(sender);
    if (!cardSent) sendCard(sender, false);
    if (!wasLinked) {
        // Raised after store, so that whoever handles the event finds the linked record in the
        // table.
        raiseEvent(MeshEvent{MeshEvent::Joined{sender}});
        introduceNeighbours(sender);
    }
}

// Puts a link key into use at once. A key that differs from the one in use starts the replay
// window, the presence order and the frame count afresh.
void MeshNode::takeKey(Peer& record, const LinkSecret& secret, const Bytes& theirExchange, std::uint32_t link,
                       const Bytes& mine) const {
    // Under an unchanged key these must stay as they are: an empty window would accept old frames
    // again, and a frame count back at 0 would repeat numbers already used.
    if (record.aside().theirExchange != theirExchange || record.aside().secretMine != mine) {
        record.window = ReplayWindow{};
        record.presenceCounter = 0;
        record.counter = 0;
    }
    record.secret = secret;
    record.aside().secretMine = mine;
    record.aside().theirExchange = theirExchange;
    record.theirLink = link;
    record.aside().pending.reset();
}

std::optional<LinkSecret> MeshNode::secretFor(const Peer& record, const std::optional<Bytes>& theirs,
                                              const LinkExchange& mine) const {
    const Bytes minePublic = keyBytes(mine.publicKey());
    // With both public keys unchanged the secret would come out the same, so the one at hand is
    // returned and the exchange is not computed again.
    if (sameKey(record.aside().theirExchange, theirs) && record.aside().secretMine == minePublic &&
        record.secret)
        return record.secret;
    // Without the other side's key there is nothing to derive from, and the callers then drop the
    // greeting.
    if (!theirs) return std::nullopt;
    return LinkSecret::fromExchange(mine, *theirs, identity_.publicKey(), record.key);
}

void MeshNode::adoptCard(const Handshake& hs, Peer& record) const {
    record.archives = hs.archives;
    record.ledgerClient = hs.ledgerClient;
    NodeCard card = hs.card;
    if (hs.withheld) {
        record.withholds = true;
        // A withheld card comes without its profile, so the profile known from before is kept, or
        // an empty one if there was none. The rest of the card is replaced either way.
        card.profile = record.aside().card ? record.aside().card->profile : Bytes{};
    }
    record.setCard(std::move(card));
}

void MeshNode::merge(const std::vector<Endpoint>& list, Peer& record, bool fromLAN) const {
    auto& self = const_cast<MeshNode&>(*this); // isSelf reads the node's local-address cache
    // Walking backwards and inserting in front keeps the list's order and moves known addresses
    // up: A, B merged into C, A gives A, B, C. The cut below then takes the addresses longest
    // unconfirmed from the end.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        const Endpoint& e = *it;
        // A private address means something only within its own network, so it is taken only when
        // the greeting itself came straight from a private address.
        if (!e.isUsable() || self.isSelf(e) || (!fromLAN && e.isPrivate())) continue;
        std::erase(record.aside().candidates, e);
        record.aside().candidates.insert(record.aside().candidates.begin(), e);
    }
    if (static_cast<std::int64_t>(record.aside().candidates.size()) > tuning_.maxCandidates)
        record.aside().candidates.resize(static_cast<std::size_t>(tuning_.maxCandidates));
}

void MeshNode::adopt(const Endpoint& address, Peer& record, double now) {
    if (!address.isV4()) record.lastDirect6 = now;
    // A working IPv6 path is not given up for one IPv4 frame. With keepIPv6For at 60 and IPv6 last
    // heard at 100, a frame over IPv4 at 130 leaves the endpoint as it is, while one at 161
    // changes it.
    const bool keepV6 = record.endpoint && !record.endpoint->isV4() && address.isV4() &&
                        *record.endpoint != address && now - record.lastDirect6 < tuning_.keepIPv6For;
    if (!keepV6) record.endpoint = address;
    // A direct path is now known to work, so the relay is let go and the address needs no more
    // probing.
    record.relay.reset();
    record.lastDirect = now;
    record.lan = record.endpoint && record.endpoint->isPrivate();
    probes_.erase(address);
    // On the stored record (a proof of its address) the path may have changed; on a copy this
    // finds the stored one unchanged and the store that follows catches up.
    if (auto it = peers_.find(record.key); it != peers_.end() && &it->second == &record) reindex(record);
}

void MeshNode::noteTiming(const Bytes& key, std::uint64_t echo, std::uint64_t theirTime) {
    auto it = peers_.find(key);
    if (it == peers_.end()) return;
    const std::uint64_t nowMs = wallMs();
    // Testing echo against now before subtracting keeps the unsigned difference from wrapping. A
    // missing echo, one from the future or one older than 9999 ms gives no sample.
    if (!(echo > 0 && echo <= nowMs && nowMs - echo <= 9999)) return;
    const std::uint64_t d = nowMs - echo;
    const double sample = static_cast<double>(d) / 1000.0;
    Peer& record = it->second;
    // The first sample is taken whole and later ones are blended in, so that one slow answer moves
    // the figure little: 0.2 s followed by a sample of 0.3 s gives 0.23 s.
    record.aside().rtt = record.aside().rtt ? 0.7 * *record.aside().rtt + 0.3 * sample : sample;
    // Takes both ways as equally long. With echo 1000, now 1200 and their time 1600, the middle is
    // 1100 and their clock is 0.5 s ahead; a negative result means it is behind.
    const double middle = static_cast<double>(echo) + static_cast<double>(d) / 2.0;
    const double off = (static_cast<double>(theirTime) - middle) / 1000.0;
    record.aside().offset = record.aside().offset ? 0.8 * *record.aside().offset + 0.2 * off : off;
}

void MeshNode::sendPing(const Bytes& key) {
    Bytes payload;
    appendBE(payload, wallMs());
    sendLink(Wire::LinkKind::ping, payload, key);
}

// Ends the link but keeps the record and its candidate addresses, so the peer can be greeted again
// after relinkAfter. The wanted flag says whether this node still seeks it.
void MeshNode::unlink(const Bytes& key, bool wanted) {
    auto it = peers_.find(key);
    if (it == peers_.end()) return;
    Peer& record = it->second;
    const bool wasLinked = record.linked;
    record.linked = false;
    record.wanted = wanted;
    record.relay.reset();
    record.aside().failedRelays.reset();
    record.aside().presence.reset();
    record.attempts = 0;
    record.introduced = false;
    record.nextTry = clock_() + tuning_.relinkAfter;
    // A record that never linked keeps its keys, so a greeting still under way can complete. After
    // a real link the keys go, and the next one starts from a fresh exchange.
    if (wasLinked) {
        record.aside().exchange.reset();
        record.exchangeSent = false;
        record.secret.reset();
        record.aside().secretMine.reset();
        record.aside().theirExchange.reset();
        record.aside().pending.reset();
        record.cardSent = false;
        record.cardTries = 0;
        raiseEvent(MeshEvent{MeshEvent::Left{key}});
    }
    reindex(record);
    // Peers reached through this one lose their path as well. Their keys are copied first, because
    // relayLost may change the set being walked.
    std::vector<Bytes> relayed;
    for (const Peer* p : relayed_)
        if (p->relay == key) relayed.push_back(p->key);
    for (const auto& k : relayed)
        relayLost(k, key);
}

void MeshNode::receiveLink(const Wire::LinkView& frame, const Endpoint& from,
                           const std::optional<Bytes>& relayedBy) {
    auto index = linkIndex_.find(frame.link);
    if (index == linkIndex_.end()) return;
    // A copy, because the calls below may drop the record and change the index while the key is
    // still needed.
    const Bytes key = index->second;
    auto it = peers_.find(key);
    if (it == peers_.end()) return;
    Peer& record = it->second;
    // The record changes only once the frame is admitted: until then the frame's counter goes into
    // a copy of the window, and a pending key is only tried.
    ReplayWindow window = record.window;
    // The key in use is tried first and the pending one only if that fails, so frames sent before
    // the peer changed keys are still read.
    const bool promote = !(record.secret && frame.isGenuine(*record.secret));
    if (promote) {
        if (!record.aside().pending || !frame.isGenuine(record.aside().pending->secret)) return;
        // Counters start afresh under a new key, so the old window would wrongly turn its first
        // frames away.
        window = ReplayWindow{};
    }
    // Repeats are dropped before admission, so a copied frame cannot use up the peer's frame
    // budget.
    if (!window.accept(frame.counter)) return;
    const double now = clock_();
    // A refusal may have dropped the record, so nothing here touches it after false.
    if (!admitLinkPacket(key, frame.kind, frame.payload, now)) return;
    // A genuine frame shows that the peer holds the new key, so it takes over now. Clearing
    // cardSent and the tries lets the card be sent again under it.
    if (promote) {
        record.secret = std::move(record.aside().pending->secret);
        record.aside().theirExchange = std::move(record.aside().pending->exchange);
        record.theirLink = record.aside().pending->link;
        record.aside().secretMine = std::move(record.aside().pending->mine);
        record.aside().pending.reset();
        record.aside().presence.reset();
        record.presenceCounter = 0;
        record.cardSent = false;
        record.cardTries = 0;
        record.counter = 0;
    }
    record.window = window;
    bool answeredCheck = false;
    if (relayedBy) {
        // A relayed frame does not displace a direct path that was heard from within
        // relayLostAfter; late frames through the relay are common while a path changes.
        if (!record.endpoint || now - record.lastDirect > tuning_.relayLostAfter) record.relay = *relayedBy;
    } else {
        answeredCheck = takeStraightFrame(record, frame, from, now);
    }
    record.lastHeard = now;
    // For the side that answered a hello this is where the link begins: only a holder of the
    // agreed key can have sealed the frame.
    const bool joined = !record.linked;
    if (joined) {
        record.linked = true;
        record.linkedAt = now;
        record.attempts = 0;
    }
    const bool cardSent = record.cardSent;
    // The record was changed in place, so the indexes built on its fields must catch up before the
    // calls below use them. From here on the code goes by key and no longer by the record.
    reindex(record);
    checkPath(key, now);
    if (joined) {
        raiseEvent(MeshEvent{MeshEvent::Joined{key}});
        introduceNeighbours(key);
    }
    if (!cardSent) sendCard(key, false);

    using K = Wire::LinkKind;
    switch (frame.kind) {
    case K::ping:
        answerPing(key, frame.payload);
        break;
    case K::pong:
        // A pong that answered a path check was dealt with in takeStraightFrame and gives no
        // timing sample here.
        if (answeredCheck) break;
        if (const auto pong = Pong::fromBytes(frame.payload)) noteTiming(key, pong->echo, pong->time);
        break;
    case K::presence:
        receivePresence(frame.payload, frame.counter, key);
        break;
    case K::peers:
        receivePeers(frame.payload, key);
        break;
    case K::getPeers:
        answerGetPeers(key);
        break;
    case K::introduce:
        receiveIntroduce(frame.payload, key);
        break;
    case K::introduced:
        receiveIntroduced(frame.payload, key);
        break;
    case K::relay:
        receiveRelay(frame.payload, key, relayedBy, now);
        break;
    case K::relayed:
        receiveRelayed(frame.payload, key, from, relayedBy);
        break;
    case K::relayFailed:
        receiveRelayFailed(frame.payload, key);
        break;
    case K::gossip:
        receiveGossip(frame.payload, key);
        break;
    case K::summary:
        answerSummary(frame.payload, key);
        break;
    case K::ids:
        receiveIDs(frame.payload, key);
        break;
    case K::want:
        receiveWant(frame.payload, key);
        break;
    case K::bye:
        unlink(key, false);
        break;
    case K::relayRequest:
        receiveRelayRequest(key);
        break;
    case K::relayGrant:
        receiveRelayGrant(frame.payload, key);
        break;
    case K::relayDenied:
        receiveRelayDenied(key);
        break;
    // Kinds not named above go to the ledger; admitLinkPacket has already held ledger frames to
    // the peers allowed to send them.
    default:
        receiveLedger(frame.kind, frame.payload, key);
        break;
    }
}

void MeshNode::answerPing(const Bytes& key, ByteView payload) {
    sendLink(Wire::LinkKind::pong, Pong::answering(payload, wallMs()), key);
}

void MeshNode::tryProbes(double now) {
    std::int64_t budget = card_.role == NodeRole::peer ? tuning_.probesPerTick : tuning_.probesPerTickServer;
    // The due addresses are gathered first, because greeting and erasing change the table of
    // probes. For the same reason each probe is looked up again after sendHello.
    std::vector<Endpoint> due;
    for (const auto& [address, probe] : probes_)
        if (probe.next <= now) due.push_back(address);
    for (const auto& address : due) {
        if (budget <= 0) return;
        auto it = probes_.find(address);
        if (it == probes_.end()) continue;
        if (it->second.attempts >= tuning_.probeTries) {
            probes_.erase(it);
            continue;
        }
        if (!sendHello(address, std::nullopt)) {
            // Only an empty outgoing budget ends the pass; an address or site out of greetings
            // waits a second (its budgets refill by the second) without holding up the others.
            if (guard_.outgoingSpent(now)) return;
            // A refused greeting costs neither a try nor a place in this pass's budget.
            it = probes_.find(address);
            if (it != probes_.end()) it->second.next = now + tuning_.earlyRetry;
            continue;
        }
        it = probes_.find(address);
        if (it == probes_.end()) continue;
        // Read before the count goes up: with earlyTries at 3, the first three greetings are
        // followed by the short wait and later ones by the long wait, until probeTries ends the
        // probe.
        const bool early = it->second.attempts < tuning_.earlyTries;
        it->second.attempts += 1;
        it->second.next = now + (early ? tuning_.earlyRetry : tuning_.lateRetry);
        --budget;
    }
}

} // namespace voveravu
