/*
 * Turns tally messages into JSON bodies and back. Reading has two stages: readWire decodes the
 * members by type without regard to the subject, then fromWire parses the subject and, by its
 * kind, demands and range-checks the members which that kind needs. Writing puts the subject and
 * the issue time first and lets WireWriter add the members of the record's kind. The two
 * directions meet in body, which gives out bytes only if reading them yields an equal message. A
 * member added to a tally therefore has to be handled in TallyWire, readWire, fromWire and
 * WireWriter together.
 */
#include "RovanCore/Multiplayer/TallyMsg.hpp"

#include "RovanJSON/JSONEmit.hpp"
#include "RovanJSON/JSONFields.hpp"
#include "RovanWire/JSONWire.hpp"
#include "RovanWire/WireFields.hpp"
#include "VoverAvu/Support/LowerHex.hpp"

#include <cmath>
#include <utility>

namespace rovancore {

namespace {

using Members = std::vector<std::pair<std::string, JSONValue>>;

// The twenty members a body may carry besides "subject", each absent unless present and not null.
struct TallyWire {
    // Required for every kind, since it decides which of the optional members below must be
    // present.
    std::string subject;
    std::optional<std::int64_t> issued, keys, rides, laps, metres, courses, races, wins, podiums, records,
        tallies;
    std::optional<double> riders, riders30;
    std::optional<std::vector<DayRiders>> days;
    std::optional<RatingFigures> ratings;
    std::optional<std::string> prev, root, totals, of;
    std::optional<bool> agrees;
};

RatingFigures readRatings(const JSONValue& value, const std::string& path) {
    JSONFields fields(value, path);
    RatingFigures r;
    r.mean = fields.number("mean");
    r.score = fields.number("score");
    r.count = fields.int64("count");
    r.weight = fields.number("weight");
    const auto stars = fields.list(
        "stars", [](const JSONValue& star, const std::string& at) { return JSONValue::int64(star, at); });
    // Must come before the copy, which writes straight into the existing elements of r.stars: a
    // longer list would run past its end, and a shorter one would leave counts unfilled.
    if (stars.size() != r.stars.size()) throw MapDecodeError(fields.at("stars"), "expected five counts");
    std::copy(stars.begin(), stars.end(), r.stars.begin());
    r.rides = fields.int64("rides");
    return r;
}

// Reads one [day, riders] pair, so [200, 3.5] becomes day 200 with 3.5 riders. Ranges are left to
// fromWire; each element gets its own path so that an error points at the half that failed.
DayRiders readDay(const JSONValue& value, const std::string& path) {
    const auto pair = JSONValue::array(value, path);
    if (pair.size() != 2) throw MapDecodeError(path, "expected [day, riders]");
    return DayRiders{JSONValue::int64(pair[0], JSONValue::elementPath(path, 0)),
                     JSONValue::number(pair[1], JSONValue::elementPath(path, 1))};
}

// Decodes types only. Every member is read before the subject is parsed, so even one that the
// subject's kind has no use for must decode.
TallyWire readWire(const JSONValue& value) {
    JSONFields fields(value, "");
    TallyWire w;
    w.subject = fields.string("subject");
    w.issued = fields.optInt64("issued");
    w.riders = fields.optNumber("riders");
    w.keys = fields.optInt64("keys");
    w.rides = fields.optInt64("rides");
    w.laps = fields.optInt64("laps");
    w.metres = fields.optInt64("metres");
    w.riders30 = fields.optNumber("riders30");
    if (const JSONValue* days = fields.value("days"))
        w.days = JSONValue::list(*days, fields.at("days"), readDay);
    w.courses = fields.optInt64("courses");
    if (const JSONValue* ratings = fields.value("ratings"))
        w.ratings = readRatings(*ratings, fields.at("ratings"));
    w.races = fields.optInt64("races");
    w.wins = fields.optInt64("wins");
    w.podiums = fields.optInt64("podiums");
    w.prev = fields.optString("prev");
    w.root = fields.optString("root");
    w.records = fields.optInt64("records");
    w.totals = fields.optString("totals");
    w.tallies = fields.optInt64("tallies");
    w.of = fields.optString("of");
    w.agrees = fields.optBoolean("agrees");
    return w;
}

bool isCount(std::int64_t n) {
    return n >= 0 && n <= TallyMsg::maxCount;
}
// An absent count fails like one out of range. That is how fromWire makes a member required, and
// why it may dereference the optional once this has passed.
bool isCount(const std::optional<std::int64_t>& n) {
    return n && isCount(*n);
}
// The upper limit is exclusive here, while the one for counts is inclusive. Negative zero passes,
// because -0.0 >= 0 holds; figure evens it out on writing.
bool isFigure(double x) {
    return std::isfinite(x) && x >= 0 && x < TallyMsg::figureLimit;
}
bool isFigure(const std::optional<double>& x) {
    return x && isFigure(*x);
}
// Exactly 64 hex digits, lower case only, so one root has one spelling and texts can be compared
// directly.
bool isRoot(const std::optional<std::string>& text) {
    return text && voveravu::isLowerHex(*text, 64);
}
bool arePlausibleRatings(const RatingFigures& r) {
    if (!isCount(r.count) || !isCount(r.rides) || !isFigure(r.weight)) return false;
    // Written as a negated "all within range" so that NaN is refused: each comparison with NaN is
    // false. Turned round into "mean < 0 or mean > 5", the test would let it through.
    if (!(r.mean >= 0 && r.mean <= 5 && r.score >= 0 && r.score <= 5)) return false;
    for (const auto s : r.stars)
        if (!isCount(s)) return false;
    return true;
}

// Checks a decoded body and builds the record of its subject's kind. Each branch tests everything
// it needs before dereferencing any of it. Members that belong to other kinds are ignored: a rider
// body that also has "laps" gives the same RiderTally as one without.
std::optional<TallyMsg> fromWire(const TallyWire& w) {
    const auto subject = TallySubject::parse(w.subject);
    if (!subject || !w.issued || *w.issued < 0 || *w.issued > TallyMsg::maxIssued) return std::nullopt;
    const std::int64_t issued = *w.issued;
    if (const auto* s = std::get_if<TallySubject::Course>(&subject->value)) {
        // "days" must be present but may be an empty list; its length is bounded before the
        // entries are looked at.
        if (!isFigure(w.riders) || !isFigure(w.riders30) || !isCount(w.keys) || !isCount(w.rides) ||
            !isCount(w.laps) || !isCount(w.metres) || !w.days || w.days->size() > TallyMsg::maxDays)
            return std::nullopt;
        for (const auto& d : *w.days)
            if (d.day < 0 || d.day > TallyMsg::maxDay || !isFigure(d.riders)) return std::nullopt;
        return TallyMsg{CourseTally{s->map, s->course, s->version, *w.riders, *w.keys, *w.rides, *w.laps,
                                    *w.metres, *w.riders30, *w.days, issued}};
    }
    if (const auto* s = std::get_if<TallySubject::Map>(&subject->value)) {
        if (!isCount(w.courses) || !isCount(w.keys) || !isCount(w.rides) || !isCount(w.laps) ||
            !isCount(w.metres) || !isFigure(w.riders) || !isFigure(w.riders30))
            return std::nullopt;
        // Ratings are optional for a map: absent ones are accepted, but ones that are present and
        // implausible refuse the whole message.
        if (w.ratings && !arePlausibleRatings(*w.ratings)) return std::nullopt;
        return TallyMsg{MapTally{s->map, *w.courses, *w.riders, *w.keys, *w.rides, *w.laps, *w.metres,
                                 *w.riders30, w.ratings, issued}};
    }
    if (const auto* s = std::get_if<TallySubject::Rider>(&subject->value)) {
        if (!isCount(w.races) || !isCount(w.wins) || !isCount(w.podiums)) return std::nullopt;
        // A win is also a podium, and a podium also a race. With 9 races, 5 podiums and 2 wins the
        // record passes; with 6 wins and 5 podiums it is refused.
        if (*w.wins > *w.podiums || *w.podiums > *w.races) return std::nullopt;
        return TallyMsg{RiderTally{s->rider, *w.races, *w.wins, *w.podiums, issued}};
    }
    if (const auto* s = std::get_if<TallySubject::Day>(&subject->value)) {
        if (!isRoot(w.root) || !isRoot(w.totals) || !isCount(w.records) || !isCount(w.tallies))
            return std::nullopt;
        // A day without "prev" is accepted, and the absence is kept in the record.
        if (w.prev && !TallySubject::isShortKey(*w.prev)) return std::nullopt;
        return TallyMsg{DayTally{s->day, w.prev, *w.root, *w.records, *w.totals, *w.tallies, issued}};
    }
    // The last kind is taken without a test. A further kind of subject needs its own branch above,
    // or std::get would throw std::bad_variant_access, which read does not catch.
    const auto& s = std::get<TallySubject::Attest>(subject->value);
    // "!w.agrees" asks whether the member is there, not what it says: an attestation with agrees
    // false is valid.
    if (!w.of || !TallySubject::isShortKey(*w.of) || !w.agrees || !isRoot(w.root) || !isRoot(w.totals) ||
        !isCount(w.records))
        return std::nullopt;
    return TallyMsg{AttestTally{s.day, s.signer, *w.of, *w.agrees, *w.root, *w.records, *w.totals, issued}};
}

// Equal messages must give equal bytes: -0 and 0 are one figure.
JSONValue figure(double x) {
    return JSONValue(x == 0 ? 0.0 : x);
}

JSONValue ratingsValue(const RatingFigures& r) {
    std::vector<JSONValue> stars(r.stars.begin(), r.stars.end());
    return JSONValue::makeObject({{"mean", figure(r.mean)},
                                  {"score", figure(r.score)},
                                  {"count", JSONValue(r.count)},
                                  {"weight", figure(r.weight)},
                                  {"stars", JSONValue::makeArray(std::move(stars))},
                                  {"rides", JSONValue(r.rides)}});
}

// Appends a record's own members to a list that already holds "subject" and "issued". It has one
// overload for each kind of record, and the keys must match those in readWire, or body would find
// that its own bytes do not read back.
struct WireWriter {
    Members& m;

