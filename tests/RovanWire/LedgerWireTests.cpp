/*
 * Checks how ledger records are filed under a subject and which of them a network policy keeps.
 * LedgerWire::subject() picks the subject from the topic number and the body: the race number for
 * results, a map, a joined key or a ready-made subject for the others. The policy's own subject
 * function is stricter, also judging the content and the length of the writer's key, and answers
 * with no subject for a record it will not keep. Writers' keys matter again for the exemption from
 * the per-writer limit.
 */
#include "RovanWire/JSONWire.hpp"
#include "RovanWire/LedgerWire.hpp"
#include "RovanWire/RaceMessages.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace rovanwire;
using voveravu::Bytes;
using voveravu::ByteView;
using voveravu::Key32;

namespace {

Bytes text(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

// Meets both conditions of the policy for laps: marked as best and longer than 30 seconds. Tests
// spoil one of them at a time.
LapMsg bestLap() {
    LapMsg lap;
    lap.map = "alps-loop";
    lap.lapTime = 95.5;
    lap.at = 1'700'000'000;
    lap.name = "Rider";
    lap.flag = "NO";
    lap.category = "B";
    lap.avgPower = 240;
    lap.best = true;
    return lap;
}

ResultMsg ledgerResult() {
    ResultMsg r;
    // Eight different bytes, so a wrong byte order would show in the subject.
    r.race = 0x0102030405060708ULL;
    r.map = "alps-loop";
    r.mode = "Scratch race";
    r.name = "Rider";
    r.flag = "NO";
    r.category = "B";
    r.time = 1800;
    r.laps = 3;
    r.place = 2;
    return r;
}

Bytes body(const std::string& json) {
    return text(json);
}

const Key32 writerA = [] {
    Key32 k{};
    k.fill(0xA1);
    return k;
}();
const Key32 writerB = [] {
    Key32 k{};
    k.fill(0xB2);
    return k;
}();

} // namespace

TEST(LedgerWire, RaceSubjectIsBigEndianAndRiddenKeyIsNotEscaped) {
    // The decimal number is 0x0102030405060708, written with its highest byte first.
    EXPECT_EQ(LedgerWire::subject(std::uint64_t{72'623'859'790'382'856}), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(LedgerWire::subject(std::uint64_t{0}), Bytes(8, 0));
    // The colon inside the map name stays as it is, next to the colons that join the parts.
    EXPECT_EQ(LedgerWire::riddenKey("a:b", "c", "1"), "a:b:c:1");
}

TEST(LedgerWire, SubjectsByTopic) {
    const std::string map256(256, 'm');
    const std::string padding(1100, 'x');
    struct Case {
        const char* why;
        std::uint8_t topic;
        Bytes body;
        std::optional<Bytes> subject;
    };
    // A subject may have 1 to 256 bytes and a rating body up to 1024. The frame around the padding
    // is 22 bytes, so 1003 padding characters give 1025. Topics without a ledger subject give
    // none, even when the body has both a map and a subject.
    const Case cases[] = {
        {"result: the race", 5, JSONWire::encode(ledgerResult()), Bytes{1, 2, 3, 4, 5, 6, 7, 8}},
        {"lap: the map", 6, JSONWire::encode(bestLap()), text("alps-loop")},
        {"rating: the map", 8, body(R"({"map":"abc","stars":9})"), text("abc")},
        {"rating: 256 bytes", 8, body(R"({"map":")" + map256 + R"("})"), text(map256)},
        {"rating: 257 bytes", 8, body(R"({"map":")" + map256 + R"(m"})"), std::nullopt},
        {"rating: empty", 8, body(R"({"map":""})"), std::nullopt},
        {"rating: not text", 8, body(R"({"map":7})"), std::nullopt},
        {"rating: body of 1025 bytes", 8,
         body(R"({"map":"abc","pad":")" + padding.substr(0, 1025 - 22) + R"("})"), std::nullopt},
        {"ridden: the key", 9, body(R"({"course":"c","map":"a:b","version":"1"})"), text("a:b:c:1")},
        {"ridden: no version", 9, body(R"({"course":"c","map":"a"})"), std::nullopt},
        {"tally: the subject among other keys", 10,
         body(R"({"a":1,"issued":5,"subject":"map:x","z":[1,2],"zz":{"k":null}})"), text("map:x")},
        {"crossing", 1, body(R"({"map":"abc","subject":"s"})"), std::nullopt},
        {"hide list", 4, body(R"({"map":"abc","subject":"s"})"), std::nullopt},
        {"topic 0", 0, body(R"({"map":"abc","subject":"s"})"), std::nullopt},
        {"not JSON", 8, body("map"), std::nullopt},
    };
    for (const auto& c : cases) {
        // Confirms the arithmetic, so that this row fails for its size and not by accident.
        if (std::string(c.why) == "rating: body of 1025 bytes") ASSERT_EQ(c.body.size(), 1025u);
        EXPECT_EQ(LedgerWire::subject(c.topic, c.body), c.subject) << c.why;
    }
    // The same rating body one byte shorter still has its subject.
    const Bytes fits = body(R"({"map":"abc","pad":")" + padding.substr(0, 1024 - 22) + R"("})");
    ASSERT_EQ(fits.size(), 1024u);
    EXPECT_EQ(LedgerWire::subject(8, fits), text("abc"));
}

TEST(LedgerWire, NetworkPolicyKeepsOnlyLedgerRecords) {
    const auto policy = LedgerWire::networkPolicy({});
    EXPECT_EQ(policy.topics, (std::set<std::uint8_t>{5, 6, 8, 9, 10}));
    EXPECT_EQ(policy.limits.perWriter, 5000);
    EXPECT_EQ(policy.limits.perExempt, 2'000'000);
    const ByteView a(writerA.data(), writerA.size());
    const ByteView b(writerB.data(), writerB.size());

    EXPECT_EQ(policy.subject(6, JSONWire::encode(bestLap()), a), text("alps-loop"));
    auto unmarked = bestLap();
    // An absent mark counts as not best. LedgerWire::subject() reads the map without asking for
    // this; the policy does.
    unmarked.best.reset();
    EXPECT_EQ(policy.subject(6, JSONWire::encode(unmarked), a), std::nullopt) << "best absent";
    auto thirty = bestLap();
    // The bound is exclusive: exactly 30 seconds is refused.
    thirty.lapTime = 30;
    EXPECT_EQ(policy.subject(6, JSONWire::encode(thirty), a), std::nullopt) << "30 s is not longer than 30 s";

    const Bytes result = JSONWire::encode(ledgerResult());
    EXPECT_EQ(policy.subject(5, result, a), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(policy.subject(5, result, b), policy.subject(5, result, a)) << "the writer plays no part";
    auto bot = ledgerResult();
    bot.bot = true;
    EXPECT_EQ(policy.subject(5, JSONWire::encode(bot), a), std::nullopt) << "a bot's result";
    auto noRace = ledgerResult();
    // Zero is refused as a race number here, although LedgerWire::subject() can encode it as eight
    // zero bytes.
    noRace.race = 0;
    EXPECT_EQ(policy.subject(5, JSONWire::encode(noRace), a), std::nullopt) << "race 0";

    EXPECT_EQ(policy.subject(8, body(R"({"map":"abc"})"), a), text("abc"));
    // The body is the one accepted just above, so the short writer key alone causes the refusal.
    EXPECT_EQ(policy.subject(8, body(R"({"map":"abc"})"), a.first(31)), std::nullopt) << "a 31-byte key";
    EXPECT_EQ(policy.subject(1, body(R"({"map":"abc"})"), a), std::nullopt) << "not a ledger topic";
}

TEST(LedgerWire, TallyKeysAreExemptFromTheWriterLimit) {
    const ByteView a(writerA.data(), writerA.size());
    const ByteView b(writerB.data(), writerB.size());
    // Without tally keys the function is left empty, so callers must test it before calling.
    EXPECT_FALSE(LedgerWire::networkPolicy({}).exempt) << "nobody is exempt";
    const auto policy = LedgerWire::networkPolicy({writerA});
    ASSERT_TRUE(policy.exempt);
    EXPECT_TRUE(policy.exempt(a));
    EXPECT_FALSE(policy.exempt(b));
    // The key is compared whole: the first 31 bytes of an exempt key do not qualify.
    EXPECT_FALSE(policy.exempt(a.first(31)));
}
