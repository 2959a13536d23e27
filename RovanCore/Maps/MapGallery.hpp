// The map gallery index ("gallery.json"): the maps published for the game, the curators who may
// vouch for maps, the ledger's tally-writer keys and a signed ratings summary, all signed by a
// maintainer. MapGallery::read refuses a whole index that is too large, not JSON, of another format
// or version, badly signed or signed by an untrusted key; inside a trusted index, an entry, curator
// or ratings summary that cannot be used is left out and noted in `problems`. Reading is a pure
// function of its arguments (any thread); every record here is a plain value.
#pragma once

#include "RovanCore/Courses/RaceSegment.hpp"
#include "RovanCore/Maps/GalleryRatings.hpp"
#include "RovanCore/Support/URL.hpp"
#include "RovanJSON/JSON.hpp"
#include "VoverAvu/Crypto/Primitives.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace voveravu {
struct Identity;
}

namespace rovancore {

class MapDecodeError;
struct MapReport;

struct MapGallery {
    // How a map entered the gallery: a maintainer signed it, or a curator countersigned it.
    enum class Status : std::uint8_t { checked, community };

    // A kind of map, as an entry's tags list it; the raw value is the tag's id.
    enum class Tag : std::uint8_t { climbing, flat, crit, realPlace, fantasy };
    static constexpr std::array<Tag, 5> allTags = {Tag::climbing, Tag::flat, Tag::crit, Tag::realPlace,
                                                   Tag::fantasy};

    // The order of a browse result; the raw value is the sort's id.
    enum class Sort : std::uint8_t { rating, newest, mostRidden };
    static constexpr std::array<Sort, 3> allSorts = {Sort::rating, Sort::newest, Sort::mostRidden};

    struct Curator;

    // One published map. Read from one element of the index's "maps": every member's kind is
    // tested, texts are cut, lists capped, and a broken element fails whole with one message.
    struct Entry {
        struct Author {
            std::string name{};               // at most 40 characters once read
            std::optional<std::string> key{}; // 64 lower-case hex digits
            Author() = default;
            // Lower-cases the key.
            Author(std::string name, std::optional<std::string> key);
            // What identifies the author's page: "key:" and the key, or "name:" and the folded
            // name for an author without a key, so the two never share a page.
            std::string page() const;
            bool operator==(const Author&) const = default;
        };

        struct Preview {
            URL url;              // https with a host
            std::string sha256{}; // 64 lower-case hex digits
            // Lower-cases the digest.
            Preview(URL url, std::string sha256);
            bool operator==(const Preview&) const = default;
        };

        struct Segment {
            RaceSegment::Kind kind = RaceSegment::Kind::kom;
            std::string name{}; // at most 48 characters
            double start = 0;   // metres from the start of the lap
            double end = 0;
            bool operator==(const Segment&) const = default;
        };

        struct Route {
            std::string id{};                // at most 40 characters
            std::string name{};              // at most 80 characters
            double length = 0;               // metres of one lap, in (0, 1,000,000)
            double climb = 0;                // metres climbed in one lap, in [0, 100,000)
            std::vector<double> profile{};   // heights along the lap; at most 512
            std::vector<Segment> segments{}; // at most 32
            bool operator==(const Route&) const = default;
        };

        struct Previous {
            std::string id{}; // the earlier version's content identifier
            std::int64_t version = 0;
            std::optional<double> mean{};
            std::optional<std::int64_t> count{};
            bool operator==(const Previous&) const = default;
        };

        static constexpr std::size_t maxURLs = 8;
        static constexpr std::size_t maxRoutes = 32;
        static constexpr std::size_t maxSegments = 32;
        static constexpr std::size_t maxProfile = 512;

        std::string id{};    // the map's content hash, 64 lower-case hex digits
        std::string slug{};  // at most 40 characters; may be empty
        std::string name{};  // 1 to 80 characters
        std::string blurb{}; // at most 600 characters
        std::int64_t version = 1;
        Author author{};
        std::optional<std::string> license{}; // at most 64 characters
        double added = 0;                     // seconds since 1970
        Status status = Status::checked;
        std::optional<std::string> reviewer{}; // the vouching curator's key
        std::vector<Tag> tags{};
        std::int64_t bytes = 0;
        std::vector<URL> urls{}; // 1 to 8
        std::optional<Preview> preview{};
        std::vector<Route> routes{}; // 1 to 32
        std::optional<Previous> previous{};

        // Reads one element of "maps"; `path` (such as maps[3]) begins every message. Throws
        // MapDecodeError.
        static Entry fromJSON(const JSONValue& json, std::string_view path);
        // An address taken when, without spaces and tabs at its ends, it parses with the scheme
        // https (any case) and a host.
        static std::optional<URL> httpsURL(std::string_view text);

