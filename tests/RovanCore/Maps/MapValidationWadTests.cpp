// The folder package check: sizes and paths, map.json and the format-2 rules, signatures and who
// vouches, the books map validation is told about, the height grid's road gap, and a fixture
// folder zipped by our writer that must check clean.
#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Courses/RouteDesign.hpp"
#include "RovanCore/Maps/HeightGrid.hpp"
#include "RovanCore/Maps/MapValidation.hpp"
#include "RovanCore/Maps/MapValidationWad.hpp"
#include "VoverAvu/Crypto/Identity.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/Common/TestBytes.hpp"
#include "tests/RovanCore/Maps/MapIssueTestSupport.hpp"
#include "tests/RovanCore/Maps/RouteTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

using namespace rovancore;
using maptest::E;
using maptest::Issues;
using maptest::W;

namespace {

using voveravu::Bytes;

const std::string unsignedText =
    "unsigned: fine for trying it on your own device; sign it (`rovan map sign`) before sharing";

Bytes bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

// A format-2 map with one sound 5 km route.
MapFile soundMap() {
    MapFile file = maptest::sound();
    file.format = 2;
    return file;
}

MapWad wadOf(const MapFile& file) {
    MapWad wad;
    wad.files["map.json"] = file.canonicalData();
    return wad;
}

MapReport checked(const MapWad& wad, const MapWadLimits& wadLimits = MapWadLimits::standard,
                  const std::vector<std::string>& maintainers = {}) {
    return MapValidation::checkWad(wad, MapLimits::standard, wadLimits, maintainers);
}

Issues at(const MapReport& report, std::string_view path) {
    Issues out;
    std::copy_if(report.issues.begin(), report.issues.end(), std::back_inserter(out),
                 [&](const MapIssue& issue) { return issue.path == path; });
    return out;
}

using rovantest::identity;

} // namespace

TEST(MapValidationWad, EmptyPackageIsOneErrorAndNothingElse) {
    const MapReport report = checked(MapWad{});
    EXPECT_EQ(
        report.issues,
        (Issues{E("map.json",
                  "is missing: every map has one, at the top of its folder (not inside another folder)")}));
    EXPECT_TRUE(report.wad && report.contentHash);
    EXPECT_FALSE(report.file);
}

TEST(MapValidationWad, MapThatDoesNotDecodeEndsTheCheck) {
    MapWad wad;
    wad.files["map.json"] = bytesOf("{\"format\": 2, \"id\": 7}");
    wad.files["preview.png"] = bytesOf("not a picture");
    const MapReport report = checked(wad);
    ASSERT_EQ(report.issues.size(), 1U);
    EXPECT_TRUE(report.issues[0].isError());
    EXPECT_FALSE(report.file);
    EXPECT_TRUE(report.contentHash);
}

