/*
 * Tests a store of named JSON values that answers from memory at once and writes its file later
 * through a work queue, and the look-up of the folders it lives in. The store tests share a
 * fixture whose queue runs only when drained, so they can look at the disk before and after a
 * write. Content that can't be parsed is moved aside, while a path that can't be read stops the
 * open. One test starts this program again as a child in which renames fail, then checks what the
 * child left on disk.
 */
#include "RovanCore/Platform/Defaults.hpp"

#include "RovanCore/Platform/AppFolders.hpp"
#include "VoverAvu/Support/WorkQueue.hpp"
#include "tests/Common/FaultInjection.hpp"
#include "tests/Common/FileText.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/Common/TempDir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

using namespace rovancore;
namespace fs = std::filesystem;

namespace {

// Looks at this folder only, not below it, and in no fixed order. The folder must exist, or the
// iterator throws.
std::vector<fs::path> asideFiles(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(".bad-") != std::string::npos) out.push_back(entry.path());
    return out;
}

// The order of the members matters: `file` is built from `dir`, which must come first and is then
// also destroyed last. A store from open() logs into `lines` through `this`, so it must not
// outlive the fixture.
struct Store {
    rovantest::TempDir dir;
    fs::path file = dir.path / "config" / "rovan-server" / "defaults.json";
    std::shared_ptr<voveravu::ManualQueue> queue = std::make_shared<voveravu::ManualQueue>();
    std::vector<std::string> lines;
    // Each call builds a new store on the same file and queue, which is how the tests reopen one.
    std::unique_ptr<Defaults> open() {
        return std::make_unique<Defaults>(file, queue,
                                          [this](std::string_view line) { lines.emplace_back(line); });
    }
};

} // namespace

TEST(DefaultsStore, ChangesReachTheFileAsJSONThatOthersRead) {
    Store s;
    auto defaults = s.open();
    EXPECT_FALSE(fs::exists(s.file)); // an absent file is an empty store and stays absent
    EXPECT_EQ(defaults->boolean("server.relay"), std::nullopt);
    // False is a stored value and not the same as a missing one: the reopened store below must
    // answer false here, not nullopt.
    defaults->setBool("server.relay", false);
    defaults->setNumber("server.relayMbps", 2.5);
    defaults->setInteger("server.watchLimit", 5000);
    defaults->setString("monitor.network", "rovan-test");
    defaults->setValue("monitor.netCache",
                       JSONValue::makeObject({{"dhtNodes", JSONValue::makeArray({"127.0.0.1:6881"})},
                                              {"anchors", JSONValue::makeArray({})}}));
    // Set and removed before the queue has run, so the key must not reach the file at all.
    defaults->setBool("gone", true);
    defaults->remove("gone");
    EXPECT_FALSE(fs::exists(s.file)); // written by the queue
    s.queue->drain();

    const std::string python = "/usr/bin/python3";
    // A second JSON reader checks the file, so a mistake shared by the store's own writer and
    // reader would still show. Sorting the items makes the printed text independent of the key
    // order. Without Python only this part is left out.
    if (rovantest::hasProgram(python)) {
        const auto seen = rovantest::runWithInput(
            python + " -c 'import json,sys; d=json.load(sys.stdin); print(sorted(d.items()))'",
            rovantest::fileText(s.file));
        ASSERT_TRUE(seen);
        EXPECT_EQ(*seen, "[('monitor.netCache', {'anchors': [], 'dhtNodes': ['127.0.0.1:6881']}), "
                         "('monitor.network', 'rovan-test'), ('server.relay', False), "
                         "('server.relayMbps', 2.5), ('server.watchLimit', 5000)]\n");
    }
    EXPECT_EQ(fs::status(s.file.parent_path()).permissions(), fs::perms::owner_all); // a new folder: 0700

    // The new store can know the values only from the file, so the checks below cover the whole
    // way out and back.
    defaults.reset();
    auto again = s.open();
    EXPECT_EQ(again->boolean("server.relay"), false);
    EXPECT_EQ(again->number("server.relayMbps"), 2.5);
    EXPECT_EQ(again->integer("server.watchLimit"), 5000);
    EXPECT_EQ(again->string("monitor.network"), "rovan-test");
    EXPECT_EQ(again->value("monitor.netCache")->find("dhtNodes")->elements()[0].asString(), "127.0.0.1:6881");
    EXPECT_EQ(again->value("gone"), std::nullopt);
    EXPECT_TRUE(s.lines.empty());
}

