// One ridable multiplayer event (EventSpec): a mode on a map, with a start, a length in laps or
// minutes and the marks that make it private, a series stage, a category race, a special, a world
// championship or a late rider's heat. No message carries an event: every peer derives the same
// events from the same rules and the same race id from the same event. The identity text behind
// raceID is a wire format: two peers are in the same race exactly when their texts are equal byte
// for byte. A plain value; raceID, design and distanceKm read the map library and the lap cache,
// which guard themselves, so any thread may call every member.
// Instants are seconds since 1970-01-01T00:00:00Z; in JSON they are plain numbers of seconds.
#pragma once

#include "RovanCore/Courses/CourseRequest.hpp"
#include "RovanCore/Courses/RouteDesign.hpp"
#include "RovanCore/Multiplayer/RideMode.hpp"
#include "RovanCore/Multiplayer/RiderCategory.hpp"
#include "RovanCore/Multiplayer/Specials.hpp"
#include "RovanCore/Support/ValueHash.hpp"
#include "RovanJSON/JSON.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

struct EventSpec {
    using SelfHashed = void;

    // The nonce of practice races: wider than a private code's 16-bit nonce, so never one of them.
    static constexpr std::uint32_t practiceNonce = 14'114'304; // 0xD75E00
    static constexpr double lobbyOpens = 600;                  // s before the start a race opens
    static constexpr double joinsUntil = 20;                   // s after the start it still takes riders
    static constexpr double waitingCodeLasts = 10'800;         // s a waiting private race stays open
    static constexpr double heatPen = 40;
    // The version of the identity text, and the network name it always carries: the main network's,
    // whatever network the peer is on.
    static constexpr int identityVersion = 3;
    static constexpr std::string_view identityNetwork = "rovan-main-2";

    RideMode mode = RideMode::freeRide;
    std::string mapID;                  // as MapLibrary knows it
    std::int64_t laps = 0;              // 0 for events measured in minutes
    double start = 0;                   // scheduled start (a heat's own start)
    std::optional<double> startedEarly; // the organiser's earlier actual start; never in the race id
    std::int64_t minutes = 0;
    std::optional<IntervalStyle> workout;
    bool isPrivate = false;
    std::uint32_t nonce = 0;           // a private race's code nonce, which carries the organiser's tag
    std::optional<std::string> series; // "2026-W45"
    std::optional<std::int64_t> stage;
    std::optional<RiderCategory> category; // absent: open
    std::optional<std::int64_t> waitFor;   // a waiting private race; 1: the organiser starts it
    std::optional<SpecialEvent::Tag> special;
    std::optional<std::string> mapWad; // network id of the custom map package ridden on
    std::optional<std::string> worlds; // the monthly world championship's code
    std::optional<double> heatOf;      // a heat: the start of the race it repeats

    EventSpec() = default;
    // The fields in order up to special; startedEarly, mapWad, worlds and heatOf are set afterwards.
    EventSpec(RideMode mode, std::string mapID, std::int64_t laps, double start, std::int64_t minutes = 0,
              std::optional<IntervalStyle> workout = {}, bool isPrivate = false, std::uint32_t nonce = 0,
              std::optional<std::string> series = {}, std::optional<std::int64_t> stage = {},
              std::optional<RiderCategory> category = {}, std::optional<std::int64_t> waitFor = {},
              std::optional<SpecialEvent::Tag> special = {});

    bool operator==(const EventSpec&) const = default;
    std::size_t hash() const;

    // Identity. The text is "rovan-race|rovan-main-2|3|<mapID>|<fingerprint or ->|<mode>|<laps>|
    // <start s>|<minutes>|<workout or ->|<nonce>|<series or ->|<category or open>", then the waiting,
    // special, worlds, wad and heat marks where they apply. Computed on every call: callers that
    // need it often keep it. A start or heat origin beyond the 64-bit range of seconds (or not
    // finite) is held at the nearest 64-bit value.
    std::string identityText() const;
    voveravu::Digest32 raceID() const; // SHA-256 of the identity text
    std::string id() const;            // raceID in 64 lower-case hex digits
    std::uint64_t race64() const;      // raceID's first eight bytes, big-endian

