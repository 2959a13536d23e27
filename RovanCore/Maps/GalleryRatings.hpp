// The signed summary of the riders' map ratings that the gallery index carries in its "ratings"
// member: per map (and per route) the mean, the ranking score, counts, weights, stars and rides.
// It is signed apart from the index, by a maintainer or one of the index's tally writers, over the
// bytes its signer wrote, so the reader's clean-up never changes what is verified. A plain value.
#pragma once

#include "RovanJSON/JSON.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace voveravu {
struct Identity;
}

namespace rovancore {

struct GalleryRatings {
    struct Map {
        struct Route {
            double mean = 0;
            std::int64_t count = 0;
            double weight = 0;
            bool operator==(const Route&) const = default;
        };

        double mean = 0;  // 0 to 5 once read
        double score = 0; // 0 to 5 once read
        std::int64_t count = 0;
        double weight = 0;
        std::vector<std::int64_t> stars{}; // ratings with one to five stars; at most 5 once read
        std::int64_t rides = 0;
        std::map<std::string, Route> routes{}; // by route id
        bool operator==(const Map&) const = default;
    };

    static constexpr std::string_view signedPrefix = "rovan-gallery-ratings-v1:";
    static constexpr std::size_t maxMaps = 4000;
    static constexpr std::size_t maxRoutes = 32;
    // The star value that a score leans toward while few weighted ratings stand behind it.
    static constexpr double prior = 3.0;

    double issued = 0;                 // seconds since 1970
    std::map<std::string, Map> maps{}; // by map id, 64 lower-case hex digits
    std::string by{};                  // signer's public key, lower-case hex
    std::string signature{};           // lower-case hex
    std::optional<JSONValue> raw{};    // the summary as read; none when made in memory

    // Reads the index's "ratings" member. Throws MapDecodeError (paths begin with "ratings") only
    // for the top level; a bad map member costs its own figures or its place, never the summary.
    static GalleryRatings fromJSON(const JSONValue& json);

    // Whether the summary is signed by one of `trusted` (lower-case hex keys) over its signed bytes.
    bool isValid(std::span<const std::string> trusted) const;
    // The tag followed by the canonical JSON of what the signer wrote: the raw object without its
    // "signature" when read, else the object built from the fields. Throws JSONWriteError when a
    // figure of a summary made in memory is not finite.
    voveravu::Bytes signedBytes() const;
    // {"issued", "by", "signature", "maps"}, built from the fields (never from raw).
    JSONValue json() const;
    // A copy signed by the identity; none when no signature can be made (the signing fails, or a
    // figure has no JSON form).
    std::optional<GalleryRatings> signedBy(const voveravu::Identity& identity) const;

    // raw is not compared.
    bool operator==(const GalleryRatings& other) const {
        return issued == other.issued && maps == other.maps && by == other.by && signature == other.signature;
    }

private:
    JSONValue unsignedJSON() const;
};

} // namespace rovancore
