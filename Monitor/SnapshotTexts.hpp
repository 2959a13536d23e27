// What the two picture-only pages say: the monitor page (the network's figures, the age bands, every
// map group with its courses, the first riders and the races under way) and the bots page (this
// server's fleet, its spreads, the network's bots by operator and one line per own bot). Plain
// lines of fixed English with locale-free numbers; Monitor/UI/SnapshotViews lays them out in their
// styles and colours and draws the course maps. Main thread (the facts read the model).
#pragma once

#include "Monitor/OverviewTexts.hpp"
#include "Monitor/RaceView.hpp"
#include "Monitor/RiderRow.hpp"
#include "RovanCore/Bots/BotFleet.hpp"
#include "RovanCore/Bots/BotStatus.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace monitor {

class MonitorModel;

// The text made exactly `units` UTF-16 code units long: cut at the right, or filled with blanks.
// A character (a grapheme cluster) that would be split by the cut is left out whole and its room
// filled with a blank.
std::string snapshotPad(std::string_view text, std::size_t units);

// The time of day (hours, minutes and seconds, no date) in the time style of the user's locale
// (LC_TIME, else LC_ALL or LANG); `now` in seconds since 1970.
std::string snapshotClock(double now);

// What the monitor page reads, taken from the model at one moment.
struct MonitorSnapshotFacts {
    std::string network; // the watcher snapshot's network name
    std::string time;    // snapshotClock of now
    std::vector<RiderRow> riders;
    std::vector<RaceView> races;
    std::int64_t myBots = 0;
    std::int64_t connected = 0;
    std::int64_t known = 0;
    std::int64_t trying = 0;
    bool dhtBootstrapped = false;
    bool dhtOff = false; // the node runs without the hash table
    std::int64_t dhtNodes = 0;
    double bytesInPerSec = 0;

    static MonitorSnapshotFacts of(MonitorModel& model, double now);
};

// One course of a map group: its title line and what its small map draws.
struct SnapshotCourse {
    std::string title; // "Col Loop · 3"
    rovancore::MapLibrary::Design design;
    std::vector<RiderRow> riders;
};

struct SnapshotGroup {
    std::string line; // "ALPS · 2 courses · 1 person · 3 bots"
    std::vector<SnapshotCourse> courses;
};

struct MonitorSnapshotLines {
    // Courses per row of a group's grid.
    static constexpr std::size_t coursesPerRow = 4;
    // Riders listed, in the model's order.
    static constexpr std::size_t ridersShown = 12;

    std::string header;
    std::string figures;
    std::string ages;
    std::vector<SnapshotGroup> groups;
    std::vector<std::string> riders;
    std::vector<std::string> races;

    static MonitorSnapshotLines of(const MonitorSnapshotFacts& facts);
};

// What the bots page reads.
struct BotsSnapshotFacts {
    std::string network; // the model's network name
    std::string operatorID;
    std::string time;
    rovancore::FleetSettings fleet;
    std::vector<rovancore::BotStatus> myBots;
    std::vector<RiderRow> riders;
    std::vector<OperatorRow> operators;

    static BotsSnapshotFacts of(MonitorModel& model, double now);
};

struct BotsSnapshotLines {
    std::string header;
    std::string fleet;
    std::string ages;
    std::string categories;
    std::string network;
    std::vector<std::string> bots;

    static BotsSnapshotLines of(const BotsSnapshotFacts& facts);
};

} // namespace monitor
