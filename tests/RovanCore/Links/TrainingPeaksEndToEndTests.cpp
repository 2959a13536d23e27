// The plan service's client and sign-in end to end: through the service transport over the real
// web client to the loopback mock of the service and of the game's sign-in helper
// (tests/Common/ServiceMock.hpp), whose host stands for the service's sign-in and API hosts. The
// application's token source is played by a stand-in that gives the service's current token when
// asked afresh, and by one that signs in and refreshes through the helper; the pause between status
// checks is a recorder that does not wait. Then the hostile answers, and that no token or code shows
// anywhere but where it must.
#include "RovanCore/Links/TrainingPeaksClient.hpp"
#include "RovanCore/Links/TrainingPeaksSignIn.hpp"

#include "RovanCore/Links/HttpServiceTransport.hpp"
#include "VoverAvu/Support/Base64.hpp"
#include "tests/Common/FailureOf.hpp"
#include "tests/Common/ServiceMock.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <sstream>

using namespace rovancore;
using namespace rovancore::TrainingPeaks;

namespace {

const std::string userAgent = "Rovan/9";
const std::string helperPath = "/helper";
const double fixedNow = 1'750'000'000;

// Random-looking, so that no fixed text of ours holds a piece of one by chance.
const std::string signInCode = "Cd7-Qm2Lx9Vw4";
const std::string firstAccess = "Ax1.Pq8Zr3_Tn6";
const std::string firstRefresh = "Rf1/Kw5Hs8+Yb2";
const std::string secondAccess = "Ax2.Mv4Jd7_Wc3";
const std::string secondRefresh = "Rf2/Lg6Nt1+Qe9";
const std::vector<std::string> secrets{signInCode, firstAccess, firstRefresh, secondAccess, secondRefresh};

JSONValue tokenReply(const std::string& access, std::optional<std::string> refresh) {
    std::vector<std::pair<std::string, JSONValue>> members{{"access_token", access}, {"expires_in", 3600}};
    if (refresh) members.emplace_back("refresh_token", *refresh);
    members.emplace_back("scope", "athlete:profile workouts:read file:write");
    return JSONValue::makeObject(std::move(members));
}

// Two steps of 10 and 5 minutes at 70 % and 100 % of the threshold.
JSONValue structure() {
    const auto step = [](int minutes, int percent) {
        return JSONValue::makeObject(
            {{"Length", JSONValue::makeObject({{"Value", minutes}, {"Unit", "min"}})},
             {"IntensityTarget", JSONValue::makeObject({{"Unit", "percentOfFtp"}, {"Value", percent}})}});
    };
    return JSONValue::makeArray({step(10, 70), step(5, 100)});
}

JSONValue calendarEntry(std::int64_t id, std::string_view day, std::string_view type,
                        std::vector<std::pair<std::string, JSONValue>> more) {
    std::vector<std::pair<std::string, JSONValue>> members{{"Id", id},
                                                           {"WorkoutDay", std::string(day) + "T00:00:00"},
                                                           {"WorkoutType", type},
                                                           {"Title", "Session " + std::to_string(id)},
                                                           {"Completed", false}};
    for (auto& member : more) {
        // One of the members above is replaced, any other added.
        const auto same = std::find_if(members.begin(), members.end(),
                                       [&](const auto& had) { return had.first == member.first; });
        if (same != members.end())
            same->second = std::move(member.second);
        else
            members.push_back(std::move(member));
    }
    return JSONValue::makeObject(std::move(members));
}

// The services as the tests below find them: the helper hands out its client and exchanges one
// code and one refresh token; the API takes `access`.
JSONValue service(std::vector<std::string> access, std::string locationName = "Location",
                  std::vector<std::pair<std::string, JSONValue>> answers = {}, bool refreshKnown = true) {
    std::vector<JSONValue> taken(access.begin(), access.end());
    return JSONValue::makeObject(
        {{"helper",
          JSONValue::makeObject(
              {{"settings", JSONValue::makeObject({{"service", "trainingpeaks"},
                                                   {"client_id", "rovan-test"},
                                                   {"environment", "sandbox"},
                                                   {"redirect_uri", "rovan://trainingpeaks"}})},
               {"codes", JSONValue::makeObject({{signInCode, tokenReply(firstAccess, firstRefresh)}})},
               {"refresh",
                refreshKnown ? JSONValue::makeObject({{firstRefresh, tokenReply(secondAccess, std::nullopt)}})
                             : JSONValue::makeObject({})}})},
         {"plan",
          JSONValue::makeObject(
              {{"access", JSONValue::makeArray(std::move(taken))},
               {"profile",
                JSONValue::makeObject({{"Id", 42}, {"FirstName", " Ann "}, {"LastName", "Rider"}})},
               {"workouts",
                JSONValue::makeArray(
                    {calendarEntry(7002, "2025-03-09", "Bike", {{"Structure", structure()}}),
                     calendarEntry(7001, "2025-03-09", "MTB", {{"Structure", structure().compactString()}}),
                     calendarEntry(7003, "2025-03-08", "Bike",
                                   {{"Structure", structure()}, {"Completed", true}}),
                     calendarEntry(7004, "2025-03-08", "Run", {{"Structure", structure()}}),
                     calendarEntry(7005, "2025-03-10", "bike", {})})},
               {"locationName", locationName},
               {"pollsBeforeDone", 2},
               {"firstWorkout", 9000}})},
         {"answers", JSONValue::makeObject(std::move(answers))}});
}

// The application's token source: the first token, and the service's current one when asked
// afresh (as a refresh would bring it); the pause records what it is asked to wait.
struct Rider {
    ServiceTransport transport;
    std::string current = firstAccess;
    std::string fresh = secondAccess;
    std::vector<bool> asked{};
    std::vector<double> pauses{};

