// The every-book package (Fixtures/every-book): one small folder package with a theme, materials,
// models with far and distant versions, textures, a skin, a cast, two scenes and every scenery
// book. Each file passes its own reader or checker, given what the package holds; beside it, one
// broken variant per book and for the materials, each a small change made here, fails that book's
// own check with its own error while every other file's findings stay as they were, and the whole
// package check finds that error and nothing else new.
#include "RovanCore/Courses/RouteDesign.hpp"
#include "RovanCore/Maps/HeightGrid.hpp"
#include "RovanCore/Maps/MapCastRider.hpp"
#include "RovanCore/Maps/MapSkin.hpp"
#include "RovanCore/Maps/MapTheme.hpp"
#include "RovanCore/Maps/MapValidation.hpp"
#include "RovanCore/Maps/MapWad.hpp"
#include "RovanCore/Models/ChartBook.hpp"
#include "RovanCore/Models/CityKit.hpp"
#include "RovanCore/Models/CrowdBook.hpp"
#include "RovanCore/Models/LandmarkBook.hpp"
#include "RovanCore/Models/LifeBook.hpp"
#include "RovanCore/Models/MapProps.hpp"
#include "RovanCore/Models/ModelMaterials.hpp"
#include "RovanCore/Models/OBJModel.hpp"
#include "RovanCore/Models/PropScene.hpp"
#include "RovanCore/Models/RoadsideBoards.hpp"
#include "RovanCore/Models/RoadsideBook.hpp"
#include "RovanCore/Models/SignKit.hpp"
#include "RovanCore/Models/StructureBook.hpp"
#include "RovanCore/Models/VillageBook.hpp"
#include "RovanCore/Multiplayer/ModerationBook.hpp"
#include "tests/Common/TestBytes.hpp"
#include "tests/RovanCore/Maps/EveryBookPackage.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace rovancore;
using Names = std::set<std::string, std::less<>>;

namespace {

using rovantest::text;

// What a package holds, as the checkers are given it.
struct Holdings {
    Names models, textures, scenes, skins, routes;
    // Keyed by the same names as textures, but filled only for files whose PNG header gives a
    // size. A texture with an unreadable header is therefore in textures and missing here.
    std::map<std::string, std::int64_t, std::less<>> textureWidths;

