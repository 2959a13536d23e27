/*
 * Answers civil-date questions about instants in one time zone through ICU's Gregorian calendar. A
 * query for an instant's fields, day start or day arithmetic sets the calling thread's copy of the
 * zone's calendar to that instant, then reads or changes the copy; zoneID and nextOffsetChange
 * read the unchanging prototype instead. Callers deal in seconds and ICU in milliseconds, with the
 * range checked on the way in. An ICU failure or an instant out of range comes back as an empty
 * optional, or as false from isSameDay.
 */
#include "RovanCore/Support/LocalCalendar.hpp"

#include <unicode/basictz.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/tztrans.h>
#include <unicode/unistr.h>

#include <atomic>
#include <cmath>
#include <limits>

namespace rovancore {
namespace {

// Instants further than this from 1970 (about 3.2 million years) are no dates: ICU's own range
// ends near 5.8 million years, and past it a lenient calendar clamps silently.
constexpr double mostSeconds = 1e14;

std::optional<UDate> millisOf(double time) {
    if (!std::isfinite(time) || std::fabs(time) > mostSeconds) return std::nullopt;
    return time * 1000.0;
}

// The range is checked again on the way out, because adding years can carry a valid instant past
// the limit.
std::optional<double> secondsOf(UDate millis, UErrorCode status) {
    if (U_FAILURE(status)) return std::nullopt;
    const double seconds = millis / 1000.0;
    if (!std::isfinite(seconds) || std::fabs(seconds) > mostSeconds) return std::nullopt;
    return seconds;
}

// ICU takes its step counts in 32 bits; a plain cast would turn 4,294,967,297 days into 1.
std::optional<std::int32_t> int32Of(std::int64_t count) {
    if (count < std::numeric_limits<std::int32_t>::min() || count > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(count);
}

} // namespace

// The zone's calendar, set up once and never changed: calls work on a copy, since an ICU calendar
// changes its fields as it computes. Each thread keeps the copy of the zone it used last (zones
// told apart by a serial number that is never reused), so a run of calls makes no copies.
struct LocalCalendar::Zone {
    // Null when ICU could not build the calendar, so it is tested before each use.
    std::unique_ptr<icu::Calendar> prototype;
    std::uint64_t serial = nextSerial();

    static std::uint64_t nextSerial() {
        static std::atomic<std::uint64_t> counter{0};
        // The first serial is 1, which leaves 0 to mark an empty slot in at().
        return ++counter;
    }

    // The calendar takes ownership of the zone passed in.
    explicit Zone(icu::TimeZone* adopted) {
        UErrorCode status = U_ZERO_ERROR;
        auto calendar = std::make_unique<icu::GregorianCalendar>(adopted, icu::Locale::getRoot(), status);
        if (U_FAILURE(status)) return;
        // A day's start is its first instant: a skipped midnight gives the first valid time, and a
        // midnight that comes twice gives its first occurrence.
        calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
        calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
        prototype = std::move(calendar);
    }

    // This thread's copy set to the instant, valid until the thread's next call; none when the
    // instant is no date.
    icu::Calendar* at(double time) const {
        struct Slot {
            std::uint64_t serial = 0;
            std::unique_ptr<icu::Calendar> calendar;
        };
        // One slot serves all zones on the thread, so alternating between two zones clones at each
        // switch. A Zone's address could not replace the serial, since a new Zone may be placed
        // where a destroyed one was.
        thread_local Slot slot;
        const auto millis = millisOf(time);
        if (!millis || !prototype) return nullptr;
        if (slot.serial != serial || !slot.calendar) {
            slot.calendar.reset(prototype->clone());
            // After a failed clone the serial goes back to 0, and the next call tries again.
            slot.serial = slot.calendar ? serial : 0;
            if (!slot.calendar) return nullptr;
        }
        UErrorCode status = U_ZERO_ERROR;
        // Setting the time also discards the field changes that startOf or adding left in the
        // copy.
        slot.calendar->setTime(*millis, status);
        if (U_FAILURE(status)) return nullptr;
        return slot.calendar.get();
    }

    // Changes the calendar it is given: the wall time becomes 00:00:00.000 of the same date, and
    // getTime turns that into an instant under the two wall-time options set in Zone's
    // constructor.
    static std::optional<double> startOf(icu::Calendar& calendar) {
        calendar.set(UCAL_HOUR_OF_DAY, 0);
        calendar.set(UCAL_MINUTE, 0);
        calendar.set(UCAL_SECOND, 0);
        calendar.set(UCAL_MILLISECOND, 0);
        UErrorCode status = U_ZERO_ERROR;
        const UDate millis = calendar.getTime(status);
        return secondsOf(millis, status);
    }

