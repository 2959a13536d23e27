// The plan service's sign-in: client settings and how they are cleaned, the sign-in page and the
// redirect with its state, the helper's requests, replies and refusals, the tokens with their
// checks, and the stored records read by python3.
#include "RovanCore/Links/TrainingPeaksSignIn.hpp"

#include "RovanCore/Platform/BuildSettings.hpp"
#include "RovanJSON/JSON.hpp"
#include "VoverAvu/Support/Bytes.hpp"
#include "VoverAvu/Support/UTF8.hpp"
#include "tests/Common/FailureOf.hpp"
#include "tests/Common/PythonJSON.hpp"
#include "tests/Common/Subprocess.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

using namespace rovancore;
using namespace rovancore::TrainingPeaks;

namespace {

// The script answers two kinds of request: "loads" takes JSON texts and gives each member's Python
// type and value, and "bodies" takes a kind with a value in hex and gives the expected request
// body in two forms. The path is relative to the source tree.
const std::string oracle = "tests/RovanCore/Links/signin_oracle.py";
// Fixed, so that expected addresses can be written out in full. It has the shape signInState
// gives: 32 lowercase hex digits.
const std::string state = "0123456789abcdef0123456789abcdef";
const App sandboxApp{"rovan-client", Environment::sandbox, std::string(App::defaultRedirect)};

using Headers = std::vector<std::pair<std::string, std::string>>;

// Gives the Failure a call throws, or nothing when it throws none. An empty optional never equals
// a Failure, so comparing the result with an expected one also catches a call that wrongly
// succeeds.
const auto failureOf = &rovantest::failureOf<Failure>;

// A text that doesn't parse is recorded as a test failure, and a placeholder address is returned
// so that the caller still has a URL to work with; dereferencing the empty optional would be
// undefined.
URL url(std::string_view text) {
    std::optional<URL> parsed = URL::parse(text);
    EXPECT_TRUE(parsed) << text;
    return parsed ? *parsed : *URL::parse("https://example.invalid");
}

// Gives the first state in the query, or none when the page carries none. Two pages without a
// state compare as equal, so the test that expects two different states fails on them too.
std::optional<std::string> stateOf(const URL& page) {
    for (const URL::QueryItem& item : page.queryItems())
        if (item.name == "state") return item.value;
    return std::nullopt;
}

} // namespace

TEST(TrainingPeaksApp, SettingsAreCleaned) {
    // Exactly the longest client id accepted; one more character is refused.
    const std::string longest(200, 'x');
    struct Case {
        std::optional<std::string> clientID, environment, redirect;
        std::optional<App> expected;
        const char* why;
    };
    const std::string fallback(App::defaultRedirect);
    // A bad or missing client id, or an unknown environment, gives no App at all, while an
    // unusable redirect only falls back to the default. The environment may be absent, empty,
    // padded or in capitals: " LIVE " becomes production and "" becomes sandbox. Accepted
    // redirects are trimmed but keep their capitals.
    const std::vector<Case> cases{
        {" \tid-1\r\n", std::nullopt, std::nullopt, App{"id-1", Environment::sandbox, fallback}, "trimmed"},
        {"id 1", "", std::nullopt, std::nullopt, "space inside"},
        {"idé", "", std::nullopt, std::nullopt, "non-ASCII"},
        {longest + "x", "", std::nullopt, std::nullopt, "201 characters"},
        {longest, "", std::nullopt, App{longest, Environment::sandbox, fallback}, "200 characters"},
        {"", "", std::nullopt, std::nullopt, "empty id"},
        {std::nullopt, "", std::nullopt, std::nullopt, "no id"},
        {"id", "", std::nullopt, App{"id", Environment::sandbox, fallback}, "empty environment"},
        {"id", " LIVE ", std::nullopt, App{"id", Environment::production, fallback}, "live"},
        {"id", "staging", std::nullopt, std::nullopt, "unknown environment"},
        {"id", "", "http://example.com/cb", App{"id", Environment::sandbox, fallback}, "http"},
        {"id", "", "not a url", App{"id", Environment::sandbox, fallback}, "no URL"},
        {"id", "", "example.com/cb", App{"id", Environment::sandbox, fallback}, "no scheme"},
        {"id", "", "mailto:rider@example.com", App{"id", Environment::sandbox, fallback}, "other scheme"},
        {"id", "", "HTTPS://Example.com/Cb", App{"id", Environment::sandbox, "HTTPS://Example.com/Cb"},
         "capitals kept"},
        {"id", "", " Rovan://tp/back\n", App{"id", Environment::sandbox, "Rovan://tp/back"},
         "callback scheme"},
    };
    // Each row names its reason, since the values alone don't say which rule failed.
    for (const Case& c : cases)
        EXPECT_EQ(App::from(c.clientID, c.environment, c.redirect), c.expected) << c.why;
}

