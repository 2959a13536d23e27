/*
 * Works out, from one FleetSettings value, what each numbered bot slot rides, and reads and writes
 * that value as JSON. The raw count is clamped first, the W/kg range is cut into category bands,
 * and count and bands together decide how many maps are used. Slots are then dealt to the maps in
 * turn: slot modulo maps gives the map, slot divided by maps gives the pass. The category preview
 * repeats the slot arithmetic of slotWkg, so a change to one must be made in the other or the
 * preview stops matching the fleet.
 */
#include "RovanCore/Bots/BotFleet.hpp"

#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "RovanJSON/JSONEmit.hpp"
#include "RovanJSON/JSONFields.hpp"
#include "RovanWire/VoverAvuwork.hpp"
#include "VoverAvu/Support/Numeric.hpp"
#include "VoverAvu/Support/StableHash.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace rovancore {
namespace {

// Each category's own W/kg band, D first.
struct OwnBand {
    RiderCategory category;
    double low, high;
};
// The gaps between the bands leave room for rounding to tenths: a pace bot at the top of D, 2.44,
// becomes 2.4 and cannot be lifted into C, which starts at 2.5.
constexpr std::array<OwnBand, 4> ownBands{{
    {RiderCategory::d, 0, 2.44},
    {RiderCategory::c, 2.5, 3.14},
    {RiderCategory::b, 3.2, 3.94},
    {RiderCategory::a, 4.0, 98.94},
}};

// The count field may hold any number, negative ones included, so code that loops or reserves by
// it goes through here first.
std::int64_t clampedCount(std::int64_t count) {
    return std::clamp<std::int64_t>(count, 0, FleetSettings::maxBots());
}

double clamped01(double x) {
    return std::clamp(x, 0.0, 1.0);
}

double fraction(double x) {
    return x - std::floor(x);
}

// The W/kg of a map's bot on the given pass of k: its share of the range, kept to the category of
// the share's middle (see slotWkg).
double shareWkg(const FleetSettings& fleet, std::int64_t pass, std::int64_t k, double seed, BotStyle style) {
    // Position x within the pass's share, 0 to 1, becomes a seed over the whole range: on pass 1
    // of 3, x = 0.5 gives (1 + 0.5) / 3 = 0.5, which is 3.1 in a range of 2.0 to 4.2. The pass
    // handed on as slot has no effect, since callers come here only when wkg uses the plain range.
    const auto at = [&](double x) {
        return fleet.wkg((static_cast<double>(pass) + x) / static_cast<double>(k), style, pass);
    };
    const double middle = at(0.5);
    const double own = at(clamped01(seed));
    // With a range of 2.0 to 4.2 and k = 3, pass 0 has its middle at 2.37, in D. A seed of 0.9
    // would give 2.66, in C, so the bot gets 2.37 instead.
    return riderCategoryOf(own, 0) == riderCategoryOf(middle, 0) ? own : middle; // a weight of 0: W/kg
}

} // namespace

std::int64_t FleetSettings::maxBots() {
    // Fixed at the first call for the life of the process, so every clamp uses the same limit even
    // if the library changes later.
    static const std::int64_t value = maxBotsFor(MapLibrary::multiplayerIDs().size());
    return value;
}

std::map<std::string, double> FleetSettings::defaultMix() {
    return {{"climber", 2.0},     {"sprinter", 2.0},      {"rouleur", 2.0}, {"puncheur", 2.0},
            {"all-rounder", 2.0}, {"time-trialist", 1.0}, {"pace", 1.0}};
}

FleetSettings::FleetSettings() : maps(MapLibrary::multiplayerIDs()), network(rovanwire::VoverAvuwork::test) {}

double FleetSettings::weight(BotStyle style) const {
    const auto it = mix.find(std::string(toRaw(style)));
    // Written as a negated comparison so that a weight that is not a number also counts as 0 and
    // cannot spoil the total in styles().
    if (it == mix.end() || !(it->second > 0)) return 0;
    return it->second;
}

std::int64_t FleetSettings::fillLimit() const {
    if (!fillMax) return defaultFill;
    // A fillMax of 0 or less still gives 1; switching filling off is the job of fillRaces.
    return std::clamp<std::int64_t>(*fillMax, 1, maxFill);
}

double FleetSettings::womenFraction() const {
    return clamped01(womenShare.value_or(defaultWomenShare));
}

std::int64_t FleetSettings::youngest() const {
    // Each missing end takes its own default before the two are compared: ageLow 80 without
    // ageHigh gives 75 here and 80 from oldest().
    return std::min(ageLow.value_or(defaultAgeLow), ageHigh.value_or(defaultAgeHigh));
}

std::int64_t FleetSettings::oldest() const {
    return std::max(ageLow.value_or(defaultAgeLow), ageHigh.value_or(defaultAgeHigh));
}

