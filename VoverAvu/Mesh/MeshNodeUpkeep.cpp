// Link upkeep, driven by the tick: which known peers the node wants links with and which links it
// gives up, keep-alives, repairs, IPv6 upgrades, hole punching, retries and forgetting; and a
// fresh round of greetings after the network path changed.
#include "VoverAvu/Mesh/MeshNode.hpp"

#include <algorithm>
#include <limits>

namespace voveravu {

namespace {

bool reachableNow(const Endpoint& e, const NetworkReach& reach) {
    if (reach.online) {
        if (e.isV4()) return reach.ipv4 || reach.nat64.has_value() || e.isLoopback();
        return reach.ipv6 || e.isLoopback();
    }
    return e.isLoopback();
}

} // namespace

double MeshNode::score(const Peer& peer, double now) const {
    if (channel_ != 0 && peer.channel == channel_)
        return 10000.0 - static_cast<double>(ringDistance(channel_, position_, peer.position));
    return peer.lastHeard - now;
}

void MeshNode::chooseWanted(double now) {
    // The records themselves: unlinking keeps a record in the table.
    std::vector<const Peer*> linked(linked_.begin(), linked_.end());
    countLearned();
    const auto byeAndUnlink = [this](const Bytes& key) {
        sendLink(Wire::LinkKind::bye, {}, key);
        unlink(key, false);
    };
    if (card_.role != NodeRole::observer) {
        std::vector<const Peer*> observers;
        for (const Peer* p : linked)
            if (p->role() == NodeRole::observer) observers.push_back(p);
        const std::size_t cap = static_cast<std::size_t>(
            config_.maxObservers * (card_.role == NodeRole::relay ? tuning_.relayObserverFactor : 1));
        if (observers.size() > cap) {
            std::stable_sort(observers.begin(), observers.end(),
                             [](const Peer* a, const Peer* b) { return a->linkedAt > b->linkedAt; });
            std::vector<Bytes> drop;
            for (std::size_t i = 0; i < observers.size() - cap; ++i)
                drop.push_back(observers[i]->key);
            for (const auto& key : drop)
                byeAndUnlink(key);
            linked.assign(linked_.begin(), linked_.end());
        }
    }
    const auto n = static_cast<std::int64_t>(linked.size());
    if (card_.role != NodeRole::peer) {
        const std::int64_t limit =
            card_.role == NodeRole::observer ? tuning_.observerLinks : config_.maxLinks;
        // Each change schedules the record's upkeep afresh, so one pass changes at most
        // upkeepPerTick records and the next passes (a second apart) the rest: still more than
        // the greeting cap lets the upkeep greet meanwhile.
        std::int64_t changes = 0;
        const auto choose = [&](Peer& p) {
            const bool wanted = n < limit && !unprovenStranger(p);
            if (wanted == p.wanted) return true;
            if (changes++ >= tuning_.upkeepPerTick) return false;
            p.wanted = wanted;
            reindex(p);
            return true;
        };
        if (n < limit) {
            // Every other unlinked record is wanted and stays so: a record proven or once linked
            // never turns stranger. A choice reindexes, so the walk goes over a copy.
            const std::vector<Peer*> open(choosable_.begin(), choosable_.end());
            for (Peer* p : open)
                if (!choose(*p)) break;
            return;
        }
        for (auto& [key, p] : peers_)
            if (!p.linked && !choose(p)) break;
        return;
    }
    const auto isNear = [&](const Peer& p) {
        return channel_ != 0 && p.channel == channel_ &&
               ringDistance(channel_, position_, p.position) < tuning_.linkDistance;
    };
    const auto isAnchor = [](const Peer& p) { return p.relays && !p.relay && p.endpoint; };
    // Near riders relay too, but on a crowded channel they are all a rider would hold: only anchors
    // beyond them reach past its own stretch of the channel, so only those count as held.
    std::int64_t anchorsHeld = 0, offChannel = 0;
    for (const Peer* p : linked) {
        if (isAnchor(*p) && !isNear(*p)) ++anchorsHeld;
        if (channel_ == 0 || p->channel != channel_) ++offChannel;
    }
    for (auto& [key, p] : peers_) {
        if (p.linked) continue;
        const bool was = p.wanted;
        if (p.role() == NodeRole::observer || unprovenStranger(p)) {
            p.wanted = false;
        } else if (isNear(p)) {
            p.wanted = n < 2 * config_.maxLinks;
        } else if (p.relays && anchorsHeld < config_.anchors) {
            p.wanted = true;
            ++anchorsHeld;
        } else {
            p.wanted = offChannel <= tuning_.offChannelLinks && n < config_.maxLinks;
            if (p.wanted) ++offChannel;
        }
        if (p.wanted != was) reindex(p);
    }
    if (n <= config_.maxLinks + tuning_.trimSlack) return;
    std::vector<const Peer*> candidates;
    std::set<Bytes> anchorsKept;
    for (const Peer* p : linked) {
        if (p->role() == NodeRole::observer || isNear(*p)) continue;
        if (isAnchor(*p) && static_cast<std::int64_t>(anchorsKept.size()) < config_.anchors) {
            anchorsKept.insert(p->key);
            continue;
        }
        candidates.push_back(p);
    }
    const auto byScore = [&](const Peer* a, const Peer* b) { return score(*a, now) < score(*b, now); };
    std::stable_sort(candidates.begin(), candidates.end(), byScore);
    const auto count = static_cast<std::int64_t>(candidates.size());
    const std::int64_t victimsWanted =
        std::max<std::int64_t>(0, std::min(n - config_.maxLinks, count - tuning_.trimKeep));
    std::vector<Bytes> victims;
    std::set<Bytes> chosen;
    for (std::int64_t i = 0; i < victimsWanted; ++i) {
        victims.push_back(candidates[static_cast<std::size_t>(i)]->key);
        chosen.insert(victims.back());
    }
    // Past twice maxLinks the lowest scores go whatever they are, but the anchors kept above stay:
    // off the channel they score lowest of all, and without them a rider on a crowded channel is
    // left with none but near riders, reached from the rest of the network only through the few
    // riders that still hold such a link. The farthest near riders go in their place.
    const std::int64_t beyond = n - static_cast<std::int64_t>(victims.size()) - 2 * config_.maxLinks;
    if (beyond > 0) {
        std::vector<const Peer*> rest;
        for (const Peer* p : linked)
            if (p->role() != NodeRole::observer && !chosen.count(p->key) && !anchorsKept.count(p->key))
                rest.push_back(p);
        std::stable_sort(rest.begin(), rest.end(), byScore);
        for (std::int64_t i = 0; i < beyond && i < static_cast<std::int64_t>(rest.size()); ++i)
            victims.push_back(rest[static_cast<std::size_t>(i)]->key);
    }
    for (const auto& key : victims)
        byeAndUnlink(key);
}

// Whether any step of the upkeep has something to do for the peer now. Most peers have nothing due
// on most ticks; only those are copied out and looked up again.
bool MeshNode::upkeepDue(const Peer& p, double now, const NetworkReach& reach) const {
    const double silence = now - p.lastHeard;
    if (p.linked) {
        if (silence > tuning_.linkSilence || now - p.lastSent > tuning_.pingAfter) return true;
        if (!p.relay && silence > tuning_.repairAfter && now - p.lastRepair > tuning_.repairGap) return true;
        if (!p.relay && p.endpoint && p.endpoint->isV4())
            return reach.ipv6 && now - p.lastUpgradeTry > tuning_.ipv6UpgradeGap &&
                   p.attempts <= tuning_.ipv6UpgradeTries;
        if (p.relay) {
            const double gap = now - p.lastUpgradeTry;
            return (p.attempts < tuning_.directTriesFast && gap > tuning_.directGapFast) ||
                   (p.attempts >= tuning_.directTriesFast && gap > tuning_.directGapSlow);
        }
        return false;
    }
    if (p.wanted && now >= p.nextTry) return true;
    return now - std::max(p.lastHeard, p.firstSeen) > tuning_.forgetAfter;
}

void MeshNode::maintain(double now) {
    constexpr double unscheduled = std::numeric_limits<double>::infinity();
    constexpr double waiting = -std::numeric_limits<double>::infinity(); // in greetingsDue_
    const NetworkReach reach = transport_->reach();
    if (reach.ipv6 != dueIPv6_) {
        // The IPv6 upgrades fall due or away with the reach: every look is worked out afresh.
        dueIPv6_ = reach.ipv6;
        due_.clear();
        for (auto& [key, p] : peers_) {
            if (p.places.due == waiting) continue;
            p.places.due = unscheduled;
            schedule(p);
        }
    }
    std::optional<std::vector<Bytes>> relayedLinks;
    // Greetings are signed, so the upkeep signs at most greetingsPerTick of them in one tick. A
    // record whose step would greet past that waits in greetingsDue_, and the next tick starts there,
    // in the order they fell due.
    const std::int64_t signedBefore = greetingsSigned_;
    const auto capped = [&] { return greetingsSigned_ - signedBefore >= tuning_.greetingsPerTick; };
    // Looks at one record; false when it has to wait for the next tick.
    const auto look = [&](const Bytes& key) {
        auto it = peers_.find(key);
        if (it == peers_.end()) return true;
        it->second.places.due = unscheduled;
        if (!upkeepDue(it->second, now, reach)) {
            schedule(it->second);
            return true;
        }
        if (capped() && greetsNow(it->second, now, reach)) {
            it->second.places.due = waiting;
            return false;
        }
        upkeep(key, now, reach, relayedLinks);
        reindex(key);
        return true;
    };
    while (!greetingsDue_.empty() && !capped()) {
        const Bytes key = std::move(greetingsDue_.front());
        greetingsDue_.pop_front();
        if (!look(key)) {
            greetingsDue_.push_front(key);
            break;
        }
    }
    while (!greetingsOwed_.empty() && !capped()) {
        const Bytes key = std::move(greetingsOwed_.front());
        greetingsOwed_.pop_front();
        payOwed(key);
    }
    // The records whose look is due, in the order they fell due; past upkeepPerTick of them the
    // rest stay due for the next tick.
    std::vector<Bytes> keys;
    while (!due_.empty() && due_.begin()->at <= now &&
           static_cast<std::int64_t>(keys.size()) < tuning_.upkeepPerTick) {
        Peer* p = due_.begin()->peer;
        due_.erase(due_.begin());
        p->places.due = unscheduled;
        keys.push_back(p->key);
    }
    for (const auto& key : keys)
        if (!look(key)) greetingsDue_.push_back(key);
}

std::vector<Bytes> MeshNode::directNeighbours(const Peer& p) const {
    std::vector<Bytes> h;
    for (const auto& v : p.aside().via) {
        const Peer* n = peer(v);
        if (n && n->linked && !n->relay && n->endpoint) h.push_back(v);
    }
    return h;
}

// Whether the upkeep's step for a record that is due signs a greeting.
bool MeshNode::greetsNow(const Peer& p, double now, const NetworkReach& reach) const {
    const double silence = now - p.lastHeard;
    if (p.linked) {
        if (silence > tuning_.linkSilence) return false;
        if (!p.relay && silence > tuning_.repairAfter && now - p.lastRepair > tuning_.repairGap) return true;
        if (!p.relay && p.endpoint && p.endpoint->isV4())
            return reach.ipv6 && now - p.lastUpgradeTry > tuning_.ipv6UpgradeGap &&
                   p.attempts <= tuning_.ipv6UpgradeTries;
        if (p.relay) {
            const double gap = now - p.lastUpgradeTry;
            return (p.attempts < tuning_.directTriesFast && gap > tuning_.directGapFast) ||
                   (p.attempts >= tuning_.directTriesFast && gap > tuning_.directGapSlow);
        }
        return false;
    }
    return p.wanted && now >= p.nextTry && p.attempts <= tuning_.linkTries;
}

void MeshNode::upkeep(const Bytes& key, double now, const NetworkReach& reach,
                      std::optional<std::vector<Bytes>>& relayedLinks) {
    auto it = peers_.find(key);
    if (it == peers_.end()) return;
    Peer& p = it->second;
    const double silence = now - p.lastHeard;
    if (p.linked) {
        if (silence > tuning_.linkSilence) {
            unlink(key, p.wanted);
            return;
        }
        if (now - p.lastSent > tuning_.pingAfter) sendPing(key);
        Peer& q = peers_.at(key);
        if (!q.relay && silence > tuning_.repairAfter && now - q.lastRepair > tuning_.repairGap) {
            q.lastRepair = now;
            const auto h = directNeighbours(q);
            if (silence > tuning_.repairViaRelayAfter) {
                q.relay = pickRelay(q, h);
                q.touch();
            }
            sendHello(key);
            if (!h.empty()) sendLink(Wire::LinkKind::introduce, key, h.front());
            return;
        }
        if (!q.relay && q.endpoint && q.endpoint->isV4()) {
            if (reach.ipv6 && now - q.lastUpgradeTry > tuning_.ipv6UpgradeGap &&
                q.attempts <= tuning_.ipv6UpgradeTries) {
                auto six = std::find_if(q.aside().candidates.begin(), q.aside().candidates.end(),
                                        [](const Endpoint& e) { return !e.isV4() && e.isGlobal(); });
                if (six != q.aside().candidates.end()) {
                    const Endpoint target = *six;
                    q.lastUpgradeTry = now;
                    q.attempts += 1;
                    sendHello(target, key);
                }
            }
            return;
        }
        if (q.relay) {
            const double gap = now - q.lastUpgradeTry;
            if ((q.attempts < tuning_.directTriesFast && gap > tuning_.directGapFast) ||
                (q.attempts >= tuning_.directTriesFast && gap > tuning_.directGapSlow)) {
                q.lastUpgradeTry = now;
                q.attempts += 1;
                std::vector<Endpoint> targets;
                for (const auto& c : q.aside().candidates) {
                    if (static_cast<std::int64_t>(targets.size()) >= tuning_.greetAddresses) break;
                    if (reachableNow(c, reach)) targets.push_back(c);
                }
                const std::vector<Bytes> via = q.aside().via;
                for (const auto& t : targets)
                    sendHello(t, key);
                for (const auto& v : via) {
                    const Peer* n = peer(v);
                    if (n && n->isDirect()) {
                        sendLink(Wire::LinkKind::introduce, key, v);
                        break;
                    }
                }
            }
        }
        return;
    }
    if (p.wanted && now >= p.nextTry) {
        if (p.attempts > tuning_.linkTries) {
            p.wanted = false;
            p.attempts = 0;
            p.aside().failedRelays.reset();
            return;
        }
        const bool early = p.attempts < tuning_.earlyTries;
        const std::int64_t before = p.attempts;
        p.attempts += 1;
        p.nextTry = now + (early ? tuning_.earlyRetry : tuning_.lateRetry);
        const auto h = directNeighbours(p);
        if (p.attempts == tuning_.introduceAtTry && !p.introduced && !h.empty()) {
            p.introduced = true;
            sendLink(Wire::LinkKind::introduce, key, h.front());
        }
        Peer& q = peers_.at(key);
        if (before >= tuning_.relayAfterTries && !q.relay) {
            if (!relayedLinks) {
                relayedLinks.emplace();
                for (const Peer* other : relayed_)
                    if (other->linked) relayedLinks->push_back(other->key);
            }
            if (mayRelay(q, *relayedLinks)) {
                q.relay = pickRelay(q, h);
                q.touch();
                if (q.relay) relayedLinks.reset();
            }
        }
        sendHello(key);
        return;
    }
    if (now - std::max(p.lastHeard, p.firstSeen) > tuning_.forgetAfter) {
        drop(key);
    }
}

void MeshNode::reachChanged(const NetworkReach&) {
    if (!running_) return;
    selfSeen_.clear();
    clearLeases();
    unsolicitedAt_.reset();
    localCache_.at = longAgo;
    restartListener();
    restartDHT();
    // Every link is greeted again from the new path, under the greeting cap; the introductions
    // sign nothing and go at once.
    const auto linked = linkedKeys();
    for (const auto& key : linked)
        owe(key, owedHello);
    for (const auto& key : linked) {
        const Peer* p = peer(key);
        if (!p) continue;
        const std::vector<Bytes> via = p->aside().via;
        for (const auto& v : via) {
            if (v == key) continue;
            const Peer* n = peer(v);
            if (n && n->isDirect()) {
                sendLink(Wire::LinkKind::introduce, key, v);
                break;
            }
        }
    }
}

void MeshNode::owe(const Bytes& key, Owed kind) {
    auto [it, added] = owedKinds_.try_emplace(key, 0);
    if (added) greetingsOwed_.push_back(key);
    it->second |= kind;
}

// A peer that left meanwhile is owed nothing: greeting it again is the upkeep's to decide.
void MeshNode::payOwed(const Bytes& key) {
    auto it = owedKinds_.find(key);
    if (it == owedKinds_.end()) return;
    const std::uint8_t kinds = it->second;
    owedKinds_.erase(it);
    const Peer* p = peer(key);
    if (!p || !p->linked) return;
    if (kinds & owedHello) sendHello(key);
    if (kinds & owedCard) sendCard(key, true);
}

} // namespace voveravu
