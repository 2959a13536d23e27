// The engine's tick on its queue, ten times a second: what the bots' nodes heard, the riders of
// other nodes, the standings of the bots' races and the status rows, each at its own interval.
#include "RovanCore/Bots/NetBot.hpp"
#include "RovanCore/Bots/NetBotEngine.hpp"
#include "RovanCore/Multiplayer/Names.hpp"

#include <algorithm>
#include <chrono>
#include <utility>
#include <variant>

namespace rovancore {

namespace {

constexpr auto tickEvery = std::chrono::milliseconds(100);
constexpr double remoteEvery = 1, standingsEvery = 0.5, statusEvery = 0.5;
constexpr std::string_view thumbsSign = "\U0001F44D ";

template <class... F> struct Handlers : F... { using F::operator()...; };

} // namespace

void NetBotEngine::startTimer() {
    timer_ = queue_.every(tickEvery, [weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->tick();
    });
}

void NetBotEngine::tick() {
    if (stopped_) return;
    if (bots_.empty() && !options_.fill.isOn()) return;
    const double now = wall_();
    drainInbox();
    if (now - lastRemote_ >= remoteEvery) {
        lastRemote_ = now;
        refreshRemote(now);
    }
    const double netNow = now + races_.clockOffset;
    if (now - lastStandings_ >= standingsEvery) {
        lastStandings_ = now;
        races_.updateStandings(bots_, netNow, options_.operatorID);
    }
    if (now - lastStatus_ >= statusEvery) {
        lastStatus_ = now;
        publishStatuses();
    }
}

void NetBotEngine::drainInbox() {
    std::vector<Inbound> taken =
        inbox_.withLock([](std::vector<Inbound>& inbox) { return std::exchange(inbox, {}); });
    const auto nameOf = [&](const voveravu::Bytes& key) {
        if (const auto rider = races_.remote.find(key); rider != races_.remote.end())
            return NameRules::tidy(rider->second.card.name);
        return voveravu::Identity::shortID(key);
    };
    for (Inbound& entry : taken) {
        if (const auto* thumbs = std::get_if<NetEvent::Thumbs>(&entry.event.value)) {
            // Thumbs for a bot that has gone since are dropped.
            const auto bot =
                std::find_if(bots_.begin(), bots_.end(), [&](const auto& b) { return b->key == entry.from; });
            if (bot != bots_.end())
                log(std::string(thumbsSign) + (*bot)->record.name + " got a thumbs up from " +
                    nameOf(thumbs->from));
        } else if (const auto* crossing = std::get_if<NetEvent::Crossing>(&entry.event.value)) {
            races_.note(crossing->msg, voveravu::hex(crossing->from));
        } else if (auto* result = std::get_if<NetEvent::Result>(&entry.event.value)) {
            races_.results[result->msg.race].insert_or_assign(voveravu::hex(result->from),
                                                              std::move(result->msg));
        }
    }
}

void NetBotEngine::refreshRemote(double now) {
    std::vector<BotRaces::View> views;
    views.reserve(bots_.size() + 1);
    std::vector<std::uint64_t> botRaces;
    botRaces.reserve(bots_.size());
    for (const auto& bot : bots_) {
        views.push_back({bot->key, bot->node->snapshot()});
        botRaces.push_back(bot->inRace());
    }
    if (options_.watch)
        if (auto watched = options_.watch()) views.push_back({std::nullopt, std::move(*watched)});
    races_.refreshRemote(views, ownKeys_, botRaces, now);
}

} // namespace rovancore