// Settings from the helper go through the same trimming and naming as local ones (" cid " becomes
// "cid", "prod" becomes production), but anything unusable is thrown as a helper failure instead
// of giving no App. Members that aren't known are ignored.
TEST(TrainingPeaksApp, FromHelper) {
    const std::string unreadable = "Rovan's TrainingPeaks sign-in: it sent something Rovan couldn't read.";
    const App good = App::fromHelper(R"({"service":"trainingpeaks","client_id":" cid ","environment":"prod",)"
                                     R"("redirect_uri":"https://a.example/cb","extra":[1]})");
    EXPECT_EQ(good, (App{"cid", Environment::production, "https://a.example/cb"}));
    // A null environment counts as a missing one and gives sandbox, and a missing redirect gives
    // the default.
    EXPECT_EQ(App::fromHelper(R"({"service":"trainingpeaks","client_id":"cid","environment":null})"),
              (App{"cid", Environment::sandbox, std::string(App::defaultRedirect)}));
    // The service name must match in exact case. A client_id or redirect_uri that isn't a string
    // fails the whole reply, so the number 7 as redirect doesn't fall back to the default as an
    // unusable text does in App::from.
    for (const std::string body : {
             R"({"service":"intervals","client_id":"cid","environment":"sandbox"})",
             R"({"service":"TrainingPeaks","client_id":"cid"})",
             R"({"client_id":"cid"})",
             R"({"service":"trainingpeaks","client_id":5})",
             R"({"service":"trainingpeaks","client_id":"cid","redirect_uri":7})",
             R"({"service":"trainingpeaks","client_id":"cid","environment":"staging"})",
             R"({"service":"trainingpeaks","client_id":"c i d"})",
             R"(["trainingpeaks"])",
             "<html>",
             "",
         }) {
        const std::optional<Failure> failure = failureOf([&] { App::fromHelper(body); });
        ASSERT_TRUE(failure) << body;
        EXPECT_EQ(failure->kind(), Failure::Kind::helper) << body;
        // message() holds the bare sentence, while what() puts the name of the sign-in before it.
        EXPECT_EQ(failure->message(), "it sent something Rovan couldn't read.");
        EXPECT_EQ(failure->what(), unreadable);
    }
}

// Reading a stored App doesn't clean it: blanks around the id and a redirect that is no address
// come back unchanged. Code that uses a stored App must therefore cope with such a redirect, as
// the redirect test checks.
TEST(TrainingPeaksApp, StoredFormIsReadAsWrittenAndByPython) {
    const App app{" raw id ", Environment::production, "not cleaned"};
    EXPECT_EQ(App::fromJSON(app.toJSON()), app);
    EXPECT_EQ(app.description(), "TrainingPeaks app  raw id  (production)");
    std::ostringstream printed;
    printed << sandboxApp;
    EXPECT_EQ(printed.str(), "TrainingPeaks app rovan-client (sandbox)");
    // A stored record without redirectURI is an error; the default isn't filled in here.
    EXPECT_THROW(App::fromJSON(JSONValue::parse(R"({"clientID":"a","environment":"sandbox"})")),
                 MapDecodeError);
    // "live" is accepted in settings but not in storage, where production is written as
    // "production".
    EXPECT_THROW(
        App::fromJSON(JSONValue::parse(R"({"clientID":"a","environment":"live","redirectURI":"x"})")),
        MapDecodeError);

    // Skipping returns from the test at once, so this stands after the checks that don't need
    // python3; those still run on a machine without it.
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "no python3";
    // The stored record travels as a string inside the request, so Python parses the very text
    // that would be stored.
    const auto read = rovantest::pythonJSON(
        oracle,
        JSONValue::makeObject({{"loads", JSONValue::makeArray({JSONValue(app.toJSON().compactString())})}}));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->find("loads")->elements()[0],
              JSONValue::parse(R"({"clientID":["str"," raw id "],)"
                               R"("environment":["str","production"],)"
                               R"("redirectURI":["str","not cleaned"]})"));
}

