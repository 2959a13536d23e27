// The enrolment: the constructor's cleaning of days, the long ride's day, and the stored JSON (key
// order read by python3's json, absent and null longDay, the action objects, what fails).
#include "RovanCore/Plans/PlanEnrolment.hpp"
#include "RovanJSON/JSONEmit.hpp"
#include "tests/Common/PythonJSON.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace rovancore;

namespace {

// 1 January 2001, 00:00 UTC, in seconds since 1970: 11,323 days of 86,400 s. Dates in memory count
// from 1970 and those in the JSON from 2001, so a stored 10.5 reads as 978,307,210.5.
constexpr double epoch2001 = 978'307'200;

PlanEnrolment sample(std::optional<std::int64_t> longDay) {
    return PlanEnrolment("ftp-builder", 1'797'548'400.5, {2, 4, 6, 7}, 7.5, longDay, 18, 251.5,
                         {PlanChange{1'797'634'800, PlanChange::Action::move(1'797'721'200.25)},
                          PlanChange{1'797'900'000, PlanChange::Action::skip()}});
}

PlanEnrolment read(std::string_view text) {
    return PlanEnrolment::fromJSON(JSONValue::parse(text));
}

// Keeps the keys in the order toJSON gives them, which the tests compare as text.
std::string write(const PlanEnrolment& e) {
    return JSONEmit::orderedCompact(e.toJSON());
}

} // namespace

// Days outside 1 to 7 go (0 and 9), the second 3 goes, and the rest are sorted, which leaves 1, 3,
// 7. Only construction does this; code that assigns the field must bring clean days itself.
TEST(PlanEnrolment, TheConstructorCleansDays) {
    const PlanEnrolment e("p", 0, {7, 1, 3, 3, 0, 9}, 5, std::nullopt, 18, 200);
    EXPECT_EQ(e.days, (std::vector<std::int64_t>{1, 3, 7}));
    PlanEnrolment replaced = e;
    replaced.days = {9, 3, 3};
    EXPECT_EQ(replaced.days, (std::vector<std::int64_t>{9, 3, 3})); // replacing keeps them as given
}

// The chosen day counts only while it is one of the riding days. Otherwise the last riding day is
// taken, and 7 when there are no riding days at all.
TEST(PlanEnrolment, LongRideDay) {
    struct Case {
        std::vector<std::int64_t> days;
        std::optional<std::int64_t> longDay;
        std::int64_t expected;
    };
    for (const Case& c : std::vector<Case>{{{2, 4, 6}, std::nullopt, 6},
                                           {{1, 3, 7}, std::nullopt, 7},
                                           {{1, 3}, std::nullopt, 3},
                                           {{}, std::nullopt, 7},
                                           {{2, 4, 6}, 4, 4},
                                           {{2, 4, 6}, 5, 6}}) { // 5 is no riding day
        const PlanEnrolment e("p", 0, c.days, 5, c.longDay, 18, 200);
        EXPECT_EQ(e.longRideDay(), c.expected) << c.days.size() << " " << c.longDay.value_or(0);
    }
}

TEST(PlanEnrolment, JSONRoundTripInKeyOrder) {
    // Once without and once with a long day, since that key alone comes and goes.
    for (const auto longDay : {std::optional<std::int64_t>{}, std::optional<std::int64_t>{6}}) {
        const PlanEnrolment e = sample(longDay);
        const std::string text = write(e);
        EXPECT_EQ(read(text), e);
        EXPECT_EQ(std::hash<PlanEnrolment>{}(read(text)), std::hash<PlanEnrolment>{}(e));
        // An absent long day leaves its key out of the text altogether; it isn't written as null.
        EXPECT_EQ(text.find("longDay") != std::string::npos, longDay.has_value());

        // Where there is no Python, the round trip and hash above have still been checked and only
        // the key order and raw figures below are passed over.
        if (!rovantest::hasProgram(rovantest::python)) continue;
        const auto out = rovantest::pythonJSON("tests/RovanCore/Plans/plan_oracle.py",
                                               JSONValue::makeObject({{"task", "keys"}, {"text", text}}));
        ASSERT_TRUE(out);
        std::vector<std::string> keys;
        for (const JSONValue& key : out->find("keys")->elements())
            keys.emplace_back(key.asString());
        std::vector<std::string> expected{"planID", "start", "days", "hours"};
        // The optional key has a fixed place between hours and rideHour, so it is added before the
        // rest of the list.
        if (longDay) expected.push_back("longDay");
        expected.insert(expected.end(), {"rideHour", "ftpAtStart", "changes"});
        EXPECT_EQ(keys, expected);
        const JSONValue& record = *out->find("record");
        EXPECT_EQ(record.find("start")->asDouble(), e.start - epoch2001); // seconds since 2001
        const JSONValue& changes = *record.find("changes");
        EXPECT_EQ(changes.elements()[0].find("action")->find("move")->find("to")->asDouble(),
                  1'797'721'200.25 - epoch2001);
        EXPECT_TRUE(changes.elements()[1].find("action")->find("skip")->isObject());
        EXPECT_EQ(out->find("changeKeys")->elements()[0].elements()[0].asString(), "day");
    }
}

// Reading takes days as stored, ignores a key it doesn't know and treats a null long day as
// absent. A wrong type, a fraction where a whole number belongs or a missing required key throws
// an error that names the path to the fault.
TEST(PlanEnrolment, Reading) {
    const std::string base =
        R"({"planID":"p","start":10.5,"days":[9],"hours":6,"rideHour":18,"ftpAtStart":250,"changes":[],"extra":[1]})";
    const PlanEnrolment e = read(base);
    EXPECT_EQ(e.days, (std::vector<std::int64_t>{9})); // no cleaning on reading
    EXPECT_EQ(e.start, 10.5 + epoch2001);
    EXPECT_EQ(e.longDay, std::nullopt);
    // substr(1) drops the opening brace of the base text, so the new key becomes the first member.
    EXPECT_EQ(read(R"({"longDay":null,)" + base.substr(1)).longDay, std::nullopt);
    EXPECT_EQ(read(R"({"longDay":3,)" + base.substr(1)).longDay, 3);

    struct Case {
        std::string text;
        std::string why;
    };
    // Swaps the value of one key that must be present in the base text. The value starts after the
    // key, its two quotes and the colon, hence the 3. For a list the search for the end starts at
    // its closing bracket, so a comma inside it can't cut it short; a nested list would break
    // this.
    const auto with = [&](std::string_view key, std::string_view value) {
        std::string text = base;
        const std::size_t at = text.find("\"" + std::string(key) + "\":");
        const std::size_t from = at + key.size() + 3;
        const std::size_t to = text.find_first_of(",}", text[from] == '[' ? text.find(']', from) : from);
        return text.replace(from, to - from, value);
    };
    for (const Case& c : std::vector<Case>{
             {with("rideHour", "18.5"), "rideHour"},
             {with("days", "[1,2.5]"), "days[1]"},
             {with("hours", "\"6\""), "hours"},
             {with("planID", "null"), "planID"},
             {R"({"longDay":2.5,)" + base.substr(1), "longDay"},
             {R"({"start":0,"days":[],"hours":6,"rideHour":18,"ftpAtStart":250,"changes":[]})", "planID"},
             {with("changes", R"([{"day":0}])"), "changes[0].action"},
             {with("changes", R"([{"day":0,"action":{}}])"), "changes[0].action"},
             {with("changes", R"([{"day":0,"action":{"move":{"to":1},"skip":{}}}])"), "changes[0].action"},
             {with("changes", R"([{"day":0,"action":{"stay":{}}}])"), "changes[0].action"},
             {with("changes", R"([{"day":0,"action":{"move":{}}}])"), "changes[0].action.move.to"},
             {with("changes", R"([{"day":0,"action":{"skip":[]}}])"), "changes[0].action.skip"},
         }) {
        // Any other type of exception leaves the test as a failure, and a text that reads without
        // one is reported by ADD_FAILURE.
        try {
            read(c.text);
            ADD_FAILURE() << "read: " << c.text;
        } catch (const MapDecodeError& error) {
            EXPECT_NE(std::string(error.what()).find(c.why), std::string::npos) << error.what();
        }
    }
}

// An action is an object with exactly one known key. Unknown keys aren't counted, so a move with a
// note still reads, while an object holding only a note has no action and fails with the same
// message as an empty one or one with both.
TEST(PlanChange, ActionObjects) {
    const auto action = [](std::string_view text) {
        return PlanChange::Action::fromJSON(JSONValue::parse(text));
    };
    EXPECT_EQ(action(R"({"skip":{}})"), PlanChange::Action::skip());
    EXPECT_EQ(action(R"({"move":{"to":100}})"), PlanChange::Action::move(100 + epoch2001));
    // A key beside the one action is ignored, as everywhere in the record.
    EXPECT_EQ(action(R"({"move":{"to":100},"note":"x"})"), PlanChange::Action::move(100 + epoch2001));
    EXPECT_EQ(action(R"({"skip":{"why":1}})"), PlanChange::Action::skip());
    for (const char* bad : {"{}", R"({"move":{"to":1},"skip":{}})", R"({"note":{}})"}) {
        try {
            action(bad);
            ADD_FAILURE() << bad;
        } catch (const MapDecodeError& error) {
            EXPECT_NE(std::string(error.what()).find("Invalid number of keys found, expected one."),
                      std::string::npos)
                << error.what();
        }
    }
    EXPECT_EQ(JSONEmit::orderedCompact(PlanChange::Action::skip().toJSON()), R"({"skip":{}})");
    EXPECT_EQ(JSONEmit::orderedCompact(PlanChange::Action::move(epoch2001 + 5).toJSON()),
              R"({"move":{"to":5}})");
    // One and two days after the stored epoch, so the text shows 86400 and 172800.
    const PlanChange change{epoch2001 + 86'400, PlanChange::Action::move(epoch2001 + 2 * 86'400)};
    EXPECT_EQ(JSONEmit::orderedCompact(change.toJSON()), R"({"day":86400,"action":{"move":{"to":172800}}})");
    EXPECT_EQ(PlanChange::fromJSON(change.toJSON()), change);
}

// Figures that are no finite number (the schedule builder meets such hours) are written as never
// set: 0, and a start of 0 (1970).
TEST(PlanEnrolment, FiguresThatAreNoNumberAreStoredAsNeverSet) {
    // NaN never equals itself, so the result is compared with a record of zeros and not with the
    // one written. The zeros are in 1970 seconds; in the text such a date stands as -978307200.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const double odd : {nan, inf, -inf}) {
        const PlanEnrolment enrolment("ftp-8", odd, {2, 4, 6}, odd, 6, 7, odd,
                                      {PlanChange{odd, PlanChange::Action::move(odd)}});
        std::string text;
        ASSERT_NO_THROW(text = enrolment.toJSON().compactString()) << odd;
        const PlanEnrolment back = PlanEnrolment::fromJSON(JSONValue::parse(text));
        EXPECT_EQ(back, PlanEnrolment("ftp-8", 0, {2, 4, 6}, 0, 6, 7, 0,
                                      {PlanChange{0, PlanChange::Action::move(0)}}))
            << text;
    }
}
