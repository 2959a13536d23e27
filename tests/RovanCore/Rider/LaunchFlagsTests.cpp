/*
 * Checks how the program's arguments become the values that steer a scripted run.
 * LaunchFlags::parse turns a list of arguments into one Values, and the tests compare that whole
 * set with defaults changed by the flags given, so side effects show up too. readNumber is
 * compared with the C library's strtod. The static readers work on a list kept for the whole
 * process, so one test starts this program again with real arguments and lets a disabled test
 * check them there.
 */
#include "RovanCore/Rider/LaunchFlags.hpp"
#include "RovanCore/Support/ProcessArguments.hpp"
#include "RovanCore/Support/ResourceFolder.hpp"
#include "RovanJSON/JSON.hpp"
#include "tests/Common/PythonJSON.hpp"
#include "tests/Common/Spawned.hpp"
#include "tests/RovanCore/Language/LocalizerTestSupport.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cmath>
#include <functional>
#include <latch>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace rovancore;
using Values = LaunchFlags::Values;

namespace {

// Puts a program path in front, as in a real argument list, so the cases need to give only their
// flags.
Values parsed(std::vector<std::string> flags) {
    flags.insert(flags.begin(), "/usr/bin/rovan");
    return LaunchFlags::parse(flags);
}

// The expected result is written as edits to a default Values. Whatever a case doesn't mention
// must therefore keep its default.
struct FlagCase {
    const char* name;
    std::vector<std::string> flags;      // after the program path
    std::function<void(Values&)> expect; // the changes from the values of no flag at all
};

} // namespace

