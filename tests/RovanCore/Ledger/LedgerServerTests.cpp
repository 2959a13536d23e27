// The ledger server on a peer node of the simulated network, its queues drained by hand and its
// clock set by the test: when runs start, what a run leaves in the status, and the counts file.
#include "RovanCore/Ledger/LedgerServer.hpp"

#include "RovanCore/Ledger/TallyKeys.hpp"
#include "RovanCore/Multiplayer/LedgerDay.hpp"
#include "RovanWire/JSONWire.hpp"
#include "VoverAvu/Support/AtomicFile.hpp"
#include "tests/Common/FileText.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/Common/TempDir.hpp"
#include "tests/RovanCore/Ledger/LedgerWorld.hpp"
#include "tests/RovanCore/Multiplayer/Network/PeerWorld.hpp"

#include <gtest/gtest.h>

using namespace rovancore;
using voveravu::Bytes;

namespace {

constexpr std::int64_t ledgerDay0 = 20'440;
const double midnight = LedgerDay::start(ledgerDay0);

struct ServerWorld {
    rovantest::PeerWorld world;
    std::shared_ptr<TallyKeys> keys = std::make_shared<TallyKeys>(TallyTrust{});
    std::shared_ptr<voveravu::ManualQueue> work = std::make_shared<voveravu::ManualQueue>();
    rovantest::PeerSim* sim = nullptr;
    double now = midnight + 899; // 00:14:59
    int tallyRuns = 0;           // the witness is asked for once per tally run

    // `refuse`, when given, makes the relay's archive turn away the tally bodies it names.
    explicit ServerWorld(bool archive = true, std::function<bool(const TallyMsg&)> refuse = {}) {
        world.wallBase = now - world.time;
        auto config = rovantest::PeerWorld::quiet();
        if (archive) {
            config.archive = TallyKeys::policy(keys, 0);
            config.archives = true;
            if (refuse) {
                auto subject = config.archive->subject;
                config.archive->subject = [subject, refuse](std::uint8_t topic, voveravu::ByteView body,
                                                            voveravu::ByteView writer) {
                    if (topic == 10)
                        if (const auto msg = TallyMsg::read(body); msg && refuse(*msg))
                            return std::optional<Bytes>();
                    return subject(topic, body, writer);
                };
            }
        }
        sim = &world.add(config, "Relay");
    }
    void trustMe() { keys->setTrust(TallyTrust{{sim->key()}}); }
    // Trusts the relay and the given writers.
    void trust(const std::vector<voveravu::Identity>& others) {
        TallyTrust trust{{sim->key()}};
        for (const auto& other : others)
            trust.keys.push_back(rovantest::LedgerWorld::keyOf(other));
        std::sort(trust.keys.begin(), trust.keys.end());
        keys->setTrust(trust);
    }
    // Records signed elsewhere, taken into the relay's archive as its store takes them from peers.
    void hear(std::vector<Bytes> records) {
        const auto count = static_cast<std::int64_t>(records.size());
        auto* archive = voveravu::MeshNodeTestAccess(sim->node->mesh()).archive();
        ASSERT_EQ(archive->loadRecords(std::move(records), sim->node->identity().publicKey(), 1), count);
    }
    // Two riders on two maps (harbour and uplands, one course each) on `day`.
    void ride(std::int64_t day) {
        using rovantest::LedgerWorld;
        const auto at = LedgerWorld::ms(LedgerDay::start(day) + 7200);
        hear({LedgerWorld::seal(
                  LedgerWorld::identity(0x11), 9,
                  rovanwire::JSONWire::encode(LedgerWorld::ridden("harbour", "harbour-crit", 2, day)), at),
              LedgerWorld::seal(
                  LedgerWorld::identity(0x12), 9,
                  rovanwire::JSONWire::encode(LedgerWorld::ridden("uplands", "uplands-short", 3, day)), at)});
    }
    std::shared_ptr<LedgerServer> server(double settle, std::optional<std::filesystem::path> folder = {},
                                         voveravu::FileLog log = {}) {
        return LedgerServer::make({.node = sim->node,
                                   .keys = keys,
                                   .folder = std::move(folder),
                                   .witness =
                                       [this] {
                                           ++tallyRuns;
                                           return RatingWitness();
                                       },
                                   .authors = {},
                                   .ratingWorkBits = 0,
                                   .settle = settle,
                                   .clock = [this] { return now; },
                                   .work = work,
                                   .log = std::move(log)});
    }
    // Runs both queues until neither has work left.
    void drain() {
        while (sim->queue->drain() + work->drain() > 0) {
        }
    }
    // Sets the clock, ticks and lets any run finish; true when a tally run took place.
    bool tickAt(LedgerServer& server, double at) {
        now = at;
        const int before = tallyRuns;
        server.tick();
        drain();
        return tallyRuns > before;
    }
};

NetEvent archivedTally(const Bytes& writer) {
    NetEvent::Archived archived;
    archived.writer = writer;
    archived.item.topic = 10;
    return NetEvent{archived};
}

} // namespace

