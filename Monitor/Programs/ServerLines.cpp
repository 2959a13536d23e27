#include "Monitor/Programs/ServerLines.hpp"

#include <algorithm>
#include <cstdio>

namespace rovanserver {

void Printer::line(std::string_view text) {
    std::lock_guard guard(lock_);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::vector<std::string> ActivityLines::follow(const std::vector<monitor::LogLine>& log) {
    // Everything before the last printed line is new; when that line fell off the end of the
    // capped log, the whole log is.
    auto end = log.end();
    if (last_)
        end = std::find_if(log.begin(), log.end(), [&](const monitor::LogLine& l) { return l.id == *last_; });
    std::vector<std::string> lines;
    for (auto line = std::make_reverse_iterator(end); line != log.rend(); ++line)
        lines.push_back("[activity] " + line->text);
    if (!log.empty()) last_ = log.front().id;
    return lines;
}

} // namespace rovanserver
