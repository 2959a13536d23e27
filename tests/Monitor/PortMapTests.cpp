/*
 * Drives a PortMap against a scripted router and checks the states it reports, the sentences they
 * turn into and the calls the router gets. open() reports asking and queues a request; the worker
 * calls the backend, and the reply comes back through the main queue, where it becomes a state.
 * tick() renews a lease or notices that it ran out, and close() or destruction withdraws the
 * mapping. Most tests drain both queues and move the clock by hand, while one uses the PortMap's
 * own thread. The rest check address ranges and the choice of a UPnP lease time without any
 * PortMap.
 */
#include "Monitor/PortMap.hpp"
#include "Monitor/UpnpLease.hpp"

#include "VoverAvu/Support/MainQueue.hpp"
#include "VoverAvu/Support/WorkQueue.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using monitor::PortMap;
using monitor::PortMapBackend;
using monitor::PortMapCode;
using monitor::PortMapReply;
using State = PortMap::State;
using namespace std::chrono_literals;

namespace {

// The first number goes into the top byte, so addresses compare as integers in the order of their
// dotted text: ip(10, 0, 0, 0) is 0x0A000000.
constexpr std::uint32_t ip(unsigned a, unsigned b, unsigned c, unsigned d) {
    return a << 24 | b << 16 | c << 8 | d;
}

// A router that answers what the test tells it and notes every call. Its log outlives it, since the
// PortMap owns the backend.
struct RouterLog {
    std::vector<std::string> calls;
    // In the order used below: result code, outside address, external port and granted lifetime in
    // seconds. A code of 0 is success.
    PortMapReply answer;
    std::function<void()> duringMap; // runs inside a map call, as if the main queue acted meanwhile
    bool cancelledAfter = false;     // what `cancelled` said as the map call ended
};

class FakeRouter final : public PortMapBackend {
public:
    explicit FakeRouter(std::shared_ptr<RouterLog> log) : log_(std::move(log)) {}
    PortMapReply map(std::uint16_t port, std::uint32_t lifetime, const Cancelled& cancelled) override {
        log_->calls.push_back("map " + std::to_string(port) + " " + std::to_string(lifetime));
        // exchange() empties the hook before it is called, so it runs in one map call only and not
        // again in a renewal.
        if (log_->duringMap) std::exchange(log_->duringMap, nullptr)();
        // Asked after the hook, so a close() made inside it is already visible.
        log_->cancelledAfter = cancelled();
        return log_->answer;
    }
    void unmap(std::uint16_t port) override { log_->calls.push_back("unmap " + std::to_string(port)); }

private:
    std::shared_ptr<RouterLog> log_;
};

// Both queues drained by hand and a clock moved by hand, so every step is the test's own.
class PortMapTest : public ::testing::Test {
protected:
    // Builds a PortMap whose router, worker and clock belong to the fixture. The lambdas capture
    // `this`, which holds because the maps are locals of the test bodies and go before the fixture
    // does.
    std::unique_ptr<PortMap> make() {
        PortMap::Options options;
        options.backend = std::make_unique<FakeRouter>(router);
        // Shared, so the fixture can still drain the worker after the PortMap is gone and see the
        // jobs it left behind.
        options.worker = worker;
        options.clock = [this] { return now; };
        options.ownAddress = [this](std::uint32_t address) -> std::optional<std::string> {
            if (!own.count(address)) return std::nullopt;
            return PortMap::dottedText(address);
        };
        auto map = std::make_unique<PortMap>(main, std::move(options));
        // Set before any open(), so `seen` includes the very first asking.
        map->onChange = [this](const State& state) { seen.push_back(state); };
        return map;
    }

    void settle() {
        // A job on one queue may post to the other, so one pass isn't enough: the loop ends when a
        // pass runs nothing on either. The plus evaluates both drains each time, where a
        // short-circuiting || could skip one, and their order doesn't matter, since any job run
        // leads to another pass.
        while (worker->drain() + main.drain() > 0) {
        }
    }

