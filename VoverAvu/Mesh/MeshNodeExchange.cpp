// Discovery through neighbours: peer exchange, the list sent to a new link, answers to requests,
// introductions between neighbours, and the observer's crawl of the network.
#include "VoverAvu/Mesh/MeshNode.hpp"

#include "VoverAvu/Crypto/Primitives.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace voveravu {

namespace {

// Size bound handed to PeerEntry::encode for each list sent from here. The encoder reports how
// many entries it took, and answerGetPeers uses that count to continue with the rest.
constexpr std::int64_t listLimit = 1136;

} // namespace

// Each candidate starts with its entry slot unset. entriesFor fills it on first use, so a shared
// list builds each peer's entry at most once.
std::vector<MeshNode::Exchangeable> MeshNode::exchangeable() const {
    std::vector<Exchangeable> out;
    for (const Peer* p : linked_)
        if (p->isDirect() && p->role() != NodeRole::observer) out.push_back({p, {}});
    return out;
}

std::vector<PeerEntry> MeshNode::entriesFor(const Peer& recipient, std::size_t limit) {
    auto among = exchangeable();
    return entriesFor(recipient, limit, among);
}

// Picks the recipient's best candidates: peers on its own channel by position difference, then the
// others. A chosen peer that yields no entry is not replaced, so with a limit of 8 and two such
// peers the result holds 6. The pointers taken here refer into among, which must not grow or
// shrink meanwhile.
std::vector<PeerEntry> MeshNode::entriesFor(const Peer& recipient, std::size_t limit,
                                            std::vector<Exchangeable>& among) {
    std::vector<std::pair<double, Exchangeable*>> candidates;
    candidates.reserve(among.size());
    for (auto& c : among) {
        const Peer& p = *c.peer;
        if (p.key == recipient.key) continue;
        // A recipient on channel 0 has no channel to match, so each candidate gets infinity and
        // only the relay preference and the shuffle decide.
        const double d =
            recipient.channel != 0 && p.channel == recipient.channel
                ? std::fabs(static_cast<double>(p.position) - static_cast<double>(recipient.position))
                : std::numeric_limits<double>::infinity();
        candidates.emplace_back(d, &c);
    }
    // Equals (every peer off the recipient's channel) come in random order: sorted by the table's
    // own order, a node with more direct peers than the limit would never pass on the same few.
    shuffle(candidates);
    // Relaying only breaks ties in distance. Off-channel peers all tie at infinity, so there the
    // relaying ones come first.
    const auto better = [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        return a.second->peer->relays && !b.second->peer->relays;
    };
    const std::size_t kept = std::min(limit, candidates.size());
    std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(kept),
                      candidates.end(), better);
    std::vector<PeerEntry> out;
    for (std::size_t i = 0; i < candidates.size() && i < limit; ++i) {
        Exchangeable& c = *candidates[i].second;
        // The slot has two levels: outer empty means not tried yet, inner empty means entry() had
        // nothing to give. A failed attempt is therefore remembered and not repeated for the next
        // recipient.
        if (!c.entry) c.entry = entry(*c.peer);
        if (*c.entry) out.push_back(**c.entry);
    }
    return out;
}

// Sends lists to a random few of the linked peers once the interval has passed. A relay keeps the
// plain interval; another node switches to the crowded one when enough near neighbours share its
// channel and it has run for the settling time.
void MeshNode::exchangePeersIfDue(double now) {
    if (card_.role == NodeRole::observer) return;
    std::int64_t near = 0;
    if (channel_ != 0)
        for (const Peer* p : linked_)
            if (p->channel == channel_ &&
                ringDistance(channel_, position_, p->position) < tuning_.nearDistance)
                ++near;
    const double interval = card_.role == NodeRole::relay ? tuning_.exchangeEvery
                            : near >= tuning_.exchangeCrowd && now - startedAt_ >= tuning_.exchangeSettle
                                ? tuning_.exchangeEveryCrowded
                                : tuning_.exchangeEvery;
    if (!(now - lastPEX_ > interval)) return;
    // Marked before the targets are gathered, so a round that finds nobody to send to still uses
    // up the interval.
    lastPEX_ = now;
    std::vector<Bytes> targets;
    for (const Peer* p : linked_)
        if (!p->relay && p->role() != NodeRole::observer) targets.push_back(p->key);
    shuffle(targets);
    const auto take = static_cast<std::size_t>(card_.role == NodeRole::relay ? tuning_.exchangeTargetsServer
                                                                             : tuning_.exchangeTargets);
    // The round's candidates and their entries are made once for all its recipients; sending
    // changes no record's path, so they hold through the round.
    auto among = exchangeable();
    for (std::size_t i = 0; i < targets.size() && i < take; ++i) {
        // Targets are held as keys and looked up again just before each send, because an earlier
        // send may have changed the links.
        const Peer* t = peer(targets[i]);
        if (!t) continue;
        const auto list = entriesFor(*t, static_cast<std::size_t>(tuning_.exchangeEntries), among);
        if (!list.empty())
            sendLink(Wire::LinkKind::peers, PeerEntry::encode(list, listLimit).data, targets[i]);
    }
}

