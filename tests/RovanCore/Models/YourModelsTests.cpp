// The user's model library and model copies: names, the "usemtl" scan, the materials merge and
// the textures a copy carries, planned between folders in memory and on disk, and the writes that
// apply a plan. Names from a copied folder must never reach outside the target, and a file that
// can't be read must never be taken for one that isn't there.
#include "RovanCore/Models/YourModels.hpp"

#include "RovanCore/Platform/AppFolders.hpp"
#include "VoverAvu/Support/Bytes.hpp"
#include "tests/Common/FaultInjection.hpp"
#include "tests/Common/FileText.hpp"
#include "tests/Common/TempDir.hpp"
#include "tests/Common/TestBytes.hpp"
#include "tests/RovanCore/Language/LocalizerTestSupport.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace rovancore;
using voveravu::Bytes;
namespace fs = std::filesystem;

namespace {

using Names = std::set<std::string, std::less<>>;
using TextFiles = std::map<std::string, std::string>;

using rovantest::text;

// Turns readable text into the byte map that Folder::files takes. Keys are whole paths below the
// root, such as "models/bench.obj", and the folder's model names follow from them: a target made
// with that key makes "bench" a taken name.
ModelCopy::Folder memory(const TextFiles& files) {
    std::map<std::string, Bytes, std::less<>> held;
    for (const auto& [path, content] : files)
        held.emplace(path, voveravu::toBytes(content));
    return ModelCopy::Folder::files(std::move(held));
}

// The plan's files as text, a removal as "(removed)".
TextFiles written(const ModelCopy::Plan& plan) {
    TextFiles out;
    for (const auto& [path, data] : plan.files)
        out[path] = data ? text(*data) : "(removed)";
    return out;
}

// ModelCopy::plan gives an empty optional when the source lacks the model. Throwing here fails the
// calling test at once, so callers can use the plan without a check. Tests that expect no plan or
// a refusal call ModelCopy::plan directly instead.
ModelCopy::Plan planned(const ModelCopy::Folder& from, const ModelCopy::Folder& into, bool replace,
                        std::optional<std::string> as = std::nullopt, const std::string& name = "bench") {
    auto plan = ModelCopy::plan(name, from, into, as, replace);
    if (!plan) throw std::runtime_error("no plan");
    return *plan;
}

// The "materials" object of the plan's materials.json as compact JSON; "(unwritten)" without one.
std::string materialsWritten(const ModelCopy::Plan& plan) {
    const auto found = plan.files.find("materials.json");
    if (found == plan.files.end()) return "(unwritten)";
    // Precondition: a planned materials.json is content, not a removal, and has a "materials"
    // member, as both are dereferenced without a check. The compact form has its keys sorted, so
    // expected strings must list them alphabetically, whatever order the source wrote them in.
    return JSONValue::parse(std::span<const std::uint8_t>(*found->second)).find("materials")->compactString();
}

// Joins the error's path and its message, so one comparison checks both. Callers that care only
// about which path was refused cut the result with substr after the " | ". Only ModelCopyError is
// caught; another exception escapes and fails the test.
std::string refusalOf(const std::function<void()>& run) {
    try {
        run();
        return "ok";
    } catch (const ModelCopyError& error) {
        return error.path + " | " + error.what();
    }
}

} // namespace

TEST(ModelCopyNames, PlainNamesAndFreeNames) {
    struct Case {
        std::string file;
        std::optional<std::string> name;
    };
    // A plain name has no dot, double dash, slash or backslash left once ".obj" is taken off, and
    // the extension is case-sensitive. The NUL case needs the explicit length 7: built from the
    // bare literal, the string would end at "a" and lose the extension too, so the NUL would go
    // untested.
    for (const Case& c :
         {Case{"tree.obj", "tree"}, Case{"tree.far.obj", {}}, Case{"x--y.obj", {}}, Case{".obj", {}},
          Case{"tree.png", {}}, Case{"tree.OBJ", {}}, Case{"a-b_C.obj", "a-b_C"}, Case{"sub/tree.obj", {}},
          Case{"sub\\tree.obj", {}}, Case{std::string("a\0b.obj", 7), {}}})
        EXPECT_EQ(ModelCopy::plainName(c.file), c.name) << c.file;

    EXPECT_EQ(ModelCopy::unique("tree", Names{"oak"}), "tree");
    // Numbering starts at 2 and takes the first free number: "tree" and "tree-2" are taken, so the
    // result is "tree-3".
    EXPECT_EQ(ModelCopy::unique("tree", Names{"tree", "tree-2"}), "tree-3");
    // A taken name is cut to 60 characters before its number is added, so 70 times "x" becomes 60
    // times "x" plus "-2". The limit holds for the stem, not for the result, which has 62
    // characters.
    const std::string seventy(70, 'x');
    EXPECT_EQ(ModelCopy::unique(seventy, Names{seventy}), std::string(60, 'x') + "-2");
    // Cut by characters: an accent written as a second code point stays with its letter.
    const std::string accented = std::string(59, 'x') + "e\xCC\x81" + "yyyy";
    // The 60th character is "e" with its combining accent, three bytes in all. The cut therefore
    // keeps 62 bytes and drops only "yyyy"; a cut at 60 bytes would have kept the "e" and lost the
    // accent.
    EXPECT_EQ(ModelCopy::unique(accented, Names{accented}), std::string(59, 'x') + "e\xCC\x81" + "-2");
}