TEST(MapValidationWad, SizesAndPathsAreReportedAndTheCheckGoesOn) {
    // 513 files: the count error, and every later phase still runs (the preview's warning).
    MapWad many = wadOf(soundMap());
    for (int i = 0; many.files.size() < 512; ++i)
        many.files["textures/t" + std::to_string(i) + ".png"] = bytesOf("x");
    many.files["zz.txt"] = bytesOf("x"); // refused path, counted as a file
    const MapReport crowded = checked(many);
    EXPECT_EQ(crowded.issues.front(), E("", "the map has 513 files; at most 512"));
    EXPECT_EQ(at(crowded, "zz.txt").size(), 1U);
    EXPECT_EQ(crowded.routes.size(), 1U);

    // A map.json one byte over its limit is reported and still decoded; the same size elsewhere is
    // within the entry limit.
    MapWad big = wadOf(soundMap());
    Bytes& json = big.files["map.json"];
    json.resize(4'194'305, ' ');
    big.files["textures/big.png"] = Bytes(4'194'305, 0);
    const MapReport oversized = checked(big);
    EXPECT_EQ(at(oversized, "map.json"), (Issues{E("map.json", "is 4,194,305 bytes; at most 4,194,304")}));
    EXPECT_EQ(at(oversized, "textures/big.png"), (Issues{E("textures/big.png", "isn't a PNG")}));
    EXPECT_TRUE(oversized.file);
    EXPECT_FALSE(oversized.canonical);

    // A refused path gets only its own error and adds nothing to the total.
    MapWad stray = wadOf(soundMap());
    MapWadLimits tight;
    tight.zip.totalRawBytes = static_cast<std::int64_t>(stray.files["map.json"].size());
    stray.files["notes/readme.txt"] = Bytes(1'000, 'x');
    const MapReport strayReport = checked(stray, tight);
    ASSERT_EQ(at(strayReport, "notes/readme.txt").size(), 1U);
    EXPECT_TRUE(at(strayReport, "").empty());
    stray.files["preview.png"] = Bytes(1, 0);
    EXPECT_EQ(at(checked(stray, tight), ""),
              (Issues{E("", "the files add up to " + MapPackage::groupedNumber(tight.zip.totalRawBytes + 1) +
                                " bytes; at most " + MapPackage::groupedNumber(tight.zip.totalRawBytes))}));
}

TEST(MapValidationWad, FormatTwoRules) {
    MapFile old = soundMap();
    old.format = 1;
    MapWad wad = wadOf(old);
    wad.files["preview.png"] = bytesOf("x");
    const MapReport report = checked(wad);
    EXPECT_EQ(at(report, "format"),
              (Issues{E("format", "a .rovanwad's map.json says \"format\": 2 (this one says 1)")}));
    EXPECT_EQ(at(report, "preview.png"), (Issues{E("preview.png", "isn't a PNG")}));

    const std::string baseWarning = "this version doesn't raise the plain to a base height yet: the ground "
                                    "starts at the road's own height";
    for (const double base : {0.0, -0.0, -12.5, 3.0}) {
        MapFile file = soundMap();
        file.world.terrain = MapFile::Terrain{};
        file.world.terrain->base = base;
        const Issues expected = base == 0 ? Issues{} : Issues{W("world.terrain.base", baseWarning)};
        EXPECT_EQ(at(checked(wadOf(file)), "world.terrain.base"), expected) << base;
    }
}

TEST(MapValidationWad, SignaturesAndWhoVouches) {
    const voveravu::Identity author = identity(1);
    const voveravu::Identity maintainer = identity(2);
    const voveravu::Identity stranger = identity(3);
    const std::vector<std::string> maintainers{voveravu::hex(maintainer.publicKey())};
    MapFile keyed = soundMap();
    keyed.author.key = voveravu::hex(author.publicKey());

    // No author key, no signatures.
    const MapReport bare = checked(wadOf(soundMap()), MapWadLimits::standard, maintainers);
    EXPECT_EQ(at(bare, "author.key"), (Issues{W("author.key", unsignedText)}));
    EXPECT_TRUE(at(bare, "signatures.json").empty());

    // An author key and no signature by it.
    const MapReport unsignedByAuthor =
        checked(wadOf(keyed).countersigned(stranger), MapWadLimits::standard, maintainers);
    EXPECT_EQ(at(unsignedByAuthor, "signatures.json"), (Issues{W("signatures.json", unsignedText)}));
    EXPECT_FALSE(unsignedByAuthor.signedBy);
    EXPECT_EQ(unsignedByAuthor.endorsedBy, (std::vector{stranger.publicKey()}));

    // Signed by the author and by a maintainer.
    const MapReport both = checked(wadOf(keyed).countersigned(author).countersigned(maintainer),
                                   MapWadLimits::standard, maintainers);
    EXPECT_TRUE(at(both, "signatures.json").empty());
    EXPECT_TRUE(at(both, "author.key").empty());
    EXPECT_EQ(both.signedBy, author.publicKey());
    EXPECT_EQ(both.endorsedBy, (std::vector{maintainer.publicKey()}));
    EXPECT_TRUE(both.checkedByRovan);

    // A maintainer alone still leaves the map unsigned by its author.
    const MapReport maintained =
        checked(wadOf(keyed).countersigned(maintainer), MapWadLimits::standard, maintainers);
    EXPECT_TRUE(maintained.checkedByRovan);
    EXPECT_FALSE(maintained.signedBy);
    EXPECT_EQ(maintained.endorsedBy, (std::vector{maintainer.publicKey()}));
    EXPECT_EQ(at(maintained, "signatures.json"), (Issues{W("signatures.json", unsignedText)}));
    // Maintainer keys are compared as exact lower-case text.
    std::string shouted = maintainers[0];
    std::transform(shouted.begin(), shouted.end(), shouted.begin(),
                   [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
    EXPECT_FALSE(
        checked(wadOf(keyed).countersigned(maintainer), MapWadLimits::standard, {shouted}).checkedByRovan);

    // A signature over an older version of the files is refused; the others are still judged.
    const MapWad older = wadOf(keyed);
    MapWad changed = older;
    changed.files["preview.png"] = bytesOf("new");
    MapPackage holder;
    holder.signatures = {{stranger.publicKey(), *stranger.sign(older.signedMessage())},
                         {author.publicKey(), *author.sign(changed.signedMessage())}};
    changed.files["signatures.json"] = holder.signaturesJSON();
    const MapReport stale = checked(changed, MapWadLimits::standard, maintainers);
    EXPECT_EQ(
        at(stale, "signatures.json"),
        (Issues{E("signatures.json", "the signature by " + stranger.shortID() +
                                         " doesn't match this map: it was changed after it was signed")}));
    EXPECT_EQ(stale.signedBy, author.publicKey());
    // Beside a maintainer's good signature a bad one is only a warning: no signature covers
    // signatures.json, so whoever passed the package on may have appended it.
    holder.signatures.push_back({maintainer.publicKey(), *maintainer.sign(changed.signedMessage())});
    changed.files["signatures.json"] = holder.signaturesJSON();
    const MapReport vouched = checked(changed, MapWadLimits::standard, maintainers);
    EXPECT_EQ(
        at(vouched, "signatures.json"),
        (Issues{W("signatures.json", "the signature by " + stranger.shortID() +
                                         " doesn't match this map: it was changed after it was signed")}));
    EXPECT_TRUE(vouched.checkedByRovan);
    const Issues untrusted = at(checked(changed), "signatures.json");
    ASSERT_FALSE(untrusted.empty());
    EXPECT_TRUE(untrusted[0].isError()) << "no maintainer key given: no signature is trusted";

    // A signatures.json that doesn't read is an error, and the map counts as unsigned.
    MapWad garbled = wadOf(keyed);
    garbled.files["signatures.json"] = bytesOf("[");
    const Issues garbledIssues = at(checked(garbled), "signatures.json");
    ASSERT_EQ(garbledIssues.size(), 2U);
    EXPECT_TRUE(garbledIssues[0].isError());
    EXPECT_EQ(garbledIssues[1], W("signatures.json", unsignedText));
}

// An entry of signatures.json that doesn't read, or one past the 16th, is what a relayer can add:
// beside a maintainer's good signature it is passed over with a warning, as a download passes it
// over, and without one it is an error.
TEST(MapValidationWad, UnreadableSignatureEntriesBesideAMaintainersSignature) {
    const voveravu::Identity author = identity(1);
    const voveravu::Identity maintainer = identity(2);
    const std::vector<std::string> maintainers{voveravu::hex(maintainer.publicKey())};
    MapFile keyed = soundMap();
    keyed.author.key = voveravu::hex(author.publicKey());
    const MapWad signedWad = wadOf(keyed).countersigned(maintainer);
    const std::string good = std::string(signedWad.files.at("signatures.json").begin(),
                                         signedWad.files.at("signatures.json").end());
    const std::string entry = good.substr(good.find('[') + 1, good.rfind(']') - good.find('[') - 1);
    std::string sixteen = entry;
    for (int i = 1; i < 16; ++i)
        sixteen += "," + entry;
    const struct {
        std::string list;
        std::string line;
    } cases[]{
        {entry + ",5", "signatures.json.signatures[1]: expected an object { … }, found a number"},
        {entry + ",{\"key\":\"" + std::string(63, 'a') + "\",\"signature\":\"" + std::string(128, 'a') +
             "\"}",
         "signatures.json.signatures[1].key: expected 64 hex characters"},
        {sixteen + "," + entry, "signatures.json: more than 16 signatures"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        MapWad relayed = signedWad;
        relayed.files["signatures.json"] = bytesOf("{\"signatures\":[" + c.list + "]}");
        const MapReport vouched = checked(relayed, MapWadLimits::standard, maintainers);
        const Issues issues = at(vouched, "signatures.json");
        ASSERT_FALSE(issues.empty());
        EXPECT_EQ(issues[0], W("signatures.json", c.line + "; left out"));
        EXPECT_TRUE(vouched.checkedByRovan);
        EXPECT_TRUE(vouched.ok());
        const Issues untrusted = at(checked(relayed), "signatures.json");
        ASSERT_FALSE(untrusted.empty());
        EXPECT_EQ(untrusted[0], E("signatures.json", c.line));
    }
}

// Sixteen entries that read but don't verify, put before a maintainer's good signature, leave it
// checked: the folder is vouched for, with the entries left out and the bad ones as warnings.
TEST(MapValidationWad, AMaintainersSignatureAfterSixteenOthers) {
    const voveravu::Identity author = identity(1);
    const voveravu::Identity maintainer = identity(2);
    const std::vector<std::string> maintainers{voveravu::hex(maintainer.publicKey())};
    MapFile keyed = soundMap();
    keyed.author.key = voveravu::hex(author.publicKey());
    const MapWad signedWad = wadOf(keyed).countersigned(maintainer);
    const std::string good = std::string(signedWad.files.at("signatures.json").begin(),
                                         signedWad.files.at("signatures.json").end());
    const std::string entry = good.substr(good.find('[') + 1, good.rfind(']') - good.find('[') - 1);
    std::string forged;
    for (int i = 0; i < 16; ++i)
        forged += "{\"key\":\"" + std::string(62, 'b') + (i < 10 ? "0" : "") + std::to_string(i) +
                  "\",\"signature\":\"" + std::string(128, 'c') + "\"},";
    MapWad relayed = signedWad;
    relayed.files["signatures.json"] = bytesOf("{\"signatures\":[" + forged + entry + "]}");
    const MapReport vouched = checked(relayed, MapWadLimits::standard, maintainers);
    EXPECT_TRUE(vouched.checkedByRovan);
    EXPECT_TRUE(vouched.ok());
    const Issues issues = at(vouched, "signatures.json");
    EXPECT_NE(std::find(issues.begin(), issues.end(),
                        W("signatures.json", "signatures.json: more than 16 signatures; left out")),
              issues.end());
    const Issues untrusted = at(checked(relayed), "signatures.json");
    ASSERT_FALSE(untrusted.empty());
    EXPECT_EQ(untrusted[0], E("signatures.json", "signatures.json: more than 16 signatures"));
}

TEST(MapValidationWad, BookKindsGivenToValidation) {
    // A village of a kind no book defines: with no villages.json the kinds are empty and the kind
    // is refused; with an unreadable one the kinds are unknown and nothing is judged.
    MapFile file = soundMap();
    file.world.villages.push_back({"Ash", "hamlet", {2'000, 2'000}, 200, std::nullopt});
    MapWad wad = wadOf(file);
    const auto kindIssues = [](const MapReport& report) {
        return std::count_if(report.issues.begin(), report.issues.end(),
                             [](const MapIssue& issue) { return issue.path == "world.villages[0].kind"; });
    };
    EXPECT_EQ(kindIssues(checked(wad)), 1);
    wad.files["villages.json"] = bytesOf("not json");
    EXPECT_EQ(kindIssues(checked(wad)), 0);
}

TEST(MapValidationWad, HeightGridPresence) {
    MapWad stray = wadOf(soundMap());
    stray.files["heights.png"] = HeightGrid::encodePNG(2, 2, std::vector<std::uint16_t>(4, 0));
    const MapReport unused = checked(stray);
    EXPECT_EQ(at(unused, "heights.png"),
              (Issues{W("heights.png", "isn't used: world.terrain.base doesn't describe a grid")}));
    EXPECT_FALSE(unused.heights);

    MapFile gridded = soundMap();
    gridded.world.terrain = MapFile::Terrain{};
    gridded.world.terrain->grid = MapFile::TerrainBase{{0, 0}, 100, 0, 10};
    const MapReport missing = checked(wadOf(gridded));
    EXPECT_EQ(at(missing, "world.terrain.base"),
              (Issues{E("world.terrain.base", "describes a height grid, but heights.png isn't in the map")}));
    EXPECT_FALSE(missing.heights);

    MapWad broken = wadOf(gridded);
    broken.files["heights.png"] = bytesOf("nope");
    const MapReport undecoded = checked(broken);
    ASSERT_EQ(at(undecoded, "heights.png").size(), 1U);
    EXPECT_TRUE(at(undecoded, "heights.png")[0].isError());
    EXPECT_FALSE(undecoded.heights);
}

namespace {

// A flat 5 km loop over a flat grid at `ground` metres (low = high = ground), so every sample's
// gap is the ground's height; `bridges` become one bridge road of the world's network.
MapReport flatGap(double ground, std::vector<MapFile::Point3> bridges = {}) {
    MapFile file = maptest::loopOf(5'000);
    file.format = 2;
    file.world.terrain = MapFile::Terrain{};
    const double side = file.world.box.size;
    file.world.terrain->grid = MapFile::TerrainBase{{0, 0}, side / 3, ground, ground};
    if (!bridges.empty()) {
        MapFile::Network network;
        network.nodes = {{"a", {bridges.front().x, bridges.front().y}, 0},
                         {"b", {bridges.back().x, bridges.back().y}, 0}};
        network.roads.push_back({"Span", "bridge", "a", "b", std::move(bridges), std::nullopt});
        file.world.network = std::move(network);
    }
    MapWad wad = wadOf(file);
    wad.files["heights.png"] = HeightGrid::encodePNG(4, 4, std::vector<std::uint16_t>(16, 0));
    return checked(wad);
}

} // namespace

TEST(MapValidationWad, RoadGapWarnsAboveThreeMetres) {
    const MapReport three = flatGap(3);
    ASSERT_TRUE(three.heights);
    EXPECT_EQ(three.heights->width, 4);
    EXPECT_EQ(three.heights->bytes, 32);
    EXPECT_DOUBLE_EQ(three.heights->roadGap, 3);
    EXPECT_EQ(three.heights->roadGapAt, "loop at 0%");
    EXPECT_TRUE(at(three, "heights.png").empty());

    const MapReport more = flatGap(3.01);
    ASSERT_TRUE(more.heights);
    EXPECT_EQ(
        at(more, "heights.png"),
        (Issues{W("heights.png", "is up to 3 m from the road's own height (loop at 0%): the ground beside "
                                 "the road rises or falls to meet it there")}));
    const MapReport halfway = flatGap(3.5);
    EXPECT_EQ(at(halfway, "heights.png")[0].message.substr(0, 11), "is up to 4 ");
}

TEST(MapValidationWad, RoadGapSkipsSamplesNearBridges) {
    // Bridge points all along the lap: no sample is measured, however far the ground is.
    MapFile file = maptest::loopOf(5'000);
    const MapLap::Shared lap = MapLap::uncached(RouteDesign::fromMap(file, file.routes[0]));
    const double side = file.world.box.size;
    std::vector<MapFile::Point3> points;
    for (int i = 0; i <= 1'000; ++i) {
        const RouteDesign::Point p = RouteDesign::point(lap->drawn(), i / 1'000.0);
        points.push_back({p.x * side, p.y * side, 0});
    }
    const MapReport report = flatGap(50, points);
    ASSERT_TRUE(report.heights);
    EXPECT_EQ(report.heights->roadGap, 0);
    EXPECT_EQ(report.heights->roadGapAt, "");
    EXPECT_TRUE(at(report, "heights.png").empty());
}

TEST(MapValidationWad, IndexedBridgePointsMatchThePlainLoop) {
    std::mt19937_64 random(137);
    for (int round = 0; round < 20; ++round) {
        // Clusters of points round a few centres, and samples scattered over the same ground,
        // many of them on cell edges.
        const double spread = round % 2 ? 200 : 3'000;
        std::uniform_real_distribution<double> along(-spread, spread);
        std::vector<MapFile::Point> points;
        const int count = 1 + static_cast<int>(random() % 400);
        for (int i = 0; i < count; ++i)
            points.push_back({along(random), along(random)});
        if (round == 0) points.push_back({1e300, -1e300}); // far out, clamped into the outermost cells
        const wadcheck::NearPoints index(points);
        for (int s = 0; s < 2'000; ++s) {
            MapFile::Point sample{along(random), along(random)};
            if (s % 4 == 0) sample.x = std::round(sample.x / 30) * 30;
            const bool plain = std::any_of(points.begin(), points.end(), [&](const MapFile::Point& p) {
                const double dx = p.x - sample.x;
                const double dy = p.y - sample.y;
                return dx * dx + dy * dy < 900;
            });
            ASSERT_EQ(index.near(sample), plain) << sample.x << ", " << sample.y;
        }
    }
    const wadcheck::NearPoints far(std::vector<MapFile::Point>{{1e300, 1e300}});
    EXPECT_TRUE(far.near({1e300, 1e300}));
    EXPECT_FALSE(far.near({0, 0}));
}

TEST(MapValidationWad, NotAZipIsOneError) {
    const MapReport report =
        MapValidation::checkWadData(bytesOf("PK"), MapLimits::standard, MapWadLimits::standard, {});
    EXPECT_EQ(report.issues, (Issues{E("", "this isn't a zip (it's too short)")}));
    EXPECT_FALSE(report.wad);
    EXPECT_FALSE(report.contentHash);
}

TEST(MapValidationWad, FixtureFolderZippedByOurWriterIsOk) {
    const MapWad folder =
        MapWad::readFolder(std::filesystem::path(rovantest::sourceDir()) / "tests/RovanCore/Maps/WadFixture");
    const voveravu::Bytes zip = folder.zipped();
    const MapReport report =
        MapValidation::checkWadData(zip, MapLimits::standard, MapWadLimits::standard, {});
    // Only the author's missing signature is worth a word.
    EXPECT_EQ(report.issues, (Issues{W("author.key", unsignedText)}));
    EXPECT_EQ(report.models, (std::vector<std::string>{"pine"}));
    EXPECT_EQ(report.modelFamilies, 1);
    EXPECT_EQ(report.triangles.at("pine"), 6);
    EXPECT_EQ(report.farTriangles.at("pine"), 2);
    EXPECT_EQ(report.textures, (std::map<std::string, std::int64_t>{
                                   {"asphalt.png", 32}, {"dusk.png", 256}, {"grass.png", 64}}));
    EXPECT_EQ(report.preview, 512);
    ASSERT_TRUE(report.theme);

    const std::vector<RouteDesign> designs = report.wadDesigns();
    ASSERT_EQ(designs.size(), report.routes.size());
    ASSERT_FALSE(designs.empty());
    const std::string suffix = "@" + folder.contentID().substr(0, 12);
    for (const RouteDesign& design : designs) {
        ASSERT_GT(design.id.size(), suffix.size());
        EXPECT_EQ(design.id.substr(design.id.size() - suffix.size()), suffix);
        EXPECT_TRUE(design.theme);
    }

    // Any error, even one far from the routes, leaves no designs to ride.
    MapWad spoiled = folder;
    spoiled.files["preview.png"] = bytesOf("x");
    const MapReport bad = checked(spoiled);
    EXPECT_FALSE(bad.routes.empty());
    EXPECT_TRUE(bad.wadDesigns().empty());
}
