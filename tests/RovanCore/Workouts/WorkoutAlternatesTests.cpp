/*
 * Checks which workouts of a library are offered in place of a given one, as up to four picks:
 * easier, harder, shorter and longer. Small libraries with worked figures pin the limits and tie
 * rules, then random libraries are judged by a python3 script as well. Both tests turn the picks
 * into one line of four ids in that order. A workout picked as easier or harder isn't offered
 * again for its length.
 */
#include "RovanCore/Support/SeededRNG.hpp"
#include "RovanCore/Workouts/Workout.hpp"

#include "tests/Common/PythonJSON.hpp"
#include "tests/RovanCore/Workouts/WorkoutSteps.hpp"

#include <gtest/gtest.h>

using namespace rovancore;
using rovantest::workoutStep;
using Focus = Workout::Focus;

namespace {

// One steady step: the workout's minutes, stress and intensity follow from its length and level
// (3600 s at 1.0 is 60 minutes, stress 100, intensity 1).
Workout make(std::string id, double seconds, double level, Focus focus = Focus::threshold) {
    // Stress is seconds / 36 × level², which the rows below are built on: 3356 s at 1.02 is 93.22
    // × 1.0404 = 96.99.
    std::vector<WorkoutStep> steps;
    if (seconds > 0) steps.push_back(workoutStep(WorkoutStep::Role::steady, seconds, level));
    return Workout(std::move(id), "W", focus, "", std::move(steps));
}

std::string picked(const std::optional<Workout>& w) {
    return w ? w->id() : "-";
}

// "easier harder shorter longer", "-" for none.
std::string picks(const Workout::Alternates& a) {
    return picked(a.easier) + " " + picked(a.harder) + " " + picked(a.shorter) + " " + picked(a.longer);
}

} // namespace

TEST(WorkoutAlternates, Picks) {
    const Workout self = make("self", 3600, 1.0);
    // With a length of 0, the 15-minute limit falls between h15 and h16: h15 can be the harder
    // pick, h16 could only be longer, and there tiny at 10 minutes comes nearer.
    const Workout none("none", "W", Focus::threshold, "", {});
    // A library entry with the workout's own id is passed over even when its contents differ.
    // Among the 16-minute entries, plus16-hard wins although plus16-easy comes first at the same
    // length, so the level counts too. In the focus row, vo2-55 is 5 minutes shorter but its other
    // focus adds 60, so thr-45 at 15 is taken.
    const struct {
        const char* name;
        const Workout& self;
        std::vector<Workout> library;
        // In the row of 3.01 below, "intense" has a stress of just 88.4, but its intensity is 0.03
        // higher, over the 0.02 allowed, so it isn't easier.
        const char* expected;
    } rows[] = {
        {"an empty library", self, {}, "- - - -"},
        {"only self and tests",
         self,
         {make("self", 3000, 0.8, Focus::endurance), make("ramp", 1500, 0.8, Focus::test),
          make("ftp", 4800, 1.1, Focus::test)},
         "- - - -"},
        {"15 minutes longer is near, 16 is only longer",
         self,
         {make("plus16-easy", 76 * 60, 0.85), make("plus15-easy", 75 * 60, 0.85),
          make("plus16-hard", 76 * 60, 1.05), make("plus15-hard", 75 * 60, 1.05)},
         "plus15-easy plus15-hard - plus16-hard"},
        // 3492 s at 1.0 is stress 97 exactly; 3356 s at 1.02 is 96.99 at intensity 1.02.
        {"stress exactly 3 below is not easier", self, {make("t97", 3492, 1.0)}, "- - t97 -"},
        {"stress 3.01 below at 0.02 more intensity is",
         self,
         {make("t97", 3492, 1.0), make("t96.99", 3356, 1.02), make("intense", 3000, 1.03)},
         "t96.99 - t97 -"},
        {"equal scores go to library order", self, {make("b", 3000, 0.9), make("a", 3000, 0.9)}, "b - a -"},
        {"a change of focus weighs an hour",
         self,
         {make("easy-58", 58 * 60, 0.97), make("vo2-55", 55 * 60, 1.0, Focus::vo2),
          make("thr-45", 45 * 60, 1.0)},
         "easy-58 - thr-45 -"},
        {"an easier pick is not offered as shorter",
         self,
         {make("s2", 50 * 60, 1.0), make("e", 57 * 60, 0.95)},
         "e - s2 -"},
        {"a harder pick is not offered as longer",
         self,
         {make("l2", 80 * 60, 1.0), make("h", 63 * 60, 1.05)},
         "- h - l2"},
        {"a workout without steps",
         none,
         {make("h16", 16 * 60, 0.6), make("h15", 15 * 60, 0.5), make("tiny", 10 * 60, 0.3)},
         "- h15 - tiny"},
    };
    for (const auto& row : rows) {
        const auto alternates = row.self.alternates(row.library);
        EXPECT_EQ(picks(alternates), row.expected) << row.name;
        // isEmpty() must be true exactly when none of the four picks is set.
        EXPECT_EQ(alternates.isEmpty(), std::string(row.expected) == "- - - -") << row.name;
    }
    // The picks are the library's workouts themselves.
    const std::vector<Workout> library{make("e", 57 * 60, 0.95), make("s2", 50 * 60, 1.0)};
    const auto alternates = self.alternates(library);
    EXPECT_EQ(alternates.easier, library[0]);
    EXPECT_EQ(alternates.shorter, library[1]);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(alternates, (Workout::Alternates{library[0], std::nullopt, library[1], std::nullopt}));
}

