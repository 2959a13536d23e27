/*
 * Merges what several network nodes report into one picture of remote riders, keeps the crossings
 * heard per race, and ranks everyone in the races the bots ride. refreshRemote fills the rider
 * table, and the races found there decide which crossings and results survive. updateStandings
 * joins the engine's own bots, that table and the heard results into one field for scoring.
 * remember then takes a list of standings and turns it into the rivals a bot watches for.
 */
#include "RovanCore/Bots/BotRaces.hpp"

#include "RovanCore/Bots/NetBot.hpp"
#include "RovanCore/Multiplayer/Network/GameWireCore.hpp"
#include "RovanCore/Support/ValueHash.hpp"

#include <algorithm>

namespace rovancore {

namespace {

using rovanwire::CrossingMsg;

bool isRiderOut(const PeerSnapshot& peer, const BotRaces::Keys& ownKeys) {
    if (ownKeys.contains(peer.key) || !peer.card || !peer.state) return false;
    return peer.card->role == rovanwire::PeerCard::Role::rider && peer.state->map != 0 &&
           peer.stateAge < BotRaces::staleState;
}

// Its place on the main road: a fork's alternative line counts as the stretch of main road it
// stands for.
double mainRoadProgress(const NetBot& bot) {
    // A line below zero means the bot is on the main road, so its own distance already counts.
    // With a lap length of 1000, lap 2 and 300 along, the result is 2300.
    const double along =
        bot.rider.line >= 0 ? bot.lap->mainEquivalent(bot.rider.line, bot.rider.s) : bot.rider.s;
    return bot.lap->length() * static_cast<double>(bot.rider.lap) + along;
}

} // namespace

// Every field hashed here comes from the message alone, so a repeated crossing lands in the same
// bucket, where the set compares whole messages.
std::size_t BotRaces::CrossingHash::operator()(const CrossingMsg& c) const {
    return ValueHash::of(c.race, c.kind, c.index, c.lap, c.time);
}

void BotRaces::refreshRemote(std::span<const View> views, const Keys& ownKeys,
                             std::span<const std::uint64_t> botRaces, double now) {
    std::vector<double> offsets;
    std::map<voveravu::Bytes, Remote> seen;
    for (const View& view : views) {
        const NetSnapshot& snapshot = view.snapshot;
        // The watching node has no bot key and so leaves no link entry; its peers are still merged
        // below.
        if (view.bot) links[*view.bot] = snapshot.connected;
        if (snapshot.connected > 0) offsets.push_back(snapshot.clockOffset);
        for (const PeerSnapshot& peer : snapshot.peers) {
            if (!isRiderOut(peer, ownKeys)) continue;
            // Views report ages, so each becomes a moment on the local clock before comparing. At
            // now = 100, an age of 2 gives 98 and replaces a sighting of age 5 at 95; on a tie the
            // earlier view stays.
            const double at = now - peer.stateAge;
            auto held = seen.find(peer.key);
            if (held != seen.end() && held->second.at >= at) continue;
            seen.insert_or_assign(peer.key, Remote{*peer.state, *peer.card, at});
        }
    }
    // Cards are rebuilt from the same table as the riders, and before the move below empties it,
    // so both maps hold the same keys.
    cards.clear();
    for (const auto& [key, rider] : seen)
        cards.emplace(key, rider.card);
    remote = std::move(seen);

    // Takes the middle offset so that one node with a wild clock cannot drag the result: 0.1, 0.2
    // and 9.0 give 0.2, and an even count takes the upper of the middle two. With no node
    // connected, the last known offset stays.
    if (!offsets.empty()) {
        std::sort(offsets.begin(), offsets.end());
        clockOffset = offsets[offsets.size() / 2];
    }

    std::set<std::uint64_t> live(botRaces.begin(), botRaces.end());
    for (const auto& [key, rider] : remote)
        live.insert(rider.state.race);
    // Erased by hand because the running total must first give back every list in the race;
    // otherwise the cap in note would fill up for good.
    for (auto race = crossings_.begin(); race != crossings_.end();) {
        if (live.contains(race->first)) {
            ++race;
            continue;
        }
        for (const auto& [id, riders] : race->second)
            crossingTotal_ -= riders.list.size();
        race = crossings_.erase(race);
    }
    std::erase_if(results, [&](const auto& entry) { return !live.contains(entry.first); });
}

void BotRaces::note(const CrossingMsg& crossing, const std::string& from) {
    if (crossing.race == 0) return;
    CrossingList& riders = crossings_[crossing.race][from];
    // Duplicates are turned away before the caps are checked, so a repeat on a full list does not
    // count as dropped.
    if (riders.seen.contains(crossing)) return;
    if (riders.list.size() >= maxCrossingsPerRider || crossingTotal_ >= maxCrossings) {
        ++dropped_;
        return;
    }
    // The list, the set and the total change together: the list keeps arrival order, the set finds
    // repeats, and the total must equal the sum of all list sizes.
    riders.list.push_back(crossing);
    riders.seen.insert(crossing);
    ++crossingTotal_;
}

// Returns a reference, to a shared empty list when nothing was heard. Copy it before calling note
// or refreshRemote, which can grow or erase the stored list.
const std::vector<CrossingMsg>& BotRaces::crossingsOf(std::uint64_t race, const std::string& id) const {
    static const std::vector<CrossingMsg> none;
    const auto r = crossings_.find(race);
    if (r == crossings_.end()) return none;
    const auto rider = r->second.find(id);
    return rider == r->second.end() ? none : rider->second.list;
}

void BotRaces::updateStandings(const Bots& bots, double netNow, std::string_view operatorID) {
    std::map<std::uint64_t, const EventSpec*> races;
    for (const auto& bot : bots) {
        const std::uint64_t race = bot->inRace();
        // Several bots in one race leave a single entry, pointing at the event of the last one.
        // The pointers stay good because the bots are not changed here.
        if (race != 0 && isRace(bot->event.mode)) races[race] = &bot->event;
    }

    std::map<std::uint64_t, std::vector<Standing>> next;
    for (const auto& [race, event] : races) {
        std::vector<Entrant> entrants;
        std::set<std::string> entered;
        for (const auto& bot : bots) {
            // A bot still in the pen has not started and is left out, as remote riders with the
            // pen flag are below.
            if (bot->inRace() != race || bot->activity == BotActivity::pen) continue;
            Entrant e;
            e.id = bot->keyHex;
            e.name = bot->record.name;
            e.flag = bot->record.flag;
            e.category = std::string(toRaw(bot->category));
            e.isBot = true;
            e.progress = mainRoadProgress(*bot);
            e.crossings = crossingsOf(race, e.id);
            e.gender = bot->gender;
            e.ageBand = bot->ageBand;
            e.host = std::string(operatorID);
            entered.insert(e.id);
            entrants.push_back(std::move(e));
        }
        for (const auto& [key, rider] : remote) {
            if (rider.state.race != race || rider.state.flags.contains(rovanwire::RiderState::Flags::inPen))
                continue;
            const rovanwire::PeerCard& card = rider.card;
            Entrant e;
            e.id = voveravu::hex(key);
            e.name = card.name;
            e.flag = card.flag;
            e.category = card.category;
            e.isBot = card.bot == true;
            e.progress = rider.state.progress;
            e.crossings = crossingsOf(race, e.id);
            e.gender = riderGender(card);
            e.ageBand = riderAgeBand(card);
            if (card.bot == true) e.host = card.botOperator;
            e.genuine = FieldFill::isGenuine(card, *event);
            entered.insert(e.id);
            entrants.push_back(std::move(e));
        }
        // Riders with a result who are no longer in the remote table still belong in the
        // standings. Those already entered are skipped, so nobody is ranked twice, and the rest
        // count as having covered the full race distance, or 0 if the event has none.
        if (const auto heard = results.find(race); heard != results.end()) {
            for (const auto& [id, result] : heard->second) {
                if (entered.contains(id)) continue;
                Entrant e;
                e.id = id;
                e.name = result.name;
                e.flag = result.flag;
                e.category = result.category;
                e.isBot = result.bot == true;
                e.progress = event->raceDistance().value_or(0);
                e.crossings = crossingsOf(race, id);
                e.gender = riderGender(result);
                e.ageBand = riderAgeBand(result);
                entrants.push_back(std::move(e));
            }
        }
        next[race] = RaceScoring::standings(*event, entrants, netNow - event->raceStart());
    }
    // Replaces the whole map, so standings of races no bot rides any more disappear.
    standings = std::move(next);
}

void BotRaces::remember(NetBot& bot, const std::vector<Standing>& list) {
    const auto own =
        std::find_if(list.begin(), list.end(), [&](const Standing& s) { return s.id == bot.keyHex; });
    // A bot missing from the list keeps the rivals it had before.
    if (own == list.end()) return;
    RaceBrain::Keys ahead;
    for (const Standing& s : list) {
        // A bot in fifth keeps places 2, 3 and 4. A winner keeps none, and that empty set replaces
        // its earlier rivals.
        if (s.position >= own->position || s.position < own->position - 3) continue;
        if (auto key = voveravu::fromHex(s.id)) ahead.insert(std::move(*key));
    }
    // A cast member is filed under its cast id, so its rivals are found again even when it rides
    // with another key.
    const std::string who = bot.cast ? bot.cast->id : bot.keyHex;
    beatenBy[who] = ahead;
    if (!bot.fill) bot.mark(std::move(ahead));
}

std::vector<FieldFill::PenRider> BotRaces::penRiders(std::uint64_t race, std::span<const FieldRider> field) {
    std::vector<FieldFill::PenRider> pen;
    for (const FieldRider& rider : field)
        if (rider.inPen && rider.race == race)
            pen.push_back({rider.key, rider.isPerson, rider.slot, rider.cast});
    return pen;
}

} // namespace rovancore
