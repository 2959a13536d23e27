/*
 * Turns the server's tallies into the finished texts of the card, so that drawing needs no
 * arithmetic. `of` reads the current values from the model and passes them to `make`, which works
 * from its arguments alone. `make` builds today's column first and the all-time one second, and
 * `column` fills both with the same five figures in the same order.
 */
#include "Monitor/ServerCardFacts.hpp"

#include "Monitor/MonitorModel.hpp"
#include "Monitor/StatusTexts.hpp"
#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Support/Format.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace monitor {

namespace {

// The figures are plain decimal digits, without grouping, in every language.
ServerCardFacts::Column column(const std::string& title, const ServerStats::Tally& tally,
                               std::size_t riders) {
    return {rovancore::uppercased(title),
            {{{std::to_string(riders), "riders linked"},
              {rovancore::Format::span(tally.riderSeconds), "of riding carried"},
              {relayedBytes(tally.bytes), "relayed"},
              {std::to_string(tally.peak), "most relayed at once"},
              {rovancore::Format::span(tally.relaySeconds), "relaying"}}}};
}

} // namespace

ServerCardFacts ServerCardFacts::make(const ServerStats& stats, std::string relayStatus, bool relayReachable,
                                      bool opensPort, const PortMap::State& portState) {
    using namespace std::chrono;
    // The file's date is any number: held within what the clock's nanoseconds can count.
    const double start = std::isfinite(stats.since) ? std::clamp(stats.since, -9e9, 9e9) : 0;
    // 9e9 seconds are 9e18 nanoseconds, just under the 9.22e18 that a signed 64-bit count holds; a
    // much larger start would overflow in this cast. A date that is not finite becomes 0, the
    // epoch.
    const auto since =
        system_clock::time_point(duration_cast<system_clock::duration>(duration<double>(start)));
    return {std::move(relayStatus),
            relayReachable,
            monitor::portLine(opensPort, portState),
            {column("Today", stats.today, stats.seenToday.size()),
             column("Since " + rovancore::Format::date(since, "yMMMd"), stats.all, stats.seenEver.size())}};
}

ServerCardFacts ServerCardFacts::of(const MonitorModel& model) {
    return make(model.stats(), model.relayStatus(), model.relayReachable(), model.opensPort(),
                model.portState());
}

} // namespace monitor
