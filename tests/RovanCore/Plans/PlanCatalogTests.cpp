// The plan catalogue: a folder read leniently, file by file, with one problem line per refused file;
// the built-in catalogue's order, its absence and its one-time making; finding a plan by id; and the
// built-in plans as they ship.
#include "RovanCore/Plans/PlanCatalog.hpp"

#include "RovanCore/Plans/PlanFile.hpp"
#include "RovanCore/Workouts/Workout.hpp"
#include "tests/Common/FileText.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/Common/TempDir.hpp"
#include "tests/RovanCore/Language/LocalizerTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace rovancore;
namespace fs = std::filesystem;

namespace {

using Origin = TrainingPlan::Origin;

std::string planFile(const std::string& id, std::optional<std::int64_t> order = std::nullopt) {
    return R"({"format": "rovan-plan", "version": 1, "id": ")" + id + R"(", "name": "Plan )" + id + R"(", )" +
           (order ? R"("order": )" + std::to_string(*order) + ", " : std::string()) +
           R"("goal": "base", "weeks": [{"phase": "Base", "load": 1, "sessions": [{"kind": "endurance"}]}]})";
}

std::vector<std::string> ids(const std::vector<TrainingPlan>& plans) {
    std::vector<std::string> out;
    for (const TrainingPlan& plan : plans)
        out.push_back(plan.id);
    return out;
}

fs::path contentFolder() {
    return fs::path(rovantest::sourceDir()) / "Content" / "Plans";
}

} // namespace

TEST(PlanCatalog, ReadsEachFileAndReportsTheRefused) {
    rovantest::TempDir temp;
    rovantest::writeText(temp.path / "a.JSON", planFile("a"));
    rovantest::writeText(temp.path / "b.json", planFile("b", 4));
    rovantest::writeText(temp.path / ".hidden.json", planFile("hidden"));
    rovantest::writeText(temp.path / "c.txt", "not looked at");
    fs::create_directories(temp.path / "inner");
    rovantest::writeText(temp.path / "inner" / "deep.json", planFile("deep"));
    rovantest::writeText(temp.path / "d-same.json", planFile("a"));
    rovantest::writeText(temp.path / "e.json", planFile("e").substr(1));
    ASSERT_EQ(::mkfifo((temp.path / "f-fifo.json").c_str(), 0600), 0);
    fs::create_directories(temp.path / "g-folder.json");
    // A plan padded to exactly the limit reads; the same plan one mebibyte over it doesn't.
    const std::string padded = planFile("h");
    rovantest::writeText(temp.path / "h-full.json",
                         padded + std::string(PlanCatalog::mostBytes - padded.size(), ' '));
    rovantest::writeText(temp.path / "i-over.json", padded + std::string(2 * PlanCatalog::mostBytes, ' '));
    rovantest::writeText(temp.path / "j.json", planFile("j") + "\n" + R"({"x": 1})");

    const PlanCatalog::Folder folder = PlanCatalog::read(temp.path, Origin::imported);
    EXPECT_EQ(ids(folder.plans), (std::vector<std::string>{"hidden", "a", "b", "h"}));
    EXPECT_EQ(folder.problems,
              (std::vector<std::string>{
                  "d-same.json: the id \"a\" is already taken by another plan.",
                  "e.json: Not valid JSON (line 1): check for a missing comma, quote or bracket.",
                  "f-fifo.json: Couldn't be read.", "g-folder.json: Couldn't be read.",
                  "i-over.json: Couldn't be read.",
                  "j.json: Not valid JSON (line 2): check for a missing comma, quote or bracket."}));
    for (const TrainingPlan& plan : folder.plans)
        EXPECT_EQ(plan.origin, Origin::imported);
    // The first of two files with one id keeps it.
    EXPECT_EQ(folder.plans[1].name, "Plan a");
    EXPECT_EQ(PlanCatalog::read(temp.path, Origin::library).plans[0].origin, Origin::library);

    // A link to an endless device reads as any file that can't be read; so does one that can't be
    // opened (root opens it anyway).
    fs::create_symlink("/dev/zero", temp.path / "k-zero.json");
    EXPECT_EQ(PlanCatalog::read(temp.path, Origin::imported).problems.back(),
              "k-zero.json: Couldn't be read.");
    if (::geteuid() != 0) {
        rovantest::writeText(temp.path / "l-closed.json", planFile("l"));
        ::chmod((temp.path / "l-closed.json").c_str(), 0);
        EXPECT_EQ(PlanCatalog::read(temp.path, Origin::imported).problems.back(),
                  "l-closed.json: Couldn't be read.");
    }

    // A folder that can't be listed holds nothing, not even a problem.
    EXPECT_EQ(PlanCatalog::read(temp.path / "missing", Origin::imported), PlanCatalog::Folder{});
    EXPECT_EQ(PlanCatalog::read(temp.path / "b.json", Origin::imported), PlanCatalog::Folder{});
}

