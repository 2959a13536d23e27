/*
 * Turns a race book into ready-to-draw texts, symbols and colours. RecordsBoard::make first takes
 * the wins, and only when the book's day is the day of `now`. It then collects the multiplayer
 * courses that have laps, has MapGroups sort them into maps and makes one card per course. The
 * helpers winRow and card each fill their rows from a single book entry and keep no state, so a
 * board depends only on the book, the time, the formatter passed in, the course library and the
 * current language.
 */
#include "Monitor/RecordsBoard.hpp"

#include "Monitor/MapGroups.hpp"
#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Support/Format.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace monitor {

namespace {

using Words = rovancore::PortableLocalizationValue::StringInterpolation;
using WinKind = RaceBook::Win::Kind;

// Flag, a space and the name; the name alone without a flag.
std::string flagged(const std::string& flag, const std::string& name) {
    return flag.empty() ? name : flag + " " + name;
}

// A race win puts its event in `what` and its time, if known, in `result`. A summit or sprint puts
// the place in `what` and the event in `event`, and leaves `result` empty.
RecordsBoard::WinRow winRow(const RaceBook::Win& win, const std::function<std::string(double)>& timeOfDay) {
    RecordsBoard::WinRow row;
    row.id = win.id;
    row.time = timeOfDay(win.at);
    row.symbol = RecordsBoard::symbol(win.kind);
    row.colour = RecordsBoard::colour(win.kind);
    if (win.kind == WinKind::race) {
        row.what = win.event;
        if (win.time) row.result = rovancore::Format::clock(*win.time);
    } else {
        row.what = win.place;
        // The lap goes straight onto the place, so lap 3 ends the text with " · lap 3"; a win
        // without a lap shows the place alone.
        if (win.lap) row.what += " \u00B7 lap " + voveravu::integerText(*win.lap);
        row.event = win.event;
    }
    row.who = flagged(win.flag, win.name);
    row.bot = win.bot == true;
    row.category = win.category;
    return row;
}

RecordsBoard::Card card(const rovancore::RouteDesign& design, const std::vector<RaceBook::Lap>& laps) {
    RecordsBoard::Card card;
    card.id = design.id;
    card.name = design.name;
    // The lap's length is in metres: 12437 becomes "12.4 km".
    card.length = voveravu::fixedText(rovancore::MapLap::of(design)->length() / 1000, 1) + " km";
    // Takes the laps from the front as the book holds them. Nothing here sorts, so the book's
    // order decides both which five are shown and their places.
    const std::size_t shown = std::min(laps.size(), RecordsBoard::lapsPerCard);
    for (std::size_t i = 0; i < shown; ++i) {
        const RaceBook::Lap& lap = laps[i];
        RecordsBoard::LapRow row;
        row.id = lap.id();
        row.place = voveravu::integerText(static_cast<std::int64_t>(i + 1));
        row.first = i == 0;
        row.rider = flagged(lap.flag, lap.name);
        row.bot = lap.bot == true;
        row.category = lap.category;
        row.power = rovancore::tr(Words() << lap.avgPower << " W");
        row.time = rovancore::Format::clock(lap.time);
        card.laps.push_back(std::move(row));
    }
    return card;
}

} // namespace

std::string RecordsBoard::shortTime(double at) {
    using namespace std::chrono;
    // Far outside any real date the formatter gets the epoch rather than an overflowing duration.
    const double seconds = std::isfinite(at) && std::fabs(at) < 1e11 ? at : 0;
    const auto instant =
        system_clock::time_point(duration_cast<system_clock::duration>(duration<double>(seconds)));
    return rovancore::Format::date(instant, rovancore::Format::DateStyle::none,
                                   rovancore::Format::DateStyle::shortStyle);
}

std::string RecordsBoard::symbol(WinKind kind) {
    // There is no default case, so a compiler that checks enum switches can point out a newly
    // added kind. The return after the switch covers a value outside the enumerators.
    switch (kind) {
    case WinKind::race:
        return "trophy.fill";
    case WinKind::kom:
        return "mountain.2.fill";
    case WinKind::sprint:
        return "bolt.fill";
    }
    return "trophy.fill";
}

NamedColour RecordsBoard::colour(WinKind kind) {
    switch (kind) {
    case WinKind::race:
        return NamedColour::yellow;
    case WinKind::kom:
        return NamedColour::pink;
    case WinKind::sprint:
        return NamedColour::green;
    }
    return NamedColour::yellow;
}

RecordsBoard RecordsBoard::make(const RaceBook& book, double now,
                                const std::function<std::string(double)>& timeOfDay) {
    RecordsBoard board;
    // Yesterday's wins stay in the book until the first win of the new day, but are not today's.
    if (book.day == RaceBook::today(now)) {
        // Keeps the front of the list, so the cap drops the wins at the book's tail.
        const std::size_t shown = std::min(book.wins.size(), maxWins);
        for (std::size_t i = 0; i < shown; ++i)
            board.wins.push_back(winRow(book.wins[i], timeOfDay));
    }

    // Only courses with at least one lap get through. The loop below reads their laps with `at`,
    // which throws for an id the book lacks, so this filter has to stay ahead of it.
    std::vector<std::string> ids;
    for (const std::string& id : rovancore::MapLibrary::multiplayerIDs())
        if (const auto laps = book.laps.find(id); laps != book.laps.end() && !laps->second.empty())
            ids.push_back(id);
    for (const auto& [map, courses] : MapGroups::grouped(ids)) {
        Group group;
        group.id = map.id;
        group.name = map.name;
        // `map.courses` holds the map's full set, `courses` just those with laps. A map of three
        // with laps on two reads "laps on 2 of its 3 courses".
        group.count =
            map.courses.size() == 1
                ? rovancore::tr("1 course")
                : rovancore::tr(Words()
                                << "laps on " << static_cast<std::int64_t>(courses.size()) << " of its "
                                << static_cast<std::int64_t>(map.courses.size()) << " courses");
        for (const auto& design : courses)
            group.cards.push_back(card(*design, book.laps.at(design->id)));
        board.groups.push_back(std::move(group));
    }
    return board;
}

} // namespace monitor
