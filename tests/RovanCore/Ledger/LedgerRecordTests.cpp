/*
 * Builds signed records from fixed keys and checks which of them LedgerRecord opens, what it reads
 * out of them and which one survives when several share a slot. A message is encoded as JSON,
 * wrapped by seal in a signed envelope, and turned back into a record by open, whose second
 * argument says whether the signature is checked. A slot comes from writer, topic and subject, and
 * a result's subject is its race. The tests therefore choose the race to share or separate slots,
 * and vary time or place to make rivals within one.
 */
#include "RovanCore/Ledger/LedgerRecord.hpp"

#include "RovanCore/Ledger/LedgerRules.hpp"
#include "RovanCore/Multiplayer/MapRatings.hpp"
#include "RovanCore/Multiplayer/RiddenMsg.hpp"
#include "RovanWire/JSONWire.hpp"
#include "RovanWire/LedgerWire.hpp"
#include "VoverAvu/Crypto/Identity.hpp"
#include "VoverAvu/Wire/Envelope.hpp"
#include "VoverAvu/Wire/Messages.hpp"
#include "tests/Common/TestBytes.hpp"
#include "tests/RovanCore/Ledger/LedgerWorld.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace rovancore;
using rovanwire::JSONWire;
using voveravu::Bytes;
using voveravu::Identity;

namespace {

// The seed is one byte repeated 32 times, so a given fill yields the same key on every run and
// different fills stand for different writers.
Identity writer(std::uint8_t fill) {
    return Identity(*voveravu::SigningKey::fromSeed(Bytes(32, fill)), 0);
}

using rovantest::keyOf;

// The topic and body sit inside the signed item, while the time and kind go to the envelope. The
// kind is a parameter so that a test can sign the same item as something other than an item.
Bytes seal(const Identity& by, std::uint8_t topic, const Bytes& body, std::uint64_t time,
           voveravu::Wire::SignedKind kind = voveravu::Wire::SignedKind::item) {
    const voveravu::GossipItem item{.topic = topic, .scope = 5, .channel = 0, .to = {}, .body = body};
    return *voveravu::Wire::seal(kind, item.encoded(), by, time);
}

// Race and place are the variable parts: another race means another subject, while another place
// changes the bytes and leaves the subject alone.
rovanwire::ResultMsg result(std::uint64_t race, std::int64_t place = 1) {
    rovanwire::ResultMsg r;
    r.race = race;
    r.map = "hill-pack";
    r.mode = "Scratch race";
    r.name = "Anna";
    r.time = 1800;
    r.place = place;
    return r;
}

Bytes resultRecord(const Identity& by, std::uint64_t race, std::uint64_t time, std::int64_t place = 1) {
    return seal(by, 5, JSONWire::encode(result(race, place)), time);
}

// A result record of exactly `size` bytes: the body padded with spaces after its opening brace.
Bytes resultRecordOfSize(const Identity& by, std::size_t size) {
    const Bytes body = JSONWire::encode(result(7));
    // What the envelope adds is measured on the unpadded body and taken as the same for the padded
    // one, which is why callers assert the final size. The size asked for must not be below the
    // unpadded record's, or the unsigned subtraction below wraps.
    const std::size_t overhead = seal(by, 5, body, 1000).size() - body.size();
    std::string padded(body.begin(), body.end());
    padded.insert(1, size - overhead - body.size(), ' ');
    return seal(by, 5, voveravu::toBytes(padded), 1000);
}

// A record that does not open is reported as a failure, and an empty one is returned so that the
// test can go on.
LedgerRecord opened(const Bytes& raw) {
    auto record = LedgerRecord::open(raw, true, 0);
    EXPECT_TRUE(record);
    return record.value_or(LedgerRecord{});
}

} // namespace

