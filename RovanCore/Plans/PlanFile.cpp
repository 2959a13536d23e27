// Reading a plan file: the plan object key by key, each week and its sessions in order, the unknown
// keys of each object last, then the whole-plan rules.
#include "RovanCore/Plans/PlanFile.hpp"

#include "RovanCore/Language/CanonicalText.hpp"
#include "RovanCore/Language/Graphemes.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/UTF8.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace rovancore {
namespace {

using Problem = PlanFile::Problem;

// The text limits count characters as a reader sees them, not bytes. Apart from the id's, each is
// also written out as a number in its error message, so the two have to be changed together.
constexpr std::size_t mostIdCharacters = 60;
constexpr std::size_t mostNameCharacters = 40;
constexpr std::size_t mostSummaryCharacters = 120;
constexpr std::size_t mostNoteCharacters = 600;
constexpr std::size_t mostPhaseCharacters = 24;
constexpr std::size_t mostWeekNoteCharacters = 300;
constexpr std::size_t mostSessionNoteCharacters = 200;
constexpr std::size_t mostSessions = 7;
constexpr ClosedRange<std::int64_t> daysRange{1, 7};
// The ranges a plan gets when its file leaves out "hours" or "days".
constexpr ClosedRange<double> defaultHours{3, 12};
constexpr ClosedRange<std::int64_t> defaultDays{3, 6};
// Caps both numbers of a pair before any caller looks at them, which also keeps them far inside
// what a 64-bit integer can hold.
constexpr double numberBound = 1'000'000'000;
// A week passes the easier-week rule at this share of the hardest load of its four, give or take
// the rounding of loads written in decimals.
constexpr double easierShare = 0.85;
constexpr double easierSlack = 1e-9;
// The longest plan that may go without a threshold test, unless it repeats.
constexpr std::int64_t mostWeeksUntested = 6;

std::string number(std::int64_t n) {
    return voveravu::integerText(n);
}

// Counts grapheme clusters, so an accented letter or an emoji built from several code points uses
// up one character of a limit.
std::size_t characters(std::string_view text) {
    return graphemeCount(text);
}

// Half away from zero, as the plan's whole numbers are read.
bool isWhole(double x) {
    // Says nothing about size, so callers pair it with a range check before they cast to an
    // integer: 45 passes, 45.5 rounds to 46 and fails.
    return std::round(x) == x;
}

// The words of every case, in declaration order, joined by a comma and a blank.
template <class Enum> std::string wordList() {
    std::string out;
    for (const auto value : Enum::allCases) {
        if (!out.empty()) out += ", ";
        out += Enum(value).rawValue();
    }
    return out;
}

// The field reader of one JSON object: the workout file's typed reads (same kinds, same messages),
// with the plan's pairs and its own word for keys nobody took. The value must outlive the reader.
class Fields {
public:
    Fields(const JSONValue& object, std::string place) : fields_(object, std::move(place)) {}

    // Asking for a key is also what marks it as known to finish. A key the format allows must
    // therefore be asked for on every path that reaches finish, even when its value isn't needed.
    std::optional<std::string> string(std::string_view key) { return fields_.string(key); }
    std::optional<double> number(std::string_view key) { return fields_.number(key); }
    std::optional<std::int64_t> integer(std::string_view key) { return fields_.integer(key); }
    std::optional<bool> boolean(std::string_view key) { return fields_.boolean(key); }
    std::optional<std::span<const JSONValue>> array(std::string_view key) { return fields_.array(key); }

    // Two finite numbers of magnitude at most 1e9, neither a boolean, the lower first.
    std::optional<ClosedRange<double>> pair(std::string_view key) {
        const JSONValue* value = fields_.take(key);
        if (!value) return std::nullopt;
        const std::string quoted = "\"" + std::string(key) + "\"";
        const auto isBounded = [](const JSONValue& x) {
            return x.isNumber() && std::fabs(x.asDouble()) <= numberBound;
        };
        // The order of the tests matters: the elements are indexed only once the value is known to
        // be an array of two, and asDouble is called only on a number.
        if (!value->isArray() || value->size() != 2 || !isBounded(value->elements()[0]) ||
            !isBounded(value->elements()[1]))
            throw fail(quoted + " should be two numbers, the lower first, like [3, 6].");
        const ClosedRange<double> out{value->elements()[0].asDouble(), value->elements()[1].asDouble()};
        // Equal numbers pass, so [4, 4] is a valid range of one value.
        if (out.upper < out.lower) throw fail(quoted + " should give the lower number first.");
        return out;
    }

