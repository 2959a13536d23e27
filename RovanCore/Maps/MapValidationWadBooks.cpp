// The scenery phases of the folder package check: scenes and the scenery books, props and the gaps
// between copies laid along a route, and the ground check of placed models.
#include "RovanCore/Maps/MapValidationWad.hpp"

#include "RovanCore/Courses/Scenery.hpp"
#include "RovanCore/Maps/MapThemeReading.hpp"
#include "RovanCore/Models/BookKit.hpp"
#include "RovanCore/Models/ChartBook.hpp"
#include "RovanCore/Models/CityKit.hpp"
#include "RovanCore/Models/CrowdBook.hpp"
#include "RovanCore/Models/LifeBook.hpp"
#include "RovanCore/Models/MapProps.hpp"
#include "RovanCore/Models/PropScene.hpp"
#include "RovanCore/Models/RoadsideBoards.hpp"
#include "RovanCore/Models/RoadsideBook.hpp"
#include "RovanCore/Models/SignKit.hpp"
#include "RovanCore/Models/StructureBook.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <algorithm>
#include <map>
#include <new>
#include <utility>
#include <variant>

namespace rovancore::wadcheck {

namespace {

// A reference that starts with this is accepted without a lookup in the package: base:tent passes,
// while tent has to be among the report's models.
constexpr std::string_view libraryPrefix = "base:";

// The set of `models` of the report, as the books' checks take it.
Names modelSet(const MapReport& report) {
    // Built from the models the report lists, not from the names classify found in the paths, so
    // the two sets can differ.
    return Names(report.models.begin(), report.models.end());
}

// The keys of a book's map, as a kind set.
template <class Map> Names keysOf(const Map& map) {
    Names out;
    for (const auto& entry : map)
        out.insert(out.end(), entry.first);
    return out;
}

// A crowd's models, or its parked vehicles, held against the package: only "base:" names a model
// of Rovan's own.
void crowdModels(WadCheck& check, const std::vector<std::string>& refs, const Names& models,
                 const std::string& path) {
    for (const std::string& ref : refs)
        if (!ref.starts_with(libraryPrefix) && !models.contains(ref))
            check.error(path, themereading::quoted(ref) + " isn't in models/ (or Rovan's own, base:<name>)");
}

void crowds(WadCheck& check, const voveravu::Bytes& bytes, const Names& models) {
    std::optional<CrowdBook> book;
    try {
        book = CrowdBook::read(bytes);
    } catch (const MapDecodeError& failure) {
        // The decoder's path is relative to the book, so it is joined to the file name before it
        // goes into the report.
        check.error(bookkit::issuePath("crowds.json", failure.path), failure.message);
        return;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& failure) {
        check.error("crowds.json", failure.what());
        return;
    }
    // Where race crowds may gather: the set pieces the package's own landmarks.json places.
    Names siteKinds;
    // Without a landmark book that reads, siteKinds stays empty and each kind a crowd wants to
    // gather at gets the warning below.
    if (check.landmarks.book)
        for (const LandmarkBook::Site& site : check.landmarks.book->sites)
            siteKinds.insert(site.kind);

    for (const auto& [name, crowd] : book->crowds) {
        const std::string path = "crowds.json crowds." + name;
        // An unknown country name is an error, but the loop goes on to check that crowd's models,
        // so one run shows all its problems.
        if (name != "all" && !biomeFromFileName(name))
            check.error(path, "isn't a country: one of world.regions' biomes (" + bookkit::countryWords() +
                                  ") or \"all\"");
        crowdModels(check, crowd.models, models, path + ".models");
        if (!crowd.gather) continue;
        crowdModels(check, crowd.gather->parked, models, path + ".gather.parked");
        for (const std::string& kind : crowd.gather->at)
            if (!siteKinds.contains(kind))
                check.warning(
                    path + ".gather.at",
                    "no set piece is a " + themereading::quoted(kind) +
                        " (landmarks.json's sites): this country's race crowds stand nowhere but in "
                        "its groups");
    }
    // Moved only now, because the loop above still reads the book. It is kept even when errors
    // were found in it, so the ground check sees its placements too.
    check.books.crowds = std::move(book);
}

} // namespace

void scenesAndBooks(WadCheck& check) {
    const MapReport& report = check.report;
    const Names models = modelSet(report);

    // Going over the limit adds one error, and the loop below still checks every scene.
    check.countLimit("scenes", "scenes", check.sceneNames.size(), check.wadLimits.scenes);
    for (const std::string& name : check.sceneNames) {
        const voveravu::Bytes* bytes = check.file("scenes/" + name + ".json");
        if (!bytes) continue; // every scene name comes from a path of the package
        PropScene::Checked checked = PropScene::check(*bytes, name, models);
        // Only a scene that reads is kept for the ground check; its issues are added either way.
        if (checked.scene) check.books.scenes.insert_or_assign(name, std::move(*checked.scene));
        check.append(std::move(checked.issues));
    }

    if (const voveravu::Bytes* bytes = check.file("roadside.json")) {
        // Gets the scene names taken from the paths, so a scene that is in the package but doesn't
        // read still counts as present here.
        RoadsideBook::Checked checked = RoadsideBook::check(*bytes, check.sceneNames);
        check.books.roadside = std::move(checked.book);
        check.append(std::move(checked.issues));
    }
    if (const voveravu::Bytes* bytes = check.file("villages.json")) {
        // validateMap read this same file for its kinds and kept silent when that failed. This
        // pass is the one that reports the issues, and it keeps the book for the ground check.
        VillageBook::Checked checked = VillageBook::check(*bytes, check.sceneNames);
        check.books.villages = std::move(checked.book);
        check.append(std::move(checked.issues));
    }
    if (const voveravu::Bytes* bytes = check.file("life.json"))
        check.append(LifeBook::check(*bytes, models, check.routeIDs).issues);
    if (const voveravu::Bytes* bytes = check.file("structures.json"))
        check.append(StructureBook::check(*bytes).issues);

    // The landmark book learns the sign styles only from a sign kit that reads; without one it
    // judges no style names.
    std::optional<Names> signStyles;
    // The sign kit has to come before landmarks.json, whose check takes the style names collected
    // here.
    if (const voveravu::Bytes* bytes = check.file("signs.json")) {
        SignKit::Textures textures(report.textures.begin(), report.textures.end());
        SignKit::Checked checked = SignKit::check(*bytes, textures);
        if (checked.kit) signStyles = keysOf(checked.kit->styles);
        check.append(std::move(checked.issues));
    }
    if (const voveravu::Bytes* bytes = check.file("landmarks.json"))
        check.append(
            LandmarkBook::check(*bytes, models, check.textureNames, check.routeIDs, signStyles).issues);
    if (const voveravu::Bytes* bytes = check.file("city-kit.json"))
        check.append(CityKit::check(*bytes, models).issues);

    if (const voveravu::Bytes* bytes = check.file("chart.json")) {
        // The chart's landmark kinds are the kinds landmarks.json defines, and unknown without a
        // book that reads, as map validation was told.
        std::optional<Names> landmarkKinds;
        // Left unknown both when landmarks.json is missing and when it doesn't read, since neither
        // case has a book.
        if (check.landmarks.book) landmarkKinds = keysOf(check.landmarks.book->landmarks);
        std::optional<Names> villageKinds;
        if (check.villages.book) villageKinds = keysOf(check.villages.book->kinds);
        // The chart's checker looks at no file but its own pictures: hand it those rather than a
        // copy of the whole package.
        ChartBook::Files files;
        // A picture the package lacks is simply left out of the map, so the chart's checker sees
        // it as absent.
        for (const std::string_view picture : ChartBook::pictures)
            if (const voveravu::Bytes* found = check.file(picture)) files.emplace(picture, *found);
        check.append(ChartBook::check(*bytes, files, check.map().world.network.has_value(), landmarkKinds,
                                      villageKinds)
                         .issues);
    } else {
        // Without a chart.json, each chart picture the package does have gets a warning of its
        // own.
        for (const std::string_view picture : ChartBook::pictures)
            if (check.has(picture))
                check.warning(std::string(picture), "isn't used: there's no chart.json to name it");
    }

    if (const voveravu::Bytes* bytes = check.file("viewpoints.json")) {
        RoadsideBoards::Checked checked = RoadsideBoards::check(*bytes, models);
        check.books.viewpoints = std::move(checked.boards);
        check.append(std::move(checked.issues));
    }
    if (const voveravu::Bytes* bytes = check.file("crowds.json")) crowds(check, *bytes, models);
}

std::vector<MapIssue> alongGaps(const MapProps& props,
                                const std::function<std::optional<double>(std::string_view)>& lengthOf) {
    std::vector<MapIssue> out;
    for (std::size_t k = 0; k < props.props.size(); ++k) {
        const MapProps::Placement& placement = props.props[k];
        const auto* model = std::get_if<MapProps::Thing::Model>(&placement.thing.value);
        const auto* along = std::get_if<MapProps::Along>(&placement.place);
        // Judges only models laid along a route with a spacing given. Without every the copies lie
        // end to end, so there is no gap to measure.
        if (!model || !along || !along->every) continue;
        const std::optional<double> modelLength = lengthOf(model->ref);
        if (!modelLength) continue;
        const double length = *modelLength * placement.scale;
        const double every = *along->every;
        // The 0.05 m margin forgives rounding, and lengths up to 0.1 m aren't judged. A 4 m model
        // at scale 1.5 is 6 m long: every 10 warns of a 4 m gap, while every 6.04 passes because
        // 6.05 is not below it. The negated form also skips a length that is not a number.
        if (!(length > 0.1 && length + 0.05 < every)) continue;
        // The index counts from 0 through all placements, including those skipped above, so it
        // matches the position in props.json.
        out.push_back(MapIssue::warning(
            "props.json props[" + voveravu::integerText(static_cast<std::int64_t>(k)) + "].along.every",
            "copies every " + voveravu::generalText(every) + " m of a " + voveravu::generalText(length, 2) +
                " m segment leave a " + voveravu::generalText(every - length, 2) +
                " m gap after each: leave every out to lay them end to end"));
    }
    return out;
}

void props(WadCheck& check) {
    const voveravu::Bytes* bytes = check.file("props.json");
    if (!bytes) return;
    // The placement limit is raised to at least 0 before it becomes unsigned; a limit of -1 would
    // otherwise turn into an enormous one.
    const MapProps::Limits limits{
        .bytes = 16'777'216,
        .placements = static_cast<std::size_t>(std::max<std::int64_t>(check.wadLimits.props, 0)),
        .scatter = 5'000,
        .copies = 50'000};
    MapProps::Checked checked = MapProps::check(*bytes, modelSet(check.report), check.sceneNames,
                                                check.routeIDs, check.billboardNames, limits);
    check.append(std::move(checked.issues));
    check.books.props = std::move(checked.props);
    // The issues are already in the report by now, so a file that gave no props ends here with its
    // reasons told.
    if (!check.books.props) return;
    check.append(alongGaps(*check.books.props, [&](std::string_view model) -> std::optional<double> {
        const auto shape = check.shapes.find(model);
        // A model without a ground shape has no known length, and alongGaps passes over its
        // placements.
        if (shape == check.shapes.end()) return std::nullopt;
        // The length is the shape's extent along z: from -2 to 2 makes 4 m. Both ends are widened
        // to double first, so the subtraction isn't rounded to float.
        return static_cast<double>(shape->second.hi.z) - static_cast<double>(shape->second.lo.z);
    }));
}

void ground(WadCheck& check) {
    // Judges just what the earlier phases kept: a book or scene that didn't read isn't in
    // check.books, so the models it would have placed are not looked at.
    ModelGround::Report found = ModelGround::issues(check.shapes, ModelGround::places(check.books));
    check.append(std::move(found.issues));
    check.report.offGround = std::map<std::string, float>(found.offGround.begin(), found.offGround.end());
}

} // namespace rovancore::wadcheck