    Client client() {
        return Client{Environment::sandbox, transport,
                      [this](bool renew) {
                          asked.push_back(renew);
                          if (renew) current = fresh;
                          return current;
                      },
                      userAgent, [this](double seconds) { pauses.push_back(seconds); }};
    }
};

// The application's side of the sign-in: it reads the helper's client settings, takes the code the
// sign-in page hands its callback, keeps the tokens and refreshes them through the helper when the
// service refuses the access token.
struct SignedIn {
    ServiceTransport transport;
    URL helper = *URL::parse(std::string(rovantest::ServiceMock::serviceHost) + helperPath);
    std::optional<App> app;
    std::optional<Tokens> tokens;
    std::vector<double> pauses;

    ServiceReply toHelper(const std::optional<std::map<std::string, std::string>>& body) const {
        try {
            return transport(helperRequest(helper, body, userAgent));
        } catch (const ServiceTransportError&) {
            throw Failure::helperDown();
        }
    }
    static bool ok(const ServiceReply& reply) { return reply.status >= 200 && reply.status <= 299; }

    // The page is the browser's: here its redirect comes back at once with the code and the state.
    void connect(const std::string& givenCode) {
        const ServiceReply settings = toHelper(std::nullopt);
        if (!ok(settings)) throw helperFailure(settings.status, settings.body, {});
        app = App::fromHelper(settings.body);
        const std::string state = signInState();
        const URL page = authorizeURL(*app, state);
        EXPECT_EQ(page.host(), "127.0.0.1");
        EXPECT_EQ(page.path(), "/OAuth/Authorize");
        const std::string code = TrainingPeaks::code(
            *URL::parse(app->redirectURI + "?code=" + givenCode + "&state=" + state), state, *app);
        const ServiceReply reply = toHelper(helperBody(Grant::code(code)));
        if (!ok(reply)) throw helperFailure(reply.status, reply.body, {code});
        tokens = TrainingPeaks::tokens(reply.body, *app, std::nullopt, fixedNow);
    }
    std::string token(bool fresh) {
        if (!tokens || !app || !tokens->belong(*app)) throw Failure::notConnected();
        if (fresh || tokens->expiresSoon(fixedNow)) {
            const std::string refresh = tokens->refresh;
            const ServiceReply reply = toHelper(helperBody(Grant::refresh(refresh)));
            if (!ok(reply)) {
                if (signInIsGone(reply.status, reply.body)) {
                    tokens.reset();
                    throw Failure::signedOut();
                }
                throw helperFailure(reply.status, reply.body, {refresh});
            }
            tokens = TrainingPeaks::tokens(reply.body, *app, tokens, fixedNow);
        }
        return tokens->access;
    }
    Client client() {
        return Client{Environment::sandbox, transport, [this](bool fresh) { return token(fresh); }, userAgent,
                      [this](double seconds) { pauses.push_back(seconds); }};
    }
};

class TrainingPeaksEndToEnd : public rovantest::ServiceMockSuite {
protected:
    static void SetUpTestSuite() {
        ServiceMockSuite::SetUpTestSuite();
        // The mock's own port, named as a deployment may name its hosts' ports.
        const std::string host = mock_->https("");
        hostsSet_ = useHosts(Hosts{host, host, host, host}) || api(Environment::sandbox).string() == host;
    }
    void SetUp() override {
        ServiceMockSuite::SetUp();
        if (IsSkipped()) return;
        // The hosts are the process's: CTest runs this suite in a process of its own.
        if (!hostsSet_)
            GTEST_SKIP() << "the plan service's hosts were in use before this suite: run it alone";
        mock_->setState(service({firstAccess}));
        rider_.transport = mock_->transport();
        signedIn_.transport = rider_.transport;
    }

