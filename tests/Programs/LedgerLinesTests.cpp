// The tally status line of rovan-serverd: what it says, and that it is printed only on a change.
#include "Monitor/Programs/LedgerLines.hpp"

#include <gtest/gtest.h>

using rovancore::LedgerServer;
using rovanserver::LedgerLines;

// One status is filled in step by step, so each expectation also rests on the fields set before
// it.
TEST(ServerLedgerLines, StatusWordsAndOnlyChangesPrinted) {
    LedgerServer::Status status;
    // In a default status the empty key lists read "none", and the day and problem parts are left
    // out altogether.
    EXPECT_EQ(LedgerLines::line(status),
              "[ledger] tally: not trusted; agreed by none; disagreed by none; attested 0 (0 agreeing)");
    status.trusted = true;
    status.settling = true;
    EXPECT_EQ(
        LedgerLines::line(status),
        "[ledger] tally: trusted, settling; agreed by none; disagreed by none; attested 0 (0 agreeing)");
    status.settling = false;
    status.lastDay = 20438;
    status.lastTallies = 14;
    status.lastRecords = 96;
    status.agreedBy = {"0A1B", "C2D3"};
    status.disagreedBy = {"FFEE"};
    status.attested = 3;
    status.agreed = 2;
    status.problem = "2 of 5 records couldn't be signed";
    EXPECT_EQ(LedgerLines::line(status),
              "[ledger] tally: trusted; day 20438, 14 tallies of 96 records; agreed by "
              "0A1B,C2D3; disagreed by FFEE; attested 3 (2 agreeing); problem: 2 of 5 "
              "records couldn't be signed");

    // A new object has printed nothing yet, so its first follow returns the full line; the same
    // status again gives nullopt.
    LedgerLines lines;
    EXPECT_EQ(lines.follow(status), LedgerLines::line(status));
    EXPECT_EQ(lines.follow(status), std::nullopt);
    status.working = true; // a run starting or ending alone says nothing new
    EXPECT_EQ(lines.follow(status), std::nullopt);
    // The third key alone changes the text, since agreed stays 2 and working stays true, so follow
    // has a line to return again.
    status.agreedBy.push_back("D4E5");
    EXPECT_NE(lines.follow(status), std::nullopt);
}
