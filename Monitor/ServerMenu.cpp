/*
 * Computes the tray menu's lines, switches and icon look from the model as plain values.
 * `serverMenuState` gathers the relay's facts through `relayFacts` for the status line, then fills
 * the optional lines only where their condition holds. `menuBarLook` picks the icon from the same
 * kind of facts, and `relayChoiceLabel` words one entry of the relay picker. The model is taken by
 * const reference, and nothing is kept between calls.
 */
#include "Monitor/ServerMenu.hpp"

#include "Monitor/MonitorFrame.hpp"
#include "Monitor/MonitorModel.hpp"
#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Multiplayer/Network/NetStatus.hpp"
#include "RovanCore/Support/Format.hpp"
#include "RovanWire/VoverAvuwork.hpp"

#include <charconv>

namespace monitor {

namespace {

using Words = rovancore::PortableLocalizationValue::StringInterpolation;

// Counts in the menu are plain digits, without grouping, in every language.
std::string plain(std::int64_t n) {
    return std::to_string(n);
}

std::string plural(std::int64_t n) {
    return n == 1 ? "" : "s";
}

} // namespace

RelayFacts relayFacts(const MonitorModel& model) {
    RelayFacts facts;
    facts.relayEnabled = model.relayEnabled();
    // A relay can be switched on and yet not run: enabled is the setting, running is whether the
    // model holds a relay object.
    facts.relayRunning = model.relay() != nullptr;
    facts.relayPort = model.relayPort();
    facts.opensPort = model.opensPort();
    facts.portState = model.portState();
    facts.relaySnap = &model.relaySnap();
    facts.routerAsked = model.routerAsked();
    return facts;
}

MenuBarLook menuBarLook(const RelayFacts& facts) {
    if (!facts.relayEnabled) return MenuBarLook::off;
    // The order decides: a relay whose health is a problem shows as off even if it would otherwise
    // count as reachable. Without a snapshot the health is not judged.
    if (facts.relaySnap && rovancore::isProblem(facts.relaySnap->health)) return MenuBarLook::off;
    return relayReachable(facts) ? MenuBarLook::reachable : MenuBarLook::local;
}

std::string relayChoiceLabel(double mbps) {
    // to_chars writes a point whatever the locale.
    char rate[32];
    // One decimal below 1, because with none 0.5 would print as 0. to_chars adds no terminating
    // zero, so the text is taken up to `written.ptr`.
    const auto written =
        std::to_chars(rate, rate + sizeof rate, mbps, std::chars_format::fixed, mbps < 1 ? 1 : 0);
    // Whole-number division drops a part of a rider: a budget of 62500 gives 7, not 7.8.
    const std::int64_t riders = MonitorModel::relayBudget(mbps) / 8000;
    return rovancore::tr(Words() << std::string(rate, written.ptr) << " Mbit/s \u00B7 " << plain(riders)
                                 << " riders");
}

ServerMenuState serverMenuState(const MonitorModel& model) {
    ServerMenuState menu;
    const RelayFacts facts = relayFacts(model);
    menu.status = relayStatus(facts);
    menu.relayEnabled = model.relayEnabled();
    // With the relay off these lines stay empty rather than showing zeros.
    if (menu.relayEnabled) {
        const rovancore::NetSnapshot& relay = model.relaySnap();
        menu.seats = relaySeats(relay.relay);
        const std::int64_t riders = relayRiders(relay);
        menu.traffic = rovancore::tr(Words() << plain(relay.connected) << " linked \u00B7 " << plain(riders)
                                             << " rider" << plural(riders) << " \u00B7 "
                                             << plain(relay.relayedBytes / 1024) << " KB relayed");
        menu.otherNodes = otherNodesText(otherNodes(model.snap(), relay, model.ownKeys()));
        menu.health = rovancore::facts(relay.health);
        menu.port = portLine(model.opensPort(), model.portState());
        const ServerStats& stats = model.stats();
        const auto seen = static_cast<std::int64_t>(stats.seenToday.size());
        menu.today = rovancore::tr(
            Words() << "Today: " << plain(seen) << " rider" << plural(seen) << " linked \u00B7 "
                    << rovancore::Format::span(stats.today.riderSeconds) << " of riding carried \u00B7 "
                    << relayedBytes(stats.today.bytes) << " relayed");
    }
    if (botsActive(model.botState()))
        menu.bots = rovancore::tr(Words() << plain(static_cast<std::int64_t>(model.myBots().size()))
                                          << " bots riding");
    menu.network =
        rovancore::tr(model.network() == rovanwire::VoverAvuwork::main ? "Main network" : "Test network");
    // The rates are compared exactly: one that is not among the listed choices leaves
    // `relayChoice` empty, so no entry is checked.
    for (std::size_t i = 0; i < MonitorModel::relayChoices.size(); ++i)
        if (MonitorModel::relayChoices[i] == model.relayMbps()) menu.relayChoice = i;
    menu.opensPort = model.opensPort();
    menu.routerAsked = model.routerAsked();
    menu.ledgerEnabled = model.ledgerEnabled();
    menu.opensAtLogin = model.opensAtLogin();
    menu.startInMenuBar = model.startInMenuBar();
    // The menu keeps to the error's first clause; the whole of it, with the file's path, was told
    // in a note when it happened.
    if (const auto& error = model.loginError()) menu.loginError = error->substr(0, error->find(": "));
    return menu;
}

} // namespace monitor
