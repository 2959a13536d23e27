// A race's story for the results: where the race split, the share in the draft, time on the front,
// when the matches ran out, who won and how, the rider's place, and one tip. Told from the rider's
// own race log, one sample a second, and the final standings. Plain values and a pure function;
// any thread may call it.
#pragma once

#include "RovanCore/Multiplayer/RaceRules.hpp"
#include "RovanJSON/JSON.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

struct RaceLog {
    // The rider's situation in one second of the race.
    struct Second {
        double t = 0;       // s
        double at = 0;      // metres into the race
        double matches = 0; // hard efforts left, 0 to 1
        bool drafting = false;
        bool front = false; // on the front of the group
        std::int64_t group = 0;
        std::int64_t lead = 0;
        std::optional<double> gapAhead; // s to the group ahead; none in the front group
        bool operator==(const Second&) const = default;
    };

    std::vector<Second> seconds;

    void add(const Second& second) { seconds.push_back(second); }
    bool operator==(const RaceLog&) const = default;

    // {"seconds": [{"t", "at", "matches", "drafting", "front", "group", "lead", "gapAhead"?}]}; every
    // key but "gapAhead" is required. Throws MapDecodeError naming the key at fault.
    JSONValue toJSON() const;
    static RaceLog fromJSON(const JSONValue& value, std::string_view path = {});
};

struct RaceStory {
    RaceStory() = delete;

    struct Line {
        std::string symbol; // a symbol image's name
        std::string text;
        bool operator==(const Line&) const = default;
    };
    struct Telling {
        std::vector<Line> lines;
        std::optional<std::string> tip;
        bool operator==(const Telling&) const = default;
    };

    // The story of the rider whose standing id is `me`; nothing for under 30 seconds of log.
    static Telling tell(const RaceLog& log, const std::vector<Standing>& standings, std::string_view me);
};

} // namespace rovancore
