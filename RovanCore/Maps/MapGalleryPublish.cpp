// The writing side of the gallery index: a new document, a map's entry made from the report of its
// check (refused unless the map passes, meets the listing rule, has https downloads and a
// maintainer's or valid curator's signature), the entry's JSON, and publishing and signing.
#include "RovanCore/Courses/Course.hpp"
#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Maps/MapGallery.hpp"
#include "RovanCore/Maps/MapValidation.hpp"
#include "RovanCore/Support/UTCDate.hpp"
#include "RovanJSON/JSONEmit.hpp"
#include "VoverAvu/Crypto/Identity.hpp"

#include <algorithm>
#include <cmath>

namespace rovancore {

namespace {

using Entry = MapGallery::Entry;
using Reason = MapGallery::Failure::Reason;
using Members = std::vector<std::pair<std::string, JSONValue>>;

// The reader takes serials below this; every whole double below it is exact.
constexpr double serialBound = 1e15;

// std::round takes halves away from zero, so 12.34 becomes 12.3 and 12.35 or a little more becomes
// 12.4.
double toTenth(double x) {
    return std::round(x * 10) / 10;
}

// Metres climbed per kilometre of lap, a lap under 100 m counting as 100 m.
double climbingDensity(const MapRouteSummary& route) {
    // The floor of 0.1 km also keeps a lap of length zero from dividing by zero. A lap of 2,000 m
    // with 24 m of ascent gives 12; a 50 m lap with 1 m gives 1 / 0.1 = 10, not 20.
    return route.ascent / std::max(route.lapLength / 1000, 0.1);
}

JSONValue texts(std::vector<std::string> items) {
    std::vector<JSONValue> values;
    values.reserve(items.size());
    for (std::string& item : items)
        values.emplace_back(std::move(item));
    return JSONValue::makeArray(std::move(values));
}

JSONValue numbers(std::span<const double> items) {
    std::vector<JSONValue> values(items.begin(), items.end());
    return JSONValue::makeArray(std::move(values));
}

JSONValue routeJSON(const Entry::Route& route) {
    std::vector<JSONValue> segments;
    segments.reserve(route.segments.size());
    for (const Entry::Segment& s : route.segments)
        segments.push_back(JSONValue::makeObject({{"kind", JSONValue(toRaw(s.kind))},
                                                  {"name", JSONValue(s.name)},
                                                  {"start", JSONValue(s.start)},
                                                  {"end", JSONValue(s.end)}}));
    return JSONValue::makeObject({{"id", JSONValue(route.id)},
                                  {"name", JSONValue(route.name)},
                                  {"length", JSONValue(route.length)},
                                  {"climb", JSONValue(route.climb)},
                                  {"profile", numbers(route.profile)},
                                  {"segments", JSONValue::makeArray(std::move(segments))}});
}

// A summary without a lap still gives a route, with its length and climb in whole metres but an
// empty profile and no segments.
Entry::Route entryRoute(const MapRouteSummary& summary) {
    Entry::Route route;
    route.id = summary.id;
    route.name = summary.name;
    route.length = std::round(summary.lapLength);
    route.climb = std::round(summary.ascent);
    if (summary.lap) {
        route.profile = Entry::profile(summary.lap->course().elevations());
        // Start and end are rounded each on its own, so a very short segment can end where it
        // starts: 100.6 to 101.3 becomes 101 to 101.
        for (const RaceSegment& segment : summary.lap->segments())
            route.segments.push_back(
                {segment.kind, segment.name, std::round(segment.start), std::round(segment.end)});
    }
    return route;
}

} // namespace

// The serial starts at 0, so the first call of published makes it 1. The members maintainer,
// signature and updated are missing until publishing and signing add them.
MapGallery::Document MapGallery::emptyDocument() {
    return {{"format", JSONValue(format)},
            {"version", JSONValue(formatVersion)},
            {"serial", JSONValue(0)},
            {"issued", JSONValue(0)},
            {"maps", JSONValue::makeArray({})},
            {"curators", JSONValue::makeArray({})},
            {"tallies", JSONValue::makeArray({})}};
}

// The maintainer's key goes in before the bytes are made, and the signature goes in last, over
// those bytes. Whoever changes a member afterwards has to sign again. The document is held by
// value, so a throw on the way hands no half-signed one back.
MapGallery::Document MapGallery::signedBy(Document doc, const voveravu::Key32& maintainer,
                                          const Signer& sign) {
    doc["maintainer"] = JSONValue(voveravu::hex(maintainer));
    voveravu::Bytes bytes;
    try {
        // A number that can't be written as JSON surfaces here as a JSONWriteError; it is turned
        // into a Failure, so callers have the same type to catch as for a signer that returns
        // nothing.
        bytes = signedBytes(JSONValue::makeObject(Members(doc.begin(), doc.end())));
    } catch (const JSONWriteError& e) {
        throw Failure(Reason::cannotSign, "the index can't be signed: " + std::string(e.what()));
    }
    // A stand-in signature would publish an index that every reader refuses.
    const auto signature = sign(bytes);
    if (!signature) throw Failure(Reason::cannotSign, "the index can't be signed: signing failed");
    doc["signature"] = JSONValue(voveravu::hex(*signature));
    return doc;
}

MapGallery::Document MapGallery::signedBy(Document doc, const voveravu::Identity& maintainer) {
    return signedBy(std::move(doc), maintainer.publicKey(),
                    [&](voveravu::ByteView message) { return maintainer.sign(message); });
}

// Serial, time and day are all written before signedBy runs, because the signature must be made
// over the new values. Both refusals come before the first write to the document.
MapGallery::Document MapGallery::published(Document doc, const voveravu::Key32& maintainer,
                                           const Signer& sign, double at) {
    // A serial that is missing, not a number, not finite or negative counts as 0, so the next one
    // is 1. A fraction is dropped: 41.7 counts as 41 and gives 42.
    double serial = 0;
    if (const auto it = doc.find("serial"); it != doc.end() && it->second.isNumber()) {
        const double x = it->second.asDouble();
        if (std::isfinite(x) && x >= 0) serial = std::trunc(x);
    }
    const double next = serial + 1;
    // The bound is exclusive: after 999999999999998 comes 999999999999999, and after that
    // publishing is refused. The test must stay ahead of the cast to int64_t below, which is
    // undefined for a double out of its range.
    if (!(next < serialBound))
        throw Failure(Reason::serialTooLarge, "the next serial would be " + JSONValue::canonicalNumber(next) +
                                                  "; a gallery's serial must stay below 1000000000000000");
    if (!std::isfinite(at)) throw Failure(Reason::badTime, "the publishing time isn't a number of seconds");
    doc["serial"] = JSONValue(static_cast<std::int64_t>(next));
    // Only the issued time is rounded to whole seconds; the day text is worked out from the time
    // as given.
    doc["issued"] = JSONValue(std::round(at));
    doc["updated"] = JSONValue(UTCDate::of(at).dayText());
    return signedBy(std::move(doc), maintainer, sign);
}

MapGallery::Document MapGallery::published(Document doc, const voveravu::Identity& maintainer, double at) {
    return published(
        std::move(doc), maintainer.publicKey(),
        [&](voveravu::ByteView message) { return maintainer.sign(message); }, at);
}

// The refusals run in a fixed order (check, listing rule, addresses, signer), so a map with
// several problems reports just the first. The entry is filled in only after the last of them.
Entry Entry::make(const MapReport& report, std::int64_t bytes, std::vector<URL> urls,
                  std::optional<Preview> preview, std::optional<std::vector<Tag>> tags, double added,
                  std::span<const std::string> maintainerKeys, std::span<const Curator> curators) {
    // The file and the content hash are asked for as well because both are dereferenced below
    // without another test. Only the first error is quoted; a report without errors gets the
    // fallback text.
    if (!report.ok() || !report.file || !report.contentHash) {
        const std::vector<MapIssue> errors = report.errors();
        throw Failure(Reason::mapNotChecked,
                      "it doesn't pass `rovan map check`: " +
                          (errors.empty() ? "it can't be read" : errors[0].description()));
    }

    std::vector<double> laps;
    laps.reserve(report.routes.size());
    for (const MapRouteSummary& route : report.routes)
        laps.push_back(route.lapLength);
    if (auto problem = MapGallery::listingProblem(laps))
        throw Failure(Reason::notListed, std::move(*problem));

    // A host-less address would be published and then dropped by every reader.
    const bool https = !urls.empty() && std::all_of(urls.begin(), urls.end(), [](const URL& url) {
        return httpsURL(url.string()).has_value();
    });
    // all_of is true of an empty list, hence the separate test for one. A single address that
    // httpsURL turns down refuses the map, even beside good ones.
    if (!https) throw Failure(Reason::notHTTPS, "it needs at least one https download address");

    std::vector<std::string> signers;
    // A wad's signatures are taken before a package's. With neither, the check is empty, no key
    // matches and the map ends in the noSigner refusal.
    const MapPackage::SignatureCheck check = report.wad       ? report.wad->signatureCheck()
                                             : report.package ? report.package->signatureCheck()
                                                              : MapPackage::SignatureCheck{};
    for (const MapPackage::Signature& good : check.good)
        signers.push_back(voveravu::hex(good.key));
    // Keys are compared as exact text, so the maintainers' and curators' keys must be spelled the
    // way voveravu::hex writes them.
    const auto signedByKey = [&](std::string_view key) {
        return std::find(signers.begin(), signers.end(), key) != signers.end();
    };

    Entry entry;
    // One maintainer's signature settles the status: curators are then not looked at, and no
    // reviewer is set.
    if (std::any_of(maintainerKeys.begin(), maintainerKeys.end(), signedByKey)) {
        entry.status = Status::checked;
    } else {
        // Only a curator a maintainer countersigned may vouch: any key could pose as one otherwise.
        const auto vouching = std::find_if(curators.begin(), curators.end(), [&](const Curator& curator) {
            // Both halves are needed: the curator's key signed this map, and the maintainers' keys
            // bear the curator out. If several qualify, the first in the list becomes the
            // reviewer.
            return signedByKey(curator.key) && curator.isValid(maintainerKeys);
        });
        if (vouching == curators.end())
            throw Failure(
                Reason::noSigner,
                "no maintainer or curator has signed it: a maintainer signs it (`rovan map sign <map> "
                "--key ~/.rovan/maintainer.key --countersign`), or a curator countersigns it (`rovan "
                "gallery countersign <map> --key <curator key>`)");
        entry.status = Status::community;
        entry.reviewer = vouching->key;
    }

    const MapFile& file = *report.file;
    // The id follows the content, so a map with another content hash gets another id, while the
    // slug carries the id written in the map's own file.
    entry.id = voveravu::hex(*report.contentHash);
    entry.slug = file.id;
    entry.name = file.name;
    entry.blurb = file.blurb;
    entry.version = file.version;
    entry.author.name = file.author.name;
    if (report.signedBy) entry.author.key = voveravu::hex(*report.signedBy);
    entry.license = file.license;
    entry.added = std::round(added);
    // A given list replaces the derived tags even when it is empty, since the test is whether
    // there is a list, not whether it has items.
    entry.tags = tags ? std::move(*tags) : tagsOf(report);
    entry.bytes = bytes;
    entry.urls = std::move(urls);
    entry.preview = std::move(preview);
    for (const MapRouteSummary& route : report.routes)
        entry.routes.push_back(entryRoute(route));
    return entry;
}

JSONValue Entry::json() const {
    std::vector<std::string> tagIDs;
    for (Tag tag : tags)
        tagIDs.emplace_back(toRaw(tag));
    std::vector<std::string> addresses;
    for (const URL& url : urls)
        addresses.push_back(url.string());
    Members authorMembers = {{"name", JSONValue(author.name)}};
    addIfPresent(authorMembers, "key", author.key);
    std::vector<JSONValue> routeValues;
    for (const Route& route : routes)
        routeValues.push_back(routeJSON(route));

    Members members = {
        {"id", JSONValue(id)},
        {"slug", JSONValue(slug)},
        {"name", JSONValue(name)},
        {"blurb", JSONValue(blurb)},
        {"version", JSONValue(version)},
        {"added", JSONValue(added)},
        {"status", JSONValue(toRaw(status))},
        {"tags", texts(std::move(tagIDs))},
        {"bytes", JSONValue(bytes)},
        {"urls", texts(std::move(addresses))},
        {"author", JSONValue::makeObject(std::move(authorMembers))},
        {"routes", JSONValue::makeArray(std::move(routeValues))},
    };
    addIfPresent(members, "license", license);
    addIfPresent(members, "reviewer", reviewer);
    if (preview)
        members.emplace_back("preview", JSONValue::makeObject({{"url", JSONValue(preview->url.string())},
                                                               {"sha256", JSONValue(preview->sha256)}}));
    // make doesn't fill in previous, so this member appears only for an entry that got it
    // elsewhere.
    if (previous) {
        Members was = {{"id", JSONValue(previous->id)}, {"version", JSONValue(previous->version)}};
        addIfPresent(was, "mean", previous->mean);
        addIfPresent(was, "count", previous->count);
        members.emplace_back("previous", JSONValue::makeObject(std::move(was)));
    }
    return JSONValue::makeObject(std::move(members));
}

// Resamples the heights to 64 points, evenly spaced by index, with linear interpolation; two or
// more heights always give 64 values, fewer give as many as came in. For heights 10 and 20, point
// 32 lies at x = 32/63 = 0.508 and comes out as 15.1.
std::vector<double> Entry::profile(std::span<const double> heights) {
    const std::size_t n = heights.size();
    if (n == 0) return {};
    if (n == 1) return {toTenth(heights[0])};
    constexpr int points = 64;
    std::vector<double> out;
    out.reserve(points);
    for (int i = 0; i < points; ++i) {
        const double x = static_cast<double>(i) / (points - 1) * static_cast<double>(n - 1);
        // At the last point x is n - 1, and without the clamp heights[j + 1] would read past the
        // end. With three heights x is 2, j stays 1 and t is 1, which gives heights[2] exactly.
        // The early returns above keep n - 2 from wrapping.
        const std::size_t j = std::min(n - 2, static_cast<std::size_t>(x));
        const double t = x - static_cast<double>(j);
        out.push_back(toTenth(t * heights[j + 1] + (1 - t) * heights[j]));
    }
    return out;
}

// Climbing needs one route at 12 m per km or more and flat needs every route under 5, so a map
// never gets both, and one in between gets neither. The place tags come last and exclude each
// other.
std::vector<MapGallery::Tag> Entry::tagsOf(const MapReport& report) {
    const auto& routes = report.routes;
    std::vector<Tag> out;
    // The length and the climb must hold for the same route, so a short steep lap doesn't make the
    // map a climbing one.
    if (std::any_of(routes.begin(), routes.end(), [](const MapRouteSummary& r) {
            return r.lapLength >= MapGallery::listedLap && climbingDensity(r) >= 12;
        }))
        out.push_back(Tag::climbing);
    // all_of is true of an empty list, so without the first test a map with no routes would be
    // tagged flat.
    if (!routes.empty() && std::all_of(routes.begin(), routes.end(),
                                       [](const MapRouteSummary& r) { return climbingDensity(r) < 5; }))
        out.push_back(Tag::flat);
    if (std::any_of(routes.begin(), routes.end(),
                    [](const MapRouteSummary& r) { return r.lapLength < MapGallery::listedLap; }))
        out.push_back(Tag::crit);

    const MapFile* file = report.file ? &*report.file : nullptr;
    // The licence is compared in upper case and by its start, so "ODbL-1.0" counts.
    const bool realPlace =
        file && (file->world.geo || (file->license && uppercased(*file->license).starts_with("ODBL")));
    const bool madeUp = (file && std::any_of(file->world.regions.begin(), file->world.regions.end(),
                                             [](const MapFile::Region& region) {
                                                 return region.biome == "mars" || region.biome == "grid";
                                             })) ||
                        (report.theme && report.theme->water.glow.value_or(0) > 0);
    // A real place wins over a made-up look: a map with geo set and a "mars" region is tagged
    // realPlace only. With neither sign no place tag is added.
    if (realPlace)
        out.push_back(Tag::realPlace);
    else if (madeUp)
        out.push_back(Tag::fantasy);
    return out;
}

} // namespace rovancore
