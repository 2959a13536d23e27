// The rider application's command-line flags: each flag's text, the typed value it gives and how
// that value is read. A flag is a whole argument, case-sensitive; a flag that takes a value takes
// the next argument, whatever it is. `parse` reads any list of arguments and is pure; the static
// properties read this process's arguments (/proc/self/cmdline), which are read once. The server
// itself reads none of these flags. Any thread may call everything here: what is worked out once
// is set up exactly once, even under concurrent first reads.
#pragma once

#include "RovanCore/Courses/CourseRequest.hpp"
#include "RovanCore/Courses/Scenery.hpp"
#include "RovanCore/Courses/SoloModes.hpp"
#include "RovanCore/Rider/GraphicsQuality.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

struct LaunchFlags {
    LaunchFlags() = delete;

    using Arguments = std::span<const std::string>;

    // Every flag begins with this; any argument that does marks a scripted start.
    static constexpr std::string_view prefix = "-rovan-";

    // The flags' texts, by the property each one sets. Scripts and saved launch settings use them:
    // they never change.
    struct Flag {
        Flag() = delete;
        // Presence: true when any argument equals the flag.
        static constexpr std::string_view demoBike = "-rovan-demo";
        static constexpr std::string_view multiplayer = "-rovan-mp";
        static constexpr std::string_view solo = "-rovan-solo";
        static constexpr std::string_view mpAutoFree = "-rovan-mp-free";
        static constexpr std::string_view mpAutoEvent = "-rovan-mp-event";
        static constexpr std::string_view mpTestNetwork = "-rovan-mp-testnet";
        static constexpr std::string_view mpQuickRace = "-rovan-mp-quickrace";
        static constexpr std::string_view mpPractice = "-rovan-mp-practice";
        static constexpr std::string_view mute = "-rovan-mute";
        static constexpr std::string_view mpAutopilot = "-rovan-mp-autopilot";
        static constexpr std::string_view autoRide = "-rovan-autoride";
        static constexpr std::string_view landscape = "-rovan-landscape";
        static constexpr std::string_view autoResults = "-rovan-autoresults";
        static constexpr std::string_view rateDemo = "-rovan-rate-demo";
        static constexpr std::string_view demoIdle = "-rovan-demo-idle";
        static constexpr std::string_view clean = "-rovan-clean";
        static constexpr std::string_view noFPS = "-rovan-no-fps";
        static constexpr std::string_view forkAlt = "-rovan-fork-alt";
        static constexpr std::string_view perf = "-rovan-perf";
        static constexpr std::string_view climbLog = "-rovan-climblog";
        static constexpr std::string_view stats = "-rovan-stats";
        static constexpr std::string_view statusReset = "-rovan-status-reset";
        // Text: the next argument, unchanged.
        static constexpr std::string_view mpMap = "-rovan-mp-map";
        static constexpr std::string_view mpName = "-rovan-mp-name";
        static constexpr std::string_view mpRanking = "-rovan-mp-ranking";
        static constexpr std::string_view workoutID = "-rovan-workout";
        static constexpr std::string_view sheet = "-rovan-sheet";
        static constexpr std::string_view scrollTo = "-rovan-scroll";
        static constexpr std::string_view map = "-rovan-map";
        static constexpr std::string_view rocket = "-rovan-rocket";
        static constexpr std::string_view camera = "-rovan-cam";
        static constexpr std::string_view statusSource = "-rovan-status";
        static constexpr std::string_view appVersion = "-rovan-app-version";
        static constexpr std::string_view appBuild = "-rovan-app-build";
        // Number: the next argument read as a number (readNumber).
        static constexpr std::string_view mpSkip = "-rovan-mp-skip";
        static constexpr std::string_view practiceKm = "-rovan-practice-km";
        static constexpr std::string_view mpBotSheet = "-rovan-mp-botsheet";
        static constexpr std::string_view shotsEvery = "-rovan-shots";
        static constexpr std::string_view skipTo = "-rovan-skip";
        static constexpr std::string_view skipTime = "-rovan-skiptime";
        static constexpr std::string_view skipFraction = "-rovan-skipfrac";
        static constexpr std::string_view dayClock = "-rovan-dayclock";
        static constexpr std::string_view skipToFork = "-rovan-skipfork";
        static constexpr std::string_view skipToGate = "-rovan-skipgate";
        static constexpr std::string_view skipToSegment = "-rovan-skipseg";
        static constexpr std::string_view skipToBridge = "-rovan-skipbridge";
        static constexpr std::string_view windowWidth = "-rovan-window";
        static constexpr std::string_view timeScale = "-rovan-timescale";
        // Integer: the next argument read as a decimal integer of the property's type.
        static constexpr std::string_view heartCap = "-rovan-hrcap";
        static constexpr std::string_view raceLaps = "-rovan-laps";
        static constexpr std::string_view rideMinutes = "-rovan-ride-minutes";
        static constexpr std::string_view seed = "-rovan-seed";
        // Choice: the next argument, one raw value of the type exactly.
        static constexpr std::string_view soloMode = "-rovan-mode";
        static constexpr std::string_view raceFormat = "-rovan-race-format";
        static constexpr std::string_view world = "-rovan-world";
        static constexpr std::string_view time = "-rovan-time";
        static constexpr std::string_view weather = "-rovan-weather";
        static constexpr std::string_view courseType = "-rovan-course";
        static constexpr std::string_view graphics = "-rovan-graphics";
        // Each with a rule of its own (the properties below).
        static constexpr std::string_view voices = "-rovan-voices";
        static constexpr std::string_view metalFX = "-rovan-metalfx";
        static constexpr std::string_view macWindow = "-rovan-mac-window";
        static constexpr std::string_view snapshots = "-rovan-snapshot";
        static constexpr std::string_view startup = "-rovan-startup";
    };

