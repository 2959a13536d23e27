// A calendar that can form no date: every operation gives none, so a model falls back on its
// fixed-length days, index 0 and today.
#pragma once

#include "RovanCore/Support/LocalCalendar.hpp"

namespace rovantest {

class FailingCalendar : public rovancore::LocalCalendar {
public:
    std::optional<Components> components(double) const override { return std::nullopt; }
    std::optional<double> startOfDay(double) const override { return std::nullopt; }
    std::optional<int> weekday(double) const override { return std::nullopt; }
    std::optional<int> hour(double) const override { return std::nullopt; }
    std::optional<double> addingDays(std::int64_t, double) const override { return std::nullopt; }
    std::optional<double> addingYears(std::int64_t, double) const override { return std::nullopt; }
    std::optional<std::int64_t> days(double, double) const override { return std::nullopt; }
    bool isSameDay(double, double) const override { return false; }
    std::optional<std::int64_t> offsetFromUTC(double) const override { return std::nullopt; }
    std::optional<double> nextOffsetChange(double) const override { return std::nullopt; }
};

} // namespace rovantest
