// The interval service's client over a fake transport that records every request: failures and
// their messages, the events and how they become workouts, uploads and the athlete, the bounds on
// replies. That no text of ours holds the API key is in ServiceSecretsTests.cpp.
#include "RovanCore/Links/IntervalsICU.hpp"

#include "RovanCore/Platform/BuildSettings.hpp"
#include "VoverAvu/Support/Base64.hpp"
#include "VoverAvu/Support/Uuid.hpp"

#include "tests/Common/FailureOf.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace rovancore;
using namespace rovancore::IntervalsICU;

namespace {

const std::string key = "Secret-Key-0123456789";
// Has to match the base address and athlete ID used in FakeService::client(), because the fake
// cuts this many characters off each address before it looks up a reply.
const std::string root = "https://api.example/api/v1/athlete/i42";
// Taken from the build settings, so the expected messages follow the configured name.
const std::string service(build::intervalServiceName);

// Answers by the request's address (path and query after the athlete's part); an address it does
// not know is a 404. A reply of status -1 stands for no reply at all.
struct FakeService {
    // Filled before a reply is chosen, so requests that end in a 404 or in no reply are recorded
    // too.
    std::vector<HttpRequest> requests;
    // Keyed by path without the query: "/events" for the list, "" for the athlete itself.
    std::map<std::string, ServiceReply> replies;

    // The returned function keeps a pointer to this object. The fake must therefore stay alive,
    // and at the same place, for as long as a client calls it.
    ServiceTransport transport() {
        return [this](const HttpRequest& request) {
            requests.push_back(request);
            // substr throws when its start is past the end, so the start is limited to the
            // address's length. The root followed by "/events?oldest=a" becomes
            // "/events?oldest=a", and the next line drops the query; with no '?' find gives npos
            // and the whole path is kept.
            const std::string path = request.url.substr(std::min(root.size(), request.url.size()));
            const auto found = replies.find(path.substr(0, path.find('?')));
            if (found == replies.end()) return ServiceReply{404, "", {}};
            // Checked before the reply is handed over, or the client would see -1 as a real
            // status.
            if (found->second.status == -1) throw ServiceTransportError("no route to host");
            return found->second;
        };
    }
    Client client() {
        return Client{*Credentials::from(key, "i42"), *URL::parse("https://api.example/"), transport()};
    }
};

ServiceReply reply(long status, std::string body) {
    return ServiceReply{status, std::move(body), {}};
}
const ServiceReply noReply{-1, "", {}};

// An empty name or note leaves its element out altogether, which is how a test gets a file without
// a title. The text goes in unescaped, so it must hold no XML special characters. The single
// 600-second block is where the duration expected further down comes from.
std::string zwoFile(std::string_view name = "File Name", std::string_view note = "File note") {
    std::string out = "<workout_file>";
    if (!name.empty()) out += "<name>" + std::string(name) + "</name>";
    if (!note.empty()) out += "<description>" + std::string(note) + "</description>";
    return out + "<workout><SteadyState Duration=\"600\" Power=\"0.75\"/></workout></workout_file>";
}
std::string inline64(std::string_view file) {
    return voveravu::base64Encode(voveravu::view(file));
}

// One event's JSON object from its members (already JSON texts).
std::string event(std::int64_t id, std::vector<std::pair<std::string, std::string>> members = {}) {
    // Neither names nor values are escaped here: a text value must come through jsonText, while
    // numbers, null and arrays are passed as they are.
    std::string out = "{\"id\":" + std::to_string(id);
    for (const auto& [name, value] : members)
        out += ",\"" + name + "\":" + value;
    return out + "}";
}
std::string jsonText(std::string_view text) {
    return JSONValue(text).compactString();
}
// A planned ride with its file inline, so no download is needed. An empty date leaves the member
// out. `more` is appended last and should only name members not yet written, since it adds to them
// and does not replace them.
std::string icuRide(std::int64_t id, std::string_view date = "2025-03-07T00:00:00",
                    std::string_view file = zwoFile(),
                    std::vector<std::pair<std::string, std::string>> more = {}) {
    std::vector<std::pair<std::string, std::string>> members{{"category", "\"WORKOUT\""},
                                                             {"type", "\"Ride\""}};
    if (!date.empty()) members.emplace_back("start_date_local", jsonText(date));
    members.emplace_back("workout_file_base64", jsonText(inline64(file)));
    for (auto& m : more)
        members.push_back(std::move(m));
    return event(id, std::move(members));
}
std::string list(const std::vector<std::string>& events) {
    std::string out = "[";
    // Only the opening bracket is there before the first event, so a length above 1 means a comma
    // is due. No events give "[]".
    for (const std::string& e : events)
        out += (out.size() > 1 ? "," : "") + e;
    return out + "]";
}

// Catches only Failure; any other exception passes through and fails the test by itself.
Failure failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const Failure& failure) {
        return failure;
    }
    ADD_FAILURE() << "no failure";
    // Reached only when nothing was thrown. The value merely satisfies the return type, and no
    // caller here expects notSetUp, so the comparison fails as well.
    return Failure::notSetUp();
}

} // namespace

