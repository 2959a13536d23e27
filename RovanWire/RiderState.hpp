// A rider's live state as it travels as a node's presence payload: 39 packed big-endian bytes,
// floats as their IEEE single-precision bits, followed by an optional 4-byte send stamp. The
// payload has no tag or version; its length alone tells whether the stamp is there.
//
//   0 seq u32 | 4 map u8 | 5 mode (bits 0-6) + ready (bit 7) | 6 race u64 | 14 lap u16 | 16 line i8
//   17 s f32 | 21 progress f32 | 25 speed f32 | 29 power u16 | 31 cadence u8 | 32 lane i8
//   33 flags u8 | 34 matches u8 | 35 raceTime f32 | 39 sentAt u32 (only when present)
//
// The reader takes a state only when its floats are finite and within the ranges a real ride
// reaches; every other byte is taken as it comes. A plain value.
#pragma once

#include "VoverAvu/Support/Bytes.hpp"

#include <cstdint>
#include <optional>

namespace rovanwire {

struct RiderState {
    // Status bits of one byte.
    struct Flags {
        std::uint8_t rawValue = 0;

        static const Flags drafting;
        static const Flags sittingIn;
        static const Flags tucked;
        static const Flags sprinting;
        static const Flags finished;
        static const Flags paused;
        static const Flags eliminated;
        static const Flags inPen;

        constexpr bool contains(Flags other) const { return (rawValue & other.rawValue) == other.rawValue; }
        constexpr void insert(Flags other) { rawValue |= other.rawValue; }
        constexpr void remove(Flags other) { rawValue &= static_cast<std::uint8_t>(~other.rawValue); }
        constexpr Flags operator|(Flags other) const {
            return Flags{static_cast<std::uint8_t>(rawValue | other.rawValue)};
        }
        bool operator==(const Flags&) const = default;
    };

    // The payload without the stamp, and with it.
    static constexpr std::size_t size = 39;
    static constexpr std::size_t stampedSize = 43;
    // Metres across one lane of the road.
    static constexpr float laneWidth = 1.6f;
    // The reader takes s and progress only strictly within +-positionLimit metres, and raceTime
    // strictly within +-raceTimeLimit seconds.
    static constexpr float positionLimit = 1e8f;
    static constexpr float raceTimeLimit = 1e7f;

    std::uint32_t seq = 0;
    std::uint8_t map = 0;                // the map's one-byte wire index
    std::uint8_t mode = 0;               // ride mode byte; only its low 7 bits travel
    bool ready = false;                  // travels in bit 7 of the mode byte
    std::uint64_t race = 0;              // 0 outside a race
    std::uint16_t lap = 0;               // the lap counter
    std::int8_t line = -1;               // road line of the map's road network
    float s = 0;                         // metres along that line
    float progress = 0;                  // metres ridden since the start along the lap's main line
    float speed = 0;                     // metres per second
    std::uint16_t power = 0;             // watts
    std::uint8_t cadence = 0;            // revolutions per minute
    std::int8_t lane = 0;                // tenths of a metre across the road, signed
    Flags flags;                         // status bits
    std::uint8_t matches = 255;          // anaerobic reserve over capacity, scaled to 0-255 (255 full)
    float raceTime = 0;                  // seconds on the race clock
    std::optional<std::uint32_t> sentAt; // the sender's wall clock in ms, low 32 bits (stamp)

    // Floats compare by value; an absent stamp equals only an absent one.
    bool operator==(const RiderState&) const = default;

    // 39 bytes, or 43 with the stamp.
    voveravu::Bytes encoded() const;
    // The state in the first 39 (or 43) bytes of `data`; later bytes are ignored. None when the
    // payload is short or a float is not finite or beyond its range.
    static std::optional<RiderState> fromBytes(voveravu::ByteView data);

    // Metres across the road: lane / 10.
    float across() const { return static_cast<float>(lane) / 10.0f; }
    // Stores the offset in tenths of a metre, rounded half away from zero and held to -128...127.
    // Callers pass finite values (NaN stores 0).
    void setAcross(float metres);
    // The lane the rider is in, -2...2.
    int laneIndex() const;

    // The sentAt stamp of a wall-clock time in seconds: milliseconds, rounded half away from zero,
    // low 32 bits. A time whose milliseconds are not finite or reach 9e18 in magnitude gives 0.
    static std::uint32_t stamp(double seconds);
    // Seconds since a state stamped `sentAt` was sent, judged at the wall-clock time `now`; stamps
    // wrap at 2^32 ms. None for a state claimed more than 150 ms ahead or sent over 5 s ago.
    static std::optional<double> age(std::uint32_t sentAt, double now);
};

inline constexpr RiderState::Flags RiderState::Flags::drafting{0x01};
inline constexpr RiderState::Flags RiderState::Flags::sittingIn{0x02};
inline constexpr RiderState::Flags RiderState::Flags::tucked{0x04};
inline constexpr RiderState::Flags RiderState::Flags::sprinting{0x08};
inline constexpr RiderState::Flags RiderState::Flags::finished{0x10};
inline constexpr RiderState::Flags RiderState::Flags::paused{0x20};
inline constexpr RiderState::Flags RiderState::Flags::eliminated{0x40};
inline constexpr RiderState::Flags RiderState::Flags::inPen{0x80};

} // namespace rovanwire
