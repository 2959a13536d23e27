// The rider's side of a training plan: which plan, from when, on which weekdays and for how many
// hours a week, the long ride's day, the usual riding hour, and every change the rider made to the
// schedule since (a session moved or skipped). Plain values kept by the application as JSON, the
// dates in seconds since 2001-01-01 UTC as its stored records have them; any thread may read them.
#pragma once

#include "RovanCore/Support/ValueHash.hpp"
#include "RovanJSON/JSON.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore {

struct PlanChange {
    // What the rider did with the session of `day`: moved it to the day `to`, or skipped it.
    struct Action {
        enum class Kind : std::uint8_t { move, skip };
        Kind kind = Kind::skip;
        double to = 0; // seconds since 1970; 0 for skip

        static Action move(double to) { return {Kind::move, to}; }
        static Action skip() { return {Kind::skip, 0}; }
        bool isMove() const noexcept { return kind == Kind::move; }

        bool operator==(const Action&) const = default;
        std::size_t hash() const;
        using SelfHashed = void;

        // {"move": {"to": date}} or {"skip": {}}. Reading asks for exactly one of the two keys
        // (others are ignored) and throws MapDecodeError otherwise.
        JSONValue toJSON() const;
        static Action fromJSON(const JSONValue& value, std::string_view path = {});
    };

    double day = 0; // seconds since 1970: the day whose session the change is about
    Action action;

    bool operator==(const PlanChange&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;

    // {"day", "action"}, both required.
    JSONValue toJSON() const;
    static PlanChange fromJSON(const JSONValue& value, std::string_view path = {});
};

struct PlanEnrolment {
    std::string planID;
    double start = 0;                    // seconds since 1970; the first week is the one holding this day
    std::vector<std::int64_t> days;      // riding weekdays, 1 = Monday to 7 = Sunday
    double hours = 0;                    // riding hours a week
    std::optional<std::int64_t> longDay; // the weekday asked for the long ride
    std::int64_t rideHour = 0;           // the hour the rider usually rides
    double ftpAtStart = 0;               // watts
    std::vector<PlanChange> changes;     // oldest first

    PlanEnrolment() = default;
    // Stores every field as given but `days`, which keeps 1 to 7, each once, ascending.
    PlanEnrolment(std::string planID, double start, std::vector<std::int64_t> days, double hours,
                  std::optional<std::int64_t> longDay, std::int64_t rideHour, double ftpAtStart,
                  std::vector<PlanChange> changes = {});

    // Weekdays 1 to 7, each once, ascending.
    static std::vector<std::int64_t> cleanedDays(std::vector<std::int64_t> days);

    // longDay when it is a riding day, else Sunday, else Saturday, else the last riding day (7
    // without any).
    std::int64_t longRideDay() const;

    bool operator==(const PlanEnrolment&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;

    // The keys in field order, "longDay" left out when none (null reads as none). Reading takes
    // `days` as stored, ignores unknown keys, and throws MapDecodeError naming the member for a
    // missing key, a value of the wrong kind or a fraction where a whole number belongs.
    JSONValue toJSON() const;
    static PlanEnrolment fromJSON(const JSONValue& value, std::string_view path = {});
};

} // namespace rovancore
