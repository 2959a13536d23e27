/*
 * Follows an invitation from link to race. The URL tests cover splitting an address and resolving
 * a reference, which the link code leans on; the RaceLink tests write web and app links, compare
 * them with Python's and read them back, also for sites with a port. The fixture tests then join a
 * link's code and map id with the installed maps, where RaceInvite yields an event only if id,
 * prefix, map and route agree. They change the shared map library, so it is cleared around each of
 * them.
 */
#include "RovanCore/Multiplayer/RaceInvite.hpp"

#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Multiplayer/PrivateCode.hpp"
#include "RovanJSON/JSONEmit.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/RovanCore/Maps/FixturePacks.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace rovancore;

namespace {

constexpr double epoch = 1767225600;
// The two ids differ from their first digit on, so the prefix of one never fits the other.
const std::string mapA = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const std::string mapB = "fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210";

// Maps installed by one test would change what wants(), event() and read() answer in the next, so
// downloaded maps are removed on both sides of each test.
class RaceInviteTest : public testing::Test {
protected:
    void SetUp() override {
        rovantest::loadFixturePacks();
        MapLibrary::removeDownloaded();
    }
    void TearDown() override { MapLibrary::removeDownloaded(); }

    // Installs one route, number 0, under the given map id. The route id takes the first four
    // digits, such as ri-route-0123 for mapA, so both maps can be installed side by side.
    static void install(const std::string& mapID) {
        RouteDesign route = *MapLibrary::find("harbour-crit");
        route.id = "ri-route-" + mapID.substr(0, 4);
        route.index = 0;
        MapLibrary::addCustom({route}, mapID);
    }
    // The code's prefix is always that of mapA, while the map id from the link is free. Passing
    // mapB therefore builds an invitation whose two halves disagree.
    static RaceInvite custom(std::optional<std::string> mapID) {
        RaceInvite invite;
        invite.map = RaceInvite::Map::custom(*voveravu::fromHex(mapA.substr(0, 24)), 0);
        invite.mode = RideMode::scratch;
        invite.laps = 5;
        invite.start = epoch;
        invite.mapID = std::move(mapID);
        return invite;
    }
};

// GoogleTest's ASSERT macros need a void function, so a bad address is reported by EXPECT and
// replaced with a harmless one. The test then goes on without dereferencing an empty optional.
URL url(std::string_view text) {
    auto parsed = URL::parse(text);
    EXPECT_TRUE(parsed) << text;
    return parsed ? *parsed : *URL::parse("about:blank");
}

RaceLink::Parts parts(std::string code, std::optional<std::string> mapID = {},
                      std::optional<std::string> get = {}) {
    return {std::move(code), std::move(mapID), get ? std::optional<URL>(url(*get)) : std::nullopt};
}

TEST(URLParts, UserInfoSegmentsAndQueryItems) {
    // One address with many odd parts: the host keeps its case, empty path segments vanish and %20
    // is decoded. In the query, y without "=" has no value, "=z" has an empty name, a repeated x
    // is kept in order, and "+" stays a plus instead of becoming a blank.
    const auto u = url("https://me:pw@Host.example:8443/a//b%20c/?x=1&y&=z&x=%26%3D+#frag");
    EXPECT_TRUE(u.hasUserInfo());
    EXPECT_EQ(u.host(), "Host.example");
    EXPECT_EQ(u.pathSegments(), (std::vector<std::string>{"a", "b c"}));
    EXPECT_EQ(u.queryItems(),
              (std::vector<URL::QueryItem>{{"x", "1"}, {"y", std::nullopt}, {"", "z"}, {"x", "&=+"}}));
    // An empty user before the @ counts as user information too, so a check against it cannot be
    // passed by leaving the name out.
    EXPECT_TRUE(url("https://@host/").hasUserInfo());
    EXPECT_FALSE(url("rovan://race/X").hasUserInfo());
    EXPECT_EQ(url("rovan://race/X?").queryItems(), std::vector<URL::QueryItem>{});
    // An address without "//" has no host, so the @ here belongs to the path and is not split off.
    EXPECT_EQ(url("mailto:a@b?subject=x").pathSegments(), std::vector<std::string>{"a@b"});
}

// The examples of RFC 3986 section 5.4, normal and abnormal, and the parts a resolved address keeps.
TEST(URLParts, ResolvingReferences) {
    // The last path segment, d;p, is what a relative reference replaces, and the query q survives
    // only for an empty reference or a bare fragment.
    const auto base = url("http://a/b/c/d;p?q");
    const std::vector<std::pair<std::string, std::string>> cases{
        {"g:h", "g:h"},
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"g?y#s", "http://a/b/c/g?y#s"},
        {";x", "http://a/b/c/;x"},
        {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../..", "http://a/"},
        {"../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"/../g", "http://a/g"},
        {"g.", "http://a/b/c/g."},
        {"..g", "http://a/b/c/..g"},
        {"./../g", "http://a/b/g"},
        {"g/./h", "http://a/b/c/g/h"},
        {"g/../h", "http://a/b/c/h"},
        {"g;x=1/../y", "http://a/b/c/y"},
        {"g?y/./x", "http://a/b/c/g?y/./x"},
        {"http:g", "http:g"},
        {"https://h/x/../y", "https://h/y"},
    };
    // Compared as whole strings, so a lost "?", a dot segment left in place or a missing slash
    // would show. Surplus ".." stops at the root, and "http:g" has a scheme and so is taken as it
    // stands.
    for (const auto& [reference, expected] : cases) {
        const std::optional<URL> resolved = base.resolving(reference);
        ASSERT_TRUE(resolved) << reference;
        EXPECT_EQ(resolved->string(), expected) << reference;
    }
    // The base has no path at all, so a slash must be put in between; plain joining would give the
    // host hv3.
    EXPECT_EQ(url("https://h").resolving("v3/x")->string(), "https://h/v3/x");
    // A blank in the reference and a port that is not a number give no address, rather than a
    // repaired one.
    EXPECT_FALSE(base.resolving("a b"));
    EXPECT_FALSE(base.resolving("//h:x/"));
    // A reference beginning with "//" takes only the scheme from the base. The path stays encoded:
    // decoding %2F would turn one segment into two.
    const auto parts = *url("https://h").resolving("//u@H:443/p%2Fq?x");
    EXPECT_TRUE(parts.hasUserInfo());
    EXPECT_TRUE(parts.hasPort());
    EXPECT_EQ(parts.host(), "H");
    EXPECT_EQ(parts.path(), "/p%2Fq");
    // A colon with nothing after it counts as having a port, though port() is then empty, so the
    // two calls answer different questions.
    EXPECT_TRUE(url("https://h:/").hasPort());
    EXPECT_FALSE(url("https://h/a:b").hasPort());
    EXPECT_EQ(parts.port(), "443");
    EXPECT_EQ(url("https://h:/").port(), "");
    // Only the colon after the host marks a port, not the ones in the password, the IPv6 brackets
    // or the path.
    EXPECT_EQ(url("https://u:pw@[::1]:8443/a:b").port(), "8443");
    EXPECT_EQ(url("https://h/a:b").port(), "");
}

// Our links against links built with python's quote, and what urlsplit and parse_qsl read back.
TEST(RaceLinkTest, LinksMatchPythonURLLib) {
    // A machine without Python skips the whole comparison, the two literal links at the end
    // included.
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "python3 is not available";
    // The codes are deliberately not real ones. They hold characters that mean something in a URL,
    // the marks that need no encoding, a blank and letters outside ASCII, and one download address
    // has a query of its own that must survive inside ours.
    const std::vector<RaceLink::Parts> cases{
        parts("322G-0000-000"),
        parts("312G-0000-000-20938-NKRKA-YDXW0-J6HB7", mapA, "https://maps.example/get?id=1&x=a%20b"),
        parts("a&b=c?d/e f-._~", std::nullopt, "https://h.example/p/q?r=s&t=~u_v.w-x"),
        parts("X Y", mapA),
        parts("ünï"),
    };
    std::string input;
    for (const auto& p : cases) {
        // The script gets the parts to build its own links from, and our two links to take apart.
        std::vector<std::pair<std::string, JSONValue>> m{{"kind", "link"},
                                                         {"code", p.code},
                                                         {"host", RaceLink::webHost()},
                                                         {"web", RaceLink::web(p).string()},
                                                         {"app", RaceLink::app(p).string()}};
        if (p.mapID) m.emplace_back("mapID", *p.mapID);
        if (p.download) m.emplace_back("get", p.download->string());
        input += JSONEmit::orderedCompact(JSONValue::makeObject(std::move(m))) + "\n";
    }
    const auto output = rovantest::runWithInput(rovantest::python + " " + rovantest::sourceDir() +
                                                    "/tests/RovanCore/Multiplayer/private_codes.py",
                                                input);
    ASSERT_TRUE(output);
    std::istringstream lines(*output);
    std::string line;
    for (const auto& p : cases) {
        SCOPED_TRACE(p.code);
        ASSERT_TRUE(std::getline(lines, line));
        // Two separate checks: equal strings show that the encoding agrees, and the items read
        // back show that another parser recovers the original values from our links.
        const auto got = JSONValue::parse(line);
        EXPECT_EQ(RaceLink::web(p).string(), got.find("web")->asString());
        EXPECT_EQ(RaceLink::app(p).string(), got.find("app")->asString());
        // Items in order: code (web only), map, get.
        std::vector<std::pair<std::string, std::string>> expected{{"code", p.code}};
        if (p.mapID) expected.emplace_back("map", *p.mapID);
        if (p.download) expected.emplace_back("get", p.download->string());
        const auto items = [](const JSONValue& list) {
            std::vector<std::pair<std::string, std::string>> out;
            for (const auto& pair : list.elements())
                out.emplace_back(pair.elements()[0].asString(), pair.elements()[1].asString());
            return out;
        };
        EXPECT_EQ(items(*got.find("webItems")), expected);
        // The app link carries the code in its path, so its query begins with the map.
        expected.erase(expected.begin());
        EXPECT_EQ(items(*got.find("appItems")), expected);
        EXPECT_EQ(got.find("appCode")->asString(), p.code);
        EXPECT_EQ(got.find("appHost")->asString(), "race");
    }
    EXPECT_EQ(RaceLink::web(parts("A-B")).string(),
              "https://" + std::string(RaceLink::webHost()) + "/race?code=A-B");
    EXPECT_EQ(RaceLink::app(parts("A-B")).string(), "rovan://race/A-B");
}

TEST(RaceLinkTest, ParseTable) {
    const std::string host(RaceLink::webHost());
    const std::string bare = host.substr(host.find('.') + 1);
    const std::string web = "https://" + host;
    const std::string get = "https://maps.example/m.rovanwad";
    // Lets a row show that a map id in capitals is accepted and comes back in lower case.
    std::string upperMap = uppercased(mapA);
    struct Case {
        std::string link;
        std::optional<RaceLink::Parts> expected;
        const char* why;
    };
    const std::vector<Case> cases{
        {web + "/race?code=322G-0000-000", parts("322G-0000-000"), "query form"},
        {web + "/race/322G-0000-000", parts("322G-0000-000"), "path form"},
        {web + "/race/P?code=Q", parts("P"), "the path wins"},
        {"HTTPS://" + uppercased(host) + "/race?code=X", parts("X"), "scheme and host in any case"},
        {"https://" + bare + "/race?code=X", parts("X"), "bare domain"},
        {"http://" + host + "/race?code=X", std::nullopt, "http"},
        {"https://other.example/race?code=X", std::nullopt, "another host"},
        {"https://x" + host + "/race?code=X", std::nullopt, "a host that only ends with ours"},
        {web + "/Race?code=X", std::nullopt, "Race"},
        {web + "/races/X", std::nullopt, "another page"},
        {web + "/race", std::nullopt, "no code"},
        {web + "/race?code=", std::nullopt, "empty code"},
        {web + "/race?code", std::nullopt, "code without a value"},
        {web + "/race?map=" + mapA, std::nullopt, "map without a code"},
        {web + "//race//X", parts("X"), "empty segments dropped"},
        {web + "/race?code=a%26b%3Dc%3Fd%2Fe%20f", parts("a&b=c?d/e f"), "decoded code"},
        {"rovan://race/X", parts("X"), "app link"},
        {"ROVAN://RACE/X/Y", parts("X"), "app link: first segment"},
        {"rovan://race/", std::nullopt, "app link without a code"},
        {"rovan://races/X", std::nullopt, "app host other than race"},
        {"rovan:race/X", std::nullopt, "app link without a host"},
        {"ftp://" + host + "/race/X", std::nullopt, "another scheme"},
        {"rovan://race/X?map=" + mapA, parts("X", mapA), "map"},
        {"rovan://race/X?map=" + upperMap, parts("X", mapA), "upper-case map"},
        {"rovan://race/X?map=" + mapA.substr(1), parts("X"), "63 digits"},
        {"rovan://race/X?map=" + mapA + "0", parts("X"), "65 digits"},
        {"rovan://race/X?map=" + mapA + "&map=" + mapB, parts("X", mapA), "first map"},
        {"rovan://race/X?get=" + URL::percentEncoded(get), parts("X", {}, get), "get"},
        {"rovan://race/X?get=" + URL::percentEncoded("  HTTPS://maps.example/m\n"),
         parts("X", {}, "HTTPS://maps.example/m"), "get trimmed, scheme in any case"},
        {"rovan://race/X?get=" + URL::percentEncoded("http://maps.example/m"), parts("X"), "get over http"},
        {"rovan://race/X?get=" + URL::percentEncoded("https:///m"), parts("X"), "get without a host"},
        {"rovan://race/X?get=" + URL::percentEncoded("https://me@maps.example/m"), parts("X"),
         "get with a user"},
        {"rovan://race/X?get=" + URL::percentEncoded("https://me:pw@maps.example/m"), parts("X"),
         "get with a password"},
        {"rovan://race/X?get=" + URL::percentEncoded("https://maps.example/" + std::string(1003, 'a')),
         parts("X", {}, "https://maps.example/" + std::string(1003, 'a')), "get of 1,024 bytes"},
        {"rovan://race/X?get=" + URL::percentEncoded("https://maps.example/" + std::string(1004, 'a')),
         parts("X"), "get of 1,025 bytes"},
        {"rovan://race/X?get=" + URL::percentEncoded("not a url"), parts("X"), "get that is no address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link + ": " + c.why);
        EXPECT_EQ(RaceLink::parse(url(c.link)), c.expected);
    }
    // What we write, we read.
    const auto all = parts("312G-0000-000-20938-NKRKA-YDXW0-J6HB7", mapA, get + "?a=b&c=d");
    EXPECT_EQ(RaceLink::parse(RaceLink::web(all)), all);
    EXPECT_EQ(RaceLink::parse(RaceLink::app(all)), all);
}

// A site address with a port: the links we write name it, and the links we read must reach the
// same host and port, as a URL parser compares them.
TEST(RaceLinkTest, SitesWithAndWithoutAPort) {
    const auto all = parts("312G-0000-000-20938-NKRKA-YDXW0-J6HB7", mapA, "https://maps.example/m?a=b");
    // The last site has capitals and names the default port of https, so reading back must not
    // depend on comparing the host text exactly.
    for (const std::string site :
         {"https://example.org", "https://example.org:8443", "https://Example.ORG:443"}) {
        SCOPED_TRACE(site);
        EXPECT_EQ(RaceLink::parse(RaceLink::web(parts("322G-0000-000"), site), site), parts("322G-0000-000"));
        EXPECT_EQ(RaceLink::parse(RaceLink::web(all, site), site), all);
    }
    EXPECT_EQ(RaceLink::web(parts("322G-0000-000"), "https://example.org:8443").string(),
              "https://example.org:8443/race?code=322G-0000-000");
    struct Case {
        std::string site;
        std::string link;
        bool read;
    };
    const std::vector<Case> cases{
        {"https://example.org:8443", "https://example.org:8443/race/X", true},
        {"https://example.org:8443", "https://EXAMPLE.org:08443/race/X", true},
        {"https://www.example.org:8443", "https://example.org:8443/race/X", true},
        {"https://example.org:8443", "https://example.org/race/X", false},
        {"https://example.org:8443", "https://example.org:443/race/X", false},
        {"https://example.org:8443", "https://example.org:9443/race/X", false},
        {"https://example.org", "https://example.org:443/race/X", true},
        {"https://example.org", "https://example.org:/race/X", true},
        {"https://example.org", "https://example.org:8443/race/X", false},
        {"https://example.org", "https://example.org:65979/race/X", false}, // 443 past 65536
        {"https://example.org:443", "https://example.org/race/X", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site + " " + c.link);
        EXPECT_EQ(RaceLink::parse(url(c.link), c.site), c.read ? std::optional(parts("X")) : std::nullopt);
    }
}

TEST_F(RaceInviteTest, InvitationTable) {
    install(mapA);
    // A link whose map id does not begin with the code's prefix.
    const RaceInvite wrong = custom(mapB);
    EXPECT_FALSE(wrong.linkMatchesCode());
    EXPECT_EQ(wrong.event(), std::nullopt);
    // The map id in the link decides what is looked up, so mapA being installed with the right
    // prefix is of no use here.
    EXPECT_EQ(wrong.installedMapID(), std::nullopt); // mapB has no routes here
    install(mapB);
    EXPECT_EQ(wrong.installedMapID(), mapB); // answered from the library alone
    // Both maps are installed now, and there is still no event: a link that contradicts its code
    // is refused even when either half could be resolved alone.
    EXPECT_EQ(wrong.event(), std::nullopt);
    // wants() goes by the full id when the link gives one, so the prefix from the code no longer
    // counts.
    EXPECT_FALSE(wrong.wants(mapA));
    EXPECT_TRUE(wrong.wants(mapB));

    const auto code = *PrivateCode::makeCustom(RideMode::scratch, mapA, 0, 5, epoch, 0, {});
    // The same contradiction seen from the reader: the code alone would be a race on mapA, but
    // mapB beside it makes the whole reading invalid.
    EXPECT_EQ(PrivateCode::read(RaceLink::Parts{code, mapB, std::nullopt}), PrivateCode::Reading::invalid());
    // Without a map id: the installed map with the prefix.
    const RaceInvite plain = custom(std::nullopt);
    // Without a map id in the link there is nothing to contradict the code, so this counts as a
    // match.
    EXPECT_TRUE(plain.linkMatchesCode());
    EXPECT_EQ(plain.installedMapID(), mapA);
    EXPECT_TRUE(plain.wants(mapA));
    // Only the first 24 digits, the 12 bytes in the code, are known here, so any id that begins
    // with them is wanted.
    EXPECT_TRUE(plain.wants(mapA.substr(0, 24) + std::string(40, 'f')));
    EXPECT_FALSE(plain.wants(mapB));
    EventSpec expected(RideMode::scratch, "ri-route-0123", 5, epoch, 0, std::nullopt, true, 0);
    // The event names the full id of the installed map, not the 12-byte prefix, and is the same
    // whether or not the link gave the id.
    expected.mapWad = mapA;
    EXPECT_EQ(plain.event(), expected);
    EXPECT_EQ(custom(mapA).event(), expected);
    EXPECT_EQ(PrivateCode::read(RaceLink::Parts{code, mapA, std::nullopt}),
              PrivateCode::Reading::race(expected));
    RaceInvite offRoute = plain;
    // The installed map has route 0 only. The map is found but the route is not, so there is no
    // event.
    offRoute.map.route = 1;
    EXPECT_EQ(offRoute.event(), std::nullopt);

    // A built-in map wants nothing and needs nothing from the library of custom maps.
    RaceInvite builtIn;
    builtIn.map = RaceInvite::Map::rovan(2);
    builtIn.mode = RideMode::crit;
    // No laps makes it a timed ride, which is where the 45 minutes checked below come from.
    builtIn.laps = 0;
    builtIn.start = epoch;
    EXPECT_FALSE(builtIn.isCustom());
    EXPECT_TRUE(builtIn.linkMatchesCode());
    EXPECT_EQ(builtIn.installedMapID(), std::nullopt);
    for (const auto& id : {mapA, mapB, std::string("harbour-coast")})
        EXPECT_FALSE(builtIn.wants(id));
    const auto event = builtIn.event();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->mapID, "harbour-coast");
    EXPECT_EQ(event->minutes, 45);
    EXPECT_EQ(event->mapWad, std::nullopt);
    // No map has index 9 in the fixture, so a built-in invitation can lack an event as well.
    builtIn.map.index = 9;
    EXPECT_EQ(builtIn.event(), std::nullopt);
}

// Nothing is installed in this test, so a valid custom code ends in needsMap. The invitation
// inside must keep all the link offered, or the map could not be fetched and checked afterwards.
TEST_F(RaceInviteTest, ReadingALinkOfAMissingMap) {
    const auto code = *PrivateCode::makeCustom(RideMode::scratch, mapA, 0, 5, epoch, 0, {});
    const auto get = url("https://maps.example/a.rovanwad");
    RaceInvite expected = custom(mapA);
    // The download address comes from the link alone; the code has no room for it.
    expected.download = get;
    EXPECT_EQ(PrivateCode::read(RaceLink::Parts{code, mapA, get}), PrivateCode::Reading::needsMap(expected));
    // A link without the map id still names the prefix; a code of a built-in map ignores the map id.
    EXPECT_EQ(PrivateCode::read(RaceLink::Parts{code, std::nullopt, std::nullopt}),
              PrivateCode::Reading::needsMap(custom(std::nullopt)));
    // mapB fits no prefix here and would make a custom code invalid, but a code of 11 letters has
    // no prefix to compare it with.
    EXPECT_EQ(PrivateCode::read(RaceLink::Parts{"322G-0000-000", mapB, get}).kind,
              PrivateCode::Reading::Kind::race);
}

} // namespace
