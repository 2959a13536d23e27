/*
 * Checks two results of the server's menu that depend on the relay: which look the menu bar icon
 * takes, and the label for each relay rate on offer. The look is worked out from the relay facts
 * together with a network snapshot they point to. The labels are compared as whole strings, once
 * more under a locale with a decimal comma.
 */
#include "Monitor/ServerMenu.hpp"
#include "RovanCore/Multiplayer/Network/NetSnapshot.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

using monitor::MenuBarLook;
using monitor::PortMap;
using Health = voveravu::NetHealth::State;
using voveravu::NATKind;

namespace {

// A relay that is switched off, offline or blocked looks off, whatever the port says. After that
// one sign is enough for reachable: an open NAT, an open router port or a direct address. With
// none of them it is local.
TEST(ServerMenu, TrayIconLookFollowsTheRelay) {
    struct Case {
        const char* why;
        bool enabled;
        Health health;
        NATKind nat;
        PortMap::State port;
        MenuBarLook look;
    };
    const Case cases[] = {
        {"switched off, even if reachable", false, Health::connected, NATKind::open,
         PortMap::State::open("1.2.3.4", 46881), MenuBarLook::off},
        {"offline", true, Health::offline, NATKind::open, PortMap::State::open("1.2.3.4", 46881),
         MenuBarLook::off},
        {"blocked", true, Health::blocked, NATKind::open, PortMap::State::direct("1.2.3.4"),
         MenuBarLook::off},
        {"open NAT", true, Health::connected, NATKind::open, PortMap::State::off(), MenuBarLook::reachable},
        {"router port open", true, Health::connected, NATKind::strict, PortMap::State::open("1.2.3.4", 46881),
         MenuBarLook::reachable},
        {"direct address", true, Health::searching, NATKind::unknown, PortMap::State::direct("1.2.3.4"),
         MenuBarLook::reachable},
        {"only local", true, Health::connected, NATKind::strict, PortMap::State::refused("no"),
         MenuBarLook::local},
        {"still asking the router", true, Health::starting, NATKind::unknown, PortMap::State::asking(),
         MenuBarLook::local},
    };
    for (const Case& c : cases) {
        rovancore::NetSnapshot snap;
        snap.health.state = c.health;
        snap.health.nat = c.nat;
        // The facts hold a pointer to the snapshot, so snap has to live until the look is worked
        // out.
        const monitor::RelayFacts facts{c.enabled, true, 46881, true, c.port, &snap};
        EXPECT_EQ(monitor::menuBarLook(facts), c.look) << c.why;
    }
}

// The rider counts fit 64 kbit/s a rider, cut down to whole riders: 500 / 64 = 7.8 gives 7, and
// 1000 / 64 = 15.6 gives 15.
TEST(ServerMenu, RelayChoiceLabelsUnderAnyLocale) {
    const char* const expected[] = {"0.5 Mbit/s \u00B7 7 riders", "1 Mbit/s \u00B7 15 riders",
                                    "2 Mbit/s \u00B7 31 riders", "5 Mbit/s \u00B7 78 riders",
                                    "10 Mbit/s \u00B7 156 riders"};
    const double rates[] = {0.5, 1, 2, 5, 10};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(monitor::relayChoiceLabel(rates[i]), expected[i]);
    // A decimal comma in the process's locale leaves the rate as it is.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        // Runs only where this locale is installed.
        EXPECT_EQ(monitor::relayChoiceLabel(0.5), expected[0]);
        // The locale belongs to the whole process, so later tests would see it too.
        std::setlocale(LC_NUMERIC, "C");
    }
}

} // namespace
