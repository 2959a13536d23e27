/*
 * Builds the world plan in one pass, then answers questions about it. The shorter make gathers the
 * pieces of a course and hands them to the longer one, which picks a biome list, lays it out as
 * zones, derives each fork's biome from those zones and last picks time and weather. One SeededRNG
 * runs through the picks, so the order of draws is part of the result: adding, dropping or moving
 * a draw changes the world a given seed yields. The queries read the finished plan and draw
 * nothing.
 */
#include "RovanCore/Courses/WorldPlan.hpp"

#include "RovanCore/Courses/Course.hpp"
#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Courses/RouteDesign.hpp"
#include "RovanCore/Support/SeededRNG.hpp"
#include "VoverAvu/Support/Numeric.hpp"

#include <algorithm>
#include <cmath>

namespace rovancore {
namespace {

using B = Biome;

constexpr std::uint64_t seedFactor = 2654435761;
constexpr std::uint64_t seedOffset = 0x5EED;
constexpr double mountainSnowAbove = 14'000; // metres
constexpr double tourMetresPerBiome = 4'500;
constexpr double regionZoneMinimum = 700; // metres
constexpr double sameJunction = 1e-9;     // of a lap

bool holds(std::span<const B> list, B biome) {
    return std::find(list.begin(), list.end(), biome) != list.end();
}

bool exactly(const std::vector<B>& list, B biome) {
    return list.size() == 1 && list.front() == biome;
}

// Takes one draw; the list must not be empty. An entry listed twice fills two places, as coast
// does among the five of a flat course.
std::vector<B> oneOf(SeededRNG& rng, std::vector<B> list) {
    return {list[static_cast<std::size_t>(rng.next(list.size()))]};
}

// One of five sequences, cut to one biome per 4.5 km, never fewer than 2.
std::vector<B> grandTour(SeededRNG& rng, double length) {
    static const std::vector<B> sequences[5] = {
        {B::coast, B::village, B::forest, B::alpine, B::snow},
        {B::desert, B::city, B::coast, B::village},
        {B::city, B::village, B::forest, B::alpine},
        {B::coast, B::desert, B::alpine, B::snow},
        {B::village, B::forest, B::snow, B::city},
    };
    const std::vector<B>& sequence = sequences[rng.next(5)];
    // A length that is no finite number takes the least count.
    const std::int64_t fit =
        std::isfinite(length) ? voveravu::floored<std::int64_t>(length / tourMetresPerBiome) : 0;
    // The cap at the sequence's size keeps begin() + k in range: 20 km gives floor(4.44) = 4,
    // while 100 km gives 22 and is cut to 4 or 5.
    const auto k = std::max<std::int64_t>(2, std::min(static_cast<std::int64_t>(sequence.size()), fit));
    return {sequence.begin(), sequence.begin() + k};
}

// Mountain and crit courses return without a draw, so their time and weather picks start one draw
// earlier in the stream than those of other types.
std::vector<B> automaticBiomes(SeededRNG& rng, CourseType type, double length) {
    switch (type) {
    case CourseType::flat:
        return oneOf(rng, {B::coast, B::village, B::desert, B::city, B::coast});
    case CourseType::rolling:
        return oneOf(rng, {B::village, B::coast, B::forest});
    case CourseType::hilly:
        return oneOf(rng, {B::forest, B::village, B::alpine});
    case CourseType::mountain:
        if (length > mountainSnowAbove) return {B::forest, B::alpine, B::snow};
        return {B::forest, B::alpine};
    case CourseType::intervals:
        return oneOf(rng, {B::grid, B::city, B::desert, B::grid, B::mars});
    case CourseType::timeTrial:
        return oneOf(rng, {B::desert, B::coast, B::mars});
    case CourseType::crit:
        return {B::city};
    case CourseType::hillRepeats:
        return oneOf(rng, {B::alpine, B::forest, B::snow});
    case CourseType::granFondo:
        return grandTour(rng, length);
    case CourseType::recovery:
        break;
    }
    return oneOf(rng, {B::village, B::coast});
}

// The other road of an evenly split course varies its fork's country: hills go wooded, any other
// detour leaves the mountains and woods for the countryside.
B varied(B biome, const std::string& altTitle) {
    // Only the exact text "HILLS" selects this rule. Desert, grid and mars pass through both rules
    // unchanged.
    if (altTitle == "HILLS")
        return biome == B::coast || biome == B::village || biome == B::city ? B::forest : biome;
    return biome == B::alpine || biome == B::snow || biome == B::forest ? B::village : biome;
}

struct Weighted {
    TimeOfDay time;
    double weight;
};

std::vector<Weighted> timeTable(CourseType type, const std::vector<B>& list) {
    using T = TimeOfDay;
    if (type == CourseType::crit || exactly(list, B::city))
        return {{T::night, 0.55}, {T::sunset, 0.25}, {T::day, 0.2}};
    if (exactly(list, B::grid)) return {{T::night, 1.0}};
    if (exactly(list, B::mars)) return {{T::sunset, 0.45}, {T::day, 0.35}, {T::night, 0.2}};
    return {{T::sunrise, 0.2}, {T::day, 0.3}, {T::sunset, 0.3}, {T::night, 0.2}};
}

// Precedence: a single allowed time beats the rider's choice, a permitted choice beats the draw,
// and a choice the design excludes falls through to the draw. No candidates means no restriction.
// The early returns consume no draw, so fixing the time also shifts which random value
// chooseWeather gets.
TimeOfDay chooseTime(SeededRNG& rng, const RouteDesign& design, CourseType type, const std::vector<B>& list,
                     TimeChoice choice) {
    const std::vector<TimeOfDay> candidates = design.allowedTimes();
    const auto holdsTime = [&](TimeOfDay time) {
        return std::find(candidates.begin(), candidates.end(), time) != candidates.end();
    };
    if (candidates.size() == 1) return candidates.front();
    if (const auto chosen = timeOfDay(choice); chosen && (candidates.empty() || holdsTime(*chosen)))
        return *chosen;
    const double r = rng.uniform(0, 1);
    std::vector<Weighted> table = timeTable(type, list);
    if (!candidates.empty()) {
        // Only allowed times stay in the table. When none is left, as for a grid world whose
        // design excludes night, the allowed times share the draw equally.
        std::erase_if(table, [&](const Weighted& entry) { return !holdsTime(entry.time); });
        if (table.empty())
            for (const TimeOfDay time : candidates)
                table.push_back({time, 1.0});
    }
    double total = 0;
    for (const Weighted& entry : table)
        total += entry.weight;
    // Scaling by the total makes up for removed rows. With day 0.3 and night 0.2 left, r = 0.7
    // gives 0.35; taking off day leaves 0.05, taking off night goes below zero, so night is
    // chosen.
    double left = r * total;
    for (const Weighted& entry : table) {
        left -= entry.weight;
        if (left < 0) return entry.time;
    }
    // Reached only when rounding keeps the remainder from dropping below zero; the table holds at
    // least one entry here.
    return table.back().time;
}

Weather chooseWeather(SeededRNG& rng, const RouteDesign& design, const std::vector<B>& list,
                      WeatherChoice choice) {
    const std::vector<Weather> candidates = design.allowedWeather();
    if (candidates.size() == 1) return candidates.front();
    if (const auto chosen = weather(choice);
        chosen &&
        (candidates.empty() || std::find(candidates.begin(), candidates.end(), *chosen) != candidates.end()))
        return *chosen;
    // The lower chance needs a list of that one biome alone; desert among other biomes keeps 0.16.
    const double rainChance = exactly(list, B::desert) || exactly(list, B::mars) ? 0.06 : 0.16;
    return rng.uniform(0, 1) < rainChance ? Weather::rain : Weather::clear;
}

} // namespace

// Symmetric about 0.5, so smooth01(t) and smooth01(1 - t) add up to 1. NaN passes both tests and
// comes out as NaN, which weights catches through its sum.
double smooth01(double t) {
    if (t <= 0) return 0;
    if (t > 1) return 1;
    return 3 * t * t - 2 * t * t * t;
}

bool isLoop(CourseType type) {
    return type != CourseType::mountain && type != CourseType::timeTrial;
}

WorldPlan WorldPlan::make(const Course& course, const SceneryChoice& choice) {
    static const RouteDesign none;
    // The shared pointer keeps the design alive while the reference below is in use; a course
    // without one gets the static default design.
    const std::shared_ptr<const RouteDesign> found = course.request().design();
    const RouteDesign& design = found ? *found : none;
    const double lapLength = design.followRegions && found ? MapLap::of(found)->length() : 0;
    return make(design, course.request(), course.totalLength(), course.forks(), choice, lapLength);
}

WorldPlan WorldPlan::make(const RouteDesign& design, const CourseRequest& request, double totalLength,
                          std::span<const CourseFork> forks, const SceneryChoice& choice, double lapLength) {
    // Unsigned arithmetic: a large seed wraps modulo 2^64 instead of overflowing.
    SeededRNG rng(request.seed * seedFactor + seedOffset);

    std::vector<B> list;
    if (choice.world == WorldChoice::automatic)
        list = automaticBiomes(rng, request.type, totalLength);
    else if (choice.world == WorldChoice::tour)
        list = grandTour(rng, totalLength);
    else
        list = {*biome(choice.world)};

    // One biome outside the lock discards the whole list for the first locked one; nothing is
    // filtered. With coast and village allowed, a tour of coast, village and forest becomes coast
    // alone.
    if (!design.lockedTo.empty() &&
        std::any_of(list.begin(), list.end(), [&](B b) { return !holds(design.lockedTo, b); }))
        list = {design.lockedTo.front()};

    WorldPlan plan;
    const RegionField field{design.regions, design.dataLo, design.dataSize};
    // A course length that is no finite number, or a lap length that is no positive finite one,
    // plans a single lap and a single zone: neither places a border anywhere.
    const bool finiteCourse = std::isfinite(totalLength);
    if (design.followRegions) {
        const double lap = lapLength;
        const bool usableLap = lap > 0 && std::isfinite(lap);
        // Rounded to whole laps, at least one: 21 km over a 10 km lap is 2.1, so 2 laps.
        const std::int64_t laps =
            finiteCourse && usableLap
                ? std::max<std::int64_t>(1, voveravu::rounded<std::int64_t>(totalLength / lap))
                : 1;
        const std::vector<RegionField::Zone> lapZones = field.zones(design, lap, regionZoneMinimum);
        for (std::int64_t k = 0; k < laps; ++k)
            for (std::size_t i = 0; i < lapZones.size(); ++i) {
                const RegionField::Zone& zone = lapZones[i];
                if (k == 0 && i == 0) {
                    plan.zones.push_back({0, zone.biome});
                    // Leaves only the inner loop, which is enough because laps is 1 whenever this
                    // holds.
                    if (!finiteCourse || !usableLap) break;
                } else if (zone.biome != plan.zones.back().biome) {
                    // zone.u is a fraction of the lap: 0.5 on the second 10 km lap starts at 15
                    // 000 m. Since only a change of biome adds a zone, a lap that ends in the
                    // biome it began with leaves no border where the next one starts.
                    plan.zones.push_back({zone.u * lap + static_cast<double>(k) * lap, zone.biome});
                }
            }
        // The regions overrule the list picked above. It is rebuilt from the zones because the
        // time and weather picks below test it for a lone biome.
        list.clear();
        for (const BiomeZone& zone : plan.zones)
            if (!holds(list, zone.biome)) list.push_back(zone.biome);
        std::sort(list.begin(), list.end());
    } else {
        const std::size_t n = finiteCourse ? list.size() : std::min<std::size_t>(list.size(), 1);
        for (std::size_t i = 0; i < n; ++i) {
            // Equal shares: three biomes over 30 km start at 0, 10 000 and 20 000 m.
            const double start =
                i == 0 ? 0 : static_cast<double>(i) * totalLength / static_cast<double>(list.size());
            plan.zones.push_back({start, list[i]});
        }
    }

    // A world the rider named outright also holds on the forks' other roads; only automatic and
    // tour worlds vary there.
    const bool variedWorld = choice.world == WorldChoice::automatic || choice.world == WorldChoice::tour;
    for (const CourseFork& fork : forks) {
        // The fork is judged at the middle of its main road: start 9 000 m and length 2 000 m look
        // up the zone at 10 000 m.
        const double m = fork.start + fork.mainLength * 0.5;
        const B d = dominant(plan.zones, m);
        B branch = d;
        if (design.followRegions) {
            // Both ends are matched as lap fractions within a tolerance, since computed doubles
            // may differ in their last bits. Without a match, or without a biome for the split's
            // other road, the main road's biome stays.
            const auto split = std::find_if(design.splits.begin(), design.splits.end(), [&](const auto& s) {
                return std::abs(s.u0 - fork.u0) < sameJunction && std::abs(s.u1 - fork.u1) < sameJunction;
            });
            if (split != design.splits.end()) branch = field.branchBiome(split->alt).value_or(d);
        } else {
            const B v = varied(d, fork.altTitle);
            if (variedWorld && (design.lockedTo.empty() || holds(design.lockedTo, v))) branch = v;
        }
        plan.branchBiome[fork.id] = branch;
    }

    plan.time = chooseTime(rng, design, request.type, list, choice.time);
    plan.weather = chooseWeather(rng, design, list, choice.weather);
    // The design decides this, not the free isLoop(type).
    plan.isLoop = design.isLoop;
    plan.seed = request.seed;
    return plan;
}

Biome WorldPlan::dominant(std::span<const BiomeZone> zones, double x) {
    if (zones.empty()) return B::village;
    B found = zones.front().biome;
    // The last match wins, so the zones must be in ascending order.
    for (const BiomeZone& zone : zones)
        if (zone.start <= x) found = zone.biome;
    return found;
}

BiomeWeights WorldPlan::weights(double x) const {
    constexpr double half = blend / 2;
    BiomeWeights lanes{};
    for (std::size_t i = 0; i < zones.size(); ++i) {
        // For a border at 10 000 m the fade runs from 9 650 to 10 350 m, and at the border both
        // neighbours weigh 0.5. The first zone has no rise and the last no fall, so the course's
        // ends stay at full weight.
        const double rise = i == 0 ? 1.0 : smooth01((x - (zones[i].start - half)) / blend);
        const double fall =
            i + 1 == zones.size() ? 1.0 : 1 - smooth01((x - (zones[i + 1].start - half)) / blend);
        // Zones of the same biome add into one lane. Where zones are shorter than the blend, fades
        // overlap and the products need not sum to 1, hence the division below.
        lanes[static_cast<std::size_t>(toRaw(zones[i].biome))] += static_cast<float>(rise * fall);
    }
    float sum = 0;
    for (const float lane : lanes)
        sum += lane;
    // Written as a negation so that a NaN sum is caught too.
    if (!(sum > 0)) return onlyBiome(zones.empty() ? B::village : zones.front().biome);
    for (float& lane : lanes)
        lane /= sum;
    return lanes;
}

std::vector<Biome> WorldPlan::biomes() const {
    std::vector<B> out;
    for (const BiomeZone& zone : zones)
        if (!holds(out, zone.biome)) out.push_back(zone.biome);
    for (const auto& [id, b] : branchBiome)
        if (!holds(out, b)) out.push_back(b);
    std::sort(out.begin(), out.end());
    return out;
}

bool WorldPlan::hasWater() const {
    const std::vector<B> all = biomes();
    // Qualified because the member of the same name hides the free function.
    return std::any_of(all.begin(), all.end(), [](B b) { return rovancore::hasWater(b); });
}

// Fork roads count: a single branch in another biome makes this false, as does a plan without any
// biome.
bool WorldPlan::isMars() const {
    return exactly(biomes(), B::mars);
}

std::string WorldPlan::weatherTitle() const {
    return title(weather, isMars());
}

std::string WorldPlan::summary() const {
    std::string out;
    std::string last;
    for (const BiomeZone& zone : zones) {
        std::string name = title(zone.biome);
        // Only neighbours are compared, so a title that returns after another is named again.
        if (!out.empty() && name == last) continue;
        if (!out.empty()) out += " \u2192 ";
        out += name;
        last = std::move(name);
    }
    return out;
}

// Covers the fields the defaulted equality compares. The counts go in before the entries to mark
// where zones end and branches begin.
std::size_t WorldPlan::hash() const {
    ValueHash h;
    h.add(zones.size());
    for (const BiomeZone& zone : zones)
        h.add(std::hash<BiomeZone>{}(zone));
    h.add(branchBiome.size());
    for (const auto& [id, b] : branchBiome)
        h.field(id).field(b);
    h.text(toRaw(time)).text(toRaw(weather)).field(isLoop).field(seed);
    return h.value;
}

} // namespace rovancore
