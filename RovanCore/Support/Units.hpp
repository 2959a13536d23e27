// The measurement system of the rider's settings: which units distances, heights and speeds show in.
#pragma once

#include <cstdint>

namespace rovancore {

enum class Units : std::uint8_t { metric, imperial };

} // namespace rovancore
