/*
 * Checks archive payloads in both directions: the bytes the writers produce, and which bytes the
 * readers accept or refuse. One test compares both sides with independently built payloads, so a
 * mistake made alike in writer and reader still shows. The others pin the limits: a writer cuts a
 * list that is too long, while a reader refuses the whole payload when a count, length or range is
 * wrong. Small helpers build numbered entries, records of given sizes and raw payloads whose count
 * need not match their body.
 */
#include "VoverAvu/Wire/ArchiveMessages.hpp"
#include "tests/VoverAvu/Archive/ArchiveVectors.hpp"

#include <gtest/gtest.h>

using namespace voveravu;
using archive_test::numberedSlot;
using archive_test::vectors;
using Entry = ArchiveStore::Entry;
using Digest = ArchiveStore::Digest;

namespace {

// Slots count up from numberedSlot(0) and versions from firstVersion, so a dropped or reordered
// entry makes a comparison fail. With n = 3 and firstVersion = 1 the versions are 1, 2 and 3.
std::vector<Entry> numberedEntries(std::size_t n, std::uint64_t firstVersion) {
    std::vector<Entry> out;
    for (std::size_t i = 0; i < n; ++i)
        out.push_back({numberedSlot(i), firstVersion + i});
    return out;
}

// Each record gets its own fill byte, starting at 1. The parentheses in Bytes(size, fill++)
// matter: with braces the two values would be taken as a list of bytes.
std::vector<SharedBytes> rawsOfSizes(std::initializer_list<std::size_t> sizes) {
    std::vector<SharedBytes> out;
    std::uint8_t fill = 1;
    for (const auto size : sizes)
        out.push_back(share(Bytes(size, fill++)));
    return out;
}

// Count and body length are set independently, so a payload can promise more than it holds:
// withCount(2, 47) announces two entries of 24 bytes but is one byte short of 48.
Bytes withCount(std::uint8_t count, std::size_t bodyBytes) {
    Bytes b(1 + bodyBytes, 0x42);
    b[0] = count;
    return b;
}

} // namespace

