/*
 * Checks how a folder of workout files becomes the built-in catalogue. The path under test runs
 * from finding the folder, through listing its JSON files in name order and reading them into
 * entries and problems, to a catalogue of an ordered library, one ramp test and the problems met.
 * Most tests build their own temporary folder, while the BuiltInWorkouts tests read the shipped
 * content from the source tree. The catalogue of the running program is fixed at first use, so the
 * tests that touch it run in processes of their own.
 */
#include "RovanCore/Workouts/WorkoutCatalog.hpp"

#include "RovanCore/Support/ResourceFolder.hpp"
#include "tests/Common/FileText.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/Common/Spawned.hpp"
#include "tests/Common/TempDir.hpp"
#include "tests/RovanCore/Language/LocalizerTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>

using namespace rovancore;
namespace fs = std::filesystem;

namespace {

using Origin = Workout::Origin;

// A workout file of one work step of `seconds`, with an "order" and as the ramp test when asked.
std::string workoutFile(const std::string& id, double seconds, std::optional<std::int64_t> order = {},
                        bool ramp = false) {
    // The id goes in as it is, so it must not need JSON escaping. The optional members each end in
    // a comma because "steps" follows in any case.
    std::string text = R"({"format": "rovan-workout", "version": 1, "id": ")" + id + R"(", "name": "W", )";
    if (ramp) text += R"("test": "ramp", )";
    if (order) text += R"("order": )" + std::to_string(*order) + ", ";
    return text + R"("steps": [{"type": "work", "duration": )" + std::to_string(seconds) +
           R"(, "power": 90}]})";
}

std::vector<std::string> names(const std::vector<fs::path>& files) {
    std::vector<std::string> out;
    for (const fs::path& file : files)
        out.push_back(file.filename().string());
    return out;
}

std::vector<std::string> ids(const std::vector<Workout>& workouts) {
    std::vector<std::string> out;
    for (const Workout& workout : workouts)
        out.push_back(workout.id());
    return out;
}

// The entries keep the order in which the files were read, which the tests compare against.
std::vector<std::string> entryIDs(const WorkoutCatalog::Folder& folder) {
    std::vector<std::string> out;
    for (const auto& item : folder.entries)
        out.push_back(item.entry.workout.id());
    return out;
}

// The source tree's folder, so these tests see the workouts as they stand in the checkout.
fs::path contentFolder() {
    return fs::path(rovantest::sourceDir()) / "Content" / "Workouts";
}

} // namespace

TEST(WorkoutCatalog, ListsTheFoldersOwnJSONItemsInNameOrder) {
    rovantest::TempDir temp;
    for (const char* name : {"b.JSON", "a.json", "c.txt", "json", "9-sprints.json", "10-hills.json",
                             ".hidden.json", "\xC3\xA9.json", "e\xCC\x81x.json", "f.json.bak"})
        rovantest::writeText(temp.path / name, "{}");
    // The listing doesn't go down into folders: deep.json must not turn up.
    fs::create_directories(temp.path / "inner");
    rovantest::writeText(temp.path / "inner" / "deep.json", "{}");
    // A folder with a matching name is still listed; it is the reader that refuses it, as f.json
    // shows in the next test.
    fs::create_directories(temp.path / "folder.json");

    // Byte order of the NFC names: "." < digits < letters, and "é" precomposed (C3 A9) sorts with
    // "e" + U+0301, which composes to the same letter.
    EXPECT_EQ(names(ResourceFolder::jsonFiles(temp.path)),
              (std::vector<std::string>{".hidden.json", "10-hills.json", "9-sprints.json", "a.json", "b.JSON",
                                        "folder.json", "\xC3\xA9.json", "e\xCC\x81x.json"}));
    // A missing folder, or a file in its place, gives an empty list and not an error.
    EXPECT_TRUE(ResourceFolder::jsonFiles(temp.path / "missing").empty());
    EXPECT_TRUE(ResourceFolder::jsonFiles(temp.path / "a.json").empty());
}