    Rider rider_;
    SignedIn signedIn_;
    static inline bool hostsSet_ = false;
};

const auto failureOf = &rovantest::failureOf<Failure>;

} // namespace

TEST_F(TrainingPeaksEndToEnd, AthletePlannedRidesAndUploadsPolledToTheEnd) {
    const std::size_t before = mock_->requests().size();
    const Client client = rider_.client();
    EXPECT_EQ(client.athlete(), (Athlete{42, "Ann Rider"}));

    const PlannedRides rides = client.planned("2025-03-01", "2025-03-31", 250);
    ASSERT_EQ(rides.workouts.size(), 2u);
    EXPECT_EQ(rides.workouts[0].workout.id(), "tp-7001"); // sent as text; the same day, the lower id
    EXPECT_EQ(rides.workouts[1].workout.id(), "tp-7002");
    for (const Planned& planned : rides.workouts) {
        EXPECT_EQ(planned.day, "2025-03-09");
        EXPECT_EQ(planned.workout.duration(), 900);
    }
    EXPECT_EQ(rides.workouts[0].workout.steps(), rides.workouts[1].workout.steps());
    EXPECT_EQ(rides.skipped, 1); // the bike entry without a structure
    EXPECT_EQ(rides.unreadSteps, 0);

    // Answered 202 with the status address under its name in lower case, as usually written, and in
    // upper case.
    const std::string fit = std::string("FIT\0\x01\xff\r\n", 8) + std::string(3000, '\x5a');
    const voveravu::Bytes fitBytes(fit.begin(), fit.end());
    std::int64_t expected = 0;
    for (const char* name : {"location", "Location", "LOCATION"}) {
        SCOPED_TRACE(name);
        mock_->setState(service({firstAccess}, name));
        rider_.pauses.clear();
        const std::size_t at = mock_->requests().size();
        const Uploaded uploaded =
            client.upload(fitBytes, "Morning ride (2).fit", "Morning ride", "Felt good", 1'741'420'800, 7002);
        ASSERT_TRUE(uploaded.workoutID);
        EXPECT_FALSE(uploaded.duplicate);
        expected = expected ? expected + 1 : *uploaded.workoutID;
        EXPECT_EQ(*uploaded.workoutID, expected);
        EXPECT_EQ(rider_.pauses, (std::vector<double>{2, 3, 3})); // recorded, never waited for
        const auto requests = mock_->requests();
        ASSERT_EQ(requests.size(), at + 4); // the upload and three checks of its status
        const auto& upload = requests[at];
        EXPECT_EQ(upload.method, "POST");
        EXPECT_EQ(upload.path, "/v3/file");
        ASSERT_TRUE(upload.json);
        const JSONValue& body = *upload.json;
        EXPECT_EQ(body.find("Filename")->asString(), "Morning-ride-2.fit");
        EXPECT_EQ(body.find("Title")->asString(), "Morning ride");
        EXPECT_EQ(body.find("Comment")->asString(), "Felt good");
        EXPECT_EQ(body.find("Type")->asString(), "Bike");
        EXPECT_EQ(body.find("WorkoutId")->exactInt64(), 7002);
        const auto data = voveravu::base64Decode(body.find("Data")->asString());
        ASSERT_TRUE(data);
        EXPECT_EQ(*data, fitBytes); // byte for byte, as python's json and base64 read it
        for (std::size_t i = at + 1; i < requests.size(); ++i) {
            EXPECT_EQ(requests[i].method, "GET");
            EXPECT_TRUE(requests[i].path.starts_with("/v3/status/")) << requests[i].path;
            EXPECT_EQ(requests[i].header("Authorization"), "Bearer " + firstAccess);
        }
    }

    const auto requests = mock_->requests();
    for (std::size_t i = before; i < requests.size(); ++i) {
        SCOPED_TRACE(requests[i].path);
        EXPECT_TRUE(requests[i].tls);
        EXPECT_EQ(requests[i].port, mock_->httpsPort);
        EXPECT_EQ(requests[i].header("User-Agent"), userAgent);
    }
}

TEST_F(TrainingPeaksEndToEnd, ARefusedTokenIsAskedAfreshOnceThenTheSignInIsGone) {
    const Client client = rider_.client();
    // The service has moved on to the second token: the first is refused, a fresh one taken.
    mock_->setState(service({secondAccess}));
    const std::size_t before = mock_->requests().size();
    EXPECT_EQ(client.athlete().id, 42);
    EXPECT_EQ(rider_.asked, (std::vector<bool>{false, true}));
    auto requests = mock_->requests();
    ASSERT_EQ(requests.size(), before + 2);
    EXPECT_EQ(requests[before].header("Authorization"), "Bearer " + firstAccess);
    EXPECT_EQ(requests[before + 1].header("Authorization"), "Bearer " + secondAccess);

    // Withdrawn on the service's side: refused twice, the rider is signed out, with no third try.
    mock_->setState(service({}));
    rider_.asked.clear();
    EXPECT_EQ(failureOf([&] { client.athlete(); }), Failure::signedOut());
    EXPECT_EQ(rider_.asked, (std::vector<bool>{false, true}));
    EXPECT_EQ(mock_->requests().size(), before + 4);
}

TEST_F(TrainingPeaksEndToEnd, HostileAnswers) {
    const Client client = rider_.client();
    const auto scripted = [](long status, const std::string& body,
                             std::vector<std::pair<std::string, JSONValue>> more = {}) {
        more.emplace_back("status", static_cast<std::int64_t>(status));
        more.emplace_back("bodyB64", voveravu::base64Encode(voveravu::view(body)));
        return JSONValue::makeObject(std::move(more));
    };
    const std::string cut = std::string(199, 'a') + "é" + std::string(30, 'b');
    const struct {
        const char* why;
        JSONValue answer;
        Failure expected;
    } cases[]{
        {"a redirect to another port",
         scripted(302, "",
                  {{"headers", JSONValue::makeArray({JSONValue::makeArray(
                                   {"Location", mock_->other("/v1/athlete/profile")})})}}),
         Failure::http(302, "")},
        {"a body without end", scripted(200, "", {{"mode", "endless"}}), Failure::unreadable()},
        {"truncated JSON", scripted(200, "{\"Id\":42,\"First"), Failure::unreadable()},
        {"an HTML error page", scripted(503, "<html><body>Service Unavailable</body></html>"),
         Failure::http(503, "")},
        {"an error body cut through a character", scripted(500, cut),
         Failure::http(500, std::string(199, 'a'))},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.why);
        mock_->setState(service({firstAccess}, "Location", {{"GET /v1/athlete/profile", k.answer}}));
        const std::size_t elsewhere = mock_->connectionsTo(mock_->otherPort);
        const std::size_t ended = mock_->endlessBytes("/v1/athlete/profile", 0).size();
        EXPECT_EQ(failureOf([&] { client.athlete(); }), k.expected);
        EXPECT_EQ(mock_->connectionsTo(mock_->otherPort), elsewhere);
        if (const auto* mode = k.answer.find("mode"); mode && mode->asString() == "endless") {
            // Of the body's 1 GiB, no more than the cap (1 MiB) and the sockets' buffers went out.
            const auto sent = mock_->endlessBytes("/v1/athlete/profile", ended + 1);
            ASSERT_EQ(sent.size(), ended + 1);
            EXPECT_LT(sent.back(), 16 << 20);
        }
    }

    // A status address off the API host is never polled.
    mock_->setState(service(
        {firstAccess}, "Location",
        {{"POST /v3/file", scripted(202, "{\"Completed\":false}",
                                    {{"headers", JSONValue::makeArray({JSONValue::makeArray(
                                                     {"Location", mock_->other("/v3/status/1")})})}})}}));
    const std::size_t before = mock_->requests().size();
    EXPECT_EQ(client.upload(voveravu::Bytes{1}, "a.fit", "A", "", std::nullopt, std::nullopt), (Uploaded{}));
    EXPECT_EQ(mock_->requests().size(), before + 1);

    // A reply that trickles past a short time-out: no reply came.
    mock_->setState(
        service({firstAccess}, "Location",
                {{"GET /v1/athlete/profile",
                  scripted(200, "{\"Id\":42}", {{"mode", "trickle"}, {"first", 2}, {"seconds", 10}})}}));
    Client impatient = client;
    impatient.transport = [transport = mock_->transport()](const HttpRequest& request) {
        HttpRequest shorter = request;
        shorter.totalTimeout = std::chrono::milliseconds(300);
        return transport(shorter);
    };
    EXPECT_EQ(failureOf([&] { impatient.athlete(); }), Failure::offline());
}