TEST(ArchiveMessages, PayloadsMatchAnIndependentBuild) {
    const auto& v = vectors();
    // With an empty map every v.at below would throw, so the test is skipped rather than failed
    // where the script cannot run.
    if (v.empty()) GTEST_SKIP() << "/usr/bin/python3 is needed for the independent payloads";
    // Three digests are given although an answer carries 16 on the wire. The writer fills up the
    // rest, which the read-back further down relies on.
    const std::vector<Digest> three{
        {1, 0x1122334455667788ULL}, {2, 0x1122334455667788ULL * 2}, {3, 0x1122334455667788ULL * 3}};
    const std::vector<Entry> page{{numberedSlot(2), 9}, {numberedSlot(3), 10}};
    // The differing bytes of the first id expose a wrong byte order, and the second sets all 64
    // bits to expose a narrowed value.
    const std::vector<std::uint64_t> ids{0x0102030405060708ULL, ~0ULL};
    const std::vector<ArchiveSlot> slots{numberedSlot(0), numberedSlot(1)};
    const auto raws = std::vector<SharedBytes>{share(toBytes("abc")), share(toBytes("z"))};
    const struct {
        const char* name;
        Bytes payload;
    } cases[] = {
        {"offer3", ArchiveWire::offer(numberedEntries(3, 1'700'000'000'000))},
        {"want2", ArchiveWire::want(slots)},
        {"records2", ArchiveWire::records(raws).data},
        {"ack2", ArchiveWire::ack(ids)},
        {"digests_ask", ArchiveWire::digests(ArchiveWire::Digests::ask(2, 255))},
        {"digests_answer", ArchiveWire::digests(ArchiveWire::Digests::answer(1, 3, three))},
        {"entries_ask", ArchiveWire::entries(ArchiveWire::Entries::ask(4095, numberedSlot(5)))},
        {"entries_answer",
         ArchiveWire::entries(ArchiveWire::Entries::answer(17, numberedSlot(1), true, page))},
        {"busy", ArchiveWire::busy(Wire::LinkKind::ledgerOffer, 300)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hex(c.payload), v.at(c.name)) << c.name;

    // And the readers take the independent bytes back to the same values.
    EXPECT_EQ(*ArchiveWire::readOffer(*fromHex(v.at("offer3"))), numberedEntries(3, 1'700'000'000'000));
    EXPECT_EQ(*ArchiveWire::readWant(*fromHex(v.at("want2"))), slots);
    const auto records = *ArchiveWire::readRecords(*fromHex(v.at("records2")));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(*records[0], toBytes("abc"));
    EXPECT_EQ(*records[1], toBytes("z"));
    EXPECT_EQ(*ArchiveWire::readAck(*fromHex(v.at("ack2"))), ids);
    EXPECT_EQ(*ArchiveWire::readDigests(*fromHex(v.at("digests_ask"))), ArchiveWire::Digests::ask(2, 255));
    // The reader returns all 16 digests, so the expected value needs the same padding: the three
    // given, then 13 value-initialised ones.
    auto sixteen = three;
    sixteen.resize(16);
    EXPECT_EQ(*ArchiveWire::readDigests(*fromHex(v.at("digests_answer"))),
              ArchiveWire::Digests::answer(1, 3, sixteen));
    EXPECT_EQ(*ArchiveWire::readEntries(*fromHex(v.at("entries_ask"))),
              ArchiveWire::Entries::ask(4095, numberedSlot(5)));
    EXPECT_EQ(*ArchiveWire::readEntries(*fromHex(v.at("entries_answer"))),
              ArchiveWire::Entries::answer(17, numberedSlot(1), true, page));
    // ledgerOffer travels as the number 19, and the reader hands back that number.
    EXPECT_EQ(*ArchiveWire::readBusy(*fromHex(v.at("busy"))), (ArchiveWire::Busy{19, 300}));
}

// Each writer gets more than it may send and must cut the list instead of failing. An offer is a
// count byte and 24 bytes an entry, so 45 entries become 1 + 40 * 24 = 961 bytes.
TEST(ArchiveMessages, ListWritersCutAtTheirLimits) {
    const auto offer = ArchiveWire::offer(numberedEntries(45, 1));
    EXPECT_EQ(offer.size(), 961u);
    EXPECT_EQ(ArchiveWire::readOffer(offer)->size(), 40u);

    // A slot takes 16 bytes and 70 is the limit: 1 + 70 * 16 = 1121, with the last five slots left
    // out.
    std::vector<ArchiveSlot> slots(75);
    EXPECT_EQ(ArchiveWire::want(slots).size(), 1121u);
    // An empty list still has its count byte. That zero reads back as an empty list, whereas a
    // payload of no bytes at all is refused.
    EXPECT_EQ(ArchiveWire::want({}), Bytes{0});
    EXPECT_EQ(ArchiveWire::readWant(Bytes{0}), std::vector<ArchiveSlot>{});

    // Ids take 8 bytes each and stop at 140: 1 + 140 * 8 = 1121. Repeated ids are not merged, or
    // the size would be smaller.
    std::vector<std::uint64_t> ids(150, 7);
    EXPECT_EQ(ArchiveWire::ack(ids).size(), 1121u);

    // An answer starts with 21 bytes: tag 1, leaf 2, cursor 16, more flag 1 and count 1. With 40
    // entries that makes 21 + 40 * 24 = 981.
    auto answer = ArchiveWire::Entries::answer(1, ArchiveSlot::zero, false, numberedEntries(44, 1));
    const auto entries = ArchiveWire::entries(answer);
    EXPECT_EQ(entries.size(), 981u);
    // The expected value gets the same cut as the payload, so the comparison also covers the leaf,
    // cursor and more flag.
    answer.entries.resize(40);
    EXPECT_EQ(ArchiveWire::readEntries(entries), answer);

    // Four header bytes and 16 digests of 12 bytes make 196; the last four of the 20 given are
    // dropped.
    const auto digests =
        ArchiveWire::digests(ArchiveWire::Digests::answer(0, 0, std::vector<Digest>(20, {1, 1})));
    EXPECT_EQ(digests.size(), 196u);
    EXPECT_EQ(ArchiveWire::readDigests(digests)->digests, std::vector<Digest>(16, Digest{1, 1}));

    // A value of 0 is raised to 1 on the way out, in two big-endian bytes after the kind.
    EXPECT_EQ(ArchiveWire::busy(Wire::LinkKind::ledgerWant, 0), (Bytes{20, 0, 1}));
}

TEST(ArchiveMessages, RecordsPacking) {
    // Here written is what a reader gets back, and used is how many inputs were dealt with,
    // skipped ones included. A caller must advance by used, or it would meet an oversized record
    // again. Each record costs two length bytes: 1 + 2 + 1174 = 1177 just fits, while 1175 never
    // does. After one record of 600, a second would need 1205 bytes, so packing stops there
    // without trying the 100.
    const struct {
        const char* why;
        std::vector<SharedBytes> raws;
        std::size_t size, written, used;
    } cases[] = {
        {"second does not fit", rawsOfSizes({600, 600, 100}), 603, 1, 1},
        {"too large ever: skipped, used up", rawsOfSizes({1175, 100}), 103, 1, 2},
        {"largest that fits alone", rawsOfSizes({1174}), 1177, 1, 1},
        {"255 at most",
         [] {
             // 300 one-byte records at 3 bytes each would fit by size, so here the one-byte count
             // sets the limit: 1 + 255 * 3 = 766.
             std::vector<SharedBytes> many;
             for (int i = 0; i < 300; ++i)
                 many.push_back(share(Bytes{static_cast<std::uint8_t>(i)}));
             return many;
         }(),
         766, 255, 255},
        {"empty and missing records are never sent", {share(Bytes{}), nullptr, share(Bytes{9})}, 4, 1, 3},
        {"nothing", {}, 1, 0, 0},
    };
    for (const auto& c : cases) {
        const auto packed = ArchiveWire::records(c.raws);
        EXPECT_EQ(packed.data.size(), c.size) << c.why;
        EXPECT_EQ(packed.count, c.used) << c.why;
        const auto back = ArchiveWire::readRecords(packed.data);
        ASSERT_TRUE(back) << c.why;
        EXPECT_EQ(back->size(), c.written) << c.why;
        EXPECT_LE(packed.data.size(), ArchiveWire::room);
    }
}

// A reader returns nothing rather than the good part of a bad payload. Digest nodes are bounded by
// their level: one node at level 0, 16 at level 1, 256 at level 2, and no level 3.
TEST(ArchiveMessages, ReadersRefuseWholePayloads) {
    const Bytes slot16(16, 1);
    // Builds an answer for leaf 0x0FFF (4095), the highest one accepted. The more flag, count and
    // entry bytes are raw, so each can be wrong on its own.
    auto entriesAnswer = [&](std::uint8_t more, std::uint8_t count, std::size_t entryBytes) {
        Bytes b{1, 0x0F, 0xFF};
        // Byte by byte: g++ 12 at -O3 takes an insert after the three bytes for a read past them.
        for (const std::uint8_t byte : slot16)
            b.push_back(byte);
        b.push_back(more);
        b.push_back(count);
        b.resize(b.size() + entryBytes, 3);
        return b;
    };
    const struct {
        const char* why;
        // The readers return different types, so each is wrapped to tell only whether it accepted
        // the payload.
        std::function<bool(ByteView)> read;
        // Payloads one over a count limit, such as 41 * 24 bytes for 41 offers, carry their full
        // body, so only the limit can refuse them. Extra bytes are tolerated: one offer in 30 body
        // bytes uses 24 and is accepted.
        Bytes payload;
        bool accepted;
    } cases[] = {
        {"empty offer", [](ByteView p) { return ArchiveWire::readOffer(p).has_value(); }, {}, false},
        {"offer count 41", [](ByteView p) { return ArchiveWire::readOffer(p).has_value(); },
         withCount(41, 41 * 24), false},
        {"offer short", [](ByteView p) { return ArchiveWire::readOffer(p).has_value(); }, withCount(2, 47),
         false},
        {"offer with trailing bytes", [](ByteView p) { return ArchiveWire::readOffer(p).has_value(); },
         withCount(1, 30), true},
        {"empty want", [](ByteView p) { return ArchiveWire::readWant(p).has_value(); }, {}, false},
        {"want count 71", [](ByteView p) { return ArchiveWire::readWant(p).has_value(); },
         withCount(71, 71 * 16), false},
        {"want short", [](ByteView p) { return ArchiveWire::readWant(p).has_value(); }, withCount(1, 15),
         false},
        {"empty ack", [](ByteView p) { return ArchiveWire::readAck(p).has_value(); }, {}, false},
        {"ack of 3 in 20 bytes", [](ByteView p) { return ArchiveWire::readAck(p).has_value(); },
         withCount(3, 20), false},
        {"ack count 141", [](ByteView p) { return ArchiveWire::readAck(p).has_value(); },
         withCount(141, 141 * 8), false},
        {"empty records", [](ByteView p) { return ArchiveWire::readRecords(p).has_value(); }, {}, false},
        {"no records", [](ByteView p) { return ArchiveWire::readRecords(p).has_value(); }, {0}, true},
        {"a record of length 0",
         [](ByteView p) { return ArchiveWire::readRecords(p).has_value(); },
         {2, 0, 1, 7, 0, 0},
         false},
        {"a record cut short",
         [](ByteView p) { return ArchiveWire::readRecords(p).has_value(); },
         {2, 0, 1, 7, 0, 2, 1},
         false},
        {"a length cut short",
         [](ByteView p) { return ArchiveWire::readRecords(p).has_value(); },
         {1, 0},
         false},
        {"digests of 3 bytes",
         [](ByteView p) { return ArchiveWire::readDigests(p).has_value(); },
         {0, 0, 0},
         false},
        {"digests tag 2",
         [](ByteView p) { return ArchiveWire::readDigests(p).has_value(); },
         {2, 0, 0, 0},
         false},
        {"digests level 0 node 1",
         [](ByteView p) { return ArchiveWire::readDigests(p).has_value(); },
         {0, 0, 0, 1},
         false},
        {"digests level 1 node 16",
         [](ByteView p) { return ArchiveWire::readDigests(p).has_value(); },
         {0, 1, 0, 16},
         false},
        {"digests level 2 node 255",
         [](ByteView p) { return ArchiveWire::readDigests(p).has_value(); },
         {0, 2, 0, 255},
         true},
        {"digests level 2 node 256",
         [](ByteView p) { return ArchiveWire::readDigests(p).has_value(); },
         {0, 2, 1, 0},
         false},
        {"digests level 3",
         [](ByteView p) { return ArchiveWire::readDigests(p).has_value(); },
         {0, 3, 0, 0},
         false},
        {"digests answer of 15", [](ByteView p) { return ArchiveWire::readDigests(p).has_value(); },
         [] {
             // Only 15 digests follow the four header bytes. The writer pads a short answer, but
             // the reader insists on 16.
             Bytes b{1, 0, 0, 0};
             b.resize(4 + 15 * 12);
             return b;
         }(),
         false},
        {"entries ask leaf 4095", [](ByteView p) { return ArchiveWire::readEntries(p).has_value(); },
         [&] {
             Bytes b{0, 0x0F, 0xFF};
             b.insert(b.end(), slot16.begin(), slot16.end());
             return b;
         }(),
         true},
        {"entries ask leaf 4096", [](ByteView p) { return ArchiveWire::readEntries(p).has_value(); },
         [&] {
             // 0x1000 is 4096, the first leaf out of range; the cursor is complete, so nothing
             // else is wrong.
             Bytes b{0, 0x10, 0x00};
             b.insert(b.end(), slot16.begin(), slot16.end());
             return b;
         }(),
         false},
        {"entries ask short cursor",
         [](ByteView p) { return ArchiveWire::readEntries(p).has_value(); },
         {0, 0, 1, 5, 5},
         false},
        {"entries tag 2", [](ByteView p) { return ArchiveWire::readEntries(p).has_value(); }, {2}, false},
        {"entries answer", [](ByteView p) { return ArchiveWire::readEntries(p).has_value(); },
         entriesAnswer(1, 1, 24), true},
        {"entries more 2", [](ByteView p) { return ArchiveWire::readEntries(p).has_value(); },
         entriesAnswer(2, 1, 24), false},
        {"entries count 41", [](ByteView p) { return ArchiveWire::readEntries(p).has_value(); },
         entriesAnswer(0, 41, 41 * 24), false},
        {"entries short", [](ByteView p) { return ArchiveWire::readEntries(p).has_value(); },
         entriesAnswer(0, 2, 47), false},
        {"entries answer without count", [](ByteView p) { return ArchiveWire::readEntries(p).has_value(); },
         [&] {
             // Dropping the last byte leaves an answer that ends right after its more flag, so the
             // reader must check the length before it takes the count.
             auto b = entriesAnswer(0, 0, 0);
             b.pop_back();
             return b;
         }(),
         false},
        {"busy of 2 bytes", [](ByteView p) { return ArchiveWire::readBusy(p).has_value(); }, {19, 0}, false},
        {"busy taken as it stands",
         [](ByteView p) { return ArchiveWire::readBusy(p).has_value(); },
         {200, 0, 0, 9},
         true},
    };
    // The last case passes although its kind is 200: readBusy does not check that the kind is a
    // known one, so its caller has to.
    for (const auto& c : cases)
        EXPECT_EQ(c.read(c.payload), c.accepted) << c.why;
}
