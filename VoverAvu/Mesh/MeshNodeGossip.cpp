// Gossip on the node: signing and originating own items, flooding with a hop budget, the receipt
// chain from cheap checks to the signature, re-sending on the owner's request, and the three-second
// digest reconciliation with a few linked peers.
#include "VoverAvu/Mesh/MeshNode.hpp"

#include "VoverAvu/Crypto/Primitives.hpp"

#include <algorithm>
#include <bitset>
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
    if (storeItem(shared, item, Wire::signedTime(*shared), writer)) notePassedOn(GossipStore::id(*shared));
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
    if (storeItem(shared, *item, s->time, writer)) notePassedOn(GossipStore::id(*shared));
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
    // Items sent in answer to our wants and ranges carry no hops. They are the node catching up on
    // what it missed, held to the store's own share of a writer rather than to the writer's live
    // allowance: charged to that, a node that starts late would spend it on the writer's past and
    // refuse its live items.
    const std::uint8_t scope = effectiveScope(*item);
    const bool answered = hops == 0 && catchUp_.answers(from, id, store_.bucketOf(s->time), item->channel,
                                                        (scope & GossipItem::Scope::everywhere) != 0, now);
    const bool caughtUp =
        answered && (scope & GossipItem::Scope::durable) && store_.keptBy(writer) < store_.maxPerWriter;
    if (!caughtUp && !guard_.writerAllowed(writer, now)) {
        // What we asked for is no excess of its writer's.
        if (answered)
            guard_.countRefusedItem();
        else
            overAllowance(writer, id, s->time, now);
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
    if (hops != 0) {
        notePassedOn(id);
        flood(*shared, *item, static_cast<std::uint8_t>(std::min<std::uint8_t>(hops, ownHops) - 1), &from,
              writer);
    }
}

void MeshNode::notePassedOn(GossipStore::ID id) {
    if (!store_.holds(id)) return;
    const double wall = wall_();
    while (!passedOn_.empty() && (!(wall - passedOn_.front().first < tuning_.inFlightFor) ||
                                  static_cast<std::int64_t>(passedOn_.size()) >= tuning_.inFlightIDs))
        passedOn_.pop_front();
    if (tuning_.inFlightIDs > 0) passedOn_.emplace_back(wall, id);
}

// Whether the asker's digest of the bucket is ours less the newest items we passed on since it
// linked: the flood that carries them to it is still on its way, and it will hold them by its next
// summary. One it truly missed is answered then.
bool MeshNode::onItsWay(const Peer* asker, std::uint8_t channel, const GossipStore::Digest& mine,
                        const GossipStore::Digest& theirs) const {
    if (!asker || !asker->linked) return false;
    const double wall = wall_();
    const double linkedFor = clock_() - asker->linkedAt;
    std::int64_t count = mine.count;
    std::uint64_t checksum = mine.checksum;
    for (auto it = passedOn_.rbegin(); it != passedOn_.rend() && count > theirs.count; ++it) {
        const double age = wall - it->first;
        if (!(age < tuning_.inFlightFor && age < linkedFor)) break;
        if (!store_.heldIn(it->second, mine.bucket, channel)) continue;
        --count;
        checksum ^= it->second;
        if (count == theirs.count && checksum == theirs.checksum) return true;
    }
    return false;
}

