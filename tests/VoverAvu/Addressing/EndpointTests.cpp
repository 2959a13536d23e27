/*
 * Checks one address-and-port value through each form it takes: text, compact bytes, tagged
 * records, JSON and a socket address. Expected values are mostly built straight from the two
 * 64-bit address halves and the port, so a parser and a writer that share a mistake cannot agree
 * their way past a test. IPv4 is held as an IPv6-mapped address, and many cases turn on that:
 * mapped input in whatever form must come out equal to plain IPv4. Python's socket module gives a
 * second opinion on the compact form. The later tests cover address classes, ordering and hashing.
 */
#include "VoverAvu/Addressing/Endpoint.hpp"

#include "RovanJSON/JSON.hpp"
#include "tests/Common/Subprocess.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unordered_set>

using voveravu::ByteReader;
using voveravu::Bytes;
using voveravu::ByteWriter;
using voveravu::Endpoint;

namespace {

// Goes through fromText, so a parser fault shows here first. The failure is recorded without
// stopping the test, and the default endpoint stands in so that value_or has something to return.
Endpoint v6(const char* text, std::uint16_t port) {
    const auto e = Endpoint::fromText(std::string("[") + text + "]:" + std::to_string(port));
    EXPECT_TRUE(e) << text;
    return e.value_or(Endpoint{});
}

Endpoint v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, std::uint16_t port) {
    return Endpoint::fromV4(static_cast<std::uint32_t>(a) << 24 | b << 16 | c << 8 | d, port);
}

} // namespace

TEST(Endpoint, TextForms) {
    struct Case {
        const char* text;
        std::optional<Endpoint> expected;
        const char* why;
    };
    const Endpoint tenSeven{0, 0x0000FFFF0A000007ULL, 6881};
    const Case cases[] = {
        {"10.0.0.7:6881", tenSeven, "plain"},
        {"[::ffff:10.0.0.7]:6881", tenSeven, "mapped in brackets is IPv4"},
        {"[2001:db8::1]:443", Endpoint{0x20010DB800000000ULL, 1, 443}, "IPv6"},
        {"[::1]:9", Endpoint{0, 1, 9}, "IPv6 loopback"},
        {"10.0.0.7:0", v4(10, 0, 0, 7, 0), "port 0"},
        {"10.0.0.7::80", v4(10, 0, 0, 7, 80), "empty piece dropped"},
        {"0.0.0.0:65535", v4(0, 0, 0, 0, 65535), "extremes"},
        {"255.255.255.255:1", v4(255, 255, 255, 255, 1), "broadcast"},
        {"010.0.0.7:80", v4(10, 0, 0, 7, 80), "leading zero is decimal"},
        {"10.0.0.7", std::nullopt, "no port"},
        {"[::1]", std::nullopt, "no port"},
        {"[::1]:", std::nullopt, "empty port"},
        {"[::1]80", std::nullopt, "no colon after bracket"},
        {"[::1:80", std::nullopt, "no closing bracket"},
        {"::1:80", std::nullopt, "unbracketed IPv6"},
        {"10.0.0.7:65536", std::nullopt, "port too large"},
        {"10.0.0.7:+80", std::nullopt, "signed port"},
        {"10.0.0.7:8 0", std::nullopt, "space in port"},
        {"example.com:80", std::nullopt, "host name"},
        {"[fe80::1%en0]:80", std::nullopt, "zone"},
        {"10.0.0.7.9:80", std::nullopt, "five numbers"},
        {"10.0.x.0.7:80", std::nullopt, "non-number piece"},
        {"10.0..7:80", std::nullopt, "empty piece"},
        {"10.0.0.:80", std::nullopt, "trailing dot"},
        {"10.0.0.256:80", std::nullopt, "octet too large"},
        {"10.0.0.-1:80", std::nullopt, "negative octet"},
        {"1.2.3:80", std::nullopt, "three numbers"},
        {"1.2.3.4:80:90", std::nullopt, "three colon pieces"},
        {"", std::nullopt, "empty"},
        {":", std::nullopt, "colon only"},
    };
    // Comparing optionals covers both outcomes in one line: a rejected text must give nullopt, and
    // an accepted one must give exactly the expected address and port.
    for (const auto& c : cases)
        EXPECT_EQ(Endpoint::fromText(c.text), c.expected) << c.text << " (" << c.why << ")";
    // A NUL inside the brackets must not let trailing junk through.
    EXPECT_FALSE(Endpoint::fromText(std::string_view("[::1\0x]:80", 10)));
}