    voveravu::ManualQueue main;
    std::shared_ptr<voveravu::ManualQueue> worker = std::make_shared<voveravu::ManualQueue>();
    std::shared_ptr<RouterLog> router = std::make_shared<RouterLog>();
    // Starts at the clock's epoch and moves only when a test changes it, so leases age by exact
    // amounts.
    std::chrono::steady_clock::time_point now{};
    // Addresses that count as this computer's own; empty unless a test fills it.
    std::set<std::uint32_t> own;
    std::vector<State> seen;
};

} // namespace

TEST_F(PortMapTest, RepliesBecomeStatesAndSentences) {
    const std::string cgnat =
        "Your router opened the port, but your provider puts its own NAT in front of it "
        "(carrier-grade NAT: the router's outside address is 100.70.1.2), so the internet "
        "still can't reach it. A public IPv4 address from your provider fixes that";
    const std::string byHand = "The router didn't open the port. Turn on UPnP or NAT-PMP in its settings, or "
                               "forward UDP 46881 to this computer by hand";
    struct Case {
        const char* why;
        PortMapReply reply;
        State state;
        std::string text;
    };
    // With code 0 the address decides. A public one is open, or direct if it is this computer's
    // own and the external port is the one asked for; on another port even an own address is open.
    // A private or provider-shared address is a double NAT in spite of the success code, and a
    // zero port or address is a refusal. With the double NAT code the state is fixed and the
    // address picks only the sentence. Other codes are refusals even when an address comes along,
    // as with -65537.
    const Case cases[] = {
        {"public",
         {0, ip(203, 0, 113, 7), 46881, 7200},
         State::open("203.0.113.7", 46881),
         "The router opened the port: riders reach this computer at 203.0.113.7:46881"},
        {"another external port",
         {0, ip(203, 0, 113, 7), 50000, 7200},
         State::open("203.0.113.7", 50000),
         "The router opened the port: riders reach this computer at 203.0.113.7:50000"},
        {"just past provider-shared",
         {0, ip(100, 128, 0, 1), 46881, 7200},
         State::open("100.128.0.1", 46881),
         "The router opened the port: riders reach this computer at 100.128.0.1:46881"},
        {"own address",
         {0, ip(198, 51, 100, 9), 46881, 7200},
         State::direct("198.51.100.9"),
         "This computer has a public address (198.51.100.9): nothing to open"},
        {"own address, other port",
         {0, ip(198, 51, 100, 9), 46882, 7200},
         State::open("198.51.100.9", 46882),
         "The router opened the port: riders reach this computer at 198.51.100.9:46882"},
        {"double NAT code, provider-shared",
         {-65558, ip(100, 70, 1, 2), 46881, 0},
         State::doubleNAT("100.70.1.2", 46881),
         cgnat},
        {"double NAT code, public",
         {-65558, ip(100, 128, 0, 1), 46881, 0},
         State::doubleNAT("100.128.0.1", 46881),
         "Your router opened 100.128.0.1:46881, but there's another router in front of it that hasn't: open "
         "UDP 46881 on that one too"},
        {"double NAT code, private",
         {-65558, ip(192, 168, 1, 1), 46881, 0},
         State::doubleNAT("192.168.1.1", 46881),
         "Your router opened 192.168.1.1:46881, but there's another router in front of it that hasn't: open "
         "UDP 46881 on that one too"},
        {"top of provider-shared",
         {0, ip(100, 127, 255, 255), 46881, 7200},
         State::doubleNAT("100.127.255.255", 46881),
         "Your router opened the port, but your provider puts its own NAT in front of it (carrier-grade NAT: "
         "the router's outside address is 100.127.255.255), so the internet still can't reach it. A public "
         "IPv4 address from your provider fixes that"},
        {"private outside",
         {0, ip(172, 20, 0, 1), 46881, 7200},
         State::doubleNAT("172.20.0.1", 46881),
         "Your router opened 172.20.0.1:46881, but there's another router in front of it that hasn't: open "
         "UDP 46881 on that one too"},
        {"loopback is not public",
         {0, ip(127, 0, 0, 1), 46881, 7200},
         State::doubleNAT("127.0.0.1", 46881),
         "Your router opened 127.0.0.1:46881, but there's another router in front of it that hasn't: open "
         "UDP 46881 on that one too"},
        {"link-local is not public",
         {0, ip(169, 254, 3, 4), 46881, 7200},
         State::doubleNAT("169.254.3.4", 46881),
         "Your router opened 169.254.3.4:46881, but there's another router in front of it that hasn't: open "
         "UDP 46881 on that one too"},
        {"zero external port", {0, ip(203, 0, 113, 7), 0, 7200}, State::refused(byHand), byHand},
        {"zero address", {0, 0, 46881, 7200}, State::refused(byHand), byHand},
        {"no router",
         {-65566, 0, 0, 0},
         State::refused("No router: this computer isn't on a network"),
         "No router: this computer isn't on a network"},
        {"turned off",
         {-65565, 0, 0, 0},
         State::refused("The router can open ports for apps, but it's turned off: turn on UPnP or NAT-PMP in "
                        "its settings"),
         "The router can open ports for apps, but it's turned off: turn on UPnP or NAT-PMP in its settings"},
        {"unsupported",
         {-65564, 0, 0, 0},
         State::refused(
             "The router can't open ports for apps (no UPnP, NAT-PMP or PCP): forward UDP 46881 to "
             "this computer by hand"),
         "The router can't open ports for apps (no UPnP, NAT-PMP or PCP): forward UDP 46881 to this computer "
         "by "
         "hand"},
        {"other code",
         {-65537, ip(203, 0, 113, 7), 46881, 0},
         State::refused("The router didn't open the port (error -65537)"),
         "The router didn't open the port (error -65537)"},
        {"router's own code",
         {718, 0, 0, 0},
         State::refused("The router didn't open the port (error 718)"),
         "The router didn't open the port (error 718)"},
    };
    own = {ip(198, 51, 100, 9)};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        seen.clear();
        router->answer = c.reply;
        // A new PortMap for each row, so no mapping carries over. The one before leaves its
        // withdrawal on the worker, where this row's settle() runs it; the router's calls are
        // therefore not compared here.
        auto map = make();
        map->open(46881);
        // open() reports asking at once, before the worker has run.
        EXPECT_EQ(map->state(), State::asking());
        settle();
        EXPECT_EQ(map->state(), c.state);
        EXPECT_EQ(map->state().text(), c.text);
        // Exactly two reports: no state in between and no repeat of the last one.
        EXPECT_EQ(seen, (std::vector<State>{State::asking(), c.state}));
    }
    EXPECT_EQ(State::off().text(), "Not asking the router");
    EXPECT_EQ(State::asking().text(), "Asking the router to open the port\xE2\x80\xA6");
}

