// What the plan schedule is given about the rider's fitness: form and fitness coming into a day,
// and the current threshold with when it was last set. Implementations are read-only values that
// any thread may ask.
#pragma once

#include <optional>

namespace rovancore {

class PlanFitness {
public:
    virtual ~PlanFitness() = default;
    // Fitness minus fatigue coming into the day of `on`; none when it cannot be told.
    virtual std::optional<double> form(double on) const = 0;
    // Fitness coming into the day of `on`; none when it cannot be told.
    virtual std::optional<double> fitness(double on) const = 0;
    // Watts.
    virtual double ftp() const = 0;
    // When the threshold was last set; none when never.
    virtual std::optional<double> ftpSetOn() const = 0;
};

} // namespace rovancore