// 200 random libraries of 40 workouts against a python3 brute force, on the figures our model
// gives: lengths in whole minutes and levels in hundredths, so that ties and bounds come up.
TEST(WorkoutAlternates, AgreesWithPythonBruteForce) {
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "no python3";
    // A fixed seed repeats the same libraries in each run of a build, so a failing library number
    // can be looked at again.
    SeededRNG rng(162);
    // The script gets the derived figures, not the steps, so the comparison is about the choice
    // and not about how minutes or stress are worked out.
    const auto figures = [](const Workout& w) {
        return JSONValue::makeObject({{"id", JSONValue(w.id())},
                                      {"focus", JSONValue(std::string(w.focus().rawValue()))},
                                      {"minutes", JSONValue(w.minutes())},
                                      {"tss", JSONValue(w.tss())},
                                      {"intensity", JSONValue(w.intensity())}});
    };
    std::vector<Workout::Alternates> ours;
    std::vector<JSONValue> cases;
    for (int n = 0; n < 200; ++n) {
        std::vector<Workout> library;
        for (int k = 0; k < 40; ++k) {
            if (k > 0 && rng.index(8) == 0) { // a copy under another id: equal scores
                // This refers into the vector that emplace_back may reallocate, so it must not be
                // read after that call.
                const Workout& copy = library[rng.index(library.size())];
                library.emplace_back("c" + std::to_string(k), "W", copy.focus(), "", copy.steps());
                continue;
            }
            std::vector<WorkoutStep> steps;
            // A draw of 0 leaves the workout without steps, so empty ones take part too.
            for (std::int64_t s = rng.inClosedRange(0, 3); s > 0; --s)
                steps.push_back(workoutStep(WorkoutStep::Role::steady,
                                            60.0 * static_cast<double>(rng.inClosedRange(1, 40)),
                                            static_cast<double>(rng.inClosedRange(40, 130)) / 100));
            const Focus focus = rng.index(10) == 0 ? Focus::test : Focus::allCases[rng.index(4) + 2];
            // 61 possible ids for 40 places make repeats likely, so another workout may share the
            // id of self and has to be passed over.
            library.emplace_back("w" + std::to_string(rng.inClosedRange(0, 60)), "W", focus, "", steps);
        }
        const Workout& self = library[rng.index(library.size())];
        ours.push_back(self.alternates(library));
        std::vector<JSONValue> listed;
        for (const Workout& w : library)
            listed.push_back(figures(w));
        cases.push_back(JSONValue::makeObject(
            {{"self", figures(self)}, {"library", JSONValue::makeArray(std::move(listed))}}));
    }
    const auto out = rovantest::pythonJSON("tests/RovanCore/Workouts/alternates_oracle.py",
                                           JSONValue::makeArray(std::move(cases)));
    ASSERT_TRUE(out);
    ASSERT_EQ(out->size(), ours.size());
    int chosen = 0;
    for (std::size_t n = 0; n < ours.size(); ++n) {
        // Four entries in the order of picks(), each an id or null.
        const auto theirs = out->elements()[n].elements();
        const auto id = [](const JSONValue& v) {
            return v.isNull() ? std::string("-") : std::string(v.asString());
        };
        EXPECT_EQ(picks(ours[n]),
                  id(theirs[0]) + " " + id(theirs[1]) + " " + id(theirs[2]) + " " + id(theirs[3]))
            << "library " << n;
        chosen += !ours[n].isEmpty();
    }
    // Two sides that agree on offering nothing would prove little, so more than 150 of the 200
    // libraries must give a pick.
    EXPECT_GT(chosen, 150) << "most libraries offer something";
}
