/*
 * Checks how a 16-byte archive slot is derived, ordered and stepped, when one record replaces
 * another, and which packets an ArchivePolicy accepts. Most packets are built by itemOf, sealed
 * under one fixed identity and handed to open, which returns the slot, record and item together,
 * or nothing. Expected hashes and one complete packet come from vectors computed outside this
 * library, and the two tests that use them skip when the map is empty. The policy is a value, so
 * tests change its limits or rule on a fresh copy.
 */
#include "VoverAvu/Archive/ArchivePolicy.hpp"
#include "VoverAvu/Crypto/Identity.hpp"
#include "VoverAvu/Wire/Envelope.hpp"
#include "tests/VoverAvu/Archive/ArchiveVectors.hpp"

#include <gtest/gtest.h>

using namespace voveravu;
using archive_test::vectors;

namespace {

// Bytes 0 to 31 play two roles: a writer key fed straight to derive, and the signing seed in
// fixedIdentity. Tests of self-sealed packets therefore take the writer from publicKey(), not from
// here.
const Bytes writerKey = [] {
    Bytes k(32);
    for (std::size_t i = 0; i < k.size(); ++i)
        k[i] = static_cast<std::uint8_t>(i);
    return k;
}();

// Big-endian bytes put the most significant digit first, so the result is 16 hex digits in the
// same form as the vectors.
std::string hex64(std::uint64_t v) {
    Bytes b;
    appendBE(b, v);
    return hex(b);
}

Identity fixedIdentity() {
    return Identity(*SigningKey::fromSeed(writerKey), 0);
}

// The subject of the test topics: the body up to its first '|'; a body without one has none.
std::optional<Bytes> subjectBeforeBar(std::uint8_t, ByteView body, ByteView) {
    // A bar at position 0 gives a subject that is present but empty, which is not the same as
    // none: "|only a tail" opens, "no bar here" does not.
    const auto text = asText(body);
    const auto bar = text.find('|');
    if (bar == std::string_view::npos) return std::nullopt;
    return toBytes(text.substr(0, bar));
}

// Topic 8 is left out on purpose, so OpenGate has a well-formed item whose topic is refused.
ArchivePolicy policy() {
    return ArchivePolicy({7, 9}, subjectBeforeBar);
}

GossipItem itemOf(std::uint8_t topic, std::string_view body) {
    return GossipItem{topic, GossipItem::Scope::durable, 3, std::nullopt, toBytes(body)};
}

// The identity is static, so the key pair is made once and every packet has the same writer.
// Changing kind wraps the same item bytes as another signed message, which leaves the kind as the
// only reason to refuse it.
SharedBytes sealed(const GossipItem& item, std::uint64_t time = 1'700'000'000'000,
                   Wire::SignedKind kind = Wire::SignedKind::item) {
    static const Identity identity = fixedIdentity();
    return share(*Wire::seal(kind, item.encoded(), identity, time));
}

// Key and topic are fixed, so two of these records differ only in raw bytes and time, the inputs
// the replacement rule is tested on.
ArchiveStore::Record recordOf(std::string_view raw, std::uint64_t time) {
    Key32 k{};
    return ArchiveStore::Record(share(toBytes(raw)), k, 1, time);
}

} // namespace

TEST(ArchiveSlot, SlotsAndMarksMatchHashlib) {
    const auto& v = vectors();
    if (v.empty()) GTEST_SKIP() << "/usr/bin/python3 is needed for the independent slot vectors";
    // Bytes 1 to 32: still a full-length key, but different from writerKey at every position.
    Bytes otherWriter(writerKey.begin() + 1, writerKey.end());
    otherWriter.push_back(32);
    const struct {
        const char* name;
        ArchiveSlot slot;
    } slots[] = {
        {"slot_a", ArchiveSlot::derive(writerKey, 7, view("race-42"))},
        {"slot_empty_subject", ArchiveSlot::derive(writerKey, 7, {})},
        {"slot_other_topic", ArchiveSlot::derive(writerKey, 8, view("race-42"))},
        {"slot_other_writer", ArchiveSlot::derive(otherWriter, 7, view("race-42"))},
        {"slot_other_subject", ArchiveSlot::derive(writerKey, 7, view("race-43"))},
    };
    for (const auto& c : slots)
        EXPECT_EQ(c.slot.description(), v.at(c.name)) << c.name;

    // All bits set in slot and time, the upper end of the input range, as the zero slot at time 0
    // is the lower end.
    const ArchiveSlot all{~0ULL, ~0ULL};
    EXPECT_EQ(hex64(ArchiveStore::mark(slots[0].slot, 1'700'000'000'000)), v.at("mark_a"));
    EXPECT_EQ(hex64(ArchiveStore::mark(ArchiveSlot::zero, 0)), v.at("mark_zero"));
    EXPECT_EQ(hex64(ArchiveStore::mark(all, ~0ULL)), v.at("mark_max"));
}

