#include "RovanCore/Multiplayer/WPrimeBalance.hpp"

#include "RovanCore/Support/Interpolation.hpp"

#include <algorithm>

namespace rovancore {

WPrimeBalance::WPrimeBalance(double ftp, double capacity)
    : cp(std::max(50.0, ftp)), capacity(capacity), balance(capacity) {}

double WPrimeBalance::fraction() const {
    // A rider without W' has none left; 0 / 0 would spread NaN through the pacing.
    if (!(capacity > 0)) return 0;
    return clamped(balance / capacity, 0.0, 1.0);
}

void WPrimeBalance::update(double power, double dt) {
    if (power > cp)
        balance -= dt * (power - cp);
    else if (capacity > 0)
        balance += dt * (cp - power) * (capacity - balance) / capacity;
    balance = clamped(balance, 0.0, capacity);
}

} // namespace rovancore
