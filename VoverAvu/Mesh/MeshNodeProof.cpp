// Proven addresses. A verified signature or link code proves a key, never the UDP source address a
// packet came from: anyone can write any source address. An address counts as proven for a peer
// only when a packet from it shows knowledge of something we sent only there:
//   - a welcome answering a hello we sent to that address (its site, for a remapped port);
//   - a hello carrying a cookie we made for that address and key;
//   - the first frame under a link key made from an exchange key of ours that went only there;
//   - a pong from there echoing the random challenge of a ping we sent there.
// Link traffic goes only to proven addresses: a frame from elsewhere starts a check of the new
// path and the link keeps its old one until the check comes back. Where a peer has no proven
// address yet, no more goes to it than came from it. Sites (an IPv4 address or an IPv6 /64) that
// proved themselves stop being strangers to the greeting budgets.
#include "VoverAvu/Mesh/MeshNode.hpp"

#include "VoverAvu/Crypto/Primitives.hpp"

#include <algorithm>

namespace voveravu {

void MeshNode::prove(Peer& record, const Endpoint& at, double now) {
    std::erase(record.proven, at);
    record.proven.insert(record.proven.begin(), at);
    if (record.proven.size() > tuning_.provenKept) record.proven.resize(tuning_.provenKept);
    if (record.aside().unproven && record.aside().unproven->at == at) record.aside().unproven.reset();
    if (record.aside().check && record.aside().check->to == at) record.aside().check.reset();
    noteAnswered(at, now);
}

bool MeshNode::isProven(const Peer& record, const Endpoint& at) {
    return std::find(record.proven.begin(), record.proven.end(), at) != record.proven.end();
}

void MeshNode::noteShown(Peer& record, ByteView exchange, const std::optional<Endpoint>& to) {
    Peer::Shown& shown = record.aside().shown;
    if (!std::equal(shown.exchange.begin(), shown.exchange.end(), exchange.begin(), exchange.end())) {
        shown = Peer::Shown{Bytes(exchange.begin(), exchange.end()), to, !to.has_value()};
        return;
    }
    if (shown.to != to) shown.spread = true;
}

bool MeshNode::takeStraightFrame(Peer& record, const Wire::LinkView& frame, const Endpoint& from,
                                 double now) {
    bool answeredCheck = false;
    if (!isProven(record, from)) {
        const Peer::Shown& shown = record.aside().shown;
        const bool keyProves = !shown.spread && shown.to == from && record.aside().secretMine &&
                               *record.aside().secretMine == shown.exchange;
        const auto& check = record.aside().check;
        answeredCheck = frame.kind == Wire::LinkKind::pong && check && check->to == from &&
                        frame.payload.size() >= check->challenge.size() &&
                        std::equal(check->challenge.begin(), check->challenge.end(), frame.payload.begin());
        if (keyProves || answeredCheck) prove(record, from, now);
    }
    if (isProven(record, from)) {
        adopt(from, record, now);
        noteAnswered(from, now);
        return answeredCheck;
    }
    if (!record.aside().unproven || record.aside().unproven->at != from)
        record.aside().unproven = Peer::Unproven{from};
    record.aside().unproven->in += static_cast<std::int64_t>(frame.covered.size() + frame.code.size());
    // With no path at all the answers may go here, within what came from here.
    if (!record.endpoint && !record.relay) adopt(from, record, now);
    // One check at a time: a new address takes over a check that had a second to come back, and
    // an address is checked again after the check's life. So a peer that forges frames from victims'
    // addresses draws about one ping a second, whichever addresses it names.
    if (record.aside().check && record.aside().check->to == from) {
        if (now - record.aside().check->started >= tuning_.checkLife) {
            record.aside().check->started = now;
            record.aside().check->pings = 0;
        }
    } else if (!record.aside().check || now - record.aside().check->started >= tuning_.checkGap) {
        Bytes challenge(8);
        random_(challenge);
        record.aside().check = Peer::PathCheck{from, std::move(challenge), now};
    }
    return false;
}

void MeshNode::checkPath(const Bytes& key, double now) {
    auto it = peers_.find(key);
    if (it == peers_.end() || !it->second.aside().check) return;
    Peer::PathCheck& check = *it->second.aside().check;
    if (check.pings >= tuning_.checkPings || now - check.lastPing < tuning_.checkGap) return;
    if (!guard_.mayCheckPath(now)) return;
    check.pings += 1;
    check.lastPing = now;
    const Endpoint to = check.to;
    const Bytes challenge = check.challenge;
    if (auto frame = sealFor(Wire::LinkKind::ping, challenge, key)) raw(*frame, to);
}

bool MeshNode::mayReach(const Bytes& key, const Endpoint& to, std::size_t bytes) {
    auto it = peers_.find(key);
    return it == peers_.end() || mayReach(it->second, to, bytes);
}

bool MeshNode::mayReach(Peer& record, const Endpoint& to, std::size_t bytes) {
    if (isProven(record, to)) return true;
    auto& unproven = record.aside().unproven;
    const auto size = static_cast<std::int64_t>(bytes);
    if (!unproven || unproven->at != to || unproven->out + size > unproven->in) return false;
    unproven->out += size;
    return true;
}

bool MeshNode::unprovenStranger(const Peer& record) const {
    return !record.linked && record.linkedAt == 0 && record.proven.empty() &&
           guard_.isProvisional(record.key);
}

} // namespace voveravu
