/*
 * Turns the two best efforts into candidate thresholds, keeps the larger with its localised basis
 * phrase, and returns it only if FTPDetector counts it as a rise over the current figure.
 */
#include "RovanCore/Training/FTPSuggestion.hpp"

#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Training/FTPDetector.hpp"
#include "VoverAvu/Support/Numeric.hpp"

#include <cmath>
#include <cstdint>

namespace rovancore {
namespace {

constexpr std::string_view basisNote =
    "Where a suggested FTP comes from: %lld is watts. Lower case: it follows 'From'.";

} // namespace

std::optional<FTPSuggestion> FTPSuggestion::from(double ftp, std::optional<double> best20,
                                                 std::optional<double> best60) {
    std::optional<FTPSuggestion> chosen;
    if (best20 && *best20 > 0)
        chosen = FTPSuggestion{
            std::round(*best20 * FTPTest::twentyMinuteFactor),
            tr({"your best 20 minutes (%lld W)", {voveravu::rounded<std::int64_t>(*best20)}}, basisNote)};
    if (best60 && *best60 > 0) {
        // Both candidates are rounded before they are compared: 281 W for 20 minutes gives 267, so
        // an hour at 267.4 W ties and does not replace it.
        const double watts = std::round(*best60);
        if (!chosen || watts > chosen->watts)
            chosen = FTPSuggestion{
                watts,
                tr({"your best hour (%lld W)", {voveravu::rounded<std::int64_t>(*best60)}}, basisNote)};
    }
    if (!chosen || !FTPDetector::isRise(chosen->watts, ftp)) return std::nullopt;
    return chosen;
}

} // namespace rovancore
