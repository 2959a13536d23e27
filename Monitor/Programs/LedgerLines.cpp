/*
 * Turns a ledger status into a single line of text and hands it to a ChangedLine, which holds back
 * text equal to the last one given.
 */
#include "Monitor/Programs/LedgerLines.hpp"

namespace rovanserver {

namespace {

std::string names(const std::vector<std::string>& writers) {
    if (writers.empty()) return "none";
    std::string out;
    for (const auto& writer : writers) {
        if (!out.empty()) out += ",";
        out += writer;
    }
    return out;
}

} // namespace

std::string LedgerLines::line(const rovancore::LedgerServer::Status& status) {
    std::string out = "[ledger] tally: ";
    // Settling shows only beside trusted: a status that isn't trusted reads "not trusted" whatever
    // its settling flag says.
    out += status.trusted ? (status.settling ? "trusted, settling" : "trusted") : "not trusted";
    if (status.lastDay)
        out += "; day " + std::to_string(*status.lastDay) + ", " + std::to_string(status.lastTallies) +
               " tallies of " + std::to_string(status.lastRecords) + " records";
    out += "; agreed by " + names(status.agreedBy) + "; disagreed by " + names(status.disagreedBy);
    out +=
        "; attested " + std::to_string(status.attested) + " (" + std::to_string(status.agreed) + " agreeing)";
    if (status.problem) out += "; problem: " + *status.problem;
    return out;
}

// The finished text is compared, so a field that line() leaves out can change without giving a new
// line.
std::optional<std::string> LedgerLines::follow(const rovancore::LedgerServer::Status& status) {
    return last_.follow(line(status));
}

} // namespace rovanserver
