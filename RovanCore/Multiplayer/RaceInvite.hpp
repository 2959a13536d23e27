// An invitation to a private race, as a private code or a race link gives it, before the race's
// map may be at hand; and the two link forms of a race (a page of the game's web site and the
// application's own "rovan:" link) with the parser that takes every form we write.
// Plain values and pure functions of their arguments and the map library, which guards itself:
// any thread may call them.
//
// Nothing here downloads. A link's "get" address only passes the form check of downloadAddress
// (https, a host, no user information, at most 1024 bytes), whatever host it names: the one
// download path is RaceMapDownload::fetch, which the rider starts, under its size and time limits,
// and whose check is the invitation's `wants`, so a package is kept only when its id is the link's
// map id or begins with the code's map prefix.
#pragma once

#include "RovanCore/Multiplayer/Events.hpp"
#include "RovanCore/Multiplayer/RideMode.hpp"
#include "RovanCore/Support/URL.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rovancore {

struct RaceInvite {
    // Which map the race is on: a built-in map by its index, or a custom map by the first 12 bytes
    // of its identifier and a route number on it (0 to 31). Fields of the other kind stay at their
    // defaults.
    struct Map {
        enum class Kind : std::uint8_t { rovan, custom };
        Kind kind = Kind::rovan;
        std::int64_t index = 0; // rovan
        voveravu::Bytes prefix; // custom
        std::int64_t route = 0; // custom

        static Map rovan(std::int64_t index);
        static Map custom(voveravu::Bytes prefix, std::int64_t route);
        bool operator==(const Map&) const = default;
    };

    Map map;
    RideMode mode = RideMode::freeRide;
    std::int64_t laps = 0; // 0 to 63; 0 is a ride of 45 minutes
    double start = 0;
    std::uint32_t nonce = 0; // the code's 16-bit nonce field
    std::optional<std::int64_t> waitFor;
    std::optional<std::string> mapID; // the full custom map id, when a link gave it
    std::optional<URL> download;      // where to fetch the custom map, when a link gave it

    bool operator==(const RaceInvite&) const = default;

    bool isCustom() const { return map.kind == Map::Kind::custom; }
    // The installed custom map this invitation names: its mapID when the library holds routes for
    // it, else (without a mapID) the installed map whose id begins with the prefix. None for a
    // built-in map.
    std::optional<std::string> installedMapID() const;
    // Whether the link's map id agrees with the code: a map id that begins with the prefix in
    // lower-case hex. True for a built-in map and without a mapID.
    bool linkMatchesCode() const;
    // Whether a map just installed is the one awaited: equal to mapID, or without one beginning
    // with the prefix. Never for a built-in map.
    bool wants(std::string_view mapID) const;
    // The race, when its map is at hand; private, 45 minutes when it has no laps.
    std::optional<EventSpec> event() const;
};

struct RaceLink {
    RaceLink() = delete;

    // What a link carries; the code as it stood, not yet checked.
    struct Parts {
        std::string code;
        std::optional<std::string> mapID; // 64 lower-case hex digits
        std::optional<URL> download;
        bool operator==(const Parts&) const = default;
    };

    // The host of the game's web site, with its port when the build's site address names one.
    static std::string_view webHost();

    // "https://<web host>/race?code=…[&map=…][&get=…]", values percent-encoded but for the
    // unreserved characters.
    static URL web(const Parts& parts);
    // The same on the site at `siteAddress` ("https://" and a host, perhaps with a port).
    static URL web(const Parts& parts, std::string_view siteAddress);
    // "rovan://race/<code>", then "?map=…&get=…" with whichever of the two are present.
    static URL app(const Parts& parts);
    // The text trimmed of blanks and line breaks, when it is at most 1024 bytes and an https
    // address with a host and no user information.
    static std::optional<URL> downloadAddress(std::string_view text);
    // The parts of an application link or a web link (on the web host or the bare domain under
    // it, the code in the path or a "code" item). A bad "map" or "get" value is dropped; a link
    // without a code gives nothing. Hosts compare without regard to case and ports by number, no
    // port standing for 443.
    static std::optional<Parts> parse(const URL& url);
    // The same with the web links of the site at `siteAddress`.
    static std::optional<Parts> parse(const URL& url, std::string_view siteAddress);
};

} // namespace rovancore