TEST(IntervalsICUFailure, ErrorReplies) {
    // Cutting at 200 bytes would keep half of "é". The whole character is dropped instead, so 199
    // bytes are expected.
    const std::string cut = std::string(199, 'a') + "é" + std::string(20, 'b'); // "é" spans bytes 200 and 201
    const struct {
        std::string why;
        ServiceReply answer;
        // 401 and 403 both mean the key, 404 the athlete. Other statuses carry a detail: the
        // trimmed text of "error", else of "message", else the trimmed body. An "error" of another
        // kind, such as 5, also falls back to the body, even with a "message" beside it. A web
        // page or a body that is not UTF-8 gives an empty detail.
        Failure expected;
    } cases[]{
        {"no reply", noReply, Failure::offline()},
        {"401", reply(401, "{\"error\":\"x\"}"), Failure::refusedKey()},
        {"403", reply(403, ""), Failure::refusedKey()},
        {"404", reply(404, "{\"error\":\"x\"}"), Failure::noSuchAthlete()},
        {"error trimmed", reply(500, "{\"error\":\"  Boom \\n\"}"), Failure::http(500, "Boom")},
        {"error before message", reply(500, "{\"message\":\"m\",\"error\":\"e\"}"), Failure::http(500, "e")},
        {"message alone", reply(500, "{\"message\":\" m \",\"error\":null}"), Failure::http(500, "m")},
        {"numeric error: the body", reply(500, "{\"error\":5,\"message\":\"m\"}"),
         Failure::http(500, "{\"error\":5,\"message\":\"m\"}")},
        {"neither member", reply(503, " {\"detail\":1} "), Failure::http(503, "{\"detail\":1}")},
        {"web page", reply(502, "<html><body>Bad gateway</body></html>"), Failure::http(502, "")},
        {"plain text", reply(500, "busy"), Failure::http(500, "busy")},
        {"empty body", reply(500, ""), Failure::http(500, "")},
        {"first 200 bytes", reply(500, std::string(150, 'x') + std::string(100, 'y')),
         Failure::http(500, std::string(150, 'x') + std::string(50, 'y'))},
        {"cut through a character", reply(500, cut), Failure::http(500, std::string(199, 'a'))},
        {"not UTF-8", reply(500, "ab\xff"), Failure::http(500, "")},
        {"redirect", reply(302, ""), Failure::http(302, "")},
        {"too deep", reply(500, std::string(65, '[') + std::string(65, ']')),
         Failure::http(500, std::string(65, '[') + std::string(65, ']'))},
    };
    for (const auto& k : cases) {
        FakeService fake;
        fake.replies["/events"] = k.answer;
        const Client client = fake.client();
        EXPECT_EQ(failureOf([&] { client.planned("a", "b", 250); }), k.expected) << k.why;
        // One request means that a failed list is neither asked for again nor followed by
        // downloads.
        EXPECT_EQ(fake.requests.size(), 1u) << k.why;
    }
    // With an empty detail the sentence ends after the status, without the colon.
    EXPECT_EQ(failure(502, "<p>", {}).errorDescription(), service + " said 502.");
    EXPECT_EQ(failure(500, "busy", {}).errorDescription(), service + " said 500: busy");
    // The tables above and below rely on failures being compared by content, so the status and the
    // kind must both make a difference.
    EXPECT_EQ(Failure::http(500, "x"), Failure::http(500, "x"));
    EXPECT_NE(Failure::http(500, "x"), Failure::http(501, "x"));
    EXPECT_NE(Failure::offline(), Failure::unreadable());
}