    // Refuses the first key nobody took, in ascending text order.
    void finish() const {
        // Picks the smallest leftover key instead of the first in the file, so the message doesn't
        // depend on how the keys are arranged: with "zone" and "colour" both left over, "colour"
        // is named.
        std::optional<std::string_view> first;
        const auto& taken = fields_.used();
        for (const auto& member : fields_.dict().members()) {
            const std::string_view key = member.key();
            if (std::find(taken.begin(), taken.end(), key) != taken.end()) continue;
            if (!first || canonicalCompare(key, *first) < 0) first = key;
        }
        if (first)
            throw fail("unknown field \"" + std::string(*first) +
                       "\". Check its spelling against docs/agents/writing-plans.md.");
    }

    // Builds the error and returns it without throwing, so a caller has to write throw in front.
    Problem fail(std::string_view message) const { return fields_.fail(message); }

private:
    WorkoutFile::Fields fields_;
};

// Expects a JSON object, which readWeek checks before calling. The kind is read first because the
// rules for "long" and "race" depend on it.
PlanSessionSpec readSession(const JSONValue& object, const std::string& place) {
    Fields fields(object, place);
    PlanSessionSpec session;

    const auto kindWord = fields.string("kind");
    if (!kindWord) throw fields.fail("needs a \"kind\": one of " + wordList<PlanKind>() + ".");
    const auto kind = PlanKind::fromRaw(*kindWord);
    if (!kind)
        throw fields.fail("unknown kind \"" + *kindWord + "\". Use one of: " + wordList<PlanKind>() + ".");
    session.kind = *kind;

    // A session without a share gets 1, an even part of the week; the range check then runs on the
    // default too, which passes.
    session.share = fields.number("share").value_or(1);
    if (!PlanFile::shareRange.contains(session.share))
        throw fields.fail("\"share\" should be from 0.1 to 5 (1 is an even share).");

    session.isLong = fields.boolean("long").value_or(false);
    if (session.isLong && session.kind != PlanKind::endurance)
        throw fields.fail("only an endurance session can be the long ride.");

    if (const auto minutes = fields.pair("minutes")) {
        // Whole and in range is settled here, before the casts below, so they can't lose a
        // fraction. pair has already put the lower number first. [45, 90] passes; [10, 90] fails
        // because 10 is under 15.
        const auto fits = [](double x) {
            return isWhole(x) && x >= static_cast<double>(PlanFile::minutesRange.lower) &&
                   x <= static_cast<double>(PlanFile::minutesRange.upper);
        };
        if (!fits(minutes->lower) || !fits(minutes->upper))
            throw fields.fail(
                "\"minutes\" should be two whole numbers of minutes, each from 15 to 360, like [45, 90].");
        session.minutes = ClosedRange<std::int64_t>{static_cast<std::int64_t>(minutes->lower),
                                                    static_cast<std::int64_t>(minutes->upper)};
    }

    session.workout = fields.string("workout");
    // Only the form of the id is checked; whether a workout with that id exists isn't asked here.
    if (session.workout && !WorkoutFile::isFileID(*session.workout))
        throw fields.fail("\"workout\" should be a workout's id, like \"ss-60\".");

    session.race = fields.boolean("race").value_or(false);
    if (session.race && session.kind == PlanKind::test) throw fields.fail("a test can't be a race.");

    // Without the key the session keeps the model's default for day.
    if (const auto dayWord = fields.string("day")) {
        const auto day = PlanSessionSpec::Day::fromRaw(*dayWord);
        if (!day) throw fields.fail("\"day\" should be \"first\" or \"last\".");
        session.day = *day;
    }

    session.note = fields.string("note");
    if (session.note && characters(*session.note) > mostSessionNoteCharacters)
        throw fields.fail("the note is over 200 characters.");

    // Must come after the last read, since any key not yet asked for would count as unknown. It
    // also means a misspelt required key is reported as missing: "knd" gives the message that a
    // kind is needed.
    fields.finish();
    return session;
}

PlanWeek readWeek(const JSONValue& object, const std::string& place) {
    Fields fields(object, place);
    PlanWeek week;

    const auto phase = fields.string("phase");
    // Trimmed before both checks, so a phase of blanks alone counts as missing and blanks at the
    // ends don't use up the 24 characters.
    week.phase = phase ? std::string(voveravu::trimmedBlanks(*phase, true)) : std::string();
    if (week.phase.empty()) throw fields.fail("needs a \"phase\", like \"Build\" or \"Recovery\".");
    if (characters(week.phase) > mostPhaseCharacters) throw fields.fail("the phase is over 24 characters.");

    const auto load = fields.number("load");
    // Unlike a session's share, a load has no default: the easier-week rule in check compares
    // these figures, so each week must state its own.
    if (!load) throw fields.fail("needs a \"load\": the share of the rider's hours, like 0.9.");
    if (!PlanFile::loadRange.contains(*load))
        throw fields.fail("\"load\" should be from 0.3 to 1.5 (1 is all the rider's hours).");
    week.load = *load;

    week.note = fields.string("note");
    if (week.note && characters(*week.note) > mostWeekNoteCharacters)
        throw fields.fail("the note is over 300 characters.");

    const auto sessions = fields.array("sessions");
    if (!sessions || sessions->empty()) throw fields.fail("needs \"sessions\": a list of one to seven.");
    if (sessions->size() > mostSessions)
        throw fields.fail("has " + number(static_cast<std::int64_t>(sessions->size())) +
                          " sessions; a week has at most 7.");
    week.sessions.reserve(sessions->size());
    for (std::size_t i = 0; i < sessions->size(); ++i) {
        const std::string position = number(static_cast<std::int64_t>(i + 1));
        // Checked here so that readSession is only ever given an object. Positions in messages
        // count from 1, so index 1 is "session 2".
        if (!(*sessions)[i].isObject())
            throw fields.fail("session " + position + " should be an object, { … }.");
        // The place grows as the reader goes down: "week 3" becomes "week 3, session 2", which is
        // what the session's messages start from.
        week.sessions.push_back(readSession((*sessions)[i], place + ", session " + position));
    }

    // These two rules concern the week as a whole, so they wait until every session has been read.
    // Having no long ride or no test is fine.
    const auto count = [&](auto&& test) {
        return std::count_if(week.sessions.begin(), week.sessions.end(), test);
    };
    if (count([](const PlanSessionSpec& s) { return s.isLong; }) > 1)
        throw fields.fail("has more than one long ride.");
    if (count([](const PlanSessionSpec& s) { return s.kind == PlanKind::test; }) > 1)
        throw fields.fail("has more than one test.");

    fields.finish();
    return week;
}

} // namespace

