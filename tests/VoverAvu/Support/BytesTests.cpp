/*
 * Checks big-endian reading and writing, hex text, SHA digests, a seeded random generator and
 * UTF-8 handling against literal bytes and known results. Several tests feed what a ByteWriter
 * wrote to a ByteReader, so a framing rule is checked from both ends. The digests are also
 * compared with Python's hashlib on random input, whose lengths and bytes come from the same
 * generator with a fixed seed.
 */
#include "VoverAvu/Support/Bytes.hpp"
#include "VoverAvu/Support/UTF8.hpp"
#include "tests/Common/Subprocess.hpp"

#include <gtest/gtest.h>

using namespace voveravu;

namespace {
// Takes ints so that 0xFF and 'a' can stand in one list without narrowing errors; each value is
// cut to its low eight bits.
Bytes b(std::initializer_list<int> v) {
    Bytes out;
    for (int x : v)
        out.push_back(static_cast<std::uint8_t>(x));
    return out;
}
} // namespace

TEST(ByteReader, ShortInputLeavesCursorAndNeverOverreads) {
    const Bytes three = b({1, 2, 3});
    ByteReader r(three);
    // Three bytes are too few for a u32, so the read fails and takes nothing; the u16 that follows
    // still starts at the first byte and gives 0x0102.
    EXPECT_FALSE(r.u32());
    EXPECT_EQ(r.remaining(), 3u);
    EXPECT_EQ(r.u16(), 0x0102);
    EXPECT_EQ(r.remaining(), 1u);
    EXPECT_FALSE(r.u64());
    EXPECT_FALSE(r.bytes(2));
    // A negative count is refused like one that is too large, and the last byte stays for the u8
    // below.
    EXPECT_FALSE(r.bytes(-1));
    EXPECT_EQ(r.u8(), 3);
    EXPECT_TRUE(r.isAtEnd());
    EXPECT_TRUE(r.rest().empty());
}

TEST(ByteReader, FramedFieldsConsumeTheirLengthWhenShort) {
    const Bytes s = b({0x05, 'a', 'b'});
    ByteReader r(s);
    // The length byte promises 5 bytes and 2 follow. Unlike a short integer read, this failure
    // keeps the length consumed, so 3 - 1 = 2 bytes remain.
    EXPECT_FALSE(r.shortBlob());
    EXPECT_EQ(r.remaining(), 2u);

    const Bytes bl = b({0x00, 0x03, 'a'});
    ByteReader r2(bl);
    // The length takes two bytes here, so 3 - 2 = 1 byte remains after the failure.
    EXPECT_FALSE(r2.blob());
    EXPECT_EQ(r2.remaining(), 1u);

    const Bytes bad = b({0x02, 0xC3, 0x28, 0x07});
    ByteReader r3(bad);
    // 0xC3 opens a two-byte character that 0x28 cannot continue. All the promised bytes are
    // present, so the length and both text bytes are consumed, and 0x07 remains.
    EXPECT_FALSE(r3.string());
    EXPECT_EQ(r3.remaining(), 1u);
}

TEST(ByteReader, FloatRefusesNonFiniteAfterConsuming) {
    struct Case {
        Bytes in;
        std::optional<float> out;
    };
    const Case cases[] = {
        {b({0x7F, 0x80, 0, 0}), std::nullopt}, // +inf
        {b({0xFF, 0xC0, 0, 0}), std::nullopt}, // NaN
        {b({0x3F, 0x80, 0, 0}), 1.0f},
        {b({0x80, 0, 0, 0}), -0.0f},
    };
    for (const auto& c : cases) {
        ByteReader r(c.in);
        EXPECT_EQ(r.float32(), c.out);
        // Refused or not, the four bytes are gone, so a caller can go on with the next field.
        EXPECT_EQ(r.remaining(), 0u);
    }
    ByteWriter w;
    w.float32(-0.0f);
    // The writer does not refuse infinity as the reader does: it comes out as 7F 80 00 00, the
    // first input above.
    w.float32(std::numeric_limits<float>::infinity());
    EXPECT_EQ(w.data(), b({0x80, 0, 0, 0, 0x7F, 0x80, 0, 0}));
}

TEST(ByteWriter, IntegersAreBigEndian) {
    // The 16 must not show in the data: the output is 1 + 2 + 4 + 8 = 15 bytes.
    ByteWriter w(16);
    w.u8(0xAB);
    w.u16(0x0102);
    w.u32(0x03040506);
    w.u64(0x0708090A0B0C0D0EULL);
    EXPECT_EQ(hex(w.data()), "ab0102030405060708090a0b0c0d0e");
    ByteReader r(w.data());
    EXPECT_EQ(r.u8(), 0xAB);
    EXPECT_EQ(r.u16(), 0x0102);
    EXPECT_EQ(r.u32(), 0x03040506u);
    EXPECT_EQ(r.u64(), 0x0708090A0B0C0D0EULL);
}