TEST(LedgerServer, TheDueDayTurnsAtQuarterPastMidnight) {
    ServerWorld w;
    w.trustMe();
    auto server = w.server(0);
    EXPECT_TRUE(w.tickAt(*server, midnight + 899));
    EXPECT_EQ(server->status().lastDay, ledgerDay0 - 2);
    EXPECT_TRUE(server->status().trusted);
    EXPECT_FALSE(server->status().working);
    EXPECT_FALSE(server->status().problem);
    // Its own tallies are in the archive and the survey has them.
    ASSERT_TRUE(server->survey());
    EXPECT_GE(server->survey()->byTopic[10], 1);
    EXPECT_EQ(server->counts().count(ledgerDay0 - 2), 1u);

    EXPECT_TRUE(w.tickAt(*server, midnight + 900));
    EXPECT_EQ(server->status().lastDay, ledgerDay0 - 1);
    EXPECT_EQ(server->status().lastRun, midnight + 900);
    // Nothing new: the next ticks neither tally nor survey (the last run surveyed).
    EXPECT_FALSE(w.tickAt(*server, midnight + 903));
    EXPECT_EQ(w.work->pending() + w.sim->queue->pending(), 0u);
}

// A server started again on the archive it tallied into names that day with the figures of its own
// day tally there, whether it only surveys (settling or not trusted) or its run finds nothing new.
TEST(LedgerServer, AfterARestartTheDayTalliedBeforeKeepsItsFigures) {
    rovantest::TempDir dir;
    const auto folder = dir.path / "Ledger" / "test";
    const std::int64_t due = ledgerDay0 - 1;
    for (const char* restart : {"settling", "untrusted", "tallying"}) {
        ServerWorld w;
        w.trustMe();
        w.ride(due);
        const double t = midnight + 1000;
        LedgerServer::Status before;
        {
            auto first = w.server(0, folder);
            ASSERT_TRUE(w.tickAt(*first, t));
            before = first->status();
        }
        ASSERT_EQ(before.lastDay, due);
        ASSERT_GT(before.lastTallies, 0);
        ASSERT_GT(before.lastRecords, 0);

        const std::string how = restart;
        if (how == "untrusted") w.keys->setTrust(TallyTrust{});
        auto again = w.server(how == "settling" ? 600 : 0, folder);
        w.tickAt(*again, t + 60);
        EXPECT_EQ(again->status().lastDay, due) << how;
        EXPECT_EQ(again->status().lastTallies, before.lastTallies) << how;
        EXPECT_EQ(again->status().lastRecords, before.lastRecords) << how;
        std::filesystem::remove_all(folder);
    }
}

