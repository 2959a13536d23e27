/*
 * Turns one health record into translated text and keeps the node cache in the settings. The
 * headline and the advice each branch on the state first, then on relay room, link counts or
 * network kind, so the order of the tests inside a state decides which text wins. The facts line
 * ignores the state and is built from the address families, network kind, link counts and relays.
 * The cache functions are separate: they convert between the cache's JSON text and the stored
 * object, and swallow failures.
 */
#include "RovanCore/Multiplayer/Network/NetStatus.hpp"

#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Platform/Defaults.hpp"
#include "RovanJSON/JSONEmit.hpp"

#include <exception>
#include <vector>

namespace rovancore {

using voveravu::NATKind;
using voveravu::NetHealth;
using State = NetHealth::State;
using Interpolation = PortableLocalizationValue::StringInterpolation;

namespace {

// Passed to tr beside the text to describe where it appears. Texts that need more context, such as
// what a relay is, carry their own note instead.
constexpr std::string_view stateComment = "Riding with others: the network's state. Short.";
constexpr std::string_view factsComment = "Network facts, in a line joined with ·. Lower case.";

} // namespace

bool isProblem(const NetHealth& health) {
    return health.state == State::offline || health.state == State::blocked;
}

std::string headline(const NetHealth& health) {
    switch (health.state) {
    case State::stopped:
        return tr("Offline", stateComment);
    case State::starting:
        return tr("Connecting\u2026", stateComment);
    case State::offline:
        return tr("No internet connection", stateComment);
    case State::blocked:
        return tr("This network is blocking Rovan",
                  "Riding with others: the Wi-Fi blocks Rovan's traffic. Short.");
    case State::searching:
        // Full relays change the headline only while searching; once connected, the same flag
        // alters the advice but not the headline.
        if (health.noRelayFree)
            return tr(
                "Every relay is full",
                "Riding with others: every relay (a rider or server passing on traffic) is busy. Short.");
        return tr("Looking for riders\u2026", stateComment);
    case State::connected:
        // Needs at least one relayed link and no more direct links than anchors. With 1 relayed
        // link, 2 anchors and 2 direct links this is chosen; a third direct link gives plain
        // "Connected".
        if (health.relayedLinks >= 1 && health.anchors >= health.directLinks)
            return tr("Connected through relays", "Riding with others: connected, through relays (riders or "
                                                  "servers passing on traffic). Short.");
        return tr("Connected", stateComment);
    }
    // Every case above returns, so only a state value without a case gets here, and it reads like
    // a stopped node.
    return tr("Offline", stateComment);
}

std::string advice(const NetHealth& health) {
    switch (health.state) {
    case State::stopped:
        return tr("Riding with others is off.");
    case State::starting:
        return tr("Finding the network.");
    case State::offline:
        return tr("Connect to Wi-Fi or mobile data to ride with others.");
    case State::blocked:
        return tr(
            "Nothing is getting through. Office, school, hotel and guest Wi-Fi often block this kind of "
            "traffic: try another network or mobile data.");
    case State::searching:
        // Tested before the strict network, because both can hold at once: a strict node whose
        // relays are full is told to wait for a place, not that no reachable node has turned up.
        if (health.noRelayFree)
            return tr(
                "Your network needs a relay to reach other riders, and the relays it found are carrying as "
                "many as they can. You'll get a place as soon as one frees. Home Wi-Fi usually doesn't need "
                "a "
                "relay at all.",
                "Riding with others: a relay is a rider or server that passes traffic on for riders who "
                "can't "
                "connect directly.");
        if (health.nat == NATKind::strict)
            return tr(
                "This network gives you a different address for everyone you talk to, so you can only link "
                "through a rider or node the internet can reach, and none has turned up yet. Home Wi-Fi "
                "usually "
                "works better.",
                "Riding with others: a node is a server running Rovan's network.");
        // Reached only when relays are not reported full and the network is not strict, so the DHT
        // flag alone picks between asking for patience and suggesting another network.
        if (health.dht)
            return tr(
                "The network answers, but nobody is linked yet. That's normal for the first half minute.");
        return tr("Still asking around. If this lasts more than a minute, try another network.");
    case State::connected:
        // Comes first here too, so even an openly reachable node hears that the relays are full
        // before it hears anything about its network kind.
        if (health.noRelayFree)
            return tr(
                "You're linked to the riders you can reach directly. The rest need a relay, and the relays "
                "nearby are full for now.");
        if (health.nat == NATKind::open)
            return tr("Riders can reach you directly, and you can relay for riders who can't.");
        if (health.nat == NATKind::strict)
            return tr("This network gives you a different address for every rider, so you reach most of them "
                      "through "
                      "relays. It works, with a little more delay. Home Wi-Fi is usually better.");
        // The open and strict kinds have returned by now; for the rest, the number of relayed
        // links decides. Zero gives the direct text, one or more the relay text.
        if (health.relayedLinks <= 0) return tr("Linked directly to the riders near you.");
        return tr("Some riders reach you through relays.");
    }
    return tr("Riding with others is off.");
}

// Collects the parts in a fixed order and joins them at the end. For IPv4 and IPv6, an ordinary
// router, 2 direct links, 1 relayed and 1 anchor, the untranslated line is "IPv4 + IPv6 · ordinary
// router · 2 direct, 1 relayed · 1 relay on hand".
std::string facts(const NetHealth& health) {
    std::vector<std::string> parts;
    // The gateway text already names both families, so it replaces the family list; otherwise IPv4
    // would be shown as if the node had it directly.
    if (health.gateway) {
        parts.push_back(tr("IPv6 only (IPv4 through the carrier's gateway)",
                           "Network facts: keep IPv4 and IPv6 as they are."));
    } else {
        std::string families;
        if (health.ipv4) families = "IPv4";
        if (health.ipv6) families += families.empty() ? "IPv6" : " + IPv6";
        // With neither family known the part is left out, and the line starts with the next one.
        if (!families.empty()) parts.push_back(std::move(families));
    }
    switch (health.nat) {
    case NATKind::open:
        parts.push_back(tr("reachable from the internet", factsComment));
        break;
    case NATKind::easy:
        parts.push_back(tr("ordinary router", factsComment));
        break;
    case NATKind::strict:
        parts.push_back(tr("strict network", factsComment));
        break;
    // An unknown kind adds nothing, so the line makes no claim about the router.
    case NATKind::unknown:
        break;
    }
    // Added whatever the counts are, so a node without links still shows "0 direct, 0 relayed".
    parts.push_back(
        tr(Interpolation() << health.directLinks << " direct, " << health.relayedLinks << " relayed",
           "Network facts: how many riders are linked directly, and through relays."));
    // One relay has its own text because the counted form below is plural; zero adds no part.
    if (health.anchors == 1)
        parts.push_back(tr("1 relay on hand", "Network facts: one relay ready to pass traffic on."));
    else if (health.anchors > 0)
        parts.push_back(tr(Interpolation() << health.anchors << " relays on hand",
                           "Network facts: how many relays are ready to pass traffic on."));
    if (health.relaying)
        parts.push_back(
            tr("relaying for others",
               "Network facts: you pass traffic on for riders who can't connect directly. Lower case."));
    std::string line;
    for (const auto& part : parts) {
        // Skipping empty parts keeps two separators from meeting, and testing the line rather than
        // the index keeps one from leading it.
        if (part.empty()) continue;
        if (!line.empty()) line += " \u00b7 ";
        line += part;
    }
    return line;
}

// Both stored forms are brought to JSON text, since that is what the cache's reader takes. A
// missing key, a value of another type and text that throws while being read all end in an empty
// cache, so the caller cannot tell a first run from an unreadable value.
voveravu::NetCache NetCacheStore::load(std::string_view key, const Defaults& defaults) {
    const auto stored = defaults.value(key);
    if (!stored) return {};
    try {
        // The cache is kept as its JSON object; its text, as an older store held it, reads too.
        if (stored->isString()) return voveravu::NetCache::fromJSON(stored->asString());
        if (stored->isObject()) return voveravu::NetCache::fromJSON(JSONEmit::orderedCompact(*stored));
    } catch (const std::exception&) {
    }
    return {};
}

void NetCacheStore::save(const voveravu::NetCache& cache, std::string_view key, Defaults& defaults) {
    try {
        // The cache gives its JSON as text; parsing it stores an object, the form load turns back
        // into text. Parsing comes before the write, so text that fails to parse never replaces
        // the stored value.
        defaults.setValue(key, JSONValue::parse(cache.toJSON()));
    } catch (const std::exception&) {
        // The store refused the value (over its size limit): the old cache stays.
    }
}

} // namespace rovancore
