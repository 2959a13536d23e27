// The scenery phases of the folder package check: every book handed to its own check in the
// table's order with what the package knows, the kinds and styles passed between books, crowds
// against the countries, models and set pieces, unused chart pictures, and the gaps between copies
// laid along a route.
#include "RovanCore/Models/ChartBook.hpp"
#include "RovanCore/Models/CityKit.hpp"
#include "RovanCore/Models/LifeBook.hpp"
#include "RovanCore/Models/MapProps.hpp"
#include "RovanCore/Models/PropScene.hpp"
#include "RovanCore/Models/RoadsideBoards.hpp"
#include "RovanCore/Models/RoadsideBook.hpp"
#include "RovanCore/Models/SignKit.hpp"
#include "RovanCore/Models/StructureBook.hpp"
#include "tests/RovanCore/Maps/WadPhaseSupport.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace rovancore;
using namespace maptest;

namespace {

using Names = wadcheck::Names;

// landmarks.json and villages.json as phase 8 leaves them: absent, unreadable or read.
void readKindBooks(PhaseRun& run) {
    // A null result means the package has no such file, and then the book keeps its untouched
    // defaults. The present flag is set before the read, so a file that fails to decode stays
    // present with no book. The phase can then tell an unreadable file from a missing one. Only
    // MapDecodeError is swallowed, and any other exception fails the test.
    if (const voveravu::Bytes* bytes = run.check.file("landmarks.json")) {
        run.check.landmarks.present = true;
        try {
            run.check.landmarks.book = LandmarkBook::read(*bytes);
        } catch (const MapDecodeError&) {
        }
    }
    // The same three states as for landmarks.json. The two reads are independent, so an unreadable
    // landmarks.json doesn't keep the villages from being read.
    if (const voveravu::Bytes* bytes = run.check.file("villages.json")) {
        run.check.villages.present = true;
        try {
            run.check.villages.book = VillageBook::read(*bytes);
        } catch (const MapDecodeError&) {
        }
    }
}

// The issues the scenery phase adds to a package of `files` whose models are `models`.
Issues bookIssues(MapZip::Files files, std::vector<std::string> models = {}) {
    // The models and both kind books must be in place before scenesAndBooks runs, for the phase
    // takes them from the check and this helper runs no earlier phase. Route ids and textures are
    // left unset, so a test that needs them has to build its own PhaseRun.
    PhaseRun run(std::move(files));
    run.report().models = std::move(models);
    readKindBooks(run);
    wadcheck::scenesAndBooks(run.check);
    return run.issues();
}

// This is a bare style object rather than a whole signs.json. A test puts it under the name stop,
// the name the tower's sign in the landmarks fixture asks for.
const std::string signStyle = R"({"plate":"stop.png","size":[256,128],"board":[1.2,0.6],
    "text":{"color":"#ffffff","x":10,"y":20,"width":200,"fit":180,"font":40,"least":20}})";
// Kinds tower and mill; the only set piece is a tower; the tower has a sign of style stop.
const std::string landmarks = R"({"landmarks":{"mill":{"model":"mill"},"tower":{"model":"tower",
    "signs":[{"style":"stop","text":"Mill","at":[1,2,3],"size":[2,1]}]}},
    "sites":[{"kind":"tower","at":[0,0]}]})";

// Gives one member of the crowds object and not a JSON document: crowd("all",
// R"("models":["fan"])") becomes "all":{"models":["fan"]}. Name and members go in as written,
// without escaping, so a case can pass broken content on purpose.
std::string crowd(std::string_view name, std::string_view members) {
    return "\"" + std::string(name) + "\":{" + std::string(members) + "}";
}
// Joins the members in the order given, with a comma before each but the first. Keeping that order
// lets a case write zz ahead of Alpine and still expect the findings sorted by name. An empty list
// gives {"crowds":{}}.
std::string crowdsOf(const std::vector<std::string>& crowds) {
    std::string out = R"({"crowds":{)";
    for (std::size_t i = 0; i < crowds.size(); ++i)
        out += (i ? "," : "") + crowds[i];
    return out + "}}";
}

} // namespace

