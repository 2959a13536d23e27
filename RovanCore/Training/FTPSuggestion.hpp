// A suggested threshold (FTP) from the rider's best 20 minutes and best hour, with a short
// localised phrase saying where it comes from. A plain value; any thread.
#pragma once

#include <optional>
#include <string>

namespace rovancore {

struct FTPSuggestion {
    double watts = 0;  // the suggested threshold, whole watts
    std::string basis; // "your best 20 minutes (280 W)"; follows the word From

    bool operator==(const FTPSuggestion&) const = default;

    // The larger of 0.95 x best20 and best60 (each rounded; the 20-minute one on a tie), when it
    // beats ftp by 2 % rounded up to a whole watt.
    static std::optional<FTPSuggestion> from(double ftp, std::optional<double> best20,
                                             std::optional<double> best60);
};

} // namespace rovancore