std::vector<FleetSettings::CategoryBand> FleetSettings::categoryBands() const {
    const double lo = std::min(wkgLow, wkgHigh);
    const double hi = std::max(wkgLow, wkgHigh);
    std::vector<CategoryBand> bands;
    for (const auto& own : ownBands) {
        const double low = std::max(lo, own.low);
        const double high = std::min(hi, own.high);
        // A range that only touches a band's edge does not reach it: 2.0 to 2.5 gives D alone,
        // because C would run from 2.5 to 2.5. A narrow range inside a gap, such as 2.45 to 2.48,
        // leaves the list empty, which callers must allow for.
        if (high > low) bands.push_back({own.category, low, high});
    }
    return bands;
}

std::int64_t FleetSettings::botsPerMap() const {
    return botsPerCategory * std::max<std::int64_t>(static_cast<std::int64_t>(categoryBands().size()), 1);
}

std::map<RiderCategory, std::int64_t> FleetSettings::categoryPreview(std::string_view map) const {
    std::map<RiderCategory, std::int64_t> out;
    const std::int64_t n = clampedCount(count);
    const std::vector<std::string> ids = mapIDs();
    const auto found = std::find(ids.begin(), ids.end(), map);
    if (n == 0 || found == ids.end()) return out;
    const auto i = static_cast<std::int64_t>(found - ids.begin());
    const auto m = static_cast<std::int64_t>(ids.size());
    if (i >= n) return out;
    // With 24 bots on 5 maps, map 3 gets (24 - 3 + 4) / 5 = 5 bots, in slots 3, 8, 13, 18 and 23,
    // while map 4 gets 4.
    const std::int64_t k = (n - i + m - 1) / m; // the slots that leave i when divided by m

    // Each bot at its share's middle, in its own style: a pace bot's rounding may tip a category.
    const std::vector<CategoryBand> bands = categoryBands();
    const std::vector<BotStyle> slots = styles();
    for (std::int64_t j = 0; j < k; ++j) {
        RiderCategory category;
        if (spreadsCategories() && !bands.empty()) {
            // Pass j takes band j modulo the number of bands, the same choice wkg makes when
            // slotWkg hands it the pass.
            category = bands[static_cast<std::size_t>(j) % bands.size()].category;
        } else {
            const auto slot = static_cast<std::size_t>(i + j * m);
            const BotStyle style = slot < slots.size() ? slots[slot] : BotStyle::allRounder;
            // A seed of 0.5 can stand for the bot's real one because shareWkg never leaves the
            // category of the share's middle.
            category = riderCategoryOf(shareWkg(*this, j, k, 0.5, style), 0); // a weight of 0: W/kg
        }
        ++out[category];
    }
    return out;
}

std::map<RiderCategory, std::int64_t> FleetSettings::categoryPreview() const {
    std::map<RiderCategory, std::int64_t> out;
    for (const auto& map : mapIDs())
        for (const auto& [category, bots] : categoryPreview(map))
            out[category] += bots;
    return out;
}

std::map<AgeBand, std::int64_t> FleetSettings::agePreview() const {
    std::map<AgeBand, std::int64_t> out;
    const std::int64_t n = clampedCount(count);
    for (std::int64_t c = 0; c < n; ++c)
        ++out[ageBandOf(age((static_cast<double>(c) + 0.5) / static_cast<double>(n)))];
    return out;
}

std::vector<BotStyle> FleetSettings::styles() const {
    std::array<double, allBotStyles.size()> weights{};
    double total = 0;
    for (std::size_t s = 0; s < allBotStyles.size(); ++s) {
        weights[s] = weight(allBotStyles[s]);
        total += weights[s];
    }
    // Even with no weight the fleet stays within maxBots.
    const std::int64_t n = clampedCount(count);
    if (!(total > 0)) return std::vector<BotStyle>(static_cast<std::size_t>(n), BotStyle::allRounder);

    std::vector<BotStyle> out;
    out.reserve(static_cast<std::size_t>(n));
    std::array<double, allBotStyles.size()> credits{};
    // On each slot every style earns its weight, and the richest is picked and pays the total, so
    // credits sum to zero again and styles are interleaved in proportion. Weights 2 and 1 give
    // first, second, first, then repeat. Before each pick the credits sum to the total, which is
    // above zero, so a style of weight 0 never wins; a tie goes to the earlier style.
    for (std::int64_t slot = 0; slot < n; ++slot) {
        std::size_t best = 0;
        for (std::size_t s = 0; s < credits.size(); ++s) {
            credits[s] += weights[s];
            if (credits[s] > credits[best]) best = s;
        }
        credits[best] -= total;
        out.push_back(allBotStyles[best]);
    }
    return out;
}

