/*
 * Turns actions in the fleet form into new settings values, and stored settings into the ticks and
 * words beside the controls. The functions keep no state: those that change a fleet return a
 * changed copy, so nothing takes effect until the caller stores it. Both group functions count
 * through isTicked, so a group's tick and its count agree. The course catalogue, the home maps and
 * the interface language are read from rovancore at each call.
 */
#include "Monitor/FleetFormRules.hpp"

#include "Monitor/CountPhrase.hpp"
#include "RovanCore/Bots/FieldFill.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "RovanWire/VoverAvuwork.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <algorithm>
#include <cmath>

namespace monitor {

using rovancore::FleetSettings;

bool isTicked(const FleetSettings& fleet, std::string_view id) {
    return std::find(fleet.maps.begin(), fleet.maps.end(), id) != fleet.maps.end();
}

// Collects the wanted ids first, then rebuilds the list by walking the catalogue, so the order in
// which courses were ticked doesn't matter. With a catalogue of A, B, C and maps C, A, ticking B
// gives A, B, C.
std::optional<FleetSettings> tick(const FleetSettings& fleet, std::string_view id, bool on) {
    std::vector<std::string> kept;
    // The id is dropped even when it is being ticked, so adding it back below can't store it
    // twice.
    for (const auto& map : fleet.maps)
        if (map != id) kept.push_back(map);
    if (on) kept.emplace_back(id);
    // The form never leaves the fleet without a course: the last one stays ticked.
    if (!on && kept.empty()) return std::nullopt;
    FleetSettings out = fleet;
    out.maps.clear();
    for (const auto& known : rovancore::MapLibrary::multiplayerIDs())
        if (std::find(kept.begin(), kept.end(), known) != kept.end()) out.maps.push_back(known);
    return out;
}

GroupTick groupTick(const FleetSettings& fleet, const MapGroup& group) {
    const auto ticked = std::count_if(group.courses.begin(), group.courses.end(),
                                      [&](const auto& design) { return isTicked(fleet, design->id); });
    // Zero is tested first so that a group without courses reads as none; the comparison below
    // would call it all, as 0 equals 0.
    if (ticked == 0) return GroupTick::none;
    return static_cast<std::size_t>(ticked) == group.courses.size() ? GroupTick::all : GroupTick::some;
}

std::string groupCountText(const FleetSettings& fleet, const MapGroup& group) {
    const auto ticked = std::count_if(group.courses.begin(), group.courses.end(),
                                      [&](const auto& design) { return isTicked(fleet, design->id); });
    return voveravu::integerText(static_cast<std::int64_t>(ticked)) + " of " +
           countPhrase(static_cast<std::int64_t>(group.courses.size()), "course", "courses");
}

std::string coursePhrase(std::span<const std::string> homeMaps) {
    std::vector<std::string> names;
    for (const auto& id : homeMaps)
        if (const auto design = rovancore::MapLibrary::find(id)) names.push_back(design->name);
    // Also guards the return at the end: back() on an empty vector is undefined.
    if (names.empty()) return rovancore::tr("the calendar's busiest");
    std::string out = "the ";
    // Each pass adds a name and what follows it, leaving the last name for the return. With three
    // names, i = 0 tests 2 < 3 and adds a comma, i = 1 tests 3 < 3 and adds "and"; with one name
    // the loop doesn't run.
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        out += names[i];
        out += i + 2 < names.size() ? ", " : " and ";
    }
    return out + names.back();
}

std::string firstCourses() {
    return coursePhrase(rovancore::EventCalendar::homeMaps());
}

// 0 and -5 both become 1, and a number above maxBots() becomes maxBots().
std::int64_t typedCount(std::int64_t typed) {
    return std::min(FleetSettings::maxBots(), std::max<std::int64_t>(1, typed));
}

// Scales so that one step of 0.05 is 1, rounds, and scales back: 0.33 gives 6.6, then 7, then
// 0.35.
double womenShareOf(double slider) {
    return std::round(slider * 20) / 20;
}

std::int64_t ageOf(double slider) {
    return std::llround(slider);
}

double styleWeightOf(double slider) {
    return std::round(slider);
}

// Each step starts from the one before, so the changes add up: the last entry holds all three, and
// writing them in order never undoes an earlier one.
std::array<FleetSettings, 3> fillEveryCategory(const FleetSettings& fleet) {
    std::array<FleetSettings, 3> steps{fleet, fleet, fleet};
    steps[0].wkgLow = FleetSettings::everyCategoryLow;
    steps[1] = steps[0];
    steps[1].wkgHigh = FleetSettings::everyCategoryHigh;
    steps[2] = steps[1];
    steps[2].evenCategories = true;
    return steps;
}

