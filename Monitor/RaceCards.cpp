/*
 * Works from the outside in: a list of groups becomes group cards, a group card has its races
 * turned into race cards, and a race card formats its standings or falls back on its riders.
 * Nothing is kept between calls, so a card is rebuilt whole from the views it is given. Where
 * points, course or clock do not apply, the optional field stays unset rather than holding an
 * empty text.
 */
#include "Monitor/RaceCards.hpp"

#include "Monitor/CountPhrase.hpp"
#include "Monitor/MapGroups.hpp"
#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Multiplayer/RideMode.hpp"
#include "RovanCore/Support/Format.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <algorithm>

namespace monitor {

namespace {

using Words = rovancore::PortableLocalizationValue::StringInterpolation;

std::string place(const RaceView& race, std::string_view subtitle) {
    // A race without an event passes null, which leaves courseOf the riders alone to go by.
    // `design` has to stay alive until onMap returns, since onMap gets a plain pointer.
    const auto design = MapGroups::courseOf(race.event ? &*race.event : nullptr, race.riders);
    return MapGroups::onMap(subtitle, design.get());
}

} // namespace

// The order of the tests decides: a finish time wins even when an elimination lap is set. Progress
// is in metres, so 12400 gives "12.4 km".
std::string standingResult(const rovancore::Standing& standing) {
    if (standing.time) return rovancore::Format::clock(*standing.time);
    if (!standing.eliminatedOnLap) return voveravu::fixedText(standing.progress / 1000, 1) + " km";
    return rovancore::tr(Words() << "out lap " << *standing.eliminatedOnLap);
}

RaceCard raceCard(const RaceView& race) {
    RaceCard card;
    card.id = race.id;
    card.category = race.category;
    if (race.category)
        card.badge = "CAT " + std::string(rovancore::toRaw(*race.category));
    else
        card.badge = race.event ? "OPEN" : race.title;
    // Those who rode it, whether still on its course or gone after the line.
    const PeopleAndBots count = peopleAndBotsIn(race);
    card.peopleAndBots = rovancore::tr(Words() << count.people << " people \u00B7 " << count.bots << " bots");
    if (!race.event) card.course = place(race, race.subtitle);

    const bool scores = race.event && rovancore::scoresPoints(race.event->mode);
    const std::string raceLetter =
        race.category ? std::string(rovancore::toRaw(*race.category)) : std::string();
    const std::size_t shown = std::min(race.standings.size(), RaceCards::maxStandings);
    for (std::size_t i = 0; i < shown; ++i) {
        const rovancore::Standing& s = race.standings[i];
        StandingLine line;
        line.id = s.id;
        line.position = rovancore::tr(Words() << s.position);
        line.rider = s.flag + " " + s.name;
        line.isBot = s.isBot;
        // In a race of category B a rider entered as B gets no letter and one entered as A does;
        // without a race category every line carries its rider's own.
        if (!race.category || s.category != raceLetter) line.category = s.category;
        if (scores) line.points = rovancore::tr(Words() << s.points << " pts");
        line.result = standingResult(s);
        card.standings.push_back(std::move(line));
    }
    // Unlike the standings, this list has no upper limit.
    if (race.standings.empty())
        for (const RiderRow& r : race.riders)
            card.riders.push_back(rovancore::tr(Words() << r.flag << " " << r.name << " " << r.category
                                                        << " \u00B7 lap " << r.lapNumber() << " \u00B7 "
                                                        << r.power << " W"));
    return card;
}

RaceGroupCard raceGroupCard(const RaceGroup& group) {
    RaceGroupCard card;
    card.id = group.id;
    card.title = group.title;
    card.place = group.races.empty() ? group.subtitle : place(group.races.front(), group.subtitle);
    std::int64_t riders = 0;
    for (const RaceView& race : group.races)
        riders += riderCount(race);
    card.riders = countPhrase(riders, "rider", "riders");
    if (group.races.size() > 1)
        card.riders +=
            " in " + voveravu::integerText(static_cast<std::int64_t>(group.races.size())) + " categories";
    // all_of is true for an empty range, so without the first test a group with no races would
    // count as over and show a clock of zero.
    const bool over = !group.races.empty() && std::all_of(group.races.begin(), group.races.end(), raceOver);
    if (group.raceTime && over) {
        // Every category is over: the clock stands at the last finish of any.
        double last = 0;
        for (const RaceView& race : group.races)
            last = std::max(last, lastFinish(race));
        card.clock = rovancore::Format::clock(last);
    } else if (group.raceTime) {
        // Negative race time counts down: -90 gives "starts in 1:30", while 0 already shows as
        // race time.
        const double t = *group.raceTime;
        card.clock = t < 0 ? "starts in " + rovancore::Format::clock(-t) : rovancore::Format::clock(t);
    }
    for (const RaceView& race : group.races)
        card.races.push_back(raceCard(race));
    return card;
}

std::vector<RaceGroupCard> raceGroupCards(const std::vector<RaceGroup>& groups) {
    std::vector<RaceGroupCard> cards;
    cards.reserve(groups.size());
    for (const RaceGroup& group : groups)
        cards.push_back(raceGroupCard(group));
    return cards;
}

} // namespace monitor
