// Reads untrusted bytes as a training plan file. Only the reader's Problem may escape, always with a
// message; a plan that reads keeps every limit of the file format and passes the whole-plan rules.
#include "RovanCore/Plans/PlanFile.hpp"

#include <cmath>
#include <cstdlib>

using namespace rovancore;

namespace {

// Calls abort instead of using assert, so the checks also run in builds that define NDEBUG.
void require(bool holds) {
    if (!holds) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TrainingPlan plan;
    try {
        // Any exception other than Problem passes the handler below and ends the run as a failure.
        plan = PlanFile::decode(voveravu::ByteView(data, size), TrainingPlan::Origin::imported);
    } catch (const PlanFile::Problem& problem) {
        require(!problem.message.empty());
        return 0;
    }
    require(plan.origin == TrainingPlan::Origin::imported);
    require(!plan.id.empty() && WorkoutFile::isFileID(plan.id) && !plan.name.empty());
    require(PlanFile::hoursRange.contains(plan.hours.lower) &&
            PlanFile::hoursRange.contains(plan.hours.upper));
    // The range tests above look at each end alone and would let a swapped pair through, so the
    // order is tested here. With the next line it keeps days within 1 to 7.
    require(plan.hours.lower <= plan.hours.upper && plan.days.lower <= plan.days.upper);
    require(plan.days.lower >= 1 && plan.days.upper <= 7);
    require(!plan.weeks.empty() && static_cast<std::int64_t>(plan.weeks.size()) <= PlanFile::mostWeeks);
    for (const PlanWeek& week : plan.weeks) {
        require(!week.phase.empty() && PlanFile::loadRange.contains(week.load));
        require(!week.sessions.empty() && week.sessions.size() <= 7);
        int longRides = 0, tests = 0;
        for (const PlanSessionSpec& session : week.sessions) {
            require(PlanFile::shareRange.contains(session.share));
            // Reads as "if long, then endurance": a session that isn't long passes with any kind.
            // The next line likewise bars a race from being a test.
            require(!session.isLong || session.kind == PlanKind::endurance);
            require(!session.race || session.kind != PlanKind::test);
            // Minutes are optional; when given, both ends must lie in the range and be in order.
            if (session.minutes)
                require(PlanFile::minutesRange.contains(session.minutes->lower) &&
                        PlanFile::minutesRange.contains(session.minutes->upper) &&
                        session.minutes->lower <= session.minutes->upper);
            if (session.workout) require(WorkoutFile::isFileID(*session.workout));
            longRides += session.isLong ? 1 : 0;
            tests += session.kind == PlanKind::test ? 1 : 0;
        }
        // The counts start again with each week, so long rides in two different weeks pass while
        // two in the same week fail.
        require(longRides <= 1 && tests <= 1);
    }
    try {
        // Decoding has already accepted this plan, so a Problem here means that the reader and the
        // whole-plan rules disagree.
        PlanFile::check(plan);
    } catch (const PlanFile::Problem&) {
        std::abort();
    }
    // The reader is a function of the bytes alone.
    require(PlanFile::decode(voveravu::ByteView(data, size), TrainingPlan::Origin::imported) == plan);
    return 0;
}
