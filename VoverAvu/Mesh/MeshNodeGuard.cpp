// The node's defences against floods and spoofing: greeting admission before any signature check,
// the stateless cookie challenge, the node's own greeting budget, provisional records, link-frame
// admission, answer budgets, writer allowances, penalty points and bans. Every refusal is silent.
#include "VoverAvu/Mesh/MeshNode.hpp"

#include "VoverAvu/Crypto/Primitives.hpp"

#include <algorithm>
#include <cmath>

namespace voveravu {

namespace {

Key32 randomKey() {
    Key32 k;
    randomBytes(k);
    return k;
}

} // namespace

MeshNode::Defences::Defences() : cookieKey(randomKey()), oldCookieKey(randomKey()) {}

void MeshNode::resetDefences() {
    const double f = card_.role == NodeRole::peer ? 1 : 10;
    defences_.greetBudget = TokenBucket(20 * f, 40 * f, startedAt_);
    defences_.cookieBudget = TokenBucket(200 * f, 200 * f, startedAt_);
    defences_.greetOutBudget = TokenBucket(60 * f, 120 * f, startedAt_);
    defences_.itemChecks = TokenBucket(300 * f, 600 * f, startedAt_);
    defences_.cookieKeyAt = startedAt_;
}

std::optional<Bytes> MeshNode::makeCookie(const Endpoint& from, ByteView key, const Key32& cookieKey) {
    ByteWriter w(19 + key.size());
    from.write(w);
    w.bytes(key);
    auto mac = hmacSha256(cookieKey, w.data());
    if (!mac) return std::nullopt;
    return Bytes(mac->begin(), mac->begin() + Wire::cookieLength);
}

std::int64_t MeshNode::welcomeSize(std::uint64_t echo, const std::optional<Endpoint>& seen, bool full) {
    // The welcome we would send, built by the same builder.
    Handshake hs = ownHandshake(Bytes(exchange_.publicKey().begin(), exchange_.publicKey().end()), full);
    hs.echo = echo;
    hs.seen = seen;
    return static_cast<std::int64_t>(hs.encoded().size() + Wire::signedOverhead);
}

bool MeshNode::admitGreeting(const Wire::Signed& packet, const Handshake& hs, const Endpoint& from,
                             const std::optional<Bytes>& relayedBy, std::size_t size) {
    const double now = clock_();
    const Bytes& sender = packet.sender;
    Defences& d = defences_;
    if (d.isBanned(sender, now)) return false;
    if (hs.card.network != config_.network) return false;
    if (!Identity::checkWork(sender, hs.card.pow, config_.powBits)) return false;
    if (hs.card.profile.size() > 1024) return false;
    // Only looked at here: the key's greeting budget is charged after the signature held, so forged
    // greetings in an honest key's name cannot use it up.
    if (!d.greetFromKey.peek(sender, now)) {
        d.stats.greetingsRefused += 1;
        return false;
    }
    if (packet.kind == Wire::SignedKind::welcome)
        return hellos_.match(hs.echo, relayedBy ? std::nullopt : std::optional<Endpoint>(from), now).has_value();
    if (relayedBy) {
        if (d.greetBudget.take(1, now)) {
            d.stats.greetingsAnswered += 1;
            return true;
        }
        d.stats.greetingsRefused += 1;
        return false;
    }
    const Peer* record = peer(sender);
    if (record && record->linked && record->endpoint == from && isProven(*record, from)) return true;
    if (!d.greetFromEndpoint.take(from, 1, now) || !d.greetFromHost.take(from.site(), 1, now)) {
        d.stats.greetingsRefused += 1;
        return false;
    }
    if (hs.cookie && cookieHolds(*hs.cookie, from, sender)) {
        d.stats.greetingsAnswered += 1;
        return true;
    }
    if (d.busyUntil <= now) {
        if (d.greetBudget.take(1, now)) {
            const bool full = record && record->linked && !record->withholds;
            if (static_cast<std::int64_t>(size) >= welcomeSize(packet.time, from, full)) {
                d.stats.greetingsAnswered += 1;
                return true;
            }
        } else {
            d.busyUntil = now + 10;
        }
    }
    if (!d.cookieBudget.take(1, now)) return false;
    const auto cookie = makeCookie(from, sender, d.cookieKey);
    if (!cookie) return false;
    raw(Wire::cookie(*cookie, packet.time), from);
    d.stats.cookiesSent += 1;
    return false;
}

bool MeshNode::cookieHolds(const Bytes& cookie, const Endpoint& from, const Bytes& key) const {
    // An absent cookie (the HMAC failed) matches none.
    return cookie == makeCookie(from, key, defences_.cookieKey) ||
           cookie == makeCookie(from, key, defences_.oldCookieKey);
}

void MeshNode::chargeGreeting(const Bytes& sender, double now) {
    defences_.greetFromKey.take(sender, 1, now);
}

void MeshNode::noteAnswered(const Endpoint& from, double now) {
    auto& sites = defences_.answeredSites;
    if (sites.size() >= 8192 && !sites.count(from.site())) {
        std::erase_if(sites, [now](const auto& kv) { return now - kv.second > 3600; });
        if (sites.size() >= 8192) sites.clear();
    }
    sites[from.site()] = now;
}

void MeshNode::receiveCookie(ByteView packet, const Endpoint& from) {
    const double now = clock_();
    auto cookie = Wire::readCookie(packet);
    if (!cookie) return;
    auto sent = hellos_.take(cookie->echo, from, now);
    if (!sent) return;
    Defences& d = defences_;
    if (d.cookiesHeld.size() > 1024)
        std::erase_if(d.cookiesHeld, [now](const auto& kv) { return !(now - kv.second.at < 50); });
    d.cookiesHeld[from] = Defences::HeldCookie{cookie->cookie, now};
    auto answered = d.cookieAnswered.find(from);
    if (answered != d.cookieAnswered.end() && now - answered->second <= 1) return;
    const Peer* record = sent->peer ? peer(*sent->peer) : nullptr;
    const bool proved = record && record->linked && record->endpoint == from;
    if (!mayGreet(from, proved)) return;
    d.cookieAnswered[from] = now;
    const bool full = sent->peer ? cardGoes(*sent->peer, proved) : false;
    auto hello = makeHello(true, cookie->cookie, sent->exchange, full);
    if (!hello || (proved && !mayReach(*sent->peer, from, hello->size()))) return;
    noteSent(*hello, from, sent->exchange, sent->peer, full);
    raw(*hello, from);
}

bool MeshNode::mayGreet(const Endpoint& to, bool proved) {
    if (proved) return true;
    const double now = clock_();
    Defences& d = defences_;
    const bool stranger = !to.isLoopback() && !d.answeredSites.count(to.site());
    if (d.greetTo.take(to, 1, now) && (!stranger || d.greetToSite.take(to.site(), 1, now)) &&
        d.greetOutBudget.take(1, now))
        return true;
    d.stats.greetingsHeld += 1;
    return false;
}

std::optional<Bytes> MeshNode::heldCookie(const Endpoint& to) const {
    auto it = defences_.cookiesHeld.find(to);
    if (it == defences_.cookiesHeld.end() || !(clock_() - it->second.at < 50)) return std::nullopt;
    return it->second.cookie;
}

void MeshNode::noteProvisional(const Bytes& key) {
    auto& provisional = defences_.provisional;
    provisional[key] = clock_();
    const std::size_t limit = card_.role == NodeRole::peer ? 512 : 4096;
    if (provisional.size() > limit) {
        auto oldest = std::min_element(provisional.begin(), provisional.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
        forgetProvisional(Bytes(oldest->first));
    }
}

void MeshNode::forgetProvisional(const Bytes& key) {
    defences_.provisional.erase(key);
    auto it = peers_.find(key);
    if (it == peers_.end() || it->second.linked) return;
    linkIndex_.erase(ownLinkID(key));
    peers_.erase(it);
}

bool MeshNode::admitLinkPacket(const Bytes& from, Wire::LinkKind kind, ByteView payload, double now) {
    Defences& d = defences_;
    if (d.isBanned(from, now)) return false;
    using K = Wire::LinkKind;
    if (kind == K::relayed) {
        if (payload.size() < 33) return false;
        return d.relayedVia.take(from, 1, now) && d.relayedFrom.take(Bytes(payload.begin(), payload.begin() + 32), 1, now);
    }
    if (kind == K::gossip) return d.linkGossip.take(from, 1, now);
    if (Wire::isLedger(kind)) {
        const Peer* record = peer(from);
        if (!record || !(record->archives || record->ledgerClient)) return false;
    }
    if (d.linkPackets.take(from, 1, now)) return true;
    penalise(from, 0.2, now);
    return false;
}

bool MeshNode::answer(Wire::LinkKind kind, ByteView payload, const Bytes& to) {
    const auto cost = static_cast<double>(payload.size() + Wire::linkOverhead);
    if (!defences_.answers.take(to, cost, clock_())) return false;
    return sendLink(kind, payload, to);
}

void MeshNode::overAllowance(const Bytes& writer, std::uint64_t time, double now) {
    Defences& d = defences_;
    d.stats.itemsRefused += 1;
    if (std::fabs(wall_() - static_cast<double>(time) / 1000.0) >= 30) return;
    auto it = d.writerDrops.find(writer);
    Defences::Drops drops = it == d.writerDrops.end() || now - it->second.since > 120 ? Defences::Drops{0, now}
                                                                                       : it->second;
    drops.count += 1;
    if (drops.count >= 30) {
        d.writerDrops.erase(writer);
        d.muted[writer] = now + 600;
        d.stats.writersMuted += 1;
        const Peer* record = peer(writer);
        if (record && record->linked) penalise(writer, 100, now);
    } else {
        d.writerDrops[writer] = drops;
    }
}

void MeshNode::penalise(const Bytes& key, double points, double now) {
    Defences& d = defences_;
    auto it = d.scores.find(key);
    const Defences::Score score = it == d.scores.end() ? Defences::Score{0, now} : it->second;
    const double total = std::max(0.0, score.points - (now - score.at)) + points;
    if (total < 100) {
        d.scores[key] = Defences::Score{total, now};
        return;
    }
    d.scores.erase(key);
    d.banned[key] = now + 600;
    d.stats.peersBanned += 1;
    const Peer* record = peer(key);
    if (record && record->linked) sendLink(Wire::LinkKind::bye, {}, key);
    unlink(key, false);
    linkIndex_.erase(ownLinkID(key));
    peers_.erase(key);
    bannedSeat(key);
}

void MeshNode::defenceUpkeep(double now) {
    Defences& d = defences_;
    if (now - d.cookieKeyAt > 60) {
        d.oldCookieKey = d.cookieKey;
        d.cookieKey = randomKey();
        d.cookieKeyAt = now;
    }
    if (now - d.lastTidy <= 10) return;
    d.lastTidy = now;
    std::vector<Bytes> stale;
    for (const auto& [key, at] : d.provisional)
        if (now - at > 60) stale.push_back(key);
    for (const auto& key : stale)
        forgetProvisional(key);
    std::erase_if(d.banned, [now](const auto& kv) { return !(kv.second > now); });
    std::erase_if(d.muted, [now](const auto& kv) { return !(kv.second > now); });
    std::erase_if(d.scores, [now](const auto& kv) { return !(kv.second.points - (now - kv.second.at) > 0); });
    std::erase_if(d.writerDrops, [now](const auto& kv) { return !(now - kv.second.since < 120); });
    std::erase_if(d.cookiesHeld, [now](const auto& kv) { return !(now - kv.second.at < 50); });
    std::erase_if(d.cookieAnswered, [now](const auto& kv) { return !(now - kv.second < 5); });
    for (auto* table : {&d.greetFromEndpoint, &d.greetFromHost, &d.greetTo, &d.greetToSite})
        table->tidy(now);
    for (auto* table : {&d.greetFromKey, &d.linkPackets, &d.linkGossip, &d.relayedFrom, &d.relayedVia,
                        &d.relayGreetings, &d.relayReplies, &d.linkItems, &d.writers, &d.answers})
        table->tidy(now);
}

void MeshNode::fillDefenceSnapshot(MeshSnapshot& snapshot) const {
    snapshot.defence = defences_.stats;
}

} // namespace voveravu
