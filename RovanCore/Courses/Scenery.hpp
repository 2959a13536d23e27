// The vocabulary in which the world of a ride is described: the kinds of country a road runs
// through, the time of day, the weather, the rider's three scenery choices and a stretch of one
// biome along a course. Plain values; the raw values are what files and launch flags hold.
// ("auto" is a C++ keyword: the choices' automatic case is `automatic`, raw text "auto".)
#pragma once

#include "RovanJSON/JSON.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace rovancore {

enum class Biome : std::uint8_t { coast, village, forest, desert, alpine, snow, city, grid, mars };
inline constexpr std::size_t biomeCount = 9;
inline constexpr std::array<Biome, biomeCount> allBiomes{Biome::coast,  Biome::village, Biome::forest,
                                                         Biome::desert, Biome::alpine,  Biome::snow,
                                                         Biome::city,   Biome::grid,    Biome::mars};
constexpr int toRaw(Biome biome) {
    return static_cast<int>(biome);
}
std::optional<Biome> biomeFromRaw(std::int64_t raw);
// The word map files write for a biome: its case name ("coast" ... "mars").
std::string_view fileName(Biome biome);
// The biome whose case name is exactly the word (case-sensitive), or none.
std::optional<Biome> biomeFromFileName(std::string_view word);
// The fixed English name ("Countryside"), never translated.
std::string_view name(Biome biome);
// The name in the current language.
std::string title(Biome biome);
bool hasWater(Biome biome);
constexpr bool isMars(Biome biome) {
    return biome == Biome::mars;
}

enum class TimeOfDay : std::uint8_t { sunrise, day, sunset, night };
inline constexpr std::array<TimeOfDay, 4> allTimesOfDay{TimeOfDay::sunrise, TimeOfDay::day, TimeOfDay::sunset,
                                                        TimeOfDay::night};
std::string_view toRaw(TimeOfDay time);
std::optional<TimeOfDay> timeOfDayFromRaw(std::string_view raw);
std::string title(TimeOfDay time);

enum class Weather : std::uint8_t { clear, rain };
inline constexpr std::array<Weather, 2> allWeathers{Weather::clear, Weather::rain};
std::string_view toRaw(Weather weather);
std::optional<Weather> weatherFromRaw(std::string_view raw);
std::string title(Weather weather);
// On Mars rain is a dust storm.
std::string title(Weather weather, bool mars);

// The rider's choice of country: chosen for them, a grand tour through every kind, or one biome.
enum class WorldChoice : std::uint8_t {
    automatic,
    tour,
    coast,
    village,
    forest,
    desert,
    alpine,
    snow,
    city,
    grid,
    mars
};
inline constexpr std::array<WorldChoice, 11> allWorldChoices{
    WorldChoice::automatic, WorldChoice::tour,   WorldChoice::coast,  WorldChoice::village,
    WorldChoice::forest,    WorldChoice::desert, WorldChoice::alpine, WorldChoice::snow,
    WorldChoice::city,      WorldChoice::grid,   WorldChoice::mars};
std::string_view toRaw(WorldChoice choice);
std::optional<WorldChoice> worldChoiceFromRaw(std::string_view raw);
std::string title(WorldChoice choice);
// The name of the platform symbol shown beside the choice.
std::string_view symbol(WorldChoice choice);
// None for automatic and tour.
std::optional<Biome> biome(WorldChoice choice);

enum class TimeChoice : std::uint8_t { automatic, sunrise, day, sunset, night };
inline constexpr std::array<TimeChoice, 5> allTimeChoices{
    TimeChoice::automatic, TimeChoice::sunrise, TimeChoice::day, TimeChoice::sunset, TimeChoice::night};
std::string_view toRaw(TimeChoice choice);
std::optional<TimeChoice> timeChoiceFromRaw(std::string_view raw);
// The capitalised raw text ("Sunset"), the same in every language.
std::string title(TimeChoice choice);
std::string_view symbol(TimeChoice choice);
// None for automatic.
std::optional<TimeOfDay> timeOfDay(TimeChoice choice);

enum class WeatherChoice : std::uint8_t { automatic, clear, rain };
inline constexpr std::array<WeatherChoice, 3> allWeatherChoices{WeatherChoice::automatic,
                                                                WeatherChoice::clear, WeatherChoice::rain};
std::string_view toRaw(WeatherChoice choice);
std::optional<WeatherChoice> weatherChoiceFromRaw(std::string_view raw);
// The capitalised raw text ("Rain"), the same in every language.
std::string title(WeatherChoice choice);
std::string_view symbol(WeatherChoice choice);
// None for automatic.
std::optional<Weather> weather(WeatherChoice choice);

// The rider's three scenery choices. JSON: {"world", "time", "weather"}, each the choice's raw
// text; all three are required.
struct SceneryChoice {
    WorldChoice world = WorldChoice::automatic;
    TimeChoice time = TimeChoice::automatic;
    WeatherChoice weather = WeatherChoice::automatic;

    bool operator==(const SceneryChoice&) const = default;

    // Throws MapDecodeError naming the member at fault: missing, not a string, or no such choice.
    static SceneryChoice fromJSON(const JSONValue& value, std::string_view path = {});
    JSONValue toJSON() const;
};

// One stretch of a course in one biome. JSON: {"start": metres, "biome": raw integer}, both
// required.
struct BiomeZone {
    double start = 0; // metres along the course where the stretch begins
    Biome biome = Biome::coast;

    bool operator==(const BiomeZone&) const = default;

    static BiomeZone fromJSON(const JSONValue& value, std::string_view path = {});
    JSONValue toJSON() const;
};

} // namespace rovancore

template <> struct std::hash<rovancore::SceneryChoice> {
    std::size_t operator()(const rovancore::SceneryChoice& choice) const noexcept;
};
template <> struct std::hash<rovancore::BiomeZone> {
    // -0 hashes as 0, as the two compare equal.
    std::size_t operator()(const rovancore::BiomeZone& zone) const noexcept;
};
