// The reader of one landmark kind and of its turning parts. The members are read in a fixed order
// (the placing rule's needs after shift, unknown keys last), and the entries of turn and fitted in
// ascending order of key, so a kind with several faults always reports the same one.
#include "RovanCore/Maps/MapWad.hpp"
#include "RovanCore/Models/BookKit.hpp"
#include "RovanCore/Models/LandmarkReading.hpp"
#include "RovanCore/Models/MapProps.hpp"
#include "RovanJSON/JSON.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <algorithm>
#include <cmath>

namespace rovancore::landmarkreading {

namespace {

using Landmark = LandmarkBook::Landmark;
using Placing = LandmarkBook::Placing;

// The refusal texts below spell out 64 by hand, so a change to either cap has to be made in those
// messages too.
constexpr std::size_t mostValues = 64; // periods or phases of a turn
constexpr std::size_t mostFitted = 64; // models for a route

// Shared by modelRef and by landmark's check of its own model, so both refuse a bad reference in
// the same words.
constexpr std::string_view modelRule = "a model is its name, or \"library:name\"";

// A number, or a list of 1–64 numbers; none when absent.
std::vector<double> numberOrList(JSONFields& fields, std::string_view key) {
    const JSONValue* value = fields.value(key);
    if (!value) return {};
    const std::string path = fields.at(key);
    // A lone number becomes a list of one and skips the count check: 12 gives {12}.
    if (value->isNumber()) return {value->asDouble()};
    const std::vector<double> out = JSONValue::list(*value, path, &JSONValue::number);
    // Refusing a written but empty list keeps the empty result for a missing member, which is how
    // turn tells that period was left out.
    if (out.empty() || out.size() > mostValues) throw MapDecodeError(path, "1\u201364 numbers");
    return out;
}

// True for an empty list, so a caller that needs at least one value has to test for that itself. A
// NaN fails both comparisons.
bool allWithin(const std::vector<double>& values, double low, double high) {
    return std::all_of(values.begin(), values.end(), [&](double x) { return x >= low && x <= high; });
}

// An optional model reference.
std::optional<std::string> modelRef(JSONFields& fields, std::string_view key) {
    std::optional<std::string> ref = fields.optString(key);
    if (ref && !MapProps::validRef(*ref)) throw MapDecodeError(fields.at(key), std::string(modelRule));
    return ref;
}

// The parameters match what entries hands its reader, so landmark passes this function as it is;
// the third one is the entry's key, here the route.
std::vector<std::string> fittedModels(const JSONValue& value, const std::string& path,
                                      std::string_view route) {
    std::vector<std::string> models = JSONValue::list(value, path, &JSONValue::string);
    // A bad route id, an empty or overlong list and a bad reference share one message at the
    // entry's path, so the message doesn't single out a model by its index.
    if (!MapWad::isName(route) || models.empty() || models.size() > mostFitted ||
        !std::all_of(models.begin(), models.end(),
                     [](const std::string& m) { return MapProps::validRef(m); }))
        throw MapDecodeError(path, "a route's id and 1\u201364 models");
    return models;
}

// The entries of a map member (turn, fitted) in ascending order of key, each read by
// `read(value, path, key)`; a member that isn't an object fails with `shape`.
template <class Read>
auto entries(JSONFields& fields, std::string_view key, std::string_view shape, Read&& read) {
    // The mapped type is whatever read returns: a Turn for turn, a list of strings for fitted.
    // std::less<> lets the map be searched with a string_view without building a string.
    std::map<std::string, std::invoke_result_t<Read&, const JSONValue&, const std::string&, std::string_view>,
             std::less<>>
        out;
    const JSONValue* value = fields.value(key);
    if (!value) return out;
    const std::string path = fields.at(key);
    if (!value->isObject()) throw MapDecodeError(path, std::string(shape));
    // This inner reader serves just to build the path of each entry. Its keys are free names, so
    // it gets no refuseUnread.
    const JSONFields map(*value, path);
    // Keys arrive in ascending order, so the end of the map is the right hint for each insertion.
    // The reader runs as an argument of the insertion, so its fault leaves before that entry is
    // stored.
    for (const JSONValue::Member* member : bookkit::inKeyOrder(*value))
        out.emplace_hint(out.end(), member->key(),
                         read(member->value(), map.at(member->key()), member->key()));
    return out;
}

std::vector<LandmarkBook::Vec4> footprint(JSONFields& fields) {
    return fields.optList("footprint", [](const JSONValue& value, const std::string& path) {
        const LandmarkBook::Vec4 box = vectorOf<4>(value, path);
        // The last two numbers are the half extents. Zero passes, and the negated test refuses a
        // NaN as well as a negative: [10, -5, 0, 3] is accepted, [10, -5, -1, 3] is not.
        if (!(box[2] >= 0 && box[3] >= 0)) throw MapDecodeError(path, "half extents are 0 or more");
        return box;
    });
}

// Built from allPlacings, so a placing added there appears in the message without an edit here.
std::string placeRule() {
    std::string rule = "place is one of ";
    for (const Placing placing : LandmarkBook::allPlacings) {
        // The comma is left out for spot alone, so the sentence reads right as long as spot comes
        // first in allPlacings.
        if (placing != Placing::spot) rule += ", ";
        rule += LandmarkBook::rawValue(placing);
    }
    return rule;
}

// An optional 2-vector, `fallback` when absent.
LandmarkBook::Vec2 pair(JSONFields& fields, std::string_view key, LandmarkBook::Vec2 fallback) {
    const JSONValue* value = fields.value(key);
    return value ? vectorOf<2>(*value, fields.at(key)) : fallback;
}

} // namespace

// Opens its own reader on the part, so the closing check for unknown keys covers this part's
// members and not those of the landmark around it.
LandmarkBook::Turn turn(const JSONValue& value, const std::string& path) {
    JSONFields fields(value, path);
    LandmarkBook::Turn turn;
    turn.periods = numberOrList(fields, "period");
    // A missing period arrives as an empty list and is refused here, which makes the member
    // required. One bad value refuses the whole list: [4, 0.2] fails because 0.2 is under 0.5.
    if (turn.periods.empty() || !allWithin(turn.periods, 0.5, 86'400))
        throw MapDecodeError(fields.at("period"),
                             "period is seconds a turn, 0.5\u201386,400 (or a list of them)");
    turn.phases = numberOrList(fields, "phase");
    // An empty list passes, so phase may be left out.
    if (!allWithin(turn.phases, 0, 1)) throw MapDecodeError(fields.at("phase"), "phase is 0\u20131");
    const std::string axis = fields.optString("axis").value_or("z");
    if (axis != "z" && axis != "y")
        throw MapDecodeError(fields.at("axis"), "axis is z (the way it faces) or y (upright)");
    turn.vertical = axis == "y";
    turn.direction = fields.number("direction", turn.direction);
    // Comparing doubles exactly is sound here because 1 and -1 have exact values; 0.5 or 0 is
    // refused.
    if (turn.direction != 1 && turn.direction != -1)
        throw MapDecodeError(fields.at("direction"), "direction is 1 or -1");
    turn.facing = fields.number("facing", turn.facing);
    if (!(std::fabs(turn.facing) <= 360))
        throw MapDecodeError(fields.at("facing"), "facing is degrees, -360\u2013360");
    bookkit::refuseUnread(fields, "a turn (period, phase, axis, direction, facing)");
    return turn;
}

// Optional members pass the record's current value as their fallback, so the defaults live in the
// Landmark type and not in this function.
Landmark landmark(const JSONValue& value, const std::string& path) {
    JSONFields fields(value, path);
    Landmark kind;
    kind.model = fields.optString("model");
    kind.herd = fields.optString("herd");
    if (kind.model && !MapProps::validRef(*kind.model))
        throw MapDecodeError(fields.at("model"), std::string(modelRule));
    // Either one is enough and both together are accepted, so code that uses a kind must be ready
    // for a model that is unset.
    if (!kind.model && !kind.herd)
        throw MapDecodeError(fields.at("model"), "a landmark is a model (or a herd)");
    // Tests the form of the name; whether such a herd exists isn't looked up here.
    if (kind.herd && !MapWad::isName(*kind.herd))
        throw MapDecodeError(fields.at("herd"), "a herd is the base's herd's name");
    // The lambda drops the key that entries supplies, since turn takes two arguments and puts no
    // rule on a part's name.
    kind.turn = entries(
        fields, "turn", "turn is { \"part\": { \"period\": seconds } }",
        [](const JSONValue& part, const std::string& at, std::string_view) { return turn(part, at); });
    kind.fitted = entries(fields, "fitted", "fitted is { \"route\": [\"model\", \u2026] }", fittedModels);
    kind.table = modelRef(fields, "table");
    kind.footprint = footprint(fields);
    if (const std::optional<std::string> place = fields.optString("place")) {
        const std::optional<Placing> placing = LandmarkBook::placing(*place);
        // An unknown word is refused with the list of placings, while a missing place leaves the
        // record's default.
        if (!placing) throw MapDecodeError(fields.at("place"), placeRule());
        kind.place = *placing;
    }
    kind.from = fields.optString("from");
    kind.gap = fields.number("gap", kind.gap);
    kind.side = pair(fields, "side", kind.side);
    kind.building = fields.optString("building");
    kind.margin = pair(fields, "margin", kind.margin);
    kind.shift = fields.number("shift", kind.shift);
    // Reported at the absent member, not at place, so the path shows what has to be added. A from
    // given with another placing is accepted.
    if (kind.place == Placing::faceAway && !kind.from)
        throw MapDecodeError(fields.at("from"), "faceAway needs the kind it turns from");
    if (kind.place == Placing::building && !kind.building)
        throw MapDecodeError(fields.at("building"), "building needs the map's building's name");
    kind.river = fields.boolean("river", kind.river);
    kind.footings = fields.boolean("footings", kind.footings);
    kind.sight = fields.boolean("sight", kind.sight);
    kind.clearTrees = bookkit::number(fields, "clearTrees", kind.clearTrees, 0, 2'000, "0\u20132,000 metres");
    kind.skyscraper = fields.boolean("skyscraper", kind.skyscraper);
    kind.cluster = fields.boolean("cluster", kind.cluster);
    kind.signs = fields.optList("signs", sign);
    // The pointer hides the function of the same name inside this if, which is why the call below
    // is qualified with its namespace.
    if (const JSONValue* board = fields.value("board"))
        kind.board = landmarkreading::board(*board, fields.at("board"));
    // Must stay after the last read, or a valid member read later would be refused as unknown. A
    // new member also belongs in this text.
    bookkit::refuseUnread(fields,
                          "a landmark (model, turn, fitted, table, herd, footprint, place, from, gap, side, "
                          "building, margin, shift, river, footings, sight, clearTrees, skyscraper, "
                          "cluster, signs, board)");
    return kind;
}

} // namespace rovancore::landmarkreading
