/*
 * Gives ride modes their fixed texts and reads modes back from raw numbers, wire names and JSON.
 * One constant table, indexed by the raw number, serves the text lookups, and its size is also the
 * bound for valid raw numbers, so its rows must stay in the enum's order and match it in number.
 * The wire name does double duty: it goes out untranslated, and it is the key under which the
 * title is looked up. Nothing here changes at run time.
 */
#include "RovanCore/Multiplayer/RideMode.hpp"

#include "RovanCore/Language/Language.hpp"

#include <charconv>

namespace rovancore {
namespace {

struct ModeTexts {
    std::string_view wireName;
    std::string_view symbol;
    // Handed to tr beside the wire name when the title is looked up; it is not the title.
    std::string_view titleNote;
    std::string_view blurb;
};

// By raw number.
constexpr std::array<ModeTexts, 11> modeTexts{{
    {"Free ride", "bicycle", "A way to ride with others: laps of the map with whoever's there. Short.",
     "Ride laps of the map with whoever's out there."},
    {"Group ride", "person.3.fill", "A way to ride with others: a no-drop ride with a leader. Short.",
     "No-drop: a ride leader sets the pace and everyone stays together."},
    {"Group workout", "waveform.path.ecg", "A way to ride with others: the same workout together. Short.",
     "Everyone rides the same session at their own FTP, together."},
    {"Scratch race", "flag.checkered", "A race: first across the line after the last lap wins. Short.",
     "First across the line after the last lap wins."},
    {"Points race", "star.circle.fill", "A race won on points at sprints, summits and the finish. Short.",
     "Points at every sprint banner and summit, and at the finish."},
    {"Elimination", "xmark.circle.fill", "A race where the last rider each lap is out. Short.",
     "The last rider over the line each lap is out."},
    {"Time trial", "stopwatch.fill", "A race against the clock, no drafting. Short.",
     "No drafting. Just you, the clock and the road."},
    {"Hill climb", "mountain.2.fill", "A race up a climb. Short.", "Valley to summit. Climbers' day."},
    {"Crit", "bolt.fill", "A criterium: a race of short laps. Short.",
     "Short laps, prime sprints, elbows out."},
    {"Chase", "hare.fill", "A handicap race: slower categories start first. Short.",
     "Handicap start by category: everyone's in it at the end."},
    {"Ghost race", "figure.outdoor.cycle", "A race against your own best lap. Short.",
     "Race your own best lap."},
}};

// Does no bounds check: the mode must be 0 to 10, which rideModeFromRaw makes sure of before it
// casts a number.
const ModeTexts& textsOf(RideMode mode) {
    return modeTexts[toRaw(mode)];
}

} // namespace

std::optional<RideMode> rideModeFromRaw(std::uint8_t raw) {
    if (raw >= modeTexts.size()) return std::nullopt;
    return static_cast<RideMode>(raw);
}

std::string_view wireName(RideMode mode) {
    return textsOf(mode).wireName;
}

std::optional<RideMode> rideModeFromWireName(std::string_view text) {
    for (const RideMode mode : allRideModes)
        if (wireName(mode) == text) return mode;
    return std::nullopt;
}

std::string title(RideMode mode) {
    return tr(wireName(mode), textsOf(mode).titleNote);
}

std::string blurb(RideMode mode) {
    // Crit passes a second text that explains its racing terms; the other modes pass the blurb
    // alone.
    if (mode == RideMode::crit)
        return tr(textsOf(mode).blurb,
                  "Describes a criterium race: short laps, sprints for prizes (primes), close racing.");
    return tr(textsOf(mode).blurb);
}

std::string_view symbol(RideMode mode) {
    return textsOf(mode).symbol;
}

JSONValue toJSON(RideMode mode) {
    return JSONValue(toRaw(mode));
}

RideMode rideModeFromJSON(const JSONValue& value, std::string_view path) {
    const std::int64_t raw = JSONValue::integer(value, path);
    // The range is checked before the narrowing cast: 256 would otherwise wrap to 0 and read as a
    // free ride.
    if (raw >= 0 && raw <= 255)
        if (const auto mode = rideModeFromRaw(static_cast<std::uint8_t>(raw))) return *mode;
    // A 64-bit integer takes at most 20 characters with its sign, so to_chars always has room and
    // end is valid.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, raw).ptr;
    throw MapDecodeError(std::string(path), "not a ride mode: " + std::string(digits, end));
}

} // namespace rovancore
