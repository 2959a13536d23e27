/*
 * Reads the launch arguments into typed values. Small helpers look up a flag, take the argument
 * after it and convert it to a number, a text or a named choice, with none for a missing or
 * unreadable value in most cases. parse applies them to a list the caller gives and fills a
 * Values; the static accessors apply the same helpers to the process's own list, which is read
 * once. Some accessors keep their first result and others search again on each call, but both see
 * the same unchanging list. A new flag needs the same helper in parse and in its accessor, or the
 * two would disagree.
 */
#include "RovanCore/Rider/LaunchFlags.hpp"

#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Support/ProcessArguments.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace rovancore {
namespace {

using Arguments = LaunchFlags::Arguments;
using Flag = LaunchFlags::Flag;

// Compares whole arguments, exactly and with case. Position plays no part, so a flag's text counts
// even where it stands as another flag's value.
bool present(Arguments arguments, std::string_view flag) {
    return std::find(arguments.begin(), arguments.end(), flag) != arguments.end();
}

// An empty argument after the flag comes back as an empty text, which is different from none.
std::optional<std::string> text(Arguments arguments, std::string_view flag) {
    return LaunchFlags::value(arguments, flag);
}

// None covers three cases the caller cannot tell apart: no flag, nothing after it, or a text that
// readNumber refuses.
std::optional<double> number(Arguments arguments, std::string_view flag) {
    const auto value = LaunchFlags::value(arguments, flag);
    return value ? LaunchFlags::readNumber(*value) : std::nullopt;
}

// Read as an integer from the start instead of through number, because a double cannot hold every
// whole number above 2^53.
std::optional<std::int64_t> integer(Arguments arguments, std::string_view flag) {
    const auto value = LaunchFlags::value(arguments, flag);
    return value ? voveravu::parseInt64(*value) : std::nullopt;
}

// Gives the upper half of the 64-bit range as well: 9,223,372,036,854,775,808 fits here but not in
// the signed reader.
std::optional<std::uint64_t> unsignedInteger(Arguments arguments, std::string_view flag) {
    const auto value = LaunchFlags::value(arguments, flag);
    return value ? voveravu::parseUInt64(*value) : std::nullopt;
}

// Choice is deduced from the reader passed in, which alone decides what texts are accepted. An
// unknown text gives none, the same as an absent flag.
template <class Choice>
std::optional<Choice> choice(Arguments arguments, std::string_view flag,
                             std::optional<Choice> (*fromRaw)(std::string_view)) {
    const auto value = LaunchFlags::value(arguments, flag);
    return value ? fromRaw(*value) : std::nullopt;
}

// An absent flag and an unreadable value both give 1.0. No range is applied, so a caller that
// needs a positive scale has to check for it.
double timeScale(Arguments arguments) {
    return number(arguments, Flag::timeScale).value_or(1.0);
}

std::optional<GraphicsQuality> graphics(Arguments arguments) {
    const auto value = LaunchFlags::value(arguments, Flag::graphics);
    if (!value) return std::nullopt;
    // The level's case name, beside the raw text stored settings keep for it.
    if (*value == "balanced") return GraphicsQuality::balanced;
    // Takes "batterySaver" for the same level and refuses "balanced", which is why that name is
    // tested first.
    return graphicsQualityFromRaw(*value);
}

// Has three outcomes: none without a value, true for one of the four words, false for any other
// text, a misspelt one included.
std::optional<bool> voices(Arguments arguments) {
    static constexpr std::array<std::string_view, 4> yes{"on", "kokoro", "yes", "true"};
    const auto value = LaunchFlags::value(arguments, Flag::voices);
    if (!value) return std::nullopt;
    // The words in the table must be lower case, since the value is lowered before the search:
    // "ON" matches "on".
    return std::find(yes.begin(), yes.end(), lowercased(*value)) != yes.end();
}

// Unlike voices, this is case-sensitive and gives none for an unknown text. An empty optional
// equals neither word, so an absent flag reaches the last return without a test of its own.
std::optional<bool> metalFX(Arguments arguments) {
    const auto value = LaunchFlags::value(arguments, Flag::metalFX);
    if (value == "on") return true;
    if (value == "off") return false;
    return std::nullopt;
}

// Splits the value at each "x" or "+" and reads the pieces in order: "1280x720" gives two numbers,
// "1280x720+40+60" gives 1280, 720, 40 and 60.
std::optional<std::vector<double>> macWindow(Arguments arguments) {
    const auto value = LaunchFlags::value(arguments, Flag::macWindow);
    if (!value) return std::nullopt;
    std::vector<double> numbers;
    // Only a view into value, which lives until the function returns; cutting it from the front
    // copies nothing.
    std::string_view rest = *value;
    while (true) {
        const std::size_t cut = rest.find_first_of("x+");
        // When no separator is left, cut is npos and substr takes the whole rest, so the last
        // piece is read before the loop ends. Empty and unreadable pieces are dropped without
        // stopping the loop.
        if (const auto piece = rest.substr(0, cut); !piece.empty())
            if (const auto read = LaunchFlags::readNumber(piece)) numbers.push_back(*read);
        if (cut == std::string_view::npos) break;
        // cut is the position of a separator that was found, so cut + 1 is at most the length of
        // rest.
        rest.remove_prefix(cut + 1);
    }
    // Counts the numbers that could be read, not the pieces: "1280x" leaves one and gives none,
    // and three give none as well.
    if (numbers.size() != 2 && numbers.size() != 4) return std::nullopt;
    return numbers;
}

// Collects every occurrence of the flag, where LaunchFlags::value stops at the first. Each one
// needs two arguments after it, a text and a delay; an occurrence with an unreadable delay is left
// out and the scan goes on.
std::vector<LaunchFlags::Snapshot> snapshots(Arguments arguments) {
    std::vector<LaunchFlags::Snapshot> pairs;
    // Written as i + 2 < size because size() - 2 would wrap to a huge number for a list of fewer
    // than two arguments.
    for (std::size_t i = 0; i + 2 < arguments.size(); ++i)
        if (arguments[i] == Flag::snapshots)
            if (const auto delay = LaunchFlags::readNumber(arguments[i + 2]))
                pairs.push_back({arguments[i + 1], *delay});
    return pairs;
}

// The flag works with or without a value. Alone at the end, or followed by an argument that starts
// with "-", it gives "show"; followed by other text, it gives that text.
std::optional<std::string> startup(Arguments arguments) {
    if (!present(arguments, Flag::startup)) return std::nullopt;
    const auto value = LaunchFlags::value(arguments, Flag::startup);
    // LaunchFlags::value returns the next argument whatever it looks like, so another flag
    // standing there has to be ruled out here.
    if (value && !value->starts_with('-')) return value;
    return "show";
}

// Looks only at how each argument begins, so one with the prefix counts even if no accessor knows
// it.
bool scripted(Arguments arguments) {
    return std::any_of(arguments.begin(), arguments.end(),
                       [](const std::string& argument) { return argument.starts_with(LaunchFlags::prefix); });
}

// The rule's value for this process's arguments, worked out on the first call (one per rule: each
// lambda is a type of its own) and kept.
template <class Rule> const auto& kept(Rule rule) {
    // C++ runs this initialiser once, even when several threads arrive together. The static
    // belongs to the type of the rule, not to its value: two plain function pointers of the same
    // type would share it, and the second would get the first one's answer. Pass a separate lambda
    // for each flag.
    static const auto value = rule(LaunchFlags::arguments());
    return value;
}

} // namespace

