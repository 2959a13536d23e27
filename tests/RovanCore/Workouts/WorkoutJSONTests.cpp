/*
 * Checks that workouts and coach calls survive the trip to JSON and back, and how a read copes
 * with bad input. Text goes through JSONValue::parse into Workout::fromJSON, and a failed read
 * throws a MapDecodeError whose message starts with the path to the bad member. Reading forgives
 * bad optional members at the top of a workout but is strict about id, name, steps and what lies
 * inside the steps. Written output is compared as text, so member order counts.
 */
#include "RovanCore/Workouts/Workout.hpp"
#include "RovanJSON/JSONEmit.hpp"

#include <gtest/gtest.h>

using namespace rovancore;

namespace {

Workout readWorkout(std::string_view json) {
    return Workout::fromJSON(JSONValue::parse(json));
}

// Turns the outcome of a read into text that a table can compare: the error's message, or "read"
// when nothing was thrown. An exception of another type is not caught here and fails the running
// test.
std::string failure(std::string_view json) {
    try {
        readWorkout(json);
    } catch (const MapDecodeError& error) {
        return error.what();
    }
    return "read";
}

const std::string step = R"({"role":"work","seconds":60,"from":1,"to":1,"cue":"effort","label":"Effort"})";

} // namespace

TEST(WorkoutJSON, WritesFieldsInOrder) {
    WorkoutStep s;
    s.role = WorkoutStep::Role::work;
    s.seconds = 90.5;
    s.from = 1.05;
    s.to = 1.05;
    s.cue = WorkoutStep::Cue::effort;
    s.cadence = 95;
    s.label = "Effort";
    s.rep = 1;
    // at(3) is written as a start anchor and toGo(10) as an end anchor, both with the number under
    // "_0".
    s.calls = std::vector{ScriptLine::at(3, CoachCall::go("Go")),
                          ScriptLine::toGo(10, CoachCall::push("Hold", "it", "Hold it"))};
    Workout w("hill", "Hill", Workout::Focus::sweetSpot, "", {s}, Workout::Origin::imported, "why",
              CoachCall::done("Done"));
    // Unset optionals such as heartZone are left out of the text, while the empty summary is still
    // written.
    EXPECT_EQ(
        JSONEmit::orderedCompact(w.toJSON()),
        R"({"id":"hill","name":"Hill","focus":"sweetSpot","summary":"","steps":[{"role":"work","seconds":90.5,)"
        R"("from":1.05,"to":1.05,"cue":"effort","cadence":95,"label":"Effort","rep":1,"calls":[{"anchor":)"
        R"({"start":{"_0":3}},"call":{"text":"Go","style":"go"}},{"anchor":{"end":{"_0":10}},"call":)"
        R"({"text":"Hold","detail":"it","style":"push","spoken":"Hold it"}}]}],"origin":"imported",)"
        R"("note":"why","finish":{"text":"Done","style":"done"}})");
    EXPECT_EQ(Workout::fromJSON(w.toJSON()), w);

    s.calls = std::vector<ScriptLine>{}; // an empty list is not an absent one
    const Workout empty("e", "E", Workout::Focus::test, "", {s}, Workout::Origin::test);
    EXPECT_NE(JSONEmit::orderedCompact(empty.toJSON()).find(R"("calls":[])"), std::string::npos);
    EXPECT_EQ(Workout::fromJSON(empty.toJSON()), empty);
}

