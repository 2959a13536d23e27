// The raw-deflate helpers against python3's zlib with window bits -15: each side reads what the
// other writes, and inflate gives a result only for exactly the length claimed.
#include "RovanCore/Maps/MapPackage.hpp"

#include "tests/Common/Subprocess.hpp"
#include "tests/Common/TestBytes.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace rovancore;
using voveravu::Bytes;

namespace {

// Text that compresses, with some noise so the stream has more than one kind of block.
Bytes sample(std::size_t n) {
    voveravu::SplitMix64 rng{42};
    Bytes out;
    const std::string words[] = {"road ", "hill ", "river ", "lap ", "{\"x\": 12.5}, "};
    while (out.size() < n) {
        const std::string& w = words[rng.nextBelow(5)];
        out.insert(out.end(), w.begin(), w.end());
        if (rng.nextBelow(8) == 0) out.push_back(static_cast<std::uint8_t>(rng.next()));
    }
    out.resize(n);
    return out;
}

using rovantest::text;

} // namespace

TEST(MapPackageDeflate, PythonReadsOursAndWeReadPythons) {
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "python3 is missing";
    for (const std::size_t n : {std::size_t{1}, std::size_t{100}, std::size_t{300'000}}) {
        SCOPED_TRACE(n);
        const Bytes raw = sample(n);
        const auto ours = MapPackage::deflate(raw);
        ASSERT_TRUE(ours);
        const auto unpacked = rovantest::runWithInput(
            rovantest::python + " -c 'import sys, zlib; d = zlib.decompressobj(-15); "
                                "out = d.decompress(sys.stdin.buffer.read()); "
                                "assert d.eof and not d.unused_data; sys.stdout.buffer.write(out)'",
            text(*ours));
        ASSERT_TRUE(unpacked);
        EXPECT_EQ(*unpacked, text(raw));

        const auto theirs = rovantest::runWithInput(
            rovantest::python + " -c 'import sys, zlib; c = zlib.compressobj(9, zlib.DEFLATED, -15); "
                                "sys.stdout.buffer.write(c.compress(sys.stdin.buffer.read()) + c.flush())'",
            text(raw));
        ASSERT_TRUE(theirs);
        const Bytes stream(theirs->begin(), theirs->end());
        EXPECT_EQ(MapPackage::inflate(stream, n), raw);
        // One byte more or less than the stream holds, or a stream cut short, gives nothing.
        EXPECT_FALSE(MapPackage::inflate(stream, n + 1));
        if (n > 1) {
            EXPECT_FALSE(MapPackage::inflate(stream, n - 1));
        }
        EXPECT_FALSE(MapPackage::inflate(Bytes(stream.begin(), stream.end() - 1), n));
    }
}

TEST(MapPackageDeflate, NothingForEmptyOrDamagedInput) {
    EXPECT_FALSE(MapPackage::deflate({}));
    EXPECT_FALSE(MapPackage::inflate({}, 10));
    const Bytes packed = *MapPackage::deflate(sample(1000));
    EXPECT_FALSE(MapPackage::inflate(packed, 0));
    // Block type 3 is reserved: not a stream.
    EXPECT_FALSE(MapPackage::inflate(Bytes{0x07, 0x00, 0x00}, 1));
    // A stored block of two bytes claimed as one.
    EXPECT_FALSE(MapPackage::inflate(Bytes{0x01, 0x02, 0x00, 0xFD, 0xFF, 'h', 'i'}, 1));
    EXPECT_EQ(MapPackage::inflate(Bytes{0x01, 0x02, 0x00, 0xFD, 0xFF, 'h', 'i'}, 2), (Bytes{'h', 'i'}));
}

TEST(MapPackageDeflate, GroupedNumbersAreEnglishUntilALanguageIsChosen) {
    EXPECT_EQ(MapPackage::groupedNumber(67'108'864), "67,108,864");
    EXPECT_EQ(MapPackage::groupedNumber(999), "999");
}
