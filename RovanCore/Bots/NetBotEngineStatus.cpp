// The bots pane's rows: each bot as a plain value, published twice a second into the out box.
#include "RovanCore/Bots/NetBot.hpp"
#include "RovanCore/Bots/NetBotEngine.hpp"
#include "RovanCore/Language/CaseMapping.hpp"
#include "VoverAvu/Support/Numeric.hpp"

#include <algorithm>

namespace rovancore {

namespace {

// Turns the engine's bots into BotStatus rows and puts them into out_. publishStatuses builds the
// rows before it takes the lock, so the lock covers no more than moving a finished vector.
// statusRows works from its two arguments alone; eventText and placeOf supply two columns that may
// stay empty.
std::optional<std::string> eventText(const NetBot& bot) {
    if (bot.activity != BotActivity::freeRide) return bot.event.title();
    if (const auto planned = bot.plannedEvent()) return "Going to " + lowercased(planned->title());
    return std::nullopt;
}

// Its own finishing place, else where the standings of its race put it.
std::optional<std::int64_t> placeOf(const NetBot& bot, const BotRaces& races) {
    // publishResult leaves place empty for a bot without a finishing time, so such a bot falls
    // through to the standings for as long as it is still in that race.
    if (bot.place) return bot.place;
    const std::uint64_t race = bot.inRace();
    // inRace gives 0 for a free ride or a ghost ride, so 0 means there are no standings to look
    // up.
    if (race == 0) return std::nullopt;
    const auto standings = races.standings.find(race);
    if (standings == races.standings.end()) return std::nullopt;
    const auto& list = standings->second;
    const auto own =
        std::find_if(list.begin(), list.end(), [&](const Standing& s) { return s.id == bot.keyHex; });
    return own == list.end() ? std::nullopt : std::optional<std::int64_t>(own->position);
}

} // namespace

std::vector<BotStatus> NetBotEngine::statusRows(const BotRaces::Bots& bots, const BotRaces& races) {
    std::vector<BotStatus> rows;
    rows.reserve(bots.size());
    for (const auto& held : bots) {
        const NetBot& bot = *held;
        // Links are found by the raw key, unlike the standings, which go by its hex form. A bot
        // without an entry shows 0 links.
        const auto links = races.links.find(bot.key);
        // The initialisers must keep the order of BotStatus's fields. Speed goes from m/s to km/h:
        // 12.5 becomes 45.
        rows.push_back({.id = bot.keyHex,
                        .shortID = voveravu::Identity::shortID(bot.key),
                        .name = bot.record.name,
                        .flag = bot.record.flag,
                        .style = bot.style,
                        .wkg = bot.wkg,
                        .category = std::string(toRaw(bot.category)),
                        .mapID = bot.lap->design().id,
                        .mapName = bot.lap->design().name,
                        .activity = bot.activity,
                        .event = eventText(bot),
                        .speedKph = bot.rider.speed * 3.6,
                        .power = voveravu::rounded<std::int64_t>(bot.power),
                        .lap = bot.rider.lap,
                        .matches = bot.matches(),
                        .links = links == races.links.end() ? 0 : links->second,
                        .place = placeOf(bot, races),
                        .gender = bot.gender,
                        .ageBand = bot.ageBand,
                        .fill = bot.fill.has_value(),
                        .tactic = bot.tactic,
                        .archetype = botArchetypeOf(bot.traits)});
    }
    return rows;
}

void NetBotEngine::publishStatuses() {
    std::vector<BotStatus> rows = statusRows(bots_, races_);
    out_.withLock([&](Out& out) { out.statuses = std::move(rows); });
}

} // namespace rovancore
