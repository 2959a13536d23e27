// Folders of plan files turned into training plans: any folder (the rider's own) read into the plans
// it holds and one readable problem line per refused file, so one broken file hides no other; the
// program's built-in plans, the resource folder "Plans" read once; and the look-up of a plan by id
// that joins a stored enrolment back to its plan. `read` and `find` may run on any thread;
// `bundled` is made once, safely under concurrent first use, and shared read-only afterwards.
#pragma once

#include "RovanCore/Plans/TrainingPlan.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

struct PlanCatalog {
    PlanCatalog() = delete;

    // The resource folder of the built-in plans, and the environment variable that can point the
    // search at another one (tests, a build run from elsewhere).
    static constexpr std::string_view resourceName = "Plans";
    static constexpr std::string_view environmentVariable = "ROVAN_PLANS";
    // The largest plan file read; a larger one, like anything but a regular file, is not read.
    static constexpr std::uint64_t mostBytes = 1'048'576;

    struct Folder {
        std::vector<TrainingPlan> plans;   // see read and bundle for the order
        std::vector<std::string> problems; // one line per file that gave no plan, in file order
        bool operator==(const Folder&) const = default;
    };

    // Every "*.json" item directly inside the folder (ResourceFolder::jsonFiles' order), read with
    // the plan file reader and the given origin, in file order. Never fails: a folder that can't be
    // listed gives an empty Folder; a file that can't be read (over mostBytes, a FIFO, a folder)
    // gives "<file>: Couldn't be read.", one the reader refuses "<file>: " and its message, and a
    // plan whose id an earlier file took "<file>: the id "<id>" is already taken by another plan.".
    static Folder read(const std::filesystem::path& folder, TrainingPlan::Origin origin);

    // The built-in plans, from bundledFolder(), made on first use and then kept.
    static const Folder& bundled();
    // bundled().plans.
    static const std::vector<TrainingPlan>& library();
    // The first built-in plan with this id, else the first of `plans`, else none: a built-in plan
    // wins over a rider's own of the same id.
    static std::optional<TrainingPlan> find(std::string_view id, std::span<const TrainingPlan> plans);

    // Chooses the built-in folder ahead of the search; only a call before bundled's first use has
    // an effect.
    static void use(std::filesystem::path folder);
    // The resource folder "Plans": the folder chosen by use, $ROVAN_PLANS, <folder of the
    // executable>/Plans, then "Content/Plans" walking up (ResourceFolder::locate); none when there
    // is none.
    static std::optional<std::filesystem::path> bundledFolder();
    // The catalogue a resource folder makes: read with origin library, then sorted by "order"
    // (plans without one last), then by id. Without a folder: no plans and the one problem
    // "There's no Plans folder in the app.".
    static Folder bundle(const std::optional<std::filesystem::path>& folder);
};

} // namespace rovancore
