#include "RovanCore/Ledger/LedgerMerkle.hpp"
#include "RovanCore/Multiplayer/LedgerDay.hpp"

#include "tests/Common/Subprocess.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

using namespace rovancore;

TEST(LedgerDay, DayOfATime) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double time;
        std::int64_t day;
    };
    // Checked with python3 math.floor(t / 86400) and GNU date -u -d @t.
    const Case cases[] = {
        {nan, 0},
        {inf, 0},
        {-inf, 0},
        {1e12, 0},
        {-1e12, 0},
        {-1, -1},
        {86'399.9, 0},
        {86'400, 1},
        {-86'400.5, -2},
        {1'700'000'000.5, 19'675},
        {999'999'999'999, 11'574'074},
        {-999'999'999'999, -11'574'075},
        {0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LedgerDay::of(c.time), c.day) << c.time;
    EXPECT_EQ(LedgerDay::start(19'723), 19'723.0 * 86'400);
    EXPECT_EQ(LedgerDay::start(-1), -86'400.0);
}

TEST(LedgerDay, NamesMatchTheCivilCalendar) {
    struct Case {
        std::int64_t day;
        const char* name;
    };
    // Each name as python3's datetime.date and GNU date give it.
    const Case cases[] = {
        {0, "1970-01-01"},           {-1, "1969-12-31"},
        {1, "1970-01-02"},           {19'723, "2024-01-01"},
        {19'782, "2024-02-29"},      {19'753, "2024-01-31"},
        {-719'162, "0001-01-01"},    {-719'468, "0000-03-01"},
        {-719'469, "0000-02-29"},    {2'932'896, "9999-12-31"},
        {-25'567, "1900-01-01"},     {10'957, "2000-01-01"},
        {11'016, "2000-02-29"},      {-141'428, "1582-10-14"},
        {11'574'074, "33658-09-27"}, {-11'574'075, "-29719-04-05"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LedgerDay::name(c.day), c.name) << c.day;
        const auto back = LedgerDay::parse(c.name);
        if (c.day >= -719'528 && c.day <= 2'932'896)
            EXPECT_EQ(back, c.day) << c.name;
        else
            EXPECT_FALSE(back) << c.name << ": only four-digit years are names";
    }
    EXPECT_EQ(LedgerDay::name(-354'499), "0999-06-01");
    // Days far beyond any time still get a name without overflow.
    for (const std::int64_t day :
         {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()})
        EXPECT_FALSE(LedgerDay::name(day).empty());
}

TEST(LedgerDay, ParseTakesOnlyCanonicalNames) {
    for (const char* text :
         {"2023-02-29", "2024-04-31", "2024-2-29", "2024-02-29 ", " 2024-02-29", "2024-02", "2024-02-29-1",
          "2024-13-01", "2024-00-10", "2024-01-00", "2024-01-32", "\xd9\xa2\xd9\xa0\xd9\xa2\xd9\xa4-02-29",
          "+024-02-29", "2024/02/29", "", "--", "20240-2-29", "2024--02-9"})
        EXPECT_FALSE(LedgerDay::parse(text)) << text;
    EXPECT_EQ(LedgerDay::parse("2024-02-29"), 19'782);
    EXPECT_EQ(LedgerDay::parse("0000-01-01"), -719'528);
}

// Every 97th day from 0001-01-01 to 9999-12-31, named by python3's calendar.
TEST(LedgerDay, NamesAgreeWithPython) {
    const std::string python = "/usr/bin/python3";
    if (!rovantest::hasProgram(python)) GTEST_SKIP() << "no /usr/bin/python3";
    const auto out = rovantest::runWithInput(
        python +
            " -c 'import datetime\n"
            "e = datetime.date(1970, 1, 1)\n"
            "for d in range(-719162, 2932897, 97): print(d, (e + datetime.timedelta(days=d)).isoformat())'",
        "");
    ASSERT_TRUE(out);
    std::istringstream lines(*out);
    std::int64_t day = 0;
    std::string name;
    std::size_t checked = 0;
    while (lines >> day >> name) {
        ASSERT_EQ(LedgerDay::name(day), name);
        ASSERT_EQ(LedgerDay::parse(name), day);
        ++checked;
    }
    EXPECT_GT(checked, 37'000u);
}

namespace {

std::string rootHex(const std::vector<voveravu::Bytes>& items) {
    return voveravu::hex(LedgerMerkle::root(items));
}

} // namespace

// The tree of RFC 6962 section 2.1; roots computed with python3 hashlib from the RFC's recursive
// definition (they equal Certificate Transparency's published test vectors).
TEST(LedgerMerkle, RootsEqualTheCertificateTransparencyVectors) {
    const std::vector<voveravu::Bytes> leaves{
        {},
        {0x00},
        {0x10},
        {0x20, 0x21},
        {0x30, 0x31},
        {0x40, 0x41, 0x42, 0x43},
        {0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57},
        {0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x6b, 0x6c, 0x6d, 0x6e, 0x6f},
    };
    const char* roots[] = {
        "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
        "6e340b9cffb37a989ca544e6bb780a2c78901d3fb33738768511a30617afa01d",
        "fac54203e7cc696cf0dfcb42c92a1d9dbaf70ad9e621f4bd8d98662f00e3c125",
        "aeb6bcfe274b70a14fb067a5e5578264db0fa9b51af5e0ba159158f329e06e77",
        "d37ee418976dd95753c1c73862b9398fa2a2cf9b4ff0fdfe8b30cd95209614b7",
        "4e3bbb1f7b478dcfe71fb631631519a3bca12c9aefca1612bfce4c13a86264d4",
        "76e67dadbcdf1e10e1b74ddc608abd2f98dfb16fbce75277b5232a127f2087ef",
        "ddb89be403809e325750d3d263cd78929c2942b7942a34b77e122c9594a74c8c",
        "5dc9da79a70659a9ad559cb701ded9a2ab9d823aad2f4960cfe370eff4604328",
    };
    for (std::size_t n = 0; n <= leaves.size(); ++n)
        EXPECT_EQ(rootHex({leaves.begin(), leaves.begin() + static_cast<std::ptrdiff_t>(n)}), roots[n]) << n;
}

TEST(LedgerMerkle, OrderMattersAndOddNodesCarryUp) {
    const voveravu::Bytes a{'a'}, b{'b'}, c{'c'};
    auto h = [](std::uint8_t tag, voveravu::ByteView x, voveravu::ByteView y = {}) {
        voveravu::Bytes joined{tag};
        joined.insert(joined.end(), x.begin(), x.end());
        joined.insert(joined.end(), y.begin(), y.end());
        const auto d = voveravu::sha256(joined);
        return voveravu::Bytes(d.begin(), d.end());
    };
    const auto expected = h(1, h(1, h(0, a), h(0, b)), h(0, c));
    EXPECT_EQ(rootHex({a, b, c}), voveravu::hex(expected));
    EXPECT_NE(rootHex({a, b, c}), rootHex({b, a, c}));
    EXPECT_NE(rootHex({a, b, c}), rootHex({a, b, c, c})) << "an odd node is not paired with itself";
}

// Large trees against the RFC's recursive split, through python3.
TEST(LedgerMerkle, AgreesWithPythonOnLargerTrees) {
    const std::string python = "/usr/bin/python3";
    if (!rovantest::hasProgram(python)) GTEST_SKIP() << "no /usr/bin/python3";
    const auto out = rovantest::runWithInput(
        python + " -c 'import hashlib\n"
                 "def m(d):\n"
                 "  if not d: return hashlib.sha256(b\"\").digest()\n"
                 "  if len(d) == 1: return hashlib.sha256(b\"\\0\" + d[0]).digest()\n"
                 "  k = 1\n"
                 "  while 2 * k < len(d): k *= 2\n"
                 "  return hashlib.sha256(b\"\\1\" + m(d[:k]) + m(d[k:])).digest()\n"
                 "for n in (9, 13, 31, 32, 33, 100, 1000): print(m([bytes([i % 256, i // 256]) for i in "
                 "range(n)]).hex())'",
        "");
    ASSERT_TRUE(out);
    std::istringstream lines(*out);
    for (const std::size_t n : {9, 13, 31, 32, 33, 100, 1000}) {
        std::vector<voveravu::Bytes> items;
        for (std::size_t i = 0; i < n; ++i)
            items.push_back({static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>(i / 256)});
        std::string want;
        ASSERT_TRUE(lines >> want);
        EXPECT_EQ(rootHex(items), want) << n;
    }
}