TEST(ByteWriter, FramedFieldsAreCutToTheirLimit) {
    ByteWriter w;
    w.shortBlob(Bytes(300, 7));
    // One length byte counts to 255 at most, so 300 bytes are cut to 255 and the total is 1 + 255
    // = 256.
    EXPECT_EQ(w.size(), 256u);
    EXPECT_EQ(w.data()[0], 0xFF);

    ByteWriter w2;
    w2.blob(Bytes(70000, 9));
    // Two length bytes reach 65535, which makes 2 + 65535 = 65537.
    EXPECT_EQ(w2.size(), 65537u);
    EXPECT_EQ(w2.data()[0], 0xFF);
    EXPECT_EQ(w2.data()[1], 0xFF);

    ByteWriter w3;
    w3.string("");
    EXPECT_EQ(w3.data(), b({0}));
    ByteReader r(w3.data());
    EXPECT_EQ(r.string(), "");
}

TEST(ByteWriter, LongTextIsCutOnACharacterBoundary) {
    // 254 ASCII bytes then a 2-byte character: the character does not fit and is dropped whole,
    // so the reader accepts what was written.
    std::string text(254, 'x');
    text += "\xC3\xA9";
    ByteWriter w;
    w.string(text);
    EXPECT_EQ(w.data()[0], 254);
    ByteReader r(w.data());
    EXPECT_EQ(r.string(), std::string(254, 'x'));

    std::string euros;
    for (int i = 0; i < 100; ++i)
        euros += "\xE2\x82\xAC"; // 300 bytes of 3-byte characters
    ByteWriter w2;
    w2.string(euros);
    EXPECT_EQ(w2.data()[0], 255); // 85 whole characters
    ByteReader r2(w2.data());
    EXPECT_EQ(r2.string(), euros.substr(0, 255));
}

TEST(ReadBE, BoundsAndSlices) {
    const Bytes five = b({1, 2, 3, 4, 5});
    // Four bytes from offset 2 would end at 6, past the five present. The answer is 0 and not a
    // failure, so a caller cannot tell it from a stored zero.
    EXPECT_EQ(readBE<std::uint32_t>(five, 2), 0u);
    EXPECT_EQ(readBE<std::uint32_t>(five, -1), 0u);
    const Bytes six = b({1, 2, 3, 4, 5, 6});
    EXPECT_EQ(readBE<std::uint32_t>(six, 2), 0x03040506u);
    const ByteView slice = ByteView(six).subspan(3);
    // Offsets count from the start of the slice, so offset 0 is the fourth byte of six.
    EXPECT_EQ(readBE<std::uint16_t>(slice, 0), 0x0405);
    EXPECT_EQ(readBE<std::int16_t>(b({0xFF, 0xFE}), 0), -2);
    Bytes out;
    appendBE<std::uint32_t>(out, 0xDEADBEEF);
    appendBE<std::int16_t>(out, -2);
    EXPECT_EQ(hex(out), "deadbeeffffe");
}

TEST(Hex, Table) {
    EXPECT_EQ(hex(b({0x00, 0xFF, 0x10})), "00ff10");
    EXPECT_EQ(hex(b({0xAB, 0x01})), "ab01");
    EXPECT_EQ(hex(Bytes{}), "");
    EXPECT_EQ(fromHex("ab01"), b({0xAB, 0x01}));
    EXPECT_EQ(fromHex("AB01"), b({0xAB, 0x01}));
    EXPECT_EQ(fromHex("aB01"), b({0xAB, 0x01}));
    EXPECT_EQ(fromHex(""), Bytes{});
    // Odd length, letters beyond f, a 0x prefix, spaces and a non-ASCII character. From the second
    // on the byte count is even, so length cannot be the reason for refusal.
    for (const char* bad : {"abc", "zz", "0xab", "a b ", "\xC3\xA9"})
        EXPECT_FALSE(fromHex(bad)) << bad;
}