// Each sequence against the whole set of values, so a flag that sets something it shouldn't fails
// too. Every case but the first holds a "-rovan-" argument, so it is scripted.
TEST(LaunchFlags, Sequences) {
    const auto scripted = [](std::function<void(Values&)> more) {
        // The inner function is captured by copy because the returned one is called long after
        // this call has ended.
        return [more](Values& v) {
            v.scripted = true;
            more(v);
        };
    };
    // For a flag with a single value, only its first occurrence counts, even when that one can't
    // be read: "far" followed by a later 40 leaves skipTo absent. A text value is simply the next
    // argument, whatever it looks like. Unreadable values set nothing, but the run still counts as
    // scripted.
    const std::vector<FlagCase> cases{
        {"no flag", {"--rovan-map", "rovan-demo", "-ROVAN-MAP", "x", "-rovan"}, [](Values&) {}},
        {"map last", {"-rovan-map"}, scripted([](Values&) {})},
        {"a flag as a value", {"-rovan-map", "-rovan-demo"}, scripted([](Values& v) {
             // "-rovan-demo" is used twice: as the map's value, and as a presence flag, since
             // those are looked for at every position.
             v.map = "-rovan-demo";
             v.demoBike = true;
         })},
        {"first occurrence", {"-rovan-skip", "12", "-rovan-skip", "40"}, scripted([](Values& v) {
             v.skipTo = 12;
         })},
        {"first occurrence without its number",
         {"-rovan-skip", "far", "-rovan-skip", "40"},
         scripted([](Values&) {})},
        {"laps 3.5", {"-rovan-laps", "3.5"}, scripted([](Values&) {})},
        {"laps +3", {"-rovan-laps", "+3"}, scripted([](Values& v) { v.raceLaps = 3; })},
        {"laps beyond 64 bits", {"-rovan-laps", "9223372036854775808"}, scripted([](Values&) {})},
        {"seed -1", {"-rovan-seed", "-1"}, scripted([](Values&) {})},
        {"seed top", {"-rovan-seed", "18446744073709551615"}, scripted([](Values& v) {
             // 2^64 - 1 is the largest seed. One more sets nothing; it neither wraps round to 0
             // nor stops at the top.
             v.seed = std::numeric_limits<std::uint64_t>::max();
         })},
        {"seed past the top", {"-rovan-seed", "18446744073709551616"}, scripted([](Values&) {})},
        {"integers", {"-rovan-hrcap", "-5", "-rovan-ride-minutes", "0045"}, scripted([](Values& v) {
             // Leading zeros don't mean octal: "0045" is 45, not 37. Negative integers pass
             // without a lower limit.
             v.heartCap = -5;
             v.rideMinutes = 45;
         })},
        {"time scale no number", {"-rovan-timescale", "fast"}, scripted([](Values&) {})},
        {"time scale 0", {"-rovan-timescale", "0"}, scripted([](Values& v) { v.timeScale = 0; })},
        {"time scale unbounded", {"-rovan-timescale", "-1e300"}, scripted([](Values& v) {
             // Any finite number is taken as it is, with no clamping. Only NaN, the infinities and
             // texts that are no number leave the default of 1.
             v.timeScale = -1e300;
         })},
        {"time scale NaN", {"-rovan-timescale", "NaN"}, scripted([](Values&) {})},
        {"time scale infinite", {"-rovan-timescale", "-inf"}, scripted([](Values&) {})},
        {"numbers",
         {"-rovan-window", "1280.5", "-rovan-dayclock", "0x1.8p1", "-rovan-practice-km", "1e3",
          "-rovan-mp-skip", "-0.25"},
         scripted([](Values& v) {
             // Hexadecimal floating point is read too: 0x1.8p1 is 1.5 × 2 = 3.
             v.windowWidth = 1280.5;
             v.dayClock = 3;
             v.practiceKm = 1000;
             v.mpSkip = -0.25;
         })},
        {"graphics balanced", {"-rovan-graphics", "balanced"}, scripted([](Values& v) {
             // The flag accepts "balanced" besides the stored text "batterySaver", which
             // graphicsQualityFromRaw alone would refuse.
             v.graphics = GraphicsQuality::balanced;
         })},
        {"graphics batterySaver", {"-rovan-graphics", "batterySaver"}, scripted([](Values& v) {
             v.graphics = GraphicsQuality::balanced;
         })},
        {"graphics Ultra", {"-rovan-graphics", "Ultra"}, scripted([](Values&) {})},
        {"graphics ultra", {"-rovan-graphics", "ultra"}, scripted([](Values& v) {
             v.graphics = GraphicsQuality::ultra;
         })},
        {"choices",
         {"-rovan-mode", "race", "-rovan-race-format", "elimination", "-rovan-world", "mars", "-rovan-time",
          "night", "-rovan-weather", "rain", "-rovan-course", "timeTrial"},
         scripted([](Values& v) {
             // These words are matched with their exact case, as the next row shows by giving each
             // in another case and setting nothing.
             v.soloMode = SoloMode::race;
             v.raceFormat = RaceFormat::elimination;
             v.world = WorldChoice::mars;
             v.time = TimeChoice::night;
             v.weather = WeatherChoice::rain;
             v.courseType = CourseType::timeTrial;
         })},
        {"choices in another case",
         {"-rovan-mode", "Race", "-rovan-race-format", "Points", "-rovan-world", "MARS", "-rovan-time",
          "Night", "-rovan-weather", "Rain", "-rovan-course", "timetrial"},
         scripted([](Values&) {})},
        {"voices ON", {"-rovan-voices", "ON"}, scripted([](Values& v) { v.voices = true; })},
        {"voices Kokoro", {"-rovan-voices", "Kokoro"}, scripted([](Values& v) { v.voices = true; })},
        {"voices no", {"-rovan-voices", "no"}, scripted([](Values& v) { v.voices = false; })},
        {"voices last", {"-rovan-voices"}, scripted([](Values&) {})},
        {"metalfx ON", {"-rovan-metalfx", "ON"}, scripted([](Values&) {})},
        {"metalfx on", {"-rovan-metalfx", "on"}, scripted([](Values& v) { v.metalFX = true; })},
        {"metalfx off", {"-rovan-metalfx", "off"}, scripted([](Values& v) { v.metalFX = false; })},
        {"window 1280x800", {"-rovan-mac-window", "1280x800"}, scripted([](Values& v) {
             v.macWindow = std::vector<double>{1280, 800};
         })},
        {"window 1280x800+10+20", {"-rovan-mac-window", "1280x800+10+20"}, scripted([](Values& v) {
             // Four numbers add a position to the size. Three numbers or one are refused as a
             // whole, so the list holds either two or four.
             v.macWindow = std::vector<double>{1280, 800, 10, 20};
         })},
        {"window 1280x800+10", {"-rovan-mac-window", "1280x800+10"}, scripted([](Values&) {})},
        {"window 1280", {"-rovan-mac-window", "1280"}, scripted([](Values&) {})},
        {"window 1280xx800", {"-rovan-mac-window", "1280xx800"}, scripted([](Values& v) {
             // The text is cut at each x and +, and pieces that are no number are left out. Here
             // the pieces are "1280", an empty one and "800".
             v.macWindow = std::vector<double>{1280, 800};
         })},
        {"window with words", {"-rovan-mac-window", "wide1280xtall+1280x800"}, scripted([](Values& v) {
             // The pieces are "wide1280", "tall", "1280" and "800"; the first two are no numbers,
             // which leaves two. The count is checked after they are dropped.
             v.macWindow = std::vector<double>{1280, 800};
         })},
        {"window capital X", {"-rovan-mac-window", "1280X800"}, scripted([](Values&) {})},
        {"window nan", {"-rovan-mac-window", "nanx1280x800"}, scripted([](Values& v) {
             v.macWindow = std::vector<double>{1280, 800};
         })},
        {"three snapshots",
         {"-rovan-snapshot", "a.png", "5", "-rovan-snapshot", "b.png", "soon", "-rovan-snapshot", "c.png",
          "2.5"},
         scripted([](Values& v) {
             // Unlike the other flags, snapshots are gathered from every occurrence, in order. The
             // one for b.png is dropped because "soon" is no number, and the search goes on to
             // c.png.
             v.snapshots = {{"a.png", 5}, {"c.png", 2.5}};
         })},
        {"snapshot at the end", {"-rovan-snapshot", "a.png"}, scripted([](Values&) {})},
        {"startup alone", {"-rovan-startup"}, scripted([](Values& v) { v.startup = "show"; })},
        {"startup before a flag", {"-rovan-startup", "-rovan-mp"}, scripted([](Values& v) {
             // Startup is the one text flag that won't take a following flag as its value. It
             // falls back to "show", and "-rovan-mp" keeps its own meaning.
             v.startup = "show";
             v.multiplayer = true;
         })},
        {"startup before a word", {"-rovan-startup", "settings"}, scripted([](Values& v) {
             v.startup = "settings";
         })},
        {"texts",
         {"-rovan-mp-name", "", "-rovan-workout", "ramp test", "-rovan-cam", "-rovan-mute",
          "-rovan-app-build", "17"},
         scripted([](Values& v) {
             // An empty argument is a value that was given, so the name is present and empty, not
             // absent.
             v.mpName = "";
             v.workoutID = "ramp test";
             v.camera = "-rovan-mute";
             v.mute = true;
             v.appBuild = "17";
         })},
        {"presence flags",
         {"-rovan-mp-free",     "-rovan-mp-event",     "-rovan-mp-testnet", "-rovan-mp-quickrace",
          "-rovan-mp-practice", "-rovan-mp-autopilot", "-rovan-autoride",   "-rovan-landscape",
          "-rovan-autoresults", "-rovan-rate-demo",    "-rovan-demo-idle",  "-rovan-clean",
          "-rovan-no-fps",      "-rovan-fork-alt",     "-rovan-perf",       "-rovan-climblog",
          "-rovan-stats",       "-rovan-status-reset", "-rovan-solo",       "-rovan-whatever"},
         scripted([](Values& v) {
             // Each flag of the list has its field here except "-rovan-whatever": an unknown name
             // is no error and sets no field of its own.
             v.mpAutoFree = v.mpAutoEvent = v.mpTestNetwork = v.mpQuickRace = v.mpPractice = true;
             v.mpAutopilot = v.autoRide = v.landscape = v.autoResults = v.rateDemo = v.demoIdle = true;
             v.clean = v.noFPS = v.forkAlt = v.perf = v.climbLog = v.stats = v.statusReset = v.solo = true;
         })},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from the defaults, so the case's function has to name every change it expects.
        Values expected;
        c.expect(expected);
        const Values got = parsed(c.flags);
        EXPECT_TRUE(got == expected);
        // The fields most cases are about, shown when they differ.
        EXPECT_EQ(got.map, expected.map);
        EXPECT_EQ(got.timeScale, expected.timeScale);
        EXPECT_EQ(got.macWindow, expected.macWindow);
        EXPECT_EQ(got.startup, expected.startup);
    }
    EXPECT_EQ(parsed({}), Values());
    // A list without even a program path is accepted and gives the defaults.
    EXPECT_EQ(LaunchFlags::parse(std::vector<std::string>{}), Values());
}

