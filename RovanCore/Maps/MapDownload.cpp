/*
 * Cleans a list of map offers and decides whether the bytes fetched for one may be used as its
 * map. Raw::read decodes a JSON element, MapOffer::read turns the decoded elements into offers
 * with checked ids, links and network numbers, and MapDownload::check takes such an offer with the
 * bytes. The list reader drops a bad entry and reports it as text, while the check stops at its
 * first refusal by throwing Failure. After the package has passed, designs numbers the routes from
 * the offer and points their data files into the map's own folder.
 */
#include "RovanCore/Maps/MapDownload.hpp"

#include "RovanCore/Maps/MapConversion.hpp"
#include "RovanCore/Maps/MapGallery.hpp"
#include "RovanCore/Maps/MapGalleryText.hpp"
#include "RovanCore/Maps/MapLimits.hpp"
#include "RovanCore/Maps/MapValidation.hpp"
#include "VoverAvu/Support/LowerHex.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/UTF8.hpp"

#include <algorithm>
#include <utility>

namespace rovancore {

using voveravu::integerText;

std::optional<MapOffer::Raw> MapOffer::Raw::read(const JSONValue& element) {
    if (!element.isObject()) return std::nullopt;
    Raw raw;
    // False means a member of the wrong type. An absent or null one succeeds and leaves `out`
    // empty, so {"id": 5} fails the whole element, while an element without an id still reads and
    // is left out later by MapOffer::read.
    const auto text = [&](std::string_view key, std::optional<std::string>& out) {
        const JSONValue* member = element.find(key);
        if (!member || member->isNull()) return true;
        if (!member->isString()) return false;
        out = std::string(member->asString());
        return true;
    };
    if (!text("id", raw.id) || !text("url", raw.url)) return std::nullopt;
    const JSONValue* indexes = element.find("indexes");
    if (indexes && !indexes->isNull()) {
        if (!indexes->isObject()) return std::nullopt;
        std::map<std::string, std::int64_t> numbers;
        for (const JSONValue::Member& member : indexes->members()) {
            // One value that isn't a whole number rejects the element, not just its route. The
            // range isn't tested here: 5000 passes and is reported by MapOffer::read.
            try {
                numbers[std::string(member.key())] = JSONValue::int64(member.value(), "indexes");
            } catch (const JSONError&) {
                return std::nullopt;
            }
        }
        raw.indexes = std::move(numbers);
    }
    return raw;
}

MapOffer::Reading MapOffer::read(std::span<const std::optional<Raw>> entries) {
    Reading reading;
    std::map<std::int64_t, std::string> taken; // network number -> route id, over the whole list
    // Entries that get left out count towards the limit too: of 25 entries with 3 bad ones among
    // the first 20, 17 offers remain.
    const std::size_t count = std::min(entries.size(), maxCount);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string label = "maps[" + integerText(static_cast<std::int64_t>(i)) + "]";
        const auto leftOut = [&](std::string_view why) {
            reading.problems.push_back(label + ": " + std::string(why) + "; left out");
        };
        if (!entries[i]) {
            leftOut("unreadable");
            continue;
        }
        const Raw& raw = *entries[i];
        // Lowered and trimmed before the test, so the duplicate check below and the comparison in
        // MapDownload::check can compare plain text. A missing id becomes empty text and fails the
        // test.
        const std::string id(voveravu::trimmedBlanks(gallerytext::lowered(raw.id.value_or("")), false));
        if (!voveravu::isLowerHex(id, 64)) {
            leftOut("id must be the map's ID, 64 hex digits (`rovan map hash`)");
            continue;
        }
        std::optional<URL> url;
        if (raw.url) url = MapGallery::Entry::httpsURL(voveravu::trimmedBlanks(*raw.url, false));
        if (!url) {
            leftOut("url must be an https link to the .rovanmap file");
            continue;
        }
        // Compared with the offers kept so far, so an earlier entry with the same id but a bad
        // link doesn't block this one.
        if (std::any_of(reading.offers.begin(), reading.offers.end(),
                        [&](const MapOffer& offer) { return offer.id == id; })) {
            leftOut("the same map is offered twice");
            continue;
        }
        MapOffer offer{id, std::move(*url), {}};
        if (raw.indexes) {
            // The map runs in ascending route id, which settles clashes inside one offer: with "b"
            // and "a" both asking for 130, "a" gets it and "b" is reported. Between offers, the
            // earlier in the list wins.
            for (const auto& [route, number] : *raw.indexes) {
                const std::string at = label + ".indexes." + route + ": " + integerText(number);
                // A number out of range costs the route its number, not the offer its place: 127
                // is turned down, 128 and 255 are accepted.
                if (number < firstIndex || number > lastIndex) {
                    reading.problems.push_back(at + " isn't " + integerText(firstIndex) + " to " +
                                               integerText(lastIndex) + "; that route is solo only");
                } else if (const auto earlier = taken.find(number); earlier != taken.end()) {
                    reading.problems.push_back(at + " is already " + earlier->second +
                                               "'s; that route is solo only");
                } else {
                    // Both maps are filled together. Entries refused above never get here, so they
                    // hold no numbers back from later ones.
                    taken.emplace(number, route);
                    offer.indexes.emplace(route, number);
                }
            }
        }
        reading.offers.push_back(std::move(offer));
    }
    if (entries.size() > maxCount)
        reading.problems.push_back("maps: only the first " +
                                   integerText(static_cast<std::int64_t>(maxCount)) + " are read");
    return reading;
}