TEST(IntervalsICUFailure, Descriptions) {
    const struct {
        Failure failure;
        std::string text;
    } cases[]{
        {Failure::http(418, "I'm a teapot"), service + " said 418: I'm a teapot"},
        {Failure::http(500, ""), service + " said 500."},
        {Failure::notSetUp(), "Add your " + service + " API key and athlete ID first."},
        {Failure::refusedKey(), service +
                                    " didn't accept that API key. Copy it again from Settings › Developer "
                                    "Settings on " +
                                    service + "."},
        {Failure::noSuchAthlete(),
         service + " doesn't know that athlete ID. It's on the same page as the API key, and starts with i."},
        {Failure::offline(), "Rovan couldn't reach " + service + ". Check your connection and try again."},
        {Failure::unreadable(), service + " sent something Rovan couldn't read. Try again shortly."},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(k.failure.errorDescription(), k.text);
        // what() has to carry the same text as errorDescription(), so code that only knows
        // std::exception still shows the full sentence. STREQ compares the characters, not the
        // pointers.
        EXPECT_STREQ(k.failure.what(), k.text.c_str());
    }
}

TEST(IntervalsICUPlanned, WhichEventsAreRides) {
    const std::string file = inline64(zwoFile());
    // An empty category leaves the member out. For the type, "-" leaves it out, "null" writes a
    // JSON null and "" writes an empty text, so three ways of having no type can be told apart.
    const auto typed = [&](std::int64_t id, std::string category, std::string type) {
        std::vector<std::pair<std::string, std::string>> m{{"workout_file_base64", jsonText(file)}};
        if (!category.empty()) m.emplace_back("category", jsonText(category));
        if (type != "-") m.emplace_back("type", type == "null" ? std::string("null") : jsonText(type));
        return event(id, m);
    };
    FakeService fake;
    fake.replies["/events"] = reply(200, list({
                                             typed(1, "workout", "Ride"),        // any case
                                             typed(2, "NOTE", "Ride"),           // not a workout
                                             typed(3, "", "Ride"),               // no category
                                             typed(4, "WORKOUT", "EBikeRide"),   // not ridden here
                                             typed(5, "WORKOUT", "Run"),         // not a ride
                                             typed(6, "WORKOUT", "-"),           // no type
                                             typed(7, "WORKOUT", "VirtualRide"), // a kind of ride
                                             typed(8, "WORKOUT", ""),            // empty type
                                             typed(9, "WORKOUT", "null"),        // null type
                                             typed(10, "Workout", "ride"),       // case of the type counts
                                         }));
    const PlannedRides got = fake.client().planned("2025-03-01", "2025-03-31", 250);
    std::vector<std::int64_t> ids;
    for (const Planned& p : got.workouts)
        ids.push_back(p.eventID);
    // The category matches in any case, the type only as spelled. A type that is absent, null or
    // empty still counts as a ride. None of these events has a date, so they come out by ID.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 6, 7, 8, 9}));
    // Events that are not rides are left out silently; skipped counts only rides whose workout
    // could not be had.
    EXPECT_EQ(got.skipped, 0);
    ASSERT_EQ(fake.requests.size(), 1u); // every file inline
    EXPECT_EQ(fake.requests[0].url,
              root + "/events?oldest=2025-03-01&newest=2025-03-31&category=WORKOUT&ext=zwo");
    // 16 MiB, or 16,777,216 bytes. The 17 MiB list in UnreadableLists is built to go past it.
    EXPECT_EQ(fake.requests[0].maxBytes, 16u << 20);
}

