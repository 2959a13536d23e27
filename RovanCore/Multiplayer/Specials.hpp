// Curated special events: one-off events that the status file on the game's web site announces for
// one half-hour slot of the calendar (a named race, a group ride, a group workout), with a title, a
// short text and an optional link. The calendar puts the special whose start equals a slot's start
// in place of that slot's regular event. An event that is a special carries the special's tag: its
// id (which enters the race id), title, about text and optional link. Every node must turn the same
// status file into the same specials, so the checks and their messages are fixed.
// Plain values; any thread may use them (resolved reads the map library and the lap cache, which
// guard themselves). The feed blocks while it fetches.
#pragma once

#include "RovanCore/Courses/CourseRequest.hpp"
#include "RovanCore/Multiplayer/RideMode.hpp"
#include "RovanCore/Support/URL.hpp"
#include "RovanCore/Support/ValueHash.hpp"
#include "RovanJSON/JSON.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rovancore {

struct EventSpec;
class HttpClient;

struct SpecialEvent {
    // What an event that is this special carries.
    struct Tag {
        using SelfHashed = void;

        std::string id;
        std::string title;
        std::string about;
        std::optional<URL> link;

        bool operator==(const Tag&) const = default;
        std::size_t hash() const;

        // {"id", "title", "about", "link"}: the first three required strings, "link" the address's
        // text, left out when absent (absent or null on reading). Reading throws MapDecodeError
        // naming the key; a link that is not an absolute address fails the record too.
        JSONValue toJSON() const;
        static Tag fromJSON(const JSONValue& value, std::string_view path = {});
    };

    // The fields of a special, checked by make.
    using SelfHashed = void;

    static constexpr std::size_t maxCount = 50; // entries read from one list
    static constexpr std::size_t titleLimit = 40;
    static constexpr std::size_t aboutLimit = 240;

    std::string id;    // lower-case letters and digits in groups joined by single hyphens, 1 to 48
    std::string title; // 1 to 40 characters
    std::string about; // up to 240 characters
    double start = 0;  // a slot's start, never the series' nor the championship's slot
    RideMode mode = RideMode::scratch;    // never ghost
    std::string mapID;                    // 1 to 80 characters, looked up only by resolved
    std::int64_t laps = 0;                // races: 1 to 200, or 0 when given by km; other modes 0
    std::optional<double> km;             // races given by distance: 1 to 300
    std::int64_t minutes = 0;             // other modes: 15 to 240; races 0
    std::optional<IntervalStyle> workout; // group workouts only
    std::optional<URL> link;              // https with a host

    // One entry of the status file as written; every field optional.
    struct Raw {
        std::optional<std::string> id, title, about, start, ride, map;
        std::optional<std::int64_t> laps;
        std::optional<double> km;
        std::optional<std::int64_t> minutes;
        std::optional<std::string> workout, link;

        bool operator==(const Raw&) const = default;
        // Keys as the field names ("ride", "map"); absent or null is absent, other keys ignored.
        // "laps" and "minutes" whole numbers, "km" a number, the rest strings: a present key of
        // another type throws MapDecodeError (the entry is unreadable).
        static Raw fromJSON(const JSONValue& value, std::string_view path = {});
    };

    // Why an entry was refused.
    struct Problem {
        std::string message;
        bool operator==(const Problem&) const = default;
    };

    // The special of a raw entry, or the first check it fails (messages in English).
    static std::variant<SpecialEvent, Problem> make(const Raw& raw);

    struct Read {
        std::vector<SpecialEvent> specials;
        std::vector<std::string> problems; // one line each, control characters removed
    };
    // The first 50 entries, in order (an absent entry is one that could not be decoded); a second
    // entry with an id or a start already accepted is left out. Every entry left out, and a list of
    // more than 50, adds a line.
    static Read read(std::span<const std::optional<Raw>> entries);

    // An internet date and time (RFC 3339 without fractions, "Z" or an offset "+hh:mm"), spaces and
    // tabs around it ignored; a text written to the minute (2026-11-21T14:00Z) is read with ":00"
    // seconds. Nothing for anything else.
    static std::optional<double> parseDate(std::string_view text);

    // Ready for the calendar: nothing when the map is not in the library; a race given by km gets
    // its laps from the lap length (as EventCalendar::race counts them), keeping its km.
    std::optional<SpecialEvent> resolved() const;
    // The event of the special: km is not carried (resolve first).
    EventSpec event() const;
    Tag tag() const { return {id, title, about, link}; }

    // The accepted "ride" names: every mode but ghost, by its case name.
    static const std::map<std::string, RideMode, std::less<>>& modes();

    bool operator==(const SpecialEvent&) const = default;
    std::size_t hash() const;

    // {"id", "title", "about", "start", "mode", "mapID", "laps", "km", "minutes", "workout",
    // "link"}: mode its raw number, start in seconds, km, workout and link left out when absent.
    // Reading requires the others and throws MapDecodeError naming the key at fault.
    JSONValue toJSON() const;
    static SpecialEvent fromJSON(const JSONValue& value, std::string_view path = {});
};

// One element of a JSON list read on its own: a T when it decodes, else nothing, so one bad element
// never spoils the list around it.
template <class T> struct Lenient { std::optional<T> value; };

// Brings the curators' special events to the calendar: fetches the status file (the game site's
// "/hubfs/rovan/app/status.json", another address, or a local file), checks it and installs its
// specials as the calendar's list. The file is at most 65,536 bytes: {"format": "rovan-status",
// "version": 1, "specials": [entries]}; it is refused whole only when too large, not of that shape,
// or of another format or version, and then the installed specials stay as they were.
struct SpecialsFeed {
    SpecialsFeed() = delete;

    static constexpr std::size_t maxBytes = 65'536;
    static constexpr std::int64_t refreshSeconds = 900; // how often the monitor asks

    // The accepted specials and the problem lines; nothing when the file is refused whole.
    static std::optional<SpecialEvent::Read> read(std::span<const std::uint8_t> bytes);

    // Fetches what the source names and installs its specials; gives a one-line report, control
    // characters removed. "live": liveURL with "?t=" and the quarter hour of `now`; a text holding
    // "://": that address (plain http allowed, a "file:" address read as a file); anything else a
    // file path ("~" for the home folder). Web answers are read whatever their status, through
    // `client`, capped at maxBytes while they arrive. Never throws; blocks while it fetches.
    static std::string refresh(std::string_view source, HttpClient& client, double now);
    // Through `session` at the current time.
    static std::string refresh(std::string_view source);

    static std::string liveURL();
    // The one web client of the feed, made on first use (nothing kept on disk).
    static HttpClient& session();
};

} // namespace rovancore