// Built on the first call, and the language makes that initialisation happen once even when
// threads race for it. The three entries mirror the keys read in decode, readWeek and readSession,
// so a key added to one of those belongs here too.
const std::map<std::string, std::set<std::string>>& PlanFile::fields() {
    static const std::map<std::string, std::set<std::string>> table{
        {"plan",
         {"format", "version", "id", "name", "summary", "note", "goal", "order", "hours", "days", "repeat",
          "weeks"}},
        {"week", {"phase", "load", "note", "sessions"}},
        {"session", {"kind", "share", "long", "minutes", "workout", "race", "day", "note"}},
    };
    return table;
}

TrainingPlan PlanFile::decode(voveravu::ByteView bytes, TrainingPlan::Origin origin) {
    // The readers below refer into this value and don't own what they read, so it has to live
    // until the plan is finished.
    const JSONValue root = WorkoutFile::parseFile(bytes, parseLimits, "plan");
    if (!root.isObject()) throw Problem("Should be one JSON object, { … }, holding a plan.");
    Fields top(root, "");
    TrainingPlan plan;

    // A missing format compares unequal as well, so a JSON object of some other sort gets the same
    // message as one with a wrong format.
    if (top.string("format") != format)
        throw Problem("Not a Rovan plan: it needs \"format\": \"rovan-plan\".");
    // Settled before the other keys are looked at, so a file of version 2 is reported as too new
    // and not as having an unknown field. Version 0 gets the message about the first version.
    const auto fileVersion = top.integer("version");
    if (!fileVersion) throw Problem("Needs \"version\": 1.");
    if (*fileVersion < version)
        throw Problem("Has \"version\": " + number(*fileVersion) + "; the first version is 1.");
    if (*fileVersion > version)
        throw Problem("Written for a newer Rovan (version " + number(*fileVersion) +
                      "); this one reads version 1.");

    auto id = top.string("id");
    if (!id) throw Problem("Needs an \"id\", like \"my-build\".");
    if (characters(*id) > mostIdCharacters || !WorkoutFile::isFileID(*id))
        throw Problem("The id \"" + *id +
                      "\" won't do: use lowercase letters, digits and single hyphens, like \"my-build\".");
    // Moved only now, because the message above still needs the text.
    plan.id = std::move(*id);

    const auto name = top.string("name");
    plan.name = name ? std::string(voveravu::trimmedBlanks(*name, true)) : std::string();
    if (plan.name.empty()) throw Problem("Needs a \"name\", like \"My Build\".");
    if (characters(plan.name) > mostNameCharacters) throw Problem("The name is over 40 characters.");

    // A missing summary becomes empty text, while a missing note stays absent.
    plan.summary = top.string("summary").value_or(std::string());
    if (characters(plan.summary) > mostSummaryCharacters)
        throw Problem("The summary is over 120 characters: keep it to one line.");

    plan.note = top.string("note");
    if (plan.note && characters(*plan.note) > mostNoteCharacters)
        throw Problem("The note is over 600 characters.");

    const auto goalWord = top.string("goal");
    if (!goalWord) throw Problem("Needs a \"goal\": one of " + wordList<TrainingPlan::Goal>() + ".");
    const auto goal = TrainingPlan::Goal::fromRaw(*goalWord);
    if (!goal)
        throw Problem("unknown goal \"" + *goalWord + "\". Use one of: " + wordList<TrainingPlan::Goal>() +
                      ".");
    plan.goal = *goal;

    // Optional and without limits; the built-in catalogue sorts by it and puts plans without one
    // last.
    plan.order = top.integer("order");

    plan.hours = defaultHours;
    if (const auto hours = top.pair("hours")) {
        // Each end is checked by itself, and fractions are allowed, so [4.5, 10] passes while
        // [0.5, 10] doesn't.
        if (!hoursRange.contains(hours->lower) || !hoursRange.contains(hours->upper))
            throw Problem(
                "\"hours\" should be two numbers of hours a week, each from 1 to 30, like [4, 10].");
        plan.hours = *hours;
    }

    plan.days = defaultDays;
    if (const auto days = top.pair("days")) {
        // The same guard as for a session's minutes: whole and from 1 to 7 before the casts, so
        // [3, 6] passes and [3, 6.5] is refused.
        const auto fits = [](double x) {
            return isWhole(x) && x >= static_cast<double>(daysRange.lower) &&
                   x <= static_cast<double>(daysRange.upper);
        };
        if (!fits(days->lower) || !fits(days->upper))
            throw Problem(
                "\"days\" should be two whole numbers of days a week, each from 1 to 7, like [3, 6].");
        plan.days = {static_cast<std::int64_t>(days->lower), static_cast<std::int64_t>(days->upper)};
    }

    // Turns on the wrap-around in check, where the last week is followed by the first.
    plan.repeats = top.boolean("repeat").value_or(false);

    const auto weeks = top.array("weeks");
    if (!weeks || weeks->empty()) throw Problem("Needs \"weeks\": a list of at least one week.");
    if (static_cast<std::int64_t>(weeks->size()) > mostWeeks)
        throw Problem("Has " + number(static_cast<std::int64_t>(weeks->size())) +
                      " weeks; a plan is at most 24.");
    plan.weeks.reserve(weeks->size());
    for (std::size_t i = 0; i < weeks->size(); ++i) {
        const std::string place = "week " + number(static_cast<std::int64_t>(i + 1));
        // This reader is made only for its fail, which names the week in the message; nothing is
        // read from the value.
        if (!(*weeks)[i].isObject()) throw Fields((*weeks)[i], place).fail("should be an object, { … }.");
        plan.weeks.push_back(readWeek((*weeks)[i], place));
    }

    // Runs after the weeks, so a fault inside a week is reported ahead of an unknown key of the
    // plan itself.
    top.finish();
    // The origin comes from the caller alone; an "origin" key in the file would already have been
    // refused as unknown.
    plan.origin = origin;
    // Last, because the rules need every week's load and tests as well as the repeat flag.
    check(plan);
    return plan;
}