TEST_F(PortMapTest, OpenAsksOnceAndReopensOnAnotherPort) {
    router->answer = {0, ip(203, 0, 113, 7), 46881, 7200};
    auto map = make();
    // Port 0 is ignored altogether: no request and not even an asking state.
    map->open(0);
    settle();
    EXPECT_TRUE(router->calls.empty());
    EXPECT_TRUE(seen.empty());

    map->open(46881);
    // The second open() finds a request for the same port still waiting and adds nothing.
    map->open(46881);
    settle();
    map->open(46881); // mapped and live: still nothing
    settle();
    EXPECT_EQ(router->calls, (std::vector<std::string>{"map 46881 7200"}));
    EXPECT_EQ(seen, (std::vector<State>{State::asking(), State::open("203.0.113.7", 46881)}));

    seen.clear();
    router->answer = {0, ip(203, 0, 113, 7), 46882, 7200};
    map->open(46882);
    // A change of port closes first, so off is reported before asking, both inside open() itself.
    EXPECT_EQ(seen, (std::vector<State>{State::off(), State::asking()}));
    settle();
    // The old port is withdrawn before the new one is asked for, so the two mappings don't
    // overlap.
    EXPECT_EQ(router->calls, (std::vector<std::string>{"map 46881 7200", "unmap 46881", "map 46882 7200"}));
    EXPECT_EQ(map->state(), State::open("203.0.113.7", 46882));

    // From off, opening reports asking alone.
    map->close();
    seen.clear();
    map->open(46883);
    EXPECT_EQ(seen, (std::vector<State>{State::asking()}));
}

