/*
 * Checks which signed tally records a set of trusted keys lets through, and how a TallyBook
 * chooses among the records it is given, ranks them, and is saved and restored. The helpers build
 * on each other: seal signs a body into raw bytes, and record pairs those bytes with the message
 * they carry. Book tests file such records directly, without TallyTrust::open, because take does
 * not ask who signed; trust is applied by open, keep and restored.
 */
#include "RovanCore/Ledger/TallyTrust.hpp"

#include "RovanCore/Maps/MapGallery.hpp"
#include "VoverAvu/Crypto/Identity.hpp"
#include "VoverAvu/Wire/ArchiveSlot.hpp"
#include "VoverAvu/Wire/Envelope.hpp"
#include "VoverAvu/Wire/Messages.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace rovancore;
using voveravu::Bytes;
using voveravu::Identity;

namespace {

// Day tallies and attestations share this root and these totals, even where an attestation
// disagrees, so the checked-day cases turn on the agrees flag and not on differing figures.
const std::string trustRoot(64, 'b');
const std::string trustTotals(64, 'c');

// The key comes from a fixed seed, so writer(1) is the same signer wherever it is called.
Identity writer(std::uint8_t fill) {
    return Identity(*voveravu::SigningKey::fromSeed(Bytes(32, fill)), 0);
}

std::string keyText(const Identity& id) {
    return voveravu::hex(id.publicKey());
}

// The subject depends on the rider and not on issued, so two calls with one rider and different
// issued values give records that compete for the same place in a book.
TallyMsg riderTally(std::int64_t issued, const std::string& rider = "0011223344556677") {
    return TallyMsg{RiderTally{rider, 12, 2, 5, issued}};
}

TallyMsg dayTally(std::int64_t day) {
    return TallyMsg{DayTally{day, std::nullopt, trustRoot, 10, trustTotals, 3, 1'709'251'200}};
}

TallyMsg attestTally(std::int64_t day, const std::string& signer, const std::string& of, bool agrees) {
    return TallyMsg{AttestTally{day, signer, of, agrees, trustRoot, 10, trustTotals, 1'709'251'200}};
}

// Topic 10 is the one tallies travel under; the parameter exists so that a valid tally can also be
// sealed under a topic that open must refuse.
Bytes seal(const Identity& by, const Bytes& body, std::uint64_t time, std::uint8_t topic = 10) {
    const voveravu::GossipItem item{.topic = topic, .scope = 5, .channel = 0, .to = {}, .body = body};
    return *voveravu::Wire::seal(voveravu::Wire::SignedKind::item, item.encoded(), by, time);
}

// Key, time and message must match what open reads out of raw, since OpeningARecord compares the
// whole record.
TallyRecord record(const Identity& by, const TallyMsg& msg, std::uint64_t time) {
    const Bytes raw = seal(by, msg.encoded(), time);
    return TallyRecord{Bytes(by.publicKey().begin(), by.publicKey().end()), time, msg, raw};
}

} // namespace

TEST(TallyTrust, FromKeyTexts) {
    const Identity a = writer(1), b = writer(2);
    std::string upper = keyText(a);
    // The cast to unsigned char is needed because std::toupper is undefined for negative values,
    // which a plain char can hold.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Only the first text is a key, in upper case. The others have the wrong length, where 32
    // bytes need 64 digits, or are not hex, and are dropped without an error.
    const std::vector<std::string> maintainers{upper, std::string(62, 'a'), std::string(66, 'a'),
                                               std::string(63, 'a') + "", "not hex"};
    const std::vector<std::string> tallies{keyText(b), keyText(a)};
    const TallyTrust trust = TallyTrust::of(maintainers, tallies);
    // Writer a is listed twice, in upper and in lower case, but counts once, so a and b make two
    // keys. They are kept in ascending byte order, whatever the order of the lists.
    ASSERT_EQ(trust.keys.size(), 2u);
    EXPECT_LT(trust.keys[0], trust.keys[1]);
    EXPECT_TRUE(trust.trusts(a.publicKey()));
    EXPECT_TRUE(trust.trusts(b.publicKey()));
    EXPECT_FALSE(trust.trusts(writer(3).publicKey()));

    EXPECT_EQ(TallyTrust::of(nullptr, maintainers).keys.size(), 1u) << "no gallery: the maintainers alone";
    MapGallery gallery;
    gallery.tallies = {keyText(b)};
    // Writer b from the gallery and a from the maintainers give the same set as the two text lists
    // above.
    EXPECT_EQ(TallyTrust::of(&gallery, maintainers), trust);

    const TallySubject subject = riderTally(1).subject();
    const auto slots = trust.slots(subject);
    // Each trusted writer has its own slot for a subject, in the order of the keys, derived from
    // the key, the topic and the subject's text.
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(slots[0],
              voveravu::ArchiveSlot::derive(trust.keys[0], 10, voveravu::view(subject.description())).data());
    EXPECT_EQ(slots[0].size(), 16u);
}

TEST(TallyTrust, OpeningARecord) {
    const Identity trusted = writer(1), stranger = writer(2);
    const TallyTrust trust = TallyTrust::of(std::vector<std::string>{keyText(trusted)}, {});
    const TallyRecord good = record(trusted, riderTally(5), 1'709'251'200'000);
    EXPECT_EQ(trust.open(good.raw), good);
    EXPECT_FALSE(trust.open(record(stranger, riderTally(5), 1).raw)) << "untrusted writer";
    EXPECT_FALSE(trust.open(seal(trusted, riderTally(5).encoded(), 1, 8))) << "another topic";
    EXPECT_FALSE(trust.open(seal(trusted, voveravu::toBytes("{}"), 1))) << "not a tally";
    Bytes forged = good.raw;
    // A single flipped bit is enough for the record to be refused.
    forged[50] ^= 1;
    EXPECT_FALSE(trust.open(forged));
    Bytes oversized = good.raw;
    oversized.resize(1101, ' ');
    EXPECT_FALSE(trust.open(oversized));
}

// For one subject and writer the later signing time wins, and both orders of arrival must end with
// the same book.
TEST(TallyBook, OneRecordPerSubjectAndWriter) {
    const Identity w = writer(1);
    const TallyRecord early = record(w, riderTally(1), 1000), late = record(w, riderTally(2), 2000);
    for (const auto& order : {std::vector{early, late}, std::vector{late, early}}) {
        TallyBook book;
        for (const auto& r : order)
            book.take(r);
        EXPECT_EQ(book.records(), std::vector{late});
    }
    // Equal times: the smaller id wins whatever the order.
    const TallyRecord a = record(w, riderTally(3), 3000), b = record(w, riderTally(4), 3000);
    // The ids are not known beforehand, so the expected winner is worked out here.
    const TallyRecord& smaller = a.id() < b.id() ? a : b;
    for (const auto& order : {std::vector{a, b}, std::vector{b, a}}) {
        TallyBook book;
        for (const auto& r : order)
            book.take(r);
        EXPECT_EQ(book.records(), std::vector{smaller});
        EXPECT_FALSE(book.take(smaller)) << "the held record again";
    }
}

TEST(TallyBook, LatestAcrossWriters) {
    // Across writers, issued counts before signing time: the first record is signed last, at 5000,
    // but loses with issued 100 against 200. The other two tie on issued, and 4500 beats 4000.
    const TallyRecord one = record(writer(1), riderTally(100), 5000),
                      two = record(writer(2), riderTally(200), 4000),
                      three = record(writer(3), riderTally(200), 4500);
    TallyBook book;
    for (const auto& r : {one, two, three})
        ASSERT_TRUE(book.take(r));
    EXPECT_EQ(book.count(), 3);
    EXPECT_EQ(book.latest(riderTally(0).subject()), three) << "greatest issued, then later time";
    EXPECT_FALSE(book.latest(riderTally(0, "8899aabbccddeeff").subject()));
}

TEST(TallyBook, CapacityDropsTheFirstSigned) {
    const Identity w = writer(1);
    const auto make = [&] {
        TallyBook book;
        book.maxRecords = 2;
        EXPECT_TRUE(book.take(record(w, riderTally(1, "0000000000000001"), 2000)));
        EXPECT_TRUE(book.take(record(w, riderTally(1, "0000000000000002"), 3000)));
        return book;
    };
    TallyBook book = make();
    const TallyBook before = book;
    // The book is full with records signed at 2000 and 3000. One signed at 1000 would itself be
    // the first to go, so it is refused and the book stays as it was.
    EXPECT_FALSE(book.take(record(w, riderTally(1, "0000000000000003"), 1000)));
    EXPECT_EQ(book, before);
    // Signed at 4000, this one gets in and pushes out the record signed at 2000, which is why the
    // first rider is no longer found.
    EXPECT_TRUE(book.take(record(w, riderTally(1, "0000000000000003"), 4000)));
    EXPECT_EQ(book.count(), 2);
    EXPECT_FALSE(book.latest(riderTally(1, "0000000000000001").subject()));
}

TEST(TallyBook, CheckedDays) {
    const Identity d = writer(1), other = writer(2);
    const TallyRecord day = record(d, dayTally(19'000), 1000);
    const std::string signer = TallySubject::shortKey(d.publicKey());
    // An attestation points at a day tally by the hex of its record id, so agreeing on the right
    // day but with another record's id does not count.
    const std::string of = voveravu::hex(day.id());
    const TallyRecord otherDay = record(d, dayTally(19'001), 1000);
    struct Case {
        const char* what;
        std::vector<TallyRecord> attests;
        bool checked;
    };
    // A day is checked once at least one writer other than its own agrees with that very record; a
    // further writer who disagrees does not undo it.
    const Case cases[] = {
        {"no attestation", {}, false},
        {"by the day tally's own writer", {record(d, attestTally(19'000, signer, of, true), 2000)}, false},
        {"of another record",
         {record(other, attestTally(19'000, signer, voveravu::hex(otherDay.id()), true), 2000)},
         false},
        {"disagreeing", {record(other, attestTally(19'000, signer, of, false), 2000)}, false},
        {"another writer agrees", {record(other, attestTally(19'000, signer, of, true), 2000)}, true},
        {"one agrees, one does not",
         {record(other, attestTally(19'000, signer, of, true), 2000),
          record(writer(3), attestTally(19'000, signer, of, false), 2000)},
         true},
    };
    for (const auto& c : cases) {
        TallyBook book;
        ASSERT_TRUE(book.take(day));
        ASSERT_TRUE(book.take(otherDay));
        for (const auto& a : c.attests)
            book.take(a);
        EXPECT_EQ(book.isChecked(19'000), c.checked) << c.what;
    }
}

TEST(TallyBook, SavedAndRestored) {
    const Identity a = writer(1), b = writer(2), stranger = writer(3);
    const TallyTrust trust = TallyTrust::of(std::vector<std::string>{keyText(a), keyText(b)}, {});
    TallyBook book;
    // The stranger's record is taken like the rest, leaving keep and restored something to drop.
    for (const auto& r : {record(b, riderTally(1, "0000000000000002"), 3000),
                          record(a, riderTally(1, "0000000000000002"), 2000), record(a, dayTally(5), 1000),
                          record(stranger, riderTally(1), 1000)})
        ASSERT_TRUE(book.take(r));
    const auto records = book.records();
    ASSERT_EQ(records.size(), 4u);
    // Records are listed by subject text, so "day:" comes before "rider:" and riders follow by
    // their digits; day 5 after 1970-01-01 is the 6th.
    EXPECT_EQ(records[0].msg.subject().description(), "day:1970-01-06");
    EXPECT_EQ(records[1].time, 2000u) << "subject text, then time";
    EXPECT_EQ(records[2].time, 3000u);
    EXPECT_EQ(records[3].msg.subject().description(), "rider:0011223344556677");

    const Bytes saved = book.encoded();
    EXPECT_EQ(std::string(saved.begin(), saved.begin() + 22), R"({"format":1,"records":)");
    TallyBook trusted = book;
    trusted.keep(trust);
    EXPECT_EQ(trusted.count(), 3);
    // Restoring applies the trust again: four records were saved and three come back.
    EXPECT_EQ(TallyBook::restored(saved, trust), trusted);

    const std::string text(saved.begin(), saved.end());
    std::string seven = text;
    // The format key must be present, but its number is not held against the text: 7 restores the
    // same book as 1.
    seven.replace(seven.find("\"format\":1"), 10, "\"format\":7");
    EXPECT_EQ(TallyBook::restored(voveravu::view(seven), trust), trusted);
    const struct {
        const char* what;
        std::string text;
    } empty[] = {
        {"no format", R"({"records":[]})"},
        {"a record not Base64", R"({"format":1,"records":["@@@@"]})"},
        {"not JSON", "{"},
    };
    // Text that cannot be used yields an empty book, not an exception.
    for (const auto& c : empty)
        EXPECT_EQ(TallyBook::restored(voveravu::view(c.text), trust), TallyBook()) << c.what;
}
