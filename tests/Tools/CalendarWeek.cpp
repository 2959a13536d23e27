// Prints the calendar's events of one fixed week (2026-W13, which holds a world championship) on
// the program's own maps, one slot a line: the slot, its race id and the identity text behind it.
// The test compares the output with the kept golden file, so any change to a design, its lap's
// fingerprint or the calendar's rules shows as a diff. With --write it rewrites the golden file.
#include "RovanCore/Maps/BuiltInPacks.hpp"
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "RovanCore/Support/UTCDate.hpp"
#include "tests/Common/SourceDir.hpp"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    using namespace rovancore;
    const std::filesystem::path source(rovantest::sourceDir());
    if (const auto problem = BuiltInPacks::loadFolder(source / "Content/Maps")) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return 1;
    }
    const double monday = static_cast<double>(UTCDate::dayNumber(2026, 3, 23) * UTCDate::daySeconds);
    const std::int64_t first = EventCalendar::slotOf(monday);
    const std::int64_t slots = UTCDate::weekSeconds / EventCalendar::slot;
    std::string out;
    for (std::int64_t slot = first; slot < first + slots; ++slot) {
        const EventSpec event = EventCalendar::event(slot);
        out += std::to_string(slot) + " " + event.id() + " " + event.identityText() + "\n";
    }
    if (argc > 1 && std::strcmp(argv[1], "--write") == 0) {
        std::ofstream(source / "tests/RovanCore/Maps/calendar-week.golden", std::ios::binary) << out;
        return 0;
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