TEST(TrainingPeaksSignInPage, AuthorizeURL) {
    // The whole address is compared, which fixes the order of the parameters and their escaping: a
    // space in the scope becomes %20 rather than a plus, and the colons and slashes of the
    // redirect are escaped so that it stays one value.
    EXPECT_EQ(authorizeURL(sandboxApp, state).string(),
              std::string(build::planServiceSandboxOAuth) +
                  "/OAuth/Authorize?response_type=code&client_id=rovan-client"
                  "&scope=athlete%3Aprofile%20workouts%3Aread%20file%3Awrite"
                  "&redirect_uri=rovan%3A%2F%2Ftrainingpeaks&state=" +
                  state);
    // The blank in the id shows that the client id is escaped as well, and the environment alone
    // picks the other host.
    const App production{"a b", Environment::production, "https://x.example/cb?y=1"};
    EXPECT_TRUE(authorizeURL(production, state)
                    .string()
                    .starts_with(std::string(build::planServiceProductionOAuth) +
                                 "/OAuth/Authorize?response_type=code&client_id="
                                 "a%20b&"));

    // Checks the shape and that two calls differ. A repeated state would let the redirect of one
    // sign-in pass for another's.
    const std::string one = signInState();
    const std::string two = signInState();
    EXPECT_NE(one, two);
    for (const std::string& fresh : {one, two}) {
        ASSERT_EQ(fresh.size(), 32u);
        EXPECT_EQ(fresh.find_first_not_of("0123456789abcdef"), std::string::npos) << fresh;
    }
    EXPECT_NE(stateOf(authorizeURL(sandboxApp, signInState())),
              stateOf(authorizeURL(sandboxApp, signInState())));
}

// The redirect must match the app's own address and carry the expected state before its code or
// its error counts. A refusal by the rider is told apart from the other failures, which all end as
// noCode.
TEST(TrainingPeaksSignInPage, CodeFromRedirect) {
    // Starts with an ampersand because it is appended to a query that already has a parameter.
    const std::string s = "&state=" + state;
    struct Case {
        std::string redirect;
        std::optional<std::string> code; // none: the failure below
        // Not looked at when a code is expected; those rows leave it as {}.
        Failure::Kind failure;
        const char* why;
    };
    // A non-empty code wins even beside an error, and an empty one counts as missing, so
    // access_denied then decides. In a%2Bb+c the escape becomes a plus and the literal plus stays
    // a plus, not a blank. With repeated parameters the first counts, for the state as well: a
    // wrong one ahead of the right one fails.
    const std::vector<Case> cases{
        {"rovan://trainingpeaks?code=abc&error=x" + s, "abc", {}, "code wins over error"},
        {"rovan://trainingpeaks?code=&error=access_denied" + s, {}, Failure::Kind::declined, "declined"},
        {"rovan://trainingpeaks?error=access_denied" + s, {}, Failure::Kind::declined, "declined, no code"},
        {"rovan://trainingpeaks?error=server_error" + s, {}, Failure::Kind::noCode, "other error"},
        {"rovan://trainingpeaks?code" + s, {}, Failure::Kind::noCode, "code without value"},
        {"rovan://trainingpeaks", {}, Failure::Kind::noCode, "no query"},
        {"ROVAN://TrainingPeaks?code=a%2Bb+c" + s, "a+b+c", {}, "decoded, case of scheme and host"},
        {"rovan://trainingpeaks?state=" + state + "&code=first&code=second", "first", {}, "first code"},
        // The state and the address must be this sign-in's own.
        {"rovan://trainingpeaks?code=abc", {}, Failure::Kind::noCode, "missing state"},
        {"rovan://trainingpeaks?code=abc&state=", {}, Failure::Kind::noCode, "empty state"},
        {"rovan://trainingpeaks?code=abc&state=" + std::string(32, 'f'),
         {},
         Failure::Kind::noCode,
         "wrong state"},
        {"rovan://trainingpeaks?code=abc&state=" + state.substr(1), {}, Failure::Kind::noCode, "state cut"},
        {"rovan://trainingpeaks?code=abc&state=" + std::string(32, 'f') + s,
         {},
         Failure::Kind::noCode,
         "first state counts"},
        {"rovan://trainingpeaks?code=abc&state=0123456789ABCDEF0123456789ABCDEF",
         {},
         Failure::Kind::noCode,
         "state case"},
        {"evil://trainingpeaks?code=abc" + s, {}, Failure::Kind::noCode, "another scheme"},
        {"https://trainingpeaks?code=abc" + s, {}, Failure::Kind::noCode, "https scheme"},
        {"rovan://evil?code=abc" + s, {}, Failure::Kind::noCode, "another host"},
        {"rovan://trainingpeaks/x?code=abc" + s, {}, Failure::Kind::noCode, "another path"},
        {"rovan://trainingpeaks/?code=abc" + s, {}, Failure::Kind::noCode, "a path where none is"},
        {"rovan://user@trainingpeaks:1?code=abc" + s, "abc", {}, "user and port are not compared"},
    };
    for (const Case& c : cases) {
        if (c.code) {
            EXPECT_EQ(code(url(c.redirect), state, sandboxApp), *c.code) << c.why;
            continue;
        }
        // The call's result is dropped, as only what it throws matters here.
        const std::optional<Failure> failure = failureOf([&] { code(url(c.redirect), state, sandboxApp); });
        ASSERT_TRUE(failure) << c.why;
        EXPECT_EQ(failure->kind(), c.failure) << c.why;
    }

    // A state reused from an earlier sign-in is not this one's.
    const std::string earlier = signInState();
    const std::string now = signInState();
    const URL replayed = url("rovan://trainingpeaks?code=abc&state=" + earlier);
    // Passing with its own state shows that the address and code are in order, so the failure
    // below can only come from the state.
    EXPECT_EQ(code(replayed, earlier, sandboxApp), "abc");
    EXPECT_EQ(failureOf([&] { code(replayed, now, sandboxApp); }), Failure::noCode());
    // No expected state, no code, even when the redirect's state is empty too.
    EXPECT_EQ(failureOf([&] { code(url("rovan://trainingpeaks?code=abc&state="), "", sandboxApp); }),
              Failure::noCode());

    // Scheme and host are compared without regard to case, but the path with it: example.COM/back
    // matches Example.com/back, and /Back doesn't.
    const App web{"id", Environment::sandbox, "https://Example.com/back"};
    EXPECT_EQ(code(url("https://example.COM/back?code=c" + s), state, web), "c");
    EXPECT_EQ(failureOf([&] { code(url("https://example.com/Back?code=c" + s), state, web); }),
              Failure::noCode());
    // A redirect that can't be parsed matches no address, not even the default one, so the result
    // is the ordinary noCode.
    const App stored{"id", Environment::sandbox, "no url"};
    EXPECT_EQ(failureOf([&] { code(url("rovan://trainingpeaks?code=c" + s), state, stored); }),
              Failure::noCode());
}

