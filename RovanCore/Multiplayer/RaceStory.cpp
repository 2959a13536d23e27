/*
 * Turns a rider's second-by-second log and the final standings into short translated lines and at
 * most one tip, and carries the log to and from JSON. tell() finds a split, measures the time in
 * the draft and on the front, counts emptied matches, then names the winner and the place. The tip
 * comes last because it weighs the split, the two shares and the winner found on the way. Samples
 * are counted as seconds, so the thresholds hold only for a log with one sample a second.
 */
#include "RovanCore/Multiplayer/RaceStory.hpp"

#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Multiplayer/RaceRankings.hpp"
#include "RovanCore/Support/Format.hpp"
#include "RovanJSON/JSONEmit.hpp"
#include "RovanJSON/JSONFields.hpp"
#include "VoverAvu/Support/Numeric.hpp"

#include <algorithm>

namespace rovancore {

namespace {

// Also keeps tell() from dividing by zero: its shares are divided by the number of samples, which
// is at least 30 past this test.
constexpr std::size_t shortest = 30;     // seconds of log for a story
constexpr std::size_t splitRun = 45;     // seconds behind that make a split
// A gap of exactly 3.0 s is not yet behind, and a single second at or under it starts the run
// again from 0.
constexpr double splitGap = 3.0;         // s
constexpr std::size_t earlyWindow = 600; // s
constexpr double emptyMatches = 0.1;
// Kept above emptyMatches so that a gauge wavering around 0.1 counts as one emptying, not several.
constexpr double rearmMatches = 0.3;
// A lead of exactly 3.0 s is a win alone, while a rider exactly 2.0 s down is outside the sprint
// group.
constexpr double aloneGap = 3.0;  // s
constexpr double sprintGap = 2.0; // s

std::string km(double metres) {
    return tr({"%@ km", {Format::number(metres / 1000, 1)}},
              "A distance in kilometres: %@ is the number (12.5).");
}

std::int64_t percent(double share) {
    // A share from 0 to 1 as a whole percentage for the texts: 0.254 gives 25.
    return voveravu::rounded<std::int64_t>(share * 100);
}

} // namespace

JSONValue RaceLog::toJSON() const {
    std::vector<JSONValue> list;
    list.reserve(seconds.size());
    for (const RaceLog::Second& s : seconds) {
        std::vector<std::pair<std::string, JSONValue>> m{
            {"t", s.t},         {"at", s.at},       {"matches", s.matches}, {"drafting", s.drafting},
            {"front", s.front}, {"group", s.group}, {"lead", s.lead}};
        // A missing gap has to stay missing: tell() reads no gap as riding in the front group,
        // which a written 0 would not say.
        addIfPresent(m, "gapAhead", s.gapAhead);
        list.push_back(JSONValue::makeObject(std::move(m)));
    }
    return JSONValue::makeObject({{"seconds", JSONValue::makeArray(std::move(list))}});
}

RaceLog RaceLog::fromJSON(const JSONValue& value, std::string_view path) {
    JSONFields fields(value, std::string(path));
    RaceLog log;
    log.seconds = fields.list("seconds", [](const JSONValue& element, const std::string& at) {
        JSONFields f(element, at);
        Second s;
        s.t = f.number("t");
        s.at = f.number("at");
        s.matches = f.number("matches");
        s.drafting = JSONValue::boolean(f.need("drafting"), f.at("drafting"));
        s.front = JSONValue::boolean(f.need("front"), f.at("front"));
        s.group = f.int64("group");
        s.lead = f.int64("lead");
        if (const JSONValue* gap = f.value("gapAhead"))
            s.gapAhead = JSONValue::number(*gap, f.at("gapAhead"));
        return s;
    });
    return log;
}

// A part with nothing to tell adds no line; only the draft line is certain once the log is long
// enough. `me` is used for the place alone, while the winner's wording and the sprint tip go by
// the isYou flag in the standings, so both have to mean the same rider.
RaceStory::Telling RaceStory::tell(const RaceLog& log, const std::vector<Standing>& standings,
                                   std::string_view me) {
    Telling telling;
    const auto& secs = log.seconds;
    const std::size_t n = secs.size();
    if (n < shortest) return telling;
    // Counts the samples from `from` up to but not including `to`; callers keep `to` at n or
    // below.
    const auto count = [&](std::size_t from, std::size_t to, auto test) {
        return static_cast<std::int64_t>(std::count_if(secs.begin() + static_cast<std::ptrdiff_t>(from),
                                                       secs.begin() + static_cast<std::ptrdiff_t>(to), test));
    };

    // The split: the first second of the first run of 45 seconds well behind a group.
    std::optional<std::size_t> split;
    // If the gap passes 3 s at index 100 and stays there, the run reaches 45 at index 144, and 144
    // + 1 - 45 gives 100, the second the gap opened. The loop then ends, so later splits are not
    // told.
    for (std::size_t i = 0, run = 0; i < n && !split; ++i) {
        run = secs[i].gapAhead && *secs[i].gapAhead > splitGap ? run + 1 : 0;
        if (run == splitRun) split = i + 1 - splitRun;
    }
    bool emptyAtSplit = false;
    if (split) {
        const RaceLog::Second& s = secs[*split];
        // Looser than the 0.2 that picks the wording: with matches at 0.22 the line does not
        // mention them, yet the first tip still applies.
        emptyAtSplit = s.matches < 0.25;
        telling.lines.push_back(
            {"scissors",
             s.matches < 0.2
                 ? tr({"The race split at %@ and you were behind it, with your matches gone.", {km(s.at)}},
                      "The race's story on the results: %@ is where (4.2 km). 'Matches' are your hard "
                      "efforts left (the matches gauge).")
                 : tr({"The race split at %@ and you were behind it.", {km(s.at)}},
                      "The race's story on the results: %@ is where (4.2 km).")});
    } else if (count(0, n, [](const RaceLog::Second& s) { return !s.gapAhead; }) >
               static_cast<std::int64_t>(9 * n / 10)) {
        // Needs more than nine tenths of the samples without a gap, so at least 541 of 600. Short
        // gaps are forgiven; a rider with more of them but no run of 45 seconds gets neither line.
        telling.lines.push_back({"person.3.fill", tr({"You stayed in the front group all race."})});
    }

    // The draft.
    const double draftShare =
        static_cast<double>(count(0, n, [](const RaceLog::Second& s) { return s.drafting; })) /
        static_cast<double>(n);
    telling.lines.push_back(
        {"wind", tr({"You sat in the draft for %lld%% of the race.", {percent(draftShare)}},
                    "The race's story: %lld is a percentage.")});

    // The front.
    const auto onFront = [](const RaceLog::Second& s) { return s.front; };
    // A log shorter than ten minutes is its own window, which keeps the count inside the log and
    // lets the text name the minutes really ridden.
    const std::size_t window = std::min(n, earlyWindow);
    const std::int64_t earlyFront = count(0, window, onFront);
    const std::int64_t allFront = count(0, n, onFront);
    // Minutes are cut, not rounded: 170 s on the front within the first 600 reads as 2 of the
    // first 10 minutes. The floor of 120 s keeps both numbers at 2 or more, so the plural fits.
    if (earlyFront >= 120) {
        telling.lines.push_back({"figure.outdoor.cycle",
                                 tr({"You were on the front for %lld of the first %lld minutes.",
                                     {earlyFront / 60, static_cast<std::int64_t>(window / 60)}},
                                    "The race's story: minutes on the front, then of how many minutes.")});
    } else if (allFront >= 120) {
        telling.lines.push_back(
            {"figure.outdoor.cycle", tr({"You did %lld minutes on the front.", {allFront / 60}},
                                        "The race's story: %lld is a number of minutes (2 or more).")});
    } else if (allFront >= 60) {
        telling.lines.push_back({"figure.outdoor.cycle", tr({"You did 1 minute on the front."})});
    }

    // Matches.
    std::vector<double> emptied;
    // Starts armed, so a log that opens below 0.1 counts at once. Matches going 0.05, 0.2, 0.05
    // count once; 0.05, 0.35, 0.05 count twice, because only a value over 0.3 arms it again.
    bool armed = true;
    for (const RaceLog::Second& s : secs) {
        if (armed && s.matches < emptyMatches) {
            emptied.push_back(s.at);
            armed = false;
        } else if (s.matches > rearmMatches) {
            armed = true;
        }
    }
    if (emptied.size() == 1) {
        telling.lines.push_back(
            {"flame.fill", tr({"You emptied your matches once, at %@.", {km(emptied[0])}},
                              "The race's story: %@ is where (12.5 km). 'Matches' are your hard "
                              "efforts left.")});
    } else if (emptied.size() > 1) {
        std::string where;
        // Names the first three places at most, while the number in the text counts them all.
        for (std::size_t i = 0; i < std::min<std::size_t>(emptied.size(), 3); ++i)
            where += (i ? ", " : "") + km(emptied[i]);
        telling.lines.push_back(
            {"flame.fill", tr({"You emptied your matches %lld times (%@).",
                               {static_cast<std::int64_t>(emptied.size()), where}},
                              "The race's story: how many times, then where (4.1 km, 9.8 km).")});
    }

    // The winner.
    std::vector<const Standing*> finishers;
    for (const Standing& s : standings)
        if (s.time) finishers.push_back(&s);
    // Sorted by time afresh because in a points race the standings may put a slower rider first.
    // The sort is stable, so equal times stay in standings order.
    std::stable_sort(finishers.begin(), finishers.end(),
                     [](const Standing* a, const Standing* b) { return *a->time < *b->time; });
    const Standing* winner = finishers.empty() ? nullptr : finishers.front();
    if (winner) {
        const double best = *winner->time;
        if (finishers.size() >= 2 && *finishers[1]->time - best >= aloneGap) {
            const std::int64_t clear = voveravu::rounded<std::int64_t>(*finishers[1]->time - best);
            telling.lines.push_back(
                {"trophy.fill", winner->isYou
                                    ? tr({"You won alone, %lld s clear.", {clear}},
                                         "The race's story: %lld is seconds ahead of the next rider.")
                                    : tr({"%@ won alone, %lld s clear.", {winner->name, clear}},
                                         "The race's story: a rider's name, then seconds ahead of the next "
                                         "rider.")});
        } else {
            // The winner is counted too, at 0 s behind. With finishes at 100.0, 100.5, 101.9 and
            // 102.0 s the group is 3, since the last is not under 2 s.
            const auto group = static_cast<std::int64_t>(
                std::count_if(finishers.begin(), finishers.end(),
                              [&](const Standing* s) { return *s->time - best < sprintGap; }));
            telling.lines.push_back(
                {"trophy.fill",
                 winner->isYou ? tr({"You won the sprint from a group of %lld.", {group}},
                                    "The race's story: %lld is how many riders were in the group.")
                               : tr({"%@ won the sprint from a group of %lld.", {winner->name, group}},
                                    "The race's story: a rider's name, then how many were in the group.")});
        }
    }

    // The place.
    if (const auto line = RaceRankings::placesLine(me, standings))
        telling.lines.push_back(
            {"flag.checkered",
             tr({"You finished %@.", {*line}}, "The race's story: %@ is your place (2nd of 3 people · 5th "
                                               "of 12).")});

    // One tip, the first that applies.
    const double frontShare = static_cast<double>(allFront) / static_cast<double>(n);
    // Stays at end() when no standing is marked isYou; the sprint tip tests for that before
    // reading it.
    const auto you =
        std::find_if(standings.begin(), standings.end(), [](const Standing& s) { return s.isYou; });
    // The order of the cases is their priority: a rider who was empty at the split hears of that
    // even after long spells on the front. With no case met the tip stays empty.
    if (split && emptyAtSplit) {
        telling.tip =
            tr({"Save a match: you were empty when the group went. Sit in for longer before you spend it."},
               "A tip after a race. 'A match' is a hard effort (the matches gauge); 'sit in' is riding in "
               "the draft.");
    } else if (frontShare > 0.25) {
        telling.tip =
            tr({"Sit in more: you were on the front for %lld%% of the race. Let others do some of the work.",
                {percent(frontShare)}},
               "A tip after a race: %lld is a percentage. 'Sit in' is riding in the draft behind others.");
    } else if (draftShare < 0.5) {
        telling.tip =
            tr({"Find a wheel: you were out in the wind for most of it. Ride right behind someone and ease "
                "off until you hold the gap."},
               "A tip after a race. 'Find a wheel' means ride close behind another rider.");
    } else if (you != standings.end() && you->time && winner && !winner->isYou && you->position <= 5 &&
               *you->time - *winner->time < sprintGap) {
        telling.tip =
            tr({"You were close in the sprint: try going a few seconds earlier, from a wheel, next time."});
    } else if (split) {
        telling.tip =
            tr({"Watch the front when the road changes: splits happen on climbs and after the sprints."});
    }
    return telling;
}

} // namespace rovancore
