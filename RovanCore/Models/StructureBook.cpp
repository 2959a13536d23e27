// The reader and check of structures.json.
#include "RovanCore/Models/StructureBook.hpp"

#include "RovanCore/Language/Graphemes.hpp"
#include "RovanCore/Maps/MapWad.hpp"
#include "RovanCore/Models/BookKit.hpp"
#include "RovanJSON/JSON.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <cmath>
#include <utility>

namespace rovancore {

namespace {

// Reads structures.json into a StructureBook: climbs with their bends, the switch for finding
// bends, and the countries with galleries. `read` parses within these limits and passes one shared
// view of the top object to readBends and then readGalleries, so a fault in the bends is met
// before one in the galleries. Both parts are optional and leave the book's defaults when absent.
// `check` wraps `read` and turns its failure into an issue.
constexpr bookkit::BookFile file{.name = StructureBook::entry,
                                 .maxBytes = StructureBook::maxBytes,
                                 .limits = {.depth = 8, .values = 100'000, .stringBytes = 256},
                                 .refusal = bookkit::BookFile::Refusal::count};

constexpr std::size_t longestName = 60; // characters
constexpr std::size_t mostBends = 99;
// The bound itself is allowed; 1,000,000 metres is the 1,000 km that the error speaks of.
constexpr double mostFromOrigin = 1'000'000; // metres, either way

StructureBook::Climb readClimb(const JSONValue& value, const std::string& path) {
    JSONFields fields(value, path);
    StructureBook::Climb climb;
    climb.name = fields.optString("name");
    // An absent name stays empty in the optional and skips the test. Length is in graphemes, so
    // accented letters count once each.
    if (climb.name && graphemeCount(*climb.name) > longestName)
        throw MapDecodeError(fields.at("name"), "a climb's name is up to 60 characters");
    const std::string bendsAt = fields.at("bends");
    // The whole list is turned into points before it is counted, so a malformed point is reported
    // ahead of a wrong number of bends.
    const std::vector<JSONPoint> bends = JSONValue::list(fields.need("bends"), bendsAt, &JSONValue::point);
    if (bends.empty() || bends.size() > mostBends)
        throw MapDecodeError(bendsAt, "a climb has 1\u201399 numbered bends");
    climb.bends.reserve(bends.size());
    // The index is kept for the error path: in [[0, 0], [0, 1000001]] the second bend fails at
    // element 1.
    for (std::size_t j = 0; j < bends.size(); ++j) {
        const JSONPoint& bend = bends[j];
        // Written so that a NaN fails too.
        if (!(std::fabs(bend.x) <= mostFromOrigin && std::fabs(bend.y) <= mostFromOrigin))
            throw MapDecodeError(JSONValue::elementPath(bendsAt, j),
                                 "a point is within 1,000 km of the map's origin");
        climb.bends.push_back({bend.x, bend.y});
    }
    climb.routes = fields.strings("routes");
    // The error sits at the list as a whole, so its text quotes the id to show which one failed.
    for (const std::string& route : climb.routes)
        if (!MapWad::isName(route))
            throw MapDecodeError(fields.at("routes"), bookkit::quoted(route) + " isn't a route's id");
    bookkit::refuseUnread(fields, "a climb (name, bends, routes)");
    return climb;
}

void readBends(JSONFields& top, StructureBook& book) {
    const JSONValue* value = top.value("bends");
    if (!value) return;
    JSONFields fields(*value, top.at("bends"));
    book.findBends = fields.boolean("find", book.findBends);
    // Each climb is read before the count is tested, so a faulty climb is reported ahead of a 65th
    // one.
    book.climbs = fields.optList("climbs", readClimb);
    if (book.climbs.size() > StructureBook::mostClimbs)
        throw MapDecodeError(fields.at("climbs"), "at most 64 climbs");
    bookkit::refuseUnread(fields, "bends (climbs, find)");
}

std::vector<Biome> readGalleries(JSONFields& top) {
    std::vector<Biome> galleries;
    const JSONValue* value = top.value("galleries");
    if (!value) return galleries;
    JSONFields fields(*value, top.at("galleries"));
    // Words are appended as they come, with no sorting or search for repeats, so file order holds.
    for (const std::string& word : fields.strings("countries")) {
        const std::optional<Biome> biome = biomeFromFileName(word);
        if (!biome)
            throw MapDecodeError(fields.at("countries"), bookkit::quoted(word) + " isn't a country (" +
                                                             bookkit::countryWords() + ")");
        galleries.push_back(*biome);
    }
    bookkit::refuseUnread(fields, "galleries (countries)");
    return galleries;
}

} // namespace

// Inside each initialiser's brackets the name means the parameter, not the member. The reader's
// limits aren't applied here.
StructureBook::StructureBook(std::vector<Climb> climbs, bool findBends, std::vector<Biome> galleries)
    : climbs(std::move(climbs)), findBends(findBends), galleries(std::move(galleries)) {}

StructureBook StructureBook::read(std::span<const std::uint8_t> data) {
    const JSONValue json = bookkit::parse(data, file);
    JSONFields top(json, "");
    StructureBook book;
    readBends(top, book);
    book.galleries = readGalleries(top);
    // Comes after both readers, since they take their members through this same `top`.
    bookkit::refuseUnread(top, "structures.json (bends, galleries)");
    return book;
}

StructureBook StructureBook::read(std::string_view data) {
    return read(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

StructureBook::Checked StructureBook::check(std::span<const std::uint8_t> data) {
    Checked checked;
    checked.book = bookkit::checked(entry, checked.issues, [&] { return read(data); });
    return checked;
}

} // namespace rovancore