// Every flag's text with the family that reads it. Given with a value, a flag sets its own property
// and nothing else; given last, a flag that takes a value sets nothing (startup still says "show").
TEST(LaunchFlags, EveryFlag) {
    using Expect = std::function<void(Values&)>;
    // Each row is run twice, with the value after the flag and with the flag as the last argument,
    // and each run has its own expected changes.
    struct Row {
        std::string flag;
        std::vector<std::string> value; // the arguments after it
        Expect given, last;
    };
    std::vector<Row> rows;
    const Expect nothing = [](Values&) {};
    // A presence flag takes no value, so both runs expect the same change. The field comes as a
    // pointer to member, which lets one helper serve every bool.
    const auto presence = [&](std::string flag, bool Values::*field) {
        const Expect set = [field](Values& v) { v.*field = true; };
        rows.push_back({std::move(flag), {}, set, set});
    };
    const auto text = [&](std::string flag, std::optional<std::string> Values::*field) {
        // The value starts with a dash on purpose: a text flag must take it all the same.
        rows.push_back({std::move(flag), {"-it"}, [field](Values& v) { v.*field = "-it"; }, nothing});
    };
    const auto number = [&](std::string flag, std::optional<double> Values::*field) {
        // -0x1.8p1 is -1.5 × 2 = -3, so the row covers the sign and the hexadecimal form together.
        rows.push_back({std::move(flag), {"-0x1.8p1"}, [field](Values& v) { v.*field = -3; }, nothing});
    };
    const auto valued = [&](std::string flag, std::vector<std::string> value, Expect given) {
        rows.push_back({std::move(flag), std::move(value), std::move(given), nothing});
    };

    presence("-rovan-demo", &Values::demoBike);
    presence("-rovan-mp", &Values::multiplayer);
    presence("-rovan-solo", &Values::solo);
    presence("-rovan-mp-free", &Values::mpAutoFree);
    presence("-rovan-mp-event", &Values::mpAutoEvent);
    presence("-rovan-mp-testnet", &Values::mpTestNetwork);
    presence("-rovan-mp-quickrace", &Values::mpQuickRace);
    presence("-rovan-mp-practice", &Values::mpPractice);
    presence("-rovan-mute", &Values::mute);
    presence("-rovan-mp-autopilot", &Values::mpAutopilot);
    presence("-rovan-autoride", &Values::autoRide);
    presence("-rovan-landscape", &Values::landscape);
    presence("-rovan-autoresults", &Values::autoResults);
    presence("-rovan-rate-demo", &Values::rateDemo);
    presence("-rovan-demo-idle", &Values::demoIdle);
    presence("-rovan-clean", &Values::clean);
    presence("-rovan-no-fps", &Values::noFPS);
    presence("-rovan-fork-alt", &Values::forkAlt);
    presence("-rovan-perf", &Values::perf);
    presence("-rovan-climblog", &Values::climbLog);
    presence("-rovan-stats", &Values::stats);
    presence("-rovan-status-reset", &Values::statusReset);

    text("-rovan-mp-map", &Values::mpMap);
    text("-rovan-mp-name", &Values::mpName);
    text("-rovan-mp-ranking", &Values::mpRanking);
    text("-rovan-workout", &Values::workoutID);
    text("-rovan-sheet", &Values::sheet);
    text("-rovan-scroll", &Values::scrollTo);
    text("-rovan-map", &Values::map);
    text("-rovan-rocket", &Values::rocket);
    text("-rovan-cam", &Values::camera);
    text("-rovan-status", &Values::statusSource);
    text("-rovan-app-version", &Values::appVersion);
    text("-rovan-app-build", &Values::appBuild);

    number("-rovan-mp-skip", &Values::mpSkip);
    number("-rovan-practice-km", &Values::practiceKm);
    number("-rovan-mp-botsheet", &Values::mpBotSheet);
    number("-rovan-shots", &Values::shotsEvery);
    number("-rovan-skip", &Values::skipTo);
    number("-rovan-skiptime", &Values::skipTime);
    number("-rovan-skipfrac", &Values::skipFraction);
    number("-rovan-dayclock", &Values::dayClock);
    number("-rovan-skipfork", &Values::skipToFork);
    number("-rovan-skipgate", &Values::skipToGate);
    number("-rovan-skipseg", &Values::skipToSegment);
    number("-rovan-skipbridge", &Values::skipToBridge);
    number("-rovan-window", &Values::windowWidth);
    // timeScale is a plain double with a default, not an optional, so the number helper can't
    // point to it.
    valued("-rovan-timescale", {"-0x1.8p1"}, [](Values& v) { v.timeScale = -3; });

    valued("-rovan-hrcap", {"-7"}, [](Values& v) { v.heartCap = -7; });
    valued("-rovan-laps", {"-7"}, [](Values& v) { v.raceLaps = -7; });
    valued("-rovan-ride-minutes", {"-7"}, [](Values& v) { v.rideMinutes = -7; });
    // The seed is unsigned, so this row can't use the -7 of the integers above.
    valued("-rovan-seed", {"7"}, [](Values& v) { v.seed = 7; });

    valued("-rovan-mode", {"workout"}, [](Values& v) { v.soloMode = SoloMode::workout; });
    valued("-rovan-race-format", {"points"}, [](Values& v) { v.raceFormat = RaceFormat::points; });
    valued("-rovan-world", {"snow"}, [](Values& v) { v.world = WorldChoice::snow; });
    valued("-rovan-time", {"sunset"}, [](Values& v) { v.time = TimeChoice::sunset; });
    valued("-rovan-weather", {"clear"}, [](Values& v) { v.weather = WeatherChoice::clear; });
    valued("-rovan-course", {"hillRepeats"}, [](Values& v) { v.courseType = CourseType::hillRepeats; });
    valued("-rovan-graphics", {"smooth"}, [](Values& v) { v.graphics = GraphicsQuality::smooth; });

    // Voices accept their words in any mix of case, while metalfx below takes only lower case.
    valued("-rovan-voices", {"TRUE"}, [](Values& v) { v.voices = true; });
    valued("-rovan-metalfx", {"off"}, [](Values& v) { v.metalFX = false; });
    valued("-rovan-mac-window", {"800x600"}, [](Values& v) { v.macWindow = std::vector<double>{800, 600}; });
    // The only flag that takes two arguments, a file name and a number; 1e1 reads as 10.
    valued("-rovan-snapshot", {"a.png", "1e1"}, [](Values& v) { v.snapshots = {{"a.png", 10}}; });
    // Written out because its last run isn't empty: without a word after it, startup still gives
    // "show".
    rows.push_back({"-rovan-startup",
                    {"menu"},
                    [](Values& v) { v.startup = "menu"; },
                    [](Values& v) { v.startup = "show"; }});

    std::set<std::string> texts;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.flag);
        texts.insert(row.flag);
        for (const bool given : {true, false}) {
            Values expected;
            // Set for both runs, as the flag's own text makes the run scripted even when its value
            // isn't there.
            expected.scripted = true;
            (given ? row.given : row.last)(expected);
            std::vector<std::string> flags{row.flag};
            if (given) flags.insert(flags.end(), row.value.begin(), row.value.end());
            EXPECT_TRUE(parsed(flags) == expected) << (given ? "with its value" : "last");
        }
    }
    // The rider application's 64 flags, each a text of its own.
    EXPECT_EQ(texts.size(), rows.size());
    // A new flag needs a row above and a higher number here.
    EXPECT_EQ(texts.size(), 64U);
}

