// The operator's description of the server's bot fleet (FleetSettings): how many bots, on which
// maps, how strong, in what mix of styles, how many women, of what ages, on which network, whether
// they race and fill other people's races. A plain value with a JSON form, the derived values the
// engine and the bots pane ask, and the apportioning of the fleet over numbered bot slots.
// FleetFile keeps it in "fleet.json". Any thread may use either.
#pragma once

#include "RovanCore/Bots/BotStyle.hpp"
#include "RovanCore/Multiplayer/RiderCategory.hpp"
#include "RovanJSON/JSON.hpp"
#include "VoverAvu/Support/AtomicFile.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace rovancore {

struct FleetSettings {
    // The W/kg a category band of the fleet covers.
    struct CategoryBand {
        RiderCategory category;
        double low, high;

        bool operator==(const CategoryBand&) const = default;
    };

    static constexpr std::int64_t maxFill = 96;
    static constexpr std::int64_t defaultFill = 48;
    // Bots per category band on one map.
    static constexpr std::int64_t botsPerCategory = 3;
    static constexpr double defaultWomenShare = 0.3;
    static constexpr std::int64_t defaultAgeLow = 20, defaultAgeHigh = 75;
    // The outer bounds a fleet's age limits may be set within.
    static constexpr std::int64_t agesLow = 16, agesHigh = 85;
    // A W/kg range that reaches all four category bands.
    static constexpr double everyCategoryLow = 2.0, everyCategoryHigh = 4.6;

    // The most bots a fleet runs: 12 for each multiplayer map, at least 200. Worked out on first
    // use from the map library of that moment.
    static std::int64_t maxBots();
    static constexpr std::int64_t maxBotsFor(std::size_t multiplayerMaps) {
        const auto perMap = static_cast<std::int64_t>(multiplayerMaps) * 12;
        return perMap > 200 ? perMap : 200;
    }
    // "climber" 2, "sprinter" 2, "rouleur" 2, "puncheur" 2, "all-rounder" 2, "time-trialist" 1,
    // "pace" 1.
    static std::map<std::string, double> defaultMix();

    std::int64_t count = 24;       // asked for; every user clamps it
    std::vector<std::string> maps; // the maps the fleet may ride (the constructor's default: all)
    double wkgLow = 2.0;           // the W/kg range, ends in either order
    double wkgHigh = 4.2;
    std::map<std::string, double> mix = defaultMix(); // weight by style raw name
    bool racing = true;                               // also line up for the calendar's races
    double turnout = 0.7;                             // share of a course's bots joining each group ride
    std::string network;                              // the constructor's default: the test network
    bool useDHT = false;
    bool useLAN = true;
    std::optional<bool> evenCategories{}; // spread evenly over category bands, not the W/kg range
    std::optional<double> womenShare{};
    std::optional<std::int64_t> ageLow{};
    std::optional<std::int64_t> ageHigh{};
    std::optional<bool> fillRaces{};
    std::optional<std::int64_t> fillMax{};

    // The default fleet: every multiplayer map, on the test network.
    FleetSettings();

    bool operator==(const FleetSettings&) const = default;

    // The mix weight of a style; 0 when missing or not above zero.
    double weight(BotStyle style) const;

    bool spreadsCategories() const { return evenCategories.value_or(false); }
    bool fills() const { return fillRaces.value_or(true); }
    // fillMax held to 1 ... maxFill; defaultFill when absent.
    std::int64_t fillLimit() const;
    // womenShare held to 0 ... 1.
    double womenFraction() const;
    std::int64_t youngest() const;
    std::int64_t oldest() const;
    // The category bands the W/kg range reaches, D first; may be empty.
    std::vector<CategoryBand> categoryBands() const;
    // botsPerCategory for each band, an empty list counting as one: 3 to 12.
    std::int64_t botsPerMap() const;

    // How many bots ride the map, per category; categories without bots are left out.
    std::map<RiderCategory, std::int64_t> categoryPreview(std::string_view map) const;
    // The same over every map of mapIDs().
    std::map<RiderCategory, std::int64_t> categoryPreview() const;
    // How many bots fall in each age band; bands without bots are left out.
    std::map<AgeBand, std::int64_t> agePreview() const;

    // The style of every bot slot, count held to 0 ... maxBots slots.
    std::vector<BotStyle> styles() const;
    // Whether each slot's bot is a woman: the women come at an even rate within each group of
    // slots (a map, and a category band when spreading by category), staggered between groups.
    std::vector<bool> women() const;
    // The maps the fleet rides: the calendar's maps that were chosen (all of them when none was),
    // as many as give each map botsPerCategory bots per band, at least one.
    std::vector<std::string> mapIDs() const;
    // A bot's W/kg from its seed in 0 ... 1, to 0.01 (0.1 for pace bots). Slot picks the category
    // band when spreading by category.
    double wkg(double seed, BotStyle style, std::int64_t slot) const;
    // The W/kg of the fleet's bot in the slot (slot mod the maps' number picks its map, slot div
    // it its pass), from its own seed. Spreading by category, the pass picks the band. Otherwise
    // a map's k bots share the range out evenly, the pass's share from (pass + seed) / k; a seed
    // that would carry the bot into another category than the share's middle gives the middle,
    // so the fleet's categories are those categoryPreview counts.
    double slotWkg(std::int64_t slot, double seed, BotStyle style) const;
    // A bot's age seed in 0 ... 1 from its raw public key.
    static double ageSeed(voveravu::ByteView key);
    // Ages spread evenly from youngest to oldest; a seed of 1 gives the oldest.
    std::int64_t age(double seed) const;

    // Every field under its own name; the six optional ones only when present. Values as they
    // are, unclamped. Throws JSONWriteError for a number that is not finite.
    JSONValue toJSON() const;
    // Throws MapDecodeError naming the key when a required key is missing or of the wrong kind.
    // Unknown keys are ignored; null reads as absent for the optional keys.
    static FleetSettings fromJSON(const JSONValue& value);
};

// "fleet.json" in the application's support folder.
struct FleetFile {
    FleetFile() = delete;

    static constexpr std::string_view fileName = "fleet.json";
    // A larger file is not read.
    static constexpr std::uint64_t maxBytes = 1u << 20;

    struct Loaded {
        FleetSettings settings;
        // False when a bad file could not be moved aside: it must not be overwritten.
        bool writable = true;
    };

    // The settings in the file, or the default fleet when there is none. A file that is too large
    // or does not hold a fleet is moved aside with a log line and the default fleet is used; one
    // that exists but cannot be read throws voveravu::UnreadableFile.
    static Loaded load(const std::filesystem::path& file, const voveravu::FileLog& log = {});
    // Pretty-printed with sorted keys, replacing the file atomically. On failure the old file
    // stays and the error says why.
    static std::error_code save(const std::filesystem::path& file, const FleetSettings& settings);
};

} // namespace rovancore