    // Goes through the files once and sorts them by what their path says they are. Contents are
    // looked at only for texture sizes, so a damaged model or scene still counts as held and its
    // name still resolves for the books that use it.
    explicit Holdings(const MapWad& wad) {
        for (const auto& [path, bytes] : wad.files) {
            const auto kind = MapWad::kind(path);
            if (!kind) continue;
            using Case = MapWad::Kind::Case;
            // The far and distant files are versions of a model, not models that a book can name.
            // The name comes from the near file, so tower.obj adds "tower", and a far file alone
            // would add nothing.
            if (kind->which == Case::model && kind->level == MapWad::ModelLevel::near)
                models.insert(kind->name);
            if (kind->which == Case::texture) {
                textures.insert(kind->name);
                if (const auto size = PNGHeader::size(bytes)) textureWidths[kind->name] = size->first;
            }
            if (kind->which == Case::scene) scenes.insert(kind->name);
            if (kind->which == Case::skin) skins.insert(kind->name);
        }
        // Written by hand because the map itself isn't decoded here. It must stay the route id
        // used in the fixture's map.json; the last test sees the same id at the start of the
        // design's id, "loop@".
        routes = {"loop"};
    }
};

// Every file's findings, by path, from its own reader or checker. A reader that throws is one error
// at the file's path.
std::map<std::string, std::vector<MapIssue>> findings(const MapWad& wad) {
    // The names are gathered before any checker runs, since most checkers resolve references
    // against them. Model, scene and skin files are then checked as they turn up, and the rest by
    // fixed name, with signs and villages ahead of the books that need their results.
    const Holdings held(wad);
    std::map<std::string, std::vector<MapIssue>> out;
    // An absent file becomes an empty span, so its checker still runs, on no bytes, and decides
    // for itself what that means. The spans point into the package, which must outlive their use.
    const auto file = [&](std::string_view path) -> std::span<const std::uint8_t> {
        const auto found = wad.files.find(std::string(path));
        return found == wad.files.end() ? std::span<const std::uint8_t>() : std::span(found->second);
    };
    // Brings readers that throw into line with checkers that return issues. It takes the reading
    // as a callable so that the try block surrounds it.
    const auto thrown = [&](const std::string& path, auto&& read) {
        try {
            read();
            // Reached only when the read didn't throw. Indexing the map creates an empty list, so
            // a file that passed still has an entry; without it the later lookups with at() would
            // throw for that path.
            out[path];
        } catch (const MapDecodeError& error) {
            // Keeps the position inside the file: path "materials.json" with error path
            // "materials.stone.color" gives "materials.json materials.stone.color", the place the
            // broken materials variant expects. The general handler below can give only the file.
            out[path].push_back(MapIssue::error(path + " " + error.path, error.message));
        } catch (const std::exception& error) {
            out[path].push_back(MapIssue::error(path, error.what()));
        }
    };

    for (const auto& entry : wad.files) {
        // Named, not bound: the lambdas below use them.
        const auto& path = entry.first;
        const auto& bytes = entry.second;
        const auto kind = MapWad::kind(path);
        // A path of no known kind is passed over and gets no entry here.
        if (!kind) continue;
        using Case = MapWad::Kind::Case;
        if (kind->which == Case::model)
            thrown(path, [&] {
                // The outer handler takes its text from what(), while an OBJError carries its text
                // in description(). Rethrowing it as a runtime_error puts that text where the
                // handler looks.
                try {
                    // Near and hi files are read under the full model limits, every other level
                    // under the smaller far ones, so a file's level decides how much it may hold.
                    OBJModel::read(std::span(bytes), kind->level == MapWad::ModelLevel::near ||
                                                             kind->level == MapWad::ModelLevel::hi
                                                         ? OBJLimits::model
                                                         : OBJLimits::far);
                } catch (const OBJError& error) {
                    throw std::runtime_error(error.description());
                }
            });
        if (kind->which == Case::scene) out[path] = PropScene::check(bytes, kind->name, held.models).issues;
        if (kind->which == Case::skin)
            out[path] = MapSkin::read(bytes, kind->name, held.textures, MapWadLimits::standard).issues;
    }
    out["theme.json"] = MapTheme::read(file("theme.json"), held.textures, held.routes, "theme.json").issues;
    out["cast.json"] = MapCastRider::read(file("cast.json"), held.skins, MapWadLimits::standard).issues;
    thrown("materials.json", [&] { ModelMaterials::read(file("materials.json")); });
    out["roadside.json"] = RoadsideBook::check(file("roadside.json"), held.scenes).issues;
    const auto villages = VillageBook::check(file("villages.json"), held.scenes);
    out["villages.json"] = villages.issues;
    out["life.json"] = LifeBook::check(file("life.json"), held.models, held.routes).issues;
    out["structures.json"] = StructureBook::check(file("structures.json")).issues;
    const auto signs = SignKit::check(file("signs.json"), held.textureWidths);
    out["signs.json"] = signs.issues;
    // Unset means that the sign kit couldn't be read; an empty set means that it was read and has
    // no styles. The landmark checker is given that difference, so this has to come after the
    // signs.
    std::optional<Names> styles;
    if (signs.kit) {
        styles.emplace();
        for (const auto& [name, style] : signs.kit->styles)
            styles->insert(name);
    }
    const auto landmarks =
        LandmarkBook::check(file("landmarks.json"), held.models, held.textures, held.routes, styles);
    out["landmarks.json"] = landmarks.issues;
    out["city-kit.json"] = CityKit::check(file("city-kit.json"), held.models).issues;
    // Again unset when the book couldn't be read, as opposed to read and empty. The chart is
    // checked against both sets, so landmarks and villages must be done first. Several sites of
    // one kind leave a single name.
    std::optional<Names> landmarkKinds, villageKinds;
    if (landmarks.book) {
        landmarkKinds.emplace();
        for (const auto& site : landmarks.book->sites)
            landmarkKinds->insert(site.kind);
    }
    if (villages.book) {
        villageKinds.emplace();
        for (const auto& [kind, value] : villages.book->kinds)
            villageKinds->insert(kind);
    }
    // The chart depends on a picture beside it, so its checker is handed the package's files as
    // well as its own bytes.
    ChartBook::Files files;
    for (const auto& [path, bytes] : wad.files)
        files.emplace(path, bytes);
    out["chart.json"] =
        ChartBook::check(file("chart.json"), files, false, landmarkKinds, villageKinds).issues;
    out["viewpoints.json"] = RoadsideBoards::check(file("viewpoints.json"), held.models).issues;
    thrown("crowds.json", [&] { CrowdBook::read(file("crowds.json")); });
    out["props.json"] = MapProps::check(file("props.json"), held.models, held.scenes, held.routes, {}).issues;
    return out;
}

MapReport checkWad(const MapWad& wad) {
    // The sound and the broken packages go through this same call with the same limits and keys,
    // so a difference between their reports can come only from the edit.
    return MapValidation::checkWad(wad, MapLimits::standard, MapWadLimits::standard,
                                   ModerationBook::maintainerKeys());
}

// One issue to a line, for failure messages; no issues give an empty string.
std::string describe(const std::vector<MapIssue>& issues) {
    std::string out;
    for (const MapIssue& issue : issues)
        out += issue.description() + "\n";
    return out;
}

} // namespace