// The whole text must be what C's strtod reads in the C locale, asked of the C library itself
// through python's ctypes. strtod also reads "nan" and overflows to an infinity; those count as no
// number, so timeScale keeps 1.0 and the other number flags are absent.
TEST(LaunchFlags, NumbersAgainstStrtod) {
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "needs /usr/bin/python3";
    // The first five texts are looked up by position at the end of the test, so new ones belong
    // after them.
    const std::vector<std::string> texts{
        "0x1p3", " 12", "12 ", "nan", "1e999", "12", "-3.5", "1e3", ".5", "+.5e-1", "0X.8P1", "inf",
        "-Infinity", "1e-400", "4.9e-324", "0x", "1e", "1.", "", "\t1", "1,5", "0x1p-1074", "-0", "12abc",
        // Both ends of the range, where rounding decides.
        "1.7976931348623158e308", "1.7976931348623159e308", "0x1.fffffffffffff7p1023",
        "0x1.fffffffffffff8p1023", "2.4703282292062328e-324", "2.4703282292062327e-324", "0x1p-1075",
        "0x1.0000000000001p-1075", "0x1.8p-1074", "-1e-400", "0x123456789abcdef123p0", "0x.8", "0x8.",
        "0x.p1", "0x1p", "+", "-", ".", "+-1", "nan(1)", "1e+", "00012", "1__0", "0x1p+-3"};
    // The answers come back in the order of the texts. Each is a pair of how many characters
    // strtod read and the bits of the double it returned.
    const auto reads = rovantest::pythonJSON("tests/RovanCore/Rider/strtod_reads.py", JSONValue::strs(texts));
    ASSERT_TRUE(reads && reads->isArray());
    ASSERT_EQ(reads->elements().size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string& text = texts[i];
        SCOPED_TRACE("\"" + text + "\"");
        const auto& read = reads->elements()[i].elements();
        const auto consumed = static_cast<std::size_t>(*read[0].exactUInt64());
        // Passing the bits as an integer keeps the exact value, and gets NaN and the infinities
        // through JSON, which can't write them.
        const double value = std::bit_cast<double>(*read[1].exactUInt64());
        // strtod skips leading white space and counts it as read, so "\t1" is fully consumed and
        // must be ruled out by its first character. The cast is needed because isspace is
        // undefined for negative char values.
        const bool whole =
            !text.empty() && consumed == text.size() && !std::isspace(static_cast<unsigned char>(text[0]));
        const std::optional<double> expected =
            whole && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
        const auto ours = LaunchFlags::readNumber(text);
        // Must stop here on a difference, since the next check reads both values.
        ASSERT_EQ(ours.has_value(), expected.has_value());
        if (ours) {
            // Comparing bits tells -0 from 0, which == would treat as equal, and shows a rounding
            // error in the last place.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(*ours), std::bit_cast<std::uint64_t>(*expected));
        }
        // Sends the same text through the parser as well, once to an optional field and once to
        // the field with a default, so both ways of refusing a number are seen.
        const Values v = parsed({"-rovan-skip", text, "-rovan-timescale", text});
        EXPECT_EQ(v.skipTo.has_value(), expected.has_value());
        EXPECT_EQ(std::bit_cast<std::uint64_t>(v.timeScale),
                  std::bit_cast<std::uint64_t>(expected.value_or(1.0)));
    }
    // What the table stands on: strtod reads hexadecimal, NaN and an overflow whole, and stops at
    // trailing white space.
    const auto consumedOf = [&](std::size_t i) { return *reads->elements()[i].elements()[0].exactInt64(); };
    // "0x1p3" is read to its fifth and last character. "12 " stops after two of three, while "nan"
    // and "1e999" are read whole and are refused only because their values aren't finite.
    EXPECT_EQ(consumedOf(0), 5);
    EXPECT_EQ(consumedOf(2), 2);
    EXPECT_EQ(consumedOf(3), 3);
    EXPECT_EQ(consumedOf(4), 5);
    EXPECT_EQ(LaunchFlags::readNumber("0x1p3"), 8.0);
}

