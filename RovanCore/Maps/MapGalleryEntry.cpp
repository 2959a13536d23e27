// One entry of the gallery index: its reader, which trusts nothing in the element (kinds tested,
// texts cut, lists capped, one message naming the member's path on failure), the https rule for
// addresses, and the helpers that screens use (main route, climbs, sprints).
#include "RovanCore/Maps/MapGallery.hpp"

#include "RovanCore/Maps/MapGalleryText.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <algorithm>
#include <cmath>

namespace rovancore {

namespace {

using Entry = MapGallery::Entry;
using gallerytext::cut;
using gallerytext::isHexOf;
using gallerytext::lowered;

// A lowered text that is 64 hex digits, or none.
std::optional<std::string> hexKey(std::string_view text) {
    // The 32 counts bytes, so the text must have 64 digits; anything else gives none, and the
    // caller decides whether that matters.
    if (!isHexOf(text, 32)) return std::nullopt;
    return lowered(text);
}

// An unknown kind gives none instead of an error, so one such segment does not cost the route that
// holds it.
std::optional<Entry::Segment> readSegment(const JSONValue& json, const std::string& path) {
    JSONFields fields(json, path);
    const auto kind = segmentKindFromRaw(fields.string("kind"));
    if (!kind) return std::nullopt; // another kind: the rest of the element is not read
    Entry::Segment segment;
    segment.kind = *kind;
    segment.name = cut(fields.string("name"), 48);
    segment.start = fields.number("start", 0);
    segment.end = fields.number("end", 0);
    return segment;
}

Entry::Route readRoute(const JSONValue& json, const std::string& path) {
    JSONFields fields(json, path);
    Entry::Route route;
    route.length = fields.number("length");
    route.climb = fields.number("climb", 0);
    // The test is written as the negation of what is accepted so that NaN, for which every
    // comparison is false, is refused too. A length of 0 or 1,000,000 fails, while a climb of 0
    // passes.
    if (!(route.length > 0 && route.length < 1'000'000 && route.climb >= 0 && route.climb < 100'000))
        throw MapDecodeError(path, "its length or climb isn't a lap's");
    if (const JSONValue* profile = fields.value("profile")) {
        const std::string profilePath = fields.at("profile");
        const auto heights = JSONValue::array(*profile, profilePath);
        for (std::size_t k = 0; k < heights.size(); ++k) {
            // Heights past the cap are still read as numbers, so the whole array is checked
            // although only its start is kept.
            const double h = JSONValue::number(heights[k], JSONValue::elementPath(profilePath, k));
            // The cap goes by position in the element, not by how many heights were kept: a
            // non-finite height among the first maxProfile uses up its place, and the profile
            // comes out shorter.
            if (k < Entry::maxProfile && std::isfinite(h)) route.profile.push_back(h);
        }
    }
    if (const JSONValue* segments = fields.value("segments")) {
        const std::string segmentsPath = fields.at("segments");
        const auto elements = JSONValue::array(*segments, segmentsPath);
        for (std::size_t k = 0; k < elements.size(); ++k) {
            auto segment = readSegment(elements[k], JSONValue::elementPath(segmentsPath, k));
            // Here the cap counts kept segments, unlike the profile's, so segments of unknown
            // kinds take no place from later ones.
            if (segment && route.segments.size() < Entry::maxSegments)
                route.segments.push_back(std::move(*segment));
        }
    }
    route.id = cut(fields.string("id"), 40);
    route.name = cut(fields.string("name"), 80);
    return route;
}

// A malformed id gives none and the entry stands without a predecessor, whereas the entry's own id
// must be right. A missing version becomes 0, but mean and count stay absent, so no figure can be
// told from a figure of zero.
std::optional<Entry::Previous> readPrevious(const JSONValue& json, const std::string& path) {
    JSONFields fields(json, path);
    Entry::Previous previous;
    previous.id = lowered(fields.string("id"));
    if (!isHexOf(previous.id, 32)) return std::nullopt;
    previous.version = fields.optInteger("version").value_or(0);
    if (const JSONValue* mean = fields.value("mean"))
        previous.mean = JSONValue::number(*mean, fields.at("mean"));
    previous.count = fields.optInteger("count");
    return previous;
}

// Names come in order of first appearance across the routes, and a name shared by several routes
// is listed once.
std::vector<std::string> segmentNames(const Entry& entry, RaceSegment::Kind kind) {
    std::vector<std::string> names;
    for (const Entry::Route& route : entry.routes)
        for (const Entry::Segment& segment : route.segments)
            if (segment.kind == kind && std::find(names.begin(), names.end(), segment.name) == names.end())
                names.push_back(segment.name);
    return names;
}

} // namespace

// The key is lowered because page() puts it into the text that mapsBy compares exactly; two
// spellings of one key would otherwise be two authors. Its form is not tested here, as hexKey does
// for the reader.
Entry::Author::Author(std::string name, std::optional<std::string> key) : name(std::move(name)) {
    if (key) this->key = lowered(*key);
}

Entry::Preview::Preview(URL url, std::string sha256) : url(std::move(url)), sha256(lowered(sha256)) {}

// Only spaces and tabs are trimmed from the ends. The scheme is compared in lower case, so HTTPS
// passes as well, and an address without a host gives none.
std::optional<URL> Entry::httpsURL(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    auto url = URL::parse(text);
    if (!url || lowered(url->scheme()) != "https" || url->host().empty()) return std::nullopt;
    return url;
}

// A bad id, name, status, address list or route throws and loses the entry. A malformed author
// key, reviewer or preview hash, or an unknown tag, is dropped and the rest is kept.
Entry Entry::fromJSON(const JSONValue& json, std::string_view path) {
    JSONFields fields(json, std::string(path));
    Entry entry;

    // Lowered before it is stored, since browse looks the id up as exact text in the hidden set
    // and the ratings.
    entry.id = lowered(fields.string("id"));
    if (!isHexOf(entry.id, 32)) throw MapDecodeError(fields.at("id"), "must be a map's ID, 64 hex digits");
    entry.slug = cut(fields.optString("slug").value_or(""), 40);
    entry.name = cut(fields.string("name"), 80);
    if (entry.name.empty()) throw MapDecodeError(fields.at("name"), "can't be empty");
    entry.blurb = cut(fields.optString("blurb").value_or(""), 600);
    // A missing version, 0 and -3 all become 1.
    entry.version = std::max<std::int64_t>(fields.optInteger("version").value_or(1), 1);

    {
        JSONFields author(fields.need("author"), fields.at("author"));
        // A key that is not 64 hex digits is dropped, and page() then identifies the author by the
        // folded name.
        if (auto key = author.optString("key")) entry.author.key = hexKey(*key);
        entry.author.name = cut(author.string("name"), 40);
    }

    if (auto license = fields.optString("license")) entry.license = cut(*license, 64);
    entry.added = fields.number("added", 0);

    const auto status = galleryStatusFromRaw(fields.string("status"));
    if (!status) throw MapDecodeError(fields.at("status"), "must be checked or community");
    entry.status = *status;

    if (auto reviewer = fields.optString("reviewer")) entry.reviewer = hexKey(*reviewer);

    for (const std::string& text : fields.strings("tags")) {
        const auto tag = galleryTagFromRaw(text);
        if (tag && std::find(entry.tags.begin(), entry.tags.end(), *tag) == entry.tags.end())
            entry.tags.push_back(*tag);
    }

    entry.bytes = std::max<std::int64_t>(fields.optInteger("bytes").value_or(0), 0);

    const std::vector<std::string> urls = fields.strings("urls");
    // The cap counts addresses looked at, not those kept: if the first maxURLs are all refused, a
    // good one after them is not tried and the entry fails below.
    for (std::size_t i = 0; i < urls.size() && i < maxURLs; ++i)
        if (auto url = httpsURL(urls[i])) entry.urls.push_back(std::move(*url));
    if (entry.urls.empty()) throw MapDecodeError(fields.at("urls"), "needs at least one https address");

    if (const JSONValue* preview = fields.value("preview")) {
        JSONFields previewFields(*preview, fields.at("preview"));
        const std::string sha256 = lowered(previewFields.string("sha256"));
        auto url = httpsURL(previewFields.string("url"));
        // A preview is kept only with both a usable address and a full hash; otherwise the entry
        // simply has none.
        if (url && isHexOf(sha256, 32)) entry.preview = Preview(std::move(*url), sha256);
    }

    {
        // Every route is read, so a broken one fails the entry, but only the first ones are kept.
        const std::string routesPath = fields.at("routes");
        const auto elements = JSONValue::array(fields.need("routes"), routesPath);
        for (std::size_t j = 0; j < elements.size(); ++j) {
            Route route = readRoute(elements[j], JSONValue::elementPath(routesPath, j));
            if (entry.routes.size() < maxRoutes) entry.routes.push_back(std::move(route));
        }
    }
    if (entry.routes.empty()) throw MapDecodeError(fields.at("routes"), "needs at least one route");

    if (const JSONValue* previous = fields.value("previous"))
        entry.previous = readPrevious(*previous, fields.at("previous"));
    return entry;
}

// The first route long enough for listing wins, even if a later one is longer: laps of 2,100,
// 6,000 and 9,000 m give the 6,000 m one. Without such a route the longest is taken, the earlier
// one on a tie. The result is null only when there are no routes, and it points into this entry's
// routes, so it must not outlive them or a change to the list.
const Entry::Route* Entry::main() const {
    const Route* longest = nullptr;
    for (const Route& route : routes) {
        if (MapGallery::isListedLap(route.length)) return &route;
        if (!longest || route.length > longest->length) longest = &route;
    }
    return longest;
}

std::vector<std::string> Entry::koms() const {
    return segmentNames(*this, RaceSegment::Kind::kom);
}

std::vector<std::string> Entry::sprints() const {
    return segmentNames(*this, RaceSegment::Kind::sprint);
}

} // namespace rovancore