TEST(ArchiveSlot, ByteFormOrderAndSuccessor) {
    // One byte short and one byte long: only exactly 16 bytes make a slot.
    EXPECT_FALSE(ArchiveSlot::fromData(Bytes(15, 1)));
    EXPECT_FALSE(ArchiveSlot::fromData(Bytes(17, 1)));
    const Bytes sixteen = *fromHex("0102030405060708f0e0d0c0b0a09080");
    const auto slot = ArchiveSlot::fromData(sixteen);
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->data(), sixteen);
    EXPECT_EQ(slot->hi, 0x0102030405060708ULL);
    EXPECT_EQ(slot->lo, 0xf0e0d0c0b0a09080ULL);

    EXPECT_EQ(ArchiveSlot::zero.description(), std::string(32, '0'));
    // The leaf is the top 12 bits of hi. Bit 52 is the lowest of them, so 0x0010000000000000 is
    // leaf 1, and all ones give 4095.
    EXPECT_EQ(ArchiveSlot::zero.leaf(), 0);
    EXPECT_EQ((ArchiveSlot{~0ULL, 0}).leaf(), 4095);
    EXPECT_EQ((ArchiveSlot{0x0010000000000000ULL, 0}).leaf(), 1);

    // The two halves step as one 128-bit number. The last slot has no successor instead of
    // wrapping to zero, which would send a paging cursor back to the start.
    const struct {
        ArchiveSlot slot;
        std::optional<ArchiveSlot> next;
    } successors[] = {
        {{5, ~0ULL}, ArchiveSlot{6, 0}}, // carry into hi
        {{5, 7}, ArchiveSlot{5, 8}},     // plain step
        {{~0ULL, ~0ULL - 1}, ArchiveSlot{~0ULL, ~0ULL}},
        {{~0ULL, ~0ULL}, std::nullopt}, // the last slot
    };
    for (const auto& c : successors)
        EXPECT_EQ(c.slot.next(), c.next) << c.slot.description();

    // Numeric order is byte order, including where only the low half or a high bit differs.
    SplitMix64 rng(17);
    for (int i = 0; i < 500; ++i) {
        // The masks keep the top bit and a few low bits of both halves. Equal halves then turn up
        // often enough to test the tie on hi, and the top bit would expose a signed comparison.
        const ArchiveSlot a{rng.next() & 0x80000000000000FFULL, rng.next() & 0x8000000000000003ULL};
        const ArchiveSlot b{rng.next() & 0x80000000000000FFULL, rng.next() & 0x8000000000000003ULL};
        EXPECT_EQ(a < b, a.data() < b.data());
        EXPECT_EQ(a == b, a.data() == b.data());
    }
}

TEST(ArchiveRecord, ReplacementRule) {
    // a and b share time 100, so only the id can decide between them. Which id is greater is not
    // known beforehand, hence low and high are picked at run time.
    const auto a = recordOf("first", 100), b = recordOf("second", 100), later = recordOf("third", 101);
    ASSERT_NE(a.id, b.id);
    const auto& low = a.id < b.id ? a : b;
    const auto& high = a.id < b.id ? b : a;
    EXPECT_TRUE(high.isNewer(low));
    EXPECT_FALSE(low.isNewer(high));
    // A record does not replace itself, so the rule is strict and a repeated arrival changes
    // nothing.
    EXPECT_FALSE(a.isNewer(a));
    // Time comes before the id, whatever the ids are.
    EXPECT_TRUE(later.isNewer(high));
    EXPECT_FALSE(high.isNewer(later));
    // Ids compare as bytes, as unsigned numbers do.
    EXPECT_EQ(a.id < b.id, a.idBytes() < b.idBytes());
}

