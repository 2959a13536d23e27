/*
 * Turns the scenery enumerations into the words files hold, the names people read and the symbols
 * shown, and turns the words back into cases. Much of this rests on constant tables whose entries
 * stand in the order of the enumeration's cases, so a table and its enumeration have to change
 * together. A word or number that matches no case gives none, which the JSON readers turn into a
 * MapDecodeError. The rider's choices lead to a concrete biome by position, and to a time or
 * weather by shared words.
 */
#include "RovanCore/Courses/Scenery.hpp"

#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Support/RawTexts.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <charconv>

namespace rovancore {
namespace {

constexpr std::array<std::string_view, 9> biomeNames{
    "Coast", "Countryside", "Forest", "Desert", "Alps", "Snowfields", "City", "Neon Grid", "Mars"};
// Serves both directions, so changing a word also stops the old one from being read.
constexpr std::array<std::string_view, 9> biomeFileNames{"coast", "village", "forest", "desert", "alpine",
                                                         "snow",  "city",    "grid",   "mars"};
constexpr std::array<std::string_view, 4> timeTexts{"sunrise", "day", "sunset", "night"};
constexpr std::array<std::string_view, 2> weatherTexts{"clear", "rain"};
constexpr std::array<std::string_view, 11> worldTexts{
    "auto", "tour", "coast", "village", "forest", "desert", "alpine", "snow", "city", "grid", "mars"};
constexpr std::array<std::string_view, 11> worldSymbols{"sparkles",
                                                        "map.fill",
                                                        "beach.umbrella.fill",
                                                        "house.lodge.fill",
                                                        "tree.fill",
                                                        "sun.dust.fill",
                                                        "mountain.2.fill",
                                                        "snowflake",
                                                        "building.2.fill",
                                                        "squareshape.split.3x3",
                                                        "circle.hexagonpath.fill"};
// Apart from "auto", each word has to match one in timeTexts, since timeOfDay finds the case by
// its text. One spelt differently would leave that choice with no time, as if it were automatic.
constexpr std::array<std::string_view, 5> timeChoiceTexts{"auto", "sunrise", "day", "sunset", "night"};
constexpr std::array<std::string_view, 5> timeChoiceTitles{"Auto", "Sunrise", "Day", "Sunset", "Night"};
constexpr std::array<std::string_view, 5> timeChoiceSymbols{"sparkles", "sunrise.fill", "sun.max.fill",
                                                            "sunset.fill", "moon.stars.fill"};
constexpr std::array<std::string_view, 3> weatherChoiceTexts{"auto", "clear", "rain"};
constexpr std::array<std::string_view, 3> weatherChoiceTitles{"Auto", "Clear", "Rain"};
constexpr std::array<std::string_view, 3> weatherChoiceSymbols{"sparkles", "sun.min.fill", "cloud.rain.fill"};

// Reads a required text member and maps it to a case, or fails naming the member.
template <class Enum>
Enum choiceMember(JSONFields& fields, std::string_view key, std::optional<Enum> (*parse)(std::string_view),
                  std::string_view what) {
    const std::string text = fields.string(key);
    if (const auto value = parse(text)) return *value;
    // With "moon" as the world, the message reads: not a world choice: "moon".
    throw MapDecodeError(fields.at(key), "not a " + std::string(what) + ": \"" + text + "\"");
}

// Folds one more hash into the running one. The shifted copies of the seed make the order of
// folding count; unsigned overflow simply wraps.
std::size_t combine(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2));
}

} // namespace

std::optional<Biome> biomeFromRaw(std::int64_t raw) {
    // The range is tested on the full 64-bit number, before the cast to an eight-bit enumeration:
    // 256 cast first would become 0 and pass for coast. biome(WorldChoice) relies on negative
    // numbers giving none.
    if (raw < 0 || raw >= static_cast<std::int64_t>(biomeCount)) return std::nullopt;
    return static_cast<Biome>(raw);
}

std::string_view fileName(Biome biome) {
    return textOf(biomeFileNames, biome);
}

std::optional<Biome> biomeFromFileName(std::string_view word) {
    return fromTexts<Biome>(biomeFileNames, word);
}

