// The interval service's client end to end: through the service transport over the real web client
// to the loopback mock of the service (tests/Common/ServiceMock.hpp), which reads what it was sent
// with python3 (the upload's form with the email parser). Then the hostile answers a service could
// give, each through the same path, and that the API key shows nowhere but where it must.
#include "RovanCore/Links/IntervalsICU.hpp"

#include "RovanCore/Links/HttpServiceTransport.hpp"
#include "VoverAvu/Support/Base64.hpp"
#include "tests/Common/FailureOf.hpp"
#include "tests/Common/ServiceMock.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <sstream>

using namespace rovancore;
using namespace rovancore::IntervalsICU;

namespace {

const std::string key = "Mock-Key-5f2e9a71c0";
const std::string root = "/api/v1/athlete/i42";

std::string zwo(std::string_view name) {
    return "<workout_file><name>" + std::string(name) +
           "</name><workout><SteadyState Duration=\"600\" Power=\"0.7\"/>"
           "<SteadyState Duration=\"300\" Power=\"1.0\"/></workout></workout_file>";
}

JSONValue ride(std::int64_t id, std::string_view day, std::optional<std::string> inlineFile) {
    std::vector<std::pair<std::string, JSONValue>> members{
        {"id", id},
        {"start_date_local", std::string(day) + "T00:00:00"},
        {"category", "WORKOUT"},
        {"type", "VirtualRide"},
        {"name", "Ride " + std::to_string(id)}};
    if (inlineFile)
        members.emplace_back("workout_file_base64", voveravu::base64Encode(voveravu::view(*inlineFile)));
    return JSONValue::makeObject(std::move(members));
}

// The service as the tests below find it, with a scripted answer in place of a route's own.
JSONValue service(std::vector<std::pair<std::string, JSONValue>> answers = {}) {
    return JSONValue::makeObject(
        {{"intervals",
          JSONValue::makeObject(
              {{"key", key},
               {"athlete", "i42"},
               {"athleteReply", JSONValue::makeObject({{"id", "i42"}, {"name", "Ann Rider"}})},
               {"events",
                JSONValue::makeArray(
                    {ride(31, "2025-03-09", zwo("Inline")), ride(32, "2025-03-08", std::nullopt),
                     ride(33, "2025-03-10", std::nullopt),
                     JSONValue::makeObject({{"id", 34}, {"category", "NOTE"}, {"name", "Rest week"}})})},
               {"downloads", JSONValue::makeObject({{"32", zwo("Downloaded")}})}})},
         {"answers", JSONValue::makeObject(std::move(answers))}});
}

JSONValue scripted(long status, std::string body, std::vector<std::pair<std::string, JSONValue>> more = {}) {
    more.emplace_back("status", static_cast<std::int64_t>(status));
    more.emplace_back("bodyB64", voveravu::base64Encode(voveravu::view(body)));
    return JSONValue::makeObject(std::move(more));
}

class IntervalsICUEndToEnd : public rovantest::ServiceMockSuite {
protected:
    void SetUp() override {
        ServiceMockSuite::SetUp();
        if (IsSkipped()) return;
        mock_->setState(service());
    }

    static Client client(std::string_view base = rovantest::ServiceMock::serviceHost,
                         std::string_view apiKey = key) {
        return Client{*Credentials::from(apiKey, "i42"), *URL::parse(base), mock_->transport()};
    }
};

const auto failureOf = &rovantest::failureOf<Failure>;

} // namespace

