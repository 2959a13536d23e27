#include "RovanCore/Plans/PlanScheduleBuilder.hpp"

namespace rovancore {

void PlanSchedule::Builder::testsNotNeeded() {}

void PlanSchedule::Builder::retest() {}

} // namespace rovancore
