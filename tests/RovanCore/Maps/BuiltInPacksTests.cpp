/*
 * Checks the built-in maps at each stage: parsing the index, reading a whole folder with its
 * packs, finding the folder, and loading it once for the whole process. The early stages take
 * their input as arguments and are tested directly, on literal JSON, the fixture maps, spoiled
 * copies of them or throwaway folders. Loading keeps its result in state the process shares, so
 * the paths that end the program run in child processes. The last test loads the fixture into the
 * test process itself, where it stays, so a test that needs nothing loaded, or other maps, has to
 * run in a process of its own.
 */
#include "RovanCore/Maps/BuiltInPacks.hpp"
#include "RovanCore/Maps/MapText.hpp"

#include "tests/Common/FileText.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/Common/TempDir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

using namespace rovancore;
namespace fs = std::filesystem;

namespace {

// The good set: three packs, six routes and two worlds. The counts and positions expected
// throughout these tests come from it, so adding a route there means changing them here.
const fs::path fixture = fs::path(rovantest::sourceDir()) / "tests/RovanCore/Maps/BuiltInMaps";
const fs::path broken = fs::path(rovantest::sourceDir()) / "tests/RovanCore/Maps/BrokenMaps";

// The span views the string's own bytes without copying them, so it is valid just for this call.
// The index comes back by value and can outlive the text.
BuiltInPacks::Index readIndex(const std::string& json) {
    return BuiltInPacks::readIndex(
        std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()));
}

// The text of the error reading the index throws; empty when it reads.
std::string indexError(const std::string& json) {
    try {
        readIndex(json);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

// The smallest index that reads: a format and nothing else. That is enough for the search tests,
// which ask which folder is found and never load its packs.
void makeMapsFolder(const fs::path& folder) {
    fs::create_directories(folder);
    rovantest::writeText(folder / "maps.json", R"({"format":1})");
}

// A copy of the fixture maps in a temporary folder, to spoil one thing at a time.
struct FixtureCopy {
    // Members are initialised in the order they are declared, so the temporary folder has to stand
    // above the path built from it. The copy then runs in the constructor's body, when both exist.
    rovantest::TempDir temp;
    fs::path maps = temp.path / "Maps";
    FixtureCopy() { fs::copy(fixture, maps, fs::copy_options::recursive); }
    // Replaces the first match alone: changing "{" to "[" spoils the opening brace and leaves the
    // rest as it was. The function returns void because ASSERT_NE needs that.
    void edit(const std::string& file, const std::string& from, const std::string& to) {
        std::string text = rovantest::fileText(maps / file);
        const auto at = text.find(from);
        // Without this, a fixture whose wording or spacing had changed would be left unspoiled,
        // and the case would fail with a puzzling message instead of the text that wasn't found.
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        rovantest::writeText(maps / file, text);
    }
    // Reads the whole folder, not just the index, so it also reports clashes between packs. An
    // empty result means the maps read.
    std::string readError() {
        try {
            BuiltInPacks::read(maps);
        } catch (const std::exception& error) {
            return error.what();
        }
        return "";
    }
};

} // namespace

TEST(BuiltInPacks, IndexReadsWithDefaults) {
    // The calendar passes over its unknown key "other" and has no tour, which reads as an empty
    // list. The first world leaves out auto and thumbnail to show their defaults, false and first;
    // the second sets both.
    const auto index = readIndex(R"({"format":1,"packs":["a","b_c","d-1"],"calendar":{"home":["x"],"other":1},
      "worlds":[{"id":"w","name":"World","blurb":"All of it.","symbol":"map.fill","packs":["a","b_c"]},
                {"id":"v","name":"Vale","blurb":"Green.","symbol":"leaf","packs":["a"],"auto":true,"thumbnail":"all"}]})");
    EXPECT_EQ(index.packs, (std::vector<std::string>{"a", "b_c", "d-1"}));
    EXPECT_EQ(index.calendarHome, std::vector<std::string>{"x"});
    EXPECT_TRUE(index.calendarTour.empty());
    ASSERT_EQ(index.worlds.size(), 2u);
    EXPECT_EQ(index.worlds[0],
              (BuiltInPacks::World{"w", "World", "All of it.", "map.fill", {"a", "b_c"}, false, "first"}));
    EXPECT_TRUE(index.worlds[1].automatic);
    EXPECT_EQ(index.worlds[1].thumbnail, "all");

    // A null calendar counts as an absent one, and with packs and worlds left out too the result
    // equals a default index.
    EXPECT_EQ(readIndex(R"({"format":1,"calendar":null})"), BuiltInPacks::Index{});
}