TEST(IntervalsICUPlanned, FilesDownloadsAndOrder) {
    FakeService fake;
    fake.replies["/events"] = reply(
        200,
        list({
            icuRide(30, "2025-03-08T10:00:00"),                                               // inline
            event(21, {{"category", "\"WORKOUT\""}, {"start_date_local", "\"2025-03-08\""}}), // downloaded
            event(22, {{"category", "\"WORKOUT\""}}),                                         // download 404
            event(23, {{"category", "\"WORKOUT\""}}),                                         // no reply
            icuRide(24, "2025-03-08", "<workout_file><workout>"), // unreadable .zwo
            icuRide(12, "2025-03-08T07:00:00"),                   // same day, lower id
            icuRide(40, ""),                                      // no date: first
            event(25, {{"category", "\"WORKOUT\""}, {"workout_file_base64", "\"PHg\""}}),     // bad Base64
            event(26, {{"category", "\"WORKOUT\""}, {"workout_file_base64", "\"PHg+\\n\""}}), // "<x>" + blank
        }));
    // Event 21 has no inline file, so its workout is fetched from an address made of its ID.
    fake.replies["/events/21/download.zwo"] = reply(200, zwoFile("Downloaded"));
    // No reply to one download costs only that ride. For the list itself the same lack of a reply
    // ends the call as offline.
    fake.replies["/events/23/download.zwo"] = noReply;
    // Event 25's inline text lacks its padding and does not decode, so its file is downloaded.
    // Event 26 decodes to a file that is no workout, and no download is tried for it.
    fake.replies["/events/25/download.zwo"] = reply(200, zwoFile());
    const PlannedRides got = fake.client().planned("a", "b", 250);
    std::vector<std::pair<std::string, std::int64_t>> order;
    for (const Planned& p : got.workouts)
        order.emplace_back(p.day, p.eventID);
    // Sorted by day and then by ID, not by time of day: 21 has no time at all and still stands
    // between 12 at 07:00 and 30 at 10:00. A missing date is an empty day, which sorts first.
    EXPECT_EQ(order, (std::vector<std::pair<std::string, std::int64_t>>{
                         {"", 25}, {"", 40}, {"2025-03-08", 12}, {"2025-03-08", 21}, {"2025-03-08", 30}}));
    // 22 (404), 23 (no reply), 24 (unreadable inline), 26 (inline "<x>" is no workout).
    EXPECT_EQ(got.skipped, 4);
    std::vector<std::string> asked;
    for (const HttpRequest& r : fake.requests)
        asked.push_back(r.url.substr(root.size()));
    // Downloads follow the order of the list, after the list's own request. 24 is absent because
    // an inline file that decodes is final, even when it can't be read.
    EXPECT_EQ(asked, (std::vector<std::string>{"/events?oldest=a&newest=b&category=WORKOUT&ext=zwo",
                                               "/events/21/download.zwo", "/events/22/download.zwo",
                                               "/events/23/download.zwo", "/events/25/download.zwo"}));
}

