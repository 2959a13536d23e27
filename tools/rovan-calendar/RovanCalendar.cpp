// rovan-calendar: prints the calendar's eleven slots around an instant (five before, the instant's
// own, five after) on the maps of one folder, one slot a line, fields separated by tabs: the slot
// number, the race id's first eight bytes as a decimal number, the lap's fingerprint ("-" without a
// design) and the identity text the race id is the SHA-256 of, verbatim and last. The output is a
// golden dump: it must not change with the compiler, the optimisation or the locale.
#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Maps/BuiltInPacks.hpp"
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <locale>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr std::int64_t before = 5;
constexpr std::int64_t after = 5;

const char* const helpText =
    "Usage: rovan-calendar --maps FOLDER --at UNIXTIME\n"
    "\n"
    "Prints the calendar's 11 slots around an instant: the five before, the instant's own and the\n"
    "five after, one line each with four tab-separated fields:\n"
    "  the slot number (half hours since 1970),\n"
    "  race64: the first eight bytes of the race id, big-endian, in decimal,\n"
    "  the lap's fingerprint (\"-\" when the map has no design here),\n"
    "  the identity text whose SHA-256 is the race id, verbatim.\n"
    "\n"
    "Options:\n"
    "  --maps FOLDER   the maps folder to load as the program's own maps: it holds \"maps.json\"\n"
    "                  and one folder per pack (for example Content/Maps)\n"
    "  --at UNIXTIME   the instant, in seconds since 1970 UTC (a decimal number)\n"
    "  --help          prints this text\n";

int usageError(const std::string& message) {
    std::fprintf(stderr, "rovan-calendar: %s\nTry 'rovan-calendar --help'.\n", message.c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    using namespace rovancore;
    // The user's locale, so that a run under a decimal-comma locale shows the output doesn't follow it.
    std::setlocale(LC_ALL, "");
    try {
        std::locale::global(std::locale(""));
    } catch (const std::exception&) {
        // An unknown locale name leaves the classic one.
    }

    std::optional<std::string> maps;
    std::optional<double> at;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(helpText, stdout);
            return 0;
        }
        if (arg != "--maps" && arg != "--at")
            return usageError("unknown argument '" + std::string(arg) + "'");
        if (i + 1 >= argc) return usageError(std::string(arg) + " needs a value");
        const std::string_view value = argv[++i];
        if (arg == "--maps") {
            if (value.empty()) return usageError("--maps needs a folder");
            maps = std::string(value);
        } else {
            const auto number = voveravu::parseDecimal(value);
            if (!number || !std::isfinite(*number) || std::fabs(*number) > 1e15)
                return usageError("--at '" + std::string(value) +
                                  "' isn't a time in seconds since 1970 (a decimal number)");
            at = *number;
        }
    }
    if (!maps) return usageError("--maps FOLDER is required");
    if (!at) return usageError("--at UNIXTIME is required");

    if (const auto problem = BuiltInPacks::loadFolder(*maps)) {
        std::fprintf(stderr, "rovan-calendar: --maps %s\n", problem->c_str());
        return 1;
    }

    const std::int64_t first = EventCalendar::slotOf(*at) - before;
    const auto events = EventCalendar::events(*at, before, after);
    std::string out;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const EventSpec& event = events[i];
        voveravu::appendInteger(out, first + static_cast<std::int64_t>(i));
        out += '\t';
        voveravu::appendInteger(out, event.race64());
        out += '\t';
        const auto design = event.design();
        out += design ? MapLap::of(design)->physicsHash() : std::string("-");
        out += '\t';
        out += event.identityText();
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