TEST(TrainingPeaksHelper, Requests) {
    const URL helper = url("https://signin.example/tp");
    // No body makes this a GET for the settings; with a body it becomes a POST and gains a
    // Content-Type header.
    const HttpRequest settings = helperRequest(helper, std::nullopt, "Rovan/1");
    EXPECT_EQ(settings.url, "https://signin.example/tp");
    EXPECT_EQ(settings.method, "GET");
    EXPECT_EQ(settings.headers, (Headers{{"User-Agent", "Rovan/1"}, {"Accept", "application/json"}}));
    EXPECT_TRUE(settings.body.empty());
    EXPECT_EQ(settings.totalTimeout, std::chrono::seconds(20));
    // Must stay off for helper requests, because the plain-http test below relies on the transport
    // refusing such an address.
    EXPECT_FALSE(settings.allowPlainHttp);

    const HttpRequest exchange = helperRequest(helper, helperBody(Grant::code("c0de")), "Rovan/1");
    EXPECT_EQ(exchange.method, "POST");
    EXPECT_EQ(exchange.headers, (Headers{{"User-Agent", "Rovan/1"},
                                         {"Accept", "application/json"},
                                         {"Content-Type", "application/json"}}));
    // The body is built from a sorted map, so "action" comes first and the text can be compared
    // exactly.
    EXPECT_EQ(exchange.body, R"({"action":"code","code":"c0de"})");
    EXPECT_EQ(exchange.totalTimeout, std::chrono::seconds(20));
    EXPECT_EQ(helperBody(Grant::refresh("r/1")),
              (std::map<std::string, std::string>{{"action", "refresh"}, {"refresh_token", "r/1"}}));

    // Withdrawing goes straight to the plan service and not through the helper. The access token
    // travels only in the Authorization header, and the body stays empty.
    const HttpRequest withdraw = deauthorizeRequest(sandboxApp, "acc.ess", "Rovan/1");
    EXPECT_EQ(withdraw.url, std::string(build::planServiceSandboxOAuth) + "/oauth/deauthorize");
    EXPECT_EQ(withdraw.method, "POST");
    EXPECT_EQ(withdraw.headers, (Headers{{"Authorization", "Bearer acc.ess"}, {"User-Agent", "Rovan/1"}}));
    EXPECT_TRUE(withdraw.body.empty());
    EXPECT_EQ(withdraw.totalTimeout, std::chrono::seconds(20));
}

// A plain-http helper address sends nothing: the project's transport refuses it before connecting.
TEST(TrainingPeaksHelper, PlainHttpAddressSendsNothing) {
    CurlHttpClient client;
    const HttpRequest request =
        helperRequest(url("http://127.0.0.1:9/tp"), helperBody(Grant::refresh("refresh-token")), "Rovan/1");
    try {
        client.send(request);
        FAIL() << "sent";
    } catch (const HttpError& error) {
        // The reason tells a refused address from a connection that was tried and failed; the
        // latter would mean that sending had begun.
        EXPECT_EQ(error.reason, HttpError::Reason::badAddress);
        // The error text may end up in front of a reader, so it must not repeat the token from the
        // body.
        EXPECT_EQ(std::string(error.what()).find("refresh-token"), std::string::npos);
    }
}