// The expected list is built by calling each book's own check directly, with the arguments the
// phase ought to pass, and joining the results in table order. A book that is skipped, moved or
// told the wrong names makes the two lists differ.
TEST(WadBooksPhase, EveryBookGoesToItsOwnCheckInTableOrder) {
    // No model is called ghost, so the hut has a finding, but its JSON decodes and the scene is
    // still kept.
    const std::string hut = R"({"pieces":[{"model":"ghost","at":[0,0]}]})";
    // Here bench is among the package's models, and base:rock passes although the models list
    // doesn't hold it, so the yard has no finding.
    const std::string yard = R"({"pieces":[{"model":"bench","at":[0,0]},{"model":"base:rock","at":[1,0]}]})";
    const std::string roadside = "{}";
    const std::string villages = R"({"kinds":[]})";
    const std::string life = "[]";
    const std::string structures = "[]";
    const std::string signs = R"({"signs":{"stop":)" + signStyle + "}}";
    const std::string cityKit = R"({"styles":[]})";
    // The landmarks fixture defines mill but not arch, so the chart's findings depend on the kinds
    // the phase hands over.
    const std::string chart = R"({"title":"Coast","painted":true,"landmarks":{"mill":{},"arch":{}}})";
    const std::string viewpoints =
        R"({"viewpoints":{"coast":{"model":"ghost","names":["Summit","Lake Road"]}}})";
    // This book is sound on purpose: nothing is added to the expected list for it, so any finding
    // from crowds.json would break the comparison below.
    const std::string crowds = crowdsOf({crowd("all", R"("models":["bench"])")});
    PhaseRun run({{"scenes/yard.json", bytesOf(yard)},
                  {"scenes/hut.json", bytesOf(hut)},
                  {"roadside.json", bytesOf(roadside)},
                  {"villages.json", bytesOf(villages)},
                  {"life.json", bytesOf(life)},
                  {"structures.json", bytesOf(structures)},
                  {"signs.json", bytesOf(signs)},
                  {"landmarks.json", bytesOf(landmarks)},
                  {"city-kit.json", bytesOf(cityKit)},
                  {"chart.json", bytesOf(chart)},
                  {"chart.png", pngOf(512, 512)},
                  {"viewpoints.json", bytesOf(viewpoints)},
                  {"crowds.json", bytesOf(crowds)},
                  {"textures/stop.png", pngOf(256, 256)}});
    // Only the scenery phase runs here, so its inputs are filled in by hand: the model names, each
    // texture with its size in pixels, and the route ids. They have to match the arguments of the
    // direct checks below, or the two lists would differ for the wrong reason.
    MapReport& report = run.report();
    report.models = {"bench", "mill", "tower"};
    report.textures = {{"stop.png", 256}};
    run.check.routeIDs = {"main"};
    readKindBooks(run);
    wadcheck::scenesAndBooks(run.check);

    const Names models{"bench", "mill", "tower"};
    // Scenes go by their file name without folder or suffix, so scenes/hut.json is hut. The
    // roadside and village checks below are given these names.
    const Names scenes{"hut", "yard"};
    Issues expected;
    // Appends one check's findings. An empty list fails the test, because a book with nothing to
    // say could be skipped by the phase without the comparison noticing. The number in the message
    // is how many findings came before, which shows which call it was.
    const auto add = [&](const std::vector<MapIssue>& issues) {
        EXPECT_FALSE(issues.empty()) << "every book of the fixture has something to say: " << expected.size();
        expected.insert(expected.end(), issues.begin(), issues.end());
    };
    add(PropScene::check(bytesOf(hut), "hut", models).issues);
    // The yard is asserted by itself because add refuses an empty list.
    EXPECT_TRUE(PropScene::check(bytesOf(yard), "yard", models).issues.empty());
    add(RoadsideBook::check(bytesOf(roadside), scenes).issues);
    add(VillageBook::check(bytesOf(villages), scenes).issues);
    // Life is the one book in this run of adds that is told both the models and the route ids.
    add(LifeBook::check(bytesOf(life), models, {"main"}).issues);
    add(StructureBook::check(bytesOf(structures)).issues);
    // The kit reads, so the landmark book's sign finds its style.
    EXPECT_TRUE(SignKit::check(bytesOf(signs), {{"stop.png", 256}}).issues.empty());
    // Textures, routes and sign styles are all passed, and nothing is found. The phase must
    // therefore also report nothing for landmarks.json, which it can do only if the style stop
    // from signs.json reaches the landmark check.
    EXPECT_TRUE(LandmarkBook::check(bytesOf(landmarks), models, {"stop.png"}, {"main"}, Names{"stop"})
                    .issues.empty());
    add(CityKit::check(bytesOf(cityKit), models).issues);
    // The chart is told the kinds landmarks.json defines (the mill has no site, yet is a kind) and
    // no village kinds, for villages.json doesn't read.
    add(ChartBook::check(bytesOf(chart), {{"chart.png", pngOf(512, 512)}}, false, Names{"mill", "tower"},
                         std::nullopt)
            .issues);
    add(RoadsideBoards::check(bytesOf(viewpoints), models).issues);
    // Both content and order count here: the same findings in another order would fail.
    EXPECT_EQ(described(run.issues()), described(expected));

    // The books that place models are kept for the ground check; the others aren't.
    const auto& books = run.check.books;
    EXPECT_EQ(books.scenes.size(), 2u); // the hut's model is missing, yet it reads
    EXPECT_FALSE(books.roadside);
    EXPECT_FALSE(books.villages);
    EXPECT_TRUE(books.viewpoints);
    EXPECT_TRUE(books.crowds);

    // The same package twice gives the same findings.
    PhaseRun again(run.wad.files);
    // A new PhaseRun starts from the package's files alone, so what was set by hand for the first
    // run has to be set again before the phase is called.
    again.report().models = report.models;
    again.report().textures = report.textures;
    again.check.routeIDs = {"main"};
    readKindBooks(again);
    wadcheck::scenesAndBooks(again.check);
    EXPECT_EQ(again.issues(), run.issues());
}