TEST(IntervalsICUPlanned, NamesNotesAndWorkout) {
    const std::string seventy(70, 'n');
    const struct {
        std::string why;
        std::vector<std::pair<std::string, std::string>> members;
        std::string file;
        // The event's trimmed name wins, then the file's, then the word "workout"; it is cut to 60
        // characters. The note goes the same way, cut to 400, but stays absent when neither has
        // one.
        std::string name;
        std::optional<std::string> note;
    } cases[]{
        {"trimmed name", {{"name", "\" Tempo \\n\""}}, zwoFile(), "Tempo", "File note"},
        {"blank name: the file's", {{"name", "\"  \""}}, zwoFile(), "File Name", "File note"},
        {"no title anywhere", {}, zwoFile("", ""), "workout", std::nullopt},
        {"70 characters", {{"name", jsonText(seventy)}}, zwoFile(), std::string(60, 'n'), "File note"},
        {"own note trimmed", {{"description", "\" Spin easy. \""}}, zwoFile(), "File Name", "Spin easy."},
        {"empty note: the file's", {{"description", "\"\""}}, zwoFile(), "File Name", "File note"},
        {"long note cut",
         {{"description", jsonText(std::string(450, 'd'))}},
         zwoFile(),
         "File Name",
         std::string(400, 'd')},
    };
    for (const auto& k : cases) {
        FakeService fake;
        fake.replies["/events"] = reply(200, list({icuRide(4711, "2025-03-07T00:00:00", k.file, k.members)}));
        const PlannedRides got = fake.client().planned("a", "b", 250);
        // Stops the test before the first element is used, as there may be none.
        ASSERT_EQ(got.workouts.size(), 1u) << k.why;
        const Planned& p = got.workouts[0];
        EXPECT_EQ(p.eventID, 4711) << k.why;
        EXPECT_EQ(p.day, "2025-03-07") << k.why;
        // Made from the event ID alone, so the same event gives the same workout ID each time it
        // is fetched.
        EXPECT_EQ(p.workout.id(), "icu-4711") << k.why;
        EXPECT_EQ(p.workout.name(), k.name) << k.why;
        EXPECT_EQ(p.workout.note(), k.note) << k.why;
        EXPECT_EQ(p.workout.origin(), Workout::Origin::imported) << k.why;
        // The same file read directly, with the same 250. Equal steps show that taking the name
        // and note from the event leaves the workout's content alone.
        const Workout imported = *WorkoutImport::read(voveravu::view(k.file), "workout.zwo", 250).workout;
        EXPECT_EQ(p.workout.steps(), imported.steps()) << k.why;
        EXPECT_EQ(p.workout.duration(), 600) << k.why;
        EXPECT_FALSE(p.workout.summary().empty()) << k.why;
        EXPECT_NE(p.workout.focus(), Workout::Focus::mixed) << k.why;
    }
}

TEST(IntervalsICUPlanned, UnreadableLists) {
    // One event over the limit; the 2,000 case drops the last one. They are notes, so the accepted
    // list needs no files and yields no workouts.
    std::vector<std::string> many(2'001, event(1, {{"category", "\"NOTE\""}}));
    // Exactly 17 MiB with both brackets. Without the size limit this would be a valid empty array,
    // so only its length can make it unreadable.
    const std::string overCap = "[" + std::string((17u << 20) - 2, ' ') + "]";
    const struct {
        std::string why;
        std::string body;
        // One bad element makes the whole list unreadable; it is not skipped. A known member of
        // the wrong kind is bad, while a null one counts as absent and unknown members are
        // ignored.
        bool readable;
    } cases[]{
        {"empty array", "[]", true},
        {"an object", "{\"id\":1}", false},
        {"a note only", list({event(1, {{"category", "\"NOTE\""}})}), true},
        {"id as text", "[{\"id\":\"1\"}]", false},
        {"no id", "[{\"name\":\"x\"}]", false},
        {"null id", "[{\"id\":null}]", false},
        {"element not an object", "[1]", false},
        {"name of another kind", "[{\"id\":1,\"name\":5}]", false},
        {"moving time a text", "[{\"id\":1,\"moving_time\":\"5\"}]", false},
        {"null members are absent", "[{\"id\":1,\"name\":null,\"moving_time\":null,\"x\":[{}]}]", true},
        {"2,000 events", list(std::vector<std::string>(many.begin(), many.end() - 1)), true},
        {"2,001 events", list(many), false},
        {"17 MiB", overCap, false},
        {"not JSON", "[", false},
    };
    for (const auto& k : cases) {
        FakeService fake;
        fake.replies["/events"] = reply(200, k.body);
        const Client client = fake.client();
        if (k.readable) {
            const PlannedRides got = client.planned("a", "b", 250);
            EXPECT_TRUE(got.workouts.empty()) << k.why;
            EXPECT_EQ(got.skipped, 0) << k.why;
        } else {
            EXPECT_EQ(failureOf([&] { client.planned("a", "b", 250); }), Failure::unreadable()) << k.why;
        }
    }
    // Read without a client, with all nine members set, so that a member stored in the wrong field
    // shows up.
    const auto read =
        Event::listFromReply("[{\"id\":3,\"start_date_local\":\"2025-03-07T08:00:00\",\"category\":"
                             "\"WORKOUT\",\"type\":\"Ride\",\"name\":\"n\",\"description\":\"d\","
                             "\"moving_time\":3600,\"workout_filename\":\"w.zwo\","
                             "\"workout_file_base64\":\"PHg+\"}]");
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, (std::vector<Event>{
                         {3, "2025-03-07T08:00:00", "WORKOUT", "Ride", "n", "d", 3600, "w.zwo", "PHg+"}}));
    // zwo() gives the decoded bytes: "PHg+" is Base64 for "<x>".
    EXPECT_EQ((*read)[0].zwo(), voveravu::toBytes("<x>"));
}

