#include "RovanCore/Plans/PlanScheduleBuilder.hpp"

namespace rovancore {

void PlanSchedule::Builder::offerRaces() {}

} // namespace rovancore
