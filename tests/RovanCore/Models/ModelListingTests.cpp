/*
 * Writes small trees of OBJ files into temporary folders, lists them with ModelListing::list and
 * checks the lines, counts, sizes and problems that come back. The models are built from flat
 * grids whose triangle counts follow from their arguments, so expected totals can be worked out by
 * hand. One fixture tree is compared with exact text, the same generated models are measured by
 * assimp when it is installed, and the remaining tests cover missing folders, size limits, links
 * and faulty catalogues. Listings come back sorted by model name, which is what the fixed indices
 * in the checks rely on.
 */
#include "RovanCore/Models/ModelListing.hpp"

#include "RovanCore/Language/Language.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "tests/Common/FileText.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/Common/TempDir.hpp"
#include "tests/RovanCore/Language/LocalizerTestSupport.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace rovancore;
namespace fs = std::filesystem;
using rovantest::writeText;
using Level = MapWad::ModelLevel;

namespace {

// Creates the parent folders first, so callers can name a file several levels down in a tree that
// doesn't exist yet.
void put(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    writeText(file, text);
}

// Two opposite corners in metres. A sheet runs diagonally from one to the other, x and z advancing
// together, so its extent is the full box although it is flat.
struct Box {
    float x0, y0, z0, x1, y1, z1;
};

// A sheet of 2 × across × up triangles from one corner of the box to the other, its own vertices
// numbered from `first` (1-based, as the file counts).
std::string sheet(const Box& b, int across, int up, int& first) {
    std::string out;
    // Steps evenly from one value to the other and writes four decimals. n must be at least 1, or
    // the division gives no number. The four decimals also set how closely another reader's sizes
    // can agree.
    const auto at = [](float from, float to, int i, int n) {
        return voveravu::fixedText(from + (to - from) * static_cast<float>(i) / static_cast<float>(n), 4);
    };
    // Rows go from bottom to top with across + 1 vertices each; the index formula below depends on
    // this order.
    for (int j = 0; j <= up; ++j)
        for (int i = 0; i <= across; ++i)
            out += "v " + at(b.x0, b.x1, i, across) + " " + at(b.y0, b.y1, j, up) + " " +
                   at(b.z0, b.z1, i, across) + "\n";
    // With first = 1 and across = 2, vertex (0, 1) is 1 + 1 × 3 + 0 = 4, the start of the second
    // row.
    const auto index = [&](int i, int j) { return std::to_string(first + j * (across + 1) + i); };
    for (int j = 0; j < up; ++j)
        for (int i = 0; i < across; ++i) {
            // Each cell is split along one diagonal into two triangles, which makes 2 × across ×
            // up in all.
            out += "f " + index(i, j) + " " + index(i + 1, j) + " " + index(i + 1, j + 1) + "\n";
            out += "f " + index(i, j) + " " + index(i + 1, j + 1) + " " + index(i, j + 1) + "\n";
        }
    // Moves the caller's counter past this sheet's vertices. Without it the next sheet in the same
    // file would point its faces at this one's.
    first += (across + 1) * (up + 1);
    return out;
}

// 12,000 triangles spanning 3.2 × 5.0 × 3.1 m: an unnamed trunk, two doors and a stand.
std::string oakNear() {
    // The trunk gives 2 × 50 × 100 = 10,000 triangles, each door 2 × 10 × 25 = 500 and the stand 2
    // × 20 × 25 = 1,000. Doors and stand lie within the trunk's box, so the trunk alone sets the
    // size.
    int first = 1;
    std::string out = "usemtl bark\n" + sheet({0, 0, 0, 3.2f, 5, 3.1f}, 50, 100, first);
    out += "o door\nusemtl wood\n" + sheet({1, 0, 1, 2, 2, 1.5f}, 10, 25, first);
    out += "o door\n" + sheet({1, 0, 2, 2, 2, 2.5f}, 10, 25, first);
    out += "o stand\n" + sheet({0.5f, 0, 0.5f, 2.5f, 0.2f, 2.5f}, 20, 25, first);
    return out;
}

// Tint materials among others, a part three times and one once, and no pivots (which other tools
// don't know).
std::string ashNear() {
    // Two sheets of 8 triangles and four parts of 2 make 24. The second sheet starts at y 1 and
    // ends at 2, above the first one's 1.25, so the height is 2.
    int first = 1;
    std::string out = "usemtl paint-red\n" + sheet({-1, 0, -0.5f, 1, 1.25f, 0.5f}, 2, 2, first);
    out += "usemtl leaves\n" + sheet({-1, 1, -0.5f, 1, 2, 0.5f}, 2, 2, first);
    // "crank" sits between the wheels so that parts of one name have to be counted together even
    // when they aren't neighbours.
    for (const char* part : {"wheel", "crank", "wheel", "wheel"})
        out += std::string("o ") + part + "\nusemtl kit\n" + sheet({0, 0, 0, 0.5f, 0.5f, 0.1f}, 1, 1, first);
    return out;
}

// The count has to be even, since the grid is one cell high and each cell is two triangles: 800
// gives 400 cells.
std::string flat(int triangles) {
    int first = 1;
    return sheet({0, 0, 0, 1, 1, 1}, triangles / 2, 1, first);
}

std::vector<std::string> lines(const std::vector<ModelListing>& listings) {
    std::vector<std::string> out;
    for (const ModelListing& listing : listings)
        out.push_back(listing.line("Base"));
    return out;
}

// Each entry tests one rule: the later "fir" replaces the earlier, "ash" has no name and so gives
// no entry, an empty category is kept as empty, a category that isn't text is dropped while the
// name stays, and an entry without an id is passed over.
const std::string catalogue = R"([
  {"id": "oak", "name": "Oak tree", "category": "Trees", "author": "ignored"},
  {"id": "ash", "category": "Trees"},
  {"id": "fir", "name": "Old fir"},
  {"id": "fir", "name": "Fir"},
  {"id": "box", "name": "Box", "category": ""},
  {"id": "pine", "name": "Pine", "category": 3},
  {"name": "no id"}
])";