// Gives one peer its list outside the periodic round, leaving lastPEX_ untouched so the round's
// timing does not shift.
void MeshNode::introduceNeighbours(const Bytes& key) {
    if (card_.role == NodeRole::observer) return;
    const Peer* p = peer(key);
    if (!p || p->role() == NodeRole::observer) return;
    const auto list = entriesFor(*p, static_cast<std::size_t>(tuning_.exchangeEntries));
    if (!list.empty()) sendLink(Wire::LinkKind::peers, PeerEntry::encode(list, listLimit).data, key);
}

// Answers with every direct non-observer peer that has an entry, except the asker, spread over
// several frames. If 50 entries encode as 20, 20 and 10, three frames go out, provided
// getPeersFrames allows them.
void MeshNode::answerGetPeers(const Bytes& from) {
    std::vector<PeerEntry> list;
    for (const Peer* p : linked_) {
        if (!p->isDirect() || p->role() == NodeRole::observer || p->key == from) continue;
        if (auto e = entry(*p)) list.push_back(std::move(*e));
    }
    std::size_t start = 0;
    for (std::int64_t frame = 0; frame < tuning_.getPeersFrames && start < list.size(); ++frame) {
        const std::vector<PeerEntry> rest(list.begin() + static_cast<std::ptrdiff_t>(start), list.end());
        const auto encoded = PeerEntry::encode(rest, listLimit);
        // A count of zero would leave start where it is and repeat the same frame, so it ends the
        // answer, as does a refused send.
        if (encoded.count == 0 || !answer(Wire::LinkKind::peers, encoded.data, from)) break;
        start += static_cast<std::size_t>(encoded.count);
    }
}

// Two caps apply together: one on all learned records, one per teller. With a cap of 5 each, a
// teller already charged 5 is refused even while the total has room.
bool MeshNode::mayLearn(const Bytes& from) const {
    const bool peerNode = card_.role == NodeRole::peer;
    const std::int64_t total = peerNode ? tuning_.learnTotal : tuning_.learnTotalServer;
    const std::int64_t each = peerNode ? tuning_.learnEach : tuning_.learnEachServer;
    auto by = learned_.by.find(from);
    return learned_.total < total && (by == learned_.by.end() ? 0 : by->second) < each;
}

bool MeshNode::acceptableKey(const Bytes& key, double now) const {
    return key.size() == PeerEntry::keySize && key != ownKey() && !guard_.isBanned(key, now);
}

// The record of a key a neighbour told us of, made when the caps allow; null when they do not.
MeshNode::Peer* MeshNode::learnedRecord(const Bytes& key, const Bytes& from, const char* source, double now) {
    auto it = peers_.find(key);
    // A key already on record costs nothing, so the caps limit new records only.
    if (it != peers_.end()) return &it->second;
    if (!mayLearn(from)) return nullptr;
    // Charged at once, so the caps also hold among the entries of a single payload; countLearned
    // later replaces these figures with the live counts.
    learned_.total += 1;
    learned_.by[from] += 1;
    Peer fresh = newPeer(key, source, now);
    fresh.aside().learnedFrom = from;
    Peer& made = peers_.emplace(key, std::move(fresh)).first->second;
    // Watching and indexing are done on the record inside the map, since fresh has been moved from
    // by now.
    made.watch(changes_);
    reindex(made);
    return &made;
}

void MeshNode::receivePeers(ByteView payload, const Bytes& from) {
    const double now = clock_();
    const Peer* sender = peer(from);
    const bool lan = sender && sender->lan;
    const auto entries = PeerEntry::decode(payload);
    // An observer also notes which keys the sender says it reaches, each with the time last heard.
    // This covers every well-sized key except its own, whether or not the caps below allow a
    // record.
    if (card_.role == NodeRole::observer && sender) {
        Peer& s = peers_.at(from);
        const Bytes self = ownKey();
        for (const auto& e : entries)
            if (e.key.size() == PeerEntry::keySize && e.key != self) s.aside().reaches[e.key] = now;
        std::erase_if(s.aside().reaches,
                      [&](const auto& kv) { return now - kv.second >= tuning_.reachesKept; });
        const auto most = static_cast<std::size_t>(tuning_.maxReaches);
        if (s.aside().reaches.size() > most) {
            std::vector<std::pair<double, Bytes>> byTime;
            for (const auto& [k, t] : s.aside().reaches)
                byTime.emplace_back(t, k);
            // Newest first, so the cut keeps the latest. With room for 3 and times 10, 30, 20, 30
            // and 5, the entries at 30, 30 and 20 stay.
            std::sort(byTime.begin(), byTime.end(),
                      [](const auto& a, const auto& b) { return a.first > b.first; });
            s.aside().reaches.clear();
            for (std::size_t i = 0; i < most; ++i)
                s.aside().reaches.emplace(byTime[i].second, byTime[i].first);
        }
    }
    for (const auto& e : entries) {
        if (!acceptableKey(e.key, now)) continue;
        Peer* found = learnedRecord(e.key, from, "pex", now);
        // Only this entry is skipped: later ones may name keys already on record, which still get
        // updated when the caps are used up.
        if (!found) continue;
        Peer& record = *found;
        noteVia(from, record);
        // For a linked peer, a neighbour's word changes neither endpoints, channel nor position;
        // only the route through the teller is noted.
        if (!record.linked) {
            merge(e.endpoints, record, lan);
            record.channel = e.channel;
            record.position = e.position;
            record.relays = e.relays;
            record.touch();
        }
    }
}

