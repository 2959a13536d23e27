// The interval service's requests: tidying, the requests byte for byte, the multipart form read by
// python3's email parser, encodings against python3, day stamps and page addresses.
#include "RovanCore/Links/IntervalsICU.hpp"

#include "RovanCore/Platform/BuildSettings.hpp"
#include "RovanCore/Support/LocalCalendar.hpp"
#include "RovanJSON/JSONEmit.hpp"
#include "VoverAvu/Support/Uuid.hpp"
#include "tests/Common/PythonJSON.hpp"
#include "tests/Common/Subprocess.hpp"

#include <gtest/gtest.h>

#include <random>

using namespace rovancore;
using namespace rovancore::IntervalsICU;

namespace {

// Each call hands this script an object with a single key, "quote", "basic" or "multipart", which
// names the check it is to answer.
const std::string oracle = "tests/RovanCore/Links/intervals_oracle.py";
// Eight characters is the shortest key that apiKey accepts, so Credentials::from succeeds with it.
// The literal below is derived from this value, and the two must change together.
const std::string icuKey = "abcdefgh";
const std::string basic = "Basic QVBJX0tFWTphYmNkZWZnaA=="; // python3 base64 of "API_KEY:abcdefgh"

// The optional is dereferenced unchecked, so an id must be one that Credentials::from accepts,
// such as "i42" or plain "1".
Credentials credentials(std::string_view id = "i42") {
    return *Credentials::from(icuKey, id);
}
URL url(std::string_view text) {
    return *URL::parse(text);
}

using Headers = std::vector<std::pair<std::string, std::string>>;
// Headers are compared as a whole vector, so their order counts as well as their content.
Headers plainHeaders() {
    return {{"Authorization", basic}, {"User-Agent", "Rovan"}, {"Accept", "application/json"}};
}

// Spells out the expected body independently of uploadRequest. The file name must be passed
// already cleaned. The data goes in raw, and the CR LF after it belongs to the closing delimiter,
// not to the file.
std::string form(std::string_view boundary, std::string_view fileName, std::string_view data) {
    return "--" + std::string(boundary) + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
           std::string(fileName) + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" +
           std::string(data) + "\r\n--" + std::string(boundary) + "--\r\n";
}

} // namespace

