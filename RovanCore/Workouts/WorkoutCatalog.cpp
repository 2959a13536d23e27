/*
 * Turns folders of workout files into workouts, with each refused file reported as a line of text
 * instead of an error. For the built-in set, the folder is located, read, rid of repeated ids,
 * parted from its ramp test and sorted, and the result is kept for the life of the process. The
 * workout library and its list of lengths are both served from that one kept result.
 */
#include "RovanCore/Workouts/WorkoutCatalog.hpp"

#include "RovanCore/Language/CanonicalText.hpp"
#include "RovanCore/Support/ResourceFolder.hpp"

#include <algorithm>
#include <limits>
#include <set>
#include <utility>

namespace rovancore {

namespace fs = std::filesystem;

WorkoutCatalog::Folder WorkoutCatalog::read(const fs::path& folder, Workout::Origin origin) {
    Folder out;
    // The try block sits inside the loop, so a bad file costs only itself and the files after it
    // are still read.
    for (const fs::path& file : ResourceFolder::jsonFiles(folder)) {
        const std::string name = file.filename().string();
        // One byte over the reader's limit, so that a larger file meets the reader's own message.
        const auto bytes = ResourceFolder::readCapped(file, WorkoutFile::mostBytes + 1);
        if (!bytes) {
            out.problems.push_back(name + ": Couldn't be read.");
            continue;
        }
        try {
            // Braces build the item before it is added, so when decode throws, nothing half-made
            // is left among the entries.
            out.entries.push_back({file, WorkoutFile::decode(*bytes, origin)});
        } catch (const WorkoutFile::Problem& problem) {
            out.problems.push_back(name + ": " + problem.message);
        } catch (const std::exception&) {
            out.problems.push_back(name + ": Couldn't be read.");
        }
    }
    return out;
}

WorkoutCatalog::Bundled WorkoutCatalog::bundle(const std::optional<fs::path>& folder) {
    Bundled out;
    if (!folder) {
        out.problems.push_back("There's no Workouts folder in the app.");
        return out;
    }
    // The new local hides the member function of the same name, so the call has to be qualified.
    Folder read = WorkoutCatalog::read(*folder, Workout::Origin::library);
    out.problems = std::move(read.problems);

    // The order belongs to the file entry, not to the workout, so the two travel together until
    // the sort is done.
    struct Listed {
        Workout workout;
        std::optional<std::int64_t> order;
    };
    std::vector<Listed> listed;
    std::set<std::string> ids;
    for (Folder::Item& item : read.entries) {
        Workout& workout = item.entry.workout;
        // Checked before the ramp test is set apart, so a test and an ordinary workout can't share
        // an id either.
        if (!ids.insert(workout.id()).second) {
            out.problems.push_back(item.file.filename().string() + ": the id \"" + workout.id() +
                                   "\" is already taken by another workout.");
            continue;
        }
        if (workout.origin() == Workout::Origin::test) {
            // A later ramp test is dropped without a word; its id stays taken.
            if (!out.rampTest) out.rampTest = std::move(workout);
            continue;
        }
        listed.push_back({std::move(workout), item.entry.order});
    }

    std::stable_sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
        if (a.workout.minutes() != b.workout.minutes()) return a.workout.minutes() < b.workout.minutes();
        // A missing order counts as the largest number: among 30-minute workouts, order 2 comes
        // before one without an order, and a 45-minute one with order 1 still follows both.
        const std::int64_t last = std::numeric_limits<std::int64_t>::max();
        if (a.order.value_or(last) != b.order.value_or(last))
            return a.order.value_or(last) < b.order.value_or(last);
        return canonicalCompare(a.workout.id(), b.workout.id()) < 0;
    });
    out.library.reserve(listed.size());
    for (Listed& entry : listed)
        out.library.push_back(std::move(entry.workout));
    return out;
}

std::optional<fs::path> WorkoutCatalog::bundledFolder() {
    return ResourceFolder::locate(ResourceFolder::Search::current(environmentVariable), resourceName,
                                  ResourceFolder::isFolder);
}

const WorkoutCatalog::Bundled& WorkoutCatalog::bundled() {
    // Later changes to the folder or the environment variable have no effect, as the catalogue is
    // built only on the first call.
    static const Bundled catalogue = bundle(bundledFolder());
    return catalogue;
}

const std::vector<Workout>& Workout::library() {
    static const std::vector<Workout>& library = WorkoutCatalog::bundled().library;
    return library;
}

std::vector<std::int64_t> Workout::lengths() {
    std::vector<std::int64_t> out;
    for (const Workout& workout : library())
        out.push_back(workout.minutes());
    std::sort(out.begin(), out.end());
    // unique removes only neighbouring repeats, hence the sort first: 45, 30, 45 becomes 30, 45.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

} // namespace rovancore