TEST(EveryBookPackage, EveryFilePassesItsOwnCheck) {
    const MapWad wad = rovantest::everyBookPackage();
    const auto all = findings(wad);
    // The list is checked apart from the findings because a model, scene or skin that went missing
    // from the fixture would have no entry there and so nothing to fail.
    for (const std::string_view path : {"map.json",
                                        "theme.json",
                                        "materials.json",
                                        "models/tower.obj",
                                        "models/tower.far.obj",
                                        "models/tower.distant.obj",
                                        "textures/grass.png",
                                        "skins/red.json",
                                        "cast.json",
                                        "scenes/cafe.json",
                                        "scenes/square.json",
                                        "roadside.json",
                                        "villages.json",
                                        "life.json",
                                        "structures.json",
                                        "signs.json",
                                        "landmarks.json",
                                        "city-kit.json",
                                        "chart.json",
                                        "chart.png",
                                        "viewpoints.json",
                                        "crowds.json",
                                        "props.json"})
        EXPECT_TRUE(wad.files.contains(std::string(path))) << path;
    for (const auto& [path, issues] : all)
        EXPECT_TRUE(issues.empty()) << path << ":\n" << describe(issues);
}

TEST(EveryBookPackage, EachBrokenVariantFailsItsOwnCheckAlone) {
    // The sound package and its two sets of results are worked out once, as the baseline for every
    // variant.
    const MapWad sound = rovantest::everyBookPackage();
    const auto before = findings(sound);
    const MapReport soundReport = checkWad(sound);
    // One edit to one file: the first occurrence of from is replaced by to. The roadside radius,
    // for instance, goes from 5 to 0, below the allowed 0.1. Only materials needs inPackage,
    // because the package check puts the inner path in the message instead of the place.
    struct Variant {
        std::string file, from, to;
        MapIssue error; // the book's own finding, its only one
        // The same finding as the package check places it, when that differs.
        std::optional<MapIssue> inPackage = std::nullopt;
    } variants[] = {
        {"materials.json", R"("#8a8a80")", R"("grey")",
         MapIssue::error("materials.json materials.stone.color", "a colour is \"#rrggbb\""),
         MapIssue::error("materials.json", "materials.stone.color: a colour is \"#rrggbb\"")},
        {"roadside.json", R"("radius": 5)", R"("radius": 0)",
         MapIssue::error("roadside.json scenes.cafe.radius", "radius is 0.1\u2013200 m")},
        {"villages.json", R"("eaves": 0.3)", R"("eaves": -1)",
         MapIssue::error("villages.json styles.cottage.eaves", "eaves are 0\u20133 m")},
        {"life.json", R"("model": "bench")", R"("model": "boat")",
         MapIssue::error("life.json movers[0].model",
                         "\u201cboat\u201d isn't in models/ (or a base model, \"base:<name>\")")},
        {"structures.json", R"("bends": [[1000, 1000], [2500, 1000]])", R"("bends": [])",
         MapIssue::error("structures.json bends.climbs[0].bends", "a climb has 1\u201399 numbered bends")},
        {"signs.json", R"("plate": "stop.png")", R"("plate": "go.png")",
         MapIssue::error("signs.json signs.stop.plate", "\u201cgo.png\u201d isn't in textures/")},
        {"landmarks.json", R"("model": "tower")", R"("model": "spire")",
         MapIssue::error("landmarks.json landmarks.tower.model",
                         "\u201cspire\u201d isn't in models/ (or a library's, \"library:name\")")},
        {"city-kit.json", R"("#aa0000")", R"("red")",
         MapIssue::error("city-kit.json styles[0].colors[0]", "a colour is \"#rrggbb\"")},
        {"chart.json", R"("picture": "chart.png")", R"("picture": "chart-map.png")",
         MapIssue::error("chart.json picture", "is chart.png or chart.jpg, beside chart.json")},
        {"viewpoints.json", R"(["Summit", "Lake Road"])", R"(["Summit"])",
         MapIssue::error("viewpoints.json viewpoints.coast.names",
                         "two names: the board's right-hand arm, then its left")},
        {"crowds.json", R"("models": ["fan"]})", R"("models": 5})",
         MapIssue::error("crowds.json crowds.all.models", "1\u201332 model names")},
        {"props.json", R"("model": "bench")", R"("model": "chair")",
         MapIssue::error("props.json props[0].model",
                         "\u201cchair\u201d isn't in models/ (or a base model, \"base:<name>\")")},
    };
    for (const Variant& v : variants) {
        // Adds the file's name to any failure below, since all variants run through the same
        // lines.
        SCOPED_TRACE(v.file);
        std::string changed = text(sound.files.at(v.file));
        const std::size_t at = changed.find(v.from);
        // Stops the test if the fixture no longer contains the text. Going on would call replace
        // with npos, which throws out_of_range.
        ASSERT_NE(at, std::string::npos);
        // The new text may differ in length: "#8a8a80" with its quotes is 9 bytes and "grey" 6, so
        // that file becomes 3 bytes shorter.
        changed.replace(at, v.from.size(), v.to);
        // A new copy for each variant, so edits never add up and only one file differs from the
        // baseline.
        MapWad broken = sound;
        broken.files[v.file] = voveravu::Bytes(changed.begin(), changed.end());
        const auto after = findings(broken);
        for (const auto& [path, issues] : after) {
            if (path != v.file) {
                // The edit adds and removes no file, so both maps have the same paths and at()
                // finds each one. Equality rather than emptiness shows that breaking one book
                // doesn't disturb the findings of those that refer to it.
                EXPECT_EQ(issues, before.at(path)) << path;
            }
        }
        // The whole list is compared, so a second finding in the same file fails as surely as a
        // missing one.
        EXPECT_EQ(after.at(v.file), std::vector<MapIssue>{v.error}) << describe(after.at(v.file));

        // The whole package check finds that one error more, where the book is, and no other
        // finding changes.
        const MapReport report = checkWad(broken);
        // Collects by membership rather than position, because the new error may land anywhere
        // among the old findings.
        std::vector<MapIssue> added;
        for (const MapIssue& issue : report.issues)
            if (std::find(soundReport.issues.begin(), soundReport.issues.end(), issue) ==
                soundReport.issues.end())
                added.push_back(issue);
        EXPECT_EQ(added, std::vector<MapIssue>{v.inPackage.value_or(v.error)}) << describe(added);
        // The other direction: nothing the sound package reported may vanish. Together with the
        // check above, the new report is the old one plus a single error.
        for (const MapIssue& issue : soundReport.issues)
            EXPECT_NE(std::find(report.issues.begin(), report.issues.end(), issue), report.issues.end())
                << issue.description();
    }
}