// A range wider than the button would set also counts, hence <= and >= instead of equality. The
// last step of fillEveryCategory passes this test.
bool fillsEveryCategory(const FleetSettings& fleet) {
    return fleet.evenCategories == true && fleet.wkgLow <= FleetSettings::everyCategoryLow &&
           fleet.wkgHigh >= FleetSettings::everyCategoryHigh;
}

std::string wkgText(double wkg) {
    return voveravu::fixedText(wkg, 1) + " W/kg";
}

std::int64_t womenCount(const FleetSettings& fleet) {
    const auto women = fleet.women();
    return std::count(women.begin(), women.end(), true);
}

std::string womenText(const FleetSettings& fleet) {
    // Rounding before the cast matters: 0.29 * 100 is a hair below 29 in binary, and the cast
    // alone would cut it to 28.
    return voveravu::integerText(static_cast<std::int64_t>(std::round(fleet.womenFraction() * 100))) +
           "% \u00B7 " + voveravu::integerText(womenCount(fleet));
}

std::int64_t styleCount(const std::vector<rovancore::BotStyle>& styles, rovancore::BotStyle style) {
    return std::count(styles.begin(), styles.end(), style);
}

// Rounding here sends halves away from zero: 0.125 gives 12.5 and then 13%, where fixedText alone
// would take the tie to 12.
std::string turnoutText(double turnout) {
    return voveravu::fixedText(std::round(turnout * 100), 0) + "%";
}

std::string fillLimitText(const FleetSettings& fleet) {
    return voveravu::integerText(fleet.fillLimit()) + " fill bots at once";
}

bool fillLimitEnabled(const FleetSettings& fleet) {
    return fleet.fillRaces != false;
}

std::string deployLabel(const FleetSettings& fleet) {
    return "Deploy " + countPhrase(fleet.count, "bot", "bots");
}

bool botsOut(const rovancore::BotEngine::State& state) {
    using Kind = rovancore::BotEngine::State::Kind;
    return state.kind == Kind::preparing || state.kind == Kind::running;
}

// networkChoice returns positions in this array, so the two must keep the same order.
std::array<NetworkChoice, 2> networkChoices() {
    return {NetworkChoice{rovanwire::VoverAvuwork::test, rovancore::tr("Test network")},
            NetworkChoice{rovanwire::VoverAvuwork::main, rovancore::tr("Main network")}};
}

std::optional<std::size_t> networkChoice(std::string_view network) {
    if (network == rovanwire::VoverAvuwork::test) return 0;
    if (network == rovanwire::VoverAvuwork::main) return 1;
    return std::nullopt;
}

std::string fleetFooter(std::string_view courses) {
    return rovancore::tr(
        {"Bots fill the courses you tick, %@ first, as many as the fleet can give a full field "
         "in every category. Each bot is a full peer that signs and checks every packet: 200 "
         "bots, each linked with up to 30 others, use about a third of one processor core.",
         {std::string(courses)}});
}

std::string fillFooter() {
    // A full race: the server's field less the person waiting in its pen.
    constexpr std::int64_t fullRace = 23;
    // The numbers fill the %lld marks in the order listed, so an edit of the text has to keep the
    // two in step.
    return rovancore::tr(
        {"When someone is waiting in a race's pen, this computer makes bots for that race to fill it to %lld "
         "riders (%lld in the chase), from three minutes before the start. They're the race's own cast at "
         "the "
         "strengths the race sets, so every rider can check them, and they go home after the finish. Servers "
         "fill first; riders' own devices only fill what servers leave, to %lld. A full race takes %lld "
         "bots, "
         "so allow for the races you'd fill at once.",
         {rovancore::FieldFill::serverField, rovancore::FieldFill::openField,
          rovancore::FieldFill::deviceField, fullRace}});
}

std::string networkFooter(std::string_view network) {
    if (network == rovanwire::VoverAvuwork::main)
        return rovancore::tr(
            "On the main network real riders see your bots (as bots). The monitor watches the "
            "same network.");
    return rovancore::tr(
        "The test network keeps bots away from real riders: start the server with --loopback to ride "
        "it on this computer. The monitor watches the same network.");
}

} // namespace monitor