TEST_F(IntervalsICUEndToEnd, AthletePlannedRidesAndAnUpload) {
    const std::size_t before = mock_->requests().size();
    const Client c = client();
    EXPECT_EQ(c.athlete(), (Athlete{"i42", "Ann Rider"}));

    const PlannedRides rides = c.planned("2025-03-01", "2025-03-31", 250);
    ASSERT_EQ(rides.workouts.size(), 2u);
    EXPECT_EQ(rides.workouts[0].workout.id(), "icu-32"); // the downloaded file, on the earlier day
    EXPECT_EQ(rides.workouts[0].day, "2025-03-08");
    EXPECT_EQ(rides.workouts[1].workout.id(), "icu-31"); // the inline file
    EXPECT_EQ(rides.workouts[1].workout.name(), "Ride 31");
    EXPECT_EQ(rides.workouts[1].workout.duration(), 900);
    EXPECT_EQ(rides.skipped, 1); // 33's file is not on the service

    // A ride file with every byte value, line ends of every kind and the boundary's own dashes.
    std::string fit = "--rovan-\r\n--\r\n\n\r";
    for (int i = 0; i < 256; ++i)
        fit += static_cast<char>(i);
    const voveravu::Bytes fitBytes(fit.begin(), fit.end());
    EXPECT_EQ(c.upload(fitBytes, "Morning ride (2).fit", "Morning ride", "", "ride-7"), "a1");

    const auto requests = mock_->requests();
    ASSERT_EQ(requests.size(), before + 5);
    const auto& events = requests[before + 1];
    EXPECT_EQ(events.path, root + "/events?oldest=2025-03-01&newest=2025-03-31&category=WORKOUT&ext=zwo");
    EXPECT_EQ(requests[before + 2].path, root + "/events/32/download.zwo");
    EXPECT_EQ(requests[before + 3].path, root + "/events/33/download.zwo");
    EXPECT_EQ(requests[before + 4].path, root +
                                             "/activities?name=Morning%20ride&description=&device_name=Rovan"
                                             "&external_id=ride-7");
    const auto& upload = requests[before + 4];
    EXPECT_EQ(upload.method, "POST");
    ASSERT_EQ(upload.parts.size(), 1u);
    EXPECT_EQ(upload.formDefects, 0);
    EXPECT_EQ(upload.parts[0].name, "file");
    EXPECT_EQ(upload.parts[0].filename, "Morning-ride--2-.fit");
    EXPECT_EQ(upload.parts[0].data, fit); // byte for byte
    for (std::size_t i = before; i < requests.size(); ++i) {
        SCOPED_TRACE(requests[i].path);
        EXPECT_TRUE(requests[i].tls);
        EXPECT_EQ(requests[i].port, mock_->httpsPort);
        EXPECT_EQ(requests[i].header("User-Agent"), "Rovan");
        EXPECT_EQ(requests[i].header("Accept"), "application/json");
    }
}

TEST_F(IntervalsICUEndToEnd, TheServiceRefusesAWrongKeyOrAthlete) {
    EXPECT_EQ(failureOf([] { client(rovantest::ServiceMock::serviceHost, "Wrong-Key-123").athlete(); }),
              Failure::refusedKey());
    const Client other{*Credentials::from(key, "i43"), *URL::parse(rovantest::ServiceMock::serviceHost),
                       mock_->transport()};
    EXPECT_EQ(failureOf([&] { other.athlete(); }), Failure::noSuchAthlete());
}

TEST_F(IntervalsICUEndToEnd, HostileAnswers) {
    const std::string cut = std::string(199, 'a') + "é" + std::string(30, 'b'); // "é" spans bytes 200 and 201
    const std::string athletePath = "GET " + root;
    std::string lower = key, percent;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char c : key)
        percent += fmt::format("%{:02x}", static_cast<unsigned char>(c));
    const struct {
        const char* why;
        JSONValue answer;
        Failure expected;
    } cases[]{
        {"a redirect to another port",
         scripted(
             302, "",
             {{"headers", JSONValue::makeArray({JSONValue::makeArray({"Location", mock_->other(root)})})}}),
         Failure::http(302, "")},
        {"a body without end", scripted(200, "", {{"mode", "endless"}}), Failure::unreadable()},
        {"a declared length over the cap", scripted(200, "{}", {{"mode", "declared"}, {"length", 1 << 24}}),
         Failure::unreadable()},
        {"an error body without end", scripted(500, "", {{"mode", "endless"}}), Failure::http(500, "")},
        {"truncated JSON", scripted(200, "{\"id\":\"i42\",\"na"), Failure::unreadable()},
        {"an HTML error page",
         scripted(502, "<!DOCTYPE html><html><body><h1>502 Bad Gateway</h1></body></html>"),
         Failure::http(502, "")},
        {"an error body cut through a character", scripted(500, cut),
         Failure::http(500, std::string(199, 'a'))},
        {"a JSON error of a million characters",
         scripted(500, "{\"error\":\"" + std::string(1'000'000, 'e') + "\"}"),
         Failure::http(500, std::string(200, 'e'))},
        {"an error that spells the key otherwise",
         scripted(500, "{\"error\":\"" + lower + " | " + percent + " | " + key.substr(0, 9) + " " +
                           key.substr(9) + " | " + voveravu::base64Encode(voveravu::view("k=" + key)) +
                           "\"}"),
         Failure::http(500, "… | … | … | " + voveravu::base64Encode(voveravu::view("k=" + key)).substr(0, 4) +
                                "…" + voveravu::base64Encode(voveravu::view("k=" + key)).substr(28))},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.why);
        mock_->setState(service({{athletePath, k.answer}}));
        const std::size_t elsewhere = mock_->connectionsTo(mock_->otherPort);
        const std::size_t ended = mock_->endlessBytes(root, 0).size();
        EXPECT_EQ(failureOf([] { client().athlete(); }), k.expected);
        EXPECT_EQ(mock_->connectionsTo(mock_->otherPort), elsewhere); // nothing followed the redirect
        if (const auto* mode = k.answer.find("mode"); mode && mode->asString() == "endless") {
            // The transfer stopped at the cap (1 MiB): of the body's 1 GiB the mock wrote no more
            // than the cap and what the sockets' buffers on the way hold.
            const auto sent = mock_->endlessBytes(root, ended + 1);
            ASSERT_EQ(sent.size(), ended + 1);
            EXPECT_LT(sent.back(), 16 << 20);
        }
    }

    // A reply that trickles past a short time-out: no reply came.
    mock_->setState(service({{athletePath, scripted(200, R"({"id":"i42"})",
                                                    {{"mode", "trickle"}, {"first", 3}, {"seconds", 10}})}}));
    Client impatient = client();
    impatient.transport = [transport = mock_->transport()](const HttpRequest& request) {
        HttpRequest shorter = request;
        shorter.totalTimeout = std::chrono::milliseconds(300);
        return transport(shorter);
    };
    EXPECT_EQ(failureOf([&] { impatient.athlete(); }), Failure::offline());

    // A plain-http base is refused before any connection.
    const std::size_t plain = mock_->connectionsTo(mock_->httpPort);
    EXPECT_EQ(failureOf([] { client(mock_->http("")).athlete(); }), Failure::offline());
    EXPECT_EQ(mock_->connectionsTo(mock_->httpPort), plain);
}

