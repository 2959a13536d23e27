#include "RovanCore/Plans/PlanScheduleBuilder.hpp"

namespace rovancore {

void PlanSchedule::Builder::walk() {}

} // namespace rovancore
