// What rovan-serverd writes to standard output: whole lines from any thread, and the activity
// log's new lines as the model adds them.
#pragma once

#include "Monitor/MonitorModel.hpp"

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

// Prints the activity log's lines that were not printed yet, oldest first, as "[activity] " + text.
class ActivityLines {
public:
    // The log is the model's, newest first. Gives the lines printed.
    std::vector<std::string> follow(const std::vector<monitor::LogLine>& log);

private:
    std::optional<voveravu::Uuid> last_;
};

} // namespace rovanserver
