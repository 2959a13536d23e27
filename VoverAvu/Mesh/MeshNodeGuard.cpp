// The node's side of its defences: it asks the guard (Guard.hpp) before it spends anything on a
// greeting, a link frame or an answer, and does what the guard's answers call for (sending a cookie,
// forgetting a provisional record, dropping a banned peer).
#include "VoverAvu/Mesh/MeshNode.hpp"

#include <algorithm>
#include <cmath>

namespace voveravu {

// Every role but peer is passed as true, the same split that noteProvisional makes when it picks
// its limit.
void MeshNode::resetDefences() {
    guard_.reset(card_.role != NodeRole::peer, startedAt_);
}

// Encoding a real handshake keeps the figure in step with the card and the address list. The
// session key that receiveHello will send has the same fixed length as the key used here, so the
// size comes out the same.
std::int64_t MeshNode::welcomeSize(std::uint64_t echo, const std::optional<Endpoint>& seen, bool full) {
    // The welcome we would send, built by the same builder.
    Handshake hs = ownHandshake(Bytes(exchange_.publicKey().begin(), exchange_.publicKey().end()), full);
    hs.echo = echo;
    hs.seen = seen;
    return static_cast<std::int64_t>(hs.encoded().size() + Wire::signedOverhead);
}

// Runs before receiveHello or receiveWelcome may touch the peer table. The checks on ban, network,
// work, profile size and the key's own rate hold for both kinds of greeting; after them the path
// splits by kind and by how the packet came.
bool MeshNode::admitGreeting(const Wire::Signed& packet, const Handshake& hs, const Endpoint& from,
                             const std::optional<Bytes>& relayedBy, std::size_t size) {
    const double now = clock_();
    const Bytes& sender = packet.sender;
    if (guard_.isBanned(sender, now)) return false;
    if (hs.card.network != config_.network) return false;
    if (!Identity::checkWork(sender, hs.card.pow, config_.powBits)) return false;
    if (static_cast<std::int64_t>(hs.card.profile.size()) > tuning_.maxProfile) return false;
    if (!guard_.keyMayGreet(sender, now)) return false;
    // A welcome is admitted only as the answer to a hello still in the log. match leaves the entry
    // there for receiveWelcome to take. A relayed welcome is looked up under no address, because
    // noteSent logs relayed hellos that way.
    if (packet.kind == Wire::SignedKind::welcome)
        return hellos_.match(hs.echo, relayedBy ? std::nullopt : std::optional<Endpoint>(from), now)
            .has_value();
    // A relayed greeting shows no source address of its sender, so there is nothing to send a
    // cookie to and no size test; it has an admission of its own.
    if (relayedBy) return guard_.admitRelayedGreeting(now);
    const Peer* record = peer(sender);
    if (record && record->linked && record->endpoint == from && isProven(*record, from)) return true;
    // An address not yet proven must send at least as many bytes as the welcome would return to
    // it: a hello of 900 bytes does not fit a welcome of 950. It is passed as a function, so the
    // welcome is encoded only if the guard asks.
    const auto welcomeFits = [&] {
        const bool full = record && record->linked && !record->withholds;
        return static_cast<std::int64_t>(size) >= welcomeSize(packet.time, from, full);
    };
    auto answer = guard_.admitDirectGreeting(from, sender, hs.cookie, welcomeFits, now);
    // The cookie echoes the greeting's time, by which receiveCookie at the other end finds its
    // logged hello. The greeting itself is dropped and must come again with the cookie.
    if (answer.verdict == Guard::Greeting::challenge) raw(Wire::cookie(answer.cookie, packet.time), from);
    return answer.verdict == Guard::Greeting::admit;
}

void MeshNode::chargeGreeting(const Bytes& sender, double now) {
    guard_.chargeGreeting(sender, now);
}

void MeshNode::noteAnswered(const Endpoint& from, double now) {
    guard_.noteAnswered(from, now);
}

void MeshNode::receiveCookie(ByteView packet, const Endpoint& from) {
    const double now = clock_();
    auto cookie = Wire::readCookie(packet);
    if (!cookie) return;
    // Taking the entry means one hello yields at most one cookie reply, and a cookie that matches
    // no recent hello to this address or its site is ignored.
    auto sent = hellos_.take(cookie->echo, from, now);
    if (!sent) return;
    // Kept even when no hello follows now, since later greetings to this address pick it up
    // through heldCookie.
    guard_.holdCookie(from, cookie->cookie, now);
    // Otherwise a peer that meets each hello with another cookie would keep the two sides
    // exchanging them without end.
    if (guard_.answeredCookieLately(from, now)) return;
    const Peer* record = sent->peer ? peer(*sent->peer) : nullptr;
    const bool proved = record && record->linked && record->endpoint == from;
    if (!mayGreet(from, proved)) return;
    guard_.noteCookieAnswered(from, now);
    const bool full = sent->peer ? cardGoes(*sent->peer, proved) : false;
    // The repeated hello carries the same exchange key as the first, so a welcome to it leads to
    // the same link key.
    auto hello = makeHello(true, cookie->cookie, sent->exchange, full);
    if (!hello || (proved && !mayReach(*sent->peer, from, hello->size()))) return;
    noteSent(*hello, from, sent->exchange, sent->peer, full);
    raw(*hello, from);
}

// At a linked peer's current endpoint the guard is not asked at all, so greetings there are not
// held up by its limits on strangers.
bool MeshNode::mayGreet(const Endpoint& to, bool proved) {
    return proved || guard_.mayGreet(to, clock_());
}

std::optional<Bytes> MeshNode::heldCookie(const Endpoint& to) const {
    return guard_.heldCookie(to, clock_());
}

// When the guard hands back an older key, that record makes way for the new one. receiveHello
// stores its record before calling this.
void MeshNode::noteProvisional(const Bytes& key) {
    const auto limit = card_.role == NodeRole::peer ? tuning_.maxProvisional : tuning_.maxProvisionalServer;
    if (auto oldest = guard_.noteProvisional(key, static_cast<std::size_t>(limit), clock_()))
        forgetProvisional(*oldest);
}

void MeshNode::forgetProvisional(const Bytes& key) {
    guard_.forgetProvisional(key);
    auto it = peers_.find(key);
    // A peer that has linked since it was noted keeps its record; only the guard's note of it
    // goes.
    if (it == peers_.end() || it->second.linked) return;
    drop(key);
}

bool MeshNode::admitLinkPacket(const Bytes& from, Wire::LinkKind kind, ByteView payload, double now) {
    // A seat holder's relay frames are paid for by its seat, whose budget drops what goes past it
    // without a word. Charged to the per-peer frame budget as well, a holder sending past its seat
    // would be banned for the frames the seat drops anyway, and lose its link and seat with them.
    if (kind == Wire::LinkKind::relay && relays_.seats().count(from)) return !guard_.isBanned(from, now);
    // Ledger frames are allowed only to a peer whose handshake said that it archives or is a
    // ledger client.
    bool ledgerAllowed = false;
    if (Wire::isLedger(kind)) {
        const Peer* record = peer(from);
        ledgerAllowed = record && (record->archives || record->ledgerClient);
    }
    switch (guard_.admitLinkFrame(from, kind, payload, ledgerAllowed, now)) {
    case Guard::Link::admit:
        return true;
    // The penalty may ban the peer and drop its record, so after false a caller must not use a
    // reference to that record. A refused frame costs no points.
    case Guard::Link::overRate:
        penalise(from, tuning_.overRatePoints, now);
        return false;
    case Guard::Link::refuse:
        break;
    }
    return false;
}

// The whole frame is charged, overhead included, before it is sent. False means that the budget
// refused it or that sendLink failed.
bool MeshNode::answer(Wire::LinkKind kind, ByteView payload, const Bytes& to) {
    const auto cost = static_cast<double>(payload.size() + Wire::linkOverhead);
    if (!guard_.mayAnswer(to, cost, clock_())) return false;
    return sendLink(kind, payload, to);
}

void MeshNode::overAllowance(const Bytes& writer, GossipStore::ID item, std::uint64_t time, double now) {
    // Item times are in milliseconds and the wall clock in seconds: an item stamped 5000 ms away
    // from now is 5 s off, and recent only if writerDrift is larger than 5.
    const bool recent = std::fabs(wall_() - static_cast<double>(time) / 1000.0) < tuning_.writerDrift;
    if (!guard_.overAllowance(writer, item, recent, now)) return;
    const Peer* record = peer(writer);
    if (record && record->linked) penalise(writer, tuning_.mutedPoints, now);
}

// Below the guard's threshold this only adds points. The key is read again after drop, so it must
// not be a reference into the record being dropped.
void MeshNode::penalise(const Bytes& key, double points, double now) {
    if (!guard_.penalise(key, points, now)) return;
    const Peer* record = peer(key);
    // The bye goes first because unlink clears the link key it is sealed with. unlink in turn
    // needs the record that drop takes away.
    if (record && record->linked) sendLink(Wire::LinkKind::bye, {}, key);
    unlink(key, false);
    drop(key);
    relays_.seatBanned(key);
}

void MeshNode::defenceUpkeep(double now) {
    for (const auto& key : guard_.upkeep(now))
        forgetProvisional(key);
}

void MeshNode::fillDefenceSnapshot(MeshSnapshot& snapshot) const {
    snapshot.defence = guard_.stats();
}

} // namespace voveravu