TEST(LedgerServer, SettlesBeforeItsFirstTally) {
    ServerWorld w;
    w.trustMe();
    const double start = w.now;
    auto server = w.server(600);
    EXPECT_FALSE(w.tickAt(*server, start + 599));
    EXPECT_TRUE(server->status().settling);
    EXPECT_TRUE(server->survey()); // surveyed meanwhile
    EXPECT_TRUE(server->counts().empty());
    EXPECT_TRUE(w.tickAt(*server, start + 600));
    EXPECT_FALSE(server->status().settling);
}

TEST(LedgerServer, OtherWritersAndIdleTimeBringTheNextRun) {
    ServerWorld w;
    w.trustMe();
    auto server = w.server(0);
    const double t = midnight + 1000;
    ASSERT_TRUE(w.tickAt(*server, t));

    // Its own tally arriving as an event asks for nothing; another writer's does, from 60 s on.
    server->take(archivedTally(w.sim->key()));
    EXPECT_FALSE(w.tickAt(*server, t + 59));
    server->take(archivedTally(Bytes(32, 7)));
    EXPECT_FALSE(w.tickAt(*server, t + 59.5));
    EXPECT_TRUE(w.tickAt(*server, t + 60));
    EXPECT_FALSE(w.tickAt(*server, t + 120)); // the flag was used up

    // With nothing new, every 1,800 s.
    EXPECT_FALSE(w.tickAt(*server, t + 60 + 1799));
    EXPECT_TRUE(w.tickAt(*server, t + 60 + 1800));
}

TEST(LedgerServer, AnUntrustedServerOnlySurveysEvery120Seconds) {
    ServerWorld w;
    auto server = w.server(0);
    const double t = w.now;
    w.now = t;
    server->tick();
    EXPECT_TRUE(server->status().working);
    server->tick(); // a tick during a run starts nothing
    EXPECT_EQ(w.sim->queue->pending(), 1u);
    w.drain();
    EXPECT_FALSE(server->status().working);
    EXPECT_TRUE(server->survey());

    w.now = t + 119;
    server->tick();
    EXPECT_EQ(w.sim->queue->pending(), 0u);
    w.now = t + 120;
    server->tick();
    EXPECT_EQ(w.sim->queue->pending(), 1u);
    w.drain();
    EXPECT_EQ(w.tallyRuns, 0);
    EXPECT_FALSE(server->status().trusted);
    EXPECT_FALSE(server->status().lastDay);
}

TEST(LedgerServer, ATickDuringARunStartsNothingEvenWhenATallyIsDue) {
    ServerWorld w;
    w.trustMe();
    auto server = w.server(0);
    server->tick();
    EXPECT_TRUE(server->status().working);
    w.now += 3600;
    server->tick();
    EXPECT_EQ(w.sim->queue->pending(), 1u);
    w.drain();
    EXPECT_EQ(w.tallyRuns, 1);
}

TEST(LedgerServer, TalliesTheNodeCannotSignShowAsAProblem) {
    ServerWorld w(false); // no archive: the node signs and keeps nothing
    w.trustMe();
    auto server = w.server(0);
    ASSERT_TRUE(w.tickAt(*server, w.now));
    const auto problem = server->status().problem;
    ASSERT_TRUE(problem);
    EXPECT_TRUE(problem->ends_with(" records couldn't be signed")) << *problem;
    const std::string n = problem->substr(0, problem->find(' '));
    EXPECT_EQ(*problem, n + " of " + n + " records couldn't be signed");
    EXPECT_FALSE(server->status().working);
}

