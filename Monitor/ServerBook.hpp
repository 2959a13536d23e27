// The monitor's two books: the race book ("records.json": today's winners and each course's ten
// fastest laps ever reported) and the server statistics ("server-stats.json": what the relay node
// carried, today and since the statistics began, with the riders seen). Plain values that live in
// the model on its main queue; ServerFiles reads and writes them whole.
//
// Times are seconds since 1970 in memory. In the files a win's or a lap's `at` is seconds since
// 1970 as well, while the statistics' `since` is seconds since 1 January 2001 (UTC), the form the
// files have always had.
#pragma once

#include "VoverAvu/Support/AtomicFile.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {
class JSONValue;
}

namespace monitor {

struct RaceBook {
    struct Lap {
        std::string name;
        std::string flag;
        std::string category; // "A" to "D" or empty
        double time = 0;      // seconds
        std::int64_t avgPower = 0;
        double at = 0; // when it was ridden
        std::optional<bool> bot{};

        // Tells laps apart in lists; never stored.
        std::string id() const;
        bool operator==(const Lap&) const = default;
    };

    struct Win {
        enum class Kind : std::uint8_t { race, kom, sprint };

        std::string id; // race id in decimal, "|", then "race" or the segment key
        Kind kind = Kind::race;
        double at = 0; // when it was recorded
        std::string event;
        std::string place; // the course, or the segment's name
        std::optional<std::int64_t> lap{};
        std::string name;
        std::string flag;
        std::string category;
        std::optional<double> time{};
        std::optional<bool> bot{};

        bool operator==(const Win&) const = default;
    };

    static constexpr std::size_t maxWins = 500;
    static constexpr std::size_t lapsPerCourse = 10;
    // A lap must take longer than this to count; shorter ones are glitches.
    static constexpr double shortestLap = 20;
    // Times this close are the same time.
    static constexpr double sameTime = 0.01;

    std::map<std::string, std::vector<Lap>> laps; // per course id, fastest first
    std::string day;                              // the day of `wins`
    std::vector<Win> wins;                        // newest first

    // No laps, no wins, today's day key.
    static RaceBook fresh(double now);

    // The day key "YYYY-MM-DD" of a time in the machine's current time zone.
    static std::string today(double now);

    // Clears the wins first when the day has turned. A win already held (same id) is replaced in
    // its place only by a time faster by at least `sameTime`; gives whether the book changed.
    bool add(const Win& win, double now);
    // The lap's place (1 to 10) among the course's best, or none when it is too short, repeats
    // a lap of the same rider, or falls outside the ten (the list then stays as it was).
    std::optional<int> add(const Lap& lap, const std::string& course);

    rovancore::JSONValue json() const;
    // Throws MapDecodeError for a missing required key, a wrong type or an unknown win kind.
    static RaceBook fromJSON(const rovancore::JSONValue& value);

    bool operator==(const RaceBook&) const = default;
};

std::string_view toRaw(RaceBook::Win::Kind kind);
std::optional<RaceBook::Win::Kind> winKindFromRaw(std::string_view raw);

struct ServerStats {
    struct Tally {
        std::int64_t bytes = 0;
        double riderSeconds = 0;
        double relaySeconds = 0;
        std::int64_t peak = 0;
        bool operator==(const Tally&) const = default;
    };

    // The all-time set of riders stops growing once it holds this many, and the day's set once it
    // holds seenTodayLimit (a poll lists at most the relay's links, so neither goes far past):
    // riders first seen after that are not counted for the day.
    static constexpr std::size_t seenEverLimit = 200'000;
    static constexpr std::size_t seenTodayLimit = 200'000;

    double since = 0; // seconds since 1970
    Tally all;
    std::string day; // the day of `today`
    Tally today;
    std::set<std::string> seenToday; // first 16 hex digits of each rider's key
    std::set<std::string> seenEver;

    static ServerStats fresh(double now);

    // One relay poll. Non-finite or negative seconds and negative counts add as zero; a new day
    // starts `today` and `seenToday` afresh first.
    void add(double seconds, std::int64_t bytes, std::int64_t carried, const std::vector<std::string>& riders,
             double now);

    rovancore::JSONValue json() const;
    static ServerStats fromJSON(const rovancore::JSONValue& value);

    bool operator==(const ServerStats&) const = default;
};

// The books' files in the support folder, read and written whole on the main queue.
struct ServerFiles {
    ServerFiles() = delete;

    static constexpr std::string_view bookName = "records.json";
    static constexpr std::string_view statsName = "server-stats.json";
    static constexpr std::uint64_t maxBookBytes = 16u << 20;
    static constexpr std::uint64_t maxStatsBytes = 64u << 20;

    template <class T> struct Loaded {
        std::optional<T> value; // none: start fresh
        // False when a bad file could not be moved aside: it must then never be overwritten.
        bool writable = true;
    };

    // A missing file gives none. A file that is too large or cannot be decoded is moved aside with
    // a log line (naming the file and the fault) and gives none; one that exists but cannot be read
    // throws voveravu::UnreadableFile.
    static Loaded<RaceBook> loadBook(const std::filesystem::path& folder, const voveravu::FileLog& log);
    static Loaded<ServerStats> loadStats(const std::filesystem::path& folder, const voveravu::FileLog& log);

    // Writes the JSON atomically. A failed write leaves the old file, logs one line naming the file
    // and the reason, and gives the error, for the caller to try again.
    static std::error_code save(const std::filesystem::path& file, const rovancore::JSONValue& value,
                                const voveravu::FileLog& log);
};

} // namespace monitor
