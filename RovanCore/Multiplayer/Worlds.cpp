/*
 * Computes when each month's championship starts, which map and lap count it uses, and who may
 * show its title. Most date questions go through a month code: an instant becomes a code, the code
 * is checked by parts, and start turns the year and month back into an instant. A title is worn
 * between two such starts, so its end follows from the next month's calendar and is not stored.
 * Titles claimed by others count only if the witness holds the same winner for them, compared in
 * lower case.
 */
#include "RovanCore/Multiplayer/Worlds.hpp"

#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "RovanCore/Multiplayer/Events.hpp"
#include "RovanCore/Support/UTCDate.hpp"
#include "RovanCore/Support/ValueHash.hpp"
#include "RovanJSON/JSONFields.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/Numeric.hpp"

#include <algorithm>
#include <cstdio>

namespace rovancore {

namespace {

std::string monthCode(std::int64_t year, std::int64_t month) {
    // Two 64-bit numbers of up to 20 characters each, the dash and the final zero need 42 bytes.
    char text[48];
    std::snprintf(text, sizeof text, "%04lld-%02lld", static_cast<long long>(year),
                  static_cast<long long>(month));
    return text;
}

constexpr double daySeconds = 86'400;

} // namespace

std::string Worlds::month(double date) {
    const UTCDate d = UTCDate::of(date);
    return monthCode(d.year, d.month);
}

// Because empty pieces are dropped, "2026--11" reads like "2026-11". The range check matters to
// the callers: a year of five digits already fails on its length.
std::optional<Worlds::Month> Worlds::parts(std::string_view code) {
    std::vector<std::string_view> pieces;
    while (!code.empty()) {
        const std::size_t dash = code.find('-');
        const std::string_view piece = code.substr(0, dash);
        if (!piece.empty()) pieces.push_back(piece);
        if (dash == std::string_view::npos) break;
        code.remove_prefix(dash + 1);
    }
    // A piece that is not ASCII never reads as a number, so bytes count as characters here.
    if (pieces.size() != 2 || pieces[0].size() != 4 || pieces[1].size() != 2) return std::nullopt;
    const auto year = voveravu::parseInt64(pieces[0]);
    const auto month = voveravu::parseInt64(pieces[1]);
    if (!year || !month || *year < 2000 || *year > 9999 || *month < 1 || *month > 12) return std::nullopt;
    return Month{*year, static_cast<int>(*month)};
}

std::optional<std::string> Worlds::after(std::string_view code) {
    const auto p = parts(code);
    if (!p) return std::nullopt;
    return p->month == 12 ? monthCode(p->year + 1, 1) : monthCode(p->year, p->month + 1);
}

std::optional<std::string> Worlds::before(std::string_view code) {
    const auto p = parts(code);
    if (!p) return std::nullopt;
    return p->month == 1 ? monthCode(p->year - 1, 12) : monthCode(p->year, p->month - 1);
}

double Worlds::start(std::int64_t year, int month) {
    // The last day of the month is the day before the first of the next; from there back to
    // Saturday (ISO weekday 6).
    const std::int64_t lastDay = UTCDate::dayNumber(year + voveravu::floorDiv(month, 12),
                                                    static_cast<int>(voveravu::floorMod(month, 12)) + 1, 1) -
                                 1;
    const int weekday = UTCDate::of(static_cast<double>(lastDay) * daySeconds).weekday;
    // The remainder is the number of days since the last Saturday: 0 on Saturday, 1 on Sunday, 6
    // on Friday. November 2026 ends on a Monday (1), so it steps back 2 days from the 30th to the
    // 28th.
    const std::int64_t saturday = lastDay - (weekday + 1) % 7;
    return static_cast<double>(saturday) * daySeconds + hour * 3600.0;
}

std::optional<double> Worlds::start(std::string_view month) {
    const auto p = parts(month);
    if (!p) return std::nullopt;
    return start(p->year, p->month);
}

std::optional<double> Worlds::until(std::string_view month) {
    const auto next = after(month);
    if (!next) return std::nullopt;
    // For 9999-12 the next code is 10000-01, which parts refuses, so that month has no end and its
    // title is never worn.
    return start(*next);
}

bool Worlds::isSlot(double date) {
    const auto s = start(month(date));
    // Exact comparison of doubles works here because a start is a whole number of seconds; an
    // instant even a fraction of a second off is no slot.
    return s && *s == date;
}

EventSpec Worlds::event(double date) {
    const std::string m = month(date);
    const auto p = parts(m);
    // Counts months without a gap at the turn of the year: 2026-12 gives 24323 and 2027-01 gives
    // 24324. With four home maps these pick indexes 3 and 0. A month that parts refuses counts as
    // 0.
    const std::int64_t n = p ? p->year * 12 + p->month - 1 : 0;
    const auto home = EventCalendar::homeMaps();
    std::string map =
        home.empty()
            ? std::string()
            : home[static_cast<std::size_t>(voveravu::euclidMod(n, static_cast<std::int64_t>(home.size())))];
    double lap = 10'000;
    if (const auto design = MapLibrary::find(map)) lap = MapLap::of(design)->length();
    // A 10 km lap gives 3.6, rounded to 4 laps. A lap of 80 km gives 0.45, which rounds to 0 and
    // is raised to 1.
    const auto laps = std::max<std::int64_t>(1, voveravu::rounded<std::int64_t>(km * 1000 / lap));
    // The map name is moved away here, so the lap lookup has to come before.
    EventSpec spec(RideMode::scratch, std::move(map), laps, date);
    spec.worlds = m;
    return spec;
}

std::optional<EventSpec> Worlds::event(std::string_view month) {
    const auto s = start(month);
    if (!s) return std::nullopt;
    return event(*s);
}

std::string Worlds::latest(double atOrBefore) {
    std::string m = month(atOrBefore);
    const auto s = start(m);
    // Before this month's start the previous championship is still the latest: 10 November 2026
    // gives 2026-10, while the 28th at 18:00 gives 2026-11.
    if (s && *s <= atOrBefore) return m;
    auto previous = before(m);
    return previous ? std::move(*previous) : m;
}

double Worlds::next(double after) {
    const UTCDate d = UTCDate::of(after);
    const double thisMonth = start(d.year, d.month);
    // Strictly later, so calling this with a start moves on to the following month; a caller can
    // step through the championships by passing in the last result.
    if (thisMonth > after) return thisMonth;
    // The parameter hides the function of the same name, hence the qualified call.
    const auto following = Worlds::after(monthCode(d.year, d.month));
    if (const auto s = following ? start(*following) : std::nullopt) return *s;
    return after;
}

std::optional<WorldTitle> WorldTitle::read(std::string_view code) {
    if (code.size() > 16) return std::nullopt;
    // The month code has a dash of its own, so the split is at the last one: "2026-11-B" gives
    // "2026-11" and "B".
    const std::size_t dash = code.rfind('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const auto category = riderCategoryFromRaw(code.substr(dash + 1));
    const std::string_view month = code.substr(0, dash);
    if (!category || !Worlds::parts(month)) return std::nullopt;
    return WorldTitle{std::string(month), *category};
}

std::string WorldTitle::code() const {
    return month + "-" + std::string(toRaw(category));
}

std::optional<double> WorldTitle::until() const {
    return Worlds::until(month);
}

bool WorldTitle::isWorn(double date) const {
    const auto from = Worlds::start(month);
    const auto to = until();
    // Half open, so at the instant of the next start the old title ends as the new one begins.
    // 2026-11 is worn from 28 November to 26 December, 18:00 UTC both times.
    return from && to && *from <= date && date < *to;
}

std::optional<EventSpec> WorldTitle::race() const {
    auto event = Worlds::event(std::string_view(month));
    if (!event) return std::nullopt;
    return event->race(category);
}

std::optional<std::vector<std::string>> WorldTitle::claims(std::span<const std::string> codes) {
    std::vector<WorldTitle> titles;
    for (const auto& code : codes)
        if (auto title = read(code)) titles.push_back(std::move(*title));
    if (titles.empty()) return std::nullopt;
    // Sorted before the cut, so the latest months survive it. Repeated codes are kept and each
    // takes one of the places.
    std::stable_sort(titles.begin(), titles.end(), [](const auto& a, const auto& b) { return b < a; });
    if (titles.size() > maxClaims) titles.resize(maxClaims);
    std::vector<std::string> result;
    for (const auto& title : titles)
        result.push_back(title.code());
    return result;
}

bool WorldTitle::operator<(const WorldTitle& other) const {
    // Comparing text puts months in time order because the years have four digits, as long as the
    // codes are written in the usual form.
    if (month != other.month) return month < other.month;
    return toRaw(category) < toRaw(other.category);
}

std::size_t WorldTitle::hash() const {
    return ValueHash::of(month, toRaw(category));
}

WornTitles WornTitles::of(std::span<const WorldTitle> titles, double now) {
    WornTitles worn;
    // Any title in the list counts, worn now or not; the caller must have filtered the list.
    worn.cuffs = !titles.empty();
    for (const auto& title : titles)
        if (title.isWorn(now) && (!worn.neon || *worn.neon < title)) worn.neon = title;
    return worn;
}

WornTitles WornTitles::mine(std::span<const std::string> codes, double now) {
    std::vector<WorldTitle> titles;
    for (const auto& code : codes)
        if (auto title = WorldTitle::read(code)) titles.push_back(std::move(*title));
    return of(titles, now);
}

WornTitles WornTitles::verified(const std::optional<std::vector<std::string>>& claims, std::string_view key,
                                const WorldsWitness& witness, double now) {
    std::vector<WorldTitle> titles;
    if (claims) {
        // The limit applies before reading and checking, so unreadable or unwitnessed claims use
        // up places too. It bounds the work for a long list and matches the number that claims
        // publishes.
        const std::size_t count = std::min(claims->size(), WorldTitle::maxClaims);
        for (std::size_t i = 0; i < count; ++i)
            if (auto title = WorldTitle::read((*claims)[i]); title && witness.saw(*title, key))
                titles.push_back(std::move(*title));
    }
    return of(titles, now);
}

bool WorldsWitness::saw(const WorldTitle& title, std::string_view wonBy) const {
    const auto it = winners_.find(title.code());
    return it != winners_.end() && it->second == lowercased(wonBy);
}

void WorldsWitness::note(const WorldTitle& title, std::string_view winner) {
    // A second note for the same title replaces the earlier winner.
    winners_[title.code()] = lowercased(winner);
    // The map keeps its codes in ascending byte order: the oldest months come first.
    while (winners_.size() > limit)
        winners_.erase(winners_.begin());
}

std::optional<std::string> WorldsWitness::winner(const WorldTitle& title) const {
    const auto it = winners_.find(title.code());
    if (it == winners_.end()) return std::nullopt;
    return it->second;
}

JSONValue WorldsWitness::toJSON() const {
    std::vector<std::pair<std::string, JSONValue>> members;
    for (const auto& [code, key] : winners_)
        members.emplace_back(code, JSONValue(key));
    return JSONValue::makeObject({{"winners", JSONValue::makeObject(std::move(members))}});
}

WorldsWitness WorldsWitness::fromJSON(const JSONValue& value, std::string_view path) {
    JSONFields fields(value, std::string(path));
    const JSONValue& winners = fields.need("winners");
    // Built with the path of "winners", so that an error in an entry can name where it lies.
    JSONFields entries(winners, fields.at("winners"));
    WorldsWitness witness;
    for (const auto& member : winners.members())
        witness.winners_[std::string(member.key())] = entries.string(member.key());
    return witness;
}

} // namespace rovancore