std::string_view name(Biome biome) {
    return textOf(biomeNames, biome);
}

std::string title(Biome biome) {
    switch (biome) {
    case Biome::coast:
        return tr("Coast", "A kind of country the road runs through: by the sea. Short.");
    case Biome::village:
        return tr("Countryside", "A kind of country the road runs through: farms and villages. Short.");
    case Biome::forest:
        return tr("Forest", "A kind of country the road runs through. Short.");
    case Biome::desert:
        return tr("Desert", "A kind of country the road runs through. Short.");
    case Biome::alpine:
        return tr("Alps", "A kind of country the road runs through: high mountains. Short.");
    case Biome::snow:
        return tr("Snowfields", "A kind of country the road runs through: snow-covered land. Short.");
    case Biome::city:
        return tr("City", "A kind of country the road runs through. Short.");
    case Biome::grid:
        return tr("Neon Grid",
                  "A kind of country the road runs through: a glowing synthwave grid world. Short.");
    case Biome::mars:
        return tr("Mars", "A kind of country the road runs through: the planet Mars. Short.");
    }
    // Only a value cast from outside the enumeration gets here: it has no text of its own to read.
    return title(Biome::coast);
}

// A biome added later counts as dry until it is listed here.
bool hasWater(Biome biome) {
    return biome == Biome::coast || biome == Biome::village || biome == Biome::forest ||
           biome == Biome::alpine;
}

std::string_view toRaw(TimeOfDay time) {
    return textOf(timeTexts, time);
}

std::optional<TimeOfDay> timeOfDayFromRaw(std::string_view raw) {
    return fromTexts<TimeOfDay>(timeTexts, raw);
}

std::string title(TimeOfDay time) {
    constexpr std::string_view note = "Time of day in the world. Short.";
    switch (time) {
    case TimeOfDay::sunrise:
        return tr("Sunrise", note);
    case TimeOfDay::day:
        return tr("Day", note);
    case TimeOfDay::sunset:
        return tr("Sunset", note);
    case TimeOfDay::night:
        return tr("Night", note);
    }
    return title(TimeOfDay::sunrise);
}

std::string_view toRaw(Weather weather) {
    return textOf(weatherTexts, weather);
}

std::optional<Weather> weatherFromRaw(std::string_view raw) {
    return fromTexts<Weather>(weatherTexts, raw);
}

std::string title(Weather weather) {
    if (weather == Weather::rain) return tr("Rain", "Weather in the world. Short.");
    return tr("Clear", "Weather in the world: no rain. Short.");
}

std::string title(Weather weather, bool mars) {
    if (mars && weather == Weather::rain)
        return tr("Dust storm", "Weather on Mars (instead of rain). Short.");
    return title(weather);
}

std::string_view toRaw(WorldChoice choice) {
    return textOf(worldTexts, choice);
}

std::optional<WorldChoice> worldChoiceFromRaw(std::string_view raw) {
    return fromTexts<WorldChoice>(worldTexts, raw);
}

std::string title(WorldChoice choice) {
    // The nine country choices are settled first and borrow their biome's title. What is left is
    // tour or automatic, and automatic is the fall-through.
    if (const auto country = biome(choice)) return title(*country);
    if (choice == WorldChoice::tour)
        return tr("Grand Tour", "The country to ride in: a long ride through every kind of country. Short.");
    return tr("Auto", "The country to ride in: chosen for you. Short.");
}

std::string_view symbol(WorldChoice choice) {
    return textOf(worldSymbols, choice);
}

std::optional<Biome> biome(WorldChoice choice) {
    // The biome cases follow automatic and tour in the biomes' own order.
    const auto index = static_cast<std::int64_t>(choice) - 2;
    // automatic is 0 and tour is 1, giving -2 and -1, which are turned down; coast is 2 and gives
    // 0, mars is 10 and gives 8. A case inserted before coast would shift them all.
    return biomeFromRaw(index);
}

std::string_view toRaw(TimeChoice choice) {
    return textOf(timeChoiceTexts, choice);
}

std::optional<TimeChoice> timeChoiceFromRaw(std::string_view raw) {
    return fromTexts<TimeChoice>(timeChoiceTexts, raw);
}

