/*
 * Runs the lookups, from choosing the first candidates to announcing at the end. lookup fills the
 * candidate list and pump asks the closest ones; each answer adds candidates and pumps again. When
 * the pacing leaves lookups waiting, queueing_ switches pump off and retryHeld, called from tick,
 * shares out the sends instead. finish removes the lookup and announces to the closest nodes that
 * gave a token.
 */
#include "VoverAvu/Discovery/KRPC.hpp"
#include "VoverAvu/Discovery/MainlineDHT.hpp"

#include <algorithm>

namespace voveravu {

void MainlineDHT::lookup(ByteView infoHash, bool announce) {
    if (infoHash.size() != idSize) return;
    Bytes target = toBytes(infoHash);
    if (lookups_.contains(target)) return;
    const double now = clock_();

    Lookup l;
    l.target = target;
    l.announce = announce;
    l.startedAt = now;
    l.serial = nextSerial_++;
    l.candidates = closestKnown(target, startCandidates, true);
    // With 5 known nodes, fewer than 8, the routers are added too. Having no identifier, they
    // belong behind the others, so appending keeps the list closest first.
    if (l.candidates.size() < routersBelow) {
        for (const auto& ep : routerEndpoints_) {
            const bool listed = std::any_of(l.candidates.begin(), l.candidates.end(),
                                            [&](const Node& n) { return hostOf(n.ep) == hostOf(ep); });
            if (!listed) l.candidates.push_back(Node{{}, ep});
        }
    }
    lookups_.emplace(target, std::move(l));
    pump(target, now);
}

bool MainlineDHT::isLookingUp(ByteView infoHash) const {
    return lookups_.contains(toBytes(infoHash));
}

// Takes the hash and not the lookup, so a lookup that has already ended is simply not found.
void MainlineDHT::pump(const Bytes& infoHash, double now) {
    if (queueing_) return;
    auto it = lookups_.find(infoHash);
    if (it != lookups_.end()) ask(it->second, now, maxInFlight);
}

int MainlineDHT::ask(Lookup& l, double now, int most) {
    int sent = 0;
    const std::size_t closest = std::min(askAmong, l.candidates.size());
    for (std::size_t i = 0; i < closest && l.inFlight < maxInFlight && sent < most; ++i) {
        const Endpoint ep = l.candidates[i].ep;
        if (l.queried.contains(ep)) continue;
        // A candidate the pacing holds back stays due: a later tick asks it.
        bool went = false;
        if (fits(hostOf(ep), now, answerReserve)) {
            BValue::Dict arguments;
            arguments[std::string(KRPC::keyInfoHash)] = BValue::bytes(l.target);
            went = send(KRPC::methodGetPeers, arguments, ep, Query::Kind::getPeers, l.target, now, l.serial);
        }
        if (!went) {
            if (l.held.insert(ep).second) ++queriesDeferred_;
            // Goes on rather than stopping, since a candidate further down is on another address
            // that may still have tokens.
            continue;
        }
        l.held.erase(ep);
        // Marked on sending, not on answering: a candidate that times out is not asked again by
        // this lookup.
        l.queried.insert(ep);
        ++l.inFlight;
        ++sent;
    }
    return sent;
}

bool MainlineDHT::waiting(const Lookup& l) {
    // With all slots taken, it is the in-flight limit and not the pacing that holds the lookup
    // back.
    if (l.inFlight >= maxInFlight) return false;
    const std::size_t closest = std::min(askAmong, l.candidates.size());
    return std::any_of(l.candidates.begin(), l.candidates.begin() + static_cast<std::ptrdiff_t>(closest),
                       [&l](const Node& n) { return !l.queried.contains(n.ep); });
}

void MainlineDHT::retryHeld(double now) {
    std::vector<Lookup*> turn;
    for (auto& [hash, l] : lookups_)
        if (waiting(l)) turn.push_back(&l);
    for (bool sent = true; sent && !turn.empty();) {
        // Sorted anew each round, because every send changes the counts. Lookups that have asked
        // 5, 3 and 3 go in the order 3, 3, 5, the older of the two threes first. The rounds stop
        // when one sends nothing.
        std::stable_sort(turn.begin(), turn.end(), [](const Lookup* a, const Lookup* b) {
            if (a->queried.size() != b->queried.size()) return a->queried.size() < b->queried.size();
            return a->serial < b->serial;
        });
        sent = false;
        for (Lookup* l : turn)
            if (waiting(*l) && ask(*l, now, 1) > 0) sent = true;
    }
    queueing_ = std::any_of(turn.begin(), turn.end(), [](const Lookup* l) { return waiting(*l); });
}

void MainlineDHT::finish(const Bytes& infoHash, double now) {
    // The extracted node keeps the lookup alive until this method returns, though the map no
    // longer lists it and the same hash may be looked up again.
    auto done = lookups_.extract(infoHash);
    if (done.empty()) return;
    ++stats_.lookupsDone;
    const Lookup& l = done.mapped();
    if (!l.announce) return;

    // Only a full identifier is comparable by distance; a node answering with anything else is off
    // the protocol and gets no announcement.
    std::vector<Node> holders;
    for (const auto& [node, token] : l.tokens)
        if (node.id.size() == idSize) holders.push_back(node);
    sortByCloseness(holders, l.target);
    std::unordered_set<Endpoint> hosts;
    std::size_t told = 0;
    for (const auto& holder : holders) {
        if (told >= announceFanout) break;
        if (!hosts.insert(hostOf(holder.ep)).second) continue;
        // Counts held-back announcements as well. The count less one is the rank, so the closest
        // holder gets 0 and the eighth 7.
        ++told;
        BValue::Dict arguments;
        arguments[std::string(KRPC::keyInfoHash)] = BValue::bytes(l.target);
        arguments[std::string(KRPC::keyPort)] = BValue::integer(announcePort);
        // Tells the node to use the packet's source port in place of announcePort.
        arguments[std::string(KRPC::keyImpliedPort)] = BValue::integer(1);
        arguments[std::string(KRPC::keyToken)] = BValue::bytes(l.tokens.at(holder));
        query(KRPC::methodAnnouncePeer, std::move(arguments), holder.ep, Query::Kind::announce, l.target, now,
              told - 1);
    }
}

} // namespace voveravu