TEST(IntervalsICUUpload, AnswersAndRequest) {
    const struct {
        std::string why;
        ServiceReply answer;
        // The first activity's ID comes before the reply's own. If that activity has no ID, or an
        // element of the list is not an object, the reply's own ID is used. A number must be a
        // whole int64 written without a fraction, so 7.0 is refused. With no usable ID the upload
        // fails as unreadable.
        std::optional<std::string> id;
    } cases[]{
        {"integer id", reply(200, "{\"id\":123}"), "123"},
        {"first activity wins", reply(201, "{\"id\":5,\"activities\":[{\"id\":\"a1\"},{\"id\":\"a2\"}]}"),
         "a1"},
        {"activity without id", reply(200, "{\"id\":\"top\",\"activities\":[{\"name\":\"x\"}]}"), "top"},
        {"activities not objects", reply(200, "{\"id\":\"top\",\"activities\":[{\"id\":\"a\"},3]}"), "top"},
        {"int64 extremes", reply(200, "{\"id\":-9223372036854775808}"), "-9223372036854775808"},
        {"beyond int64", reply(200, "{\"id\":9223372036854775808}"), std::nullopt},
        {"whole float", reply(200, "{\"id\":7.0}"), std::nullopt},
        {"empty list, no id", reply(200, "{\"activities\":[]}"), std::nullopt},
        {"empty id", reply(200, "{\"id\":\"\"}"), std::nullopt},
        {"missing", reply(200, "{}"), std::nullopt},
        {"an array", reply(200, "[{\"id\":1}]"), std::nullopt},
    };
    for (const auto& k : cases) {
        FakeService fake;
        fake.replies["/activities"] = k.answer;
        const Client client = fake.client();
        if (k.id)
            EXPECT_EQ(client.upload(voveravu::view("FIT"), "a b.fit", "Ride", "", "r-1"), *k.id) << k.why;
        else
            EXPECT_EQ(failureOf([&] { client.upload(voveravu::view("FIT"), "a b.fit", "Ride", "", "r-1"); }),
                      Failure::unreadable())
                << k.why;
    }

    FakeService fake;
    fake.replies["/activities"] = reply(200, "{\"id\":1}");
    const Client client = fake.client();
    client.upload(voveravu::view("FIT"), "a b.fit", "Ride", "", "r-1");
    // The same upload again, so that only the boundary can differ between the two requests.
    client.upload(voveravu::view("FIT"), "a b.fit", "Ride", "", "r-1");
    ASSERT_EQ(fake.requests.size(), 2u);
    std::vector<std::string> boundaries;
    for (const HttpRequest& r : fake.requests) {
        // An empty description is still sent as an empty parameter.
        EXPECT_EQ(r.url, root + "/activities?name=Ride&description=&device_name=Rovan&external_id=r-1");
        // Relies on the content type being the last header of the request.
        const std::string type = r.headers.back().second;
        const std::string prefix = "multipart/form-data; boundary=rovan-";
        ASSERT_TRUE(type.starts_with(prefix)) << type;
        const std::string uuid = type.substr(prefix.size());
        ASSERT_TRUE(voveravu::Uuid::parse(uuid)) << uuid;
        // Parsing accepts the text, and writing it out again must give the same characters; that
        // pins the letter case.
        EXPECT_EQ(voveravu::Uuid::parse(uuid)->text(), uuid) << "upper case";
        // The boundary is new for each upload, so the expected body is built again with the one
        // this request announced.
        EXPECT_EQ(r.body, uploadRequest(voveravu::view("FIT"), "a b.fit", "Ride", "", "r-1",
                                        client.credentials, client.base, "rovan-" + uuid)
                              .body);
        boundaries.push_back(uuid);
    }
    EXPECT_NE(boundaries[0], boundaries[1]);
}

