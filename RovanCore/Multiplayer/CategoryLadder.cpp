/*
 * Works out a rider's category from a stored record and turns it into the figures and texts of the
 * racing card. The category isn't stored itself: it is derived anew from the placement, the dated
 * promotions and the points held under each letter. A race result goes through apply, which adds
 * the points, tries the climb by power and dates a new promotion; the caller keeps the record it
 * returns. CategoryStatus then reads such a record for display and changes nothing.
 */
#include "RovanCore/Multiplayer/CategoryLadder.hpp"

#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Support/Format.hpp"
#include "RovanJSON/JSONFields.hpp"
#include "VoverAvu/Support/Numeric.hpp"

#include <algorithm>
#include <limits>

namespace rovancore {

namespace {

// The key of both maps in a record; highestPromotion turns it back with riderCategoryFromRaw.
std::string letter(RiderCategory category) {
    return std::string(toRaw(category));
}

// The map under the key, when every member reads; else empty.
template <class Read> auto lenientMap(const JSONValue& object, std::string_view key, Read read) {
    // The value type is whatever the reader returns; the call inside decltype is never run.
    std::map<std::string, decltype(read(JSONValue(), std::string_view()))> out;
    const JSONValue* member = object.find(key);
    if (!member || !member->isObject()) return out;
    try {
        for (const auto& m : member->members())
            out.insert_or_assign(std::string(m.key()), read(m.value(), key));
    } catch (const MapDecodeError&) {
        // Members before the bad one are already in the map, so it is emptied to keep the rule of
        // all or nothing.
        out.clear();
    }
    return out;
}

} // namespace

// Compares ranks rather than taking the map's first or last key, since that order is alphabetical
// and the keys may include ones that aren't categories.
std::optional<RiderCategory> RacingRecord::highestPromotion() const {
    std::optional<RiderCategory> best;
    for (const auto& entry : promoted)
        if (const auto c = riderCategoryFromRaw(entry.first); c && (!best || rank(*c) > rank(*best)))
            best = c;
    return best;
}

JSONValue RacingRecord::toJSON() const {
    std::vector<std::pair<std::string, JSONValue>> dates, counts;
    for (const auto& [key, date] : promoted)
        dates.emplace_back(key, date);
    for (const auto& [key, count] : points)
        counts.emplace_back(key, count);
    return JSONValue::makeObject({{"promoted", JSONValue::makeObject(std::move(dates))},
                                  {"points", JSONValue::makeObject(std::move(counts))}});
}

RacingRecord RacingRecord::fromJSON(const JSONValue& value, std::string_view path) {
    const JSONFields fields(value, std::string(path)); // throws for anything but an object
    RacingRecord record;
    record.promoted = lenientMap(
        value, "promoted", [](const JSONValue& v, std::string_view at) { return JSONValue::number(v, at); });
    record.points = lenientMap(
        value, "points", [](const JSONValue& v, std::string_view at) { return JSONValue::int64(v, at); });
    return record;
}

std::int64_t CategoryLadder::points(std::int64_t place, std::int64_t field) {
    // These checks also keep the index below within 0 to 2. Third of 3 is last and gets nothing.
    if (field < 2 || place < 1 || place > 3 || place >= field) return 0;
    const std::int64_t deduction = field <= 4 ? 2 : field <= 7 ? 1 : 0;
    // Second of 5 gets 2 - 1 = 1; third of 4 would get 1 - 2 and is held at 0.
    return std::max<std::int64_t>(0, podiumPoints[static_cast<std::size_t>(place - 1)] - deduction);
}

// Points are counted per letter and not used up by a climb, so the same record gives the same
// answer each time. One call can climb several steps: from D, with 10 points under D and 12 under
// C, the rider is in B.
RiderCategory CategoryLadder::category(const RacingRecord& record, RiderCategory placement) {
    RiderCategory current = placement;
    if (const auto highest = record.highestPromotion(); highest && rank(*highest) > rank(current))
        current = *highest;
    while (const auto next = up(current)) {
        const auto held = record.points.find(letter(current));
        if (held == record.points.end() || held->second < pointsToPromotion) break;
        current = *next;
    }
    return current;
}

RiderCategory CategoryLadder::byPower(RiderCategory from, double best20, double best5, double weightKg) {
    RiderCategory current = from;
    // Written so that a weight that isn't a number also leaves the category as it was.
    if (!(weightKg > 0)) return current;
    while (isOutOf(current, best20, best5, weightKg))
        current = *up(current); // isOutOf is never true for A
    return current;
}

CategoryLadder::Applied CategoryLadder::apply(RacingRecord record, RiderCategory placement,
                                              std::int64_t points, std::optional<RiderCategory> pointsIn,
                                              double best20, double best5, std::optional<double> weightKg,
                                              double on) {
    // Taken before the points go in, as the mark a promotion is measured against.
    const RiderCategory before = category(record, placement);
    if (points > 0 && pointsIn) {
        std::int64_t& held = record.points[letter(*pointsIn)];
        // The built-in stores the wrapped sum even when it overflows, so the count must be
        // overwritten. Points are above 0 here, so only the upper limit can be passed.
        if (__builtin_add_overflow(held, points, &held)) held = std::numeric_limits<std::int64_t>::max();
    }
    RiderCategory reached = category(record, placement);
    // Power is tried from the category the points have already reached, so one race can climb by
    // both.
    if (weightKg && *weightKg > 0) reached = byPower(reached, best20, best5, *weightKg);
    // Only the letter finally reached is dated: a climb from D to B in one race leaves no date for
    // C. The date changes from seconds since 1970 to seconds since 2001.
    if (rank(reached) > rank(before))
        record.promoted.try_emplace(letter(reached), on - RacingRecord::referenceDate);
    // Derived again from the record rather than taken from reached, because points already held
    // under the new letter may carry the rider further.
    const RiderCategory after = category(record, placement);
    return {std::move(record), before, after};
}

// The category is set first, since the points, the next step and the limits are all looked up by
// it.
CategoryStatus::CategoryStatus(const RacingRecord& record, RiderCategory placement, double weightKg)
    : category(CategoryLadder::category(record, placement)) {
    if (const auto held = record.points.find(letter(category)); held != record.points.end())
        points = held->second;
    next = up(category);
    wkg20 = limit20(category);
    wkg5 = limit5(category);
    // Computed in double as written, product then ceiling, as every client does.
    if (wkg20) watts20 = voveravu::ceiled<std::int64_t>(*wkg20 * weightKg);
    // A limit of 3.4 W/kg at 77 kg is 261.8 W and becomes 262, so the whole number is never below
    // the limit.
    if (wkg5) watts5 = voveravu::ceiled<std::int64_t>(*wkg5 * weightKg);
}

// Capped at 1, as the top category has no step up and its count can pass 10.
double CategoryStatus::fraction() const {
    return static_cast<double>(std::min(points, CategoryLadder::pointsToPromotion)) /
           static_cast<double>(CategoryLadder::pointsToPromotion);
}

std::optional<std::string> CategoryStatus::pointsLine() const {
    if (!next) return std::nullopt;
    return tr(
        {"%lld/%lld podium points to Cat %@", {points, CategoryLadder::pointsToPromotion, toRaw(*next)}},
        "Racing card: progress to the next category. Placeholders: points so far, points needed, the next "
        "category's letter (A–D).");
}

std::optional<std::string> CategoryStatus::powerLine() const {
    if (!wkg20) return std::nullopt;
    const std::string power = Format::number(*wkg20, 1);
    // With no figure in watts the line falls back to the limit per kilogram alone.
    if (!watts20)
        return tr({"or 20 min above %@ W/kg", {power}},
                  "Racing card: the other way up a category. %@ is the power in watts per kilogram (3.4).");
    return tr(
        {"or 20 min above %lld W (%@ W/kg)", {*watts20, power}},
        "Racing card: the other way up a category. Placeholders: the power in watts (262), then in watts per "
        "kilogram (3.4).");
}

std::string CategoryStatus::summary() const {
    // Either one missing gives the top category's text, which also makes both safe to read below.
    if (!next || !wkg20)
        return tr({"Cat %@ · the top category", {toRaw(category)}},
                  "Racing card, read by the screen reader: %@ is the category's letter (A).");
    return tr({"Cat %@ · %lld/%lld podium points to %@ · or 20 min above %@ W/kg",
               {toRaw(category), points, CategoryLadder::pointsToPromotion, toRaw(*next),
                Format::number(*wkg20, 1)}},
              "Racing card, read by the screen reader. Placeholders: the category's letter, points so far, "
              "points needed, "
              "the next category's letter, the power in W/kg.");
}

} // namespace rovancore