void MeshNode::reconcile() {
    std::vector<std::pair<Bytes, std::uint8_t>> candidates;
    const bool peerNode = card_.role == NodeRole::peer;
    // A full store makes room first from channels nobody here rides: a rider's own channel, or the
    // channels of a relay's or observer's linked riders.
    std::bitset<256> ridden;
    if (peerNode) {
        if (channel_ != 0) ridden.set(channel_);
    } else {
        for (const Peer* p : linked_)
            if (p->channel != 0) ridden.set(p->channel);
    }
    store_.setRidden(ridden);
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
    auto buckets = store_.differing(summary->second, channel);
    // The oldest buckets are leaving the stores: each node prunes them on its own tick, so for a
    // while one of two nodes holds what the other has dropped, and whatever is sent of them is too
    // old to keep. Buckets that may be pruned before the next prune are not answered.
    const double oldest = wall_() - store_.keep + tuning_.pruneEvery;
    std::erase_if(buckets,
                  [&](std::uint32_t b) { return static_cast<double>(b) * store_.bucketSeconds < oldest; });
    // Nor are the buckets where the asker lacks only what this node passed on to its links a moment
    // ago, which the flood is still carrying to it, or whose digests differ only by what earlier
    // exchanges with the asker found that neither side can send: answering them would change
    // nothing on either side.
    std::map<std::uint32_t, GossipStore::Digest> theirs;
    for (const auto& d : summary->second)
        theirs.emplace(d.bucket, d); // the first digest of a bucket counts
    const Peer* asker = peer(from);
    std::erase_if(buckets, [&](std::uint32_t b) {
        const auto t = theirs.find(b);
        const GossipStore::Digest mine = store_.digestOf(b, channel);
        const GossipStore::Digest other = t == theirs.end() ? GossipStore::Digest{b, 0, 0} : t->second;
        return onItsWay(asker, channel, mine, other) ||
               unmended_.explains(
                   from, channel, mine, other,
                   [&](GossipStore::ID id) { return store_.droppedIn(id, b, channel); },
                   [&](GossipStore::ID id) { return store_.holds(id); });
    });
    // The answer walks the differing buckets newest first, each from its first id, within a budget
    // of buckets and frames. Where an earlier answer to this peer stopped short of that, this one
    // starts where it stopped and goes round the differing buckets from there, so a bucket larger
    // than one answer, or more differing buckets than one answer takes, are covered over the
    // following summaries instead of the same first part each time.
    std::size_t first = 0;
    GossipStore::ID start = GossipStore::firstID;
    if (auto r = answerResume_.find(from); r != answerResume_.end()) {
        if (r->second.channel == channel) {
            if (auto at = std::find(buckets.begin(), buckets.end(), r->second.bucket); at != buckets.end()) {
                first = static_cast<std::size_t>(at - buckets.begin());
                start = r->second.from;
            }
        }
        answerResume_.erase(r);
    }
    const auto frames = static_cast<std::size_t>(std::max<std::int64_t>(tuning_.summaryAnswerRanges, 0));
    const auto most = std::min(
        buckets.size(), static_cast<std::size_t>(std::max<std::int64_t>(tuning_.summaryAnswerBuckets, 0)));
    std::size_t sent = 0;
    // Each range is made as it is sent, so a refused send ends the walk where it stands.
    bool refused = false;
    const double now = clock_();
    GossipStore::ID next = GossipStore::firstID; // where the walk of the bucket under way goes on
    const auto send = [&](const GossipStore::IDRange& range) {
        refused = !answer(Wire::LinkKind::ids, GossipStore::encodeRange(range, channel), from);
        if (!refused) {
            catchUp_.offered(from, channel, range, now);
            next = range.upTo;
        }
        return !refused;
    };
    const auto resumeAt = [&](std::size_t k, GossipStore::ID id) {
        answerResume_[from] = AnswerResume{channel, buckets[k % buckets.size()], id};
    };
    for (std::size_t i = 0; i < most; ++i) {
        const std::size_t k = (first + i) % buckets.size();
        const GossipStore::ID opening = i == 0 ? start : GossipStore::firstID;
        if (sent >= frames) {
            resumeAt(k, opening);
            return;
        }
        next = opening;
        sent += store_.sendRanges(buckets[k], channel, static_cast<std::size_t>(tuning_.rangeSize),
                                  frames - sent, send, opening);
        if (refused) {
            resumeAt(k, next);
            return;
        }
        // The bucket's last range closes at the top; any other means the frames ran out inside it.
        if (next != GossipStore::lastID) {
            resumeAt(k, next);
            return;
        }
        unmended_.answered(from, channel, buckets[k]);
    }
    if (most < buckets.size()) resumeAt(first + most, GossipStore::firstID);
}

void MeshNode::receiveIDs(ByteView payload, const Bytes& from) {
    auto range = GossipStore::decodeRange(payload);
    if (!range) return;
    const auto result = store_.reconcile(range->second, range->first);
    // What this exchange cannot mend: ids of ours the peer lacks that we hold only as ids, and ids
    // of the peer's that we hold neither as items nor as ids (those it can send come and leave the
    // note; those it cannot stay).
    const std::uint32_t bucket = range->second.bucket;
    for (GossipStore::ID id : result.held)
        unmended_.mine(from, range->first, bucket, id);
    for (GossipStore::ID id : range->second.ids)
        if (!store_.holds(id)) unmended_.theirs(from, range->first, bucket, id);
    for (std::size_t i = 0; i < result.send.size() && static_cast<std::int64_t>(i) < tuning_.idsAnswerItems;
         ++i)
        if (auto raw = store_.raw(result.send[i]))
            if (!answer(Wire::LinkKind::gossip, framePayload(0, *raw), from)) return;
    if (!result.want.empty() &&
        answer(Wire::LinkKind::want,
               GossipStore::encodeWanted(result.want, static_cast<std::size_t>(tuning_.wantedIDs)), from))
        catchUp_.asked(result.want, static_cast<std::size_t>(tuning_.wantedIDs), clock_());
}

void MeshNode::receiveWant(ByteView payload, const Bytes& from) {
    const auto wanted = GossipStore::decodeWanted(payload);
    for (std::size_t i = 0; i < wanted.size() && static_cast<std::int64_t>(i) < tuning_.wantAnswerItems; ++i)
        if (auto raw = store_.raw(wanted[i]))
            if (!answer(Wire::LinkKind::gossip, framePayload(0, *raw), from)) return;
}

} // namespace voveravu
