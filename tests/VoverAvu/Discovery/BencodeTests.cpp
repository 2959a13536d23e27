/*
 * Exercises the bencode reader and writer from both ends: enc turns a value into text, dec turns
 * text into an optional value. One table, readCases, drives two tests: ReadTable holds our decoder
 * to it, and AgreesWithLibtorrent sends its strict rows through a Python process and holds
 * libtorrent to the same expectations. A changed row therefore has to suit both unless it is
 * marked as non-standard.
 */
#include "VoverAvu/Discovery/Bencode.hpp"
#include "tests/Common/Subprocess.hpp"

#include <gtest/gtest.h>

using namespace voveravu;

namespace {
std::string enc(const BValue& v) {
    return std::string(asText(Bencode::encode(v)));
}
std::optional<BValue> dec(std::string_view s) {
    return Bencode::decode(view(s));
}
// Depth counts the outermost list as one: nested(2) is "llee", a list holding an empty list.
std::string nested(int depth) {
    return std::string(static_cast<std::size_t>(depth), 'l') +
           std::string(static_cast<std::size_t>(depth), 'e');
}
} // namespace

TEST(Bencode, WritesCanonically) {
    BValue::Dict d;
    d["b"] = BValue::integer(1);
    d["a"] = BValue::bytes("x");
    d["ab"] = BValue::list();
    // Keys come out as a, ab, b although they went in as b, a, ab; a key that is a prefix of
    // another sorts first.
    EXPECT_EQ(enc(BValue::dict(d)), "d1:a1:x2:able1:bi1ee");
    EXPECT_EQ(enc(BValue::integer(0)), "i0e");
    EXPECT_EQ(enc(BValue::integer(-42)), "i-42e");
    // The lowest value has no positive counterpart in 64 bits, so a writer that negated first and
    // then printed digits would overflow here.
    EXPECT_EQ(enc(BValue::integer(INT64_MIN)), "i-9223372036854775808e");
    EXPECT_EQ(enc(BValue::bytes(Bytes{})), "0:");
    EXPECT_EQ(enc(BValue::list()), "le");
    EXPECT_EQ(enc(BValue::dict()), "de");
    BValue::Dict z;
    z["a"] = BValue::integer(1);
    z["Z"] = BValue::integer(2);
    // Order is by unsigned byte: Z is 0x5A, a is 0x61 and this key starts with 0xC3. Compared as
    // signed chars, it would come first.
    z["\xC3\xA9"] = BValue::integer(3);
    EXPECT_EQ(enc(BValue::dict(z)), "d1:Zi2e1:ai1e2:\xC3\xA9i3ee");
}

struct ReadCase {
    std::string input;
    std::optional<std::string> canonical; // what the value writes back as; absent when refused
    bool standard;                        // whether a strict BEP 3 decoder agrees
};

// Rows fix the lenient choices too: bytes after the first value are ignored, the last of two equal
// keys wins, and unsorted keys are sorted on writing. An oversized integer wraps modulo 2^64:
// 99999999999999999999 less five times 18446744073709551616 is 7766279631452241919. Lists may nest
// 32 deep but not 33.
const ReadCase readCases[] = {
    {"d1:ai1ee", "d1:ai1ee", true},
    {"d1:ai1eeXYZ", "d1:ai1ee", true},
    {"i-0e", "i0e", false},
    {"i007e", "i7e", false},
    {"03:abc", "3:abc", false},
    {"ie", std::nullopt, true},
    {"i-e", std::nullopt, true},
    {"i12", std::nullopt, true},
    {"i1x", std::nullopt, true},
    {"5:abc", std::nullopt, true},
    {"3:abc", "3:abc", true},
    {"0:", "0:", true},
    {"5", std::nullopt, true},
    {"di1ei2ee", std::nullopt, true},
    {"dl1:aei1ee", std::nullopt, true},
    {"d1:ai1e1:ai2ee", "d1:ai2ee", false},
    {"d1:bi1e1:ai2ee", "d1:ai2e1:bi1ee", false},
    {"d1:a", std::nullopt, true},
    {"l1:a", std::nullopt, true},
    {"x", std::nullopt, true},
    {"", std::nullopt, true},
    {"i99999999999999999999e", "i7766279631452241919e", false},
    {"li1ei-7e4:spamd0:leee", "li1ei-7e4:spamd0:leee", true},
    {nested(32), nested(32), true},
    {nested(33), std::nullopt, false},
};

