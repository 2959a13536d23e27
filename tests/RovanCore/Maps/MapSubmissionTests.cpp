// Sending a map to the gallery's queue: the reasons a map can't be sent, the cleaned note, the
// request body (its member order and Base64 checked with jq), and the reading of the queue's
// replies into receipts and failures.
#include "RovanCore/Maps/MapGallery.hpp"
#include "RovanCore/Maps/MapSubmission.hpp"
#include "RovanCore/Maps/MapValidation.hpp"
#include "RovanCore/Multiplayer/ModerationBook.hpp"
#include "RovanCore/Platform/BuildSettings.hpp"
#include "RovanCore/Support/Format.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/Common/TestBytes.hpp"
#include "tests/RovanCore/Maps/GalleryTestSupport.hpp"

#include <gtest/gtest.h>

using namespace rovancore;
using Receipt = MapSubmission::Receipt;
using Failure = MapSubmission::Failure;
using gallery_test::repeat;

namespace {

// Makes one route per lap length and leaves the rest of the report at its defaults. With ok false
// it adds a single error, which is enough to make the report fail.
MapReport reportWithLaps(std::vector<double> laps, bool ok = true) {
    MapReport report;
    for (double lap : laps) {
        MapRouteSummary route;
        route.lapLength = lap;
        report.routes.push_back(route);
    }
    if (!ok) report.issues.push_back(MapIssue::error("routes", "none"));
    return report;
}

using rovantest::text;

// Turns the text into bytes and has MapSubmission read it under the given HTTP status; the variant
// holds a Receipt or a Failure.
std::variant<Receipt, Failure> reply(int status, std::string_view body) {
    return MapSubmission::read(status, voveravu::toBytes(body));
}

} // namespace

TEST(MapSubmission, Addresses) {
    EXPECT_EQ(MapSubmission::defaultHelper().string(),
              std::string(build::siteAddress) + "/hs/serverless/rovan-gallery-submit");
    EXPECT_EQ(MapSubmission::email(), ModerationBook::contactEmail());
}

TEST(MapSubmission, Problems) {
    const std::string checkReason = "It doesn't check out: fix what `rovan map check` lists first.";
    // The limit is inclusive: 4,000,000 bytes pass and 4,000,001 don't, so the 4 MB in the message
    // are decimal megabytes.
    const std::string tooBig =
        "At " + Format::bytes(4'000'001) +
        " it's too big to send from the app (the most is 4 MB). Email it instead, or open "
        "a pull request.";
    // The wording is taken from MapGallery, so both places must give the same reason. The
    // dereference needs a lap of 3000 to be a problem there.
    const std::string shortLaps = *MapGallery::listingProblem(std::vector<double>{3000});
    const struct {
        MapReport report;
        std::int64_t bytes;
        std::vector<std::string> problems;
    } cases[] = {
        {reportWithLaps({5000}), 4'000'000, {}},
        {reportWithLaps({5000}), 4'000'001, {tooBig}},
        {reportWithLaps({3000}, false), 10, {checkReason, shortLaps}},
        {reportWithLaps({3000}, false), 4'000'001, {checkReason, shortLaps, tooBig}},
    };
    // Problems are gathered instead of stopping at the first, and their order is fixed: the failed
    // check, the gallery's listing rule, then the size.
    for (const auto& c : cases)
        EXPECT_EQ(MapSubmission::problems(c.report, c.bytes), c.problems) << c.bytes;
}

TEST(MapSubmission, CleanNote) {
    // The emoji is two code points and eight bytes, so the long rows below tell a limit in
    // characters from one in code points or bytes.
    const std::string thumbs =
        "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"; // thumbs up with a skin tone: one character
    const struct {
        std::string note;
        std::string sent;
    } cases[] = {
        {" \t\n \r\n ", ""},
        {"good\troad", "goodroad"},
        {"line one\nline two", "line one\nline two"},
        {"  hello\r\n", "hello"},
        {"a\x01"
         "b\x7F"
         "c\x1B",
         "abc"},
        {"\xC2\xA0 spaced \xE2\x80\xA8", "spaced"}, // no-break space and line separator trimmed
        {"caf\xC3\xA9 \xC2\x85", "caf\xC3\xA9"},    // C1 controls stay, but NEL is a line break
        {"\xFF ok", "\xEF\xBF\xBD ok"},             // ill-formed UTF-8 repaired
        {repeat("x", 600), repeat("x", 500)},       // characters, not bytes
        {repeat(thumbs, 500), repeat(thumbs, 500)}, // 4,000 bytes, 500 characters
        {repeat(thumbs, 501), repeat(thumbs, 500)},
        {" " + repeat("y", 500) + "\n", repeat("y", 500)}, // trimmed before the cut
    };
    // Inside a note a tab is dropped without leaving a space, while a line feed stays. Trimming
    // must come before the cut: in the last row a cut made first would spend one of the 500 places
    // on the leading space and leave 499 letters.
    for (const auto& c : cases)
        EXPECT_EQ(MapSubmission::cleanNote(c.note), c.sent) << c.note.substr(0, 40);
}

TEST(MapSubmission, Body) {
    // Five bytes make one full Base64 group and one of two bytes: "map" gives "bWFw" and "?>"
    // gives "Pz4=". The "bytes" member holds the size before encoding, 5 and not 8.
    const voveravu::Bytes file = voveravu::toBytes("map?>");
    EXPECT_EQ(
        text(MapSubmission::body(file, "abc", "Harbour \"Loop\"", "Ana", 3, "  nice\tone\n", "Rovan 1.0")),
        R"({"app":"Rovan 1.0","author":"Ana","bytes":5,"file":"bWFwPz4=","id":"abc",)"
        R"("name":"Harbour \"Loop\"","note":"niceone","version":3})");
    // Empty arguments still write all eight members, so the queue finds the same fields in a body
    // without a note or an author.
    EXPECT_EQ(text(MapSubmission::body({}, "", "", "", 1, "", "")),
              R"({"app":"","author":"","bytes":0,"file":"","id":"","name":"","note":"","version":1})");
}