namespace {

// The first 12 characters, then "…": how a refusal names an identifier.
std::string shortened(std::string_view id) {
    // substr stops at the end of a shorter text, so no length test is needed.
    return std::string(id.substr(0, 12)) + "\u2026";
}

} // namespace

MapDownload::Checked MapDownload::check(voveravu::ByteView data, const MapOffer& offer,
                                        std::span<const std::string> trusting) {
    // Tested before decoding, so an oversized file costs no decoding work. Exactly maxBytes still
    // passes.
    if (static_cast<std::int64_t>(data.size()) > maxBytes)
        throw Failure(integerText(static_cast<std::uint64_t>(data.size())) + " bytes is too big for a map");

    std::optional<MapPackage> decoded;
    std::vector<std::string> leftOut; // entries of signatures.json that don't read, or more than 16
    try {
        // The trusted keys' signatures are kept first, wherever they stand in signatures.json.
        decoded = MapPackage::decode(data, MapLimits::standard, leftOut, trusting);
    } catch (const MapPackageError& error) {
        throw Failure("not a map package: " + error.message());
    }
    MapPackage& package = *decoded;

    // Taken from the decoded package rather than the raw bytes, because signatures may be added to
    // a file without changing which map it is.
    const voveravu::Digest32 contentHash = package.contentHash();
    const std::string contentID = voveravu::hex(contentHash);
    if (contentID != offer.id)
        throw Failure("it's map " + shortened(contentID) + ", not the " + shortened(offer.id) +
                      " the file offers");

    // Anyone who relayed the file can have added to signatures.json, which the identifier doesn't
    // cover: beside a trusted signature that verifies, what doesn't read is passed over (the
    // package keeps only what read), and without one it refuses the package as before.
    const MapPackage::SignatureCheck signatures = package.signatureCheck();
    const bool trusted = MapPackage::vouchedFor(signatures.good, trusting);
    // Comes before the plain refusal below, so that an entry that doesn't read is named as the
    // cause. Only the first is quoted.
    if (!trusted && !leftOut.empty()) throw Failure("not a map package: " + leftOut.front());
    if (!trusted)
        throw Failure("no maintainer has signed it (`rovan map sign <file> --key ~/.rovan/maintainer.key "
                      "--countersign`)");

    // The Failure thrown inside isn't a JSONError, so it passes this catch and reaches the caller.
    try {
        std::vector<MapIssue> warnings;
        if (MapFile::read(package.mapJSON, warnings).world.terrain)
            throw Failure("it has terrain, which this version of Rovan can't draw yet");
    } catch (const JSONError&) {
        // Left to the map check, which names what is wrong with it.
    }

    // The keys trusted above are the maintainers of this check too: beside one of their good
    // signatures, one that doesn't verify is only a warning, since anyone who relayed the file can
    // have appended it.
    MapReport report = MapValidation::check(package, MapLimits::standard, false, trusting);
    // A report without a file is refused even if it is ok, since the file is dereferenced below.
    if (!report.ok() || !report.file) {
        std::string quoted;
        const std::vector<MapIssue> errors = report.errors();
        for (std::size_t i = 0; i < errors.size() && i < 3; ++i)
            quoted += (i ? "; " : "") + errors[i].path + ": " + errors[i].message;
        throw Failure("it doesn't check out: " + quoted);
    }

    // Must run before the return statement moves the file out of the report.
    std::vector<RouteDesign> routeDesigns = designs(*report.file, contentHash, offer);
    std::vector<MapIssue> warnings;
    // Lines are left here only when a trusted signature was found; otherwise the check has already
    // thrown.
    for (const std::string& line : leftOut)
        warnings.push_back(MapIssue::warning(std::string(MapPackage::signaturesEntry), line + "; left out"));
    return {std::move(package), std::move(*report.file), contentID.substr(0, 12), std::move(routeDesigns),
            std::move(warnings)};
}

std::vector<RouteDesign> MapDownload::designs(const MapFile& file, const voveravu::Digest32& contentHash,
                                              const MapOffer& offer) {
    const std::string dataKey = voveravu::hex(contentHash).substr(0, 12);
    std::vector<RouteDesign> out = MapConversion::designs(file, std::span<const std::uint8_t>(contentHash));
    for (RouteDesign& design : out) {
        // The id up to the '@' is the route id the offer uses: "alps@0123456789ab" gives "alps".
        // Without an '@', find gives npos and the whole id is kept.
        const std::string route = design.id.substr(0, design.id.find('@'));
        const auto number = offer.indexes.find(route);
        design.index = number == offer.indexes.end() ? 0 : number->second;
        if (!design.dataFile) continue;
        // Tested on the bare name, before the folder goes in front, because the joined path is no
        // plain file name itself.
        if (!MapPackage::isEntryName(*design.dataFile))
            throw Failure("it names a data file \u201c" + *design.dataFile +
                          "\u201d that isn't a plain file name");
        // The folder must match the dataKey that check returns; both are the first 12 hex digits
        // of the same hash.
        design.dataFile = "maps/" + dataKey + "/" + *design.dataFile;
    }
    if (out.empty()) throw Failure("it has no routes");
    return out;
}

} // namespace rovancore