TEST(LaunchFlags, CommandLineSplitsAtNul) {
    using List = std::vector<std::string>;
    // The length is given because a plain literal would end at its first NUL. Each NUL closes an
    // argument, so the one at the end doesn't open another.
    EXPECT_EQ(splitCommandLine(std::string_view("a\0b\0", 4)), (List{"a", "b"}));
    // Two NULs in a row enclose an empty argument, which must be kept or every later one would
    // move up a place.
    EXPECT_EQ(splitCommandLine(std::string_view("a\0\0c\0", 5)), (List{"a", "", "c"}));
    // The last argument counts even without a NUL to close it.
    EXPECT_EQ(splitCommandLine(std::string_view("a\0b", 3)), (List{"a", "b"}));
    // One NUL alone is a single empty argument, whereas empty text holds none.
    EXPECT_EQ(splitCommandLine(std::string_view("\0", 1)), (List{""}));
    EXPECT_EQ(splitCommandLine(""), List{});
}

namespace {

// What the parent passes the child run, after the program path and the test's own options: every
// value flag with a value of its own, so that a property reading another flag's value shows, and
// every other presence flag.
const std::vector<std::string> childFlags{
    "-rovan-laps", "+3", "", "two words", "-rovan-map", "Zürich",
    // presence
    "-rovan-demo", "-rovan-solo", "-rovan-mp-event", "-rovan-mp-quickrace", "-rovan-mute", "-rovan-autoride",
    "-rovan-autoresults", "-rovan-demo-idle", "-rovan-no-fps", "-rovan-perf", "-rovan-stats",
    // texts
    "-rovan-mp-map", "m", "-rovan-mp-name", "Ana", "-rovan-mp-ranking", "r", "-rovan-workout", "ss-30",
    "-rovan-sheet", "kit", "-rovan-scroll", "top", "-rovan-rocket", "r2", "-rovan-cam", "chase",
    "-rovan-status", "file", "-rovan-app-version", "1.2", "-rovan-app-build", "34",
    // numbers
    "-rovan-mp-skip", "1", "-rovan-practice-km", "2", "-rovan-mp-botsheet", "3", "-rovan-shots", "4",
    "-rovan-skip", "5", "-rovan-skiptime", "6", "-rovan-skipfrac", "0.7", "-rovan-dayclock", "8",
    "-rovan-skipfork", "9", "-rovan-skipgate", "10", "-rovan-skipseg", "11", "-rovan-skipbridge", "12",
    "-rovan-window", "1300", "-rovan-timescale", "2",
    // integers and choices
    "-rovan-hrcap", "170", "-rovan-ride-minutes", "60", "-rovan-seed", "99", "-rovan-mode", "workout",
    "-rovan-race-format", "points", "-rovan-world", "snow", "-rovan-time", "sunset", "-rovan-weather",
    "clear", "-rovan-course", "crit", "-rovan-graphics", "spectacular",
    // rules of their own
    "-rovan-voices", "kokoro", "-rovan-metalfx", "off", "-rovan-mac-window", "800x600+5+6", "-rovan-snapshot",
    "a.png", "2", "-rovan-startup"};

// Wraps text in single quotes so that the shell passes it on unchanged. A quote inside closes the
// string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. An empty text becomes
// '', which keeps it as an argument.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Every property as this process's static readers give it.
Values statics() {
    using L = LaunchFlags;
    // A field added to Values needs a line below. Without it the copy keeps the default, and the
    // comparison with parse in the child run fails once the flag is passed there.
    Values v;
    v.demoBike = L::demoBike();
    v.multiplayer = L::multiplayer();
    v.solo = L::solo();
    v.mpAutoFree = L::mpAutoFree();
    v.mpAutoEvent = L::mpAutoEvent();
    v.mpTestNetwork = L::mpTestNetwork();
    v.mpQuickRace = L::mpQuickRace();
    v.mpPractice = L::mpPractice();
    v.mute = L::mute();
    v.mpAutopilot = L::mpAutopilot();
    v.autoRide = L::autoRide();
    v.landscape = L::landscape();
    v.autoResults = L::autoResults();
    v.rateDemo = L::rateDemo();
    v.demoIdle = L::demoIdle();
    v.clean = L::clean();
    v.noFPS = L::noFPS();
    v.forkAlt = L::forkAlt();
    v.perf = L::perf();
    v.climbLog = L::climbLog();
    v.stats = L::stats();
    v.statusReset = L::statusReset();
    v.mpMap = L::mpMap();
    v.mpName = L::mpName();
    v.mpRanking = L::mpRanking();
    v.workoutID = L::workoutID();
    v.sheet = L::sheet();
    v.scrollTo = L::scrollTo();
    v.map = L::map();
    v.rocket = L::rocket();
    v.camera = L::camera();
    v.statusSource = L::statusSource();
    v.appVersion = L::appVersion();
    v.appBuild = L::appBuild();
    v.mpSkip = L::mpSkip();
    v.practiceKm = L::practiceKm();
    v.mpBotSheet = L::mpBotSheet();
    v.shotsEvery = L::shotsEvery();
    v.skipTo = L::skipTo();
    v.skipTime = L::skipTime();
    v.skipFraction = L::skipFraction();
    v.dayClock = L::dayClock();
    v.skipToFork = L::skipToFork();
    v.skipToGate = L::skipToGate();
    v.skipToSegment = L::skipToSegment();
    v.skipToBridge = L::skipToBridge();
    v.windowWidth = L::windowWidth();
    v.timeScale = L::timeScale();
    v.heartCap = L::heartCap();
    v.raceLaps = L::raceLaps();
    v.rideMinutes = L::rideMinutes();
    v.seed = L::seed();
    v.soloMode = L::soloMode();
    v.raceFormat = L::raceFormat();
    v.world = L::world();
    v.time = L::time();
    v.weather = L::weather();
    v.courseType = L::courseType();
    v.graphics = L::graphics();
    v.voices = L::voices();
    v.metalFX = L::metalFX();
    v.macWindow = L::macWindow();
    v.snapshots = L::snapshots();
    v.startup = L::startup();
    // Not a flag's own value: it tells whether any argument starts with the "-rovan-" prefix.
    v.scripted = L::scripted();
    return v;
}

} // namespace