TEST(IntervalsICUAthlete, Replies) {
    const struct {
        std::string why;
        std::string body;
        // Absent means the reply is unreadable. An object with neither a usable ID nor a name is
        // still an athlete, an empty one: a float ID and a numeric name are dropped without
        // failing the call.
        std::optional<Athlete> athlete;
    } cases[]{
        {"integer id, numeric name", "{\"id\":7,\"name\":3}", Athlete{"7", std::nullopt}},
        {"text id and name", "{\"id\":\"i7\",\"name\":\"Ada\",\"extra\":[]}", Athlete{"i7", "Ada"}},
        {"null and float", "{\"id\":1.5,\"name\":null}", Athlete{}},
        {"an array", "[{\"id\":7}]", std::nullopt},
        {"a text", "\"x\"", std::nullopt},
        {"not JSON", "{", std::nullopt},
        {"duplicate key", "{\"id\":1,\"id\":2}", std::nullopt},
    };
    for (const auto& k : cases) {
        FakeService fake;
        // The athlete's address is the root itself, so nothing is left of it after the cut and the
        // key is empty.
        fake.replies[""] = reply(200, k.body);
        const Client client = fake.client();
        if (k.athlete)
            EXPECT_EQ(client.athlete(), *k.athlete) << k.why;
        else
            EXPECT_EQ(failureOf([&] { client.athlete(); }), Failure::unreadable()) << k.why;
        ASSERT_EQ(fake.requests.size(), 1u);
        EXPECT_EQ(fake.requests[0].url, root) << k.why;
    }
}

// Memory that runs out anywhere in a call (here in the transport) ends it as a failure of ours.
TEST(IntervalsICUClient, AnAllocationFailureIsUnreadable) {
    // The fake is gone at the end of this statement, and the transport it made with it. The next
    // line replaces that transport before any call is made.
    Client client = FakeService{}.client();
    client.transport = [](const HttpRequest&) -> ServiceReply { throw std::bad_alloc(); };
    // The exception must not escape as it is, nor be taken for a lost connection: only
    // ServiceTransportError stands for offline.
    EXPECT_EQ(rovantest::failureOf<Failure>([&] { client.athlete(); }), Failure::unreadable());
    EXPECT_EQ(rovantest::failureOf<Failure>([&] { client.planned("2025-03-01", "2025-03-31", 250); }),
              Failure::unreadable());
    EXPECT_EQ(
        rovantest::failureOf<Failure>([&] { client.upload(voveravu::Bytes{1}, "a.fit", "A", "", "x"); }),
        Failure::unreadable());
}
