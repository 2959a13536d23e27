// The recipes' field readers. Counts of lists are tested once the list is read, so a bad element is
// reported before an over-long list; a palette's own count is tested as soon as it is read.
#include "RovanCore/Models/ForestReading.hpp"

#include "RovanCore/Models/BookKit.hpp"
#include "RovanCore/Models/ModelMaterials.hpp"
#include "RovanJSON/JSON.hpp"

#include <utility>

namespace rovancore::forestreading {

namespace {

// Reads single members of a recipe object for the forest and meadow readers: each call fetches one
// member through JSONFields, tests it, and returns the value to keep or throws at that member's
// path. A RecipeFields pairs the record of members asked for with a pointer to the book's plants,
// and object and optObject pass those plants on to nested objects. Callers finish each object with
// done, after its last read, because a member not asked for by then is refused as a stray. The
// limits here are repeated in the message texts.
constexpr std::size_t mostPicks = 32;
constexpr double mostWeight = 1000;
constexpr std::size_t mostColours = 16;
constexpr std::size_t mostPalettes = 32;

const std::string pickShape = "expected [\"plant\", weight]";

// A weight of 0 is refused, and so is a NaN, which fails both comparisons.
bool isWeight(double w) noexcept {
    return w > 0 && w <= mostWeight;
}

// The elements of a pick at `path` as [text, number], or none for any other shape. A value that is
// no list fails there with JSONValue's list message.
std::optional<std::pair<std::string_view, double>> pickShapeOf(const JSONValue& value,
                                                               const std::string& path) {
    const std::span<const JSONValue> pair = JSONValue::array(value, path);
    // The size is tested first, so the two elements are indexed only when they exist. The text
    // returned is a view into the JSON value, which is why the callers copy it into the Pick.
    if (pair.size() != 2 || !pair[0].isString() || !pair[1].isNumber()) return std::nullopt;
    return std::pair{pair[0].asString(), pair[1].asDouble()};
}

// An absent optional list doesn't get this far; `optional` is what lets a written [] through.
void countPicks(const std::vector<ForestBook::Pick>& picks, bool optional, const std::string& path) {
    if ((!optional && picks.empty()) || picks.size() > mostPicks)
        throw MapDecodeError(path, "1\u201332 plants");
}

ForestBook::Palette palette(const JSONValue& value, const std::string& path) {
    ForestBook::Palette colours =
        JSONValue::list(value, path, [](const JSONValue& code, const std::string& at) {
            // The type test comes first, so asString is called on text alone; a number and a
            // malformed code both end in the message below.
            const std::optional<ForestBook::Colour> colour =
                code.isString() ? ModelMaterials::colour(code.asString()) : std::nullopt;
            if (!colour) throw MapDecodeError(at, "a colour is \"#rrggbb\"");
            return *colour;
        });
    // Runs for each palette as it is read, so 17 colours in the first palette are reported before
    // a bad colour in the second.
    if (colours.empty() || colours.size() > mostColours)
        throw MapDecodeError(path, "1\u201316 colours a palette");
    return colours;
}

} // namespace

// The map's transparent comparator lets the view be looked up without building a string.
void known(std::string_view name, const std::string& path, const ForestBook::Plants& plants) {
    if (!plants.contains(name)) throw MapDecodeError(path, bookkit::quoted(name) + " isn't one of plants");
}

RecipeFields::RecipeFields(const JSONValue& value, std::string path, const ForestBook::Plants& plants)
    : fields_(value, std::move(path)), plants_(&plants) {}

// The result keeps its own record of members read, so it needs its own done; the parent's done
// covers no more than the key itself.
RecipeFields RecipeFields::object(std::string_view key) {
    return RecipeFields(fields_.need(key), fields_.at(key), *plants_);
}

std::optional<RecipeFields> RecipeFields::optObject(std::string_view key) {
    const JSONValue* value = fields_.value(key);
    if (!value) return std::nullopt;
    return RecipeFields(*value, fields_.at(key), *plants_);
}

// The fallback goes through the same bounds test as a value from the file, so a caller's default
// has to lie within low and high.
float RecipeFields::number(std::string_view key, double low, double high, std::optional<double> fallback) {
    const double x = fallback ? fields_.number(key, *fallback) : fields_.number(key);
    if (!(x >= low && x <= high))
        throw MapDecodeError(fields_.at(key), bookkit::rangeMessage(key, low, high));
    return static_cast<float>(x);
}

std::optional<float> RecipeFields::optNumber(std::string_view key, double low, double high) {
    if (!fields_.value(key)) return std::nullopt;
    // The member is known to be there, so the form without a fallback is the right one.
    return number(key, low, high);
}

std::int64_t RecipeFields::whole(std::string_view key, std::int64_t low, std::int64_t high,
                                 std::int64_t fallback) {
    // There is always a fallback, so a whole number can't be made a required member through this
    // reader. The fallback is held to the bounds too.
    const std::int64_t x = fields_.optInteger(key).value_or(fallback);
    if (x < low || x > high)
        throw MapDecodeError(fields_.at(key),
                             bookkit::rangeMessage(key, static_cast<double>(low), static_cast<double>(high)));
    return x;
}

ForestBook::Range RecipeFields::range(std::string_view key, double low, double high,
                                      std::optional<ForestBook::Range> fallback) {
    // `value` can be null only when a fallback was given, because need yields a reference or
    // throws; that is what makes the dereference below valid.
    const JSONValue* value = fallback ? fields_.value(key) : &fields_.need(key);
    // Returned as it stands, with no bounds test, unlike the fallback of number: the caller has to
    // pass a range that fits.
    if (!value) return *fallback;
    return ModelVary::readRange(*value, fields_.at(key), low, high,
                                std::string(key) + " is [least, most], within " + bookkit::bounds(low, high));
}

// Tests shape, name and weight in turn, each with its own message. For ["nosuch", 0] the unknown
// name is reported, where grass reports the shape.
std::vector<ForestBook::Pick> RecipeFields::picks(std::string_view key, bool optional) {
    const JSONValue* value = optional ? fields_.value(key) : &fields_.need(key);
    if (!value) return {};
    const std::string path = fields_.at(key);
    std::vector<ForestBook::Pick> picks =
        JSONValue::list(*value, path, [this](const JSONValue& element, const std::string& at) {
            const auto shape = pickShapeOf(element, at);
            if (!shape) throw MapDecodeError(at, pickShape);
            known(shape->first, at, *plants_);
            if (!isWeight(shape->second)) throw MapDecodeError(at, "a weight is over 0, at most 1,000");
            return ForestBook::Pick{std::string(shape->first), static_cast<float>(shape->second)};
        });
    countPicks(picks, optional, path);
    return picks;
}

std::vector<ForestBook::Pick> RecipeFields::grass(std::string_view key) {
    const std::string path = fields_.at(key);
    std::vector<ForestBook::Pick> picks =
        JSONValue::list(fields_.need(key), path, [this](const JSONValue& element, const std::string& at) {
            const auto shape = pickShapeOf(element, at);
            // Shape and weight share one message, so a weight of 0 or 1,001 reads as a wrong
            // shape.
            if (!shape || !isWeight(shape->second)) throw MapDecodeError(at, pickShape);
            known(shape->first, at, *plants_);
            return ForestBook::Pick{std::string(shape->first), static_cast<float>(shape->second)};
        });
    countPicks(picks, false, path);
    return picks;
}

std::string RecipeFields::plant(std::string_view key) {
    std::string name = fields_.string(key);
    known(name, fields_.at(key), *plants_);
    return name;
}

std::vector<ForestBook::Palette> RecipeFields::palettes() {
    const std::string path = fields_.at("palettes");
    // Each palette tests its own colours and count; the number of palettes is tested once all are
    // read.
    std::vector<ForestBook::Palette> out = JSONValue::list(fields_.need("palettes"), path, palette);
    if (out.empty() || out.size() > mostPalettes) throw MapDecodeError(path, "1\u201332 palettes");
    return out;
}

// Shared by the meadow and the forest's ground, so a changed bound or default here affects both
// recipes.
std::optional<ForestBook::Contact> RecipeFields::contact() {
    std::optional<RecipeFields> fields = optObject("contact");
    if (!fields) return std::nullopt;
    ForestBook::Contact contact;
    contact.strength = fields->number("strength", 0, 1);
    contact.size = fields->number("size", 0.2, 4);
    contact.most = fields->number("most", 0.1, 10, 1);
    contact.below = fields->number("below", 0.1, 10, 1.5);
    fields->done("strength, size, most, below");
    return contact;
}

// Acceptance rests on which members were asked for, and `members` is just text for the message. A
// new field therefore needs both a read before done and a mention in the caller's list.
void RecipeFields::done(std::string_view members) const {
    if (const std::optional<std::string> key = bookkit::firstUnread(fields_))
        throw MapDecodeError(fields_.at(*key), "isn't one of its fields (" + std::string(members) + ")");
}

} // namespace rovancore::forestreading
