// A server's memory of rider keys (RatingWitness): for each key the first and last day it was seen,
// on how many days, and whether it was seen as a bot; and the weight a key's ratings get from that
// record (RatingWeight): 0.05 for a key never seen, nothing for a bot, full weight after 30 days
// and 8 days seen. Kept as "witness.json".
// A plain value with no lock of its own: its owner serialises access.
#pragma once

#include "RovanJSON/JSON.hpp"
#include "VoverAvu/Support/AtomicFile.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

namespace rovancore {

struct LoadedRatingWitness;

struct RatingWitness {
    static constexpr std::int64_t defaultMaxKeys = 5000;

    struct Seen {
        std::int64_t first = 0; // day numbers (LedgerDay::of)
        std::int64_t last = 0;
        std::int64_t days = 0;     // on how many days the key was seen
        std::optional<bool> bot{}; // true once seen as a bot; never cleared

        bool operator==(const Seen&) const = default;
    };

    // Per key, as 64 lower-case hex digits.
    std::unordered_map<std::string, Seen> keys{};
    // Past this many keys the least recently seen go, down to 90 % of it.
    std::int64_t maxKeys = defaultMaxKeys;

    RatingWitness() = default;
    explicit RatingWitness(std::int64_t maxKeysIn) : maxKeys(maxKeysIn) {}

    bool operator==(const RatingWitness&) const = default;

    // Notes a sighting of a rider key at a time; keys that are not 32 bytes are ignored.
    void saw(voveravu::ByteView key, bool bot, double at);
    std::optional<Seen> seen(voveravu::ByteView key) const;
    double weight(voveravu::ByteView key, double now) const;
    // Folds another witness's records in: earliest first, latest last, most days, bot if either.
    // Nothing is trimmed.
    void merge(const RatingWitness& other);

    // {"keys": {hex: {"first", "last", "days"[, "bot"]}}, "maxKeys": n}.
    JSONValue toJSON() const;
    voveravu::Bytes encoded() const;
    // Every required member present and of its type, else MapDecodeError.
    static RatingWitness fromJSON(const JSONValue& value);
    // From the file's bytes; throws JSONParseError or MapDecodeError.
    static RatingWitness decode(voveravu::ByteView bytes);

    // Reads "witness.json": absent gives a new witness of `maxKeysIfNew`; a file that is too large
    // or cannot be decoded is moved aside (logged) first, so the next write cannot destroy it; one
    // that exists but cannot be read throws voveravu::UnreadableFile.
    static LoadedRatingWitness load(const std::filesystem::path& file,
                                    std::int64_t maxKeysIfNew = defaultMaxKeys,
                                    const voveravu::FileLog& log = {});
};

struct LoadedRatingWitness {
    RatingWitness witness;
    // False only when the file exists, could not be used and could not be moved aside: the caller
    // must then not write over it.
    bool mayWrite = true;
};

struct RatingWeight {
    RatingWeight() = delete;

    static constexpr double least = 0.05;
    static constexpr double fullAgeDays = 30.0;
    static constexpr double fullDays = 8.0;

    // least + (1 - least) x clamp(age / fullAgeDays) x clamp(days / fullDays), with age the whole
    // days since the first sighting; least without a record, 0 for a bot.
    static double of(const std::optional<RatingWitness::Seen>& seen, double now);
};

} // namespace rovancore