TEST_F(PortMapTest, RenewsAtHalfTheLeaseAndNoticesALapse) {
    // The router grants 120 seconds although 7200 are asked for. The upkeep must go by what was
    // granted: renewal after 60 seconds, lapse after 120.
    router->answer = {0, ip(203, 0, 113, 7), 46881, 120};
    auto map = make();
    map->open(46881);
    settle();
    const auto granted = now;

    now = granted + 59s;
    map->tick();
    settle();
    EXPECT_EQ(router->calls.size(), 1u);
    now = granted + 60s;
    map->tick();
    map->tick(); // one renewal at a time
    // The first tick queued the renewal; the second saw it waiting and queued none.
    EXPECT_EQ(worker->pending(), 1u);
    settle();
    // The renewal asks for the full 7200 again, not for the 120 granted before.
    EXPECT_EQ(router->calls, (std::vector<std::string>{"map 46881 7200", "map 46881 7200"}));
    // The same answer again is no change.
    EXPECT_EQ(seen, (std::vector<State>{State::asking(), State::open("203.0.113.7", 46881)}));

    // The next renewal gets no answer in time: the mapping lapses and the state stops saying open.
    now = granted + 120s;
    map->tick();
    EXPECT_EQ(worker->pending(), 1u);
    now = granted + 179s;
    map->tick();
    EXPECT_EQ(map->state(), State::open("203.0.113.7", 46881));
    // The border belongs to the lapse: at 179 s the state is still open, at exactly 180 s it
    // isn't.
    now = granted + 180s;
    map->tick();
    EXPECT_EQ(map->state(), State::asking());
    settle(); // the late answer still counts: it is the live request's
    EXPECT_EQ(map->state(), State::open("203.0.113.7", 46881));

    // A renewal the router refuses ends the upkeep.
    router->answer = {PortMapCode::disabled, 0, 0, 0};
    // Half a lease after the late answer, so the next renewal is due.
    now += 60s;
    map->tick();
    settle();
    EXPECT_EQ(map->state().kind, State::Kind::refused);
    const auto asked = router->calls.size();
    // Far past any lease. After a refusal ticks ask nothing more; it takes another open() to try
    // again.
    now += 1h;
    map->tick();
    settle();
    EXPECT_EQ(router->calls.size(), asked);
}

TEST_F(PortMapTest, PermanentMappingIsNeverRenewed) {
    // A granted lifetime of 0 means a mapping without end. It must not be read as a lease that has
    // already run out, or the first tick would renew it or report a lapse.
    router->answer = {0, ip(203, 0, 113, 7), 46881, 0};
    auto map = make();
    map->open(46881);
    settle();
    now += 24h;
    map->tick();
    settle();
    EXPECT_EQ(router->calls.size(), 1u);
    EXPECT_EQ(map->state(), State::open("203.0.113.7", 46881));
}

TEST_F(PortMapTest, CloseWithdrawsTheMapping) {
    router->answer = {0, ip(203, 0, 113, 7), 46881, 7200};
    auto map = make();
    map->open(46881);
    settle();
    map->close();
    // The state is off before the worker has told the router anything; the withdrawal follows in
    // settle().
    EXPECT_EQ(map->state(), State::off());
    settle();
    EXPECT_EQ(router->calls, (std::vector<std::string>{"map 46881 7200", "unmap 46881"}));
    now += 2h; // nothing left to renew
    map->tick();
    settle();
    EXPECT_EQ(router->calls.size(), 2u);

    // Closed before the worker got to it: the router is never asked, so there is nothing to withdraw.
    router->calls.clear();
    // Both calls come before any drain, so the request is cancelled while it still waits. Skipping
    // the withdrawal too matters, since it would otherwise name a port this PortMap never mapped.
    map->open(46881);
    map->close();
    settle();
    EXPECT_TRUE(router->calls.empty());
    EXPECT_EQ(map->state(), State::off());
}

