// What the fleet settings form works out and writes, without the toolkit: the course ticks that keep
// the fleet's maps in catalogue order and never empty, the rounding of each slider's writes, the
// three-step "Fill every category" change, and the texts beside the controls and under the sections.
// The form holds no copy of the settings: each write here gives a whole new value for
// MonitorModel::setFleet. Main thread only (it reads the map library, the calendar and the language).
#pragma once

#include "Monitor/MapGroups.hpp"
#include "RovanCore/Bots/BotEngine.hpp"
#include "RovanCore/Bots/BotFleet.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace monitor {

// Maps and courses

bool isTicked(const rovancore::FleetSettings& fleet, std::string_view id);
// The fleet after ticking (`on`) or unticking a course: its maps in catalogue order, keeping only
// multiplayer maps. None when nothing is to be written: unticking the last course.
std::optional<rovancore::FleetSettings> tick(const rovancore::FleetSettings& fleet, std::string_view id,
                                             bool on);

enum class GroupTick : std::uint8_t { none, some, all };
GroupTick groupTick(const rovancore::FleetSettings& fleet, const MapGroup& group);
// "2 of 3 courses": the group's ticked courses of all its courses.
std::string groupCountText(const rovancore::FleetSettings& fleet, const MapGroup& group);

// The names of the calendar's home maps that the catalogue knows, as a phrase: "the calendar's
// busiest" for none, "the A", "the A and B", "the A, B and C".
std::string coursePhrase(std::span<const std::string> homeMaps);
// The same of EventCalendar::homeMaps().
std::string firstCourses();

// Writes of the controls

// A typed count: at least 1, at most FleetSettings::maxBots().
std::int64_t typedCount(std::int64_t typed);
// The women slider stores multiples of 0.05; the age sliders whole years; the style sliders whole
// weights. Halves round away from zero.
double womenShareOf(double slider);
std::int64_t ageOf(double slider);
double styleWeightOf(double slider);

// "Fill every category, A to D": the three values it sets in turn (the weakest end, the strongest
// end, even sharing), each a change of its own.
std::array<rovancore::FleetSettings, 3> fillEveryCategory(const rovancore::FleetSettings& fleet);
// Even sharing on and the range already reaching from 2.0 to 4.6: nothing left for the button.
bool fillsEveryCategory(const rovancore::FleetSettings& fleet);

// Texts beside the controls

std::string wkgText(double wkg);                              // "2.0 W/kg"
std::string womenText(const rovancore::FleetSettings& fleet); // "30% · 7"
std::int64_t womenCount(const rovancore::FleetSettings& fleet);
std::int64_t styleCount(const std::vector<rovancore::BotStyle>& styles, rovancore::BotStyle style);
std::string turnoutText(double turnout);                          // "70%"
std::string fillLimitText(const rovancore::FleetSettings& fleet); // "48 fill bots at once"
// The "At most" stepper is off only while filling is stored off.
bool fillLimitEnabled(const rovancore::FleetSettings& fleet);
// "Deploy 24 bots": the stored count, even when deploying will clamp it.
std::string deployLabel(const rovancore::FleetSettings& fleet);
// Preparing or running: the form offers to deploy again and to stop.
bool botsOut(const rovancore::BotEngine::State& state);

// The network

// The picker's choices, in order: the test network, then the main network.
struct NetworkChoice {
    std::string_view network;
    std::string title;
};
std::array<NetworkChoice, 2> networkChoices();
// The choice the picker shows; none for a network of any other name.
std::optional<std::size_t> networkChoice(std::string_view network);

// Section footers

std::string fleetFooter(std::string_view courses);
std::string fillFooter();
std::string networkFooter(std::string_view network);

} // namespace monitor