// python3 builds the body from the grant's kind and its value's bytes alone, so our JSON writer is
// not on both sides. Values of ASCII below DEL give json.dumps's own bytes; DEL and non-ASCII
// characters are written as they are, as json.dumps writes them with ensure_ascii=False.
TEST(TrainingPeaksHelper, BodyMatchesPython) {
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "no python3";
    // Covers quotes, both slashes, named and unnamed control characters, then DEL, then UTF-8 of
    // two, three and four bytes. U+2028 and a character beyond U+FFFF are among them because JSON
    // writers often treat those differently.
    const std::vector<Grant> grants{Grant::code("abc"), Grant::refresh("r/t+=="),
                                    Grant::code("quote\" back\\ slash/ tab\t nl\n cr\r ctl\x01\x1f"),
                                    Grant::code("del\x7f"),
                                    Grant::refresh("caf\xC3\xA9 \xE2\x80\xA8 \xF0\x9F\x9A\xB2")};
    std::vector<JSONValue> asked;
    // The value goes over in hex, so an escaping mistake in our writer can't reach Python and be
    // mirrored in its answer.
    for (const Grant& grant : grants)
        asked.push_back(JSONValue::makeArray({JSONValue(grant.kind == Grant::Kind::code ? "code" : "refresh"),
                                              JSONValue(voveravu::hex(voveravu::view(grant.value)))}));
    const auto dumped =
        rovantest::pythonJSON(oracle, JSONValue::makeObject({{"bodies", JSONValue::makeArray(asked)}}));
    ASSERT_TRUE(dumped);
    for (std::size_t i = 0; i < grants.size(); ++i) {
        const auto forms = dumped->find("bodies")->elements()[i].elements();
        const std::string& value = grants[i].value;
        // Picks the form to compare with: "abc" uses the first, "del\x7f" and the accented value
        // the second. Where char is signed, non-ASCII bytes are negative and fail c >= 0; where it
        // is unsigned, they are above 0x7f and fail the other half.
        const bool plain = std::all_of(value.begin(), value.end(), [](char c) { return c >= 0 && c < 0x7f; });
        EXPECT_EQ(helperRequest(url("https://h.example"), helperBody(grants[i]), "UA").body,
                  forms[plain ? 0 : 1].asString())
            << i;
    }
}