TEST_F(PortMapTest, CloseDuringARequestCancelsItAndDropsItsReply) {
    router->answer = {0, ip(203, 0, 113, 7), 46881, 7200};
    auto map = make();
    map->open(46881);
    // Closes from inside the map call, after the worker has begun and before the router's answer
    // is returned.
    router->duringMap = [&] { map->close(); };
    settle();
    EXPECT_TRUE(router->cancelledAfter);
    EXPECT_EQ(map->state(), State::off());
    // The reply says the port is open, but the request it belongs to is cancelled, so no open
    // state is reported after off.
    EXPECT_EQ(seen, (std::vector<State>{State::asking(), State::off()}));
    // The router may have granted it before the cancel was seen: it is withdrawn after the request.
    EXPECT_EQ(router->calls, (std::vector<std::string>{"map 46881 7200", "unmap 46881"}));
}

TEST_F(PortMapTest, DestroyingWithdrawsAndLateRepliesAreDropped) {
    router->answer = {0, ip(203, 0, 113, 7), 46881, 7200};
    {
        auto map = make();
        map->open(46881);
        settle();
    }
    // The PortMap is already destroyed here, so the withdrawal waiting on the worker must keep the
    // backend alive by itself.
    settle();
    EXPECT_EQ(router->calls, (std::vector<std::string>{"map 46881 7200", "unmap 46881"}));

    // The reply is on its way to the main queue when the PortMap goes.
    router->calls.clear();
    seen.clear();
    {
        auto map = make();
        map->open(46881);
        // Only the worker is drained, which leaves the reply waiting on the main queue.
        worker->drain();
        EXPECT_EQ(main.pending(), 1u);
    }
    settle();
    // onChange isn't called once its PortMap is gone, even though the reply is run.
    EXPECT_EQ(seen, (std::vector<State>{State::asking()}));
    // The router did grant the port, so it is withdrawn although the PortMap never saw the answer.
    EXPECT_EQ(router->calls, (std::vector<std::string>{"map 46881 7200", "unmap 46881"}));

    // Destroyed before the worker began: the request is dropped unasked.
    router->calls.clear();
    {
        auto map = make();
        map->open(46881);
    }
    settle();
    EXPECT_TRUE(router->calls.empty());
}

// The worker of its own: destroying the PortMap waits until the router has been told.
TEST(PortMapThread, ExitWithdrawsBeforeReturning) {
    auto router = std::make_shared<RouterLog>();
    router->answer = {0, ip(203, 0, 113, 7), 46881, 7200};
    voveravu::HeadlessMainQueue main;
    // No worker and no clock are given, so the PortMap brings its own.
    PortMap::Options options;
    options.backend = std::make_unique<FakeRouter>(router);
    auto map = std::make_unique<PortMap>(main, std::move(options));
    map->onChange = [&](const State& state) {
        // asking is reported from inside open(), before run() starts, and must not stop the queue;
        // the first state after it is the router's answer.
        if (state.kind != State::Kind::asking) main.stop();
    };
    map->open(46881);
    main.run();
    EXPECT_EQ(map->state(), State::open("203.0.113.7", 46881));
    // The calls are compared straight after this, with no drain or wait in between, so the
    // destructor has to return only once the unmap call is over.
    map.reset();
    EXPECT_EQ(router->calls, (std::vector<std::string>{"map 46881 7200", "unmap 46881"}));
    main.drain();
}

