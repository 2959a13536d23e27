// Prints the fill slots of a fixed set of races (the races among twelve calendar slots of a week on the
// program's own maps, each with its category copies, and a practice race), for the golden file that pins them
// and for the comparison across compilers and optimisation levels (tools/check-calendar-builds). The first
// line lists the cast in its order; each race gives a line with its tag, category and identity text, then one
// line a slot: the index, the member, its style, the W/kg to two decimals and its exact bits.
#include "RovanCore/Bots/FieldFill.hpp"
#include "RovanCore/Maps/BuiltInPacks.hpp"
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "RovanCore/Support/UTCDate.hpp"
#include "tests/Common/SourceDir.hpp"

#include <bit>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

int main() {
    using namespace rovancore;
    if (const auto problem =
            BuiltInPacks::loadFolder(std::filesystem::path(rovantest::sourceDir()) / "Content/Maps")) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return 1;
    }
    const double monday = static_cast<double>(UTCDate::dayNumber(2026, 3, 23) * UTCDate::daySeconds);
    const std::int64_t first = EventCalendar::slotOf(monday);
    std::vector<EventSpec> races;
    for (std::int64_t slot = first; slot < first + 12; ++slot) {
        const EventSpec event = EventCalendar::event(slot);
        if (!FieldFill::fills(event)) continue;
        races.push_back(event);
        for (const EventSpec& copy : event.categoryRaces())
            if (copy != event) races.push_back(copy);
    }
    EventSpec practice = EventCalendar::event(first);
    practice.isPrivate = true;
    practice.nonce = EventSpec::practiceNonce;
    practice.category.reset();
    races.push_back(practice);

    std::string out = "cast";
    for (const CastMember& member : BotCast::all())
        out += " " + member.id;
    out += "\n";
    for (const EventSpec& race : races) {
        out += "race\t" + FieldFill::tag(race.race64()) + "\t" +
               std::string(race.category ? toRaw(*race.category) : "open") + "\t" + race.identityText() +
               "\n";
        for (const FieldFill::Slot& slot : FieldFill::slots(race)) {
            char line[160];
            std::snprintf(line, sizeof line, "%" PRId64 "\t%s\t%s\t%.2f\t%016" PRIx64 "\t%s\n", slot.index,
                          slot.member.id.c_str(), std::string(toRaw(slot.member.style)).c_str(), slot.wkg,
                          std::bit_cast<std::uint64_t>(slot.wkg), std::string(toRaw(slot.category)).c_str());
            out += line;
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
