// When and what the headless snapshots draw: the schedule the launch arguments ask for ("-snapshot
// FILE.png", "-snapshot-delay S", "-snapshot-every S"), the pictures of one pass for the pane the
// monitor shows, the second picture's file name, and the busiest course of the network map. Pure;
// Monitor/UI/MonitorSnapshot renders and writes.
#pragma once

#include "Monitor/LaunchArguments.hpp"
#include "Monitor/Pane.hpp"
#include "RovanCore/Multiplayer/Network/NetSnapshot.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace monitor {

struct SnapshotSchedule {
    static constexpr double defaultDelay = 25;
    // Longer waits than this (about 31 years) are taken for a mistake: the value counts as not given.
    static constexpr double longestWait = 1e9;

    std::string path;
    double delay = defaultDelay; // seconds from start-up to the first pass
    std::optional<double> every; // seconds between the end of one pass and the next; none: one pass

    // None without "-snapshot" or with nothing after it. The path is taken as it stands, even when it
    // begins with "-". A delay or interval that is not a finite number, or longer than longestWait,
    // counts as not given, with a warning line.
    static std::optional<SnapshotSchedule> read(const LaunchArguments& arguments);
};

enum class SnapshotPicture : std::uint8_t {
    liveBoard,       // the TV board
    networkOverview, // the network map of everyone
    busiestCourse,   // the network map of the course with the most riders
    records,         // the server card over the records board
    ledger,          // the ledger header over the ledger board
    bots,            // the bots page
    pane,            // the pane's own view, as the window shows it (riders, races, network, activity)
    monitor,         // the monitor page
};

struct SnapshotPass {
    SnapshotPicture first = SnapshotPicture::monitor;
    std::optional<SnapshotPicture> second{};
    std::string secondPath; // empty without a second picture

    // The pictures of one pass for the pane shown (none: the overview), written to `path`.
    static SnapshotPass of(const std::optional<Pane>& pane, const std::string& path);
};

// The path of a second picture: a trailing ".png" replaced by `suffix` ("-records.png"), else the
// suffix added, so that the second picture never overwrites the first.
std::string secondPicturePath(std::string_view path, std::string_view suffix);

// The course index with the most rider peers on it (rider card, live state on a map other than 0)
// among peers already merged; the first such index on equal counts; none when nobody rides.
std::optional<std::int64_t> busiestPeerCourse(std::span<const rovancore::PeerSnapshot> merged);

} // namespace monitor
