// The plan service's client over a fake transport, token source and pause that record every call:
// the one retry on a refused token and the failures, the records of its replies, the planned rides
// of a calendar, and an upload with the polling of its status.
#include "RovanCore/Links/TrainingPeaksClient.hpp"

#include "RovanCore/Platform/BuildSettings.hpp"
#include "tests/Common/FailureOf.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

using namespace rovancore;
using namespace rovancore::TrainingPeaks;

namespace {

// Fake's client is made for the sandbox environment, so expected URLs are built on this setting.
// The tests append paths that begin with a slash, so the setting must not end in one.
const std::string base(build::planServiceSandboxAPI);

// A type that the client does not know, so a test can tell the pause's own error coming through
// unchanged from a Failure that the client made.
struct Cancelled : std::runtime_error {
    Cancelled() : std::runtime_error("cancelled") {}
};

// Answers with the scripted replies in turn (none: the transport throws), then 500 for ever.
struct Fake {
    // An element that holds nothing makes the transport throw, while an empty queue answers 500.
    // Tests may refill this between calls, since the transport reads it anew for each request.
    std::deque<std::optional<ServiceReply>> replies;
    // Filled before the reply is chosen, so a request whose transport throws is counted too.
    std::vector<HttpRequest> requests;
    // The argument of each call for a token: false for the usual one, true after a refusal. A call
    // that then throws is recorded as well.
    std::vector<bool> tokens;
    // The seconds asked for. Nothing sleeps, so the polling tests finish at once.
    std::vector<double> pauses;
    std::optional<bool> tokenFailsWhenFresh; // the token source throws notConnected for this argument
    std::size_t pauseThrowsAt = 0;           // the pause throws on that call (from 1)

    // The callbacks hold a pointer to this Fake, so it must outlive the client and stay where it
    // is. Every client made from one Fake shares its script and records.
    Client client() {
        return Client{Environment::sandbox,
                      [this](const HttpRequest& request) {
                          requests.push_back(request);
                          if (replies.empty()) return ServiceReply{500, "", {}};
                          // Taken off the queue before the throw below, so that a scripted failure
                          // is used up and the next request gets the next reply.
                          std::optional<ServiceReply> next = std::move(replies.front());
                          replies.pop_front();
                          if (!next) throw ServiceTransportError("no route to host");
                          return std::move(*next);
                      },
                      [this](bool fresh) {
                          tokens.push_back(fresh);
                          // An empty optional equals neither true nor false, so by default no call
                          // fails.
                          if (tokenFailsWhenFresh == fresh) throw Failure::notConnected();
                          return std::string(fresh ? "fresh" : "stale");
                      },
                      "Rovan/1",
                      [this](double seconds) {
                          pauses.push_back(seconds);
                          // The size is read after the push, so the first pause compares as 1 and
                          // the default of 0 never matches.
                          if (pauses.size() == pauseThrowsAt) throw Cancelled();
                      }};
    }
};

ServiceReply reply(long status, std::string body = "",
                   std::vector<std::pair<std::string, std::string>> headers = {}) {
    return ServiceReply{status, std::move(body), std::move(headers)};
}

// Bound to the plan service's Failure. The result is empty when the call returns normally, which
// lets a table compare it directly with an optional expected failure.
const auto failureOf = &rovantest::failureOf<Failure>;

// Compares the name exactly, letter case included. An absent header gives an empty text, which
// then fails the comparison with the expected value instead of stopping the test.
std::string header(const HttpRequest& request, std::string_view name) {
    for (const auto& [key, value] : request.headers)
        if (key == name) return value;
    return {};
}

// Uses EXPECT and a default value because ASSERT cannot return from a function that gives a
// result. Bad test data is reported with its text and the test goes on.
JSON parsed(std::string_view text) {
    std::optional<JSON> value = JSON::parse(text);
    EXPECT_TRUE(value) << text;
    return value ? *value : JSON();
}

// Two steps, the second without an IntensityTarget. That second step is the one the planned-ride
// test expects to be counted as unread.
const std::string ride =
    R"({"PrimaryIntensityMetric":"percentOfFtp","Structure":[{"Length":{"Value":10,"Unit":"min"},"IntensityTarget":{"Value":100}},{"Length":{"Value":1,"Unit":"min"}}]})";

std::string entry(std::string_view members) {
    return "{" + std::string(members) + "}";
}

// The view points into the local text, which lives until the client's call has returned. Without a
// second argument the upload names no planned workout.
Uploaded upload(const Client& client, std::optional<std::int64_t> plannedWorkout = {}) {
    const std::string fit = "FIT bytes";
    return client.upload(voveravu::ByteView(reinterpret_cast<const std::uint8_t*>(fit.data()), fit.size()),
                         "ride.fit", "Morning ride", "", std::nullopt, plannedWorkout);
}

// The accepted reply gives this bare path as its location, and the polls are expected to ask for
// it under the base address.
const std::string statusPath = "/v3/status/abc-123";

} // namespace