// One bad file must not stop the rest: a refused file adds a line to the problems, and reading
// goes on to z.json. A name without the extension, such as c.txt, gives neither an entry nor a
// problem.
TEST(WorkoutCatalog, ReadsEveryFileAndReportsTheRefused) {
    rovantest::TempDir temp;
    rovantest::writeText(temp.path / "a.json", workoutFile("a", 600));
    rovantest::writeText(temp.path / "b.JSON", workoutFile("b", 600, 3));
    rovantest::writeText(temp.path / "c.txt", "not read");
    // The colon after "version" is missing on the second line, which is the line the message has
    // to name.
    rovantest::writeText(temp.path / "d.json", "{\"format\": \"rovan-workout\",\n\"version\" 1}");
    rovantest::writeText(temp.path / "e.json", workoutFile("e", 600, {}, true));
    fs::create_directories(temp.path / "f.json");
    // Opening a pipe that has no writer normally blocks, so a reader that simply opened slow.json
    // would hang here.
    ASSERT_EQ(::mkfifo((temp.path / "slow.json").c_str(), 0600), 0);
    // The reader's own limit meets a file one byte over it, and any larger one.
    rovantest::writeText(temp.path / "t1.json", std::string(WorkoutFile::mostBytes + 1, ' '));
    // Twice the limit has to give the same message as one byte over it.
    rovantest::writeText(temp.path / "t2.json", std::string(2 * WorkoutFile::mostBytes, ' '));
    // The text is about 130 bytes, so with the spaces the file stays some 70 bytes under the limit
    // and must be read. Its id is "t" although the file is t0.json: ids come from the contents.
    rovantest::writeText(temp.path / "t0.json",
                         workoutFile("t", 60) + std::string(WorkoutFile::mostBytes - 200, ' '));
    rovantest::writeText(temp.path / "z.json", workoutFile("z", 600));

    const WorkoutCatalog::Folder folder = WorkoutCatalog::read(temp.path, Origin::imported);
    EXPECT_EQ(entryIDs(folder), (std::vector<std::string>{"a", "b", "e", "t", "z"}));
    EXPECT_EQ(folder.problems,
              (std::vector<std::string>{
                  "d.json: Not valid JSON (line 2): check for a missing comma, quote or bracket.",
                  "f.json: Couldn't be read.", "slow.json: Couldn't be read.",
                  "t1.json: Too big for a workout file: the limit is 1 MiB.",
                  "t2.json: Too big for a workout file: the limit is 1 MiB."}));
    ASSERT_EQ(folder.entries.size(), 5u);
    // An entry keeps the path it was read from next to the workout.
    EXPECT_EQ(folder.entries[0].file, temp.path / "a.json");
    EXPECT_EQ(folder.entries[0].entry.workout.origin(), Origin::imported);
    // A file without an order has none, which is not the same as 0: the library puts such workouts
    // last among those of equal length.
    EXPECT_EQ(folder.entries[0].entry.order, std::nullopt);
    EXPECT_EQ(folder.entries[1].entry.order, 3);
    EXPECT_EQ(folder.entries[2].entry.workout.origin(), Origin::test); // a ramp test stays a test

    // A file that can't be opened reads as any unreadable one; root opens it anyway.
    if (::geteuid() != 0) {
        // x.json sorts after the other refused files, and z.json reads well, so its problem is the
        // last one. The five entries from before must still be there.
        rovantest::writeText(temp.path / "x.json", workoutFile("x", 600));
        ::chmod((temp.path / "x.json").c_str(), 0);
        const auto again = WorkoutCatalog::read(temp.path, Origin::imported);
        EXPECT_EQ(again.problems.back(), "x.json: Couldn't be read.");
        EXPECT_EQ(entryIDs(again).size(), 5u);
    }

    // A folder that can't be listed gives neither entries nor a problem.
    EXPECT_EQ(WorkoutCatalog::read(temp.path / "missing", Origin::library), WorkoutCatalog::Folder{});
    EXPECT_EQ(WorkoutCatalog::read(temp.path / "a.json", Origin::library), WorkoutCatalog::Folder{});
}