std::vector<bool> FleetSettings::women() const {
    const double share = womenFraction();
    const auto maps = static_cast<std::int64_t>(std::max<std::size_t>(mapIDs().size(), 1));
    const auto bands = spreadsCategories()
                           ? static_cast<std::int64_t>(std::max<std::size_t>(categoryBands().size(), 1))
                           : std::int64_t{1};
    // Slots equal modulo maps times bands share both map and band, so i % groups names the group
    // and i / groups the bot's place in it.
    const std::int64_t groups = maps * bands;
    const std::int64_t n = clampedCount(count);
    std::vector<bool> out;
    out.reserve(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        const auto h = static_cast<double>(i % groups + 1);
        const auto pass = static_cast<double>(i / groups);
        // Steps of the golden ratio start the groups at scattered points: 0.618, 0.236, 0.854 and
        // so on. With one common offset every group would have its women on the same passes.
        const double offset = fraction(h * 0.6180339887498949);
        // A bot is a woman when adding the share carries the running sum past a whole number. With
        // share 0.3 and offset 0.618 the sums are 0.918, 1.218, 1.518, 1.818, 2.118, so passes 1
        // and 4 are women. A share of 0 gives none, a share of 1 all.
        out.push_back(std::floor((pass + 1) * share + offset) > std::floor(pass * share + offset));
    }
    return out;
}

std::vector<std::string> FleetSettings::mapIDs() const {
    std::vector<std::string> chosen;
    // Ids that are not multiplayer maps are dropped first; if none is left, the choice counts as
    // empty and every calendar map is a candidate. The order is the calendar's, not that of the
    // maps field.
    for (const auto& id : maps)
        if (MapLibrary::isMultiplayer(id)) chosen.push_back(id);
    std::vector<std::string> candidates;
    for (auto& id : EventCalendar::maps())
        if (chosen.empty() || std::find(chosen.begin(), chosen.end(), id) != chosen.end())
            candidates.push_back(std::move(id));
    // Must come before the clamp below, whose upper bound would otherwise be 0, under its lower
    // bound of 1, which std::clamp does not allow.
    if (candidates.empty()) return candidates;

    const std::int64_t bands = std::max<std::int64_t>(static_cast<std::int64_t>(categoryBands().size()), 1);
    // 24 bots over four bands make 24 / (3 * 4) = 2 maps; the resize then keeps the first two
    // candidates.
    const std::int64_t k = std::clamp<std::int64_t>(clampedCount(count) / (botsPerCategory * bands), 1,
                                                    static_cast<std::int64_t>(candidates.size()));
    candidates.resize(static_cast<std::size_t>(k));
    return candidates;
}

double FleetSettings::wkg(double seed, BotStyle style, std::int64_t slot) const {
    const double x = clamped01(seed);
    double value;
    const std::vector<CategoryBand> bands = categoryBands();
    if (spreadsCategories() && !bands.empty()) {
        const auto b = static_cast<std::int64_t>(bands.size());
        // The double modulo keeps a negative slot in range: with 4 bands, slot -1 picks band 3.
        const auto& band = bands[static_cast<std::size_t>(((slot % b) + b) % b)];
        value = band.low + (band.high - band.low) * x;
    } else {
        const double lo = std::min(wkgLow, wkgHigh);
        const double hi = std::max(wkgLow, wkgHigh);
        value = lo + (hi - lo) * x;
    }
    // A value of 3.16 stays 3.16 for most styles and becomes 3.2 for a pace bot.
    const double step = style == BotStyle::pace ? 10 : 100; // std::round: halves away from zero
    return std::round(value * step) / step;
}

double FleetSettings::slotWkg(std::int64_t slot, double seed, BotStyle style) const {
    const auto m = std::max<std::int64_t>(static_cast<std::int64_t>(mapIDs().size()), 1);
    slot = std::max<std::int64_t>(slot, 0);
    const std::int64_t pass = slot / m;
    if (spreadsCategories() && !categoryBands().empty()) return wkg(seed, style, pass);
    // A slot beyond the count widens n to include it, so k exceeds the pass and (pass + seed) / k
    // stays within 0 to 1.
    const std::int64_t n = std::max(clampedCount(count), slot + 1);
    const std::int64_t k = (n - slot % m + m - 1) / m; // the bots of the slot's map
    return shareWkg(*this, pass, k, seed, style);
}

double FleetSettings::ageSeed(voveravu::ByteView key) {
    const std::int64_t h = voveravu::hashValueStable(voveravu::hex(key) + "|age"); // never negative
    // Gives 0 to 0.9999 in steps of 0.0001. A negative hash would leave a negative remainder and
    // so a seed below 0.
    return static_cast<double>(h % 10000) / 10000;
}

