// The model phases of the folder package check: families, versions without a main model, reading
// every version, the theme's plants and whether anything places the models at all.
#include "RovanCore/Maps/MapValidationWad.hpp"

#include "RovanCore/Models/OBJModel.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <algorithm>
#include <array>
#include <new>

namespace rovancore::wadcheck {

namespace {

using Level = MapWad::ModelLevel;

// The level's raw value goes between the name and the extension, so "birch" at the distant level
// gives "models/birch.distant.obj".
std::string modelPath(std::string_view name, Level level) {
    return "models/" + std::string(name) + std::string(MapWad::rawValue(level)) + ".obj";
}

// The main and most detailed versions are read under the model limits, the lighter ones under the far.
const OBJLimits& limitsOf(Level level) {
    return level == Level::near || level == Level::hi ? OBJLimits::model : OBJLimits::far;
}

} // namespace

// Fills the report's model list, triangle counts and ground shapes, which plantsAndPlacement and
// the skin phases read later. The steps run from names to contents: counting and missing main
// versions need the names alone, and only the last loop reads the files.
void models(WadCheck& check) {
    MapReport& report = check.report;
    // A set, so that a model and its bakes for routes, which share a family, count once against
    // the limit.
    std::set<std::string_view> families;
    for (const auto& [name, levels] : check.modelLevels)
        families.insert(MapWad::family(name));
    const auto familyCount = static_cast<std::int64_t>(families.size());
    check.countLimit("models",
                     "models (a model's lighter versions and its bakes for routes, <name>--<route>, count "
                     "with it)",
                     families.size(), check.wadLimits.models);
    report.modelFamilies = familyCount;

    for (const auto& [name, levels] : check.modelLevels) {
        // A lighter or more detailed version can't stand alone, so without the main one each
        // version present gets its own error.
        if (levels.contains(Level::near)) continue;
        std::vector<Level> orphans(levels.begin(), levels.end());
        // Sorting by the raw text keeps the findings in the same order from run to run, whatever
        // order the levels are held in.
        std::sort(orphans.begin(), orphans.end(),
                  [](Level a, Level b) { return MapWad::rawValue(a) < MapWad::rawValue(b); });
        for (const Level level : orphans)
            check.error(modelPath(name, level),
                        (level == Level::hi ? "is the most detailed version of models/"
                                            : "is a lighter version of models/") +
                            name + ".obj, which isn't there");
    }

    // A name is listed once its main version is present, even if that file later fails to read.
    // The list must stay in ascending order, because plantsAndPlacement and hasModel look names up
    // by binary search.
    for (const auto& [name, levels] : check.modelLevels)
        if (levels.contains(Level::near)) report.models.push_back(name);

    for (const auto& [name, levels] : check.modelLevels)
        for (const Level level : MapWad::allModelLevels) {
            if (!levels.contains(level)) continue;
            const std::string path = modelPath(name, level);
            const voveravu::Bytes* bytes = check.file(path);
            if (!bytes) continue;
            std::optional<OBJModel> model;
            try {
                // A version that fails to read leaves model empty and gets an error under its own
                // path. The loop then goes on, so one bad file doesn't hide the findings of the
                // others.
                model = OBJModel::read(*bytes, limitsOf(level));
            } catch (const OBJError& failure) {
                check.error(path, failure.description());
            } catch (const std::bad_alloc&) {
                // Memory running out isn't the model's fault, so it is passed on before the
                // general handler can turn it into a finding.
                throw;
            } catch (const std::exception& failure) {
                check.error(path, failure.what());
            }
            if (!model) continue;
            const auto triangles = static_cast<std::int64_t>(model->triangles());
            switch (level) {
            case Level::near:
                report.triangles[name] = triangles;
                // The ground shape comes from the main version alone, and a model that yields none
                // simply has no entry.
                if (auto shape = ModelGround::shape(*model)) check.shapes[name] = *shape;
                break;
            case Level::far:
                report.farTriangles[name] = triangles;
                break;
            case Level::mid:
            case Level::distant:
                // Mid and distant counts share one table, so the key carries the level as well, as
                // in "birch.distant". skinModels builds the same key to find the distant count.
                report.lighterTriangles[name + std::string(MapWad::rawValue(level))] = triangles;
                break;
            case Level::hi:
                report.hiTriangles[name] = triangles;
                break;
            }
        }
}

// Runs after models, whose sorted list it searches, and after the theme has been read. Without a
// theme the plants are skipped, but the placement test still applies.
void plantsAndPlacement(WadCheck& check) {
    const std::optional<MapTheme>& theme = check.report.theme;
    const std::vector<std::string>& models = check.report.models;
    if (theme)
        for (const auto& [kind, model] : theme->plants)
            if (model && !std::binary_search(models.begin(), models.end(), *model))
                check.error("theme.json plants." + kind, "“" + *model + "” isn't in models/");

    static constexpr std::array<std::string_view, 7> placing{"props.json", "landmarks.json",  "city-kit.json",
                                                             "life.json",  "viewpoints.json", "villages.json",
                                                             "crowds.json"};
    // Any one of these is enough: one of the files, a scene, or a plant model in the theme. The
    // test looks at whether they are present, not at whether they name the models in the package.
    const bool placed =
        std::any_of(placing.begin(), placing.end(), [&](std::string_view path) { return check.has(path); }) ||
        !check.sceneNames.empty() || (theme && !theme->plantModels().empty());
    if (!check.modelLevels.empty() && !placed)
        check.warning("models", "nothing places these models: props.json puts them on the map");
}

} // namespace rovancore::wadcheck
