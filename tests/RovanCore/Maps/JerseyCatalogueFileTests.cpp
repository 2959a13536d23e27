/*
 * Checks the reading of jersey catalogues, from single faults in the JSON up to the catalogue in
 * the source tree. Small builders assemble the text from four needed designs and a fifth, flames,
 * that a case can spoil. One test runs a table of such texts through JerseyCatalogue::read and
 * compares the first fault's message, and another compares the designs that read returns. The rest
 * load copies from temporary folders, ask the shared catalogue about patterns, and compare the
 * shipped folder with what its script makes.
 */
#include "RovanCore/Maps/JerseyCatalogue.hpp"
#include "VoverAvu/Support/Bytes.hpp"
#include "tests/Common/FileText.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/Common/TempDir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace rovancore;
namespace fs = std::filesystem;

namespace {

using Files = std::optional<std::set<std::string>>;

// These four designs together pass the checks on the whole catalogue, so a case built on them
// fails for its own fault and not for a missing design.
const std::string solid = R"({"id": "solid", "name": "Plain", "unlock": {"level": 1}})";
// The one design of the four with a picture. A test that passes a set of file names has to list
// world-bands.png, or the fault is reported at index 1 before flames is reached.
const std::string worlds = R"({"id": "world-bands", "name": "World Bands", "art": "world-bands.png",
                               "unlock": {"worn": "worlds"}})";
const std::string kom = R"({"id": "mountain-dots", "name": "Mountain Dots", "unlock": {"worn": "kom"}})";
const std::string sprint =
    R"({"id": "sprint-arrows", "name": "Sprint Arrows", "unlock": {"worn": "sprint"}})";

// The separator goes before each design but the first, told by whether the text is still empty. No
// designs give "", which is how fileOf({}) makes an empty list.
std::string joined(const std::vector<std::string>& designs) {
    std::string out;
    for (const std::string& design : designs)
        out += (out.empty() ? "" : ", ") + design;
    return out;
}

// The designs go in as they are, unchecked, so a case can pass "[]" where an object belongs. The
// text ends in the outer object's brace, which padded relies on.
std::string fileOf(const std::vector<std::string>& designs) {
    return R"({"format": "rovan-jerseys", "version": 1, "jerseys": [)" + joined(designs) + "]}";
}

// The flames design with the given members, after the four that every catalogue needs: index 4.
std::string flames(const std::string& members) {
    // The comma after the id is fixed, so the members can't be empty: that would leave a trailing
    // comma, and the fault would be in the JSON rather than in the design.
    return R"({"id": "flames", )" + members + "}";
}
// Flames comes last so that its messages start with "jerseys[4] (flames)" and the four designs
// before it have already passed.
std::string withFlames(const std::string& members) {
    return fileOf({solid, worlds, kom, sprint, flames(members)});
}
// Valid members without an id, so that the cases for a missing id or a capital in it can put their
// own in front and have no second fault.
const std::string flamesOK = R"("name": "Flames", "unlock": {"level": 9})";
// The art goes in as raw JSON, so the caller brings the quotes. That lets a case pass 3 or null as
// well as a string.
std::string flamesArt(const std::string& art) {
    return withFlames(R"("name": "Flames", "art": )" + art + R"(, "unlock": {"level": 9})");
}
// Here the quotes are supplied, and the name is not escaped. A C++ "\\t" therefore arrives as the
// JSON escape \t and becomes a tab when parsed, while a raw tab would already break the JSON.
std::string flamesName(const std::string& name) {
    return withFlames(R"("name": ")" + name + R"(", "unlock": {"level": 9})");
}
// The unlock is raw JSON too, and comes last: the design's closing brace is added by flames.
std::string flamesUnlock(const std::string& unlock) {
    return withFlames(R"("name": "Flames", "unlock": )" + unlock);
}

