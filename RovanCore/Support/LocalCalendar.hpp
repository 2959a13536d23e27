// The Gregorian calendar of a time zone (the system's unless another is named): the civil date of
// an instant and the day arithmetic of the rider's history (start of a day, whole days between two
// days, adding days or years), with the zone's daylight-saving rules. Instants are seconds since
// 1970-01-01 UTC.
//
// Immutable and safe to share between threads: each thread works on its own copy of the zone's
// calendar. The operations are virtual, so a test may hand a model a calendar that cannot form a
// date (every optional empty) to reach the model's fallbacks; models keep one as a
// std::shared_ptr<const LocalCalendar>.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace rovancore {

class LocalCalendar {
public:
    // The civil date and time of an instant in the calendar's zone.
    struct Components {
        std::int64_t year = 1970; // Gregorian, astronomical numbering (1 BC is 0)
        int month = 1;            // 1 to 12
        int day = 1;              // 1 to 31
        int hour = 0;             // 0 to 23
        int minute = 0;
        int second = 0;
        int weekday = 5; // 1 = Sunday to 7 = Saturday

        bool operator==(const Components&) const = default;
    };

    // The system's time zone, as the process found it at the call.
    LocalCalendar();
    virtual ~LocalCalendar();
    LocalCalendar(const LocalCalendar&) = delete;
    LocalCalendar& operator=(const LocalCalendar&) = delete;

    // A calendar of a named zone ("Europe/Berlin"); none when the name is not a zone the time-zone
    // data knows.
    static std::shared_ptr<const LocalCalendar> inZone(std::string_view zoneID);
    // One shared calendar of the system's zone, made on first use.
    static const std::shared_ptr<const LocalCalendar>& system();

    // The zone's identifier, "Europe/Berlin".
    std::string zoneID() const;

    // The civil date and time of an instant.
    virtual std::optional<Components> components(double time) const;
    // The first instant of the instant's day (01:00 where the day's midnight is skipped).
    virtual std::optional<double> startOfDay(double time) const;
    // 1 = Sunday to 7 = Saturday.
    virtual std::optional<int> weekday(double time) const;
    // 0 to 23.
    virtual std::optional<int> hour(double time) const;
    // The same wall time `count` calendar days later (earlier when negative); a wall time that the
    // zone skips that day moves on to the first valid one.
    virtual std::optional<double> addingDays(std::int64_t count, double time) const;
    // The same as addingDays in whole years; 29 February becomes 28 February in a common year.
    virtual std::optional<double> addingYears(std::int64_t count, double time) const;
    // Whole calendar days from `from` to `to`, as the calendar steps days (negative when `to` is
    // earlier): between two day starts, the number of days in between, whatever their length.
    virtual std::optional<std::int64_t> days(double from, double to) const;
    // Whether both instants fall on the same civil day.
    virtual bool isSameDay(double a, double b) const;
    // Seconds to add to UTC for the zone's wall time at the instant (daylight saving included).
    virtual std::optional<std::int64_t> offsetFromUTC(double time) const;
    // The first instant after `time` at which that offset changes (infinity when it never changes
    // again); none when the calendar cannot tell. Between two changes every day starts at midnight
    // and lasts 86,400 s, which lets a long run of days be stepped without the calendar's fields:
    // a calendar that gives days of its own must give offsets and changes that agree, or none.
    virtual std::optional<double> nextOffsetChange(double time) const;

private:
    struct Zone;
    explicit LocalCalendar(std::unique_ptr<const Zone> zone);
    std::unique_ptr<const Zone> zone_;
};

} // namespace rovancore
