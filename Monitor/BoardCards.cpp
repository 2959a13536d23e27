/*
 * Turns the monitor's rider, group, race and log values into card facts made of finished texts,
 * colours and short row lists. Each public of() builds its card from its arguments alone and keeps
 * no state between calls, so the results can be compared with == to see whether a card changed.
 * Cards cap their rows with a constant of their own type; the group and lone cards also say how
 * many riders were left out. Riders are ranked by W/kg through one shared helper, while groups,
 * standings and log lines keep the order they arrive in.
 */
#include "Monitor/BoardCards.hpp"

#include "Monitor/CountPhrase.hpp"
#include "Monitor/RaceCards.hpp"
#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Multiplayer/RideMode.hpp"
#include "RovanCore/Support/Format.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <algorithm>

namespace monitor {

namespace {

using Words = rovancore::PortableLocalizationValue::StringInterpolation;

// The subtraction is unsigned, so callers ask for this text only when count is above shown; 12
// riders with 8 shown give "and 4 more".
std::string more(std::size_t count, std::size_t shown) {
    return rovancore::tr(Words() << "and " << static_cast<std::int64_t>(count - shown) << " more");
}

std::string ridersPhrase(std::size_t count) {
    return countPhrase(static_cast<std::int64_t>(count), "rider", "riders");
}

// The riders, most W/kg first; equal values keep their order.
std::vector<const RiderRow*> strongestFirst(const std::vector<RiderRow>& riders, bool skipFinished) {
    // The pointers refer into the caller's vector, which has to stay alive and unchanged while the
    // result is used. This sorts without copying rows.
    std::vector<const RiderRow*> out;
    out.reserve(riders.size());
    for (const RiderRow& row : riders)
        if (!skipFinished || !row.flags.contains(rovanwire::RiderState::Flags::finished)) out.push_back(&row);
    // A stable sort keeps riders with equal W/kg from swapping places between redraws of the same
    // list.
    std::stable_sort(out.begin(), out.end(),
                     [](const RiderRow* a, const RiderRow* b) { return a->wkg > b->wkg; });
    return out;
}

GroupCard groupCard(const RoadGroup& group, bool race, bool winnerHome) {
    GroupCard card;
    card.id = group.id();
    card.name = rovancore::uppercased(group.name);
    card.isBreak = group.isBreak;
    if (race) {
        // Outside a race the gap stays empty. In a race, a group that isn't behind gets "LEAD" or,
        // once a winner is home, no gap text at all; the others get their time behind the leaders.
        if (!group.behind) {
            if (!winnerHome) card.gap = rovancore::tr("LEAD");
            card.gapColour = NamedColour::green;
        } else {
            card.gap = "+" + rovancore::Format::clock(group.behindLeaders);
            card.gapColour = NamedColour::orange;
        }
    }
    card.summary = ridersPhrase(group.riders.size()) + " \u00B7 " + voveravu::fixedText(group.speedKph, 1) +
                   " km/h \u00B7 " + voveravu::fixedText(group.wkg, 1) + " W/kg";
    // Rows follow the group's own rider order; unlike the lone card, nothing is sorted here.
    const std::size_t shown = std::min(group.riders.size(), GroupCard::ridersShown);
    for (std::size_t i = 0; i < shown; ++i) {
        const RiderRow& row = group.riders[i];
        // The strong mark tests the unrounded value, so 4.96 is written as "5.0" without being
        // marked, while exactly 5 is marked.
        card.rows.push_back({BoardRider::of(row), row.category, voveravu::fixedText(row.wkg, 1),
                             row.wkg >= GroupCard::strongWkg});
    }
    if (group.riders.size() > GroupCard::ridersShown)
        card.more = more(group.riders.size(), GroupCard::ridersShown);
    return card;
}

LoneCard loneCard(const std::vector<RiderRow>& alone) {
    LoneCard card;
    card.title = rovancore::tr("RIDING ALONE");
    card.count = ridersPhrase(alone.size());
    // Finished riders are kept here, so the rows, the count in the heading and the "more" text all
    // cover the same riders.
    const auto sorted = strongestFirst(alone, false);
    const std::size_t shown = std::min(sorted.size(), LoneCard::ridersShown);
    for (std::size_t i = 0; i < shown; ++i) {
        const RiderRow& row = *sorted[i];
        card.rows.push_back({BoardRider::of(row), row.category,
                             voveravu::fixedText(row.speedKph, 0) + " km/h",
                             voveravu::fixedText(row.wkg, 1)});
    }
    if (sorted.size() > LoneCard::ridersShown) card.more = more(sorted.size(), LoneCard::ridersShown);
    return card;
}

} // namespace

BoardRider BoardRider::of(const RiderRow& row) {
    return {row.key, row.flag + " " + row.name, row.isBot};
}

GroupsColumnFacts GroupsColumnFacts::of(const std::vector<RoadGroup>& groups, bool race,
                                        const std::vector<RiderRow>& alone, bool winnerHome) {
    GroupsColumnFacts facts;
    facts.groups.reserve(groups.size());
    for (const RoadGroup& group : groups)
        facts.groups.push_back(groupCard(group, race, winnerHome));
    if (!alone.empty()) facts.alone = loneCard(alone);
    return facts;
}

TopPowerFacts TopPowerFacts::of(const std::vector<RiderRow>& riders) {
    TopPowerFacts facts;
    facts.title = rovancore::tr("MOST POWER NOW");
    // Finished riders are dropped before the cut to ridersShown, so they take no place from
    // someone still riding.
    const auto sorted = strongestFirst(riders, true);
    const std::size_t shown = std::min(sorted.size(), ridersShown);
    for (std::size_t i = 0; i < shown; ++i) {
        const RiderRow& row = *sorted[i];
        facts.rows.push_back({BoardRider::of(row), rovancore::tr(Words() << row.power << " W"),
                              voveravu::fixedText(row.wkg, 1) + " W/kg"});
    }
    return facts;
}

StandingsFacts StandingsFacts::of(const RaceView& race) {
    StandingsFacts facts;
    // A race time below zero means the start is still to come. Without a race time, or at exactly
    // 0, the card shows standings.
    facts.onGrid = race.raceTime && *race.raceTime < 0;
    facts.title = rovancore::tr(facts.onGrid ? "ON THE GRID" : "STANDINGS");
    if (race.standings.empty()) facts.empty = rovancore::tr("None yet");
    // Both an event and a mode that scores points are needed before any row gets a points text.
    const bool scores = race.event && rovancore::scoresPoints(race.event->mode);
    const std::size_t count = std::min(race.standings.size(), shown);
    for (std::size_t i = 0; i < count; ++i) {
        const rovancore::Standing& s = race.standings[i];
        Row row;
        row.id = s.id;
        row.rider = {s.id, s.flag + " " + s.name, s.isBot};
        // On the grid a row has a dot for its position and keeps the default colour, with points
        // and result left unset.
        if (facts.onGrid) {
            row.position = "\u00B7";
        } else {
            row.position = voveravu::integerText(s.position);
            // With podium at 4, positions 1, 2 and 3 turn yellow.
            if (s.position < podium) row.positionColour = NamedColour::yellow;
            if (scores) row.points = rovancore::tr(Words() << s.points << " pts");
            row.result = standingResult(s);
        }
        facts.rows.push_back(std::move(row));
    }
    return facts;
}

CommentaryFacts CommentaryFacts::of(const std::vector<LogLine>& lines,
                                    const std::function<std::string(double)>& timeOfDay) {
    CommentaryFacts facts;
    facts.title = rovancore::tr("COMMENTARY");
    if (lines.empty()) {
        facts.empty = rovancore::tr("Quiet so far.");
        // Returning here also means front() below is never called on an empty list.
        return facts;
    }
    const std::size_t count = std::min(lines.size(), shown);
    for (std::size_t i = 0; i < count; ++i) {
        const LogLine& line = lines[i];
        // The newest line is recognised by its id, matched against the first of the list, and
        // drawn at full opacity.
        facts.rows.push_back({line.id, timeOfDay(line.at), line.symbol, line.text,
                              line.id == lines.front().id ? 1.0 : olderOpacity});
    }
    return facts;
}

} // namespace monitor
