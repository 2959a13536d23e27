/*
 * Checks local discovery in three stages: building the text record a node advertises, turning the
 * records found into endpoints to try, and running the service with no daemon to talk to. The
 * first two call static functions on plain data and need no network. The last starts this same
 * test binary again as a child process and judges it by its exit status and output.
 */
#include "VoverAvu/Discovery/LocalDiscovery.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using voveravu::Endpoint;
using voveravu::LocalDiscovery;
using TextRecord = LocalDiscovery::TextRecord;

namespace {

// A bad literal fails the test with its text, yet a default endpoint is returned so that the
// caller runs on.
Endpoint ep(const char* text) {
    const auto e = Endpoint::fromText(text);
    EXPECT_TRUE(e) << text;
    return e.value_or(Endpoint{});
}

// An empty list gives an empty string, which is how the tables below write "nothing offered".
std::string describe(const std::vector<Endpoint>& list) {
    std::string out;
    for (const auto& e : list)
        out += (out.empty() ? "" : " ") + e.description();
    return out;
}

// An absent argument leaves its entry out, while an empty one yields a bare "p=" or "e="; the
// cases below need both. The entries stand in another order than textRecord writes them, so a
// reader has to look them up by key.
TextRecord record(std::string network, std::optional<std::string> version, std::optional<std::string> port,
                  std::optional<std::string> endpoints) {
    TextRecord r{"n=" + network};
    if (version) r.push_back("v=" + *version);
    if (port) r.push_back("p=" + *port);
    if (endpoints) r.push_back("e=" + *endpoints);
    return r;
}

} // namespace

TEST(LocalDiscoveryRecord, CarriesPortEndpointsNetworkAndVersion) {
    const std::vector<Endpoint> endpoints{ep("10.0.0.5:50000"), ep("[2001:db8::5]:50000")};
    EXPECT_EQ(LocalDiscovery::textRecord(50000, endpoints, "rovan-main-2"),
              (TextRecord{"p=50000", "e=10.0.0.5:50000,[2001:db8::5]:50000", "n=rovan-main-2", "v=2"}));
    // All four entries are written even when there is nothing to put in them.
    EXPECT_EQ(LocalDiscovery::textRecord(0, {}, ""), (TextRecord{"p=0", "e=", "n=", "v=2"}));
}

// One DNS-SD string holds 255 bytes: whole endpoints are kept while they fit, global before private
// and IPv4 before IPv6, and the kept ones stay in their given order.
TEST(LocalDiscoveryRecord, EndpointListIsCutToOneString) {
    // Private addresses come first here and a global IPv4 last, so simply keeping the front of the
    // list would give a different result.
    std::vector<Endpoint> endpoints{ep("192.168.1.10:65535"), ep("[fd00::1]:65535")};
    for (const char* last : {"1", "2", "3", "4", "5", "6"})
        endpoints.push_back(
            ep((std::string("[2001:db8:aaaa:bbbb:cccc:dddd:eeee:") + last + "]:65535").c_str()));
    endpoints.push_back(ep("10.0.0.5:65535"));
    endpoints.push_back(ep("203.0.113.7:65535"));

    const auto r = LocalDiscovery::textRecord(65535, endpoints, "net");
    ASSERT_TRUE(r);
    // The second entry is the endpoint list, in the order the test above fixes.
    const std::string& e = (*r)[1];
    EXPECT_LE(e.size(), LocalDiscovery::maxTextString);
    // 203.0.113.7 (17 bytes) and five global IPv6 (43 each, with commas 237 in all) go first; the
    // sixth IPv6 and 192.168.1.10 would overflow, 10.0.0.5 still fits (252 of 253), fd00::1 does not.
    EXPECT_EQ(e, "e=[2001:db8:aaaa:bbbb:cccc:dddd:eeee:1]:65535,[2001:db8:aaaa:bbbb:cccc:dddd:eeee:2]:65535,"
                 "[2001:db8:aaaa:bbbb:cccc:dddd:eeee:3]:65535,[2001:db8:aaaa:bbbb:cccc:dddd:eeee:4]:65535,"
                 "[2001:db8:aaaa:bbbb:cccc:dddd:eeee:5]:65535,10.0.0.5:65535,203.0.113.7:65535");

    // Everything that fits is kept as given.
    const std::vector<Endpoint> few(endpoints.begin(), endpoints.begin() + 3);
    // Under the limit, no ranking shows: the private addresses stay ahead of the global one.
    EXPECT_EQ((*LocalDiscovery::textRecord(65535, few, "net"))[1],
              "e=192.168.1.10:65535,[fd00::1]:65535,[2001:db8:aaaa:bbbb:cccc:dddd:eeee:1]:65535");
}

TEST(LocalDiscoveryRecord, NetworkNameMustFitOneString) {
    // "n=" takes two of the 255 bytes, leaving 253 for the name. A longer one yields no record at
    // all instead of a shortened name, which would denote another network.
    EXPECT_TRUE(LocalDiscovery::textRecord(1, {}, std::string(253, 'x')));
    EXPECT_FALSE(LocalDiscovery::textRecord(1, {}, std::string(254, 'x')));
}

TEST(LocalDiscoveryRecord, TextValue) {
    // Only the first "=" separates key from value, so "e=a=b" reads as "a=b". The bare "flag" also
    // hides the later "flag=late", because the first entry with a key decides.
    const TextRecord r{"N=first", "n=second", "e=a=b", "flag", "flag=late", "empty="};
    EXPECT_EQ(LocalDiscovery::textValue(r, "n"), "first"); // keys ignore ASCII case; the first wins
    EXPECT_EQ(LocalDiscovery::textValue(r, "e"), "a=b");
    EXPECT_EQ(LocalDiscovery::textValue(r, "flag"), std::nullopt); // a bare key has no value
    // An entry with nothing after "=" has an empty value, which differs from having none.
    EXPECT_EQ(LocalDiscovery::textValue(r, "empty"), "");
    EXPECT_EQ(LocalDiscovery::textValue(r, "v"), std::nullopt);
}

