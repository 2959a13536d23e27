// What rovan-serverd writes to standard output: whole lines from any thread, the activity log's
// new lines as the model adds them, and the lines on the relay and the other nodes.
#pragma once

#include "Monitor/MonitorModel.hpp"
#include "Monitor/RaceView.hpp"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rovanserver {

// Writes each line whole and flushes it, so lines from several threads never mix, each after the
// UTC time it was written at ("2026-12-17T08:31:03Z [relay] ..."). A closed output is no error.
class Printer {
public:
    // `program` names the lines on standard error; `wall` gives the time (voveravu::wallSeconds).
    explicit Printer(std::string program, std::function<double()> wall = {});
    // A status line on standard output.
    void line(std::string_view text);
    // A line about files or launch arguments on standard error, as "program: text".
    void log(std::string_view text);

private:
    void write(std::FILE* to, std::string_view prefix, std::string_view text);

    const std::string program_;
    const std::function<double()> wall_;
    std::mutex lock_;
};

// A log's lines that were not printed yet, oldest first, as the prefix + text ("[activity] " for
// the activity log). When summing riders, the lines of riders who came or went are counted instead
// and given as one line when asked (once a minute). Given symbols, only the lines with one of them
// are printed.
class ActivityLines {
public:
    explicit ActivityLines(std::string prefix = "[activity] ", bool sumRiders = false,
                           std::vector<std::string_view> only = {})
        : prefix_(std::move(prefix)), sumRiders_(sumRiders), only_(std::move(only)) {}
    // The lines rovan-server prints of the activity log: the ports its nodes took.
    static ActivityLines ports();
    // The log is the model's, newest first. Gives the lines to print.
    std::vector<std::string> follow(const std::vector<monitor::LogLine>& log);
    // "[activity] In the last minute: 12 riders came, 3 left" for what was counted since the last
    // call; none when no one came or went.
    std::optional<std::string> ridersLine();

private:
    std::string prefix_;
    bool sumRiders_;
    std::vector<std::string_view> only_;
    std::optional<voveravu::Uuid> last_;
    std::int64_t came_ = 0;
    std::int64_t left_ = 0;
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

// The relay's and the other nodes' lines (relayLine, nodesLine), each printed when it changed: both
// programs look every `every` seconds, the relay poll's pace, as computing them walks both nodes'
// peers.
class StatusLines {
public:
    static constexpr int every = 3;
    void show(const monitor::MonitorModel& model, Printer& printer);

private:
    ChangedLine relay_;
    ChangedLine nodes_;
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
// The same for the model's nodes as they run.
std::string startLine(const std::filesystem::path& settingsFile, const std::filesystem::path& dataFolder,
                      const monitor::MonitorModel& model);

// One line for each race under way: "[race] " + title + ": " + riders, then the first three of
// the standings. The riders are those the standings hold (on course, or finished and gone), the
// riders seen on course when there are no standings: never "0 riders" beside a leader.
std::vector<std::string> raceLines(const std::vector<monitor::RaceView>& races);

} // namespace rovanserver
