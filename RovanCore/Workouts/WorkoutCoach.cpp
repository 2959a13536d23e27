#include "RovanCore/Workouts/WorkoutCoach.hpp"

#include "RovanCore/Model/Format.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/Numeric.hpp"

#include <cmath>

namespace rovancore {

std::string WorkoutCoach::describe(const WorkoutStep& step) {
    std::string length;
    if (step.seconds < 60)
        length = voveravu::integerText(voveravu::truncated<std::int64_t>(step.seconds)) + " s";
    else if (std::fmod(step.seconds, 60) == 0)
        length = voveravu::integerText(voveravu::truncated<std::int64_t>(step.seconds / 60)) + " min";
    else
        length = Format::clock(step.seconds);
    std::string target;
    if (step.free == true)
        target = "free ride";
    else if (step.heartZone)
        target = "heart zone " + voveravu::integerText(*step.heartZone);
    else
        target = voveravu::integerText(Format::rounded(step.from * 100)) + "%";
    std::string out = length + " · " + step.label + " · " + target;
    if (step.cadence) out += " · " + voveravu::integerText(*step.cadence) + " rpm";
    return out;
}

} // namespace rovancore
