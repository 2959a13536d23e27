/*
 * Turns the model's network state into text for display. networkSource gathers what is needed from
 * the model, and NetworkFacts::lines builds labelled lines from that alone, without touching the
 * model. PeerCellMaker does the same for one peer's table row, keeping the costly texts between
 * calls, and activityRow formats a log line. The peer cells share clockOffset with the Clock line,
 * so both round and sign alike.
 */
#include "Monitor/NetworkFacts.hpp"

#include "Monitor/CountPhrase.hpp"
#include "Monitor/MonitorModel.hpp"
#include "RovanCore/Language/Names.hpp"
#include "RovanCore/Multiplayer/Network/NetSnapshot.hpp"
#include "RovanCore/Multiplayer/Network/NetStatus.hpp"
#include "RovanCore/Support/Format.hpp"
#include "VoverAvu/Crypto/Identity.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <chrono>
#include <cmath>

namespace monitor {

namespace {

using voveravu::fixedText;
using voveravu::integerText;

constexpr std::string_view dot = " \u00B7 ";
constexpr std::string_view none = "\u2014";

// A KB is 1024 bytes here: 1536 bytes give 1.5 KB/s.
std::string kilobytesPerSecond(std::int64_t bytes) {
    return fixedText(static_cast<double>(bytes) / 1024, 1) + " KB/s";
}

} // namespace

// The two snapshots are pointed to, not copied, so the source must not outlive the model, and it
// shows whatever those snapshots hold when it is read.
NetworkSource networkSource(const MonitorModel& model) {
    NetworkSource source;
    source.snap = &model.snap();
    source.relaySnap = &model.relaySnap();
    source.relayEnabled = model.relayEnabled();
    source.relayStatus = model.relayStatus();
    source.relaySeats = model.relaySeats();
    source.otherNodes = model.otherNodesText();
    source.router = model.portState().text();
    source.hideListVersion = model.hideListVersion();
    source.reports = model.reports().size();
    return source;
}

// Both snapshot pointers are followed unchecked, so they must be set. The order of the pushes is
// the order of the lines returned.
std::vector<FactLine> NetworkFacts::lines(const NetworkSource& source) {
    const rovancore::NetSnapshot& snap = *source.snap;
    const rovancore::NetSnapshot& relay = *source.relaySnap;
    std::vector<FactLine> out;
    out.push_back({"Network", snap.network});

    std::string monitor = "UDP " + integerText(static_cast<std::int64_t>(snap.localPort));
    if (snap.publicEndpoint)
        monitor += std::string(dot) + "seen from outside as " + snap.publicEndpoint->description();
    out.push_back({"This monitor", std::move(monitor)});
    out.push_back(
        {"Connection", rovancore::headline(snap.health) + std::string(dot) + rovancore::facts(snap.health)});

    // With the relay off the line is just its status; seats, links and kilobytes are added when it
    // is enabled.
    std::string relayLine = source.relayStatus;
    if (source.relayEnabled) {
        relayLine += std::string(dot) + source.relaySeats + std::string(dot) + integerText(relay.connected) +
                     " linked" + std::string(dot) + integerText(relay.relayedBytes / 1024) + " KB relayed";
    }
    out.push_back({"Relay", std::move(relayLine)});
    out.push_back({"Servers", source.otherNodes});
    out.push_back({std::string(watchLabel), {}});
    out.push_back({"Router", source.router});

    const auto& dht = snap.dht;
    // Until the table is bootstrapped there are no counts to show. A snapshot that isn't running
    // reads as joining, not off, because dhtOff also asks for running.
    out.push_back({"Mainline DHT", dht.bootstrapped
                                       ? integerText(dht.nodes) + " nodes" + std::string(dot) +
                                             integerText(dht.lookupsDone) + " lookups" + std::string(dot) +
                                             integerText(dht.peersFound) + " peers found" + std::string(dot) +
                                             integerText(dht.responses) + " responses"
                                       : std::string(dhtOff(snap) ? "off" : "joining\u2026")});
    out.push_back({"Peers", integerText(snap.connected) + " linked" + std::string(dot) +
                                integerText(static_cast<std::int64_t>(snap.peers.size())) + " known" +
                                std::string(dot) + integerText(snap.probes) + " addresses being tried"});

    // Counts connected peers only, each flag adding 0 or 1. A peer both on the LAN and relayed
    // adds to both counts, and direct means neither flag is set.
    std::int64_t lan = 0, relayed = 0, direct = 0;
    for (const auto& peer : snap.peers) {
        if (!peer.connected) continue;
        lan += peer.onLAN;
        relayed += peer.viaRelay;
        direct += !peer.onLAN && !peer.viaRelay;
    }
    out.push_back({"Links", integerText(lan) + " on this network" + std::string(dot) + integerText(relayed) +
                                " relayed" + std::string(dot) + integerText(direct) +
                                " direct over the internet"});
    out.push_back({"Traffic", kilobytesPerSecond(snap.bytesInPerSec) + " in" + std::string(dot) +
                                  kilobytesPerSecond(snap.bytesOutPerSec) + " out" + std::string(dot) +
                                  integerText(snap.packetsInPerSec) + "/" +
                                  integerText(snap.packetsOutPerSec) + " packets/s"});
    out.push_back({"Clock", clockOffset(snap.clockOffset) + " against the network's median"});

    // Tests whether a version is there, not its value, so a version 0 would still be shown as
    // seen.
    std::string moderation = source.hideListVersion
                                 ? "Hide list v" + integerText(*source.hideListVersion) + " seen"
                                 : std::string("No hide list seen");
    moderation += std::string(dot) + integerText(static_cast<std::int64_t>(source.reports)) +
                  " reports in the last day";
    out.push_back({"Moderation", std::move(moderation)});
    return out;
}

std::string NetworkFacts::watchChoiceLabel(std::int64_t riders) {
    return countPhrase(riders, "rider", "riders");
}

// Gives the limit's position in watchChoices, or nothing when the limit isn't one of the choices
// offered.
std::optional<std::size_t> NetworkFacts::watchChoice(std::int64_t limit) {
    for (std::size_t i = 0; i < MonitorModel::watchChoices.size(); ++i)
        if (MonitorModel::watchChoices[i] == limit) return i;
    return std::nullopt;
}

bool NetworkFacts::dhtOff(const rovancore::NetSnapshot& snap) {
    return snap.running && !snap.dhtEnabled;
}

std::string NetworkFacts::clockOffset(double seconds) {
    // Takes seconds and shows milliseconds: 0.0004 s is 0.4 ms and reads "0 ms", while 0.012 s
    // reads as 12 with its sign.
    const double ms = seconds * 1000;
    // What rounds to zero milliseconds is neither ahead nor behind.
    if (std::fabs(ms) <= 0.5) return "0 ms";
    return voveravu::signedFixedText(ms, 0) + " ms";
}

PeerCells PeerCellMaker::operator()(const rovancore::PeerSnapshot& peer) {
    using Column = PeerColumn;
    using Role = rovanwire::PeerCard::Role;
    // Each cache is emptied whole once it has outgrown maxKept. This comes before the lookups,
    // since clearing later would leave the iterators below dangling.
    if (ids_.size() > maxKept) ids_.clear();
    if (names_.size() > maxKept) names_.clear();
    auto id = ids_.find(peer.key);
    if (id == ids_.end())
        id = ids_.emplace(peer.key, std::pair(voveravu::hex(peer.key), voveravu::Identity::shortID(peer.key)))
                 .first;
    PeerCells out;
    out.key = id->second.first;
    auto& c = out.cells;
    c[Column::id].text = id->second.second;
    if (peer.card) {
        // The cache is keyed by flag and name as the card sends them, so a rider who changes
        // either gets a new entry, and tidying runs once per pair rather than on every call.
        auto name = names_.find({peer.card->flag, peer.card->name});
        if (name == names_.end())
            name = names_
                       .emplace(std::pair(peer.card->flag, peer.card->name),
                                rovancore::FlagChoice::emojiToShow(peer.card->flag) + " " +
                                    rovancore::NameRules::tidy(peer.card->name))
                       .first;
        c[Column::name].text = name->second;
        switch (peer.card->role) {
        case Role::rider:
            c[Column::role].text = "rider";
            break;
        case Role::observer:
            c[Column::role].text = "observer";
            break;
        case Role::node:
            c[Column::role].text = "node";
            break;
        }
    } else {
        // A peer whose card hasn't come yet still gets a row, with its name and role unknown.
        c[Column::name].text = "?";
        c[Column::role].text = "?";
    }
    c[Column::address].text = peer.endpoint ? peer.endpoint->description() : std::string(none);
    if (!peer.connected)
        c[Column::link].text = none;
    else
        c[Column::link].text = peer.viaRelay                                  ? "relay"
                               : peer.endpoint && peer.endpoint->isLoopback() ? "loopback"
                               : peer.onLAN                                   ? "Wi-Fi"
                                                                              : "direct";
    c[Column::source].text = peer.source;
    // Whole milliseconds, the fraction dropped (no sign on a zero).
    c[Column::rtt].text =
        peer.rtt ? fixedText(std::trunc(*peer.rtt * 1000) + 0.0, 0) + " ms" : std::string(none);
    c[Column::clock].text =
        peer.clockOffset ? NetworkFacts::clockOffset(*peer.clockOffset) : std::string(none);
    c[Column::heard].text = fixedText(peer.lastHeardAge, 0) + " s ago";
    return out;
}

PeerCells peerCells(const rovancore::PeerSnapshot& peer) {
    // A fresh maker keeps nothing between calls, so for a whole table one PeerCellMaker should be
    // reused.
    return PeerCellMaker()(peer);
}

ActivityRow activityRow(const LogLine& line) {
    using Clock = std::chrono::system_clock;
    // Our own clock's seconds; anything beyond a few thousand years shows as 1970.
    const double at = std::isfinite(line.at) && std::fabs(line.at) < 1e11 ? line.at : 0;
    // The value is finite by now, which matters because converting NaN or infinity to the clock's
    // integer ticks is undefined.
    const auto instant =
        Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(at)));
    return {rovancore::Format::date(instant, rovancore::Format::DateStyle::none,
                                    rovancore::Format::DateStyle::mediumStyle),
            line.symbol, line.text};
}

} // namespace monitor