// A 401 makes the client ask for a fresh token and send once more, and a second 401 means signed
// out. In the 403 case a good profile waits as the next reply, so a wrong retry would show up as a
// success.
TEST(TrainingPeaksClient, OneRetryOnARefusedToken) {
    const std::string profile = R"({"Id":42})";
    const struct {
        std::string why;
        std::vector<std::optional<ServiceReply>> replies;
        // The argument for which the token source throws: false fails the first token, so no
        // request goes out; true fails the one asked for after a 401, so one request has gone out.
        std::optional<bool> tokenFails;
        std::optional<Failure> failure;
        std::vector<bool> tokens;
        // Counts what reached the transport, throwing calls included. The oversized case is
        // well-formed JSON with 1 << 20 = 1,048,576 filler characters, so its length is what makes
        // it unreadable.
        std::size_t requests;
    } cases[]{
        {"401 then 200", {reply(401), reply(200, profile)}, {}, {}, {false, true}, 2},
        {"401 twice", {reply(401), reply(401)}, {}, Failure::signedOut(), {false, true}, 2},
        {"500 is not retried",
         {reply(500, R"({"Message":" Boom "})")},
         {},
         Failure::http(500, "Boom"),
         {false},
         1},
        {"403 is not retried", {reply(403), reply(200, profile)}, {}, Failure::http(403, ""), {false}, 1},
        {"a throwing transport", {std::nullopt}, {}, Failure::offline(), {false}, 1},
        {"401 then a throwing transport",
         {reply(401), std::nullopt},
         {},
         Failure::offline(),
         {false, true},
         2},
        {"the token fails", {reply(200, profile)}, false, Failure::notConnected(), {false}, 0},
        {"the fresh token fails",
         {reply(401), reply(200, profile)},
         true,
         Failure::notConnected(),
         {false, true},
         1},
        {"a body over the cap is no profile",
         {reply(200, R"({"Id":42,"x":")" + std::string(1 << 20, 'x') + "\"}")},
         {},
         Failure::unreadable(),
         {false},
         1},
    };
    for (const auto& k : cases) {
        Fake fake;
        fake.replies.assign(k.replies.begin(), k.replies.end());
        fake.tokenFailsWhenFresh = k.tokenFails;
        const Client client = fake.client();
        // Stays empty if the call throws, since the assignment inside the lambda is then never
        // reached.
        std::optional<Athlete> athlete;
        const std::optional<Failure> failure = failureOf([&] { athlete = client.athlete(); });
        EXPECT_EQ(failure, k.failure) << k.why;
        EXPECT_EQ(fake.tokens, k.tokens) << k.why;
        EXPECT_EQ(fake.requests.size(), k.requests) << k.why;
        if (!k.failure) {
            // The profile in the script has an id and no names, so the name must be absent, not an
            // empty text.
            EXPECT_EQ(athlete, (Athlete{42, std::nullopt})) << k.why;
        }
    }

    // The table checks which tokens are asked for; this run checks that each one is really sent,
    // the stale one first and the fresh one on the retry.
    Fake fake;
    fake.replies = {reply(401), reply(200, profile)};
    (void)fake.client().athlete();
    ASSERT_EQ(fake.requests.size(), 2u);
    EXPECT_EQ(fake.requests[0].url, base + "/v1/athlete/profile");
    EXPECT_EQ(header(fake.requests[0], "Authorization"), "Bearer stale");
    EXPECT_EQ(header(fake.requests[1], "Authorization"), "Bearer fresh");
    EXPECT_EQ(header(fake.requests[1], "User-Agent"), "Rovan/1");
}

