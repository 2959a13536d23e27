/*
 * Checks how LedgerSurvey reads an archive of sealed records into counts, day chains, attestations
 * and trusted tallies. The helpers build sealed bytes, and each test hands a list of them to the
 * constructor with a trust list and a verify flag. A tally holds its issue time, the record around
 * it a signing time, and the tests set the two apart because both affect which record is chosen.
 * Chains and the list of days take in any writer, while courses, maps and the latest day heed only
 * trusted ones.
 */
#include "RovanCore/Ledger/LedgerSurvey.hpp"

#include "VoverAvu/Gossip/GossipStore.hpp"
#include "tests/RovanCore/Ledger/LedgerWorld.hpp"

#include <gtest/gtest.h>

using namespace rovancore;
using rovantest::LedgerWorld;
using voveravu::Bytes;

namespace {

// ChainFaults spells out D as 2025-12-08 and D + 1 as 2025-12-09, so changing the first day breaks
// its expected texts.
constexpr std::int64_t D = LedgerWorld::firstDay;

std::string idText(const Bytes& raw) {
    return voveravu::hex(voveravu::GossipStore::idBytes(voveravu::GossipStore::id(raw)));
}

Bytes dayRecord(const voveravu::Identity& by, std::int64_t day, std::uint64_t timeMs,
                std::optional<std::string> prev = std::nullopt) {
    return LedgerWorld::sealTally(by,
                                  TallyMsg{DayTally{day, std::move(prev), std::string(64, '0'), 0,
                                                    std::string(64, '1'), 0, (day + 1) * 86'400}},
                                  timeMs);
}

// The short key inside the tally belongs to the day's writer, while the first argument only signs
// the attestation. The day number is passed apart from the day's bytes so that a test can make the
// two disagree.
Bytes attestRecord(const voveravu::Identity& by, const Bytes& day, std::int64_t dayNumber, bool agrees,
                   const voveravu::Identity& of) {
    return LedgerWorld::sealTally(
        by,
        TallyMsg{AttestTally{dayNumber, TallySubject::shortKey(LedgerWorld::keyOf(of)), idText(day), agrees,
                             std::string(64, '0'), 0, std::string(64, '1'), (dayNumber + 1) * 86'400}},
        5000);
}

CourseTally course(const std::string& course, double riders, std::int64_t issued) {
    return CourseTally{"harbour", course, "0123456789abcdef", riders, 1, 2, 4, 18'000, riders, {}, issued};
}

} // namespace

TEST(LedgerSurvey, Counts) {
    const auto a = LedgerWorld::identity(1), b = LedgerWorld::identity(2);
    const Bytes ridden = LedgerWorld::seal(
        a, 9, rovanwire::JSONWire::encode(LedgerWorld::ridden("harbour", "harbour-crit", 1, D)), 1000);
    const Bytes rider =
        LedgerWorld::sealTally(b, TallyMsg{RiderTally{"0011223344556677", 1, 0, 0, 100}}, 1000);
    const Bytes junkBody = LedgerWorld::seal(b, 10, voveravu::toBytes("{}"), 1000);
    const Bytes odd = LedgerWorld::seal(a, 42, voveravu::toBytes("x"), 1000);
    const TallyTrust trust{{LedgerWorld::keyOf(b)}};
    // Five inputs give four records: the plain text is skipped and adds no bytes, while the {}
    // body on topic 10 and the unnamed topic 42 still count.
    const LedgerSurvey survey({ridden, voveravu::toBytes("not a record"), rider, junkBody, odd}, trust,
                              false);
    EXPECT_EQ(survey.records, 4);
    EXPECT_EQ(survey.bytes,
              static_cast<std::int64_t>(ridden.size() + rider.size() + junkBody.size() + odd.size()));
    EXPECT_EQ(survey.byTopic, (std::map<std::uint8_t, std::int64_t>{{9, 1}, {10, 2}, {42, 1}}));
    EXPECT_EQ(survey.writers, 2);
    EXPECT_TRUE(survey.days.empty());
    EXPECT_TRUE(survey.attests.empty());
    EXPECT_EQ(survey.trusted.count(), 0) << "rider tallies take no part";

    EXPECT_EQ(LedgerSurvey::topicName(4), "hideList");
    EXPECT_EQ(LedgerSurvey::topicName(10), "tally");
    EXPECT_EQ(LedgerSurvey::topicName(11), "topic 11");
    EXPECT_EQ(LedgerSurvey::topicName(0), "topic 0");
}

TEST(LedgerSurvey, ForgedTallyRecordsCountOnlyWithVerify) {
    const auto a = LedgerWorld::identity(1);
    Bytes forged = dayRecord(a, D, 1000);
    // Flipping one bit of the last byte leaves the record readable, so it is the check behind the
    // verify flag that has to reject it.
    forged.back() ^= 1;
    const TallyTrust trust{{LedgerWorld::keyOf(a)}};
    const LedgerSurvey checked({forged}, trust, true);
    EXPECT_EQ(checked.forged, 1);
    EXPECT_EQ(checked.records, 1);
    EXPECT_TRUE(checked.days.empty());
    EXPECT_EQ(checked.trusted.count(), 0);
    const LedgerSurvey unchecked({forged}, trust, false);
    // Zero here means that nothing was checked, not that the signature holds.
    EXPECT_EQ(unchecked.forged, 0);
    EXPECT_EQ(unchecked.days.size(), 1u);
}

TEST(LedgerSurvey, ChainFaults) {
    const auto w = LedgerWorld::identity(1);
    const Bytes first = dayRecord(w, D, 1000, "00112233aabbccdd");
    const Bytes second = dayRecord(w, D, 2000);
    const Bytes third = dayRecord(w, D + 1, 3000, idText(first));
    const Bytes fourth = dayRecord(w, D + 2, 4000);
    const Bytes fifth = dayRecord(w, D + 3, 5000, idText(fourth));
    // Archive order is not chain order.
    const LedgerSurvey survey({fifth, third, second, fourth, first}, TallyTrust{}, false);
    const auto chains = survey.chains();
    ASSERT_EQ(chains.size(), 1u);
    EXPECT_EQ(chains[0].writer, LedgerWorld::keyOf(w));
    const auto& links = chains[0].links;
    ASSERT_EQ(links.size(), 5u);
    // In day, then signing order the links run from first to fifth. The second has no prev either,
    // but is reported as the duplicate. The third names first, yet the last record of day D is
    // second. The fifth holds although fourth, which it names, has a fault of its own.
    const std::vector<std::optional<std::string>> problems{
        "names 00112233aabbccdd as the day before, which isn't here", "a second record for this day",
        "names " + idText(first) + " as the day before, not 2025-12-08's " + idText(second),
        "names no previous day, but 2025-12-09 came before", std::nullopt};
    for (std::size_t i = 0; i < links.size(); ++i) {
        EXPECT_EQ(links[i].problem, problems[i]) << i;
        EXPECT_EQ(links[i].holds, !problems[i]) << i;
    }
    EXPECT_EQ(links[2].prev, idText(first));
    EXPECT_EQ(links[3].prev, std::nullopt);
    EXPECT_EQ(links[4].id, voveravu::GossipStore::idBytes(voveravu::GossipStore::id(fifth)));
    EXPECT_EQ(links[4].day, D + 3);
}

TEST(LedgerSurvey, AttestationsAndConfirmation) {
    const auto a = LedgerWorld::identity(1), b = LedgerWorld::identity(2),
               stranger = LedgerWorld::identity(3);
    const TallyTrust trust = TallyTrust::of(
        std::vector<std::string>{voveravu::hex(LedgerWorld::keyOf(a)), voveravu::hex(LedgerWorld::keyOf(b))},
        {});
    const Bytes day = dayRecord(a, D, 1000);
    const Bytes self = attestRecord(a, day, D, true, a);
    const Bytes fromStranger = attestRecord(stranger, day, D, true, a);
    const Bytes disagreeing = attestRecord(b, day, D, false, a);
    const Bytes wrongDay = attestRecord(b, day, D + 1, true, a);

    // Each extra record falls short for another reason: self is by the day's own writer,
    // fromStranger by an untrusted key, disagreeing says no, and wrongDay has the right id with
    // day D + 1.
    const LedgerSurvey unconfirmed({day, self, fromStranger, disagreeing, wrongDay}, trust, false);
    ASSERT_EQ(unconfirmed.days.size(), 1u);
    const TallyRecord& record = unconfirmed.days[0];
    const auto found = unconfirmed.attestations(record);
    ASSERT_EQ(found.size(), 2u) << "neither its own writer's nor another day's";
    EXPECT_EQ(found[0].record.writer, LedgerWorld::keyOf(stranger));
    EXPECT_EQ(found[1].record.writer, LedgerWorld::keyOf(b));
    // Being found isn't enough to confirm a day: the stranger's attestation isn't trusted and b's
    // disagrees.
    EXPECT_FALSE(unconfirmed.isChecked(record));

    const LedgerSurvey confirmed({day, attestRecord(b, day, D, true, a)}, trust, false);
    EXPECT_TRUE(confirmed.isChecked(confirmed.days[0]));
}

TEST(LedgerSurvey, OnlyTrustedTalliesCount) {
    const auto a = LedgerWorld::identity(1), b = LedgerWorld::identity(2),
               stranger = LedgerWorld::identity(3);
    TallyTrust trust{{LedgerWorld::keyOf(a), LedgerWorld::keyOf(b)}};
    // The list is built by hand from two keys whose order isn't known here, so it is sorted before
    // use.
    std::sort(trust.keys.begin(), trust.keys.end());
    const std::vector<Bytes> records{
        // Two trusted writers with equal issue times: the one signed earlier shows.
        LedgerWorld::sealTally(b, TallyMsg{course("crit", 3, 1000)}, 2000),
        LedgerWorld::sealTally(a, TallyMsg{course("crit", 5, 1000)}, 3000),
        // Only a stranger tallied this course, and wrote a later day.
        LedgerWorld::sealTally(stranger, TallyMsg{course("coast", 9, 1000)}, 1000),
        dayRecord(stranger, D + 9, 9000),
        // A later issue wins.
        LedgerWorld::sealTally(a, TallyMsg{MapTally{"harbour", 1, 4, 2, 3, 4, 5, 6, std::nullopt, 900}},
                               1000),
        LedgerWorld::sealTally(b, TallyMsg{MapTally{"harbour", 1, 7, 2, 3, 4, 5, 6, std::nullopt, 901}}, 500),
        dayRecord(a, D, 1000),
        dayRecord(b, D, 1500),
        dayRecord(a, D - 1, 2000),
    };
    const LedgerSurvey survey(records, trust, false);
    // The coast course is left out since only the stranger tallied it. For crit both issue times
    // are 1000, so b's signing at 2000 beats a's at 3000 and riders is 3.
    const auto courses = survey.courses();
    ASSERT_EQ(courses.size(), 1u);
    EXPECT_EQ(courses[0].riders, 3);
    // Issue time 901 beats 900 although b signed at 500, before a at 1000: signing time only
    // settles ties.
    const auto maps = survey.maps();
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(maps[0].riders, 7);
    // Here the tie goes the other way: of the two trusted records for day D, b's at 1500 beats a's
    // at 1000. The one a signed at 2000 loses because its day is older, and the stranger's D + 9
    // isn't considered.
    const auto latest = survey.latestDay();
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->writer, LedgerWorld::keyOf(b)) << "the later signed of the latest trusted day";
    // Days in day, then time order, any writer.
    ASSERT_EQ(survey.days.size(), 4u);
    EXPECT_EQ(survey.days[0].day(), D - 1);
    EXPECT_EQ(survey.days[1].writer, LedgerWorld::keyOf(a));
    EXPECT_EQ(survey.days[3].day(), D + 9);
    EXPECT_FALSE(LedgerSurvey(std::vector<Bytes>{}, trust, false).latestDay());
}
