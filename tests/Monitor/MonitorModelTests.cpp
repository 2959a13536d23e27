/*
 * Drives one server model through starts, setting changes, peers' messages, saves and the stop,
 * with its outside parts replaced by recorders. The fixture hands the model queues drained by
 * hand, a clock the tests move, and fakes for the router, the ledger, the login item and the bot
 * engine. The fakes write to logs the fixture shares with them, so a test can read what was asked
 * and in which order. The nodes are real ones. Work posted to a hand-driven queue runs only when a
 * test drains it, so a drain must come before a check on its outcome.
 */
#include "Monitor/MonitorModel.hpp"

#include "Monitor/LaunchArguments.hpp"
#include "Monitor/LedgerRunner.hpp"
#include "Monitor/MapGroups.hpp"
#include "Monitor/ServerMenu.hpp"
#include "Monitor/SettingRules.hpp"
#include "RovanCore/Bots/FakeBotEngine.hpp"
#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Language/Names.hpp"
#include "RovanCore/Maps/MapGallery.hpp"
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "RovanCore/Multiplayer/RideMode.hpp"
#include "RovanCore/Platform/Defaults.hpp"
#include "RovanCore/Support/Format.hpp"
#include "RovanWire/VoverAvuwork.hpp"
#include "VoverAvu/Mesh/MeshNodeTestAccess.hpp"
#include "VoverAvu/Support/Bytes.hpp"
#include "VoverAvu/Support/WorkQueue.hpp"
#include "VoverAvu/Transport/UDPSocket.hpp"
#include "tests/Common/HeldPort.hpp"
#include "tests/Common/SmallDisk.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/Common/TempDir.hpp"
#include "tests/Monitor/RiderFixtures.hpp"
#include "tests/RovanCore/Maps/FixturePacks.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

using monitor::MonitorModel;
using monitor::Pane;
using monitor::PortMap;
using monitor::RaceBook;
using rovancore::FakeBotEngine;

namespace monitor {
// Reaches the model's private members. Tests use it to put in a state that would otherwise need
// live peers, or to run one inner step by itself at a moment of their choosing.
struct MonitorModelTestAccess {
    // Puts an engine in place without deployBots(), so no launch is recorded and no line about a
    // deployment is logged; the engine keeps whatever state the test gave it. keepAwake() follows
    // because the model's own path, which would look again at whether the computer must stay
    // awake, was not taken.
    static void deploy(MonitorModel& model, std::shared_ptr<rovancore::BotEngine> engine) {
        model.engine_ = std::move(engine);
        model.keepAwake();
    }
    // The relay's tallies, the status lines and the ratings pass read this snapshot, so a made one
    // lets a test choose seats, carried bytes and peers without linking a single node.
    static void setRelaySnap(MonitorModel& model, rovancore::NetSnapshot snap) {
        model.relaySnap_ = std::move(snap);
    }
    static void setSnap(MonitorModel& model, rovancore::NetSnapshot snap) { model.snap_ = std::move(snap); }
    static void tally(MonitorModel& model) { model.tallyRelay(); }
    // Sets the flag alone: the book counts as changed and is due for writing although no rating
    // came in.
    static void markRatingsDirty(MonitorModel& model) { model.ratingsDirty_ = true; }
    static bool relayKnowsBots(const MonitorModel& model) { return model.relayKnowsBots_; }
    static void saveBook(MonitorModel& model, bool force) { model.saveBook(force); }
    static void saveStats(MonitorModel& model) { model.saveStats(); }
    // Ratings of keys without proof of work, so that tests need not search for any.
    static void takeAnyRater(MonitorModel& model) { model.ratings_.book.workBits = 0; }
    // The reservation is taken first, from the snapshots the model holds now, and then the stores
    // are cut to what is left. The other way round they would be cut to the reservation of an
    // earlier moment.
    static void settleBudget(MonitorModel& model) {
        model.budget_.setReserved(model.reservedBytes());
        model.settleBudget();
    }
};
} // namespace monitor

namespace {

using rovantest::HeldPort;

// 2026-12-16 12:00 UTC.
using rovantest::noon;

// Shared by pointer, since the backend itself is moved into the model and can't be reached
// afterwards. Entries read like "map 46881" or "unmap 46881", in the order the calls ran.
struct ModelRouterLog {
    std::vector<std::string> calls;
};

class ModelRouter final : public monitor::PortMapBackend {
public:
    explicit ModelRouter(std::shared_ptr<ModelRouterLog> log) : log_(std::move(log)) {}
    // Grants whatever port is asked for and never looks at the cancel check, so a mapping opens at
    // its first request. The call runs on the worker queue: nothing is logged until a test drains
    // that.
    monitor::PortMapReply map(std::uint16_t port, std::uint32_t, const Cancelled&) override {
        log_->calls.push_back("map " + std::to_string(port));
        return {monitor::PortMapCode::mapped, 0x5DB8D822, port, 7200};
    }
    void unmap(std::uint16_t port) override { log_->calls.push_back("unmap " + std::to_string(port)); }

private:
    std::shared_ptr<ModelRouterLog> log_;
};

struct LedgerLog {
    std::vector<std::string> calls;
};

// Stands in for the ledger and writes down the order in which the model calls it. That order is
// what the tests are after: the witness is handed over before the relay starts, and the relay is
// let go when it stops.
class RecordingLedger final : public monitor::LedgerWatch {
public:
    explicit RecordingLedger(std::shared_ptr<LedgerLog> log) : log_(std::move(log)) {}
    // Leaves the node's settings untouched, so a relay under this ledger runs as if it kept none.
    // Only the network's name is noted.
    void configure(rovancore::PeerNode::Config&, std::string_view network) override {
        log_->calls.push_back("configure " + std::string(network));
    }
    void attach(std::shared_ptr<rovancore::PeerNode> node) override {
        log_->calls.push_back("attach");
        node_ = std::move(node);
    }
    // Notes the call even when nothing is attached. The model detaches at a relay's stop with the
    // ledger switched off too, so two such entries can follow each other in the log.
    void detach() override {
        log_->calls.push_back("detach");
        node_.reset();
    }
    void refresh() override {}
    bool running() const override { return node_ != nullptr; }
    // Notes the number of keys, not which they are: a witness of two keys reads "see 2", and the
    // empty one of a first start "see 0".
    void see(rovancore::RatingWitness witness) override {
        log_->calls.push_back("see " + std::to_string(witness.keys.size()));
    }

private:
    std::shared_ptr<LedgerLog> log_;
    std::shared_ptr<rovancore::PeerNode> node_;
};

// Shared between the fake and the test, so that a test can have the system refuse, or change the
// registration behind the model's back as a person would who makes the entry by hand.
struct LoginState {
    bool registered = false;
    std::optional<std::string> refuse;
};

class FakeLoginItem final : public monitor::LoginItem {
public:
    explicit FakeLoginItem(std::shared_ptr<LoginState> state) : state_(std::move(state)) {}
    // A refusal gives its text back and leaves the registration as it was; an empty answer means
    // the change was made.
    std::optional<std::string> set(bool on) override {
        if (state_->refuse) return state_->refuse;
        state_->registered = on;
        return std::nullopt;
    }
    bool registered() const override { return state_->registered; }

private:
    std::shared_ptr<LoginState> state_;
};

// Compares whole lines, so a text that only holds the wanted one inside a longer line is not
// found.
bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The model on a hand-driven main queue, with a scripted router, nodes on loopback without the
// hash table or the local-network service, and quick proof of work. Every model gets a free relay
// port of its own unless a test clears "server.relayPort".
class MonitorModelTest : public ::testing::Test {
protected:
    // The packs go into a library that outlives the fixture, so they are loaded for the first test
    // and no other. The comma expression is there to give the static variable a value.
    MonitorModelTest() {
        static const bool loaded = (rovantest::loadFixturePacks(), true);
        (void)loaded;
        // The settings live under "config", apart from "data": tests empty the data folder or
        // mount a disk over it, and the relay port stored here must outlast that.
        settings = std::make_shared<rovancore::Defaults>(dir.path / "config" / "defaults.json", writes);
        // Port 0 lets the system pick a free port. The probe is closed when the constructor ends,
        // which leaves the number in the settings and the port free for the relay.
        HeldPort probe(0, INADDR_ANY);
        settings->setInteger(MonitorModel::relayPortKey, probe.port());
    }

    // Writes left waiting hold their writers, which hold the queue: run them before it goes.
    ~MonitorModelTest() override {
        // The model goes before the drain, since whatever it queues while going must still be
        // written.
        model.reset();
        files->drain();
    }

    // Makes fresh fakes at each call over the same shared logs, so a second model in one test goes
    // on where the first left off; tests clear a log when they want one model's calls alone. The
    // lambdas hold the fixture by pointer, so a model made from these options must not outlive it.
    MonitorModel::Options options() {
        MonitorModel::Options o;
        o.main = &main;
        o.settings = settings;
        o.supportFolder = folder();
        o.arguments = arguments;
        // Read at each call, not copied: a test that adds 61 to the member moves the running
        // model's clock by 61 seconds.
        o.wall = [this] { return wall; };
        o.log = [this](std::string_view line) { fileLines.emplace_back(line); };
        o.print = [this](std::string_view line) { printed.emplace_back(line); };
        o.portMap.backend = std::make_unique<ModelRouter>(router);
        o.portMap.worker = worker;
        o.portMap.ownAddress = [](std::uint32_t) { return std::nullopt; };
        o.ledger = std::make_unique<RecordingLedger>(ledgerLog);
        o.loginItem = std::make_unique<FakeLoginItem>(login);
        // The activity lasts as long as someone holds the returned pointer, so what it points to
        // is of no matter. The reasons are kept to show how often an activity began.
        o.beginActivity = [this](std::string_view reason) -> std::shared_ptr<void> {
            activities.emplace_back(reason);
            return std::make_shared<int>(0);
        };
        o.followSpecials = [this](std::string source) { specials.push_back(std::move(source)); };
        // The lookups that would leave this computer are switched off first, then the test's own
        // change is made, then the settings are copied. So `configs` holds what the node really
        // starts with. With both nodes running, the relay's entry comes before the watcher's.
        o.tuneNode = [this](rovancore::PeerNode::Config& config) {
            config.useDHT = false;
            config.useLAN = false;
            config.seedHosts.clear();
            config.routerHosts.clear();
            if (alsoTune) alsoTune(config);
            configs.push_back(config);
        };
        o.powBits = powBits;
        o.files = files;
        // Keeps the launch and an engine for each deployment, in step: the last of both lists
        // belongs to the newest fleet. The model shares the engine with the list, so a test can
        // still ask a replaced one how it was stopped.
        o.makeEngine = [this](const monitor::BotLaunch& launch) {
            launches.push_back(launch);
            engines.push_back(std::make_shared<FakeBotEngine>());
            return engines.back();
        };
        return o;
    }

    std::filesystem::path folder() const { return dir.path / "data" / "rovan-server"; }

    // The new model is built before the assignment lets the old one go, so for a moment both
    // exist. A test that needs the same relay port for its next model must reset `model` first.
    MonitorModel& make() {
        model = MonitorModel::make(options());
        return *model;
    }

    // Runs the router calls and their answers.
    void settle() {
        // A router call on the worker posts its answer to the main queue, and the answer may ask
        // for more. The two counts are added rather than joined with "or", which would skip the
        // main queue whenever the worker had run something. The loop ends with a round in which
        // neither had work.
        while (worker->drain() + main.drain() > 0) {
        }
    }

    // Keeps the log's own order, newest first: index 0 is the last thing the model said.
    std::vector<std::string> logTexts() const {
        std::vector<std::string> texts;
        for (const auto& line : model->log())
            texts.push_back(line.text);
        return texts;
    }

    // The capacity belongs to the mesh node's own queue, so it is read there, and sync() waits for
    // the answer. The tests expect a budget divided by 8000 in whole numbers: 125,000 bytes a
    // second give 15 seats.
    static std::int64_t relayCapacity(const rovancore::PeerNode& node) {
        std::int64_t capacity = 0;
        node.mesh()->queue()->sync(
            [&] { capacity = voveravu::MeshNodeTestAccess(node.mesh()).relayCapacity(); });
        return capacity;
    }

    // First of the members, so the last to be destroyed: the folder is still there while the
    // others finish with their files.
    rovantest::TempDir dir;
    // Given to the model as a plain pointer, which keeps nothing alive. It is declared before the
    // model and so destroyed after it.
    voveravu::ManualQueue main;
    std::shared_ptr<voveravu::ManualQueue> writes = std::make_shared<voveravu::ManualQueue>();
    std::shared_ptr<voveravu::ManualQueue> worker = std::make_shared<voveravu::ManualQueue>();
    // The ratings' files are written through this queue. Until it is drained the disk still shows
    // the earlier state, which lets a test tell a pass from its write.
    std::shared_ptr<voveravu::ManualQueue> files = std::make_shared<voveravu::ManualQueue>();
    std::vector<monitor::BotLaunch> launches;
    std::vector<std::shared_ptr<FakeBotEngine>> engines;
    std::shared_ptr<rovancore::Defaults> settings;
    std::shared_ptr<ModelRouterLog> router = std::make_shared<ModelRouterLog>();
    std::shared_ptr<LedgerLog> ledgerLog = std::make_shared<LedgerLog>();
    std::shared_ptr<LoginState> login = std::make_shared<LoginState>();
    std::vector<std::string> printed;
    std::vector<std::string> fileLines;
    std::vector<std::string> activities;
    std::vector<std::string> specials;
    std::vector<rovancore::PeerNode::Config> configs; // each node's settings, in the order made
    std::vector<std::string> arguments;
    // Empty unless a test sets it. It runs after the shared changes, so it can overrule them.
    std::function<void(rovancore::PeerNode::Config&)> alsoTune;
    double wall = noon;
    // Read whenever options are made, so a test that wants real proof of work sets it before its
    // first model.
    int powBits = 8;
    std::shared_ptr<MonitorModel> model; // last: it goes before the queues it uses
};

} // namespace

TEST(MonitorStartup, SavedNetworkNames) {
    // Older names of the test network ("test", "rovan-test-1") lead to today's, and so does the
    // old main name. "my-Test" does not count as a test name and falls to the main network, as do
    // an empty text and no text at all.
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, "rovan-main-2"},   {"rovan-main-2", "rovan-main-2"},
        {"rovan-test-2", "rovan-test-2"}, {"test", "rovan-test-2"},
        {"rovan-test-1", "rovan-test-2"}, {"my-Test", "rovan-main-2"},
        {"rovan-main-1", "rovan-main-2"}, {"", "rovan-main-2"},
    };
    for (const auto& [stored, network] : cases)
        EXPECT_EQ(MonitorModel::savedNetwork(stored), network) << stored.value_or("(none)");
}

TEST(MonitorStartup, ArgumentsAndHiddenStart) {
    using Args = std::vector<std::string>;
    const auto argument = [](const Args& arguments, std::string_view name) {
        return monitor::LaunchArguments(arguments).value(name, {});
    };
    // The first of two equal arguments wins, and a name at the end of the list has no value. The
    // word after a name is its value whatever it looks like, and names must match in full, so
    // "-panes" does not answer for "-pane".
    EXPECT_EQ(argument({"app", "-bots", "5", "-bots", "7"}, "-bots"), "5");
    EXPECT_EQ(argument({"app", "-seed"}, "-seed"), std::nullopt);
    EXPECT_EQ(argument({"app", "-pane", "-seed"}, "-pane"), "-seed"); // taken whole
    EXPECT_EQ(argument({"app", "-panes", "x"}, "-pane"), std::nullopt);

    EXPECT_EQ(monitor::paneFromArgument("riders"), Pane::riders);
    EXPECT_EQ(monitor::paneFromArgument("bots"), Pane::bots);
    EXPECT_EQ(monitor::paneFromArgument("Live"), Pane::overview);
    EXPECT_EQ(monitor::paneFromArgument("course"), Pane::overview);

    rovantest::TempDir dir;
    rovancore::Defaults settings(dir.path / "defaults.json", std::make_shared<voveravu::ManualQueue>());
    EXPECT_FALSE(MonitorModel::startsHidden(settings, {"app"}));
    settings.setBool(MonitorModel::startInMenuBarKey, true);
    // With the setting on, asking for a pane or a snapshot still shows the window, even when
    // "-pane" has no value. "-snapshot-delay" alone asks for neither and leaves the start hidden.
    const std::pair<Args, bool> cases[] = {
        {{"app"}, true},
        {{"app", "-snapshot-delay", "5"}, true},
        {{"app", "-snapshot", "/tmp/shots"}, false},
        {{"app", "-pane"}, false},
        {{"app", "-pane", "races"}, false},
    };
    for (const auto& [args, hidden] : cases)
        EXPECT_EQ(MonitorModel::startsHidden(settings, args), hidden) << args.back();
}

TEST(MonitorIdentity, StoredIdentitiesAreKeptPrivateAndRestored) {
    rovantest::TempDir dir;
    const auto file = dir.path / "support" / "identity";
    std::vector<std::string> lines;
    const voveravu::FileLog log = [&](std::string_view line) { lines.emplace_back(line); };

    // Neither the file nor its folder exists yet, so this call makes both. The folder must be
    // closed to others as well as the file, because the file holds a private key.
    const auto made = MonitorModel::storedIdentity(file, 8, log);
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->meetsWork(8));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 40);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(file.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Read back, not made again: the whole exported form is equal, nonce included, since the kept
    // nonce already meets the 8 bits asked.
    const auto again = MonitorModel::storedIdentity(file, 8, log);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->exported(), made->exported());

    // More work asked of a kept key: the same key with a new nonce, written back.
    const auto stronger = MonitorModel::storedIdentity(file, 14, log);
    ASSERT_TRUE(stronger);
    EXPECT_EQ(stronger->publicKey(), made->publicKey());
    EXPECT_TRUE(stronger->meetsWork(14));
    // The stronger nonce must be on disk too, or the search for it would be repeated at the next
    // start.
    const auto stored = voveravu::AtomicFile::read(file, 100);
    const auto exported = stronger->exported();
    EXPECT_TRUE(std::equal(stored.bytes.begin(), stored.bytes.end(), exported.begin(), exported.end()));
    EXPECT_TRUE(lines.empty());
}

