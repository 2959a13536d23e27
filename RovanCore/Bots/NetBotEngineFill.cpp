// Race field filling on the engine's queue: fill bots made for one race take the open places of a
// pen a person waits in, leave the pen when persons have taken their places, and are removed once
// they have gone. Several servers and devices may fill the same race; each waits its own turn, so
// the first to act fills and the others find the pen full.
#include "RovanCore/Bots/NetBot.hpp"
#include "RovanCore/Bots/NetBotEngine.hpp"
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/StableHash.hpp"
#include "VoverAvu/Support/WorkQueue.hpp"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string_view>

namespace rovancore {

namespace {

constexpr std::string_view joinSign = "\u2795 ", leaveSign = "\u21A9\uFE0E ";

const std::vector<FieldRider>& ridersOn(const NetBotEngine::Field& field, const std::string& map) {
    static const std::vector<FieldRider> nobody;
    const auto found = field.find(map);
    return found == field.end() ? nobody : found->second;
}

bool hasPerson(std::span<const FieldFill::PenRider> pen) {
    return std::any_of(pen.begin(), pen.end(),
                       [](const FieldFill::PenRider& rider) { return rider.isPerson; });
}

} // namespace

void NetBotEngine::fillRaces(double netNow, const Field& field) {
    withdrawUnwanted(netNow, field);
    if (fillOpenSlots(netNow, field))
        std::erase_if(penSince_, [&](const auto& entry) { return netNow - entry.second >= penMemory; });
    // Also after a pass that ended early: one that ran out of identities would otherwise never
    // see the pool filled again.
    topUpSpareIDs();
}

void NetBotEngine::withdrawUnwanted(double netNow, const Field& field) {
    for (const auto& bot : bots_) {
        if (!bot->fill || bot->activity != BotActivity::pen) continue;
        const auto pen = BotRaces::penRiders(bot->inRace(), ridersOn(field, bot->mapID()));
        if (FieldFill::keeps(bot->key, bot->fill->slot.index, pen, bot->fill->event)) {
            bot->unwantedSince.reset();
        } else if (!bot->unwantedSince) {
            bot->unwantedSince = netNow;
        } else if (netNow - *bot->unwantedSince > FieldFill::settle) {
            bot->withdraw();
            log(std::string(leaveSign) + bot->record.name + " left the pen of " + bot->event.title() +
                ": the field is full");
        }
    }
}

bool NetBotEngine::fillOpenSlots(double netNow, const Field& field) {
    const auto serving =
        std::count_if(bots_.begin(), bots_.end(), [](const auto& bot) { return bot->fill && !bot->retired; });
    const auto* server = std::get_if<FillMode::Server>(&options_.fill.mode);
    std::int64_t room = (server ? server->max : FieldFill::perDevice) - serving;
    if (room < 1) return false;

    std::vector<EventSpec> candidates = events_(netNow);
    const std::size_t listed = candidates.size();
    for (std::size_t i = 0; i < listed; ++i) {
        std::vector<EventSpec> heats = EventCalendar::heats(candidates[i], netNow, heatMinutes);
        candidates.insert(candidates.end(), std::make_move_iterator(heats.begin()),
                          std::make_move_iterator(heats.end()));
    }
    for (const EventSpec& candidate : candidates) {
        if (!FieldFill::fills(candidate)) continue;
        const double ahead = candidate.raceStart() - netNow;
        if (ahead <= nearestFill || ahead >= FieldFill::serverFrom) continue;
        for (const EventSpec& race : candidate.categoryRaces()) {
            if (room < 1) return false;
            const std::uint64_t key = race.race64();
            const auto pen = BotRaces::penRiders(key, ridersOn(field, race.mapID));
            if (!hasPerson(pen)) {
                penSince_.erase(key);
                continue;
            }
            if (!fillsNow(race, pen, ahead, netNow)) continue;
            std::vector<FieldFill::Slot> slots = FieldFill::open(race, pen, server != nullptr);
            if (static_cast<std::int64_t>(slots.size()) > room)
                slots.erase(slots.begin() + room, slots.end());
            for (const FieldFill::Slot& slot : slots) {
                const auto identity = takeSpareID();
                if (!identity) return false;
                try {
                    addFillBot(race, slot, *identity, netNow);
                    --room;
                } catch (const std::exception& error) {
                    log(std::string("Couldn't make a fill bot: ") + error.what());
                }
            }
        }
    }
    return true;
}

bool NetBotEngine::fillsNow(const EventSpec& race, std::span<const FieldFill::PenRider> pen, double ahead,
                            double netNow) {
    const double since = penSince_.try_emplace(race.race64(), netNow).first->second;
    if (options_.fill.isServer()) {
        const auto wait = voveravu::hashValueStable(options_.operatorID + "|" + race.id()) % serverStagger;
        return static_cast<double>(wait) <= netNow - since;
    }
    const voveravu::Bytes& me = std::get<FillMode::Device>(options_.fill.mode).me;
    std::vector<voveravu::Bytes> hosts;
    for (const FieldFill::PenRider& rider : pen) {
        if (!rider.isPerson) continue;
        const auto card = races_.cards.find(rider.key);
        if (rider.key == me || (card != races_.cards.end() && card->second.hosts == true))
            hosts.push_back(rider.key);
    }
    const auto turn = FieldFill::deviceTurn(me, hosts);
    return turn && *turn > ahead;
}

void NetBotEngine::addFillBot(const EventSpec& race, const FieldFill::Slot& slot,
                              const voveravu::Identity& identity, double netNow) {
    const BotRecord record = NetBot::fillRecord(slot, identity);
    const NetBot::Fill fill{race, slot};
    const rovanwire::PeerCard card =
        NetBot::makeCard(record, identity, slot.wkg, options_.operatorID, options_.settings.network,
                         NetBot::fillAge(slot.member), fill);
    const PeerNode::Config config = fillNodeConfig();
    const auto index = static_cast<std::int64_t>(bots_.size());
    std::shared_ptr<PeerNode> node =
        options_.makeNode
            ? options_.makeNode(identity, card, config, index)
            : PeerNode::make(identity, card, config, nullptr, voveravu::makeStrandQueue("rovan.bots.fill"));
    if (!node) throw std::runtime_error("no node was made for " + record.name);
    std::unique_ptr<NetBot> bot;
    try {
        bot = std::make_unique<NetBot>(record, identity, node, slot.wkg, race.mapID, card, netNow, fill);
    } catch (...) {
        node->stop(); // its socket is open from the making
        throw;
    }
    const auto grudges = races_.beatenBy.find(slot.member.id);
    bot->mark(grudges == races_.beatenBy.end() ? RaceBrain::Keys{} : grudges->second);
    bot->raceMetres = options_.raceMetres;
    node->onEvent = inboxHandler(bot->key);
    node->start();
    ownKeys_.insert(bot->key);
    log(std::string(joinSign) + record.name + " (" + voveravu::fixedText(slot.wkg, 2) + " W/kg, place " +
        std::to_string(slot.index) + ") is filling " + race.title() + " on " + bot->lap->design().name);
    bots_.push_back(std::move(bot));
}

void NetBotEngine::retire() {
    const auto gone = [](const auto& bot) { return bot->retired; };
    if (std::none_of(bots_.begin(), bots_.end(), gone)) return;
    for (const auto& bot : bots_) {
        if (!bot->retired) continue;
        bot->node->stop();
        ownKeys_.erase(bot->key);
        loggedFinish_.erase(bot->keyHex);
    }
    std::erase_if(bots_, gone);
}

} // namespace rovancore
