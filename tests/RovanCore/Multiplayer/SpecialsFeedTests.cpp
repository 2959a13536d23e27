// The specials feed end to end: documents checked by read, status files read from files and
// fetched from an HTTPS server on loopback (openssl s_server, trusting its self-signed certificate
// through the client's own CA setting), and what the calendar shows afterwards.
#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "RovanCore/Multiplayer/Events.hpp"
#include "RovanCore/Multiplayer/Specials.hpp"
#include "RovanCore/Platform/HttpClient.hpp"
#include "tests/Common/FileText.hpp"
#include "tests/Common/HttpsFolderServer.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/Common/TempDir.hpp"
#include "tests/RovanCore/Maps/FixturePacks.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace rovancore;
using rovantest::writeText;

namespace {

constexpr double nov21at14 = 1795269600; // 2026-11-21T14:00:00Z

const std::string oneSpecial = R"({"id":"gp-2026-11","title":"Grand Prix","start":"2026-11-21T14:00:00Z",)"
                               R"("ride":"scratch","map":"harbour-crit","laps":5})";

// Both arguments are pasted in as raw JSON, so a caller can pass several entries, a broken one, or
// a version that is text instead of a number.
std::string statusFile(const std::string& specials, const std::string& version = "1") {
    return R"({"format":"rovan-status","version":)" + version + R"(,"specials":[)" + specials + "]}";
}

// The same document padded with blanks to exactly `size` bytes.
std::string padded(std::string text, std::size_t size) {
    // The blanks go in just before the last character, the closing brace, so the document stays
    // valid JSON and only its size changes. The text must not be empty or already longer than the
    // size, since the unsigned subtraction would wrap round.
    text.insert(text.size() - 1, size - text.size(), ' ');
    return text;
}

// The span only borrows the bytes of the text, which must therefore live until read returns.
std::optional<SpecialEvent::Read> readSpecial(const std::string& text) {
    return SpecialsFeed::read(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// A web client that answers every request alike and keeps the last request.
class FakeClient final : public HttpClient {
public:
    std::optional<HttpRequest> last;
    // Unless a test sets another answer, a request gets an error page, which the feed must refuse.
    HttpResponse answer{404, "<html><body>Not found</body></html>", {}};
    std::optional<HttpError> failure;

    HttpResponse send(const HttpRequest& request) override {
        // The request is kept before a failure is thrown, so a test can inspect it either way.
        last = request;
        if (failure) throw *failure;
        return answer;
    }
};

// Fills the fields directly instead of going through SpecialEvent::make, so the starting list
// doesn't depend on the checks of a raw entry.
SpecialEvent installedSpecial(std::string id, double start) {
    SpecialEvent s;
    s.id = std::move(id);
    s.title = "Earlier";
    s.start = start;
    s.mode = RideMode::scratch;
    s.mapID = "harbour-crit";
    s.laps = 3;
    return s;
}

// The calendar's specials are shared by the whole process. Each test therefore starts from one
// known entry and leaves the list empty for the next.
class SpecialsFeedTest : public testing::Test {
protected:
    void SetUp() override {
        rovantest::loadFixturePacks();
        // This entry shows whether a refresh kept the old list, replaced it or emptied it. It
        // starts an hour after the tested special, so the 14:00 slot is still free.
        EventCalendar::setSpecials({installedSpecial("before", nov21at14 + 3600)});
    }
    void TearDown() override { EventCalendar::setSpecials({}); }

    static std::vector<std::string> installedIDs() {
        std::vector<std::string> ids;
        for (const auto& s : EventCalendar::specials())
            ids.push_back(s.id);
        return ids;
    }

    rovantest::TempDir dir{"rovan-feed-"};
};

} // namespace

// Separates two kinds of trouble. A wrong size, format, version or outer shape gives no result at
// all, while a bad entry inside a proper list is left out with a problem line and the others
// survive. A null list counts as absent, but an object in its place refuses the file.
TEST(SpecialsFeedRead, TheFileIsRefusedWholeOnlyForItsShape) {
    const std::string empty = R"({"format":"rovan-status","version":1})";
    struct Case {
        const char* what;
        std::string text;
        std::optional<std::size_t> specials; // none: refused whole
        std::vector<std::string> problems;
    } cases[] = {
        {"no specials key", empty, 0, {}},
        {"one special", statusFile(oneSpecial), 1, {}},
        {"exactly 65,536 bytes", padded(statusFile(oneSpecial), 65'536), 1, {}},
        {"65,537 bytes", padded(statusFile(oneSpecial), 65'537), std::nullopt, {}},
        {"a number after a special", statusFile(oneSpecial + ",7"), 1, {"specials[1]: unreadable; left out"}},
        {"keys of the wrong type",
         statusFile(R"({"id":"a","laps":"5"},null,[])"),
         0,
         {"specials[0]: unreadable; left out", "specials[1]: unreadable; left out",
          "specials[2]: unreadable; left out"}},
        {"other keys", R"({"format":"rovan-status","version":1,"motd":"hi","specials":null})", 0, {}},
        {"version 2", statusFile(oneSpecial, "2"), std::nullopt, {}},
        {"version as text", statusFile(oneSpecial, "\"1\""), std::nullopt, {}},
        {"no version", R"({"format":"rovan-status","specials":[]})", std::nullopt, {}},
        {"another format", R"({"format":"rovan","version":1})", std::nullopt, {}},
        {"no format", R"({"version":1})", std::nullopt, {}},
        {"specials not a list", R"({"format":"rovan-status","version":1,"specials":{}})", std::nullopt, {}},
        {"a list", "[]", std::nullopt, {}},
        {"an error page", "<html><body>404 Not Found</body></html>", std::nullopt, {}},
        {"nothing", "", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = readSpecial(c.text);
        // Stops the test on a mismatch, because the lines below read both optionals.
        ASSERT_EQ(result.has_value(), c.specials.has_value());
        // A file refused whole has no problem lines to compare.
        if (!result) continue;
        EXPECT_EQ(result->specials.size(), *c.specials);
        EXPECT_EQ(result->problems, c.problems);
    }
}

TEST_F(SpecialsFeedTest, FromFiles) {
    // Refresh needs a client even for a file; this one has to stay untouched, which the checks on
    // its last request prove.
    FakeClient unused;
    const auto file = dir.path / "status.json";
    const std::string address = "file://" + file.string();

    writeText(file, statusFile(oneSpecial + ",7"));
    // A bare path works like a file address. The result is one line: the count, then each problem
    // after a semicolon.
    EXPECT_EQ(SpecialsFeed::refresh(file.string(), unused, 0),
              "1 special; specials[1]: unreadable; left out");
    EXPECT_EQ(installedIDs(), std::vector<std::string>{"gp-2026-11"});
    EXPECT_FALSE(unused.last); // no web request for a file

    // Refusals keep the installed list.
    for (const auto& refused : {padded(statusFile(oneSpecial), 65'537), statusFile("", "2"),
                                std::string(R"({"format":"rovan-status","specials":[]})")}) {
        // One byte too many, a wrong version and a missing version all give the same message,
        // which shows the full file address although a bare path was passed.
        writeText(file, refused);
        EXPECT_EQ(SpecialsFeed::refresh(file.string(), unused, 0), address + " isn't a status file");
        EXPECT_EQ(installedIDs(), std::vector<std::string>{"gp-2026-11"});
    }
    writeText(file, padded(statusFile(oneSpecial), 65'536));
    // The largest accepted size, this time given as a file address.
    EXPECT_EQ(SpecialsFeed::refresh("file://" + file.string(), unused, 0), "1 special");

    // An accepted file without specials clears the list.
    writeText(file, R"({"format":"rovan-status","version":1})");
    EXPECT_EQ(SpecialsFeed::refresh(file.string(), unused, 0), "0 specials");
    EXPECT_TRUE(installedIDs().empty());

    // "~/" is the home folder; a missing file is reported with its address.
    writeText(file, statusFile(oneSpecial));
    const char* home = std::getenv("HOME");
    // Copied now because the pointer from getenv may no longer be valid once setenv has replaced
    // the value.
    const std::string savedHome = home ? home : "";
    ::setenv("HOME", dir.path.c_str(), 1);
    const auto fromHome = SpecialsFeed::refresh("~/status.json", unused, 0);
    const auto missing = SpecialsFeed::refresh("~/nothing here.json", unused, 0);
    // HOME is put back before the results are checked, so a failing check can't leave the
    // temporary folder as home for later tests.
    if (home)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");
    EXPECT_EQ(fromHome, "1 special");
    // The address is percent-encoded: the blank in the name appears as %20.
    EXPECT_EQ(missing,
              "couldn't read file://" + dir.path.string() + "/nothing%20here.json: there is no such file");

    // "Live" is not the live source but a file of that name in the working folder.
    const auto live = SpecialsFeed::refresh("Live", unused, 0);
    // Finding the text at position 0 with rfind means "starts with". The reason after the colon is
    // left open, as only the address matters here.
    EXPECT_EQ(live.rfind("couldn't read file://" + std::filesystem::current_path().string() + "/Live: ", 0),
              0u)
        << live;
    EXPECT_FALSE(unused.last);

    // An address that can't be parsed is repeated as it was typed.
    EXPECT_EQ(SpecialsFeed::refresh("https://bad host/x://", unused, 0), "can't read https://bad host/x://");
    // A folder exists but can't be read as a file, so it is a read failure and not a refused
    // document.
    EXPECT_EQ(SpecialsFeed::refresh(dir.path.string(), unused, 0).rfind("couldn't read file://", 0), 0u);
    // The special read through the home folder is still there after four failures: a missing file,
    // "Live", a bad address and a folder.
    EXPECT_EQ(installedIDs(), std::vector<std::string>{"gp-2026-11"});
}

TEST_F(SpecialsFeedTest, TheLiveSourceAsksAFreshAddressEveryQuarterHour) {
    FakeClient client;
    const std::string live = SpecialsFeed::liveURL();
    EXPECT_EQ(live.rfind("https://", 0), 0u);
    EXPECT_TRUE(live.ends_with("/hubfs/rovan/app/status.json"));

    // An error page from the site, whatever its status, is no status file.
    EXPECT_EQ(SpecialsFeed::refresh("live", client, 1'800'000'000), live + "?t=2000000 isn't a status file");
    ASSERT_TRUE(client.last);
    EXPECT_EQ(client.last->url, live + "?t=2000000");
    EXPECT_EQ(client.last->method, "GET");
    EXPECT_EQ(client.last->headers,
              (std::vector<std::pair<std::string, std::string>>{{"User-Agent", "Rovan"}}));
    // The download is capped at the size a status file may have, so a larger body need not be read
    // to the end.
    EXPECT_EQ(client.last->maxBytes, 65'536u);
    EXPECT_EQ(client.last->totalTimeout, std::chrono::seconds(8));
    // Plain http is off for the live source, unlike for the typed address further down.
    EXPECT_FALSE(client.last->allowPlainHttp);
    SpecialsFeed::refresh("live", client, 1'800'000'899);
    EXPECT_EQ(client.last->url, live + "?t=2000000");
    SpecialsFeed::refresh("live", client, 1'800'000'900);
    EXPECT_EQ(client.last->url, live + "?t=2000001");
    // Three error pages in a row haven't touched the list from SetUp.
    EXPECT_EQ(installedIDs(), std::vector<std::string>{"before"});

    // The body is the file whatever the status; plain http is allowed for an address one typed.
    client.answer = {500, statusFile(oneSpecial), {}};
    EXPECT_EQ(SpecialsFeed::refresh("http://127.0.0.1:9/status.json", client, 0), "1 special");
    EXPECT_TRUE(client.last->allowPlainHttp);

    // A reply over the cap is reported like a file of the wrong shape, because the source was
    // reached but sent no status file. Other transport errors keep their own reason, as the next
    // case shows.
    client.failure = HttpError(HttpError::Reason::tooLarge, "the reply is larger than 65536 bytes");
    EXPECT_EQ(SpecialsFeed::refresh("live", client, 0), live + "?t=0 isn't a status file");
    // The line break inside the reason comes out as a backslash and an n, which keeps the report
    // on one line.
    client.failure = HttpError(HttpError::Reason::cannotConnect, "couldn't connect\n(here)");
    EXPECT_EQ(SpecialsFeed::refresh("live", client, 0),
              "couldn't read " + live + "?t=0: couldn't connect\\n(here)");
    EXPECT_EQ(installedIDs(), std::vector<std::string>{"gp-2026-11"});
}

using rovantest::response;
using StatusServer = rovantest::HttpsFolderServer;

TEST_F(SpecialsFeedTest, FromAnHttpsServerOnLoopback) {
    ::setenv("no_proxy", "*", 1);
    ::setenv("NO_PROXY", "*", 1);
    // Files written into this folder later on are served too, so the server can start first. The
    // proxy variables above are set before any transfer, as libcurl reads them and would otherwise
    // try to reach loopback through a proxy.
    StatusServer server(dir.path);
    // A machine that can't run the server skips the test instead of failing it.
    if (!server.skipReason.empty()) GTEST_SKIP() << server.skipReason;
    CurlHttpClient client({server.caFile, {}});

    // Each file holds the whole reply, status line and headers included, so a test chooses the
    // status by what it writes.
    writeText(dir.path / "status.json", response("HTTP/1.0 200 OK", statusFile(oneSpecial)));
    writeText(dir.path / "huge.json", response("HTTP/1.0 200 OK", padded(statusFile(oneSpecial), 65'537)));
    writeText(dir.path / "full.json", response("HTTP/1.0 200 OK", padded(statusFile(oneSpecial), 65'536)));
    writeText(dir.path / "v2.json", response("HTTP/1.0 200 OK", statusFile(oneSpecial, "2")));
    writeText(dir.path / "gone.json", "HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n\r\n"
                                      "<html><body><h1>404 Not Found</h1></body></html>");
    // A valid but empty status file under a 404, the opposite of the error page in gone.json.
    writeText(dir.path / "odd.json", response("HTTP/1.0 404 Not Found", statusFile("")));

    // Before: the slot holds its regular event.
    const std::int64_t slot = static_cast<std::int64_t>(nov21at14 / 1800);
    EXPECT_EQ(EventCalendar::event(slot), EventCalendar::regular(slot));

    EXPECT_EQ(SpecialsFeed::refresh(server.address("status.json"), client, 0), "1 special");
    // Kept for the whole test: after each refusal the slot must still equal this event in full,
    // not just carry the same id.
    const EventSpec race = EventCalendar::event(slot);
    ASSERT_TRUE(race.special);
    EXPECT_EQ(race.special->id, "gp-2026-11");
    EXPECT_EQ(race.title(), "Grand Prix");
    // The race number from the identity text as every peer writes it, hashed by python.
    const auto lap = MapLap::of(MapLibrary::find("harbour-crit"));
    // Written out by hand instead of taken from the code under test, so a change in field order or
    // wording fails here. It includes the map's physics hash, the 5 laps, the start in whole
    // seconds and the special's id.
    const std::string identity = "rovan-race|rovan-main-2|3|harbour-crit|" + lap->physicsHash() +
                                 "|3|5|1795269600|0|-|0|-|open|special gp-2026-11";
    EXPECT_EQ(race.identityText(), identity);
    // The race number is the first 8 bytes of the SHA-256 of that text, read as a big-endian
    // number.
    const auto digest = rovantest::runWithInput(
        rovantest::python +
            " -c 'import hashlib,sys; print(int.from_bytes(hashlib.sha256(sys.stdin.buffer.read())"
            ".digest()[:8], \"big\"))'",
        identity);
    // Without Python only the hash comparison is dropped.
    if (digest) {
        EXPECT_EQ(std::to_string(race.race64()) + "\n", *digest);
    }

    // Refusals leave the special in place.
    for (const char* refused : {"huge.json", "v2.json", "gone.json"}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(SpecialsFeed::refresh(server.address(refused), client, 0),
                  server.address(refused) + " isn't a status file");
        EXPECT_EQ(EventCalendar::event(slot), race);
    }
    // The body alone is exactly 65,536 bytes and the headers come on top, so the limit applies to
    // the body only.
    EXPECT_EQ(SpecialsFeed::refresh(server.address("full.json"), client, 0), "1 special");
    // Any status: a status file sent with 404 is still the file (and clears the list).
    EXPECT_EQ(SpecialsFeed::refresh(server.address("odd.json"), client, 0), "0 specials");
    EXPECT_EQ(EventCalendar::event(slot), EventCalendar::regular(slot));

    // Without the test's certificate the server is not trusted.
    CurlHttpClient systemTrust;
    // The default client doesn't know the self-signed certificate, so the TLS handshake must fail
    // although the same address worked before.
    const auto untrusted = SpecialsFeed::refresh(server.address("status.json"), systemTrust, 0);
    EXPECT_EQ(untrusted.rfind("couldn't read " + server.address("status.json") + ": ", 0), 0u) << untrusted;
    // The list was emptied by odd.json. Had the untrusted reply been read, one special would be
    // back.
    EXPECT_TRUE(installedIDs().empty());
}
