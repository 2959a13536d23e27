/*
 * Checks which messages the ledger keeps, under which subject, and how the archive's quotas treat
 * writers whose keys are trusted. The helpers build repeatable writers and well-formed messages,
 * and the tests then spoil one input at a time and compare the rules' answers. Later tests go a
 * layer further: bodies are sealed into signed records and passed through the policy's gate or an
 * archive's intake. The TallyKeys tests share one key object between the test and the archive's
 * exemption, so replacing the trust there must show in the very next insert, even from another
 * thread.
 */
#include "RovanCore/Ledger/LedgerRules.hpp"
#include "RovanCore/Ledger/TallyKeys.hpp"

#include "RovanCore/Multiplayer/RatingBook.hpp"
#include "RovanCore/Multiplayer/TallyMsg.hpp"
#include "RovanWire/JSONWire.hpp"
#include "VoverAvu/Archive/ArchiveStore.hpp"
#include "VoverAvu/Crypto/Identity.hpp"
#include "VoverAvu/Mesh/ArchiveRun.hpp"
#include "VoverAvu/Wire/Envelope.hpp"
#include "VoverAvu/Wire/Messages.hpp"
#include "tests/Common/TestBytes.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace rovancore;
using rovanwire::JSONWire;
using voveravu::Bytes;
using voveravu::Identity;