TEST(TrainingPeaksClient, Athlete) {
    const struct {
        std::string body;
        // Empty means the reply must be refused as unreadable. An empty object is still an
        // athlete, with neither id nor name, while an array or broken JSON is not. Fields of the
        // wrong kind drop out singly: an id of 4.5 and a first name of 7 are ignored, yet the last
        // name is kept.
        std::optional<Athlete> athlete;
    } cases[]{
        {R"({"Id":42,"FirstName":"  Ann Lee \n","LastName":""})", Athlete{42, "Ann Lee"}},
        {R"({"id":"42","firstname":"A","LASTNAME":" B "})", Athlete{42, "A B"}},
        {R"({"Id":4.5,"FirstName":7,"LastName":" Lee"})", Athlete{std::nullopt, "Lee"}},
        {R"({})", Athlete{}},
        {R"([{"Id":42}])", std::nullopt},
        {R"(not JSON)", std::nullopt},
    };
    for (const auto& k : cases) {
        Fake fake;
        fake.replies = {reply(200, k.body)};
        std::optional<Athlete> athlete;
        const std::optional<Failure> failure = failureOf([&] { athlete = fake.client().athlete(); });
        EXPECT_EQ(athlete, k.athlete) << k.body;
        // One expected value decides both checks: with an athlete there must be no failure,
        // without one the failure must be the unreadable kind.
        EXPECT_EQ(failure, k.athlete ? std::nullopt : std::optional<Failure>(Failure::unreadable()))
            << k.body;
    }
}

TEST(TrainingPeaksClient, CalendarEntries) {
    const auto read = [](std::string_view text) { return CalendarWorkout::from(parsed(text)); };
    // Covers the lenient reading in one entry: an id given as text, member names in another letter
    // case, a time cut off the day, tabs and a space around the type, and a structure held as JSON
    // inside a text. A total time of 0 does not count as ridden.
    const std::optional<CalendarWorkout> full = read(
        R"({"id":"12","WorkoutDay":"2024-05-01T06:00:00","title":"T","WorkoutType":" \tBike\t","Description":"D",
        "Completed":false,"TotalTime":0,"Structure":"[1]"})");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->id, 12);
    EXPECT_EQ(full->day, "2024-05-01");
    EXPECT_EQ(full->title, "T");
    EXPECT_EQ(full->description, "D");
    EXPECT_EQ(full->structure, parsed("[1]"));
    EXPECT_TRUE(full->isPlannedRide());

    const struct {
        std::string why;
        std::string text;
        // True needs a bike type, no completion and no time ridden. Spaces and tabs around the
        // type are dropped but a line break is not, so "bike\n" is no bike here. A total time
        // given as the text "0.2" counts as ridden.
        bool planned;
        // Null, an empty text and the text "null" all count as no structure. A text that is not
        // JSON still counts as one.
        bool hasStructure;
    } cases[]{
        {"a bike without structure", R"({"Id":1,"WorkoutType":"bike"})", true, false},
        {"MTB", R"({"Id":1,"WorkoutType":"MTB","Structure":[]})", true, true},
        {"a run", R"({"Id":1,"WorkoutType":"Run","Structure":[]})", false, true},
        {"no type", R"({"Id":1})", false, false},
        {"a bike with a line break", R"({"Id":1,"WorkoutType":"bike\n"})", false, false},
        {"completed", R"({"Id":1,"WorkoutType":"Bike","Completed":true})", false, false},
        {"ridden for 1.5 hours", R"({"Id":1,"WorkoutType":"Bike","Completed":false,"TotalTime":1.5})", false,
         false},
        {"ridden, as a text", R"({"Id":1,"WorkoutType":"Bike","TotalTime":"0.2"})", false, false},
        {"a structure of null", R"({"Id":1,"WorkoutType":"Bike","Structure":null})", true, false},
        {"an empty structure text", R"({"Id":1,"WorkoutType":"Bike","Structure":""})", true, false},
        {"a null structure in a text", R"({"Id":1,"WorkoutType":"Bike","Structure":"null"})", true, false},
        {"a structure text that is no JSON", R"({"Id":1,"WorkoutType":"Bike","Structure":"steps"})", true,
         true},
    };
    for (const auto& k : cases) {
        const std::optional<CalendarWorkout> got = read(k.text);
        ASSERT_TRUE(got) << k.why;
        EXPECT_EQ(got->isPlannedRide(), k.planned) << k.why;
        EXPECT_EQ(got->structure.has_value(), k.hasStructure) << k.why;
    }
    // An entry needs a whole-number id and must be an object; otherwise nothing is read from it at
    // all.
    EXPECT_FALSE(read(R"({"WorkoutType":"Bike"})"));
    EXPECT_FALSE(read(R"({"Id":"12a"})"));
    EXPECT_FALSE(read(R"([{"Id":1}])"));
}

