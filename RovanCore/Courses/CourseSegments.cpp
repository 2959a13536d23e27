/*
 * Reads and writes the JSON objects of course segments, features and forks, and hashes the same
 * values. A read goes member by member through a JSONFields into a default-built value; a failed
 * member ends it with an exception, so no half-filled value comes back. Kinds travel as texts from
 * two tables, which serve the reader, the writer and the hashes. A fork hands its alternative's
 * segments to Segment's own reader, writer and hash. A field added to a struct must be added by
 * hand to all three, while the defaulted equality picks it up by itself.
 */
#include "RovanCore/Courses/CourseSegments.hpp"

#include "RovanCore/Support/RawTexts.hpp"
#include "RovanCore/Support/ValueHash.hpp"
#include "RovanJSON/JSONEmit.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <utility>

namespace rovancore {
namespace {

// In the order of Segment::Kind's enumerators: a text's place is its only tie to its kind, so
// "climb", third here, belongs to the third enumerator. Reordering one list alone would silently
// rename kinds.
constexpr std::array<std::string_view, 7> segmentKindTexts{"warmup", "flat",     "climb",   "descent",
                                                           "effort", "recovery", "cooldown"};
// Follows CourseFeature::Kind, whose places differ from the segment kinds': "climb" is first here
// and third above, so the tables can't stand in for each other.
constexpr std::array<std::string_view, 2> featureKindTexts{"climb", "effort"};

// Reads the "kind" member for segments and features alike; Enum is deduced from the parser passed
// in. A text the parser doesn't know fails the read, at the member's path and with the text
// quoted, rather than falling back to the default kind.
template <class Enum> Enum kindMember(JSONFields& fields, std::optional<Enum> (*parse)(std::string_view)) {
    const std::string text = fields.string("kind");
    // Tests whether a kind was found, not its value: warmup, the enumerator of value 0, passes.
    if (const auto kind = parse(text)) return *kind;
    throw MapDecodeError(fields.at("kind"), "not a kind: \"" + text + "\"");
}

using Members = std::vector<std::pair<std::string, JSONValue>>;

void hashOptional(ValueHash& hash, const std::optional<std::int64_t>& number) {
    hash.optional(number, [](ValueHash& h, std::int64_t n) { h.add(std::hash<std::int64_t>{}(n)); });
}
void hashOptional(ValueHash& hash, const std::optional<std::string>& text) {
    hash.optional(text, [](ValueHash& h, const std::string& t) { h.text(t); });
}

} // namespace

std::string_view toRaw(Segment::Kind kind) {
    return textOf(segmentKindTexts, kind);
}

std::optional<Segment::Kind> Segment::kindFromRaw(std::string_view raw) {
    return fromTexts<Segment::Kind>(segmentKindTexts, raw);
}

std::string_view toRaw(CourseFeature::Kind kind) {
    return textOf(featureKindTexts, kind);
}

// Knows the two feature texts only: "descent", though a segment kind, gives none.
std::optional<CourseFeature::Kind> CourseFeature::kindFromRaw(std::string_view raw) {
    return fromTexts<CourseFeature::Kind>(featureKindTexts, raw);
}

// Members are read in the order below, so an object with several bad ones reports the first: with
// both kind and length missing, the error is for kind.
Segment Segment::fromJSON(const JSONValue& value, std::string_view path) {
    JSONFields fields(value, std::string(path));
    Segment segment;
    segment.kind = kindMember(fields, Segment::kindFromRaw);
    segment.length = fields.number("length");
    segment.grade = fields.number("grade");
    segment.targetPct = fields.number("targetPct");
    segment.estDuration = fields.number("estDuration");
    segment.label = fields.optString("label");
    segment.rep = fields.optInt64("rep");
    segment.repCount = fields.optInt64("repCount");
    return segment;
}

JSONValue Segment::toJSON() const {
    Members members{{"kind", JSONValue(toRaw(kind))},
                    {"length", JSONValue(length)},
                    {"grade", JSONValue(grade)},
                    {"targetPct", JSONValue(targetPct)},
                    {"estDuration", JSONValue(estDuration)}};
    // An absent optional writes no key, and the reader turns a missing key back into an absent
    // one, so absence survives a round trip.
    addIfPresent(members, "label", label);
    addIfPresent(members, "rep", rep);
    addIfPresent(members, "repCount", repCount);
    return JSONValue::makeObject(std::move(members));
}

// Only name, rep and repCount may be missing. The order of start and end is not checked, and
// length() is their plain difference.
CourseFeature CourseFeature::fromJSON(const JSONValue& value, std::string_view path) {
    JSONFields fields(value, std::string(path));
    CourseFeature feature;
    feature.id = fields.int64("id");
    feature.kind = kindMember(fields, CourseFeature::kindFromRaw);
    feature.start = fields.number("start");
    feature.end = fields.number("end");
    feature.avgGrade = fields.number("avgGrade");
    feature.estDuration = fields.number("estDuration");
    feature.name = fields.optString("name");
    feature.rep = fields.optInt64("rep");
    feature.repCount = fields.optInt64("repCount");
    return feature;
}

JSONValue CourseFeature::toJSON() const {
    Members members{
        {"id", JSONValue(id)},   {"kind", JSONValue(toRaw(kind))},  {"start", JSONValue(start)},
        {"end", JSONValue(end)}, {"avgGrade", JSONValue(avgGrade)}, {"estDuration", JSONValue(estDuration)}};
    addIfPresent(members, "name", name);
    addIfPresent(members, "rep", rep);
    addIfPresent(members, "repCount", repCount);
    return JSONValue::makeObject(std::move(members));
}

CourseFork CourseFork::fromJSON(const JSONValue& value, std::string_view path) {
    JSONFields fields(value, std::string(path));
    CourseFork fork;
    fork.id = fields.int64("id");
    fork.start = fields.number("start");
    fork.baseStart = fields.number("baseStart");
    fork.mainLength = fields.number("mainLength");
    // Each item is read under its own path, so a failure inside the list points to the segment at
    // fault.
    fork.altSegments = fields.list("altSegments", [](const JSONValue& item, const std::string& itemPath) {
        return Segment::fromJSON(item, itemPath);
    });
    // Taken as stored, not summed from altSegments; end() relies on it once the alternative is
    // taken.
    fork.altLength = fields.number("altLength");
    fork.mainTitle = fields.string("mainTitle");
    fork.altTitle = fields.string("altTitle");
    fork.mainClimbs = fields.int64("mainClimbs");
    fork.altClimbs = fields.int64("altClimbs");
    fork.mainAscent = fields.number("mainAscent");
    fork.altAscent = fields.number("altAscent");
    fork.altSide = fields.int64("altSide");
    // Three states must stay apart: without a value the fork remains undecided, while a stored
    // false means the rider passed the alternative.
    if (const JSONValue* took = fields.value("tookAlt"))
        fork.tookAlt = JSONValue::boolean(*took, fields.at("tookAlt"));
    fork.u0 = fields.number("u0");
    fork.u1 = fields.number("u1");
    return fork;
}

JSONValue CourseFork::toJSON() const {
    std::vector<JSONValue> alternative;
    alternative.reserve(altSegments.size());
    for (const Segment& segment : altSegments)
        alternative.push_back(segment.toJSON());
    Members members{{"id", JSONValue(id)},
                    {"start", JSONValue(start)},
                    {"baseStart", JSONValue(baseStart)},
                    {"mainLength", JSONValue(mainLength)},
                    {"altSegments", JSONValue::makeArray(std::move(alternative))},
                    {"altLength", JSONValue(altLength)},
                    {"mainTitle", JSONValue(mainTitle)},
                    {"altTitle", JSONValue(altTitle)},
                    {"mainClimbs", JSONValue(mainClimbs)},
                    {"altClimbs", JSONValue(altClimbs)},
                    {"mainAscent", JSONValue(mainAscent)},
                    {"altAscent", JSONValue(altAscent)},
                    {"altSide", JSONValue(altSide)}};
    // Added between altSide and u0 to keep the members in the struct's order, which is why u0 and
    // u1 are appended afterwards instead of standing in the list above.
    addIfPresent(members, "tookAlt", tookAlt);
    members.emplace_back("u0", JSONValue(u0));
    members.emplace_back("u1", JSONValue(u1));
    return JSONValue::makeObject(std::move(members));
}

} // namespace rovancore

