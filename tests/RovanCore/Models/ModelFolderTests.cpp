/*
 * Builds small trees in temporary folders and tests how a model folder is scanned, how it answers
 * where a model's files lie or should go, and how paths in the base folder are formed. ModelFolder
 * walks its root when it is constructed, so each tree must be complete before that line. The scan
 * fills a map from file name to path and a set of names met more than once; the lookups by model
 * name work on the same folder object. Names that would be joined onto a path are refused unless
 * they are one plain component.
 */
#include "RovanCore/Models/ModelFolder.hpp"

#include "tests/Common/FileText.hpp"
#include "tests/Common/TempDir.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace rovancore;
namespace fs = std::filesystem;
using rovantest::writeText;

namespace {

// The parent folders are made first, as writing a file doesn't create them. The same text goes
// into .obj and .usdz files alike, so these tests rest on names and places, not on contents.
void put(const fs::path& file, const std::string& text = "v 0 0 0\n") {
    fs::create_directories(file.parent_path());
    writeText(file, text);
}

} // namespace

// Names found twice, hidden names, links and deep folders, in one tree.
TEST(ModelFolder, ScanKeepsRegularVisibleFilesFirstPathWins) {
    const rovantest::TempDir dir;
    const fs::path root = dir.path / "lib";
    // A second tree outside the root, for links that lead out of it. Neither the linked file nor
    // the one in the linked folder may turn up in the scan.
    const rovantest::TempDir elsewhere;
    put(elsewhere.path / "outside.obj");
    put(elsewhere.path / "folder" / "beyond.obj");

    put(root / "zoo" / "oak.obj");
    put(root / "trees" / "oak.obj");
    put(root / "trees-old" / "oak.obj"); // "-" sorts before "/": this one wins
    put(root / "a" / "b" / "c" / "fir.obj");
    put(root / "pine.usdz");
    put(root / ".hidden.obj");
    put(root / ".git" / "ash.obj");
    put(root / "trees" / ".cache" / "elm.obj");
    fs::create_symlink(elsewhere.path / "outside.obj", root / "outside.obj");
    fs::create_symlink(elsewhere.path / "folder", root / "folder");
    fs::create_symlink(root / "missing.obj", root / "dangling.obj");
    fs::create_directories(root / "empty");

    const ModelFolder folder(root);
    EXPECT_EQ(folder.root, root);
    const std::map<std::string, fs::path, std::less<>> files = {
        {"fir.obj", root / "a" / "b" / "c" / "fir.obj"},
        {"oak.obj", root / "trees-old" / "oak.obj"},
        {"pine.usdz", root / "pine.usdz"},
    };
    EXPECT_EQ(folder.files, files);
    // Three files are called oak.obj, but the name is held once.
    EXPECT_EQ(folder.twice, (std::set<std::string, std::less<>>{"oak.obj"}));

    // A root that is a link is walked; one that isn't there gives nothing.
    fs::create_symlink(root, dir.path / "linked");
    EXPECT_EQ(ModelFolder(dir.path / "linked").files.size(), 3u);
    const ModelFolder none(dir.path / "nothing");
    EXPECT_TRUE(none.files.empty() && none.twice.empty());
}

TEST(ModelFolder, FolderOfAndPlace) {
    const rovantest::TempDir dir;
    const fs::path& root = dir.path;
    put(root / "trees" / "oak.obj");
    // The second oak has another ending, so it is a different file name and not a duplicate.
    put(root / "shop" / "oak.usdz");
    put(root / "shop" / "cart.usdz");
    const ModelFolder folder(root);

    EXPECT_EQ(folder.folder("oak"), root / "trees"); // the .obj decides
    EXPECT_EQ(folder.folder("cart"), root / "shop");
    EXPECT_EQ(folder.folder("ash"), std::nullopt);

    // A model already in the folder draws its new files to its side, so "props" is ignored; it
    // counts only for a model that isn't there.
    EXPECT_EQ(folder.place("oak.far.obj", "oak", "props"), root / "trees" / "oak.far.obj");
    EXPECT_EQ(folder.place("ash.obj", "ash", ""), root / "ash.obj");
    EXPECT_EQ(folder.place("ash.obj", "ash", "props"), root / "props" / "ash.obj");
}

// A name joined onto the root is one plain component, or the call gives none.
TEST(ModelFolder, PlaceAndBookTakeOnePlainName) {
    const rovantest::TempDir dir;
    put(dir.path / "trees" / "oak.obj");
    const ModelFolder folder(dir.path);
    const fs::path root = "/srv/lib";
    // The length is passed for the name with a zero byte, since a string built from the bare
    // literal would end at "x".
    const std::vector<std::string> notPlain = {"../x", "a/b",     "a\\b", std::string("x\0y", 3), "", ".",
                                               "..",   ".hidden", "/etc"};
    // Each name is tried for an unknown model and a known one, as the two take different ways to a
    // path.
    for (const std::string& bad : notPlain) {
        EXPECT_EQ(folder.place(bad, "ash", ""), std::nullopt) << bad;
        EXPECT_EQ(folder.place(bad, "oak", ""), std::nullopt) << bad;
        EXPECT_EQ(BaseFolder::book(bad, root), std::nullopt) << bad;
        // An empty subfolder is left out here because it is allowed and means the root itself.
        if (!bad.empty()) {
            EXPECT_EQ(folder.place("ash.obj", "ash", bad), std::nullopt) << bad;
        }
    }
    // A model name only looks a file up: one that isn't plain is simply not in the folder.
    EXPECT_EQ(folder.place("x.obj", "../trees/oak", ""), dir.path / "x.obj");

    EXPECT_EQ(BaseFolder::url(root), fs::path("/srv/lib/Base"));
    EXPECT_EQ(BaseFolder::modelsIn(root), fs::path("/srv/lib/Base/models"));
    EXPECT_EQ(BaseFolder::book("forests.json", root), fs::path("/srv/lib/Base/forests.json"));
    EXPECT_EQ(BaseFolder::textures, "Base/textures");
}
