/*
 * Turns a calendar date into one challenge and holds the names, texts, icons, colours and lengths
 * of the power-ups. An instant passes through dateOf to a year, month and day, seed folds these
 * into one number, draws takes two values from a generator started there, and candidate builds the
 * challenge from them. This code stores nothing between calls. The order of the draws, the
 * candidate count and the size and order of the roster all decide what a date gets, so a change to
 * one of them can change the challenge of past and future days. The power-up functions stand apart
 * and look things up by enumerator.
 */
#include "RovanCore/Rider/DailyChallenge.hpp"

#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Rider/Badge.hpp"
#include "RovanCore/Rider/BotProfile.hpp"
#include "RovanCore/Support/LocalCalendar.hpp"
#include "RovanCore/Support/RawTexts.hpp"
#include "RovanCore/Support/SeededRNG.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <stdexcept>

namespace rovancore {
namespace {

// Must equal the number of branches in candidate: 0 to 8 and the default. A smaller count would
// leave the last branches undrawn, a larger one would send the extra indexes to the default
// branch. Goal::Case::rain has no branch, so no day draws it.
constexpr std::uint64_t candidateCount = 10;
constexpr std::string_view challengeNote = "Daily challenge: what to do today. Short.";

// The day number of the calendar date, and the date of an instant (zeros where there is none).
struct Date {
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::int64_t day = 0;
};

// A missing date is not an error: its zeros go on through seed, which gives 0, so all such
// instants share one challenge and one day key.
Date dateOf(double time, const LocalCalendar& calendar) {
    const auto components = calendar.components(time);
    if (!components) return {};
    return {components->year, components->month, components->day};
}

// The position of a branch is part of the result: swapping two of them swaps the challenges of the
// dates that draw them. The rival is always passed in but only index 2 uses it.
DailyChallenge candidate(std::uint64_t index, const BotProfile& rival) {
    using Goal = DailyChallenge::Goal;
    switch (index) {
    case 0:
        return {Goal(Goal::Case::win), tr("Win a race", challengeNote), "trophy.fill"};
    case 1:
        return {Goal(Goal::Case::podium), tr("Finish on the podium", challengeNote), "medal.fill"};
    case 2:
        // The goal keeps the rival's id, while the short name goes into the title only.
        return {Goal::beat(rival.id), Badge::beatTitle(rival.shortName), "flag.checkered"};
    case 3:
        // The title is a fixed text, not built from the goal, so the two must be changed together:
        // 20000.0 m here and "20 km" there, likewise 400.0 m and "400 m" below.
        return {Goal::distance(20000.0), tr("Ride 20 km", challengeNote), "road.lanes"};
    case 4:
        return {Goal::ascent(400.0), tr("Climb 400 m", challengeNote), "mountain.2.fill"};
    case 5:
        return {Goal(Goal::Case::takeFork), tr("Take the other road at a fork", challengeNote),
                "arrow.triangle.branch"};
    case 6:
        // KOM stays as it is in every language.
        return {Goal(Goal::Case::segmentWin), tr("Win a KOM or sprint", challengeNote), "bolt.fill"};
    case 7:
        return {Goal(Goal::Case::night), tr("Ride at night", challengeNote), "moon.stars.fill"};
    case 8:
        return {Goal(Goal::Case::perfectIntervals), tr("Three stars on an interval session", challengeNote),
                "star.fill"};
    // Takes index 9, the tenth candidate, and any higher number too, so the function returns a
    // challenge for every index.
    default:
        return {Goal(Goal::Case::mars), tr("Ride on Mars", challengeNote), "circle.hexagonpath.fill"};
    }
}

// Follows the order of the PowerUp enumerators. Writing and reading share this one table, so the
// two directions cannot drift apart.
constexpr std::array<std::string_view, 4> powerUpTexts{"feather", "aero", "slipstream", "nitro"};

} // namespace

// Keeps the rule that the payload's type follows the case: text for beat, a real for distance and
// ascent, nothing for the rest. riderID() and metres() look at the payload alone and never at
// kind_, so they rely on it.
DailyChallenge::Goal::Goal(Case kind) : kind_(kind) {
    if (kind == Case::beat) payload_ = std::string();
    if (kind == Case::distance || kind == Case::ascent) payload_ = 0.0;
}

// Goes through the constructor so that case and payload type are set together, then puts the id in
// place of the empty one. distance and ascent work the same way.
DailyChallenge::Goal DailyChallenge::Goal::beat(std::string riderID) {
    Goal goal(Case::beat);
    goal.payload_ = std::move(riderID);
    return goal;
}

DailyChallenge::Goal DailyChallenge::Goal::distance(double metres) {
    Goal goal(Case::distance);
    goal.payload_ = metres;
    return goal;
}

DailyChallenge::Goal DailyChallenge::Goal::ascent(double metres) {
    Goal goal(Case::ascent);
    goal.payload_ = metres;
    return goal;
}

std::optional<double> DailyChallenge::Goal::metres() const {
    if (const double* metres = std::get_if<double>(&payload_)) return *metres;
    return std::nullopt;
}

// The case goes in first because distance and ascent can hold the same number: 400 m ridden and
// 400 m climbed feed different input to the hash.
std::size_t DailyChallenge::Goal::hash() const {
    ValueHash h;
    h.add(static_cast<std::size_t>(kind_));
    if (const auto* id = std::get_if<std::string>(&payload_)) h.text(*id);
    if (const auto* metres = std::get_if<double>(&payload_)) h.number(*metres);
    return h.value;
}

// For 1 January 2026 the day number is 20260000 + 100 + 1 = 20260101, and the seed is
// 160439739819. With months and days below 100, two different dates cannot share a day number.
std::uint64_t DailyChallenge::seed(std::int64_t year, std::int64_t month, std::int64_t day) {
    // Unsigned arithmetic wraps where signed would overflow; in range both give the same bits.
    const std::uint64_t dayNumber = static_cast<std::uint64_t>(year) * 10000 +
                                    static_cast<std::uint64_t>(month) * 100 + static_cast<std::uint64_t>(day);
    return dayNumber * 7919;
}

// The rival is drawn first, even on days whose challenge ignores it, because the second draw
// depends on the state the first one leaves. Swapping or skipping a draw would change the
// candidate.
DailyChallenge::Draws DailyChallenge::draws(std::uint64_t seed, std::uint64_t riders) {
    SeededRNG generator(seed);
    Draws out;
    out.rival = generator.next(riders);
    out.candidate = generator.next(candidateCount);
    return out;
}

DailyChallenge DailyChallenge::onDay(std::int64_t year, std::int64_t month, std::int64_t day) {
    const auto roster = BotProfile::roster();
    // Checked before the draw: with no riders there is no index to draw, and the roster lookup
    // below would read outside the list.
    if (roster.empty()) throw std::logic_error("the built-in roster is empty");
    const Draws drawn = draws(seed(year, month, day), roster.size());
    return candidate(drawn.candidate, roster[drawn.rival]);
}

DailyChallenge DailyChallenge::today(double time) {
    return today(time, *LocalCalendar::system());
}

DailyChallenge DailyChallenge::today(double time, const LocalCalendar& calendar) {
    const Date date = dateOf(time, calendar);
    return onDay(date.year, date.month, date.day);
}

std::string DailyChallenge::dayKey(double time) {
    return dayKey(time, *LocalCalendar::system());
}

// Uses the same dateOf as today, so with the same calendar the key and the challenge change at the
// same moment. The keys do not sort by date as text: "2026-10-1" comes before "2026-2-1".
std::string DailyChallenge::dayKey(double time, const LocalCalendar& calendar) {
    const Date date = dateOf(time, calendar);
    return voveravu::integerText(date.year) + "-" + voveravu::integerText(date.month) + "-" +
           voveravu::integerText(date.day);
}

// Covers the same three fields as the defaulted comparison. The title is localised, so the same
// day's challenge in two languages compares as different.
std::size_t DailyChallenge::hash() const {
    return ValueHash::of(goal, title, symbol);
}

std::string_view toRaw(PowerUp powerUp) {
    return textOf(powerUpTexts, powerUp);
}

std::optional<PowerUp> powerUpFromRaw(std::string_view raw) {
    return fromTexts<PowerUp>(powerUpTexts, raw);
}

// The switch has no default, which lets a compiler warn when a new enumerator has no branch; the
// return after it answers for a value outside the enum. blurb, symbol and colorHex follow the same
// pattern.
std::string title(PowerUp powerUp) {
    constexpr std::string_view note = "Power-up: its name. Short.";
    switch (powerUp) {
    case PowerUp::feather:
        return tr("Featherweight", note);
    case PowerUp::aero:
        return tr("Aero Tuck", note);
    case PowerUp::slipstream:
        return tr("Slipstream", note);
    case PowerUp::nitro:
        return tr("Nitro", note);
    }
    return {};
}

// The seconds are written into the texts and must agree with duration: 15 for nitro, 30 for the
// others.
std::string blurb(PowerUp powerUp) {
    constexpr std::string_view note = "Power-up: what it does and for how long. One line.";
    switch (powerUp) {
    case PowerUp::feather:
        return tr("15 kg lighter for 30 s: fly up the climb", note);
    case PowerUp::aero:
        return tr("25% less drag for 30 s", note);
    case PowerUp::slipstream:
        return tr("Double draft for 30 s", note);
    case PowerUp::nitro:
        return tr("12% more virtual power for 15 s", note);
    }
    return {};
}

std::string_view symbol(PowerUp powerUp) {
    switch (powerUp) {
    case PowerUp::feather:
        return "leaf.fill";
    case PowerUp::aero:
        return "wind";
    case PowerUp::slipstream:
        return "arrow.right.to.line";
    case PowerUp::nitro:
        return "flame.fill";
    }
    return {};
}

std::uint32_t colorHex(PowerUp powerUp) {
    switch (powerUp) {
    case PowerUp::feather:
        return 0x3DFF9A;
    case PowerUp::aero:
        return 0x22E4FF;
    case PowerUp::slipstream:
        return 0x8B5CFF;
    case PowerUp::nitro:
        return 0xFF8A3D;
    }
    return 0;
}

// A newly added power-up would get 30 s here without a compiler warning, unlike in the switches
// above.
double duration(PowerUp powerUp) {
    return powerUp == PowerUp::nitro ? 15.0 : 30.0;
}

JSONValue toJSON(PowerUp powerUp) {
    return JSONValue(toRaw(powerUp));
}

// Reads through powerUpFromRaw, so JSON takes the same texts that toJSON writes.
PowerUp powerUpFromJSON(const JSONValue& value, std::string_view path) {
    return fromJSONText<PowerUp>(value, path, powerUpFromRaw, "a power-up");
}

} // namespace rovancore