namespace {

// The work asked for in these tests. It is kept low because writer() searches for a nonce that
// meets it on each call.
constexpr int bits = 8;
// Serves both as a rating's map and as the part after the @ in a custom route's name.
const std::string map64(64, 'a');

// The same fill gives the same key, and the search starts from 0, so the nonce is the same on each
// run too. Different fills stand for different writers.
Identity writer(std::uint8_t fill) {
    Identity id(*voveravu::SigningKey::fromSeed(Bytes(32, fill)), 0);
    id.nonce = *Identity::findNonceFrom(id.publicKey(), bits, 0);
    return id;
}

using rovantest::keyOf;

// The defaults make a lap the ledger keeps, provided the time is above 30 s. Passing std::nullopt
// for best leaves the flag unset, which is a separate case from false.
rovanwire::LapMsg lap(double lapTime, std::optional<bool> best = true, const std::string& map = "hill-pack") {
    rovanwire::LapMsg l;
    l.map = map;
    l.lapTime = lapTime;
    l.at = 1'765'000'000;
    l.name = "Anna";
    l.best = best;
    return l;
}

// The work is a parameter because it belongs to the writer's key: a test passes that writer's
// nonce for a good rating, or a neighbouring number for a bad one.
RatingMsg rating(std::uint64_t pow) {
    return RatingMsg{map64, "north-loop", 4,
                     3,     pow,          RideProof{20'000, 2400, 2, std::string(64, 'a'), 1'765'000'000}};
}

rovanwire::ResultMsg result(std::uint64_t race) {
    rovanwire::ResultMsg r;
    r.race = race;
    r.map = "hill-pack";
    r.mode = "Scratch race";
    r.name = "Anna";
    r.time = 1800;
    r.place = 1;
    return r;
}

// The item is encoded first and the signature is made over that encoding, so the result is a whole
// record as the archive takes it in, not just a body.
Bytes seal(const Identity& by, std::uint8_t topic, const Bytes& body, std::uint64_t time) {
    const voveravu::GossipItem item{.topic = topic, .scope = 5, .channel = 0, .to = {}, .body = body};
    return *voveravu::Wire::seal(voveravu::Wire::SignedKind::item, item.encoded(), by, time);
}

// Signed tallies of `count` distinct subjects (riders) by one writer.
std::vector<Bytes> tallies(const Identity& by, int count) {
    std::vector<Bytes> out;
    // The loop number becomes the rider's eight big-endian bytes, so i = 3 gives the subject
    // 0000000000000003. Distinct subjects mean distinct slots, so no tally takes the place of
    // another.
    for (int i = 0; i < count; ++i) {
        Bytes rider;
        voveravu::appendBE(rider, static_cast<std::uint64_t>(i));
        const TallyMsg tally{RiderTally{voveravu::hex(rider), 12, 2, 5, 1'709'251'200}};
        out.push_back(seal(by, 10, tally.encoded(), 1000));
    }
    return out;
}

// A server archive under the trusted keys' policy, one record per ordinary writer.
voveravu::ArchiveRun archive(const std::shared_ptr<const TallyKeys>& keys) {
    auto policy = TallyKeys::policy(keys, bits);
    // With room for one record, a writer's second subject already shows whether the exemption
    // applies.
    policy.limits.perWriter = 1;
    voveravu::ArchiveRun run(std::move(policy), true, 0);
    run.applyQuotas();
    return run;
}

} // namespace

// Each case pairs a topic and body with the subject expected, or none when the ledger must not
// keep the message.
TEST(LedgerRules, KeptSubjects) {
    const Identity w = writer(1);
    const Bytes key = keyOf(w);
    const TallyMsg tally{RiderTally{"0011223344556677", 12, 2, 5, 1'709'251'200}};
    struct Case {
        const char* what;
        std::uint8_t topic;
        Bytes body;
        std::optional<Bytes> subject;
    };
    // The edges matter here: 30.001 s is kept and 30.0 s is not, so the bound is strict, and race
    // 0 has no subject. The crossing, hide list and start cases carry a well-formed result, so it
    // is the topic that rules them out.
    const Case cases[] = {
        {"result", 5, JSONWire::encode(result(0x0102030405060708)), Bytes{1, 2, 3, 4, 5, 6, 7, 8}},
        {"result of race 0", 5, JSONWire::encode(result(0)), std::nullopt},
        {"best lap", 6, JSONWire::encode(lap(30.001)), voveravu::toBytes("hill-pack")},
        {"lap of exactly 30 s", 6, JSONWire::encode(lap(30.0)), std::nullopt},
        {"lap without best", 6, JSONWire::encode(lap(90, std::nullopt)), std::nullopt},
        {"lap not best", 6, JSONWire::encode(lap(90, false)), std::nullopt},
        {"lap on a custom route", 6, JSONWire::encode(lap(90, true, "north-loop@" + map64)),
         voveravu::toBytes("north-loop@" + map64)},
        {"lap on no map", 6, JSONWire::encode(lap(90, true, "Hill Pack")), std::nullopt},
        {"rating", 8, JSONWire::encode(rating(w.nonce)), voveravu::toBytes(map64)},
        {"tally", 10, tally.encoded(), voveravu::toBytes(tally.subject().description())},
        {"crossing", 1, JSONWire::encode(result(1)), std::nullopt},
        {"hide list", 4, JSONWire::encode(result(1)), std::nullopt},
        {"start", 7, JSONWire::encode(result(1)), std::nullopt},
        {"not JSON", 8, voveravu::toBytes("{"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LedgerRules::keptSubject(c.topic, c.body, key, bits), c.subject) << c.what;

    // This body is kept under the right key, so the two refusals below can only come from the
    // writer's length, one byte either side of 32.
    const Bytes body = JSONWire::encode(rating(w.nonce));
    EXPECT_FALSE(LedgerRules::keptSubject(8, body, Bytes(31, 1), bits)) << "31-byte writer";
    EXPECT_FALSE(LedgerRules::keptSubject(8, body, Bytes(33, 1), bits)) << "33-byte writer";
    // A body of 1024 bytes is examined, 1025 is not: pad with spaces the reader skips.
    std::string padded(body.begin(), body.end());
    // Position 1 is just after the opening brace, where JSON allows blanks, so the message still
    // reads the same. The count is unsigned, so the unpadded body must not be longer than 1024
    // bytes.
    padded.insert(1, 1024 - padded.size(), ' ');
    EXPECT_TRUE(LedgerRules::keptSubject(8, voveravu::view(padded), key, bits));
    // One more blank makes 1025 bytes. The content is unchanged, so size alone turns the answer.
    padded.insert(1, 1, ' ');
    EXPECT_FALSE(LedgerRules::keptSubject(8, voveravu::view(padded), key, bits));
}

// The rating's plausibility is one rule: the message's own check, the rating book's admission and
// the ledger's keeping answer alike on every edge of it (work and timing held good).
TEST(LedgerRules, RatingsFollowTheMessagesPlausibility) {
    const Identity w = writer(1);
    const Bytes key = keyOf(w);
    // The proof's own time is handed to the rating book below, so that timing never decides a
    // case.
    const double at = rating(w.nonce).proof.at;
    const struct {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing. Each gets a
        // fresh rating, so changes don't add up from case to case.
        void (*change)(RatingMsg&);
        bool plausible;
    } cases[] = {
        {"as made", [](RatingMsg&) {}, true},
        {"0 stars", [](RatingMsg& r) { r.stars = 0; }, false},
        {"5 stars", [](RatingMsg& r) { r.stars = 5; }, true},
        {"6 stars", [](RatingMsg& r) { r.stars = 6; }, false},
        {"0 rides", [](RatingMsg& r) { r.rides = 0; }, false},
        {"100000 rides", [](RatingMsg& r) { r.rides = 100'000; }, true},
        {"100001 rides", [](RatingMsg& r) { r.rides = 100'001; }, false},
        {"route of 1 character", [](RatingMsg& r) { r.route = "n"; }, false},
        {"route of 40 characters", [](RatingMsg& r) { r.route = std::string(40, 'n'); }, true},
        {"route of 41 characters", [](RatingMsg& r) { r.route = std::string(41, 'n'); }, false},
        {"route beginning with a hyphen", [](RatingMsg& r) { r.route = "-north"; }, false},
        {"map in upper case", [](RatingMsg& r) { r.map = std::string(64, 'A'); }, false},
        {"map of 63 digits", [](RatingMsg& r) { r.map.pop_back(); }, false},
        {"implausible proof", [](RatingMsg& r) { r.proof.laps = -1; }, false},
    };
    for (const auto& c : cases) {
        RatingMsg r = rating(w.nonce);
        c.change(r);
        EXPECT_EQ(r.isPlausible(), c.plausible) << c.what;
        EXPECT_EQ(LedgerRules::keeps(r, key, bits), c.plausible) << c.what;
        EXPECT_EQ(RatingBook::admits(r, key, at, Bytes(100, 0), at, bits), c.plausible) << c.what;
    }
}

// Work is checked from key, nonce and bits alone, so changing the stars, rides or map leaves it
// good, and those refusals come from plausibility.
TEST(LedgerRules, RatingsAndRiddenMessagesNeedWork) {
    const Identity w = writer(1);
    const Bytes key = keyOf(w);
    EXPECT_TRUE(LedgerRules::keeps(rating(w.nonce), key, bits));
    // The nonce was searched for at 8 bits and does not reach 64, so the same rating fails when
    // more work is asked.
    EXPECT_FALSE(LedgerRules::keeps(rating(w.nonce), key, 64));
    RatingMsg upper = rating(w.nonce);
    upper.map = std::string(64, 'A');
    EXPECT_FALSE(LedgerRules::keeps(upper, key, bits));
    // The nearest values outside the allowed 1 to 5.
    for (const std::int64_t stars : {0, 6}) {
        RatingMsg r = rating(w.nonce);
        r.stars = stars;
        EXPECT_FALSE(LedgerRules::keeps(r, key, bits)) << stars;
    }
    for (const std::int64_t rides : {0, 100'001}) {
        RatingMsg r = rating(w.nonce);
        r.rides = rides;
        EXPECT_FALSE(LedgerRules::keeps(r, key, bits)) << rides;
    }

    RiddenMsg ridden;
    ridden.map = "hill-pack";
    ridden.course = "north-loop";
    ridden.version = "0123456789abcdef";
    ridden.rides = 1;
    ridden.laps = 2;
    ridden.metres = 20'000;
    ridden.days = {20'427};
    // The proof's time must agree with the day listed above: 20,427 days of 86,400 s plus 3,600 s
    // is one hour into that day.
    ridden.proof = RideProof{20'000, 2400, 2, std::string(64, 'a'), 20'427 * 86'400.0 + 3600};
    // Asserted before any work is set, so that the refusal on the next line is due to the missing
    // work and not to a malformed message.
    ASSERT_TRUE(ridden.isPlausible());
    EXPECT_FALSE(LedgerRules::keeps(ridden, key, bits)) << "no pow";
    ridden.pow = w.nonce;
    EXPECT_TRUE(LedgerRules::keeps(ridden, key, bits));
    // The subject joins map, course and version with colons, so each version of a course gets a
    // slot of its own.
    EXPECT_EQ(LedgerRules::keptSubject(9, JSONWire::encode(ridden), key, bits),
              voveravu::toBytes("hill-pack:north-loop:0123456789abcdef"));
}

// Work answers are remembered per thread: asking again with any one of key, nonce or bits changed,
// or with keys whose remembered slot collides, must still give the check's own answer.
TEST(LedgerRules, RememberedWorkAnswersNeedEveryInputEqual) {
    const Identity w = writer(1);
    const Bytes key = keyOf(w);
    Bytes other = key;
    other[15] ^= 0x40; // same first and last byte: the same remembered slot
    std::vector<std::pair<Bytes, std::uint64_t>> asks;
    // Three rounds over two keys and three nonces give 18 asks. Later rounds repeat earlier ones
    // after the other key has used the same slot, which would expose an answer remembered for the
    // wrong key. Adding 256 leaves the nonce's low byte as it was.
    for (int round = 0; round < 3; ++round)
        for (const Bytes* k : std::initializer_list<const Bytes*>{&key, &other})
            for (const std::uint64_t nonce : {w.nonce, w.nonce + 1, w.nonce + 256})
                asks.emplace_back(*k, nonce);
    // Five levels of work follow one another for the same key and nonce, so an answer remembered
    // without its bits would be wrong here. The rating itself is plausible, which leaves work as
    // the only question, and checkWork gives the reference answer.
    for (const auto& [k, nonce] : asks)
        for (const std::int64_t b : std::initializer_list<std::int64_t>{bits, bits + 1, 1, 0, 64})
            EXPECT_EQ(LedgerRules::keeps(rating(nonce), k, b),
                      Identity::checkWork(k, nonce, static_cast<int>(b)))
                << voveravu::hex(k) << " " << nonce << " " << b;
}

TEST(TallyKeys, AReplacedTrustCountsAtOnce) {
    const Identity a = writer(1), b = writer(2);
    auto keys = std::make_shared<TallyKeys>(
        TallyTrust::of(std::vector<std::string>{voveravu::hex(a.publicKey())}, {}));
    voveravu::ArchiveStore store;
    store.maxPerWriter = 1;
    // The exemption is set once and holds the shared keys, so the later setTrust reaches the store
    // without assigning it again.
    store.exempt = TallyKeys::exemption(keys);
    // The subject byte goes into both the record and its slot, so a different number is a new
    // record for the quota and not a replacement.
    const auto insert = [&](const Identity& by, std::uint8_t subject) {
        const auto raw = voveravu::share(Bytes{subject, 1, 2, 3});
        voveravu::ArchiveStore::Record record(raw, by.publicKey(), 10, 1000);
        return store.insert(record, voveravu::ArchiveSlot::derive(by.publicKey(), 10, Bytes{subject}))
            .isStored();
    };
    EXPECT_TRUE(insert(a, 1));
    EXPECT_TRUE(insert(a, 2)) << "exempt";
    EXPECT_TRUE(insert(b, 1));
    EXPECT_FALSE(insert(b, 2)) << "b holds its one record";
    // Setting the trust replaces the whole list. Writer a drops out, and as it already holds two
    // records against a limit of one, its next insert is refused.
    keys->setTrust(TallyTrust::of(std::vector<std::string>{voveravu::hex(b.publicKey())}, {}));
    EXPECT_TRUE(insert(b, 2)) << "trusted from now on";
    EXPECT_FALSE(insert(a, 3));
}

// The intake on one thread, the trust replaced on another: every access goes through the lock.
TEST(TallyKeys, TrustReplacedDuringIntake) {
    const Identity a = writer(1);
    const TallyTrust withA = TallyTrust::of(std::vector<std::string>{voveravu::hex(a.publicKey())}, {});
    auto keys = std::make_shared<TallyKeys>(withA);
    voveravu::ArchiveStore store;
    store.maxPerWriter = 1;
    store.exempt = TallyKeys::exemption(keys);
    std::atomic<bool> done{false};
    std::thread replacer([&] {
        // Even rounds clear the trust and odd rounds bring a back, so the writer keeps moving in
        // and out of the exemption while records arrive.
        for (int i = 0; !done.load(); ++i)
            keys->setTrust(i % 2 ? withA : TallyTrust{});
    });
    int stored = 0;
    for (int i = 0; i < 2000; ++i) {
        Bytes subject;
        voveravu::appendBE(subject, static_cast<std::uint32_t>(i));
        voveravu::ArchiveStore::Record record(voveravu::share(subject), a.publicKey(), 10, 1000);
        // How many are stored depends on timing, since an insert made while a is not trusted meets
        // the limit of one. The first always fits, which is why the test asks for at least 1.
        stored += store.insert(record, voveravu::ArchiveSlot::derive(a.publicKey(), 10, subject)).isStored()
                      ? 1
                      : 0;
        (void)keys->trust();
    }
    // The flag must be set before the join, or the replacer would loop for ever. No ASSERT stands
    // between starting and joining the thread, because an early return would destroy a joinable
    // thread and end the process.
    done = true;
    replacer.join();
    EXPECT_GE(stored, 1);
    // Each subject is new, so the store must hold exactly as many records as it said it stored.
    EXPECT_EQ(store.count(), stored);
}

TEST(LedgerRules, ArchiveSubjectIsTheNetworksWhenTheLedgerKeepsIt) {
    const Identity w = writer(1);
    const Bytes key = keyOf(w);
    const Bytes best = JSONWire::encode(lap(90));
    const Bytes notBest = JSONWire::encode(lap(90, false));
    // The network's own naming gives this lap a subject, which makes the refusal below the
    // ledger's decision.
    ASSERT_TRUE(rovanwire::LedgerWire::subject(6, notBest));
    EXPECT_EQ(LedgerRules::subject(6, best, key, bits), voveravu::toBytes("hill-pack"));
    EXPECT_FALSE(LedgerRules::subject(6, notBest, key, bits))
        << "the network names it, the ledger does not keep it";
    EXPECT_EQ(LedgerRules::subject(8, JSONWire::encode(rating(w.nonce)), key, bits),
              voveravu::toBytes(map64));
    EXPECT_FALSE(LedgerRules::subject(8, JSONWire::encode(rating(w.nonce + 1)), key, bits)) << "no work";
    EXPECT_FALSE(LedgerRules::subject(1, JSONWire::encode(result(1)), key, bits)) << "crossing";
    // This overload takes a race number and gives its eight big-endian bytes, the same subject a
    // kept result has.
    EXPECT_EQ(LedgerRules::subject(0x0102030405060708), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(LedgerRules, Policy) {
    const auto policy = LedgerRules::policy(bits);
    EXPECT_EQ(policy.topics, (std::set<std::uint8_t>{5, 6, 8, 9, 10}));
    EXPECT_FALSE(policy.exempt);
    // The limits are compared as a whole: apart from these three, each must still have its
    // default, so changing another one in the policy fails here.
    voveravu::ArchiveLimits limits;
    limits.perWriter = 5000;
    limits.perExempt = 2'000'000;
    limits.outboxPerTopic = {{5, 2000}};
    EXPECT_EQ(policy.limits, limits);
    EXPECT_EQ(policy.budgets, voveravu::ArchiveBudgets{});

    // The policy's gate applies the ledger's rules to whole signed records.
    const Identity w = writer(1);
    // The slot comes from the signer's key, the topic and the subject, so the gate must have read
    // all three out of the sealed record.
    const auto opened = policy.open(voveravu::share(seal(w, 6, JSONWire::encode(lap(90)), 1000)));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->slot, voveravu::ArchiveSlot::derive(w.publicKey(), 6, voveravu::toBytes("hill-pack")));
    EXPECT_FALSE(policy.open(voveravu::share(seal(w, 6, JSONWire::encode(lap(30)), 1000))));
    EXPECT_FALSE(policy.open(voveravu::share(seal(w, 3, JSONWire::encode(lap(90)), 1000)))) << "report topic";
}

// Through the archive's own intake: the policy's exemption follows the keys as they are replaced.
TEST(TallyKeys, PolicyExemptsTheCurrentTrust) {
    const Identity a = writer(1), b = writer(2);
    auto keys = std::make_shared<TallyKeys>(
        TallyTrust::of(std::vector<std::string>{voveravu::hex(a.publicKey())}, {}));
    EXPECT_EQ(TallyKeys::policy(keys, bits).limits.perExempt, 2'000'000);
    voveravu::ArchiveRun run = archive(keys);
    // Four different subjects each, so that the loads after the change of trust can use records
    // not offered before.
    const auto fromA = tallies(a, 4), fromB = tallies(b, 4);
    EXPECT_EQ(run.loadRecords({fromA[0], fromA[1]}, {}, 1), 2) << "a is exempt";
    run.loadRecords({fromB[0], fromB[1]}, {}, 1);
    EXPECT_EQ(run.store.count(), 3) << "b holds its one record";
    keys->setTrust(TallyTrust::of(std::vector<std::string>{voveravu::hex(b.publicKey())}, {}));
    // The store held two of a's and one of b's. Now b's passes its limit and a's is refused, which
    // makes 3 + 1 = 4.
    run.loadRecords({fromB[2], fromA[2]}, {}, 1);
    EXPECT_EQ(run.store.count(), 4) << "b is trusted from now on, a no longer";
}

// The intake (signature checks on workers, the exemption on the loading thread) while another
// thread replaces the trust: every access goes through the lock.
TEST(TallyKeys, TrustReplacedDuringArchiveIntake) {
    const Identity a = writer(1);
    const TallyTrust withA = TallyTrust::of(std::vector<std::string>{voveravu::hex(a.publicKey())}, {});
    auto keys = std::make_shared<TallyKeys>(withA);
    voveravu::ArchiveRun run = archive(keys);
    std::atomic<bool> done{false};
    std::thread replacer([&] {
        for (int i = 0; !done.load(); ++i)
            keys->setTrust(i % 2 ? withA : TallyTrust{});
    });
    // The load returns on this thread before the flag is set, so the trust keeps changing
    // throughout the intake.
    const std::int64_t loaded = run.loadRecords(tallies(a, 300), {}, 2);
    done = true;
    replacer.join();
    EXPECT_GE(loaded, 1);
    EXPECT_GE(run.store.count(), 1);
    // The trust may be away at any moment, so only bounds hold: one record fits even without the
    // exemption, and 300 subjects can fill no more than 300 slots.
    EXPECT_LE(run.store.count(), 300);
}
