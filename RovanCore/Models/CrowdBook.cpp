// The reader of crowds.json. A crowd's members are read in a fixed order (models, vary, flags,
// gather), and a tint set's materials in ascending order, so a file with several faults always
// reports the same one.
#include "RovanCore/Models/CrowdBook.hpp"

#include "RovanCore/Models/BookKit.hpp"
#include "RovanCore/Models/ModelMaterials.hpp"
#include "RovanCore/Models/OBJModel.hpp"
#include "RovanJSON/JSON.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <algorithm>

namespace rovancore {

namespace {

using Tints = std::map<std::string, CrowdBook::Colour, std::less<>>;

// Byte cap, nesting, values and string length are handed over together with the file's name. The
// number of countries has no limit of its own in this reader, so these bound it.
constexpr bookkit::BookFile file{.name = "crowds.json",
                                 .maxBytes = CrowdBook::maxBytes,
                                 .limits = {.depth = 8, .values = 20'000, .stringBytes = 256}};

constexpr std::size_t mostModels = 32;
constexpr std::size_t mostKinds = 8;
constexpr std::size_t mostParked = 8;
// One constant serves two tests: materials in readTintSet, sets in readGather. Changing it moves
// both.
constexpr std::size_t mostTints = 16; // sets, and materials in a set

// True for an empty list, which is what lets "parked" be empty; a list that needs an entry has to
// test that itself.
bool modelNames(const std::vector<std::string>& refs) {
    return std::all_of(refs.begin(), refs.end(),
                       [](const std::string& ref) { return bookkit::isModelName(ref); });
}

Tints readTintSet(const JSONValue& value, const std::string& path) {
    if (!value.isObject() || value.size() < 1 || value.size() > mostTints)
        throw MapDecodeError(path, "a set of tints: { \"paint\": \"#rrggbb\", \u2026 }");
    Tints set;
    for (const JSONValue::Member* member : bookkit::inKeyOrder(value)) {
        const JSONValue& code = member->value();
        // A value that isn't a string becomes "no colour", so it gets the same refusal as a
        // malformed code. The path is the set's, not the material's.
        const std::optional<CrowdBook::Colour> colour =
            code.isString() ? ModelMaterials::colour(code.asString()) : std::nullopt;
        if (!colour) throw MapDecodeError(path, "a colour is \"#rrggbb\"");
        // Members come in ascending order, so the end is the right hint.
        set.emplace_hint(set.end(), member->key(), *colour);
    }
    return set;
}

CrowdBook::Gather readGather(const JSONValue& value, std::string path) {
    JSONFields fields(value, std::move(path));
    CrowdBook::Gather gather;
    gather.at = fields.strings("at");
    // An empty list is refused, so a gather without any place to gather doesn't read.
    if (gather.at.empty() || gather.at.size() > mostKinds ||
        !std::all_of(gather.at.begin(), gather.at.end(),
                     [](const std::string& kind) { return ModelNames::isValid(kind); }))
        throw MapDecodeError(fields.at("at"),
                             "1\u20138 kinds of the map's set pieces (landmarks.json's sites)");
    // Tested as written; a default watch is a third of the 64-bit within.
    const double within = bookkit::number(fields, "within", 600, 50, 5000, "50\u20135,000 metres");
    gather.within = static_cast<float>(within);
    // Must follow `within`. A within of 900 gives a default watch of 300; a within of 300 refuses
    // a watch of 400.
    gather.watch =
        static_cast<float>(bookkit::number(fields, "watch", within / 3, 0, within, "0 to within's metres"));
    gather.turnout = static_cast<float>(bookkit::number(fields, "turnout", 1, 0, 1, "a share, 0\u20131"));
    gather.parked = fields.strings("parked");
    if (gather.parked.size() > mostParked || !modelNames(gather.parked))
        throw MapDecodeError(fields.at("parked"),
                             "0\u20138 vehicles, each its model's name (\"mars-buggy\") or \"base:<name>\"");
    // The default stands in for a missing member alone: a written 0 stays 0 and means no groups.
    gather.groups = fields.optInteger("groups").value_or(2);
    if (gather.groups < 0 || gather.groups > 4)
        throw MapDecodeError(fields.at("groups"), "0\u20134 groups a climb");
    gather.tints = fields.optList("tints", readTintSet);
    // Counted after the sets are read, so a fault inside a set is reported before there being too
    // many.
    if (gather.tints.size() > mostTints) throw MapDecodeError(fields.at("tints"), "up to 16 sets of tints");
    bookkit::refuseUnread(fields, "gather (at, within, watch, turnout, parked, groups, tints)");
    return gather;
}

CrowdBook::Crowd readCrowd(const JSONValue& value, const std::string& path) {
    JSONFields fields(value, path);
    CrowdBook::Crowd crowd;
    // Read by hand rather than as a list of strings, so a wrong shape, a wrong count and a bad
    // name are all refused at the list's own path, without an index.
    const JSONValue& models = fields.need("models");
    const std::string modelsPath = fields.at("models");
    if (!models.isArray() || models.size() < 1 || models.size() > mostModels)
        throw MapDecodeError(modelsPath, "1\u201332 model names");
    for (const JSONValue& model : models.elements()) {
        if (!model.isString() || !bookkit::isModelName(model.asString()))
            throw MapDecodeError(modelsPath, "a model is its name (\"spectator-mars-1\") or \"base:<name>\"");
        crowd.models.emplace_back(model.asString());
    }
    // Without "vary" the crowd keeps a default ModelVary.
    if (const JSONValue* vary = fields.value("vary")) crowd.vary = ModelVary::read(*vary, fields.at("vary"));
    crowd.flags = static_cast<float>(bookkit::number(fields, "flags", 0, 0, 1, "flags is a share, 0\u20131"));
    // Without "gather" the field stays empty, which is not the same as an empty object: that one
    // is refused for its missing kinds.
    if (const JSONValue* gather = fields.value("gather"))
        crowd.gather = readGather(*gather, fields.at("gather"));
    // Comes after the last member is read, since what is unread by now is refused as unknown.
    bookkit::refuseUnread(fields, "a crowd (models, vary, flags, gather)");
    return crowd;
}

} // namespace

CrowdBook CrowdBook::read(std::span<const std::uint8_t> data) {
    // The shared entry reader calls readCrowd for the countries under "crowds", and the braces put
    // the resulting map into the book's one field.
    return {bookkit::readEntries(data, file, "crowds", "expected { \"country\": { \u2026 } }", readCrowd)};
}

CrowdBook CrowdBook::read(std::string_view data) {
    return read(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

} // namespace rovancore
