#include "VoverAvu/Discovery/KRPC.hpp"
#include "VoverAvu/Discovery/MainlineDHT.hpp"

#include <algorithm>

namespace voveravu {

bool MainlineDHT::handle(ByteView data, const Endpoint& from) {
    if (from.family() != family_ || !isDHT(data)) return false;
    const auto message = KRPC::read(data);
    if (!message) return false;
    const double now = clock_();
    if (message->type == KRPC::typeQuery)
        handleQuery(*message, data.size(), from, now);
    else if (message->type == KRPC::typeResponse)
        handleResponse(*message, from, now);
    else if (message->type == KRPC::typeError)
        handleError(*message, from, now);
    return true;
}

// We answer ping and nothing else; every other query gets an error at once, so that a node that
// took us into its table (some do, read-only flag or not) never waits for us to time out.
void MainlineDHT::handleQuery(const KRPC::Message& m, std::size_t receivedSize, const Endpoint& from,
                              double now) {
    if (!m.transaction) return;
    Bytes answer;
    if (!m.method)
        answer = KRPC::error(*m.transaction, KRPC::errorProtocol, KRPC::errorProtocolText);
    else if (asText(*m.method) == KRPC::methodPing)
        answer = KRPC::pingAnswer(*m.transaction, nodeID_);
    else
        answer = KRPC::error(*m.transaction, KRPC::errorMethodUnknown, KRPC::errorMethodUnknownText);
    // Never larger than the query and never faster than the budgets, so nobody can aim our answers
    // at a third party to multiply their traffic, and answers never push us past what the asker
    // tolerates from one address.
    if (answer.size() > receivedSize || !fits(hostOf(from), now, 0) || !answerBudget_.take(1, now)) {
        ++answersHeld_;
        return;
    }
    hostPacing_.take(hostOf(from), 1, now);
    send_(answer, from);
}

void MainlineDHT::handleError(const KRPC::Message& m, const Endpoint& from, double now) {
    if (!m.transactionID) return;
    auto it = pending_.find(*m.transactionID);
    if (it == pending_.end() || it->second.ep != from) return;
    const Query q = std::move(it->second);
    pending_.erase(it);
    release(q, now);
}

void MainlineDHT::handleResponse(const KRPC::Message& m, const Endpoint& from, double now) {
    if (!m.transactionID || !m.hasResult) return;
    auto it = pending_.find(*m.transactionID);
    if (it == pending_.end() || it->second.ep != from) return;
    const Query q = std::move(it->second);
    pending_.erase(it);
    ++stats_.responses;

    if (m.seenIP) {
        const auto seen = Endpoint::fromCompact(*m.seenIP);
        if (seen && seen->family() == family_ && seen->isGlobal() && onSeen) onSeen(*seen, from);
    }
    if (m.id && m.id->size() == idSize && !isOwn(Node{*m.id, from})) {
        table_[from] = Entry{Node{*m.id, from}, now};
        stats_.bootstrapped = true;
    }
    const auto& field = family_ == Endpoint::Family::v4 ? m.nodes : m.nodes6;
    auto nodes = parseNodes(field ? std::optional<ByteView>(*field) : std::nullopt, family_);
    // Once we have announced, nodes list us among their neighbours.
    std::erase_if(nodes, [this](const Node& n) { return isOwn(n); });
    for (const auto& node : nodes)
        if (table_.size() < learnLimit) table_.try_emplace(node.ep, Entry{node, now - learnedAge});

    if (q.kind == Query::Kind::announce) {
        ++stats_.announces;
        return;
    }
    if (q.kind != Query::Kind::getPeers || !q.target) return;
    auto found = lookups_.find(*q.target);
    if (found == lookups_.end()) return;
    Lookup& l = found->second;
    if (l.serial == q.lookupSerial) --l.inFlight;
    if (m.token) l.tokens[Node{m.id.value_or(Bytes{}), from}] = *m.token;

    std::vector<Endpoint> fresh;
    for (const auto& value : m.values) {
        const auto peer = Endpoint::fromCompact(value);
        if (peer && peer->family() == family_ && peer->isGlobal() && l.peers.insert(*peer).second)
            fresh.push_back(*peer);
    }

    // One place per address: a host answering from many ports could otherwise fill the closest
    // places and take every query and announcement of the lookup.
    std::unordered_set<Endpoint> hosts;
    for (const auto& c : l.candidates)
        hosts.insert(hostOf(c.ep));
    for (const auto& ep : l.queried)
        hosts.insert(hostOf(ep));
    for (const auto& node : nodes)
        if (hosts.insert(hostOf(node.ep)).second) l.candidates.push_back(node);
    sortByCloseness(l.candidates, l.target);
    if (l.candidates.size() > maxCandidates) l.candidates.resize(maxCandidates);
    std::erase_if(l.held, [&l](const Endpoint& ep) {
        return std::none_of(l.candidates.begin(), l.candidates.end(),
                            [&ep](const Node& c) { return c.ep == ep; });
    });

    const Bytes target = l.target;
    if (!fresh.empty()) {
        stats_.peersFound += static_cast<std::int64_t>(fresh.size());
        if (onPeers) onPeers(target, fresh);
    }
    pump(target, now);
}

} // namespace voveravu