// A longer file is cut at the cap without an error, so a result as long as the cap doesn't tell
// whether the file went on. An empty file gives no bytes, while one that can't be read gives
// nullopt; callers have to keep the two apart.
TEST(WorkoutCatalog, CappedReadStopsAtTheCap) {
    rovantest::TempDir temp;
    rovantest::writeText(temp.path / "f", "abcdef");
    EXPECT_EQ(ResourceFolder::readCapped(temp.path / "f", 4), voveravu::Bytes({'a', 'b', 'c', 'd'}));
    EXPECT_EQ(ResourceFolder::readCapped(temp.path / "f", 100),
              voveravu::Bytes({'a', 'b', 'c', 'd', 'e', 'f'}));
    rovantest::writeText(temp.path / "empty", "");
    EXPECT_EQ(ResourceFolder::readCapped(temp.path / "empty", 100), voveravu::Bytes{});
    EXPECT_EQ(ResourceFolder::readCapped(temp.path / "missing", 100), std::nullopt);
    EXPECT_EQ(ResourceFolder::readCapped(temp.path, 100), std::nullopt);
    // A device is refused outright, although the cap would have bounded the read.
    EXPECT_EQ(ResourceFolder::readCapped("/dev/zero", 100), std::nullopt);
}

// The files are taken in name order, and the first to use an id keeps it. The first ramp test
// becomes the catalogue's own; a second one is dropped without a problem, yet its id stays taken.
TEST(WorkoutCatalog, BuiltInCatalogueWalk) {
    rovantest::TempDir temp;
    rovantest::writeText(temp.path / "a.json", workoutFile("hills", 600));
    rovantest::writeText(temp.path / "b.json", workoutFile("hills", 1200));
    rovantest::writeText(temp.path / "bad.json", "[]");
    rovantest::writeText(temp.path / "ramp-a.json", workoutFile("ramp-a", 600, {}, true));
    rovantest::writeText(temp.path / "ramp-b.json", workoutFile("ramp-b", 600, {}, true));
    // A later file may not take the id of a ramp test that was dropped.
    rovantest::writeText(temp.path / "z.json", workoutFile("ramp-b", 600));

    const WorkoutCatalog::Bundled bundled = WorkoutCatalog::bundle(temp.path);
    EXPECT_EQ(ids(bundled.library), (std::vector<std::string>{"hills"}));
    // 600 s shows that "hills" came from a.json and not from b.json, which has 1200 s.
    EXPECT_EQ(bundled.library[0].duration(), 600);
    EXPECT_EQ(bundled.library[0].origin(), Origin::library);
    // Asserted, since the next lines look inside the optional.
    ASSERT_TRUE(bundled.rampTest);
    EXPECT_EQ(bundled.rampTest->id(), "ramp-a");
    EXPECT_EQ(bundled.rampTest->origin(), Origin::test);
    // The folder's problems first, then the taken ids, each in file order.
    EXPECT_EQ(bundled.problems,
              (std::vector<std::string>{"bad.json: Should be one JSON object, { … }, holding a workout.",
                                        "b.json: the id \"hills\" is already taken by another workout.",
                                        "z.json: the id \"ramp-b\" is already taken by another workout."}));

    // No folder at all is a problem to report, unlike a path that can't be listed, which gives an
    // empty catalogue without a word.
    const WorkoutCatalog::Bundled none = WorkoutCatalog::bundle(std::nullopt);
    EXPECT_TRUE(none.library.empty());
    EXPECT_EQ(none.rampTest, std::nullopt);
    EXPECT_EQ(none.problems, (std::vector<std::string>{"There's no Workouts folder in the app."}));
    // A folder that can't be listed is a folder without workouts, not a missing one.
    EXPECT_EQ(WorkoutCatalog::bundle(temp.path / "missing"), WorkoutCatalog::Bundled{});
}

