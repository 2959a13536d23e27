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
    l.candidates = knownNodes();
    sortByCloseness(l.candidates, target);
    if (l.candidates.size() > startCandidates) l.candidates.resize(startCandidates);
    if (l.candidates.size() < routersBelow) {
        for (const auto& ep : routerEndpoints_) {
            const bool listed = std::any_of(l.candidates.begin(), l.candidates.end(),
                                            [&](const Node& n) { return n.ep == ep; });
            if (!listed) l.candidates.push_back(Node{{}, ep});
        }
    }
    lookups_.emplace(target, std::move(l));
    pump(target, now);
}

bool MainlineDHT::isLookingUp(ByteView infoHash) const {
    return lookups_.contains(toBytes(infoHash));
}

void MainlineDHT::pump(const Bytes& infoHash, double now) {
    auto it = lookups_.find(infoHash);
    if (it == lookups_.end()) return;
    Lookup& l = it->second;
    const std::size_t closest = std::min(askAmong, l.candidates.size());
    for (std::size_t i = 0; i < closest && l.inFlight < maxInFlight; ++i) {
        const Endpoint ep = l.candidates[i].ep;
        if (!l.queried.insert(ep).second) continue;
        BValue::Dict arguments;
        arguments[std::string(KRPC::keyInfoHash)] = BValue::bytes(l.target);
        // A query the pacing holds back counts as asked, so the lookup moves on instead of waiting.
        if (query(KRPC::methodGetPeers, std::move(arguments), ep, Query::Kind::getPeers, l.target, now,
                  l.serial))
            ++l.inFlight;
    }
}

void MainlineDHT::finish(const Bytes& infoHash, double now) {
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
    for (std::size_t i = 0; i < holders.size() && i < announceFanout; ++i) {
        BValue::Dict arguments;
        arguments[std::string(KRPC::keyInfoHash)] = BValue::bytes(l.target);
        arguments[std::string(KRPC::keyPort)] = BValue::integer(announcePort);
        arguments[std::string(KRPC::keyImpliedPort)] = BValue::integer(1);
        arguments[std::string(KRPC::keyToken)] = BValue::bytes(l.tokens.at(holders[i]));
        query(KRPC::methodAnnouncePeer, std::move(arguments), holders[i].ep, Query::Kind::announce, l.target,
              now);
    }
}

} // namespace voveravu