TEST(ModelCopyNames, UsemtlScansEveryKindOfLine) {
    struct Case {
        std::string model;
        Names names;
        const char* why;
    };
    // The keyword has to come first on its line after blanks, in lower case, with a blank behind
    // it; hence "usemtlwood", "USEMTL y" and "mtllib usemtl z" give nothing. A "#" starts a
    // comment even right after the keyword, which leaves "usemtl #none" without a name. The byte
    // escapes are UTF-8: C2 85, E2 80 A8 and E2 80 A9 end a line, C2 A0 is a no-break space
    // trimmed from the end, and a stray FF becomes U+FFFD.
    const Case cases[] = {
        {"usemtl wood\nf 1 2 3\nusemtl stone\n", {"wood", "stone"}, "LF"},
        {"usemtl a\rusemtl b\r\nusemtl c\vusemtl d\fusemtl e",
         {"a", "b", "c", "d", "e"},
         "CR, CR LF, VT, FF"},
        {"usemtl a\xC2\x85usemtl b\xE2\x80\xA8usemtl c\xE2\x80\xA9", {"a", "b", "c"}, "NEL, LS, PS"},
        {" \t usemtl\tpaint-red  # the door\n", {"paint-red"}, "leading blanks, tab, comment"},
        {"usemtl  two words \xC2\xA0\n", {"two words"}, "inner space kept, Zs trimmed"},
        {"usemtl #none\nusemtl \nusemtl\n# usemtl x\nusemtlwood\nUSEMTL y\nmtllib usemtl z", {}, "not names"},
        {"usemtl bad\xFF\n", {"bad\xEF\xBF\xBD"}, "ill-formed UTF-8 repaired"},
        {"", {}, "empty"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModelCopy::usemtl(voveravu::toBytes(c.model)), c.names) << c.why;
}

// This reader is lenient: a missing file, broken JSON and a wrong shape all count as no materials.
// Planning into a target can't rely on that, since rewriting a file that was misread as empty
// would lose its content; ATargetMaterialsFileThatDoesntReadIsNeverRewritten holds the stricter
// rule.
TEST(ModelCopyNames, MaterialsObjectIsEmptyForAnythingButAnObjectOfMaterials) {
    for (const std::optional<std::string>& file :
         {std::optional<std::string>(), std::optional<std::string>("not json"),
          std::optional<std::string>("[]"), std::optional<std::string>("{}"),
          std::optional<std::string>(R"({"materials": ["wood"]})"),
          std::optional<std::string>(R"({"materials": null})")})
        EXPECT_TRUE(
            ModelCopy::materialsObject(file ? std::optional(voveravu::toBytes(*file)) : std::nullopt).empty())
            << file.value_or("(missing)");
    // Only the members of "materials" come back, so "other" is left out. The values aren't
    // checked: the number under "x/y" is returned as it stands, and callers can't assume that each
    // material is an object.
    const auto materials = ModelCopy::materialsObject(
        voveravu::toBytes(R"({"materials": {"wood": {"hex": "#aa0000"}, "x/y": 1}, "other": 2})"));
    ASSERT_EQ(materials.size(), 2u);
    EXPECT_EQ(materials.at("wood").compactString(), R"({"hex":"#aa0000"})");
    EXPECT_EQ(materials.at("x/y").compactString(), "1");
}

TEST(YourModelsLibrary, LiesInTheDocumentsFolderTheDesktopNames) {
    rovantest::TempDir dir;
    // The user-dirs.dirs file is looked up in XDG_CONFIG_HOME, so pointing that at the temporary
    // folder keeps the settings of the account running the tests out of the results.
    const rovantest::ScopedEnv config("XDG_CONFIG_HOME", dir.path.string());
    // Only paths are computed from this home folder, so it doesn't have to exist.
    const fs::path home = "/home/rider";
    struct Case {
        std::optional<std::string> userDirs;
        fs::path documents;
        const char* why;
    };
    // A value counts only if it is quoted on both sides and is either absolute or starts with
    // $HOME as a whole word. Anything else falls back to Documents under the home folder, as
    // "$HOMEX/a" shows. When the name is set twice, the last usable line decides.
    const Case cases[] = {
        {std::nullopt, home / "Documents", "no user-dirs.dirs"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", home / "Papers", "under home"},
        {"# set by hand\n  XDG_DOCUMENTS_DIR = \"/srv/docs\"\n", "/srv/docs", "absolute, blanks around ="},
        {"XDG_DOCUMENTS_DIR=\"$HOME/My\\\"Docs\"", home / "My\"Docs", "escaped quote"},
        {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", home, "home itself"},
        {"XDG_DOCUMENTS_DIR=\"Papers\"\n", home / "Documents", "relative: ignored"},
        {"XDG_DOCUMENTS_DIR=\"$HOMEX/a\"\n", home / "Documents", "not $HOME"},
        {"XDG_DOCUMENTS_DIR=\"/a\"\nXDG_DOCUMENTS_DIR=\"/b\"\n", "/b", "the later line wins"},
        {"XDG_DOWNLOAD_DIR=\"/dl\"\nXDG_DOCUMENTS_DIR=\"/unterminated\n", home / "Documents",
         "other names, no quote"},
    };
    for (const Case& c : cases) {
        // Each case starts without the file of the one before it, so a case with no text really
        // tests a missing file. Removing a file that isn't there is no error.
        fs::remove(dir.path / "user-dirs.dirs");
        if (c.userDirs) rovantest::writeFile(dir.path / "user-dirs.dirs", *c.userDirs);
        EXPECT_EQ(AppFolders::documents(home), c.documents) << c.why;
    }
    // The library itself, whatever the home folder is.
    rovantest::writeFile(dir.path / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n");
    EXPECT_EQ(YourModels::folder(), fs::path("/srv/docs/Rovan Models"));
    EXPECT_EQ(YourModels::models("/l"), fs::path("/l/models"));
    EXPECT_EQ(YourModels::materials("/l"), fs::path("/l/materials.json"));
    EXPECT_EQ(YourModels::textures("/l"), fs::path("/l/textures"));
}

TEST(YourModelsLibrary, HomeComesFromThePasswordDatabaseBeforeHOME) {
    // Some environments, such as containers, run under a user id without an account entry. There
    // is nothing to compare with then, so the test is skipped instead of failing.
    const auto account = AppFolders::accountHome();
    if (!account) GTEST_SKIP() << "the process's user has no entry with a home folder";
    rovantest::TempDir dir;
    // HOME names a different folder from the account's, so a library path below "elsewhere" would
    // show that HOME had been asked first. The config folder is never created, which leaves the
    // default "Documents" as the only possible answer.
    const rovantest::ScopedEnv home("HOME", (dir.path / "elsewhere").string());
    const rovantest::ScopedEnv config("XDG_CONFIG_HOME", (dir.path / "config").string());
    EXPECT_EQ(YourModels::folder(), *account / "Documents/Rovan Models");
}

TEST(YourModelsLibrary, ListsThePlainModelsOfAllSubfolders) {
    rovantest::TempDir dir;
    for (const char* file : {"bench.obj", "bench.far.obj", "gates/gate.obj", "gates/old/gate.hi.obj",
                             "old--gate.obj", "notes.txt", ".hidden.obj"})
        rovantest::writeFile(dir.path / file, "o");
    // A model is listed by its file name alone, so "gates/gate.obj" is just "gate". Files with a
    // level, such as "bench.far.obj", don't count as models, and neither do names with "--", other
    // extensions or a name that starts with a dot. A missing folder gives an empty list, not an
    // error.
    EXPECT_EQ(YourModels::list(dir.path), (std::vector<std::string>{"bench", "gate"}));
    EXPECT_TRUE(YourModels::list(dir.path / "missing").empty());
}

TEST(ModelCopyPlan, CopiesEveryLevelUnderAFreeName) {
    // "benchmark.obj" begins with the same letters but is another model. Levels have to be matched
    // as the name followed by a dot, or the copy would carry a file that isn't its own.
    const auto from = memory({{"models/bench.obj", "near"},
                              {"models/bench.far.obj", "far"},
                              {"models/bench.hi.obj", "hi"},
                              {"models/benchmark.obj", "other model"}});
    const auto into = memory({{"models/bench.obj", "theirs"}});
    // A model that the source doesn't have gives an empty plan, not an exception.
    EXPECT_FALSE(ModelCopy::plan("gate", from, into, std::nullopt, false));

    const auto plan = planned(from, into, false);
    // The free name is chosen once for the model and used for all its levels: "bench" is taken, so
    // the far file becomes "bench-2.far.obj" even though the target has no "bench.far.obj".
    EXPECT_EQ(plan.name, "bench-2");
    EXPECT_EQ(written(plan), (TextFiles{{"models/bench-2.obj", "near"},
                                        {"models/bench-2.far.obj", "far"},
                                        {"models/bench-2.hi.obj", "hi"}}));
    // These are the paths that must not exist yet when the plan is written. The write fails on one
    // that does, which guards against a target that changed or was scanned wrongly after the name
    // was chosen.
    EXPECT_EQ(plan.fresh, (Names{"models/bench-2.far.obj", "models/bench-2.hi.obj", "models/bench-2.obj"}));
    // Under a new name: replace keeps the name and plans nothing as fresh.
    const auto renamed = planned(from, into, true, "seat");
    EXPECT_EQ(renamed.name, "seat");
    EXPECT_TRUE(renamed.fresh.empty());
}

TEST(ModelCopyPlan, ReplacingRemovesTheLevelsTheSourceLacks) {
    const auto from = memory({{"models/bench.obj", "near"}});
    const auto into = memory({{"models/bench.obj", "old"}, {"models/bench.far.obj", "old far"}});
    // The old far level has to go, or the target would show the new model near and the old one far
    // away. No removal is planned for "bench.hi.obj", as the target has none.
    EXPECT_EQ(written(planned(from, into, true)),
              (TextFiles{{"models/bench.obj", "near"}, {"models/bench.far.obj", "(removed)"}}));
    // Without replace the copy gets its own name, so the old model and its far level stay out of
    // the plan.
    EXPECT_EQ(written(planned(from, into, false)), (TextFiles{{"models/bench-2.obj", "near"}}));
}

TEST(ModelCopyPlan, MergesMaterials) {
    // The model names three materials, found in different ways. "wood" is a shared entry, "seat"
    // is found under the model's own key "bench/seat", and "nowhere" has no entry, which is no
    // error and adds nothing. "unused" is in the source file but not in the model, so it must not
    // be copied.
    const std::string model = "usemtl wood\nusemtl seat\nusemtl nowhere\n";
    const auto from =
        memory({{"models/bench.obj", model}, {"materials.json", R"({"materials": {"wood": {"hex": "#aa0000"},
                                  "bench/seat": {"hex": "#00aa00"}, "unused": {"hex": "#000000"}}})"}});
    struct Case {
        std::string target; // the target's materials.json
        bool replace;
        std::string materials;
        const char* why;
    };
    // A model's own key carries the copy's name, so "bench/seat" turns into "bench-2/seat" when
    // "bench" is taken. In the third case the target's "wood" is #0000aa and the source's is
    // #aa0000: overwriting it would recolour the target's other models, so the source's version
    // goes under "bench-2/wood". In the fourth, "bench/old" belongs to the replaced model and goes
    // with it.
    const Case cases[] = {
        {"", false, R"({"bench-2/seat":{"hex":"#00aa00"},"wood":{"hex":"#aa0000"}})", "no target file"},
        {R"({"materials": {"wood": {"hex": "#aa0000"}}})", false,
         R"({"bench-2/seat":{"hex":"#00aa00"},"wood":{"hex":"#aa0000"}})", "same wood not written again"},
        {R"({"materials": {"wood": {"hex": "#0000aa"}}})", false,
         R"({"bench-2/seat":{"hex":"#00aa00"},"bench-2/wood":{"hex":"#aa0000"},"wood":{"hex":"#0000aa"}})",
         "different wood becomes the model's own"},
        {R"({"materials": {"wood": {"hex": "#aa0000"}, "bench/seat": {"hex": "#00aa00"}, "bench/old": {}}})",
         true, R"({"bench/seat":{"hex":"#00aa00"},"wood":{"hex":"#aa0000"}})",
         "replace drops the old model's own materials"},
        {R"({"materials": {"wood": {"hex": "#aa0000"}, "bench/seat": {"hex": "#00aa00"}}})", true,
         "(unwritten)", "replace over equal materials changes nothing"},
    };
    for (const Case& c : cases) {
        // The target has a "bench" in every case, so a copy without replace is named "bench-2" and
        // one with replace keeps "bench".
        TextFiles target = {{"models/bench.obj", "theirs"}};
        if (!c.target.empty()) target["materials.json"] = c.target;
        EXPECT_EQ(materialsWritten(planned(from, memory(target), c.replace)), c.materials) << c.why;
    }
}

TEST(ModelCopyPlan, WritesMaterialsPrettyKeepingTheFilesOtherMembers) {
    const auto from = memory({{"models/bench.obj", "usemtl wood\n"}, {"materials.json", R"({"materials":
        {"wood": {"hex": "#aa0000", "roughness": 0.5}}})"}});
    const auto into = memory({{"materials.json", R"({"note": "mine", "materials": {}})"}});
    const auto plan = planned(from, into, false);
    // The target's "note" survives the merge, since only "materials" is changed. Members are
    // written in sorted order, so "materials" comes first although the target had "note" before
    // it. The text has an indent of two spaces and ends with a line break.
    EXPECT_EQ(written(plan).at("materials.json"), "{\n"
                                                  "  \"materials\": {\n"
                                                  "    \"wood\": {\n"
                                                  "      \"hex\": \"#aa0000\",\n"
                                                  "      \"roughness\": 0.5\n"
                                                  "    }\n"
                                                  "  },\n"
                                                  "  \"note\": \"mine\"\n"
                                                  "}\n");
}

TEST(ModelCopyPlan, AModelWithoutMaterialsWritesModelFilesOnly) {
    const auto from =
        memory({{"models/bench.obj", "v 0 0 0\n"}, {"materials.json", R"({"materials": {"a": {}}})"}});
    const auto into =
        memory({{"models/bench.obj", "old"},
                {"materials.json", R"({"materials": {"a": {}, "bench/a": {}, "bench-x/a": {}}})"}});
    // The model uses no material, so materials.json stays out of the plan even though the source
    // file has entries.
    EXPECT_EQ(written(planned(from, into, false)), (TextFiles{{"models/bench-2.obj", "v 0 0 0\n"}}));
    // Replacing drops the replaced model's own materials, and only its own.
    const auto replaced = planned(from, into, true);
    // Ownership goes by the prefix "bench/" with its slash. "bench-x/a" belongs to another model
    // and "a" is shared, so both stay; matching "bench" alone would have dropped "bench-x/a" as
    // well.
    EXPECT_EQ(materialsWritten(replaced), R"({"a":{},"bench-x/a":{}})");
}

TEST(ModelCopyPlan, CarriesTexturesRenamingOnAClash) {
    // Each material tries another way to name a texture: one file in two slots, a "base:" name, a
    // file the target already has, a file the source lacks, and a name without an extension.
    const auto from = memory({{"models/bench.obj", "usemtl lamp\nusemtl bark\nusemtl same\nusemtl bare\n"},
                              {"materials.json", R"({"materials": {
                                  "lamp": {"texture": "lamp.png", "normal": "lamp.png", "glow": 2},
                                  "bark": {"texture": "base:bark.png"},
                                  "same": {"texture": "same.png", "normal": "missing.png"},
                                  "bare": {"texture": "lamp"}}})"},
                              {"textures/lamp.png", "new lamp"},
                              {"textures/same.png", "same"},
                              {"textures/lamp", "new bare lamp"}});
    const auto into = memory({{"textures/lamp.png", "old lamp"},
                              {"textures/lamp-2.png", "another lamp"},
                              {"textures/same.png", "same"},
                              {"textures/lamp", "old bare lamp"}});
    const auto plan = planned(from, into, false);
    // "lamp.png" exists in the target with other bytes and "lamp-2.png" is taken, so the copy
    // becomes "lamp-3.png" in both slots of the material. The number goes before the extension;
    // without one, "lamp" becomes "lamp-2", which is free because "lamp-2.png" is a different
    // file. Names with "base:" and names of missing files are kept as written.
    EXPECT_EQ(materialsWritten(plan), R"({"bare":{"texture":"lamp-2"},"bark":{"texture":"base:bark.png"},)"
                                      R"("lamp":{"glow":2,"normal":"lamp-3.png","texture":"lamp-3.png"},)"
                                      R"("same":{"normal":"missing.png","texture":"same.png"}})");
    auto files = written(plan);
    files.erase("materials.json");
    // "lamp.png" is used twice but planned once. "same.png" isn't planned, since the target's file
    // has equal bytes and can be shared.
    EXPECT_EQ(files, (TextFiles{{"models/bench.obj", "usemtl lamp\nusemtl bark\nusemtl same\nusemtl bare\n"},
                                {"textures/lamp-3.png", "new lamp"},
                                {"textures/lamp-2", "new bare lamp"}}));
}

TEST(ModelCopyMends, NamesFromAFolderNeverLeaveIt) {
    std::vector<std::string> asked;
    const auto source = memory({{"models/bench.obj", "usemtl a\nusemtl b\nusemtl c\nusemtl d\nusemtl e\n"},
                                {"materials.json", R"({"materials": {"a": {"texture": "../../etc/passwd"},
                                    "b": {"texture": "sub/x.png"}, "c": {"normal": "x\\y.png"},
                                    "d": {"texture": ".."}, "e": {"texture": ".hidden.png"}}})"}});
    // This source records each path the plan asks for before passing it on. The lambda holds
    // references, so both the list and the wrapped source must outlive it.
    ModelCopy::Folder from{source.models, [&](const std::string& path) {
                               asked.push_back(path);
                               return source.file(path);
                           }};
    const auto plan = planned(from, memory({}), false);
    // Names that aren't plain file names are kept in the copied materials as written. What must
    // not happen is a read through them, and the check on the recorded paths shows that no texture
    // was asked for.
    EXPECT_EQ(materialsWritten(plan), R"({"a":{"texture":"../../etc/passwd"},"b":{"texture":"sub/x.png"},)"
                                      R"("c":{"normal":"x\\y.png"},"d":{"texture":".."},)"
                                      R"("e":{"texture":".hidden.png"}})");
    for (const std::string& path : asked)
        EXPECT_FALSE(path.starts_with("textures/")) << path;

    // Model names, given or made, must be plain.
    const auto into = memory({{"models/a-.obj", ""}});
    // The source has a file for each bad name, so the refusals below come from the name check and
    // not from a model that is missing.
    const auto bad = memory({{"models/a-.obj", ""}, {"models/../x.obj", ""}, {"models/sub/b.obj", ""}});
    EXPECT_EQ(refusalOf([&] { ModelCopy::plan("../x", bad, into, std::nullopt, true); }),
              "../x | “../x” isn't a model name: it can't be empty or hold \".\", \"--\", \"/\" or \"\\\"");
    EXPECT_EQ(refusalOf([&] { ModelCopy::plan("sub/b", bad, into, std::nullopt, true); }).substr(0, 8),
              "sub/b | ");
    // The new name is checked like the source's name, as it becomes part of the paths to be
    // written.
    EXPECT_EQ(
        refusalOf([&] { ModelCopy::plan("a-", bad, into, std::string("../../y"), true); }).substr(0, 10),
        "../../y | ");
    // A made name can break the rule although the given one keeps it: "a-" is plain, but it is
    // taken, and adding "-2" gives "a--2", which holds the forbidden "--".
    EXPECT_EQ(refusalOf([&] { ModelCopy::plan("a-", bad, into, std::nullopt, false); }).substr(0, 7),
              "a--2 | ");
}

TEST(ModelCopyMends, AFileThatCantBeReadFailsThePlan) {
    const auto source = memory({{"models/bench.obj", "usemtl lamp\n"},
                                {"models/bench.far.obj", "far"},
                                {"materials.json", R"({"materials": {"lamp": {"texture": "lamp.png"}}})"},
                                {"textures/lamp.png", "lamp"}});
    const auto into = memory({{"models/bench.obj", "old"}, {"models/bench.far.obj", "old far"}});
    // One file fails per round while the others read normally. Taken as missing, the far level
    // would make the replace remove the target's "bench.far.obj", the texture would leave a
    // material pointing at nothing, and materials.json would drop the model's materials. The error
    // has to reach the caller unchanged instead.
    for (const std::string broken : {"models/bench.far.obj", "textures/lamp.png", "materials.json"}) {
        ModelCopy::Folder from{source.models, [&](const std::string& path) {
                                   if (path == broken) throw ModelCopyError(path, path + " can't be read");
                                   return source.file(path);
                               }};
        EXPECT_EQ(refusalOf([&] { ModelCopy::plan("bench", from, into, std::nullopt, true); }),
                  broken + " | " + broken + " can't be read");
    }
}

TEST(ModelCopyMends, ATargetMaterialsFileThatDoesntReadIsNeverRewritten) {
    const auto from = memory({{"models/bench.obj", "usemtl wood\n"},
                              {"models/plain.obj", "v 0 0 0\n"},
                              {"materials.json", R"({"materials": {"wood": {}}})"}});
    struct Case {
        std::string target;
        std::string message;
    };
    // The first text is 25 characters long and lacks two closing braces, so the parser stops at
    // column 26, just past the end. The messages are compared as prefixes because the parser's own
    // reason follows the colon.
    const Case cases[] = {
        {"{\"materials\": {\"wood\": {}", "doesn't parse (line 1, column 26: "},
        {"[1, 2]", "isn't an object { … }"},
        {R"({"materials": ["wood"]})", "has a \"materials\" that isn't an object { … }"},
    };
    for (const Case& c : cases) {
        const auto into = memory({{"materials.json", c.target}});
        const std::string outcome =
            refusalOf([&] { ModelCopy::plan("bench", from, into, std::nullopt, false); });
        EXPECT_TRUE(outcome.starts_with("materials.json | the target's materials.json " + c.message))
            << outcome;
        // A model that adds no material leaves the file alone, so its copy goes ahead.
        EXPECT_EQ(written(planned(from, into, false, std::nullopt, "plain")),
                  (TextFiles{{"models/plain.obj", "v 0 0 0\n"}}));
    }
}

TEST(YourModelsWrite, WritesRemovesAndMakesFolders) {
    rovantest::TempDir dir;
    const fs::path library = dir.path / "Documents/Rovan Models";
    rovantest::writeFile(library / "models/old.obj", "old");
    // The write makes the missing parent folders of a file it stores, here "textures/sub".
    // Removing a file that isn't there is no error and must not create its folder, which is why
    // "gone" is checked below. Passing bare files instead of a plan gives no list of fresh paths.
    YourModels::write(ModelCopy::Files{{"textures/sub/a.png", voveravu::toBytes("png")},
                                       {"models/old.obj", std::nullopt},
                                       {"models/never.obj", std::nullopt},
                                       {"gone/never.obj", std::nullopt},
                                       {"materials.json", voveravu::toBytes("{}\n")}},
                      library);
    EXPECT_EQ(rovantest::fileText(library / "textures/sub/a.png"), "png");
    EXPECT_EQ(rovantest::fileText(library / "materials.json"), "{}\n");
    EXPECT_FALSE(fs::exists(library / "models/old.obj"));
    EXPECT_FALSE(fs::exists(library / "gone"));
}

TEST(YourModelsWrite, RefusesPathsAndLinksThatLeaveTheFolder) {
    rovantest::TempDir dir;
    const fs::path library = dir.path / "library";
    const fs::path outside = dir.path / "outside";
    rovantest::writeFile(outside / "keep.png", "keep");
    // Refused are absolute and empty paths, empty parts (also from a trailing slash), "." and ".."
    // parts, and a NUL. The NUL case needs its explicit length, or the literal would end at "a",
    // which is a valid path.
    for (const std::string& path : std::vector<std::string>{"/etc/x", "", "a//b", "./a", "a/.", "../a",
                                                            "a/../../b", "a/", std::string("a\0b", 3)}) {
        try {
            YourModels::write(
                ModelCopy::Files{{"materials.json", voveravu::toBytes("{}")}, {path, voveravu::toBytes("x")}},
                library);
            ADD_FAILURE() << "wrote " << path;
        } catch (const fs::filesystem_error& error) {
            EXPECT_EQ(error.code(), std::errc::invalid_argument) << path;
        }
        // The good file in the same call must not appear either: all paths are checked before the
        // first write, so a refused call leaves no half-applied copy.
        EXPECT_FALSE(fs::exists(library / "materials.json"))
            << "nothing is written when one path is bad: " << path;
    }

    // A folder link: neither a write nor a removal goes through it.
    fs::create_directories(library);
    // "textures/new.png" is a plain path and passes the check on its text. Only looking at the
    // folders on disk shows that "textures" leads elsewhere, so the write has to check both.
    fs::create_directory_symlink(outside, library / "textures");
    EXPECT_THROW(YourModels::write(ModelCopy::Files{{"textures/new.png", voveravu::toBytes("x")}}, library),
                 fs::filesystem_error);
    EXPECT_THROW(YourModels::write(ModelCopy::Files{{"textures/keep.png", std::nullopt}}, library),
                 fs::filesystem_error);
    EXPECT_FALSE(fs::exists(outside / "new.png"));
    EXPECT_EQ(rovantest::fileText(outside / "keep.png"), "keep");

    // A file link is replaced, never written through.
    fs::create_directories(library / "models");
    fs::create_symlink(outside / "keep.png", library / "models/bench.obj");
    // Here the link is the last part of the path, not a folder on the way. The write puts a
    // regular file in the link's place, so the file it pointed to keeps its text.
    YourModels::write(ModelCopy::Files{{"models/bench.obj", voveravu::toBytes("model")}}, library);
    EXPECT_FALSE(fs::is_symlink(library / "models/bench.obj"));
    EXPECT_EQ(rovantest::fileText(library / "models/bench.obj"), "model");
    EXPECT_EQ(rovantest::fileText(outside / "keep.png"), "keep");
}

// A target whose scan found nothing (as when its models folder can't be walked) still has its
// model: the copy made without replace fails rather than overwrite it, before anything else is
// written.
TEST(ModelCopyMends, ACopyWithoutReplaceNeverOverwritesAModel) {
    rovantest::TempDir dir;
    rovantest::writeFile(dir.path / "models/bench.obj", "theirs");
    const auto from =
        memory({{"models/bench.obj", "usemtl wood\n"}, {"materials.json", R"({"materials": {"wood": {}}})"}});
    // The set of models is empty while file reads still work, which is how a target looks after a
    // failed scan. The plan then believes that "bench" is free.
    const ModelCopy::Folder blind{{}, ModelCopy::Folder::disk(dir.path).file};
    const auto plan = planned(from, blind, false);
    // The rest of the test needs this collision; under any other name the write would succeed and
    // prove nothing.
    ASSERT_EQ(plan.name, "bench");
    try {
        // The whole plan is passed, not just its files, because the fresh paths are what makes the
        // write refuse an existing model.
        YourModels::write(plan, dir.path);
        ADD_FAILURE() << "overwrote the model";
    } catch (const fs::filesystem_error& error) {
        EXPECT_EQ(error.code(), std::errc::file_exists);
    }
    EXPECT_EQ(rovantest::fileText(dir.path / "models/bench.obj"), "theirs");
    // The collision is found before materials.json is written, so the failed copy adds no
    // materials, and no "bench.obj.new" is left beside the model.
    EXPECT_FALSE(fs::exists(dir.path / "materials.json"));
    EXPECT_FALSE(fs::exists(dir.path / "models/bench.obj.new"));
}

TEST(ModelCopyDisk, CopiesBetweenFoldersOnDisk) {
    rovantest::TempDir dir;
    const fs::path pack = dir.path / "pack";
    const fs::path library = dir.path / "library";
    // The near and far levels lie in different folders on purpose: levels are gathered by file
    // name across all subfolders of "models".
    rovantest::writeFile(pack / "models/benches/bench.obj", "usemtl lamp\n");
    rovantest::writeFile(pack / "models/bench.far.obj", "far");
    rovantest::writeFile(pack / "materials.json", R"({"materials": {"lamp": {"texture": "lamp.png"}}})");
    rovantest::writeFile(pack / "textures/lamp.png", "lamp");
    rovantest::writeFile(library / "models/deep/bench.obj", "theirs");

    const auto from = ModelCopy::Folder::disk(pack);
    const auto into = ModelCopy::Folder::disk(library);
    EXPECT_EQ(from.models, Names{"bench"});
    EXPECT_EQ(into.models, Names{"bench"});
    // A disk folder is asked with flat paths, "models/" plus the file name, wherever the file
    // really lies. The real nested path therefore finds nothing. Missing files, and a root that
    // doesn't exist, give an empty optional and no error.
    EXPECT_EQ(into.file("models/bench.obj"), voveravu::toBytes("theirs")); // found in its subfolder
    EXPECT_EQ(into.file("models/deep/bench.obj"), std::nullopt);
    EXPECT_EQ(into.file("textures/none.png"), std::nullopt);
    EXPECT_EQ(ModelCopy::Folder::disk(dir.path / "none").file("materials.json"), std::nullopt);

    const auto plan = ModelCopy::plan("bench", from, into, std::nullopt, false);
    ASSERT_TRUE(plan);
    YourModels::write(*plan, library);
    // The copy lands directly in "models" as "bench-2", since the "bench" in "models/deep" makes
    // that name taken although no "models/bench.obj" exists.
    EXPECT_EQ(YourModels::list(YourModels::models(library)), (std::vector<std::string>{"bench", "bench-2"}));
    EXPECT_EQ(rovantest::fileText(library / "models/bench-2.far.obj"), "far");
    EXPECT_EQ(rovantest::fileText(library / "textures/lamp.png"), "lamp");
    EXPECT_EQ(rovantest::fileText(library / "materials.json"),
              "{\n  \"materials\": {\n    \"lamp\": {\n      \"texture\": \"lamp.png\"\n    }\n  }\n}\n");
    EXPECT_EQ(rovantest::fileText(library / "models/deep/bench.obj"), "theirs");
}

TEST(ModelCopyDisk, ReadsNothingThroughALinkLeavingTheRoot) {
    rovantest::TempDir dir;
    const fs::path pack = dir.path / "pack";
    rovantest::writeFile(dir.path / "secret.png", "secret");
    rovantest::writeFile(pack / "models/bench.obj", "usemtl lamp\n");
    rovantest::writeFile(pack / "materials.json", R"({"materials": {"lamp": {"texture": "lamp.png"}}})");
    rovantest::writeFile(pack / "textures/inside.png", "inside");
    // The first link leads out of the pack; the second is relative to its own folder and stays
    // inside. Links are judged by where they end, not refused as such.
    fs::create_symlink(dir.path / "secret.png", pack / "textures/lamp.png");
    fs::create_symlink("inside.png", pack / "textures/near.png");
    const auto from = ModelCopy::Folder::disk(pack);
    EXPECT_EQ(from.file("textures/near.png"),
              voveravu::toBytes("inside")); // a link that stays inside is fine
    // The message names the full path on disk, while the error's path stays the relative one that
    // was asked for.
    const std::string leaves = (pack / "textures/lamp.png").string() + " leads out of " + pack.string() +
                               " through a link or \"..\"";
    EXPECT_EQ(refusalOf([&] { from.file("textures/lamp.png"); }), "textures/lamp.png | " + leaves);
    EXPECT_EQ(refusalOf([&] { from.file("../secret.png"); }),
              "../secret.png | " + (pack / "../secret.png").string() + " leads out of " + pack.string() +
                  " through a link or \"..\"");
    // The plan passes the refusal on. Treating the texture as missing would let the copy go ahead
    // with a material whose texture was silently left behind.
    EXPECT_EQ(
        refusalOf([&] { ModelCopy::plan("bench", from, ModelCopy::Folder::files({}), std::nullopt, false); }),
        "textures/lamp.png | " + leaves);
}

// The child half of the test below: a plan whose source can't read its second file.
TEST(ModelCopyUnderFault, ChildPlansWhileAReadFails) {
    // The parent test sets this variable for its child. In an ordinary run it is absent and the
    // test is skipped, as no read would fail there.
    const char* folder = std::getenv("ROVAN_FAULT_FOLDER");
    if (!folder) GTEST_SKIP() << "runs only as the child of the fault test below";
    const auto from = ModelCopy::Folder::disk(fs::path(folder) / "pack");
    // The target is held in memory, so its reads open no files and can't shift the count that
    // picks the failing one. It has a far level because that is the file a replace would wrongly
    // remove.
    const auto into = ModelCopy::Folder::files({{"models/bench.far.obj", voveravu::toBytes("old far")}});
    EXPECT_EQ(refusalOf([&] { ModelCopy::plan("bench", from, into, std::nullopt, true); }),
              "models/bench.far.obj | " + (fs::path(folder) / "pack/models/bench.far.obj").string() +
                  " can't be read: Input/output error");
}

// A level the disk can't read is an error, not a missing level whose target file a replace removes.
TEST(ModelCopyUnderFault, AnUnreadableLevelFailsThePlan) {
    rovantest::TempDir dir;
    rovantest::writeFile(dir.path / "pack/models/bench.obj", "near");
    rovantest::writeFile(dir.path / "pack/models/bench.far.obj", "far");
    // The plain file is the source's first read, the far level its second.
    const auto child =
        rovantest::runTestUnderFault("ModelCopyUnderFault.ChildPlansWhileAReadFails", "openat2", "EIO:when=2",
                                     {"ROVAN_FAULT_FOLDER=" + dir.path.string()});
    if (!child) GTEST_SKIP() << "strace is not installed (or the child did not end)";
    EXPECT_EQ(child->status, 0) << child->output;
    // An exit status of 0 isn't enough, because a skipped test also ends with 0. The line with one
    // passed test shows that the child really ran its check.
    EXPECT_NE(child->output.find("[  PASSED  ] 1 test"), std::string::npos) << child->output;
}