TEST(PortMapAddresses, IsPrivateByRange) {
    struct Case {
        std::uint32_t address;
        bool isPrivate;
    };
    const Case cases[] = {
        {ip(9, 255, 255, 255), false},
        {ip(10, 0, 0, 0), true},
        {ip(10, 255, 255, 255), true},
        {ip(11, 0, 0, 0), false},
        {ip(100, 63, 255, 255), false},
        {ip(100, 64, 0, 0), true},
        {ip(100, 127, 255, 255), true},
        {ip(100, 128, 0, 0), false},
        {ip(172, 15, 255, 255), false},
        {ip(172, 16, 0, 0), true},
        {ip(172, 31, 255, 255), true},
        {ip(172, 32, 0, 0), false},
        {ip(192, 167, 255, 255), false},
        {ip(192, 168, 0, 0), true},
        {ip(192, 168, 255, 255), true},
        {ip(192, 169, 0, 0), false},
        {ip(8, 8, 8, 8), false},
        {ip(255, 255, 255, 255), false},
        // Not public either: "this network", loopback and link-local.
        {ip(0, 0, 0, 0), true},
        {ip(0, 255, 255, 255), true},
        {ip(1, 0, 0, 0), false},
        {ip(126, 255, 255, 255), false},
        {ip(127, 0, 0, 0), true},
        {ip(127, 255, 255, 255), true},
        {ip(128, 0, 0, 0), false},
        {ip(169, 253, 255, 255), false},
        {ip(169, 254, 0, 0), true},
        {ip(169, 254, 255, 255), true},
        {ip(169, 255, 0, 0), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PortMap::isPrivate(c.address), c.isPrivate) << PortMap::dottedText(c.address);
}

TEST(PortMapAddresses, ProviderSharedText) {
    struct Case {
        const char* text;
        bool shared;
    };
    // The text must yield exactly four numbers, the first 100 and the second from 64 to 127.
    // Pieces that aren't numbers up to 255 are left out before counting, so "100.64.0.256.1" is
    // read as 100, 64, 0, 1 and passes, while "100.64.1" has only three.
    const Case cases[] = {
        {"100.64.0.1", true},
        {"100.127.255.255", true},
        {"100.63.255.255", false},
        {"100.128.0.0", false},
        {"100.64.1", false},
        {"10.64.0.1", false},
        {"100..64.0.1.", true},   // empty pieces are dropped
        {"100.64.x.0.1", true},   // a piece that is no number is skipped, not counted
        {"100.64.0.256.1", true}, // so is one past 255
        {"100.64.0.1.5", false},  // five numbers
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PortMap::isProviderShared(c.text), c.shared) << c.text;
    // The way back from ip(): zeros are written out and 255 fits in one piece.
    EXPECT_EQ(PortMap::dottedText(ip(100, 7, 0, 255)), "100.7.0.255");
}

TEST(PortMapUpnpLease, FiniteFirstPermanentOnlyWhenThatIsAllTheRouterKeeps) {
    struct Case {
        const char* why;
        int finiteResult;
        std::vector<std::uint32_t> asked;
        monitor::UpnpLease kept;
    };
    // Each row gives the router's answer to the finite request, the lifetimes asked for in order,
    // and the result and lifetime kept. Only 725 leads to a second request, with lifetime 0. A 718
    // stays the result together with the 7200 that was asked, so the caller still sees the
    // failure.
    const Case cases[] = {
        {"granted", 0, {7200}, {0, 7200}},
        {"permanent only", 725, {7200, 0}, {0, 0}},
        {"conflict is no reason to go permanent", 718, {7200}, {718, 7200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<std::uint32_t> asked;
        const auto lease = monitor::UpnpLease::add(7200, [&](std::uint32_t seconds) {
            asked.push_back(seconds);
            // Lifetime 0 succeeds here whatever the row says, so an unwanted second request would
            // turn the conflict into a success and show up in both checks.
            return seconds == 0 ? 0 : c.finiteResult;
        });
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(lease.result, c.kept.result);
        EXPECT_EQ(lease.lifetime, c.kept.lifetime);
    }
}
