/*
 * Keeps the facts of the seven styles in one table and answers the per-style questions by a lookup
 * with the enum's numeric value. Raw names go out through that table and come back by way of the
 * list of cases. Specialties are mapped onto styles by a switch.
 */
#include "RovanCore/Bots/BotStyle.hpp"

#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Support/EnumCases.hpp"

namespace rovancore {
namespace {

// The rows below are filled by position. Five string views stand side by side, so two of them
// swapped in a row would still compile and show up only as wrong text.
struct StyleFacts {
    std::string_view raw, title, titleNote, blurb, symbol;
    BodyMass mass;
    double wPrime;
    std::optional<bool> likesHills;
};

// In case order.
const std::array<StyleFacts, 7> styleFacts{{
    {"climber",
     "Climber",
     "A rider's specialty: best uphill. Short.",
     "Strong uphill, light, slower on the flat",
     "mountain.2.fill",
     {56, 64},
     18000,
     true},
    {"sprinter",
     "Sprinter",
     "A rider's specialty. Short.",
     "Surges at sprint banners and the finish, fades on long climbs",
     "bolt.fill",
     {74, 84},
     26000,
     false},
    {"rouleur",
     "Rouleur",
     "A rider's specialty: strong on flat and rolling roads. Short.",
     "Steady and strong on the flat",
     "wind",
     {72, 82},
     18000,
     false},
    {"puncheur",
     "Puncheur",
     "A rider's specialty: best on short, steep climbs. Short.",
     "Attacks short rises",
     "arrow.up.right",
     {62, 70},
     22000,
     true},
    {"time-trialist",
     "Time-trialist",
     "A rider's specialty: strong against the clock. Short.",
     "Holds threshold, no surges",
     "stopwatch.fill",
     {70, 78},
     14000,
     false},
    {"all-rounder",
     "All-rounder",
     "A rider's specialty: good everywhere. Short.",
     "Good everywhere, best nowhere",
     "circle.hexagongrid.fill",
     {64, 74},
     20000,
     std::nullopt},
    {"pace",
     "Pace",
     "A bot's style: holds a steady pace to follow. Short.",
     "Holds a steady W/kg all day, a wheel to follow",
     "metronome.fill",
     {68, 76},
     20000,
     std::nullopt},
}};

// The enum's value is the index, so puncheur, value 3, picks the fourth row. A style added to the
// enum needs its row at the same place in the table.
const StyleFacts& factsOf(BotStyle style) {
    return styleFacts[static_cast<std::size_t>(style)];
}

} // namespace

std::string_view toRaw(BotStyle style) {
    return factsOf(style).raw;
}

std::optional<BotStyle> botStyleFromRaw(std::string_view raw) {
    return caseFromRaw(allBotStyles, raw);
}

BotStyle botStyleOf(Specialty specialty) {
    switch (specialty) {
    case Specialty::climber:
        return BotStyle::climber;
    case Specialty::sprinter:
        return BotStyle::sprinter;
    case Specialty::allRounder:
        return BotStyle::allRounder;
    case Specialty::timeTrialist:
        return BotStyle::timeTrialist;
    case Specialty::puncheur:
        return BotStyle::puncheur;
    case Specialty::rouleur:
    case Specialty::diesel:
    case Specialty::breakaway:
        return BotStyle::rouleur;
    }
    // Reached only by a value that no case above names; such a rider rides as a rouleur too.
    return BotStyle::rouleur;
}

std::string title(BotStyle style) {
    return tr(factsOf(style).title, factsOf(style).titleNote);
}

std::string blurb(BotStyle style) {
    return tr(factsOf(style).blurb);
}

std::string_view symbol(BotStyle style) {
    return factsOf(style).symbol;
}

BodyMass bodyMass(BotStyle style) {
    return factsOf(style).mass;
}

double wPrime(BotStyle style) {
    return factsOf(style).wPrime;
}

// None is an answer of its own and differs from false, so test for a value before reading it.
std::optional<bool> likesHills(BotStyle style) {
    return factsOf(style).likesHills;
}

} // namespace rovancore