TEST(TrainingPeaksClient, PlannedRides) {
    // Here the structure is a JSON text: compactString quotes and escapes the ride, so the client
    // has to parse it a second time.
    const std::string mtb = entry(R"("Id":"31","WorkoutDay":"2024-05-03T00:00:00","WorkoutType":"MTB",
        "Title":"Hills","Structure":)" +
                                  JSONValue(ride).compactString());
    // Five entries: a completed ride, a run, a bike without a structure, the ride in the MTB
    // entry, and a bike without an id. Just the MTB entry can become a workout.
    const std::string calendar =
        "[" +
        entry(R"("Id":30,"WorkoutDay":"2024-05-01","WorkoutType":"Bike","Completed":true,"Structure":)" +
              ride) +
        "," + entry(R"("Id":32,"WorkoutDay":"2024-05-01","WorkoutType":"Run","Structure":)" + ride) + "," +
        entry(R"("Id":33,"WorkoutDay":"2024-05-02","WorkoutType":"bike")") + "," + mtb + "," +
        entry(R"("WorkoutDay":"2024-05-02","WorkoutType":"Bike","Structure":)" + ride) + "]";
    Fake fake;
    fake.replies = {reply(200, calendar)};
    const PlannedRides got = fake.client().planned("2024-05-01", "2024-05-07", 250);
    ASSERT_EQ(got.workouts.size(), 1u);
    EXPECT_EQ(got.workouts[0].workoutID, 31);
    EXPECT_EQ(got.workouts[0].day, "2024-05-03");
    EXPECT_EQ(got.workouts[0].workout.name(), "Hills");
    // Four entries are left out but one is counted, so being left out is not enough to count as
    // skipped.
    EXPECT_EQ(got.skipped, 1);
    // Three of the dropped entries carry the same structure with its unreadable step, so a count
    // of 1 shows that steps are counted for the ride taken and not for the others.
    EXPECT_EQ(got.unreadSteps, 1);
    ASSERT_EQ(fake.requests.size(), 1u);
    EXPECT_EQ(fake.requests[0].url, base + "/v2/workouts/2024-05-01/2024-05-07?includeDescription=true");

    // By day, then by id, whatever the calendar's order.
    std::string ordered = "[";
    // The order is chosen so that no single key gives the result: 20 and 30 share the first day
    // and are ordered by id, 9 follows by its day, and 1 comes last although its id is the
    // smallest.
    for (const auto& [id, day] : std::vector<std::pair<int, std::string>>{
             {9, "2024-05-02"}, {30, "2024-05-01"}, {20, "2024-05-01"}, {1, "2024-05-03"}})
        ordered +=
            (ordered.size() > 1 ? "," : "") + entry(R"("Id":)" + std::to_string(id) + R"(,"WorkoutDay":")" +
                                                    day + R"(","WorkoutType":"Bike","Structure":)" + ride);
    fake.replies = {reply(200, ordered + "]")};
    std::vector<std::int64_t> ids;
    // The loop names a member of the returned temporary directly, which keeps the whole result
    // alive while it runs. Going through a function that returns a reference to it would not do so
    // before C++23.
    for (const Planned& planned : fake.client().planned("a", "b", 250).workouts)
        ids.push_back(planned.workoutID);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{20, 30, 9, 1}));

    // An object where a list is expected, no text at all, and a list cut short: each must fail,
    // not read as an empty calendar.
    for (const std::string body : {R"({"Id":1})", "", "[1,"}) {
        fake.replies = {reply(200, body)};
        EXPECT_EQ(failureOf([&] { fake.client().planned("a", "b", 250); }), Failure::unreadable()) << body;
    }
}

