/*
 * Converts an enrolment and its schedule changes to and from JSON, hashes them, and settles the
 * riding weekdays and the long ride's day. Each fromJSON takes its members one by one and hands
 * nested objects to the next type down, together with the path that names a member in an error.
 * Dates pass through one pair of helpers that shift them between the 1970 count held in memory and
 * the stored 2001 count, so the two must change together.
 */
#include "RovanCore/Plans/PlanEnrolment.hpp"

#include "RovanCore/Support/UTCDate.hpp"
#include "RovanJSON/JSONEmit.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <algorithm>

namespace rovancore {
namespace {

// A date that is no finite number is stored as 0 (1970), the date of an enrolment never set.
JSONValue dateJSON(double date) {
    return JSONValue(storedNumber(date) - UTCDate::referenceEpoch);
}

// The inverse of dateJSON: a stored 60, one minute into 2001, becomes 978,307,260 seconds since
// 1970. A date that skipped its half of the pair would be 31 years out.
double date(JSONFields& fields, std::string_view key) {
    return fields.number(key) + UTCDate::referenceEpoch;
}

} // namespace

// Covers the same two fields as the defaulted equality. A field added to the struct joins equality
// by itself but has to be added here by hand.
std::size_t PlanChange::Action::hash() const {
    return ValueHash::of(kind, to);
}

JSONValue PlanChange::Action::toJSON() const {
    if (isMove()) return JSONValue::makeObject({{"move", JSONValue::makeObject({{"to", dateJSON(to)}})}});
    return JSONValue::makeObject({{"skip", JSONValue::makeObject({})}});
}

PlanChange::Action PlanChange::Action::fromJSON(const JSONValue& value, std::string_view path) {
    JSONFields fields(value, std::string(path));
    const JSONValue* move = fields.value("move");
    const JSONValue* skip = fields.value("skip");
    // A key holding null counts as present: it is there, and of the wrong kind.
    const bool hasMove = value.find("move") != nullptr;
    const bool hasSkip = value.find("skip") != nullptr;
    // The flags are equal when both keys are there and also when neither is, so one test refuses
    // both cases.
    if (hasMove == hasSkip)
        throw MapDecodeError(std::string(path), "Invalid number of keys found, expected one.");
    if (hasMove) {
        // The pointer is null here only when the key holds null. need is called for the error it
        // throws; the next line dereferences the pointer and relies on that.
        if (!move) fields.need("move");
        JSONFields target(*move, fields.at("move"));
        return Action::move(date(target, "to"));
    }
    if (!skip) fields.need("skip");
    JSONFields empty(*skip, fields.at("skip"));
    return Action::skip();
}

std::size_t PlanChange::hash() const {
    return ValueHash::of(day, action);
}

JSONValue PlanChange::toJSON() const {
    return JSONValue::makeObject({{"day", dateJSON(day)}, {"action", action.toJSON()}});
}

PlanChange PlanChange::fromJSON(const JSONValue& value, std::string_view path) {
    JSONFields fields(value, std::string(path));
    PlanChange change;
    change.day = date(fields, "day");
    change.action = Action::fromJSON(fields.need("action"), fields.at("action"));
    return change;
}

PlanEnrolment::PlanEnrolment(std::string planID, double start, std::vector<std::int64_t> days, double hours,
                             std::optional<std::int64_t> longDay, std::int64_t rideHour, double ftpAtStart,
                             std::vector<PlanChange> changes)
    : planID(std::move(planID)), start(start), days(cleanedDays(std::move(days))), hours(hours),
      longDay(longDay), rideHour(rideHour), ftpAtStart(ftpAtStart), changes(std::move(changes)) {}

// The sort has to come before unique, which drops only neighbouring duplicates. {7, 3, 9, 3, 0}
// loses 9 and 0, sorts to {3, 3, 7} and ends as {3, 7}.
std::vector<std::int64_t> PlanEnrolment::cleanedDays(std::vector<std::int64_t> days) {
    std::erase_if(days, [](std::int64_t d) { return d < 1 || d > 7; });
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    return days;
}

std::int64_t PlanEnrolment::longRideDay() const {
    const auto riding = [&](std::int64_t d) { return std::find(days.begin(), days.end(), d) != days.end(); };
    // A wish for a day that isn't ridden is passed over: with days {2, 4} and longDay 5, neither
    // 5, 7 nor 6 is found, so the answer is 4. back() is the latest weekday because cleanedDays
    // leaves the list ascending.
    if (longDay && riding(*longDay)) return *longDay;
    if (riding(7)) return 7;
    if (riding(6)) return 6;
    return days.empty() ? 7 : days.back();
}

std::size_t PlanEnrolment::hash() const {
    return ValueHash::of(planID, start, days, hours, longDay, rideHour, ftpAtStart, changes);
}

JSONValue PlanEnrolment::toJSON() const {
    std::vector<std::pair<std::string, JSONValue>> members;
    members.emplace_back("planID", JSONValue(planID));
    members.emplace_back("start", dateJSON(start));
    std::vector<JSONValue> dayList;
    for (const std::int64_t d : days)
        dayList.emplace_back(d);
    members.emplace_back("days", JSONValue::makeArray(std::move(dayList)));
    // Figures that are no finite number are stored as 0, as never set.
    members.emplace_back("hours", JSONValue(storedNumber(hours)));
    addIfPresent(members, "longDay", longDay);
    members.emplace_back("rideHour", JSONValue(rideHour));
    members.emplace_back("ftpAtStart", JSONValue(storedNumber(ftpAtStart)));
    std::vector<JSONValue> changeList;
    for (const PlanChange& change : changes)
        changeList.push_back(change.toJSON());
    members.emplace_back("changes", JSONValue::makeArray(std::move(changeList)));
    return JSONValue::makeObject(std::move(members));
}

PlanEnrolment PlanEnrolment::fromJSON(const JSONValue& value, std::string_view path) {
    JSONFields fields(value, std::string(path));
    // Starts from the default constructor and fills the fields directly, so the constructor that
    // cleans the weekdays isn't involved.
    PlanEnrolment enrolment;
    enrolment.planID = fields.string("planID");
    enrolment.start = date(fields, "start");
    enrolment.days = fields.list(
        "days", [](const JSONValue& day, const std::string& at) { return JSONValue::integer(day, at); });
    enrolment.hours = fields.number("hours");
    enrolment.longDay = fields.optInteger("longDay");
    enrolment.rideHour = fields.integer("rideHour");
    enrolment.ftpAtStart = fields.number("ftpAtStart");
    enrolment.changes = fields.list("changes", [](const JSONValue& change, const std::string& at) {
        return PlanChange::fromJSON(change, at);
    });
    return enrolment;
}

} // namespace rovancore