// The tree of the listing tests: levels in subfolders, names that aren't models, hidden files and
// a link, and models whose files don't read.
void fillFixture(const fs::path& root, const fs::path& outside) {
    put(root / "trees" / "oak.obj", oakNear());
    // The far level lies in a deeper folder than the near one, yet both belong to "oak": levels
    // are matched by file name, not by folder.
    put(root / "trees" / "far" / "oak.far.obj", flat(800));
    put(root / "catalog.json", catalogue);
    put(root / "vehicles" / "ash.obj", ashNear());
    put(root / "fir.far.obj", flat(40));
    put(root / "box.obj", flat(2));
    // Only the mid level is broken: its face names three vertices where one exists. The near level
    // of "box" must still be counted and measured.
    put(root / "box.mid.obj", "v 0 0 0\nf 1 2 3\n");
    put(root / "pine.obj", "v 1 2\n");
    put(root / "shop" / "cart.usdz", "not a model");
    // From here on nothing may be listed: a capital in the name, an ending that isn't a level, a
    // hidden file, a hidden folder and a link out of the tree.
    put(root / "Oak.obj", flat(2));
    put(root / "oak.lod.obj", flat(2));
    put(root / ".elm.obj", flat(2));
    put(root / ".old" / "yew.obj", flat(2));
    put(outside / "elm.obj", flat(2));
    fs::create_symlink(outside / "elm.obj", root / "elm.obj");
}

// The size comes from the near level, so "fir", with only a far one, shows zeros. A file that
// fails adds its reason at the end of the line without removing what the other levels gave.
const std::vector<std::string> fixtureLines = {
    "Base:ash  24 triangles \u00B7 2.0 \u00D7 2.0 \u00D7 1.0 m \u00B7 tints kit, paint-red \u00B7 parts "
    "crank, "
    "wheel \u00D73",
    "Base:box  2 triangles \u00B7 1.0 \u00D7 1.0 \u00D7 1.0 m \u00B7 \u201CBox\u201D \u00B7 doesn't read: "
    "box.mid.obj: line 2: vertex 2 doesn't exist (there are 1 so far)",
    "Base:fir  40 far triangles \u00B7 0.0 \u00D7 0.0 \u00D7 0.0 m \u00B7 \u201CFir\u201D",
    "Base:oak  12,000 / 800 far triangles \u00B7 3.2 \u00D7 5.0 \u00D7 3.1 m \u00B7 parts door \u00D72, "
    "stand \u00B7 "
    "\u201COak tree\u201D (Trees)",
    "Base:pine   triangles \u00B7 0.0 \u00D7 0.0 \u00D7 0.0 m \u00B7 \u201CPine\u201D \u00B7 doesn't read: "
    "pine.obj: line 1: v takes x y z, or x y z r g b",
};

} // namespace

using ModelListingTest = rovantest::LocalizerTest;