TEST(MonitorIdentity, BadIdentityFilesAreMovedAsideNotOverwritten) {
    // One byte short, one byte long, and empty: only exactly 40 bytes are read as an identity. An
    // empty file counts as a bad one and is moved aside, not taken for an absent one.
    for (std::size_t size : {39u, 41u, 0u}) {
        rovantest::TempDir dir;
        const auto file = dir.path / "relay-identity";
        const voveravu::Bytes junk(size, 0x5A);
        // Written with the secret access, so that the file's mode gives the model nothing more to
        // say and the one line expected below is the one about its content.
        ASSERT_FALSE(voveravu::AtomicFile::write(file, junk, voveravu::AtomicFile::Access::secret));
        std::vector<std::string> lines;
        const auto made =
            MonitorModel::storedIdentity(file, 8, [&](std::string_view line) { lines.emplace_back(line); });
        ASSERT_TRUE(made);
        ASSERT_EQ(lines.size(), 1u) << size;
        EXPECT_NE(lines[0].find("relay-identity"), std::string::npos);
        // The line may name the file but must not show the key in it.
        EXPECT_EQ(lines[0].find(voveravu::hex(made->exported())), std::string::npos);
        int aside = 0;
        // Looks at everything in the folder besides the new file. One entry must be left, under
        // the old name with ".bad-" added and with the old bytes whole, so that a damaged key can
        // still be looked at.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
            if (entry.path() == file) continue;
            EXPECT_NE(entry.path().filename().string().find("relay-identity.bad-"), std::string::npos);
            EXPECT_EQ(voveravu::AtomicFile::read(entry.path(), 100).bytes, junk);
            ++aside;
        }
        EXPECT_EQ(aside, 1);
        EXPECT_EQ(std::filesystem::file_size(file), 40u);
    }

    // A file that cannot be read at all (here a folder in its place) is no absent one: the read
    // stops, and nothing takes its place.
    rovantest::TempDir dir;
    const auto file = dir.path / "identity";
    std::filesystem::create_directory(file);
    std::vector<std::string> lines;
    try {
        (void)MonitorModel::storedIdentity(file, 8, [&](std::string_view line) { lines.emplace_back(line); });
        ADD_FAILURE() << "a folder in the identity's place was read";
    } catch (const voveravu::UnreadableFile& error) {
        EXPECT_EQ(error.path(), file);
        EXPECT_EQ(error.error(), std::errc::is_a_directory);
    }
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(std::filesystem::is_directory(file));
}

namespace {

// Every path under `root` with its kind, a file's mode and bytes: what a failed start must leave
// as it found.
std::map<std::string, std::string> treeOf(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    // The paths are relative to the root, whose own entry has the empty name, so a change to the
    // root itself shows as well. Two such maps are equal only when no file was added, dropped,
    // changed or given another mode.
    std::map<std::string, std::string> out;
    const auto describe = [](const fs::path& path) {
        struct stat info {};
        // lstat looks at a link itself, not at what it leads to. The mode number carries the kind
        // as well as the permission bits: a regular file with 0600 reads "33152" followed by its
        // bytes.
        if (::lstat(path.c_str(), &info) != 0) return std::string("gone");
        std::string text = std::to_string(info.st_mode);
        if (S_ISREG(info.st_mode)) {
            std::ifstream in(path, std::ios::binary);
            text += " " + std::string(std::istreambuf_iterator<char>(in), {});
        }
        return text;
    };
    // The calls with an error code end the walk quietly where a folder can't be entered or the
    // root is missing. Some cases take the permissions away, and there a throw would end the test
    // before the model is even made.
    std::error_code error;
    if (!fs::exists(root, error)) return out;
    out[""] = describe(root);
    if (!fs::is_directory(root, error)) return out;
    for (const auto& entry : fs::recursive_directory_iterator(root, error))
        out[fs::relative(entry.path(), root).string()] = describe(entry.path());
    return out;
}

// Makes the folders above the file as needed and replaces what the file held.
void writeFile(const std::filesystem::path& file, std::string_view text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// As the program leaves an identity file: readable by its owner only (else it says it made it so).
void writePrivate(const std::filesystem::path& file, std::string_view text) {
    writeFile(file, text);
    std::filesystem::permissions(file,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// The name must begin with the file's own, so "relay-identity.bad-1" is not counted for
// "identity". A missing folder gives an empty list.
std::vector<std::filesystem::path> asideOf(const std::filesystem::path& file) {
    std::vector<std::filesystem::path> out;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), error))
        if (entry.path().filename().string().starts_with(file.filename().string() + ".bad-"))
            out.push_back(entry.path());
    return out;
}

} // namespace

