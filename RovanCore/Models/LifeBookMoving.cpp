// The readers of life.json's flock placements and moving things.
#include "RovanCore/Models/LifeBook.hpp"

#include "RovanCore/Maps/MapWad.hpp"
#include "RovanCore/Models/BookKit.hpp"
#include "RovanCore/Models/LifeReading.hpp"
#include "RovanJSON/JSON.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <array>

namespace rovancore {

namespace {

using namespace lifereading;

// Turns a JSON object into checked values, member by member, throwing at the path of the first
// fault. A reader wraps the object in JSONFields, draws the members it knows through it and calls
// refuseUnread last, so a stray or misspelt member is an error too. For a moving thing the one way
// it names is found first, and its index in this list decides which settings are read from the
// nested object.
constexpr std::array<std::string_view, 3> ways = {"pop", "roll", "graze"};

// A single number stands for both ends: 5 gives {5, 5}, a spread of 0, so the grazing pose adds no
// random delay to its walks. A pair must not fall, so [2, 20] passes and [20, 2] throws. An absent
// pause reaches the same throw.
LifeBook::Graze::Pause pause(JSONFields& fields) {
    const JSONValue* value = fields.value("pause");
    const auto within = [](const JSONValue& x) {
        return x.isNumber() && x.asDouble() >= 0 && x.asDouble() <= 3'600;
    };
    if (value && within(*value)) return {value->asDouble(), value->asDouble()};
    if (value && value->isArray() && value->size() == 2) {
        const JSONValue& least = value->elements()[0];
        const JSONValue& most = value->elements()[1];
        if (within(least) && within(most) && least.asDouble() <= most.asDouble())
            return {least.asDouble(), most.asDouble()};
    }
    throw MapDecodeError(fields.at("pause"), "pause is seconds, or [least, most], each 0\u20133600");
}

LifeBook::Way way(JSONFields& fields, std::size_t chosen) {
    // The cases are positions in ways, with graze as the default; reordering that list alone would
    // read one way's settings as another's.
    switch (chosen) {
    case 0: {
        LifeBook::Pop pop;
        pop.depth = needIn(fields, "depth", 0, 100);
        pop.period = needIn(fields, "period", 0.5, 10'000);
        pop.hidden = needIn(fields, "hidden", 0, 1);
        return pop;
    }
    case 1: {
        LifeBook::Roll roll;
        roll.distance = needIn(fields, "distance", 0, 1'000);
        roll.period = needIn(fields, "period", 0.5, 10'000);
        roll.radius = needIn(fields, "radius", 0.01, 100);
        return roll;
    }
    default: {
        LifeBook::Graze graze;
        graze.radius = needIn(fields, "radius", 0.1, 100);
        graze.pace = needIn(fields, "pace", 0.05, 10);
        graze.pause = pause(fields);
        graze.dip = numberIn(fields, "dip", 40, 0, 90);
        return graze;
    }
    }
}

} // namespace

LifeBook::Flock LifeBook::flock(const JSONValue& value, const std::string& path) {
    JSONFields fields(value, path);
    Flock flock;
    flock.flock = fields.string("flock");
    if (!MapWad::isName(flock.flock))
        throw MapDecodeError(fields.at("flock"), "a flock is its name in Rovan's flocks.json (\"gulls\")");
    flock.at = mapPoint(fields, "at");
    flock.height = height(fields.need("height"), fields.at("height"));
    flock.radius = needIn(fields, "radius", 1, 2'000);
    flock.slower = numberIn(fields, "slower", 0, -1'000, 1'000);
    flock.phase = fields.number("phase", 0);
    // The range holds the seed, so its whole part converts exactly; -0 gives 0.
    flock.seed = static_cast<std::uint64_t>(numberIn(fields, "seed", 0, 0, 1'000'000));
    flock.routes = routes(fields);
    flock.name = name(fields);
    bookkit::refuseUnread(fields, "a flock (flock, at, height, radius, slower, phase, seed, routes, name)");
    return flock;
}

LifeBook::Moving LifeBook::movingThing(const JSONValue& value, const std::string& path) {
    JSONFields fields(value, path);
    Moving thing;
    thing.model = ref(fields, "model");
    const std::size_t chosen =
        oneOf(fields, ways, "moving copies \"pop\", \"roll\" or \"graze\" (one of them)");
    const std::string_view key = ways[chosen];
    JSONFields wayFields(fields.need(key), fields.at(key));
    thing.way = way(wayFields, chosen);
    // The nested object has its own JSONFields, so its unread members need a check of their own
    // beside the outer one.
    bookkit::refuseUnread(wayFields, key);
    bookkit::refuseUnread(fields, "moving (model, pop, roll, graze)");
    return thing;
}

} // namespace rovancore
