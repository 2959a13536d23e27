// The reader of life.json's timelines (places, parts with their keys and spans, dust effects,
// moments and the start) and the three look-ups on a read timeline. The period is read early, as
// keys, spans and moments are held within it.
#include "RovanCore/Models/LifeBook.hpp"

#include "RovanCore/Maps/MapWad.hpp"
#include "RovanCore/Models/BookKit.hpp"
#include "RovanCore/Models/LifeReading.hpp"
#include "RovanCore/Models/ModelMaterials.hpp"
#include "RovanCore/Models/OBJModel.hpp"
#include "RovanJSON/JSON.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <algorithm>
#include <cmath>

namespace rovancore {

namespace {

using namespace lifereading;
using Timeline = LifeBook::Timeline;

// Builds a timeline from JSON in an order the checks depend on, then answers where it stands, how
// far a part is lifted and whether a part is shown. The period bounds the times of keys, spans and
// moments, and the finished set of part names is what effects are held against, so both exist
// before their users run. The look-ups trust what the readers settled: keys in order of time and
// spans that run forwards. They hold no state and take a time already reduced to seconds into the
// cycle.
constexpr std::size_t maxParts = 16;
constexpr std::size_t maxEffects = 8;
constexpr std::size_t maxMoments = 32;

Timeline::Place place(const JSONValue& value, const std::string& path) {
    JSONFields fields(value, path);
    Timeline::Place place;
    place.routes = LifeBook::routes(fields);
    place.at = mapPoint(fields, "at");
    bookkit::refuseUnread(fields, "a place (routes, at)");
    return place;
}

// The shape is tested before any element is touched, and a wrong shape leaves both numbers empty,
// so it ends in the same error as a bad value. Both ends of the cycle are allowed: with a period
// of 60, [60, 2] passes and [61, 2] throws. The bounds are written as a negated conjunction so
// that a NaN would fail as well.
Timeline::Key key(const JSONValue& value, const std::string& path, double period) {
    const auto number = [&](std::size_t i) -> std::optional<double> {
        const JSONValue& item = value.elements()[i];
        if (!item.isNumber()) return std::nullopt;
        return item.asDouble();
    };
    const bool shaped = value.isArray() && (value.size() == 2 || value.size() == 3);
    const std::optional<double> at = shaped ? number(0) : std::nullopt;
    const std::optional<double> lift = shaped ? number(1) : std::nullopt;
    if (!(at && *at >= 0 && *at <= period && lift && std::fabs(*lift) <= 1'000'000))
        throw MapDecodeError(path,
                             "a key is [seconds, metres] or [seconds, metres, \"in\"|\"out\"|\"linear\"], "
                             "within the period");
    Timeline::Key key{*at, *lift, Timeline::Key::Ease::linear};
    // Past the check above, value is an array of two or three. Without a third element the ease
    // stays linear, and a third element that isn't a string is refused like an unknown word.
    if (value.size() == 3) {
        const JSONValue& ease = value.elements()[2];
        const std::string_view text = ease.isString() ? ease.asString() : std::string_view();
        if (text == "in")
            key.ease = Timeline::Key::Ease::in;
        else if (text == "out")
            key.ease = Timeline::Key::Ease::out;
        else if (text != "linear")
            throw MapDecodeError(path, "ease is \"in\", \"out\" or \"linear\"");
    }
    return key;
}

// Reads one part on its own. Whether the part named in "with" exists can't be told here, as the
// siblings aren't in view; timeline checks it once the whole list is read.
Timeline::Part part(const JSONValue& value, const std::string& path, double period) {
    JSONFields fields(value, path);
    Timeline::Part part;
    part.part = fields.string("part");
    if (!ModelNames::isValid(part.part))
        throw MapDecodeError(fields.at("part"), "a part is its o name in the model");
    part.with = fields.optString("with");
    part.keys = fields.optList("keys", [&](const JSONValue& item, const std::string& itemPath) {
        return key(item, itemPath, period);
    });
    // Equal times pass: a part may jump from one lift to another.
    for (std::size_t k = 1; k < part.keys.size(); ++k)
        if (part.keys[k - 1].at > part.keys[k].at)
            throw MapDecodeError(fields.at("keys"), "keys go in order of time");
    part.shown = LifeBook::spans(fields, "shown", period);
    part.hideAbove = optIn(fields, "hideAbove", 0, 1'000'000);
    if (fields.value("flicker")) {
        const JSONPoint flicker = fields.point("flicker");
        // The second number may equal the first but not pass it: [0.5, 0.5] is accepted, [0.5,
        // 0.6] is not.
        if (!(flicker.x > 0 && flicker.x <= 10 && flicker.y >= 0 && flicker.y <= flicker.x))
            throw MapDecodeError(fields.at("flicker"), "flicker is [size, by]: by up to size");
        part.flicker = LifeBook::Vec2{flicker.x, flicker.y};
    }
    if (fields.value("stretch")) {
        const JSONPoint stretch = fields.point("stretch");
        if (!(stretch.y > 0 && stretch.y <= 100))
            throw MapDecodeError(fields.at("stretch"), "stretch is [above metres, times as long]");
        part.stretch = Timeline::Stretch{stretch.x, stretch.y};
    }
    part.additive = fields.boolean("additive", false);
    bookkit::refuseUnread(
        fields, "a timeline's part (part, with, keys, shown, hideAbove, flicker, stretch, additive)");
    return part;
}

// The parts passed in must already hold every part name of the timeline, or a valid "with" would
// be refused.
Timeline::Effect effect(const JSONValue& value, const std::string& path, const LifeBook::Names& parts) {
    JSONFields fields(value, path);
    Timeline::Effect effect;
    effect.kind = fields.string("kind");
    if (effect.kind != "dust") throw MapDecodeError(fields.at("kind"), "the effects are: dust");
    const std::optional<std::string> code = fields.optString("color");
    const std::optional<LifeBook::Colour> colour = code ? ModelMaterials::colour(*code) : std::nullopt;
    // The colour is read as an optional string but is in effect required: an absent one and one
    // that can't be read both leave it empty and throw here.
    if (!colour) throw MapDecodeError(fields.at("color"), "a colour is \"#rrggbb\"");
    effect.colour = *colour;
    effect.with = fields.optString("with");
    if (fields.value("below")) effect.below = fields.number("below");
    effect.opacity = numberIn(fields, "opacity", 1, 0, 1);
    effect.radius = needIn(fields, "radius", 0.1, 1'000);
    effect.rate = needIn(fields, "rate", 0, 2'000);
    effect.size = needIn(fields, "size", 0.01, 100);
    effect.life = needIn(fields, "life", 0.1, 60);
    effect.speed = needIn(fields, "speed", 0, 500);
    // Any part may carry the dust, later ones too.
    if (effect.with && !parts.contains(*effect.with))
        throw MapDecodeError(fields.at("with"),
                             bookkit::quoted(*effect.with) + " isn't one of the timeline's parts");
    bookkit::refuseUnread(fields,
                          "an effect (kind, with, below, color, opacity, radius, rate, size, life, speed)");
    return effect;
}

// Absent moments give an empty map. The size cap is tested before any member is read, so an
// overlong object is reported as a whole, at the path of "moments", and a single bad member at its
// own path. A moment may fall on the period itself.
std::map<std::string, double, std::less<>> moments(JSONFields& fields, double period) {
    std::map<std::string, double, std::less<>> out;
    const JSONValue* value = fields.value("moments");
    if (!value) return out;
    if (!value->isObject() || value->size() > maxMoments)
        throw MapDecodeError(fields.at("moments"), "moments are { \"name\": seconds }, at most 32");
    const JSONFields members(*value, fields.at("moments"));
    // In key order, so a book with several bad moments always reports the same one.
    for (const JSONValue::Member* member : bookkit::inKeyOrder(*value)) {
        const JSONValue& seconds = member->value();
        if (!MapWad::isName(member->key()) || !seconds.isNumber() || !(seconds.asDouble() >= 0) ||
            !(seconds.asDouble() <= period))
            throw MapDecodeError(members.at(member->key()),
                                 "a moment is a name and its seconds into the cycle");
        out.emplace(member->key(), seconds.asDouble());
    }
    return out;
}

// An absent start and "clock" both give the default, Case::clock with a distance of 0. Other
// values are read as an object holding "near", which has its own check for unread members.
Timeline::Start start(JSONFields& fields) {
    const JSONValue* value = fields.value("start");
    if (!value || (value->isString() && value->asString() == "clock")) return {};
    JSONFields near(*value, fields.at("start"));
    Timeline::Start start{Timeline::Start::Case::near, needIn(near, "near", 1, 50'000)};
    bookkit::refuseUnread(near, "start (near)");
    return start;
}

} // namespace

LifeBook::Timeline LifeBook::timeline(const JSONValue& value, const std::string& path) {
    JSONFields fields(value, path);
    Timeline timeline;
    timeline.model = ref(fields, "model");
    timeline.period = needIn(fields, "period", 1, 1'000'000);
    // The spot under "at" becomes a place without routes and goes in first, so placeOn falls back
    // to it ahead of a routeless entry in "places". Either member alone is enough, and both may be
    // given.
    if (fields.value("at")) timeline.places.push_back({{}, mapPoint(fields, "at")});
    for (Timeline::Place& more : fields.optList("places", place))
        timeline.places.push_back(std::move(more));
    if (timeline.places.empty())
        throw MapDecodeError(path, "a timeline stands \"at\" a spot, or in \"places\" by route");

    const double period = timeline.period;
    timeline.parts = fields.list("parts", [&](const JSONValue& item, const std::string& itemPath) {
        return part(item, itemPath, period);
    });
    if (timeline.parts.empty() || timeline.parts.size() > maxParts)
        throw MapDecodeError(fields.at("parts"), "1\u201316 parts");
    // Names are added as the loop goes, so the set holds just the parts already passed. With "arm"
    // riding on "base", the order base, arm passes, while arm, base throws at the first part.
    // After the loop the set is complete, which the effects below rely on.
    Names parts;
    for (std::size_t j = 0; j < timeline.parts.size(); ++j) {
        const Timeline::Part& part = timeline.parts[j];
        // Only a part before it: a part can't ride on itself or on one that follows.
        if (part.with && !parts.contains(*part.with))
            throw MapDecodeError(JSONValue::elementPath(fields.at("parts"), j) + ".with",
                                 bookkit::quoted(*part.with) + " isn't one of the parts before it");
        parts.insert(part.part);
    }

    timeline.yaw = numberIn(fields, "yaw", 0, -3'600, 3'600);
    timeline.name = lifereading::name(fields);
    timeline.moments = moments(fields, period);
    timeline.start = start(fields);
    timeline.effects = fields.optList("effects", [&](const JSONValue& item, const std::string& itemPath) {
        return effect(item, itemPath, parts);
    });
    // The count is tested after the elements are read, so a bad effect is reported before there
    // being too many.
    if (timeline.effects.size() > maxEffects) throw MapDecodeError(fields.at("effects"), "at most 8 effects");
    bookkit::refuseUnread(
        fields, "a timeline (name, model, at, places, yaw, period, start, parts, effects, moments)");
    return timeline;
}

// A span can't run over the end of the cycle. To show a part from 50 to 10 in a period of 60, the
// file gives [50, 60] and [0, 10]. Spans aren't compared with one another, so they may overlap or
// come in any order.
std::vector<LifeBook::Vec2> LifeBook::spans(JSONFields& fields, std::string_view key, double period) {
    return fields.optList(key, [&](const JSONValue& item, const std::string& itemPath) {
        const JSONPoint span = JSONValue::point(item, itemPath);
        if (!(span.x >= 0 && span.x < span.y && span.y <= period))
            throw MapDecodeError(itemPath, "a span is [from, to] seconds, within the period");
        return Vec2{span.x, span.y};
    });
}

// A place that names the route wins wherever it sits in the list; the second search runs only when
// none does.
std::optional<LifeBook::Vec2> LifeBook::Timeline::placeOn(std::string_view route) const {
    const auto names = [&](const Place& place) {
        return std::find(place.routes.begin(), place.routes.end(), route) != place.routes.end();
    };
    auto found = std::find_if(places.begin(), places.end(), names);
    if (found == places.end())
        found = std::find_if(places.begin(), places.end(),
                             [](const Place& place) { return place.routes.empty(); });
    if (found == places.end()) return std::nullopt;
    return found->at;
}

// Needs keys in order of time, which the reader enforces. At a jump the later key holds from its
// instant on: with keys [0, 0], [5, 2], [5, 8], [10, 8], the lift nears 2 just before 5 and is 8
// at 5, because the pair of equal times is passed over.
double LifeBook::Timeline::lift(std::span<const Key> keys, double t) {
    if (keys.empty()) return 0;
    if (t < keys.front().at) return keys.front().lift;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const Key& a = keys[i - 1];
        const Key& b = keys[i];
        // a.at < b.at here, so the division is safe; equal times never hold t.
        if (!(a.at <= t && t < b.at)) continue;
        // The share of the way from a to b, from 0 up to but not reaching 1. Halfway between lifts
        // 0 and 4, linear gives 2, in gives 0.25 of the way, or 1, and out gives 0.875, or 3.5.
        double g = (t - a.at) / (b.at - a.at);
        switch (b.ease) {
        case Key::Ease::linear:
            break;
        case Key::Ease::in:
            g = g * g;
            break;
        case Key::Ease::out:
            g = 1 - (1 - g) * (1 - g) * (1 - g);
            break;
        }
        return a.lift + (b.lift - a.lift) * g;
    }
    return keys.back().lift;
}

// As the end is left out, spans [0, 5] and [5, 10] meet at 5 without a gap, and a span that ends
// at the period doesn't show the part at the period itself.
bool LifeBook::Timeline::within(std::span<const Vec2> spans, double t) {
    if (spans.empty()) return true;
    return std::any_of(spans.begin(), spans.end(),
                       [t](const Vec2& span) { return span[0] <= t && t < span[1]; });
}

} // namespace rovancore