TEST(BuiltInPacks, IndexErrors) {
    // The fields of a good world without the braces around them. The string below opens the index
    // and its first world and leaves both open, so a case adds its own fields and then closes
    // them: adding ,"packs":[]}]} gives a whole document whose one mistake is the empty list.
    const std::string world = R"("id":"w","name":"World","blurb":"Fine.","symbol":"map.fill")";
    const std::string w = R"({"format":1,"packs":["a"],"worlds":[{)" + world;
    struct Case {
        std::string json;
        std::string error;
    };
    // Each error starts with the path to the value at fault, such as worlds[0].packs. Where two
    // unknown fields are given, the one first in the alphabet is expected, not the one first in
    // the text: colour before zz, beta before zeta. Texts that MapText words itself are asked of
    // it, so they can change there freely; should it find nothing wrong, the "?" matches no real
    // message and the case fails.
    const std::vector<Case> cases{
        {R"({"format":2})", "format: maps.json is format 1; this one says 2"},
        {R"({"format":1.5})", "format: expected a whole number, found 1.5"},
        {R"({"packs":[]})", "format: is missing (it's required)"},
        {R"([1])", "expected an object { … }, found a list [ … ]"},
        {R"({"format":1,"packs":["-a"]})", "packs: expected the packs' folder names (a–z, 0–9, - and _)"},
        {R"({"format":1,"packs":["_a"]})", "packs: expected the packs' folder names (a–z, 0–9, - and _)"},
        {R"({"format":1,"packs":["aB"]})", "packs: expected the packs' folder names (a–z, 0–9, - and _)"},
        {R"({"format":1,"packs":[""]})", "packs: expected the packs' folder names (a–z, 0–9, - and _)"},
        {R"({"format":1,"packs":[")" + std::string(65, 'a') + R"("]})",
         "packs: expected the packs' folder names (a–z, 0–9, - and _)"},
        {R"({"format":1,"packs":[1]})", "packs[0]: expected a string, found a number"},
        {R"({"format":1,"calendar":[]})", "calendar: expected an object { … }, found a list [ … ]"},
        {R"({"format":1,"calendar":{"tour":[2]}})", "calendar.tour[0]: expected a string, found a number"},
        {R"({"format":1,"worlds":[{)" + world + R"(}]})",
         "worlds[0].packs: one or more of the packs this index lists"},
        {w + R"(,"packs":[]}]})", "worlds[0].packs: one or more of the packs this index lists"},
        {w + R"(,"packs":["a","z"]}]})", "worlds[0].packs: one or more of the packs this index lists"},
        {w + R"(,"packs":["a"],"thumbnail":"some"}]})", "worlds[0].thumbnail: first or all"},
        {w + R"(,"packs":["a"],"thumbnail":3}]})", "worlds[0].thumbnail: expected a string, found a number"},
        {w + R"(,"packs":["a"],"auto":"yes"}]})", "worlds[0].auto: expected true or false, found a string"},
        {w + R"(,"packs":["a"],"zz":1,"colour":2}]})",
         "worlds[0].colour: isn't a field of a world (id, name, blurb, symbol, packs, auto, thumbnail)"},
        {R"({"format":1,"packs":["a"],"worlds":[{"id":"W","name":"World","blurb":"Fine.","symbol":"map.fill","packs":["a"]}]})",
         "worlds[0].id: a–z, 0–9, - and _"},
        {R"({"format":1,"packs":["a"],"worlds":[{"id":"w","name":"","blurb":"Fine.","symbol":"map.fill","packs":["a"]}]})",
         "worlds[0].name: " + MapText::problem("", MapText::Kind::title).value_or("?")},
        {R"({"format":1,"packs":["a"],"worlds":[{"id":"w","name":"World","blurb":"see https://x.example","symbol":"map.fill","packs":["a"]}]})",
         "worlds[0].blurb: " + MapText::problem("see https://x.example", MapText::Kind::blurb).value_or("?")},
        {R"({"format":1,"packs":["a"],"worlds":[{"id":"w","name":"World","blurb":"Fine.","symbol":".map","packs":["a"]}]})",
         "worlds[0].symbol: an SF Symbol's name"},
        {R"({"format":1,"packs":["a"],"worlds":[{"id":"w","name":"World","blurb":"Fine.","symbol":"Map","packs":["a"]}]})",
         "worlds[0].symbol: an SF Symbol's name"},
        {R"({"format":1,"packs":["a"],"worlds":[{"id":"w","name":"World","blurb":"Fine.","packs":["a"]}]})",
         "worlds[0].symbol: is missing (it's required)"},
        {R"({"format":1,"packs":["a"],"worlds":[{)" + world + R"(,"packs":["a"]},{)" + world +
             R"(,"packs":["a"]}]})",
         "worlds: each world's id once"},
        {R"({"format":1,"zeta":1,"beta":2})",
         "beta: isn't a field of maps.json (format, packs, calendar, worlds)"},
        {R"({"format":1,)", "line 1, column 13: " + indexError(R"({"format":1,)").substr(19)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(indexError(c.json), c.error) << c.json;
    // A parse failure is the JSON layer's own error, with its position.
    EXPECT_THROW(readIndex("{"), JSONParseError);
    // JSON that parses but breaks the index's rules throws a different type from JSON that doesn't
    // parse. The helper above catches both through std::exception, so the types are checked
    // separately here.
    EXPECT_THROW(readIndex(R"({"format":2})"), MapDecodeError);
    // Two worlds may list the same pack.
    EXPECT_EQ(
        readIndex(
            w +
            R"(,"packs":["a"]},{"id":"v","name":"Vale","blurb":"Green.","symbol":"leaf","packs":["a"]}]})")
            .worlds.size(),
        2u);
}

// The fixture maps pass every rule the built-in packs must keep.
TEST(BuiltInPacks, FixturePacksRead) {
    const auto contents = BuiltInPacks::read(fixture);
    // An assertion rather than an expectation, because the lines below index the packs directly.
    ASSERT_EQ(contents.packs.size(), 3u);
    EXPECT_EQ(contents.packs[0].name, "harbour");
    // The empty last part gives the path a trailing separator. Paths compare part by part, so the
    // same folder without the separator would not be equal.
    EXPECT_EQ(contents.packs[0].folder, fixture / "harbour" / "");
    std::set<std::string> ids;
    std::set<std::int64_t> indexes;
    for (const auto& pack : contents.packs) {
        EXPECT_EQ(pack.designs.size(), pack.file.routes.size());
        // Designs keep the order of the routes in their file, so design i is compared with route
        // i.
        for (std::size_t i = 0; i < pack.designs.size(); ++i) {
            const RouteDesign& d = pack.designs[i];
            EXPECT_EQ(d.id, pack.file.routes[i].id);
            // The pack's name is the link back from a design: packOf and worldOf find nothing once
            // it is cleared or names no pack.
            EXPECT_EQ(d.dataFile, pack.name);
            EXPECT_EQ(d.dataLo, pack.file.routes[i].unitBox(pack.file.world).origin);
            EXPECT_FALSE(d.lockedTo.empty()) << d.id; // its own scenery or its world's regions
            double metres = 0;
            for (const auto& leg : d.legs) {
                metres += leg.metres;
                // Holds for each leg on its own and in both directions, so -20 fails as 20 does.
                EXPECT_LT(std::abs(leg.grade), 20) << d.id;
            }
            EXPECT_GE(metres, 2000) << d.id;
            EXPECT_LE(metres, 300000) << d.id;
            EXPECT_TRUE(ids.insert(d.id).second);
            EXPECT_TRUE(indexes.insert(d.index).second);
            EXPECT_GE(d.index, 1);
            EXPECT_LE(d.index, 31);
        }
    }
    // Six different ids over three packs; the insertions above have already shown that none
    // repeats.
    EXPECT_EQ(ids.size(), 6u);
    EXPECT_EQ(contents.index.calendarHome.size(), 3u);
    EXPECT_EQ(contents.index.calendarTour.size(), 3u);
    for (const auto& list : {contents.index.calendarHome, contents.index.calendarTour})
        for (const auto& id : list)
            EXPECT_TRUE(ids.count(id)) << id;
    // A route with its own scenery keeps it; one without takes its world's.
    EXPECT_EQ(contents.packs[1].designs[2].lockedTo, (std::vector<Biome>{Biome::snow, Biome::alpine}));
    EXPECT_EQ(contents.packs[0].designs[0].lockedTo, std::vector<Biome>{Biome::coast});
}

TEST(BuiltInPacks, FolderErrors) {
    struct Case {
        std::string file, from, to, error;
    };
    // Each case changes one thing in a good set. A clash is blamed on the route read second: when
    // uplands-long takes index 3, uplands-short already holds it, so uplands-long is named. Taking
    // out the whole "index" entry with its comma keeps the JSON valid, and the missing number then
    // reads as 0, which is refused like a written 0.
    const std::vector<Case> cases{
        {"uplands/map.json", R"("id": "uplands-short")", R"("id": "harbour-crit")",
         "maps.json: the route harbour-crit is in two packs"},
        {"uplands/map.json", R"("index": 3,)", "",
         "maps.json: the route uplands-short has no network number of its own (index 0)"},
        {"uplands/map.json", R"("index": 3,)", R"("index": 0,)",
         "maps.json: the route uplands-short has no network number of its own (index 0)"},
        {"uplands/map.json", R"("index": 4,)", R"("index": 3,)",
         "maps.json: the route uplands-long has no network number of its own (index 3)"},
        // One byte on the network: 257 would travel as 1, another route's number.
        {"old-town/map.json", R"("index": 6,)", R"("index": 257,)",
         "maps.json: the route old-town-loop has no network number of its own (index 257)"},
        {"old-town/map.json", R"("index": 6,)", R"("index": 256,)",
         "maps.json: the route old-town-loop has no network number of its own (index 256)"},
        {"old-town/map.json", "{", "[", ""},
        {"maps.json", R"("format": 1)", R"("format": 3)", "format: maps.json is format 1; this one says 3"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so one edit can't hide or cause the error of the next.
        FixtureCopy copy;
        copy.edit(c.file, c.from, c.to);
        const std::string error = copy.readError();
        // The empty text marks the case whose JSON doesn't parse. Only the file's name and the
        // start of the message are fixed there, not the position or the parser's wording.
        if (c.error.empty())
            EXPECT_TRUE(error.starts_with("map.json: isn't valid JSON (line ")) << error;
        else
            EXPECT_EQ(error, c.error) << c.file << " " << c.to;
    }
    {
        FixtureCopy copy; // index 255 is still its own
        // Reading accepts any unshared index that fits in a byte, 1 to 255. The narrower 1 to 31
        // is held by the tests on the maps themselves, not by the reader.
        copy.edit("old-town/map.json", R"("index": 6,)", R"("index": 255,)");
        EXPECT_EQ(copy.readError(), "");
    }
    {
        FixtureCopy copy;
        // A pack whose map file is gone is an error from the file system, not a decoding error, so
        // the type is checked instead of the text.
        fs::remove(copy.maps / "uplands/map.json");
        EXPECT_THROW(BuiltInPacks::read(copy.maps), std::system_error);
    }
}

// Sets up all five places at once, then spoils or clears the winner so that the next must answer:
// the chosen folder, the environment's, Maps beside the executable, the walk up from the working
// directory, and the walk up from the first argument.
TEST(BuiltInPacks, LocateOrder) {
    rovantest::TempDir temp;
    const fs::path root = temp.path;
    const fs::path chosen = root / "chosen", env = root / "env", bin = root / "opt/rovan/bin";
    makeMapsFolder(chosen);
    makeMapsFolder(env);
    makeMapsFolder(bin / "Maps");
    // Working directory 12 folders deep below a checkout with Content/Maps: found in the 12th test.
    const fs::path checkout = root / "checkout";
    makeMapsFolder(checkout / "Content/Maps");
    fs::path deep = checkout;
    // Makes d0 to d10, eleven levels. The walk tests the working directory itself first, so the
    // checkout is the 12th folder tested; adding d11 below makes it the 13th, just out of reach.
    for (int i = 0; i < 11; ++i)
        deep /= "d" + std::to_string(i);
    fs::create_directories(deep / "d11");
    const fs::path tool = root / "tool";
    makeMapsFolder(tool / "Content/Maps");
    fs::create_directories(tool / "bin");

    // The search is passed in as a value, so neither the real environment nor the place the tests
    // run from affects which folder is found.
    BuiltInPacks::Search s;
    s.chosen = chosen;
    s.environment = env.string();
    s.executable = bin / "rovan";
    s.workingDirectory = deep;
    s.firstArgument = (tool / "bin/rovan").string();
    EXPECT_EQ(BuiltInPacks::locate(s), chosen);
    s.chosen = root / "nothing"; // not accepted: passed over silently
    EXPECT_EQ(BuiltInPacks::locate(s), env);
    s.environment = (root / "nothing").string();
    EXPECT_EQ(BuiltInPacks::locate(s), bin / "Maps");
    // With no executable path known, that place is skipped and the walk up from the working
    // directory gets its turn.
    s.executable.reset();
    EXPECT_EQ(BuiltInPacks::locate(s), checkout / "Content/Maps");
    s.workingDirectory = deep / "d11"; // 13 tests away now
    EXPECT_EQ(BuiltInPacks::locate(s), tool / "Content/Maps");
    s.workingDirectory = deep / "d11/../d11/."; // standardised first
    EXPECT_EQ(BuiltInPacks::locate(s), tool / "Content/Maps");
    // A relative first argument lies in the working directory.
    s.workingDirectory = tool / "bin";
    s.firstArgument = "./rovan";
    EXPECT_EQ(BuiltInPacks::locate(s), tool / "Content/Maps");
    // The checkout and the tool folder both lie below the root. The walk goes only upwards, so it
    // doesn't find them.
    s.workingDirectory = root;
    s.firstArgument = "rovan";
    EXPECT_FALSE(BuiltInPacks::locate(s));
    s.firstArgument.reset(); // no arguments: the walk starts at the root and stops there
    EXPECT_FALSE(BuiltInPacks::locate(s));
    s.workingDirectory = "/";
    EXPECT_FALSE(BuiltInPacks::locate(s));
}

// Loading runs once, on the main thread at start-up; the death tests run in a fresh process of
// their own, where nothing is loaded yet.
class BuiltInPacksStartUp : public testing::Test {
protected:
    // In this style the child starts the test program afresh and runs just this test, so it
    // doesn't inherit maps loaded by the parent. GoogleTest puts its flags back after each test,
    // so other tests keep their own style.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The folders these use are the tree's own: a death test's process ends without running
// destructors, so it makes no temporary folders.
TEST_F(BuiltInPacksStartUp, NoMapsFolderEndsTheProgram) {
    // Everything but the working directory is left unset, which leaves the root of the file system
    // as the one place to look.
    BuiltInPacks::Search nowhere;
    nowhere.workingDirectory = "/";
    // Passes only if both the exit code and the error output match. The pattern is anchored at
    // both ends, so the message must be all that is printed; its dots and brackets are escaped to
    // be taken literally.
    EXPECT_EXIT(
        BuiltInPacks::loadOrExit(nowhere), testing::ExitedWithCode(EXIT_FAILURE),
        "^Rovan's own maps \\(Maps/maps\\.json\\) aren't in this build: bundle Content/Maps, run inside the "
        "checkout, or set ROVAN_MAPS\n$");
}

TEST_F(BuiltInPacksStartUp, UnreadableMapsEndTheProgram) {
    BuiltInPacks::Search search;
    search.workingDirectory = "/";
    // This folder is found and its index parses; it fails later, on a route whose index, 300,
    // doesn't fit in a byte. So the message names the folder as well as the reason.
    search.chosen = broken;
    EXPECT_EXIT(BuiltInPacks::loadOrExit(search), testing::ExitedWithCode(EXIT_FAILURE),
                "^Rovan's own maps in " + broken.string() +
                    " don't read: maps\\.json: the route wide-loop has no network number of its own "
                    "\\(index 300\\)\n$");
    // Here the index itself isn't JSON. The position is fixed and the rest of the line is left to
    // the parser.
    search.chosen = broken / "unparsable";
    EXPECT_EXIT(BuiltInPacks::loadOrExit(search), testing::ExitedWithCode(EXIT_FAILURE),
                "^Rovan's own maps in " + (broken / "unparsable").string() +
                    " don't read: line 2, column 1: .+\n$");
    // Asking for the index before anything is loaded throws a logic_error instead of loading on
    // demand. Exit code 3 stands for that throw and 0 for a normal return, so the two can't be
    // confused.
    EXPECT_EXIT(
        {
            try {
                BuiltInPacks::index();
            } catch (const std::logic_error&) {
                // Ends the child at once, without destructors or exit handlers, so nothing else
                // can change the code it reports.
                std::_Exit(3);
            }
            std::_Exit(0);
        },
        testing::ExitedWithCode(3), "");
}

// The search of the running process: a folder chosen in code beats ROVAN_MAPS, and the packs then
// serve every look-up; a folder chosen after loading changes nothing.
TEST_F(BuiltInPacksStartUp, LoadsOnceFromTheChosenFolder) {
    // The whole block runs in the child, so the environment variable and the loaded maps never
    // reach the parent. Each check is folded into ok, and the exit code carries the result out.
    // The second load comes after choosing the broken folder: if it read again, it would end the
    // child with a failure code before the counts were checked.
    EXPECT_EXIT(
        {
            ::setenv("ROVAN_MAPS", broken.c_str(), 1);
            bool ok = BuiltInPacks::locate() == broken;
            BuiltInPacks::use(fixture);
            ok = ok && BuiltInPacks::locate() == fixture;
            BuiltInPacks::loadOrExit();
            BuiltInPacks::use(broken);
            BuiltInPacks::loadOrExit();
            ok = ok && BuiltInPacks::packs().size() == 3 && BuiltInPacks::designs().size() == 6 &&
                 BuiltInPacks::index().worlds.size() == 2;
            std::_Exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(BuiltInPacks, LookUpsOnceLoaded) {
    BuiltInPacks::Search search;
    search.chosen = fixture;
    search.workingDirectory = "/";
    // An empty result means the maps are loaded. It has to be asserted, since the look-ups below
    // need them.
    ASSERT_EQ(BuiltInPacks::load(search), std::nullopt);
    EXPECT_TRUE(BuiltInPacks::isLoaded());

    const auto designs = BuiltInPacks::designs();
    ASSERT_EQ(designs.size(), 6u);
    // The designs of all packs in one list, pack after pack in the order of the packs: harbour's
    // first, old-town's last, and uplands' between them, which is why position 3 belongs to
    // uplands.
    EXPECT_EQ(designs.front().id, "harbour-crit");
    EXPECT_EQ(designs.back().id, "old-town-loop");
    // The pointer leads into the loaded list itself, not to a copy. Names must match exactly,
    // including case; an unknown name gives null.
    EXPECT_EQ(BuiltInPacks::pack("uplands"), &BuiltInPacks::packs()[1]);
    EXPECT_EQ(BuiltInPacks::pack("Uplands"), nullptr);
    EXPECT_EQ(BuiltInPacks::packOf(designs[3])->name, "uplands");
    EXPECT_EQ(BuiltInPacks::worldOf(designs[3])->id, "inland");
    EXPECT_EQ(BuiltInPacks::worldOf(designs[0])->id, "coastlands");

    // A copy, so the loaded design keeps its pack. The id and index still match a built-in route,
    // which shows that the look-up goes by the data file alone.
    RouteDesign downloaded = designs[0];
    downloaded.dataFile.reset();
    EXPECT_EQ(BuiltInPacks::packOf(downloaded), nullptr);
    EXPECT_EQ(BuiltInPacks::worldOf(downloaded), nullptr);
    downloaded.dataFile = "somewhere-else";
    EXPECT_EQ(BuiltInPacks::packOf(downloaded), nullptr);
    EXPECT_EQ(BuiltInPacks::worldOf(downloaded), nullptr);

    // Nothing reloads.
    search.chosen = "/nonexistent";
    EXPECT_EQ(BuiltInPacks::load(search), std::nullopt);
    EXPECT_EQ(BuiltInPacks::packs().size(), 3u);
}