TEST(Endpoint, DescriptionAndHost) {
    struct Case {
        Endpoint endpoint;
        const char* description;
        const char* host;
    };
    // The last row pins the zero compression. Its groups are fe80,0,0,0,200,0,0,1, so the run of
    // three zeros becomes "::" and the shorter run of two stays written as 0:0.
    const Case cases[] = {
        {v4(192, 168, 1, 20, 6881), "192.168.1.20:6881", "192.168.1.20"},
        {v4(0, 0, 0, 0, 0), "0.0.0.0:0", "0.0.0.0"},
        {Endpoint{0x20010DB800000000ULL, 1, 6881}, "[2001:db8::1]:6881", "2001:db8::1"},
        {Endpoint{0, 1, 443}, "[::1]:443", "::1"},
        {Endpoint{0, 0, 1}, "[::]:1", "::"},
        {Endpoint{0xFE80000000000000ULL, 0x0200000000000001ULL, 65535}, "[fe80::200:0:0:1]:65535",
         "fe80::200:0:0:1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.endpoint.description(), c.description);
        EXPECT_EQ(c.endpoint.host(), c.host);
        // Whatever we write reads back as the same value.
        EXPECT_EQ(Endpoint::fromText(c.endpoint.description()), c.endpoint) << c.description;
    }
}

TEST(Endpoint, EveryFormRoundTrips) {
    // The samples sit around the mapped range. 0x0000FFFE00000001 is one bit away from the IPv4
    // marker 0000FFFF and 0x01020304 has no marker at all, so both must stay IPv6 through every
    // form.
    const Endpoint samples[] = {
        v4(10, 0, 0, 7, 6881),
        v4(0, 0, 0, 0, 0),
        v4(255, 255, 255, 255, 65535),
        Endpoint{0, 1, 1},
        Endpoint{0, 0, 0},
        Endpoint{0x20010DB800000000ULL, 0x1234, 9},
        Endpoint{~0ULL, ~0ULL, 65535},
        Endpoint{0, 0x0000FFFE00000001ULL, 5}, // almost mapped
        Endpoint{0, 0x0102030400000000ULL, 7},
        Endpoint{0, 0x01020304ULL, 7}, // IPv4-compatible
    };
    for (const auto& e : samples) {
        SCOPED_TRACE(e.description());
        EXPECT_EQ(Endpoint::fromText(e.description()), e);
        EXPECT_EQ(Endpoint::fromCompact(e.compact()), e);
        // The raw bytes hold the address alone, so the port has to be handed back separately.
        const auto raw = e.bytes();
        EXPECT_EQ(Endpoint::fromBytes(raw, e.port), e);
        ByteWriter w;
        e.write(w);
        // A record is a family byte, the address and two port bytes: 1 + 4 + 2 = 7 for IPv4 and 1
        // + 16 + 2 = 19 for IPv6.
        EXPECT_EQ(w.size(), e.isV4() ? 7u : 19u);
        ByteReader r(w.data());
        EXPECT_EQ(Endpoint::fromReader(r), e);
        // The reader must stop exactly at the end of the record, or whatever follows it in a
        // longer message would be read from the wrong place.
        EXPECT_TRUE(r.isAtEnd());
    }
}

TEST(Endpoint, BinaryForms) {
    // The port is big-endian: 0x1A * 256 + 0xE1 = 6656 + 225 = 6881.
    const Bytes compact{0x7F, 0x00, 0x00, 0x01, 0x1A, 0xE1};
    EXPECT_EQ(Endpoint::fromCompact(compact), Endpoint::local(6881));
    EXPECT_EQ(Endpoint::local(6881).compact(), compact);
    // Length alone tells the two compact forms apart, 6 bytes or 18, so the sizes next to them
    // must be refused rather than cut or padded.
    for (std::size_t n : {0u, 5u, 7u, 17u, 19u})
        EXPECT_FALSE(Endpoint::fromCompact(Bytes(n, 1))) << n;
    // The 18-byte form of the same endpoint: bytes 10 and 11 are the mapped marker, 12 to 15 the
    // IPv4 address, 16 and 17 the port. It must equal the value read from 6 bytes.
    Bytes mapped18(18, 0);
    mapped18[10] = mapped18[11] = 0xFF;
    mapped18[12] = 0x7F, mapped18[15] = 1, mapped18[16] = 0x1A, mapped18[17] = 0xE1;
    EXPECT_EQ(Endpoint::fromCompact(mapped18), Endpoint::local(6881));
    // A slice reads from its own first byte.
    Bytes padded{9, 9};
    padded.insert(padded.end(), compact.begin(), compact.end());
    EXPECT_EQ(Endpoint::fromCompact(voveravu::ByteView(padded).subspan(2)), Endpoint::local(6881));

    ByteWriter w;
    Endpoint::local(6881).write(w);
    EXPECT_EQ(w.data(), (Bytes{0x04, 0x7F, 0x00, 0x00, 0x01, 0x1A, 0xE1}));

    struct Case {
        Bytes bytes;
        std::size_t remainingAfter;
        const char* why;
    };
    // The remaining counts pin how far a failed read gets. Fields already read stay consumed and
    // the one that runs short consumes nothing: in the short port row the family and address are
    // gone and the lone port byte is left. The short IPv6 row leaves 3 of its 11 address bytes,
    // since the first eight were read as one half.
    const Case bad[] = {
        {{0x05, 1, 2, 3, 4, 0, 80}, 6, "family 5, byte consumed"},
        {{}, 0, "empty"},
        {{0x04, 1, 2, 3, 4, 0}, 1, "short port"},
        {{0x04, 1, 2}, 2, "short address"},
        {{0x06, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3}, 3, "short IPv6"},
    };
    for (const auto& c : bad) {
        ByteReader r(c.bytes);
        EXPECT_FALSE(Endpoint::fromReader(r)) << c.why;
        EXPECT_EQ(r.remaining(), c.remainingAfter) << c.why;
    }
    // A family-6 record of a mapped address is IPv4.
    Bytes six{0x06};
    six.insert(six.end(), mapped18.begin(), mapped18.end());
    ByteReader r(six);
    const auto e = Endpoint::fromReader(r);
    ASSERT_TRUE(e);
    // The family follows from the address, not from the tag byte it arrived with.
    EXPECT_TRUE(e->isV4());
    EXPECT_EQ(*e, Endpoint::local(6881));
}

// BEP 5/32's compact form is the address in network order then the port; check it against Python's
// own socket and struct modules rather than our reader.
TEST(Endpoint, CompactFormMatchesPython) {
    // Without the interpreter there is nothing to compare with, so the test is skipped instead of
    // failing.
    if (!rovantest::hasProgram("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    const Endpoint samples[] = {v4(1, 2, 3, 4, 6881), v4(203, 0, 113, 9, 65535),
                                Endpoint{0x20010DB800000000ULL, 0xABCD, 80}, Endpoint{0, 1, 443}};
    std::string input;
    for (const auto& e : samples)
        input += e.description() + "\n";
    // The script takes one endpoint a line and splits at the last colon, which leaves the colons
    // of an IPv6 address alone. A leading bracket picks the IPv6 family, and the brackets are
    // stripped because inet_pton does not accept them.
    const auto out = rovantest::runWithInput(
        "/usr/bin/python3 -c 'import sys,socket,struct\n"
        "for line in sys.stdin.read().split():\n"
        "  host,port=line.rsplit(\":\",1)\n"
        "  fam=socket.AF_INET6 if host.startswith(\"[\") else socket.AF_INET\n"
        "  print((socket.inet_pton(fam,host.strip(\"[]\"))+struct.pack(\">H\",int(port))).hex())'",
        input);
    ASSERT_TRUE(out);
    std::string expected;
    // Same order and same newline after each item as the script prints, since the two outputs are
    // compared as whole strings.
    for (const auto& e : samples)
        expected += voveravu::hex(e.compact()) + "\n";
    EXPECT_EQ(*out, expected);
}

TEST(Endpoint, Families) {
    EXPECT_EQ(voveravu::familyFromRaw(4), Endpoint::Family::v4);
    EXPECT_EQ(voveravu::familyFromRaw(6), Endpoint::Family::v6);
    for (int raw : {0, 5, 7, 46, 255})
        EXPECT_FALSE(voveravu::familyFromRaw(static_cast<std::uint8_t>(raw)));
    EXPECT_EQ(v4(1, 2, 3, 4, 5).family(), Endpoint::Family::v4);
    EXPECT_EQ(v4(1, 2, 3, 4, 5).v4(), 0x01020304u);
    // The braces sit inside parentheses because the preprocessor would otherwise split the macro's
    // arguments at their commas.
    EXPECT_EQ(Endpoint({0, 1, 5}).family(), Endpoint::Family::v6);
    EXPECT_FALSE(Endpoint({0, 1, 5}).v4());
    // One byte short of and one byte beyond the 16 of a full address; neither is padded or cut.
    EXPECT_FALSE(Endpoint::fromBytes(Bytes(15, 0), 1));
    EXPECT_FALSE(Endpoint::fromBytes(Bytes(17, 0), 1));
}

TEST(Endpoint, Classes) {
    struct Case {
        Endpoint e;
        bool loopback, isPrivate, usable, global;
    };
    const Case cases[] = {
        {v4(127, 0, 0, 1, 0), true, true, false, false},
        {v4(127, 9, 9, 9, 80), true, true, true, false},
        {v4(10, 1, 2, 3, 80), false, true, true, false},
        {v4(100, 127, 255, 255, 80), false, true, true, false},
        {v4(100, 128, 0, 0, 80), false, false, true, true},
        {v4(100, 63, 255, 255, 80), false, false, true, true},
        {v4(172, 31, 0, 1, 80), false, true, true, false},
        {v4(172, 32, 0, 1, 80), false, false, true, true},
        {v4(172, 15, 0, 1, 80), false, false, true, true},
        {v4(169, 254, 3, 4, 80), false, true, true, false},
        {v4(169, 253, 3, 4, 80), false, false, true, true},
        {v4(192, 168, 0, 1, 80), false, true, true, false},
        {v4(8, 8, 8, 8, 0), false, false, false, false},
        {v4(8, 8, 8, 8, 53), false, false, true, true},
        {v4(0, 1, 2, 3, 53), false, false, false, false},
        {v4(255, 255, 255, 255, 53), false, false, false, false},
        {v4(224, 0, 0, 1, 53), false, false, false, false},
        {v4(239, 255, 255, 255, 53), false, false, false, false},
        {v4(240, 0, 0, 1, 53), false, false, true, true},
        {v4(255, 255, 255, 254, 53), false, false, true, true},
        {v6("::1", 0), true, true, false, false},
        {v6("::1", 80), true, true, true, false},
        {v6("::2", 80), false, false, true, true},
        {v6("::", 80), false, false, false, false},
        {v6("fe80::1", 80), false, true, true, false},
        {v6("febf::1", 80), false, true, true, false},
        {v6("fec0::1", 80), false, false, true, true},
        {v6("fc00::1", 80), false, true, true, false},
        {v6("fdff::1", 80), false, true, true, false},
        {v6("fe00::1", 80), false, false, true, true},
        {v6("ff02::1", 80), false, false, false, false},
        {v6("2001:db8::1", 80), false, false, true, true},
        {v6("2001:db8::1", 0), false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.e.description());
        EXPECT_EQ(c.e.isLoopback(), c.loopback);
        EXPECT_EQ(c.e.isPrivate(), c.isPrivate);
        EXPECT_EQ(c.e.isUsable(), c.usable);
        EXPECT_EQ(c.e.isGlobal(), c.global);
    }
}

TEST(Endpoint, OrderSiteAndHash) {
    // Order is by address value, then port as a number, so 9 comes before 10. IPv4 sorts after ::1
    // because its low half carries the 0000FFFF marker, and before 2001:db8::1 because its high
    // half is zero.
    std::vector<Endpoint> list{v6("2001:db8::1", 1), v4(1, 2, 3, 4, 10), v4(1, 2, 3, 4, 9), v6("::1", 5)};
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list, (std::vector<Endpoint>{v6("::1", 5), v4(1, 2, 3, 4, 9), v4(1, 2, 3, 4, 10),
                                           v6("2001:db8::1", 1)}));

    // The site of an IPv6 address is its upper 64 bits with the rest and the port cleared. A
    // different fourth group therefore makes a different site, while IPv4 keeps its whole address
    // and loses only the port.
    EXPECT_EQ(v6("2001:db8::1", 443).site(), v6("2001:db8::", 0));
    EXPECT_EQ(v6("2001:db8::1", 443).site(), v6("2001:db8::ffff:1:2", 7).site());
    EXPECT_NE(v6("2001:db8::1", 443).site(), v6("2001:db8:0:1::1", 443).site());
    EXPECT_EQ(v4(1, 2, 3, 4, 80).site(), v4(1, 2, 3, 4, 0));

    // The port is part of the identity: the repeated port 80 entry collapses, and port 81 stays
    // separate.
    std::unordered_set<Endpoint> set{v4(1, 2, 3, 4, 80), v4(1, 2, 3, 4, 81), v4(1, 2, 3, 4, 80)};
    EXPECT_EQ(set.size(), 2u);
}

TEST(Endpoint, SocketAddress) {
    sockaddr_in6 sa{};
    // An IPv4 endpoint also fills an IPv6 socket address, in mapped form, with its four octets in
    // bytes 12 to 15 and the port in network order.
    v4(127, 0, 0, 1, 6881).sockaddr6(sa);
    EXPECT_EQ(sa.sin6_family, AF_INET6);
    EXPECT_EQ(ntohs(sa.sin6_port), 6881);
    EXPECT_EQ(sa.sin6_flowinfo, 0u);
    EXPECT_EQ(sa.sin6_scope_id, 0u);
    EXPECT_TRUE(IN6_IS_ADDR_V4MAPPED(&sa.sin6_addr));
    EXPECT_EQ(sa.sin6_addr.s6_addr[12], 127);
    EXPECT_EQ(sa.sin6_addr.s6_addr[15], 1);
}

TEST(Endpoint, JSONForm) {
    using rovancore::JSONValue;
    using rovancore::MapDecodeError;
    const Endpoint samples[] = {v4(1, 2, 3, 4, 6881), Endpoint{0x20010DB800000000ULL, 1, 6881}};
    // The JSON form is a plain string, so the quotes belong to the expected text.
    EXPECT_EQ(samples[0].toJSON().canonicalString(), "\"1.2.3.4:6881\"");
    EXPECT_EQ(samples[1].toJSON().canonicalString(), "\"[2001:db8::1]:6881\"");
    for (const auto& e : samples)
        EXPECT_EQ(Endpoint::fromJSON(JSONValue::parse(e.toJSON().canonicalString())), e);

    // A list of endpoints, as the node cache keeps them.
    const auto list = JSONValue::parse(R"(["10.0.0.7:1", "[::1]:2"])");
    EXPECT_EQ(JSONValue::list(
                  list, "anchors",
                  [](const JSONValue& v, const std::string& path) { return Endpoint::fromJSON(v, path); }),
              (std::vector<Endpoint>{v4(10, 0, 0, 7, 1), Endpoint{0, 1, 2}}));

    try {
        // The path argument comes back in the error, which lets a caller say which entry was bad.
        // FAIL() is needed because a call that did not throw would otherwise pass unnoticed.
        Endpoint::fromJSON(JSONValue("nowhere"), "anchors[1]");
        FAIL();
    } catch (const MapDecodeError& error) {
        EXPECT_EQ(error.path, "anchors[1]");
        EXPECT_EQ(error.message, "not an address: nowhere");
    }
    // Values of another type raise the same error as a bad string, so a caller has one exception
    // to catch.
    EXPECT_THROW(Endpoint::fromJSON(JSONValue(6881), "port"), MapDecodeError);
    EXPECT_THROW(Endpoint::fromJSON(JSONValue(nullptr)), MapDecodeError);
}