// The sort uses the rounded minutes, not the seconds. 2670 s and 2700 s both count as 45 minutes,
// so orders 1 and 0 decide and the longer one goes first. An order may be negative or very large
// and still comes before none.
TEST(WorkoutCatalog, LibraryOrder) {
    const struct {
        std::vector<std::tuple<std::string, double, std::optional<std::int64_t>>> files; // id, s, order
        std::vector<std::string> order;
    } cases[] = {
        // Minutes first, then the order (none last), then the id.
        {{{"long-plain", 2700, {}}, {"long-second", 2700, 2}, {"short", 1800, {}}},
         {"short", "long-second", "long-plain"}},
        // 2669 s is 44 minutes, 2671 s 45: the shorter goes first whatever its order.
        {{{"a", 2671, 1}, {"b", 2669, 9}}, {"b", "a"}},
        // 2670 s is 44.5 minutes, rounded up.
        {{{"a", 2670, 1}, {"b", 2700, 0}}, {"b", "a"}},
        {{{"b", 600, 1}, {"a-1", 600, 1}, {"c", 600, {}}, {"a", 600, {}}}, {"a-1", "b", "a", "c"}},
        {{{"x", 600, -5}, {"y", 600, 1'000'000'000}, {"z", 600, {}}}, {"x", "y", "z"}},
    };
    for (const auto& c : cases) {
        rovantest::TempDir temp;
        // The files are named f0, f1 and so on in the listed order, so the expected order has to
        // come from the sort and not from the file names.
        int n = 0;
        for (const auto& [id, seconds, order] : c.files)
            rovantest::writeText(temp.path / ("f" + std::to_string(n++) + ".json"),
                                 workoutFile(id, seconds, order));
        const auto bundled = WorkoutCatalog::bundle(temp.path);
        EXPECT_EQ(bundled.problems, std::vector<std::string>{});
        EXPECT_EQ(ids(bundled.library), c.order) << c.order.front();
    }
}

// The places are tried in turn: the folder named by the environment, one beside the executable,
// then Content/Workouts in the folders above the working directory and above the first argument.
// The test takes away one place after another, and the next must answer.
TEST(WorkoutCatalog, SearchForTheWorkoutsFolder) {
    rovantest::TempDir temp;
    const fs::path env = temp.path / "env";
    const fs::path bin = temp.path / "bin";
    const fs::path checkout = temp.path / "checkout";
    fs::create_directories(env);
    fs::create_directories(bin / "Workouts");
    fs::create_directories(checkout / "Content" / "Workouts");
    fs::create_directories(checkout / "build" / "tests");

    ResourceFolder::Search s;
    // This path is the folder itself; no "Workouts" is added to it.
    s.environment = env.string();
    s.executable = bin / "rovan";
    // Two levels below the checkout, so the search has to walk up to find Content.
    s.workingDirectory = checkout / "build" / "tests";
    const auto locate = [&] {
        return ResourceFolder::locate(s, WorkoutCatalog::resourceName, ResourceFolder::isFolder);
    };
    EXPECT_EQ(locate(), env);
    // A path that isn't a folder is passed over and doesn't end the search.
    s.environment = (temp.path / "nothing").string();
    EXPECT_EQ(locate(), bin / "Workouts");
    s.executable.reset();
    EXPECT_EQ(locate(), checkout / "Content" / "Workouts");
    // The checkout now lies below the working directory, and the walk goes up, so the answer has
    // to come from the first argument.
    s.workingDirectory = temp.path;
    // No program exists at this path; its place in the tree is enough.
    s.firstArgument = (checkout / "build" / "rovan").string();
    EXPECT_EQ(locate(), checkout / "Content" / "Workouts");
    s.firstArgument.reset();
    EXPECT_EQ(locate(), std::nullopt);
}

// The built-in workouts as they ship.

TEST(BuiltInWorkouts, ReadWithoutProblems) {
    const auto bundled = WorkoutCatalog::bundle(contentFolder());
    EXPECT_EQ(bundled.problems, std::vector<std::string>{});
    // A lower bound, so that workouts can be added without changing the test.
    EXPECT_GE(bundled.library.size(), 33u);

    const auto ss30 = std::find_if(bundled.library.begin(), bundled.library.end(),
                                   [](const Workout& w) { return w.id() == "ss-30"; });
    ASSERT_NE(ss30, bundled.library.end());
    EXPECT_EQ(ss30->focus(), Workout::Focus::sweetSpot);
    EXPECT_EQ(ss30->minutes(), 30);

    ASSERT_TRUE(bundled.rampTest);
    const Workout& ramp = *bundled.rampTest;
    EXPECT_EQ(ramp.id(), "ramp-test");
    EXPECT_EQ(ramp.origin(), Origin::test);
    EXPECT_EQ(ramp.focus(), Workout::Focus::test);
    EXPECT_EQ(ramp.steps().front().role, WorkoutStep::Role::warmup);
    EXPECT_EQ(ramp.steps().back().role, WorkoutStep::Role::cooldown);
    std::vector<const WorkoutStep*> ramps;
    for (const WorkoutStep& step : ramp.steps())
        if (step.role == WorkoutStep::Role::ramp) ramps.push_back(&step);
    // Twenty steps of 0.06 from 0.5 end at 0.5 + 19 × 0.06 = 1.64, the level checked below.
    ASSERT_EQ(ramps.size(), 20u);
    EXPECT_DOUBLE_EQ(ramps.front()->from, 0.5);
    EXPECT_DOUBLE_EQ(ramps.back()->from, 1.64);
    for (std::size_t i = 0; i < ramps.size(); ++i) {
        EXPECT_EQ(ramps[i]->seconds, 60);
        // A step keeps one level for its whole minute; the climb lies between the steps.
        EXPECT_EQ(ramps[i]->from, ramps[i]->to);
        if (i > 0) {
            // Levels such as 0.56 have no exact binary form, so the difference is only near 0.06.
            EXPECT_NEAR(ramps[i]->from - ramps[i - 1]->from, 0.06, 1e-12);
        }
    }
}

// Writing an entry and reading it back must give an equal one, its order included, so a member the
// writer forgets shows up as soon as a shipped file uses it.
TEST(BuiltInWorkouts, EveryFileComesBackThroughTheWriter) {
    const auto folder = WorkoutCatalog::read(contentFolder(), Origin::library);
    EXPECT_TRUE(folder.problems.empty());
    // With no entries the loop below would pass without checking anything.
    ASSERT_FALSE(folder.entries.empty());
    for (const auto& item : folder.entries) {
        const WorkoutFile::Entry& entry = item.entry;
        // The file is named after its id.
        EXPECT_EQ(item.file.filename(), entry.workout.id() + ".json");
        // Decoded with the origin the folder was read with, since the origin is part of a workout
        // and a different one could make the entries unequal.
        const WorkoutFile::Entry back =
            WorkoutFile::decode(WorkoutFile::encode(entry.workout, entry.order), Origin::library);
        EXPECT_EQ(back, entry) << entry.workout.id();
    }
}

// Each training focus has a workout near both ends of its plan kind's range (within 10 % of the
// end, at least 5 minutes, inside the range) and one between.
TEST(BuiltInWorkouts, CoverEveryFocusRange) {
    // The shortest and longest minutes for each focus. The lookup below uses at(), which throws
    // for a focus that isn't here, so a new training focus needs a row.
    const std::map<Workout::Focus::Case, std::pair<std::int64_t, std::int64_t>> ranges = {
        {Workout::Focus::recovery, {20, 60}},   {Workout::Focus::endurance, {45, 300}},
        {Workout::Focus::tempo, {30, 120}},     {Workout::Focus::sweetSpot, {30, 120}},
        {Workout::Focus::threshold, {30, 100}}, {Workout::Focus::vo2, {30, 90}},
        {Workout::Focus::anaerobic, {30, 90}},  {Workout::Focus::sprint, {20, 75}},
        {Workout::Focus::cadence, {30, 75}},    {Workout::Focus::climbing, {30, 150}},
        {Workout::Focus::mixed, {30, 120}},
    };
    const auto bundled = WorkoutCatalog::bundle(contentFolder());
    for (const Workout::Focus focus : Workout::Focus::training()) {
        const auto [low, high] = ranges.at(focus);
        // For 30 to 90 minutes the low band is max(3, 5) = 5 and the high one max(9, 5) = 9: near
        // the low end is 30 to 35, near the high end 81 to 90, and between is 36 to 80.
        const double lowBand = std::max(0.1 * low, 5.0);
        const double highBand = std::max(0.1 * high, 5.0);
        bool nearLow = false, nearHigh = false, between = false;
        for (const Workout& workout : bundled.library) {
            if (workout.focus() != focus) continue;
            const std::int64_t minutes = workout.minutes();
            // This holds for each workout of the focus, while the three flags need just one
            // workout each.
            EXPECT_TRUE(minutes >= low && minutes <= high) << workout.id();
            const bool atLow = minutes >= low && minutes <= low + lowBand;
            const bool atHigh = minutes <= high && minutes >= high - highBand;
            nearLow = nearLow || atLow;
            nearHigh = nearHigh || atHigh;
            between = between || (!atLow && !atHigh && minutes > low && minutes < high);
        }
        EXPECT_TRUE(nearLow && nearHigh && between) << focus.rawValue();
    }
}

// The built-in catalogue and the library are made once, from the process's resource folder;
// a fresh process, since the first use anywhere else in this program would fix them.
TEST(BuiltInWorkouts, MadeOnceUnderConcurrentFirstUse) {
    rovantest::inFreshProcess([] {
        ::setenv(WorkoutCatalog::environmentVariable.data(), contentFolder().c_str(), 1);
        // The variable has to be set before this call, because the first use fixes the folder for
        // the life of the process.
        EXPECT_EQ(WorkoutCatalog::bundledFolder(), contentFolder());
        // Each thread writes to its own slot and the slots are read after the joins, so no lock is
        // needed.
        std::vector<const WorkoutCatalog::Bundled*> catalogues(8);
        std::vector<const std::vector<Workout>*> libraries(8);
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < catalogues.size(); ++i)
            threads.emplace_back([&, i] {
                // The library is asked for first, so that its own first use also has to bring the
                // catalogue into being.
                libraries[i] = &Workout::library();
                catalogues[i] = &WorkoutCatalog::bundled();
            });
        for (std::thread& thread : threads)
            thread.join();
        for (std::size_t i = 0; i < catalogues.size(); ++i) {
            // Equal addresses, not just equal contents: the threads must all get the same object.
            EXPECT_EQ(catalogues[i], catalogues[0]);
            // The library is the catalogue's own vector and not a copy of it.
            EXPECT_EQ(libraries[i], &catalogues[0]->library);
        }
        EXPECT_EQ(*catalogues[0], WorkoutCatalog::bundle(contentFolder()));
        std::vector<std::int64_t> minutes;
        for (const Workout& workout : Workout::library())
            minutes.push_back(workout.minutes());
        EXPECT_TRUE(std::is_sorted(minutes.begin(), minutes.end()));
        // unique() drops only neighbours that are equal, so it relies on the library being sorted
        // by minutes, as checked just above.
        minutes.erase(std::unique(minutes.begin(), minutes.end()), minutes.end());
        EXPECT_EQ(Workout::lengths(), minutes);
        // The shortest and longest shipped workouts; a new one outside 20 to 300 minutes has to
        // change these figures.
        EXPECT_EQ(Workout::lengths().front(), 20);
        EXPECT_EQ(Workout::lengths().back(), 300);
    });
}

// Without a Workouts folder anywhere the search looks: this test program again, started through a
// link outside the checkout, from a folder outside it, without ROVAN_WORKOUTS, runs the child half
// below. (A fresh process of the program as it was started would find the checkout's folder by
// walking up from the program's own folder.)
TEST(BuiltInWorkouts, NoFolderInTheApp) {
    rovantest::TempDir temp;
    const fs::path link = temp.path / "program";
    fs::create_symlink(rovantest::selfPath(), link);
    // env moves to the temporary folder, removes the variable and sets the mark that lets the
    // child half run. The filter keeps the child to that one test, so it doesn't start this test
    // again.
    rovantest::Spawned child({"/usr/bin/env", "-C", temp.path.string(), "-u", "ROVAN_WORKOUTS",
                              "ROVAN_CATALOG_CHILD=1", link.string(),
                              "--gtest_filter=BuiltInWorkoutsChild.NoFolderInTheApp"});
    ASSERT_TRUE(child.started());
    const auto status = child.wait(120);
    ASSERT_TRUE(status) << child.output();
    EXPECT_EQ(*status, 0) << child.output();
    // Exit status 0 isn't enough: gtest also gives it when the filter matches nothing or the test
    // is skipped. This line shows that one test really passed.
    EXPECT_NE(child.output().find("[  PASSED  ] 1 test"), std::string::npos) << child.output();
}

// In an ordinary run the search would find the checkout's folder and these checks would fail, so
// the test skips itself unless its parent set the mark.
TEST(BuiltInWorkoutsChild, NoFolderInTheApp) {
    if (!std::getenv("ROVAN_CATALOG_CHILD"))
        GTEST_SKIP() << "the child half of BuiltInWorkouts.NoFolderInTheApp";
    EXPECT_EQ(WorkoutCatalog::bundledFolder(), std::nullopt);
    const WorkoutCatalog::Bundled& bundled = WorkoutCatalog::bundled();
    EXPECT_TRUE(bundled.library.empty());
    EXPECT_EQ(bundled.rampTest, std::nullopt);
    EXPECT_EQ(bundled.problems, (std::vector<std::string>{"There's no Workouts folder in the app."}));
    // The accessors must give empty lists when there is no folder, so callers can't count on a
    // first or last length.
    EXPECT_TRUE(Workout::library().empty());
    EXPECT_TRUE(Workout::lengths().empty());
}
