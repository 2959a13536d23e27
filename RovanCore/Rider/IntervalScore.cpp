/*
 * Rates one rep by its share on target and converts its score to JSON and back. toJSON and
 * fromJSON walk the same table for six of the optional reals, so a row added there is both written
 * and read; the remaining keys are spelled out in each method and must match.
 */
#include "RovanCore/Rider/IntervalScore.hpp"

#include "RovanJSON/JSONEmit.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <utility>
#include <vector>

namespace rovancore {
namespace {

// The optional real-valued fields in stored order, after "label".
struct RealField {
    std::string_view key;
    // A pointer to member, so that one table serves any score: toJSON reads through it and
    // fromJSON writes through it.
    std::optional<double> IntervalScore::*field;
};
// The row order is the order in the JSON. cadenceOn and endedAt are optional reals too, but stay
// outside because cadenceTarget and free are stored between them.
constexpr RealField measures[]{
    {"seconds", &IntervalScore::seconds},       {"target", &IntervalScore::target},
    {"avgPower", &IntervalScore::avgPower},     {"peakPower", &IntervalScore::peakPower},
    {"avgCadence", &IntervalScore::avgCadence}, {"avgHR", &IntervalScore::avgHR},
};

} // namespace

// Tests the highest limit first, and each limit belongs to the higher rating: 0.72 gives two
// stars, 0.71 gives one.
int IntervalScore::stars() const {
    if (onTarget >= 0.9) return 3;
    if (onTarget >= 0.72) return 2;
    if (onTarget >= 0.45) return 1;
    return 0; // NaN fails every comparison above
}

// Lists the fields by hand, whereas the defaulted comparison takes in a new field by itself.
std::size_t IntervalScore::hash() const {
    return ValueHash::of(rep, onTarget, label, seconds, target, avgPower, peakPower, avgCadence, avgHR,
                         cadenceTarget, cadenceOn, free, endedAt);
}

// A score with such a figure does not survive a round trip unchanged: an infinite length comes
// back as none.
JSONValue IntervalScore::toJSON() const {
    // A figure that is no finite number is stored as never set: 0 for the share on target, absent
    // for the others.
    std::vector<std::pair<std::string, JSONValue>> members{{"rep", JSONValue(rep)},
                                                           {"onTarget", JSONValue(storedNumber(onTarget))}};
    addIfPresent(members, "label", label);
    for (const RealField& measure : measures)
        if (const std::optional<double> number = storedNumber(this->*measure.field))
            members.emplace_back(std::string(measure.key), *number);
    addIfPresent(members, "cadenceTarget", cadenceTarget);
    if (const std::optional<double> on = storedNumber(cadenceOn))
        members.emplace_back("cadenceOn", JSONValue(*on));
    addIfPresent(members, "free", free);
    if (const std::optional<double> at = storedNumber(endedAt))
        members.emplace_back("endedAt", JSONValue(*at));
    return JSONValue::makeObject(std::move(members));
}

// No range is checked here, so a share of 1.5 is taken as it stands and rates three stars.
IntervalScore IntervalScore::fromJSON(const JSONValue& value, std::string_view path) {
    JSONFields fields(value, std::string(path));
    IntervalScore score;
    score.rep = fields.int64("rep");
    score.onTarget = fields.number("onTarget");
    score.label = fields.optString("label");
    for (const RealField& measure : measures)
        score.*measure.field = fields.optNumber(measure.key);
    score.cadenceTarget = fields.optInt64("cadenceTarget");
    score.cadenceOn = fields.optNumber("cadenceOn");
    score.free = fields.optBoolean("free");
    score.endedAt = fields.optNumber("endedAt");
    return score;
}

} // namespace rovancore