TEST(Bencode, ReadTable) {
    for (const auto& c : readCases) {
        auto v = dec(c.input);
        // Stops at the first disagreement, so below this line canonical holds a value whenever v
        // does.
        ASSERT_EQ(v.has_value(), c.canonical.has_value()) << c.input;
        if (v) {
            EXPECT_EQ(enc(*v), *c.canonical) << c.input;
        }
    }
    auto v = dec("d1:ai1ee");
    ASSERT_TRUE(v);
    ASSERT_TRUE((*v)["a"]);
    EXPECT_EQ(*(*v)["a"]->asInt(), 1);
    EXPECT_EQ((*v)["b"], nullptr);
    EXPECT_EQ((*(*v)["a"])["a"], nullptr); // an integer has no keys
}

TEST(Bencode, StringLengthLimitIsCheckedBeforeTheBody) {
    // The longest accepted string is 2^20 - 1 bytes.
    std::string ok = "1048575:" + std::string(1048575, 'q');
    auto v = dec(ok);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->asBytes()->size(), 1048575u);
    EXPECT_FALSE(dec("1048576:"));
    // A length beyond 64 bits must be refused, not wrapped as an oversized integer is.
    EXPECT_FALSE(dec("99999999999999999999999:x"));
}

TEST(Bencode, IllFormedKeysAreRepaired) {
    // The literal is split because "a" is a hex digit and would otherwise be read as part of the
    // \xFF escape. The lone 0xFF becomes U+FFFD, three bytes in UTF-8, so the key grows from two
    // bytes to four.
    auto v = dec("d2:\xFF"
                 "ai1ee");
    ASSERT_TRUE(v);
    EXPECT_TRUE((*v)["\xEF\xBF\xBD"
                     "a"]);
}

// Agreement with libtorrent's decoder (Debian's python3-libtorrent): on every row that strict
// BEP 3 also rules on, both decoders accept or refuse alike and re-encode to the same bytes.
TEST(Bencode, AgreesWithLibtorrent) {
    const std::string probe = "/usr/bin/python3 -c 'import libtorrent' 2>/dev/null";
    if (!rovantest::runWithInput(probe, "")) GTEST_SKIP() << "python3-libtorrent is not installed";
    std::string input;
    std::vector<const ReadCase*> rows;
    for (const auto& c : readCases)
        if (c.standard) {
            // Hex keeps each row on one line whatever bytes it holds; the empty input becomes an
            // empty line and still counts as a row.
            input += hex(view(c.input)) + "\n";
            rows.push_back(&c);
        }
    auto out = rovantest::runWithInput("/usr/bin/python3 -c 'import sys,libtorrent as lt\n"
                                       "for l in sys.stdin:\n"
                                       "  d=bytes.fromhex(l.strip())\n"
                                       "  try:\n"
                                       "    v=lt.bdecode(d)\n"
                                       "  except Exception:\n"
                                       "    v=None\n"
                                       "  print(\"-\" if v is None else lt.bencode(v).hex())'",
                                       input);
    ASSERT_TRUE(out);
    std::size_t i = 0, start = 0;
    // Answers are matched to rows by position alone. The check inside the loop stops surplus lines
    // from indexing past rows, and the count after it catches missing ones.
    for (std::size_t nl; (nl = out->find('\n', start)) != std::string::npos; start = nl + 1, ++i) {
        ASSERT_LT(i, rows.size());
        const std::string line = out->substr(start, nl - start);
        const auto& c = *rows[i];
        EXPECT_EQ(line, c.canonical ? hex(view(*c.canonical)) : "-") << c.input;
    }
    EXPECT_EQ(i, rows.size());
}
