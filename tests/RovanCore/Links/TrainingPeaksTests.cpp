// The plan service's requests and failures: environments and hosts, the requests byte for byte,
// the upload body and the status address against python3, file names, stamps, the lenient JSON
// value and the failures of error replies.
#include "RovanCore/Links/TrainingPeaks.hpp"

#include "RovanCore/Platform/BuildSettings.hpp"
#include "RovanCore/Support/LocalCalendar.hpp"
#include "tests/Common/PythonJSON.hpp"
#include "tests/Common/Subprocess.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>

using namespace rovancore;
using namespace rovancore::TrainingPeaks;

namespace {

// The script that the python comparisons below run. Each test names its question by a key in the
// object it sends: dumps, base64 or status.
const std::string oracle = "tests/RovanCore/Links/plans_oracle.py";
// The address that the sandbox requests below must start with.
const std::string base(build::planServiceSandboxAPI);

using Headers = std::vector<std::pair<std::string, std::string>>;
// The headers that go with the token and the agent name used in these tests. The comparison is
// between vectors, so the order counts as well as the content.
Headers plainHeaders() {
    return {{"Authorization", "Bearer tok.en"}, {"Accept", "application/json"}, {"User-Agent", "Rovan/1"}};
}

// An unknown zone marks the test as failed and gives a null pointer, so a caller that loops over
// zones has to check before it dereferences.
std::shared_ptr<const LocalCalendar> zoneNamed(std::string_view id) {
    auto calendar = LocalCalendar::inZone(id);
    EXPECT_TRUE(calendar) << id;
    return calendar;
}

// The unnamed namespace keeps this helper apart from the one of the same name in the structure
// tests, which are a separate translation unit.
JSON parsed(std::string_view text) {
    std::optional<JSON> value = JSON::parse(text);
    EXPECT_TRUE(value) << text;
    return value ? *value : JSON();
}

// Three levels give [[[]]]. It is used to reach the deepest nesting that the parser takes and the
// first one that it refuses.
std::string nested(int levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

} // namespace

TEST(TrainingPeaksEnvironment, SettingsAndRawValues) {
    // A setting is read leniently, without regard to case or outer white space, and an absent or
    // blank one means sandbox. A word that isn't known gives nothing rather than the sandbox, so a
    // misspelt setting can be noticed.
    const std::vector<std::pair<std::optional<std::string>, std::optional<Environment>>> cases{
        {std::nullopt, Environment::sandbox},
        {"", Environment::sandbox},
        {"   ", Environment::sandbox},
        {" SandBox \n", Environment::sandbox},
        {"\tUAT\r\n", Environment::sandbox},
        {"Test", Environment::sandbox},
        {"LIVE", Environment::production},
        {" Prod ", Environment::production},
        {"production\n", Environment::production},
        {"staging", std::nullopt},
        {"sand box", std::nullopt},
    };
    for (const auto& [setting, expected] : cases)
        EXPECT_EQ(environmentFromSetting(setting), expected) << setting.value_or("(absent)");
    // The raw values are strict, unlike the setting: a capital letter or a space in front is
    // enough to be refused.
    EXPECT_EQ(environment("sandbox"), Environment::sandbox);
    EXPECT_EQ(environment("production"), Environment::production);
    EXPECT_EQ(environment("Sandbox"), std::nullopt);
    EXPECT_EQ(environment(" production"), std::nullopt);
    EXPECT_EQ(rawValue(Environment::production), "production");
}

TEST(TrainingPeaksEnvironment, HostsAreHttpsAndFixedAtFirstUse) {
    // These reads put the built-in addresses in use, so they have to come before the useHosts
    // calls below for the last of those to be refused.
    EXPECT_EQ(oauth(Environment::sandbox).string(), build::planServiceSandboxOAuth);
    EXPECT_EQ(api(Environment::sandbox).string(), build::planServiceSandboxAPI);
    EXPECT_EQ(oauth(Environment::production).string(), build::planServiceProductionOAuth);
    EXPECT_EQ(api(Environment::production).string(), build::planServiceProductionAPI);
    // The text under test goes in the last place; the other three addresses are well formed.
    const auto with = [](std::string text) {
        return Hosts{"https://127.0.0.1:8443", "https://127.0.0.1:8443", "https://localhost", text};
    };
    for (const std::string bad :
         {"http://127.0.0.1:8443", "https://127.0.0.1/", "https://127.0.0.1/v1", "https://u@127.0.0.1",
          "https://127.0.0.1:", "https://", "HTTPS://h", "https://h?x", "https://h:99999999"})
        EXPECT_FALSE(useHosts(with(bad))) << bad;
    // The hosts are in use now: even good ones change nothing.
    EXPECT_FALSE(useHosts(with("https://127.0.0.1:8443")));
    // The refused call must also leave no trace: the address is still the one read at the start of
    // the test.
    EXPECT_EQ(api(Environment::production).string(), build::planServiceProductionAPI);
}

TEST(TrainingPeaksRequests, ByteForByte) {
    // With no query items the address ends at the path, without a question mark. The size limit
    // isn't passed in, so the small one is the default.
    const HttpRequest plain =
        request("/v1/x", {}, Environment::sandbox, "tok.en", "Rovan/1", std::chrono::seconds(7));
    EXPECT_EQ(plain.url, base + "/v1/x");
    EXPECT_EQ(plain.method, "GET");
    EXPECT_EQ(plain.headers, plainHeaders());
    EXPECT_EQ(plain.totalTimeout, std::chrono::seconds(7));
    EXPECT_EQ(plain.maxBytes, serviceReply::smallBytes);
    EXPECT_TRUE(plain.body.empty());

    // Names and values are both encoded, a space as %20 and not as a plus, and é as its two UTF-8
    // bytes, %C3%A9. The items keep the order given, b before a.
    const HttpRequest query = request("/v1/x", {{"b", " :/"}, {"a é", "1"}}, Environment::sandbox, "tok.en",
                                      "Rovan/1", std::chrono::seconds(7));
    EXPECT_EQ(query.url, base + "/v1/x?b=%20%3A%2F&a%20%C3%A9=1");

    // The one production request here. It shows that the host follows the environment while the
    // headers stay the same.
    const HttpRequest profile = profileRequest(Environment::production, "tok.en", "Rovan/1");
    EXPECT_EQ(profile.url, std::string(build::planServiceProductionAPI) + "/v1/athlete/profile");
    EXPECT_EQ(profile.headers, plainHeaders());
    EXPECT_EQ(profile.totalTimeout, std::chrono::seconds(30));

    // The list of workouts may be long, so it has the large size limit in place of the default.
    // The two days are path segments, and their dots and slashes would be encoded, as the next
    // check shows.
    const HttpRequest workouts =
        workoutsRequest("2024-05-01", "2024-05-14", Environment::sandbox, "tok.en", "Rovan/1");
    EXPECT_EQ(workouts.url, base + "/v2/workouts/2024-05-01/2024-05-14?includeDescription=true");
    EXPECT_EQ(workouts.method, "GET");
    EXPECT_EQ(workouts.headers, plainHeaders());
    EXPECT_EQ(workouts.totalTimeout, std::chrono::seconds(30));
    EXPECT_EQ(workouts.maxBytes, serviceReply::largeBytes);
    // Outside text stays inside its path segment.
    EXPECT_EQ(workoutsRequest("../../v1/athlete?x=", "..", Environment::sandbox, "t", "u").url,
              base + "/v2/workouts/%2E%2E%2F%2E%2E%2Fv1%2Fathlete%3Fx%3D/%2E%2E?includeDescription=true");

    const auto utc = zoneNamed("UTC");
    // Without a start time or a planned workout the calendar isn't called on for any stamp; it is
    // passed because the body builder takes it by reference.
    const HttpRequest upload = uploadRequest(voveravu::view("FIT"), "ride.fit", "Ride", "", std::nullopt,
                                             std::nullopt, Environment::sandbox, "tok.en", "Rovan/1", *utc);
    EXPECT_EQ(upload.url, base + "/v3/file");
    EXPECT_EQ(upload.method, "POST");
    // The content type must be the last header, because the comparison depends on order.
    Headers withType = plainHeaders();
    withType.emplace_back("Content-Type", "application/json");
    EXPECT_EQ(upload.headers, withType);
    // An upload may take three times as long as the requests that only read.
    EXPECT_EQ(upload.totalTimeout, std::chrono::seconds(90));
    // The body is the one that uploadBody makes from the same arguments, so its content is left to
    // the next test.
    EXPECT_EQ(upload.body,
              uploadBody(voveravu::view("FIT"), "ride.fit", "Ride", "", std::nullopt, std::nullopt, *utc));
}

TEST(TrainingPeaksRequests, UploadBodyAgainstPython) {
    const auto utc = zoneNamed("UTC");
    // With no start and no planned workout the body has six members and leaves the others out,
    // rather than writing them as null. They stand in alphabetical order. The data RklU is the
    // three bytes of FIT in base64, which need no padding.
    const std::string six =
        uploadBody(voveravu::view("FIT"), "ride.fit", "Ride", "", std::nullopt, std::nullopt, *utc);
    EXPECT_EQ(
        six,
        R"({"Comment":"","Data":"RklU","Filename":"ride.fit","Title":"Ride","Type":"Bike","UploadClient":"Rovan"})");
    // The title is cut to 500 characters; an empty file is accepted by the builder and doesn't
    // matter here.
    const std::string longTitle(600, 't');
    const JSON cut =
        parsed(uploadBody(voveravu::view(""), "a", longTitle, "", std::nullopt, std::nullopt, *utc));
    EXPECT_EQ(cut.member("Title")->string(), std::string(500, 't'));
    // Characters as the user sees them: a flag is one.
    std::string flags;
    for (int i = 0; i < 600; ++i)
        flags += "🇩🇪";
    const JSON flagCut =
        parsed(uploadBody(voveravu::view(""), "a", flags, "", std::nullopt, std::nullopt, *utc));
    EXPECT_EQ(flagCut.member("Title")->string()->size(), 500 * std::string("🇩🇪").size());

    // The checks above need no python and have already run; only the comparison below is skipped
    // without it.
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "no python3";
    // 37 is odd, so the bytes pass through all 256 values before they repeat: 11, 48, 85 and so
    // on. A length of 1,000 is one more than a multiple of three, so the base64 text needs padding
    // at its end.
    std::string file;
    for (int i = 0; i < 1000; ++i)
        file += static_cast<char>((i * 37 + 11) % 256);
    struct Case {
        std::string title;
        std::string comment;
        std::optional<double> start;
        std::optional<std::int64_t> planned;
    };
    // The second case gathers the characters that are hard to write: quotes, a backslash, a slash,
    // a line break, umlauts and an emoji. The third has half a second in its start and a negative
    // workout number.
    const std::vector<Case> cases{
        {"Evening ride", "", std::nullopt, std::nullopt},
        {"Bergfahrt über den Paß 🚴 \"quoted\"", "a/b\\c\n<tag>", 1714528800.0, std::int64_t(1) << 62},
        {"Ride", "x", 1714528800.5, -42},
    };
    std::vector<JSONValue> objects;
    std::vector<std::string> ours;
    for (const Case& c : cases) {
        ours.push_back(uploadBody(voveravu::view(file), "Evening ride (1).fit", c.title, c.comment, c.start,
                                  c.planned, *utc));
        // Our own text is parsed and sent to python, whose answer is then compared as text, so a
        // difference in escapes, order or digits shows.
        objects.push_back(JSONValue::parse(ours.back()));
    }
    // All the cases go in one array, so python is started once for them.
    const auto dumped =
        rovantest::pythonJSON(oracle, JSONValue::makeObject({{"dumps", JSONValue::makeArray(objects)}}));
    // Fatal, since the answer is dereferenced in the loop.
    ASSERT_TRUE(dumped);
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(std::string(dumped->elements()[i].asString()), ours[i]) << i;
    // The second case is the one with a start time and the largest number.
    const JSON second = parsed(ours[1]);
    EXPECT_EQ(second.member("WorkoutDay")->string(), "2024-05-01");
    // 1714528800 is two in the morning of 1 May 2024 in UTC, and the offset is written as +00:00
    // and not as Z.
    EXPECT_EQ(second.member("StartTime")->string(), "2024-05-01T02:00:00+00:00");
    // The name passed in was Evening ride (1).fit, so the body builder cleans file names itself
    // and callers needn't.
    EXPECT_EQ(second.member("Filename")->string(), "Evening-ride-1.fit");
    // 2 to the 62nd has to appear with all its digits. It is looked for in the text because id()
    // refuses a JSON number of that size, as the accessor test shows.
    EXPECT_NE(ours[1].find("\"WorkoutId\":4611686018427387904"), std::string::npos);
    // The slash stays as it is, without the backslash that JSON would also allow.
    EXPECT_NE(ours[1].find("a/b"), std::string::npos);
    // Python decodes the data on its own and answers in hex, since raw bytes wouldn't fit into a
    // JSON text.
    const auto decoded = rovantest::pythonJSON(
        oracle, JSONValue::makeObject(
                    {{"base64", JSONValue::makeArray({JSONValue(*second.member("Data")->string())})}}));
    ASSERT_TRUE(decoded);
    std::string hex;
    // The loop variable is unsigned so that bytes from 0x80 up print as two digits and not as
    // negative numbers.
    for (const unsigned char c : file)
        hex += fmt::format("{:02x}", c);
    EXPECT_EQ(decoded->elements()[0].asString(), hex);
}

TEST(TrainingPeaksRequests, SafeFileNames) {
    // The rows follow one path: the extension goes, each run of characters other than plain
    // letters, digits and underscores becomes one dash, dashes at the ends go, the rest is cut to
    // 80 and .fit is added. Evening ride [Alpe] (2) so becomes Evening-ride-Alpe-2. If nothing is
    // left, the name is rovan-ride. In the last row e with a combining accent counts as one
    // character, so its plain e goes too.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Evening ride [Alpe] (2).fit", "Evening-ride-Alpe-2.fit"},
        {"Überfahrt.fit", "berfahrt.fit"},
        {"Привет мир.fit", "rovan-ride.fit"},
        {std::string(100, 'a') + ".fit", std::string(80, 'a') + ".fit"},
        {"a/b.fit", "a-b.fit"},
        {".fit", "fit.fit"},
        {"dir.d/name", "dir-d-name.fit"},
        {"--a__b--", "a__b.fit"},
        {"ride.tar.gz", "ride-tar.fit"},
        {"line\nbreak", "line-break.fit"},
        {"", "rovan-ride.fit"},
        {"e\u0301t\u00e9.fit", "t.fit"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(safeFileName(name), expected) << name;
}

// The flag chooses between the day alone and the full time with its offset. Both are given in the
// calendar's zone, so the day can differ from the one in UTC.
TEST(TrainingPeaksRequests, Stamps) {
    struct Case {
        std::string zone;
        double instant;
        std::string day;
        std::string time;
    };
    // The same instant is 1 May in Kolkata and still 30 April in New York, four hours behind. The
    // last two zones have offsets with seconds: the clock time uses them in full, while the
    // written offset drops them, so 44 minutes 30 seconds behind reads 23:15:30-00:44, and 30
    // seconds behind reads +00:00.
    const std::vector<Case> cases{
        {"UTC", 1714528800, "2024-05-01", "2024-05-01T02:00:00+00:00"},
        {"Asia/Kolkata", 1714528800, "2024-05-01", "2024-05-01T07:30:00+05:30"},
        {"America/New_York", 1714528800, "2024-04-30", "2024-04-30T22:00:00-04:00"},
        {"GMT-00:00:30", 0, "1969-12-31", "1969-12-31T23:59:30+00:00"},
        {"Africa/Monrovia", 0, "1969-12-31", "1969-12-31T23:15:30-00:44"},
    };
    for (const Case& c : cases) {
        const auto calendar = zoneNamed(c.zone);
        // The helper has already reported the missing zone, so the loop just moves on to the next
        // one.
        if (!calendar) continue;
        EXPECT_EQ(stamp(c.instant, *calendar, false), c.day) << c.zone;
        EXPECT_EQ(stamp(c.instant, *calendar, true), c.time) << c.zone;
        // Ten characters for the day and 25 for the time with its offset, whatever the zone.
        EXPECT_EQ(stamp(c.instant, *calendar, false).size(), 10u);
        EXPECT_EQ(stamp(c.instant, *calendar, true).size(), 25u);
    }
}

TEST(TrainingPeaksStatus, AgainstPython) {
    // The host is taken from the address in use, so the list below holds for whichever sandbox
    // host is built in.
    const std::string host(api(Environment::sandbox).host());
    std::string upper = host;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Some entries are checked by their index below, so a new one belongs at the end of the list.
    const std::vector<std::string> locations{
        "/v3/status/123",
        "v3/status/123",
        "  /v3/status/abc?x=1\r\n",
        "https://" + host + "/v3/status/9",
        "https://" + upper + "/v3/status/9",
        "https://other.invalid/v3/status/9",
        "//other.invalid/v3/status/9",
        "http://" + host + "/v3/status/9",
        "https://" + host + ":443/v3/status/9",
        "https://" + host + ":8443/v3/status/9",
        "https://" + host + ":/v3/status/9",
        "https://" + host + ":99999/v3/status/9",
        "https://user@" + host + "/v3/status/9",
        "https://user:pw@" + host + "/v3/status/9",
        "/v3/status/../file",
        "https://" + host + "/v3/status/a/../../v1/x",
        "/v3/status/%2e%2e/x",
        "/v3/status/%2E./x",
        "/v3/status/.%2e/x",
        "/v3/status/%2e",
        "/V3/status/1",
        "/v3/status/1?next=../../x",
        "/v3/status/",
        "/v3/statusx/1",
        "/v3/status/%5c..",
        "   ",
        "",
    };
    // An empty optional stands for a refused location, and null has the same meaning in python's
    // answer.
    std::vector<std::optional<std::string>> ours;
    for (const std::string& location : locations) {
        const std::optional<URL> url = statusURL(location, Environment::sandbox);
        ours.push_back(url ? std::optional(url->string()) : std::nullopt);
    }
    EXPECT_EQ(ours[0], base + "/v3/status/123");
    // White space and the line end around the location are dropped, while its query is kept.
    EXPECT_EQ(ours[2], base + "/v3/status/abc?x=1");
    // The host is compared without regard to case, but the address keeps the spelling it came
    // with.
    EXPECT_EQ(ours[4], "https://" + upper + "/v3/status/9");
    EXPECT_EQ(ours[8], "https://" + host + ":443/v3/status/9"); // the port it reaches anyway
    // The dots stand in the query here and change nothing about the path, so the address is
    // accepted as it is.
    EXPECT_EQ(ours[21], base + "/v3/status/1?next=../../x");
    // A reply without a location gives no address and isn't an error in itself.
    EXPECT_FALSE(statusURL(std::nullopt, Environment::sandbox));
    // A location the resolution would tidy is refused all the same.
    EXPECT_FALSE(statusURL("/v3/status/a/../b", Environment::sandbox));
    // An unencoded space inside the location is refused, unlike the ones around it.
    EXPECT_FALSE(statusURL("/v3/status/a b", Environment::sandbox));

    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "no python3";
    std::vector<JSONValue> texts(locations.begin(), locations.end());
    // Python gets the same base address, so both sides resolve the relative locations against the
    // same place.
    const auto python = rovantest::pythonJSON(
        oracle, JSONValue::makeObject(
                    {{"status", JSONValue::makeObject({{"base", JSONValue(base)},
                                                       {"locations", JSONValue::makeArray(texts)}})}}));
    ASSERT_TRUE(python);
    // Every location is compared, including those already checked by hand above, and the message
    // names the one that differs.
    for (std::size_t i = 0; i < locations.size(); ++i) {
        const JSONValue& theirs = python->elements()[i];
        EXPECT_EQ(ours[i], theirs.isNull() ? std::nullopt : std::optional(std::string(theirs.asString())))
            << locations[i];
    }
}

TEST(TrainingPeaksJSON, OurDocuments) {
    // Entries 6, 7 and 8 are read again below by their index. The 64 nested arrays are the deepest
    // that parse; the list of refused texts has 65.
    const std::vector<std::string> valid{
        "5",
        "\"text\"",
        "true",
        "null",
        " [1, 2.5, -3e2] ",
        nested(64),
        R"("\u00e9\n\"\/\ud83d\udeb4")",
        "12345678901234567890",
        R"({"a":1,"A":2,"b":{"c":[null,false]}})",
    };
    for (const std::string& text : valid)
        EXPECT_TRUE(JSON::parse(text)) << text;
    EXPECT_EQ(parsed(valid[6]).string(), "é\n\"/🚴");
    // The number is too large for a signed 64-bit integer and is held as the nearest double.
    EXPECT_EQ(parsed(valid[7]), JSON::fromNumber(12345678901234567890.0));
    // A null in the text is a value of its own kind, so it differs from a parse that failed.
    EXPECT_EQ(parsed("null").kind(), JSON::Kind::null);
    // Names that differ in case are different members when parsing; it is the lookup by member()
    // that may ignore case.
    EXPECT_EQ(parsed(valid[8]).keys().size(), 3u);
    // The text has b before a and the built object a before b, so equality doesn't depend on the
    // order of members.
    EXPECT_EQ(parsed(R"({"b":[1,"x"],"a":true})"),
              JSON::fromObject({{"a", JSON::fromBool(true)},
                                {"b", JSON::fromArray({JSON::fromNumber(1), JSON::fromString("x")})}}));
    // The parser is strict about the text itself: trailing commas, comments, a name used twice,
    // bytes that aren't UTF-8 and a second value after the first are all refused.
    const std::vector<std::string> invalid{
        "[1,]",     R"({"a":1,})",      "// c\n1", "'a'", R"("\ud800")", "NaN", "Infinity",
        nested(65), R"({"a":1,"a":2})", "",        "1 2", "\"\xff\"",    "[",   "tru",
    };
    for (const std::string& text : invalid)
        EXPECT_FALSE(JSON::parse(text)) << text;
}

TEST(TrainingPeaksJSON, Accessors) {
    // Numbers are taken up to a billion either way, the limit included, from a JSON number or from
    // a text. Spaces around a text are dropped, also the no-break and em space, but a line break
    // is not. Hexadecimal is read too: 0x1p3 is 1 * 2^3 = 8.
    const std::vector<std::pair<JSON, std::optional<double>>> numbers{
        {JSON::fromNumber(5), 5},
        {JSON::fromString(" 12.5\t"), 12.5},
        {JSON::fromString("\u00a012\u2003"), 12},
        {JSON::fromString("12\n"), std::nullopt},
        {JSON::fromNumber(1e9), 1e9},
        {JSON::fromString("-1e9"), -1e9},
        {JSON::fromNumber(1000000001), std::nullopt},
        {JSON::fromString("1e10"), std::nullopt},
        {JSON::fromBool(true), std::nullopt},
        {JSON::fromString("+5"), 5},
        {JSON::fromString("0x1p3"), 8},
        {JSON::fromString("-0X10"), -16},
        {JSON::fromString("--5"), std::nullopt},
        {JSON::fromString("+-5"), std::nullopt},
        {JSON::fromString("0x-1"), std::nullopt},
        {JSON::fromString("0x"), std::nullopt},
        {JSON::fromString(".5"), 0.5},
        {JSON::fromString("1e400"), std::nullopt},
        {JSON::fromString("inf"), std::nullopt},
        {JSON::fromString("nan"), std::nullopt},
        {JSON::fromString("5 5"), std::nullopt},
        {JSON::fromString("1,5"), std::nullopt},
        {JSON::fromString(""), std::nullopt},
        {JSON(), std::nullopt},
    };
    for (std::size_t i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(numbers[i].first.number(), numbers[i].second) << i;

    // Ids have stricter rules than numbers: 12.0 and 0x10 as texts are refused. A JSON number must
    // be whole and below 9e15 in size, where a double still holds each integer exactly. A text
    // isn't bound by that and may use the whole 64-bit range.
    const std::vector<std::pair<JSON, std::optional<std::int64_t>>> ids{
        {JSON::fromNumber(42), 42},
        {JSON::fromNumber(42.5), std::nullopt},
        {JSON::fromNumber(-7), -7},
        {JSON::fromString("+42"), 42},
        {JSON::fromString(" -7\t"), -7},
        {JSON::fromString("9223372036854775807"), INT64_MAX},
        {JSON::fromString("-9223372036854775808"), INT64_MIN},
        {JSON::fromString("9223372036854775808"), std::nullopt},
        {JSON::fromNumber(9e15), std::nullopt},
        {JSON::fromNumber(-9e15), std::nullopt},
        {JSON::fromNumber(8999999999999999), 8999999999999999},
        {JSON::fromString("12.0"), std::nullopt},
        {JSON::fromString("+"), std::nullopt},
        {JSON::fromString("0x10"), std::nullopt},
        {JSON::fromNumber(std::nan("")), std::nullopt},
        {JSON::fromBool(false), std::nullopt},
    };
    for (std::size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(ids[i].first.id(), ids[i].second) << i;

    // An exact match wins even when another spelling comes first in the document. MESSAGE matches
    // none exactly, so it finds the first of the three.
    const JSON object = parsed(R"({"Message":"upper","message":"exact","MeSsAgE":"third","x":true})");
    EXPECT_EQ(object.member("message")->string(), "exact");
    EXPECT_EQ(object.member("MESSAGE")->string(), "upper"); // the first in document order
    EXPECT_EQ(object.member("X")->boolean(), true);
    // An absent member is a null pointer, as is a lookup in an array, so the result is checked
    // before use.
    EXPECT_EQ(object.member("y"), nullptr);
    EXPECT_EQ(parsed(R"([{"Message":"a"}])").member("Message"), nullptr);
    // Ignoring case works letter by letter: É matches é, but ß doesn't match the two letters SS.
    EXPECT_EQ(parsed(R"({"Straße":1})").member("STRASSE"), nullptr);
    EXPECT_TRUE(parsed(R"({"ÉTÉ":1})").member("été"));
    EXPECT_EQ(parsed("[1]").string(), std::nullopt);
    EXPECT_EQ(parsed("[1]").array()->size(), 1u);
    EXPECT_EQ(parsed("\"a\"").array(), std::nullopt);

    // A text that holds JSON is replaced by what it holds, even a bare number such as 7. A text
    // that doesn't parse and a value that is no text come back unchanged, so unwrapping can be
    // applied without knowing which form arrived.
    EXPECT_EQ(JSON::fromString(R"({"Steps":[1]})").unwrapped(), parsed(R"({"Steps":[1]})"));
    EXPECT_EQ(JSON::fromString("not json").unwrapped(), JSON::fromString("not json"));
    EXPECT_EQ(JSON::fromString("7").unwrapped(), JSON::fromNumber(7));
    EXPECT_EQ(JSON::fromNumber(3).unwrapped(), JSON::fromNumber(3));
}

TEST(TrainingPeaksFailure, ErrorReplies) {
    // 300 bytes with a space in front. The text is cut to 200 first and trimmed afterwards, which
    // leaves 199; trimming first would leave 200.
    std::string plain = " " + std::string(299, 'x');
    // The limit of 200 bytes falls between the two bytes of é. The half character is dropped, so
    // the message stays valid UTF-8.
    std::string cutInside = std::string(199, 'a') + "é tail";
    std::string longMessage = R"({"Message":")" + std::string(250, 'm') + "\"}";
    // The description goes before Message and Message before error, and a value that isn't a text
    // is passed over for the next. In arrays the messages and bare texts are joined by a space,
    // and other values are left out. JSON without any of these members gives an empty message, as
    // does HTML, so neither is shown raw to the user.
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"({"error":"E","error_description":"D"})", "D"},
        {R"({"error":"E","Message":"M"})", "M"},
        {R"({"error":" E \n"})", "E"},
        {R"({"error_description":5,"error":"E"})", "E"},
        {R"([{"Message":"A"},"B",3])", "A B"},
        {R"({"Errors":[{"message":"M"}]})", "M"},
        {R"({"errors":["x",{"MESSAGE":"y"},null]})", "x y"},
        {R"({"Errors":"text"})", ""},
        {R"({"other":1})", ""},
        {R"("a bare text")", ""},
        {"<html><body>Bad gateway</body></html>", ""},
        {plain, std::string(199, 'x')},
        {cutInside, std::string(199, 'a')},
        {"  busy\r\n", "busy"},
        {"\xff\xfe not text", ""},
        {"", ""},
        {longMessage, std::string(200, 'm')},
    };
    for (const auto& [body, message] : cases) {
        // The name has to be qualified: inside its own initializer, a plain failure would mean the
        // variable being declared and not the function.
        const Failure failure = TrainingPeaks::failure(503, body, {});
        EXPECT_EQ(failure, Failure::http(503, message)) << body;
    }
    // An empty message gives a sentence that ends after the status; otherwise the message follows
    // a colon.
    EXPECT_EQ(TrainingPeaks::failure(500, "<html>", {}).errorDescription(), "TrainingPeaks said 500.");
    EXPECT_EQ(TrainingPeaks::failure(400, R"({"Message":"No"})", {}).errorDescription(),
              "TrainingPeaks said 400: No");
    EXPECT_STREQ(TrainingPeaks::failure(400, R"({"Message":"No"})", {}).what(), "TrainingPeaks said 400: No");
}

