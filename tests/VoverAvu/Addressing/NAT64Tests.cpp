/*
 * Checks how IPv4 addresses are carried inside IPv6 behind a NAT64 prefix, how that prefix is
 * learned from a name lookup, and which of a host's addresses are worth advertising. The prefix
 * tests embed an address and take it out again, then recover the prefix from answers that hold a
 * known IPv4 address. Discovery takes its resolver as an argument, so it runs against canned
 * answers. The interface filter is likewise fed an invented host, and only the last test reads the
 * real machine.
 */
#include "VoverAvu/Addressing/NAT64.hpp"

#include <gtest/gtest.h>

using voveravu::Endpoint;
using voveravu::NAT64Prefix;
namespace HostLookup = voveravu::HostLookup;

namespace {

Endpoint at(const std::string& text) {
    const auto e = Endpoint::fromText(text);
    EXPECT_TRUE(e) << text;
    return e.value_or(Endpoint{});
}

// Adds the brackets that fromText demands around IPv6. Port 0 is the default because lookup
// answers and interface addresses are compared without a port.
Endpoint v6(const std::string& host, std::uint16_t port = 0) {
    return at("[" + host + "]:" + std::to_string(port));
}

} // namespace

// RFC 6052 section 2.4 gives 192.0.2.33 behind each prefix length; we represent the /96 ones.
TEST(NAT64Prefix, SynthesisMatchesRFC6052Examples) {
    struct Case {
        NAT64Prefix prefix;
        const char* synthesised;
    };
    // The first number is the upper 64 bits of the prefix and the second is bits 64 to 95; the
    // IPv4 address fills the last 32.
    const Case cases[] = {
        {NAT64Prefix::wellKnown, "64:ff9b::192.0.2.33"},
        {NAT64Prefix{0x20010DB801220344ULL, 0}, "2001:db8:122:344::192.0.2.33"},
    };
    const Endpoint ipv4 = at("192.0.2.33:80");
    for (const auto& c : cases) {
        const auto out = c.prefix.synthesize(ipv4);
        ASSERT_TRUE(out);
        EXPECT_EQ(*out, v6(c.synthesised, 80)) << c.synthesised;
        // The port passes through both directions unchanged, so the round trip must give back the
        // whole endpoint.
        EXPECT_EQ(c.prefix.extract(*out), ipv4);
    }
    EXPECT_EQ(NAT64Prefix::wellKnown.synthesize(ipv4)->description(), "[64:ff9b::c000:221]:80");
    EXPECT_FALSE(NAT64Prefix::wellKnown.extract(v6("2001:db8::c000:221", 80)));
    EXPECT_FALSE(NAT64Prefix::wellKnown.extract(v6("64:ff9b:0:0:0:1:c000:221", 80))); // bits 64-95 differ
    EXPECT_FALSE(NAT64Prefix::wellKnown.extract(ipv4));
    EXPECT_FALSE(NAT64Prefix::wellKnown.synthesize(v6("2001:db8::1", 80)));
    // A prefix with non-zero bits 64-95 keeps them.
    const NAT64Prefix odd{0x20010DB800000000ULL, 0xABCD1234};
    EXPECT_EQ(odd.synthesize(ipv4), v6("2001:db8::abcd:1234:c000:221", 80));
}

TEST(NAT64Prefix, FromAnswer) {
    struct Case {
        Endpoint answer;
        std::optional<NAT64Prefix> expected;
    };
    const Case cases[] = {
        {v6("64:ff9b::c000:aa"), NAT64Prefix::wellKnown},
        {v6("64:ff9b::c000:ab"), NAT64Prefix::wellKnown},
        {v6("64:ff9b::c000:ac"), std::nullopt},
        {v6("::ffff:192.0.0.170"), std::nullopt},
        {v6("2001:db8:1:2:3:4:c000:aa"), NAT64Prefix{0x20010DB800010002ULL, 0x00030004}},
        {v6("2001:db8:c000:aa::"), std::nullopt}, // a /32 prefix puts the address elsewhere
    };
    for (const auto& c : cases)
        EXPECT_EQ(NAT64Prefix::fromAnswer(c.answer), c.expected) << c.answer.description();
}

TEST(NAT64Prefix, DiscoverAsksTheWellKnownNameAndTakesTheFirstSortedAnswer) {
    std::string askedHost;
    HostLookup::Families askedFamilies;
    // Makes a resolver that records what it was asked and returns fixed answers. The answers are
    // captured by copy because the parameter is gone by the time the returned lambda runs; the
    // recording variables outlive it and are captured by reference.
    auto answering = [&](std::vector<Endpoint> answers) {
        return [&, answers](const std::string& host, std::uint16_t, HostLookup::Families families) {
            askedHost = host;
            askedFamilies = families;
            return answers;
        };
    };
    EXPECT_EQ(NAT64Prefix::discover(answering({v6("64:ff9b::c000:aa")})), NAT64Prefix::wellKnown);
    EXPECT_EQ(askedHost, "ipv4only.arpa");
    // Only IPv6 is asked for, since an IPv4 answer could not carry a prefix.
    EXPECT_FALSE(askedFamilies.v4);
    EXPECT_TRUE(askedFamilies.v6);

    EXPECT_FALSE(NAT64Prefix::discover(answering({})));
    // Answers that do not match are passed over, and when none is left there is no prefix.
    EXPECT_FALSE(NAT64Prefix::discover(answering({v6("::ffff:192.0.0.171"), v6("2001:db8::1")})));
    // Answers in any order: the lowest matching one wins, whatever the resolver's order.
    EXPECT_EQ(NAT64Prefix::discover(
                  answering({v6("2001:db8::c000:ab"), v6("2001:db8::1"), v6("64:ff9b::c000:ab")})),
              NAT64Prefix::wellKnown);
    // An empty resolver means no prefix rather than a call through an empty function.
    EXPECT_FALSE(NAT64Prefix::discover(nullptr));
}