TEST(TrainingPeaksTokens, FromReply) {
    // The time is passed in rather than read from a clock, so expiry times can be compared
    // exactly.
    const double t = 1'700'000'000;
    // The added members must begin with a comma, since they follow refresh_token directly; an
    // empty text adds none.
    const auto reply = [](std::string members) {
        return R"({"access_token":"acc","refresh_token":"ref")" + members + "}";
    };
    struct Lifetime {
        std::string member;
        double expected;
    };
    // A lifetime that is missing, null, zero or negative becomes 600 seconds, and a very long one
    // is held to 2,592,000 seconds, which is 30 days. Anything between is kept, even half a
    // second.
    for (const Lifetime& c : std::vector<Lifetime>{{R"(,"expires_in":3600)", t + 3600},
                                                   {R"(,"expires_in":0)", t + 600},
                                                   {R"(,"expires_in":-5)", t + 600},
                                                   {"", t + 600},
                                                   {R"(,"expires_in":null)", t + 600},
                                                   {R"(,"expires_in":10000000)", t + 2'592'000},
                                                   {R"(,"expires_in":1e300)", t + 2'592'000},
                                                   {R"(,"expires_in":0.5)", t + 0.5}})
        EXPECT_EQ(tokens(reply(c.member), sandboxApp, std::nullopt, t).expiresAt, c.expected) << c.member;

    // The client id and environment are taken from the app, since the reply doesn't name them.
    // Unknown members are ignored.
    const Tokens first = tokens(reply(R"(,"expires_in":3600,"scope":"athlete:profile","other":{})"),
                                sandboxApp, std::nullopt, t);
    EXPECT_EQ(first, (Tokens{"acc", "ref", t + 3600, "athlete:profile", Environment::sandbox, "rovan-client",
                             std::nullopt, std::nullopt}));

    Tokens previous = first;
    previous.athleteID = 42;
    previous.athleteName = "Rider";
    // A refresh reply may leave out the refresh token and scope; both then come from the earlier
    // tokens, as do the athlete's id and name. The expiry is counted anew: t + 10 + 3600 is t +
    // 3610.
    const std::string refreshed = R"({"access_token":"new","expires_in":3600})";
    EXPECT_EQ(tokens(refreshed, sandboxApp, previous, t + 10),
              (Tokens{"new", "ref", t + 3610, "athlete:profile", Environment::sandbox, "rovan-client", 42,
                      "Rider"}));
    const App other{"other", Environment::production, "x"};
    // Values in the reply replace the earlier ones, and the client id and environment follow the
    // app given now. The athlete is carried over even though the app differs.
    const Tokens moved =
        tokens(R"({"access_token":"n","refresh_token":"r2","scope":"s"})", other, previous, t);
    EXPECT_EQ(moved, (Tokens{"n", "r2", t + 600, "s", Environment::production, "other", 42, "Rider"}));

    // The earlier refresh token helps only when the reply has none: an empty one fails even with
    // earlier tokens at hand. The first row is the reply that worked above, now with nothing to
    // fall back on. A lifetime given as a string fails, although null is accepted.
    const std::vector<std::pair<std::string, std::optional<Tokens>>> unreadable{
        {refreshed, std::nullopt},
        {R"({"access_token":"a","refresh_token":""})", previous},
        {R"({"access_token":"a","refresh_token":null})", std::nullopt},
        {R"({"access_token":"","refresh_token":"r"})", previous},
        {R"({"refresh_token":"r"})", previous},
        {reply(R"(,"expires_in":"3600")"), previous},
        {reply(R"(,"scope":5)"), previous},
        {R"({"access_token":7,"refresh_token":"r"})", previous},
        {"[]", previous},
        {"not json", previous},
        {"", previous},
    };
    // The captures with initialisers give the lambda plain references, because structured bindings
    // can't be captured directly before C++20.
    for (const auto& [body, before] : unreadable)
        EXPECT_EQ(failureOf([&, &body = body, &before = before] { tokens(body, sandboxApp, before, t); }),
                  Failure::unreadable())
            << body;
}

// The access token goes into a header as it is: only an RFC 6750 b64token passes.
TEST(TrainingPeaksTokens, AccessTokenIsABearerToken) {
    // Equals signs are allowed only as padding at the end, after at least one other character.
    for (const std::string good : {"abc", "a-b.c_d~e+f/g", "abc==", "A0=", "gAAAA.x/y+z"}) {
        EXPECT_TRUE(isBearerToken(good)) << good;
        const std::string body =
            JSONValue::makeObject({{"access_token", JSONValue(good)}, {"refresh_token", "r"}})
                .compactString();
        EXPECT_EQ(tokens(body, sandboxApp, std::nullopt, 0).access, good);
    }
    // A line break in the token would end the header early and let the rest pass as a header of
    // its own, as "X-Injected: 1" would here.
    for (const std::string bad : {"ab\rc", "ab\nc", "ab\r\nX-Injected: 1", "a b", "a\"b", "ab=cd", "=",
                                  "==", "", "a\tb", "tok\xC3\xA9", "a,b", "a;b"}) {
        EXPECT_FALSE(isBearerToken(bad)) << bad;
        // The writer escapes the bad characters, so the reply is valid JSON and fails for its
        // token, not for its syntax.
        const std::string body =
            JSONValue::makeObject({{"access_token", JSONValue(bad)}, {"refresh_token", "r"}}).compactString();
        EXPECT_EQ(failureOf([&] { tokens(body, sandboxApp, std::nullopt, 0); }), Failure::unreadable())
            << bad;
    }
}

TEST(TrainingPeaksTokens, ExpiryAndBelonging) {
    const Tokens tokens{"a",          "r",         1000, std::nullopt, Environment::sandbox, "rovan-client",
                        std::nullopt, std::nullopt};
    // The tokens expire at 1000. At 940 there are 60 seconds left, which is still enough; at 941
    // there are 59, which counts as soon, and so does any time past the expiry.
    EXPECT_FALSE(tokens.expiresSoon(940));
    EXPECT_TRUE(tokens.expiresSoon(941));
    EXPECT_TRUE(tokens.expiresSoon(2000));
    EXPECT_TRUE(tokens.belong(sandboxApp));
    // Only the client id and environment decide whether tokens belong to an app, so a changed
    // redirect doesn't cost the rider the sign-in.
    EXPECT_TRUE(tokens.belong(App{"rovan-client", Environment::sandbox, "https://elsewhere.example"}));
    EXPECT_FALSE(tokens.belong(App{"rovan-client", Environment::production, "x"}));
    EXPECT_FALSE(tokens.belong(App{"another", Environment::sandbox, "x"}));
}

