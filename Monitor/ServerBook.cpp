/*
 * Keeps the rules for what enters the race book and the server statistics, and turns both into
 * JSON and back. Each add first compares today's local day key with the stored one where daily
 * data is involved, so a new day clears old entries before anything is counted. The encoders and
 * decoders come in pairs that must agree on member names. Loading reads a file, parses it and
 * hands the value to the matching decoder, while saving takes a finished JSON value, so the caller
 * encodes first and decides when to write.
 */
#include "Monitor/ServerBook.hpp"

#include "RovanCore/Support/UTCDate.hpp"
#include "RovanJSON/JSON.hpp"
#include "RovanJSON/JSONEmit.hpp"
#include "RovanJSON/JSONFields.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/Numeric.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

using rovancore::addIfPresent;
using rovancore::JSONFields;
using rovancore::JSONValue;
using rovancore::MapDecodeError;

namespace monitor {

namespace {

// The files' dates count from 1 January 2001.
constexpr double referenceEpoch = rovancore::UTCDate::referenceEpoch;

using Members = std::vector<std::pair<std::string, JSONValue>>;

// Member names and types here must match what lapFrom reads, or saved laps will not load again.
JSONValue lapJSON(const RaceBook::Lap& lap) {
    Members members{{"name", lap.name}, {"flag", lap.flag},         {"category", lap.category},
                    {"time", lap.time}, {"avgPower", lap.avgPower}, {"at", lap.at}};
    addIfPresent(members, "bot", lap.bot);
    return JSONValue::makeObject(std::move(members));
}

RaceBook::Lap lapFrom(const JSONValue& value, const std::string& path) {
    JSONFields fields(value, path);
    RaceBook::Lap lap;
    lap.name = fields.string("name");
    lap.flag = fields.string("flag");
    lap.category = fields.string("category");
    lap.time = fields.number("time");
    lap.avgPower = fields.integer("avgPower");
    lap.at = fields.number("at");
    lap.bot = fields.optBoolean("bot");
    return lap;
}

JSONValue winJSON(const RaceBook::Win& win) {
    Members members{{"id", win.id},
                    {"kind", toRaw(win.kind)},
                    {"at", win.at},
                    {"event", win.event},
                    {"place", win.place}};
    addIfPresent(members, "lap", win.lap);
    members.emplace_back("name", win.name);
    members.emplace_back("flag", win.flag);
    members.emplace_back("category", win.category);
    addIfPresent(members, "time", win.time);
    addIfPresent(members, "bot", win.bot);
    return JSONValue::makeObject(std::move(members));
}

RaceBook::Win winFrom(const JSONValue& value, const std::string& path) {
    JSONFields fields(value, path);
    RaceBook::Win win;
    win.id = fields.string("id");
    const std::string kind = fields.string("kind");
    const auto parsed = winKindFromRaw(kind);
    // The error carries the member's path as well as the text, so the log line can point to the
    // entry at fault.
    if (!parsed) throw MapDecodeError(fields.at("kind"), "not a kind of win: " + kind);
    win.kind = *parsed;
    win.at = fields.number("at");
    win.event = fields.string("event");
    win.place = fields.string("place");
    win.lap = fields.optInteger("lap");
    win.name = fields.string("name");
    win.flag = fields.string("flag");
    win.category = fields.string("category");
    win.time = fields.optNumber("time");
    win.bot = fields.optBoolean("bot");
    return win;
}

JSONValue tallyJSON(const ServerStats::Tally& tally) {
    return JSONValue::makeObject({{"bytes", tally.bytes},
                                  {"riderSeconds", tally.riderSeconds},
                                  {"relaySeconds", tally.relaySeconds},
                                  {"peak", tally.peak}});
}

ServerStats::Tally tallyFrom(JSONFields& outer, std::string_view key) {
    // Takes the path from the outer reader, so a fault inside a tally is reported under its own
    // key.
    JSONFields fields(outer.need(key), outer.at(key));
    ServerStats::Tally tally;
    tally.bytes = fields.int64("bytes");
    tally.riderSeconds = fields.number("riderSeconds");
    tally.relaySeconds = fields.number("relaySeconds");
    tally.peak = fields.int64("peak");
    return tally;
}

// A set iterates in sorted order, so equal sets always give the same array.
JSONValue textList(const std::set<std::string>& texts) {
    std::vector<JSONValue> elements;
    elements.reserve(texts.size());
    for (const auto& text : texts)
        elements.emplace_back(text);
    return JSONValue::makeArray(std::move(elements));
}

// Reads and decodes one book file; a bad one is moved aside.
template <class T>
ServerFiles::Loaded<T> load(const std::filesystem::path& file, std::uint64_t maxBytes,
                            T (*decode)(const JSONValue&), const voveravu::FileLog& log) {
    const voveravu::FileRead read = voveravu::AtomicFile::readKept(file, maxBytes);
    // Nothing to move aside: the result has no value but stays writable, so a first save can
    // create the file.
    if (read.status == voveravu::FileRead::Status::absent) return {};
    std::string fault;
    if (read.status == voveravu::FileRead::Status::unreadable) {
        fault = "cannot be read (" + read.error.message() + ")";
    } else {
        try {
            return {decode(JSONValue::parse(std::span<const std::uint8_t>(read.bytes)))};
        } catch (const rovancore::JSONError& error) {
            fault = "cannot be decoded (" + error.description() + ")";
        }
    }
    // Both kinds of fault end here. If the move fails, the bad file is still in place, and
    // `writable` becomes false to keep a fresh book from replacing it.
    const bool moved = voveravu::moveAside(file, fault, log).has_value();
    return {std::nullopt, moved};
}

} // namespace

std::string_view toRaw(RaceBook::Win::Kind kind) {
    switch (kind) {
    case RaceBook::Win::Kind::race:
        return "race";
    case RaceBook::Win::Kind::kom:
        return "kom";
    case RaceBook::Win::Kind::sprint:
        return "sprint";
    }
    // Reached only by a value outside the enum, since each named kind has returned above.
    return "race";
}

// The inverse of toRaw. The match is exact and case-sensitive, and none lets the decoder reject
// the entry.
std::optional<RaceBook::Win::Kind> winKindFromRaw(std::string_view raw) {
    if (raw == "race") return RaceBook::Win::Kind::race;
    if (raw == "kom") return RaceBook::Win::Kind::kom;
    if (raw == "sprint") return RaceBook::Win::Kind::sprint;
    return std::nullopt;
}

std::string RaceBook::Lap::id() const {
    return name + "|" + voveravu::shortestText(time) + "|" + voveravu::shortestText(at);
}

RaceBook RaceBook::fresh(double now) {
    RaceBook book;
    book.day = today(now);
    return book;
}

std::string RaceBook::today(double now) {
    // A time that is not finite counts as 0, because converting it to an integer would be
    // undefined. Rounding down puts -0.5 in second -1, before 1970, where a plain cast would give
    // 0.
    const auto seconds = static_cast<std::time_t>(std::isfinite(now) ? std::floor(now) : 0);
    std::tm local{};
    if (!::localtime_r(&seconds, &local)) return "0000-00-00";
    char text[32];
    // tm counts years from 1900 and months from 0, so tm_year 101, tm_mon 0 and tm_mday 5 give
    // "2001-01-05".
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return text;
}

bool RaceBook::add(const Win& win, double now) {
    const std::string d = today(now);
    // Any difference counts, not just a later day, so setting the clock back over midnight also
    // clears the wins.
    if (day != d) {
        day = d;
        wins.clear();
    }
    const auto held = std::find_if(wins.begin(), wins.end(), [&](const Win& w) { return w.id == win.id; });
    if (held == wins.end()) {
        wins.insert(wins.begin(), win);
        // The newest win goes in front, so a full list loses its oldest entry at the end.
        if (wins.size() > maxWins) wins.resize(maxWins);
        return true;
    }
    // Without a time on both sides the first report stands. Against a held 60.00, a time of 59.995
    // is refused and 59.98 replaces it. The negated comparison also refuses a NaN time.
    if (!win.time || !held->time || !(*win.time < *held->time - sameTime)) return false;
    *held = win;
    return true;
}

std::optional<int> RaceBook::add(const Lap& lap, const std::string& course) {
    // Written as a negation so that NaN is refused along with times of exactly 20 s or less.
    if (!(lap.time > shortestLap)) return std::nullopt;
    auto found = laps.find(course);
    // Works on a copy, so a refused lap changes nothing and leaves no empty entry for a new
    // course.
    std::vector<Lap> list = found == laps.end() ? std::vector<Lap>{} : found->second;
    const bool repeat = std::any_of(list.begin(), list.end(), [&](const Lap& held) {
        // One name may hold several places with different times. If it has 300.000, then 300.005
        // is a repeat, while 300.02 is a new lap.
        return held.name == lap.name && std::abs(held.time - lap.time) < sameTime;
    });
    if (repeat) return std::nullopt;
    list.push_back(lap);
    // The new lap was appended last and the sort is stable, so on an equal time it ranks below the
    // laps already held, and is the one cut if that puts it eleventh.
    std::stable_sort(list.begin(), list.end(), [](const Lap& a, const Lap& b) { return a.time < b.time; });
    if (list.size() > lapsPerCourse) list.resize(lapsPerCourse);
    // Looks the lap up again after sorting and cutting. With 300 and 310 held, a lap of 305 lands
    // at index 1, which gives place 2; a lap that was cut is not found.
    const auto place = std::find(list.begin(), list.end(), lap);
    if (place == list.end()) return std::nullopt;
    const int position = static_cast<int>(place - list.begin()) + 1;
    laps[course] = std::move(list);
    return position;
}

JSONValue RaceBook::json() const {
    Members courses;
    for (const auto& [course, list] : laps) {
        std::vector<JSONValue> elements;
        for (const auto& lap : list)
            elements.push_back(lapJSON(lap));
        courses.emplace_back(course, JSONValue::makeArray(std::move(elements)));
    }
    std::vector<JSONValue> winList;
    for (const auto& win : wins)
        winList.push_back(winJSON(win));
    return JSONValue::makeObject({{"laps", JSONValue::makeObject(std::move(courses))},
                                  {"day", day},
                                  {"wins", JSONValue::makeArray(std::move(winList))}});
}

RaceBook RaceBook::fromJSON(const JSONValue& value) {
    JSONFields fields(value, "");
    RaceBook book;
    const JSONValue& courses = fields.need("laps");
    // Checked by hand because the course ids are free-form keys, walked as members rather than
    // read by name.
    if (!courses.isObject())
        throw MapDecodeError::expected(MapDecodeError::Reason::expectedObject, fields.at("laps"), courses);
    for (const auto& member : courses.members()) {
        const std::string course(member.key());
        // The path names the course, so a fault in one lap can be traced to its list. Lists are
        // taken in file order; sorting and cutting happen when a lap is next added to that course.
        book.laps[course] = JSONValue::list(member.value(), fields.at("laps") + "." + course, lapFrom);
    }
    // The stored day is kept as it is, so wins from an earlier day remain until the next win is
    // added.
    book.day = fields.string("day");
    book.wins = fields.list("wins", winFrom);
    return book;
}

ServerStats ServerStats::fresh(double now) {
    ServerStats stats;
    stats.since = now;
    stats.day = RaceBook::today(now);
    return stats;
}

void ServerStats::add(double seconds, std::int64_t bytes, std::int64_t carried,
                      const std::vector<std::string>& riders, double now) {
    const std::string d = RaceBook::today(now);
    if (day != d) {
        day = d;
        today = Tally{};
        seenToday.clear();
    }
    // Cleaned before use because the totals are running sums: a single NaN would stay in them for
    // good.
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    bytes = std::max<std::int64_t>(bytes, 0);
    carried = std::max<std::int64_t>(carried, 0);
    for (Tally* tally : {&all, &today}) {
        // Saturates because signed overflow would be undefined. A negative total, which a file
        // could hold, is raised to zero first.
        tally->bytes = voveravu::saturatingAdd(std::max<std::int64_t>(tally->bytes, 0), bytes);
        // Five riders carried for 10 s add 50 rider seconds here but only 10 relay seconds below.
        tally->riderSeconds = std::max(tally->riderSeconds, 0.0) + static_cast<double>(carried) * seconds;
        tally->relaySeconds = std::max(tally->relaySeconds, 0.0) + seconds;
        // The peak takes the count at this poll, even when the poll adds no time.
        tally->peak = std::max(tally->peak, carried);
    }
    // The limit is tested before the insertion, so a poll goes in whole or not at all. Riders
    // already seen add nothing to a set.
    if (seenToday.size() < seenTodayLimit) seenToday.insert(riders.begin(), riders.end());
    if (seenEver.size() < seenEverLimit) seenEver.insert(riders.begin(), riders.end());
}

JSONValue ServerStats::json() const {
    // Shifts to the files' 2001 epoch; fromJSON adds the same constant back, so the two must
    // change together.
    return JSONValue::makeObject({{"since", since - referenceEpoch},
                                  {"all", tallyJSON(all)},
                                  {"day", day},
                                  {"today", tallyJSON(today)},
                                  {"seenToday", textList(seenToday)},
                                  {"seenEver", textList(seenEver)}});
}

ServerStats ServerStats::fromJSON(const JSONValue& value) {
    JSONFields fields(value, "");
    ServerStats stats;
    stats.since = fields.number("since") + referenceEpoch;
    stats.all = tallyFrom(fields, "all");
    stats.day = fields.string("day");
    stats.today = tallyFrom(fields, "today");
    for (auto& text : fields.strings("seenToday"))
        stats.seenToday.insert(std::move(text));
    for (auto& text : fields.strings("seenEver"))
        stats.seenEver.insert(std::move(text));
    return stats;
}

ServerFiles::Loaded<RaceBook> ServerFiles::loadBook(const std::filesystem::path& folder,
                                                    const voveravu::FileLog& log) {
    // The size limit goes to the reader, so it applies before any parsing.
    return load<RaceBook>(folder / bookName, maxBookBytes, &RaceBook::fromJSON, log);
}

ServerFiles::Loaded<ServerStats> ServerFiles::loadStats(const std::filesystem::path& folder,
                                                        const voveravu::FileLog& log) {
    return load<ServerStats>(folder / statsName, maxStatsBytes, &ServerStats::fromJSON, log);
}

std::error_code ServerFiles::save(const std::filesystem::path& file, const JSONValue& value,
                                  const voveravu::FileLog& log) {
    try {
        // The bytes are complete before the file is touched, so an encoding failure cannot leave
        // it half written. An empty error code means either written or not encodable; only a
        // failed write gives an error worth retrying.
        const std::vector<std::uint8_t> bytes = value.compactData();
        const std::error_code error = voveravu::AtomicFile::write(file, bytes);
        if (error) voveravu::logSaveFailure(log, file, error);
        return error;
    } catch (const rovancore::JSONError&) {
        // A value with no JSON form is not written; the old file stays. Trying it again would fail
        // the same way.
        return {};
    }
}

} // namespace monitor