TEST(LocalDiscoveryResults, WhatEachRecordOffers) {
    struct Case {
        const char* why;
        // Empty stands for a service that was found but whose record has not arrived.
        std::optional<TextRecord> result;
        const char* expected;
    };
    const char* good = "10.0.0.5:40000";
    // Most rows change one field of the accepted record, so a failure points at one rule. The port
    // must be plain digits within 16 bits, hence 70000, "40000x" and "+40000" all void the record.
    // A bad piece of the endpoint list is merely skipped, and the good ones around it survive.
    const Case cases[] = {
        {"ours", record("net", "2", "40000", good), "10.0.0.5:40000"},
        {"other network", record("other", "2", "40000", good), ""},
        {"network differs in case", record("Net", "2", "40000", good), ""},
        {"version 1", record("net", "1", "40000", good), ""},
        {"no version", record("net", std::nullopt, "40000", good), ""},
        {"port too large", record("net", "2", "70000", good), ""},
        {"empty port", record("net", "2", "", good), ""},
        {"port with junk", record("net", "2", "40000x", good), ""},
        {"signed port", record("net", "2", "+40000", good), ""},
        {"no port", record("net", "2", std::nullopt, good), ""},
        {"no endpoints", record("net", "2", "40000", std::nullopt), ""},
        {"empty endpoints", record("net", "2", "40000", ""), ""},
        {"pieces", record("net", "2", "40000", "10.0.0.5:40000,,[2001:db8::5]:40000,junk"),
         "10.0.0.5:40000 [2001:db8::5]:40000"},
        {"host names are not looked up", record("net", "2", "40000", "example.com:40000,,"), ""},
        {"not resolved yet", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const std::vector<std::optional<TextRecord>> results{c.result};
        // With no addresses of our own given, no loopback endpoint is added.
        EXPECT_EQ(describe(LocalDiscovery::endpointsIn(results, "net", {})), c.expected) << c.why;
    }
}

TEST(LocalDiscoveryResults, OwnAddressIsAlsoTriedOverLoopback) {
    // Our own address on another port: a second node on this machine.
    const std::vector<Endpoint> own{ep("192.168.1.10:9999"), ep("[2001:db8::1]:9999")};
    const std::vector<std::optional<TextRecord>> results{
        record("net", "2", "50000", "192.168.1.10:50000,10.0.0.7:50000"),
        std::nullopt,
        record("net", "2", "50001", "[2001:db8::1]:50001,10.0.0.7:50000"),
    };
    EXPECT_EQ(describe(LocalDiscovery::endpointsIn(results, "net", own)),
              "127.0.0.1:50000 192.168.1.10:50000 10.0.0.7:50000 127.0.0.1:50001 [2001:db8::1]:50001 "
              "10.0.0.7:50000");
}

// With no Avahi daemon reachable the service says so once and stays idle. libdbus keeps the first
// bus address it reads for the life of the process, so the test runs itself again in a child whose
// bus address leads nowhere.
TEST(LocalDiscoveryDaemon, MissingDaemonLogsOnceAndGoesOn) {
    // The variable tells the two processes apart. Without it the child would start a child of its
    // own, and so on.
    if (!std::getenv("ROVAN_NO_AVAHI_CHILD")) {
        char self[4096];
        // readlink writes no terminator, so one byte of the buffer is held back for it.
        const auto n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        ASSERT_GT(n, 0);
        self[n] = '\0';
        const std::string command =
            std::string("env ROVAN_NO_AVAHI_CHILD=1 ") +
            "DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/rovan-test/bus " + self +
            " --gtest_filter=LocalDiscoveryDaemon.MissingDaemonLogsOnceAndGoesOn 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        char buf[4096];
        std::size_t got;
        // The pipe is drained to its end before it is closed; otherwise a child with much to say
        // could be cut off while writing.
        while ((got = std::fread(buf, 1, sizeof buf, pipe)) > 0)
            output.append(buf, got);
        const int status = ::pclose(pipe);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
        // A filter that matches no test can also exit with zero, so the output must show that one
        // test really ran.
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
        return;
    }

    int posted = 0;
    int found = 0;
    int asked = 0;
    // Declared outside the block below, because the callbacks refer to these variables and the
    // service is destroyed before the checks, which then cover its destructor too.
    std::vector<std::string> lines;
    {
        LocalDiscovery lan(
            "_rovan._udp", "rovan-ABCD-1", 50000, "net", true, [&](std::function<void()>) { ++posted; },
            [&] {
                ++asked;
                return std::vector<Endpoint>{};
            },
            [&](const std::vector<Endpoint>&) { ++found; });
        // Set before start, so that a line logged while starting is caught.
        lan.log = [&](std::string_view line) { lines.emplace_back(line); };
        // A listener after the failed start, a second start and a repeated stop must all be
        // harmless and add no further line.
        lan.start();
        lan.startListener();
        lan.stop();
        lan.start();
        lan.stop();
        lan.stop();
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Avahi"), std::string::npos) << lines[0];
    EXPECT_EQ(posted, 0);
    EXPECT_EQ(found, 0);
    // Our endpoints are never asked for, since there is no daemon to publish them to.
    EXPECT_EQ(asked, 0);
}
