// What the network and activity panes show, as plain texts: the fact sheet on how the watcher and
// the relay stand on the network, the rider-limit picker's choices, one line of cells per peer of
// the watcher, and the activity log's rows. Numbers in the forms the panes fix ("%+.0f ms", "%.1f"),
// with a point whatever the locale. The panes keep the model's order; nothing here sorts or
// filters. The window only draws (Monitor/UI/NetworkPane, Monitor/UI/ActivityPane). Main thread
// only (it reads the language and the model).
#pragma once

#include "Monitor/LogLine.hpp"
#include "Monitor/RiderCells.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rovancore {
struct NetSnapshot;
struct PeerSnapshot;
} // namespace rovancore

namespace monitor {

class MonitorModel;

// What the fact sheet reads of the model.
struct NetworkSource {
    const rovancore::NetSnapshot* snap = nullptr;      // the watcher's; required
    const rovancore::NetSnapshot* relaySnap = nullptr; // the relay's; required
    bool relayEnabled = false;
    std::string relayStatus;
    std::string relaySeats;
    std::string otherNodes;
    std::string router; // the port mapping's state in words
    std::optional<std::int64_t> hideListVersion{};
    std::size_t reports = 0; // name reports of the last day
};
// Pointers into the model, valid until its next change.
NetworkSource networkSource(const MonitorModel& model);

struct FactLine {
    std::string label;
    std::string value; // empty on the "Watch up to" line, where the picker stands

    bool operator==(const FactLine&) const = default;
};

struct NetworkFacts {
    NetworkFacts() = delete;

    static constexpr std::string_view watchLabel = "Watch up to";
    static constexpr std::string_view watchHelp =
        "The most riders this server watches. On a big network it watches part of it, so its own traffic "
        "stays in hand; its relay links to anyone either way.";

    // The fact sheet's thirteen lines in order.
    static std::vector<FactLine> lines(const NetworkSource& source);
    // "2000 riders".
    static std::string watchChoiceLabel(std::int64_t riders);
    // The index of the stored limit among MonitorModel::watchChoices; none when it is not one.
    static std::optional<std::size_t> watchChoice(std::int64_t limit);
    // A clock offset in seconds as whole milliseconds with a sign: "+12 ms", and "0 ms" for what
    // rounds to zero.
    static std::string clockOffset(double seconds);
    // The node runs without the hash table (as on loopback): it will never join one.
    static bool dhtOff(const rovancore::NetSnapshot& snap);
};

struct PeerColumn {
    enum Index : std::uint8_t { id, name, role, address, link, source, rtt, clock, heard, count };

    std::string_view title;
    int minWidth = 0;   // points; 0: flexible
    int idealWidth = 0; // equal to minWidth: a fixed width
    bool monospaced = false;
};

inline constexpr std::array<PeerColumn, PeerColumn::count> peerColumns{{
    {"ID", 50, 50, true},
    {"Name", 0, 0},
    {"Role", 60, 60},
    {"Address", 130, 150, true},
    {"Link", 72, 72},
    {"Found via", 80, 80},
    {"RTT", 60, 60},
    {"Clock", 70, 70},
    {"Heard", 70, 70},
}};

// One line of the peers table: the peer's key in hex, and each column's text.
struct PeerCells {
    std::string key;
    std::array<RiderCell, PeerColumn::count> cells{};

    bool operator==(const PeerCells&) const = default;
};

// Makes the cells of peers, keeping the short ids and the tidied names it made, so that a table
// refreshed every second does the work once per peer. What it keeps is bounded.
class PeerCellMaker {
public:
    PeerCells operator()(const rovancore::PeerSnapshot& peer);

private:
    static constexpr std::size_t maxKept = 20'000; // several times the most peers a watcher follows
    std::map<voveravu::Bytes, std::pair<std::string, std::string>> ids_; // key in hex, short id
    std::map<std::pair<std::string, std::string>, std::string> names_;   // (flag code, name)
};

PeerCells peerCells(const rovancore::PeerSnapshot& peer);

struct ActivityRow {
    std::string time; // the time of day in the locale's standard style, no date
    std::string symbol;
    std::string text;

    bool operator==(const ActivityRow&) const = default;
};
ActivityRow activityRow(const LogLine& line);

} // namespace monitor
