// What the ledger pane shows, as texts and choices: the switch that keeps the ledger, which of its
// three faces the board takes, the six fact cards about the relay's record archive, the daily
// tally card and the latest signed totals by map and course. Pure functions of values copied from
// the monitor model and its ledger runner; the window (Monitor/UI/LedgerPaneView) only draws.
// Numbers whose form is fixed ("%.0f km", "%.1f") are locale-free. Main thread only (the fixed
// texts go through the interface language).
#pragma once

#include "Monitor/NamedColour.hpp"

#include "RovanCore/Ledger/LedgerServer.hpp"
#include "RovanCore/Ledger/RiddenSummary.hpp"
#include "VoverAvu/Archive/ArchivePolicy.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace monitor {

class MonitorModel;

// Everything the pane reads, so that a view can be drawn from fixed values.
struct LedgerValues {
    bool relayEnabled = false;
    bool ledgerEnabled = false;
    bool running = false;
    std::string network;
    std::string folder; // where the archive and the tally counts are kept
    voveravu::ArchiveStatus archive{};
    rovancore::LedgerServer::Status tally{};
    std::optional<rovancore::RiddenSummary> totals;
    std::optional<std::string> nodeKey; // the relay node's public key, 64 lower-case hex digits

    bool operator==(const LedgerValues&) const = default;

    // The model's switches and, when its ledger is the runner, the runner's values; the node key
    // is the relay's while the ledger runs on it.
    static LedgerValues of(MonitorModel& model);
};

struct LedgerLine {
    std::string text;
    NamedColour tint = NamedColour::secondary;
    bool operator==(const LedgerLine&) const = default;
};

// The "Keep the ledger" switch: on with the setting, usable only while the relay is on.
struct LedgerSwitch {
    bool on = false;
    bool enabled = false;
    std::string help;

    static LedgerSwitch of(bool relayEnabled, bool ledgerEnabled);
    static std::string label();
    static std::string blurb();
};

struct LedgerBoard {
    enum class Face : std::uint8_t { facts, starting, off };
    struct Card {
        std::string title; // as given; the card shows it in capitals
        std::string value;
        std::vector<std::string> lines;
        bool warn = false;
        bool operator==(const Card&) const = default;
    };

    // `on`: the ledger and the relay switches are both on.
    static Face face(bool on, bool running);
    // The one line of the two faces without facts.
    static std::string line(Face face);
    // The six fact cards in order; `folder` is where the archive keeps its files.
    static std::vector<Card> cards(const voveravu::ArchiveStatus& archive, const std::string& folder);
    // The archive's record counts by topic byte, for the five ledger topics present: "1 result ·
    // 2 best laps", or "none yet".
    static std::string topics(const std::map<std::uint8_t, std::int64_t>& byTopic);
};

struct TallyCard {
    // A moment in seconds since 1970 as a local time of day.
    using TimeOfDay = std::function<std::string(double)>;

    struct Face {
        std::string title; // "DAILY TALLY"
        LedgerLine role;   // tally server or not
        bool working = false;
        std::vector<LedgerLine> lines;
        std::optional<std::string> command; // the line the maintainer runs to trust this server
        bool operator==(const Face&) const = default;
    };

    static Face face(const rovancore::LedgerServer::Status& tally, const std::optional<std::string>& nodeKey,
                     const TimeOfDay& timeOfDay = shortTime);
    // Which other tally servers agreed with and disputed this one.
    static std::string checked(const rovancore::LedgerServer::Status& tally);
    static std::string shortTime(double seconds);
};

struct LedgerTotals {
    struct Course {
        std::string name;
        std::string riders;
        std::string counts; // rides, laps and distance
        std::string recent; // the last 30 days and the versions
        bool operator==(const Course&) const = default;
    };
    struct Map {
        std::string id;
        std::string name;
        std::string summary;
        std::vector<Course> courses;
        bool operator==(const Map&) const = default;
    };

    static std::string title();
    static std::string subtitle();
    // The line above the maps, none when there is no signed day (the pane then says so).
    static std::optional<std::string> heading(const std::optional<rovancore::RiddenSummary>& totals);
    static std::string empty();
    // The maps in the summary's order; none without a signed day.
    static std::vector<Map> maps(const std::optional<rovancore::RiddenSummary>& totals);

    // A weighted rider count: "1 rider", "2.5 riders", "1.0 riders" for 0.96 or 1.04.
    static std::string riders(double count);
    // Whole kilometres as C's "%.0f" rounds them (ties to even: 2500 m is "2 km").
    static std::string kilometres(std::int64_t metres);
};

} // namespace monitor
