/*
 * Reads the system clock, so results can jump when it is set.
 */
#include "VoverAvu/Support/WallClock.hpp"

#include <chrono>

namespace voveravu {

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

} // namespace voveravu