TEST(HostLookup, ResolveLiterals) {
    // The braces are the families wanted, IPv4 then IPv6. A numeric address must come back exactly
    // once, with the port that was passed in.
    EXPECT_EQ(HostLookup::resolve("127.0.0.1", 6881, {true, true}),
              std::vector<Endpoint>{Endpoint::local(6881)});
    EXPECT_EQ(HostLookup::resolve("::1", 80, {false, true}), std::vector<Endpoint>{Endpoint(0, 1, 80)});
    EXPECT_EQ(HostLookup::resolve("127.0.0.1", 5, {true, false}), std::vector<Endpoint>{Endpoint::local(5)});
    EXPECT_TRUE(HostLookup::resolve("", 80, {true, true}).empty());
}

namespace {

HostLookup::InterfaceAddress iface(const char* name, const std::string& address, bool up = true,
                                   bool pointToPoint = false) {
    // A colon marks IPv6 text. IPv4 text gets ":0" appended because fromText refuses an address
    // without a port. The one up argument sets both of the first two flags, so a down interface is
    // off in both.
    const bool isV6 = address.find(':') != std::string::npos;
    return {name, up, up, false, pointToPoint, isV6 ? v6(address) : at(address + ":0")};
}

} // namespace

TEST(HostLookup, LocalEndpointFilter) {
    // Near neighbours show where the filter cuts: br0 is kept but br-1a2b3c is not, and tun0 loses
    // its IPv4 address but keeps its global IPv6 one. Link-local, unique-local and multicast IPv6
    // are dropped even on eth0, while link-local IPv4 on eth1 stays.
    const std::vector<HostLookup::InterfaceAddress> host{
        {"lo", true, true, true, false, at("127.0.0.1:0")},
        {"lo", true, true, true, false, v6("::1")},
        iface("eth0", "192.168.1.20"),
        iface("eth0", "2001:db8::20"),
        iface("eth0", "fe80::1"),
        iface("eth0", "fd00::1"),
        iface("eth0", "ff02::1"),
        iface("wlan0", "10.0.0.5"),
        iface("wlp3s0", "10.0.1.5"),
        iface("enp0s31f6", "10.0.2.5"),
        iface("br0", "10.0.3.5"),
        iface("bond0", "10.0.4.5"),
        iface("eth1", "169.254.9.9"),
        iface("docker0", "172.17.0.1"),
        iface("br-1a2b3c", "172.18.0.1"),
        iface("veth12ab", "172.19.0.1"),
        iface("virbr0", "192.168.122.1"),
        iface("tun0", "10.8.0.2"),
        iface("wg0", "10.9.0.2"),
        iface("ppp0", "100.64.1.1", true, true),
        iface("tun0", "2001:db8:77::2"), // a tunnel's global IPv6 address is still ours
        iface("eth2", "192.168.9.9", false),
        iface("eth2", "2001:db8:99::9", false),
        iface("sit0", "::10.1.2.3"), // IPv4-compatible IPv6 is kept like other IPv6
    };
    const std::vector<Endpoint> withPort{at("10.0.0.5:7"),     at("10.0.1.5:7"),      at("10.0.2.5:7"),
                                         at("10.0.3.5:7"),     at("10.0.4.5:7"),      at("169.254.9.9:7"),
                                         at("192.168.1.20:7"), v6("2001:db8::20", 7), v6("2001:db8:77::2", 7),
                                         v6("::10.1.2.3", 7)};
    std::vector<Endpoint> expected = withPort;
    // The list above is grouped for reading; the function returns its result sorted, and vectors
    // compare in order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(HostLookup::localEndpoints(host, 7), expected);

    // Port 0 keeps the IPv4 addresses only, with port 0.
    std::vector<Endpoint> v4Only;
    // Clearing the ports cannot disturb the order, because the addresses all differ and had the
    // same port.
    for (auto e : expected)
        if (e.isV4()) v4Only.push_back(Endpoint(e.high, e.low, 0));
    EXPECT_EQ(HostLookup::localEndpoints(host, 0), v4Only);

    // Only a unique-local IPv6 address and an IPv4 address on a tunnel: nothing to advertise.
    const std::vector<HostLookup::InterfaceAddress> hidden{
        iface("eth0", "fd12::1"), iface("tun0", "10.8.0.2"), iface("utun3", "fd00::2")};
    EXPECT_TRUE(HostLookup::localEndpoints(hidden, 6881).empty());

    // Addresses listed twice come out once.
    const std::vector<HostLookup::InterfaceAddress> twice{iface("eth0", "10.0.0.1"),
                                                          iface("eth0:1", "10.0.0.1")};
    // Duplicates are judged by address, not by interface name, so an alias such as eth0:1 adds
    // nothing.
    EXPECT_EQ(HostLookup::localEndpoints(twice, 1), std::vector<Endpoint>{at("10.0.0.1:1")});
}

TEST(HostLookup, InterfaceAddressesOfThisHost) {
    // Whatever this machine has, loopback is among its interfaces and never advertised.
    const auto all = HostLookup::interfaceAddresses();
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const auto& a) { return a.loopback; }));
    // The real interfaces vary, so only rules that hold on any machine are checked. With nothing
    // to advertise the loop simply does not run.
    for (const auto& e : HostLookup::localEndpoints(6881)) {
        EXPECT_FALSE(e.isLoopback()) << e.description();
        EXPECT_EQ(e.port, 6881);
    }
}