TEST_F(IntervalsICUEndToEnd, TheKeyTravelsOnlyInItsHeader) {
    const Credentials credentials = *Credentials::from(key, "i42");
    const std::string basic = voveravu::base64Encode(voveravu::view("API_KEY:" + key));
    std::vector<std::string> outputs;
    const auto note = [&](const std::function<void()>& call) { rovantest::collect<Failure>(outputs, call); };
    const std::size_t before = mock_->requests().size();
    const Client c = client();
    note([&] { outputs.push_back(*c.athlete().name); });
    note([&] {
        for (const Planned& planned : c.planned("2025-03-01", "2025-03-31", 250).workouts)
            outputs.insert(outputs.end(), {planned.workout.name(), planned.workout.summary(),
                                           planned.workout.note().value_or("")});
    });
    note([&] { outputs.push_back(c.upload(voveravu::Bytes{1, 2}, "a.fit", "A ride", "Notes", "r")); });
    note([] { client(rovantest::ServiceMock::serviceHost, "Wrong-Key-123").athlete(); });
    mock_->setState(service({{"GET " + root, scripted(500, "{\"error\":\"bad\"}")}}));
    note([&] { c.athlete(); });
    note([] { client(mock_->http("")).athlete(); });
    // The transport's own error texts, of a refused address and of a failed connection.
    for (const std::string& url : {mock_->http(root), std::string("https://127.0.0.1:1") + root}) {
        HttpRequest request = athleteRequest(credentials, *URL::parse(rovantest::ServiceMock::serviceHost));
        request.url = url;
        try {
            mock_->transport()(request);
            ADD_FAILURE() << "no error";
        } catch (const ServiceTransportError& error) {
            outputs.push_back(error.what());
        }
    }
    std::ostringstream printed;
    printed << credentials;
    outputs.push_back(printed.str());
    outputs.push_back(credentials.description());
    outputs.push_back(mock_->log());

    ASSERT_GE(outputs.size(), 10u);
    for (const std::string& text : outputs) {
        EXPECT_EQ(text.find(key), std::string::npos) << text;
        EXPECT_EQ(text.find(basic), std::string::npos) << text;
    }
    const auto requests = mock_->requests();
    ASSERT_GT(requests.size(), before);
    for (std::size_t i = before; i < requests.size(); ++i) {
        const auto& request = requests[i];
        SCOPED_TRACE(request.path);
        EXPECT_EQ(request.path.find(key), std::string::npos);
        EXPECT_EQ(request.body.find(key), std::string::npos);
        for (const auto& [name, value] : request.headers) {
            if (name == "Authorization") continue;
            EXPECT_EQ(value.find(basic), std::string::npos) << name;
        }
    }
}