TEST(ArchivePolicy, OpensAnIndependentlyBuiltPacket) {
    const auto& v = vectors();
    if (v.empty()) GTEST_SKIP() << "/usr/bin/python3 is needed for the independent packet";
    const SharedBytes raw = share(*fromHex(v.at("packet")));
    const auto opened = policy().open(raw);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->record.raw, raw) << "the record shares the buffer it was given";
    EXPECT_EQ(hex64(opened->record.id), v.at("packet_id"));
    EXPECT_EQ(opened->slot.description(), v.at("packet_slot"));
    EXPECT_EQ(Bytes(opened->record.writer.begin(), opened->record.writer.end()), writerKey);
    EXPECT_EQ(opened->record.topic, 7);
    EXPECT_EQ(opened->record.time, 1'700'000'123'456ULL);
    EXPECT_EQ(opened->item.body, toBytes("race-42|winner=ada"));
    EXPECT_EQ(opened->item.channel, 3);
}

TEST(ArchivePolicy, OpenGate) {
    const auto base = sealed(itemOf(7, "race-1|x"));
    // Signed like maxRecord, so that size - 1 and the row with -1 compare without wrapping to a
    // huge limit.
    const auto size = static_cast<std::int64_t>(base->size());
    Bytes flipped = *base;
    flipped[2] = 9; // unknown envelope version

    // The last row opens under the limit of 1100, so the similarly short packets above it are
    // refused for the reason they name and not for their length.
    const struct {
        const char* why;
        SharedBytes raw;
        std::int64_t maxRecord;
        bool opens;
    } cases[] = {
        {"exactly maxRecord", base, size, true},
        {"one byte over maxRecord", base, size - 1, false},
        {"negative maxRecord", base, -1, false},
        {"no buffer", nullptr, 1100, false},
        {"hello packet", sealed(itemOf(7, "race-1|x"), 1, Wire::SignedKind::hello), 1100, false},
        {"welcome packet", sealed(itemOf(7, "race-1|x"), 1, Wire::SignedKind::welcome), 1100, false},
        {"malformed envelope", share(std::move(flipped)), 1100, false},
        {"not an item", share(toBytes("junk")), 1100, false},
        {"topic not kept", sealed(itemOf(8, "race-1|x")), 1100, false},
        {"no subject", sealed(itemOf(9, "no bar here")), 1100, false},
        {"empty subject", sealed(itemOf(9, "|only a tail")), 1100, true},
    };
    for (const auto& c : cases) {
        // A fresh policy for each row keeps one row's maxRecord from reaching the next.
        auto p = policy();
        p.limits.maxRecord = c.maxRecord;
        EXPECT_EQ(p.open(c.raw).has_value(), c.opens) << c.why;
    }

    const Identity signer = fixedIdentity();
    const Bytes writer(signer.publicKey().begin(), signer.publicKey().end());
    const auto emptySubject = policy().open(sealed(itemOf(9, "|only a tail")));
    ASSERT_TRUE(emptySubject);
    EXPECT_EQ(emptySubject->slot, ArchiveSlot::derive(writer, 9, {}));

    // The policy's rule is what it is: a missing rule refuses instead of failing.
    auto noRule = policy();
    noRule.subject = nullptr;
    EXPECT_FALSE(noRule.open(base));
}

TEST(ArchivePolicy, OneSlotPerWriterTopicAndSubject) {
    const auto p = policy();
    // a and b agree in writer, topic and subject, so they compete for one slot although body and
    // time differ. That b is far older does not matter here: open only names the slot, and
    // choosing between versions is left to the record's own rule.
    const auto a = p.open(sealed(itemOf(7, "race-1|first"), 1000));
    const auto b = p.open(sealed(itemOf(7, "race-1|a different body"), 5));
    const auto otherSubject = p.open(sealed(itemOf(7, "race-2|first"), 1000));
    const auto otherTopic = p.open(sealed(itemOf(9, "race-1|first"), 1000));
    ASSERT_TRUE(a && b && otherSubject && otherTopic);
    EXPECT_EQ(a->slot, b->slot);
    EXPECT_NE(a->record.id, b->record.id);
    EXPECT_NE(a->slot, otherSubject->slot);
    EXPECT_NE(a->slot, otherTopic->slot);

    // The writer's key is the signer's, and the subject rule sees it.
    Bytes seenWriter;
    // This rule returns an empty subject for any body, so the bare "x" opens although it has no
    // bar.
    auto watching = ArchivePolicy({7}, [&](std::uint8_t, ByteView, ByteView w) {
        seenWriter = toBytes(w);
        return std::optional<Bytes>(Bytes{});
    });
    const auto id = fixedIdentity();
    ASSERT_TRUE(watching.open(sealed(itemOf(7, "x"))));
    EXPECT_EQ(seenWriter, Bytes(id.publicKey().begin(), id.publicKey().end()));
}
