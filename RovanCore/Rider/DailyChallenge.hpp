// The day's challenge, drawn from the calendar date alone so that every rider whose calendar shows
// the same date gets the same one, and the power-ups a rider can use in a ride. The date is always
// Gregorian, in the local time zone: a rider whose locale counts years in another era still gets
// the day everyone else gets. Pure functions and plain values; any thread may call them.
#pragma once

#include "RovanCore/Support/ValueHash.hpp"
#include "RovanJSON/JSON.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace rovancore {

class LocalCalendar;

struct DailyChallenge {
    // What has to be done.
    class Goal {
    public:
        // In this order, which is also each case's position in the hash.
        enum class Case : std::uint8_t {
            win,              // win a race
            podium,           // finish on the podium
            beat,             // finish ahead of the computer rider with this id
            distance,         // ride this many metres
            ascent,           // climb this many metres
            takeFork,         // take the other road at a fork
            segmentWin,       // win a KOM or sprint
            night,            // ride at night
            rain,             // ride in the rain
            perfectIntervals, // three stars on an interval workout
            mars              // ride on Mars
        };

        // A case without a payload; a case that has one takes an empty id or 0 m.
        explicit Goal(Case kind = Case::win);
        static Goal beat(std::string riderID);
        static Goal distance(double metres);
        static Goal ascent(double metres);

        Case kind() const { return kind_; }
        // The rider's id of beat, none for the other cases.
        const std::string* riderID() const { return std::get_if<std::string>(&payload_); }
        // The metres of distance and ascent, none for the other cases.
        std::optional<double> metres() const;

        // The same case and an equal payload: reals compare numerically, so NaN equals nothing.
        bool operator==(const Goal&) const = default;
        // The case's position, then the payload.
        std::size_t hash() const;
        using SelfHashed = void;

    private:
        Case kind_;
        std::variant<std::monostate, std::string, double> payload_;
    };

    Goal goal;
    std::string title;  // as shown to the rider, localised
    std::string symbol; // the name of its icon

    // The XP a completed challenge earns.
    static constexpr std::int64_t xp = 250;
    // The number the day's generator starts from: 7919 times the day number
    // year × 10000 + month × 100 + day, wrapping as an unsigned 64-bit number.
    static std::uint64_t seed(std::int64_t year, std::int64_t month, std::int64_t day);

    // The two draws of a day: the rival's index among `riders` computer riders (drawn every day),
    // then the challenge's index among the ten candidates.
    struct Draws {
        std::uint64_t rival = 0;
        std::uint64_t candidate = 0;
        bool operator==(const Draws&) const = default;
    };
    static Draws draws(std::uint64_t seed, std::uint64_t riders);

    // The challenge of a calendar date, the rival taken from the built-in roster.
    static DailyChallenge onDay(std::int64_t year, std::int64_t month, std::int64_t day);
    // The challenge of the day that holds the instant (seconds since 1970) in the calendar's zone,
    // by default the system's; a date the calendar cannot give counts as year, month and day 0.
    static DailyChallenge today(double time);
    static DailyChallenge today(double time, const LocalCalendar& calendar);
    // The same day's key: year, month and day joined by "-", without leading zeros ("2026-1-1").
    static std::string dayKey(double time);
    static std::string dayKey(double time, const LocalCalendar& calendar);

    bool operator==(const DailyChallenge&) const = default;
    std::size_t hash() const;
    using SelfHashed = void;
};

// A short boost a rider can use in a ride. The effect is the ride's business; here are the names,
// icons, colours and durations.
enum class PowerUp : std::uint8_t { feather, aero, slipstream, nitro };
inline constexpr std::array<PowerUp, 4> allPowerUps{PowerUp::feather, PowerUp::aero, PowerUp::slipstream,
                                                    PowerUp::nitro};

// "feather", "aero", "slipstream", "nitro"; reading is exact and case-sensitive.
std::string_view toRaw(PowerUp powerUp);
std::optional<PowerUp> powerUpFromRaw(std::string_view raw);
// Localised.
std::string title(PowerUp powerUp);
std::string blurb(PowerUp powerUp);
std::string_view symbol(PowerUp powerUp);
// 0xRRGGBB.
std::uint32_t colorHex(PowerUp powerUp);
// Seconds.
double duration(PowerUp powerUp);
// The raw value as a JSON string; reading takes only the four raw values and throws MapDecodeError
// for anything else.
JSONValue toJSON(PowerUp powerUp);
PowerUp powerUpFromJSON(const JSONValue& value, std::string_view path = {});

} // namespace rovancore