// Each case leaves out or breaks one of signs.json, landmarks.json and chart.json, and looks at
// what the later book then says. Where both the landmark book and the chart have findings, the
// landmark book's come first.
TEST(WadBooksPhase, KindsAndStylesPassedBetweenBooks) {
    // The chart lists only mill. It draws no finding while landmarks.json reads, and a warning on
    // the whole landmarks member once there is no book to take kinds from.
    const std::string chart = R"({"title":"Coast","picture":"chart.png","landmarks":{"mill":{}}})";
    const std::string noBook = "the map has no landmarks.json, so these are never drawn";
    // The path of the only sign in the landmarks fixture. Its kit is missing or unreadable in two
    // of the cases that use it, and lacks the style in a third, where .style is added to the path.
    const std::string sign = "landmarks.json landmarks.tower.signs[0]";
    struct Case {
        const char* why;
        MapZip::Files files;
        Issues expected;
    };
    // A kit that doesn't read gives its own error first, and then the sign gets the same message
    // as with no signs.json at all. A kit that reads but is empty gives the narrower message about
    // the style instead.
    const std::vector<Case> cases{
        // A kind without a set piece is still a kind of landmarks.json for the chart.
        {"landmarks read",
         {{"chart.json", bytesOf(chart)}, {"landmarks.json", bytesOf(landmarks)}},
         {E(sign, "a sign needs the map's sign kit, signs.json, which isn't there")}},
        {"no landmarks.json", {{"chart.json", bytesOf(chart)}}, {W("chart.json landmarks", noBook)}},
        {"landmarks.json unreadable",
         {{"chart.json", bytesOf(chart)}, {"landmarks.json", bytesOf("[]")}},
         {LandmarkBook::check(bytesOf("[]"), {}, {}, {}, {}).issues.at(0),
          W("chart.json landmarks", noBook)}},
        // Sign styles reach the landmark book only from a kit that reads.
        {"a kit that doesn't read",
         {{"signs.json", bytesOf(R"({"signs":[]})")}, {"landmarks.json", bytesOf(landmarks)}},
         {E("signs.json signs", "expected { \"style\": { \u2026 } }"),
          E(sign, "a sign needs the map's sign kit, signs.json, which isn't there")}},
        {"a kit without that style",
         {{"signs.json", bytesOf(R"({"signs":{}})")}, {"landmarks.json", bytesOf(landmarks)}},
         {E(sign + ".style", "\u201cstop\u201d isn't one of signs.json's styles")}},
    };
    // The case is copied because its files may be added to, while the table is const.
    for (Case c : cases) {
        // The picture is added only beside chart.json. In the other cases a lone chart.png would
        // bring an extra warning that it isn't used.
        if (c.files.contains("chart.json")) c.files.emplace("chart.png", pngOf(512, 512));
        // Both models the landmarks fixture names are supplied, so a missing model can't add
        // findings of its own.
        EXPECT_EQ(described(bookIssues(c.files, {"mill", "tower"})), described(c.expected)) << c.why;
    }
}

