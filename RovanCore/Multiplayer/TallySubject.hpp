// What a tally record is about: a course version, a map, a rider, a day, or another writer's day
// tally. Its text form ("course:map:course:version", "map:id", "rider:0123456789abcdef",
// "day:2024-01-01", "attest:2024-01-01:0123456789abcdef") is the archive subject of the record, so a
// writer holds one live tally per subject. Plain value; any thread may use it.
#pragma once

#include "VoverAvu/Support/Bytes.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace rovancore {

struct TallySubject {
    static constexpr std::size_t maxText = 256; // bytes of a text form read

    struct Course {
        std::string map;
        std::string course;
        std::string version;
        bool operator==(const Course&) const = default;
    };
    struct Map {
        std::string map;
        bool operator==(const Map&) const = default;
    };
    struct Rider {
        std::string rider; // the key's first 16 lower-case hex digits
        bool operator==(const Rider&) const = default;
    };
    struct Day {
        std::int64_t day = 0;
        bool operator==(const Day&) const = default;
    };
    struct Attest {
        std::int64_t day = 0;
        std::string signer; // the attested writer's first 16 lower-case hex digits
        bool operator==(const Attest&) const = default;
    };

    std::variant<Course, Map, Rider, Day, Attest> value;

    bool operator==(const TallySubject&) const = default;

    // The text form; for a subject read by `parse`, the text it was read from.
    std::string description() const;
    // Nothing unless the text is at most 256 bytes and one of the five forms with valid parts.
    static std::optional<TallySubject> parse(std::string_view text);

    static TallySubject rider(voveravu::ByteView key);
    static TallySubject attest(std::int64_t day, voveravu::ByteView key);
    // 16 lower-case hex digits: rider keys, signers, record ids and course versions.
    static bool isShortKey(std::string_view text) noexcept;
    // The first 16 lower-case hex digits of a key.
    static std::string shortKey(voveravu::ByteView key);
};

} // namespace rovancore

template <> struct std::hash<rovancore::TallySubject> {
    std::size_t operator()(const rovancore::TallySubject& s) const noexcept;
};
