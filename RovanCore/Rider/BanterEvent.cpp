/*
 * Ties each banter event to two fixed texts, its raw name and a description of the moment, held in
 * two arrays indexed by the event's numeric value. Both arrays must follow the enum's case order,
 * since position is the only link between a case and its texts. The raw names also key banter
 * lines held elsewhere, so changing one cuts those lines off from their event.
 */
#include "RovanCore/Rider/BanterEvent.hpp"

#include "RovanCore/Support/RawTexts.hpp"

namespace rovancore {
namespace {

// passedYou has the value 2 and so takes the third text. A case inserted in the middle of the enum
// needs its text at the same place here and in the table below; a surplus text fails to compile,
// but a forgotten one just leaves an empty text at the end.
constexpr std::array<std::string_view, banterEventCount> eventTexts{
    "warmup",      "start",       "passedYou",  "youPassed",   "climbAhead", "effortStart",
    "effortEnd",   "harder",      "easier",     "lowCadence",  "leading",    "trailing",
    "idle",        "halfway",     "finalKm",    "attack",      "beatYou",    "lostToYou",
    "forkAhead",   "routeChoice", "turnAround", "coverAttack", "cracked",    "segmentTaken",
    "segmentLost", "powerUp",     "leadOut",    "yourPR",      "jerseyYou"};

// "You" here is the computer rider, while in the case names it is the human: passedYou reads "You
// have just overtaken the human."
constexpr std::array<std::string_view, banterEventCount> situations{
    "You're both rolling out in the neutral warm-up before the race starts.",
    "The race has just started.",
    "You have just overtaken the human.",
    "The human has just overtaken you.",
    "A climb is coming up.",
    "A hard interval effort is starting now.",
    "A hard interval effort just finished; it's recovery time.",
    "The human just turned the resistance up to make it harder.",
    "The human just turned the resistance down to make it easier.",
    "The human is pedalling slowly, grinding a low cadence.",
    "You are well ahead of the human.",
    "You are well behind the human.",
    "Nothing much is happening; make conversation.",
    "The race is halfway done.",
    "There's under a kilometre to the finish.",
    "You are attacking and accelerating away right now.",
    "You just finished ahead of the human.",
    "The human just beat you to the finish.",
    "The road splits ahead: one way is hilly, the other flat. The human gets to choose.",
    "The human just chose which road to take at a fork.",
    "The human took the other road at a fork, so you had to turn round and chase.",
    "The human just attacked and you've jumped onto their wheel to cover it.",
    "You've burnt all your matches and cracked; you're fading.",
    "You've just set the fastest time on a timed climb or sprint segment, taking it from the human.",
    "The human just beat your time on a timed climb or sprint segment.",
    "You just used a power-up boost.",
    "You are leading out your sprinter teammate in the final kilometre.",
    "The human just set a new personal power record.",
    "The human is wearing the leader's jersey for climbs or sprints."};

} // namespace

std::string_view toRaw(BanterEvent event) {
    return textOf(eventTexts, event);
}

// An unknown name gives no event, which lets a reader of line tables skip a cell it cannot place.
std::optional<BanterEvent> banterEventFromRaw(std::string_view raw) {
    return fromTexts<BanterEvent>(eventTexts, raw);
}

std::string_view situation(BanterEvent event) {
    return textOf(situations, event);
}

} // namespace rovancore