// The calendar is parsed keeping only the members its readers look up: names in other letter
// cases (the name itself first, else the first in any case), wide objects of other members and
// members that hold whole structures of their own read as the calendar without them, while a
// duplicate key anywhere still makes the reply unreadable.
TEST(TrainingPeaksClient, PlannedRidesReadOnlyTheNamesLookedUp) {
    // 300 unrelated members, x0 to x299. Each ends in a comma, so another member must follow
    // wherever this is inserted.
    std::string junk;
    for (int i = 0; i < 300; ++i)
        junk += "\"x" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    // By the rule above, the first step has the exact name "Length" with 5 minutes, which goes
    // before the earlier "LENGTH" with 10. "IntensityTarget" has no exact match, so the first
    // spelling counts, with 90. The second step finds its range behind a target in rpm and has a
    // nested "Steps" that must not be taken for its own.
    const std::string steps =
        R"([{"LENGTH":{"value":10,"Unit":"min"},"Length":{"Value":5,"Unit":"min"},"length":{"Value":1,"Unit":"min"},"intensitytarget":{"Value":90},"IntensityTARGET":{"Value":50}},{"type":"rampUp","Length":{"Value":3,"Unit":"min"},"Targets":[{"Unit":"rpm","Value":90},{"MinValue":60,"maxvalue":80}],"other":{"Steps":[]}}])";
    // The empty "Structure" inside "nested" comes before the real one, so a reader that looked
    // below the top level would find no steps.
    const std::string messy =
        "{" + junk + R"("primaryINTENSITYmetric":"percentOfFtp","nested":{"Structure":[]},"structure":)" +
        steps + "}";
    // Holds the very same steps as the messy form, so any difference between the two results comes
    // from the members around them.
    const std::string clean = R"({"PrimaryIntensityMetric":"percentOfFtp","Structure":)" + steps + "}";
    const auto calendarOf = [](const std::string& entries) { return "[" + entries + "]"; };
    const std::string cleanCalendar = calendarOf(
        entry(R"("Id":40,"WorkoutDay":"2024-05-04","WorkoutType":"bike","Title":"Exact","Structure":)" +
              clean) +
        "," + entry(R"("Id":41,"WorkoutDay":"2024-05-05","WorkoutType":"Bike","Structure":)" + clean));
    // The first entry has no exact "Id", so "id" with 40 wins over the later "ID" with 39, and
    // likewise bike over run. The exact "Title" wins although "TITLE" comes first. The second
    // entry carries the messy structure as a JSON text.
    const std::string messyCalendar = calendarOf(
        entry(
            junk +
            R"("id":"40","ID":39,"workoutday":"2024-05-04","WORKOUTTYPE":"bike","workoutType":"run","TITLE":"Upper","Title":"Exact","title":"lower","extra":{"Structure":)" +
            messy + R"(},"Structure":)" + messy) +
        "," +
        entry(R"("Id":41,"WorkoutDay":"2024-05-05","WorkoutType":"Bike","Structure":)" +
              JSONValue(messy).compactString()));
    Fake fake;
    fake.replies = {reply(200, cleanCalendar), reply(200, messyCalendar)};
    const PlannedRides want = fake.client().planned("a", "b", 250);
    ASSERT_EQ(want.workouts.size(), 2u);
    EXPECT_EQ(want.workouts[0].workout.name(), "Exact");
    EXPECT_EQ(want.workouts[0].workout.steps().size(), 2u);
    const PlannedRides got = fake.client().planned("a", "b", 250);
    EXPECT_EQ(got.workouts, want.workouts);
    EXPECT_EQ(got.skipped, want.skipped);
    EXPECT_EQ(got.unreadSteps, want.unreadSteps);

    // Each text also closes the entry. The repeats are x7, already among the unrelated members, a
    // key inside an ignored object, and "Value" inside an ignored list. "VALUE" beside it differs
    // in case and is not what makes the repeat.
    for (const std::string& twice :
         {R"("x7":1})", R"("extra":{"a":1,"a":2}})", R"("extra":[{"Value":1,"VALUE":2,"Value":3}]})"}) {
        fake.replies = {reply(200, calendarOf("{" + junk + R"("Id":1,"WorkoutType":"Bike","Structure":)" +
                                              clean + "," + twice))};
        EXPECT_EQ(failureOf([&] { fake.client().planned("a", "b", 250); }), Failure::unreadable()) << twice;
    }
}

