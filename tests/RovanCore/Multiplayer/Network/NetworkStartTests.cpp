/*
 * Checks NetworkStart, a signed list of routers and nodes: which host and port texts it takes, the
 * exact text it signs, when it is valid, and its JSON form. Lists are made with makeSigned and
 * then altered, so a case can break one rule while the signature still holds, or break the
 * signature alone. Decoding and validity are separate steps: a decoded list still has to pass
 * isValid against the trusted maintainers. The last test compares signatures with independent
 * signers and skips where those are not installed.
 */
#include "RovanCore/Multiplayer/Network/NetworkStart.hpp"
#include "RovanWire/JSONWire.hpp"
#include "tests/RovanWire/SignedLists.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace rovancore;
using rovanwire::JSONWire;
using signed_lists::at;
using signed_lists::identity;
using signed_lists::text;
using voveravu::Bytes;
using voveravu::Identity;

namespace {

// Each entry is distinct and well formed, from h0.example.org:1 upward, so a list built from these
// can fail only for its length.
std::vector<std::string> hosts(std::size_t count) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < count; ++i)
        out.push_back("h" + std::to_string(i) + ".example.org:" + std::to_string(i + 1));
    return out;
}

} // namespace

TEST(NetworkStart, hostAndPort) {
    // 249 letters and ".org" make 253 characters, the longest host accepted; the later case with
    // one more letter in front is refused.
    const std::string host253 = std::string(249, 'a') + ".org";
    // The port is digits only, with a value from 1 to 65535. Leading zeros are fine, so "00080"
    // passes as 80 but "00" is zero and fails, and a very long number must not wrap round into
    // range. The host may hold ASCII letters, digits, dots and hyphens; it can't start with a dot
    // or hyphen, though "a-.b." shows it may end with a dot.
    const std::pair<std::string, bool> cases[] = {
        {"router.example.org:6881", true},
        {"a:1", true},
        {"a:65535", true},
        {"10.0.0.1:46881", true},
        {"my-host.a1.b-2:80", true},
        {"A:00080", true},
        {"a:0", false},
        {"a:00", false},
        {"a:65536", false},
        {"a:99999999999999999999999", false},
        {"a:", false},
        {"a", false},
        {":80", false},
        {"a:+80", false},
        {"a:-1", false},
        {"a:8 0", false},
        {"[::1]:80", false},
        {"::1:80", false},
        {"a:80:1", false},
        {host253 + ":1", true},
        {"a" + host253 + ":1", false},
        {"-a:1", false},
        {".a:1", false},
        {"a-.b.:1", true},
        {"a_b:1", false},
        {"\u00e9t\u00e9:1", false},
        {"a b:1", false},
    };
    for (const auto& [hostPort, ok] : cases)
        EXPECT_EQ(NetworkStart::isHostPort(hostPort), ok) << hostPort;
}

TEST(NetworkStart, signedText) {
    // The signed text cuts the time to whole seconds, so 1700000000.9 is written as 1700000000.
    NetworkStart list{.version = 5, .issued = 1700000000.9, .routers = {"a:1", "b:2"}, .nodes = {"c:3"}};
    EXPECT_EQ(text(list.signedBytes()), "rovan-network-start|rovan-main-2|5|1700000000|a:1,b:2|c:3");
    // Empty lists keep their separators, so a router can't be mistaken for a node when the other
    // list is empty.
    list.routers.clear();
    list.nodes.clear();
    EXPECT_EQ(text(list.signedBytes()), "rovan-network-start|rovan-main-2|5|1700000000||");
}