TEST(IntervalsICUTidy, KeysAndAthleteIDs) {
    const std::string tab = "\t";
    // The refused rows with an inner blank or "é" are long enough to pass the length rule, so it
    // is the character rule that turns them away.
    const std::vector<std::pair<std::string, std::optional<std::string>>> keys{
        {std::string(7, 'k'), std::nullopt},                          // too short
        {std::string(8, 'k'), std::string(8, 'k')},                   // shortest
        {std::string(200, 'K'), std::string(200, 'K')},               // longest
        {std::string(201, 'k'), std::nullopt},                        // too long
        {" \n" + std::string(8, 'k') + "\r\n ", std::string(8, 'k')}, // blanks around
        {"abcd efgh", std::nullopt},                                  // inner space
        {"abcd" + tab + "efgh", std::nullopt},                        // inner tab
        {"abcdéfgh", std::nullopt},                                   // non-ASCII
        {"!~AbCd09", "!~AbCd09"},                                     // printable, case kept
    };
    for (const auto& [raw, expected] : keys)
        EXPECT_EQ(apiKey(raw), expected) << raw;
    // An ID is trimmed, its capital "I" lowered and a missing "i" put in front, so "12345\n"
    // becomes "i12345". After the letter come 1 to 12 ASCII digits; Arabic-Indic digits are
    // refused.
    const std::vector<std::pair<std::string, std::optional<std::string>>> ids{
        {" I12345 ", "i12345"},
        {"i12345", "i12345"},
        {"12345\n", "i12345"},
        {"i", std::nullopt},
        {"i" + std::string(12, '1'), "i" + std::string(12, '1')},
        {"i" + std::string(13, '1'), std::nullopt},
        {"12a", std::nullopt},
        {"ii12", std::nullopt},
        {"i١٢", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [raw, expected] : ids)
        EXPECT_EQ(athleteID(raw), expected) << raw;
    // One bad half is enough to get no credentials: first a short key beside a good ID, then a
    // good key beside a bad ID.
    EXPECT_FALSE(Credentials::from("short", "i1"));
    EXPECT_FALSE(Credentials::from(icuKey, "x1"));
    // The credentials hold the tidied values, not the raw input, so the blanks around the key
    // never reach the header.
    const Credentials both = *Credentials::from(" " + icuKey + " ", "I7");
    EXPECT_EQ(both.apiKey(), icuKey);
    EXPECT_EQ(both.athleteID(), "i7");
    EXPECT_EQ(both.authorization(), basic);
    EXPECT_EQ(both.description(), "Credentials(athlete i7)");
}

TEST(IntervalsICURequests, ByteForByte) {
    const Credentials c = credentials();
    const URL base = url("https://api.example");
    const std::string root = "https://api.example/api/v1/athlete/i42";
    // "built" is what the code under test returned; the members after it are what it must equal.
    struct Case {
        std::string why;
        HttpRequest built;
        std::string url;
        std::string method;
        Headers headers;
        long seconds;
        std::string body;
        std::uint64_t maxBytes;
    };
    // An empty query leaves no "?" behind. In a query a space becomes %20, not "+", and "é" is
    // escaped as its two UTF-8 bytes, %C3%A9. A value that is not UTF-8 keeps its name and is sent
    // empty. The reply cap is 1 MiB except for events, which get 16 MiB because that list can
    // carry whole workout files inline.
    const std::vector<Case> cases{
        {"athlete", athleteRequest(c, base), root, "GET", plainHeaders(), 30, "", 1u << 20},
        {"one trailing slash", athleteRequest(c, url("https://api.example/")), root, "GET", plainHeaders(),
         30, "", 1u << 20},
        {"several trailing slashes", athleteRequest(c, url("https://api.example///")), root, "GET",
         plainHeaders(), 30, "", 1u << 20},
        {"base with a path", athleteRequest(c, url("https://api.example/x/y/")),
         "https://api.example/x/y/api/v1/athlete/i42", "GET", plainHeaders(), 30, "", 1u << 20},
        {"empty query", request("/p", {}, c, base, std::chrono::seconds(5)), root + "/p", "GET",
         plainHeaders(), 5, "", 1u << 20},
        {"encoded query",
         request("/p", {{"a b", "a b&c=d"}, {"k", "-._~"}, {"é", ""}}, c, base, std::chrono::seconds(5)),
         root + "/p?a%20b=a%20b%26c%3Dd&k=-._~&%C3%A9=", "GET", plainHeaders(), 5, "", 1u << 20},
        {"not UTF-8 sent empty", request("", {{"v", "a\xff"}}, c, base, std::chrono::seconds(5)),
         root + "?v=", "GET", plainHeaders(), 5, "", 1u << 20},
        {"events", eventsRequest("2025-03-01", "2025-03-31", c, base),
         root + "/events?oldest=2025-03-01&newest=2025-03-31&category=WORKOUT&ext=zwo", "GET", plainHeaders(),
         30, "", 16u << 20},
        {"download", downloadRequest(4711, c, base), root + "/events/4711/download.zwo", "GET",
         plainHeaders(), 30, "", 1u << 20},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.built.url, k.url) << k.why;
        EXPECT_EQ(k.built.method, k.method) << k.why;
        EXPECT_EQ(k.built.headers, k.headers) << k.why;
        EXPECT_EQ(k.built.totalTimeout, std::chrono::seconds(k.seconds)) << k.why;
        EXPECT_EQ(k.built.body, k.body) << k.why;
        EXPECT_EQ(k.built.maxBytes, k.maxBytes) << k.why;
        // These requests carry the key in a header, so no builder may opt in to plain http.
        EXPECT_FALSE(k.built.allowPlainHttp) << k.why;
    }

    // Uploads: every query pair always, the file name cleaned, the form's rows exactly.
    Headers upHeaders = plainHeaders();
    // Content-Type must come last: the vectors are compared in order, and the multipart test below
    // fetches it with headers.back().
    upHeaders.emplace_back("Content-Type", "multipart/form-data; boundary=rovan-B");
    // Cleaning puts one hyphen for each replaced character, not for each byte, and does not merge
    // runs: "é" and the space after it give "Caf--ride.fit". A CR LF pair counts as one character,
    // so "a\r\nb" gives "a-b". The first row's data needs its explicit length of 5, since a plain
    // literal would end at the NUL after "FIT".
    const struct {
        std::string why, fileName, data, name, description, cleaned, query;
    } uploads[]{
        {"brackets", "Morning ride (2).fit", std::string("FIT\0\1", 5), "Morning ride", "Easy spin",
         "Morning-ride--2-.fit",
         "?name=Morning%20ride&description=Easy%20spin&device_name=Rovan&external_id=x-1"},
        {"accent", "Café ride.fit", "x", "Café", "", "Caf--ride.fit",
         "?name=Caf%C3%A9&description=&device_name=Rovan&external_id=x-1"},
        {"CR LF pair and others", "a\r\nb_c/\"d'.fit", "", "n", "", "a-b-c--d-.fit",
         "?name=n&description=&device_name=Rovan&external_id=x-1"},
        {"empty name, empty file", "", "", "", "", "",
         "?name=&description=&device_name=Rovan&external_id=x-1"},
    };
    for (const auto& u : uploads) {
        // The boundary is passed in, which makes the body predictable enough to compare byte for
        // byte.
        const HttpRequest up = uploadRequest(voveravu::view(u.data), u.fileName, u.name, u.description, "x-1",
                                             c, base, "rovan-B");
        EXPECT_EQ(up.url, root + "/activities" + u.query) << u.why;
        EXPECT_EQ(up.method, "POST") << u.why;
        EXPECT_EQ(up.headers, upHeaders) << u.why;
        EXPECT_EQ(up.totalTimeout, std::chrono::seconds(60)) << u.why;
        EXPECT_EQ(up.body, form("rovan-B", u.cleaned, u.data)) << u.why;
    }
    // The empty file: rows 1 to 3, then straight to the closing CR LF.
    EXPECT_EQ(uploadRequest({}, "a.fit", "n", "", "e", c, base, "B").body,
              "--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.fit\"\r\n"
              "Content-Type: application/octet-stream\r\n\r\n\r\n--B--\r\n");
}

