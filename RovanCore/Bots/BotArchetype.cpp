/*
 * Gives each archetype its texts, symbol and colour from one constant table, and sorts a set of
 * traits into an archetype. The enum value is the table index, so a new case needs its row at the
 * same position. Sorting walks a ladder of thresholds that ends in a fallback, so it returns an
 * archetype for whatever traits it gets.
 */
#include "RovanCore/Bots/BotArchetype.hpp"

#include "RovanCore/Bots/BotTraits.hpp"
#include "RovanCore/Language/Language.hpp"

namespace rovancore {
namespace {

struct ArchetypeFacts {
    std::string_view raw, title, titleNote, blurb, symbol;
    std::uint32_t visor;
};

// In case order.
constexpr std::array<ArchetypeFacts, 8> archetypeFacts{{
    {"terrier", "Terrier", "A bot's racing character: attacks again and again. Short.",
     "Attacks early and often, and keeps coming back", "hare.fill", 0xFF2E4D},
    {"gambler", "Gambler", "A bot's racing character: all in on one move. Short.",
     "Goes all in on one move, sometimes too soon", "dice.fill", 0xFF8A3D},
    {"wheelSucker", "Wheel-sucker", "A bot's racing character: never takes a turn at the front. Short.",
     "Never pulls, always there at the finish", "arrow.down.right.and.arrow.up.left", 0x8B5CFF},
    {"metronome", "Metronome", "A bot's racing character: rides its own steady pace. Short.",
     "Rides its own pace and lets the race come to it", "metronome.fill", 0x9AA6FF},
    {"workhorse", "Workhorse", "A bot's racing character: does the work at the front. Short.",
     "Does the turns at the front and chases everything", "figure.strengthtraining.traditional", 0x3DFF9A},
    {"diesel", "Diesel", "A bot's racing character: slow to start, strongest late. Short.",
     "Slow to wake up, strongest at the end", "flame.fill", 0xFFD166},
    {"schemer", "Schemer", "A bot's racing character: waits for the right moment. Short.",
     "Waits, watches, then picks the moment", "eye.fill", 0x22E4FF},
    {"opportunist", "Opportunist", "A bot's racing character. Short.",
     "Follows the right wheel and jumps when it's handed a chance", "sparkles", 0xFF4FD8},
}};

const ArchetypeFacts& factsOf(BotArchetype archetype) {
    // The index is not checked, so the value has to be one of the declared cases.
    return archetypeFacts[static_cast<std::size_t>(archetype)];
}

} // namespace

std::string_view toRaw(BotArchetype archetype) {
    return factsOf(archetype).raw;
}

std::optional<BotArchetype> botArchetypeFromRaw(std::string_view raw) {
    return caseFromRaw(allBotArchetypes, raw);
}

std::string title(BotArchetype archetype) {
    return tr(factsOf(archetype).title, factsOf(archetype).titleNote);
}

std::string blurb(BotArchetype archetype) {
    return tr(factsOf(archetype).blurb);
}

std::string_view symbol(BotArchetype archetype) {
    return factsOf(archetype).symbol;
}

std::uint32_t visor(BotArchetype archetype) {
    return factsOf(archetype).visor;
}

// Aggression 0.7, patience 0.3, nerve 0.8 and craft 0.3 meet both of the first two rules and give
// a terrier. With patience at exactly 0.4 the first rule fails, as its bound is strict, and the
// same bot is a gambler.
BotArchetype botArchetypeOf(const BotTraits& t) {
    // First rule that holds wins: the order is what makes a terrier with gambler's nerve a terrier.
    if (t.aggression >= 0.65 && t.patience < 0.4) return BotArchetype::terrier;
    if (t.nerve >= 0.7 && t.craft < 0.45) return BotArchetype::gambler;
    if (t.workRate < 0.3 && t.craft >= 0.6) return BotArchetype::wheelSucker;
    // Has to come before the workhorse rule, which would otherwise claim a bot with aggression 0.1
    // and work rate 0.9.
    if (t.aggression < 0.2) return BotArchetype::metronome;
    if (t.aggression < 0.5 && t.workRate >= 0.75) return BotArchetype::workhorse;
    if (t.patience >= 0.75 && t.nerve >= 0.55 && t.workRate >= 0.5) return BotArchetype::diesel;
    if (t.patience >= 0.6 && t.craft >= 0.7) return BotArchetype::schemer;
    // Traits that are all 0.5 miss every rule above and end here.
    return BotArchetype::opportunist;
}

} // namespace rovancore