// A refused tally is counted, the rest of the run goes on, and the next run that signs all of its
// tallies clears the problem. The day tally is among the refused, so that run tallies the day again.
TEST(LedgerServer, SomeTalliesRefusedShowAsAProblemUntilARunSignsThemAll) {
    bool refusing = true;
    ServerWorld w(true, [&refusing](const TallyMsg& msg) {
        const auto* map = std::get_if<MapTally>(&msg.record);
        return refusing && (std::holds_alternative<DayTally>(msg.record) || (map && map->map == "uplands"));
    });
    w.trustMe();
    const std::int64_t due = ledgerDay0 - 1;
    w.ride(due);
    auto server = w.server(0);
    const double t = midnight + 1000;
    ASSERT_TRUE(w.tickAt(*server, t));
    EXPECT_EQ(server->status().problem, "2 of 5 records couldn't be signed");
    EXPECT_EQ(server->status().lastDay, due);
    EXPECT_EQ(server->status().lastTallies, 4);
    EXPECT_FALSE(server->status().working);
    // The three signed tallies were kept and surveyed; the count of the day was saved all the same.
    ASSERT_TRUE(server->survey());
    EXPECT_EQ(server->survey()->byTopic[10], 3);
    EXPECT_TRUE(server->survey()->days.empty());
    EXPECT_TRUE(server->counts().contains(due));

    refusing = false;
    EXPECT_FALSE(w.tickAt(*server, t + 1799));
    EXPECT_EQ(server->status().problem, "2 of 5 records couldn't be signed");
    ASSERT_TRUE(w.tickAt(*server, t + 1800));
    EXPECT_EQ(server->status().problem, std::nullopt);
    ASSERT_TRUE(server->survey());
    ASSERT_EQ(server->survey()->days.size(), 1u);
    EXPECT_EQ(server->survey()->days[0].writer, w.sim->key());
    EXPECT_EQ(server->survey()->days[0].day(), due);
}

// Other writers' attestations of the server's latest day tally: the trusted ones by their verdict,
// sorted by short id; an untrusted writer's in neither list.
TEST(LedgerServer, OnlyTrustedAttestationsCountAsAgreedOrDisagreed) {
    using rovantest::LedgerWorld;
    ServerWorld w;
    const auto agreeing1 = LedgerWorld::identity(0xA1);
    const auto agreeing2 = LedgerWorld::identity(0xB2);
    const auto disagreeing = LedgerWorld::identity(0xC3);
    const auto stranger = LedgerWorld::identity(0xD4);
    w.trust({agreeing1, agreeing2, disagreeing});
    const std::int64_t due = ledgerDay0 - 1;
    w.ride(due);
    auto server = w.server(0);
    const double t = midnight + 1000;
    ASSERT_TRUE(w.tickAt(*server, t));
    ASSERT_TRUE(server->survey());
    ASSERT_EQ(server->survey()->days.size(), 1u);
    const TallyRecord mine = server->survey()->days[0];
    EXPECT_TRUE(server->status().agreedBy.empty());

    const AttestTally agrees =
        server->counts().at(due).attest(std::get<DayTally>(mine.msg.record), mine.id(), mine.writer);
    ASSERT_TRUE(agrees.agrees);
    AttestTally differs = agrees;
    differs.agrees = false;
    differs.root = std::string(64, 'f');
    const auto at = LedgerWorld::ms(t + 30);
    w.hear({LedgerWorld::sealTally(agreeing2, TallyMsg{agrees}, at),
            LedgerWorld::sealTally(stranger, TallyMsg{agrees}, at),
            LedgerWorld::sealTally(disagreeing, TallyMsg{differs}, at),
            LedgerWorld::sealTally(agreeing1, TallyMsg{agrees}, at)});
    // The next survey, 120 s after the run, reads them.
    EXPECT_FALSE(w.tickAt(*server, t + 119));
    EXPECT_TRUE(server->status().agreedBy.empty());
    EXPECT_FALSE(w.tickAt(*server, t + 120));
    std::vector<std::string> agreed{agreeing1.shortID(), agreeing2.shortID()};
    std::sort(agreed.begin(), agreed.end());
    EXPECT_EQ(server->status().agreedBy, agreed);
    EXPECT_EQ(server->status().disagreedBy, std::vector<std::string>{disagreeing.shortID()});
    EXPECT_EQ(server->status().lastDay, due);
    // All four are in the survey; the stranger's is only left out of the verdicts.
    EXPECT_EQ(server->survey()->attestations(mine).size(), 4u);
}