TEST(IntervalsICURequests, EncodingsAgreeWithPython) {
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "no python3";
    const std::vector<std::string> texts{"a b&c=d", "-._~",          "é/?#[]@!$'()*+,;=%",
                                         "日本 語", "\x7f\x01 \t\n", ""};
    std::vector<JSONValue> list(texts.begin(), texts.end());
    const auto quoted =
        rovantest::pythonJSON(oracle, JSONValue::makeObject({{"quote", JSONValue::makeArray(list)}}));
    ASSERT_TRUE(quoted);
    // Answers are matched to texts by index, so the script must return them in the order given.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const HttpRequest r =
            request("", {{"q", texts[i]}}, credentials(), url("https://h"), std::chrono::seconds(1));
        // The request has a single pair, so everything after "?q=" is the encoded value. For the
        // empty text the offset equals the URL's length, where substr still validly returns an
        // empty string.
        EXPECT_EQ(r.url.substr(r.url.find("?q=") + 3), quoted->elements()[i].asString()) << texts[i];
    }
    std::vector<std::string> keys{icuKey, std::string(200, '~'), "!\"#$%&'()*+,-./09:;<=>?@AZ[\\]^_`az{|}~"};
    // The fixed seed gives the same keys on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int n = 8; n < 40; n += 3) {
        std::string k;
        // The sum runs from 0x21 to 0x7E (0x21 + 93), which is printable ASCII without the space,
        // so the generated keys all pass the key rule and the dereference below holds.
        for (int i = 0; i < n; ++i)
            k += static_cast<char>(0x21 + random() % 94);
        keys.push_back(k);
    }
    std::vector<JSONValue> keyList(keys.begin(), keys.end());
    const auto basics =
        rovantest::pythonJSON(oracle, JSONValue::makeObject({{"basic", JSONValue::makeArray(keyList)}}));
    ASSERT_TRUE(basics);
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(Credentials::from(keys[i], "1")->authorization(), basics->elements()[i].asString())
            << keys[i];
}

