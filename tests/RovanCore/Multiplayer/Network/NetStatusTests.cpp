/*
 * Checks the words shown for a NetHealth (headline, advice and facts) and the storing of a
 * NetCache in Defaults. The wording tests are tables: health() builds a state, a small lambda sets
 * the fields that matter, and the text is compared. The cache test writes through one Defaults,
 * drains its queue, and reads the same file through a second one, so it depends on that order.
 */
#include "RovanCore/Multiplayer/Network/NetStatus.hpp"
#include "RovanCore/Platform/Defaults.hpp"
#include "VoverAvu/Support/WorkQueue.hpp"
#include "tests/Common/TempDir.hpp"

#include <gtest/gtest.h>

using namespace rovancore;
using voveravu::NATKind;
using voveravu::NetHealth;
using State = NetHealth::State;

namespace {

// `change` runs after the state is set and may be null, in which case the other fields keep their
// defaults.
NetHealth health(State state, std::function<void(NetHealth&)> change = nullptr) {
    NetHealth h;
    h.state = state;
    if (change) change(h);
    return h;
}

} // namespace

TEST(NetStatus, Headlines) {
    struct Case {
        NetHealth health;
        const char* text;
    };
    // The connected rows weigh direct links against anchors. With 2 relayed links, 3 direct and 3
    // anchors reads as connected through relays, while 3 direct and 2 anchors leaves one link over
    // and reads as plain "Connected". With nothing relayed, even 5 anchors and no direct link
    // stays "Connected".
    const Case cases[] = {
        {health(State::stopped), "Offline"},
        {health(State::starting), "Connecting\u2026"},
        {health(State::offline), "No internet connection"},
        {health(State::blocked), "This network is blocking Rovan"},
        {health(State::searching, [](NetHealth& h) { h.noRelayFree = true; }), "Every relay is full"},
        {health(State::searching), "Looking for riders\u2026"},
        {health(State::connected, [](NetHealth& h) { h.directLinks = 3, h.anchors = 3, h.relayedLinks = 2; }),
         "Connected through relays"},
        {health(State::connected, [](NetHealth& h) { h.directLinks = 3, h.anchors = 2, h.relayedLinks = 2; }),
         "Connected"},
        {health(State::connected, [](NetHealth& h) { h.directLinks = 0, h.anchors = 5, h.relayedLinks = 0; }),
         "Connected"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(headline(c.health), c.text) << toRaw(c.health.state);
    // Starting and searching are still under way and stopped is no fault, so of these six states
    // just offline and blocked count as problems.
    for (const auto state : {State::stopped, State::starting, State::offline, State::blocked,
                             State::searching, State::connected})
        EXPECT_EQ(isProblem(health(state)), state == State::offline || state == State::blocked)
            << toRaw(state);
}

TEST(NetStatus, Advice) {
    // The inner lambda captures `kind` by value, since it runs after the outer call has returned.
    const auto nat = [](NATKind kind) { return [kind](NetHealth& h) { h.nat = kind; }; };
    struct Case {
        NetHealth health;
        std::string_view starts;
    };
    // Some rows set two conditions to pin which one wins. A full set of relays comes before the
    // strict-network text while searching, and before the "reach you directly" text while
    // connected on an open network.
    const Case cases[] = {
        {health(State::stopped), "Riding with others is off."},
        {health(State::starting), "Finding the network."},
        {health(State::offline), "Connect to Wi-Fi or mobile data"},
        {health(State::blocked), "Nothing is getting through."},
        {health(State::searching, [](NetHealth& h) { h.noRelayFree = true, h.nat = NATKind::strict; }),
         "Your network needs a relay"},
        {health(State::searching, nat(NATKind::strict)),
         "This network gives you a different address for everyone"},
        {health(State::searching, [](NetHealth& h) { h.dht = true; }), "The network answers, but nobody"},
        {health(State::searching), "Still asking around."},
        {health(State::connected, [](NetHealth& h) { h.noRelayFree = true, h.nat = NATKind::open; }),
         "You're linked to the riders you can reach directly."},
        {health(State::connected, nat(NATKind::open)), "Riders can reach you directly"},
        {health(State::connected, nat(NATKind::strict)),
         "This network gives you a different address for every rider"},
        {health(State::connected, nat(NATKind::easy)), "Linked directly to the riders near you."},
        {health(State::connected, [](NetHealth& h) { h.nat = NATKind::easy, h.relayedLinks = 1; }),
         "Some riders reach you through relays."},
    };
    // Compares beginnings only, so the rest of each advice can be reworded freely. An advice
    // shorter than the expected start fails the comparison without throwing, because substr
    // shortens the count.
    for (const auto& c : cases)
        EXPECT_EQ(advice(c.health).substr(0, c.starts.size()), c.starts) << c.starts;
}

TEST(NetStatus, Facts) {
    struct Case {
        NetHealth health;
        const char* text;
    };
    // Facts without a value are left out, while the link counts stay even at zero, as the stopped
    // row shows. The gateway text replaces plain "IPv4" although ipv4 is set too, and one anchor
    // reads "1 relay" where three read "3 relays".
    const Case cases[] = {
        {health(State::connected,
                [](NetHealth& h) {
                    h.ipv4 = true, h.nat = NATKind::open, h.directLinks = 2, h.relayedLinks = 0;
                }),
         "IPv4 \u00b7 reachable from the internet \u00b7 2 direct, 0 relayed"},
        {health(State::stopped), "0 direct, 0 relayed"},
        {health(State::connected, [](NetHealth& h) { h.gateway = true, h.ipv4 = true; }),
         "IPv6 only (IPv4 through the carrier's gateway) \u00b7 0 direct, 0 relayed"},
        {health(State::connected,
                [](NetHealth& h) {
                    h.ipv4 = h.ipv6 = true, h.nat = NATKind::easy, h.directLinks = 5, h.relayedLinks = 1;
                    h.anchors = 1, h.relaying = true;
                }),
         "IPv4 + IPv6 \u00b7 ordinary router \u00b7 5 direct, 1 relayed \u00b7 1 relay on hand \u00b7 "
         "relaying for others"},
        {health(State::connected,
                [](NetHealth& h) { h.ipv6 = true, h.nat = NATKind::strict, h.anchors = 3; }),
         "IPv6 \u00b7 strict network \u00b7 0 direct, 0 relayed \u00b7 3 relays on hand"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(facts(c.health), c.text);
}

TEST(NetStatus, CacheStoreRoundTrip) {
    rovantest::TempDir dir;
    auto queue = std::make_shared<voveravu::ManualQueue>();
    const auto file = dir.path / "defaults.json";
    voveravu::NetCache cache;
    cache.dhtNodes = {voveravu::Endpoint::local(6881), voveravu::Endpoint::local(6882)};
    cache.anchors = {voveravu::Endpoint::local(46881)};
    {
        // Lives in its own scope so that it is gone before the same file is opened again below.
        Defaults defaults(file, queue, [](std::string_view) {});
        // A missing key, text that doesn't parse and a member of the wrong type each load as an
        // empty cache, not as an error.
        EXPECT_EQ(NetCacheStore::load(NetCacheStore::watcherKey, defaults), voveravu::NetCache{});
        defaults.setString(NetCacheStore::relayKey, "not JSON");
        EXPECT_EQ(NetCacheStore::load(NetCacheStore::relayKey, defaults), voveravu::NetCache{});
        defaults.setValue(NetCacheStore::watcherKey, JSONValue::makeObject({{"dhtNodes", JSONValue(3)}}));
        EXPECT_EQ(NetCacheStore::load(NetCacheStore::watcherKey, defaults), voveravu::NetCache{});
        NetCacheStore::save(cache, NetCacheStore::relayKey, defaults);
        EXPECT_EQ(NetCacheStore::load(NetCacheStore::relayKey, defaults), cache);
        // Runs the work waiting on the manual queue before the file is read again; the test has no
        // thread that would do it.
        queue->drain();
    }
    // Read back from the file by a new store.
    Defaults reopened(file, queue, [](std::string_view) {});
    EXPECT_EQ(NetCacheStore::load(NetCacheStore::relayKey, reopened), cache);
    // The cache's text, as a string, reads as well.
    reopened.setString(NetCacheStore::watcherKey, cache.toJSON());
    EXPECT_EQ(NetCacheStore::load(NetCacheStore::watcherKey, reopened), cache);
}
