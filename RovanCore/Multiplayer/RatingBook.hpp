// The bounded store of map ratings a server collects from the mesh: at most one rating per writer
// and map (the newest that writer signed), only ratings with a qualifying ride proof, a sane time
// and the proof of work of the writer's key, and the oldest out first when full. Every rating is
// kept as the signed item packet it arrived in; those bytes are what "book.json" holds, and every
// item is verified again (signature and proof of work) when the file is read back.
// A plain value with no lock of its own: its owner serialises access. Loading a file borrows
// worker threads for the signature checks and places the items on the calling thread.
#pragma once

#include "RovanCore/Multiplayer/MapRatings.hpp"
#include "RovanJSON/JSON.hpp"
#include "VoverAvu/Support/AtomicFile.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace rovancore {

class SeededRNG;
struct LoadedRatingBook;

// One kept rating (RatingBook::Entry).
struct RatingBookEntry {
    voveravu::Bytes key; // the writer's 32-byte Ed25519 public key
    double signedAt = 0; // the item's signing time in seconds (the item carries milliseconds)
    RatingMsg rating;
    voveravu::Bytes raw; // the signed item packet exactly as received

    bool operator==(const RatingBookEntry&) const = default;
};

// What a book read from a file is made with: the file holds no limits. `workers` share the
// signature checks (0: one per core).
struct RatingBookLimits {
    std::int64_t maxEntries = 4000;
    std::int64_t maxPerRider = 200;
    std::int64_t workBits = 20;
    unsigned workers = 0;
};

class RatingBook {
public:
    static constexpr double maxAge = 31'536'000;     // 365 days: older ratings are refused and pruned
    static constexpr double maxAhead = 600;          // a signing time (or a proof after it) this far ahead
    static constexpr double maxProofAge = 2'592'000; // 30 days between the ride and the signing
    static constexpr std::size_t maxRaw = 1200;      // the largest signed item, as the mesh's packet
    static constexpr std::int64_t defaultWorkBits = 20;
    static constexpr std::int64_t defaultMaxEntries = 4000;
    static constexpr std::int64_t defaultMaxPerRider = 200;
    static constexpr std::int64_t fileFormat = 1;

    // One kept rating. Its slot is (key, rating.map).
    using Entry = RatingBookEntry;
    using Limits = RatingBookLimits;

    std::int64_t maxEntries = defaultMaxEntries;
    std::int64_t maxPerRider = defaultMaxPerRider;
    std::int64_t workBits = defaultWorkBits; // proof of work demanded of writer keys

    RatingBook() = default;
    RatingBook(std::int64_t maxEntries, std::int64_t workBits);
    RatingBook(const RatingBook& other);
    RatingBook(RatingBook&&) noexcept = default;
    RatingBook& operator=(const RatingBook& other);
    RatingBook& operator=(RatingBook&&) noexcept = default;

    // Same limits and the same entries.
    bool operator==(const RatingBook& other) const;

    std::int64_t count() const { return static_cast<std::int64_t>(slots_.size()); }
    // Every entry, oldest first (book order: signing time, then key bytes, then map ID).
    std::vector<Entry> entries() const;
    // Calls `body(entry)` for every entry in book order without copying; the book must not change
    // meanwhile.
    template <class Body> void forEach(Body&& body) const {
        for (const Entry* e : order_)
            body(*e);
    }
    std::set<std::string> maps() const;
    // How many slots the writer holds (0 for a writer with none).
    std::int64_t heldBy(voveravu::ByteView key) const;

    // The admission test of a rating: values in range, a qualifying proof, a raw item of at most
    // maxRaw bytes, a 32-byte writer, signing time within [now - maxAge, now + maxAhead], the ride
    // proof made within [signed - maxProofAge, signed + maxAhead], and the writer key's proof of
    // work. The signature is not looked at here.
    static bool admits(const RatingMsg& rating, voveravu::ByteView writer, double signedAt,
                       voveravu::ByteView raw, double now, std::int64_t workBits);
    // A received item packet as an entry: at most maxRaw bytes, a genuine signature, topic rating
    // and a body that reads as a rating. Nothing otherwise.
    static std::optional<Entry> open(voveravu::ByteView raw);

