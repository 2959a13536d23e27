// The ledger's lines on rovan-serverd's standard output: the tally server's status as one line
// whenever what it says changes.
#pragma once

#include "Monitor/Programs/ServerLines.hpp"
#include "RovanCore/Ledger/LedgerServer.hpp"

#include <optional>
#include <string>

namespace rovanserver {

// "[ledger] tally: " followed by the latest day tallied with its tallies and records, the writers
// that agree and disagree with it, the attestations issued and the last run's trouble; none when
// the line would repeat the last one. The working flag alone never makes a new line.
class LedgerLines {
public:
    std::optional<std::string> follow(const rovancore::LedgerServer::Status& status);
    static std::string line(const rovancore::LedgerServer::Status& status);

private:
    ChangedLine last_;
};

} // namespace rovanserver
