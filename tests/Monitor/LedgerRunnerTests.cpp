// The ledger runner with hand-drained queues: launch arguments, the trust it builds, the gallery
// feed's effects, and what attaching, refreshing and detaching leave behind.
#include "Monitor/LedgerRunner.hpp"

#include "RovanCore/Multiplayer/ModerationBook.hpp"
#include "RovanWire/VoverAvuwork.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "tests/Common/TempDir.hpp"
#include "tests/RovanCore/Maps/FixturePacks.hpp"
#include "tests/RovanCore/Multiplayer/Network/PeerWorld.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace monitor;
using namespace rovancore;

namespace {

// The launch arguments count on the test network only: the tuning cases below pass a full set with
// mainNet and expect plain defaults.
const std::string testNet{rovanwire::VoverAvuwork::test};
const std::string mainNet{rovanwire::VoverAvuwork::main};
// Keys are 64 hex digits. Both stand in lower case, the form in which tuning hands back the keys
// it accepts.
const std::string keyA(64, 'a');
const std::string keyB(64, 'b');

// Nothing posted to a queue runs until drain() is called, so a test can look at the state between
// a call and its effects. The callbacks capture this, so a world must stay where it was built. The
// runner is declared after the main queue, printed and changes, so it is destroyed before them.
struct RunnerWorld {
    rovantest::TempDir dir;
    voveravu::ManualQueue main;
    std::shared_ptr<voveravu::ManualQueue> background = std::make_shared<voveravu::ManualQueue>();
    std::shared_ptr<voveravu::ManualQueue> work = std::make_shared<voveravu::ManualQueue>();
    // Empty stands for a failed fetch. That differs from a gallery whose lists are empty, which is
    // an answer and is applied.
    std::optional<MapGallery> served;
    int fetches = 0;
    std::vector<std::string> printed;
    std::vector<LedgerRunner::Change> changes;
    std::unique_ptr<LedgerRunner> runner;
    rovantest::PeerWorld world;

    explicit RunnerWorld(std::vector<std::string> arguments = {}) {
        runner = std::make_unique<LedgerRunner>(LedgerRunner::Options{
            .main = &main,
            .dataFolder = dir.path,
            .arguments = std::move(arguments),
            .wall = [this] { return world.wall(); },
            .print = [this](std::string_view line) { printed.emplace_back(line); },
            .log = {},
            .fetchGallery =
                [this] {
                    ++fetches;
                    return served;
                },
            .background = background,
            .serverWork = work,
        });
        runner->onChange = [this](LedgerRunner::Change c) { changes.push_back(c); };
    }
    // Work on one queue may post to another, so passes repeat until one of them runs nothing on
    // any queue, the simulated peers' included. The operands of + may be evaluated in any order,
    // so no test may rest on which of the three queues goes first.
    void drain() {
        for (int ran = 1; ran > 0;) {
            ran = background->drain() + main.drain() + work->drain();
            for (auto& sim : world.sims)
                ran += sim->queue->drain();
        }
    }
    // The keys are fetched from the runner on each call, so a change of trust shows at once. The
    // text must decode as hex, since the result is dereferenced unchecked.
    bool trusts(const std::string& hex) const { return runner->keys()->trusts(*voveravu::fromHex(hex)); }
    // The runner has to fill in the config before the peer is built from it: that is how the node
    // comes to keep a ledger in the runner's folder.
    rovantest::PeerSim& relay(const std::string& network) {
        auto config = rovantest::PeerWorld::quiet();
        runner->configure(config, network);
        return world.add(config, "Relay");
    }
};

// Both lists are taken by value so that their strings can be moved out. Every map gets the same
// author key of 64 d's, which is what the check on authors() expects.
MapGallery galleryListing(std::vector<std::string> tallies,
                          std::vector<std::pair<std::string, std::string>> maps = {
                              {std::string(64, 'c'), "Col"}}) {
    MapGallery gallery;
    gallery.tallies = std::move(tallies);
    for (auto& [id, name] : maps) {
        MapGallery::Entry entry;
        entry.id = std::move(id);
        entry.name = std::move(name);
        entry.author.key = std::string(64, 'd');
        gallery.maps.push_back(entry);
    }
    return gallery;
}

// The totals name built-in maps from the catalogue's map groups, which are read from the fixture
// packs: harbour (Harbour), uplands (Uplands), old-town (Old Town), in that order.
class LedgerRunnerTest : public testing::Test {
protected:
    static void SetUpTestSuite() { rovantest::loadFixturePacks(); }
};

} // namespace