TEST(LedgerRecord, OpensASignedResult) {
    const Identity w = writer(1);
    // Eight different bytes in the race make their order visible: the subject below is the race in
    // big-endian form.
    const Bytes raw = resultRecord(w, 0x0102030405060708, 1'765'000'000'123);
    const LedgerRecord record = opened(raw);
    EXPECT_EQ(record.raw, raw);
    EXPECT_EQ(record.writer, keyOf(w));
    EXPECT_EQ(record.time, 1'765'000'000'123u);
    // The time is kept in milliseconds and signedAt gives seconds, fraction included.
    EXPECT_DOUBLE_EQ(record.signedAt(), 1'765'000'000.123);
    EXPECT_EQ(record.topic, 5);
    EXPECT_EQ(record.body, JSONWire::encode(result(0x0102030405060708)));
    EXPECT_EQ(record.subject, (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(record.slot, voveravu::ArchiveSlot::derive(keyOf(w), 5, record.subject));
    const auto digest = voveravu::sha256(raw);
    // The id is the first 8 bytes of the hash over the whole raw record, signature included, so
    // any change to the bytes changes what is hashed.
    EXPECT_EQ(record.id, Bytes(digest.begin(), digest.begin() + 8));
    Bytes entry = record.slot.data();
    for (const std::uint8_t b : {0x00, 0x00, 0x01, 0x9A, 0xF2, 0x32, 0xB2, 0x7B})
        entry.push_back(b); // 1765000000123 big-endian
    EXPECT_EQ(record.entry(), entry);
}

TEST(LedgerRecord, SizeIsCheckedBeforeAnythingElse) {
    const Identity w = writer(1);
    const Bytes fits = resultRecordOfSize(w, 1100);
    ASSERT_EQ(fits.size(), 1100u);
    EXPECT_TRUE(LedgerRecord::open(fits, true, 0));

    const Bytes over = resultRecordOfSize(w, 1101);
    ASSERT_EQ(over.size(), 1101u);
    EXPECT_FALSE(LedgerRecord::open(over, true, 0));
    // The size limit holds even when the signature check is turned off.
    EXPECT_FALSE(LedgerRecord::open(over, false, 0));
    // The same record passes every other gate: only its size refuses it.
    auto roomier = LedgerRules::policy(0);
    roomier.limits.maxRecord = 1101;
    EXPECT_TRUE(roomier.open(voveravu::share(over)));
}

TEST(LedgerRecord, Refusals) {
    const Identity w = writer(1);
    // The best flag is left at its default here; the last test sets it to get a lap that opens.
    rovanwire::LapMsg lap;
    lap.map = "hill-pack";
    lap.lapTime = 90;
    lap.at = 1'765'000'000;
    lap.name = "Anna";
    const Bytes notBest = JSONWire::encode(lap);
    // Since the wire rule does give this lap a subject, its refusal below must come from the
    // ledger's narrower rule.
    ASSERT_TRUE(rovanwire::LedgerWire::subject(6, notBest)) << "the network names a subject";

    Bytes forged = resultRecord(w, 7, 1000);
    // Flipping one bit keeps the length and the body, so the size and content checks still see a
    // good record.
    forged[forged.size() - 1] ^= 1; // the signature's last byte
    struct Case {
        const char* what;
        Bytes raw;
    };
    // The envelope and topic cases reuse a result body that opens under topic 5 as an item, so the
    // kind or the topic is what refuses them.
    const Case cases[] = {
        {"hello envelope", seal(w, 5, JSONWire::encode(result(7)), 1000, voveravu::Wire::SignedKind::hello)},
        {"welcome envelope",
         seal(w, 5, JSONWire::encode(result(7)), 1000, voveravu::Wire::SignedKind::welcome)},
        {"crossing topic", seal(w, 1, JSONWire::encode(result(7)), 1000)},
        {"thumbs topic", seal(w, 2, JSONWire::encode(result(7)), 1000)},
        {"lap that is not a best lap", seal(w, 6, notBest, 1000)},
        {"result of no race", resultRecord(w, 0, 1000)},
        {"bad signature", forged},
        {"not a record", voveravu::toBytes("hello")},
        {"empty", Bytes{}},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(LedgerRecord::open(c.raw, true, 0)) << c.what;
    EXPECT_TRUE(LedgerRecord::open(forged, false, 0)) << "readers of their own archive skip the signature";
}

TEST(LedgerRecord, NewestBySlot) {
    const Identity a = writer(1), b = writer(2);
    EXPECT_TRUE(LedgerRecord::newestBySlot({}).empty());

    // One slot (writer a, race 7) at equal times: the greater id survives in either order.
    LedgerRecord first = opened(resultRecord(a, 7, 5000, 1));
    // Same writer, race and time but another place: the slot is equal while the bytes, and so the
    // id, differ.
    LedgerRecord second = opened(resultRecord(a, 7, 5000, 2));
    ASSERT_EQ(first.slot, second.slot);
    ASSERT_NE(first.id, second.id);
    // Which id is greater depends on the hashes, so it is found at run time instead of being
    // assumed.
    const LedgerRecord& greater = first.id > second.id ? first : second;
    const LedgerRecord& smaller = first.id > second.id ? second : first;
    EXPECT_TRUE(greater.isNewer(smaller));
    EXPECT_FALSE(smaller.isNewer(greater));
    // The order is strict: a record is not newer than itself.
    EXPECT_FALSE(greater.isNewer(greater));
    EXPECT_EQ(LedgerRecord::newestBySlot({first, second}), std::vector<LedgerRecord>{greater});
    EXPECT_EQ(LedgerRecord::newestBySlot({second, first}), std::vector<LedgerRecord>{greater});

    // A later time beats any id.
    LedgerRecord later = opened(resultRecord(a, 7, 5001, 3));
    // The winner stands in the middle, so taking simply the first or the last record of a slot
    // would fail.
    EXPECT_EQ(LedgerRecord::newestBySlot({greater, later, smaller}), std::vector<LedgerRecord>{later});

    // A proper prefix counts as the smaller id.
    LedgerRecord shortID = greater;
    shortID.id.pop_back();
    EXPECT_TRUE(greater.isNewer(shortID));
    EXPECT_FALSE(shortID.isNewer(greater));

    // Distinct slots come back in ascending slot order, whatever the input order.
    std::vector<LedgerRecord> distinct{later, opened(resultRecord(b, 7, 10)), opened(resultRecord(a, 8, 10)),
                                       opened(resultRecord(b, 9, 10))};
    // Copied and sorted by slot as the expected answer before the input is reversed. The four
    // records differ in writer or race, so none of them replaces another.
    std::vector<LedgerRecord> sorted = distinct;
    std::sort(sorted.begin(), sorted.end(), [](const auto& x, const auto& y) { return x.slot < y.slot; });
    std::reverse(distinct.begin(), distinct.end());
    EXPECT_EQ(LedgerRecord::newestBySlot(distinct), sorted);
}

TEST(LedgerRecord, LiveDropsWhatDoesNotOpen) {
    const Identity a = writer(1);
    // Two records of race 7 and one of race 8: with the junk dropped and the older one superseded,
    // two remain.
    const Bytes older = resultRecord(a, 7, 1000), newer = resultRecord(a, 7, 2000),
                other = resultRecord(a, 8, 1500);
    const auto live = LedgerRecord::live({newer, voveravu::toBytes("junk"), older, other}, true, 0);
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(live, LedgerRecord::newestBySlot({opened(newer), opened(other)}));

    // The record is opened twice from the same bytes, so the hash must depend on content and not
    // on the object.
    EXPECT_TRUE((LedgerRecord::Hash{}(opened(newer)) == LedgerRecord::Hash{}(opened(newer))));
}

// A record opens exactly when the archive's rule (which draws the network's subject and the kept
// subject apart and compares them) keeps it, under the very same subject.
TEST(LedgerRecord, OpensUnderTheArchiveRulesSubject) {
    const Identity w = writer(1);
    const auto text = [](const Bytes& bytes) { return std::string(voveravu::asText(bytes)); };
    // Replaces the first match. A missing one is reported, as otherwise the case would quietly
    // test the unchanged body.
    const auto replaced = [](std::string body, const std::string& from, const std::string& to) {
        const auto at = body.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? body : body.replace(at, from.size(), to);
    };
    rovanwire::LapMsg lap;
    lap.map = "hill-pack";
    lap.lapTime = 90;
    lap.at = 1'765'000'000;
    lap.name = "Anna";
    lap.best = true;
    const RideProof proof{20'000, 2400, 2, std::string(64, 'a'), 1'765'000'000};
    RatingMsg rating{std::string(64, 'c'), "north-loop", 4, 3, 0, proof};
    const RiddenMsg ridden = rovantest::LedgerWorld::ridden("hill-pack", "north-loop", 3, 20'428);
    const std::string resultBody = text(JSONWire::encode(result(7))), lapBody = text(JSONWire::encode(lap)),
                      ratingBody = text(JSONWire::encode(rating)),
                      riddenBody = text(JSONWire::encode(ridden));
    const std::string map64(64, 'c');
    struct Case {
        std::uint8_t topic;
        std::string body;
    };
    // No expected outcome is listed, because the test asks for agreement and not for a verdict.
    // The variants change a value's type, add or drop a field, empty or lengthen the map, and
    // spell the key map with an escape.
    const Case cases[] = {
        {5, resultBody},
        {5, replaced(resultBody, "\"race\":7", "\"race\":\"7\"")},
        {5, replaced(resultBody, "\"race\":7", "\"race\":7,\"extra\":[1]")},
        {5, replaced(resultBody, "\"map\":\"hill-pack\"", "\"map\":\"\"")},
        {6, lapBody},
        {6, replaced(lapBody, "\"map\":\"hill-pack\"", "\"map\":\"\"")},
        {8, ratingBody},
        {8, replaced(ratingBody, "\"map\"", "\"\\u006dap\"")},
        {8, replaced(ratingBody, map64, std::string(64, 'C'))},
        {9, riddenBody},
        {9, replaced(riddenBody, "\"map\":\"hill-pack\"", "\"map\":\"" + std::string(128, 'm') + "\"")},
        {9, replaced(riddenBody, "\"map\":\"hill-pack\"", "\"map\":\"hill:pack\"")},
        {9, replaced(riddenBody, "\"map\":\"hill-pack\",", "")},
    };
    // Inside this test the name hides the helper function opened; it gathers the topics that had
    // at least one record open.
    std::set<std::uint8_t> opened;
    for (const auto& c : cases) {
        const Bytes body = voveravu::toBytes(c.body);
        const auto rule = LedgerRules::subject(c.topic, body, keyOf(w), 0);
        const auto record = LedgerRecord::open(seal(w, c.topic, body, 1000), false, 0);
        // Asserted, since the rule's subject is dereferenced below once the record is known to
        // exist.
        ASSERT_EQ(record.has_value(), rule.has_value()) << c.body;
        if (!record) continue;
        opened.insert(c.topic);
        EXPECT_EQ(record->subject, *rule) << c.body;
    }
    // If both sides refused everything they would still agree, so this makes sure that each of the
    // four topics was really compared.
    EXPECT_EQ(opened, (std::set<std::uint8_t>{5, 6, 8, 9})) << "every kind has a record that opens";
}