TEST_F(TrainingPeaksEndToEnd, SignInThroughTheHelperRefreshRefusalAndWithdrawal) {
    const std::size_t before = mock_->requests().size();
    signedIn_.connect(signInCode);
    EXPECT_EQ(*signedIn_.app, (App{"rovan-test", Environment::sandbox, "rovan://trainingpeaks"}));
    ASSERT_TRUE(signedIn_.tokens);
    EXPECT_EQ(signedIn_.tokens->access, firstAccess);
    EXPECT_EQ(signedIn_.tokens->refresh, firstRefresh);
    EXPECT_EQ(signedIn_.tokens->expiresAt, fixedNow + 3600);
    auto requests = mock_->requests();
    ASSERT_EQ(requests.size(), before + 2);
    EXPECT_EQ(requests[before].method, "GET"); // the client settings
    EXPECT_EQ(requests[before].path, helperPath);
    EXPECT_EQ(requests[before + 1].method, "POST");
    ASSERT_TRUE(requests[before + 1].json);
    EXPECT_EQ(*requests[before + 1].json, JSONValue::makeObject({{"action", "code"}, {"code", signInCode}}));

    const Client client = signedIn_.client();
    EXPECT_EQ(client.athlete().id, 42);
    // The service has moved on to the second token: the first is refused, the helper refreshes it.
    mock_->setState(service({secondAccess}));
    const std::size_t refreshed = mock_->requests().size();
    EXPECT_EQ(client.athlete().id, 42);
    EXPECT_EQ(signedIn_.tokens->access, secondAccess);
    EXPECT_EQ(signedIn_.tokens->refresh, firstRefresh); // the reply named none: the old one stays
    requests = mock_->requests();
    ASSERT_EQ(requests.size(), refreshed + 3);
    EXPECT_EQ(requests[refreshed].header("Authorization"), "Bearer " + firstAccess);
    ASSERT_TRUE(requests[refreshed + 1].json);
    EXPECT_EQ(*requests[refreshed + 1].json,
              JSONValue::makeObject({{"action", "refresh"}, {"refresh_token", firstRefresh}}));
    EXPECT_EQ(requests[refreshed + 2].header("Authorization"), "Bearer " + secondAccess);

    // The rider withdraws the game's access.
    const std::size_t withdrawn = mock_->requests().size();
    EXPECT_EQ(
        signedIn_.transport(deauthorizeRequest(*signedIn_.app, signedIn_.tokens->access, userAgent)).status,
        200);
    requests = mock_->requests();
    ASSERT_EQ(requests.size(), withdrawn + 1);
    EXPECT_EQ(requests[withdrawn].method, "POST");
    EXPECT_EQ(requests[withdrawn].path, "/oauth/deauthorize");
    EXPECT_EQ(requests[withdrawn].header("Authorization"), "Bearer " + secondAccess);
    EXPECT_TRUE(requests[withdrawn].body.empty());
    // No body, and none of the fields the web client would add of its own accord.
    EXPECT_FALSE(requests[withdrawn].header("Accept"));
    EXPECT_FALSE(requests[withdrawn].header("Content-Type"));

    // Withdrawn: the service refuses the token and the helper passes on the service's refusal of the
    // refresh token, so the sign-in is gone.
    mock_->setState(service({}, "Location", {}, false));
    EXPECT_EQ(failureOf([&] { client.athlete(); }), Failure::signedOut());
    EXPECT_FALSE(signedIn_.tokens);
    EXPECT_EQ(failureOf([&] { client.athlete(); }), Failure::notConnected());
}