TEST(NetworkStart, validity) {
    const Identity maintainer = identity(3);
    // makeSigned rounds the time to a whole second, here from .5 up to 1700000001, whereas the
    // signed text drops any fraction.
    const NetworkStart genuine = NetworkStart::makeSigned(7, {"r.example.org:6881"}, {"n.example.net:46881"},
                                                          maintainer, at(1700000000.5));
    EXPECT_EQ(genuine.issued, 1700000001.0);
    EXPECT_EQ(genuine.maintainer, voveravu::hex(maintainer.publicKey()));
    const std::vector<std::string> trusted{genuine.maintainer};
    ASSERT_TRUE(genuine.isValid(trusted));

    // The same key in other letters: it decodes to equal bytes but is different text, which
    // matters because trust is decided on the text.
    std::string upper = genuine.maintainer;
    for (auto& c : upper)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');

    // Each case re-signs what it builds unless it says otherwise, so only the rule under test fails.
    struct Case {
        const char* what;
        std::function<NetworkStart()> make;
        bool valid;
    };
    const auto sign = [&](std::int64_t version, std::vector<std::string> routers,
                          std::vector<std::string> nodes, double seconds = 1000) {
        return NetworkStart::makeSigned(version, std::move(routers), std::move(nodes), maintainer,
                                        at(seconds));
    };
    // Times beyond the clock's range (1e11 s is past its year 2262), signed over the list's own text.
    const auto resigned = [&](double issued) {
        NetworkStart list = genuine;
        list.issued = issued;
        // Signed after `issued` is replaced, since the signed text contains it. With the old
        // signature the case would fail for that reason and say nothing about the range of times.
        list.signature = voveravu::hex(*maintainer.sign(list.signedBytes()));
        return list;
    };
    const Case cases[] = {
        {"version 0", [&] { return sign(0, {}, {}); }, false},
        {"version 1", [&] { return sign(1, {}, {}); }, true},
        {"version 1e9", [&] { return sign(1'000'000'000, {}, {}); }, true},
        {"version 1e9+1", [&] { return sign(1'000'000'001, {}, {}); }, false},
        {"32 routers and 32 nodes", [&] { return sign(1, hosts(32), hosts(32)); }, true},
        {"33 routers", [&] { return sign(1, hosts(33), {}); }, false},
        {"33 nodes", [&] { return sign(1, {}, hosts(33)); }, false},
        {"an IPv6 router", [&] { return sign(1, {"[::1]:6881"}, {}); }, false},
        {"a node without a port", [&] { return sign(1, {}, {"n.example.net"}); }, false},
        {"issued 0", [&] { return sign(1, {}, {}, 0); }, true},
        {"issued 1e11", [&] { return resigned(1e11); }, true},
        {"issued beyond 1e11", [&] { return resigned(1e11 + 1); }, false},
        {"issued negative", [&] { return resigned(-1); }, false},
        {"issued NaN",
         [&] {
             auto l = genuine;
             l.issued = std::numeric_limits<double>::quiet_NaN();
             return l;
         },
         false},
        {"issued changed within its second",
         [&] {
             auto l = genuine;
             // 1700000001 becomes 1700000001.25, which the signed text still writes as 1700000001,
             // so the old signature keeps matching.
             l.issued += 0.25;
             return l;
         },
         true},
        {"a router changed",
         [&] {
             auto l = genuine;
             l.routers[0] = "s.example.org:6881";
             return l;
         },
         false},
        {"routers and nodes swapped",
         [&] {
             auto l = genuine;
             // The two lists sit in separate fields of the signed text, so exchanging them changes
             // it even though the same entries remain.
             std::swap(l.routers, l.nodes);
             return l;
         },
         false},
        {"maintainer in upper case",
         [&] {
             auto l = genuine;
             l.maintainer = upper;
             return l;
         },
         false},
        {"signature not hex",
         [&] {
             auto l = genuine;
             l.signature.back() = 'g';
             return l;
         },
         false},
        {"another maintainer's key",
         [&] {
             auto l = genuine;
             // A well-formed key that is neither in the trusted list nor the one that made the
             // signature.
             l.maintainer = voveravu::hex(identity(4).publicKey());
             return l;
         },
         false},
    };
    for (const auto& test : cases)
        EXPECT_EQ(test.make().isValid(trusted), test.valid) << test.what;

    // Upper-case maintainer text is valid only where that exact text is trusted.
    NetworkStart upperList = genuine;
    // The signed text doesn't include the maintainer, so the signature survives this change, and
    // the upper-case hex still decodes to the signing key.
    upperList.maintainer = upper;
    EXPECT_TRUE(upperList.isValid(std::vector<std::string>{upper}));
}

TEST(NetworkStart, json) {
    const NetworkStart list = NetworkStart::makeSigned(2, {"a:1"}, {}, identity(3), at(1000));
    const std::string body = text(JSONWire::encode(list));
    // Pins the encoding byte for byte: members in alphabetical order, no spaces, and a whole
    // number of seconds without a fraction.
    EXPECT_EQ(body, R"({"issued":1000,"maintainer":")" + list.maintainer +
                        R"(","nodes":[],"routers":["a:1"],)" + R"("signature":")" + list.signature +
                        R"(","version":2})");
    EXPECT_EQ(JSONWire::decode<NetworkStart>(voveravu::view(body)), list);

    // No member is optional. Each round rebuilds the object without one key and expects the decode
    // to fail.
    for (const char* key : {"version", "issued", "routers", "nodes", "signature", "maintainer"}) {
        auto value = list.toJSON();
        std::vector<std::pair<std::string, rovancore::JSONValue>> members;
        for (const auto& member : value.members())
            if (member.key() != key) members.emplace_back(std::string(member.key()), member.value());
        const auto without = JSONWire::write(rovancore::JSONValue::makeObject(std::move(members)));
        EXPECT_FALSE(JSONWire::decode<NetworkStart>(without)) << key;
    }
    EXPECT_FALSE(JSONWire::decode<NetworkStart>(voveravu::view(
        R"({"version":1,"issued":1,"routers":[1],"nodes":[],"signature":"","maintainer":""})")));
    // An unknown member is ignored, and the empty signature and maintainer decode too, because
    // decoding checks types and not validity.
    EXPECT_TRUE(JSONWire::decode<NetworkStart>(voveravu::view(
        R"({"version":1,"issued":1,"routers":[],"nodes":[],"signature":"","maintainer":"","more":1})")));
}

TEST(NetworkStart, verifiesWithIndependentSigners) {
    if (!signed_lists::hasNacl()) GTEST_SKIP() << "python3-nacl is not installed";
    const Identity maintainer = signed_lists::scriptSigner();
    const std::vector<std::string> trusted{voveravu::hex(maintainer.publicKey())};

    const auto made = signed_lists::run("make");
    ASSERT_TRUE(made.contains("start"));
    const auto theirs = JSONWire::decode<NetworkStart>(voveravu::view(made.at("start")));
    ASSERT_TRUE(theirs);
    EXPECT_TRUE(theirs->isValid(trusted));

    const NetworkStart ours = NetworkStart::makeSigned(9, {"r1.example.org:6881", "r2.example.org:6881"},
                                                       {"10.1.2.3:46881"}, maintainer, at(1767225600));
    NetworkStart bad = ours;
    // Emptied after signing, so the signature covers a node that the list no longer has, and the
    // script must say "bad".
    bad.nodes.clear();
    // Each input line is a name, a space and the JSON; the verdicts come back under those names.
    const auto verdicts = signed_lists::run("check", "start-ours " + text(JSONWire::encode(ours)) +
                                                         "\nstart-bad " + text(JSONWire::encode(bad)) + "\n");
    EXPECT_EQ(verdicts.at("start-ours"), "ok");
    EXPECT_EQ(verdicts.at("start-bad"), "bad");

    // The script's checks have already run by here, so this skip leaves out just the OpenSSL
    // comparison.
    if (!signed_lists::hasOpenSSLEd25519()) GTEST_SKIP() << "openssl without raw Ed25519 input";
    const auto sig = signed_lists::opensslSign(maintainer.privateKey.seed(), ours.signedBytes());
    ASSERT_TRUE(sig);
    // Ed25519 signatures are deterministic: the same seed and message give the same bytes, so two
    // implementations can be compared for equality and not merely verified.
    EXPECT_EQ(voveravu::hex(*sig), ours.signature);
    EXPECT_TRUE(signed_lists::opensslVerifies(maintainer.publicKey(), ours.signedBytes(),
                                              *voveravu::fromHex(ours.signature)));
}
