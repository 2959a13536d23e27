/*
 * Builds, checks and serialises ride proofs and ratings, and works out the averages of a tally.
 * RideProof::of makes a proof from a finished ride, while the fromJSON functions take over values
 * without testing their ranges, so a received record has to be asked isPlausible before its
 * numbers are relied on. The checks build on one another: a rating asks its proof, and qualifies
 * asks isPlausible first. The hashes at the end take in the fields that equality compares.
 */
#include "RovanCore/Multiplayer/MapRatings.hpp"

#include "RovanCore/Maps/MapText.hpp"
#include "RovanCore/Support/ValueHash.hpp"
#include "RovanJSON/JSONFields.hpp"
#include "VoverAvu/Support/LowerHex.hpp"
#include "VoverAvu/Support/Numeric.hpp"

#include <algorithm>
#include <cmath>

namespace rovancore {

namespace {

bool finiteWithin(double x, double low, double high) {
    return std::isfinite(x) && x >= low && x <= high;
}

// x rounded to tenths, halves away from zero.
double tenths(double x) {
    return std::round(x * 10) / 10;
}

} // namespace

RideProof RideProof::of(double distance, double duration, double lapLength, voveravu::ByteView samples,
                        double at) {
    // A negative, infinite or NaN distance becomes 0, which keeps the lap division below finite.
    const double ridden = std::isfinite(distance) && distance > 0 ? distance : 0;
    std::int64_t laps = 0;
    // The extra metre forgives a ride that stops just short of the line: 4999.5 m on a 5000 m lap
    // gives 5000.5 / 5000, so one lap. Without a usable lap length the laps stay 0. They come from
    // the unrounded distance.
    if (std::isfinite(lapLength) && lapLength > 0)
        laps = std::min(voveravu::floored<std::int64_t>((ridden + 1) / lapLength), maxLaps);
    const double seconds = std::isfinite(duration) ? std::max(duration, 0.0) : 0;
    return RideProof{.distance = tenths(ridden),
                     .duration = tenths(seconds),
                     .laps = laps,
                     .samples = hash(samples),
                     .at = std::round(at)};
}

std::string RideProof::hash(voveravu::ByteView samples) {
    return voveravu::hex(voveravu::sha256(samples));
}

bool RideProof::isPlausible() const {
    return finiteWithin(distance, 0, maxDistance) && finiteWithin(duration, 0, maxDistance) && laps >= 0 &&
           laps <= maxLaps && finiteWithin(at, 0, maxAt) && voveravu::isLowerHex(samples, 64);
}

bool RideProof::qualifies() const {
    // The minimum duration is tested before the division, so the divisor is at least 60. 5000 m in
    // 200 s is 25 m/s and passes; in 160 s it is 31.25 m/s and fails.
    return isPlausible() && duration >= minDuration && laps >= minLaps && distance >= minDistance &&
           distance / duration <= maxSpeed;
}

JSONValue RideProof::toJSON() const {
    return JSONValue::makeObject({{"distance", JSONValue(distance)},
                                  {"duration", JSONValue(duration)},
                                  {"laps", JSONValue(laps)},
                                  {"samples", JSONValue(samples)},
                                  {"at", JSONValue(at)}});
}

RideProof RideProof::fromJSON(const JSONValue& value) {
    JSONFields fields(value, "");
    RideProof p;
    p.distance = fields.number("distance");
    p.duration = fields.number("duration");
    p.laps = fields.int64("laps");
    p.samples = fields.string("samples");
    p.at = fields.number("at");
    return p;
}

bool RatingMsg::isPlausible() const {
    // The value of pow is not looked at here, so a true result says nothing about the proof of
    // work.
    return voveravu::isLowerHex(map, 64) && MapText::isIdentifier(route) && stars >= 1 && stars <= 5 &&
           rides >= 1 && rides <= maxRides && proof.isPlausible();
}

JSONValue RatingMsg::toJSON() const {
    return JSONValue::makeObject({{"map", JSONValue(map)},
                                  {"route", JSONValue(route)},
                                  {"stars", JSONValue(stars)},
                                  {"rides", JSONValue(rides)},
                                  {"pow", JSONValue(pow)},
                                  {"proof", proof.toJSON()}});
}

RatingMsg RatingMsg::fromJSON(const JSONValue& value) {
    JSONFields fields(value, "");
    RatingMsg m;
    m.map = fields.string("map");
    m.route = fields.string("route");
    m.stars = fields.int64("stars");
    m.rides = fields.int64("rides");
    m.pow = fields.uint64("pow");
    m.proof = RideProof::fromJSON(fields.need("proof"));
    return m;
}

double RatingTally::Figures::mean() const {
    // Without votes this gives 0 rather than dividing 0 by 0.
    return weight > 0 ? starWeight / weight : 0;
}

double RatingTally::Figures::score() const {
    // One five-star vote of weight 1 scores (5 + 9) / (1 + 3) = 3.5, though its mean is 5. With no
    // votes the score is 9 / 3 = 3, so weights of 0 or more need no guard against a zero divisor.
    return (starWeight + phantomVotes * phantomStars) / (weight + phantomVotes);
}

double RatingTally::rounded(double x) {
    if (!std::isfinite(x)) return 0;
    if (std::fabs(x) >= 0x1p52) return x; // already whole, and x * 100 could overflow
    return std::round(x * 100) / 100;
}

} // namespace rovancore

using rovancore::ValueHash;

// Equal proofs must hash alike, so a field may be added here only if operator== compares it too.
std::size_t std::hash<rovancore::RideProof>::operator()(const rovancore::RideProof& p) const noexcept {
    return ValueHash{}
        .number(p.distance)
        .number(p.duration)
        .add(std::hash<std::int64_t>{}(p.laps))
        .text(p.samples)
        .number(p.at)
        .value;
}

std::size_t std::hash<rovancore::RatingMsg>::operator()(const rovancore::RatingMsg& m) const noexcept {
    return ValueHash{}
        .text(m.map)
        .text(m.route)
        .add(std::hash<std::int64_t>{}(m.stars))
        .add(std::hash<std::int64_t>{}(m.rides))
        .add(std::hash<std::uint64_t>{}(m.pow))
        .add(std::hash<rovancore::RideProof>{}(m.proof))
        .value;
}