TEST(LedgerServer, CountsAreSavedAndReadBack) {
    rovantest::TempDir dir;
    const auto folder = dir.path / "Ledger" / "test";
    ServerWorld w;
    w.trustMe();
    {
        auto server = w.server(0, folder);
        ASSERT_TRUE(w.tickAt(*server, w.now));
    }
    const auto read = voveravu::AtomicFile::read(folder / "tally-counts.json", 1 << 20);
    ASSERT_EQ(read.status, voveravu::FileRead::Status::ok);
    // An array of counts with sorted keys, checked by python's own reader.
    const std::string text(read.bytes.begin(), read.bytes.end());
    const auto keys =
        rovantest::runWithInput(rovantest::python + " -c \"import json,sys; d=json.load(sys.stdin); "
                                                    "print(len(d), *sorted(d[0].keys()), d[0]['day'])\"",
                                text);
    if (keys) {
        EXPECT_EQ(*keys, "1 day issued records root totals " + std::to_string(ledgerDay0 - 2) + "\n");
    }
    auto again = w.server(0, folder);
    EXPECT_EQ(again->counts().size(), 1u);
}

// Counts that cannot be saved (a folder stands where the file goes) are told once and saved at the
// next run, a survey too, once the file can be written; until then the server names the file.
TEST(LedgerServer, CountsThatCannotBeSavedAreToldOnceAndSavedAtTheNextRun) {
    rovantest::TempDir dir;
    const auto file = dir.path / "tally-counts.json";
    ServerWorld w;
    w.trustMe();
    std::vector<std::string> lines;
    auto server = w.server(0, dir.path, [&](std::string_view line) { lines.emplace_back(line); });
    std::filesystem::create_directories(file / "in-the-way");
    ASSERT_TRUE(w.tickAt(*server, w.now));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("could not save " + file.string() + ": ")) << lines[0];
    EXPECT_EQ(server->unsavedCounts(), file);
    w.tickAt(*server, w.now + LedgerServer::surveyEvery + 1);
    EXPECT_EQ(lines.size(), 1u) << "told once";

    std::filesystem::remove_all(file);
    w.tickAt(*server, w.now + LedgerServer::surveyEvery + 1);
    EXPECT_EQ(server->unsavedCounts(), std::nullopt);
    const auto onDisk = LedgerServer::decodeCounts(voveravu::AtomicFile::read(file, 1 << 20).bytes);
    EXPECT_FALSE(onDisk.empty());
    EXPECT_EQ(onDisk, server->counts());
}

TEST(LedgerServer, OldCountsAreForgotten) {
    rovantest::TempDir dir;
    ServerWorld w;
    w.trustMe();
    const std::int64_t due = ledgerDay0 - 2;
    TallyDuty::Count old{due - 30, std::string(64, 'a'), 1, std::string(64, 'b'), 5};
    TallyDuty::Count kept{due - 29, std::string(64, 'a'), 1, std::string(64, 'b'), 5};
    ASSERT_FALSE(voveravu::AtomicFile::write(dir.path / "tally-counts.json",
                                             LedgerServer::encodeCounts({{old.day, old}, {kept.day, kept}})));
    auto server = w.server(0, dir.path);
    EXPECT_EQ(server->counts().size(), 2u);
    ASSERT_TRUE(w.tickAt(*server, w.now));
    EXPECT_FALSE(server->counts().contains(due - 30));
    EXPECT_TRUE(server->counts().contains(due - 29));
    const auto onDisk =
        LedgerServer::decodeCounts(voveravu::AtomicFile::read(dir.path / "tally-counts.json", 1 << 20).bytes);
    EXPECT_FALSE(onDisk.contains(due - 30));
    EXPECT_TRUE(onDisk.contains(due - 29));
}

