// The reader of flocks.json. Ranges and a ring's numbers are tested on the file's 64-bit values
// before they become floats; bank and bob become floats first, so their tests hold for the values
// kept.
#include "RovanCore/Models/FlockBook.hpp"

#include "RovanCore/Models/BookKit.hpp"
#include "RovanCore/Models/MapProps.hpp"
#include "RovanJSON/JSON.hpp"
#include "RovanJSON/JSONFields.hpp"

#include "VoverAvu/Support/NumberText.hpp"

#include <cmath>

namespace rovancore {

namespace {

constexpr bookkit::BookFile file{.name = "flocks.json",
                                 .maxBytes = FlockBook::maxBytes,
                                 .limits = {.depth = 8, .values = 20'000, .stringBytes = 256}};

constexpr std::size_t mostRings = 8;

FlockBook::Ring readRing(const JSONValue& value, const std::string& path) {
    JSONFields fields(value, path);
    FlockBook::Ring ring;
    ring.count = fields.integer("count");
    const double radius = fields.number("radius", 1);
    ring.period = fields.number("period");
    const double lift = fields.number("lift", 0);
    if (ring.count < 1 || ring.count > 200)
        throw MapDecodeError(fields.at("count"), "1\u2013200 birds a ring");
    if (!(radius > 0 && radius <= 10))
        throw MapDecodeError(fields.at("radius"), "radius is a share of the flock's, 0\u201310");
    if (!(std::fabs(ring.period) >= 1 && std::fabs(ring.period) <= 3600))
        throw MapDecodeError(fields.at("period"),
                             "period is 1\u20133,600 seconds a turn (below 0 the other way)");
    if (!(std::fabs(lift) <= 500)) throw MapDecodeError(fields.at("lift"), "lift is within 500 m");
    bookkit::refuseUnread(fields, "a ring (count, radius, period, lift)");
    ring.radius = static_cast<float>(radius);
    ring.lift = static_cast<float>(lift);
    return ring;
}

// [least, most] within the bounds, refused with the bounds in their shortest form with at least
// one decimal ("spread is [least, most], within 0.0–10.0").
FlockBook::Range range(JSONFields& fields, std::string_view key, FlockBook::Range fallback, double low,
                       double high) {
    const JSONValue* value = fields.value(key);
    if (!value) return fallback;
    return ModelVary::readRange(*value, fields.at(key), low, high,
                                std::string(key) + " is [least, most], within " +
                                    voveravu::shortestText(low) + "\u2013" + voveravu::shortestText(high));
}

FlockBook::Flock readFlock(const JSONValue& value, const std::string& path) {
    JSONFields fields(value, path);
    FlockBook::Flock flock;
    flock.model = fields.string("model");
    if (!MapProps::validRef(flock.model))
        throw MapDecodeError(fields.at("model"), "a model is its name (\"gull\") or \"base:<name>\"");
    flock.rings = fields.list("rings", readRing);
    if (flock.rings.empty() || flock.rings.size() > mostRings)
        throw MapDecodeError(fields.at("rings"), "1\u20138 rings");
    flock.spread = range(fields, "spread", flock.spread, 0, 10);
    flock.height = range(fields, "height", flock.height, -500, 500);
    flock.size = range(fields, "size", flock.size, 0.05, 20);
    // Out of a float's range a number becomes infinite and fails.
    flock.bank = static_cast<float>(fields.number("bank", 0));
    flock.bob = static_cast<float>(fields.number("bob", 0));
    if (!(std::fabs(flock.bank) <= 2 && std::fabs(flock.bob) <= 100))
        throw MapDecodeError(fields.at("bank"), "bank is within 2, bob within 100 m");
    bookkit::refuseUnread(fields, "a flock (model, rings, spread, height, size, bank, bob)");
    return flock;
}

} // namespace

FlockBook FlockBook::read(std::span<const std::uint8_t> data) {
    return {bookkit::readEntries(data, file, "flocks", "expected { \"kind\": { \u2026 } }", readFlock)};
}

FlockBook FlockBook::read(std::string_view data) {
    return read(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

} // namespace rovancore
