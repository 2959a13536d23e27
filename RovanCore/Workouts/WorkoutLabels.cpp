// The words and icons with which workouts are shown: each focus's title, icon, why and feel, the
// length filter's and the stress bands' labels. Every text is translated on each read.
#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Workouts/Workout.hpp"

namespace rovancore {
namespace {

// symbol() indexes this with the focus's value, so the entries must stand in the order of the
// enumerators' values. A focus added in the middle needs its icon at the same place, or the later
// ones shift by one. The strings are system symbol names, not shown text, and so are not
// translated.
constexpr std::array<std::string_view, 12> focusSymbols{"leaf.fill",
                                                        "road.lanes",
                                                        "metronome.fill",
                                                        "drop.fill",
                                                        "gauge.with.dots.needle.67percent",
                                                        "lungs.fill",
                                                        "flame.fill",
                                                        "bolt.fill",
                                                        "arrow.triangle.2.circlepath",
                                                        "mountain.2.fill",
                                                        "flag.checkered",
                                                        "chart.line.uptrend.xyaxis"};

// Passed to tr beside the text; it describes the text and is not shown itself. The longest English
// title, "Sweet spot", takes 10 characters, which leaves little room under the limit.
constexpr std::string_view focusTitleNote =
    "The title of a workout focus, on workout cards. Under 14 characters.";
// One note serves the texts of why(), so it speaks of a focus in general and names none.
constexpr std::string_view whyNote = "Why a rider would ride a workout of this focus. One or two sentences.";
constexpr std::string_view feelNote = "How a workout of this focus should feel. One or two sentences.";
// "75–90 MIN" already takes 9 characters, the most this limit allows.
constexpr std::string_view lengthNote =
    "A length filter of the workouts menu, in capitals. Under 10 characters.";
// "VERY HARD" also takes 9 characters, so a longer English label would break the limit stated
// here.
constexpr std::string_view stressNote = "How hard a workout is, in capitals. Under 10 characters.";

} // namespace

// Translates when called and returns a new string, so a caller that keeps the result keeps the
// language of that moment. The switch has no default, which lets a compiler that checks
// enumeration switches point out a focus without a title.
std::string Workout::Focus::title() const {
    switch (value_) {
    case recovery:
        return tr("Recovery", focusTitleNote);
    case endurance:
        return tr("Endurance", focusTitleNote);
    case tempo:
        return tr("Tempo", focusTitleNote);
    case sweetSpot:
        return tr("Sweet spot", focusTitleNote);
    case threshold:
        return tr("Threshold", focusTitleNote);
    // The subscript two is a single character but three bytes in UTF-8, so this title has 7
    // characters and 9 bytes; the limit in the note speaks of characters.
    case vo2:
        return tr("VO₂ max", focusTitleNote);
    case anaerobic:
        return tr("Anaerobic", focusTitleNote);
    case sprint:
        return tr("Sprints", focusTitleNote);
    case cadence:
        return tr("Cadence", focusTitleNote);
    case climbing:
        return tr("Climbing", focusTitleNote);
    // Mixed is also what Workout::fromJSON falls back to, so a stored workout with a missing or
    // unknown focus carries this title too.
    case mixed:
        return tr("Race sim", focusTitleNote);
    case test:
        return tr("FTP test", focusTitleNote);
    }
    // Reached only if the value matches no case; the result is then an empty string.
    return {};
}

// The index is not checked, so the value must lie below 12. The view points to a string literal
// and stays valid for the life of the program.
std::string_view Workout::Focus::symbol() const {
    return focusSymbols[value_];
}

// Adjacent literals are joined before tr sees them, so each text is one key however it is wrapped.
// The space at the end of a piece is part of that text: without it "session " and "goes better."
// would run together.
std::string Workout::Focus::why() const {
    switch (value_) {
    case recovery:
        return tr(
            "Easy spinning moves blood through tired legs without adding fatigue, so tomorrow's session "
            "goes better.",
            whyNote);
    case endurance:
        return tr(
            "Steady riding builds the aerobic base everything else sits on, and teaches your body to burn "
            "fat.",
            whyNote);
    case tempo:
        return tr("Tempo is comfortably hard: it builds the strength to hold a firm pace for a long time.",
                  whyNote);
    case sweetSpot:
        return tr(
            "Just under threshold is the best return on your time: nearly the benefit of threshold work for "
            "much less fatigue.",
            whyNote);
    case threshold:
        return tr(
            "Riding at threshold raises the power you can hold for an hour, which lifts everything below it.",
            whyNote);
    case vo2:
        return tr("Short, very hard efforts raise your aerobic ceiling: the most oxygen your body can use.",
                  whyNote);
    case anaerobic:
        return tr("Repeated efforts well above threshold train you to go deep, recover and go again.",
                  whyNote);
    case sprint:
        return tr(
            "Flat-out sprints build peak power and the nerve to use it. The long recoveries are part of the "
            "session.",
            whyNote);
    case cadence:
        return tr(
            "Drills at quick and slow cadences make your pedal stroke smooth at any speed, so you can spin "
            "when a race asks for it.",
            whyNote);
    case climbing:
        return tr("Sustained efforts at a low cadence build the strength for long climbs.", whyNote);
    case mixed:
        return tr("Attacks, chases and a sprint in one session: practice for the changes of pace in a race.",
                  whyNote);
    case test:
        return tr("A test finds your threshold, so every target in Rovan is set right for you.", whyNote);
    }
    return {};
}

// Follows the same pattern as why(), with its own note. A workout's own note can stand in for
// why() but does not replace this text.
std::string Workout::Focus::feel() const {
    switch (value_) {
    case recovery:
        return tr("It should feel almost too easy. If you're breathing hard, back off.", feelNote);
    case endurance:
        return tr("You should be able to talk in full sentences the whole way.", feelNote);
    case tempo:
        return tr("Steady and firm: you can speak, but only a few words at a time.", feelNote);
    case sweetSpot:
        return tr("Hard but under control. You should finish each block knowing you could have done a little "
                  "more.",
                  feelNote);
    case threshold:
        return tr(
            "On the limit of what you can sustain. Breathing deep and steady, legs burning but holding.",
            feelNote);
    case vo2:
        return tr("Very hard. By the last minute of each effort you should be counting the seconds.",
                  feelNote);
    case anaerobic:
        return tr("Each effort hurts and the recoveries feel too short. That's the point.", feelNote);
    case sprint:
        return tr("Everything you have, every time. Spin easy in between until you're ready to go again.",
                  feelNote);
    case cadence:
        return tr(
            "Light on the lungs, busy on the legs. No bouncing in the saddle when it's quick, no rocking "
            "when it's slow.",
            feelNote);
    case climbing:
        return tr("Heavy on the legs rather than the lungs. Stay seated and keep the pedal stroke round.",
                  feelNote);
    case mixed:
        return tr("Uneven and unpredictable. Sit in when it's easy and commit when it's hard.", feelNote);
    case test:
        return tr("Pace it evenly and finish empty. Ride it fresh, not the day after a hard session.",
                  feelNote);
    }
    return {};
}

// Only names a band that has already been chosen; no duration is looked at here. The titles are
// labels, not limits: "45 MIN" does not say where the band begins or ends.
std::string Workout::LengthBand::title() const {
    switch (value_) {
    // The names shortBand and longBand carry a suffix because short and long are C++ keywords and
    // cannot name enumerators.
    case shortBand:
        return tr("≤ 30 MIN", lengthNote);
    case medium:
        return tr("45 MIN", lengthNote);
    case hour:
        return tr("1 H", lengthNote);
    case longBand:
        return tr("75–90 MIN", lengthNote);
    case epic:
        return tr("2 H +", lengthNote);
    }
    return {};
}

// Like the length titles, this turns a chosen band into its label and computes no stress.
std::string Workout::Stress::title() const {
    switch (value_) {
    case light:
        return tr("LIGHT", stressNote);
    case moderate:
        return tr("MODERATE", stressNote);
    case hard:
        return tr("HARD", stressNote);
    case veryHard:
        return tr("VERY HARD", stressNote);
    }
    return {};
}

std::string Workout::why() const {
    // The workout's own note comes first and is returned as it stands, without translation. An
    // empty note counts as none, so a stored "note":"" still shows the focus's text; a note of
    // blanks alone is not empty and is shown.
    if (note_ && !note_->empty()) return *note_;
    return focus_.why();
}

} // namespace rovancore