namespace {

// Six hours of one-second steps, alternating so that nothing merges them.
std::string sixHourRide() {
    std::string text = "<workout_file><workout>";
    for (int i = 0; i < 21'600; ++i)
        text += i % 2 ? R"(<SteadyState Duration="1" Power="0.7"/>)"
                      : R"(<SteadyState Duration="1" Power="0.8"/>)";
    return text + "</workout></workout_file>";
}

JSONValue withEvents(std::vector<JSONValue> events,
                     std::vector<std::pair<std::string, JSONValue>> answers = {}) {
    JSONValue state = service(std::move(answers));
    std::vector<std::pair<std::string, JSONValue>> intervals;
    for (const auto& member : state.find("intervals")->members())
        intervals.emplace_back(std::string(member.key()), member.key() == "events"
                                                              ? JSONValue::makeArray(std::move(events))
                                                              : member.value());
    return JSONValue::makeObject(
        {{"intervals", JSONValue::makeObject(std::move(intervals))}, {"answers", *state.find("answers")}});
}

} // namespace

// What a lying service can make one call hold or wait for: rides of six hours of one-second steps
// past the call's bound, downloads that never come, a cancel between them, and a message that would
// break a line.
TEST_F(IntervalsICUEndToEnd, HostileCalendars) {
    const std::string longRide = sixHourRide();
    const auto longRides = [&](std::int64_t count) {
        std::vector<JSONValue> events;
        for (std::int64_t i = 0; i < count; ++i)
            events.push_back(ride(100 + i, "2025-03-09", longRide));
        return events;
    };
    // Two such rides (43,200 steps) are held; a third passes the bound and the call is refused.
    mock_->setState(withEvents(longRides(2)));
    EXPECT_EQ(client().planned("2025-03-01", "2025-03-31", 250).workouts.size(), 2u);
    ASSERT_GT(3 * 21'600u, serviceReply::mostPlannedSteps);
    mock_->setState(withEvents(longRides(3)));
    EXPECT_EQ(failureOf([] { client().planned("2025-03-01", "2025-03-31", 250); }), Failure::unreadable());

    // Three rides to download, each answered after 20 s: the call ends at its deadline with the
    // inline ride and the others skipped.
    std::vector<std::pair<std::string, JSONValue>> late;
    std::vector<JSONValue> events{ride(31, "2025-03-09", zwo("Inline"))};
    for (const std::int64_t id : {40, 41, 42}) {
        events.push_back(ride(id, "2025-03-10", std::nullopt));
        late.emplace_back("GET " + root + "/events/" + std::to_string(id) + "/download.zwo",
                          scripted(200, zwo("Late"), {{"mode", "late"}, {"seconds", 20}}));
    }
    mock_->setState(withEvents(events, late));
    Client hurried = client();
    hurried.deadline = std::chrono::milliseconds(1500);
    auto begun = std::chrono::steady_clock::now();
    const PlannedRides partial = hurried.planned("2025-03-01", "2025-03-31", 250);
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::milliseconds(3000));
    ASSERT_EQ(partial.workouts.size(), 1u);
    EXPECT_EQ(partial.workouts[0].eventID, 31);
    EXPECT_EQ(partial.skipped, 3);

    // Cancelled from another thread while the first download waits: the call ends, offline.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    Client stopped = client();
    stopped.cancel = stop;
    std::thread canceller([stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        stop->store(true);
    });
    begun = std::chrono::steady_clock::now();
    EXPECT_EQ(failureOf([&] { stopped.planned("2025-03-01", "2025-03-31", 250); }), Failure::offline());
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::milliseconds(2500));
    canceller.join();

    // Control characters and a right-to-left override in the service's message come out escaped.
    mock_->setState(
        service({{"GET " + root, scripted(500, "{\"error\":\"bad\\u202Enews\\nnext\\u0007\"}")}}));
    EXPECT_EQ(failureOf([] { client().athlete(); }), Failure::http(500, "bad\\u{202E}news\\nnext\\u{0007}"));
    EXPECT_EQ(IntervalsICU::failure(500, "plain\x1b[2Jtext", {}),
              Failure::http(500, "plain\\u{001B}[2Jtext"));
}

TEST_F(IntervalsICUEndToEnd, NamesComeEscaped) {
    // A service that names the athlete and a ride with a turn of direction, a line separator, a
    // line feed and a bell: the names the rider is shown can neither turn the text nor break it.
    const std::string said = "Ann\u202eRider\u2028two\nlines\a!";
    const std::string shown = "Ann\\u{202E}Rider\\u{2028}two\\nlines\\u{0007}!";
    JSONValue event = ride(41, "2025-03-09", zwo("File"));
    std::vector<std::pair<std::string, JSONValue>> members;
    for (const auto& member : event.members())
        members.emplace_back(std::string(member.key()),
                             member.key() == "name" ? JSONValue(said) : member.value());
    mock_->setState(service(
        {{"GET " + root,
          scripted(200, JSONValue::makeObject({{"id", "i42"}, {"name", said}}).compactString())},
         {"GET " + root + "/events",
          scripted(200,
                   JSONValue::makeArray({JSONValue::makeObject(std::move(members))}).compactString())}}));
    EXPECT_EQ(client().athlete().name, shown);
    const PlannedRides rides = client().planned("2025-03-01", "2025-03-31", 250);
    ASSERT_EQ(rides.workouts.size(), 1u);
    EXPECT_EQ(rides.workouts[0].workout.name(), shown);
}