using rovancore::ValueHash;

// Feeds every field that operator== compares and nothing else. Equal segments must hash alike, so
// a value that equality ignores must not be added here.
std::size_t std::hash<rovancore::Segment>::operator()(const rovancore::Segment& segment) const {
    ValueHash hash;
    hash.text(toRaw(segment.kind))
        .number(segment.length)
        .number(segment.grade)
        .number(segment.targetPct)
        .number(segment.estDuration);
    rovancore::hashOptional(hash, segment.label);
    rovancore::hashOptional(hash, segment.rep);
    rovancore::hashOptional(hash, segment.repCount);
    return hash.value;
}

std::size_t std::hash<rovancore::CourseFeature>::operator()(const rovancore::CourseFeature& feature) const {
    ValueHash hash;
    hash.add(std::hash<std::int64_t>{}(feature.id))
        .text(toRaw(feature.kind))
        .number(feature.start)
        .number(feature.end)
        .number(feature.avgGrade)
        .number(feature.estDuration);
    rovancore::hashOptional(hash, feature.name);
    rovancore::hashOptional(hash, feature.rep);
    rovancore::hashOptional(hash, feature.repCount);
    return hash.value;
}

std::size_t std::hash<rovancore::CourseFork>::operator()(const rovancore::CourseFork& fork) const {
    ValueHash hash;
    hash.add(std::hash<std::int64_t>{}(fork.id))
        .number(fork.start)
        .number(fork.baseStart)
        .number(fork.mainLength);
    // The count goes in ahead of the segments, so the hash also depends on where the list ends;
    // otherwise the last segment would run straight into altLength.
    hash.add(fork.altSegments.size());
    for (const auto& segment : fork.altSegments)
        hash.add(std::hash<rovancore::Segment>{}(segment));
    hash.number(fork.altLength)
        .text(fork.mainTitle)
        .text(fork.altTitle)
        .add(std::hash<std::int64_t>{}(fork.mainClimbs))
        .add(std::hash<std::int64_t>{}(fork.altClimbs))
        .number(fork.mainAscent)
        .number(fork.altAscent)
        .add(std::hash<std::int64_t>{}(fork.altSide))
        .optional(fork.tookAlt, [](ValueHash& h, bool took) { h.add(took ? 1 : 0); });
    hash.number(fork.u0).number(fork.u1);
    return hash.value;
}