TEST_F(TrainingPeaksEndToEnd, TheHelperRefusesAnUnknownCodeAndAPlainHttpHelperIsNeverAsked) {
    EXPECT_EQ(failureOf([&] { signedIn_.connect("Unknown-Code-1"); }), Failure::http(400, "invalid_grant"));
    EXPECT_FALSE(signedIn_.tokens);
    const std::size_t plain = mock_->connectionsTo(mock_->httpPort);
    signedIn_.helper = *URL::parse(mock_->http(helperPath));
    EXPECT_EQ(failureOf([&] { signedIn_.connect(signInCode); }), Failure::helperDown());
    EXPECT_EQ(mock_->connectionsTo(mock_->httpPort), plain);
}

TEST_F(TrainingPeaksEndToEnd, TokensAndCodesTravelOnlyWhereTheyMust) {
    std::vector<std::string> outputs;
    const auto note = [&](const std::function<void()>& call) { rovantest::collect<Failure>(outputs, call); };
    const std::size_t before = mock_->requests().size();
    note([&] { signedIn_.connect("Unknown-Code-1"); });
    note([&] { signedIn_.connect(signInCode); });
    const Client client = signedIn_.client();
    note([&] { outputs.push_back(*client.athlete().name); });
    note([&] {
        for (const Planned& planned : client.planned("2025-03-01", "2025-03-31", 250).workouts)
            outputs.insert(outputs.end(), {planned.workout.name(), planned.workout.summary(),
                                           planned.workout.note().value_or("")});
    });
    note([&] {
        outputs.push_back(std::to_string(
            client.upload(voveravu::Bytes{1}, "a.fit", "A", "", {}, {}).workoutID.value_or(0)));
    });
    mock_->setState(service({secondAccess}));
    note([&] { client.athlete(); }); // refreshed on the way
    std::ostringstream printed;
    printed << *signedIn_.app << *signedIn_.tokens << signedIn_.tokens->description();
    outputs.push_back(printed.str());
    mock_->setState(service({}, "Location", {}, false));
    note([&] { client.athlete(); }); // signed out
    outputs.push_back(mock_->log());

    for (const std::string& text : outputs)
        for (const std::string& secret : secrets)
            EXPECT_EQ(text.find(secret), std::string::npos) << text;
    // An access token only as the bearer of the service's requests, a code or refresh token only in
    // the body of a request to the helper.
    const auto requests = mock_->requests();
    ASSERT_GT(requests.size(), before + 6);
    for (std::size_t i = before; i < requests.size(); ++i) {
        const auto& request = requests[i];
        SCOPED_TRACE(request.path);
        const bool toHelper = request.path == helperPath;
        for (const std::string& secret : secrets) {
            EXPECT_EQ(request.path.find(secret), std::string::npos);
            if (!toHelper) {
                EXPECT_EQ(request.body.find(secret), std::string::npos);
            }
            for (const auto& [name, value] : request.headers) {
                if (name == "Authorization" && !toHelper) continue;
                EXPECT_EQ(value.find(secret), std::string::npos) << name;
            }
        }
        if (toHelper) {
            for (const std::string& access : {firstAccess, secondAccess})
                EXPECT_EQ(request.body.find(access), std::string::npos);
        } else {
            for (const std::string& secret : {signInCode, firstRefresh, secondRefresh})
                EXPECT_EQ(request.header("Authorization").value_or("").find(secret), std::string::npos);
        }
    }
}