// Weeks are counted from 0 throughout and get 1 added only in messages.
void PlanFile::check(const TrainingPlan& plan) {
    const auto count = static_cast<std::int64_t>(plan.weeks.size());

    if (count >= 4) {
        // Each start s stands for a window of four weeks. A plan of 8 weeks that ends has starts 0
        // to 4, the last covering weeks 5 to 8; one that repeats has starts 0 to 7, the last
        // covering week 8 and then weeks 1 to 3.
        const std::int64_t lastStart = plan.repeats ? count - 1 : count - 4;
        for (std::int64_t s = 0; s <= lastStart; ++s) {
            const auto load = [&](std::int64_t i) {
                // The remainder carries a window past the end back to the first week; in a plan
                // that doesn't repeat, i stays below count and is unchanged.
                return plan.weeks[static_cast<std::size_t>(i % count)].load;
            };
            double hardest = load(s);
            for (std::int64_t i = s + 1; i < s + 4; ++i)
                hardest = std::max(hardest, load(i));
            bool easier = false;
            // The easier week may stand anywhere in the window. Loads 0.8, 0.9, 1.0 and 0.85 pass,
            // since 0.85 is exactly the limit; with 0.9 in its place the lowest would be 0.8,
            // which passes as well, but 0.9, 0.95, 1.0 and 0.9 fail. The slack keeps a load that
            // equals the limit on paper, such as 0.765 against 0.9, from failing by a rounding
            // error.
            for (std::int64_t i = s; i < s + 4; ++i)
                easier = easier || load(i) <= hardest * easierShare + easierSlack;
            if (!easier)
                throw Problem("Weeks " + number(s + 1) + " to " + number(s + 4) +
                              " are all hard: make one week in every four easier (a load at most 85% of the "
                              "hardest).");
        }
    }

    const std::vector<std::int64_t> tests = plan.testWeeks();
    if (tests.empty()) {
        // Six weeks without a test pass if the plan ends there; seven don't, and a repeating plan
        // needs a test whatever its length.
        if (count > mostWeeksUntested || plan.repeats)
            throw Problem("A plan this long needs an FTP test (\"kind\": \"test\") in week 1 or 2 and then "
                          "every 4 to 6 weeks.");
        // Everything below uses front and back, which an empty list doesn't have.
        return;
    }
    const auto apart = [](std::int64_t gap) { return gap >= testGapLeast && gap <= testGapMost; };
    // The list holds week indexes from 0, so index 1 is week 2, the latest allowed.
    if (tests.front() > 1)
        throw Problem("The first FTP test should be in week 1 or 2, not week " + number(tests.front() + 1) +
                      ".");
    // Compares neighbours, which relies on the list being in ascending order. Tests in weeks 1, 6
    // and 11 are 5 apart each time and pass.
    for (std::size_t i = 1; i < tests.size(); ++i)
        if (!apart(tests[i] - tests[i - 1]))
            throw Problem("The tests in weeks " + number(tests[i - 1] + 1) + " and " + number(tests[i] + 1) +
                          " should be 4 to 6 weeks apart.");
    if (plan.repeats) {
        // The gap from the last test over the end to the first one. With 12 weeks and tests in
        // weeks 1 and 7 it is 12 - 6 + 0 = 6, which passes. With a single test it equals the
        // number of weeks, so such a plan has to be 4 to 6 weeks long.
        if (!apart(count - tests.back() + tests.front()))
            throw Problem("Going round again, the test in week " + number(tests.back() + 1) +
                          " and the next in week " + number(tests.front() + 1) +
                          " should be 4 to 6 weeks apart.");
    } else if (count - tests.back() > testGapMost) {
        // The difference counts the test's own week: in 12 weeks a last test in week 7 gives 12 -
        // 6 = 6 and passes, one in week 6 gives 7 and ends up here. There is no lower limit, so a
        // test in the final week is fine.
        throw Problem("The last test, in week " + number(tests.back() + 1) +
                      ", is more than 6 weeks before the end: add another.");
    }
}

} // namespace rovancore