TEST(WadBooksPhase, Crowds) {
    // The common start of the paths: a crowd's name follows, then the member at fault, as in
    // crowds.json crowds.coast.models.
    const std::string at = "crowds.json crowds.";
    const std::string noCountry =
        "isn't a country: one of world.regions' biomes (coast, village, forest, desert, "
        "alpine, snow, city, grid, mars) or \"all\"";
    // Builds the message for a name that is neither in the package's models nor written with base:
    // in front. The curly quotes are part of the expected text.
    const auto notModel = [](std::string_view model) {
        return "\u201c" + std::string(model) + "\u201d isn't in models/ (or Rovan's own, base:<name>)";
    };
    // The kind here is what a crowd gathers at. It has to have a site in landmarks.json, and being
    // defined there isn't enough.
    const auto noSetPiece = [](std::string_view kind) {
        return "no set piece is a \u201c" + std::string(kind) +
               "\u201d (landmarks.json's sites): this country's race crowds stand nowhere but in its groups";
    };
    // With withLandmarks the landmarks fixture joins the package, whose only site is a tower.
    // Without it there are no set pieces at all.
    struct Case {
        const char* why;
        std::string crowds;
        bool withLandmarks;
        Issues expected;
    };
    // In the coast case base:fan, fan and even a bare base: pass, while gone and lib:fan are each
    // reported, in the order written. In the snow case car fails and base:van passes; tower has a
    // site, but mill is only a defined kind and gets the warning. The missing vehicle is an error
    // and comes before the set piece's warning.
    const std::vector<Case> cases{
        {"all and a biome pass",
         crowdsOf(
             {crowd("all", R"("models":["fan"])"), crowd("alpine", R"("models":["fan","base:yodeller"])")}),
         false,
         {}},
        {"not a country, in name order",
         crowdsOf({crowd("zz", R"("models":["fan"])"), crowd("Alpine", R"("models":["fan"])")}),
         false,
         {E(at + "Alpine", noCountry), E(at + "zz", noCountry)}},
        // Only "base:" is Rovan's own library: any other prefix is looked up as written.
        {"models",
         crowdsOf({crowd("coast", R"("models":["base:fan","fan","gone","lib:fan","base:"])")}),
         false,
         {E(at + "coast.models", notModel("gone")), E(at + "coast.models", notModel("lib:fan"))}},
        {"a gathering's vehicles and set pieces",
         crowdsOf({crowd(
             "snow", R"("models":["fan"],"gather":{"at":["tower","mill"],"parked":["car","base:van"]})")}),
         true,
         {E(at + "snow.gather.parked", notModel("car")), W(at + "snow.gather.at", noSetPiece("mill"))}},
        {"no landmarks.json: no set pieces at all",
         crowdsOf({crowd("snow", R"("models":["fan"],"gather":{"at":["tower"]})")}),
         false,
         {W(at + "snow.gather.at", noSetPiece("tower"))}},
        // A book that doesn't read: the decoder's path into the file, or the file alone.
        {"the third crowd's data",
         crowdsOf({crowd("alpine", R"("models":["fan"])"), crowd("coast", R"("models":["fan"])"),
                   crowd("desert", R"("models":[],"flags":2)")}),
         false,
         {E(at + "desert.models", "1\u201332 model names")}},
        {"not JSON", "{", false, {E("crowds.json", "line 1, column 2: expected a key in double quotes")}},
    };
    for (const Case& c : cases) {
        MapZip::Files files{{"crowds.json", bytesOf(c.crowds)}};
        if (c.withLandmarks) files.emplace("landmarks.json", bytesOf(landmarks));
        // The landmarks fixture has a sign but no signs.json goes with it here, so the landmark
        // check adds an error that has nothing to do with crowds.
        Issues issues = bookIssues(files, {"fan", "mill", "tower"});
        // Leave the landmark book's own findings out: only the crowds' are in question.
        std::erase_if(issues, [](const MapIssue& issue) { return issue.path.starts_with("landmarks.json"); });
        EXPECT_EQ(described(issues), described(c.expected)) << c.why;
    }
}

