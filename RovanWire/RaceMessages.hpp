// The six race records that travel as JSON gossip bodies, one per topic: crossings of a race's
// lines, thumbs to one rider, race starts, name reports, results and lap times. Each is a plain
// value with its wire form (JSONWire), its plausibility limits and, for results and laps, the rule
// that lets it into the ledger. A race is named by the first 8 bytes, big-endian, of its event's
// race identifier as an unsigned 64-bit number, written as exact digits; 0 is no race.
// Text limits count UTF-8 bytes; a range starting at 0 excludes negative values; limited floats
// must be finite.
#pragma once

#include "RovanJSON/JSON.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace rovanwire {

// A rider crossed a line of the race (topic crossing).
struct CrossingMsg {
    enum class Kind : std::uint8_t { lap, sprint, kom, finish };

    std::uint64_t race = 0;
    Kind kind = Kind::lap;
    std::int64_t index = 0; // which line of the kind, 0 for the finish: 0...100000
    std::int64_t lap = 0;   // 0...100000
    double time = 0;        // race clock, seconds: 0...1e7

    bool operator==(const CrossingMsg&) const = default;
    bool isPlausible() const;
    rovancore::JSONValue toJSON() const;
    static CrossingMsg fromJSON(const rovancore::JSONValue& value);
};

// "lap", "sprint", "kom", "finish"; the reader takes these exact texts only.
std::string_view toRaw(CrossingMsg::Kind kind);
std::optional<CrossingMsg::Kind> crossingKindFromRaw(std::string_view raw);

// A thumbs-up during a race, addressed to one rider (topic thumbs).
struct ThumbsMsg {
    std::string to; // the rider's public key, lower-case hex: at most 200 bytes
    std::uint64_t race = 0;

    bool operator==(const ThumbsMsg&) const = default;
    bool isPlausible() const;
    rovancore::JSONValue toJSON() const;
    static ThumbsMsg fromJSON(const rovancore::JSONValue& value);
};

// A race's start time (topic start).
struct StartMsg {
    std::uint64_t race = 0;
    double at = 0; // wall-clock seconds: 0...1e11

    bool operator==(const StartMsg&) const = default;
    bool isPlausible() const;
    rovancore::JSONValue toJSON() const;
    static StartMsg fromJSON(const rovancore::JSONValue& value);
};

// A rider reports another rider's name (topic report).
struct ReportMsg {
    enum class Reason : std::uint8_t { offensive, impersonation, advertising };

    std::string target;   // at most 200 bytes
    std::string nameHash; // hash text of the reported name: at most 200 bytes
    Reason reason = Reason::offensive;

    bool operator==(const ReportMsg&) const = default;
    bool isPlausible() const;
    rovancore::JSONValue toJSON() const;
    static ReportMsg fromJSON(const rovancore::JSONValue& value);
};

inline constexpr std::array<ReportMsg::Reason, 3> allReportReasons{
    ReportMsg::Reason::offensive, ReportMsg::Reason::impersonation, ReportMsg::Reason::advertising};
// "offensive", "impersonation", "advertising".
std::string_view toRaw(ReportMsg::Reason reason);
std::optional<ReportMsg::Reason> reportReasonFromRaw(std::string_view raw);

// One rider's result in one race (topic result; kept by the ledger).
struct ResultMsg {
    std::uint64_t race = 0;
    std::string map;                   // map identifier: at most 128 bytes
    std::string mode;                  // the ride mode's wire name: at most 32 bytes
    std::string name;                  // at most 64 bytes
    std::string flag;                  // at most 16 bytes
    std::string category;              // at most 8 bytes
    std::optional<double> time;        // finishing time, absent when not finished: 0...1e7
    std::int64_t laps = 0;             // 0...100000
    std::optional<std::int64_t> place; // 1 for the winner: 1...10000000
    std::int64_t points = 0;           // 0...1000000
    std::int64_t avgPower = 0;         // watts: 0...5000
    std::int64_t best20 = 0;           // watts: 0...5000
    std::int64_t best5 = 0;            // watts: 0...5000
    std::optional<std::string> series; // at most 200 bytes
    std::optional<bool> bot;
    std::optional<std::string> ageBand; // raw AgeBand text: at most 16 bytes
    std::optional<std::string> gender;  // at most 16 bytes

    bool operator==(const ResultMsg&) const = default;
    bool isPlausible() const;
    // Plausible, in a real race, not a bot's, and tied to a map.
    bool isLedgerRecord() const;
    rovancore::JSONValue toJSON() const;
    static ResultMsg fromJSON(const rovancore::JSONValue& value);
};

// One lap ridden on a map (topic lap; the ledger keeps riders' best laps).
struct LapMsg {
    std::string map;           // at most 128 bytes
    double lapTime = 0;        // seconds: 0...1e7
    double at = 0;             // wall-clock seconds: 0...1e11
    std::string name;          // at most 64 bytes
    std::string flag;          // at most 16 bytes
    std::string category;      // at most 8 bytes
    std::int64_t avgPower = 0; // watts: 0...5000
    std::optional<bool> best;  // the sender's best lap

    bool operator==(const LapMsg&) const = default;
    bool isPlausible() const;
    // Marked best, plausible, and longer than 30 seconds.
    bool isLedgerRecord() const;
    rovancore::JSONValue toJSON() const;
    static LapMsg fromJSON(const rovancore::JSONValue& value);
};

} // namespace rovanwire

template <> struct std::hash<rovanwire::CrossingMsg> {
    std::size_t operator()(const rovanwire::CrossingMsg& m) const noexcept;
};
template <> struct std::hash<rovanwire::ThumbsMsg> {
    std::size_t operator()(const rovanwire::ThumbsMsg& m) const noexcept;
};
template <> struct std::hash<rovanwire::StartMsg> {
    std::size_t operator()(const rovanwire::StartMsg& m) const noexcept;
};
template <> struct std::hash<rovanwire::ReportMsg> {
    std::size_t operator()(const rovanwire::ReportMsg& m) const noexcept;
};
template <> struct std::hash<rovanwire::ResultMsg> {
    std::size_t operator()(const rovanwire::ResultMsg& m) const noexcept;
};
template <> struct std::hash<rovanwire::LapMsg> {
    std::size_t operator()(const rovanwire::LapMsg& m) const noexcept;
};
