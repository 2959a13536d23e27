// The export of a workout to the XML workout format (.zwo), the one foreign format the game writes,
// so a workout can be ridden elsewhere: runs of like work and rest pairs fold into one repeated
// interval, every other step becomes the element of its shape, and heart-rate zones and coach
// lines ride along as text events. The document is built line by line with fixed indentation and
// its own escaping. Pure functions of the workout; any thread. Never fails.
#pragma once

#include "RovanCore/Workouts/Workout.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rovancore {

struct WorkoutZWO {
    WorkoutZWO() = delete;

    // One element of the document's workout body.
    struct Element {
        std::string tag;                                             // "SteadyState"
        std::vector<std::pair<std::string, std::string>> attributes; // in writing order
        double start = 0;                                            // workout time it begins
        double seconds = 0;                                          // its length, unrounded

        bool operator==(const Element&) const = default;
    };

    // A message shown at a workout time.
    struct TextEvent {
        double at = 0;
        std::string message;

        bool operator==(const TextEvent&) const = default;
    };

    // The document: LF line ends, no declaration and no byte-order mark. It stays within what the
    // import reads (WorkoutImport::mostBytes) but for the steps, which are always written: the name
    // and then the description are cut to fit, and coach lines are left out from the first that
    // would not.
    static voveravu::Bytes encode(const Workout& workout, std::string_view author);
    // The workout's id followed by ".zwo".
    static std::string fileName(const Workout& workout);
    // The workout body, in order.
    static std::vector<Element> elements(const Workout& workout);
    // The heart-rate zones and coach lines, sorted by time (stable).
    static std::vector<TextEvent> textEvents(const Workout& workout);
    // A call's words as its event carries them: "text · detail", leaving out an empty part.
    static std::string message(const CoachCall& call);

private:
    friend class WorkoutZWOAccess; // the tests

    static Element element(const WorkoutStep& step, double start);
    // The events in step order while the most their lines can take stays within `room` bytes
    // (SIZE_MAX: no bound), then sorted by time (stable).
    static std::vector<TextEvent> textEvents(const Workout& workout, std::size_t room);
    // Whole seconds, halves away from zero, at least 1.
    static std::string seconds(double x);
    // Thousandths, halves away from zero: "%.1f" when whole, else "%g" (0.813, 1.0).
    static std::string power(double x);
    // Markup characters as entities; tab, line feed, carriage return and the characters XML
    // cannot hold as spaces; ill-formed UTF-8 repaired to U+FFFD first.
    static std::string escape(std::string_view text);
};

} // namespace rovancore
