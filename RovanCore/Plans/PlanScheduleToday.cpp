#include "RovanCore/Plans/PlanScheduleBuilder.hpp"

namespace rovancore {

void PlanSchedule::Builder::adaptToday() {}

} // namespace rovancore
