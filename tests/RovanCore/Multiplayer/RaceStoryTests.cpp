/*
 * Feeds hand-made race logs and standings to RaceStory::tell and compares the lines and the tip it
 * returns, word for word. log() builds a plain race that a callback can change second by second,
 * finisher() builds one row of the standings, and the constants after them hold sentences that
 * several expectations share. The order of the lines matters, because checks compare whole lists
 * or pick a line by its place. The last test stands apart: it takes a RaceLog to JSON and back and
 * tries forms that the reader must refuse.
 */
#include "RovanCore/Multiplayer/RaceStory.hpp"

#include "RovanCore/Support/Format.hpp"
#include "RovanJSON/JSONEmit.hpp"
#include "tests/Common/Subprocess.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace rovancore;

namespace {

using Line = RaceStory::Line;
using Telling = RaceStory::Telling;

// n seconds, 100 m apart, in the front group, drafting, off the front, matches full; `edit`
// changes second i.
RaceLog log(std::size_t n, const std::function<void(std::size_t, RaceLog::Second&)>& edit = {}) {
    RaceLog out;
    for (std::size_t i = 0; i < n; ++i) {
        RaceLog::Second s;
        s.t = static_cast<double>(i);
        s.at = static_cast<double>(i) * 100;
        s.matches = 1;
        s.drafting = true;
        // The default edit is an empty std::function, and calling that would throw, hence the
        // test. The edit runs after the defaults are set, so it needs to touch only the fields a
        // case is about.
        if (edit) edit(i, s);
        out.add(s);
    }
    return out;
}

// The id doubles as the name, so a finisher made as "Ann" shows up as "Ann" in the winner line. A
// time of nullopt stands for a rider who has not finished.
Standing finisher(std::string id, std::int64_t position, std::optional<double> time, bool you = false,
                  bool bot = false) {
    Standing s;
    s.id = id;
    s.name = id;
    s.position = position;
    s.time = time;
    s.isYou = you;
    s.isBot = bot;
    return s;
}

const Line frontGroup{"person.3.fill", "You stayed in the front group all race."};
Line draft(int percent) {
    return {"wind", "You sat in the draft for " + std::to_string(percent) + "% of the race."};
}
// With no finishing time in the standings there is no winner line, yet the place line still comes.
// That keeps the expected lists short in tests that are about other lines.
const std::vector<Standing> nobodyFinished{finisher("me", 1, std::nullopt, true)};
const Line placeAlone{"flag.checkered", "You finished 1st of 1."};
const std::string findAWheel = "Find a wheel: you were out in the wind for most of it. Ride right behind "
                               "someone and ease off until you hold "
                               "the gap.";
const std::string saveAMatch =
    "Save a match: you were empty when the group went. Sit in for longer before you spend it.";
const std::string watchTheFront =
    "Watch the front when the road changes: splits happen on climbs and after the sprints.";
const std::string closeSprint =
    "You were close in the sprint: try going a few seconds earlier, from a wheel, next time.";

// 30 seconds is the shortest log that tells anything: 29 gives no lines and no tip, not even the
// place line.
TEST(RaceStory, ShortLogTellsNothing) {
    EXPECT_EQ(RaceStory::tell(log(29), nobodyFinished, "me"), Telling{});
    EXPECT_EQ(RaceStory::tell(log(30), nobodyFinished, "me"),
              (Telling{{frontGroup, draft(100), placeAlone}, {}}));
}

TEST(RaceStory, Splits) {
    // 44 seconds behind, a second in the group, then 45 behind: the split is at the second run.
    const auto twoRuns = log(120, [](std::size_t i, RaceLog::Second& s) {
        if (i < 44 || (i >= 45 && i < 90)) s.gapAhead = 3.5;
    });
    EXPECT_EQ(
        RaceStory::tell(twoRuns, nobodyFinished, "me"),
        (Telling{{{"scissors", "The race split at 4.5 km and you were behind it."}, draft(100), placeAlone},
                 watchTheFront}));
    // Exactly 3.0 is no gap; and with a gap present the front-group line does not come either.
    const auto atThree = log(120, [](std::size_t, RaceLog::Second& s) { s.gapAhead = 3.0; });
    EXPECT_EQ(RaceStory::tell(atThree, nobodyFinished, "me"), (Telling{{draft(100), placeAlone}, {}}));
    // Two thresholds: below 0.2 the line says the matches were gone; below 0.25 the tip says so.
    for (const auto& [matches, text] : std::vector<std::pair<double, std::string>>{
             {0.15, "The race split at 0.0 km and you were behind it, with your matches gone."},
             {0.22, "The race split at 0.0 km and you were behind it."}}) {
        SCOPED_TRACE(matches);
        const auto behind = log(60, [m = matches](std::size_t, RaceLog::Second& s) {
            s.gapAhead = 10;
            s.matches = m;
        });
        EXPECT_EQ(RaceStory::tell(behind, nobodyFinished, "me"),
                  (Telling{{{"scissors", text}, draft(100), placeAlone}, saveAMatch}));
    }
}

TEST(RaceStory, FrontGroupDraftAndFront) {
    // Seconds from `absent` on get a gap of 1: too small for a split, but enough to be out of the
    // front group. With 91 there are 91 of 100 seconds in the group and the line comes; with
    // exactly 90 it does not, and the draft line moves up to first.
    const auto absentIn = [](std::size_t absent) {
        return log(100, [absent](std::size_t i, RaceLog::Second& s) {
            if (i >= absent) s.gapAhead = 1;
        });
    };
    EXPECT_EQ(RaceStory::tell(absentIn(91), nobodyFinished, "me").lines.front(), frontGroup);
    EXPECT_EQ(RaceStory::tell(absentIn(90), nobodyFinished, "me").lines.front(), draft(100));

    // Never in the draft: the line still comes, at 0 %; 1 of 40 seconds is 2.5 %, rounded away.
    EXPECT_EQ(RaceStory::tell(log(100, [](std::size_t, RaceLog::Second& s) { s.drafting = false; }),
                              nobodyFinished, "me"),
              (Telling{{frontGroup, draft(0), placeAlone}, findAWheel}));
    EXPECT_EQ(RaceStory::tell(log(40, [](std::size_t i, RaceLog::Second& s) { s.drafting = i == 0; }),
                              nobodyFinished, "me")
                  .lines[1],
              draft(3));

    // One stretch on the front and the line it should give. An empty `line` means that no such
    // line may appear.
    struct Case {
        std::size_t n;
        std::function<bool(std::size_t)> front;
        std::optional<std::string> line;
    };
    // Minutes are rounded down: 130 s gives 2, 119 s gives 1, and 59 s gives no line. The "first
    // 10 minutes" wording needs the riding to fall early: the stretch from 590 to 719 has only 10
    // s before second 600, so it gets the plain wording. In a race of 300 s the window shrinks to
    // the 5 minutes there are.
    const std::vector<Case> cases{
        {2400, [](std::size_t i) { return i >= 100 && i < 230; },
         "You were on the front for 2 of the first 10 minutes."},
        {2400, [](std::size_t i) { return i >= 590 && i < 720; }, "You did 2 minutes on the front."},
        {2400, [](std::size_t i) { return i < 59; }, std::nullopt},
        {2400, [](std::size_t i) { return i >= 1000 && i < 1119; }, "You did 1 minute on the front."},
        {300, [](std::size_t i) { return i < 125; }, "You were on the front for 2 of the first 5 minutes."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.value_or("none"));
        const auto told = RaceStory::tell(
            log(c.n, [&](std::size_t i, RaceLog::Second& s) { s.front = c.front(i); }), nobodyFinished, "me");
        // Only the lines are compared here. The tip is left out because it varies with the share
        // of time on the front, which the check after the loop covers.
        std::vector<Line> expected{frontGroup, draft(100)};
        if (c.line) expected.push_back({"figure.outdoor.cycle", *c.line});
        expected.push_back(placeAlone);
        EXPECT_EQ(told.lines, expected);
    }
    // A third of the race on the front.
    EXPECT_EQ(RaceStory::tell(log(300, [](std::size_t i, RaceLog::Second& s) { s.front = i % 3 == 0; }),
                              nobodyFinished, "me")
                  .tip,
              "Sit in more: you were on the front for 33% of the race. Let others do some of the work.");
}

TEST(RaceStory, Matches) {
    // The script sets matches for the first seconds, and the rest of the 40 keep the full value of
    // 1. The index of a value is therefore also its place in units of 100 m.
    const auto withMatches = [](std::vector<double> script) {
        return log(40, [script](std::size_t i, RaceLog::Second& s) {
            if (i < script.size()) s.matches = script[i];
        });
    };
    const auto flame = [&](std::vector<double> script) {
        const auto lines = RaceStory::tell(withMatches(std::move(script)), nobodyFinished, "me").lines;
        // The other lines number three: front group, draft and place. A fourth means that the
        // flame line is there, and it stands at index 2, before the place.
        return lines.size() == 4 ? std::optional<Line>(lines[2]) : std::nullopt;
    };
    // 0.2 does not re-arm, 0.35 does.
    EXPECT_EQ(flame({0.05, 0.08, 0.2, 0.05, 0.35, 0.05}),
              (Line{"flame.fill", "You emptied your matches 2 times (0.0 km, 0.5 km)."}));
    EXPECT_EQ(flame({1, 1, 1, 0.09}), (Line{"flame.fill", "You emptied your matches once, at 0.3 km."}));
    // Emptied at seconds 0, 2, 4 and 6: all four are counted but only the first three places are
    // listed. It also shows that 0.31 is enough to re-arm.
    EXPECT_EQ(flame({0, 0.4, 0, 0.4, 0.05, 0.31, 0.01}),
              (Line{"flame.fill", "You emptied your matches 4 times (0.0 km, 0.2 km, 0.4 km)."}));
    // Exactly 0.1 is not empty; the value has to be below it.
    EXPECT_EQ(flame({0.1, 0.3}), std::nullopt);
}

TEST(RaceStory, WinnerPlaceAndTips) {
    // The place line comes last, so the winner line is the one before it.
    const auto winnerLine = [](std::vector<Standing> standings) {
        const auto lines = RaceStory::tell(log(40), standings, "me").lines;
        return lines[lines.size() - 2];
    };
    EXPECT_EQ(winnerLine({finisher("me", 1, 100.0, true)}),
              (Line{"trophy.fill", "You won the sprint from a group of 1."}));
    // A lead of 2.9 s is still told as a sprint, though the second rider is too far back to be
    // counted in the group. The winner is listed second here, so the order of the list does not
    // decide who won.
    EXPECT_EQ(winnerLine({finisher("me", 2, 102.9, true), finisher("Ann", 1, 100.0)}),
              (Line{"trophy.fill", "Ann won the sprint from a group of 1."}));
    // The group is measured from the winner: 1.5 s behind is in, 2.0 s is out, even though Bo is
    // only 0.5 s behind the rider before him.
    EXPECT_EQ(
        winnerLine({finisher("Ann", 1, 100.0), finisher("me", 2, 101.5, true), finisher("Bo", 3, 102.0)}),
        (Line{"trophy.fill", "Ann won the sprint from a group of 2."}));
    // 3.4 s is past the sprint limit, so the win is told as a solo one. The lead is rounded to
    // whole seconds: 3.4 gives 3, and 3.5 in the next check gives 4.
    EXPECT_EQ(winnerLine({finisher("me", 2, 103.4, true), finisher("Ann", 1, 100.0)}),
              (Line{"trophy.fill", "Ann won alone, 3 s clear."}));
    EXPECT_EQ(winnerLine({finisher("me", 1, 100.0, true), finisher("Ann", 2, 103.5)}),
              (Line{"trophy.fill", "You won alone, 4 s clear."}));

    // A bot's own place is only the race line.
    const std::vector<Standing> bots{finisher("p", 1, 100.0), finisher("b1", 2, 100.5, false, true),
                                     finisher("me", 3, 101.0, false, true)};
    EXPECT_EQ(RaceStory::tell(log(40), bots, "me").lines.back(),
              (Line{"flag.checkered", "You finished 3rd of 3."}));

    // Fourth, 1.5 s down, 60 % in the draft and 10 % on the front: the close-sprint tip; sixth, none.
    const auto race = log(100, [](std::size_t i, RaceLog::Second& s) {
        s.drafting = i < 60;
        s.front = i >= 90;
    });
    // The rest of the field fills the other places at 100.1 to 100.6 s, and "me" is added last
    // with 101.5. The place is taken from `position`, not from the time or the list order: "me" is
    // fourth although the riders placed fifth and sixth have faster times.
    for (const std::int64_t place : {4, 6}) {
        SCOPED_TRACE(place);
        std::vector<Standing> field;
        for (std::int64_t p = 1; p <= 6; ++p)
            if (p != place)
                field.push_back(finisher("r" + std::to_string(p), p, 100.0 + 0.1 * static_cast<double>(p)));
        field.push_back(finisher("me", place, 101.5, true));
        const auto told = RaceStory::tell(race, field, "me");
        // Ten seconds on the front is under a minute, so no line about the front comes.
        EXPECT_EQ(told.lines, (std::vector<Line>{
                                  frontGroup,
                                  draft(60),
                                  {"trophy.fill", "r1 won the sprint from a group of 6."},
                                  {"flag.checkered", "You finished " + Format::ordinal(place) + " of 6."}}));
        EXPECT_EQ(told.tip, place == 4 ? std::optional<std::string>(closeSprint) : std::nullopt);
    }
}

TEST(RaceLogJSON, StrictFormReadByPython) {
    // Each second differs from the others in group, and only the last has a gap, so a mixed-up
    // order or a lost optional value would show in the round trip.
    RaceLog original = log(3, [](std::size_t i, RaceLog::Second& s) {
        s.group = static_cast<std::int64_t>(i);
        s.lead = -1;
        s.front = i == 1;
        if (i == 2) s.gapAhead = 4.25;
    });
    const JSONValue json = original.toJSON();
    // The exact text pins the names and order of the keys. A second without a gap leaves gapAhead
    // out instead of writing null.
    EXPECT_EQ(JSONEmit::orderedCompact(json.find("seconds")->elements()[0]),
              R"({"t":0,"at":0,"matches":1,"drafting":true,"front":false,"group":0,"lead":-1})");
    EXPECT_EQ(RaceLog::fromJSON(JSONValue::parse(json.canonicalString())), original);
    // The check by Python runs only where the interpreter is found; the other checks do not depend
    // on it.
    if (rovantest::hasProgram(rovantest::python)) {
        const auto back = rovantest::runWithInput(
            rovantest::python + " -c 'import json,sys; d=json.load(sys.stdin); "
                                "print(json.dumps([d[\"seconds\"][2][\"gapAhead\"], len(d[\"seconds\"])]))'",
            JSONEmit::orderedCompact(json));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, "[4.25, 3]\n");
    }
    // In order: no seconds, seconds that are not an array, drafting missing, drafting as a number,
    // a group that is not whole, and a gapAhead that is text. Nothing is converted or filled in;
    // the reader throws.
    for (
        const char* bad :
        {R"({})", R"({"seconds": {}})",
         R"({"seconds": [{"t":0,"at":0,"matches":1,"front":false,"group":0,"lead":0}]})",
         R"({"seconds": [{"t":0,"at":0,"matches":1,"drafting":1,"front":false,"group":0,"lead":0}]})",
         R"({"seconds": [{"t":0,"at":0,"matches":1,"drafting":true,"front":false,"group":0.5,"lead":0}]})",
         R"({"seconds": [{"t":0,"at":0,"matches":1,"drafting":true,"front":false,"group":0,"lead":0,"gapAhead":"x"}]})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(RaceLog::fromJSON(JSONValue::parse(bad)), MapDecodeError);
    }
    // Reading is wider than writing here: an explicit null is accepted and means the same as a
    // missing gapAhead.
    EXPECT_EQ(
        RaceLog::fromJSON(
            JSONValue::parse(
                R"({"seconds": [{"t":0,"at":0,"matches":1,"drafting":true,"front":false,"group":0,"lead":0,"gapAhead":null}]})"))
            .seconds[0]
            .gapAhead,
        std::nullopt);
}

} // namespace