TEST(WadBooksPhase, ChartPicturesWithoutAChartAndTheSceneLimit) {
    // The PNG is reported before the JPEG although the files are listed the other way round. The
    // JPEG's content is a single letter, so the warning rests on the file being there and not on
    // its picture.
    EXPECT_EQ(bookIssues({{"chart.jpg", bytesOf("x")}, {"chart.png", pngOf(512, 512)}}),
              (Issues{W("chart.png", "isn't used: there's no chart.json to name it"),
                      W("chart.jpg", "isn't used: there's no chart.json to name it")}));
    // With chart.json the pictures are its check's to judge.
    const std::string chart = R"({"title":"Coast","picture":"chart.png"})";
    // Neither landmarks.json nor villages.json is in the package, so the direct check gets nullopt
    // for both sets of kinds. That means no such book, which isn't the same as a book with no
    // kinds.
    EXPECT_EQ(
        bookIssues({{"chart.json", bytesOf(chart)}, {"chart.png", pngOf(512, 512)}}),
        ChartBook::check(bytesOf(chart), {{"chart.png", pngOf(512, 512)}}, false, std::nullopt, std::nullopt)
            .issues);

    // Works on a copy of the standard limits, so only the number of scenes is lowered.
    MapWadLimits limits = MapWadLimits::standard;
    limits.scenes = 1;
    const std::string scene = R"({"pieces":[{"model":"base:bench","at":[0,0]}]})";
    PhaseRun run({{"scenes/a.json", bytesOf(scene)}, {"scenes/b.json", bytesOf(scene)}}, limits);
    // The kind books needn't be read first, since this package has neither of them.
    wadcheck::scenesAndBooks(run.check);
    // Two scenes against a limit of one give a single finding for the folder, not one for each
    // scene too many. As the next check shows, both scenes are still read and kept.
    EXPECT_EQ(run.issues(), Issues{E("scenes", "at most 1 scenes; this map has 2")});
    EXPECT_EQ(run.check.books.scenes.size(), 2u);
}

// Calls alongGaps directly with made-up lengths, so no model files are needed.
TEST(WadPropsPhase, GapsBetweenCopiesAlongARoute) {
    using Placement = MapProps::Placement;
    // Builds a row of one model along the route main. An empty every means that no spacing is
    // given, and scale multiplies the model's length.
    const auto along = [](std::string model, std::optional<double> every, double scale = 1) {
        Placement placement;
        placement.thing.value = MapProps::Thing::Model{std::move(model)};
        MapProps::Along row;
        row.route = "main";
        row.every = every;
        placement.place = row;
        placement.scale = scale;
        return placement;
    };
    // Lengths along z: seg 2 m, twig 0.1 m; "gone" has no shape.
    const auto lengthOf = [](std::string_view model) -> std::optional<double> {
        // An empty result stands for a model without a known length, as opposed to a length of
        // zero.
        if (model == "seg") return 2.0;
        if (model == "twig") return 0.1;
        return std::nullopt;
    };
    struct Case {
        const char* why;
        Placement placement;
        std::optional<std::string> message;
    };
    // The gap is the spacing less the scaled length: seg at scale 0.5 is 1 m, so every 100 leaves
    // 99 m. The long case shows the rounding: 2 m times 1.2345 is 2.469, printed as 2.5 with two
    // significant digits, as is the gap, while the spacing keeps six. A missing message means no
    // finding is expected.
    const std::vector<Case> cases{
        {"2.04 is within 2.05", along("seg", 2.04), std::nullopt},
        {"2.1 leaves a gap", along("seg", 2.1),
         "copies every 2.1 m of a 2 m segment leave a 0.1 m gap after each: leave every out to lay them end "
         "to end"},
        {"scaled", along("seg", 100, 0.5),
         "copies every 100 m of a 1 m segment leave a 99 m gap after each: leave every out to lay them end "
         "to end"},
        {"long numbers", along("seg", 1234567, 1.2345),
         "copies every 1.23457e+06 m of a 2.5 m segment leave a 1.2e+06 m gap after each: leave every out to "
         "lay "
         "them end to end"},
        {"a 0.1 m model never", along("twig", 50), std::nullopt},
        {"no every", along("seg", std::nullopt), std::nullopt},
        {"no shape", along("gone", 50), std::nullopt},
    };
    for (const Case& c : cases) {
        MapProps props;
        // The default placement in front shifts the row to index 1, so a path that always said
        // props[0] would be caught.
        props.props = {Placement{}, c.placement}; // the row is placement 1
        const Issues issues = wadcheck::alongGaps(props, lengthOf);
        if (!c.message)
            EXPECT_EQ(issues, Issues{}) << c.why;
        else
            EXPECT_EQ(issues, Issues{W("props.json props[1].along.every", *c.message)}) << c.why;
    }
    // A scene or a point isn't a row of models.
    MapProps props;
    // Both start as rows that would be warned about, a 2 m segment every 9 m. Then one becomes a
    // scene and the other moves to a point. The scene is also named seg, so only its being a scene
    // can exempt it, not an unknown length.
    props.props = {along("seg", 9), along("seg", 9)};
    props.props[0].thing.value = MapProps::Thing::Scene{"seg"};
    props.props[1].place = MapProps::Point{0, 0};
    EXPECT_EQ(wadcheck::alongGaps(props, lengthOf), Issues{});
}