// Each reply here must end the upload without a poll. Ids go before the status text: 7 is returned
// as no duplicate although the status says "duplicate". A 422 is a duplicate even though its body
// holds an id, and a refusal of 300 characters is cut to 200.
TEST(TrainingPeaksClient, UploadSettlesAtOnce) {
    const struct {
        std::string why;
        ServiceReply first;
        // Exactly one of this and the failure is set in each case. A value with no id that is no
        // duplicate means the service took the file without naming a workout, as when there is no
        // location to follow.
        std::optional<Uploaded> uploaded;
        std::optional<Failure> failure;
    } cases[]{
        {"422 is a duplicate, the body unread",
         reply(422, R"({"Completed":true,"WorkoutIds":[7]})"),
         Uploaded{std::nullopt, true},
         {}},
        {"the first id",
         reply(200, R"({"Completed":true,"WorkoutIds":[7,9],"Status":"duplicate"})"),
         Uploaded{7, false},
         {}},
        {"ids as texts, the unreadable left out",
         reply(201, R"({"completed":true,"workoutIds":["x","9"]})"),
         Uploaded{9, false},
         {}},
        {"success without ids",
         reply(200, R"({"Completed":true,"Status":"SUCCESS: processed"})"),
         Uploaded{std::nullopt, false},
         {}},
        {"already",
         reply(200, R"({"Completed":true,"Status":"This file was already uploaded"})"),
         Uploaded{std::nullopt, true},
         {}},
        {"refused",
         reply(200, R"({"Completed":true,"Status":"Unknown file type"})"),
         {},
         Failure::upload("Unknown file type")},
        {"refused at length",
         reply(200, R"({"Completed":true,"Status":")" + std::string(300, 'e') + "\"}"),
         {},
         Failure::upload(std::string(200, 'e'))},
        {"no location: accepted, not followed",
         reply(200, R"({"Completed":false})"),
         Uploaded{std::nullopt, false},
         {}},
        {"a location off the status path",
         reply(202, "", {{"Location", base + "/v3/file/1"}}),
         Uploaded{std::nullopt, false},
         {}},
        {"another error", reply(400, R"({"Message":"Bad file"})"), {}, Failure::http(400, "Bad file")},
    };
    for (const auto& k : cases) {
        Fake fake;
        fake.replies = {k.first};
        std::optional<Uploaded> uploaded;
        const std::optional<Failure> failure = failureOf([&] { uploaded = upload(fake.client()); });
        EXPECT_EQ(uploaded, k.uploaded) << k.why;
        EXPECT_EQ(failure, k.failure) << k.why;
        EXPECT_EQ(fake.requests.size(), 1u) << k.why;
        // The client pauses before its first poll, so an empty list shows that polling never
        // began.
        EXPECT_TRUE(fake.pauses.empty()) << k.why;
    }

    Fake fake;
    fake.replies = {reply(200, R"({"Completed":true,"WorkoutIds":[7]})")};
    (void)upload(fake.client(), 123);
    ASSERT_EQ(fake.requests.size(), 1u);
    const HttpRequest& sent = fake.requests[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.url, base + "/v3/file");
    const JSON body = parsed(sent.body);
    EXPECT_EQ(body.member("WorkoutId")->id(), 123);
    EXPECT_EQ(body.member("Filename")->string(), "ride.fit");
}

