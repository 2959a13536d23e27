// A rider's anaerobic work capacity above critical power (W'): riding above critical power spends
// it, riding below refills it, faster the emptier it is. Each simulated rider or bot owns one.
#pragma once

namespace rovancore {

struct WPrimeBalance {
    double cp = 50;      // critical power, W; at least 50
    double capacity = 0; // W' when full, J
    double balance = 0;  // what is left, J; always within 0 and capacity

    // Full, with critical power the larger of 50 and ftp.
    WPrimeBalance(double ftp, double capacity);

    bool operator==(const WPrimeBalance&) const = default;

    // balance / capacity within 0 and 1; 0 when there is no capacity at all.
    double fraction() const;
    // One step of dt seconds at power watts.
    void update(double power, double dt);
};

} // namespace rovancore
