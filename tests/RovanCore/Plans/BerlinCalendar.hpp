// The calendar the plan tests lay their schedules out in: Europe/Berlin, made once.
#pragma once

#include "RovanCore/Support/LocalCalendar.hpp"

#include <memory>

namespace rovantest {

inline const std::shared_ptr<const rovancore::LocalCalendar>& berlin() {
    static const auto calendar = rovancore::LocalCalendar::inZone("Europe/Berlin");
    return calendar;
}

} // namespace rovantest