TEST(TrainingPeaksClient, UploadPollsItsStatus) {
    // The header name is in capitals and its value has blanks around it; the client must still
    // find and trim it, or it would stop here as accepted and never poll.
    const ServiceReply accepted =
        reply(202, R"({"Completed":false})", {{"LOCATION", " " + statusPath + " "}});
    const std::string done = R"({"Completed":true,"WorkoutIds":[55]})";
    const struct {
        std::string why;
        std::vector<std::optional<ServiceReply>> polls;
        std::optional<bool> tokenFails;
        Uploaded uploaded;
        // The first wait is 2 seconds and later ones 3, one for each poll. With 500 every time
        // there are ten polls, 2 + 9 * 3 = 29 seconds, and then the upload ends as accepted
        // without an id, not as a failure.
        std::vector<double> pauses;
        // The first entry belongs to the upload itself, so ten polls make 11. In the long case the
        // third poll adds false and true for its two 401s, giving 1 + 1 + 1 + 2 + 1 + 1 + 1 = 8
        // over six pauses. A retry for a refused token happens within its poll and adds no pause.
        std::vector<bool> tokens;
    } cases[]{
        {"completed at the first poll", {reply(200, done)}, {}, Uploaded{55, false}, {2}, {false, false}},
        {"500 every time", {}, {}, Uploaded{}, {2, 3, 3, 3, 3, 3, 3, 3, 3, 3}, std::vector<bool>(11, false)},
        {"not yet, a throw, 401 twice, 422, no status, then done",
         {reply(200, R"({"Completed":false})"), std::nullopt, reply(401), reply(401), reply(422, done),
          reply(200, R"({"Completed":"true"})"), reply(200, done)},
         {},
         Uploaded{55, false},
         {2, 3, 3, 3, 3, 3},
         {false, false, false, false, true, false, false, false}},
        {"401 then done", {reply(401), reply(200, done)}, {}, Uploaded{55, false}, {2}, {false, false, true}},
        {"the fresh token fails, then done",
         {reply(401), reply(200, done)},
         true,
         Uploaded{55, false},
         {2, 3},
         {false, false, true, false}},
    };
    for (const auto& k : cases) {
        Fake fake;
        fake.replies = {accepted};
        // The accepted upload comes first and the polls after it. When a case lists none, the
        // Fake's endless 500 answers them.
        fake.replies.insert(fake.replies.end(), k.polls.begin(), k.polls.end());
        fake.tokenFailsWhenFresh = k.tokenFails;
        EXPECT_EQ(upload(fake.client()), k.uploaded) << k.why;
        EXPECT_EQ(fake.pauses, k.pauses) << k.why;
        EXPECT_EQ(fake.tokens, k.tokens) << k.why;
        // Starts at 1 because request 0 is the upload, which goes to another address by POST.
        for (std::size_t i = 1; i < fake.requests.size(); ++i) {
            EXPECT_EQ(fake.requests[i].url, base + statusPath) << k.why;
            EXPECT_EQ(fake.requests[i].method, "GET") << k.why;
            EXPECT_EQ(header(fake.requests[i], "Accept"), "application/json") << k.why;
        }
    }

    // A completed status that refuses the file ends the polling with the refusal.
    Fake refused;
    // An error reply during polling is waited out, but a readable status that is completed and
    // names no success is final.
    refused.replies = {accepted, reply(200, R"({"Completed":true,"Status":"Corrupt file"})")};
    EXPECT_EQ(failureOf([&] { upload(refused.client()); }), Failure::upload("Corrupt file"));

    // A pause that throws ends the upload with its error.
    Fake cancelled;
    cancelled.replies = {accepted};
    // The first pause passes and its poll gets the Fake's 500; the second pause throws. That makes
    // two requests, the upload and one poll.
    cancelled.pauseThrowsAt = 2;
    EXPECT_THROW(upload(cancelled.client()), Cancelled);
    EXPECT_EQ(cancelled.requests.size(), 2u);
}

