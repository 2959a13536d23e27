// The landmark book read whole. Everything outside the kinds is read first (boats, avenue, heights,
// placed models, sites, then the top level's unknown keys), the kinds after in ascending order of
// name, and the sites' kinds last, so a file with several faults always reports the same one.
#include "RovanCore/Models/BookKit.hpp"
#include "RovanCore/Models/LandmarkReading.hpp"
#include "RovanCore/Models/MapProps.hpp"
#include "RovanJSON/JSON.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <algorithm>
#include <utility>

namespace rovancore {

namespace {

using namespace landmarkreading;

constexpr bookkit::BookFile file{.name = LandmarkBook::entry,
                                 .maxBytes = LandmarkBook::maxBytes,
                                 .limits = {.depth = 8, .values = 50'000, .stringBytes = 256}};

// One message at the list's path covers both too many boats and a malformed reference. Only the
// form of a reference is tested here; whether the model exists is left to check().
std::vector<std::string> readBoats(JSONFields& top) {
    std::vector<std::string> boats = top.strings("boats");
    if (boats.size() > LandmarkBook::mostBoats ||
        !std::all_of(boats.begin(), boats.end(), [](const std::string& b) { return MapProps::validRef(b); }))
        throw MapDecodeError(top.at("boats"), "up to 64 models, each its name or \"library:name\"");
    return boats;
}

// No avenue member gives none. When there is one, from and to must be strings, while start and end
// fall back to the struct's 0. The two kinds aren't looked up here: check() only warns about an
// unknown one, so the book must still read.
std::optional<LandmarkBook::Avenue> readAvenue(JSONFields& top) {
    const JSONValue* value = top.value("avenue");
    if (!value) return std::nullopt;
    JSONFields fields(*value, top.at("avenue"));
    LandmarkBook::Avenue avenue;
    avenue.from = fields.string("from");
    avenue.to = fields.string("to");
    avenue.start = fields.number("start", avenue.start);
    avenue.end = fields.number("end", avenue.end);
    bookkit::refuseUnread(fields, "the avenue (from, to, start, end)");
    return avenue;
}

// The heights may be left out as a whole but not in part, as none of the four members has a
// default. The two vectors are read before cap and share, which settles the fault reported when
// several are wrong.
std::optional<LandmarkBook::Heights> readHeights(JSONFields& top) {
    const JSONValue* value = top.value("heights");
    if (!value) return std::nullopt;
    JSONFields fields(*value, top.at("heights"));
    LandmarkBook::Heights heights;
    heights.cluster = vectorOf<2>(fields.need("cluster"), fields.at("cluster"));
    heights.skyscraper = vectorOf<2>(fields.need("skyscraper"), fields.at("skyscraper"));
    heights.cap = fields.number("cap");
    heights.share = fields.number("share");
    bookkit::refuseUnread(fields, "the heights (cap, share, cluster, skyscraper)");
    return heights;
}

} // namespace

// In each initialiser the outer name is the member and the inner one the parameter. The avenue,
// heights, placed models and sites stay empty.
LandmarkBook::LandmarkBook(std::map<std::string, Landmark, std::less<>> landmarks,
                           std::vector<std::string> boats)
    : landmarks(std::move(landmarks)), boats(std::move(boats)) {}

LandmarkBook LandmarkBook::read(std::span<const std::uint8_t> data) {
    const JSONValue json = bookkit::parse(data, file);
    JSONFields top(json, "");
    // The shape of the kinds is tested before anything else is read, though their contents wait
    // until the loop below. The reference points into json, which must therefore stay alive until
    // that loop ends.
    const JSONValue& kinds = top.need("landmarks");
    if (!kinds.isObject()) throw MapDecodeError(top.at("landmarks"), "expected { \"kind\": { \u2026 } }");
    LandmarkBook book;
    book.boats = readBoats(top);
    book.avenue = readAvenue(top);
    book.heights = readHeights(top);
    // The length is tested only after the list is read, so a bad element is reported ahead of too
    // many elements. The sites below follow the same order.
    book.placed = top.optList("placed", placedModel);
    if (book.placed.size() > mostPlaced) throw MapDecodeError(top.at("placed"), "up to 4,096 placed models");
    book.sites = top.optList("sites", site);
    if (book.sites.size() > mostSites) throw MapDecodeError(top.at("sites"), "up to 1,024 sites");
    // All six members have been asked for by now. Moving one of the reads below this line would
    // make its member count as unknown.
    bookkit::refuseUnread(top, "landmarks.json (landmarks, boats, avenue, heights, placed, sites)");

    // Serves only to build the paths of the kinds. Their names are free, so there is no unknown
    // key to refuse at this level.
    const JSONFields entries(kinds, top.at("landmarks"));
    for (const JSONValue::Member* member : bookkit::inKeyOrder(kinds)) {
        std::string at = entries.at(member->key());
        // The name is tested before the body, so a badly named kind is refused for its name even
        // when its contents are faulty too.
        if (!isKind(member->key()))
            throw MapDecodeError(std::move(at), "a kind is 1\u201364 letters, digits and hyphens");
        // Keys arrive in ascending order, so the end of the map is the right hint and each
        // insertion avoids a search.
        book.landmarks.emplace_hint(book.landmarks.end(), member->key(), landmark(member->value(), at));
    }

    // A site may name any kind, so this can run only once all of them are in the book. A kind that
    // has fitted models but no model of its own is refused here too.
    for (std::size_t i = 0; i < book.sites.size(); ++i) {
        const std::string& kind = book.sites[i].kind;
        const auto found = book.landmarks.find(kind);
        if (found == book.landmarks.end() || !found->second.model)
            throw MapDecodeError(JSONValue::elementPath("sites", i) + ".kind",
                                 bookkit::quoted(kind) +
                                     " isn't a kind of the book's landmarks with a model");
    }
    return book;
}

// Looks at the same characters as bytes, without copying them, so both overloads give the same
// book and the same faults.
LandmarkBook LandmarkBook::read(std::string_view data) {
    return read(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

} // namespace rovancore