// Saved counts are signed into attestations, so each is held to a tally's rules on reading; a bad
// one is dropped and counted afresh, the rest stay.
TEST(LedgerServer, ReadingCountsChecksEachOne) {
    const std::string root(64, 'a'), totals(64, 'b');
    const auto count = [&](std::int64_t day, std::string r, std::int64_t records, std::string t) {
        const Bytes bytes = rovanwire::JSONWire::write(TallyDuty::Count{day, r, records, t, 100}.toJSON());
        return std::string(bytes.begin(), bytes.end());
    };
    const std::string good = count(5, root, 3, totals);
    struct Case {
        std::string text;
        std::vector<std::int64_t> days;
    };
    const std::vector<Case> cases{
        {"[" + good + "]", {5}},
        {"[" + good + "," + count(6, "xyz", 3, totals) + "]", {5}},              // root not hex
        {"[" + good + "," + count(6, root, -1, totals) + "]", {5}},              // negative records
        {"[" + good + "," + count(6, root, 3, std::string(64, 'B')) + "]", {5}}, // upper-case totals
        {"[" + good + "," + count(-1, root, 3, totals) + "]", {5}},              // day before 1970
        {"[" + good + ",{\"day\":6}]", {5}},                                     // keys missing
        {"[" + good + "," + count(5, root, 9, totals) + "]", {5}},               // the first of a day wins
        {good, {}},                                                              // an object
        {"[" + good, {}},                                                        // cut short
        {"", {}},
    };
    for (const Case& c : cases) {
        const auto counts = LedgerServer::decodeCounts(
            voveravu::ByteView(reinterpret_cast<const std::uint8_t*>(c.text.data()), c.text.size()));
        std::vector<std::int64_t> days;
        for (const auto& [day, one] : counts)
            days.push_back(day);
        EXPECT_EQ(days, c.days) << c.text;
        if (!counts.empty()) {
            EXPECT_EQ(counts.at(5).records, 3) << c.text;
        }
    }
}

TEST(LedgerServer, RunNowIsRefusedOnTheQueuesItWaitsFor) {
    ServerWorld w;
    w.trustMe();
    auto server = w.server(0);
    std::optional<bool> onWork, onNode;
    w.work->post([&] { onWork = server->runNow(w.now); });
    w.sim->queue->post([&] { onNode = server->runNow(w.now); });
    w.drain();
    EXPECT_EQ(onWork, false);
    EXPECT_EQ(onNode, false);
    EXPECT_EQ(w.tallyRuns, 0);
}

TEST(LedgerServer, RunNowWaitsForTheRun) {
    rovantest::PeerWorld world;
    auto keys = std::make_shared<TallyKeys>(TallyTrust{});
    auto config = rovantest::PeerWorld::quiet();
    config.archive = TallyKeys::policy(keys, 0);
    config.archives = true;
    auto identity = *voveravu::Identity::generate(0);
    keys->setTrust(TallyTrust{{Bytes(identity.publicKey().begin(), identity.publicKey().end())}});
    const double now = midnight + 7200;
    auto node = PeerNode::make(std::move(identity), rovantest::PeerWorld::riderCard("Relay", 0), config,
                               world.net->makeTransport(voveravu::MemorySwitch::NAT::open, false, false),
                               voveravu::makeStrandQueue("test.node"), nullptr, [now] { return now; });
    node->start();
    LedgerServer::Setup setup;
    setup.node = node;
    setup.keys = keys;
    setup.ratingWorkBits = 0;
    setup.settle = 1e9;
    setup.clock = [now] { return now; };
    auto server = LedgerServer::make(std::move(setup));
    // Settle, due day and the rest of the tick's rules do not hold it back.
    EXPECT_TRUE(server->runNow(now));
    EXPECT_EQ(server->status().lastDay, ledgerDay0 - 1);
    EXPECT_FALSE(server->status().working);
    ASSERT_TRUE(server->survey());
    EXPECT_GE(server->survey()->byTopic.at(10), 1);
    server.reset();
    node->stop();
}