TEST(TrainingPeaksClient, FileStatusAndCalendarIDs) {
    // Ids that are not whole numbers are left out and a text with a plus sign is read, so 1.5
    // drops out and "+4" becomes 4, with the order kept. A duplicate also counts as succeeded,
    // since the service already has the file.
    const std::optional<FileStatus> status = FileStatus::from(
        parsed(R"({"Completed":false,"Status":"Duplicate file","WorkoutIds":[1.5,"+4",3]})"));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->workoutIDs, (std::vector<std::int64_t>{4, 3}));
    EXPECT_TRUE(status->isDuplicate());
    EXPECT_TRUE(status->succeeded());
    EXPECT_FALSE((FileStatus{true, "Success", {}}).isDuplicate());
    // Letter case and what follows the word do not matter, but its place does: "successful" passes
    // while "not a success" must not.
    EXPECT_TRUE((FileStatus{true, "successful", {}}).succeeded());
    EXPECT_FALSE((FileStatus{true, "not a success", {}}).succeeded());
    // The number 1 does not stand for true. Such a reply is no status at all, so polling goes on
    // after it.
    EXPECT_FALSE(FileStatus::from(parsed(R"({"Completed":1})")));
    EXPECT_FALSE(FileStatus::from(parsed(R"([true])")));

    // The prefix must match in lower case and the whole rest must be one signed number, so the
    // second dash in "tp--7" is a minus sign. Twenty nines exceed the largest 64-bit value, about
    // 9.2e18, and must give nothing instead of a wrapped number.
    const std::vector<std::pair<std::optional<std::string>, std::optional<std::int64_t>>> ids{
        {"tp-123", 123},
        {"tp--7", -7},
        {"tp-+5", 5},
        {"tp-", std::nullopt},
        {"tp-12a", std::nullopt},
        {"icu-123", std::nullopt},
        {"TP-123", std::nullopt},
        {"tp- 1", std::nullopt},
        {"tp-99999999999999999999", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [id, want] : ids)
        EXPECT_EQ(calendarID(id), want) << id.value_or("(absent)");
}

// Memory that runs out anywhere in a call (here in the transport) ends it as a failure of ours.
TEST(TrainingPeaksClient, AnAllocationFailureIsUnreadable) {
    Fake fake;
    Client client = fake.client();
    // The return type is written out because a lambda that just throws would be deduced to return
    // void. This error is no ServiceTransportError, so it must come out as unreadable and not as
    // offline.
    client.transport = [](const HttpRequest&) -> ServiceReply { throw std::bad_alloc(); };
    EXPECT_EQ(failureOf([&] { client.athlete(); }), Failure::unreadable());
    EXPECT_EQ(failureOf([&] { client.planned("2025-03-01", "2025-03-31", 250); }), Failure::unreadable());
    EXPECT_EQ(
        failureOf([&] { client.upload(voveravu::Bytes{1}, "a.fit", "A", "", std::nullopt, std::nullopt); }),
        Failure::unreadable());
}
