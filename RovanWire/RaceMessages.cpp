/*
 * Converts six race messages to and from JSON, and checks and hashes them. For each, fromJSON()
 * settles presence and types, and isPlausible() then judges lengths and ranges, so a received
 * message needs both in that order. Results and laps have a stricter test on top,
 * isLedgerRecord(), which LedgerWire's policy asks before it gives them a slot. Kinds and reasons
 * travel as text, written by toRaw() and read back by comparing with it. A field added to a
 * message belongs in its toJSON(), fromJSON() and hash alike.
 */
#include "RovanWire/RaceMessages.hpp"

#include "RovanWire/WireFields.hpp"

#include <utility>

namespace rovanwire {

using rovancore::JSONFields;
using rovancore::JSONValue;
using rovancore::MapDecodeError;

using namespace wire_detail;

std::string_view toRaw(CrossingMsg::Kind kind) {
    switch (kind) {
    case CrossingMsg::Kind::lap:
        return "lap";
    case CrossingMsg::Kind::sprint:
        return "sprint";
    case CrossingMsg::Kind::kom:
        return "kom";
    case CrossingMsg::Kind::finish:
        return "finish";
    }
    // Reached only for a value outside the enumeration; the switch above covers the four named
    // kinds.
    return "lap";
}

std::optional<CrossingMsg::Kind> crossingKindFromRaw(std::string_view raw) {
    // A new kind must be listed here as well as in toRaw(), or it could be sent but not read back.
    for (const auto kind : {CrossingMsg::Kind::lap, CrossingMsg::Kind::sprint, CrossingMsg::Kind::kom,
                            CrossingMsg::Kind::finish})
        if (raw == toRaw(kind)) return kind;
    return std::nullopt;
}

std::string_view toRaw(ReportMsg::Reason reason) {
    switch (reason) {
    case ReportMsg::Reason::offensive:
        return "offensive";
    case ReportMsg::Reason::impersonation:
        return "impersonation";
    case ReportMsg::Reason::advertising:
        return "advertising";
    }
    return "offensive";
}

std::optional<ReportMsg::Reason> reportReasonFromRaw(std::string_view raw) {
    // Searches the shared allReportReasons, so a reason absent from that array is refused here
    // even if toRaw() can write it.
    for (const auto reason : allReportReasons)
        if (raw == toRaw(reason)) return reason;
    return std::nullopt;
}

// Crossing

bool CrossingMsg::isPlausible() const {
    // The race id is not judged, so race 0 passes here.
    return within(index, 0, 100'000) && within(lap, 0, 100'000) && finiteWithin(time, 0, 1e7);
}

JSONValue CrossingMsg::toJSON() const {
    return JSONValue::makeObject(
        Members{{"race", race}, {"kind", toRaw(kind)}, {"index", index}, {"lap", lap}, {"time", time}});
}

// Applies no ranges: an unlisted kind is refused here, but an index of -1 reads without complaint
// and is caught only by isPlausible().
CrossingMsg CrossingMsg::fromJSON(const JSONValue& value) {
    JSONFields fields(value, "");
    CrossingMsg m;
    m.race = fields.uint64("race");
    m.kind = enumeration<Kind>(fields, "kind", crossingKindFromRaw);
    m.index = fields.int64("index");
    m.lap = fields.int64("lap");
    m.time = fields.number("time");
    return m;
}

// Thumbs

bool ThumbsMsg::isPlausible() const {
    // Bounds the length alone; an empty recipient or one that names nobody is not looked into.
    return fits(to, 200);
}

JSONValue ThumbsMsg::toJSON() const {
    return JSONValue::makeObject(Members{{"to", to}, {"race", race}});
}

ThumbsMsg ThumbsMsg::fromJSON(const JSONValue& value) {
    JSONFields fields(value, "");
    ThumbsMsg m;
    m.to = fields.string("to");
    m.race = fields.uint64("race");
    return m;
}

// Start

bool StartMsg::isPlausible() const {
    // Only the range is tested. Whether the moment has already passed is not compared with a clock
    // here.
    return finiteWithin(at, 0, 1e11);
}

JSONValue StartMsg::toJSON() const {
    return JSONValue::makeObject(Members{{"race", race}, {"at", at}});
}

StartMsg StartMsg::fromJSON(const JSONValue& value) {
    JSONFields fields(value, "");
    StartMsg m;
    m.race = fields.uint64("race");
    m.at = fields.number("at");
    return m;
}

// Report

bool ReportMsg::isPlausible() const {
    // The reason needs no test, because fromJSON() has already refused a text that is not listed.
    return fits(target, 200) && fits(nameHash, 200);
}

JSONValue ReportMsg::toJSON() const {
    return JSONValue::makeObject(
        Members{{"target", target}, {"nameHash", nameHash}, {"reason", toRaw(reason)}});
}

ReportMsg ReportMsg::fromJSON(const JSONValue& value) {
    JSONFields fields(value, "");
    ReportMsg m;
    m.target = fields.string("target");
    m.nameHash = fields.string("nameHash");
    m.reason = enumeration<Reason>(fields, "reason", reportReasonFromRaw);
    return m;
}

// Result

bool ResultMsg::isPlausible() const {
    // A missing time or place is plausible, but a place that is present counts from 1: absent
    // passes, 0 fails. Points and the three power figures are required fields, so they are tested
    // directly.
    return fits(map, 128) && fits(mode, 32) && fits(name, 64) && fits(flag, 16) && fits(category, 8) &&
           (!time || finiteWithin(*time, 0, 1e7)) && within(laps, 0, 100'000) &&
           (!place || within(*place, 1, 10'000'000)) && within(points, 0, 1'000'000) &&
           within(avgPower, 0, 5000) && within(best20, 0, 5000) && within(best5, 0, 5000) &&
           fits(series, 200) && fits(ageBand, 16) && fits(gender, 16);
}

bool ResultMsg::isLedgerRecord() const {
    // Comparing the optional with true excludes only an explicit true; a result with bot absent or
    // false qualifies. Race 0 is refused although isPlausible() accepts it, since the race id
    // becomes the record's subject.
    return isPlausible() && race != 0 && bot != true && !map.empty();
}

JSONValue ResultMsg::toJSON() const {
    Members members{{"race", race},         {"map", map},           {"mode", mode},  {"name", name},
                    {"flag", flag},         {"category", category}, {"laps", laps},  {"points", points},
                    {"avgPower", avgPower}, {"best20", best20},     {"best5", best5}};
    // Optional fields are added separately, so a result without a time or place carries no such
    // key, and no zero that could be taken for a real value.
    addIfPresent(members, "time", time);
    addIfPresent(members, "place", place);
    addIfPresent(members, "series", series);
    addIfPresent(members, "bot", bot);
    addIfPresent(members, "ageBand", ageBand);
    addIfPresent(members, "gender", gender);
    return JSONValue::makeObject(std::move(members));
}

ResultMsg ResultMsg::fromJSON(const JSONValue& value) {
    JSONFields fields(value, "");
    ResultMsg m;
    m.race = fields.uint64("race");
    m.map = fields.string("map");
    m.mode = fields.string("mode");
    m.name = fields.string("name");
    m.flag = fields.string("flag");
    m.category = fields.string("category");
    // A missing time stays absent and does not become 0, which isPlausible() would accept as a
    // measured time.
    m.time = fields.optNumber("time");
    m.laps = fields.int64("laps");
    m.place = fields.optInt64("place");
    m.points = fields.int64("points");
    m.avgPower = fields.int64("avgPower");
    m.best20 = fields.int64("best20");
    m.best5 = fields.int64("best5");
    m.series = fields.optString("series");
    m.bot = fields.optBoolean("bot");
    m.ageBand = fields.optString("ageBand");
    m.gender = fields.optString("gender");
    return m;
}

// Lap

bool LapMsg::isPlausible() const {
    return fits(map, 128) && finiteWithin(lapTime, 0, 1e7) && finiteWithin(at, 0, 1e11) && fits(name, 64) &&
           fits(flag, 16) && fits(category, 8) && within(avgPower, 0, 5000);
}

bool LapMsg::isLedgerRecord() const {
    // Here an absent flag counts against the lap: best must be explicitly true. The time bound is
    // strict, so 30 fails and 30.5 passes. An empty map is not tested here; LedgerWire's fits()
    // turns it away when the subject is drawn.
    return best == true && isPlausible() && lapTime > 30;
}

JSONValue LapMsg::toJSON() const {
    Members members{{"map", map},           {"lapTime", lapTime},  {"at", at}, {"name", name}, {"flag", flag},
                    {"category", category}, {"avgPower", avgPower}};
    // An explicit false is written as such and only an absent flag is left out, so the three
    // states survive a round trip.
    addIfPresent(members, "best", best);
    return JSONValue::makeObject(std::move(members));
}

LapMsg LapMsg::fromJSON(const JSONValue& value) {
    JSONFields fields(value, "");
    LapMsg m;
    m.map = fields.string("map");
    m.lapTime = fields.number("lapTime");
    m.at = fields.number("at");
    m.name = fields.string("name");
    m.flag = fields.string("flag");
    m.category = fields.string("category");
    m.avgPower = fields.int64("avgPower");
    // A lap without this key still reads, but isLedgerRecord() then answers false.
    m.best = fields.optBoolean("best");
    return m;
}

} // namespace rovanwire

using namespace rovanwire;
using rovanwire::wire_detail::Hasher;

std::size_t std::hash<CrossingMsg>::operator()(const CrossingMsg& m) const noexcept {
    // Takes in the same fields that toJSON() writes. Hashing a value the message's equality
    // ignores would give equal messages different hashes.
    return Hasher{}(m.race)(m.kind)(m.index)(m.lap)(m.time).value;
}

std::size_t std::hash<ThumbsMsg>::operator()(const ThumbsMsg& m) const noexcept {
    return Hasher{}(m.to)(m.race).value;
}

std::size_t std::hash<StartMsg>::operator()(const StartMsg& m) const noexcept {
    return Hasher{}(m.race)(m.at).value;
}

std::size_t std::hash<ReportMsg>::operator()(const ReportMsg& m) const noexcept {
    return Hasher{}(m.target)(m.nameHash)(m.reason).value;
}

std::size_t std::hash<ResultMsg>::operator()(const ResultMsg& m) const noexcept {
    // Optional fields are passed as they are, not unwrapped, so an absent time or place needs no
    // special case here.
    return Hasher{}(m.race)(m.map)(m.mode)(m.name)(m.flag)(m.category)(m.time)(m.laps)(m.place)(m.points)(
               m.avgPower)(m.best20)(m.best5)(m.series)(m.bot)(m.ageBand)(m.gender)
        .value;
}

std::size_t std::hash<LapMsg>::operator()(const LapMsg& m) const noexcept {
    // The best flag is hashed too, although it says how the lap ranks and not what was ridden.
    return Hasher{}(m.map)(m.lapTime)(m.at)(m.name)(m.flag)(m.category)(m.avgPower)(m.best).value;
}
