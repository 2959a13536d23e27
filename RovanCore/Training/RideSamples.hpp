// A ride's power samples with every sample that is no finite number taken as 0 W, so that the
// ride's figures stay finite and its analysis can be stored. Copies only when a sample needs it;
// the samples given must outlive it.
#pragma once

#include <span>
#include <vector>

namespace rovancore {

class RideSamples {
public:
    explicit RideSamples(std::span<const double> watts);
    std::span<const double> watts() const noexcept { return watts_; }

private:
    std::vector<double> cleaned_;
    std::span<const double> watts_;
};

} // namespace rovancore
