// The watcher's one-second refresh: the bot engine's state, the watcher's snapshot folded into
// rider rows with a line for each rider who came or went, the history of riders online, and the
// periodic work. Also the pruning that keeps the per-race stores, the names and the reports small.
#include "Monitor/MonitorModel.hpp"

#include "Monitor/MapGroups.hpp"
#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Multiplayer/EventCalendar.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace monitor {

void MonitorModel::setPaused(bool on) {
    if (on == paused_) return;
    paused_ = on;
    changed();
}

void MonitorModel::refresh() {
    followEngine(true, true);
    // A refused login item's error goes once the item stands as asked (the folder was mended, the
    // entry made or removed by hand).
    if (loginError_ && loginItem_->registered() == loginAsked_) {
        loginError_.reset();
        opensAtLogin_ = loginAsked_;
        changed();
    }
    budget_.setReserved(reservedBytes());
    settleBudget();
    giveMemoryBack();
    if (paused_ || !node_) {
        pruneRaces();
        return;
    }

    snap_ = options_.watcherSnapshot ? options_.watcherSnapshot(*node_) : node_->snapshot();
    changed();

    std::set<std::string> mine;
    for (const rovancore::BotStatus& bot : myBots_)
        mine.insert(bot.id);
    std::vector<RiderRow> rows = snapshotRows(snap_, moderation_, mine, rowMemory_);
    // The last refresh's rows by key, to tell who came, who left and whose name or flag changed.
    // A rider's name is written when they come or it changes, so for the others it is already there.
    std::unordered_map<std::string_view, std::size_t> before;
    before.reserve(riders_.size());
    for (std::size_t i = 0; i < riders_.size(); ++i)
        before.emplace(riders_[i].key, i);
    std::vector<bool> stays(riders_.size(), false);
    for (const RiderRow& row : rows) {
        auto was = before.find(row.key);
        if (was == before.end()) {
            names_[row.key] = {row.name, row.flag};
            note(cameSymbol, row.flag + " " + row.name + " is riding " + row.mapName + " (" +
                                 rovancore::lowercased(rovancore::title(row.mode)) + ")");
            continue;
        }
        stays[was->second] = true;
        const RiderRow& last = riders_[was->second];
        if (last.name != row.name || last.flag != row.flag) names_[row.key] = {row.name, row.flag};
    }
    for (std::size_t i = 0; i < riders_.size(); ++i) {
        if (stays[i]) continue;
        if (auto known = names_.find(riders_[i].key); known != names_.end())
            note(leftSymbol, known->second.second + " " + known->second.first + " left");
    }

    rows = MapGroups::sorted(std::move(rows));
    // Rows equal under the row comparison are still stored (a name may have changed), but quietly.
    const bool differ = !(rows == riders_);
    riders_ = std::move(rows);
    if (differ) changed();

    history_.push_back({now(), static_cast<std::int64_t>(riders_.size())});
    if (history_.size() > maxHistory)
        history_.erase(history_.begin(), history_.end() - static_cast<std::ptrdiff_t>(maxHistory));
    changed();

    pruneRaces();
    commentate();
    saveBook(false);
    keepRatings();
}

void MonitorModel::pruneRaces() {
    const double at = now();
    if (!(at - lastPrune_ > pruneInterval)) return;
    lastPrune_ = at;

    std::set<std::uint64_t> keep;
    for (const RiderRow& row : riders_)
        keep.insert(row.race);
    for (const rovancore::EventSpec& event : rovancore::EventCalendar::events(at, 3, 2)) {
        keep.insert(event.race64());
        for (const rovancore::EventSpec& race : event.categoryRaces())
            keep.insert(race.race64());
    }
    std::erase_if(crossings_, [&](const auto& race) {
        if (keep.contains(race.first)) return false;
        for (const auto& [key, list] : race.second)
            crossingCount_ -= list.size();
        return true;
    });
    std::erase_if(results_, [&](const auto& race) { return !keep.contains(race.first); });
    calls_.prune(keep); // first-overs and finish times
    syncBudget();

    std::unordered_set<std::string_view> present;
    present.reserve(riders_.size());
    for (const RiderRow& row : riders_)
        present.insert(row.key);
    std::erase_if(names_, [&](const auto& entry) { return !present.contains(entry.first); });

    const double cutoff = at - reportsKept;
    if (std::erase_if(reports_, [&](const NameReport& report) { return report.at < cutoff; }) > 0) changed();
}

} // namespace monitor