// Refuses infinities and NaN as well as text that is no number, so code that gets a value from
// here can count on a finite one.
std::optional<double> LaunchFlags::readNumber(std::string_view text) {
    const auto value = voveravu::parseNumber(text);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

// The first occurrence decides: a repeated flag's later values are ignored, and if the first one
// ends the list there is no value. The next argument is not checked for a leading "-", which lets
// a negative number through.
std::optional<std::string> LaunchFlags::value(Arguments arguments, std::string_view flag) {
    const auto first = std::find(arguments.begin(), arguments.end(), flag);
    if (first == arguments.end() || first + 1 == arguments.end()) return std::nullopt;
    return *(first + 1);
}

// Works on the given list alone and touches neither the process's arguments nor the kept values,
// so it can be called with different lists in one process.
LaunchFlags::Values LaunchFlags::parse(Arguments a) {
    Values v;
    // These flags take no value: being in the list makes them true, and what follows them is not
    // looked at.
    v.demoBike = present(a, Flag::demoBike);
    v.multiplayer = present(a, Flag::multiplayer);
    v.solo = present(a, Flag::solo);
    v.mpAutoFree = present(a, Flag::mpAutoFree);
    v.mpAutoEvent = present(a, Flag::mpAutoEvent);
    v.mpTestNetwork = present(a, Flag::mpTestNetwork);
    v.mpQuickRace = present(a, Flag::mpQuickRace);
    v.mpPractice = present(a, Flag::mpPractice);
    v.mute = present(a, Flag::mute);
    v.mpAutopilot = present(a, Flag::mpAutopilot);
    v.autoRide = present(a, Flag::autoRide);
    v.landscape = present(a, Flag::landscape);
    v.autoResults = present(a, Flag::autoResults);
    v.rateDemo = present(a, Flag::rateDemo);
    v.demoIdle = present(a, Flag::demoIdle);
    v.clean = present(a, Flag::clean);
    v.noFPS = present(a, Flag::noFPS);
    v.forkAlt = present(a, Flag::forkAlt);
    v.perf = present(a, Flag::perf);
    v.climbLog = present(a, Flag::climbLog);
    v.stats = present(a, Flag::stats);
    v.statusReset = present(a, Flag::statusReset);

    // From here on a flag needs an argument after it; a flag that ends the list leaves its field
    // at none, just like an absent one.
    v.mpMap = text(a, Flag::mpMap);
    v.mpName = text(a, Flag::mpName);
    v.mpRanking = text(a, Flag::mpRanking);
    v.workoutID = text(a, Flag::workoutID);
    v.sheet = text(a, Flag::sheet);
    v.scrollTo = text(a, Flag::scrollTo);
    v.map = text(a, Flag::map);
    v.rocket = text(a, Flag::rocket);
    v.camera = text(a, Flag::camera);
    v.statusSource = text(a, Flag::statusSource);
    v.appVersion = text(a, Flag::appVersion);
    v.appBuild = text(a, Flag::appBuild);

    v.mpSkip = number(a, Flag::mpSkip);
    v.practiceKm = number(a, Flag::practiceKm);
    v.mpBotSheet = number(a, Flag::mpBotSheet);
    v.shotsEvery = number(a, Flag::shotsEvery);
    v.skipTo = number(a, Flag::skipTo);
    v.skipTime = number(a, Flag::skipTime);
    v.skipFraction = number(a, Flag::skipFraction);
    v.dayClock = number(a, Flag::dayClock);
    v.skipToFork = number(a, Flag::skipToFork);
    v.skipToGate = number(a, Flag::skipToGate);
    v.skipToSegment = number(a, Flag::skipToSegment);
    v.skipToBridge = number(a, Flag::skipToBridge);
    v.windowWidth = number(a, Flag::windowWidth);
    // The namespace is needed: inside a member function the plain name finds the static accessor
    // LaunchFlags::timeScale, which hides the helper. The same holds for the other qualified calls
    // below.
    v.timeScale = rovancore::timeScale(a);

    v.heartCap = integer(a, Flag::heartCap);
    v.raceLaps = integer(a, Flag::raceLaps);
    v.rideMinutes = integer(a, Flag::rideMinutes);
    v.seed = unsignedInteger(a, Flag::seed);

    // Each choice passes its own type's reader, so a flag takes the same raw texts as that reader
    // does elsewhere.
    v.soloMode = choice(a, Flag::soloMode, soloModeFromRaw);
    v.raceFormat = choice(a, Flag::raceFormat, RaceFormat::fromRaw);
    v.world = choice(a, Flag::world, worldChoiceFromRaw);
    v.time = choice(a, Flag::time, timeChoiceFromRaw);
    v.weather = choice(a, Flag::weather, weatherChoiceFromRaw);
    v.courseType = choice(a, Flag::courseType, courseTypeFromRaw);
    v.graphics = rovancore::graphics(a);

    v.voices = rovancore::voices(a);
    v.metalFX = rovancore::metalFX(a);
    v.macWindow = rovancore::macWindow(a);
    v.snapshots = rovancore::snapshots(a);
    v.startup = rovancore::startup(a);
    v.scripted = rovancore::scripted(a);
    return v;
}

// Read on the first call and never changed afterwards. The list lives until the process ends, so
// the accessors can search it in place, and values kept from it cannot go stale.
const std::vector<std::string>& LaunchFlags::arguments() {
    static const std::vector<std::string> read = processArguments();
    return read;
}

// Searches the process's list again on each call and returns a copy of the argument.
std::optional<std::string> LaunchFlags::value(std::string_view flag) {
    return value(arguments(), flag);
}

// clang-format off
bool LaunchFlags::demoBike() { return kept([](Arguments a) { return present(a, Flag::demoBike); }); }
// Each lambda names its own flag in its body and so has its own type, which gives it a kept value
// of its own. It captures nothing, since later calls would ignore a changed capture.
bool LaunchFlags::multiplayer() { return kept([](Arguments a) { return present(a, Flag::multiplayer); }); }
bool LaunchFlags::solo() { return kept([](Arguments a) { return present(a, Flag::solo); }); }
bool LaunchFlags::mpAutoFree() { return kept([](Arguments a) { return present(a, Flag::mpAutoFree); }); }
bool LaunchFlags::mpAutoEvent() { return kept([](Arguments a) { return present(a, Flag::mpAutoEvent); }); }
bool LaunchFlags::mpTestNetwork() { return kept([](Arguments a) { return present(a, Flag::mpTestNetwork); }); }
bool LaunchFlags::mpQuickRace() { return kept([](Arguments a) { return present(a, Flag::mpQuickRace); }); }
bool LaunchFlags::mpPractice() { return kept([](Arguments a) { return present(a, Flag::mpPractice); }); }
bool LaunchFlags::mute() { return kept([](Arguments a) { return present(a, Flag::mute); }); }
bool LaunchFlags::mpAutopilot() { return kept([](Arguments a) { return present(a, Flag::mpAutopilot); }); }
bool LaunchFlags::autoRide() { return kept([](Arguments a) { return present(a, Flag::autoRide); }); }
bool LaunchFlags::landscape() { return kept([](Arguments a) { return present(a, Flag::landscape); }); }
bool LaunchFlags::autoResults() { return kept([](Arguments a) { return present(a, Flag::autoResults); }); }
bool LaunchFlags::rateDemo() { return kept([](Arguments a) { return present(a, Flag::rateDemo); }); }
bool LaunchFlags::demoIdle() { return kept([](Arguments a) { return present(a, Flag::demoIdle); }); }
bool LaunchFlags::clean() { return kept([](Arguments a) { return present(a, Flag::clean); }); }
bool LaunchFlags::noFPS() { return kept([](Arguments a) { return present(a, Flag::noFPS); }); }
// Searches the list on each call; the answer is the same as a kept one would be, because the list
// does not change.
bool LaunchFlags::forkAlt() { return present(arguments(), Flag::forkAlt); }
bool LaunchFlags::perf() { return kept([](Arguments a) { return present(a, Flag::perf); }); }
bool LaunchFlags::climbLog() { return kept([](Arguments a) { return present(a, Flag::climbLog); }); }
bool LaunchFlags::stats() { return kept([](Arguments a) { return present(a, Flag::stats); }); }
bool LaunchFlags::statusReset() { return kept([](Arguments a) { return present(a, Flag::statusReset); }); }

// kept returns a reference to its static; returning by value here hands the caller a copy, so the
// kept text cannot be altered from outside.
std::optional<std::string> LaunchFlags::mpMap() { return kept([](Arguments a) { return text(a, Flag::mpMap); }); }
std::optional<std::string> LaunchFlags::mpName() { return kept([](Arguments a) { return text(a, Flag::mpName); }); }
// From here the texts are looked up afresh at each call, which costs a walk through the arguments
// and a new string. Code that asks often can hold on to the result.
std::optional<std::string> LaunchFlags::mpRanking() { return text(arguments(), Flag::mpRanking); }
std::optional<std::string> LaunchFlags::workoutID() { return text(arguments(), Flag::workoutID); }
std::optional<std::string> LaunchFlags::sheet() { return text(arguments(), Flag::sheet); }
std::optional<std::string> LaunchFlags::scrollTo() { return text(arguments(), Flag::scrollTo); }
std::optional<std::string> LaunchFlags::map() { return text(arguments(), Flag::map); }
std::optional<std::string> LaunchFlags::rocket() { return text(arguments(), Flag::rocket); }
std::optional<std::string> LaunchFlags::camera() { return text(arguments(), Flag::camera); }
std::optional<std::string> LaunchFlags::statusSource() { return text(arguments(), Flag::statusSource); }
std::optional<std::string> LaunchFlags::appVersion() { return text(arguments(), Flag::appVersion); }
std::optional<std::string> LaunchFlags::appBuild() { return text(arguments(), Flag::appBuild); }

std::optional<double> LaunchFlags::mpSkip() { return kept([](Arguments a) { return number(a, Flag::mpSkip); }); }
// Searched and parsed again on each call, as are most of the numbers below.
std::optional<double> LaunchFlags::practiceKm() { return number(arguments(), Flag::practiceKm); }
std::optional<double> LaunchFlags::mpBotSheet() { return number(arguments(), Flag::mpBotSheet); }
std::optional<double> LaunchFlags::shotsEvery() { return kept([](Arguments a) { return number(a, Flag::shotsEvery); }); }
std::optional<double> LaunchFlags::skipTo() { return number(arguments(), Flag::skipTo); }
std::optional<double> LaunchFlags::skipTime() { return number(arguments(), Flag::skipTime); }
std::optional<double> LaunchFlags::skipFraction() { return number(arguments(), Flag::skipFraction); }
std::optional<double> LaunchFlags::dayClock() { return number(arguments(), Flag::dayClock); }
std::optional<double> LaunchFlags::skipToFork() { return number(arguments(), Flag::skipToFork); }
std::optional<double> LaunchFlags::skipToGate() { return number(arguments(), Flag::skipToGate); }
std::optional<double> LaunchFlags::skipToSegment() { return number(arguments(), Flag::skipToSegment); }
std::optional<double> LaunchFlags::skipToBridge() { return number(arguments(), Flag::skipToBridge); }
std::optional<double> LaunchFlags::windowWidth() { return number(arguments(), Flag::windowWidth); }
// Never empty, unlike its neighbours: the helper has already put 1.0 in place of a missing value.
double LaunchFlags::timeScale() { return rovancore::timeScale(arguments()); }

std::optional<std::int64_t> LaunchFlags::heartCap() { return integer(arguments(), Flag::heartCap); }
std::optional<std::int64_t> LaunchFlags::raceLaps() { return integer(arguments(), Flag::raceLaps); }
std::optional<std::int64_t> LaunchFlags::rideMinutes() { return integer(arguments(), Flag::rideMinutes); }
std::optional<std::uint64_t> LaunchFlags::seed() { return unsignedInteger(arguments(), Flag::seed); }

std::optional<SoloMode> LaunchFlags::soloMode() { return choice(arguments(), Flag::soloMode, soloModeFromRaw); }
std::optional<RaceFormat> LaunchFlags::raceFormat() { return choice(arguments(), Flag::raceFormat, RaceFormat::fromRaw); }
std::optional<WorldChoice> LaunchFlags::world() { return choice(arguments(), Flag::world, worldChoiceFromRaw); }
std::optional<TimeChoice> LaunchFlags::time() { return choice(arguments(), Flag::time, timeChoiceFromRaw); }
std::optional<WeatherChoice> LaunchFlags::weather() { return choice(arguments(), Flag::weather, weatherChoiceFromRaw); }
std::optional<CourseType> LaunchFlags::courseType() { return choice(arguments(), Flag::courseType, courseTypeFromRaw); }
// Goes through the helper and not through choice, so that "balanced" is accepted here exactly as
// in parse.
std::optional<GraphicsQuality> LaunchFlags::graphics() { return rovancore::graphics(arguments()); }

std::optional<bool> LaunchFlags::voices() { return rovancore::voices(arguments()); }
std::optional<bool> LaunchFlags::metalFX() { return rovancore::metalFX(arguments()); }
std::optional<std::vector<double>> LaunchFlags::macWindow() { return rovancore::macWindow(arguments()); }
// Builds a new list on each call, which then belongs to the caller; without the flag it is empty.
std::vector<LaunchFlags::Snapshot> LaunchFlags::snapshots() { return rovancore::snapshots(arguments()); }
// The helper is wrapped in a lambda instead of being passed by name, because a function pointer's
// type would not be unique to this rule in kept.
std::optional<std::string> LaunchFlags::startup() { return kept([](Arguments a) { return rovancore::startup(a); }); }
bool LaunchFlags::scripted() { return kept([](Arguments a) { return rovancore::scripted(a); }); }
// clang-format on

} // namespace rovancore