TEST(TrainingPeaksTokens, StoredFormIsReadAsWrittenAndByPython) {
    // The largest 64-bit id would change if it passed through a double on the way, and .25 is
    // exact in binary, so both must come back unaltered. The name holds a non-ASCII letter.
    const Tokens full{
        "acc.ess", "ref/resh", 1'700'000'000.25, "athlete:profile workouts:read", Environment::production,
        "cid",     INT64_MAX,  "Ana Bø"};
    const Tokens bare{"a", "r", 12, std::nullopt, Environment::sandbox, "c", std::nullopt, std::nullopt};
    for (const Tokens& tokens : {full, bare})
        EXPECT_EQ(Tokens::fromJSON(JSONValue::parse(tokens.toJSON().compactString())), tokens);
    const JSONValue bareJSON = bare.toJSON();
    // Absent optional values are left out of the record, not written as null, so five members
    // remain.
    EXPECT_EQ(bareJSON.size(), 5u);
    EXPECT_EQ(bareJSON.find("scope"), nullptr);
    EXPECT_EQ(bareJSON.find("athleteID"), nullptr);
    EXPECT_EQ(bareJSON.find("athleteName"), nullptr);

    // Each of the five required members is removed in turn, and every such record must be refused.
    for (const std::string missing : {"access", "refresh", "expiresAt", "environment", "clientID"}) {
        std::vector<std::pair<std::string, JSONValue>> members;
        for (const auto& member : bareJSON.members())
            if (member.key() != missing) members.emplace_back(std::string(member.key()), member.value());
        EXPECT_THROW(Tokens::fromJSON(JSONValue::makeObject(std::move(members))), MapDecodeError) << missing;
    }
    try {
        // "live" isn't a stored environment name, so reading fails with both tokens already in the
        // record. The error text must not quote either of them.
        Tokens::fromJSON(JSONValue::parse(R"({"access":"secret-a","refresh":"secret-r","expiresAt":1,)"
                                          R"("environment":"live","clientID":"c"})"));
        FAIL();
    } catch (const MapDecodeError& error) {
        EXPECT_EQ(std::string(error.what()).find("secret"), std::string::npos) << error.what();
    }

    // The printed form names only the environment and the athlete, with a question mark when the
    // id is unknown, so tokens don't reach a log this way.
    EXPECT_EQ(full.description(), "TrainingPeaks tokens (production, athlete 9223372036854775807)");
    std::ostringstream printed;
    printed << bare;
    EXPECT_EQ(printed.str(), "TrainingPeaks tokens (sandbox, athlete ?)");

    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "no python3";
    // Compact and indented texts are both sent, and Python must read the same members from each.
    // The type names also show that the athlete id stays an integer and the expiry a fraction.
    const auto read = rovantest::pythonJSON(
        oracle,
        JSONValue::makeObject({{"loads", JSONValue::makeArray({JSONValue(full.toJSON().compactString()),
                                                               JSONValue(full.toJSON().prettyString())})}}));
    ASSERT_TRUE(read);
    const JSONValue expected = JSONValue::parse(
        R"({"access":["str","acc.ess"],"refresh":["str","ref/resh"],"expiresAt":["float","1700000000.25"],)"
        R"("scope":["str","athlete:profile workouts:read"],"environment":["str","production"],)"
        R"("clientID":["str","cid"],"athleteID":["int","9223372036854775807"],"athleteName":["str","Ana Bø"]})");
    for (const JSONValue& each : read->find("loads")->elements())
        EXPECT_EQ(each, expected);
}