    // Kinds and marks.
    bool isPractice() const { return isPrivate && nonce == practiceNonce; }
    bool isHeat() const { return heatOf.has_value(); }
    bool organiserStarts() const { return waitFor == 1; }
    // Bits 6 to 15 of the nonce, only when the organiser starts the race.
    std::optional<std::uint16_t> organiserTag() const;
    bool splitsByCategory() const { return isRace(mode) && mode != RideMode::chase && !isPrivate; }
    bool scoresCategoryPoints() const { return category && !isPrivate && isRace(mode) && !isHeat(); }
    double raceStart() const { return startedEarly.value_or(start); }

    // Category races.
    EventSpec open() const;
    EventSpec race(RiderCategory category) const;
    // A race that splits and has no category: its A, B, C and D races; otherwise just itself.
    std::vector<EventSpec> categoryRaces() const;
    // Whether a rider of the category text may enter: always for an open event or a text that is no
    // category; otherwise for the event's category and every lower one.
    bool admits(std::string_view category) const;

    // The design from the map library; with mapWad set, only when the design belongs to that
    // custom map.
    std::shared_ptr<const RouteDesign> design() const;
    // The race length: for a hill climb the end of the lap's first KOM, else laps times the lap.
    // None for no laps or no design.
    std::optional<double> distanceKm() const;

    // Riding the event. The race's length in metres: none unless a race with a design; for a hill
    // climb the end of the lap's first KOM when it has one, else max(laps, 1) laps.
    std::optional<double> raceDistance() const;
    // Seconds after the race's start at which the category may go: in a chase with a known length,
    // 28 s a km less the category's head start (D at once, A last); 0 otherwise.
    double startDelay(RiderCategory rider) const;
    // The pen a rider of the category waits in: the event's category, else in a chase the rider's
    // own; none for one common pen.
    std::optional<RiderCategory> pen(std::optional<RiderCategory> rider) const;
    // Where a rider waits before the start: 12 to 27 m behind the line in 3 m steps, each pen a
    // further 24 m back, on lanes -2 to 2, fixed by a stable text naming the rider (a bot's public
    // key in hex) so that every peer puts him on the same spot.
    struct PenSpot {
        double s = 0; // metres along the lap
        std::int64_t lane = 0;
        bool operator==(const PenSpot&) const = default;
    };
    static PenSpot penSpot(double lapLength, std::optional<RiderCategory> pen, std::string_view key);
    // A group workout's frame: the event counts at least this many minutes, which begin and end
    // with this many seconds of warm-up and of cool-down around the workout's intervals.
    static constexpr std::int64_t workoutLeastMinutes = 30;
    static constexpr double workoutWarmUp = 300;
    static constexpr double workoutCoolDown = 300;
    // A group workout's target as a fraction of FTP t seconds after the start: a five-minute
    // warm-up from 0.5 to 0.7, the workout's intervals, 0.6 in what they leave, a five-minute
    // cool-down at 0.5 (an event counts at least 30 minutes). None without a workout.
    std::optional<double> workoutPct(double t) const;

    // Heats. A rider too late for a race may ride it alone with bots, starting shortly after: a
    // public race that is not a heat nor waiting, from 20 s after its start until the calendar's
    // next race starts.
    bool allowsHeat(double now) const;
    // The race again from `start`, remembering the race's own start; a different race id.
    EventSpec heat(double start) const;
    // The first whole minute at least heatPen seconds after joining.
    static double heatStart(double joiningNow);

    // A short private scratch race against bots: about km on the map (at least one lap; an 8 km
    // lap when the map is unknown), starting 75 s from now.
    static EventSpec practice(std::string_view map, RiderCategory category, double km, double now);

    // Strict bounds on the scheduled start: a waiting race from 60 s before until 3 hours after, a
    // race from 600 s before until 20 s after, any other ride until two minutes before its end
    // (counting at least 30 minutes).
    bool isJoinable(double now) const;

    // In the current language.
    std::string title() const;
    std::string subtitle() const;

    // Keys in field order, absent optionals left out. Reading requires mode, mapID, laps, start,
    // minutes, isPrivate and nonce; absent or null optionals are absent. Throws MapDecodeError
    // naming the key of a missing or mistyped value.
    JSONValue toJSON() const;
    static EventSpec fromJSON(const JSONValue& value, std::string_view path = {});
};

} // namespace rovancore