// Run only by ProcessArgumentsAreRead, in a new process started with real arguments.
TEST(LaunchFlagsProcess, DISABLED_Child) {
    // First reads of everything from several threads at once all see the one kept list and the
    // same values.
    struct Seen {
        // Keeps the address and not a copy, so the check can tell one shared list from several
        // equal ones.
        const std::vector<std::string>* arguments = nullptr;
        Values values;
    };
    std::vector<Seen> seen(6);
    {
        // Declared before the threads, so it is destroyed after they are joined and none can touch
        // a dead latch. Its count must equal the number of threads: with a higher count they would
        // wait forever.
        std::latch start(static_cast<std::ptrdiff_t>(seen.size()));
        std::vector<std::jthread> readers;
        for (Seen& s : seen)
            readers.emplace_back([&start, &s] {
                // Holds each thread until all six are running, so their first reads fall as close
                // together as possible.
                start.arrive_and_wait();
                // Each thread writes only its own element and the vector doesn't grow meanwhile,
                // so no lock is needed.
                s = {&LaunchFlags::arguments(), statics()};
            });
    }
    const auto& arguments = LaunchFlags::arguments();
    // The 3 stands for the program path and the two test options that ProcessArgumentsAreRead puts
    // before the flags. Adding an option there changes this number and the offset below.
    ASSERT_EQ(arguments.size(), 3 + childFlags.size());
    EXPECT_EQ(arguments[0], rovantest::selfPath());
    // The kept list still holds the test library's options, though InitGoogleTest takes those it
    // knows out of argv.
    EXPECT_TRUE(arguments[1].starts_with("--gtest_"));
    EXPECT_EQ(std::vector<std::string>(arguments.begin() + 3, arguments.end()), childFlags);

    // Each reader gives what parsing the kept list gives.
    const Values expected = LaunchFlags::parse(arguments);
    for (const Seen& s : seen) {
        // Compares addresses: every thread was given a reference to the same list.
        EXPECT_EQ(s.arguments, &arguments);
        EXPECT_TRUE(s.values == expected);
    }
    EXPECT_TRUE(statics() == expected);
    // Reads the process's arguments apart from the kept list, and both must parse to the same
    // values.
    EXPECT_EQ(LaunchFlags::parse(processArguments()), expected);

    // What the flags given say, a sample of each family.
    EXPECT_EQ(LaunchFlags::raceLaps(), 3);
    EXPECT_EQ(LaunchFlags::map(), "Zürich");
    EXPECT_EQ(LaunchFlags::value("-rovan-laps"), "+3");
    // value looks for any text, not only for flags, and gives the argument that follows its first
    // occurrence.
    EXPECT_EQ(LaunchFlags::value("two words"), "-rovan-map");
    EXPECT_TRUE(LaunchFlags::demoBike());
    // "-rovan-mp" isn't passed, though longer flags starting with the same letters are, so a match
    // by prefix would show here.
    EXPECT_FALSE(LaunchFlags::multiplayer());
    EXPECT_EQ(LaunchFlags::rocket(), "r2");
    EXPECT_EQ(LaunchFlags::skipToBridge(), 12);
    EXPECT_EQ(LaunchFlags::timeScale(), 2);
    EXPECT_EQ(LaunchFlags::seed(), 99U);
    EXPECT_EQ(LaunchFlags::graphics(), GraphicsQuality::spectacular);
    EXPECT_EQ(LaunchFlags::macWindow(), (std::vector<double>{800, 600, 5, 6}));
    EXPECT_EQ(LaunchFlags::snapshots(), (std::vector<LaunchFlags::Snapshot>{{"a.png", 2}}));
    // "-rovan-startup" is the last argument passed, so there is no word after it to take.
    EXPECT_EQ(LaunchFlags::startup(), "show");
    EXPECT_TRUE(LaunchFlags::scripted());
    // The resource search reads its first argument through the same reader.
    EXPECT_EQ(ResourceFolder::Search::current("").firstArgument, arguments[0]);
}