    // Steps the calendar field, not a fixed number of seconds: in Europe/Berlin, noon on 29 March
    // 2025 plus one day is noon on 30 March, only 82,800 s later, as the clocks go forward in
    // between.
    std::optional<double> adding(UCalendarDateFields field, std::int64_t count, double time) const {
        const auto amount = int32Of(count);
        icu::Calendar* calendar = at(time);
        if (!amount || !calendar) return std::nullopt;
        UErrorCode status = U_ZERO_ERROR;
        calendar->add(field, *amount, status);
        if (U_FAILURE(status)) return std::nullopt;
        const UDate millis = calendar->getTime(status);
        return secondsOf(millis, status);
    }
};

LocalCalendar::LocalCalendar() : zone_(std::make_unique<const Zone>(icu::TimeZone::createDefault())) {}

LocalCalendar::LocalCalendar(std::unique_ptr<const Zone> zone) : zone_(std::move(zone)) {}

// Defined here because unique_ptr needs the complete Zone to delete it.
LocalCalendar::~LocalCalendar() = default;

std::shared_ptr<const LocalCalendar> LocalCalendar::inZone(std::string_view zoneID) {
    const auto id = icu::UnicodeString::fromUTF8(
        icu::StringPiece(zoneID.data(), static_cast<std::int32_t>(zoneID.size())));
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(id));
    // For an unknown name ICU hands back its "unknown" zone, not null, hence the comparison.
    if (!zone || *zone == icu::TimeZone::getUnknown()) return nullptr;
    auto made = std::make_unique<const Zone>(zone.release());
    if (!made->prototype) return nullptr;
    // The constructor is private, out of reach of make_shared.
    return std::shared_ptr<const LocalCalendar>(new LocalCalendar(std::move(made)));
}

// The zone found at the first call stays for the life of the process; a later change of the
// system's zone does not show here.
const std::shared_ptr<const LocalCalendar>& LocalCalendar::system() {
    static const std::shared_ptr<const LocalCalendar> shared = std::make_shared<const LocalCalendar>();
    return shared;
}

std::string LocalCalendar::zoneID() const {
    if (!zone_ || !zone_->prototype) return {};
    icu::UnicodeString id;
    zone_->prototype->getTimeZone().getID(id);
    std::string text;
    id.toUTF8String(text);
    return text;
}

std::optional<LocalCalendar::Components> LocalCalendar::components(double time) const {
    icu::Calendar* calendar = zone_ ? zone_->at(time) : nullptr;
    if (!calendar) return std::nullopt;
    // ICU calls do nothing once the status holds a failure, so one check after the last read
    // covers them all.
    UErrorCode status = U_ZERO_ERROR;
    Components c;
    c.year = calendar->get(UCAL_EXTENDED_YEAR, status);
    // ICU counts months from 0, so January arrives as 0.
    c.month = calendar->get(UCAL_MONTH, status) + 1;
    c.day = calendar->get(UCAL_DATE, status);
    c.hour = calendar->get(UCAL_HOUR_OF_DAY, status);
    c.minute = calendar->get(UCAL_MINUTE, status);
    c.second = calendar->get(UCAL_SECOND, status);
    c.weekday = calendar->get(UCAL_DAY_OF_WEEK, status);
    if (U_FAILURE(status)) return std::nullopt;
    return c;
}

std::optional<double> LocalCalendar::startOfDay(double time) const {
    icu::Calendar* calendar = zone_ ? zone_->at(time) : nullptr;
    if (!calendar) return std::nullopt;
    return Zone::startOf(*calendar);
}

// Goes through the virtual components(), as hour and isSameDay do, so overriding that one method
// changes all three.
std::optional<int> LocalCalendar::weekday(double time) const {
    const auto c = components(time);
    if (!c) return std::nullopt;
    return c->weekday;
}

std::optional<int> LocalCalendar::hour(double time) const {
    const auto c = components(time);
    if (!c) return std::nullopt;
    return c->hour;
}

std::optional<double> LocalCalendar::addingDays(std::int64_t count, double time) const {
    if (!zone_) return std::nullopt;
    return zone_->adding(UCAL_DATE, count, time);
}

std::optional<double> LocalCalendar::addingYears(std::int64_t count, double time) const {
    if (!zone_) return std::nullopt;
    return zone_->adding(UCAL_YEAR, count, time);
}

// Counts the day steps that fit before `to`, so the time of day matters: from 23:00 to 01:00 the
// next morning is 0 days, while between the two day starts it is 1.
std::optional<std::int64_t> LocalCalendar::days(double from, double to) const {
    icu::Calendar* calendar = zone_ ? zone_->at(from) : nullptr;
    const auto target = millisOf(to);
    if (!calendar || !target) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t count = calendar->fieldDifference(*target, UCAL_DATE, status);
    if (U_FAILURE(status)) return std::nullopt;
    return count;
}

// Components are held by value, so the second call may reuse the thread's calendar without
// disturbing the first result.
bool LocalCalendar::isSameDay(double a, double b) const {
    const auto first = components(a);
    const auto second = components(b);
    return first && second && first->year == second->year && first->month == second->month &&
           first->day == second->day;
}

// ICU splits the offset into a standard part and a daylight-saving part, in milliseconds: Berlin
// in summer gives 3,600,000 + 3,600,000, returned as 7200.
std::optional<std::int64_t> LocalCalendar::offsetFromUTC(double time) const {
    icu::Calendar* calendar = zone_ ? zone_->at(time) : nullptr;
    if (!calendar) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const std::int64_t millis =
        std::int64_t{calendar->get(UCAL_ZONE_OFFSET, status)} + calendar->get(UCAL_DST_OFFSET, status);
    if (U_FAILURE(status)) return std::nullopt;
    return millis / 1000;
}

std::optional<double> LocalCalendar::nextOffsetChange(double time) const {
    const auto millis = millisOf(time);
    if (!millis || !zone_ || !zone_->prototype) return std::nullopt;
    // The prototype is never changed, and a zone's transitions are read-only (its rules are set up
    // once, under ICU's own lock).
    const auto* zone = dynamic_cast<const icu::BasicTimeZone*>(&zone_->prototype->getTimeZone());
    // Only ICU's BasicTimeZone can list transitions; for another kind of zone the answer is
    // unknown, which differs from the infinity below.
    if (!zone) return std::nullopt;
    icu::TimeZoneTransition transition;
    // The false excludes a change exactly at `time`, so feeding each result back in moves on to
    // the next change.
    if (!zone->getNextTransition(*millis, false, transition)) return std::numeric_limits<double>::infinity();
    return transition.getTime() / 1000.0;
}

} // namespace rovancore