std::string repeated(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// The file padded with blanks inside the outer object to exactly `bytes`.
std::string padded(std::string file, std::size_t bytes) {
    // The blanks go just before the last brace, where JSON allows them, so a valid file stays
    // valid and its size alone changes. The file must not already be longer than the wanted size,
    // since the unsigned subtraction would wrap.
    file.insert(file.size() - 1, bytes - file.size(), ' ');
    return file;
}

// n designs in all: the four needed ones and level designs after them.
std::string designsInAll(int n) {
    // Numbering starts at 4 to match the index, so 128 adds d4 to d127, which is 124 designs with
    // ids of their own. An n below 4 still gives the four needed ones.
    std::vector<std::string> designs{solid, worlds, kom, sprint};
    for (int i = 4; i < n; ++i)
        designs.push_back(R"({"id": "d)" + std::to_string(i) + R"(", "name": "D", "unlock": {"level": 2}})");
    return fileOf(designs);
}

// The message of the first fault, or "" when the file reads.
std::string problemOf(const std::string& file, const Files& files = std::nullopt) {
    // Any other kind of exception passes through and fails the test. Without a set of files, the
    // pictures that a design names aren't looked for, so art can be tested for its form alone.
    try {
        JerseyCatalogue::read(voveravu::view(file), files, std::nullopt);
        return "";
    } catch (const JerseyCatalogue::Problem& problem) {
        // Run for each faulty case, so that what() and the message field can't drift apart.
        EXPECT_EQ(std::string(problem.what()), problem.message);
        return problem.message;
    }
}

// Gives the parser's own wording for a bad text, so the expected messages follow the parser
// instead of copying it. The limits have to stop a text where the reader's do: the deep case nests
// 7 containers, one past 6, and the long string has 257 characters, one past 256. A text that
// parses gives "".
std::string parseText(const std::string& text) {
    try {
        JSONValue::parse(text, JSONParseLimits{6, 10'000, 256});
    } catch (const JSONParseError& error) {
        return error.what();
    }
    return "";
}

} // namespace

// The table fixes the order of the checks as well as their wording: where a file has two faults,
// the expected message is that of the earlier check.
TEST(JerseyCatalogueFile, EveryCheckAndItsMessage) {
    // The prefix once the id is known. Faults found earlier, such as an unknown key or a bad id,
    // carry the index alone.
    const std::string Q = "jerseys[4] (flames): ";
    const std::string nameMessage = Q + "the name should be 1\u201324 characters";
    // For a level that is a number but not a whole one from 1 to 99, such as 0, 2.5 or 1e300. 2.0
    // counts as 2 and passes.
    const std::string levelMessage = Q + "level should be 1 to 99";
    // For an unlock of the wrong shape: no key, two keys, an unknown key, or a value of the wrong
    // type. The string "2" gets this message, not the one about the range.
    const std::string unlockMessage =
        Q + "unlock should be one of {\"level\": n}, {\"feat\": \u2026} or {\"worn\": \u2026}";
    const std::string artMessage = Q + "art should be a PNG's file name, like \"flames.png\"";
    // One message covers a missing solid, a solid at another level and a solid with a picture.
    const std::string plainMessage = "needs \"solid\": the plain jersey (no pictures), at level 1";
    const std::string valid = withFlames(flamesOK);
    // Cases with three values leave files unset, which turns off the search for pictures. The
    // order of the fields matters, because the table fills them by position.
    struct Case {
        std::string what;
        std::string file;
        std::string message; // "" when it reads
        Files files = std::nullopt;
    };
    // Limits are tested from both sides: 262,144 bytes (256 × 1,024) read and one more doesn't,
    // and likewise 128 and 129 designs, 24 and 25 characters. The oversized run of "[" shows that
    // size is checked before parsing, as it would otherwise be reported as bad JSON. In "flames
    // twice" the first copy is at index 3, so the fault is put on the second, at 4. With neither
    // worlds nor kom, worlds is the one named.
    const std::vector<Case> cases{
        {"valid", valid, ""},
        // The file as a whole, in the order of the checks.
        {"262,144 bytes", padded(valid, 262'144), ""},
        {"262,145 bytes", padded(valid, 262'145), "jerseys.json is over 256 KB"},
        {"too large before parsing", std::string(262'145, '['), "jerseys.json is over 256 KB"},
        {"empty", "", "jerseys.json isn't valid JSON (" + parseText("") + ")"},
        {"too deep", R"({"jerseys": [[[[[[1]]]]]]})",
         "jerseys.json isn't valid JSON (" + parseText(R"({"jerseys": [[[[[[1]]]]]]})") + ")"},
        {"long string", "{\"format\": \"" + std::string(257, 'a') + "\"}",
         "jerseys.json isn't valid JSON (" + parseText("{\"format\": \"" + std::string(257, 'a') + "\"}") +
             ")"},
        {"array", "[" + valid + "]", "jerseys.json should be an object"},
        {"no format", R"({"version": 1, "jerseys": []})", "format should be \"rovan-jerseys\""},
        {"format and version wrong", R"({"format": "rovan-jersey", "version": 2})",
         "format should be \"rovan-jerseys\""},
        {"version 1.0",
         R"({"format": "rovan-jerseys", "version": 1.0, "jerseys": [)" +
             joined({solid, worlds, kom, sprint}) + "]}",
         ""},
        {"version \"1\"", R"({"format": "rovan-jerseys", "version": "1", "jerseys": []})",
         "version should be 1"},
        {"version 2", R"({"format": "rovan-jerseys", "version": 2, "jerseys": []})", "version should be 1"},
        {"extra key, no jerseys", R"({"format": "rovan-jerseys", "version": 1, "extra": true})",
         "\"extra\" isn't a field of jerseys.json"},
        {"two extra keys: the first named",
         R"({"zeta": 1, "format": "rovan-jerseys", "version": 1, "alpha": 2})",
         "\"zeta\" isn't a field of jerseys.json"},
        {"no jerseys", R"({"format": "rovan-jerseys", "version": 1})", "jerseys should be a list"},
        {"jerseys an object", R"({"format": "rovan-jerseys", "version": 1, "jerseys": {}})",
         "jerseys should be a list"},
        {"0 designs", fileOf({}), "jerseys should have 1 to 128 designs"},
        {"128 designs", designsInAll(128), ""},
        {"129 designs", designsInAll(129), "jerseys should have 1 to 128 designs"},
        {"flames twice", fileOf({solid, worlds, kom, flames(flamesOK), flames(flamesOK), sprint}),
         "jerseys[4]: the id \"flames\" is used twice"},
        // One design, in the order of its checks.
        {"design not an object", fileOf({solid, worlds, kom, sprint, "[]"}),
         "jerseys[4] should be an object"},
        {"unknown design key", withFlames(flamesOK + R"(, "colour": 1, "hue": 2)"),
         "jerseys[4]: \"colour\" isn't a field of a jersey"},
        {"no id", fileOf({solid, worlds, kom, sprint, "{" + flamesOK + "}"}),
         "jerseys[4]: needs an id of 1\u201340 lower-case letters and digits in words joined by hyphens, "
         "like "
         "\"cadence-cola\""},
        {"capital id", fileOf({solid, worlds, kom, sprint, R"({"id": "Flames", )" + flamesOK + "}"}),
         "jerseys[4]: needs an id of 1\u201340 lower-case letters and digits in words joined by hyphens, "
         "like "
         "\"cadence-cola\""},
        {"no name", withFlames(R"("unlock": {"level": 9})"), Q + "needs a name"},
        {"name a number", withFlames(R"("name": 3, "unlock": {"level": 9})"), Q + "needs a name"},
        {"24 characters", flamesName(repeated("x", 24)), ""},
        {"25 characters", flamesName(repeated("x", 25)), nameMessage},
        {"24 accented letters", flamesName(repeated("\u00E9", 24)), ""},
        {"25 accented letters", flamesName(repeated("\u00E9", 25)), nameMessage},
        {"24 letters with combining accents", flamesName(repeated("e\u0301", 24)), ""},
        {"leading space", flamesName(" Flames"), nameMessage},
        {"trailing tab", flamesName("Flames\\t"), nameMessage},
        {"trailing no-break space", flamesName("Flames\u00A0"), nameMessage},
        {"line break", flamesName("Fla\\nmes"), nameMessage},
        {"trailing line break", flamesName("Flames\\n"), nameMessage},
        {"format character", flamesName("Fla\u200Bmes"), nameMessage},
        {"control character", flamesName("Fla\\u0085mes"), nameMessage},
        {"empty name", flamesName(""), nameMessage},
        {"blank name", flamesName("   "), nameMessage},
        {"art", flamesArt(R"("flames.png")"), ""},
        {"art with a capital", flamesArt(R"("Flames.png")"), artMessage},
        {"art .PNG", flamesArt(R"("flames.PNG")"), artMessage},
        {"art a number", flamesArt("3"), artMessage},
        {"art null", flamesArt("null"), artMessage},
        {"art no stem", flamesArt(R"(".png")"), artMessage},
        {"art in a folder", flamesArt(R"("../flames.png")"), artMessage},
        {"art stem from a hyphen", flamesArt(R"("-flames.png")"), artMessage},
        {"tint", withFlames(R"("name": "Flames", "tint": "flames.jpg", "unlock": {"level": 9})"),
         Q + "tint should be a PNG's file name, like \"flames-tint.png\""},
        {"art not beside", flamesArt(R"("flames.png")"), Q + "art \"flames.png\" isn't beside jerseys.json",
         std::set<std::string>{"world-bands.png", "flames-tint.png"}},
        {"art beside", flamesArt(R"("flames.png")"), "",
         std::set<std::string>{"world-bands.png", "flames.png"}},
        {"tint not beside",
         withFlames(
             R"("name": "Flames", "art": "flames.png", "tint": "flames-tint.png", "unlock": {"level": 9})"),
         Q + "tint \"flames-tint.png\" isn't beside jerseys.json",
         std::set<std::string>{"world-bands.png", "flames.png"}},
        {"no unlock", withFlames(R"("name": "Flames")"), unlockMessage},
        {"level 0", flamesUnlock(R"({"level": 0})"), levelMessage},
        {"level 100", flamesUnlock(R"({"level": 100})"), levelMessage},
        {"level 2.5", flamesUnlock(R"({"level": 2.5})"), levelMessage},
        {"level -1", flamesUnlock(R"({"level": -1})"), levelMessage},
        {"level 1e300", flamesUnlock(R"({"level": 1e300})"), levelMessage},
        {"level 99", flamesUnlock(R"({"level": 99})"), ""},
        {"level 2.0", flamesUnlock(R"({"level": 2.0})"), ""},
        {"level \"2\"", flamesUnlock(R"({"level": "2"})"), unlockMessage},
        {"level and feat", flamesUnlock(R"({"level": 2, "feat": "everest"})"), unlockMessage},
        {"no key", flamesUnlock("{}"), unlockMessage},
        {"a list", flamesUnlock(R"([{"level": 2}])"), unlockMessage},
        {"another key", flamesUnlock(R"({"rides": 100})"), unlockMessage},
        {"feat Everest", flamesUnlock(R"({"feat": "Everest"})"),
         Q + "feat \"Everest\" isn't one of rides-100, everest, first-win, series-win"},
        {"feat a number", flamesUnlock(R"({"feat": 1})"), unlockMessage},
        {"worn KOM", flamesUnlock(R"({"worn": "KOM"})"), Q + "worn \"KOM\" isn't one of worlds, kom, sprint"},
        // The whole catalogue.
        {"no solid", fileOf({worlds, kom, sprint}), plainMessage},
        {"solid at level 2",
         fileOf({R"({"id": "solid", "name": "Plain", "unlock": {"level": 2}})", worlds, kom, sprint}),
         plainMessage},
        {"solid with a tint",
         fileOf({R"({"id": "solid", "name": "Plain", "tint": "solid-tint.png", "unlock": {"level": 1}})",
                 worlds, kom, sprint}),
         plainMessage},
        {"two kom designs",
         fileOf({solid, worlds, kom, sprint, R"({"id": "kom-two", "name": "K", "unlock": {"worn": "kom"}})"}),
         "needs exactly one design worn as \"kom\" (has 2)"},
        {"no sprint design", fileOf({solid, worlds, kom}),
         "needs exactly one design worn as \"sprint\" (has 0)"},
        {"no worlds nor kom", fileOf({solid, sprint}), "needs exactly one design worn as \"worlds\" (has 0)"},
    };
    // EXPECT lets the remaining cases run after a failure, and the label tells which one failed.
    for (const Case& c : cases)
        EXPECT_EQ(problemOf(c.file, c.files), c.message) << c.what;
    // The parser's texts are what they say.
    EXPECT_TRUE(parseText("").starts_with("line 1, column 1: "));
}

// Hoops stands between the needed designs, so a reader that sorted or regrouped them would put
// something else at index 2.
TEST(JerseyCatalogueFile, ReadsDesignsInFileOrderWithTheFolder) {
    const std::string file = fileOf(
        {solid, worlds, R"({"id": "hoops", "name": "Hoops", "art": "hoops.png", "tint": "hoops-tint.png",
                   "unlock": {"feat": "first-win"}})",
         kom, sprint});
    // The set plays the part of a folder listing and has to hold each picture named, that of
    // worlds included.
    const JerseyCatalogue catalogue = JerseyCatalogue::read(
        voveravu::view(file), std::set<std::string>{"hoops.png", "hoops-tint.png", "world-bands.png"},
        fs::path("/jerseys"));
    // Stops here on a wrong count, since the lines below index into the list.
    ASSERT_EQ(catalogue.designs().size(), 5u);
    EXPECT_EQ(catalogue.folder(), fs::path("/jerseys"));
    EXPECT_EQ(catalogue.designs()[2], (JerseyDesign{*JerseyPattern::fromRaw("hoops"),
                                                    "Hoops",
                                                    "hoops.png",
                                                    "hoops-tint.png",
                                                    {JerseyFeat::firstWin}}));
    EXPECT_EQ(catalogue.designs()[0],
              (JerseyDesign{
                  JerseyPattern::solid(), "Plain", std::nullopt, std::nullopt, {JerseyUnlock::Level{1}}}));
    // Looks a design up by what it is worn for, and gives its pattern rather than its place in the
    // file.
    EXPECT_EQ(catalogue.worn(JerseyWorn::sprint), *JerseyPattern::fromRaw("sprint-arrows"));
    EXPECT_EQ(JerseyCatalogue::Problem("x"), JerseyCatalogue::Problem("x"));
}

// Sources are tried in order, and the first that reads wins. A faulty one costs one printed line
// and the search goes on. If none reads, the result is an empty catalogue, not an exception.
TEST(JerseyCatalogueFile, SharedFallsBackThroughItsSources) {
    rovantest::TempDir dir;
    const fs::path installed = dir.path / "bin" / "jerseys" / "jerseys.json";
    const fs::path development = dir.path / "Content" / "Jerseys" / "jerseys.json";
    fs::create_directories(installed.parent_path());
    fs::create_directories(development.parent_path());
    // Level 0 makes this copy parse and then fail a check, so load has to report it and move on to
    // the development copy.
    rovantest::writeText(installed, withFlames(R"("name": "Flames", "unlock": {"level": 0})"));
    rovantest::writeText(development, fileOf({solid, worlds, kom, sprint}));
    // An empty file will do, as the picture is looked for and not opened. The installed copy needs
    // one too, or its missing art at index 1 would be reported before the level.
    for (const fs::path& copy : {installed, development})
        rovantest::writeText(copy.parent_path() / "world-bands.png", "");
    const fs::path absent = dir.path / "nowhere" / "jerseys.json";
    const fs::path folder = dir.path / "folder";
    // A directory with the file's name: the path exists but isn't a regular file.
    fs::create_directories(folder / "jerseys.json");
    const fs::path fifo = dir.path / "fifo.json";
    // Nothing writes to this FIFO, so a plain blocking open for reading would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    std::vector<std::string> printed;
    // The lines gather in one list across calls, so it is cleared before each later load.
    const auto print = [&](const std::string& line) { printed.push_back(line); };
    // What isn't a readable regular file is passed over without a word, a FIFO without blocking.
    const std::vector<fs::path> sources{absent, folder / "jerseys.json", fifo, installed, development};
    const JerseyCatalogue catalogue = JerseyCatalogue::load(sources, print);
    EXPECT_EQ(printed, (std::vector<std::string>{
                           "[jerseys] jerseys.json: jerseys[4] (flames): level should be 1 to 99"}));
    // Four designs show that the development copy was used; the installed one has five.
    EXPECT_EQ(catalogue.designs().size(), 4u);
    EXPECT_EQ(catalogue.folder(), development.parent_path());

    // The development copy's pictures are looked for in its folder.
    fs::remove(development.parent_path() / "world-bands.png");
    printed.clear();
    // With its one source faulty, load has nothing to fall back on and returns an empty catalogue.
    EXPECT_TRUE(JerseyCatalogue::load(std::vector<fs::path>{development}, print).isEmpty());
    EXPECT_EQ(printed,
              (std::vector<std::string>{
                  "[jerseys] jerseys.json: jerseys[1] (world-bands): art \"world-bands.png\" isn't beside "
                  "jerseys.json"}));

    // A file far over the limit is reported, not read whole.
    rovantest::writeText(installed, std::string(3'000'000, ' '));
    printed.clear();
    // The absent second source adds no line, so the size message is the only one expected.
    EXPECT_TRUE(JerseyCatalogue::load(std::vector<fs::path>{installed, absent}, print).isEmpty());
    EXPECT_EQ(printed, (std::vector<std::string>{"[jerseys] jerseys.json: jerseys.json is over 256 KB"}));

    printed.clear();
    EXPECT_TRUE(JerseyCatalogue::load({}, print).isEmpty());
    EXPECT_TRUE(printed.empty());
}

TEST(JerseyCatalogueFile, PatternTitlesAndLevelsAskTheSharedCatalogue) {
    // Whatever the shared catalogue is where the tests run, its designs answer for their patterns.
    const JerseyCatalogue& shared = JerseyCatalogue::shared();
    // Compares addresses: both calls must give the same object, not equal copies.
    EXPECT_EQ(&shared, &JerseyCatalogue::shared());
    for (const JerseyDesign& design : shared.designs()) {
        EXPECT_EQ(design.id.title(), design.name);
        // Compares pointers, so the pattern must lead to the shared catalogue's own entry.
        EXPECT_EQ(design.id.design(), shared.design(design.id));
        EXPECT_EQ(design.id.unlockLevel(), design.unlock.level());
    }
    const auto missing = *JerseyPattern::fromRaw("polka-dots-x9");
    // The fallbacks below hold just for a pattern that the catalogue lacks, so the test stops if
    // this one is there.
    ASSERT_FALSE(shared.contains(missing));
    // Without a design, the title is made from the id: hyphens become spaces and each word gets a
    // capital, so "polka-dots-x9" gives "Polka Dots X9".
    EXPECT_EQ(missing.title(), "Polka Dots X9");
    EXPECT_EQ(missing.design(), nullptr);
    EXPECT_EQ(missing.unlockLevel(), std::nullopt);
    // A catalogue that has this id would answer with the design's own name, which may differ from
    // the one made from the id.
    if (!shared.contains(*JerseyPattern::fromRaw("polka-dots"))) {
        EXPECT_EQ(JerseyPattern::fromRaw("polka-dots")->title(), "Polka Dots");
    }
}

TEST(JerseyCatalogueFile, ShippedCatalogue) {
    const fs::path folder = fs::path(rovantest::sourceDir()) / "Content" / "Jerseys";
    // Holds every entry of the folder, jerseys.json included. It serves as the reader's set of
    // files and later as the list that the script's output must match.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    const std::string text = rovantest::fileText(folder / "jerseys.json");
    // A fault in the shipped file throws here and ends the test with its message.
    const JerseyCatalogue catalogue = JerseyCatalogue::read(voveravu::view(text), names, folder);

    EXPECT_GE(catalogue.designs().size(), 12u);
    EXPECT_LE(catalogue.designs().size(), 20u);
    for (const JerseyPattern& classic : JerseyPattern::classic())
        EXPECT_TRUE(catalogue.contains(classic)) << classic.rawValue();
    for (const char* retired : {"neon", "polka", "green", "rainbow"})
        EXPECT_FALSE(catalogue.contains(*JerseyPattern::fromRaw(retired))) << retired;
    const JerseyDesign* plain = catalogue.design(JerseyPattern::solid());
    // Stops before the pointer is used if solid is missing.
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->isPlain());
    EXPECT_EQ(plain->unlock.level(), 1);
    // A set, so several designs for one feat count once. Matching the size of allJerseyFeats then
    // means that no feat is left without a design.
    std::set<JerseyFeat> feats;
    // One entry for each naming, so a picture named by two designs counts twice. The folder's
    // listing is expected to be one longer, for jerseys.json itself.
    std::vector<std::string> pictures;
    for (const JerseyDesign& design : catalogue.designs()) {
        if (const auto* feat = std::get_if<JerseyFeat>(&design.unlock.value)) feats.insert(*feat);
        for (const auto& picture : {design.art, design.tint})
            if (picture) pictures.push_back((folder / *picture).string());
    }
    EXPECT_EQ(feats.size(), allJerseyFeats.size());
    EXPECT_EQ(catalogue.worn().size(), 3u);
    // Every file beside the catalogue is a picture it names.
    EXPECT_EQ(names.size(), pictures.size() + 1);

    // A skip returns from the test, so the checks that need no outside program stand above this
    // line, and nothing below it runs without pngcheck.
    if (!rovantest::hasProgram("/usr/bin/pngcheck")) GTEST_SKIP() << "no pngcheck";
    for (const std::string& picture : pictures)
        EXPECT_TRUE(rovantest::runWithInput("/usr/bin/pngcheck -q '" + picture + "'", "")) << picture;
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "no /usr/bin/python3";
    std::string list;
    for (const std::string& picture : pictures)
        list += picture + "\n";
    // Pillow opens each; every picture is a small square.
    const auto sizes = rovantest::runWithInput(
        rovantest::python + " -c 'import sys\nfrom PIL import Image\nfor p in sys.stdin.read().split():\n"
                            " im = Image.open(p); im.load(); print(im.size[0] == im.size[1] <= 256)'",
        list);
    if (!sizes) GTEST_SKIP() << "no Pillow";
    // One line for each picture, in a single comparison. Python's chained test holds when width
    // equals height and height is at most 256, so a 256 by 128 picture prints False and the texts
    // differ.
    EXPECT_EQ(*sizes, repeated("True\n", static_cast<int>(pictures.size())));

    // The script that made them makes the same bytes again.
    rovantest::TempDir again;
    // Must succeed before the comparison, which would otherwise run over an empty or half-filled
    // folder.
    ASSERT_TRUE(rovantest::runWithInput(rovantest::python + " " + rovantest::sourceDir() +
                                            "/tools/make-jerseys '" + again.path.string() + "'",
                                        ""));
    // The loop compares the bytes of each file made, and the names gathered here then show that
    // nothing shipped was left unmade. As names includes jerseys.json, the script has to write
    // that as well as the pictures.
    std::set<std::string> made;
    for (const auto& entry : fs::directory_iterator(again.path)) {
        made.insert(entry.path().filename().string());
        EXPECT_EQ(rovantest::fileText(entry.path()), rovantest::fileText(folder / entry.path().filename()))
            << entry.path().filename();
    }
    EXPECT_EQ(made, names);
}
