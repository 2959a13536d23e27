// Stored-property defaults of Ledger's types, as the types are made with no
// arguments. Each type keeps its defaults in its own default member initialisers.
#include "RovanCore/Ledger/LedgerRules.hpp"
#include "RovanCore/Ledger/LedgerServer.hpp"
#include "RovanCore/Ledger/LedgerSurvey.hpp"
#include "RovanCore/Ledger/RiddenSummary.hpp"
#include "RovanCore/Ledger/TallyDuty.hpp"
#include "RovanCore/Ledger/TallyTrust.hpp"
#include "RovanCore/Multiplayer/RiddenMsg.hpp"
#include "RovanCore/Multiplayer/TallyMsg.hpp"
#include "RovanCore/Rider/CourseLog.hpp"

#include <gtest/gtest.h>

using namespace rovancore;

// A const object without an initialiser compiles only if its class has a default constructor of
// its own or gives its members defaults, so these declarations are part of the test.
TEST(Defaults, LedgerSurveyAndServerStatus) {
    const LedgerSurvey survey;
    // The same cap as a TallyBook made alone, which the next test checks; a survey setting another
    // one would fail here.
    EXPECT_EQ(survey.trusted.maxRecords, 2'000);
    EXPECT_EQ(survey.trusted.count(), 0);
    EXPECT_TRUE(survey.attests.empty());
    EXPECT_TRUE(survey.byTopic.empty());
    EXPECT_TRUE(survey.days.empty());
    EXPECT_EQ(survey.bytes, 0);
    EXPECT_EQ(survey.forged, 0);
    EXPECT_EQ(survey.records, 0);
    EXPECT_EQ(survey.writers, 0);
    const LedgerSurvey::Link link;
    // An optional without a value differs from one holding an empty or zero value, so nullopt is
    // compared explicitly.
    EXPECT_EQ(link.prev, std::nullopt);
    EXPECT_EQ(link.problem, std::nullopt);

    const LedgerServer::Status status;
    EXPECT_TRUE(status.agreedBy.empty());
    EXPECT_TRUE(status.disagreedBy.empty());
    // A count of 0 cannot tell a fresh status from one set to 0, but these absent optionals can.
    EXPECT_EQ(status.lastDay, std::nullopt);
    EXPECT_EQ(status.lastRun, std::nullopt);
    EXPECT_EQ(status.problem, std::nullopt);
    EXPECT_FALSE(status.settling);
    EXPECT_FALSE(status.trusted);
    EXPECT_FALSE(status.working);
    EXPECT_EQ(status.agreed, 0);
    EXPECT_EQ(status.attested, 0);
    EXPECT_EQ(status.lastRecords, 0);
    EXPECT_EQ(status.lastTallies, 0);
}

// Mixes objects made with no arguments and limits read through their class.
TEST(Defaults, LedgerRecordsAndBooks) {
    const RiddenSummary summary;
    EXPECT_EQ(summary.format, "rovan-ridden");
    EXPECT_EQ(summary.version, 1);
    EXPECT_TRUE(summary.maps.empty());
    EXPECT_EQ(summary.day, std::nullopt);
    EXPECT_EQ(summary.issued, std::nullopt);
    EXPECT_EQ(summary.signer, std::nullopt);
    EXPECT_FALSE(summary.attested);

    const TallyBook book;
    EXPECT_EQ(book.maxRecords, 2'000);
    EXPECT_EQ(book.count(), 0); // held: empty
    EXPECT_TRUE(CourseLog{}.entries().empty());
    EXPECT_EQ(CourseLog::maxEntries, 2'000u);
    EXPECT_EQ(DayTally{}.prev, std::nullopt);
    EXPECT_EQ(MapTally{}.ratings, std::nullopt);
    EXPECT_EQ(RiddenMsg{}.pow, std::nullopt);
    const TallyDuty::Work work;
    EXPECT_TRUE(work.attested.empty());
    EXPECT_TRUE(work.counts.empty());
    EXPECT_TRUE(work.records.empty());
    EXPECT_EQ(work.tallied, std::nullopt);
    // Read through the class and not from an object: these are constants that the types share, so
    // changing either one must be matched here.
    EXPECT_EQ(LedgerRules::outboxResults, 2'000);
    EXPECT_EQ(TallyDuty::attestWithin, 7);
}
