#include "RovanCore/Plans/PlanScheduleBuilder.hpp"

namespace rovancore {

void PlanSchedule::Builder::riderChanges() {}

} // namespace rovancore