// The middle node's part of an introduction: the target is told of the asker, and the asker gets
// the target's entry as an ordinary list. Both entries must exist before anything is sent, so
// neither side is told alone.
void MeshNode::receiveIntroduce(ByteView payload, const Bytes& from) {
    if (payload.size() < 32) return;
    const Bytes target(payload.begin(), payload.begin() + 32);
    const Peer* a = peer(from);
    const Peer* c = peer(target);
    if (!a || !c || !a->isDirect() || !c->isDirect()) return;
    auto ea = entry(*a);
    auto ec = entry(*c);
    if (!ea || !ec) return;
    sendLink(Wire::LinkKind::introduced, PeerEntry::encode({*ea}, listLimit).data, target);
    sendLink(Wire::LinkKind::peers, PeerEntry::encode({*ec}, listLimit).data, from);
}

// The target's part: it records the introduced peer, within the same caps as peer exchange, and
// greets it at once. Only the first entry is read.
void MeshNode::receiveIntroduced(ByteView payload, const Bytes& from) {
    const double now = clock_();
    const auto entries = PeerEntry::decode(payload);
    if (entries.empty()) return;
    const PeerEntry& e = entries.front();
    if (!acceptableKey(e.key, now)) return;
    const Peer* b = peer(from);
    const bool lan = b && b->lan;
    Peer* found = learnedRecord(e.key, from, "introduced", now);
    if (!found) return;
    Peer& record = *found;
    noteVia(from, record);
    merge(e.endpoints, record, lan);
    if (!record.linked) {
        record.wanted = true;
        // The hello below goes out now, so the next try is set one later on the clock.
        record.nextTry = now + 1;
        record.channel = e.channel;
        record.position = e.position;
        reindex(record);
    }
    sendHello(e.key);
}

// Asks a slice of the linked non-observers for their peers, moving the slice on with each call.
// Sorting by key keeps the order steady between calls, so the index goes round them all while the
// links stay the same.
void MeshNode::crawl() {
    std::vector<Bytes> targets;
    for (const Peer* p : linked_)
        if (p->role() != NodeRole::observer) targets.push_back(p->key);
    if (targets.empty()) return;
    std::sort(targets.begin(), targets.end());
    const auto n = static_cast<std::int64_t>(targets.size());
    const std::int64_t step = n <= tuning_.crawlSmall ? tuning_.crawlStepSmall : tuning_.crawlStepLarge;
    // At least one target per call. With a step of 10 and 45 targets, 4 are asked; from index 44
    // that means 44, 0, 1 and 2, and the next call starts at 3.
    const std::int64_t k = n < step ? 1 : n / step;
    for (std::int64_t i = 0; i < k; ++i)
        sendLink(Wire::LinkKind::getPeers, {}, targets[static_cast<std::size_t>((crawlIndex_ + i) % n)]);
    crawlIndex_ = (crawlIndex_ + k) % n;
}

// Between calls learned_ only rises. Taking over the live counts gives back the allowance of
// records that have since linked or are no longer counted.
void MeshNode::countLearned() {
    learned_.total = learnedNow_.total;
    learned_.by = learnedNow_.by;
}

// Keeps learnedNow_ in step with one record by undoing what was last counted for it and counting
// it afresh. The record's places remember that earlier contribution.
void MeshNode::recount(Peer& live, bool counted) {
    Peer::Places& at = live.places;
    const bool learned = counted && !live.linked;
    const std::optional<Bytes>& from = std::as_const(live).aside().learnedFrom;
    // Nothing to do when the state and the teller both match. If the teller changes from A to B,
    // A's count falls by one and B's rises.
    const bool same =
        at.learned == learned && (!learned || (at.learnedBy ? from && at.learnedBy->first == *from : !from));
    if (same) return;
    if (at.learned) {
        learnedNow_.total -= 1;
        // learnedBy points into the map, and an entry is erased only when its count reaches zero,
        // when no counted record refers to it any more.
        if (at.learnedBy && --at.learnedBy->second == 0)
            learnedNow_.by.erase(learnedNow_.by.find(at.learnedBy->first));
    }
    at.learned = learned;
    at.learnedBy = nullptr;
    if (!learned) return;
    learnedNow_.total += 1;
    if (from) {
        auto& entry = *learnedNow_.by.try_emplace(*from, 0).first;
        entry.second += 1;
        at.learnedBy = &entry;
    }
}

} // namespace voveravu
