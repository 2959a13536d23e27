/*
 * Checks LedgerMerkle::root in three ways: against fixed roots for zero to eight leaves, against a
 * tree hashed by hand for three leaves, and against a recursive python3 version for up to a
 * thousand. All three compare lower-case hex, so a mismatch prints readably. Together they pin the
 * leaf and node tags, the order of the leaves and the shape of uneven trees.
 */
#include "RovanCore/Ledger/LedgerMerkle.hpp"

#include "tests/Common/Subprocess.hpp"

#include <gtest/gtest.h>

#include <sstream>

using namespace rovancore;

namespace {

std::string rootHex(const std::vector<voveravu::Bytes>& items) {
    return voveravu::hex(LedgerMerkle::root(items));
}

} // namespace

// The tree of RFC 6962 section 2.1; roots computed with python3 hashlib from the RFC's recursive
// definition (they equal Certificate Transparency's published test vectors).
TEST(LedgerMerkle, RootsEqualTheCertificateTransparencyVectors) {
    // The first leaf is empty but still a leaf: it hashes as the single byte 00, so its root
    // (6e34...) differs from that of a tree with no leaves (e3b0...).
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
    // Runs to leaves.size() inclusive: roots[n] belongs to the first n leaves, so eight leaves
    // need nine roots.
    for (std::size_t n = 0; n <= leaves.size(); ++n)
        EXPECT_EQ(rootHex({leaves.begin(), leaves.begin() + static_cast<std::ptrdiff_t>(n)}), roots[n]) << n;
}

TEST(LedgerMerkle, OrderMattersAndOddNodesCarryUp) {
    const voveravu::Bytes a{'a'}, b{'b'}, c{'c'};
    // Tag 0 marks a leaf and tag 1 an inner node, which keeps a leaf's content from hashing like a
    // pair of nodes. A leaf leaves y empty.
    auto h = [](std::uint8_t tag, voveravu::ByteView x, voveravu::ByteView y = {}) {
        voveravu::Bytes joined{tag};
        joined.insert(joined.end(), x.begin(), x.end());
        joined.insert(joined.end(), y.begin(), y.end());
        const auto d = voveravu::sha256(joined);
        return voveravu::Bytes(d.begin(), d.end());
    };
    // The third leaf has no partner, so its leaf hash moves up unchanged and is joined with the
    // node over a and b.
    const auto expected = h(1, h(1, h(0, a), h(0, b)), h(0, c));
    EXPECT_EQ(rootHex({a, b, c}), voveravu::hex(expected));
    EXPECT_NE(rootHex({a, b, c}), rootHex({b, a, c}));
    EXPECT_NE(rootHex({a, b, c}), rootHex({a, b, c, c})) << "an odd node is not paired with itself";
}

// Large trees against the RFC's recursive split, through python3.
TEST(LedgerMerkle, AgreesWithPythonOnLargerTrees) {
    const std::string python = "/usr/bin/python3";
    if (!rovantest::hasProgram(python)) GTEST_SKIP() << "no /usr/bin/python3";
    // The split k is the largest power of two below the length: 13 leaves split into 8 and 5, and
    // 32 into 16 and 16.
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
    // The sizes must stay in the order of the Python loop, as the answers carry no label.
    for (const std::size_t n : {9, 13, 31, 32, 33, 100, 1000}) {
        std::vector<voveravu::Bytes> items;
        // Low byte first, as in the script: leaf 999 is 231, 3. With one byte, leaf 256 would
        // equal leaf 0 and a mix-up could go unseen.
        for (std::size_t i = 0; i < n; ++i)
            items.push_back({static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>(i / 256)});
        std::string want;
        ASSERT_TRUE(lines >> want);
        EXPECT_EQ(rootHex(items), want) << n;
    }
}
