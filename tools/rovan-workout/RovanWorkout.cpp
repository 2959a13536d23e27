// rovan-workout: a workout from a file to its coach's timeline. Reads the game's own workout file
// (.json) or imports a .zwo, .xml, .erg, .mrc or .txt, and prints the workout's facts, its outline
// and the coach's cues on the workout clock; or, with --zwo, the workout exported as .zwo. The
// output is a golden dump: it must not change with the locale.
#include "RovanCore/Support/Format.hpp"
#include "RovanCore/Support/ResourceFolder.hpp"
#include "RovanCore/Workouts/WorkoutCoach.hpp"
#include "RovanCore/Workouts/WorkoutFile.hpp"
#include "RovanCore/Workouts/WorkoutImport.hpp"
#include "RovanCore/Workouts/WorkoutZWO.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <locale>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Used when --ftp is absent. The help text spells out the same 250, so the two have to change
// together.
constexpr double defaultFTP = 250;

const char* const helpText =
    "Usage: rovan-workout FILE [--ftp W] [--zwo]\n"
    "\n"
    "Reads a workout: the game's own workout file (.json), or a .zwo, .xml, .erg, .mrc or .txt\n"
    "file to import. Prints its id, name, focus, minutes, training stress (TSS), intensity\n"
    "factor (IF) and summary; then its outline, a line a step or repeated interval; then the\n"
    "coach's timeline, a line a cue: the workout clock, the call's style and its words.\n"
    "\n"
    "Options:\n"
    "  --ftp W   the rider's threshold power in watts, for tables in watts (default 250)\n"
    "  --zwo     prints the workout exported as a .zwo document instead\n"
    "  --help    prints this text\n"
    "\n"
    "A file that can't be read or isn't a workout is reported on standard error, with exit\n"
    "status 1; a wrong command line exits with status 2.\n";

// Returns the exit status as well as printing, so main can report and leave in one statement. The
// 2 here and the 1 in fileError are the statuses the help text promises.
int usageError(const std::string& message) {
    std::fprintf(stderr, "rovan-workout: %s\nTry 'rovan-workout --help'.\n", message.c_str());
    return 2;
}

int fileError(const std::string& file, const std::string& message) {
    std::fprintf(stderr, "rovan-workout: %s: %s\n", file.c_str(), message.c_str());
    return 1;
}