TEST(LaunchFlagsProcess, ProcessArgumentsAreRead) {
    const std::string self = rovantest::selfPath();
    // An empty path would make the shell command meaningless, so the test ends before building it.
    ASSERT_FALSE(self.empty());
    // The child is disabled in ordinary runs, so it needs the first option to run at all, and the
    // filter keeps every other test out of the new process.
    std::string command =
        quoted(self) + " --gtest_also_run_disabled_tests --gtest_filter=LaunchFlagsProcess.DISABLED_Child";
    // Quoting each argument keeps "" and "two words" as one argument each; bare, the first would
    // vanish and the second would split.
    for (const auto& flag : childFlags)
        command += " " + quoted(flag);
    // Error output is joined to the normal output, so a failure in the child is shown whole in
    // this test's message.
    const auto result = rovantest::run(command + " 2>&1");
    EXPECT_EQ(result.status, 0) << result.output;
    // The exit status alone isn't enough, as a filter that matches no test can also end with 0.
    // This line shows that the child really ran.
    EXPECT_NE(result.output.find("[  PASSED  ] 1 test"), std::string::npos) << result.output;
}

// This test program's own arguments: the program path first, never a "-rovan-" flag.
TEST(LaunchFlagsProcess, ThisProcess) {
    // Stops on an empty list, because front would then be undefined.
    ASSERT_FALSE(LaunchFlags::arguments().empty());
    EXPECT_EQ(LaunchFlags::arguments().front(), processArguments().front());
    EXPECT_FALSE(LaunchFlags::scripted());
    EXPECT_EQ(LaunchFlags::startup(), std::nullopt);
    // With no flag given, every static reader must answer the default. It holds only as long as
    // this program is started without "-rovan-" arguments.
    EXPECT_TRUE(statics() == Values());
}
