/*
 * Builds the badge catalogue from two sources: a fixed list written out below and the roster of
 * computer riders, which adds one rival badge apiece. Texts go through tr as the catalogue is
 * built, so a Badge value holds finished text in the language of that moment, while ids and
 * symbols stay as written. Look-up by id runs over a freshly built catalogue and hands out its own
 * copy, so nothing is shared between callers. Identity rests on the id, but equality and the hash
 * also take in the translated texts.
 */
#include "RovanCore/Rider/Badge.hpp"

#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Rider/BotProfile.hpp"

namespace rovancore {
namespace {

// Notes handed to tr beside the English text, telling translators where it appears and how short
// it must stay.
constexpr std::string_view titleNote = "Badge: its name, shown on the badge. Short.";
constexpr std::string_view blurbNote = "Badge: what the rider does to earn it. One line.";

// Only title and blurb are translated; id and symbol are copied unchanged, because ids are stored
// with riders and must match in any language.
Badge fixed(std::string_view id, std::string_view title, std::string_view blurb, std::string_view symbol) {
    return {std::string(id), tr(title, titleNote), tr(blurb, blurbNote), std::string(symbol)};
}

} // namespace

std::vector<Badge> Badge::all() {
    std::vector<Badge> badges{
        fixed("first_ride", "First Pedal", "Finish your first ride", "bicycle"),
        fixed("first_win", "Winner", "Win a race", "trophy.fill"),
        fixed("podium", "On the Box", "Finish on the podium", "medal.fill"),
        fixed("kom", "King of the Mountain", "Set the fastest time on a climb", "mountain.2.fill"),
        fixed("sprint_king", "Sprint King", "Win a sprint segment", "bolt.fill"),
        fixed("road_less_travelled", "Road Less Travelled", "Take the other road at a fork",
              "arrow.triangle.branch"),
        fixed("night_owl", "Night Owl", "Ride at night", "moon.stars.fill"),
        fixed("early_bird", "Early Bird", "Ride at sunrise", "sunrise.fill"),
        fixed("rain_rider", "Rain Rider", "Finish a ride in the rain", "cloud.rain.fill"),
        fixed("martian", "Martian", "Ride on Mars", "circle.hexagonpath.fill"),
        fixed("dust_devil", "Dust Devil", "Ride through a Martian dust storm", "wind"),
        fixed("grand_tourist", "Grand Tourist", "Finish a Grand Tour", "map.fill"),
        fixed("globetrotter", "Globetrotter", "Ride in every kind of country", "globe.europe.africa.fill"),
        fixed("century", "Century", "100 km in total", "100.circle.fill"),
        fixed("everester", "Everester", "8,848 m of climbing in total", "arrow.up.to.line"),
        fixed("big_day", "Big Day Out", "1,000 m of climbing in one ride", "figure.climbing"),
        // TSS, training stress score, stays as it is in every language.
        fixed("iron_legs", "Iron Legs", "A ride with 150+ TSS", "dumbbell.fill"),
        // The stars of an interval's score.
        fixed("perfect_intervals", "Metronome", "Three stars on every rep of an interval session",
              "star.fill"),
        fixed("streak_7", "Week of Wheels", "Ride seven days in a row", "flame.fill"),
        fixed("first_workout", "By the Book", "Finish a workout", "waveform.path.ecg"),
        fixed("ramp_tester", "Know Your Number", "Finish a ramp test", "chart.line.uptrend.xyaxis"),
        fixed("sprint_star", "Full Gas", "Three stars on a free sprint", "bolt.circle.fill"),
        fixed("boost_junkie", "Boost Junkie", "Use ten power-ups", "sparkles"),
        fixed("level_10", "Double Digits", "Reach level 10", "10.circle.fill"),
    };
    // The badge id is derived from the roster id: a rider with id "max" would give "beat_max".
    // Renaming a roster id therefore also renames its badge, and a badge stored under the old id
    // is no longer found.
    for (const BotProfile& rider : BotProfile::roster())
        badges.push_back({"beat_" + rider.id, beatTitle(rider.shortName),
                          tr({"Finish ahead of %@", {rider.shortName}}, "Badge: what earns it; the "
                                                                        "name is a computer rider's."),
                          "flag.checkered"});
    return badges;
}

std::optional<Badge> Badge::find(std::string_view id) {
    // The temporary catalogue lives until the loop ends, so a match can be moved out of it instead
    // of copied. Each call builds and translates the full list; a caller with many ids to resolve
    // does better to call all() once.
    for (Badge& badge : all())
        if (badge.id == id) return std::move(badge);
    return std::nullopt;
}

std::string Badge::beatTitle(std::string_view shortName) {
    return tr({"Beat %@", {std::string(shortName)}},
              "Badge or daily challenge: finish ahead of the named computer rider. Short.");
}

// Covers the same four fields as the defaulted equality, so equal badges hash alike. The same
// badge built in two languages can differ in both.
std::size_t Badge::hash() const {
    return ValueHash::of(id, title, blurb, symbol);
}

} // namespace rovancore
