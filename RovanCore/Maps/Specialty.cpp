/*
 * Answers for a specialty's raw name, symbol and wording from one constant table, through a single
 * row lookup that every accessor but the reader of raw names calls directly. Rows are found by
 * enum value, so a reordered enum or table would pair a specialty with another one's texts. Titles
 * and strengths pass through tr on each call; raw names and symbols are returned untranslated, as
 * views of string literals.
 */
#include "RovanCore/Maps/Specialty.hpp"

#include "RovanCore/Language/Language.hpp"

namespace rovancore {
namespace {

struct SpecialtyFacts {
    // Only title has a note in the row; strength gets a shared one where it is translated.
    std::string_view raw, title, titleNote, symbol, strength;
};

// In case order.
const std::array<SpecialtyFacts, 8> specialtyFacts{{
    {"climber", "Climber", "A rider's specialty: best uphill. Short.", "mountain.2.fill",
     "Flies uphill, loses time on the flat"},
    {"rouleur", "Rouleur", "A rider's specialty: strong on flat and rolling roads. Short.", "wind",
     "A train on the flat, suffers on climbs"},
    {"sprinter", "Sprinter", "A rider's specialty: fastest in the final sprint. Short.", "bolt.fill",
     "Explodes on hard efforts and the finish"},
    {"allRounder", "All-rounder", "A rider's specialty: good everywhere. Short.", "circle.hexagongrid.fill",
     "Steady everywhere, hard to shake"},
    {"diesel", "Diesel", "A rider's specialty: slow to warm up, strongest late in a race. Short.",
     "flame.fill", "Slow to start, strongest late on"},
    {"timeTrialist", "Time-trialist", "A rider's specialty: strong against the clock. Short.",
     "stopwatch.fill", "Relentless on the flat, no surges"},
    {"puncheur", "Puncheur", "A rider's specialty: best on short, steep climbs. Short.", "arrow.up.right",
     "Short steep climbs are their thing"},
    {"breakaway", "Breakaway artist", "A rider's specialty: attacks early and rides alone in front. Short.",
     "figure.run", "Goes early and hopes it sticks"},
}};

const SpecialtyFacts& factsOf(Specialty specialty) {
    // The cast value is used unchecked, so it must stay below 8: timeTrialist is 5 and gives the
    // sixth row, with "stopwatch.fill".
    return specialtyFacts[static_cast<std::size_t>(specialty)];
}

} // namespace

std::string_view toRaw(Specialty specialty) {
    return factsOf(specialty).raw;
}

std::optional<Specialty> specialtyFromRaw(std::string_view raw) {
    return caseFromRaw(allSpecialties, raw);
}

std::string title(Specialty specialty) {
    return tr(factsOf(specialty).title, factsOf(specialty).titleNote);
}

std::string_view symbol(Specialty specialty) {
    return factsOf(specialty).symbol;
}

std::string strength(Specialty specialty) {
    // One note serves all eight lines, so a new row needs only its strength text.
    return tr(factsOf(specialty).strength,
              "A computer rider's specialty: where the rider is strong. One line.");
}

} // namespace rovancore