// The start reads the data folder, the identities and the books through the real reads. As root
// (the CI), permission bits stop no read, so the unreadable cases put a folder where a file is
// expected (EISDIR) or a file where the folder is (ENOTDIR); without root, mode 000 adds EACCES.
// Unreadable: the start stops naming the path, and nothing in the data folder changes. Absent: a
// new one is made. Bytes that are not the file's: moved aside, and a new one is made.
TEST_F(MonitorModelTest, UnreadableFilesStopTheStartAbsentOnesAreMadeBadOnesMovedAside) {
    namespace fs = std::filesystem;
    const fs::path data = dir.path / "data";
    // One way to make a start fail: what to prepare in an empty data folder, and the path and
    // reason the error must carry.
    struct Unreadable {
        std::string what;
        std::function<void()> prepare;
        fs::path path;
        std::errc error;
    };
    std::vector<Unreadable> unreadable{
        {"identity", [&] { fs::create_directories(folder() / "identity"); }, folder() / "identity",
         std::errc::is_a_directory},
        {"relay identity", [&] { fs::create_directories(folder() / "relay-identity"); },
         folder() / "relay-identity", std::errc::is_a_directory},
        {"data folder", [&] { writeFile(folder(), "not a folder"); }, folder(), std::errc::not_a_directory},
        {"race book", [&] { fs::create_directories(folder() / "records.json"); }, folder() / "records.json",
         std::errc::is_a_directory},
        {"server statistics", [&] { fs::create_directories(folder() / "server-stats.json"); },
         folder() / "server-stats.json", std::errc::is_a_directory},
        {"ratings book", [&] { fs::create_directories(folder() / "Ratings" / "book.json"); },
         folder() / "Ratings" / "book.json", std::errc::is_a_directory},
        {"fleet", [&] { fs::create_directories(folder() / "fleet.json"); }, folder() / "fleet.json",
         std::errc::is_a_directory},
    };
    if (::geteuid() != 0) {
        unreadable.push_back({"identity without read permission",
                              [&] {
                                  // Forty bytes, the length of a real identity, so that nothing
                                  // but the missing permission can stop the read.
                                  writeFile(folder() / "identity", std::string(40, 'k'));
                                  fs::permissions(folder() / "identity", fs::perms::none);
                              },
                              folder() / "identity", std::errc::permission_denied});
        unreadable.push_back({"data folder without read permission",
                              [&] {
                                  fs::create_directories(folder());
                                  fs::permissions(folder(), fs::perms::none);
                              },
                              folder(), std::errc::permission_denied});
    }
    for (const auto& c : unreadable) {
        SCOPED_TRACE(c.what);
        // Only the data folder is emptied; the settings stay in theirs, so each case starts with
        // the same relay port.
        fs::remove_all(data);
        c.prepare();
        // Taken after the case is prepared and before the model is made: what the test compares is
        // the start's own doing.
        const auto before = treeOf(data);
        fileLines.clear();
        try {
            make();
            ADD_FAILURE() << "started";
        } catch (const voveravu::UnreadableFile& error) {
            EXPECT_EQ(error.path(), c.path);
            EXPECT_EQ(error.error(), c.error);
            EXPECT_NE(std::string(error.what()).find(c.path.string()), std::string::npos) << error.what();
        }
        EXPECT_EQ(treeOf(data), before);
        EXPECT_TRUE(fileLines.empty());
        EXPECT_TRUE(configs.empty()) << "no node was made";
        std::error_code ignored;
        // Gives the folder back its permissions so that the next round can remove it. The error is
        // ignored because in one case the path is a plain file, and in others there may be nothing
        // to mend.
        fs::permissions(folder(), fs::perms::owner_all, ignored);
    }

    struct Started {
        std::string what;
        std::function<void()> prepare;
        std::function<void(MonitorModel&)> check;
    };
    const auto madeIdentity = [&] { EXPECT_EQ(fs::file_size(folder() / "identity"), 40u); };
    // Exactly one file aside with the old bytes, and exactly one line, naming the file by its full
    // path. A second line would mean that some other file was complained of too.
    const auto movedAside = [&](const fs::path& file, const std::string& bytes) {
        const auto aside = asideOf(file);
        ASSERT_EQ(aside.size(), 1u);
        std::ifstream in(aside[0], std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
        ASSERT_EQ(fileLines.size(), 1u);
        EXPECT_NE(fileLines[0].find(file.string()), std::string::npos) << fileLines[0];
    };
    // Three kinds of wrong content: too short, far longer than the 40 bytes an identity has, and
    // JSON that breaks off. The long one shows that a file over the size limit is moved aside like
    // other bad content and does not stop the start like an unreadable one.
    const std::string junk = "ten bytes!", large(5000, 'k'), brokenBook = "{\"day\":";
    const std::vector<Started> started{
        {"data folder absent", [] {},
         [&](MonitorModel&) {
             struct stat info {};
             ASSERT_EQ(::stat(folder().c_str(), &info), 0);
             EXPECT_EQ(info.st_mode & 0777, 0700u);
             madeIdentity();
             EXPECT_TRUE(fileLines.empty());
         }},
        {"identity absent", [&] { fs::create_directories(folder()); },
         [&](MonitorModel&) {
             madeIdentity();
             EXPECT_TRUE(asideOf(folder() / "identity").empty());
         }},
        {"identity undecodable", [&] { writePrivate(folder() / "identity", junk); },
         [&](MonitorModel&) {
             madeIdentity();
             movedAside(folder() / "identity", junk);
         }},
        {"identity too large to be one", [&] { writePrivate(folder() / "identity", large); },
         [&](MonitorModel&) {
             madeIdentity();
             movedAside(folder() / "identity", large);
         }},
        {"race book absent", [&] { fs::create_directories(folder()); },
         [&](MonitorModel& m) {
             EXPECT_TRUE(m.book().laps.empty());
             EXPECT_TRUE(asideOf(folder() / "records.json").empty());
         }},
        {"race book undecodable", [&] { writeFile(folder() / "records.json", brokenBook); },
         [&](MonitorModel& m) {
             EXPECT_TRUE(m.book().laps.empty());
             movedAside(folder() / "records.json", brokenBook);
         }},
    };
    for (const auto& c : started) {
        SCOPED_TRACE(c.what);
        fs::remove_all(data);
        c.prepare();
        fileLines.clear();
        MonitorModel& m = make();
        EXPECT_TRUE(m.relay());
        c.check(m);
        // The cases share one stored relay port, so this model must let go of it before the next
        // one starts.
        model.reset();
    }
}

TEST_F(MonitorModelTest, DefaultsRunTheRelayOnItsPortAndSeedTheWatcherWithIt) {
    settings->remove(MonitorModel::relayPortKey);
    {
        // The block closes the probe again before the model asks for the port. If another program
        // has it, the test is skipped, since the defaults can't be seen then.
        HeldPort probe(MonitorModel::defaultRelayPort, INADDR_ANY);
        if (!probe.held()) GTEST_SKIP() << "UDP 46881 is in use on this machine";
    }
    MonitorModel& m = make();
    ASSERT_TRUE(m.relay());
    EXPECT_EQ(m.relayPort(), 46881);
    EXPECT_TRUE(m.relayEnabled() && m.ledgerEnabled() && m.opensPort());
    EXPECT_EQ(m.relayMbps(), 1);
    EXPECT_EQ(m.watchLimit(), 2000);
    EXPECT_EQ(m.network(), "rovan-main-2");
    ASSERT_EQ(configs.size(), 2u);
    EXPECT_EQ(configs[0].port, 46881);
    // 1 Mbps is 1,000,000 / 8 = 125,000 bytes a second. Divided by 8000 in whole numbers this
    // gives the 15 seats checked below.
    EXPECT_EQ(configs[0].relayBudget, 125'000);
    EXPECT_EQ(configs[0].maxConnections, 1000);
    EXPECT_EQ(configs[0].relays, true);
    EXPECT_EQ(relayCapacity(*m.relay()), 125'000 / 8000);
    EXPECT_EQ(m.relay()->config().network, "rovan-main-2");
    // Both nodes pace presence by the laps of the maps the library knows.
    int laps = 0;
    // The index is one byte on the wire of the callback, so 256 steps cover all its values. Both
    // nodes must answer alike, with no length for an index whose map is unknown; the count after
    // the loop makes sure that the comparison met at least one real lap.
    for (int index = 0; index < 256; ++index) {
        const auto lap = rovancore::MapLap::ofIndex(index);
        laps += lap != nullptr;
        const std::optional<float> length =
            lap ? std::optional<float>(static_cast<float>(lap->length())) : std::nullopt;
        EXPECT_EQ(configs[0].lapLength(static_cast<std::uint8_t>(index)), length) << index;
        EXPECT_EQ(configs[1].lapLength(static_cast<std::uint8_t>(index)), length) << index;
    }
    EXPECT_GT(laps, 0);

    ASSERT_TRUE(m.watcher());
    EXPECT_EQ(m.status(), "Watching rovan-main-2");
    // The watcher's one seed is the relay on this computer, and its relay budget is 0: it looks on
    // and carries nobody.
    EXPECT_EQ(configs[1].seeds, std::vector<voveravu::Endpoint>{voveravu::Endpoint::local(46881)});
    EXPECT_EQ(configs[1].maxConnections, 2000);
    EXPECT_EQ(configs[1].relayBudget, 0);
    EXPECT_TRUE(contains(logTexts(), "Watching rovan-main-2 on UDP " + std::to_string(m.watcher()->port())));
    EXPECT_TRUE(contains(logTexts(), "Relaying on UDP 46881"));
    EXPECT_TRUE(contains(printed, "[relay] UDP 46881 on rovan-main-2"));
    EXPECT_EQ(m.pane(), std::nullopt);
    EXPECT_EQ(specials, std::vector<std::string>{"live"});
    EXPECT_EQ(activities, std::vector<std::string>{"Relaying riders and riding bots"});
    EXPECT_TRUE(m.holdsActivity());
    // The saved witness, empty at a first start, is handed over before the relay is configured and
    // attached.
    EXPECT_EQ(ledgerLog->calls, (std::vector<std::string>{"see 0", "configure rovan-main-2", "attach"}));

    // The router is asked for the relay's port.
    settle();
    EXPECT_EQ(router->calls, std::vector<std::string>{"map 46881"});
    EXPECT_EQ(m.portState().kind, PortMap::State::Kind::open);
    EXPECT_TRUE(contains(printed, "[port] " + m.portState().text()));

    // The relay's card names it a server by the short id of its own key; the two keys differ.
    auto card = m.relay()->card(voveravu::MeshNodeTestAccess(m.relay()->mesh()).card());
    ASSERT_TRUE(card);
    EXPECT_EQ(card->name, "Rovan Server " + m.relay()->identity().shortID());
    EXPECT_EQ(card->node, "server");
    EXPECT_NE(m.relay()->identity().publicKey(), m.watcher()->identity().publicKey());
    for (const char* name : {"identity", "relay-identity"}) {
        struct stat info {};
        ASSERT_EQ(::stat((folder() / name).c_str(), &info), 0) << name;
        EXPECT_EQ(info.st_size, 40);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    struct stat info {};
    ASSERT_EQ(::stat(folder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(MonitorModelTest, TakenPortsFallBackToOnesTheSystemChooses) {
    // 46881 is held here, or already by someone else: either way the relay cannot have it.
    settings->remove(MonitorModel::relayPortKey);
    HeldPort held(MonitorModel::defaultRelayPort, INADDR_ANY);
    // The watcher asks for a port of its own (as on loopback) that is taken too.
    HeldPort heldForWatcher(0, INADDR_ANY);
    // The relay is the node that relays, so the condition picks out the watcher's settings and
    // points them at the port held above.
    alsoTune = [&](rovancore::PeerNode::Config& config) {
        if (config.relays != true) config.port = heldForWatcher.port();
    };
    MonitorModel& m = make();
    ASSERT_TRUE(m.relay());
    const std::uint16_t port = m.relayPort();
    EXPECT_NE(port, 46881);
    EXPECT_NE(port, 0);
    EXPECT_EQ(m.relay()->port(), port);
    EXPECT_TRUE(contains(logTexts(), "UDP 46881 is taken; relaying on " + std::to_string(port)));
    ASSERT_TRUE(m.watcher());
    EXPECT_NE(m.watcher()->port(), heldForWatcher.port());
    EXPECT_NE(m.watcher()->port(), 0);
    EXPECT_TRUE(contains(printed, "[relay] UDP " + std::to_string(port) + " on rovan-main-2"));
    // The watcher must be seeded with the port the relay really got, and the router asked for that
    // one too. The wanted port, 46881, would lead both to someone else's socket.
    EXPECT_EQ(configs.back().seeds, std::vector<voveravu::Endpoint>{voveravu::Endpoint::local(port)});
    settle();
    EXPECT_EQ(router->calls, std::vector<std::string>{"map " + std::to_string(port)});
}

TEST_F(MonitorModelTest, StoredRelayPortsOutsideTheRangeCountAsMissing) {
    // 70000 must be refused, not squeezed into 16 bits, where it would turn into port 4464. Zero
    // is refused too, although a socket would accept it as "any port": the relay's port has to be
    // known beforehand.
    const std::pair<std::int64_t, std::uint16_t> cases[] = {
        {0, 46881}, {-1, 46881}, {70000, 46881}, {50000, 50000}};
    for (const auto& [stored, port] : cases) {
        settings->setInteger(MonitorModel::relayPortKey, stored);
        EXPECT_EQ(MonitorModel::relayPortSetting(*settings), port) << stored;
    }
    settings->setString(MonitorModel::relayPortKey, "50000");
    EXPECT_EQ(MonitorModel::relayPortSetting(*settings), 46881);
}

TEST_F(MonitorModelTest, TheProofOfWorkIsDoneBeforeTheNodeStarts) {
    // The full 20 bits are asked for here, unlike in the other tests, and the start is hidden so
    // that one key has to be found instead of two.
    powBits = voveravu::Identity::powBits;
    settings->setBool(MonitorModel::startInMenuBarKey, true); // the relay only
    MonitorModel& m = make();
    ASSERT_TRUE(m.relay());
    EXPECT_FALSE(m.watcher());
    EXPECT_TRUE(m.relay()->identity().meetsWork(20));
    EXPECT_EQ(configs.at(0).powBits, 20);
    // The identity that runs must be the one on disk, nonce included; otherwise the next start
    // would have to search again.
    const auto stored = voveravu::AtomicFile::read(folder() / "relay-identity", 100);
    const auto exported = m.relay()->identity().exported();
    EXPECT_TRUE(std::equal(stored.bytes.begin(), stored.bytes.end(), exported.begin(), exported.end()));
    EXPECT_FALSE(std::filesystem::exists(folder() / "identity")); // no watcher yet
}

TEST_F(MonitorModelTest, LaunchArguments) {
    struct Case {
        std::vector<std::string> args;
        std::optional<Pane> pane;
        std::vector<std::string> specials;
        std::vector<voveravu::Endpoint> extraSeeds;
    };
    // In the third case "-pane" is the value of "-status" and so names no pane, yet it stands in
    // the list and still shows the window. In the fourth "-status" comes last, has no value and
    // falls back to "live". A host name such as "localhost:4000" is no address and adds no seed.
    const Case cases[] = {
        {{"app", "-pane", "Live", "-status", "off"}, Pane::overview, {}, {}},
        {{"app", "-pane", "races", "-status", "/tmp/specials.json"}, Pane::races, {"/tmp/specials.json"}, {}},
        {{"app", "-status", "-pane"}, std::nullopt, {"-pane"}, {}},
        {{"app", "-seed", "127.0.0.2:4000", "-snapshot", "/tmp/shots", "-status"},
         std::nullopt,
         {"live"},
         {*voveravu::Endpoint::fromText("127.0.0.2:4000")}},
        {{"app", "-seed", "localhost:4000", "-pane"}, std::nullopt, {"live"}, {}},
    };
    for (const auto& c : cases) {
        arguments = c.args;
        specials.clear();
        configs.clear();
        settings->setBool(MonitorModel::startInMenuBarKey, true); // "-pane" still shows the window
        MonitorModel& m = make();
        const bool shown = contains(c.args, "-pane") || contains(c.args, "-snapshot");
        EXPECT_EQ(m.pane(), c.pane) << c.args[1];
        EXPECT_EQ(specials, c.specials) << c.args[1];
        EXPECT_EQ(m.specialsSource().has_value(), !c.specials.empty());
        EXPECT_EQ(m.watcher() != nullptr, shown) << c.args[1];
        if (m.watcher()) {
            // The order matters to the comparison: seeds from the arguments first, the local relay
            // last.
            auto seeds = c.extraSeeds;
            seeds.push_back(voveravu::Endpoint::local(m.relayPort()));
            EXPECT_EQ(configs.back().seeds, seeds) << c.args[1];
        }
        model.reset();
    }
}

// A mistyped argument or pane name is told of, as a malformed value is, and changes nothing; the
// values of the known arguments are not taken for arguments.
TEST_F(MonitorModelTest, UnknownArgumentsAndPaneNamesAreToldOf) {
    // "-snapshot" takes the following "-pane" as its value, which leaves "stray" with no argument
    // to belong to. "40" and "bogus" are values too, so neither is told of as an unknown argument.
    arguments = {"-deploy-bot", "-bots", "40", "-pane", "bogus", "-snapshot", "-pane", "stray", "--x"};
    MonitorModel& m = make();
    EXPECT_EQ(fileLines,
              (std::vector<std::string>{
                  "launch argument -deploy-bot: not one the server knows (-deploy-bots is); it is ignored",
                  "launch argument stray: not one the server knows; it is ignored",
                  "launch argument --x: not one the server knows; it is ignored",
                  "launch argument -pane 'bogus': not a pane (live, riders, races, records, network, map, "
                  "ledger, activity, bots); the window shows the overview",
              }));
    EXPECT_EQ(m.pane(), Pane::overview);
    EXPECT_TRUE(launches.empty()) << "-deploy-bot deploys nothing";
    EXPECT_EQ(m.fleet().count, 40);
    EXPECT_EQ(std::count_if(
                  m.log().begin(), m.log().end(),
                  [](const monitor::LogLine& line) { return line.symbol == MonitorModel::warningSymbol; }),
              4);
}

TEST_F(MonitorModelTest, StartingHiddenRunsOnlyTheRelayUntilTheWindowOpens) {
    settings->setBool(MonitorModel::startInMenuBarKey, true);
    MonitorModel& m = make();
    ASSERT_TRUE(m.relay());
    EXPECT_FALSE(m.watcher());
    EXPECT_EQ(m.status(), "Starting");
    // Runs whatever the start posted. With no watcher no refresh may fill the snapshot, so it
    // still reads as not running.
    main.drain();
    EXPECT_FALSE(m.snap().running);

    m.windowOpened();
    ASSERT_TRUE(m.watcher());
    main.drain(); // the first refresh runs at once
    EXPECT_EQ(m.snap().network, "rovan-main-2");

    // Closing the window drops the watcher together with its snapshot, so that no old peers stay
    // on show. The relay belongs to the server rather than to the window and goes on.
    m.windowClosed();
    EXPECT_FALSE(m.watcher());
    EXPECT_FALSE(m.snap().running);
    EXPECT_TRUE(m.relay()); // the relay goes on
}

TEST_F(MonitorModelTest, AWatcherWithoutASocketIsSaidSoAndTheRelayRunsOn) {
    // No socket opens but the relay's: a taken port alone would make the watcher take another.
    const std::uint16_t relayPort = MonitorModel::relayPortSetting(*settings);
    auto o = options();
    // Throws for whatever port is not the relay's, so the watcher's second try on a port of the
    // system's choosing fails as well. The relay still gets a real socket.
    o.openSocket = [relayPort](std::uint16_t port, voveravu::SerialQueue& queue) {
        if (port != relayPort) throw std::system_error(std::make_error_code(std::errc::address_in_use));
        return std::static_pointer_cast<voveravu::PacketTransport>(
            voveravu::UDPSocket::open(port, queue, voveravu::UDPSocket::Environment{}));
    };
    model = MonitorModel::make(std::move(o));
    MonitorModel& m = *model;
    EXPECT_FALSE(m.watcher());
    EXPECT_EQ(m.status(), "Couldn't open a UDP socket");
    EXPECT_TRUE(m.relay());
    main.drain();
    EXPECT_FALSE(m.snap().running);
}

// Riders greet the watcher once, and the bots their hubs' watcher: a watcher started again (the
// window closed and opened) greets what the relay is linked with and the fleet's hubs, and sees a
// rider linked only with the relay and a bot that greeted only the first watcher.
TEST_F(MonitorModelTest, AWatcherStartedAgainGreetsTheRelaysLinksAndTheFleet) {
    MonitorModel& m = make();
    ASSERT_TRUE(m.watcher());
    ASSERT_TRUE(m.relay());
    // Makes a real node on loopback that ticks by itself, since no test code drives it. Like the
    // model's nodes it looks for nobody outside, so its links can come only from the addresses it
    // is given or from those who greet it.
    const auto node = [&](const std::string& name) {
        rovancore::PeerNode::Config config;
        config.network = m.network();
        config.useDHT = false;
        config.useLAN = false;
        config.seedHosts.clear();
        config.routerHosts.clear();
        config.autoTick = true;
        config.powBits = powBits;
        auto identity = *voveravu::Identity::generate(powBits);
        rovanwire::PeerCard card;
        card.name = name;
        card.flag = "NO";
        card.category = "B";
        card.massKg = 75;
        card.app = std::string(rovanwire::VoverAvuwork::appVersion);
        card.network = m.network();
        // The nonce is copied into the card before the identity is moved into the node; after the
        // move it could no longer be read from here.
        card.pow = identity.nonce;
        auto made = rovancore::PeerNode::make(std::move(identity), card, std::move(config));
        made->start();
        return made;
    };
    // Looks in one node's own snapshot for the other's key with a standing link. A peer that is
    // known but not connected does not count.
    const auto linked = [](const rovancore::PeerNode& from, const rovancore::PeerNode& to) {
        const auto key = to.identity().publicKey();
        const voveravu::Bytes wanted(key.begin(), key.end());
        for (const auto& peer : from.snapshot().peers)
            if (peer.key == wanted && peer.connected) return true;
        return false;
    };
    // The nodes work on their own threads while the model's answers wait on the hand-driven main
    // queue, so each round drains it and then sleeps. At most 300 rounds of 50 ms make 15 seconds;
    // the condition is asked once more at the end.
    const auto waitUntil = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 300 && !done(); ++i) {
            main.drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return done();
    };
    // A rider seeded with the relay only; a bot engine whose hub greeted the first watcher only.
    const auto rider = node("Rider");
    rider->connect({voveravu::Endpoint::local(m.relayPort())});
    const auto bot = node("Bot");
    bot->connect({voveravu::Endpoint::local(m.watcher()->port())});
    // The fake engine has no sockets. Its hub's address is that of the bot node made above, so the
    // watcher really links with something when it follows the hubs.
    m.deployBots();
    engines.back()->setHubs({voveravu::Endpoint::local(bot->port())});
    engines.back()->run(m.network());
    ASSERT_TRUE(waitUntil([&] { return linked(*m.relay(), *rider) && linked(*m.watcher(), *bot); }));
    m.followEngine(true, true); // the first watcher is told the hubs

    m.windowClosed();
    m.windowOpened();
    ASSERT_TRUE(m.watcher());
    // The new watcher's settings are the last ones recorded. The rider never greeted a watcher, so
    // its address can only have come from the relay's links.
    const auto& seeds = configs.back().seeds;
    EXPECT_NE(std::find(seeds.begin(), seeds.end(), voveravu::Endpoint::local(rider->port())), seeds.end());
    EXPECT_TRUE(waitUntil([&] { return linked(*m.watcher(), *rider) && linked(*m.watcher(), *bot); }))
        << "rider " << linked(*m.watcher(), *rider) << ", bot " << linked(*m.watcher(), *bot);
    rider->stop();
    bot->stop();
}

TEST_F(MonitorModelTest, WithTheRelayOffTheWatcherHasNoRelaySeed) {
    settings->setBool(MonitorModel::relayKey, false);
    MonitorModel& m = make();
    EXPECT_FALSE(m.relay());
    ASSERT_TRUE(m.watcher());
    // One node's settings and no seed: with the relay off the watcher is not pointed at a port
    // where nobody listens. No key is made for the relay either.
    ASSERT_EQ(configs.size(), 1u);
    EXPECT_TRUE(configs[0].seeds.empty());
    EXPECT_FALSE(m.holdsActivity());
    EXPECT_TRUE(activities.empty());
    EXPECT_FALSE(std::filesystem::exists(folder() / "relay-identity"));
}

TEST_F(MonitorModelTest, StoredRatesAreHeldToTheirRange) {
    // A stored rate outside 0.1 to 1000 is told of at start (see below) and the default taken.
    const std::pair<rovancore::JSONValue, double> cases[] = {
        {5000.0, 1},
        {-3.0, 1},
        {0.0, 1},
        {0.05, 1},
        {0.1, 0.1},
        {0.5, 0.5},
        {rovancore::JSONValue("fast"), 1},
        {rovancore::JSONValue(true), 1},
    };
    settings->setBool(MonitorModel::relayKey, false);
    settings->setBool(MonitorModel::startInMenuBarKey, true);
    for (const auto& [stored, mbps] : cases) {
        settings->setValue(MonitorModel::relayMbpsKey, stored);
        EXPECT_EQ(make().relayMbps(), mbps) << stored.compactString();
    }
    // The setter treats values differently from the start: NaN gives the default of 1, but a
    // number that is too large is held to 1000 where a stored one would be dropped for the
    // default. 1000 Mbps make 1000 x 125,000 = 125,000,000 bytes a second.
    model->setRelayMbps(std::nan(""));
    EXPECT_EQ(model->relayMbps(), 1);
    model->setRelayMbps(1e300);
    EXPECT_EQ(model->relayMbps(), 1000);
    EXPECT_EQ(MonitorModel::relayBudget(1000), 125'000'000);
    EXPECT_EQ(settings->number(MonitorModel::relayMbpsKey), 1000);
}

// What a person may get wrong in defaults.json: each value of the wrong kind or out of range, and each
// key the server does not read, is one line on the log and in the activity, naming the key, the
// value and what is used instead; the model uses that, and the unknown keys stay in the file.
TEST_F(MonitorModelTest, StoredValuesThatBreakTheirRulesAreToldOfWithWhatIsUsedInstead) {
    const auto file = dir.path / "config" / "wrong.json";
    // The relay on a free port of its own: 46881 may be another program's.
    const auto port = settings->integer(MonitorModel::relayPortKey).value();
    std::filesystem::create_directories(file.parent_path());
    // Written by hand, as a person would, and not through the setters, which would never store
    // such values. Five keys break a rule, two are not known, and the rest are right and must be
    // taken.
    std::ofstream(file) << R"({"server.relayPort": )" << port
                        << R"(, "server.relayMbps": 0, "server.watchLimit": -3,
        "server.peerDataMB": 0, "server.relay": "yes", "server.relayPrt": 47001,
        "monitor.netwrok": "rovan-test-2", "server.ledger": false, "server.openPort": true,
        "server.startInMenuBar": true, "monitor.netCache": [1, 2]})";
    settings = std::make_shared<rovancore::Defaults>(file, writes);
    MonitorModel& m = make();
    const std::string at = "setting \"";
    const std::string in = "\" in " + file.string() + " is ";
    const std::vector<std::string> lines{
        at + "monitor.netCache" + in + "[1,2], not an object; an empty cache is used instead",
        at + "monitor.netwrok" + in.substr(0, in.size() - 4) +
            " is not one the server reads (\"monitor.network\" is); it stays in the file and changes nothing",
        at + "server.peerDataMB" + in + "0, not a whole number from 1 to 1048576; 64 is used instead",
        at + "server.relay" + in + "\"yes\", not true or false; true is used instead",
        at + "server.relayMbps" + in + "0, not a number from 0.1 to 1000; 1 is used instead",
        at + "server.relayPrt" + in.substr(0, in.size() - 4) +
            " is not one the server reads (\"server.relayPort\" is); it stays in the file and changes "
            "nothing",
        at + "server.watchLimit" + in + "-3, not a whole number from 1 to 100000; 2000 is used instead",
    };
    EXPECT_EQ(fileLines, lines);
    std::vector<std::string> noted;
    // The activity has its newest line first, so each one goes in at the front to bring back the
    // order in which they were told.
    for (const auto& line : m.log())
        if (line.symbol == MonitorModel::warningSymbol) noted.insert(noted.begin(), line.text);
    EXPECT_EQ(noted, lines) << "the window's activity shows them too";
    EXPECT_TRUE(m.relayEnabled());
    EXPECT_EQ(m.relayMbps(), 1);
    EXPECT_EQ(m.watchLimit(), 2000);
    EXPECT_EQ(m.peerDataMB(), 64);
    EXPECT_FALSE(m.ledgerEnabled()) << "the values that keep to their rules are taken";
    EXPECT_TRUE(m.startInMenuBar());
    ASSERT_TRUE(m.relay());
    // The stored rate was 0. Taken as it stands it would give 0 / 8000 = 0 seats; with the default
    // there are 15.
    EXPECT_EQ(relayCapacity(*m.relay()), 125'000 / 8000) << "the default budget, not a relay without seats";

    // A change rewrites the file with every key it held, the unknown ones too.
    m.setOpensPort(false);
    writes->drain();
    const auto saved = rovancore::JSONValue::parse(voveravu::AtomicFile::read(file, 1 << 20).bytes);
    ASSERT_TRUE(saved.find("server.relayPrt"));
    EXPECT_EQ(saved.find("server.relayPrt")->asDouble(), 47001);
    EXPECT_EQ(saved.find("monitor.netwrok")->asString(), "rovan-test-2");
    EXPECT_EQ(saved.find("server.relay")->asString(), "yes") << "nothing the person wrote is replaced";

    // A port written as text is no port.
    settings->setString(MonitorModel::relayPortKey, "47001");
    EXPECT_EQ(MonitorModel::relayPortSetting(*settings), 46881);
    // The text in place of the port adds one problem. In key order it follows "server.relayMbps"
    // and comes before "server.relayPrt", which makes it the sixth line, at 5.
    EXPECT_EQ(monitor::settingsProblems(*settings).at(5),
              at + "server.relayPort" + in +
                  "\"47001\", not a whole number from 1 to 65535; 46881 is used instead");
    writes->drain();
}

// A long value is shown in part, cut where a character begins, so that the line stays readable text.
TEST(MonitorSettings, ALongValueIsShownInPartAndCutWhereACharacterBegins) {
    rovantest::TempDir dir;
    const auto writes = std::make_shared<voveravu::ManualQueue>();
    rovancore::Defaults settings(dir.path / "defaults.json", writes);
    // 79 bytes of quote and letters, then two-byte letters, one across the cut at 80 bytes.
    settings.setString(MonitorModel::openPortKey, std::string(78, 'a') + "ééé");
    const auto lines = monitor::settingsProblems(settings);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(" is \"" + std::string(78, 'a') + "…, not true or false; true is used instead"),
              std::string::npos)
        << lines[0];
    writes->drain();
}

TEST(MonitorSettings, ANetworkThatIsNoneOfTheGamesIsRefusedWithTheKnownNames) {
    rovantest::TempDir dir;
    const auto writes = std::make_shared<voveravu::ManualQueue>();
    rovancore::Defaults settings(dir.path / "defaults.json", writes);
    EXPECT_EQ(monitor::networkRefusal(settings), std::nullopt) << "none stored: the main network";
    const std::string start =
        "setting \"monitor.network\" in " + (dir.path / "defaults.json").string() + " is ";
    const std::string known =
        ", not one of the networks: \"rovan-main-2\" (the game's) or \"rovan-test-2\" (for tests)";
    // A near miss gets a suggestion, also when only the case of the letters differs. "test" is
    // refused here although savedNetwork() would read it as the test network, and a value that is
    // no text is shown as JSON writes it.
    const std::pair<rovancore::JSONValue, std::optional<std::string>> cases[] = {
        {rovancore::JSONValue("rovan-main-2"), std::nullopt},
        {rovancore::JSONValue("rovan-test-2"), std::nullopt},
        {rovancore::JSONValue("rovan-tset-2"),
         start + "\"rovan-tset-2\"" + known + "; did you mean \"rovan-test-2\"?"},
        {rovancore::JSONValue("test"), start + "\"test\"" + known},
        {rovancore::JSONValue("Rovan-Main-2"),
         start + "\"Rovan-Main-2\"" + known + "; did you mean \"rovan-main-2\"?"},
        {rovancore::JSONValue(""), start + "\"\"" + known},
        {rovancore::JSONValue(2.0), start + "2" + known},
    };
    for (const auto& [stored, refusal] : cases) {
        settings.setValue(MonitorModel::networkKey, stored);
        EXPECT_EQ(monitor::networkRefusal(settings), refusal) << stored.compactString();
        // The refusal already tells of the network, so the general list leaves it out and a person
        // reads of it once.
        EXPECT_EQ(monitor::settingsProblems(settings), std::vector<std::string>{}) << "refused, not retold";
    }
    writes->drain();
}

TEST_F(MonitorModelTest, TheRelayRateChangesTheRunningRelayWithoutARestart) {
    MonitorModel& m = make();
    const auto relay = m.relay();
    m.setRelayMbps(5);
    EXPECT_EQ(m.relay(), relay);
    // 5 x 125,000 / 8000 = 78 in whole numbers. It is the same node as before, so no rider lost a
    // link over the change.
    EXPECT_EQ(relayCapacity(*relay), 5 * 125'000 / 8000);
    EXPECT_EQ(settings->number(MonitorModel::relayMbpsKey), 5);

    m.setRelayEnabled(false);
    m.setRelayMbps(2); // stored only; the next start uses it
    EXPECT_FALSE(m.relay());
    m.setRelayEnabled(true);
    ASSERT_TRUE(m.relay());
    EXPECT_EQ(configs.back().relayBudget, 250'000);
}

TEST_F(MonitorModelTest, SwitchingTheRelayOffClosesTheMappingAndSavesTheStatistics) {
    MonitorModel& m = make();
    settle();
    ASSERT_EQ(m.portState().kind, PortMap::State::Kind::open);
    ASSERT_TRUE(m.holdsActivity());
    const std::size_t lines = m.log().size();
    printed.clear();
    // Gives the statistics something that is not yet on disk. The stop of the relay has to write
    // it without waiting for a later save.
    m.addRelayPoll(3, 999, 1, {"abc"});

    m.setRelayEnabled(false);
    EXPECT_FALSE(m.relay());
    EXPECT_EQ(m.portState().kind, PortMap::State::Kind::off);
    // The mapping's end is printed but adds no line to the activity: the person who switched the
    // relay off knows why.
    EXPECT_EQ(printed, std::vector<std::string>{"[port] Not asking the router"});
    EXPECT_EQ(m.log().size(), lines); // no line for the mapping's end
    EXPECT_EQ(ledgerLog->calls.back(), "detach");
    EXPECT_FALSE(m.relaySnap().running);
    EXPECT_FALSE(m.holdsActivity());
    EXPECT_EQ(settings->boolean(MonitorModel::relayKey), false);
    auto saved = monitor::ServerFiles::loadStats(folder(), {});
    ASSERT_TRUE(saved.value);
    EXPECT_EQ(saved.value->all.bytes, 999);
    // Closing the mapping is a call to the router and waits on the worker queue, so it can be seen
    // only after this.
    settle();
    EXPECT_TRUE(contains(router->calls, "unmap " + std::to_string(m.relayPort())));

    m.setRelayEnabled(true);
    EXPECT_TRUE(m.relay());
    EXPECT_TRUE(m.holdsActivity());
}

TEST_F(MonitorModelTest, ASettingGivenItsOwnValueDoesNothing) {
    MonitorModel& m = make();
    const auto relay = m.relay();
    const auto watcher = m.watcher();
    int changes = 0;
    // Setters given the value they already have must neither call this nor touch a node: a restart
    // would cut the links for nothing.
    m.onChange = [&] { ++changes; };
    m.setNetwork("rovan-main-2");
    m.setRelayEnabled(true);
    m.setLedgerEnabled(true);
    m.setRelayMbps(1);
    m.setWatchLimit(2000);
    m.setOpensPort(true);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(m.relay(), relay);
    EXPECT_EQ(m.watcher(), watcher);
    // A key that is absent must stay absent. Were the default written here, it would read from
    // then on as a choice of the user's.
    for (auto key : {MonitorModel::networkKey, MonitorModel::relayKey, MonitorModel::ledgerKey,
                     MonitorModel::relayMbpsKey, MonitorModel::watchLimitKey, MonitorModel::openPortKey})
        EXPECT_FALSE(settings->value(key)) << key;

    // "Start in the menu bar" alone is written on every assignment.
    m.setStartInMenuBar(false);
    EXPECT_EQ(settings->boolean(MonitorModel::startInMenuBarKey), false);
    EXPECT_EQ(changes, 0);
}

TEST_F(MonitorModelTest, TvModeAndTheCoursePaneNotifyOnlyOnChange) {
    MonitorModel& m = make();
    EXPECT_FALSE(m.tvMode());
    int changes = 0;
    m.onChange = [&] { ++changes; };
    m.setTvMode(false);
    EXPECT_EQ(changes, 0);
    m.setTvMode(true);
    m.setTvMode(true);
    EXPECT_TRUE(m.tvMode());
    EXPECT_EQ(changes, 1);

    // Two panes with the same course are equal, so the second call is no change; course 4 is
    // another pane than course 3. Together with the switch to TV mode that makes three notices.
    m.setPane(Pane::course(3));
    m.setPane(Pane::course(3));
    EXPECT_EQ(changes, 2);
    m.setPane(Pane::course(4));
    EXPECT_EQ(m.pane(), Pane::course(4));
    EXPECT_NE(Pane::course(4), Pane::riders);
    EXPECT_EQ(changes, 3);
}

TEST_F(MonitorModelTest, AnotherNetworkStopsTheBotsAndRestartsBothNodes) {
    MonitorModel& m = make();
    auto engine = std::make_shared<FakeBotEngine>();
    // The engine is put in directly because the test is about its stop: once, and without waiting,
    // since the program goes on.
    monitor::MonitorModelTestAccess::deploy(m, engine);
    const auto relay = m.relay();
    const auto watcher = m.watcher();

    m.setNetwork("rovan-test-2");
    EXPECT_EQ(settings->string(MonitorModel::networkKey), "rovan-test-2");
    EXPECT_EQ(engine->stops(), 1);
    EXPECT_FALSE(engine->lastStopWaited());
    EXPECT_FALSE(m.engine());
    ASSERT_TRUE(m.relay() && m.watcher());
    EXPECT_NE(m.relay(), relay);
    EXPECT_NE(m.watcher(), watcher);
    EXPECT_EQ(m.relay()->config().network, "rovan-test-2");
    EXPECT_EQ(m.watcher()->config().network, "rovan-test-2");
    EXPECT_EQ(m.status(), "Watching rovan-test-2");
    // The last settings recorded are the watcher's, seeded with the port of the new relay; the
    // relay therefore has to be started first.
    EXPECT_EQ(configs.back().seeds,
              std::vector<voveravu::Endpoint>{voveravu::Endpoint::local(m.relayPort())});

    // With the window closed and no watcher, only the relay follows.
    m.windowClosed();
    m.setNetwork("rovan-main-2");
    EXPECT_FALSE(m.watcher());
    EXPECT_EQ(m.relay()->config().network, "rovan-main-2");
}

TEST_F(MonitorModelTest, TheLedgerSettingRestartsARunningRelay) {
    MonitorModel& m = make();
    const auto relay = m.relay();
    ledgerLog->calls.clear();
    m.setLedgerEnabled(false);
    ASSERT_TRUE(m.relay());
    EXPECT_NE(m.relay(), relay);
    EXPECT_EQ(ledgerLog->calls, std::vector<std::string>{"detach"});
    m.setLedgerEnabled(true);
    // The first "detach" is still the one from switching the ledger off. Switching it on stops the
    // relay that ran without a ledger, which notes the second, and only then is the new relay
    // configured and attached.
    EXPECT_EQ(ledgerLog->calls,
              (std::vector<std::string>{"detach", "detach", "configure rovan-main-2", "attach"}));

    m.setRelayEnabled(false);
    ledgerLog->calls.clear();
    m.setLedgerEnabled(false); // stored only
    EXPECT_TRUE(ledgerLog->calls.empty());
    EXPECT_FALSE(m.relay());
}

// Without a ledger of its own the model hosts the real one: the runner keeps the relay's archive in
// the support folder, prints through the model and fetches the gallery the model was given.
TEST_F(MonitorModelTest, TheDefaultLedgerIsTheRunner) {
    // Held by a shared pointer, so the promise lives as long as the lambda that fulfils it. It can
    // be fulfilled once; a second fetch of the gallery would throw here.
    auto asked = std::make_shared<std::promise<void>>();
    auto fetched = asked->get_future();
    auto o = options();
    o.ledger = nullptr;
    o.ledgerGallery = [asked] {
        asked->set_value();
        return std::optional<rovancore::MapGallery>();
    };
    model = MonitorModel::make(std::move(o));
    auto* runner = dynamic_cast<monitor::LedgerRunner*>(&model->ledger());
    ASSERT_TRUE(runner);
    ASSERT_TRUE(model->relay());
    EXPECT_TRUE(runner->running());
    EXPECT_TRUE(model->relay()->keepsLedger());
    EXPECT_EQ(model->relay()->config().archiveDirectory, folder() / "Ledger");
    EXPECT_TRUE(contains(printed, "[ledger] keeping the ledger for rovan-main-2 as " +
                                      voveravu::hex(model->relay()->identity().publicKey())));
    // The fetch does not run on one of the hand-driven queues, so the test has to wait for it in
    // real time.
    ASSERT_EQ(fetched.wait_for(std::chrono::seconds(30)), std::future_status::ready);

    // The switch still decides: off, the relay runs without the ledger.
    model->setLedgerEnabled(false);
    ASSERT_TRUE(model->relay());
    EXPECT_FALSE(runner->running());
    EXPECT_FALSE(model->relay()->keepsLedger());
}

// The ledger's counts are kept like a book: when they cannot be read at the start, the start stops;
// when they cannot be read at a later start of the relay, the relay stays off and says why. The
// counts stay where they are either way.
TEST_F(MonitorModelTest, UnreadableLedgerCountsStopTheStartAndLaterKeepTheRelayOff) {
    const auto counts = folder() / "Ledger" / "rovan-main-2" / "tally-counts.json";
    const auto withRunner = [&] {
        auto o = options();
        o.ledger = nullptr;
        o.ledgerGallery = [] { return std::optional<rovancore::MapGallery>(); };
        return o;
    };
    // A folder in the place of the counts file cannot be read as a file, whoever runs the test.
    std::filesystem::create_directories(counts);
    try {
        model = MonitorModel::make(withRunner());
        ADD_FAILURE() << "started";
    } catch (const voveravu::UnreadableFile& error) {
        EXPECT_EQ(error.path(), counts);
    }
    EXPECT_TRUE(std::filesystem::is_directory(counts));

    std::filesystem::remove(counts);
    model = MonitorModel::make(withRunner());
    ASSERT_TRUE(model->relay());
    // The ledger is switched off so that the relay runs without the counts. Then the path can be
    // blocked, and switching the ledger on starts the relay anew and meets it.
    model->setLedgerEnabled(false);
    std::filesystem::create_directories(counts);
    model->setLedgerEnabled(true);
    EXPECT_FALSE(model->relay());
    EXPECT_TRUE(
        contains(logTexts(), "The relay stays off: cannot read " + counts.string() + " (Is a directory)"));
    EXPECT_TRUE(std::filesystem::is_directory(counts));
}

TEST_F(MonitorModelTest, TheWatchLimitRestartsOnlyARunningWatcher) {
    MonitorModel& m = make();
    const auto watcher = m.watcher();
    m.setWatchLimit(5000);
    ASSERT_TRUE(m.watcher());
    EXPECT_NE(m.watcher(), watcher);
    EXPECT_EQ(m.watcher()->config().maxConnections, 5000);

    // Without a watcher the new limit is stored and nothing is started: the number of recorded
    // settings stays the same.
    m.windowClosed();
    const auto made = configs.size();
    m.setWatchLimit(500);
    EXPECT_FALSE(m.watcher());
    EXPECT_EQ(configs.size(), made);
    EXPECT_EQ(settings->integer(MonitorModel::watchLimitKey), 500);
}

TEST_F(MonitorModelTest, ThePortSettingOpensAndClosesTheMapping) {
    MonitorModel& m = make();
    settle();
    m.setOpensPort(false);
    settle();
    EXPECT_EQ(m.portState().kind, PortMap::State::Kind::off);
    m.setOpensPort(true);
    settle();
    EXPECT_EQ(m.portState().kind, PortMap::State::Kind::open);
    const std::string port = std::to_string(m.relayPort());
    // One request, one release, one request, each for the port the relay really has. Without the
    // settle() calls between the switches the steps would not be seen one by one.
    EXPECT_EQ(router->calls, (std::vector<std::string>{"map " + port, "unmap " + port, "map " + port}));

    // With the relay off, switching it on asks nothing of the router.
    m.setRelayEnabled(false);
    m.setOpensPort(false);
    m.setOpensPort(true);
    settle();
    EXPECT_EQ(m.portState().kind, PortMap::State::Kind::off);
}

// On a host kept to loopback no router is asked: the port setting is kept as stored but acts as
// off, and the lines say so instead of asking the router or telling what to forward.
TEST_F(MonitorModelTest, OnLoopbackNoRouterIsAskedWhateverThePortSetting) {
    auto o = options();
    o.routerAsked = false;
    model = MonitorModel::make(std::move(o));
    MonitorModel& m = *model;
    settle();
    ASSERT_TRUE(m.relay());
    EXPECT_FALSE(m.opensPort());
    EXPECT_EQ(m.portState().kind, PortMap::State::Kind::off);
    EXPECT_EQ(m.relayStatus(), "Relay on loopback, UDP " + std::to_string(m.relayPort()) +
                                   ": riders on this computer only; no router is asked");
    EXPECT_TRUE(contains(printed, "[port] On loopback no router is asked"));
    // Off and on again, because a setting given its own value does nothing. Only so is it really
    // stored, and the stored "on" still must not lead to a request.
    m.setOpensPort(false);
    m.setOpensPort(true);
    settle();
    EXPECT_TRUE(router->calls.empty());
    for (const auto& line : printed)
        EXPECT_EQ(line.find("router to open"), std::string::npos) << line;
    EXPECT_EQ(settings->boolean(MonitorModel::openPortKey), true) << "the stored setting stays";
}

// The login item is its own switch: it leaves "Start in the tray" as the user set it, both ways,
// so a start at login shows the window unless the user chose the tray.
TEST_F(MonitorModelTest, OpenAtLoginLeavesStartInTheTrayAlone) {
    MonitorModel& m = make();
    m.setOpensAtLogin(true);
    EXPECT_TRUE(m.opensAtLogin());
    EXPECT_EQ(m.loginError(), std::nullopt);
    EXPECT_FALSE(m.startInMenuBar());
    EXPECT_EQ(settings->boolean(MonitorModel::startInMenuBarKey), std::nullopt);

    m.setOpensAtLogin(false);
    EXPECT_FALSE(m.opensAtLogin());
    EXPECT_FALSE(m.startInMenuBar());

    m.setStartInMenuBar(true);
    m.setOpensAtLogin(true);
    m.setOpensAtLogin(false);
    EXPECT_TRUE(m.startInMenuBar()) << "switching login off leaves the tray as chosen";
    EXPECT_EQ(settings->boolean(MonitorModel::startInMenuBarKey), true);

    m.setStartInMenuBar(false);
    // The text has three parts: what failed, then the file, then the reason. The model keeps all
    // of it, and the menu below shows the first part alone.
    login->refuse =
        "Couldn't add Rovan Server to your login items: couldn't write /x/rovan-server.desktop: no";
    m.setOpensAtLogin(true);
    EXPECT_FALSE(m.opensAtLogin());
    EXPECT_EQ(m.loginError(), login->refuse);
    EXPECT_FALSE(m.startInMenuBar());
    // The menu keeps to the first clause, without the path.
    EXPECT_EQ(monitor::serverMenuState(m).loginError, "Couldn't add Rovan Server to your login items");
    m.refresh();
    EXPECT_TRUE(m.loginError()) << "the cause stands: the error stays";
    // The cause goes (the entry was made by hand): so does the error, at the next refresh.
    login->registered = true;
    m.refresh();
    EXPECT_EQ(m.loginError(), std::nullopt);
    EXPECT_TRUE(m.opensAtLogin());
    EXPECT_EQ(monitor::serverMenuState(m).loginError, std::nullopt);
}

// A save that fails (a full disk, a folder made read-only) says so in one line naming the file and
// the reason, and what it could not write is written at the next save once the disk takes it. The
// data folder is a small tmpfs of its own, in a mount namespace of this thread's.
TEST_F(MonitorModelTest, FailedSavesSayWhyOnceAndAreTriedAgain) {
    namespace fs = std::filesystem;
    // The thread gets a mount table of its own, and making the whole tree private keeps the mounts
    // below from spreading to the rest of the system. The saves must see the small disk, and they
    // do because they run on this thread.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "a small tmpfs for the data folder needs a mount namespace of its own, which "
                        "takes root (CAP_SYS_ADMIN); not given here";
    const fs::path data = dir.path / "data";
    struct Case {
        std::string what;
        std::function<void()> spoil;
        std::function<void()> mend;
        std::string reason;
    };
    const fs::path filler = data / "filler";
    const std::vector<Case> cases{
        {"full disk",
         [&] {
             // Writes pages of 4096 bytes and flushes after each one, so that the failure shows at
             // once and not in the stream's buffer. It stops at the first page the disk refuses.
             std::ofstream out(filler, std::ios::binary);
             const std::string page(4096, 'x');
             while (out.write(page.data(), static_cast<std::streamsize>(page.size())) && out.flush()) {
             }
         },
         [&] { fs::remove(filler); }, "No space left on device"},
        {"read-only folder",
         [&] { ASSERT_EQ(::mount(nullptr, data.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0); },
         [&] { ASSERT_EQ(::mount(nullptr, data.c_str(), nullptr, MS_REMOUNT, nullptr), 0); },
         "Read-only file system"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(data);
        ASSERT_EQ(::mount("tmpfs", data.c_str(), "tmpfs", 0, "size=256k,mode=0700"), 0);
        fileLines.clear();
        // Made while the disk still takes writes: the start itself has to make the identities and
        // the folder.
        MonitorModel& m = make();
        RaceBook::Win win;
        win.id = "1|race";
        win.time = 100;
        ASSERT_TRUE(m.addWin(win));
        m.addRelayPoll(3, 999, 1, {"abc"});

        c.spoil();
        // The forced save skips the ten seconds between two writes of the book, so the failure
        // comes now and in a known order: the book, then the statistics.
        monitor::MonitorModelTestAccess::saveBook(m, true);
        monitor::MonitorModelTestAccess::saveStats(m);
        std::vector<std::string> failed;
        std::copy_if(fileLines.begin(), fileLines.end(), std::back_inserter(failed),
                     [](const std::string& line) { return line.starts_with("could not save "); });
        EXPECT_EQ(failed,
                  (std::vector<std::string>{
                      "could not save " + (folder() / "records.json").string() + ": " + c.reason,
                      "could not save " + (folder() / "server-stats.json").string() + ": " + c.reason}));

        // Space returns: the next saves write what the failed ones held, and say nothing.
        c.mend();
        // Eleven seconds carry the clock past the book's spacing of ten, so a plain refresh is
        // enough to try again. Nothing was added in the meantime; the failed save alone leaves the
        // book due.
        wall += 11;
        m.refresh();
        monitor::MonitorModelTestAccess::saveStats(m);
        const auto book = monitor::ServerFiles::loadBook(folder(), {}).value;
        ASSERT_TRUE(book);
        EXPECT_EQ(book->wins.size(), 1u);
        const auto stats = monitor::ServerFiles::loadStats(folder(), {}).value;
        ASSERT_TRUE(stats);
        EXPECT_EQ(stats->all.bytes, 999);
        EXPECT_EQ(std::count_if(fileLines.begin(), fileLines.end(),
                                [](const std::string& line) { return line.starts_with("could not save "); }),
                  2);

        // The model and the writes still waiting must be done with the folder before the disk
        // goes. MNT_DETACH takes it out of the tree even if a file on it is still open.
        model.reset();
        files->drain();
        ASSERT_EQ(::umount2(data.c_str(), MNT_DETACH), 0);
    }
}

TEST_F(MonitorModelTest, TheBookIsSavedAtMostEveryTenSecondsAndOnTheStop) {
    MonitorModel& m = make();
    const auto file = folder() / "records.json";
    RaceBook::Win win;
    win.id = "1|race";
    win.time = 100;
    ASSERT_TRUE(m.addWin(win));
    m.refresh();
    EXPECT_TRUE(std::filesystem::exists(file)); // the first change is written at once

    win.id = "2|race";
    // Five seconds after the first write the second win stays in memory. After another 5.5 the
    // total is 10.5 seconds, past the ten, and the same refresh writes it.
    wall += 5;
    m.addWin(win);
    m.refresh();
    EXPECT_EQ(monitor::ServerFiles::loadBook(folder(), {}).value->wins.size(), 1u);
    wall += 5.5;
    m.refresh();
    EXPECT_EQ(monitor::ServerFiles::loadBook(folder(), {}).value->wins.size(), 2u);

    win.id = "3|race";
    // One second after the last write neither the win nor the lap is due. The stop has to write
    // them all the same, and the files are compared whole with what the model holds.
    wall += 1;
    m.addWin(win);
    RaceBook::Lap lap;
    lap.name = "Ana";
    lap.time = 61;
    EXPECT_EQ(m.addLap(lap, "route"), 1);
    m.addRelayPoll(3, 1234, 2, {"00aa"});
    m.terminate();
    const auto book = monitor::ServerFiles::loadBook(folder(), {}).value;
    ASSERT_TRUE(book);
    EXPECT_EQ(*book, m.book());
    const auto stats = monitor::ServerFiles::loadStats(folder(), {}).value;
    ASSERT_TRUE(stats);
    EXPECT_EQ(*stats, m.stats());
    EXPECT_EQ(m.portState().kind, PortMap::State::Kind::off);
}

TEST_F(MonitorModelTest, BadBooksAreMovedAsideAndFreshOnesSaved) {
    std::filesystem::create_directories(folder());
    // This one is well-formed JSON whose values make no book; the statistics below are not even
    // JSON. Both are moved aside, and the book's line comes first.
    std::ofstream(folder() / "records.json") << R"({"laps":{},"day":"x","wins":[{"kind":"tt"}]})";
    std::ofstream(folder() / "server-stats.json") << "{";
    MonitorModel& m = make();
    EXPECT_TRUE(m.book().wins.empty());
    EXPECT_EQ(m.book().day, RaceBook::today(noon));
    EXPECT_EQ(m.stats().since, noon);
    ASSERT_EQ(fileLines.size(), 2u);
    EXPECT_NE(fileLines[0].find("records.json"), std::string::npos);
    EXPECT_NE(fileLines[1].find("server-stats.json"), std::string::npos);
    // The fresh statistics reach the disk with the stop, so the check below reads a good file in
    // the place of the bad one.
    m.terminate();
    EXPECT_TRUE(monitor::ServerFiles::loadStats(folder(), {}).value);
    int aside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder()))
        aside += entry.path().filename().string().find(".bad-") != std::string::npos;
    EXPECT_EQ(aside, 2);
}

TEST_F(MonitorModelTest, TheStopWaitsOnlyForARunningBotEngine) {
    // An engine that has started but does not run yet is waited for just like a running one; the
    // two rounds differ in nothing but run().
    for (bool running : {true, false}) {
        MonitorModel& m = make();
        auto engine = std::make_shared<FakeBotEngine>();
        engine->start();
        if (running) engine->run("rovan-test-2");
        monitor::MonitorModelTestAccess::deploy(m, engine);
        m.terminate();
        EXPECT_EQ(engine->stops(), 1);
        EXPECT_TRUE(engine->lastStopWaited()) << running;
        bool meshRuns = true;
        // Asked on the mesh node's own queue, where its state lives. The relay's pointer still
        // stands after the stop, though its node no longer runs.
        m.relay()->mesh()->queue()->sync(
            [&] { meshRuns = voveravu::MeshNodeTestAccess(m.relay()->mesh()).running(); });
        EXPECT_FALSE(meshRuns);   // its mesh node stopped
        ASSERT_TRUE(m.watcher()); // the watcher is left
        model.reset();
    }
}

// A stopped engine logs its last line later, on its own queue; once the model has gone, that line
// must not reach the main queue, which may go next.
TEST_F(MonitorModelTest, AStoppedEnginesLateLinesReachNoQueueOnceTheModelHasGone) {
    settings->setBool(MonitorModel::relayKey, false);
    MonitorModel& m = make();
    m.deployBots();
    ASSERT_EQ(engines.size(), 1U);
    settle();
    engines[0]->log("still riding");
    // The drain returns how many jobs it ran: the engine's line was posted as one. After the model
    // has gone the same call must post none.
    EXPECT_EQ(main.drain(), 1); // heard while the model lives
    m.stopBots();
    settle();
    model.reset();
    engines[0]->log("late line");
    EXPECT_EQ(main.drain(), 0);
}

// A value that doesn't read, or is held to the bounds, is said in one warning line naming the
// argument, the value and what is taken instead.
TEST_F(MonitorModelTest, TheBotsArgumentSetsTheFleetCountWithinItsBounds) {
    settings->setBool(MonitorModel::relayKey, false);
    settings->setBool(MonitorModel::startInMenuBarKey, true);
    const auto file = folder() / "fleet.json";
    const std::int64_t kept = 24;
    const std::string most = std::to_string(rovancore::FleetSettings::maxBots());
    struct Case {
        std::vector<std::string> args;
        std::int64_t count;
        std::string warning; // none when empty
    };
    // A plus sign is read, and the first of two equal arguments counts. Twenty nines don't fit in
    // 64 bits, whose largest number has 19 digits, so the value is treated like a word. The line
    // break in "1\n2" is shown as two characters, which keeps the warning on one line.
    const Case cases[] = {
        {{"-bots", "0"}, 1, "launch argument -bots '0': below 1; taking 1"},
        {{"-bots", "-5"}, 1, "launch argument -bots '-5': below 1; taking 1"},
        {{"-bots", "+7", "-bots", "9"}, 7, ""},
        {{"-bots", "5000"},
         rovancore::FleetSettings::maxBots(),
         "launch argument -bots '5000': above the fleet's maximum of " + most + "; taking " + most},
        {{"-bots", "abc"},
         kept,
         "launch argument -bots 'abc': not a whole number within the 64-bit range; the fleet keeps its "
         "count of 24"},
        {{"-bots", "99999999999999999999"},
         kept,
         "launch argument -bots '99999999999999999999': not a whole number within the 64-bit range; the "
         "fleet keeps its count of 24"},
        {{"-bots", "1\n2"},
         kept,
         "launch argument -bots '1\\n2': not a whole number within the 64-bit range; the fleet keeps its "
         "count of 24"},
        {{"-bots"}, kept, "launch argument -bots: no value; the fleet keeps its count of 24"},
    };
    for (const auto& c : cases) {
        // The case before may have saved a fleet. Left there, its count would take the place of
        // the 24 that the warnings name.
        std::filesystem::remove(file);
        arguments = c.args;
        fileLines.clear();
        MonitorModel& m = make();
        EXPECT_EQ(m.fleet().count, c.count) << c.args.back();
        EXPECT_EQ(fileLines, c.warning.empty() ? std::vector<std::string>{} : std::vector{c.warning});
        // Only a changed fleet is written.
        EXPECT_EQ(std::filesystem::exists(file), c.count != kept) << c.args.back();
        if (c.count != kept) {
            EXPECT_EQ(rovancore::FleetFile::load(file).settings.count, c.count);
        }
    }
}

// The other values the model reads: a missing one, and a seed that is no address.
TEST_F(MonitorModelTest, MissingAndUnreadableLaunchValuesAreWarned) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"-status"}, "launch argument -status: no value; the feed reads \"live\""},
        {{"-pane"}, "launch argument -pane: no value; the window shows the overview"},
        {{"-seed"}, "launch argument -seed: no value; the watcher greets no seed but the local relay"},
        {{"-seed", "localhost:4000"},
         "launch argument -seed 'localhost:4000': not an address with a port; the watcher greets no seed "
         "but the local relay"},
    };
    for (const auto& [args, warning] : cases) {
        arguments = args;
        fileLines.clear();
        // The model is not kept by name: what it says while starting is all that is tested. It is
        // reset after each round to free the relay's port.
        make();
        EXPECT_EQ(fileLines, std::vector{warning});
        model.reset();
    }
}

namespace {

using rovanwire::CrossingMsg;
using Access = monitor::MonitorModelTestAccess;

// Stands for a rider whose key has 32 equal bytes, so its hex form has 64 digits. Different fill
// bytes make different riders, and none of them has proof of work.
voveravu::Bytes keyOf(std::uint8_t fill) {
    return voveravu::Bytes(32, fill);
}

// The lap counts from 0, while the texts count from 1: a crossing with lap 2 is told as "lap 3".
// The banner's index is left at its default; a test that needs a certain banner sets it
// afterwards.
rovancore::NetEvent crossing(const voveravu::Bytes& from, std::uint64_t race, CrossingMsg::Kind kind,
                             std::int64_t lap, double time = 0) {
    CrossingMsg msg;
    msg.race = race;
    msg.kind = kind;
    msg.lap = lap;
    msg.time = time;
    return {rovancore::NetEvent::Crossing{from, msg}};
}

std::string firstMap() {
    return rovancore::MapLibrary::all().front()->id;
}

// The mode is one that no ride has, so the texts must fall back to the plain word "Race". A test
// that wants a known mode or another map changes the returned message.
rovanwire::ResultMsg result(std::uint64_t race, std::optional<std::int64_t> place) {
    rovanwire::ResultMsg msg;
    msg.race = race;
    msg.map = firstMap();
    msg.mode = "No such mode";
    msg.name = "Ann";
    msg.flag = "FR";
    msg.category = "B";
    msg.time = 1800;
    msg.place = place;
    return msg;
}

rovancore::NetEvent lapEvent(const voveravu::Bytes& from, double time) {
    rovanwire::LapMsg msg;
    msg.map = firstMap();
    msg.lapTime = time;
    msg.at = noon;
    msg.name = "Ann";
    msg.flag = "FR";
    // Below zero on purpose: the book must hold the power at 0 instead of keeping what a peer
    // sent.
    msg.avgPower = -5;
    return {rovancore::NetEvent::Lap{from, msg, nullptr}};
}

rovancore::NetEvent report(const voveravu::Bytes& from, std::string target) {
    rovanwire::ReportMsg msg;
    msg.target = std::move(target);
    msg.reason = rovanwire::ReportMsg::Reason::impersonation;
    return {rovancore::NetEvent::Report{from, msg}};
}

// Without a role the peer has no card, like one whose card has not come yet. The bot mark is set
// only when asked for; otherwise it stays unset, which is not the same as "no bot".
rovancore::PeerSnapshot peer(const voveravu::Bytes& key, std::optional<rovanwire::PeerCard::Role> role,
                             bool connected = true, bool bot = false) {
    rovancore::PeerSnapshot p;
    p.key = key;
    p.connected = connected;
    if (role) {
        p.card = rovanwire::PeerCard::observer("Rider", "rovan-main-2", 0);
        p.card->role = *role;
        if (bot) p.card->bot = true;
    }
    return p;
}

} // namespace

TEST_F(MonitorModelTest, CrossingsAreStoredAndToldByKind) {
    MonitorModel& m = make();
    const auto ann = keyOf(0xA1);
    m.setNames({{voveravu::hex(ann), {"Ann", "🇫🇷"}}});
    const auto other = keyOf(0x3C);
    // This sender has no name in the model, so its line begins with the short form of its key. The
    // lap is 0 and is told as lap 1.
    m.handle(crossing(other, 7, CrossingMsg::Kind::sprint, 0));
    m.handle(crossing(ann, 7, CrossingMsg::Kind::kom, 2));
    m.handle(crossing(ann, 7, CrossingMsg::Kind::finish, 3, 3725));
    const auto before = m.log().size();
    m.handle(crossing(ann, 7, CrossingMsg::Kind::lap, 1));
    EXPECT_EQ(m.log().size(), before); // a lap crossing says nothing

    const auto texts = logTexts();
    EXPECT_EQ(texts[0], "🇫🇷 Ann finished in " + rovancore::Format::clock(3725));
    EXPECT_EQ(texts[1], "🇫🇷 Ann crossed a summit (lap 3)");
    EXPECT_EQ(texts[2], voveravu::Identity::shortID(other) + " crossed a sprint banner (lap 1)");
    EXPECT_EQ(m.log()[2].symbol, "bolt.fill");
    // The summit, the finish and the silent lap are all stored under the race and the sender's key
    // in hex, in the order they came. What is logged and what is kept are separate questions.
    ASSERT_EQ(m.crossings().at(7).at(voveravu::hex(ann)).size(), 3u);
    EXPECT_EQ(m.crossings().at(7).at(voveravu::hex(ann)).back().kind, CrossingMsg::Kind::lap);

    // A linked rider with no row yet (no live state) is named as its card names it.
    const auto cy = keyOf(0x5D);
    rovancore::NetSnapshot snap;
    snap.peers.push_back(peer(cy, rovanwire::PeerCard::Role::rider));
    monitor::MonitorModelTestAccess::setSnap(m, snap);
    m.handle(crossing(cy, 7, CrossingMsg::Kind::sprint, 0));
    EXPECT_EQ(logTexts()[0],
              rovancore::FlagChoice::emojiToShow("") + " Rider crossed a sprint banner (lap 1)");
}

TEST_F(MonitorModelTest, CrossingsAreCalledIntoTheBookAndTheCommentary) {
    MonitorModel& m = make();
    rovancore::MapLibrary::Design design;
    std::optional<rovancore::RaceSegment> banner;
    // Takes the first sprint banner of the whole library, together with its course. The test
    // depends on the packs having one, not on which it is.
    for (const auto& candidate : rovancore::MapLibrary::all())
        for (const auto& s : rovancore::MapLap::of(candidate)->segments())
            if (!banner && s.kind == rovancore::RaceSegment::Kind::sprint) {
                design = candidate;
                banner = s;
            }
    ASSERT_TRUE(banner);
    const auto ann = keyOf(0xA1);
    // The rider's row tells the model which course the race is on; a crossing carries only the
    // banner's number. The category of the win comes from the row too.
    monitor::RiderRow row;
    row.key = voveravu::hex(ann);
    row.mapIndex = design->index;
    row.category = "C";
    m.setRiders({row});
    m.setNames({{row.key, {"Ann", "🇫🇷"}}});
    int changes = 0;
    m.onChange = [&] { ++changes; };

    auto sprint = crossing(ann, 42, CrossingMsg::Kind::sprint, 0, 100);
    std::get<rovancore::NetEvent::Crossing>(sprint.value).msg.index = banner->id;
    m.handle(sprint);
    m.handle(crossing(ann, 42, CrossingMsg::Kind::finish, 3, 2537));
    ASSERT_EQ(m.commentary().count(42), 1u);
    const auto& lines = m.commentary().at(42);
    ASSERT_EQ(lines.size(), 2u);
    // 2537 seconds are 42 minutes (2520) and 17 seconds. That the race is also number 42 has
    // nothing to do with it. The newest line stands first, so the finish comes before the sprint.
    EXPECT_EQ(lines[0].text, "🇫🇷 Ann crosses the line first in 42:17");
    EXPECT_EQ(lines[0].at, noon);
    EXPECT_EQ(lines[1].text, "🇫🇷 Ann crosses the line first in " + banner->name);
    // Two firsts were called out, but only the sprint is a win so far. A race's win is booked from
    // the rider's result, not from the crossing of the finish.
    ASSERT_EQ(m.book().wins.size(), 1u);
    EXPECT_EQ(m.book().wins[0].id, "42|sprint|" + std::to_string(banner->id) + "|0");
    EXPECT_EQ(m.book().wins[0].event, "Private race");
    EXPECT_EQ(m.book().wins[0].category, "C");
    EXPECT_GE(changes, 3);                                // the win and the two lines
    EXPECT_EQ(logTexts()[0], "🇫🇷 Ann finished in 42:17"); // the activity log still has its own line
}

TEST_F(MonitorModelTest, ResultsGiveLinesAndWins) {
    MonitorModel& m = make();
    const auto ann = keyOf(0xA1);
    const std::string course = rovancore::MapLibrary::find(firstMap())->name;
    const std::string head = "🇫🇷 Ann: Race on " + course;

    // A third place and no place at all: both give a line, the second without the ", P3", and
    // neither gives a win.
    m.handle({rovancore::NetEvent::Result{ann, result(11, 3)}});
    m.handle({rovancore::NetEvent::Result{ann, result(12, std::nullopt)}});
    EXPECT_EQ(logTexts()[1], head + ", P3");
    EXPECT_EQ(logTexts()[0], head);
    EXPECT_TRUE(m.book().wins.empty());

    // A private winner, with a mode unknown and then a known one.
    m.handle({rovancore::NetEvent::Result{ann, result(13, 1)}});
    ASSERT_EQ(m.book().wins.size(), 1u);
    const auto& win = m.book().wins[0];
    EXPECT_EQ(win.id, "13|race");
    EXPECT_EQ(win.event, "Private race");
    EXPECT_EQ(win.place, course);
    EXPECT_EQ(win.category, "B");
    EXPECT_EQ(win.time, 1800);
    EXPECT_EQ(win.at, noon);
    auto scratch = result(14, 1);
    scratch.mode = rovancore::wireName(rovancore::RideMode::scratch);
    m.handle({rovancore::NetEvent::Result{ann, scratch}});
    EXPECT_EQ(m.book().wins[0].event,
              "Private " + rovancore::lowercased(rovancore::title(rovancore::RideMode::scratch)));

    // A winner of a calendar race is named by the event and its course.
    const auto event = rovancore::EventCalendar::events(noon, 3, 2).front().categoryRaces().back();
    auto listed = result(event.race64(), 1);
    m.handle({rovancore::NetEvent::Result{ann, listed}});
    const auto design = event.design();
    EXPECT_EQ(m.book().wins[0].event, event.title() + " · " + (design ? design->name : event.mapID));

    // A winning time of -1 gives the line but no win.
    auto negative = result(15, 1);
    negative.time = -1;
    const auto wins = m.book().wins.size();
    m.handle({rovancore::NetEvent::Result{ann, negative}});
    EXPECT_EQ(m.book().wins.size(), wins);
    EXPECT_EQ(logTexts()[0], head + ", P1");

    // A second result replaces the first; an unknown map or a refused name is kept but says nothing.
    auto again = result(11, 2);
    m.handle({rovancore::NetEvent::Result{ann, again}});
    // Results are kept by race and sender, so a rider has one per race and the later one stands.
    EXPECT_EQ(m.results().at(11).at(voveravu::hex(ann)).place, 2);
    const auto lines = m.log().size();
    // Both claim a win. One is on a map the library lacks, the other has an empty name, and either
    // is enough to keep the win out of the book and the line out of the log.
    auto unknown = result(16, 1);
    unknown.map = "no-such-map";
    auto refused = result(17, 1);
    refused.name = "";
    m.handle({rovancore::NetEvent::Result{ann, unknown}});
    m.handle({rovancore::NetEvent::Result{ann, refused}});
    EXPECT_EQ(m.log().size(), lines);
    EXPECT_EQ(m.results().count(16) + m.results().count(17), 2u);
    EXPECT_EQ(m.book().wins.size(), wins);
}

TEST_F(MonitorModelTest, LapsGoToTheBookWithTheirLines) {
    MonitorModel& m = make();
    const auto ann = keyOf(0xA1);
    const auto design = rovancore::MapLibrary::find(firstMap());
    m.handle(lapEvent(ann, 20)); // too short for the book
    ASSERT_EQ(m.log().front().symbol, "stopwatch");
    EXPECT_EQ(m.log().front().text, "🇫🇷 Ann lapped " + design->name + " in " + rovancore::Format::clock(20));
    EXPECT_TRUE(m.book().laps.empty());

    m.handle(lapEvent(ann, 95.5));
    // One lap gives two lines. The record is told first and so stands at 1, with the plain lap
    // line, being the newest, at 0.
    EXPECT_EQ(logTexts()[1], "Lap record on " + design->name + ": 🇫🇷 Ann, " + rovancore::Format::clock(95.5));
    ASSERT_EQ(m.book().laps.at(design->id).size(), 1u);
    EXPECT_EQ(m.book().laps.at(design->id)[0].bot, std::nullopt); // no rider row
    EXPECT_EQ(m.book().laps.at(design->id)[0].avgPower, 0);

    // The model learns from the rider's row that this key is a bot. Its 90 seconds beat the 95.5
    // in the book, so it moves to the front.
    monitor::RiderRow row;
    row.key = voveravu::hex(keyOf(0xB2));
    row.isBot = true;
    m.setRiders({row});
    m.handle(lapEvent(keyOf(0xB2), 90));
    EXPECT_EQ(m.book().laps.at(design->id)[0].bot, true);
}

TEST_F(MonitorModelTest, ReportsNeedAKeyTargetAndCountOncePerReporter) {
    MonitorModel& m = make();
    const std::string target(64, 'a');
    // A target must have 64 hex digits, and either case will do. The last entry is 61 letters and
    // one digit of three bytes, which makes 64 bytes too: a check of the length alone would let it
    // through.
    const std::pair<std::string, bool> targets[] = {
        {target, true},
        {std::string(32, 'F') + std::string(32, '0'), true},
        {std::string(63, 'a'), false},
        {std::string(65, 'a'), false},
        {std::string(63, 'a') + "g", false},
        // Full-width digits are hex digits to a Unicode class, but no key is written with them.
        {std::string(61, 'a') + "\xEF\xBC\x90", false},
    };
    for (const auto& [text, kept] : targets) {
        const auto before = m.reports().size();
        m.handle(report(keyOf(1), text));
        EXPECT_EQ(m.reports().size(), before + (kept ? 1 : 0)) << text;
    }
    const auto lines = m.log().size();
    m.handle(report(keyOf(1), target)); // the same reporter again
    EXPECT_EQ(m.log().size(), lines);
    // Another reporter on the same target counts anew, so reports are told apart by the pair of
    // reporter and target. The two good targets above and this one make three.
    m.handle(report(keyOf(2), target));
    EXPECT_EQ(m.log().front().text, "A name was reported (impersonation)");
    EXPECT_EQ(m.reports().front().reporter, voveravu::hex(keyOf(2)));
    EXPECT_EQ(m.reports().size(), 3u);

    for (int i = 0; i < 300; ++i) {
        // The first two bytes carry the counter, low byte first: 299 becomes 0x2B and 0x01. So the
        // 300 reporters are all different, and only the limit can hold the list.
        auto key = keyOf(9);
        key[0] = static_cast<std::uint8_t>(i);
        key[1] = static_cast<std::uint8_t>(i >> 8);
        m.handle(report(key, target));
    }
    EXPECT_EQ(m.reports().size(), MonitorModel::maxReports);
}

TEST_F(MonitorModelTest, AnUnsignedHideListIsNotAdopted) {
    MonitorModel& m = make();
    rovanwire::HideList list;
    list.version = 3;
    const auto lines = m.log().size();
    m.handle({rovancore::NetEvent::HideList{list}});
    EXPECT_EQ(m.hideListVersion(), std::nullopt);
    EXPECT_EQ(m.log().size(), lines);
}

TEST_F(MonitorModelTest, TheLogsKeepTheirNewestLines) {
    MonitorModel& m = make();
    for (int i = 0; i < 601; ++i)
        m.note("info", "line " + std::to_string(i));
    EXPECT_EQ(m.log().size(), MonitorModel::maxLogLines);
    EXPECT_EQ(m.log().front().text, "line 600");
    EXPECT_EQ(m.log().back().text, "line 1");
    for (int i = 0; i < 301; ++i)
        m.noteBot("bot " + std::to_string(i));
    EXPECT_EQ(m.botLog().size(), MonitorModel::maxBotLogLines);
    EXPECT_EQ(m.botLog().back().text, "bot 1");
    // A line from the bots goes into both logs, so the main one has it too, with the bots' symbol.
    EXPECT_EQ(m.log().front().text, "bot 300");
    EXPECT_EQ(m.log().front().symbol, "cpu");
}

TEST_F(MonitorModelTest, AHostilePeerCannotGrowTheRaceStores) {
    // The count bounds alone: a budget of peers' data that one writer's share does not reach.
    settings->setInteger(MonitorModel::peerDataKey, 1024);
    MonitorModel& m = make();
    const auto flood = keyOf(0x66);
    // Three limits are passed by ten each, one after the other: crossings of one sender in one
    // race, senders in one race, and races. The stores must stop at exactly the limit.
    for (std::size_t i = 0; i < MonitorModel::maxCrossingsPerSender + 10; ++i)
        m.handle(crossing(flood, 1, CrossingMsg::Kind::lap, static_cast<std::int64_t>(i)));
    EXPECT_EQ(m.crossings().at(1).at(voveravu::hex(flood)).size(), MonitorModel::maxCrossingsPerSender);

    for (std::size_t i = 0; i < MonitorModel::maxSendersPerRace + 10; ++i) {
        auto key = keyOf(0x70);
        key[0] = static_cast<std::uint8_t>(i);
        key[1] = static_cast<std::uint8_t>(i >> 8);
        m.handle(crossing(key, 2, CrossingMsg::Kind::lap, 0));
        m.handle({rovancore::NetEvent::Result{key, result(2, 5)}});
    }
    EXPECT_EQ(m.crossings().at(2).size(), MonitorModel::maxSendersPerRace);
    EXPECT_EQ(m.results().at(2).size(), MonitorModel::maxSendersPerRace);

    for (std::uint64_t race = 100; race < 100 + MonitorModel::maxRaces + 10; ++race) {
        m.handle(crossing(flood, race, CrossingMsg::Kind::lap, 0));
        m.handle({rovancore::NetEvent::Result{flood, result(race, 5)}});
    }
    EXPECT_EQ(m.crossings().size(), MonitorModel::maxRaces);
    EXPECT_EQ(m.results().size(), MonitorModel::maxRaces);
    // A sender already held still replaces its result.
    m.handle({rovancore::NetEvent::Result{flood, result(100, 9)}});
    EXPECT_EQ(m.results().at(100).at(voveravu::hex(flood)).place, 9);
}

namespace {

// The n-th of many map ids: 64 lower-case hex digits.
std::string ratedMap(std::uint64_t n) {
    // Puts the number behind 64 zeros and keeps the last 64 characters: 100 gives 61 zeros and
    // "100". Decimal digits are hex digits as well, so the result has the form of a map id.
    const std::string digits = std::string(64, '0') + std::to_string(n);
    return digits.substr(digits.size() - 64);
}

// The proof describes a ride that ended an hour before the clock. The raw item is 600 bytes of
// filler and not a signed one; it gives the budget a known size to count.
rovancore::NetEvent rating(const voveravu::Bytes& from, std::uint64_t map, const voveravu::Bytes& via) {
    rovancore::RatingMsg msg;
    msg.map = ratedMap(map);
    msg.route = "loop";
    msg.stars = 4;
    msg.rides = 2;
    msg.proof.distance = 20'000;
    msg.proof.duration = 2400;
    msg.proof.laps = 2;
    msg.proof.samples = std::string(64, 'a');
    msg.proof.at = noon - 3600;
    rovancore::NetEvent event{
        rovancore::NetEvent::Rating{from, msg, voveravu::share(voveravu::Bytes(600, 7)), noon}};
    event.via = via;
    return event;
}

// `via` is the neighbour that handed the message on, not the one who wrote it. The budget also
// looks at how much comes through one link, so tests choose it apart from the writer.
rovancore::NetEvent viaLink(rovancore::NetEvent event, const voveravu::Bytes& via) {
    event.via = via;
    return event;
}

} // namespace

// Twenty riders rating the map they rode at the line make one activity line, naming the course, and
// the next line a minute on counts the ratings between; an unknown course is named by its map's id.
TEST_F(MonitorModelTest, RatingsOfOneMapMakeOneLineAMinuteNamingTheCourse) {
    MonitorModel& m = make();
    // The riders' keys are made by keyOf() and carry no proof of work; with the usual demand the
    // book would take none of their ratings.
    Access::takeAnyRater(m);
    const auto design = rovancore::MapLibrary::find(firstMap());
    ASSERT_TRUE(design);
    const auto rated = [&](std::uint8_t rider, const std::string& route, std::uint64_t map) {
        auto event = rating(keyOf(rider), map, keyOf(0x99));
        std::get<rovancore::NetEvent::Rating>(event.value).msg.route = route;
        m.handle(event);
    };
    const auto lines = [&] {
        std::vector<std::string> out;
        for (const auto& line : m.log())
            if (line.symbol == "star.fill") out.push_back(line.text);
        return out;
    };
    for (std::uint8_t rider = 1; rider <= 20; ++rider)
        rated(rider, design->id, 1);
    const std::string named = monitor::MapGroups::place(*design) + " was rated 4 stars";
    EXPECT_EQ(lines(), std::vector<std::string>{named});
    // More than a minute later the next rating may speak again. Of the 20 before, the first had
    // its line, so 19 are counted. Map 2 was not rated before and gets its line at once.
    wall += 61;
    rated(30, design->id, 1);
    rated(31, "no-such-course", 2);
    const auto after = lines();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_TRUE(
        std::count(after.begin(), after.end(), named + " (and 19 more ratings in the minute before)"));
    EXPECT_TRUE(std::count(after.begin(), after.end(),
                           "A map (" + ratedMap(2).substr(0, 12) + ") was rated 4 stars"));
}

// Streams of every kind a peer feeds (crossings, finishes, results, ratings) from fresh writers,
// from one writer and from many, alone and all at once: what the model holds stays within the
// budget, and the riders it saw riding keep their crossings, results and ratings.
TEST_F(MonitorModelTest, HostileStreamsStayWithinThePeersDataBudget) {
    settings->setInteger(MonitorModel::peerDataKey, 2);
    MonitorModel& m = make();
    Access::takeAnyRater(m);
    const std::int64_t limit = 2 * monitor::PeerDataBudget::megabyte;
    ASSERT_EQ(m.peerData().limit(), limit);

    const std::vector<voveravu::Bytes> honest{keyOf(0xA1), keyOf(0xA2)};
    m.setNames({{voveravu::hex(honest[0]), {"Ann", "🇫🇷"}}, {voveravu::hex(honest[1]), {"Bob", "🇧🇪"}}});
    const auto relay = keyOf(0x99); // the honest riders' messages come through the same relay
    // For each honest rider 30 laps and a finish, which make the 31 crossings asked for at the
    // end, and then a result and a rating. They ride under names the model knows, and that is what
    // sets them apart from the writers that follow.
    for (std::size_t r = 0; r < honest.size(); ++r) {
        for (std::int64_t lap = 0; lap < 30; ++lap)
            m.handle(viaLink(crossing(honest[r], 7, CrossingMsg::Kind::lap, lap), relay));
        m.handle(viaLink(
            crossing(honest[r], 7, CrossingMsg::Kind::finish, 30, 3600.0 + static_cast<double>(r)), relay));
        m.handle(viaLink(
            {rovancore::NetEvent::Result{honest[r], result(7, static_cast<std::int64_t>(r) + 1)}}, relay));
        m.handle(rating(honest[r], r, relay));
    }
    ASSERT_EQ(m.ratings().book.count(), 2);

    // The i-th message of a stream from `writer`, through `link`: each kind in turn.
    auto hostile = [&](std::uint64_t i, const voveravu::Bytes& writer, const voveravu::Bytes& link) {
        // Seven hundred races, each always with the same kind of message, since 700 is a multiple
        // of 4. The ratings are for maps from 100 on, so they never touch maps 0 and 1 of the
        // honest riders.
        const std::uint64_t race = 1000 + i % 700;
        switch (i % 4) {
        case 0:
            return viaLink(crossing(writer, race, CrossingMsg::Kind::lap, static_cast<std::int64_t>(i % 100)),
                           link);
        case 1:
            return viaLink({rovancore::NetEvent::Result{writer, result(race, 5)}}, link);
        case 2:
            return rating(writer, 100 + i, link);
        default:
            return viaLink(crossing(writer, race, CrossingMsg::Kind::finish, 3, 4000), link);
        }
    };
    // The first eight bytes hold the number, low byte first, and the rest the fill byte. The fill
    // keeps the writers of one stream apart from those of another and from the links.
    auto keyNumbered = [](std::uint64_t n, std::uint8_t fill) {
        auto key = keyOf(fill);
        for (int b = 0; b < 8; ++b)
            key[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(n >> (8 * b));
        return key;
    };
    auto links = [&](std::uint64_t n) { return keyNumbered(n % 40, 0x4C); };
    using Stream = std::function<rovancore::NetEvent(std::uint64_t)>;
    const std::vector<std::pair<std::string, Stream>> streams{
        {"fresh writers", [&](std::uint64_t i) { return hostile(i, keyNumbered(i, 0xF0), relay); }},
        {"one writer", [&](std::uint64_t i) { return hostile(i, keyOf(0x0E), links(0)); }},
        {"many writers", [&](std::uint64_t i) { return hostile(i, keyNumbered(i % 300, 0xE0), links(i)); }},
        {"all at once",
         [&](std::uint64_t i) {
             switch (i % 3) {
             case 0:
                 return hostile(i, keyNumbered(i, 0xF1), links(i));
             case 1:
                 return hostile(i, keyOf(0x0F), relay);
             default:
                 return hostile(i, keyNumbered(i % 500, 0xE1), links(i));
             }
         }},
    };
    const std::string ann = voveravu::hex(honest[0]), bob = voveravu::hex(honest[1]);
    for (const auto& [name, stream] : streams) {
        std::int64_t most = 0;
        for (std::uint64_t i = 0; i < 24'000; ++i) {
            m.handle(stream(i));
            // Measured after each message: the budget must hold the whole time, not just at the
            // end.
            most = std::max(most, m.peerData().held());
        }
        EXPECT_LE(most, limit) << name;
        for (const std::string& key : {ann, bob}) {
            ASSERT_TRUE(m.crossings().contains(7)) << name;
            ASSERT_TRUE(m.crossings().at(7).contains(key)) << name;
            EXPECT_EQ(m.crossings().at(7).at(key).size(), 31u) << name;
            ASSERT_TRUE(m.results().contains(7)) << name;
            EXPECT_TRUE(m.results().at(7).contains(key)) << name;
        }
        for (std::uint64_t r = 0; r < honest.size(); ++r)
            EXPECT_TRUE(m.ratings().book.holds(honest[r], ratedMap(r))) << name;
    }
    // One line, however much was dropped, while the minute lasts.
    const auto lines = std::count_if(printed.begin(), printed.end(), [](const std::string& line) {
        return line.starts_with("[limits] peers' data at 2 MB: dropping the oldest of ");
    });
    // The clock never moves in this test, so all four streams fall in one and the same minute.
    EXPECT_EQ(lines, 1);
}

// A rating's slot counts its item twice: kept in the book, and again in the book's file, which is
// made whole in memory once a minute to be written. Each byte of item costs one in the book and
// four thirds in the file.
TEST_F(MonitorModelTest, ARatingCountsItsPartOfTheBooksFile) {
    MonitorModel& m = make();
    Access::takeAnyRater(m);
    const auto relay = keyOf(0x99);
    std::vector<std::int64_t> charged;
    // Each size has its own writer, so that the amount held by that key is the cost of one rating.
    // The tests compare differences, in which the fixed part of a slot falls out: 300 bytes more
    // cost 300 in the book and 400 in its file.
    for (std::size_t size : {300u, 600u, 1200u}) {
        const auto writer = keyOf(static_cast<std::uint8_t>(size / 100));
        auto event = rating(writer, size, relay);
        std::get<rovancore::NetEvent::Rating>(event.value).raw = voveravu::share(voveravu::Bytes(size, 7));
        m.handle(event);
        ASSERT_TRUE(m.ratings().book.holds(writer, ratedMap(size))) << size;
        charged.push_back(m.peerData().heldBy(voveravu::hex(writer)));
    }
    EXPECT_EQ(charged[1] - charged[0], 300 + 400);
    EXPECT_EQ(charged[2] - charged[1], 600 + 800);
}

// A rating that every copy of the flood missed reaches the server only as its archive's record: the
// relay node hands the record up and the book takes it, once, whichever way the rating came first.
TEST_F(MonitorModelTest, ARatingThatCameOnlyAsAnArchiveRecordIsBookedOnce) {
    MonitorModel& m = make();
    Access::takeAnyRater(m);
    ASSERT_TRUE(m.relay());
    const voveravu::Identity rater = *voveravu::Identity::generate(0);
    const voveravu::Bytes key(rater.publicKey().begin(), rater.publicKey().end());
    // Unlike rating(), this puts in an item really signed by the rater, because a record's bytes
    // are opened and checked before the book takes it.
    const auto signedRating = [&](std::uint64_t map) {
        auto event = rating(key, map, keyOf(0x42));
        auto& message = std::get<rovancore::NetEvent::Rating>(event.value);
        message.raw = voveravu::share(*rovancore::PeerNode::signedItem(message.msg, rater, noon));
        return event;
    };
    // Turns the same rating into what the archive hands up: the raw bytes together with the item
    // opened from them.
    const auto record = [&](std::uint64_t map) {
        const auto raw = std::get<rovancore::NetEvent::Rating>(signedRating(map).value).raw;
        auto opened = voveravu::GossipItem::open(*raw);
        return rovancore::NetEvent{rovancore::NetEvent::Archived{key, opened->item, raw, noon}};
    };
    const auto lines = [&] {
        const auto texts = logTexts();
        return std::count_if(texts.begin(), texts.end(),
                             [](const std::string& t) { return t.find(" was rated ") != std::string::npos; });
    };

    // Only as a record, handed up twice (a fetch hands up a record the archive holds already).
    m.relay()->onEvent(record(1));
    m.relay()->onEvent(record(1));
    main.drain();
    EXPECT_TRUE(m.ratings().book.holds(key, ratedMap(1)));
    EXPECT_EQ(m.ratings().book.count(), 1);
    EXPECT_EQ(lines(), 1);
    EXPECT_TRUE(m.ratingsDirty());

    // As a message, then as the record the archive made of it.
    m.handle(signedRating(2));
    m.relay()->onEvent(record(2));
    main.drain();
    EXPECT_EQ(m.ratings().book.count(), 2);
    EXPECT_EQ(lines(), 2);

    // A record whose bytes are not the writer's signed rating is not taken.
    auto forged = record(3);
    // Changes one bit in the last byte of the raw item and leaves the opened item as it was. The
    // book must therefore go by the signed bytes and not by the item that lies next to them.
    auto& archived = std::get<rovancore::NetEvent::Archived>(forged.value);
    voveravu::Bytes bytes = *archived.raw;
    bytes.back() ^= 1;
    archived.raw = voveravu::share(std::move(bytes));
    m.relay()->onEvent(forged);
    main.drain();
    EXPECT_FALSE(m.ratings().book.holds(key, ratedMap(3)));
    EXPECT_EQ(lines(), 2);
}

// The nodes' gossip stores and the ledger archive's records of strangers count in the one budget:
// they take their bounds from it, and what they hold leaves the monitor's own stores the rest.
TEST_F(MonitorModelTest, TheNodesStoresCountInThePeersDataBudget) {
    settings->setInteger(MonitorModel::peerDataKey, 2);
    const std::int64_t limit = 2 * monitor::PeerDataBudget::megabyte;
    MonitorModel& m = make();
    ASSERT_EQ(configs.size(), 2u);
    for (const auto& config : configs)
        EXPECT_EQ(config.gossipHeld, limit / monitor::PeerDataBudget::gossipPart);

    // Fresh writers through 40 links, each link within its share.
    for (std::uint64_t i = 0; i < 20'000; ++i) {
        // A new writer for each message, spread over 40 neighbours, so that the stores fill up
        // instead of stopping at the share of one link. Without that the check for three quarters
        // of the limit would not be reached.
        auto writer = keyOf(0xF0), link = keyOf(0x4C);
        for (int b = 0; b < 8; ++b)
            writer[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(i >> (8 * b));
        link[0] = static_cast<std::uint8_t>(i % 40);
        m.handle(viaLink(crossing(writer, 1000 + i % 700, CrossingMsg::Kind::lap, 1), link));
    }
    const std::int64_t alone = m.peerData().held();
    EXPECT_GT(alone, limit * 3 / 4);

    // Both nodes are now said to hold as much as they may, and the archive its full part of
    // strangers' records. No real bytes are needed, as the budget goes by the snapshots' numbers.
    rovancore::NetSnapshot watcher, relay;
    watcher.itemBytesHeld = limit / monitor::PeerDataBudget::gossipPart;
    relay.itemBytesHeld = limit / monitor::PeerDataBudget::gossipPart;
    relay.archive.strangerBytes = limit / monitor::PeerDataBudget::strangersPart;
    Access::setSnap(m, watcher);
    Access::setRelaySnap(m, relay);
    // Until this call the crossings still fill the space the nodes now claim. Settling has to drop
    // crossings until they fit into what the nodes leave.
    Access::settleBudget(m);
    EXPECT_LE(m.peerData().held(), limit);
    const std::int64_t slots = m.peerData().heldIn(monitor::PeerDataBudget::Store::crossings);
    EXPECT_LE(slots, limit - watcher.itemBytesHeld - relay.itemBytesHeld - relay.archive.strangerBytes);
}

TEST_F(MonitorModelTest, RelayTalliesCountBytesAndCappedSeconds) {
    settings->setBool(MonitorModel::startInMenuBarKey, true);
    MonitorModel& m = make();
    const auto start = m.stats();
    rovancore::NetSnapshot snap;
    // Of the three peers one is a linked rider, one a rider without a link and one a node. Only
    // the first counts as seen, under the first 16 digits of its key.
    snap.relayedBytes = 5000;
    snap.peers = {peer(keyOf(1), rovanwire::PeerCard::Role::rider),
                  peer(keyOf(2), rovanwire::PeerCard::Role::rider, false),
                  peer(keyOf(3), rovanwire::PeerCard::Role::node)};
    // The second number is the relay's running total, not what was added since the poll before.
    // The model has to work out the difference.
    const auto poll = [&](double after, std::int64_t total) {
        wall += after;
        snap.relayedBytes = total;
        Access::setRelaySnap(m, snap);
        Access::tally(m);
    };
    poll(0, 5000);
    EXPECT_EQ(m.stats(), start); // the baseline only
    poll(3, 8000);
    EXPECT_EQ(m.stats().all.bytes - start.all.bytes, 3000);
    EXPECT_EQ(m.stats().today.relaySeconds, 3);
    EXPECT_EQ(m.stats().all.relaySeconds - start.all.relaySeconds, 3);
    EXPECT_EQ(m.stats().seenToday, (std::set<std::string>{voveravu::hex(keyOf(1)).substr(0, 16)}));
    // Three hundred seconds passed, but only 30 are counted, so 3 becomes 33. The bytes are
    // counted in full: 3000 and another 1000.
    poll(300, 9000); // asleep: at most 30 s
    EXPECT_EQ(m.stats().today.relaySeconds, 33);
    EXPECT_EQ(m.stats().today.bytes, 4000);
    // 1200 is less than the 9000 before, so the counter must have begun again. All of it is new
    // then, and 4000 + 1200 = 5200.
    poll(3, 1200); // the counter restarted
    EXPECT_EQ(m.stats().today.bytes, 5200);
}

TEST_F(MonitorModelTest, CarriedRidersAreThoseWhoseBytesMovedWithinFifteenSeconds) {
    settings->setBool(MonitorModel::startInMenuBarKey, true);
    MonitorModel& m = make();
    const auto mover = keyOf(1), still = keyOf(2), fresh = keyOf(3), server = keyOf(4);
    rovancore::NetSnapshot snap;
    snap.peers = {
        peer(mover, rovanwire::PeerCard::Role::rider), peer(still, rovanwire::PeerCard::Role::rider),
        peer(fresh, rovanwire::PeerCard::Role::rider, false), peer(server, rovanwire::PeerCard::Role::node)};
    std::vector<std::int64_t> peaks;
    const auto poll = [&](std::int64_t moved, std::int64_t stillCount, std::int64_t freshCount) {
        wall += 3;
        // The numbers are running totals per key. The server's total grows just as the first
        // rider's does, but it is no rider and must never count.
        snap.relay.carriedBy = {{mover, moved}, {still, stillCount}, {fresh, freshCount}, {server, moved}};
        Access::setRelaySnap(m, snap);
        monitor::ServerStats before = m.stats();
        Access::tally(m);
        // riderSeconds grows by carried x 3 s.
        peaks.push_back(static_cast<std::int64_t>(
            std::lround((m.stats().today.riderSeconds - before.today.riderSeconds) / 3)));
    };
    poll(0, 0, 0);    // baseline
    poll(100, 50, 0); // mover and still both new with bytes; fresh new at 0
    for (int i = 1; i <= 6; ++i)
        poll(100 + i, 50, 0); // still stops moving
    poll(200, 50, 7);         // fresh moves at last, not linked but a rider
    // The second rider's bytes last moved at the second poll. At 3 seconds a poll it still counts
    // five polls later, at 15 seconds, and is gone at the sixth, at 18: the one 1 in the list. The
    // late mover brings the count back to 2.
    const std::vector<std::int64_t> expected{0, 2, 2, 2, 2, 2, 2, 1, 2};
    EXPECT_EQ(std::vector<std::int64_t>(peaks.begin() + 1, peaks.end()),
              std::vector<std::int64_t>(expected.begin() + 1, expected.end()));
}

TEST(ServerStatsBounds, TheDaysRidersStopGrowingAtTheirLimit) {
    // A hostile rider churning keys through the relay all day: each poll lists new ones.
    auto stats = monitor::ServerStats::fresh(noon);
    std::vector<std::string> poll;
    std::uint32_t next = 0;
    for (int i = 0; i < 250; ++i) {
        // 250 polls with 1000 keys each make 250,000 different ones. Three bytes are enough to
        // number them without a repeat.
        poll.clear();
        for (int j = 0; j < 1000; ++j, ++next)
            poll.push_back(voveravu::hex(voveravu::Bytes{static_cast<std::uint8_t>(next >> 16),
                                                         static_cast<std::uint8_t>(next >> 8),
                                                         static_cast<std::uint8_t>(next)}));
        stats.add(3, 0, 0, poll, noon + i);
    }
    EXPECT_EQ(stats.seenToday.size(), monitor::ServerStats::seenTodayLimit);
    EXPECT_EQ(stats.seenEver.size(), monitor::ServerStats::seenEverLimit);
    // The day's set is full, so a new rider is left out of it. On the next day the set starts
    // empty and takes the same key.
    stats.add(3, 0, 0, {"fedcba9876543210"}, noon + 300);
    EXPECT_FALSE(stats.seenToday.contains("fedcba9876543210"));
    stats.add(3, 0, 0, {"fedcba9876543210"}, noon + 86'400); // a new day starts afresh
    EXPECT_EQ(stats.seenToday.size(), 1u);
}

TEST_F(MonitorModelTest, DeployingClampsTheFleetAndRidesTheWatchedNetwork) {
    MonitorModel& m = make();
    const std::int64_t most = rovancore::FleetSettings::maxBots();
    struct Case {
        std::int64_t count;
        std::optional<bool> fills;
        std::optional<std::int64_t> fillMax;
        std::int64_t deployed;
        std::optional<std::int64_t> fill;
    };
    // The count is held between 1 and the most the fleet allows, and the fill between 1 and 96.
    // Filling switched off sends no fill at all, while filling never chosen counts as on, with 48
    // when no number is stored.
    const Case cases[] = {
        {0, std::nullopt, 500, 1, 96},
        {most + 1, true, 0, most, 1},
        {5, false, 20, 5, std::nullopt},
        {5, std::nullopt, std::nullopt, 5, 48},
    };
    for (const auto& c : cases) {
        auto fleet = m.fleet();
        fleet.count = c.count;
        fleet.fillRaces = c.fills;
        fleet.fillMax = c.fillMax;
        // A stored network other than the one being watched. The launch must carry the watched
        // one, or the bots would ride where the window can't see them.
        fleet.network = "rovan-test-2";
        m.setFleet(fleet);
        m.deployBots();
        const auto& launch = launches.back();
        EXPECT_EQ(launch.settings.count, c.deployed) << c.count;
        EXPECT_EQ(launch.fillMax, c.fill) << c.count;
        EXPECT_EQ(launch.settings.network, "rovan-main-2");
        EXPECT_EQ(launch.operatorID, m.identity().shortID());
        EXPECT_EQ(launch.directory, folder() / "Bots");
        EXPECT_EQ(launch.powBits, 20);
        // On loopback the bots greet the watcher itself besides the nodes it greets.
        ASSERT_TRUE(m.watcher() && m.relay());
        EXPECT_EQ(launch.seeds,
                  (std::vector<voveravu::Endpoint>{voveravu::Endpoint::local(m.watcher()->port()),
                                                   voveravu::Endpoint::local(m.relayPort())}));
    }
    EXPECT_EQ(logTexts()[0], "Deploying 5 bots on rovan-main-2");
    // The bots' log also has its newest line first, so the fourth line is the first of the four
    // deployments, whose count of 0 was raised to 1. One bot is told in the singular.
    EXPECT_EQ(m.botLog()[3].text, "Deploying 1 bot on rovan-main-2");
    // Each deployment stopped the one before, without waiting; one engine is left.
    for (std::size_t i = 0; i + 1 < engines.size(); ++i) {
        EXPECT_EQ(engines[i]->stops(), 1);
        EXPECT_FALSE(engines[i]->lastStopWaited());
    }
    EXPECT_EQ(m.engine(), engines.back());
    EXPECT_EQ(engines.back()->starts(), 1);
    // The fake engine stays in this state until a test calls run().
    EXPECT_EQ(m.botState(),
              rovancore::BotEngine::State::preparing(std::string(rovancore::BotEngine::gettingReady)));

    engines.back()->log("hello from the bots");
    main.drain();
    EXPECT_EQ(m.botLog().front().text, "hello from the bots");
    EXPECT_TRUE(m.holdsActivity());
}

TEST_F(MonitorModelTest, TheDeployArgumentDeploysAtStart) {
    arguments = {"-deploy-bots"};
    MonitorModel& m = make();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(m.engine(), engines.front());
    EXPECT_EQ(m.botLog().front().text, "Deploying 24 bots on rovan-main-2");
}

// -bot-race-metres shortens the bots' races on the test network only; a value below a metre or
// one that doesn't read is warned and left out.
TEST_F(MonitorModelTest, BotRaceMetresReachTheFleetOnTheTestNetworkOnly) {
    struct Case {
        std::vector<std::string> args;
        std::string network;
        std::optional<double> metres;
        std::string warning; // none when empty
    };
    // A good value on the main network is dropped without a word, since the argument itself is in
    // order. A bad one is warned about, and the races are ridden whole.
    const Case cases[] = {
        {{"-bot-race-metres", "300"}, "rovan-test-2", 300, ""},
        {{"-bot-race-metres", "300"}, "rovan-main-2", std::nullopt, ""},
        {{}, "rovan-test-2", std::nullopt, ""},
        {{"-bot-race-metres", "0.5"},
         "rovan-test-2",
         std::nullopt,
         "launch argument -bot-race-metres '0.5': below 1 metre; the bots ride races whole"},
        {{"-bot-race-metres", "far"},
         "rovan-test-2",
         std::nullopt,
         "launch argument -bot-race-metres 'far': not a finite number; the bots ride races whole"},
    };
    for (const auto& c : cases) {
        arguments = c.args;
        fileLines.clear();
        MonitorModel& m = make();
        // Set after the start and before the deployment: the network at the moment of deploying
        // decides, not the one the program began with.
        m.setNetwork(c.network);
        m.deployBots();
        ASSERT_FALSE(launches.empty());
        EXPECT_EQ(launches.back().raceMetres, c.metres) << c.args.back() << " " << c.network;
        std::vector<std::string> warnings;
        for (const auto& line : fileLines)
            if (line.starts_with("launch argument")) warnings.push_back(line);
        EXPECT_EQ(warnings, c.warning.empty() ? std::vector<std::string>{} : std::vector{c.warning});
    }
}

TEST_F(MonitorModelTest, ThePollFollowsTheEngineAndLinksTheRelayOnce) {
    MonitorModel& m = make();
    m.deployBots();
    auto engine = engines.back();
    rovancore::BotStatus row;
    row.id = "ab";
    engine->setStatuses({row});
    engine->run("rovan-main-2");

    m.windowOpened();
    // While the window is open this poll leaves the bots' rows alone and takes over the state.
    // With the window closed it also fetches the rows.
    m.refreshRelay(); // window open: state only
    EXPECT_EQ(m.botState(), rovancore::BotEngine::State::running());
    EXPECT_TRUE(m.myBots().empty());
    EXPECT_FALSE(Access::relayKnowsBots(m)); // no hubs yet
    m.windowClosed();
    m.refreshRelay();
    EXPECT_EQ(m.myBots().size(), 1u);
    EXPECT_FALSE(Access::relayKnowsBots(m));
    // Only now is there an address to greet. The relay counts as knowing the bots once it has been
    // given at least one hub, not as soon as the fleet runs.
    engine->setHubs({voveravu::Endpoint::local(9)});
    m.refreshRelay();
    EXPECT_TRUE(Access::relayKnowsBots(m));

    m.stopBots();
    EXPECT_TRUE(m.myBots().empty());
    EXPECT_EQ(m.botState(), rovancore::BotEngine::State::stopped());
}

// The end of the program stops the fleet and waits for it, a preparing one too (whose work would
// otherwise outlive the program's static data). What the engine logs from then on (its "Bots
// stopped" when its queue gets to the stop) is never posted: the main queue may be gone by then.
TEST_F(MonitorModelTest, TheEndStopsTheFleetAndHearsNothingMoreFromIt) {
    for (const bool running : {false, true}) {
        model.reset();
        MonitorModel& m = make();
        m.deployBots();
        auto engine = engines.back();
        if (running) engine->run("rovan-main-2");
        main.drain();
        // Counted after the drain, so that the lines of the deployment itself are already in and
        // whatever comes later would show.
        const auto told = m.botLog().size();

        m.terminate();
        EXPECT_EQ(engine->stops(), 1) << running;
        EXPECT_TRUE(engine->lastStopWaited()) << running;
        engine->log("a line after the end");
        main.drain();
        EXPECT_EQ(m.botLog().size(), told) << m.botLog().front().text;
    }
}

// The relay and node lines read the model's own settings, snapshots and port mapping; the model's
// own nodes never count as other nodes.
TEST_F(MonitorModelTest, StatusLinesAreMembersReadFromTheModel) {
    MonitorModel& m = make();
    settle();
    ASSERT_EQ(m.portState().kind, PortMap::State::Kind::open);
    EXPECT_TRUE(m.relayReachable());
    EXPECT_EQ(m.relayStatus(), "Relay reachable from the internet");

    // The relay's peers are a rider, another server that keeps the ledger, and the model's own
    // relay. The last one has the key of a running node of this model and must drop out, which
    // leaves one other server.
    rovancore::NetSnapshot relayed;
    relayed.relay.seats = 40;
    relayed.relay.taken = 2;
    auto server = peer(keyOf(8), rovanwire::PeerCard::Role::node);
    server.card->node = "server";
    server.archives = true;
    auto own = peer(
        voveravu::Bytes(m.relay()->identity().publicKey().begin(), m.relay()->identity().publicKey().end()),
        rovanwire::PeerCard::Role::node);
    own.card->node = "server";
    relayed.peers = {peer(keyOf(1), rovanwire::PeerCard::Role::rider), server, own};
    Access::setRelaySnap(m, relayed);
    EXPECT_EQ(m.relaySeats(), "Carrying 2 of 40 riders");
    EXPECT_EQ(m.relayRiders(), 1);
    EXPECT_EQ(m.otherNodes(), (monitor::OtherNodes{1, 0, 0, 0, 1}));
    EXPECT_EQ(m.otherNodesText(), "1 other Rovan Server \u00B7 1 keeps the ledger");

    m.setOpensPort(false);
    EXPECT_EQ(m.relayStatus(),
              "Relay not reachable yet: forward UDP " + std::to_string(m.relayPort()) + " on your router");
    m.setRelayEnabled(false);
    EXPECT_EQ(m.relayStatus(), "Relay off");
    EXPECT_EQ(m.otherNodesText(), "No other servers or relays linked");
}

TEST_F(MonitorModelTest, OwnKeysAreThoseOfTheNodesThatRun) {
    settings->setBool(MonitorModel::startInMenuBarKey, true);
    MonitorModel& m = make();
    EXPECT_EQ(m.ownKeys().size(), 1u); // the relay only
    // The watcher's key joins with the window and leaves with it. A key of a node that does not
    // run is not listed, though its file stays on disk.
    m.windowOpened();
    EXPECT_EQ(m.ownKeys().size(), 2u);
    m.windowClosed();
    m.setRelayEnabled(false);
    EXPECT_TRUE(m.ownKeys().empty());
}

TEST_F(MonitorModelTest, RatingsAreKeptOnceAMinuteAndWrittenOnlyWhenChanged) {
    MonitorModel& m = make();
    const auto ratingsFolder = folder() / "Ratings";
    const auto witnessFile = ratingsFolder / "witness.json";
    const auto bookFile = ratingsFolder / "book.json";
    rovancore::NetSnapshot watched;
    // A bot riding, an observer, and a peer without a card; the relay sees another rider and the
    // same bot. Only the two riders go into the witness, each once, so the ledger is told "see 2".
    watched.peers = {peer(keyOf(1), rovanwire::PeerCard::Role::rider, true, true),
                     peer(keyOf(2), rovanwire::PeerCard::Role::observer), peer(keyOf(3), std::nullopt)};
    rovancore::NetSnapshot relayed;
    relayed.peers = {peer(keyOf(4), rovanwire::PeerCard::Role::rider),
                     peer(keyOf(1), rovanwire::PeerCard::Role::rider)};
    Access::setSnap(m, watched);
    Access::setRelaySnap(m, relayed);

    const auto passes = [&] {
        return std::count_if(ledgerLog->calls.begin(), ledgerLog->calls.end(),
                             [](const std::string& call) { return call.starts_with("see "); });
    };
    const auto before = passes(); // the model hands the ledger the saved witness as it starts
    m.keepRatings();
    EXPECT_EQ(passes(), before + 1);
    EXPECT_EQ(ledgerLog->calls.back(), "see 2");
    // The watcher's card calls key 1 a bot and the relay's says nothing on the matter. The
    // statement outlasts the silence.
    EXPECT_EQ(m.ratings().witness.seen(keyOf(1))->bot, true);
    EXPECT_EQ(m.ratings().witness.seen(keyOf(4))->bot, std::nullopt);
    files->drain();
    EXPECT_TRUE(std::filesystem::exists(witnessFile));
    EXPECT_FALSE(std::filesystem::exists(bookFile)); // no rating came in
    EXPECT_EQ(rovancore::RatingWitness::load(witnessFile).witness, m.ratings().witness);

    const double first = wall;
    // A pass needs more than 60 seconds since the last one: at exactly 60 nothing happens yet, at
    // 61 it does.
    for (double after : {1.0, 30.0, 59.0, 60.0}) {
        wall = first + after;
        m.keepRatings();
    }
    EXPECT_EQ(passes(), before + 1);
    // Removed to make a write visible. The second pass finds nothing changed, so the file must not
    // come back.
    std::filesystem::remove(witnessFile);
    wall = first + 61;
    m.keepRatings();
    EXPECT_EQ(passes(), before + 2);
    files->drain();
    EXPECT_FALSE(std::filesystem::exists(witnessFile)); // unchanged: not written again

    // Two passes whose writes wait: the book is written once, with the newest content.
    Access::markRatingsDirty(m);
    relayed.peers.push_back(peer(keyOf(5), rovanwire::PeerCard::Role::rider));
    Access::setRelaySnap(m, relayed);
    wall += 61;
    m.keepRatings();
    relayed.peers.push_back(peer(keyOf(6), rovanwire::PeerCard::Role::rider));
    Access::setRelaySnap(m, relayed);
    Access::markRatingsDirty(m);
    wall += 61;
    m.keepRatings();
    EXPECT_FALSE(m.ratingsDirty());
    files->drain();
    EXPECT_TRUE(std::filesystem::exists(bookFile));
    // Keys 1, 4, 5 and 6. The sixth rider came with the second pass, while the first pass's write
    // was still waiting, so what was written is the state at the time of the drain.
    EXPECT_EQ(rovancore::RatingWitness::load(witnessFile).witness.keys.size(), 4u);
}

// A rating taken and a rider first seen less than a minute after the last pass reach their files
// when the stop returns, with no write left waiting on the files queue.
TEST_F(MonitorModelTest, TheStopWritesTheRatingsOfTheLastMinute) {
    MonitorModel& m = make();
    const auto ratingsFolder = folder() / "Ratings";
    m.keepRatings();
    files->drain();
    ASSERT_FALSE(std::filesystem::exists(ratingsFolder / "book.json"));

    rovancore::NetSnapshot relayed;
    relayed.peers = {peer(keyOf(7), rovanwire::PeerCard::Role::rider)};
    Access::setRelaySnap(m, relayed);
    Access::markRatingsDirty(m);
    wall += 20;
    // Twenty seconds after the last pass this call does nothing, and the flag stays up. The rating
    // and the new rider are then in memory alone until the stop.
    m.keepRatings(); // too soon for a pass
    EXPECT_TRUE(m.ratingsDirty());
    m.terminate();
    EXPECT_EQ(files->pending(), 0u);
    EXPECT_FALSE(m.ratingsDirty());
    EXPECT_TRUE(std::filesystem::exists(ratingsFolder / "book.json"));
    const auto witness = rovancore::RatingWitness::load(ratingsFolder / "witness.json").witness;
    EXPECT_TRUE(witness.seen(keyOf(7)));
    EXPECT_EQ(witness, m.ratings().witness);
}

// Ratings and riders seen while the disk is full or the data folder read-only are told once per
// file and written at the next pass once the disk takes them, whether or not anything changed
// since. A stop that cannot save names every file whose newest content is lost.
TEST_F(MonitorModelTest, RatingsThatFailToSaveAreWrittenAgainAndTheStopNamesWhatIsLost) {
    namespace fs = std::filesystem;
    rovantest::SmallDisk disk(dir.path / "data", "256k");
    if (!disk.ready()) GTEST_SKIP() << disk.why();
    const fs::path book = folder() / "Ratings" / "book.json";
    const fs::path witness = folder() / "Ratings" / "witness.json";
    const auto failures = [&] {
        std::vector<std::string> lines;
        std::copy_if(fileLines.begin(), fileLines.end(), std::back_inserter(lines),
                     [](const std::string& line) { return line.starts_with("could not save "); });
        return lines;
    };
    const auto rider = [&](std::uint8_t n) {
        rovancore::NetSnapshot relayed;
        relayed.peers = {peer(keyOf(n), rovanwire::PeerCard::Role::rider)};
        Access::setRelaySnap(*model, relayed);
    };
    const auto relay = keyOf(0x99);
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only folder" : "full disk");
        const std::string reason = readOnly ? ": Read-only file system" : ": No space left on device";
        const auto spoil = [&] {
            if (readOnly)
                ASSERT_TRUE(disk.readOnly(true));
            else
                disk.fill();
        };
        const auto mend = [&] {
            if (readOnly)
                ASSERT_TRUE(disk.readOnly(false));
            else
                disk.makeRoom();
        };
        fileLines.clear();
        MonitorModel& m = make();
        Access::takeAnyRater(m);
        // A first pass on a disk that still takes writes. What fails after this is due to the
        // spoiled disk alone.
        m.keepRatings();
        files->drain();

        spoil();
        m.handle(rating(keyOf(0xA1), 1, relay));
        rider(0xA1);
        wall += 61;
        m.keepRatings();
        files->drain();
        EXPECT_EQ(failures(), (std::vector<std::string>{"could not save " + book.string() + reason,
                                                        "could not save " + witness.string() + reason}));

        mend();
        wall += 61;
        // The failed files have to count as still due. If the flag had been lowered when the write
        // was handed over, this pass would find nothing to do and the rating would be gone at the
        // next start.
        m.keepRatings(); // nothing new came: what failed is written all the same
        files->drain();
        EXPECT_EQ(failures().size(), 2u);
        ASSERT_TRUE(m.ratings().book.holds(keyOf(0xA1), ratedMap(1)));
        EXPECT_EQ(voveravu::AtomicFile::read(book, 1 << 20).bytes, m.ratings().book.encoded());
        EXPECT_TRUE(rovancore::RatingWitness::load(witness).witness.seen(keyOf(0xA1)));

        // The stop on a disk that takes nothing: each file says why, and the model names them all.
        m.handle(rating(keyOf(0xA2), 2, relay));
        rider(0xA2);
        RaceBook::Win win;
        win.id = "1|race";
        win.time = 100;
        ASSERT_TRUE(m.addWin(win));
        m.addRelayPoll(3, 999, 1, {"abc"});
        spoil();
        m.terminate();
        // The files appear in the order in which the stop tries them: statistics, race book,
        // ratings book, witness. With the two failures of the earlier pass that makes six lines.
        EXPECT_EQ(m.unsavedAtStop(), (std::vector<fs::path>{folder() / "server-stats.json",
                                                            folder() / "records.json", book, witness}));
        EXPECT_EQ(failures().size(), 6u);
        // The disk must take writes again before the model and its waiting work go. The folder is
        // removed so that the second round doesn't start with the first one's files.
        mend();
        model.reset();
        files->drain();
        fs::remove_all(folder());
    }
}

TEST_F(MonitorModelTest, TheLedgerHasTheSavedWitnessBeforeTheRelayStarts) {
    // Two riders on disk before the model exists, so "see 2" can only come from the file. The
    // places in the call log then show that it was handed over before the node was attached.
    rovancore::RatingWitness saved(MonitorModel::witnessKeys);
    saved.saw(keyOf(1), false, noon);
    saved.saw(keyOf(2), true, noon);
    std::filesystem::create_directories(folder() / "Ratings");
    ASSERT_FALSE(voveravu::AtomicFile::write(folder() / "Ratings" / "witness.json", saved.encoded()));
    make();
    const auto& calls = ledgerLog->calls;
    const auto seen = std::find(calls.begin(), calls.end(), "see 2");
    ASSERT_NE(seen, calls.end()) << ::testing::PrintToString(calls);
    EXPECT_LT(seen, std::find(calls.begin(), calls.end(), "attach")) << ::testing::PrintToString(calls);
}

TEST(MonitorRatings, FilesAreReadWithTheModelsLimits) {
    rovantest::TempDir dir;
    const auto folder = dir.path / "Ratings";
    std::filesystem::create_directories(folder);
    // Saved with much smaller limits than the model's. The limits must come from the model and not
    // from whatever wrote the file, while the one key in the witness is kept.
    ASSERT_FALSE(voveravu::AtomicFile::write(folder / "book.json", rovancore::RatingBook(10, 20).encoded()));
    rovancore::RatingWitness small(7);
    small.saw(keyOf(1), false, noon);
    ASSERT_FALSE(voveravu::AtomicFile::write(folder / "witness.json", small.encoded()));
    auto loaded = MonitorModel::loadRatings(dir.path, noon);
    EXPECT_EQ(loaded.ratings.book.maxEntries, MonitorModel::ratingEntries);
    EXPECT_EQ(loaded.ratings.witness.maxKeys, MonitorModel::witnessKeys);
    EXPECT_EQ(loaded.ratings.witness.keys.size(), 1u);
    EXPECT_TRUE(loaded.witnessRead);

    rovantest::TempDir empty;
    // With no files the start gets an empty book with the full demand for proof of work, makes the
    // folder, and says that no witness was read.
    loaded = MonitorModel::loadRatings(empty.path, noon);
    EXPECT_EQ(loaded.ratings.book.maxEntries, MonitorModel::ratingEntries);
    EXPECT_EQ(loaded.ratings.book.workBits, 20);
    EXPECT_FALSE(loaded.witnessRead);
    EXPECT_TRUE(std::filesystem::is_directory(empty.path / "Ratings"));
}