TEST(Digest, PublishedVectors) {
    EXPECT_EQ(hex(sha256(view("abc"))), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hex(sha256(view(""))), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // These 56 bytes leave no room in a 64-byte block for the marker byte and the 8-byte length
    // (56 + 1 + 8 = 65), so the padding spills into a second block.
    EXPECT_EQ(hex(sha256(view("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"))),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(hex(sha1(view("abc"))), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(hex(sha1(view(""))), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(hex(sha1(view("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"))),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    const std::string million(1000000, 'a');
    EXPECT_EQ(hex(sha256(view(million))), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    EXPECT_EQ(hex(sha1(view(million))), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");

    Sha256 h;
    // Splitting the input over two updates must not change the digest.
    h.update(view("ab"));
    h.update(view("c"));
    EXPECT_EQ(h.finish(), sha256(view("abc")));
}

TEST(Digest, AgreesWithPythonHashlib) {
    if (!rovantest::hasProgram("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    SplitMix64 rng(42);
    std::string input, expected;
    for (int i = 0; i < 64; ++i) {
        Bytes data(rng.nextBelow(3000));
        for (auto& x : data)
            x = static_cast<std::uint8_t>(rng.next());
        // One line for each message lets a single Python process check all 64; a message of length
        // 0 becomes an empty line, which Python reads as no bytes.
        input += hex(data) + "\n";
        expected += hex(sha256(data)) + " " + hex(sha1(data)) + "\n";
    }
    auto out = rovantest::runWithInput(
        "/usr/bin/python3 -c 'import sys,hashlib\n"
        "for l in sys.stdin:\n"
        "  d=bytes.fromhex(l.strip()); print(hashlib.sha256(d).hexdigest(), hashlib.sha1(d).hexdigest())'",
        input);
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, expected);
}

TEST(SplitMix64, ReferenceSequence) {
    // Reference outputs of the published generator for seed 1234567.
    SplitMix64 g(1234567);
    const std::uint64_t expected[] = {6457827717110365317ULL, 3203168211198807973ULL, 9817491932198370423ULL,
                                      4593380528125082431ULL, 16408922859458223821ULL};
    for (auto e : expected)
        EXPECT_EQ(g.next(), e);
    // The output function alone, as stateless hashes use it: the first output is that of the seed
    // one step on.
    static_assert(SplitMix64::mix(1234567 + SplitMix64::increment) == 6457827717110365317ULL);
    SplitMix64 a(99), c(99);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(a.next(), c.next());
    SplitMix64 d(5);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_LT(d.nextBelow(7), 7u);
        const double x = d.nextDouble(2.0, 3.0);
        EXPECT_GE(x, 2.0);
        EXPECT_LT(x, 3.0);
    }
}

TEST(UTF8, ValidationRepairAndPrefix) {
    EXPECT_TRUE(isValidUTF8("h\xC3\xA9llo \xF0\x9F\x9A\xB2"));
    // In order: an overlong slash, the surrogate U+D800, a value past U+10FFFF, a character cut
    // short, a lone continuation byte, and a byte UTF-8 never uses.
    for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\x80", "\xFF"})
        EXPECT_FALSE(isValidUTF8(bad)) << hex(view(bad));
    // Maximal subparts: each becomes one U+FFFD.
    EXPECT_EQ(repairUTF8("a\xE2\x82"
                         "b"),
              "a\xEF\xBF\xBD"
              "b");
    // 0xC0 cannot begin a valid character, so the two bytes are replaced one by one. The three
    // bytes in the next check are a proper start of a four-byte character and so share one
    // replacement.
    EXPECT_EQ(repairUTF8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(repairUTF8("\xF0\x9F\x9A"), "\xEF\xBF\xBD");
    // The limit counts bytes: the two-byte character would end at 4, so a limit of 3 drops it
    // whole.
    EXPECT_EQ(utf8Prefix("ab\xC3\xA9", 3), "ab");
    EXPECT_EQ(utf8Prefix("ab\xC3\xA9", 4), "ab\xC3\xA9");
    EXPECT_EQ(utf8Prefix("\xF0\x9F\x9A\xB2x", 3), "");
}

// Matches are taken from the left and do not overlap: "aaaa" contains "aa" at three positions but
// is replaced twice.
TEST(UTF8, ReplacedAll) {
    const struct {
        const char *text, *what, *with, *out;
    } cases[] = {
        {"VO\u2082 max, VO\u2082", "VO\u2082", "V O 2", "V O 2 max, V O 2"},
        {"aaa", "a", "aa", "aaaaaa"}, // what was put in is not searched again
        {"aaaa", "aa", "b", "bb"},
        {"abc", "x", "y", "abc"},
        {"abc", "", "y", "abc"}, // nothing to look for
        {"", "a", "b", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(replacedAll(c.text, c.what, c.with), c.out) << c.text;
}
