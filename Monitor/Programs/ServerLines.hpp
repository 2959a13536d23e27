// What rovan-serverd writes to standard output: whole lines from any thread, and the activity
// log's new lines as the model adds them.
#pragma once

#include "Monitor/MonitorModel.hpp"
#include "Monitor/RaceView.hpp"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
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

// One line for each race under way: "[race] " + title + ": " + riders, then the first three of
// the standings.
std::vector<std::string> raceLines(const std::vector<monitor::RaceView>& races);

} // namespace rovanserver