        // The entry of the map a check's report describes, for a maintainer's index. Refused (throws
        // Failure) unless the map passes the check, meets the listing rule, every address passes
        // httpsURL, and a maintainer (`maintainerKeys`, lower-case hex) signed the map or one of
        // `curators` did whose countersignature those keys make valid. Without `tags` the tags
        // are derived from the report; `added` and the routes' figures are rounded to whole seconds
        // and metres.
        static Entry make(const MapReport& report, std::int64_t bytes, std::vector<URL> urls,
                          std::optional<Preview> preview, std::optional<std::vector<Tag>> tags, double added,
                          std::span<const std::string> maintainerKeys, std::span<const Curator> curators);
        // The element of "maps" the reader takes back; absent optional members are left out.
        JSONValue json() const;
        // A route's stored profile of heights spaced evenly along a lap: none, the one height, or
        // 64 values interpolated from the first height to the last, each to one decimal.
        static std::vector<double> profile(std::span<const double> heights);
        // The tags a checked map earns from its routes' lengths and climbing, its map file and its
        // theme, in the order of allTags.
        static std::vector<Tag> tagsOf(const MapReport& report);

        // The first route of at least 4,999.5 m, else the longest (the first of equals).
        const Route* main() const;
        // The names of the climbs and of the sprints over every route, each once, in order.
        std::vector<std::string> koms() const;
        std::vector<std::string> sprints() const;

        bool operator==(const Entry&) const = default;
    };

    // A curator vouches for community maps; a maintainer countersigns the key, name and start.
    struct Curator {
        static constexpr std::string_view signedPrefix = "rovan-gallery-curator|";
        static constexpr std::size_t maxName = 40;

        std::string key{};        // 64 hex digits, lower case once read or made
        std::string name{};       // at most 40 characters once read
        double since = 0;         // seconds since 1970; whole when made here
        std::string maintainer{}; // the countersigning maintainer's key, lower-case hex
        std::string signature{};  // lower-case hex

        // Reads one element of "curators"; `path` (such as curators[2]) begins every message.
        // Throws MapDecodeError. Hex and lengths are tested by isValid, not here.
        static Curator fromJSON(const JSONValue& json, std::string_view path);
        // Countersigned by `maintainer`: key lower-cased, name unchanged, since rounded to whole
        // seconds. None when no signature can be made: the signing fails, or `since` is 10^15
        // seconds or more in magnitude (or not finite).
        static std::optional<Curator> signedBy(std::string_view key, std::string name, double since,
                                               const voveravu::Identity& maintainer);

        // Whether a trusted maintainer (lower-case hex keys) countersigned this record.
        bool isValid(std::span<const std::string> trusted) const;
        // "rovan-gallery-curator|" key "|" name "|" whole seconds of since. For a since that is not
        // finite the number is left out; isValid refuses such records before building these bytes.
        voveravu::Bytes signedBytes() const;
        // The five members, "since" as a number.
        JSONValue json() const;

        bool operator==(const Curator&) const = default;
    };

    // Why an index was refused, or a map's entry or an index could not be made; the message is the
    // whole text form.
    class Failure : public std::runtime_error {
    public:
        enum class Reason : std::uint8_t {
            // reading an index
            tooLarge,
            notJSON,
            notObject,
            wrongFormat,
            wrongVersion,
            badSignature,
            untrustedKey,
            badSerial,
            noMaintainer,
            // making an entry
            mapNotChecked,
            notListed,
            notHTTPS,
            noSigner,
            // publishing and signing
            serialTooLarge,
            badTime,
            cannotSign,
        };
        Failure(Reason reason, std::string message);
        Reason reason;
        std::string message;
        bool operator==(const Failure& other) const { return message == other.message; }
    };

    // The first half of reading: the top-level object and who signed it, without a trust decision.
    struct Inspection {
        JSONValue doc{};          // the top-level object
        std::string maintainer{}; // "maintainer" in lower case, or empty when it is not a string
        bool isSigned = false;    // the signature over signedBytes(doc) verifies with that key
    };