TEST(TrainingPeaksHelper, Refusals) {
    // Member names match in any case. A member of the wrong type is treated as missing, but the
    // reply still counts as a refusal; only something other than a JSON object gives none.
    EXPECT_EQ(helperRefusal(R"({"From":"helper","MESSAGE":"bad"})"), (Refusal{"helper", "bad"}));
    EXPECT_EQ(helperRefusal(R"({"from":"helper","From":"trainingpeaks"})"),
              (Refusal{"helper", std::nullopt}));
    EXPECT_EQ(helperRefusal(R"({"from":3,"message":["x"]})"), (Refusal{std::nullopt, std::nullopt}));
    EXPECT_EQ(helperRefusal("{}"), (Refusal{}));
    EXPECT_EQ(helperRefusal("[]"), std::nullopt);
    EXPECT_EQ(helperRefusal("\"helper\""), std::nullopt);
    EXPECT_EQ(helperRefusal("oops"), std::nullopt);

    const std::string long300(300, 'm');
    struct Case {
        std::int64_t status;
        std::string body;
        Failure expected;
        std::string description;
    };
    // The sender decides the kind of failure: the plan service gives an http failure with the
    // status, the helper gives its own message, and any other sender or an unreadable body means
    // helperDown, as does a helper without a message. Messages are trimmed and cut to 200
    // characters. In the last row 196 letters, six blanks and "tail" make 206; the cut leaves four
    // blanks at the end, which must go too.
    const std::vector<Case> cases{
        {400, R"({"from":"trainingpeaks","message":""})", Failure::http(400, ""), "TrainingPeaks said 400."},
        {400, R"({"from":"trainingpeaks","message":" invalid_grant \n"})",
         Failure::http(400, "invalid_grant"), "TrainingPeaks said 400: invalid_grant"},
        {502, R"({"from":"trainingpeaks"})", Failure::http(502, ""), "TrainingPeaks said 502."},
        {400, R"({"from":"helper","message":"  code used  "})", Failure::helper("code used"),
         "Rovan's TrainingPeaks sign-in: code used"},
        {400, R"({"from":"helper"})", Failure::helperDown(), ""},
        {400, R"({"from":"helper","message":" \n "})", Failure::helperDown(), ""},
        {500, R"({"from":"proxy","message":"x"})", Failure::helperDown(), ""},
        {500, R"({"message":"x"})", Failure::helperDown(), ""},
        {500, "<html>bad gateway</html>", Failure::helperDown(), ""},
        {500, "", Failure::helperDown(), ""},
        {400, R"({"from":"helper","message":")" + long300 + "\"}", Failure::helper(std::string(200, 'm')),
         ""},
        // The cut falls in blanks: trimmed after it.
        {400, R"({"from":"helper","message":"  )" + std::string(196, 'm') + "      tail\"}",
         Failure::helper(std::string(196, 'm')), ""},
    };
    for (const Case& c : cases) {
        const Failure failure = helperFailure(c.status, c.body, {});
        EXPECT_EQ(failure, c.expected) << c.body;
        // An empty description means the row doesn't check the wording.
        if (!c.description.empty()) {
            EXPECT_EQ(failure.errorDescription(), c.description) << c.body;
        }
    }
    // The refusal the fuzzer found: its cut fell on four spaces.
    std::ifstream found(rovantest::sourceDir() +
                            "/fuzz/corpus/TrainingPeaksSignIn/refusal_trailing_blanks.json",
                        std::ios::binary);
    const std::string refusal((std::istreambuf_iterator<char>(found)), std::istreambuf_iterator<char>());
    // A file that can't be opened reads as an empty text, so this stops the test rather than
    // letting it go on without its sample.
    ASSERT_FALSE(refusal.empty());
    const Failure trailing = helperFailure(401, refusal, {"old-refresh"});
    EXPECT_EQ(trailing.kind(), Failure::Kind::helper);
    // Trimming once more must change nothing, which shows that no blanks were left by the cut.
    EXPECT_EQ(voveravu::trimmedBlanks(trailing.message(), true), trailing.message());
    EXPECT_FALSE(trailing.message().empty());

    // A helper that echoes what the request carried does not pass it on, even where the cut falls.
    const std::string secret = "R3fresh-Tok3n-Zq9";
    // The third argument lists what the request carried; wherever one of those values appears in
    // the message, an ellipsis replaces it.
    EXPECT_EQ(helperFailure(400, R"({"from":"helper","message":"bad token )" + secret + "\"}", {secret}),
              Failure::helper("bad token …"));
    // 190 letters and the 17 characters of the secret make 207, so cutting at 200 first would
    // leave ten characters of it that no longer match the whole. Replacing must therefore come
    // before the cut.
    const Failure cut = helperFailure(
        400, R"({"from":"trainingpeaks","message":")" + std::string(190, 'x') + secret + "\"}", {secret});
    EXPECT_EQ(cut.message(), std::string(190, 'x') + "…");

    // Only 400 and 401 count, and only when the plan service itself is named as the sender. The
    // member's name may be in any case but its value may not, and a refusal by the helper or an
    // unreadable body never ends the sign-in.
    EXPECT_TRUE(signInIsGone(400, R"({"from":"trainingpeaks"})"));
    EXPECT_TRUE(signInIsGone(401, R"({"FROM":"trainingpeaks","message":"revoked"})"));
    EXPECT_FALSE(signInIsGone(500, R"({"from":"trainingpeaks"})"));
    EXPECT_FALSE(signInIsGone(403, R"({"from":"trainingpeaks"})"));
    EXPECT_FALSE(signInIsGone(401, R"({"from":"helper","message":"no"})"));
    EXPECT_FALSE(signInIsGone(401, R"({"from":"TrainingPeaks"})"));
    EXPECT_FALSE(signInIsGone(401, "not json"));
}
