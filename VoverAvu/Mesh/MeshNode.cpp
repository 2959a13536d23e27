// The node core: construction, start and stop, the tick and its duties, receiving, dispatching,
// framing and routing, and the snapshot.
#include "VoverAvu/Mesh/MeshNode.hpp"

#include "VoverAvu/Crypto/Primitives.hpp"
#include "VoverAvu/Discovery/LocalDiscovery.hpp"
#include "VoverAvu/Discovery/MainlineDHT.hpp"
#include "VoverAvu/Support/WallClock.hpp"
#include "VoverAvu/Transport/UDPSocket.hpp"

#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace voveravu {

namespace {

// Seconds on a clock that never goes back, counted from an arbitrary start. Such times can be
// compared with one another but not with wall time, which the node reads through its other clock.
double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

std::shared_ptr<MeshNode> MeshNode::make(Identity identity, NodeCard card, MeshConfig config,
                                         std::shared_ptr<PacketTransport> transport,
                                         std::shared_ptr<WorkQueue> queue, Clock clock, Clock wall,
                                         Random random) {
    // The defaults are filled in this order because the socket is opened on the queue's serial
    // queue, so a queue must exist first. A queue of the caller's without a serial queue works
    // only along with a transport of the caller's own.
    if (!queue) queue = makeStrandQueue("voveravu.node");
    if (!clock) clock = steadySeconds;
    if (!wall) wall = voveravu::wallSeconds;
    if (!random) random = [](std::span<std::uint8_t> out) { randomBytes(out); };
    if (!transport) {
        SerialQueue* serial = queue->serial();
        if (!serial) throw std::invalid_argument("a node that opens its own socket needs a strand queue");
        transport = UDPSocket::open(config.port, *serial);
    }
    // The node must be owned by a shared_ptr, since start, stop and queued work all take
    // references to it from itself; the pass key lets no other code construct one. The port was
    // read from config above, before config is moved away here.
    return std::make_shared<MeshNode>(PassKey{}, std::move(identity), std::move(card), std::move(config),
                                      std::move(transport), std::move(queue), std::move(clock),
                                      std::move(wall), std::move(random));
}

// Members are initialised in the order the class declares them, not the order of this list. The
// random source must be declared before the exchange key, which draws from it, and the config
// before the tuning reference that the guard and the relays are given.
MeshNode::MeshNode(PassKey, Identity identity, NodeCard card, MeshConfig config,
                   std::shared_ptr<PacketTransport> transport, std::shared_ptr<WorkQueue> queue, Clock clock,
                   Clock wall, Random random)
    : identity_(std::move(identity)), config_(std::move(config)), random_(std::move(random)),
      card_(std::move(card)), exchange_(freshExchange()), linkSalt_(0), queue_(std::move(queue)),
      clock_(std::move(clock)), wall_(std::move(wall)), transport_(std::move(transport)),
      guard_(tuning_, random_), relays_(tuning_, config_.relayAllowance, config_.relayBudget) {
    // Takes the low 32 bits of a draw and draws again while they are zero, so the salt is never
    // the zero it was initialised with.
    while (linkSalt_ == 0)
        linkSalt_ = static_cast<std::uint32_t>(randomNumber());
}

// The first byte drawn ends up highest, whatever the machine's byte order, so a seeded source
// gives the same numbers everywhere. Six zero bytes followed by 1 and 2 give 258.
std::uint64_t MeshNode::randomNumber() {
    std::array<std::uint8_t, 8> bytes{};
    random_(bytes);
    std::uint64_t v = 0;
    for (auto b : bytes)
        v = (v << 8) | b;
    return v;
}

// The shift leaves 53 bits, as many as a double holds exactly, and the factor is 2 to the power of
// -53. The largest draw gives (2^53 - 1) / 2^53, so 1 itself is never returned.
double MeshNode::randomUnit() {
    return static_cast<double>(randomNumber() >> 11) * 0x1p-53;
}

LinkExchange MeshNode::freshExchange() {
    Key32 secret{};
    for (;;) {
        // Not every 32 bytes need make a key: when fromRaw refuses them, the loop draws afresh
        // until it has one.
        random_(secret);
        if (auto key = ExchangeKey::fromRaw(secret)) {
            std::fill(secret.begin(), secret.end(), 0);
            return LinkExchange{std::move(*key)};
        }
    }
}

MeshNode::~MeshNode() {
    if (timer_) timer_->cancel();
}

// The work receives the node as its argument, so callers need not capture it. It takes a shared
// reference, so it cannot be called from the constructor or the destructor.
void MeshNode::queued(std::function<void(MeshNode&)> work) {
    queue_->post([self = shared_from_this(), work = std::move(work)] { work(*self); });
}

std::uint64_t MeshNode::wallMs() const {
    const double seconds = wall_();
    // Written as a negated test so that NaN gives 0 as well, like zero, negative and infinite
    // readings. The cap of 1e15 seconds gives 1e18 ms, which fits in 64 bits; a reading of 1.5
    // gives 1500.
    if (!(seconds > 0) || !std::isfinite(seconds)) return 0;
    return static_cast<std::uint64_t>(std::min(seconds, 1e15) * 1000.0);
}

std::uint16_t MeshNode::port() const {
    return transport_->port();
}

MeshSnapshot MeshNode::snapshot() const {
    std::lock_guard guard(snapshotLock_);
    return snapshot_;
}

// Null for an unknown key. The pointer stays good while other records come and go, but not once
// this record is dropped.
const MeshNode::Peer* MeshNode::peer(const Bytes& key) const {
    auto it = peers_.find(key);
    return it == peers_.end() ? nullptr : &it->second;
}

void MeshNode::start() {
    // Its transport is closed for good (a socket cannot be opened again on the same port reliably).
    if (stopped_.load()) throw std::logic_error("a mesh node that was stopped cannot start again");
    queued([](MeshNode& node) { node.startOnQueue(); });
}

void MeshNode::startOnQueue() {
    // A stop that overtook the queued start leaves the node closed.
    if (running_ || stopped_.load()) return;
    running_ = true;
    startedAt_ = clock_();
    // The first rates are then taken over the time since the start. Left at zero, they would be
    // divided by the clock's whole reading.
    lastStats_ = startedAt_;
    // The assignment replaces the whole store, limits included, so the limits are set after it. A
    // plain peer keeps the store's own defaults for entries, bytes and held items.
    store_ = GossipStore(tuning_.storeKeep, tuning_.storeBucket);
    store_.maxAhead = tuning_.storeMaxAhead;
    store_.maxPerWriter = tuning_.storePerWriter;
    if (card_.role != NodeRole::peer) {
        store_.maxEntries = tuning_.storeEntriesServer;
        store_.maxBytes = tuning_.storeBytesServer;
        store_.maxHeld = tuning_.storeHeldServer;
    }
    catchUp_.clear();
    unmended_.clear();
    passedOn_.clear();
    resetDefences();
    archiveStart();
    // The node owns the transport and the timer, so handlers with a strong reference would keep
    // the node alive in a circle. Both handlers are set before the transport starts, so that the
    // first datagram finds them.
    std::weak_ptr<MeshNode> weak = weak_from_this();
    transport_->setHandler([weak](ByteView data, const Endpoint& from) {
        if (auto node = weak.lock()) node->receive(data, from);
    });
    transport_->setReachHandler([weak](const NetworkReach& reach) {
        if (auto node = weak.lock()) node->reachChanged(reach);
    });
    transport_->start();
    startDiscovery();
    if (config_.autoTick) {
        timer_ = queue_->every(std::chrono::milliseconds(tuning_.tickMs), [weak] {
            if (auto node = weak.lock()) node->tick();
        });
    }
}

void MeshNode::stop() {
    auto self = shared_from_this();
    queue_->sync([self] { self->stopOnQueue(); });
}

void MeshNode::stopOnQueue() {
    // A second stop comes here too: the exchange then returns true and the transport is not closed
    // again.
    if (!running_) {
        // Never started: its socket is open all the same, and an owner that keeps the node must
        // not keep the port.
        if (!stopped_.exchange(true)) transport_->close();
        return;
    }
    // The byes go out first, while the transport is open and the links still have their keys.
    for (const auto& key : linkedKeys())
        sendLink(Wire::LinkKind::bye, {}, key);
    // A tick that was already on its way finds this false and does nothing.
    running_ = false;
    stopped_ = true;
    archiveStop();
    if (timer_) {
        timer_->cancel();
        timer_.reset();
    }
    stopDiscovery();
    transport_->close();
    // What the archive's last writes left unwritten is read by the owner after the stop.
    ArchiveStatus archive = archiveStatus(clock_());
    // The rest of the snapshot stays as last published, so the owner can still read it after the
    // stop.
    std::lock_guard guard(snapshotLock_);
    snapshot_.archive = std::move(archive);
    snapshot_.running = false;
    snapshot_.health.state = NetHealth::State::stopped;
}

void MeshNode::tick() {
    if (!running_) return;
    tickOnQueue(clock_());
}

// All duties share one reading of the clock. Each timed duty notes when it last ran and does not
// make up for missed turns: one due every 2 s that is first ticked again after 7 s runs once.
void MeshNode::tickOnQueue(double now) {
    dhtTick(now);
    lookups(now);
    tryProbes(now);
    if (now - lastWanted_ > tuning_.chooseEvery) {
        lastWanted_ = now;
        chooseWanted(now);
    }
    maintain(now);
    fanOut(now);
    exchangePeersIfDue(now);
    if (card_.role == NodeRole::observer && now - lastCrawl_ > tuning_.crawlEvery) {
        lastCrawl_ = now;
        crawl();
    }
    if (relays_.upkeepDue(now)) relayUpkeep(now);
    defenceUpkeep(now);
    if (now - lastReconcile_ > tuning_.reconcileEvery) {
        lastReconcile_ = now;
        reconcile();
    }
    archiveTick(now);
    if (now - lastPrune_ > tuning_.pruneEvery) {
        lastPrune_ = now;
        pruneTables(now);
    }
    // Divides by the time that really passed: 3000 bytes over 1.5 s show as 2000 a second. The
    // counters then start again from zero, so each byte counts in one rate only.
    if (now - lastStats_ >= 1) {
        const double d = std::max(1.0, now - lastStats_);
        rates_.bytesIn = static_cast<std::int64_t>(static_cast<double>(counters_.bytesIn) / d);
        rates_.bytesOut = static_cast<std::int64_t>(static_cast<double>(counters_.bytesOut) / d);
        rates_.packetsIn = static_cast<std::int64_t>(static_cast<double>(counters_.packetsIn) / d);
        rates_.packetsOut = static_cast<std::int64_t>(static_cast<double>(counters_.packetsOut) / d);
        counters_.bytesIn = counters_.bytesOut = counters_.packetsIn = counters_.packetsOut = 0;
        lastStats_ = now;
    }
    // Rows are made ahead on every tick, so a snapshot that falls due mostly finds them made.
    const bool rowsReady = snapshotRowsReady();
    // While rows are still missing, the snapshot waits for a later tick and the published one
    // stays in place.
    if (rowsReady && now - lastSnapshot_ > tuning_.snapshotEvery) {
        lastSnapshot_ = now;
        publishSnapshot(now);
    }
    if (now - lastCache_ > tuning_.cacheEvery && now - startedAt_ > tuning_.cacheAfterStart) {
        lastCache_ = now;
        reportCache();
    }
}

void MeshNode::pruneTables(double now) {
    // Two clocks are at work here: the store and the cutoff below go by wall time, the other
    // tables by the node's own clock.
    store_.prune(wall_());
    catchUp_.tidy(now);
    // The cutoff is the bucket of the oldest time the store keeps: at wall time 1000 s with 600 s
    // kept, the bucket of 400000 ms. The floor of zero matters because converting a negative
    // double to an unsigned number is undefined.
    unmended_.tidy(store_.bucketOf(static_cast<std::uint64_t>(std::max(0.0, wall_() - store_.keep) * 1000.0)),
                   [&](const Bytes& key) {
                       const Peer* record = peer(key);
                       return !record || !record->linked;
                   });
    std::erase_if(answerResume_, [&](const auto& kv) {
        const Peer* record = peer(kv.first);
        return !record || !record->linked;
    });
    hellos_.prune(now);
    // This points into the table pruned on the next line, so it must be cleared before its entry
    // can be erased. The next datagram sent sets it again.
    lastSentTo_ = nullptr;
    std::erase_if(sentTo_, [&](const auto& kv) { return !(now - kv.second < tuning_.sentToKept); });
}

// Only the card changes here: the store limits that startOnQueue chose by role stay as they are,
// while willRelay goes by the new role at once.
void MeshNode::updateCard(NodeCard card) {
    queued([card = std::move(card)](MeshNode& node) {
        node.card_ = card;
        // The new card goes to every link under the greeting cap, in the following ticks.
        for (const Peer* p : node.linked_)
            node.owe(p->key, owedCard);
    });
}

bool MeshNode::setLocal(std::uint8_t channel, float position, std::optional<Bytes> presence) {
    if (!std::isfinite(position)) return false;
    bool post = false;
    {
        std::lock_guard guard(localLock_);
        // Of three calls made before the queue runs, the first finds nothing waiting and posts the
        // work, the other two replace the value, and the work takes the third. Taking it empties
        // the slot, so the next call posts again.
        post = !localDue_.has_value();
        localDue_ = Local{channel, position, std::move(presence)};
    }
    if (!post) return true;
    queued([](MeshNode& node) {
        std::optional<Local> local;
        {
            std::lock_guard guard(node.localLock_);
            local.swap(node.localDue_);
        }
        if (!local) return;
        // Without a presence the channel counts as 0, whatever was passed: channel 5 with no
        // presence is channel 0. The noted lookup times are forgotten only when this effective
        // channel changes.
        const std::uint8_t effective = local->presence ? local->channel : 0;
        if (effective != node.channel_) node.lastLookup_.clear();
        node.channel_ = effective;
        node.position_ = local->position;
        node.presence_ = std::move(local->presence);
    });
    return true;
}

// The channel is read when the work runs, not when this is called.
void MeshNode::publish(std::uint8_t topic, Bytes body, std::uint8_t scope, std::optional<Bytes> to) {
    queued([=, body = std::move(body), to = std::move(to)](MeshNode& node) {
        node.originate(GossipItem{topic, scope, node.channel_, to, body});
    });
}

void MeshNode::publish(Bytes signedPacket) {
    queued([packet = std::move(signedPacket)](MeshNode& node) { node.originateSigned(packet); });
}

void MeshNode::forward(Bytes signedPacket, std::optional<Bytes> to, std::uint8_t hops) {
    queued([packet = std::move(signedPacket), to = std::move(to), hops](MeshNode& node) {
        node.forwardOnQueue(packet, to, hops);
    });
}

void MeshNode::setRelayBudget(std::int64_t bytesPerSecond) {
    queued([bytesPerSecond](MeshNode& node) { node.relays_.setBudget(bytesPerSecond); });
}

void MeshNode::connect(std::vector<Endpoint> endpoints) {
    queued([endpoints = std::move(endpoints)](MeshNode& node) { node.found(endpoints, "seed"); });
}

// Everything that arrives is counted, recognised or not. Hash-table packets and cookies are picked
// out by their form first; the rest goes to dispatch as having come straight, with no relay.
void MeshNode::receive(ByteView data, const Endpoint& from) {
    counters_.bytesIn += static_cast<std::int64_t>(data.size());
    counters_.packetsIn += 1;
    if (!from.isPrivate()) everHeard_ = true;
    if (MainlineDHT::isDHT(data)) {
        receiveDHT(data, from);
        return;
    }
    if (Wire::isCookie(data)) {
        receiveCookie(data, from);
        return;
    }
    dispatch(data, from, std::nullopt);
}

// Takes link frames and signed greetings, straight or out of a relay; relayedBy is absent for a
// straight packet. A packet that fails a test is dropped without an answer from here.
void MeshNode::dispatch(ByteView packet, const Endpoint& from, const std::optional<Bytes>& relayedBy) {
    if (packet.size() > 2 && packet[0] == Wire::magic0 && packet[1] == Wire::linkMagic1) {
        if (auto frame = Wire::frameView(packet)) receiveLink(*frame, from, relayedBy);
        return;
    }
    if (!Wire::isSigned(packet)) return;
    auto signedPacket = Wire::peek(packet);
    if (!signedPacket) return;
    // Our own greeting come back to us must not make a record of ourselves.
    if (ByteView(signedPacket->sender).size() == identity_.publicKey().size() &&
        std::equal(signedPacket->sender.begin(), signedPacket->sender.end(), identity_.publicKey().begin()))
        return;
    if (signedPacket->kind == Wire::SignedKind::item) return;
    auto hs = Handshake::fromBytes(signedPacket->payload);
    if (!hs) return;
    // Admission comes before the signature check, so that a flood is turned away at the cost of a
    // look-up rather than of a verification. Nothing is charged to the sender's key until the
    // check has passed.
    if (!admitGreeting(*signedPacket, *hs, from, relayedBy, packet.size())) return;
    if (!Wire::verify(*signedPacket)) return;
    const double now = clock_();
    const Bytes& sender = signedPacket->sender;
    chargeGreeting(sender, now);
    if (signedPacket->kind == Wire::SignedKind::welcome) {
        receiveWelcome(*signedPacket, *hs, from, relayedBy);
        return;
    }
    // Someone reached the node unasked: only a greeting whose signature held says so.
    if (!relayedBy && !from.isPrivate() && !sentTo_.count(from)) unsolicitedAt_ = now;
    // A cookie we made for this address and key, sent back to us, shows that the sender receives
    // what we send there. Through a relay the address says nothing of the sender, so the cookie is
    // not looked at.
    const bool cookieProves = !relayedBy && hs->cookie && guard_.cookieHolds(*hs->cookie, from, sender);
    receiveHello(*signedPacket, *hs, from, relayedBy);
    if (!cookieProves) return;
    // Looked up only now, because receiveHello may have made the record or dropped it. Without a
    // record, only the address is noted as having answered.
    if (auto it = peers_.find(sender); it != peers_.end())
        prove(it->second, from, now);
    else
        noteAnswered(from, now);
}

bool MeshNode::sendLink(Wire::LinkKind kind, ByteView payload, const Bytes& to) {
    return sendLink(kind, payload, {}, to, clock_());
}

bool MeshNode::sendLink(Wire::LinkKind kind, ByteView head, ByteView tail, const Bytes& to, double now) {
    auto it = peers_.find(to);
    return it != peers_.end() && sendLink(kind, head, tail, it->second, now);
}

bool MeshNode::sendLink(Wire::LinkKind kind, ByteView head, ByteView tail, Peer& to, double now) {
    // Frames are sealed in one buffer kept for the next, not in a new one each. A send made while
    // the buffer is in use (a frame that goes through a relay is sealed again inside the first)
    // seals in its own.
    Bytes own;
    Bytes& frame = sealing_ ? own : sealBuffer_;
    // Only the call that took the shared buffer gives it back. For a relayed peer, route calls
    // sendLink again for the relay; that inner call finds the flag set, seals in its own buffer
    // and leaves the flag alone, as the outer frame is still being read.
    const bool outer = !sealing_;
    sealing_ = true;
    // From here on the returned record is used, not the one passed in: a change of key during
    // sealing may have dropped that one, leaving its reference dangling.
    Peer* peer = sealInto(frame, kind, head, tail, to, now);
    const bool sent = peer && route(frame, *peer, now);
    if (outer) sealing_ = false;
    return sent;
}

std::optional<Bytes> MeshNode::sealFor(Wire::LinkKind kind, ByteView payload, const Bytes& to) {
    return sealFor(kind, payload, {}, to, clock_());
}

// The frame uses up a number of the link's counter even if the caller never sends it.
std::optional<Bytes> MeshNode::sealFor(Wire::LinkKind kind, ByteView head, ByteView tail, const Bytes& to,
                                       double now) {
    Bytes out;
    if (!sealInto(out, kind, head, tail, to, now)) return std::nullopt;
    return out;
}

MeshNode::Peer* MeshNode::sealInto(Bytes& out, Wire::LinkKind kind, ByteView head, ByteView tail,
                                   const Bytes& to, double now) {
    auto it = peers_.find(to);
    return it == peers_.end() ? nullptr : sealInto(out, kind, head, tail, it->second, now);
}

// The change of key is tried at rekeyAt and again every 65536 frames while the counter keeps
// growing. As 2^20 numbers remain from there, that makes 16 tries before the counter runs out.
MeshNode::Peer* MeshNode::sealInto(Bytes& out, Wire::LinkKind kind, ByteView head, ByteView tail, Peer& to,
                                   double now) {
    if (!to.secret) return nullptr;
    Peer* current = &to;
    // The counter never wraps: well before it would, the link takes a new key (and counts afresh).
    if (to.counter >= rekeyAt && (to.counter - rekeyAt) % 65536 == 0) {
        const Bytes key = to.key; // the greeting may drop the record
        // The new exchange key is in place and marked unsent before the greeting goes out, so that
        // the greeting can carry it. The frame at hand is still sealed with whatever key the
        // record holds.
        to.aside().exchange = freshExchange();
        to.exchangeSent = false;
        sendHello(key);
        auto it = peers_.find(key);
        if (it == peers_.end()) return nullptr;
        current = &it->second;
    }
    // At the last number the link falls silent, since going on would use numbers again under the
    // same key.
    if (current->counter == std::numeric_limits<std::uint32_t>::max()) return nullptr;
    // Counted before sealing, so a seal that fails skips a number and never leaves one to be used
    // twice.
    current->counter += 1;
    current->lastSent = now;
    if (!Wire::sealInto(out, kind, head, tail, current->theirLink, current->counter, *current->secret))
        return nullptr;
    return current;
}

bool MeshNode::route(ByteView packet, Peer& peer) {
    return route(packet, peer, clock_());
}

// A relay takes precedence over any address. Without one, the peer's endpoint is used, and failing
// that its first candidate. mayReach comes last because it counts the bytes against an unproven
// address. False means that nothing was sent.
bool MeshNode::route(ByteView packet, Peer& peer, double now) {
    if (peer.relay) return sendViaRelay(packet, peer.key, *peer.relay, now);
    const Endpoint* to = peer.endpoint ? &*peer.endpoint : nullptr;
    if (!to && !std::as_const(peer).aside().candidates.empty())
        to = &std::as_const(peer).aside().candidates.front();
    if (!to || !mayReach(peer, *to, packet.size())) return false;
    raw(packet, *to, now);
    return true;
}

void MeshNode::raw(ByteView datagram, const Endpoint& to) {
    raw(datagram, to, clock_());
}

void MeshNode::raw(ByteView datagram, const Endpoint& to, double now) {
    counters_.bytesOut += static_cast<std::int64_t>(datagram.size());
    counters_.packetsOut += 1;
    // The kept pointer survives growth of the table, because an unordered_map never moves its
    // entries; only erasing makes it stale. The times let dispatch tell an unasked greeting from
    // one at an address we wrote to.
    if (lastSentTo_ && lastSentTo_->first == to) {
        lastSentTo_->second = now;
    } else {
        auto entry = sentTo_.insert_or_assign(to, now).first;
        lastSentTo_ = &*entry;
    }
    transport_->send(datagram, to);
}

// Copies, so that a caller may send, unlink or drop while it goes through them.
std::vector<Bytes> MeshNode::linkedKeys() const {
    std::vector<Bytes> out;
    out.reserve(linked_.size());
    for (const Peer* peer : linked_)
        out.push_back(peer->key);
    return out;
}

void MeshNode::store(Peer record) {
    auto [it, made] = peers_.try_emplace(record.key);
    if (made) it->second.watch(changes_);
    // The assignment below would overwrite the places, by which the indexes find this record. They
    // are saved and put back, or the indexes would lose track of a record they still point to.
    const Peer::Places places = it->second.places;
    it->second = std::move(record);
    it->second.places = places;
    reindex(it->second);
}

// Each index is worked out afresh from the record's fields, and setting false takes the record
// out, so calling this again without a change does no harm.
void MeshNode::reindex(Peer& live) {
    live.touch(); // what the snapshot shows follows the indexes
    const Peer::Aside& aside = std::as_const(live).aside();
    live.cardRole = aside.card ? aside.card->role : NodeRole::peer;
    linked_.set(live, live.linked);
    archiveLinks_.set(live, live.linked && live.archives);
    relayed_.set(live, live.relay.has_value());
    // A wanted peer counts as waiting from its third attempt on.
    waiting_.set(live, !live.linked && live.wanted && live.attempts > 2);
    shownUnlinked_.set(live,
                       !live.linked && aside.card && clock_() - live.lastHeard < tuning_.shownUnlinkedFor);
    choosable_.set(live, !live.linked && (!live.wanted || (live.linkedAt == 0 && live.proven.empty())));
    recount(live, true);
    schedule(live);
}

void MeshNode::reindex(const Bytes& key) {
    if (auto it = peers_.find(key); it != peers_.end()) reindex(it->second);
}

// Mirrors upkeepDue: the first time any of its tests can hold while the record stays as it is.
double MeshNode::upkeepAt(const Peer& p, bool ipv6) const {
    if (p.linked) {
        // The earliest time wins where one test is enough. With a silence limit of 30 s and a ping
        // after 10 s, a link last heard at 100 and last sent to at 105 is due at min(130, 115) =
        // 115.
        double at = std::min(p.lastHeard + tuning_.linkSilence, p.lastSent + tuning_.pingAfter);
        // A repair needs both waits to be over, hence the later of the two times.
        if (!p.relay)
            at = std::min(at, std::max(p.lastHeard + tuning_.repairAfter, p.lastRepair + tuning_.repairGap));
        // A direct IPv4 link is due for a try at IPv6 while tries remain. A relayed link is due
        // for a try at a direct path, with one gap for the first tries and another after them.
        if (!p.relay && p.endpoint && p.endpoint->isV4()) {
            if (ipv6 && p.attempts <= tuning_.ipv6UpgradeTries)
                at = std::min(at, p.lastUpgradeTry + tuning_.ipv6UpgradeGap);
        } else if (p.relay) {
            at = std::min(at,
                          p.lastUpgradeTry + (p.attempts < tuning_.directTriesFast ? tuning_.directGapFast
                                                                                   : tuning_.directGapSlow));
        }
        return at;
    }
    // Counted from the later of the two times, so a record never heard from still gets its full
    // term from when it was first seen. Seen at 50 with a term of 600 s, it is due at 650, or at
    // 55 if it is wanted and its next try is then.
    double at = std::max(p.lastHeard, p.firstSeen) + tuning_.forgetAfter;
    if (p.wanted) at = std::min(at, p.nextTry);
    return at;
}

// Only ever brings the look forward: a look that comes too early finds nothing due and schedules
// the next.
void MeshNode::schedule(Peer& live) {
    double at = upkeepAt(live, dueIPv6_);
    // NaN compares false with everything, so the record would never be scheduled. Minus infinity
    // makes it due at once instead.
    if (std::isnan(at)) at = -std::numeric_limits<double>::infinity();
    if (!(at < live.places.due)) return;
    // The serial is given once and kept, with zero meaning none yet. It tells apart records due at
    // the same time.
    if (live.places.serial == 0) live.places.serial = ++serials_;
    // The old entry is found by its time and serial, so it must go before the record's due time
    // changes. Infinity means that the record has no entry.
    if (live.places.due != std::numeric_limits<double>::infinity())
        due_.erase(Due{live.places.due, live.places.serial, &live});
    due_.insert(Due{at, live.places.serial, &live});
    live.places.due = at;
}

// The indexes and the due set hold bare pointers to the record, so it is taken out of all of them
// before it is destroyed. The erase comes last and goes by iterator, as the key passed in may be
// the record's own.
void MeshNode::drop(const Bytes& key) {
    auto it = peers_.find(key);
    if (it == peers_.end()) return;
    Peer& p = it->second;
    linked_.set(p, false);
    archiveLinks_.set(p, false);
    relayed_.set(p, false);
    waiting_.set(p, false);
    shownUnlinked_.set(p, false);
    choosable_.set(p, false);
    placeRow(p, false);
    recount(p, false);
    if (p.places.due != std::numeric_limits<double>::infinity())
        due_.erase(Due{p.places.due, p.places.serial, &p});
    linkIndex_.erase(ownLinkID(key));
    peers_.erase(it);
}

// The first rule that applies decides: an observer never relays, even when the config says yes;
// then the config's choice holds; then a relay always does. A plain peer relays unless its network
// is expensive.
bool MeshNode::willRelay() const {
    if (card_.role == NodeRole::observer) return false;
    if (config_.relays) return *config_.relays;
    if (card_.role == NodeRole::relay) return true;
    return !transport_->reach().expensive;
}

// The callback runs inside the node's own work, so it must not call stop, which waits for the
// queue.
void MeshNode::raiseEvent(MeshEvent event) {
    if (onEvent) onEvent(event);
}

} // namespace voveravu