TEST(DefaultsStore, AValueOfAnotherKindCountsAsMissing) {
    Store s;
    fs::create_directories(s.file.parent_path());
    // The file is written by hand, as the setters couldn't produce every spelling, such as a whole
    // number written as 2000.0.
    rovantest::writeText(s.file,
                         R"({"flag": true, "text": "on", "whole": 2000, "wholeFloat": 2000.0, "half": 1.5,
                    "huge": 1e300, "past64": 18446744073709551615, "list": [1]})");
    auto d = s.open();
    // An empty field means that getter must find nothing. What counts is the value and not its
    // spelling: 2000.0 is whole and so an integer too, while 1.5 isn't. 18446744073709551615 is
    // 2^64 − 1, over the signed 64-bit limit, so it can be read as a double only.
    struct Case {
        const char* key;
        std::optional<bool> boolean;
        std::optional<double> number;
        std::optional<std::int64_t> integer;
        std::optional<std::string> string;
    } cases[] = {
        {"flag", true, {}, {}, {}},    // a Boolean is no number
        {"text", {}, {}, {}, "on"},    // a text "on" is no Boolean
        {"whole", {}, 2000, 2000, {}}, // an integer is a number too
        {"wholeFloat", {}, 2000, 2000, {}},
        {"half", {}, 1.5, {}, {}},   // no integer: not whole
        {"huge", {}, 1e300, {}, {}}, // no integer: out of range
        {"past64", {}, 18446744073709551615.0, {}, {}},
        {"list", {}, {}, {}, {}},
        {"absent", {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(d->boolean(c.key), c.boolean);
        EXPECT_EQ(d->number(c.key), c.number);
        EXPECT_EQ(d->integer(c.key), c.integer);
        EXPECT_EQ(d->string(c.key), c.string);
    }
}

TEST(DefaultsStore, ABadFileIsMovedAsideNeverOverwritten) {
    struct Case {
        const char* name;
        std::string text; // empty: a folder stands where the file should be
        // A piece of the log line that tells which check turned the file down. The oversized text
        // is no JSON either, yet its line must say "unreadable": the size is looked at before the
        // content.
        const char* why;
    } cases[] = {
        {"not JSON", "{\"server.relay\": tru", "not a settings file"},
        {"not an object", "[true]", "expected an object"},
        {"over the limit", std::string(Defaults::maxFileBytes + 1, ' '), "unreadable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A store and folder per row, so exactly one moved file and one log line can be expected.
        Store s;
        fs::create_directories(s.file.parent_path());
        rovantest::writeText(s.file, c.text);
        auto d = s.open();
        // With the bad file out of the way its path is free, so the store may go on writing.
        EXPECT_TRUE(d->persistent());
        const auto aside = asideFiles(s.file.parent_path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(rovantest::fileText(aside[0]), c.text);
        ASSERT_EQ(s.lines.size(), 1u);
        // The line must name the new place, or the user couldn't find the old settings again.
        EXPECT_NE(s.lines[0].find(aside[0].string()), std::string::npos) << s.lines[0];
        EXPECT_NE(s.lines[0].find(c.why), std::string::npos) << s.lines[0];
        EXPECT_EQ(d->boolean("server.relay"), std::nullopt);

        d->setBool("server.relay", true);
        s.queue->drain();
        // The exact text: two spaces of indent, a final newline and nothing carried over from the
        // bad file.
        EXPECT_EQ(rovantest::fileText(s.file), "{\n  \"server.relay\": true\n}\n");
    }
}

// A file that exists but cannot be read (a folder in its place, which stops root too) is no empty
// store: the open stops, and the file stays where it is.
TEST(DefaultsStore, AnUnreadableFileStopsTheOpenAndStaysInPlace) {
    Store s;
    fs::create_directories(s.file);
    try {
        (void)s.open();
        ADD_FAILURE() << "opened";
    } catch (const voveravu::UnreadableFile& error) {
        EXPECT_EQ(error.path(), s.file);
        EXPECT_EQ(error.error(), std::errc::is_a_directory);
    }
    EXPECT_TRUE(fs::is_directory(s.file));
    EXPECT_TRUE(asideFiles(s.file.parent_path()).empty());
    EXPECT_TRUE(s.lines.empty());
}

TEST(DefaultsStore, AChangeTheFileCannotHoldLeavesTheStoreAsItWas) {
    Store s;
    auto d = s.open();
    d->setNumber("server.relayMbps", 1);
    // JSON has no form for NaN or infinity. The setter has to throw before it touches the stored
    // value, so the 1 set above is still there afterwards.
    EXPECT_THROW(d->setNumber("server.relayMbps", std::nan("")), JSONWriteError);
    EXPECT_THROW(d->setNumber("server.relayMbps", std::numeric_limits<double>::infinity()), JSONWriteError);
    JSONValue deep = JSONValue::makeArray({});
    // The first list counts as one and the loop adds maxDepth − 1 around it. With a limit of 4
    // that makes 4 lists, and the store's outer object is the fifth level.
    for (int i = 1; i < Defaults::maxDepth; ++i) // maxDepth lists inside the outer object: one too many
        deep = JSONValue::makeArray({deep});
    EXPECT_THROW(d->setValue("deep", deep), std::invalid_argument);
    // The text alone fills the limit, so its key, quotes and braces push the file over it.
    EXPECT_THROW(d->setString("big", std::string(Defaults::maxFileBytes, 'x')), std::length_error);
    EXPECT_EQ(d->number("server.relayMbps"), 1);
    EXPECT_EQ(d->value("deep"), std::nullopt);
    EXPECT_EQ(d->value("big"), std::nullopt);

    // One level less is stored, and reads back after a reopen.
    d->setValue("deep", deep.elements()[0]);
    // The queue isn't drained here, so the value can be read back only if destroying the store
    // writes what is still pending.
    d.reset();
    EXPECT_EQ(s.open()->value("deep"), deep.elements()[0]);
    EXPECT_TRUE(s.lines.empty());
}

// The child half of the test below: the store opens on a bad file that cannot be moved aside.
TEST(DefaultsStoreUnderFault, ChildOpensWhileRenameFails) {
    // Set by the parent test alone. In an ordinary run it's missing and the test skips itself.
    const char* path = std::getenv("ROVAN_FAULT_FILE");
    if (!path) GTEST_SKIP() << "runs only as the child of ABadFileThatCannotMoveIsLeftAlone";
    auto queue = std::make_shared<voveravu::ManualQueue>();
    Defaults d(path, queue, [](std::string_view) {});
    // The bad file still holds the path, so the store must give up on writing to it.
    EXPECT_FALSE(d.persistent());
    d.setBool("server.relay", false); // kept in memory for this run
    EXPECT_EQ(d.boolean("server.relay"), false);
    // Both ways to a write are tried, flush and queue. The parent then checks that neither changed
    // the file.
    d.flush();
    queue->drain();
}

TEST(DefaultsStoreUnderFault, ABadFileThatCannotMoveIsLeftAlone) {
    Store s;
    fs::create_directories(s.file.parent_path());
    rovantest::writeText(s.file, "{broken");
    // The name must match the test above exactly, as it selects what the child runs. Three system
    // calls are made to fail because a rename may go through any of them.
    const auto child = rovantest::runTestUnderFault("DefaultsStoreUnderFault.ChildOpensWhileRenameFails",
                                                    "rename,renameat,renameat2", "EIO",
                                                    {"ROVAN_FAULT_FILE=" + s.file.string()});
    if (!child) GTEST_SKIP() << "strace is not installed (or the child did not end)";
    EXPECT_EQ(child->status, 0) << child->output;
    // The exit status isn't enough: a child that skipped its test or matched none would also end
    // with 0.
    EXPECT_NE(child->output.find("[  PASSED  ] 1 test"), std::string::npos) << child->output;
    EXPECT_EQ(rovantest::fileText(s.file), "{broken");
    // One entry in the folder: no moved copy and no half-written file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(s.file.parent_path()), fs::directory_iterator{}), 1);
}

TEST(AppFolders, FollowTheXDGVariablesAndTheOverride) {
    // The environment belongs to the whole process, so the old values are put back for later
    // tests. They are copied, since setenv may invalidate what getenv returned, and an empty
    // optional keeps "not set" apart from "set to nothing".
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    std::vector<Saved> saved;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
        const char* value = std::getenv(name);
        saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
    }
    // A null value removes the variable; the 1 makes setenv replace one that is already there.
    auto set = [](const char* name, const char* value) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    };
    // Null leaves the variable unset. The XDG rules ask for absolute paths, so a relative one is
    // passed over and the folder under HOME is used, as for an empty one.
    struct Case {
        const char* config;
        const char* data;
        const char* wantConfig;
        const char* wantData;
    } cases[] = {
        {"/cfg", "/dat", "/cfg/rovan-server", "/dat/rovan-server"},
        {nullptr, nullptr, "/home/r/.config/rovan-server", "/home/r/.local/share/rovan-server"},
        {"", "", "/home/r/.config/rovan-server", "/home/r/.local/share/rovan-server"}, // empty: unset
        {"relative", "rel/x", "/home/r/.config/rovan-server", "/home/r/.local/share/rovan-server"},
    };
    set("HOME", "/home/r");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wantConfig);
        set("XDG_CONFIG_HOME", c.config);
        set("XDG_DATA_HOME", c.data);
        const auto folders = AppFolders::fromEnvironment();
        EXPECT_EQ(folders.config, c.wantConfig);
        EXPECT_EQ(folders.data, c.wantData);
    }
    // A given folder is taken as it is, with no program name added.
    EXPECT_EQ(AppFolders::fromEnvironment(fs::path("/tmp/run-1")).data, "/tmp/run-1");
    // Leans on the last row above, whose relative variables are still set: the path therefore
    // comes from HOME.
    EXPECT_EQ(Defaults::standardFile(AppFolders::fromEnvironment()),
              "/home/r/.config/rovan-server/defaults.json");
    // The checks above are EXPECTs, which don't end the test, so a mismatch still gets here and
    // the variables are restored.
    for (const auto& s : saved)
        set(s.name, s.value ? s.value->c_str() : nullptr);
}
