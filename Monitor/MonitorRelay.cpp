// What the relay carried, turned into the server statistics at each relay poll.
#include "Monitor/CountPhrase.hpp"
#include "Monitor/MonitorModel.hpp"

#include "RovanWire/VoverAvuwork.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <algorithm>
#include <cmath>

namespace monitor {

// The first poll has nothing to compare with, so it just records the byte total and the time. Each
// later poll hands addRelayPoll what was added since the one before, and relayTickAt_ moves on at
// the end so the next interval starts here.
void MonitorModel::tallyRelay() {
    const double at = now();
    if (!relayTickAt_) {
        relayBytesSeen_ = relaySnap_.relayedBytes;
        relayTickAt_ = at;
        return;
    }
    const double elapsed = at - *relayTickAt_;
    const std::int64_t total = relaySnap_.relayedBytes;
    // A total below the last one means the count began again, so all of it is new: after 5000, a
    // total of 300 adds 300, not -4700.
    const std::int64_t bytes = total < relayBytesSeen_ ? total : total - relayBytesSeen_;
    relayBytesSeen_ = total;

    std::vector<std::string> riders;
    // Riders are named by the first 16 hex digits of their key, which is its first 8 bytes.
    for (const auto& peer : relaySnap_.peers)
        if (peer.connected && peer.card && peer.card->role == rovanwire::PeerCard::Role::rider)
            riders.push_back(voveravu::hex(peer.key).substr(0, 16));

    // A clock set back gives a negative interval, counted as 0. NaN is caught first because
    // std::clamp would let it through.
    const double seconds = std::isnan(elapsed) ? 0 : std::clamp(elapsed, 0.0, maxTallySeconds);
    addRelayPoll(seconds, bytes, ridersCarried(at), riders);
    if (at - statsSavedAt_ > statsSaveInterval) saveStats();
    relayTickAt_ = at;
}

// A rider counts as carried while their byte count has changed within carriedWindow, so a short
// silence between two polls doesn't drop them.
std::int64_t MonitorModel::ridersCarried(double at) {
    const auto& carried = relaySnap_.relay.carriedBy;
    for (const auto& [key, count] : carried) {
        const auto seen = seatBytesSeen_.find(key);
        if (seen != seatBytesSeen_.end() && seen->second == count) continue;
        // A key met for the first time with a count of 0 is remembered but not marked as moved.
        if (seen != seatBytesSeen_.end() || count > 0) seatMovedAt_[key] = at;
        seatBytesSeen_[key] = count;
    }
    std::erase_if(seatBytesSeen_, [&](const auto& entry) { return !carried.contains(entry.first); });
    // Written as a negated <= so that an age of NaN is dropped too.
    std::erase_if(seatMovedAt_, [&](const auto& entry) {
        return !carried.contains(entry.first) || !(at - entry.second <= carriedWindow);
    });
    std::int64_t riders = 0;
    for (const auto& peer : relaySnap_.peers)
        if (peer.card && peer.card->role == rovanwire::PeerCard::Role::rider &&
            seatMovedAt_.contains(peer.key))
            ++riders;
    return riders;
}

std::set<voveravu::Bytes> MonitorModel::ownKeys() const {
    std::set<voveravu::Bytes> keys;
    for (const auto* node : {&node_, &relay_})
        if (*node) {
            const auto key = (*node)->identity().publicKey();
            keys.emplace(key.begin(), key.end());
        }
    return keys;
}

void MonitorModel::deployBots() {
    stopBots();
    if (!options_.makeEngine) return;

    BotLaunch launch;
    launch.settings = fleet_;
    // The count is held between 1 and maxBots(), so a saved 0 still launches one bot.
    launch.settings.count =
        std::min(rovancore::FleetSettings::maxBots(), std::max<std::int64_t>(1, fleet_.count));
    launch.settings.network = network_;
    launch.operatorID = voveravu::Identity::shortID(identity().publicKey());
    launch.directory = options_.supportFolder / botsFolderName;
    launch.powBits = botPowBits;
    if (launch.settings.fills()) launch.fillMax = launch.settings.fillLimit();
    launch.seeds = watcherSeeds(false);
    // The watcher itself: on a host kept to loopback nothing else would lead the bots to it, and
    // it must hear them to show their races and keep their results.
    if (node_ && node_->port() != 0)
        launch.seeds.insert(launch.seeds.begin(), voveravu::Endpoint::local(node_->port()));
    if (network_ == rovanwire::VoverAvuwork::test) launch.raceMetres = botRaceMetres_;

    auto engine = options_.makeEngine(launch);
    if (!engine) return;
    // The handler holds the model weakly, so the engine doesn't keep it alive. The line is copied
    // because the view may be gone when the posted task runs, and the gate's lock is held from the
    // check of main to the post.
    engine->setOnLog([weak = weak_from_this(), gate = botLogGate_](std::string_view line) {
        std::lock_guard guard(gate->lock);
        if (!gate->main) return;
        gate->main->post([weak, text = std::string(line)] {
            if (auto model = weak.lock()) model->noteBot(text);
        });
    });
    engine->start();
    engine_ = std::move(engine);
    // A new engine has new hubs, so both nodes have to be linked again by followEngine.
    hubsLinked_ = false;
    relayKnowsBots_ = false;
    botState_ = engine_->state();
    changed();
    const std::int64_t count = launch.settings.count;
    noteBot("Deploying " + countPhrase(count, "bot", "bots") + " on " + network_);
    keepAwake();
}

void MonitorModel::followEngine(bool rows, bool watcher) {
    if (!engine_) return;
    auto state = engine_->state();
    if (!(state == botState_)) {
        botState_ = std::move(state);
        changed();
    }
    if (rows) {
        auto statuses = engine_->statuses();
        if (!(statuses == myBots_)) {
            myBots_ = std::move(statuses);
            changed();
        }
    }
    if (botState_.kind != rovancore::BotEngine::State::Kind::running) return;
    // Each node has its own flag. It is set once hubs were handed over, so an empty list is asked
    // for again on the next call.
    bool& told = watcher ? hubsLinked_ : relayKnowsBots_;
    const auto& node = watcher ? node_ : relay_;
    if (told || !node) return;
    auto hubs = engine_->hubs();
    if (hubs.empty()) return;
    node->connect(std::move(hubs));
    told = true;
}

} // namespace monitor