TEST(EveryBookPackage, ChecksOkWithItsDesigns) {
    const MapReport report =
        MapValidation::checkWad(rovantest::everyBookPackage(), MapLimits::standard, MapWadLimits::standard,
                                ModerationBook::maintainerKeys());
    // Unsigned, which a package made for a test may be, and nothing else.
    EXPECT_EQ(report.issues, (std::vector<MapIssue>{MapIssue::warning(
                                 "author.key", "unsigned: fine for trying it on your own device; sign it "
                                               "(`rovan map sign`) before sharing")}))
        << describe(report.issues);
    const auto designs = report.wadDesigns();
    // An ASSERT, because the next line indexes the list and must not run on an empty one.
    ASSERT_EQ(designs.size(), 1u);
    // Only the start is compared: the route's id and the @. What follows isn't pinned here.
    EXPECT_EQ(designs[0].id.substr(0, 5), "loop@");
    // Names only, in this order, and each once: tower has three files but appears a single time.
    EXPECT_EQ(report.models, (std::vector<std::string>{"bench", "fan", "tower"}));
    EXPECT_TRUE(report.farTriangles.contains("tower"));
    // Here the key carries the level, "tower.distant", whereas farTriangles goes by the bare model
    // name.
    EXPECT_TRUE(report.lighterTriangles.contains("tower.distant"));
}