// Changes only A to Z, without tolower, because main installs the user's locale and tolower
// follows it. 'J' becomes 'j'; bytes outside that range, such as those of UTF-8 letters, pass
// through unchanged.
std::string lowerASCII(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Builds the whole text before main writes any of it, so an exception on the way leaves no
// half-printed report.
std::string report(const rovancore::Workout& workout) {
    using rovancore::Format;
    std::string out;
    const auto fact = [&](std::string_view name, const std::string& value) {
        out += name;
        // Values start in column 10: "id" gets 7 spaces, "summary" gets 2. A name longer than 9
        // characters would wrap the unsigned subtraction and ask for a huge run of spaces.
        out.append(9 - name.size(), ' ');
        out += value;
        out += '\n';
    };
    fact("id", workout.id());
    fact("name", workout.name());
    fact("focus", std::string(rovancore::WorkoutFile::focusName(workout.focus())));
    fact("minutes", voveravu::integerText(workout.minutes()));
    // printf would write a comma here under a decimal-comma locale, since main has called
    // setlocale.
    fact("TSS", voveravu::fixedText(workout.tss(), 1));
    fact("IF", voveravu::fixedText(workout.intensity(), 2));
    fact("summary", workout.summary());

    out += "\nOutline\n";
    for (const rovancore::Workout::OutlineLine& line : workout.outline())
        out += "  " + line.text + '\n';

    out += "\nCoach\n";
    const rovancore::WorkoutCoach coach(workout);
    for (const rovancore::WorkoutCoach::Cue& cue : coach.cues()) {
        const std::string clock = Format::clock(cue.at);
        const std::string_view style = rovancore::toRaw(cue.call.style);
        out += "  ";
        // Right-aligns the clock in 7 columns, so a 4-character clock gets 3 spaces. The size test
        // comes first because the subtraction is unsigned; a longer clock is printed whole and
        // pushes its line to the right.
        out.append(clock.size() < 7 ? 7 - clock.size() : 0, ' ');
        out += clock;
        out += "  ";
        out += style;
        out.append(style.size() < 5 ? 5 - style.size() : 0, ' ');
        out += "  ";
        out += rovancore::WorkoutZWO::message(cue.call);
        out += '\n';
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    using namespace rovancore;
    // The user's locale, so that a run under a decimal-comma locale shows the output doesn't follow it.
    std::setlocale(LC_ALL, "");
    // With a locale name the system doesn't know, setlocale just returns null, but the std::locale
    // constructor throws, so only this half needs a try.
    try {
        std::locale::global(std::locale(""));
    } catch (const std::exception&) {
        // An unknown locale name leaves the classic one.
    }

    // Empty means no FILE was given; an empty string as an argument still counts as a file.
    std::optional<std::string> path;
    double ftp = defaultFTP;
    bool zwo = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(helpText, stdout);
            return 0;
        }
        if (arg == "--zwo") {
            zwo = true;
        } else if (arg == "--ftp") {
            if (i + 1 >= argc) return usageError("--ftp needs a value");
            // Stepping i consumes the value, so "--ftp -5" is refused as a power and not as an
            // unknown option.
            const std::string_view value = argv[++i];
            const auto watts = voveravu::parseDecimal(value);
            // Written as !(x > 0) and not x <= 0 so that a NaN is refused too.
            if (!watts || !(*watts > 0) || *watts > WorkoutImport::largestNumber)
                return usageError("--ftp '" + std::string(value) + "' isn't a power in watts above 0");
            ftp = *watts;
        } else if (arg.size() > 1 && arg.front() == '-') {
            // A lone "-" doesn't reach this branch; it is taken as a file name.
            return usageError("unknown option '" + std::string(arg) + "'");
        } else if (path) {
            return usageError("one file at a time ('" + *path + "' and '" + std::string(arg) + "')");
        } else {
            path = std::string(arg);
        }
    }
    if (!path) return usageError("a workout FILE is required");

    // One byte past the larger of the two readers' limits, so an oversized file meets its
    // reader's own refusal.
    errno = 0;
    const auto bytes = ResourceFolder::readCapped(
        *path, std::max<std::uint64_t>(WorkoutImport::mostBytes, WorkoutFile::mostBytes) + 1);
    // errno was cleared before the read, so zero here means the read failed without a system error
    // to quote.
    if (!bytes) return fileError(*path, errno != 0 ? std::strerror(errno) : "not a regular file");

    std::optional<Workout> workout;
    // The extension alone picks the reader, in either case of letters; everything but json goes to
    // the importer, and --ftp has no effect on a json file.
    if (lowerASCII(WorkoutImport::splitExtension(*path).second) == "json") {
        try {
            workout = WorkoutFile::decode(*bytes, Workout::Origin::library).workout;
        } catch (const WorkoutFile::Problem& problem) {
            return fileError(*path, problem.message);
        }
    } else {
        WorkoutImport::Result imported = WorkoutImport::read(*bytes, *path, ftp);
        // A false result must carry a failure, since it is dereferenced unchecked.
        if (!imported) return fileError(*path, imported.failure->description());
        workout = std::move(imported.workout);
    }

    if (zwo) {
        const voveravu::Bytes document = WorkoutZWO::encode(*workout, "Rovan");
        std::fwrite(document.data(), 1, document.size(), stdout);
    } else {
        const std::string text = report(*workout);
        // Written by length, so a zero byte in a workout's name wouldn't cut the output short.
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
