// What rovan-serverd writes to standard output: whole lines from any thread, the activity log's
// new lines as the model adds them, and the lines on the relay and the other nodes.
#pragma once

#include "Monitor/MonitorModel.hpp"
#include "Monitor/RaceView.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rovanserver {

// Writes each line whole and flushes it, so lines from several threads never mix.
class Printer {
public:
    void line(std::string_view text);

private:
    std::mutex lock_;
};

// A log's lines that were not printed yet, oldest first, as the prefix + text ("[activity] " for
// the activity log).
class ActivityLines {
public:
    explicit ActivityLines(std::string prefix = "[activity] ") : prefix_(std::move(prefix)) {}
    // The log is the model's, newest first. Gives the lines to print.
    std::vector<std::string> follow(const std::vector<monitor::LogLine>& log);

private:
    std::string prefix_;
    std::optional<voveravu::Uuid> last_;
};

// Each race's commentary lines not printed yet, as "[commentary] " + text.
class CommentaryLines {
public:
    // Race to its lines, newest first, as the model keeps them.
    std::vector<std::string> follow(const std::map<std::uint64_t, std::vector<monitor::LogLine>>& commentary);

private:
    std::map<std::uint64_t, ActivityLines> races_;
};

// A line that is printed only when it says something new.
class ChangedLine {
public:
    // The line, or none when it repeats the last one given.
    std::optional<std::string> follow(std::string line);

private:
    std::optional<std::string> last_;
};

// "[relay] " + the relay's status, the address riders reach it at when it is reachable and that
// address is known, and its seats: "[relay] Relay reachable from the internet at
// 203.0.113.7:46881 · Carrying 2 of 40 riders".
std::string relayLine(const monitor::MonitorModel& model);
// "[nodes] " + the other servers, relays and tool nodes linked: "[nodes] 1 other Rovan Server ·
// 1 keeps the ledger".
std::string nodesLine(const monitor::MonitorModel& model);
// "[server] settings in FILE; data in FOLDER; watcher ABCD, relay EF01": where the program keeps
// its files and the short ids of its nodes' identities ("watcher off", "relay off" for a node that
// does not run).
std::string startLine(const std::filesystem::path& settingsFile, const std::filesystem::path& dataFolder,
                      const std::optional<std::string>& watcherID, const std::optional<std::string>& relayID);

// One line for each race under way: "[race] " + title + ": " + riders, then the first three of
// the standings.
std::vector<std::string> raceLines(const std::vector<monitor::RaceView>& races);

} // namespace rovanserver
