/*
 * Prints whole, timed lines and works out which lines are due. The followers keep what was given
 * before: ActivityLines the id of the newest log line seen, CommentaryLines one such follower for
 * each race, and ChangedLine the last text. The free functions build their text afresh from the
 * model or from what they are passed, and StatusLines joins two of them to ChangedLines and a
 * Printer. Only Printer takes a lock, so calls on one follower must not overlap.
 */
#include "Monitor/Programs/ServerLines.hpp"

#include "Monitor/CountPhrase.hpp"
#include "RovanCore/Support/UTCDate.hpp"
#include "VoverAvu/Support/WallClock.hpp"

#include <algorithm>
#include <cstdio>

namespace rovanserver {

// An empty std::function throws when called, so the fallback lets write() call wall_ without a
// check.
Printer::Printer(std::string program, std::function<double()> wall)
    : program_(std::move(program)), wall_(wall ? std::move(wall) : voveravu::wallSeconds) {}

void Printer::line(std::string_view text) {
    write(stdout, {}, text);
}

void Printer::log(std::string_view text) {
    write(stderr, program_ + ": ", text);
}

void Printer::write(std::FILE* to, std::string_view prefix, std::string_view text) {
    // The time is taken and the text joined before the lock, which keeps the lock short; lines
    // from two threads can therefore land in another order than their times.
    std::string line = rovancore::UTCDate::of(wall_()).timeText() + " ";
    line += prefix;
    line += text;
    line += '\n';
    // One lock serves both standard output and standard error, so their lines don't mix on a
    // shared terminal either.
    std::lock_guard guard(lock_);
    std::fwrite(line.data(), 1, line.size(), to);
    std::fflush(to);
}

// With the log at ids 5, 4, 3 and last_ at 3, end stops at 3 and the reversed walk gives 4, then
// 5. Calling again with the same log gives nothing, as 5 is found at the front.
std::vector<std::string> ActivityLines::follow(const std::vector<monitor::LogLine>& log) {
    // Everything before the last printed line is new; when that line fell off the end of the
    // capped log, the whole log is.
    auto end = log.end();
    if (last_)
        end = std::find_if(log.begin(), log.end(), [&](const monitor::LogLine& l) { return l.id == *last_; });
    std::vector<std::string> lines;
    for (auto line = std::make_reverse_iterator(end); line != log.rend(); ++line) {
        // Riders are counted before the only_ filter is asked, so a sum includes them even when
        // only_ leaves their symbols out. Without sumRiders_ they fall through to the filter like
        // other lines.
        if (sumRiders_ && line->symbol == monitor::MonitorModel::cameSymbol)
            ++came_;
        else if (sumRiders_ && line->symbol == monitor::MonitorModel::leftSymbol)
            ++left_;
        // Lines about settings and launch arguments went to standard error as they were noted.
        else if (line->symbol == monitor::MonitorModel::warningSymbol)
            continue;
        else if (only_.empty() || std::find(only_.begin(), only_.end(), line->symbol) != only_.end())
            lines.push_back(prefix_ + line->text);
    }
    // The newest id is kept even when its line was counted or skipped, or riders would be counted
    // again on the next call. An empty log leaves the mark as it was.
    if (!log.empty()) last_ = log.front().id;
    return lines;
}

ActivityLines ActivityLines::ports() {
    using monitor::MonitorModel;
    return ActivityLines("[activity] ", false, {MonitorModel::watchingSymbol, MonitorModel::relayingSymbol});
}

std::optional<std::string> ActivityLines::ridersLine() {
    if (came_ == 0 && left_ == 0) return std::nullopt;
    const auto riders = [](std::int64_t n) { return monitor::countPhrase(n, "rider", "riders"); };
    std::string line =
        prefix_ + "In the last minute: " + riders(came_) + " came, " + std::to_string(left_) + " left";
    // Reading the sum clears it, so a second caller would take riders away from the first.
    came_ = left_ = 0;
    return line;
}

std::vector<std::string>
CommentaryLines::follow(const std::map<std::uint64_t, std::vector<monitor::LogLine>>& commentary) {
    // Drops the followers of races the model no longer holds, so the map doesn't grow without end.
    // A race that comes back under the same number starts anew and has its whole log printed.
    std::erase_if(races_, [&](const auto& race) { return !commentary.contains(race.first); });
    std::vector<std::string> lines;
    for (const auto& [race, log] : commentary) {
        // Makes a follower only for a race not seen before; an existing one keeps its mark of what
        // was printed.
        auto followed = races_.try_emplace(race, "[commentary] ").first;
        for (auto& line : followed->second.follow(log))
            lines.push_back(std::move(line));
    }
    return lines;
}

// An unset last_ equals no string, so the first line is given even if it is empty.
std::optional<std::string> ChangedLine::follow(std::string line) {
    if (last_ == line) return std::nullopt;
    last_ = line;
    return line;
}

namespace {

// Where riders reach the relay from the internet, when the router or the relay's NAT tells.
std::optional<std::string> reachedAt(const monitor::MonitorModel& model) {
    using Kind = monitor::PortMap::State::Kind;
    // An open mapping brings its own port number, while the direct kind pairs the address with the
    // relay's own port. The relay's public endpoint is used only when neither holds and its NAT is
    // open.
    const auto& port = model.portState();
    if (port.kind == Kind::open) return port.address + ":" + std::to_string(port.port);
    if (port.kind == Kind::direct) return port.address + ":" + std::to_string(model.relayPort());
    if (model.relaySnap().health.nat == voveravu::NATKind::open && model.relaySnap().publicEndpoint)
        return model.relaySnap().publicEndpoint->description();
    return std::nullopt;
}

} // namespace

std::string relayLine(const monitor::MonitorModel& model) {
    std::string line = "[relay] " + model.relayStatus();
    if (model.relay() && model.relayReachable())
        if (auto at = reachedAt(model)) line += " at " + *at;
    // The seats once the relay poll has read them.
    if (model.relay() && model.relaySnap().running) line += " \u00B7 " + model.relaySeats();
    return line;
}

// Each line has its own ChangedLine, so a change in the nodes doesn't print the relay's line
// again.
void StatusLines::show(const monitor::MonitorModel& model, Printer& printer) {
    if (auto line = relay_.follow(relayLine(model))) printer.line(*line);
    if (auto line = nodes_.follow(nodesLine(model))) printer.line(*line);
}

std::string nodesLine(const monitor::MonitorModel& model) {
    return "[nodes] " + model.otherNodesText();
}

std::string startLine(const std::filesystem::path& settingsFile, const std::filesystem::path& dataFolder,
                      const std::optional<std::string>& watcherID,
                      const std::optional<std::string>& relayID) {
    const auto node = [](const char* name, const std::optional<std::string>& id) {
        return std::string(name) + (id ? " " + *id : std::string(" off"));
    };
    return "[server] settings in " + settingsFile.string() + "; data in " + dataFolder.string() + "; " +
           node("watcher", watcherID) + ", " + node("relay", relayID);
}

std::string startLine(const std::filesystem::path& settingsFile, const std::filesystem::path& dataFolder,
                      const monitor::MonitorModel& model) {
    // A null node becomes an empty id, which the other startLine writes as "off".
    const auto shortID = [](const std::shared_ptr<rovancore::PeerNode>& node) {
        return node ? std::optional(node->identity().shortID()) : std::nullopt;
    };
    return startLine(settingsFile, dataFolder, shortID(model.watcher()), shortID(model.relay()));
}

std::vector<std::string> raceLines(const std::vector<monitor::RaceView>& races) {
    std::vector<std::string> lines;
    for (const auto& race : races) {
        std::string line = "[race] " + race.title + ": " +
                           monitor::countPhrase(monitor::riderCount(race), "rider", "riders");
        // Two standings give "; 1. A, 2. B" and none leave just the rider count. The number
        // printed is the standing's own position, not its index here.
        const std::size_t shown = std::min<std::size_t>(race.standings.size(), 3);
        for (std::size_t i = 0; i < shown; ++i)
            line += (i == 0 ? "; " : ", ") + std::to_string(race.standings[i].position) + ". " +
                    race.standings[i].name;
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace rovanserver
