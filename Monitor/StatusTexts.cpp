/*
 * Words the relay's state and the linked nodes as short English lines and counts. The MonitorModel
 * members at the end hand the model's current values to the free functions of the same names:
 * reachability and status go through a RelayFacts built by factsOf, the others take the snapshots
 * or their relay figures directly. relayStatus tests its conditions in a fixed order and the first
 * that holds decides the line. otherNodes merges two snapshots into counts, which otherNodesText
 * then words.
 */
#include "Monitor/StatusTexts.hpp"

#include "Monitor/CountPhrase.hpp"
#include "Monitor/MonitorModel.hpp"
#include "RovanCore/Support/Format.hpp"

#include "RovanCore/Multiplayer/Network/NetSnapshot.hpp"

#include <map>
#include <optional>
#include <utility>

namespace monitor {

namespace {

using PortKind = PortMap::State::Kind;

// The empty snapshot is static so that the returned reference stays valid after the call.
const rovancore::NetSnapshot& snapOf(const RelayFacts& facts) {
    static const rovancore::NetSnapshot empty;
    return facts.relaySnap ? *facts.relaySnap : empty;
}

// "N word" or "N words".
void appendCount(std::string& out, std::int64_t n, const char* one, const char* many) {
    // The separator goes in front of each part but the first, so a caller can leave out zero
    // counts without stray dots.
    if (!out.empty()) out += " \u00B7 ";
    out += countPhrase(n, one, many);
}

// The values are positional and must keep the order of RelayFacts' fields. The snapshot is
// borrowed by address, so the facts must not be kept beyond the model; the members below use them
// within a single expression.
RelayFacts factsOf(const MonitorModel& model) {
    return {model.relayEnabled(), model.relay() != nullptr, model.relayPort(),  model.opensPort(),
            model.portState(),    &model.relaySnap(),       model.routerAsked()};
}

} // namespace

bool relayReachable(voveravu::NATKind nat, const PortMap::State& portState) {
    return nat == voveravu::NATKind::open || portState.kind == PortKind::open ||
           portState.kind == PortKind::direct;
}

bool relayReachable(const RelayFacts& facts) {
    return relayReachable(snapOf(facts).health.nat, facts.portState);
}

std::string relayStatus(const RelayFacts& facts) {
    using State = voveravu::NetHealth::State;
    if (!facts.relayEnabled) return "Relay off";
    if (!facts.relayRunning) return "Relay couldn't start";
    // The port is named: it is another than the setting's when that one was taken.
    const std::string port = std::to_string(facts.relayPort);
    // Tested before health and reachability, so a relay kept to loopback is not reported as
    // offline, blocked or reachable from the internet.
    if (!facts.routerAsked)
        return "Relay on loopback, UDP " + port + ": riders on this computer only; no router is asked";
    const State health = snapOf(facts).health.state;
    if (health == State::offline) return "No internet connection";
    if (health == State::blocked) return "This network is blocking Rovan";
    // Past this line the mapping is neither open nor direct, which is why the switch has no case
    // for those kinds.
    if (relayReachable(facts)) return "Relay reachable from the internet";
    switch (facts.portState.kind) {
    case PortKind::doubleNAT:
        // The mapping's address decides the advice: when the provider shares it, there is no
        // second router to name; otherwise the port has to be opened on the outer one.
        if (PortMap::isProviderShared(facts.portState.address))
            return "Relay not reachable from the internet: your provider's NAT is in the way";
        return "Relay not reachable yet: open UDP " + port + " on the router in front of yours";
    case PortKind::refused:
        return "Relay not reachable yet: forward UDP " + port + " on your router";
    case PortKind::asking:
        return "Relay starting: asking the router to open UDP " + port;
    default:
        // With the port asked for and no more telling state, there is no step to suggest; with the
        // setting off, forwarding by hand is the way left.
        if (facts.opensPort) return "Relay not reachable yet";
        return "Relay not reachable yet: forward UDP " + port + " on your router";
    }
}

std::optional<std::string> portLine(bool opensPort, const PortMap::State& portState) {
    if (!opensPort || portState.kind == PortMap::State::Kind::off) return std::nullopt;
    return portState.text();
}

std::string relayedBytes(std::int64_t bytes) {
    return bytes == 0 ? "0 KB" : rovancore::Format::bytes(bytes);
}

std::string relaySeats(const voveravu::RelayStats& stats) {
    std::string out =
        "Carrying " + std::to_string(stats.taken) + " of " + std::to_string(stats.seats) + " rider";
    // The plural follows the seats, not the riders carried: "1 of 40 riders", but "0 of 1 rider".
    if (stats.seats != 1) out += 's';
    if (stats.refused > 0) out += " \u00B7 " + std::to_string(stats.refused) + " turned away";
    return out;
}

std::int64_t relayRiders(const rovancore::NetSnapshot& relaySnap) {
    std::int64_t n = 0;
    // A linked peer may have no card yet, so the card is tested before its role is read.
    for (const rovancore::PeerSnapshot& peer : relaySnap.peers)
        if (peer.connected && peer.card && peer.card->role == rovanwire::PeerCard::Role::rider) ++n;
    return n;
}

OtherNodes otherNodes(const rovancore::NetSnapshot& watcher, const rovancore::NetSnapshot& relay,
                      const std::set<voveravu::Bytes>& ownKeys) {
    // Bounded by the two snapshots' peer lists.
    std::map<voveravu::Bytes, std::pair<std::optional<std::string>, bool>> records;
    // The relay's snapshot comes second, so its kind replaces the watcher's for a key found in
    // both, while the archive flag stays set once either has it. A server seen by both, archiving
    // only in the relay's view, ends as one server and one ledger keeper.
    for (const rovancore::NetSnapshot* snap : {&watcher, &relay}) {
        for (const rovancore::PeerSnapshot& peer : snap->peers) {
            if (!peer.connected || ownKeys.contains(peer.key) || !peer.card ||
                peer.card->role != rovanwire::PeerCard::Role::node)
                continue;
            auto& record = records[peer.key];
            record.first = peer.card->nodeKind();
            record.second = record.second || peer.archives;
        }
    }
    OtherNodes out;
    for (const auto& [key, record] : records) {
        const auto& [kind, archives] = record;
        // A card without a kind compares unequal to each of these names and so falls under others.
        if (kind == "server")
            ++out.servers;
        else if (kind == "relay")
            ++out.relays;
        else if (kind == "tool")
            ++out.tools;
        else
            ++out.others;
        // Counted on top of the node's kind, so the total tested in otherNodesText leaves keepers
        // out.
        if (archives) ++out.ledgerKeepers;
    }
    return out;
}

std::string otherNodesText(const OtherNodes& nodes) {
    if (nodes.servers + nodes.relays + nodes.tools + nodes.others == 0)
        return "No other servers or relays linked";
    std::string out;
    if (nodes.servers > 0) appendCount(out, nodes.servers, "other Rovan Server", "other Rovan Servers");
    if (nodes.relays > 0) appendCount(out, nodes.relays, "rovan-relay", "rovan-relays");
    if (nodes.tools > 0) appendCount(out, nodes.tools, "rovan tool node", "rovan tool nodes");
    if (nodes.others > 0) appendCount(out, nodes.others, "other node", "other nodes");
    if (nodes.ledgerKeepers > 0) {
        out += " \u00B7 " + std::to_string(nodes.ledgerKeepers) + " keep";
        // The verb takes the s for a single keeper: "1 keeps the ledger", "3 keep the ledger".
        if (nodes.ledgerKeepers == 1) out += 's';
        out += " the ledger";
    }
    return out;
}

// The namespace has to be spelled out here and below: inside a member, the plain name would find
// the member itself and hide the free function.
bool MonitorModel::relayReachable() const {
    return monitor::relayReachable(factsOf(*this));
}

std::string MonitorModel::relayStatus() const {
    return monitor::relayStatus(factsOf(*this));
}

std::string MonitorModel::relaySeats() const {
    return monitor::relaySeats(relaySnap_.relay);
}

std::int64_t MonitorModel::relayRiders() const {
    return monitor::relayRiders(relaySnap_);
}

MonitorModel::OtherNodes MonitorModel::otherNodes() const {
    return monitor::otherNodes(snap_, relaySnap_, ownKeys());
}

std::string MonitorModel::otherNodesText() const {
    return monitor::otherNodesText(otherNodes());
}

} // namespace monitor