std::string title(TimeChoice choice) {
    return std::string(textOf(timeChoiceTitles, choice));
}

std::string_view symbol(TimeChoice choice) {
    return textOf(timeChoiceSymbols, choice);
}

std::optional<TimeOfDay> timeOfDay(TimeChoice choice) {
    // Goes by word because the numbers differ: sunrise is 1 among the choices but 0 among the
    // times. "auto" is no word of timeTexts, so the automatic case gives none.
    return timeOfDayFromRaw(toRaw(choice));
}

std::string_view toRaw(WeatherChoice choice) {
    return textOf(weatherChoiceTexts, choice);
}

std::optional<WeatherChoice> weatherChoiceFromRaw(std::string_view raw) {
    return fromTexts<WeatherChoice>(weatherChoiceTexts, raw);
}

std::string title(WeatherChoice choice) {
    return std::string(textOf(weatherChoiceTitles, choice));
}

std::string_view symbol(WeatherChoice choice) {
    return textOf(weatherChoiceSymbols, choice);
}

std::optional<Weather> weather(WeatherChoice choice) {
    // Matched by word as for the time: rain is 2 among the choices but 1 in Weather.
    return weatherFromRaw(toRaw(choice));
}

SceneryChoice SceneryChoice::fromJSON(const JSONValue& value, std::string_view path) {
    JSONFields fields(value, std::string(path));
    SceneryChoice choice;
    // The members are read in this order and the first fault throws, so a value with two faults
    // reports the earlier one and no half-filled choice gets out.
    choice.world = choiceMember<WorldChoice>(fields, "world", worldChoiceFromRaw, "world choice");
    choice.time = choiceMember<TimeChoice>(fields, "time", timeChoiceFromRaw, "time choice");
    choice.weather = choiceMember<WeatherChoice>(fields, "weather", weatherChoiceFromRaw, "weather choice");
    return choice;
}

// Automatic choices are written too, because fromJSON refuses a value that lacks a member.
JSONValue SceneryChoice::toJSON() const {
    return JSONValue::makeObject({{"world", JSONValue(toRaw(world))},
                                  {"time", JSONValue(toRaw(time))},
                                  {"weather", JSONValue(toRaw(weather))}});
}

BiomeZone BiomeZone::fromJSON(const JSONValue& value, std::string_view path) {
    JSONFields fields(value, std::string(path));
    BiomeZone zone;
    zone.start = fields.number("start");
    const std::int64_t raw = fields.integer("biome");
    const auto biome = biomeFromRaw(raw);
    if (!biome) {
        // The longest 64-bit number, the lowest negative one, takes 20 characters, so the buffer
        // suffices and the error code of to_chars can go unread. No terminating zero is written,
        // hence the string is built from two pointers.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, raw).ptr;
        throw MapDecodeError(fields.at("biome"), "not a biome: " + std::string(digits, end));
    }
    zone.biome = *biome;
    return zone;
}

// The biome goes out as its integer, 0 for coast to 8 for mars, so reordering the enumeration
// would change the meaning of files already written.
JSONValue BiomeZone::toJSON() const {
    return JSONValue::makeObject({{"start", JSONValue(start)}, {"biome", JSONValue(toRaw(biome))}});
}

} // namespace rovancore

std::size_t
std::hash<rovancore::SceneryChoice>::operator()(const rovancore::SceneryChoice& choice) const noexcept {
    const std::hash<std::string_view> text;
    // Equal choices have equal raw texts and so equal hashes. Folding in a fixed order keeps the
    // place of a shared text such as "auto" significant.
    std::size_t seed = text(toRaw(choice.world));
    seed = rovancore::combine(seed, text(toRaw(choice.time)));
    return rovancore::combine(seed, text(toRaw(choice.weather)));
}

std::size_t std::hash<rovancore::BiomeZone>::operator()(const rovancore::BiomeZone& zone) const noexcept {
    const double start = zone.start == 0 ? 0.0 : zone.start;
    return rovancore::combine(std::hash<double>{}(start), static_cast<std::size_t>(toRaw(zone.biome)));
}
