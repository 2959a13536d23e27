// The gallery index's top level: size, JSON, format, version and signature (inspect), the trust
// decision (read), and the members of a trusted index (decode), where a member that cannot be used
// is left out with a problem and the rest stays.
#include "RovanCore/Maps/MapGallery.hpp"

#include "RovanCore/Maps/MapGalleryText.hpp"
#include "RovanCore/Support/EnumCases.hpp"
#include "RovanJSON/JSONFields.hpp"
#include "VoverAvu/Crypto/Identity.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_set>

namespace rovancore {

namespace {

using Reason = MapGallery::Failure::Reason;
using gallerytext::isHexOf;
using gallerytext::lowered;

// One message serves several causes, because inspect leaves isSigned false alike for a missing
// signature, malformed hex and a signature that doesn't verify.
const char* const notSigned =
    "the index's signature doesn't check out (it was changed after it was signed, or never signed)";

// The game's web site. Only the paths are fixed by the format; the host is this build's setting
// (the .invalid name reaches no one until a real site is configured).
constexpr std::string_view siteBase = "https://rovan-gallery.invalid";

// One lock guards all three addresses. The parse results are dereferenced without a test, so the
// literals must stay parseable.
struct Addresses {
    std::mutex lock;
    URL live = *URL::parse(std::string(siteBase) + "/hubfs/rovan/app/gallery.json");
    URL downloads = *URL::parse(std::string(siteBase) + "/hubfs/rovan/downloads/");
    URL previews = *URL::parse(std::string(siteBase) + "/hubfs/rovan/gallery/");
};

// A function-local static is built once, on the first call, even when several threads arrive
// together, so the lock exists before anyone takes it.
Addresses& addresses() {
    static Addresses shared;
    return shared;
}

std::string decimal(std::uint64_t n) {
    return std::to_string(n);
}

// The decoding of a trusted index, in the order its problems are reported.
MapGallery decode(const JSONValue& doc, std::span<const std::string> trusted) {
    // A bad serial or a missing maintainer throws and ends the decoding; later members can only be
    // dropped. Tallies must be read before ratings, which may be signed by a tally key.
    MapGallery gallery;

    const JSONValue* serial = doc.find("serial");
    // A missing serial, one of another type and one out of range all end in the same failure: 7
    // passes, while 7.5, -1 and 10^15 do not.
    bool goodSerial = false;
    if (serial && serial->isNumber()) {
        const double x = serial->asDouble();
        // Below 10^15 every whole double is exact, so the cast is safe once the range holds.
        goodSerial = std::isfinite(x) && x == std::round(x) && x < 1e15 && x >= 0;
        if (goodSerial) gallery.serial = static_cast<std::int64_t>(x);
    }
    if (!goodSerial) throw MapGallery::Failure(Reason::badSerial, "serial must be a whole number");

    // An unusable time is no reason to refuse the index: `issued` just keeps its initial 0.
    if (const JSONValue* issued = doc.find("issued");
        issued && issued->isNumber() && std::isfinite(issued->asDouble()))
        gallery.issued = issued->asDouble();

    // When called from read this test already holds, since isSigned can't be true without a string
    // maintainer.
    const JSONValue* maintainer = doc.find("maintainer");
    if (!maintainer || !maintainer->isString())
        throw MapGallery::Failure(Reason::noMaintainer, "no maintainer");
    gallery.maintainer = lowered(maintainer->asString());

    if (const JSONValue* curators = doc.find("curators"); curators && curators->isArray()) {
        const auto elements = curators->elements();
        // Elements past the cap are not looked at and add no problem; only "maps" reports its cap.
        const std::size_t n = std::min(elements.size(), MapGallery::maxCurators);
        for (std::size_t i = 0; i < n; ++i) {
            const std::string path = JSONValue::elementPath("curators", i);
            // The try sits inside the loop so a broken record costs only itself. The exception's
            // message already begins with the element's path, so none is added.
            try {
                MapGallery::Curator curator = MapGallery::Curator::fromJSON(elements[i], path);
                // Any trusted maintainer may have countersigned the curator, not just the one who
                // signed this index.
                if (curator.isValid(trusted))
                    gallery.curators.push_back(std::move(curator));
                else
                    gallery.problems.push_back(path + ": its signature doesn't check out; left out");
            } catch (const MapDecodeError& e) {
                gallery.problems.push_back(std::string(e.what()) + "; left out");
            }
        }
    }

    // A tally key of the wrong form is skipped without a problem. Keys are stored in lower case,
    // ready to serve as signers of the ratings below.
    if (const JSONValue* tallies = doc.find("tallies"); tallies && tallies->isArray()) {
        const auto elements = tallies->elements();
        const std::size_t n = std::min(elements.size(), MapGallery::maxTallies);
        for (std::size_t i = 0; i < n; ++i)
            if (elements[i].isString() && isHexOf(elements[i].asString(), 32))
                gallery.tallies.push_back(lowered(elements[i].asString()));
    }

    if (const JSONValue* maps = doc.find("maps"); maps && maps->isArray()) {
        const auto elements = maps->elements();
        // Noted before the loop, so it comes ahead of the problems of single entries. An index of
        // exactly 2,000 maps adds no note; one of 2,001 does.
        if (elements.size() > MapGallery::maxEntries)
            gallery.problems.push_back("maps: only the first " + decimal(MapGallery::maxEntries) +
                                       " are read");
        const std::size_t n = std::min(elements.size(), MapGallery::maxEntries);
        gallery.maps.reserve(n);
        // Holds the ids of entries that could be read, so the first of two equal ids stays. A
        // broken entry throws before its id is inserted and doesn't block a later good one with
        // that id.
        std::unordered_set<std::string> seen;
        for (std::size_t i = 0; i < n; ++i) {
            const std::string path = JSONValue::elementPath("maps", i);
            try {
                MapGallery::Entry entry = MapGallery::Entry::fromJSON(elements[i], path);
                if (seen.insert(entry.id).second)
                    gallery.maps.push_back(std::move(entry));
                else
                    gallery.problems.push_back(path + ": the same map twice; left out");
            } catch (const MapDecodeError& e) {
                gallery.problems.push_back(std::string(e.what()) + "; left out");
            }
        }
    }

    // A null "ratings" counts as absent and adds no problem.
    if (const JSONValue* ratings = doc.find("ratings"); ratings && !ratings->isNull()) {
        try {
            GalleryRatings read = GalleryRatings::fromJSON(*ratings);
            // The index's signature doesn't cover the ratings, so they need a signer of their own:
            // a trusted maintainer, or a tally key named in the part that is covered.
            std::vector<std::string> signers(trusted.begin(), trusted.end());
            signers.insert(signers.end(), gallery.tallies.begin(), gallery.tallies.end());
            if (read.isValid(signers))
                gallery.ratings = std::move(read);
            else
                gallery.problems.push_back(
                    "ratings: not signed by a maintainer or a tally key the index names; left out");
        } catch (const MapDecodeError& e) {
            // fromJSON is given no path here, so the member's name is put in front of the message
            // by hand.
            gallery.problems.push_back("ratings: " + std::string(e.what()) + "; left out");
        }
    }
    return gallery;
}

} // namespace

// The base class is initialised first and copies the text; only then is the parameter moved into
// the member. Moving it in the base's initialiser would leave the member empty.
MapGallery::Failure::Failure(Reason reason, std::string message)
    : std::runtime_error(message), reason(reason), message(std::move(message)) {}

// A signature can't cover itself, and leaving out "ratings" lets the summary be replaced without
// signing the index again. Any change to the prefix or this list makes existing signatures fail.
voveravu::Bytes MapGallery::signedBytes(const JSONValue& doc) {
    return gallerytext::signedJSON(signedPrefix, doc, {"signature", "ratings"});
}

MapGallery::Inspection MapGallery::inspect(std::span<const std::uint8_t> bytes) {
    // Tested before parsing, so an oversized file costs no parsing work.
    if (bytes.size() > maxBytes)
        throw Failure(Reason::tooLarge, "the file is " + decimal(bytes.size()) +
                                            " bytes; a gallery can be at most " + decimal(maxBytes));
    Inspection result;
    try {
        result.doc = JSONValue::parse(bytes, parseLimits);
    } catch (const JSONParseError& e) {
        throw Failure(Reason::notJSON, "it isn't JSON (" + std::string(e.what()) + ")");
    }
    const JSONValue& doc = result.doc;
    if (!doc.isObject()) throw Failure(Reason::notObject, "it isn't a JSON object");
    // The format is tested before the version, so a document of another kind is reported as
    // wrongFormat and the advice to update is kept for real gallery files.
    const JSONValue* formatMember = doc.find("format");
    if (!formatMember || !formatMember->isString() || formatMember->asString() != format)
        throw Failure(Reason::wrongFormat, "its format isn't \"rovan-gallery\"");
    const JSONValue* version = doc.find("version");
    if (!version || !version->isNumber() || version->asDouble() != formatVersion)
        throw Failure(Reason::wrongVersion,
                      "it's a version of the gallery this build doesn't read; update Rovan");

    const JSONValue* maintainer = doc.find("maintainer");
    const JSONValue* signature = doc.find("signature");
    // Filled in whether or not the signature holds, so a caller can see the claimed key; it proves
    // nothing until isSigned is true.
    if (maintainer && maintainer->isString()) result.maintainer = lowered(maintainer->asString());
    // Both texts must have the right form before they are decoded and verified. A failure here
    // doesn't throw: isSigned stays false and the caller decides.
    if (maintainer && maintainer->isString() && signature && signature->isString() &&
        isHexOf(maintainer->asString(), 32) && isHexOf(signature->asString(), 64)) {
        const auto key = voveravu::fromHex(maintainer->asString());
        const auto sig = voveravu::fromHex(signature->asString());
        // The signature is checked over the document as it was sent, so a maintainer key in
        // capitals is signed in capitals, though result.maintainer is in lower case.
        result.isSigned = key && sig && voveravu::Identity::verify(*sig, signedBytes(doc), *key);
    }
    return result;
}

// Views the same characters as bytes without copying them.
MapGallery::Inspection MapGallery::inspect(std::string_view bytes) {
    return inspect(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// The signature is settled before trust, so untrustedKey means a valid signature by an unknown
// key. Members are decoded only once both tests pass.
MapGallery MapGallery::read(std::span<const std::uint8_t> bytes, std::span<const std::string> trusted) {
    const Inspection inspection = inspect(bytes);
    if (!inspection.isSigned) throw Failure(Reason::badSignature, notSigned);
    // Compares text exactly against the lower-cased key, so a trusted key given in capitals would
    // never match.
    if (std::find(trusted.begin(), trusted.end(), inspection.maintainer) == trusted.end())
        throw Failure(Reason::untrustedKey,
                      "the index is signed by " + inspection.maintainer.substr(0, 12) +
                          "\xE2\x80\xA6, which isn't a maintainer key this build trusts");
    return decode(inspection.doc, trusted);
}

MapGallery MapGallery::read(std::string_view bytes, std::span<const std::string> trusted) {
    return read(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), trusted);
}

// Returns a copy made while the lock is held, so a later setLiveURL can't change what the caller
// holds; the other two getters work the same way.
URL MapGallery::liveURL() {
    std::lock_guard guard(addresses().lock);
    return addresses().live;
}

URL MapGallery::downloadsURL() {
    std::lock_guard guard(addresses().lock);
    return addresses().downloads;
}

URL MapGallery::previewsURL() {
    std::lock_guard guard(addresses().lock);
    return addresses().previews;
}

// Replaces this address alone; downloads and previews don't follow and have setters of their own.
void MapGallery::setLiveURL(URL url) {
    std::lock_guard guard(addresses().lock);
    addresses().live = std::move(url);
}

void MapGallery::setDownloadsURL(URL url) {
    std::lock_guard guard(addresses().lock);
    addresses().downloads = std::move(url);
}

void MapGallery::setPreviewsURL(URL url) {
    std::lock_guard guard(addresses().lock);
    addresses().previews = std::move(url);
}

std::string_view toRaw(MapGallery::Status status) {
    return status == MapGallery::Status::checked ? "checked" : "community";
}

// The match is exact, so "Checked" gives none.
std::optional<MapGallery::Status> galleryStatusFromRaw(std::string_view raw) {
    if (raw == "checked") return MapGallery::Status::checked;
    if (raw == "community") return MapGallery::Status::community;
    return std::nullopt;
}

std::string_view toRaw(MapGallery::Tag tag) {
    switch (tag) {
    case MapGallery::Tag::climbing:
        return "climbing";
    case MapGallery::Tag::flat:
        return "flat";
    case MapGallery::Tag::crit:
        return "crit";
    case MapGallery::Tag::realPlace:
        return "real-place";
    case MapGallery::Tag::fantasy:
        return "fantasy";
    }
    // Reached only by a value that is none of the enumerators, since each of them returns above.
    return "climbing";
}

// Looks among allTags, so a new tag has to be added there as well as to the switch in toRaw.
std::optional<MapGallery::Tag> galleryTagFromRaw(std::string_view raw) {
    return caseFromRaw(MapGallery::allTags, raw);
}

} // namespace rovancore
