/*
 * Turns tactics into raw names and display titles, and raw names back into tactics. Both tables go
 * by the enum's order, so a tactic added there needs an entry at the same place in each.
 */
#include "RovanCore/Bots/RaceTactic.hpp"

#include "RovanCore/Support/RawTexts.hpp"

namespace rovancore {
namespace {

constexpr std::array<std::string_view, 13> tacticTexts{"sitIn",  "pull",   "swingOff", "attack", "breakaway",
                                                       "cover",  "chase",  "bridge",   "sitUp",  "cracked",
                                                       "sprint", "defend", "tempo"};

// swingOff has the value 2, so its texts stand third in both tables.
constexpr std::array<std::string_view, 13> tacticTitles{
    "Sitting in",  "On the front", "Swinging off", "Attacking", "In the break", "Covering",
    "Chasing",     "Bridging",     "Sitting up",   "Cracked",   "Sprinting",    "Fighting to stay in",
    "Riding tempo"};

} // namespace

std::string_view toRaw(RaceTactic tactic) {
    return textOf(tacticTexts, tactic);
}

std::optional<RaceTactic> raceTacticFromRaw(std::string_view raw) {
    return fromTexts<RaceTactic>(tacticTexts, raw);
}

std::string_view title(RaceTactic tactic) {
    return textOf(tacticTitles, tactic);
}

} // namespace rovancore