    static constexpr std::string_view format = "rovan-gallery";
    static constexpr int formatVersion = 1;
    static constexpr std::size_t maxBytes = 4'194'304;
    static constexpr std::size_t maxEntries = 2'000;
    static constexpr std::size_t maxCurators = 64;
    static constexpr std::size_t maxTallies = 16;
    static constexpr std::string_view signedPrefix = "rovan-gallery-v1:";
    static constexpr JSONParseLimits parseLimits{12, 2'000'000, 8'192};
    // The route length in metres that the listing rule names.
    static constexpr double listedLap = 5'000;

    std::int64_t serial = 0;
    double issued = 0; // seconds since 1970; 0 when the document gives no usable time
    std::vector<Entry> maps{};
    std::vector<Curator> curators{};
    std::vector<std::string> tallies{}; // tally writers' keys, lower-case hex
    std::string maintainer{};           // the signer's key, lower-case hex
    std::optional<GalleryRatings> ratings{};
    std::vector<std::string> problems{}; // one sentence per member left out, in the order met

    // Reads and verifies an index signed by one of `trusted` (lower-case hex maintainer keys).
    // Throws Failure.
    static MapGallery read(std::span<const std::uint8_t> bytes, std::span<const std::string> trusted);
    static MapGallery read(std::string_view bytes, std::span<const std::string> trusted);
    // Size, JSON, format, version and signature. Throws Failure.
    static Inspection inspect(std::span<const std::uint8_t> bytes);
    static Inspection inspect(std::string_view bytes);
    // "rovan-gallery-v1:" followed by the canonical JSON of the top-level object without its
    // "signature" and "ratings" members.
    static voveravu::Bytes signedBytes(const JSONValue& doc);

    // Publishing. An index document while it is made: its members by name; the caller puts entries
    // (Entry::json), curators (Curator::json) and tally keys into its lists and writes the object
    // (JSONValue::makeObject) once it is published.
    using Document = std::map<std::string, JSONValue>;
    // "format", "version", and a "serial", "issued" and empty "maps", "curators" and "tallies".
    static Document emptyDocument();
    // The document with the next serial, the time `at` (seconds since 1970) rounded to a whole
    // second as "issued" and its UTC day as "updated", signed by `maintainer`. Throws Failure when
    // the serial would reach 10^15 (no reader takes that), `at` is not finite, or signing fails.
    static Document published(Document doc, const voveravu::Identity& maintainer, double at);
    // The document with "maintainer" set to the identity's key and "signature" over its signed
    // bytes; nothing else changes. Throws Failure when no signature can be made (signing fails, or
    // a member holds a number with no JSON form).
    static Document signedBy(Document doc, const voveravu::Identity& maintainer);
    // The same for a key whose signing is done elsewhere (a key held apart, or a test's failing
    // signer); `sign` gives none when signing fails.
    using Signer = std::function<std::optional<voveravu::Signature>(voveravu::ByteView message)>;
    static Document published(Document doc, const voveravu::Key32& maintainer, const Signer& sign, double at);
    static Document signedBy(Document doc, const voveravu::Key32& maintainer, const Signer& sign);

    // The addresses of the index, of map downloads and of preview pictures on the game's site.
    // Settable, so a setting or a test can point them elsewhere; safe from any thread.
    static URL liveURL();
    static URL downloadsURL();
    static URL previewsURL();
    static void setLiveURL(URL url);
    static void setDownloadsURL(URL url);
    static void setPreviewsURL(URL url);

    // Browsing. Functions of the index and their arguments alone, but for the interface language
    // of the tag titles and of the order of names.

    // A map id to that map's figures in ratings the caller holds, or none.
    using RatingLookup = std::function<std::optional<GalleryRatings::Map>(const std::string& id)>;

    // The form in which search words and searched texts meet: case, accents and punctuation
    // ignored, the runs of letters and numbers joined by single spaces ("O'Brien's Loop" is
    // "o brien s loop"). Width is kept: a full-width "Ａ" folds to "ａ", not to "a".
    static std::string fold(std::string_view text);

    // The entries that are not hidden, carry `tag` (when given) and hold every word of `search`,
    // in the order `sort` gives; entries that compare equal keep their index order. Without
    // `rating`, the index's own ratings serve.
    std::vector<Entry> browse(std::optional<Tag> tag, std::string_view search, Sort sort,
                              const std::set<std::string>& hidden = {},
                              const RatingLookup& rating = {}) const;
    // The entries of the author's page that are not hidden, newest first (equal times in index
    // order).
    std::vector<Entry> mapsBy(const Entry::Author& author, const std::set<std::string>& hidden = {}) const;
    // The first curator whose key is `key` in lower case.
    std::optional<Curator> curator(std::string_view key) const;

    // Whether a route of this lap length (metres) meets the listing rule: listedLap once rounded to
    // the metre, so 4,999.5 m does.
    static bool isListedLap(double length) { return length >= listedLap - 0.5; }
    // None when a map with routes of these lap lengths can be listed (one of them is a listed lap),
    // else the reason, in the interface language.
    static std::optional<std::string> listingProblem(std::span<const double> lapLengths);

    // Every field but the reader's problems.
    bool operator==(const MapGallery& other) const;
};

std::string_view toRaw(MapGallery::Status status);
std::optional<MapGallery::Status> galleryStatusFromRaw(std::string_view raw);
// The tag's id: "climbing", "flat", "crit", "real-place", "fantasy".
std::string_view toRaw(MapGallery::Tag tag);
// Exact, case-sensitive.
std::optional<MapGallery::Tag> galleryTagFromRaw(std::string_view raw);
// In the interface language, for a gallery screen; the symbol is the name of the icon shown beside.
std::string title(MapGallery::Tag tag);
std::string_view symbol(MapGallery::Tag tag);

// The sort's id: "rating", "newest", "mostRidden".
std::string_view toRaw(MapGallery::Sort sort);
// Exact, case-sensitive.
std::optional<MapGallery::Sort> gallerySortFromRaw(std::string_view raw);
// In the interface language.
std::string title(MapGallery::Sort sort);

} // namespace rovancore