TEST(PlanCatalog, BuiltInOrder) {
    rovantest::TempDir temp;
    // File order differs from the catalogue's: by "order", plans without one last, then by id.
    rovantest::writeText(temp.path / "1.json", planFile("two-b", 2));
    rovantest::writeText(temp.path / "2.json", planFile("none"));
    rovantest::writeText(temp.path / "3.json", planFile("one", 1));
    rovantest::writeText(temp.path / "4.json", planFile("two-a", 2));
    rovantest::writeText(temp.path / "5.json", planFile("big", 9'000'000));
    rovantest::writeText(temp.path / "6.json", planFile("neg", -1));
    rovantest::writeText(temp.path / "7.json", planFile("a-none"));
    rovantest::writeText(temp.path / "8.json", planFile("two-a", 0));

    EXPECT_EQ(ids(PlanCatalog::read(temp.path, Origin::library).plans),
              (std::vector<std::string>{"two-b", "none", "one", "two-a", "big", "neg", "a-none"}));
    const PlanCatalog::Folder bundled = PlanCatalog::bundle(temp.path);
    EXPECT_EQ(ids(bundled.plans),
              (std::vector<std::string>{"neg", "one", "two-a", "two-b", "big", "a-none", "none"}));
    EXPECT_EQ(bundled.problems,
              (std::vector<std::string>{"8.json: the id \"two-a\" is already taken by another plan."}));
    for (const TrainingPlan& plan : bundled.plans)
        EXPECT_EQ(plan.origin, Origin::library);

    EXPECT_EQ(PlanCatalog::bundle(std::nullopt),
              (PlanCatalog::Folder{{}, {"There's no Plans folder in the app."}}));
    // A folder found but not listable is a folder without plans, not a missing one.
    EXPECT_EQ(PlanCatalog::bundle(temp.path / "missing"), PlanCatalog::Folder{});
}

TEST(PlanCatalog, FindPrefersTheBuiltInPlan) {
    ASSERT_FALSE(PlanCatalog::library().empty());
    const TrainingPlan& builtIn = PlanCatalog::library().front();
    TrainingPlan mine = builtIn;
    mine.name = "Mine";
    mine.origin = Origin::imported;
    TrainingPlan other = mine;
    other.id = "only-mine";
    const std::vector<TrainingPlan> riders{other, mine};

    EXPECT_EQ(PlanCatalog::find("only-mine", riders), other);
    EXPECT_EQ(PlanCatalog::find(builtIn.id, riders), builtIn);
    EXPECT_EQ(PlanCatalog::find("nobody-has-this", riders), std::nullopt);
    EXPECT_EQ(PlanCatalog::find(builtIn.id, {}), builtIn);
    EXPECT_EQ(PlanCatalog::find("only-mine", {}), std::nullopt);
}

// The catalogue is made once from the folder chosen before first use, safely when several threads
// ask first; a later choice changes nothing. A fresh process, since any earlier use here fixes it.
TEST(PlanCatalog, MadeOnceFromTheChosenFolder) {
    rovantest::TempDir temp;
    rovantest::writeText(temp.path / "x.json", planFile("chosen", 3));
    rovantest::writeText(temp.path / "y.json", "[]");
    const fs::path chosen = temp.path;
    rovantest::inFreshProcess([&] {
        PlanCatalog::use(chosen);
        EXPECT_EQ(PlanCatalog::bundledFolder(), chosen);
        std::vector<const PlanCatalog::Folder*> folders(8);
        std::vector<const std::vector<TrainingPlan>*> libraries(8);
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < folders.size(); ++i)
            threads.emplace_back([&, i] {
                libraries[i] = &PlanCatalog::library();
                folders[i] = &PlanCatalog::bundled();
            });
        for (std::thread& thread : threads)
            thread.join();
        for (std::size_t i = 0; i < folders.size(); ++i) {
            EXPECT_EQ(folders[i], folders[0]);
            EXPECT_EQ(libraries[i], &folders[0]->plans);
        }
        EXPECT_EQ(ids(PlanCatalog::library()), std::vector<std::string>{"chosen"});
        EXPECT_EQ(PlanCatalog::bundled().problems,
                  std::vector<std::string>{"y.json: Should be one JSON object, { … }, holding a plan."});
        PlanCatalog::use(contentFolder());
        EXPECT_EQ(ids(PlanCatalog::library()), std::vector<std::string>{"chosen"});
    });
}

// The built-in plans as they ship.

TEST(BuiltInPlans, ReadPassAndPinOnlyBuiltInWorkouts) {
    const PlanCatalog::Folder bundled = PlanCatalog::bundle(contentFolder());
    EXPECT_EQ(bundled.problems, std::vector<std::string>{});
    EXPECT_EQ(ids(bundled.plans), (std::vector<std::string>{"base-builder", "ftp-builder", "sportive-12",
                                                            "keep-ticking", "rolling-climber"}));
    std::set<std::string> workouts{Workout::rampTest().id()};
    for (const Workout& workout : Workout::library())
        workouts.insert(workout.id());
    ASSERT_GT(workouts.size(), 30u);
    bool repeating = false;
    for (const TrainingPlan& plan : bundled.plans) {
        EXPECT_NO_THROW(PlanFile::check(plan)) << plan.id;
        EXPECT_TRUE(plan.order.has_value()) << plan.id;
        EXPECT_EQ(plan.origin, Origin::library);
        repeating = repeating || plan.repeats;
        for (const PlanWeek& week : plan.weeks)
            for (const PlanSessionSpec& session : week.sessions)
                if (session.workout) {
                    EXPECT_TRUE(workouts.contains(*session.workout)) << plan.id << ": " << *session.workout;
                }
        // A file is named after its plan.
        EXPECT_TRUE(fs::exists(contentFolder() / (plan.id + ".json"))) << plan.id;
    }
    EXPECT_TRUE(repeating);
    // The process's own catalogue finds the same folder here (CTest points it there, and a run
    // from a build folder inside the checkout finds it walking up).
    EXPECT_EQ(PlanCatalog::bundled(), bundled);
}