namespace {

JSONValue lyingAnswer(long status, const std::string& body,
                      std::vector<std::pair<std::string, JSONValue>> more = {}) {
    more.emplace_back("status", static_cast<std::int64_t>(status));
    more.emplace_back("bodyB64", voveravu::base64Encode(voveravu::view(body)));
    return JSONValue::makeObject(std::move(more));
}

// Repetition blocks 100 deep in `levels` levels around one step of a second: 100^levels steps asked.
JSONValue repeatedBlocks(int levels) {
    JSONValue block = JSONValue::makeObject(
        {{"Length", JSONValue::makeObject({{"Value", 1}, {"Unit", "second"}})},
         {"IntensityTarget", JSONValue::makeObject({{"Unit", "percentOfFtp"}, {"Value", 70}})}});
    for (int i = 0; i < levels; ++i)
        block = JSONValue::makeObject(
            {{"Type", "repetition"},
             {"Length", JSONValue::makeObject({{"Value", 100}, {"Unit", "repetition"}})},
             {"Steps", JSONValue::makeArray({std::move(block)})}});
    return JSONValue::makeArray({std::move(block)});
}

const std::string calendarPath = "GET /v2/workouts/2025-03-01/2025-03-31";

} // namespace

// What a lying service's calendar can make one call hold or do: entries past the bound, entries
// whose blocks multiply past what any ride holds, a reply that never comes, a cancel, a message
// that would break a line, and an echo of the token it refused.
TEST_F(TrainingPeaksEndToEnd, HostileCalendarsAndEchoes) {
    const auto calendar = [](std::vector<JSONValue> entries) {
        return lyingAnswer(200, JSONValue::makeArray(std::move(entries)).compactString());
    };
    const auto rides = [](std::size_t count, const JSONValue& steps) {
        std::vector<JSONValue> out;
        for (std::size_t i = 0; i < count; ++i)
            out.push_back(calendarEntry(static_cast<std::int64_t>(8000 + i), "2025-03-09", "Bike",
                                        {{"Structure", steps}}));
        return out;
    };
    const Client client = rider_.client();

    // Entries: at the bound they are read, past it the calendar is unreadable.
    mock_->setState(
        service({firstAccess}, "Location", {{calendarPath, calendar(rides(mostEntries, structure()))}}));
    EXPECT_EQ(client.planned("2025-03-01", "2025-03-31", 250).workouts.size(), mostEntries);
    mock_->setState(
        service({firstAccess}, "Location", {{calendarPath, calendar(rides(mostEntries + 1, structure()))}}));
    EXPECT_EQ(failureOf([&] { client.planned("2025-03-01", "2025-03-31", 250); }), Failure::unreadable());

    // A million steps asked by each entry: one is skipped beside a good ride, but the call's
    // conversions share a budget, so a calendar of them is refused once it is spent.
    std::vector<JSONValue> one = rides(1, repeatedBlocks(3));
    one.push_back(calendarEntry(7002, "2025-03-09", "Bike", {{"Structure", structure()}}));
    mock_->setState(service({firstAccess}, "Location", {{calendarPath, calendar(one)}}));
    const PlannedRides kept = client.planned("2025-03-01", "2025-03-31", 250);
    ASSERT_EQ(kept.workouts.size(), 1u);
    EXPECT_EQ(kept.workouts[0].workoutID, 7002);
    EXPECT_EQ(kept.skipped, 1);
    mock_->setState(
        service({firstAccess}, "Location", {{calendarPath, calendar(rides(200, repeatedBlocks(3)))}}));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(failureOf([&] { client.planned("2025-03-01", "2025-03-31", 250); }), Failure::unreadable());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));

    // A reply that comes after the call's deadline: the call ends at its deadline, offline.
    mock_->setState(service({firstAccess}, "Location",
                            {{calendarPath, lyingAnswer(200, "[]", {{"mode", "late"}, {"seconds", 20}})}}));
    Client hurried = client;
    hurried.deadline = std::chrono::milliseconds(1500);
    auto begun = std::chrono::steady_clock::now();
    EXPECT_EQ(failureOf([&] { hurried.planned("2025-03-01", "2025-03-31", 250); }), Failure::offline());
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::milliseconds(3500));
    // The same, cancelled from another thread.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    Client stopped = client;
    stopped.cancel = stop;
    std::thread canceller([stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop->store(true);
    });
    begun = std::chrono::steady_clock::now();
    EXPECT_EQ(failureOf([&] { stopped.planned("2025-03-01", "2025-03-31", 250); }), Failure::offline());
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::milliseconds(2500));
    canceller.join();

    // A message with a line break, a bell and a right-to-left override comes out escaped.
    mock_->setState(
        service({firstAccess}, "Location",
                {{calendarPath, lyingAnswer(500, "{\"Message\":\"bad\\u202Enews\\nnext\\u0007\"}")}}));
    EXPECT_EQ(failureOf([&] { client.planned("2025-03-01", "2025-03-31", 250); }),
              Failure::http(500, "bad\\u{202E}news\\nnext\\u{0007}"));

    // Names that would turn the text around or break its line come out escaped too.
    const std::string said = "Ann\u202eRider\u2028two\nlines\a!";
    const std::string shown = "Ann\\u{202E}Rider\\u{2028}two\\nlines\\u{0007}!";
    mock_->setState(
        service({firstAccess}, "Location",
                {{"GET /v1/athlete/profile",
                  lyingAnswer(200, JSONValue::makeObject({{"Id", 42}, {"FirstName", said}}).compactString())},
                 {calendarPath, calendar({calendarEntry(7010, "2025-03-09", "Bike",
                                                        {{"Structure", structure()}, {"Title", said}})})}}));
    EXPECT_EQ(client.athlete().name, shown);
    const PlannedRides named = client.planned("2025-03-01", "2025-03-31", 250);
    ASSERT_EQ(named.workouts.size(), 1u);
    EXPECT_EQ(named.workouts[0].workout.name(), shown);

    // The service refuses the first token, takes the fresh one, then echoes both: neither shows.
    Rider echoed{mock_->transport()};
    const Client again = echoed.client();
    mock_->setState(service(
        {secondAccess}, "Location",
        {{calendarPath, lyingAnswer(500, "{\"Message\":\"tokens {bearers}\"}", {{"untaken401", true}})},
         {"POST /v3/file", lyingAnswer(200, "{\"Completed\":true,\"Status\":\"Refused: {bearers}\"}",
                                       {{"untaken401", true}})}}));
    std::vector<std::string> texts;
    rovantest::collect<Failure>(texts, [&] { again.planned("2025-03-01", "2025-03-31", 250); });
    echoed.current = firstAccess;
    rovantest::collect<Failure>(
        texts, [&] { again.upload(voveravu::Bytes{1}, "a.fit", "A", "", std::nullopt, std::nullopt); });
    ASSERT_EQ(texts.size(), 2u * 3u); // message, description and what() of each
    EXPECT_EQ(echoed.asked, (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(texts[0].substr(0, 10), "tokens …");
    EXPECT_EQ(texts[3].substr(0, 12), "Refused: …");
    for (const std::string& text : texts) {
        EXPECT_EQ(text.find(firstAccess), std::string::npos) << text;
        EXPECT_EQ(text.find(secondAccess), std::string::npos) << text;
    }
}
