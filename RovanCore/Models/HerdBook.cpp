// The reader of herds.json. A herd's numbers are all read before any is tested, and tested on the
// file's 64-bit values before they become floats.
#include "RovanCore/Models/HerdBook.hpp"

#include "RovanCore/Models/BookKit.hpp"
#include "RovanJSON/JSON.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <cmath>

namespace rovancore {

namespace {

// readEntries gets the byte cap and the parse limits together from here. The strings limit covers
// kind and model names alike, since both arrive as JSON strings.
constexpr bookkit::BookFile file{.name = "herds.json",
                                 .maxBytes = HerdBook::maxBytes,
                                 .limits = {.depth = 8, .values = 20'000, .stringBytes = 256}};

// Faults surface in the order of the reads: the model first, then a number of the wrong type, then
// a number out of range.
HerdBook::Herd readHerd(const JSONValue& value, const std::string& path) {
    JSONFields fields(value, path);
    HerdBook::Herd herd;
    const JSONValue& model = fields.need("model");
    if (!model.isString() || !bookkit::isModelName(model.asString()))
        throw MapDecodeError(fields.at("model"), "a model is its name (\"deer\") or \"base:<name>\"");
    herd.model = model.asString();
    const double count = fields.number("count");
    const double spread = fields.number("spread");
    const double spacing = fields.number("spacing", 0);
    const double sink = fields.number("sink", 0);
    // Each range is written as what is allowed and then negated, so a NaN would be refused as
    // well. A count of 200 passes, while 2.5 fails because trunc gives 2.
    if (!(count >= 1 && count <= 200 && std::trunc(count) == count))
        throw MapDecodeError(fields.at("count"), "1\u2013200 animals");
    if (!(spread > 0 && spread <= 2000)) throw MapDecodeError(fields.at("spread"), "spread is 0\u20132000 m");
    // Spacing and sink share one test and one message, so a sink of 6 is reported at the path of
    // spacing.
    if (!(spacing >= 0 && spacing <= 100 && std::fabs(sink) <= 5))
        throw MapDecodeError(fields.at("spacing"), "spacing is 0\u2013100 m, sink within 5 m");
    if (const JSONValue* vary = fields.value("vary")) herd.vary = ModelVary::read(*vary, fields.at("vary"));
    // This has to follow the last read, vary included, because a member not yet asked for would be
    // refused as unknown.
    bookkit::refuseUnread(fields, "a herd (model, count, spread, spacing, sink, vary)");
    // The cast loses nothing, as count is by now a whole number from 1 to 200.
    herd.count = static_cast<std::int64_t>(count);
    herd.spread = static_cast<float>(spread);
    herd.spacing = static_cast<float>(spacing);
    herd.sink = static_cast<float>(sink);
    return herd;
}

} // namespace

HerdBook HerdBook::read(std::span<const std::uint8_t> data) {
    return {bookkit::readEntries(data, file, "herds", "expected { \"kind\": { \u2026 } }", readHerd)};
}

HerdBook HerdBook::read(std::string_view data) {
    return read(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

} // namespace rovancore
