// Gossip on the node: signing and originating own items, flooding with a hop budget, the receipt
// chain from cheap checks to the signature, re-sending on the owner's request, and the three-second
// digest reconciliation with a few linked peers.
#include "VoverAvu/Mesh/MeshNode.hpp"

#include "VoverAvu/Crypto/Primitives.hpp"

#include <algorithm>
#include <utility>

namespace voveravu {

namespace {

constexpr std::size_t maxItemPacket = 16384;
constexpr std::uint8_t ownHops = 3;

Bytes framePayload(std::uint8_t hops, ByteView packet) {
    Bytes out;
    out.reserve(packet.size() + 1);
    out.push_back(hops);
    out.insert(out.end(), packet.begin(), packet.end());
    return out;
}

} // namespace

std::optional<Bytes> MeshNode::sign(const GossipItem& item, const Identity& identity, std::uint64_t time) {
    return Wire::seal(Wire::SignedKind::item, item.encoded(), identity, time);
}

std::uint8_t MeshNode::effectiveScope(const GossipItem& item) const {
    return static_cast<std::uint8_t>(item.scope & config_.topicRule(item.topic).scope);
}

bool MeshNode::wants(const Peer& peer, const GossipItem& item, std::uint8_t scope) const {
    if (scope & GossipItem::Scope::everywhere) return true;
    if (peer.role() != NodeRole::peer) return true;
    return peer.channel == item.channel;
}

bool MeshNode::storeItem(const SharedBytes& packet, const GossipItem& item, std::uint64_t time,
                         const Bytes& writer) {
    const std::uint8_t scope = effectiveScope(item);
    return store_.insert(GossipStore::id(*packet), packet, item.channel,
                         scope & GossipItem::Scope::everywhere, scope & GossipItem::Scope::durable, time,
                         wall_(), writer);
}

Bytes MeshNode::ownKey() const {
    return Bytes(identity_.publicKey().begin(), identity_.publicKey().end());
}

void MeshNode::originate(const GossipItem& item) {
    if (!running_) return;
    if (static_cast<std::int64_t>(item.body.size()) > config_.topicRule(item.topic).maxBody) return;
    // A recipient that is not a whole key would be written as zeros and flooded to everyone.
    if (!item.hasValidRecipient()) return;
    auto packet = sign(item, identity_, wallMs());
    if (!packet) return;
    const SharedBytes shared = share(std::move(*packet));
    const Bytes writer = ownKey();
    storeItem(shared, item, Wire::signedTime(*shared), writer);
    flood(*shared, item, ownHops, nullptr, writer);
}

void MeshNode::originateSigned(const Bytes& packet) {
    if (!running_ || packet.size() > maxItemPacket) return;
    auto s = Wire::peek(packet);
    const Bytes writer = ownKey();
    if (!s || s->kind != Wire::SignedKind::item || s->sender != writer) return;
    auto item = GossipItem::fromBytes(s->payload);
    if (!item || static_cast<std::int64_t>(item->body.size()) > config_.topicRule(item->topic).maxBody)
        return;
    if (!item->hasValidRecipient() || !Wire::verify(*s)) return;
    const SharedBytes shared = share(packet);
    storeItem(shared, *item, s->time, writer);
    flood(*shared, *item, ownHops, nullptr, writer);
}

bool MeshNode::isOwnKey(ByteView key) const {
    const auto& own = identity_.publicKey();
    return std::equal(key.begin(), key.end(), own.begin(), own.end());
}

std::uint64_t MeshNode::startFlood(const Bytes* skip, const Bytes* alsoSkip) {
    const std::uint64_t flood = ++floods_;
    for (const Bytes* key : {skip, alsoSkip})
        if (key)
            if (auto it = peers_.find(*key); it != peers_.end()) it->second.places.flood = flood;
    return flood;
}

template <typename Wanted>
void MeshNode::floodLinks(std::uint64_t flood, std::uint8_t hops, ByteView packet, const Wanted& wanted) {
    const double now = clock_();
    const std::uint8_t head[] = {hops};
    // A send may change the links (a peer dropped, a link keyed anew): the walk then starts over,
    // past the records this flood has looked at, and never reads a record it could have lost.
    for (bool again = true; again;) {
        again = false;
        const std::uint64_t changes = linked_.changes();
        for (std::size_t i = 0; i < linked_.size(); ++i) {
            Peer& p = *linked_[i];
            if (p.places.flood == flood) continue;
            p.places.flood = flood;
            if (!wanted(std::as_const(p))) continue;
            sendLink(Wire::LinkKind::gossip, head, packet, p, now);
            if (linked_.changes() != changes) {
                again = true;
                break;
            }
        }
    }
}

void MeshNode::flood(ByteView packet, const GossipItem& item, std::uint8_t hops, const Bytes* origin,
                     const Bytes& writer) {
    if (item.to) {
        if (auto it = peers_.find(*item.to); it != peers_.end() && it->second.linked) {
            const std::uint8_t head[] = {hops};
            sendLink(Wire::LinkKind::gossip, head, packet, it->second, clock_());
            return;
        }
    }
    const std::uint8_t scope = effectiveScope(item);
    floodLinks(startFlood(origin, &writer), hops, packet,
               [&](const Peer& p) { return wants(p, item, scope); });
}

void MeshNode::forwardOnQueue(const Bytes& packet, const std::optional<Bytes>& to, std::uint8_t hops) {
    if (!running_) return;
    auto s = Wire::peek(packet);
    if (!s || s->kind != Wire::SignedKind::item || !Wire::verify(*s)) return;
    auto item = GossipItem::fromBytes(s->payload);
    if (!item) return;
    const std::uint8_t kept = std::min<std::uint8_t>(hops, ownHops);
    if (to) {
        const std::uint8_t head[] = {kept};
        sendLink(Wire::LinkKind::gossip, head, packet, *to, clock_());
        return;
    }
    const std::uint8_t scope = effectiveScope(*item);
    floodLinks(startFlood(&s->sender, nullptr), kept, packet, [&](const Peer& p) {
        const bool observer = p.role() == NodeRole::observer;
        if (!((scope & GossipItem::Scope::everywhere) || p.channel == channel_ || observer)) return false;
        return wants(p, *item, scope);
    });
}

void MeshNode::receiveGossip(ByteView payload, const Bytes& from) {
    const double now = clock_();
    if (payload.empty()) {
        penalise(from, tuning_.emptyGossipPoints, now);
        return;
    }
    const std::uint8_t hops = payload[0];
    const ByteView packet = payload.subspan(1);
    if (packet.size() > maxItemPacket) return;
    const auto id = GossipStore::id(packet);
    if (store_.contains(id)) return;
    auto s = Wire::peek(packet);
    std::optional<GossipItem> item;
    if (s && s->kind == Wire::SignedKind::item) item = GossipItem::fromBytes(s->payload);
    if (!item) {
        penalise(from, tuning_.malformedItemPoints, now);
        return;
    }
    if (static_cast<std::int64_t>(item->body.size()) > config_.topicRule(item->topic).maxBody) {
        guard_.countRefusedItem();
        return;
    }
    const Bytes& writer = s->sender;
    if (isOwnKey(writer)) return;
    if (guard_.isMuted(writer, now)) {
        guard_.countRefusedItem();
        return;
    }
    // The writer's allowance is judged only after the signature, within the link's and the node's
    // check budgets: a drop counts toward muting only for an item its writer really signed, so
    // forgeries cannot get an honest writer muted and a real writer over its allowance is muted.
    if (!guard_.mayCheckItem(from, now)) return;
    if (!Wire::verify(*s)) {
        penalise(from, tuning_.forgedPoints, now);
        return;
    }
    if (!guard_.writerAllowed(writer, now)) {
        overAllowance(writer, s->time, now);
        return;
    }
    const SharedBytes shared = share(std::move(s->raw));
    storeItem(shared, *item, s->time, writer);
    if (archive_.server && archiveKeepsTopic(item->topic)) archiveHeard(shared, from);
    if (item->to) {
        if (isOwnKey(*item->to)) {
            raiseEvent(MeshEvent{MeshEvent::Item{writer, *item, s->time, shared, from}});
            return;
        }
    } else {
        raiseEvent(MeshEvent{MeshEvent::Item{writer, *item, s->time, shared, from}});
    }
    if (hops != 0)
        flood(*shared, *item, static_cast<std::uint8_t>(std::min<std::uint8_t>(hops, ownHops) - 1), &from,
              writer);
}

void MeshNode::reconcile() {
    std::vector<std::pair<Bytes, std::uint8_t>> candidates;
    const bool peerNode = card_.role == NodeRole::peer;
    if (peerNode && channel_ == 0) return;
    for (const Peer* p : linked_) {
        if (!peerNode) {
            if (p->channel != 0) candidates.emplace_back(p->key, p->channel);
        } else if (p->channel == channel_ || p->role() == NodeRole::relay) {
            candidates.emplace_back(p->key, channel_);
        }
    }
    shuffle(candidates);
    const auto take =
        static_cast<std::size_t>(peerNode ? tuning_.reconcilePeers : tuning_.reconcilePeersServer);
    for (std::size_t i = 0; i < candidates.size() && i < take; ++i) {
        const auto& [key, channel] = candidates[i];
        sendLink(Wire::LinkKind::summary,
                 GossipStore::encodeSummary(
                     store_.summary(channel, static_cast<std::size_t>(tuning_.summaryBuckets)), channel),
                 key);
    }
}

void MeshNode::answerSummary(ByteView payload, const Bytes& from) {
    auto summary = GossipStore::decodeSummary(payload);
    if (!summary) return;
    const std::uint8_t channel = summary->first;
    const auto buckets = store_.differing(summary->second, channel);
    std::int64_t sent = 0;
    // Each range is made as it is sent, so a refused send ends the walk where it stands.
    bool refused = false;
    const auto send = [&](const GossipStore::IDRange& range) {
        refused = !answer(Wire::LinkKind::ids, GossipStore::encodeRange(range, channel), from);
        return !refused;
    };
    for (std::size_t i = 0; i < buckets.size() && static_cast<std::int64_t>(i) < tuning_.summaryAnswerBuckets;
         ++i) {
        if (sent >= tuning_.summaryAnswerRanges) return;
        sent += static_cast<std::int64_t>(
            store_.sendRanges(buckets[i], channel, static_cast<std::size_t>(tuning_.rangeSize),
                              static_cast<std::size_t>(tuning_.summaryAnswerRanges - sent), send));
        if (refused) return;
    }
}

void MeshNode::receiveIDs(ByteView payload, const Bytes& from) {
    auto range = GossipStore::decodeRange(payload);
    if (!range) return;
    const auto result = store_.reconcile(range->second, range->first);
    for (std::size_t i = 0; i < result.send.size() && static_cast<std::int64_t>(i) < tuning_.idsAnswerItems;
         ++i)
        if (auto raw = store_.raw(result.send[i]))
            if (!answer(Wire::LinkKind::gossip, framePayload(0, *raw), from)) return;
    if (!result.want.empty())
        answer(Wire::LinkKind::want,
               GossipStore::encodeWanted(result.want, static_cast<std::size_t>(tuning_.wantedIDs)), from);
}

void MeshNode::receiveWant(ByteView payload, const Bytes& from) {
    const auto wanted = GossipStore::decodeWanted(payload);
    for (std::size_t i = 0; i < wanted.size() && static_cast<std::int64_t>(i) < tuning_.wantAnswerItems; ++i)
        if (auto raw = store_.raw(wanted[i]))
            if (!answer(Wire::LinkKind::gossip, framePayload(0, *raw), from)) return;
}

} // namespace voveravu
