/*
 * Works out what peers and screens need from one event value: its race identity, its category
 * variants, its length, its joining window, its texts and its JSON form. Identity runs one way,
 * from identityText through the SHA-256 in raceID to id and race64, so a change to the text
 * changes all three. design() decides whether the local map counts as the event's map, and the
 * fingerprint, both distances and the subtitle depend on its answer. Copies made by open and race
 * leave the original untouched.
 */
#include "RovanCore/Multiplayer/Events.hpp"

#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Language/Language.hpp"
#include "RovanJSON/JSONFields.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/Numeric.hpp"

#include <algorithm>
#include <limits>
#include <utility>

namespace rovancore {

namespace {

// Whole seconds since 1970, the fraction cut towards zero.
std::int64_t wholeSeconds(double time) {
    // 1.9 becomes 1 and -1.9 becomes -1, so starts that differ only within such a second give the
    // same identity text.
    return voveravu::truncated<std::int64_t>(time);
}

void feedOptional(ValueHash& h, const std::optional<double>& value) {
    h.optional(value, [](ValueHash& v, double x) { v.number(x); });
}

} // namespace

EventSpec::EventSpec(RideMode mode, std::string mapID, std::int64_t laps, double start, std::int64_t minutes,
                     std::optional<IntervalStyle> workout, bool isPrivate, std::uint32_t nonce,
                     std::optional<std::string> series, std::optional<std::int64_t> stage,
                     std::optional<RiderCategory> category, std::optional<std::int64_t> waitFor,
                     std::optional<SpecialEvent::Tag> special)
    : mode(mode), mapID(std::move(mapID)), laps(laps), start(start), minutes(minutes), workout(workout),
      isPrivate(isPrivate), nonce(nonce), series(std::move(series)), stage(stage), category(category),
      waitFor(waitFor), special(std::move(special)) {}

// Feeds every field that the defaulted == compares, including startedEarly, which the race id
// leaves out. Two events can therefore share a race id and still be unequal with different hashes.
std::size_t EventSpec::hash() const {
    ValueHash h;
    h.field(mode).field(mapID).field(laps).number(start);
    feedOptional(h, startedEarly);
    h.field(minutes).field(workout).field(isPrivate).field(nonce).field(series).field(stage).field(category);
    h.field(waitFor).field(special).field(mapWad).field(worlds);
    feedOptional(h, heatOf);
    return h.value;
}

std::string EventSpec::identityText() const {
    // The text depends on the local library: without a matching design the fingerprint is "-", so
    // a peer lacking the map gets another race id than one that has it.
    const auto found = design();
    std::string text;
    text.reserve(160 + mapID.size());
    text += "rovan-race|";
    text += identityNetwork;
    text += '|';
    voveravu::appendInteger(text, std::int64_t{identityVersion});
    text += '|';
    text += mapID;
    text += '|';
    if (found)
        text += MapLap::of(found)->physicsHash();
    else
        text += '-';
    text += '|';
    voveravu::appendInteger(text, std::int64_t{toRaw(mode)});
    text += '|';
    voveravu::appendInteger(text, laps);
    text += '|';
    // Takes the scheduled start, so an organiser starting early does not change the race id.
    // isPrivate and stage are not written either; events differing only in those share an id.
    voveravu::appendInteger(text, wholeSeconds(start));
    text += '|';
    voveravu::appendInteger(text, minutes);
    text += '|';
    text += workout ? toRaw(*workout) : std::string_view("-");
    text += '|';
    voveravu::appendInteger(text, std::uint64_t{nonce});
    text += '|';
    text += series ? std::string_view(*series) : std::string_view("-");
    text += '|';
    text += category ? toRaw(*category) : std::string_view("open");
    // From here on each mark is added only when set, so an ordinary event's text ends at the
    // category. The order of the marks is part of the format: moving one changes the id of an
    // event that carries several.
    if (waitFor) {
        text += "|waits ";
        voveravu::appendInteger(text, *waitFor);
    }
    if (special) {
        text += "|special ";
        text += special->id;
    }
    if (worlds) {
        text += "|worlds ";
        text += *worlds;
    }
    // The event's own package id takes precedence; otherwise the library is asked by map id. Both
    // branches write the same mark, so an event that names its package and one that leaves it to
    // the library agree when the ids are equal.
    if (mapWad) {
        text += "|wad ";
        text += *mapWad;
    } else if (const auto custom = MapLibrary::customMapID(mapID)) {
        text += "|wad ";
        text += *custom;
    }
    // A heat's own start already stands in the start field; this adds the origin. A race at 1800
    // repeated at 1980 carries 1980 there and ends in "|heat 1800", which keeps heats of different
    // races apart even when they start in the same minute.
    if (heatOf) {
        text += "|heat ";
        voveravu::appendInteger(text, wholeSeconds(*heatOf));
    }
    return text;
}

voveravu::Digest32 EventSpec::raceID() const {
    const std::string text = identityText();
    return voveravu::sha256(
        voveravu::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string EventSpec::id() const {
    const auto digest = raceID();
    return voveravu::hex(digest);
}

std::uint64_t EventSpec::race64() const {
    const auto digest = raceID();
    std::uint64_t value = 0;
    // Each step moves the earlier bytes up by eight bits, so the first byte ends on top: a digest
    // beginning with six zero bytes, then 01 02, gives 258.
    for (int i = 0; i < 8; ++i)
        value = value << 8 | digest[static_cast<std::size_t>(i)];
    return value;
}

std::optional<std::uint16_t> EventSpec::organiserTag() const {
    if (!organiserStarts()) return std::nullopt;
    // The shift drops the low six bits and the mask keeps ten, for a tag of 0 to 1023: nonce 4660
    // gives 72.
    return static_cast<std::uint16_t>(nonce >> 6 & 0x3FF);
}

EventSpec EventSpec::open() const {
    EventSpec copy = *this;
    // Only a race that splits loses its category; a private race, such as a practice race, keeps
    // the one it was made with.
    if (splitsByCategory()) copy.category.reset();
    return copy;
}

EventSpec EventSpec::race(RiderCategory forCategory) const {
    EventSpec copy = *this;
    if (splitsByCategory()) copy.category = forCategory;
    return copy;
}

std::vector<EventSpec> EventSpec::categoryRaces() const {
    // Returns one copy even when nothing splits, so callers such as heatsAround can loop over the
    // result without a special case. A race that already has a category is not split again.
    if (!splitsByCategory() || category) return {*this};
    std::vector<EventSpec> races;
    races.reserve(allRiderCategories.size());
    for (const RiderCategory each : allRiderCategories)
        races.push_back(race(each));
    return races;
}

bool EventSpec::admits(std::string_view riderCategory) const {
    if (!category) return true;
    const auto rider = riderCategoryFromRaw(riderCategory);
    if (!rider) return true;
    // A higher rank is a stronger category: a B race admits B, C and D riders and turns A away.
    return rank(*rider) <= rank(*category);
}

std::shared_ptr<const RouteDesign> EventSpec::design() const {
    auto found = MapLibrary::find(mapID);
    if (!found || !mapWad) return found;
    // Asks about the id of the design that was found, not the event's mapID. A package that
    // differs from mapWad gives null, which callers treat like a map that is not there.
    const auto custom = MapLibrary::customMapID(found->id);
    if (custom && *custom == *mapWad) return found;
    return nullptr;
}

namespace {

// Metres: a hill climb ends at the top of the lap's first KOM; other rides (and a climb without
// one) ride whole laps.
double rideLength(const MapLap& lap, RideMode mode, std::int64_t laps) {
    // The lap count plays no part once a KOM is found: with its end at 6,200 m, a climb of three
    // laps is still 6,200 m long. Without a KOM, three laps of 8,000 m give 24,000 m.
    if (mode == RideMode::hillClimb) {
        const auto& segments = lap.segments();
        const auto kom = std::find_if(segments.begin(), segments.end(),
                                      [](const RaceSegment& s) { return s.kind == RaceSegment::Kind::kom; });
        if (kom != segments.end()) return kom->end;
    }
    return static_cast<double>(laps) * lap.length();
}

} // namespace

std::optional<double> EventSpec::distanceKm() const {
    // Tested before the library is asked, so events measured in minutes cost no lookup.
    if (laps <= 0) return std::nullopt;
    const auto found = design();
    if (!found) return std::nullopt;
    return rideLength(*MapLap::of(found), mode, laps) / 1000;
}

std::optional<double> EventSpec::raceDistance() const {
    if (!isRace(mode)) return std::nullopt;
    const auto found = design();
    if (!found) return std::nullopt;
    // Unlike distanceKm, a race with no laps counts as one lap here, so a race whose design is
    // found has a length.
    return rideLength(*MapLap::of(found), mode, std::max<std::int64_t>(laps, 1));
}

bool EventSpec::isJoinable(double now) const {
    const double d = now - start;
    // Must come before the race test, or a waiting race would close 20 s after its scheduled
    // start. Any value in waitFor counts, not only 1.
    if (waitFor) return -60 < d && d < waitingCodeLasts;
    if (isRace(mode)) return -lobbyOpens < d && d < joinsUntil;
    // Converted to double before the multiplication, so a huge count cannot overflow. A 45-minute
    // ride takes riders until 2,580 s after its start; a 20-minute one counts as 30 and takes them
    // until 1,680 s.
    const double rideMinutes = static_cast<double>(std::max<std::int64_t>(minutes, 30));
    return -lobbyOpens < d && d < rideMinutes * 60 - 120;
}

std::string EventSpec::title() const {
    // The first matching kind names the event, so a special that also belongs to a series shows
    // the special's title. A series title needs both the code and the stage number; with one
    // missing, the mode's title is used.
    std::string text;
    if (isPractice())
        text = tr("Practice race", "A short private race against bots, with a coach. Short.");
    else if (worlds)
        text = tr("World Championships", "The monthly world championship race. Short.");
    else if (special)
        text = special->title;
    else if (series && stage)
        text =
            tr({"%@ · Stage %lld · %@", {*series, *stage, rovancore::title(mode)}},
               "A stage of the weekly series. Placeholders: the series' code (2026-W45), the stage's number, "
               "the kind of race.");
    else
        text = rovancore::title(mode);
    // Wraps the title chosen above, and the category then wraps the result, so a heat in category
    // B ends in "· Your heat · Cat B".
    if (isHeat())
        text =
            tr({"%@ · Your heat", {text}},
               "A race joined late, run again for one rider with bots: the race's title, then this. Short.");
    if (category)
        text = tr({"%@ · Cat %@", {text, toRaw(*category)}},
                  "An event's title and its category: the title, then the category's letter (A–D).");
    return text;
}

std::string EventSpec::subtitle() const {
    const auto found = design();
    // Falls back to the raw map id, so an event on a map the library lacks still has a readable
    // line.
    const std::string name = found ? found->name : mapID;
    // Minutes and workout are shown only for events without laps; once laps are set, the lap count
    // alone describes the length.
    if (laps < 1 && !workout)
        return tr({"%@ · %lld min", {name, minutes}},
                  "An event's map and length: the map's name, then minutes.");
    if (laps < 1)
        return tr({"%@ · %@ · %lld min", {name, rovancore::title(*workout), minutes}},
                  "A group workout: the map's name, the workout's name, its length in minutes.");
    if (laps == 1) return tr({"%@ · 1 lap", {name}}, "An event's map and length: the map's name, one lap.");
    return tr({"%@ · %lld laps", {name, laps}},
              "An event's map and length: the map's name, then the number of laps.");
}

JSONValue EventSpec::toJSON() const {
    JSONObjectBuilder out;
    out.set("mode", rovancore::toJSON(mode));
    out.set("mapID", mapID);
    out.set("laps", JSONValue(laps));
    out.set("start", JSONValue(start));
    if (startedEarly) out.set("startedEarly", JSONValue(*startedEarly));
    out.set("minutes", JSONValue(minutes));
    if (workout) out.set("workout", JSONValue(toRaw(*workout)));
    out.set("isPrivate", JSONValue(isPrivate));
    out.set("nonce", JSONValue(nonce));
    // Handed over as an optional without a test here, like mapWad and worlds below; leaving out an
    // absent one is up to the builder.
    out.set("series", series);
    if (stage) out.set("stage", JSONValue(*stage));
    if (category) out.set("category", rovancore::toJSON(*category));
    if (waitFor) out.set("waitFor", JSONValue(*waitFor));
    if (special) out.set("special", special->toJSON());
    out.set("mapWad", mapWad);
    out.set("worlds", worlds);
    if (heatOf) out.set("heatOf", JSONValue(*heatOf));
    return out.value();
}

EventSpec EventSpec::fromJSON(const JSONValue& value, std::string_view path) {
    JSONFields fields(value, std::string(path));
    EventSpec event;
    event.mode = rideModeFromJSON(fields.need("mode"), fields.at("mode"));
    event.mapID = fields.string("mapID");
    event.laps = fields.int64("laps");
    event.start = fields.number("start");
    // A missing key gives a null pointer and an explicit null gives a null value; both leave the
    // field empty. The other optional objects and numbers read through value() follow the same
    // pattern.
    if (const JSONValue* early = fields.value("startedEarly"); early && !early->isNull())
        event.startedEarly = JSONValue::number(*early, fields.at("startedEarly"));
    event.minutes = fields.int64("minutes");
    if (const auto text = fields.optString("workout")) {
        event.workout = intervalStyleFromRaw(*text);
        // An unknown style is refused rather than dropped: the workout is part of the identity
        // text, so an event read without it would have another race id.
        if (!event.workout) throw MapDecodeError(fields.at("workout"), "not a workout style: " + *text);
    }
    event.isPrivate = JSONValue::boolean(fields.need("isPrivate"), fields.at("isPrivate"));
    const std::uint64_t nonce = fields.uint64("nonce");
    // Checked at 64 bits before narrowing; the cast alone would turn 4294967296 into 0 and so give
    // the event a different race id.
    if (nonce > std::numeric_limits<std::uint32_t>::max())
        throw MapDecodeError(MapDecodeError::Reason::wholeNumberRange, fields.at("nonce"),
                             "a nonce must lie in 0 ... 4294967295");
    event.nonce = static_cast<std::uint32_t>(nonce);
    event.series = fields.optString("series");
    event.stage = fields.optInt64("stage");
    if (const JSONValue* member = fields.value("category"); member && !member->isNull())
        event.category = riderCategoryFromJSON(*member, fields.at("category"));
    event.waitFor = fields.optInt64("waitFor");
    if (const JSONValue* member = fields.value("special"); member && !member->isNull())
        event.special = SpecialEvent::Tag::fromJSON(*member, fields.at("special"));
    event.mapWad = fields.optString("mapWad");
    event.worlds = fields.optString("worlds");
    if (const JSONValue* member = fields.value("heatOf"); member && !member->isNull())
        event.heatOf = JSONValue::number(*member, fields.at("heatOf"));
    return event;
}

} // namespace rovancore
