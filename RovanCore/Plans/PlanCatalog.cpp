/*
 * Loads training plans from a folder of JSON files and keeps the app's own set for the life of the
 * process. A file that fails adds a line to the problems and the rest still load. The bundled set
 * is located, read and sorted once, on first use, so a folder chosen through use has to be set
 * before anything asks for the library.
 */
#include "RovanCore/Plans/PlanCatalog.hpp"

#include "RovanCore/Language/CanonicalText.hpp"
#include "RovanCore/Plans/PlanFile.hpp"
#include "RovanCore/Support/LockedBox.hpp"
#include "RovanCore/Support/ResourceFolder.hpp"

#include <algorithm>
#include <set>
#include <utility>

namespace rovancore {

namespace fs = std::filesystem;

namespace {

// A local static is built on first call, so it is ready even for code that runs during static
// initialisation.
LockedBox<std::optional<fs::path>>& chosenFolder() {
    static LockedBox<std::optional<fs::path>> box;
    return box;
}

} // namespace

// Plans come out in the order the files are listed, and of two with the same id the first stays.
PlanCatalog::Folder PlanCatalog::read(const fs::path& folder, TrainingPlan::Origin origin) {
    Folder out;
    std::set<std::string> ids;
    for (const fs::path& file : ResourceFolder::jsonFiles(folder)) {
        const std::string name = file.filename().string();
        // One byte over the limit tells a file at the limit from a larger one.
        const auto bytes = ResourceFolder::readCapped(file, mostBytes + 1);
        if (!bytes || bytes->size() > mostBytes) {
            out.problems.push_back(name + ": Couldn't be read.");
            continue;
        }
        try {
            TrainingPlan plan = PlanFile::decode(*bytes, origin);
            // Recorded only after decoding succeeds, so a broken file does not reserve an id.
            if (!ids.insert(plan.id).second) {
                out.problems.push_back(name + ": the id \"" + plan.id +
                                       "\" is already taken by another plan.");
                continue;
            }
            out.plans.push_back(std::move(plan));
        } catch (const PlanFile::Problem& problem) {
            out.problems.push_back(name + ": " + problem.message);
        } catch (const std::exception&) {
            out.problems.push_back(name + ": Couldn't be read.");
        }
    }
    return out;
}

PlanCatalog::Folder PlanCatalog::bundle(const std::optional<fs::path>& folder) {
    if (!folder) return Folder{{}, {"There's no Plans folder in the app."}};
    Folder out = read(*folder, TrainingPlan::Origin::library);
    std::stable_sort(out.plans.begin(), out.plans.end(), [](const TrainingPlan& a, const TrainingPlan& b) {
        // Orders 2, none and 1 become 1, 2, none. Equal orders, or two without one, fall through
        // to the id, which makes the result independent of the file order.
        if (a.order != b.order) return a.order && (!b.order || *a.order < *b.order); // none last
        return canonicalCompare(a.id, b.id) < 0;
    });
    return out;
}

std::optional<fs::path> PlanCatalog::bundledFolder() {
    ResourceFolder::Search search = ResourceFolder::Search::current(environmentVariable);
    // Copies the choice out, so the lock is not held during the search on disk.
    search.chosen = chosenFolder().withLock([](const std::optional<fs::path>& chosen) { return chosen; });
    return ResourceFolder::locate(search, resourceName, ResourceFolder::isFolder);
}

void PlanCatalog::use(fs::path folder) {
    chosenFolder().withLock([&](std::optional<fs::path>& chosen) { chosen = std::move(folder); });
}

const PlanCatalog::Folder& PlanCatalog::bundled() {
    // Initialised once even when threads race here; the references handed out stay valid until the
    // process ends.
    static const Folder catalogue = bundle(bundledFolder());
    return catalogue;
}

const std::vector<TrainingPlan>& PlanCatalog::library() {
    return bundled().plans;
}

std::optional<TrainingPlan> PlanCatalog::find(std::string_view id, std::span<const TrainingPlan> plans) {
    const auto in = [&](std::span<const TrainingPlan> list) -> const TrainingPlan* {
        const auto found =
            std::find_if(list.begin(), list.end(), [&](const TrainingPlan& p) { return p.id == id; });
        return found == list.end() ? nullptr : &*found;
    };
    // The library goes first, so a plan in the caller's list cannot replace a bundled one with the
    // same id. The result is a copy.
    if (const TrainingPlan* plan = in(library())) return *plan;
    if (const TrainingPlan* plan = in(plans)) return *plan;
    return std::nullopt;
}

} // namespace rovancore