TEST(TrainingPeaksFailure, Descriptions) {
    // The first two carry a detail that ends the sentence. The others are fixed texts for the user
    // and hold nothing from a reply.
    const std::vector<std::pair<Failure, std::string>> cases{
        {Failure::upload("bad file"), "TrainingPeaks couldn't read the ride: bad file"},
        {Failure::helper("no such code"), "Rovan's TrainingPeaks sign-in: no such code"},
        {Failure::notAvailable(), "TrainingPeaks isn't available in Rovan yet."},
        {Failure::notConnected(), "Connect TrainingPeaks first."},
        {Failure::declined(), "You didn't allow Rovan on TrainingPeaks."},
        {Failure::noCode(), "TrainingPeaks didn't send a sign-in code. Try connecting again."},
        {Failure::signedOut(),
         "Your TrainingPeaks sign-in has expired. Connect TrainingPeaks again in Settings."},
        {Failure::offline(), "Rovan couldn't reach TrainingPeaks. Check your connection and try again."},
        {Failure::unreadable(), "TrainingPeaks sent something Rovan couldn't read. Try again shortly."},
        {Failure::helperDown(),
         "Rovan's TrainingPeaks sign-in isn't answering. Check your connection and try again shortly."},
    };
    for (const auto& [failure, text] : cases)
        EXPECT_EQ(failure.errorDescription(), text);
    // Failures differ by status even with the same message, and by kind even with the same detail.
    EXPECT_NE(Failure::http(400, "a"), Failure::http(401, "a"));
    EXPECT_NE(Failure::upload("a"), Failure::helper("a"));
}
