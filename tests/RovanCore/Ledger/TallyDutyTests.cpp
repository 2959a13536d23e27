#include "RovanCore/Ledger/TallyDuty.hpp"

#include "RovanCore/Ledger/LedgerSurvey.hpp"
#include "tests/RovanCore/Ledger/LedgerWorld.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace rovancore;
using rovantest::LedgerWorld;
using voveravu::Bytes;

namespace {

constexpr std::int64_t D = LedgerWorld::firstDay;

// The day tally follows the due day's tallies, before any attestation.
const DayTally* dayTallyOf(const TallyDuty::Work& work) {
    if (!work.tallied || work.records.size() <= work.tallied->tallies.size()) return nullptr;
    return std::get_if<DayTally>(&work.records[work.tallied->tallies.size()].record);
}

std::vector<AttestTally> attestsOf(const TallyDuty::Work& work) {
    std::vector<AttestTally> out;
    for (const TallyMsg& m : work.records)
        if (const auto* a = std::get_if<AttestTally>(&m.record)) out.push_back(*a);
    return out;
}

// A day tally of `day` by `by`, signed at `timeMs`.
Bytes dayRecord(const voveravu::Identity& by, std::int64_t day, std::uint64_t timeMs,
                std::optional<std::string> prev = std::nullopt, std::string root = std::string(64, '0')) {
    return LedgerWorld::sealTally(
        by,
        TallyMsg{DayTally{day, std::move(prev), std::move(root), 0, std::string(64, '1'), 0, day * 86'400}},
        timeMs);
}

} // namespace

TEST(TallyDuty, DueDay) {
    const double midnight = LedgerDay::start(D);
    EXPECT_EQ(TallyDuty::dueDay(midnight), D - 2);
    EXPECT_EQ(TallyDuty::dueDay(midnight + 899.9), D - 2);
    EXPECT_EQ(TallyDuty::dueDay(midnight + 900), D - 1);
    EXPECT_EQ(TallyDuty::dueDay(midnight + 86'399.9), D - 1);
    EXPECT_EQ(TallyDuty::dueDay(std::nan("")), -2);
}

TEST(TallyDuty, CountJSON) {
    const TallyDuty::Count count{D, std::string(64, 'a'), 12, std::string(64, 'b'), 1'765'000'000};
    EXPECT_EQ(rovanwire::JSONWire::encode(count),
              voveravu::toBytes(R"({"day":20430,"issued":1765000000,"records":12,"root":")" +
                                std::string(64, 'a') + R"(","totals":")" + std::string(64, 'b') + R"("})"));
    const auto back = rovanwire::JSONWire::decode<TallyDuty::Count>(rovanwire::JSONWire::encode(count));
    EXPECT_EQ(back, count);
    const auto extra = rovanwire::JSONWire::decode<TallyDuty::Count>(
        voveravu::toBytes(R"({"day":1,"root":"r","records":2,"totals":"t","issued":3,"note":"kept out"})"));
    EXPECT_EQ(extra, (TallyDuty::Count{1, "r", 2, "t", 3}));
    for (const char* bad : {R"({"root":"r","records":2,"totals":"t","issued":3})",
                            R"({"day":"1","root":"r","records":2,"totals":"t","issued":3})",
                            R"({"day":1,"root":7,"records":2,"totals":"t","issued":3})"})
        EXPECT_FALSE(rovanwire::JSONWire::decode<TallyDuty::Count>(voveravu::toBytes(bad))) << bad;
}

TEST(TallyDuty, UntrustedServerDoesNothing) {
    LedgerWorld world;
    world.simulate(1);
    const auto stranger = LedgerWorld::identity(0x77);
    const auto work = TallyDuty::work(world.archive, LedgerWorld::keyOf(stranger), world.trust,
                                      LedgerDay::start(D + 1) + 3600, {}, {}, {}, std::nullopt, false, 0);
    EXPECT_TRUE(work.isEmpty());
    EXPECT_FALSE(work.tallied);
    EXPECT_TRUE(work.counts.empty());
}

// Three writers over simulated days: each day chains to the writer's day before, every writer
// attests the others' days, and all agree.
TEST(TallyDuty, ThreeWritersChainAndAttest) {
    LedgerWorld world;
    world.ride(D);
    const double run1 = LedgerDay::start(D + 1) + 3600;

    // The first writer finds nothing to chain to or attest.
    const auto first = world.run(0, run1);
    ASSERT_TRUE(first.tallied);
    ASSERT_TRUE(dayTallyOf(first));
    EXPECT_FALSE(dayTallyOf(first)->prev);
    EXPECT_EQ(first.tallied->day, D);
    EXPECT_EQ(first.records.size(), first.tallied->tallies.size() + 1);
    EXPECT_EQ(first.counts,
              (std::map<std::int64_t, TallyDuty::Count>{{D, TallyDuty::Count::of(*first.tallied)}}));
    EXPECT_TRUE(first.attested.empty());

    // The second writer tallies the same figures and attests the first: agreement both ways.
    const auto second = world.run(1, run1 + 1);
    ASSERT_TRUE(dayTallyOf(second));
    EXPECT_EQ(dayTallyOf(second)->root, dayTallyOf(first)->root);
    EXPECT_EQ(second.attested,
              (std::vector<TallyDuty::Attested>{{LedgerWorld::keyOf(world.writers[0]), D, true}}));
    world.run(2, run1 + 2);
    EXPECT_EQ(world.attested[2].size(), 2u);

    // A rerun the same day tallies nothing again and attests nothing again.
    const auto again = world.run(0, run1 + 10);
    EXPECT_FALSE(again.tallied);
    EXPECT_EQ(again.attested.size(), 2u) << "the two later writers' days";
    EXPECT_TRUE(again.counts.empty()) << "the saved count serves";
    EXPECT_TRUE(world.run(0, run1 + 20).isEmpty());

    // Four more days.
    for (std::int64_t d = D + 1; d < D + 5; ++d) {
        world.ride(d);
        for (std::size_t w = 0; w < 3; ++w)
            world.run(w, LedgerDay::start(d + 1) + 3600 + static_cast<double>(w));
    }
    for (std::size_t w = 0; w < 3; ++w)
        for (const auto& a : world.attested[w])
            EXPECT_TRUE(a.agrees) << "writer " << w << " day " << a.day;
    // Each writer attests each other day tally once, when it is archived: the last writer of a
    // day sees both others' tallies of that day, the first sees them only the next day.
    EXPECT_EQ(world.attested[0].size(), 8u);
    EXPECT_EQ(world.attested[1].size(), 9u);
    EXPECT_EQ(world.attested[2].size(), 10u);

    const LedgerSurvey survey(world.archive, world.trust, true);
    EXPECT_EQ(survey.forged, 0);
    const auto chains = survey.chains();
    ASSERT_EQ(chains.size(), 3u);
    for (const auto& chain : chains) {
        ASSERT_EQ(chain.links.size(), 5u);
        for (std::size_t i = 0; i < chain.links.size(); ++i) {
            const auto& link = chain.links[i];
            EXPECT_EQ(link.day, D + static_cast<std::int64_t>(i));
            EXPECT_TRUE(link.holds) << *link.problem;
            if (i == 0)
                EXPECT_FALSE(link.prev);
            else
                EXPECT_EQ(link.prev, voveravu::hex(chain.links[i - 1].id));
        }
    }
    for (const TallyRecord& day : survey.days) {
        if (day.day() == D + 4) continue; // not all attested yet
        EXPECT_EQ(survey.attestations(day).size(), 2u);
        EXPECT_TRUE(survey.isChecked(day));
    }
}

TEST(TallyDuty, PrevSkipsUntalliedDaysAndLaterOwnDayStops) {
    LedgerWorld world;
    const auto& me = world.writers[0];
    world.ride(D);
    const Bytes old = dayRecord(me, D - 5, LedgerWorld::ms(LedgerDay::start(D - 4)));
    world.archive.push_back(old);
    const auto work = world.run(0, LedgerDay::start(D + 1) + 3600);
    ASSERT_TRUE(dayTallyOf(work));
    EXPECT_EQ(dayTallyOf(work)->prev, LedgerWorld::idText(old));

    // A day tally of its own for a later day (a clock that ran ahead) stops the due day's tally.
    LedgerWorld ahead;
    ahead.ride(D);
    ahead.archive.push_back(dayRecord(ahead.writers[0], D + 3, LedgerWorld::ms(LedgerDay::start(D + 4))));
    const auto stopped = ahead.run(0, LedgerDay::start(D + 1) + 3600);
    EXPECT_FALSE(stopped.tallied);
    EXPECT_TRUE(stopped.isEmpty());
}

TEST(TallyDuty, AttestationWindowAndGrouping) {
    LedgerWorld world;
    const auto& other = world.writers[1];
    const std::int64_t due = D;
    const double now = LedgerDay::start(due + 1) + 3600;
    // Day tallies of the other writer: one too old, the oldest in the window, one after the due
    // day, and two of one day.
    world.archive.push_back(dayRecord(other, due - 7, 1000));
    world.archive.push_back(dayRecord(other, due - 6, 1000));
    world.archive.push_back(dayRecord(other, due + 1, 1000));
    const Bytes older = dayRecord(other, due - 1, 5000);
    const Bytes newer = dayRecord(other, due - 1, 6000);
    world.archive.push_back(newer);
    world.archive.push_back(older);
    // An untrusted writer's day tally is never attested.
    world.archive.push_back(dayRecord(LedgerWorld::identity(0x77), due, 1000));

    const auto work = world.run(0, now);
    const auto attests = attestsOf(work);
    ASSERT_EQ(attests.size(), 2u);
    EXPECT_EQ(attests[0].day, due - 6);
    EXPECT_EQ(attests[1].day, due - 1);
    EXPECT_EQ(attests[1].of, LedgerWorld::idText(newer));
    EXPECT_FALSE(attests[1].agrees) << "the other writer's made-up root";
    EXPECT_EQ(attests[1].signer, TallySubject::shortKey(LedgerWorld::keyOf(other)));
    // Each attested day was tallied once, and only the due day is `tallied`.
    EXPECT_EQ(work.counts.size(), 3u);
    EXPECT_EQ(work.tallied->day, due);
    EXPECT_EQ(attests[1].root, work.counts.at(due - 1).root);
    EXPECT_EQ(attests[1].issued, (due)*86'400);

    // Once that attestation is archived, the older record of the group is the only candidate.
    const auto next = world.run(0, now + 60);
    const auto later = attestsOf(next);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].of, LedgerWorld::idText(older));
    EXPECT_TRUE(next.counts.empty()) << "saved counts serve";
}

TEST(TallyDuty, SavedCountsAreTrustedAsTheyAre) {
    LedgerWorld world;
    world.ride(D);
    const double now = LedgerDay::start(D + 1) + 3600;
    world.run(0, now);
    world.run(1, now + 1);
    // The first writer's saved count differs from the second's day tally only in its root: the
    // attestation disagrees, carries that root and changes nothing else.
    world.saved[0][D].root = std::string(64, 'e');
    const auto work = world.run(0, now + 2);
    EXPECT_FALSE(work.tallied);
    EXPECT_TRUE(work.counts.empty());
    const auto attests = attestsOf(work);
    ASSERT_EQ(attests.size(), 1u);
    EXPECT_FALSE(attests[0].agrees);
    EXPECT_EQ(attests[0].root, std::string(64, 'e'));
    EXPECT_EQ(attests[0].records, world.saved[1].at(D).records);
    EXPECT_EQ(attests[0].totals, world.saved[1].at(D).totals);
    EXPECT_EQ(work.attested,
              (std::vector<TallyDuty::Attested>{{LedgerWorld::keyOf(world.writers[1]), D, false}}));
}