    // A picture to take: where to save it and how many seconds after the start.
    struct Snapshot {
        std::string path;
        double delay = 0;
        bool operator==(const Snapshot&) const = default;
    };

    // Every property as one list of arguments gives it.
    struct Values {
        bool demoBike = false;
        bool multiplayer = false;
        bool solo = false;
        bool mpAutoFree = false;
        bool mpAutoEvent = false;
        bool mpTestNetwork = false;
        bool mpQuickRace = false;
        bool mpPractice = false;
        bool mute = false;
        bool mpAutopilot = false;
        bool autoRide = false;
        bool landscape = false;
        bool autoResults = false;
        bool rateDemo = false;
        bool demoIdle = false;
        bool clean = false;
        bool noFPS = false;
        bool forkAlt = false;
        bool perf = false;
        bool climbLog = false;
        bool stats = false;
        bool statusReset = false;

        std::optional<std::string> mpMap;
        std::optional<std::string> mpName;
        std::optional<std::string> mpRanking;
        std::optional<std::string> workoutID;
        std::optional<std::string> sheet;
        std::optional<std::string> scrollTo;
        std::optional<std::string> map;
        std::optional<std::string> rocket;
        std::optional<std::string> camera;
        std::optional<std::string> statusSource;
        std::optional<std::string> appVersion;
        std::optional<std::string> appBuild;

        std::optional<double> mpSkip;
        std::optional<double> practiceKm;
        std::optional<double> mpBotSheet;
        std::optional<double> shotsEvery;
        std::optional<double> skipTo;
        std::optional<double> skipTime;
        std::optional<double> skipFraction;
        std::optional<double> dayClock;
        std::optional<double> skipToFork;
        std::optional<double> skipToGate;
        std::optional<double> skipToSegment;
        std::optional<double> skipToBridge;
        std::optional<double> windowWidth;
        double timeScale = 1.0;

        std::optional<std::int64_t> heartCap;
        std::optional<std::int64_t> raceLaps;
        std::optional<std::int64_t> rideMinutes;
        std::optional<std::uint64_t> seed;

        std::optional<SoloMode> soloMode;
        std::optional<RaceFormat> raceFormat;
        std::optional<WorldChoice> world;
        std::optional<TimeChoice> time;
        std::optional<WeatherChoice> weather;
        std::optional<CourseType> courseType;
        std::optional<GraphicsQuality> graphics;

        std::optional<bool> voices;
        std::optional<bool> metalFX;
        std::optional<std::vector<double>> macWindow;
        std::vector<Snapshot> snapshots;
        std::optional<std::string> startup;
        bool scripted = false;