TEST(WorkoutJSON, ReadsLenientlyAtTheTop) {
    // A missing, unknown or wrongly typed focus or origin falls back to mixed and imported without
    // failing the read. "sweet-spot" and "sweetSpot" both give the same focus.
    const struct {
        std::string json;
        Workout::Focus focus;
        Workout::Origin origin;
    } cases[] = {
        {R"({"id":"a","name":"A","steps":[]})", Workout::Focus::mixed, Workout::Origin::imported},
        {R"({"id":"a","name":"A","steps":[],"focus":"power","origin":"shop"})", Workout::Focus::mixed,
         Workout::Origin::imported},
        {R"({"id":"a","name":"A","steps":[],"focus":7,"origin":null})", Workout::Focus::mixed,
         Workout::Origin::imported},
        {R"({"id":"a","name":"A","steps":[],"focus":"sweet-spot","origin":"library"})",
         Workout::Focus::sweetSpot, Workout::Origin::library},
        {R"({"id":"a","name":"A","steps":[],"focus":"sweetSpot","origin":"test"})", Workout::Focus::sweetSpot,
         Workout::Origin::test},
    };
    for (const auto& c : cases) {
        const Workout w = readWorkout(c.json);
        EXPECT_EQ(w.focus(), c.focus) << c.json;
        EXPECT_EQ(w.origin(), c.origin) << c.json;
    }
    const Workout w =
        readWorkout(R"({"id":"a","name":"A","steps":[)" + step + "," + step +
                    R"(],"summary":5,"note":[],"finish":{"text":"Done","style":"cheer"},"other":1})");
    EXPECT_EQ(w.summary(), "");
    EXPECT_EQ(w.note(), std::nullopt);
    EXPECT_EQ(w.finish(), std::nullopt); // a failed finish leaves only the finish out
    // Starts are the sum of the steps before: with two 60-second steps they are 0 and 60, and the
    // duration is 120.
    EXPECT_EQ(w.starts(), (std::vector<double>{0, 60}));
    EXPECT_EQ(w.duration(), 120);
}

TEST(WorkoutJSON, Failures) {
    // Stops just where the anchor's value belongs. A case adds that value and the call, then
    // closes the script line, calls, step, steps and workout.
    const std::string anchor = R"({"id":"a","name":"A","steps":[{"role":"work","seconds":60,"from":1,"to":1,)"
                               R"("cue":"effort","label":"E","calls":[{"anchor":)";
    const struct {
        std::string json;
        // Expected start of the message. Being optional does not excuse a wrong type inside a
        // step: free given as 1 fails the whole read.
        std::string message;
    } cases[] = {
        {R"({"name":"A","steps":[]})", "id: "},
        {R"({"id":"a","name":"A"})", "steps: "},
        {R"({"id":"a","name":2,"steps":[]})", "name: "},
        {R"({"id":"a","name":"A","steps":[{"role":"work","seconds":60,"from":1,"to":1,"label":"E"}]})",
         "steps[0].cue: "},
        {R"({"id":"a","name":"A","steps":[{"role":"hard","seconds":60,"from":1,"to":1,"cue":"effort","label":"E"}]})",
         "steps[0].role: not a step role: \"hard\""},
        {R"({"id":"a","name":"A","steps":[{"role":"work","seconds":60,"from":1,"to":1,"cue":"effort","label":"E","free":1}]})",
         "steps[0].free: "},
        {anchor + R"({},"call":{"text":"Go","style":"go"}}]}]})",
         "steps[0].calls[0].anchor: Invalid number of keys found, expected one."},
        {anchor + R"({"start":{"_0":1},"end":{"_0":2}},"call":{"text":"Go","style":"go"}}]}]})",
         "steps[0].calls[0].anchor: Invalid number of keys found, expected one."},
        {anchor + R"({"start":{}},"call":{"text":"Go","style":"go"}}]}]})",
         "steps[0].calls[0].anchor.start._0: "},
        {anchor + R"({"start":{"_0":1}},"call":{"text":"Go","style":"loud"}}]}]})",
         "steps[0].calls[0].call.style: not a call style: \"loud\""},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(failure(c.json).starts_with(c.message)) << c.json << "\n" << failure(c.json);
    // Other members of an anchor are ignored.
    EXPECT_EQ(failure(anchor + R"({"start":{"_0":1},"x":1},"call":{"text":"Go","style":"go"}}]}]})"), "read");
}

TEST(WorkoutJSON, CallWithoutOptionalsRoundTrips) {
    // detail and spoken are unset here, and must be left out rather than written as null.
    const CoachCall call = CoachCall::relax("Easy");
    EXPECT_EQ(JSONEmit::orderedCompact(call.toJSON()), R"({"text":"Easy","style":"relax"})");
    EXPECT_EQ(CoachCall::fromJSON(call.toJSON()), call);
}
