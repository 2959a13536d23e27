/*
 * Gives a course request its texts, its JSON form, its route and its hash. Every enum has two sets
 * of texts: fixed raw ones, which toRaw and the FromRaw functions take from the tables at the top,
 * and titles for people, nearly all passed through tr. The JSON form and the hash use the raw
 * texts, so the chosen language affects neither. Reading starts from a default CourseRequest and
 * replaces what the JSON gives, and design() turns the map identifier, or failing that the type
 * and seed, into a route.
 */
#include "RovanCore/Courses/CourseRequest.hpp"

#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Support/RawTexts.hpp"
#include "RovanCore/Support/ValueHash.hpp"
#include "RovanJSON/JSONFields.hpp"

namespace rovancore {
namespace {

// These texts are what toJSON writes and fromJSON accepts. Changing one makes requests stored with
// the old text unreadable, so a new wording for riders belongs in title() instead. The same holds
// for the two tables below.
constexpr std::array<std::string_view, 10> courseTypeTexts{"flat",      "rolling",   "hilly", "mountain",
                                                           "intervals", "timeTrial", "crit",  "hillRepeats",
                                                           "granFondo", "recovery"};
constexpr std::array<std::string_view, 8> intervalStyleTexts{
    "sweetSpot", "threshold", "vo2", "overUnders", "sprints", "pyramid", "tempo", "microBursts"};
constexpr std::array<std::string_view, 3> intensityTexts{"easy", "moderate", "hard"};

} // namespace

std::string_view toRaw(CourseType type) {
    return textOf(courseTypeTexts, type);
}

std::optional<CourseType> courseTypeFromRaw(std::string_view raw) {
    return fromTexts<CourseType>(courseTypeTexts, raw);
}

// The name shown to riders, which may differ from the raw text: recovery is shown as "Coffee
// Ride". The second argument of tr describes the text's use and is not part of the title.
std::string title(CourseType type) {
    switch (type) {
    case CourseType::flat:
        return tr("Flat", "A kind of course. Short.");
    case CourseType::rolling:
        return tr("Rolling", "A kind of course: small hills all the way. Short.");
    case CourseType::hilly:
        return tr("Hilly", "A kind of course. Short.");
    case CourseType::mountain:
        return tr("Mountain", "A kind of course: long climbs. Short.");
    case CourseType::intervals:
        return tr("Intervals", "A kind of course: structured efforts. Short.");
    case CourseType::timeTrial:
        return tr("Time Trial", "A kind of course: steady, against the clock. Short.");
    case CourseType::crit:
        return tr("Crit", "A kind of course: a criterium, short laps with sprints. Short.");
    case CourseType::hillRepeats:
        return tr("Hill Repeats", "A kind of course: one climb ridden again and again. Short.");
    case CourseType::granFondo:
        return tr("Gran Fondo", "A kind of course: a long day out (an Italian word riders use). Short.");
    case CourseType::recovery:
        return tr("Coffee Ride", "A kind of course: an easy, social ride. Short.");
    }
    // Reached only by a value that has no case above, such as a new CourseType not yet added here;
    // it gets an empty title. tagline() and the other text functions end the same way.
    return {};
}

std::string tagline(CourseType type) {
    switch (type) {
    case CourseType::flat:
        return tr("Steady endurance with tempo surges");
    case CourseType::rolling:
        return tr("Short punchy rollers, never quite flat");
    case CourseType::hilly:
        // These minutes match the 180 to 480 s that CourseRecipes::hilly draws for a climb, so the
        // two have to be changed together.
        return tr("Climbs of 3–8 minutes, fast descents");
    case CourseType::mountain:
        return tr("Long climbs at sweet spot to threshold");
    case CourseType::intervals:
        return tr("Structured efforts, drawn as ramps");
    case CourseType::timeTrial:
        return tr("Long, steady sweet spot against the clock");
    case CourseType::crit:
        return tr("Laps of corner sprints and a kicker",
                  "A crit course: sprints out of corners, and a short steep rise (a kicker).");
    case CourseType::hillRepeats:
        return tr("One climb, ridden again and again");
    case CourseType::granFondo:
        return tr("A long day out: a bit of everything");
    case CourseType::recovery:
        return tr("Easy spin, all chat, no pressure");
    }
    return {};
}

// A type not listed here counts as false through the default, so a new CourseType gets that answer
// without any sign that it was forgotten.
bool countsEfforts(CourseType type) {
    switch (type) {
    case CourseType::flat:
    case CourseType::intervals:
    case CourseType::timeTrial:
    case CourseType::crit:
    case CourseType::recovery:
        return true;
    default:
        return false;
    }
}

std::string_view toRaw(IntervalStyle style) {
    return textOf(intervalStyleTexts, style);
}

std::optional<IntervalStyle> intervalStyleFromRaw(std::string_view raw) {
    return fromTexts<IntervalStyle>(intervalStyleTexts, raw);
}

std::string title(IntervalStyle style) {
    switch (style) {
    case IntervalStyle::sweetSpot:
        return tr("Sweet Spot", "A kind of interval session: just under threshold. Short.");
    case IntervalStyle::threshold:
        return tr("Threshold", "A kind of interval session: at your FTP. Short.");
    case IntervalStyle::vo2:
        return tr("VO₂ Max", "A kind of interval session: very hard efforts of a few minutes. Short.");
    case IntervalStyle::overUnders:
        return tr("Over-Unders",
                  "A kind of interval session: just over and just under threshold, in turn. Short.");
    case IntervalStyle::sprints:
        return tr("Sprints", "A kind of interval session. Short.");
    case IntervalStyle::pyramid:
        return tr("Pyramid", "A kind of interval session: efforts getting longer then shorter. Short.");
    case IntervalStyle::tempo:
        return tr("Tempo", "A kind of interval session: a solid, steady effort. Short.");
    case IntervalStyle::microBursts:
        // Figures rather than words, so it is returned as it stands, without tr.
        return "40/20s";
    }
    return {};
}

std::string detail(IntervalStyle style) {
    // Shared by the styles whose figures need no further explanation; sprints has a longer note
    // because its text also contains a time, 2:30.
    constexpr std::string_view note = "An interval session's efforts: percentages of FTP.";
    switch (style) {
    case IntervalStyle::sweetSpot:
        return tr("10 min at 90%, 4 min easy", note);
    case IntervalStyle::threshold:
        return tr("8–12 min at 100%, 4 min easy", note);
    case IntervalStyle::vo2:
        return tr("3 min at 115%, 3 min easy", note);
    case IntervalStyle::overUnders:
        return tr("2 min at 95% / 1 min at 108%, ×3", note);
    case IntervalStyle::sprints:
        return tr("30 s at 140%, 2:30 easy",
                  "An interval session's efforts: percentages of FTP; 2:30 is minutes and seconds.");
    case IntervalStyle::pyramid:
        return tr("1-2-3-4-3-2-1 min at 108%", note);
    case IntervalStyle::tempo:
        return tr("15 min at 85%, 3 min easy", note);
    case IntervalStyle::microBursts:
        return tr("10 × 40 s at 120% / 20 s easy, in sets", note);
    }
    return {};
}

std::string_view toRaw(Intensity intensity) {
    return textOf(intensityTexts, intensity);
}

std::optional<Intensity> intensityFromRaw(std::string_view raw) {
    return fromTexts<Intensity>(intensityTexts, raw);
}

std::string title(Intensity intensity) {
    constexpr std::string_view note = "How hard a session is. Short.";
    switch (intensity) {
    case Intensity::easy:
        return tr("Easy", note);
    case Intensity::moderate:
        return tr("Moderate", note);
    case Intensity::hard:
        return tr("Hard", note);
    }
    return {};
}

// Moderate is the neutral 1.0; easy takes off 10% and hard adds 8%.
double terrainScale(Intensity intensity) {
    switch (intensity) {
    case Intensity::easy:
        return 0.9;
    case Intensity::moderate:
        return 1.0;
    case Intensity::hard:
        return 1.08;
    }
    // A value outside the enum scales nothing, as moderate does.
    return 1.0;
}

// About half the spread of terrainScale, 5% down and 4% up, so the same intensity setting changes
// intervals less than terrain.
double intervalScale(Intensity intensity) {
    switch (intensity) {
    case Intensity::easy:
        return 0.95;
    case Intensity::moderate:
        return 1.0;
    case Intensity::hard:
        return 1.04;
    }
    return 1.0;
}

std::shared_ptr<const RouteDesign> CourseRequest::design() const {
    // An identifier the library cannot find is not an error: the route is then chosen from the
    // type and the seed. mapID itself is left as it was, so the request still compares, hashes and
    // saves with the identifier it was given.
    if (auto found = MapLibrary::find(mapID)) return found;
    return MapLibrary::automatic(type, WorldChoice::automatic, seed);
}

CourseRequest CourseRequest::fromJSON(const JSONValue& value, std::string_view path) {
    JSONFields fields(value, std::string(path));
    // Starts as a default request. An absent duration, seed, map, lap flag or solo plan leaves the
    // default in place, so JSON without those keys can still be read.
    CourseRequest request;
    readCase(fields, "type", courseTypeFromRaw, "a course type", request.type);
    readCase(fields, "intervalStyle", intervalStyleFromRaw, "an interval style", request.intervalStyle);
    if (const auto minutes = fields.optInt64("durationMin")) request.durationMin = *minutes;
    readCase(fields, "intensity", intensityFromRaw, "an intensity", request.intensity);
    if (const auto seed = fields.optUInt64("seed")) request.seed = *seed;
    if (auto mapID = fields.optString("mapID")) request.mapID = std::move(*mapID);
    // The current value is handed in as the fallback, which keeps the default for isLap in the
    // struct alone.
    request.isLap = fields.boolean("isLap", request.isLap);
    if (const JSONValue* solo = fields.value("solo")) request.solo = SoloPlan::fromJSON(*solo);
    return request;
}

JSONValue CourseRequest::toJSON() const {
    // The plain fields are always written, defaults included, so a stored request keeps its
    // meaning if a default changes later.
    std::vector<std::pair<std::string, JSONValue>> members{
        {"type", JSONValue(toRaw(type))},
        {"intervalStyle", JSONValue(toRaw(intervalStyle))},
        {"durationMin", JSONValue(durationMin)},
        {"intensity", JSONValue(toRaw(intensity))},
        {"seed", JSONValue(seed)},
        {"mapID", JSONValue(mapID)},
        {"isLap", JSONValue(isLap)},
    };
    // Left out when there is no plan, which fromJSON reads back as none.
    if (solo) members.emplace_back("solo", solo->toJSON());
    return JSONValue::makeObject(std::move(members));
}

} // namespace rovancore

std::size_t std::hash<rovancore::CourseRequest>::operator()(const rovancore::CourseRequest& request) const {
    rovancore::ValueHash hash;
    // Takes in the same eight fields that toJSON writes. Requests that compare equal must also
    // hash equal, so a field may be added here only if the comparison looks at it too. The enums
    // go in as their raw texts, so editing those tables changes the hash values as well.
    hash.text(toRaw(request.type))
        .text(toRaw(request.intervalStyle))
        .add(std::hash<std::int64_t>{}(request.durationMin))
        .text(toRaw(request.intensity))
        .add(std::hash<std::uint64_t>{}(request.seed))
        .text(request.mapID)
        .add(request.isLap ? 1 : 0)
        .optional(request.solo, [](rovancore::ValueHash& h, const rovancore::SoloPlan& plan) {
            h.add(std::hash<rovancore::SoloPlan>{}(plan));
        });
    return hash.value;
}