        bool operator==(const Values&) const = default;
    };

    // Every property from a list of arguments (the program path first, as a process has them).
    static Values parse(Arguments arguments);

    // A number as C's strtod reads it in the C locale, the whole text: "12", "-3.5", "1e3" and
    // "0x1p3" are numbers; empty text, leading white space and anything left over are not. Nor are
    // NaN and the infinities (also what a too-large value reads as): a clock or a distance made of
    // them is undefined, so they count as no number at all.
    static std::optional<double> readNumber(std::string_view text);

    // The argument right after the first one that equals the flag; none when no argument does or
    // that one is the last.
    static std::optional<std::string> value(Arguments arguments, std::string_view flag);

    // This process's arguments, the program path first; read on first use and kept.
    static const std::vector<std::string>& arguments();
    // value(arguments(), flag).
    static std::optional<std::string> value(std::string_view flag);

    // This process's properties. The presence flags but forkAlt, mpMap, mpName, mpSkip,
    // shotsEvery, scripted and startup are worked out on first read and kept; the others are read
    // again from the kept arguments on every call, which gives the same value.
    static bool demoBike();
    static bool multiplayer();
    static bool solo();
    static bool mpAutoFree();
    static bool mpAutoEvent();
    static bool mpTestNetwork();
    static bool mpQuickRace();
    static bool mpPractice();
    static bool mute();
    static bool mpAutopilot();
    static bool autoRide();
    static bool landscape();
    static bool autoResults();
    static bool rateDemo();
    static bool demoIdle();
    static bool clean();
    static bool noFPS();
    static bool forkAlt();
    static bool perf();
    static bool climbLog();
    static bool stats();
    static bool statusReset();

    static std::optional<std::string> mpMap();
    static std::optional<std::string> mpName();
    static std::optional<std::string> mpRanking();
    static std::optional<std::string> workoutID();
    static std::optional<std::string> sheet();
    static std::optional<std::string> scrollTo();
    static std::optional<std::string> map();
    static std::optional<std::string> rocket();
    static std::optional<std::string> camera();
    static std::optional<std::string> statusSource();
    static std::optional<std::string> appVersion();
    static std::optional<std::string> appBuild();

    static std::optional<double> mpSkip();
    static std::optional<double> practiceKm();
    static std::optional<double> mpBotSheet();
    static std::optional<double> shotsEvery();
    static std::optional<double> skipTo();
    static std::optional<double> skipTime();
    static std::optional<double> skipFraction();
    static std::optional<double> dayClock();
    static std::optional<double> skipToFork();
    static std::optional<double> skipToGate();
    static std::optional<double> skipToSegment();
    static std::optional<double> skipToBridge();
    static std::optional<double> windowWidth();
    // 1.0 when the flag or its number is missing.
    static double timeScale();

    static std::optional<std::int64_t> heartCap();
    static std::optional<std::int64_t> raceLaps();
    static std::optional<std::int64_t> rideMinutes();
    static std::optional<std::uint64_t> seed();

    // The raw values exactly; graphics also takes "balanced".
    static std::optional<SoloMode> soloMode();
    static std::optional<RaceFormat> raceFormat();
    static std::optional<WorldChoice> world();
    static std::optional<TimeChoice> time();
    static std::optional<WeatherChoice> weather();
    static std::optional<CourseType> courseType();
    static std::optional<GraphicsQuality> graphics();

    // True when the value, lower-cased in the root locale, is "on", "kokoro", "yes" or "true";
    // false for any other value.
    static std::optional<bool> voices();
    // True for "on", false for "off", exactly; none for anything else.
    static std::optional<bool> metalFX();
    // The value cut at every "x" and "+", empty pieces and pieces that are no number dropped; kept
    // only when exactly 2 (width, height) or 4 (and x, y) numbers remain.
    static std::optional<std::vector<double>> macWindow();
    // One pair for every occurrence followed by a path and then a number, in argument order.
    static std::vector<Snapshot> snapshots();
    // When the flag is given: the next argument unless there is none or it begins with "-", else
    // "show".
    static std::optional<std::string> startup();
    // Whether any argument begins with "-rovan-", a flag or not.
    static bool scripted();
};

} // namespace rovancore