std::int64_t FleetSettings::age(double seed) const {
    const std::int64_t a = youngest();
    const std::int64_t b = oldest();
    // In doubles, so that ends far apart cannot overflow; exact for any real range of ages.
    const double span = static_cast<double>(b) - static_cast<double>(a);
    // Adding 1 to the span gives each age an equal slice of seeds: for 20 to 75 there are 56
    // slices, and seed 0.5 gives 20 + 28 = 48. The minimum matters only for seed 1, which would
    // otherwise land on 76.
    const double step = std::min(span, std::trunc((span + 1) * clamped01(seed)));
    return voveravu::truncated<std::int64_t>(static_cast<double>(a) + step);
}

JSONValue FleetSettings::toJSON() const {
    std::vector<JSONValue> mapValues(maps.begin(), maps.end());
    std::vector<std::pair<std::string, JSONValue>> mixMembers;
    for (const auto& [style, w] : mix)
        mixMembers.emplace_back(style, JSONValue(w));
    std::vector<std::pair<std::string, JSONValue>> members{
        {"count", JSONValue(count)},
        {"maps", JSONValue::makeArray(std::move(mapValues))},
        {"wkgLow", JSONValue(wkgLow)},
        {"wkgHigh", JSONValue(wkgHigh)},
        {"mix", JSONValue::makeObject(std::move(mixMembers))},
        {"racing", JSONValue(racing)},
        {"turnout", JSONValue(turnout)},
        {"network", JSONValue(network)},
        {"useDHT", JSONValue(useDHT)},
        {"useLAN", JSONValue(useLAN)},
    };
    // Absent options stay out of the file, so after loading they still follow the defaults in the
    // accessors instead of being pinned to today's values.
    addIfPresent(members, "evenCategories", evenCategories);
    addIfPresent(members, "womenShare", womenShare);
    addIfPresent(members, "ageLow", ageLow);
    addIfPresent(members, "ageHigh", ageHigh);
    addIfPresent(members, "fillRaces", fillRaces);
    addIfPresent(members, "fillMax", fillMax);
    return JSONValue::makeObject(std::move(members));
}

FleetSettings FleetSettings::fromJSON(const JSONValue& value) {
    JSONFields fields(value, "");
    FleetSettings out;
    out.count = fields.int64("count");
    out.maps = fields.strings("maps");
    out.wkgLow = fields.number("wkgLow");
    out.wkgHigh = fields.number("wkgHigh");
    const JSONValue& mix = fields.need("mix");
    if (!mix.isObject())
        throw MapDecodeError::expected(MapDecodeError::Reason::expectedObject, fields.at("mix"), mix);
    // A new FleetSettings starts with the default mix; without the clear, styles missing from the
    // file would keep their default weights instead of counting as 0.
    out.mix.clear();
    for (const auto& member : mix.members()) {
        const std::string path = fields.at("mix") + "." + std::string(member.key());
        out.mix[std::string(member.key())] = JSONValue::number(member.value(), path);
    }
    out.racing = fields.boolean("racing");
    out.turnout = fields.number("turnout");
    out.network = fields.string("network");
    out.useDHT = fields.boolean("useDHT");
    out.useLAN = fields.boolean("useLAN");
    out.evenCategories = fields.optBoolean("evenCategories");
    out.womenShare = fields.optNumber("womenShare");
    out.ageLow = fields.optInt64("ageLow");
    out.ageHigh = fields.optInt64("ageHigh");
    out.fillRaces = fields.optBoolean("fillRaces");
    out.fillMax = fields.optInt64("fillMax");
    return out;
}

FleetFile::Loaded FleetFile::load(const std::filesystem::path& file, const voveravu::FileLog& log) {
    const voveravu::FileRead read = voveravu::AtomicFile::readKept(file, maxBytes);
    // No file is the normal first start: default settings, and writable stays true.
    if (read.status == voveravu::FileRead::Status::absent) return {};
    std::string why;
    if (read.status == voveravu::FileRead::Status::unreadable) {
        why = "cannot read the fleet settings: " + read.error.message();
    } else {
        // Bad JSON and a missing or mistyped field both end in the catch below, and since fromJSON
        // fills a value of its own, half-read settings never get out.
        try {
            return {FleetSettings::fromJSON(JSONValue::parse(read.bytes)), true};
        } catch (const std::exception& error) {
            why = std::string("not fleet settings: ") + error.what();
        }
    }
    // Kept for the operator to look at; the default fleet takes its place.
    return {FleetSettings(), voveravu::moveAside(file, why, log).has_value()};
}

std::error_code FleetFile::save(const std::filesystem::path& file, const FleetSettings& settings) {
    std::vector<std::uint8_t> bytes;
    // The bytes are complete before the file is touched, so a number that JSON cannot hold ends
    // here with the old file unchanged.
    try {
        bytes = settings.toJSON().prettyData();
    } catch (const JSONWriteError&) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    return voveravu::AtomicFile::write(file, bytes);
}

} // namespace rovancore