    void operator()(const CourseTally& t) const {
        std::vector<JSONValue> days;
        days.reserve(t.days.size());
        for (const auto& d : t.days)
            days.push_back(JSONValue::makeArray({JSONValue(d.day), figure(d.riders)}));
        m.emplace_back("riders", figure(t.riders));
        m.emplace_back("keys", JSONValue(t.keys));
        m.emplace_back("rides", JSONValue(t.rides));
        m.emplace_back("laps", JSONValue(t.laps));
        m.emplace_back("metres", JSONValue(t.metres));
        m.emplace_back("riders30", figure(t.riders30));
        m.emplace_back("days", JSONValue::makeArray(std::move(days)));
    }
    void operator()(const MapTally& t) const {
        m.emplace_back("courses", JSONValue(t.courses));
        m.emplace_back("riders", figure(t.riders));
        m.emplace_back("keys", JSONValue(t.keys));
        m.emplace_back("rides", JSONValue(t.rides));
        m.emplace_back("laps", JSONValue(t.laps));
        m.emplace_back("metres", JSONValue(t.metres));
        m.emplace_back("riders30", figure(t.riders30));
        // Left out rather than written as null, and read back as absent, so the message still
        // compares equal.
        if (t.ratings) m.emplace_back("ratings", ratingsValue(*t.ratings));
    }
    void operator()(const RiderTally& t) const {
        m.emplace_back("races", JSONValue(t.races));
        m.emplace_back("wins", JSONValue(t.wins));
        m.emplace_back("podiums", JSONValue(t.podiums));
    }
    void operator()(const DayTally& t) const {
        addIfPresent(m, "prev", t.prev);
        m.emplace_back("root", JSONValue(t.root));
        m.emplace_back("records", JSONValue(t.records));
        m.emplace_back("totals", JSONValue(t.totals));
        m.emplace_back("tallies", JSONValue(t.tallies));
    }
    void operator()(const AttestTally& t) const {
        m.emplace_back("of", JSONValue(t.of));
        m.emplace_back("agrees", JSONValue(t.agrees));
        m.emplace_back("root", JSONValue(t.root));
        m.emplace_back("records", JSONValue(t.records));
        m.emplace_back("totals", JSONValue(t.totals));
    }
};

} // namespace

// Mean, score and weight are rounded before they enter a message, while the counts are carried
// over as they are.
RatingFigures RatingFigures::of(const RatingTally::Figures& figures) {
    return RatingFigures{.mean = RatingTally::rounded(figures.mean()),
                         .score = RatingTally::rounded(figures.score()),
                         .count = figures.count,
                         .weight = RatingTally::rounded(figures.weight),
                         .stars = figures.stars,
                         .rides = figures.rides};
}

// Derives the subject from the identifying fields of the record, so the two cannot disagree. A new
// kind of record without an overload here fails to compile.
TallySubject TallyMsg::subject() const {
    struct Of {
        TallySubject operator()(const CourseTally& t) const {
            return {TallySubject::Course{t.map, t.course, t.version}};
        }
        TallySubject operator()(const MapTally& t) const { return {TallySubject::Map{t.map}}; }
        TallySubject operator()(const RiderTally& t) const { return {TallySubject::Rider{t.rider}}; }
        TallySubject operator()(const DayTally& t) const { return {TallySubject::Day{t.day}}; }
        TallySubject operator()(const AttestTally& t) const {
            return {TallySubject::Attest{t.day, t.signer}};
        }
    };
    return std::visit(Of{}, record);
}

std::int64_t TallyMsg::issued() const {
    return std::visit([](const auto& t) { return t.issued; }, record);
}

// Writes without checking ranges, so the result may be bytes that read refuses; body is the
// checked way.
voveravu::Bytes TallyMsg::encoded() const {
    Members members{{"subject", JSONValue(subject().description())}, {"issued", JSONValue(issued())}};
    // The writer holds a reference to members, so the visit has to finish before the list is moved
    // into the object.
    std::visit(WireWriter{members}, record);
    return rovanwire::JSONWire::write(JSONValue::makeObject(std::move(members)));
}

// Nothing is returned for a message that would not survive its own reading. A RiderTally with 3
// wins and 2 podiums still encodes, but fromWire refuses it, so it has no body. The final
// comparison also catches values that read back differently.
std::optional<voveravu::Bytes> TallyMsg::body() const {
    voveravu::Bytes bytes = encoded();
    if (bytes.empty()) return std::nullopt;
    const auto back = read(bytes);
    if (!back || *back != *this) return std::nullopt;
    return bytes;
}

std::optional<TallyMsg> TallyMsg::read(voveravu::ByteView body) {
    // Tested before parsing, so an oversized body costs no decoding; one of exactly maxBody bytes
    // is still read.
    if (body.size() > maxBody) return std::nullopt;
    try {
        // A JSONError from parsing or decoding and a failed check in fromWire end alike, as
        // nothing, so the caller does not learn which it was.
        return fromWire(readWire(JSONValue::parse(body, rovanwire::JSONWire::limits)));
    } catch (const JSONError&) {
        return std::nullopt;
    }
}

} // namespace rovancore
