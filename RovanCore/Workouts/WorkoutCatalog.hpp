// Folders of workout files turned into workouts: any folder (the rider's own) read into the
// workouts it holds and one readable problem per refused file, and the program's built-in
// catalogue, the resource folder "Workouts" read once into the library, in display order, with the
// FTP ramp test held apart. `read` may run on any thread; `bundled` is made once, safely under
// concurrent first use, and shared read-only afterwards. The problems are plain English, not
// translated.
#pragma once

#include "RovanCore/Workouts/Workout.hpp"
#include "RovanCore/Workouts/WorkoutFile.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

struct WorkoutCatalog {
    WorkoutCatalog() = delete;

    // The resource folder of the built-in workouts, and the environment variable that can point
    // the search at another one (tests, a build run from elsewhere).
    static constexpr std::string_view resourceName = "Workouts";
    static constexpr std::string_view environmentVariable = "ROVAN_WORKOUTS";

    // What a folder holds: one entry per file read, one problem per file refused, each in file-name
    // order.
    struct Folder {
        struct Item {
            std::filesystem::path file;
            WorkoutFile::Entry entry;
            bool operator==(const Item&) const = default;
        };
        std::vector<Item> entries;
        std::vector<std::string> problems;
        bool operator==(const Folder&) const = default;
    };

    // The built-in catalogue.
    struct Bundled {
        std::vector<Workout> library;    // without the ramp test, shortest first (see bundle)
        std::optional<Workout> rampTest; // the first ramp-test file's workout
        std::vector<std::string> problems;
        bool operator==(const Bundled&) const = default;
    };

    // Every "*.json" item directly inside the folder (ResourceFolder::jsonFiles' order), read with
    // the workout file reader and the given origin (a ramp test stays a test). Never fails: a
    // folder that can't be listed gives an empty Folder; a file that can't be read gives
    // "<file>: Couldn't be read.", one the reader refuses "<file>: " and its message.
    static Folder read(const std::filesystem::path& folder, Workout::Origin origin);

    // The built-in catalogue, from bundledFolder(), made on first use and then kept.
    static const Bundled& bundled();
    // The resource folder "Workouts": $ROVAN_WORKOUTS, <folder of the executable>/Workouts, then
    // "Content/Workouts" walking up (ResourceFolder::locate); none when there is none.
    static std::optional<std::filesystem::path> bundledFolder();
    // The catalogue a resource folder makes, read with origin library: a repeated id is dropped
    // with a problem (the file that sorts first keeps it), the first ramp test is held apart and
    // later ones dropped silently, and the library is sorted by minutes, then "order" (none last),
    // then id. Without a folder: an empty library and "There's no Workouts folder in the app.".
    static Bundled bundle(const std::optional<std::filesystem::path>& folder);
};

} // namespace rovancore