TEST_F(ModelListingTest, FixtureTreeListsAsCatalogueLines) {
    // The lines are localized text, so the language is fixed before they are compared with English
    // ones.
    Localizer::shared().setLanguage(AppLanguage::english());
    const rovantest::TempDir dir, outside;
    fillFixture(dir.path, outside.path);

    const std::vector<ModelListing> listed = ModelListing::list(dir.path);
    EXPECT_EQ(lines(listed), fixtureLines);
    // The checks below index up to listed[4], so a wrong count has to stop the test here.
    ASSERT_EQ(listed.size(), 5u);
    const ModelListing& oak = listed[3];
    EXPECT_EQ(oak.triangles, (std::map<Level, std::int64_t>{{Level::near, 12'000}, {Level::far, 800}}));
    EXPECT_EQ(oak.parts, (std::vector<ModelListing::Part>{{"door", 2}, {"stand", 1}}));
    EXPECT_EQ(oak.category, "Trees");
    EXPECT_EQ(listed[1].category, ""); // kept, though the line leaves it out
    EXPECT_EQ(listed[4].category, std::nullopt);
    EXPECT_EQ(listed[0].title, std::nullopt);

    // The same name in a second folder: the first path wins, and the listing says so.
    put(dir.path / "zoo" / "oak.obj", flat(2));
    const std::vector<ModelListing> twice = ModelListing::list(dir.path);
    EXPECT_EQ(twice[3].line("Base"),
              fixtureLines[3] + " \u00B7 doesn't read: oak.obj is in more than one folder");
    // "trees" sorts before "zoo", so the 12,000 triangles remain and the 2 of the second file
    // aren't used.
    EXPECT_EQ(twice[3].triangles.at(Level::near), 12'000);
}

// Counts and extents as an independent reader (assimp) finds them in the same files.
TEST(ModelListing, CountsAndSizesMatchAssimp) {
    const std::string assimp = "/usr/bin/assimp";
    // Without the program there is nothing to compare with, so the test is skipped rather than
    // failed.
    if (!rovantest::hasProgram(assimp)) GTEST_SKIP() << "no assimp (assimp-utils)";
    const rovantest::TempDir dir;
    put(dir.path / "oak.obj", oakNear());
    put(dir.path / "oak.far.obj", flat(800));
    put(dir.path / "ash.obj", ashNear());
    const std::vector<ModelListing> listed = ModelListing::list(dir.path);
    ASSERT_EQ(listed.size(), 2u);

    // faces stays -1 when assimp gives no output or no line of faces, and the ASSERT_GE below
    // turns that into a failure that names the file.
    struct Measured {
        std::int64_t faces = -1;
        float lo[3]{}, hi[3]{};
    };
    const auto measure = [&](const std::string& file) {
        const auto out =
            rovantest::runWithInput(assimp + " info " + (dir.path / file).string() + " 2>/dev/null", "");
        Measured m;
        if (!out) return m;
        std::istringstream in(*out);
        // Picks three lines out of the report by how they start. The numbers of a point are read
        // from after its "(".
        for (std::string line; std::getline(in, line);) {
            const auto point = [&](float* into) {
                std::istringstream p(line.substr(line.find('(') + 1));
                p >> into[0] >> into[1] >> into[2];
            };
            if (line.starts_with("Faces:")) m.faces = std::stoll(line.substr(6));
            if (line.starts_with("Minimum point")) point(m.lo);
            if (line.starts_with("Maximum point")) point(m.hi);
        }
        return m;
    };
    for (const auto& [listing, file, level] :
         {std::tuple{listed[1], "oak.obj", Level::near}, std::tuple{listed[1], "oak.far.obj", Level::far},
          std::tuple{listed[0], "ash.obj", Level::near}}) {
        const Measured m = measure(file);
        ASSERT_GE(m.faces, 0) << "assimp didn't read " << file;
        EXPECT_EQ(listing.triangles.at(level), m.faces) << file;
        // A listing has one size, taken from the near level, so the far file is compared by count
        // only.
        if (level != Level::near) continue;
        EXPECT_NEAR(listing.size.x, m.hi[0] - m.lo[0], 1e-4) << file;
        EXPECT_NEAR(listing.size.y, m.hi[1] - m.lo[1], 1e-4) << file;
        EXPECT_NEAR(listing.size.z, m.hi[2] - m.lo[2], 1e-4) << file;
    }
}

TEST(ModelListing, MissingFolderFailsEmptyListsNothing) {
    const rovantest::TempDir dir;
    try {
        // The call has to throw. Returning normally reaches FAIL, so an empty list can't pass for
        // a missing folder, which the last check keeps apart from an empty one.
        ModelListing::list(dir.path / "nothing");
        FAIL() << "listed a folder that isn't there";
    } catch (const fs::filesystem_error& error) {
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
        EXPECT_EQ(error.path1(), dir.path / "nothing");
    }
    EXPECT_TRUE(ModelListing::list(dir.path).empty());
}

// A model file is read only as what it is and only up to its limit; a catalogue too large or a
// link counts as none.
TEST(ModelListing, FilesAreBoundedAndNotFollowed) {
    const rovantest::TempDir dir, outside;
    put(dir.path / "big.obj", "");
    fs::resize_file(dir.path / "big.obj", 20 * 1024 * 1024); // sparse: nothing to read costs nothing
    put(dir.path / "oak.obj", flat(2));
    // Trailing spaces keep the catalogue valid JSON, so only its size, 5 MiB, can be why it gives
    // no titles.
    std::string padded = catalogue;
    padded.resize(5 * 1024 * 1024, ' ');
    put(dir.path / "catalog.json", padded);

    const std::vector<ModelListing> listed = ModelListing::list(dir.path);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].problem, "big.obj: the file is 20971520 bytes; a model may be 16777216");
    // The file is refused by its size before any of it is counted, so no level has an entry.
    EXPECT_TRUE(listed[0].triangles.empty());
    EXPECT_EQ(listed[1].title, std::nullopt); // the 5 MiB catalogue counts as empty

    // Just within the limit, the same catalogue gives titles; as a link, none.
    padded.resize(ModelListing::catalogueBytes);
    // Prepared outside and renamed over the larger one. The same file later moves back out and is
    // linked to, so the two results differ only by the link.
    put(outside.path / "catalog.json", padded);
    fs::rename(outside.path / "catalog.json", dir.path / "catalog.json");
    EXPECT_EQ(ModelListing::list(dir.path)[1].title, "Oak tree");
    fs::rename(dir.path / "catalog.json", outside.path / "catalog.json");
    fs::create_symlink(outside.path / "catalog.json", dir.path / "catalog.json");
    EXPECT_EQ(ModelListing::list(dir.path)[1].title, std::nullopt);

    // A file swapped for a link after the scan is refused when read.
    put(outside.path / "elm.obj", flat(2));
    // Calls the reader directly, since the scan leaves links out and would never pass one on.
    fs::create_symlink(outside.path / "elm.obj", dir.path / "elm.obj");
    try {
        OBJModel::readFile(dir.path / "elm.obj");
        FAIL() << "read through a link";
    } catch (const OBJError& error) {
        EXPECT_EQ(error.description(), "the file is a link, which isn't read");
    }
    // The same file read by its own path succeeds, so the refusal above was for the link and not
    // for the content.
    EXPECT_EQ(OBJModel::readFile(outside.path / "elm.obj").triangles(), 2u);
}

TEST(ModelListing, CatalogueReading) {
    using Entry = ModelListing::Entry;
    // A fault in the text or in the list's form gives an empty catalogue, never an error: a single
    // 3 among the objects drops the whole list. An object whose id or name isn't text costs only
    // itself.
    const struct {
        std::string json;
        ModelListing::Catalogue expected;
        const char* why;
    } cases[] = {
        {catalogue,
         {{"oak", Entry{"Oak tree", "Trees"}},
          {"fir", Entry{"Fir", std::nullopt}},
          {"box", Entry{"Box", ""}},
          {"pine", Entry{"Pine", std::nullopt}}},
         "the fixture"},
        {"[]", {}, "empty"},
        {R"({"id": "oak", "name": "Oak"})", {}, "not a list"},
        {R"([{"id": "oak", "name": "Oak"}, 3])", {}, "not a list of objects"},
        {R"([{"id": "oak", "name": "Oak"})", {}, "doesn't parse"},
        {R"([{"id": 1, "name": "One"}, {"id": "two", "name": null}])", {}, "id and name not texts"},
        {"", {}, "empty file"},
    };
    // The catalogue is read from raw bytes, so the text is passed as a view that must not outlive
    // c.json.
    for (const auto& c : cases)
        EXPECT_EQ(ModelListing::catalogue(voveravu::ByteView(
                      reinterpret_cast<const std::uint8_t*>(c.json.data()), c.json.size())),
                  c.expected)
            << c.why;
}