TEST(IntervalsICURequests, MultipartReadByPythonEmail) {
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "no python3";
    const std::string boundary = "rovan-" + voveravu::Uuid::random().text();
    std::mt19937 random(11);
    std::string noise(4096, '\0');
    // The conversion keeps the low byte of each 32-bit draw, so NUL, CR, LF and bytes above 0x7F
    // can all turn up in the noise.
    for (char& b : noise)
        b = static_cast<char>(random());
    // A delimiter counts only at the start of a line and with its leading dashes. The third file
    // therefore holds the boundary bare at its start and with dashes after an "x", neither of
    // which may split the form.
    const std::vector<std::pair<std::string, std::string>> files{
        {"random bytes", noise},
        {"empty file", ""},
        {"boundary text inside", boundary + "\r\nx--" + boundary + "--" + boundary},
        {"line ends", "\r\n\r\n\r\n\n\r"},
    };
    for (const auto& [why, data] : files) {
        const HttpRequest up = uploadRequest(voveravu::view(data), "Morning ride (2).fit", "n", "", "e",
                                             credentials(), url("https://h"), boundary);
        // The body travels as hex because a JSON string cannot carry arbitrary bytes. The parser
        // learns the boundary from the Content-Type header, so header and body are checked against
        // each other.
        const auto read = rovantest::pythonJSON(
            oracle,
            JSONValue::makeObject(
                {{"multipart", JSONValue::makeObject({{"type", up.headers.back().second},
                                                      {"body", voveravu::hex(voveravu::view(up.body))}})}}));
        ASSERT_TRUE(read) << why;
        EXPECT_EQ(JSONValue::int64(*read->find("parts"), "parts"), 1) << why;
        EXPECT_EQ(read->find("name")->asString(), "file") << why;
        EXPECT_EQ(read->find("filename")->asString(), "Morning-ride--2-.fit") << why;
        // For the file of bare line ends this shows that just the delimiter's own CR LF is taken
        // off and the file's are kept.
        EXPECT_EQ(read->find("data")->asString(), voveravu::hex(voveravu::view(data))) << why;
    }
}

namespace {
// A calendar that cannot form a date.
class NoCalendar : public LocalCalendar {
public:
    // Failing for every time forces day() onto its fallback.
    std::optional<Components> components(double) const override { return std::nullopt; }
};
} // namespace

TEST(IntervalsICUDay, StampsAndPages) {
    const auto berlin = LocalCalendar::inZone("Europe/Berlin");
    const auto kolkata = LocalCalendar::inZone("Asia/Kolkata");
    ASSERT_TRUE(berlin && kolkata);
    EXPECT_EQ(day(1'741'305'600, *berlin), "2025-03-07");     // 2025-03-07 00:00 UTC
    EXPECT_EQ(day(1'741'305'600 - 1, *berlin), "2025-03-07"); // 00:59:59 in Berlin
    // Berlin is one hour ahead of UTC on this date, so its midnight lies 3,600 s before the stamp;
    // one second more gives 23:59:59 on the 6th.
    EXPECT_EQ(day(1'741'305'600 - 3'601, *berlin), "2025-03-06");
    // Kolkata is 5 h 30 min ahead, which is 19,800 s: this is exactly local midnight, and the next
    // line is the second before it.
    EXPECT_EQ(day(1'741'305'600 - 19'800, *kolkata), "2025-03-07");
    EXPECT_EQ(day(1'741'305'600 - 19'801, *kolkata), "2025-03-06");
    // Time 0 would be a day in 1970 or at the end of 1969, so the result is a fixed date and not
    // one worked out from the stamp.
    EXPECT_EQ(day(0, NoCalendar()), "2000-01-01");

    const std::string siteText(build::intervalServiceSite);
    EXPECT_TRUE(siteText.starts_with("https://"));
    EXPECT_EQ(site().string(), siteText);
    // The path is joined straight onto the site's text, so the build setting must have no trailing
    // slash.
    EXPECT_EQ(settingsPage().string(), siteText + "/settings");
    EXPECT_EQ(apiBase().string(), std::string(build::intervalServiceAPI));
    // An activity ID must be non-empty ASCII letters and digits, which keeps it from adding path
    // segments or a query to the address. Its case is kept, as "A1b2" shows.
    EXPECT_FALSE(activityPage(""));
    EXPECT_FALSE(activityPage("i1-2"));
    EXPECT_FALSE(activityPage("é"));
    ASSERT_TRUE(activityPage("A1b2"));
    EXPECT_EQ(activityPage("A1b2")->string(), siteText + "/activities/A1b2");
}