// jq reads the members in the order of the bytes and decodes the Base64 with its own decoder.
TEST(MapSubmission, BodyCheckedByJq) {
    const std::string jq = "/usr/bin/jq";
    if (!rovantest::hasProgram(jq)) GTEST_SKIP() << "jq is needed (tools/test-packages.txt)";
    voveravu::Bytes file;
    // 7 and 26 share no factor, so the bytes run through the whole alphabet. 999 is a multiple of
    // 3, which leaves the "!" added next alone in the last group.
    for (int i = 0; i < 999; ++i)
        file.push_back(static_cast<std::uint8_t>('a' + i * 7 % 26));
    file.push_back('!'); // 1,000 bytes: the last group holds one byte and two "="
    const std::string body = text(MapSubmission::body(file, "id-1", "Zürich", "Zoë", 2, "", "app"));

    // keys_unsorted keeps the order of the text, where jq's plain keys would sort the names and
    // hide a wrong order.
    EXPECT_EQ(rovantest::runWithInput(jq + " -c keys_unsorted", body),
              "[\"app\",\"author\",\"bytes\",\"file\",\"id\",\"name\",\"note\",\"version\"]\n");
    // With -j jq prints the raw string and no line feed, so the output can be compared with the
    // file byte for byte.
    EXPECT_EQ(rovantest::runWithInput(jq + " -j '.file | @base64d'", body), text(file));
    EXPECT_EQ(rovantest::runWithInput(jq + " -j '.file[-4:]'", body), "IQ==");
    EXPECT_EQ(rovantest::runWithInput(jq + " -c '[.note, .bytes, .name]'", body), "[\"\",1000,\"Zürich\"]\n");
}

TEST(MapSubmission, Replies) {
    const std::string long400 = repeat("m", 400);
    const std::string rateLimit =
        "Too many maps have been sent from here today. Try again tomorrow, or email it.";
    // The failure expected when the status gives no better reason: a server error, a redirect, no
    // status, and also a 200 whose body holds no usable receipt.
    const auto failed = [](int status) {
        return Failure("The gallery's queue isn't answering just now (" + std::to_string(status) +
                           "). Try again later, or email the map.",
                       true);
    };
    // The status decides first and the body may then add its message, cut to 300 characters; a 503
    // ignores it. A body past a parsing limit counts as unreadable as a whole: the 1,025-byte
    // message isn't cut but replaced by the standard text. In the row of 64 values the object, the
    // message and the list make 3 and the ones 61. Failure's second value is true here for 0, 200,
    // 302, 413, 429 and 503, and false for 400, 403 and 404.
    const struct {
        int status;
        std::string body;
        std::variant<Receipt, Failure> result;
        const char* why;
    } cases[] = {
        {200, R"({"status":"queued","ticket":"T-1"})", Receipt{"T-1", false}, "queued"},
        {200, R"({"status":"already","ticket":"T-1","message":"hi"})", Receipt{"T-1", true}, "already"},
        {200, R"({"status":"Queued","ticket":"T-1"})", failed(200), "other capitals"},
        {200, R"({"status":"queued"})", failed(200), "no ticket"},
        {200, R"({"status":"queued","ticket":7})", failed(200), "ticket not a string"},
        {200, R"({"status":"queued","ticket":")" + long400 + R"("})", Receipt{repeat("m", 300), false},
         "cut"},
        {200, "", failed(200), "no body"},
        {429, R"({"message":")" + long400 + R"("})", Failure(repeat("m", 300), true), "message cut to 300"},
        {429, "", Failure(rateLimit, true), "rate limit"},
        {413, "", Failure("The map is too big to send this way.", true), "too big"},
        {413, R"({"message":"Too large"})", Failure("Too large", true), "own message"},
        {403, "", Failure("The gallery's queue turned it down (403).", false), "turned down"},
        {404, R"({"message":"No such map"})", Failure("No such map", false), "own message"},
        {400, R"({"message":["not text"]})", Failure("The gallery's queue turned it down (400).", false),
         "message not a string"},
        {400, R"(["message"])", Failure("The gallery's queue turned it down (400).", false), "not an object"},
        {400, "<html>bad</html>", Failure("The gallery's queue turned it down (400).", false), "not JSON"},
        {503, R"({"message":"down for maintenance"})", failed(503), "message not shown"},
        {302, "", failed(302), "a redirect"},
        {0, "", failed(0), "no status"},
        {429, R"({"message":")" + repeat("m", 1025) + R"("})", Failure(rateLimit, true),
         "string over 1,024 bytes"},
        {404, R"({"a":{"b":{"c":{"d":{}}}},"message":"deep"})",
         Failure("The gallery's queue turned it down (404).", false), "deeper than 4"},
        {404, R"({"a":{"b":{"c":{}}},"message":"deep enough"})", Failure("deep enough", false), "depth 4"},
        {404, R"({"message":"many","a":[)" + repeat("1,", 60) + "1]}", Failure("many", false), "64 values"},
        {404, R"({"message":"many","a":[)" + repeat("1,", 61) + "1]}",
         Failure("The gallery's queue turned it down (404).", false), "65 values"},
        {404, "\xEF\xBB\xBF{\"message\":\"bom\"}",
         Failure("The gallery's queue turned it down (404).", false), "byte-order mark"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reply(c.status, c.body), c.result) << c.status << " " << c.why;
}