    // Admits the entry with the book's own workBits, then places it; true when the entry is in the
    // book afterwards. A refused entry leaves the book as it was.
    bool take(const Entry& entry, double now);
    // open, then take; false when open gives nothing.
    bool take(voveravu::ByteView raw, double now);
    // Removes every entry signed at or before now - maxAge.
    void prune(double now);
    // Removes the writer's rating of the map; false when the book holds none.
    bool erase(voveravu::ByteView key, const std::string& map);
    bool holds(voveravu::ByteView key, const std::string& map) const;

    // The entries of one map, oldest first.
    std::vector<Entry> ratings(const std::string& map) const;
    // The entries of one writer, newest first.
    std::vector<Entry> ratingsBy(voveravu::ByteView key) const;
    std::optional<Entry> rating(voveravu::ByteView key, const std::string& map) const;

    // Up to `count` random entries signed after now - within, none by `excluding`: the candidates
    // in book order, shuffled by Fisher-Yates (for i from 0 up to n - 2, swap i with
    // i + rng.index(n - i)), then the first `count`.
    std::vector<Entry> picks(std::int64_t count, double within, double now,
                             const std::optional<voveravu::Bytes>& excluding, SeededRNG& rng) const;

    // {"format": 1, "ratings": [Base64 of each raw item, oldest first]}.
    JSONValue toJSON() const;
    voveravu::Bytes encoded() const;
    // A book with `limits`, filled from the object's "ratings" (missing or malformed: none). Each
    // item must be at most maxRaw bytes, signed by its writer, of topic rating, a rating in range
    // with a plausible proof, and carry the writer's proof of work for limits.workBits; the others
    // are skipped one by one. Time windows and the proof's length are not asked again: callers prune
    // by age. Throws MapDecodeError when the value is not an object.
    static RatingBook fromJSON(const JSONValue& value, const Limits& limits = {});
    // The same from the file's bytes; throws JSONParseError or MapDecodeError.
    static RatingBook decode(voveravu::ByteView bytes, const Limits& limits = {});

    // What one entry adds to "book.json" (and to the bytes encoded() gives): its item in Base64,
    // two quotes and a comma.
    static std::size_t fileBytes(const Entry& entry);
    // The most bytes a "book.json" of a book with `maxEntries` entries may take to be read.
    static std::uint64_t fileLimit(std::int64_t maxEntries);

    // Reads "book.json": absent gives an empty book with `limits`; a file that is too large or
    // cannot be decoded is moved aside (logged) and an empty book is given; one that exists but
    // cannot be read throws voveravu::UnreadableFile.
    static LoadedRatingBook load(const std::filesystem::path& file, const Limits& limits = {},
                                 const voveravu::FileLog& log = {});

private:
    struct Slot {
        voveravu::Bytes key;
        std::string map;
        bool operator==(const Slot&) const = default;
    };
    struct SlotHash {
        std::size_t operator()(const Slot& slot) const noexcept;
    };
    // Book order over entries held in slots_ (whose nodes never move).
    struct Older {
        bool operator()(const Entry* a, const Entry* b) const;
    };
    using Ordered = std::set<const Entry*, Older>;

    std::unordered_map<Slot, Entry, SlotHash> slots_;
    Ordered order_;
    std::unordered_map<voveravu::Bytes, Ordered, voveravu::BytesHash> perRider_;

    bool place(Entry entry);
    void remove(const Slot& slot);
    void index(const Entry& entry);
    void unindex(const Entry& entry);
    void rebuildIndex();
};

struct LoadedRatingBook {
    RatingBook book;
    // False only when the file exists, could not be used and could not be moved aside: the caller
    // must then not write over it.
    bool mayWrite = true;
};

} // namespace rovancore