TEST_F(LedgerRunnerTest, LaunchArguments) {
    const std::string upper = " " + std::string(64, 'A') + "\t";
    // Five items and an empty one. The first is trimmed and lower-cased into keyA, the empty one
    // is dropped without a word, "zz" and the 63 digits are refused with a line each, and the last
    // is keyA again. Duplicates stay, so the result is keyA twice.
    const std::string trust = upper + ",," + "zz" + "," + std::string(63, 'b') + "," + keyA;
    struct Case {
        std::string network;
        std::vector<std::string> arguments;
        LedgerRunner::Tuning expected;
    };
    // Expected holds the extra keys, the settling time in seconds and the clock's lead in seconds;
    // {} means no keys, 600 and 0. The lead is given in hours, so 1.5 becomes 1.5 * 3600 = 5400.
    // When an argument is repeated the first one wins: -2 gives -7200 and the 9 is ignored.
    // Numbers must match in full, so " 30" is refused although keys are trimmed. Of the two large
    // negative leads, -277777777 h is about -999,999,997,200 s and passes, while -277778000 h is
    // -1,000,000,800,000 s and does not.
    const std::vector<Case> cases{
        {mainNet, {"-ledger-trust", keyA, "-ledger-settle", "30", "-ledger-clock-ahead", "1.5"}, {}},
        {testNet, {"-ledger-trust", trust}, {{keyA, keyA}, 600, 0}},
        {testNet, {"-ledger-settle"}, {}},
        {testNet, {"-ledger-settle", "30"}, {{}, 30, 0}},
        {testNet, {"-ledger-settle", "30s"}, {}},
        {testNet, {"-ledger-settle", " 30"}, {}},
        {testNet, {"-ledger-settle", ""}, {}},
        {testNet, {"-ledger-settle", "-5"}, {{}, -5, 0}},
        {testNet, {"-ledger-clock-ahead", "1.5"}, {{}, 600, 5400}},
        {testNet, {"-ledger-clock-ahead", "-2", "-ledger-clock-ahead", "9"}, {{}, 600, -7200}},
        // Values that are not finite are refused, as a clock that far off would never tally.
        {testNet, {"-ledger-clock-ahead", "inf"}, {}},
        {testNet, {"-ledger-clock-ahead", "nan"}, {}},
        {testNet, {"-ledger-clock-ahead", "1e308"}, {}}, // finite hours, infinite seconds
        {testNet, {"-ledger-clock-ahead", "1e300"}, {}}, // finite seconds naming no day
        {testNet, {"-ledger-clock-ahead", "-277777777"}, {{}, 600, -277777777.0 * 3600}},
        {testNet, {"-ledger-clock-ahead", "-277778000"}, {}},
        {testNet, {"-ledger-settle", "-infinity"}, {}},
        {testNet, {"-ledger-settle", "NaN"}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LedgerRunner::tuning(c.arguments, c.network), c.expected)
            << c.network << " " << (c.arguments.size() > 1 ? c.arguments[1] : "");

    // What is left out is said, one line each.
    const std::pair<std::vector<std::string>, std::vector<std::string>> warned[] = {
        {{"-ledger-settle", "30"}, {}},
        {{"-ledger-settle", "30s"},
         {"launch argument -ledger-settle '30s': not a finite number; settling for 600 s"}},
        {{"-ledger-settle"}, {"launch argument -ledger-settle: no value; settling for 600 s"}},
        {{"-ledger-clock-ahead", "nan"},
         {"launch argument -ledger-clock-ahead 'nan': not a finite number; the clock keeps to the wall"}},
        {{"-ledger-clock-ahead", "1e308"},
         {"launch argument -ledger-clock-ahead '" + voveravu::shortestText(1e308) +
          "': too far off in seconds; the clock keeps to the wall"}},
        {{"-ledger-clock-ahead", "1e300"},
         {"launch argument -ledger-clock-ahead '" + voveravu::shortestText(1e300) +
          "': too far off in seconds; the clock keeps to the wall"}},
        {{"-ledger-trust", trust},
         {"launch argument -ledger-trust 'zz': not a key of 64 hex digits; left out of the trust",
          "launch argument -ledger-trust '" + std::string(63, 'b') +
              "': not a key of 64 hex digits; left out of the trust"}},
    };
    // The line callback is optional, as the loop above leaves it out. Whole vectors are compared,
    // so an extra line, a missing one or a changed order fails too.
    for (const auto& [arguments, lines] : warned) {
        std::vector<std::string> seen;
        (void)LedgerRunner::tuning(arguments, testNet,
                                   [&](std::string_view line) { seen.emplace_back(line); });
        EXPECT_EQ(seen, lines) << arguments[0];
    }
}

TEST_F(LedgerRunnerTest, ConfigureExtendsTheTrustAndAGalleryReplacesIt) {
    RunnerWorld w({"-ledger-trust", keyB});
    // The maintainers are trusted from construction on, before configure() has been called.
    for (const auto& maintainer : ModerationBook::maintainerKeys())
        EXPECT_TRUE(w.trusts(maintainer));
    // Serving a gallery does not fetch it. keyA stays untrusted through configure() and becomes
    // trusted once attach() has asked for the feed and the queues have been drained.
    w.served = galleryListing({keyA});
    auto& sim = w.relay(testNet);
    EXPECT_TRUE(sim.node->keepsLedger());
    EXPECT_EQ(sim.node->config().archiveDirectory, w.dir.path / "Ledger");
    EXPECT_TRUE(w.trusts(keyB));
    EXPECT_FALSE(w.trusts(keyA));

    w.runner->attach(sim.node);
    EXPECT_TRUE(w.runner->running());
    // The line is printed within attach() itself, as nothing has been drained yet.
    ASSERT_EQ(w.printed.size(), 1u);
    EXPECT_EQ(w.printed[0], "[ledger] keeping the ledger for " + testNet + " as " +
                                voveravu::hex(sim.node->identity().publicKey()));
    w.drain();
    EXPECT_EQ(w.fetches, 1);
    EXPECT_TRUE(w.trusts(keyA));
    EXPECT_TRUE(w.trusts(keyB));
    EXPECT_EQ(w.runner->mapNames(), (std::map<std::string, std::string>{{std::string(64, 'c'), "Col"}}));
    EXPECT_EQ(w.runner->authors(),
              (std::map<std::string, std::string>{{std::string(64, 'c'), std::string(64, 'd')}}));

    // A failed fetch changes nothing; one that no longer lists A drops it, but not the extra key.
    w.served.reset();
    w.runner->fetchGallery();
    w.drain();
    EXPECT_TRUE(w.trusts(keyA));
    // No tallies, yet still a successful answer: the gallery's share of the trust is replaced by
    // an empty one, while keyB came from the launch arguments and stays.
    w.served = galleryListing({});
    w.runner->fetchGallery();
    w.drain();
    EXPECT_FALSE(w.trusts(keyA));
    EXPECT_TRUE(w.trusts(keyB));

    // Configuring again never narrows the trust.
    w.served = galleryListing({keyA});
    w.runner->fetchGallery();
    w.drain();
    PeerNode::Config again;
    w.runner->configure(again, mainNet);
    EXPECT_TRUE(w.trusts(keyA));
}

TEST_F(LedgerRunnerTest, RefreshOnlyWhileAttachedAndDetachResets) {
    RunnerWorld w;
    // With no node attached, refresh() reports no change and leaves survey and totals empty.
    w.runner->refresh();
    EXPECT_TRUE(w.changes.empty());
    EXPECT_FALSE(w.runner->survey());
    EXPECT_FALSE(w.runner->totals());

    auto& sim = w.relay(mainNet);
    w.runner->attach(sim.node);
    w.runner->refresh();
    w.drain();
    w.runner->refresh(); // copies what the first tick's survey found
    ASSERT_TRUE(w.runner->survey());
    const auto totals = w.runner->totals();
    ASSERT_TRUE(totals);
    EXPECT_TRUE(totals->maps.empty());

    // An answer of the feed arriving after detach is dropped.
    w.served = galleryListing({keyA});
    // The order matters: the fetch is asked for while attached, and detach() comes before the
    // drain that would deliver its answer. keyA was in no earlier answer, so trusting it now could
    // only come from this one.
    w.runner->fetchGallery();
    w.runner->detach();
    w.drain();
    EXPECT_FALSE(w.trusts(keyA));
    EXPECT_FALSE(w.runner->running());
    EXPECT_EQ(w.runner->archive(), voveravu::ArchiveStatus{});
    EXPECT_EQ(w.runner->tally(), LedgerServer::Status{});
    EXPECT_TRUE(w.runner->survey()); // kept
    // Counted after detach(), so that only a change reported by the refresh below can make a
    // difference.
    const auto before = w.changes.size();
    w.runner->refresh();
    EXPECT_EQ(w.changes.size(), before);
}

// The relay's own map tallies, surveyed through the runner: built-in maps first in catalogue order
// whatever their riders, then the rest by weighted riders and name; gallery maps named by the
// gallery, map files by their id, anything else by the summary's own naming.
TEST_F(LedgerRunnerTest, TotalsNameAndOrderTheMaps) {
    RunnerWorld w;
    auto& sim = w.relay(mainNet);
    // The ids are picked to separate the sorting rules. Zulu outweighs Alpha by 5.2 to 3, against
    // the order of their names. The two files and moorland tie at 2 and are recorded as f,
    // moorland, e, so keeping the recorded order would fail.
    const std::string zulu(64, '1'), alpha(64, '2'), fileE(64, 'e'), fileF(64, 'f');
    const std::string relayKey = voveravu::hex(sim.key());
    // The gallery lists the relay's own key, so the tallies recorded below come from a key the
    // runner trusts.
    w.served = galleryListing({relayKey}, {{zulu, "Zulu"}, {alpha, "Alpha"}});
    w.runner->attach(sim.node);
    w.drain();
    ASSERT_TRUE(w.trusts(relayKey));

    const std::vector<std::pair<std::string, double>> ridden{
        {"old-town", 1}, {"uplands", 9},   {fileF, 2},  {"moorland", 2},
        {alpha, 3},      {"harbour", 0.5}, {zulu, 5.2}, {fileE, 2}};
    for (const auto& [map, riders] : ridden) {
        // Only the map and its riders vary, the latter filling two fields; everything else is
        // equal, so it cannot decide the order. The cast is needed because braces do not allow
        // narrowing a double to an integer.
        const MapTally tally{map, 1,      riders, 10,           10,
                             20,  90'000, riders, std::nullopt, static_cast<std::int64_t>(w.world.wall())};
        ASSERT_TRUE(sim.node->record(TallyMsg{tally})) << map;
    }
    w.runner->refresh(); // a survey, the server still settling
    w.drain();
    w.runner->refresh();
    const auto totals = w.runner->totals();
    ASSERT_TRUE(totals);
    EXPECT_FALSE(totals->day); // no day tally yet
    std::vector<std::pair<std::string, std::string>> maps;
    // Collected into a vector rather than a map, which would sort by id and hide the order under
    // test.
    for (const auto& map : totals->maps)
        maps.emplace_back(map.id, map.name);
    // Harbour leads with 0.5 riders and uplands follows with 9, as weight plays no part among
    // built-in maps. A map file is named by the first eight digits of its id, and "Map file" sorts
    // before "moorland" because capitals compare lower.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"harbour", "Harbour"},
        {"uplands", "Uplands"},
        {"old-town", "Old Town"},
        {zulu, "Zulu"},
        {alpha, "Alpha"},
        {fileE, "Map file eeeeeeee"},
        {fileF, "Map file ffffffff"},
        {"moorland", "moorland"},
    };
    EXPECT_EQ(maps, expected);
}
