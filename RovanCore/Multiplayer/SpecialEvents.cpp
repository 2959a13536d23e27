// The check of the status file's entries, the dates they are written in, the events specials
// become, and the feed that fetches the file. Every message is part of what the curators read back,
// and every node must accept and refuse exactly the same entries, so the rules run in a fixed order.
#include "RovanCore/Multiplayer/Specials.hpp"
#include "RovanJSON/JSONEmit.hpp"
#include "VoverAvu/Support/WallClock.hpp"

#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Language/Graphemes.hpp"
#include "RovanCore/Maps/MapIssue.hpp"
#include "RovanCore/Maps/MapText.hpp"
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "RovanCore/Multiplayer/Events.hpp"
#include "RovanCore/Multiplayer/Worlds.hpp"
#include "RovanCore/Platform/BuildSettings.hpp"
#include "RovanCore/Platform/HttpClient.hpp"
#include "RovanCore/Support/UTCDate.hpp"
#include "RovanJSON/JSONFields.hpp"
#include "VoverAvu/Support/AtomicFile.hpp"
#include "VoverAvu/Support/Numeric.hpp"
#include "VoverAvu/Support/UTF8.hpp"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>

namespace rovancore {

namespace {

// An absent text reads as an empty one, so callers need a single test for both.
std::string_view trimmedOf(const std::optional<std::string>& text, bool lineBreaks) {
    return text ? voveravu::trimmedBlanks(*text, lineBreaks) : std::string_view();
}

// Empty text is refused too, so number never has to make sense of no digits.
bool isDigits(std::string_view text) {
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return !text.empty();
}

// The caller must have passed the text through isDigits. The pieces here have at most four digits,
// so the int cannot overflow.
int number(std::string_view digits) {
    int n = 0;
    for (const char c : digits)
        n = n * 10 + (c - '0');
    return n;
}

// yyyy-mm-ddThh:mm:ss followed by Z or ±hh:mm, nothing else.
std::optional<double> internetDate(std::string_view t) {
    // The length is settled first because the fixed positions below are read without further
    // checks: 19 characters of date and time, then one for Z or six for an offset.
    if (t.size() != 20 && t.size() != 25) return std::nullopt;
    if (t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':') return std::nullopt;
    const std::string_view pieces[] = {t.substr(0, 4),  t.substr(5, 2),  t.substr(8, 2),
                                       t.substr(11, 2), t.substr(14, 2), t.substr(17, 2)};
    for (const auto piece : pieces)
        if (!isDigits(piece)) return std::nullopt;
    const int year = number(pieces[0]), month = number(pieces[1]), day = number(pieces[2]);
    const int hour = number(pieces[3]), minute = number(pieces[4]), second = number(pieces[5]);
    // The month must be in range before it indexes lengths. A leap second, written as 60, is
    // refused.
    if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2000 and 2028 are leap years, 1900 is not.
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    if (day > (month == 2 && leap ? 29 : lengths[month - 1])) return std::nullopt;
    int offset = 0; // minutes east of UTC
    if (t.size() == 20) {
        if (t[19] != 'Z') return std::nullopt;
    } else {
        const char sign = t[19];
        if ((sign != '+' && sign != '-') || t[22] != ':' || !isDigits(t.substr(20, 2)) ||
            !isDigits(t.substr(23, 2)))
            return std::nullopt;
        const int hours = number(t.substr(20, 2)), minutes = number(t.substr(23, 2));
        if (hours > 23 || minutes > 59) return std::nullopt;
        // "+02:00" gives 120 and "-05:30" gives -330.
        offset = (sign == '+' ? 1 : -1) * (hours * 60 + minutes);
    }
    const std::int64_t days = UTCDate::dayNumber(year, month, day);
    // The offset is taken away to reach UTC, so 14:00+02:00 becomes 12:00. A result before
    // midnight or after it moves into the neighbouring day by itself, because everything is summed
    // in seconds.
    return static_cast<double>(days * 86'400 + hour * 3600 + minute * 60 + second - offset * 60);
}

// Built once, on first use, and shared by reference from then on. It reads "chase, crit,
// elimination, freeRide" and so on; the text is part of a refusal message, so the order counts.
const std::string& modeList() {
    static const std::string list = [] {
        std::string text;
        for (const auto& [name, mode] : SpecialEvent::modes()) // a map: ascending byte order
            text += (text.empty() ? "" : ", ") + name;
        return text;
    }();
    return list;
}

// Follows the order of allIntervalStyles, not the alphabet.
std::string workoutList() {
    std::string text;
    for (const auto style : allIntervalStyles)
        text += (text.empty() ? "" : ", ") + std::string(toRaw(style));
    return text;
}

// The names the ride field of a status entry uses, which differ from the wire names: "scratch"
// here, "Scratch race" there. The switch has no default, so a compiler can warn when a new mode
// lacks a case; ghost leaves the switch to reach the final return.
std::string_view caseName(RideMode mode) {
    switch (mode) {
    case RideMode::freeRide:
        return "freeRide";
    case RideMode::groupRide:
        return "groupRide";
    case RideMode::groupWorkout:
        return "groupWorkout";
    case RideMode::scratch:
        return "scratch";
    case RideMode::points:
        return "points";
    case RideMode::elimination:
        return "elimination";
    case RideMode::timeTrial:
        return "timeTrial";
    case RideMode::hillClimb:
        return "hillClimb";
    case RideMode::crit:
        return "crit";
    case RideMode::chase:
        return "chase";
    case RideMode::ghost:
        break;
    }
    return "ghost";
}

} // namespace

// The ghost race is left out, so an entry that asks for it is refused like an unknown name.
// Lookups are exact, case included.
const std::map<std::string, RideMode, std::less<>>& SpecialEvent::modes() {
    static const std::map<std::string, RideMode, std::less<>> table = [] {
        std::map<std::string, RideMode, std::less<>> names;
        for (const auto mode : allRideModes)
            if (mode != RideMode::ghost) names.emplace(caseName(mode), mode);
        return names;
    }();
    return table;
}

std::optional<double> SpecialEvent::parseDate(std::string_view text) {
    const std::string_view t = voveravu::trimmedBlanks(text, false);
    if (auto date = internetDate(t)) return date;
    // Seconds may be missing. The first 16 characters of "2026-11-21T14:00Z" are the date, hour
    // and minute; ":00" goes in after them and the rest, here "Z", follows, and the result must
    // then pass the strict check. Counting whole characters keeps the cut from splitting one.
    if (graphemeCount(t) < 16) return std::nullopt;
    const std::string_view head = graphemePrefix(t, 16);
    return internetDate(std::string(head) + ":00" + std::string(t.substr(head.size())));
}

// Stops at the first rule that fails, so an entry with several faults reports one at a time. The
// special is filled in as the rules pass and handed out only when all have.
std::variant<SpecialEvent, SpecialEvent::Problem> SpecialEvent::make(const Raw& raw) {
    const auto problem = [](std::string message) { return Problem{std::move(message)}; };
    SpecialEvent s;

    const std::string_view id = trimmedOf(raw.id, false);
    // The length counts bytes, where the title and the description count whole characters.
    if (id.empty() || id.size() > 48 || !MapText::isSlug(id))
        return problem(
            "needs an id of lowercase letters, digits and single hyphens, like \"london-gp-2026-11\"");
    s.id = id;

    const std::string_view title = trimmedOf(raw.title, true);
    if (title.empty() || graphemeCount(title) > titleLimit)
        return problem("needs a title of up to " + std::to_string(titleLimit) + " characters");
    s.title = title;

    // The description may be missing or empty; only its length is limited.
    const std::string_view about = trimmedOf(raw.about, true);
    if (graphemeCount(about) > aboutLimit)
        return problem("about is longer than " + std::to_string(aboutLimit) + " characters");
    s.about = about;

    // A missing start and an unreadable one share this message.
    const auto start = raw.start ? parseDate(*raw.start) : std::nullopt;
    if (!start) return problem("start isn't a date and time like \"2026-11-21T14:00:00Z\"");
    // The test is made on the UTC time, not on the time as written: 14:00+05:45 looks like a full
    // hour but is 08:15 UTC, and is refused.
    if (std::fmod(*start, static_cast<double>(EventCalendar::slot)) != 0)
        return problem("starts at " + *raw.start +
                       ", which isn't on the hour or half past (the calendar's slots)");
    // Both reserved slots are tested on the parsed time, so writing the start with another offset
    // does not get round them.
    if (EventCalendar::isSeriesSlot(*start)) return problem("19:00 UTC is the weekly series' slot");
    if (Worlds::isSlot(*start))
        return problem("the last Saturday of the month at 18:00 UTC is the World Championships' slot");
    s.start = *start;

    // A missing ride is mapped to the same end iterator as an unknown one, and the message then
    // tells the two apart.
    const auto found = raw.ride ? modes().find(*raw.ride) : modes().end();
    if (found == modes().end())
        return problem("ride is " + (raw.ride ? "\"" + *raw.ride + "\"" : std::string("missing")) +
                       ", not one of " + modeList());
    s.mode = found->second;

    // Only the form of the name is checked here. Whether the map exists is settled later by
    // resolved.
    const std::string_view map = trimmedOf(raw.map, false);
    if (map.empty() || graphemeCount(map) > 80) return problem("needs a map");
    s.mapID = map;

    // Exactly one measure is kept. Rides that are not races go by minutes, and their laps and km
    // are ignored; races take laps first and fall back on km, which resolved later turns into
    // laps.
    if (!isRace(s.mode)) {
        if (!raw.minutes || *raw.minutes < 15 || *raw.minutes > 240)
            return problem("a " + lowercased(rovancore::title(s.mode)) + " needs minutes, 15 to 240");
        s.minutes = *raw.minutes;
    } else if (raw.laps) {
        if (*raw.laps < 1 || *raw.laps > 200) return problem("laps must be 1 to 200");
        s.laps = *raw.laps;
    } else if (!raw.km) {
        return problem("a race needs laps (or km)");
    } else {
        // The finite test matters for NaN, which is neither below 1 nor above 300 and would slip
        // through the two comparisons.
        if (!std::isfinite(*raw.km) || *raw.km < 1 || *raw.km > 300) return problem("km must be 1 to 300");
        s.km = *raw.km;
    }

    // A workout named on any other mode is ignored, not refused.
    if (s.mode == RideMode::groupWorkout) {
        s.workout = raw.workout ? intervalStyleFromRaw(*raw.workout) : std::nullopt;
        if (!s.workout) return problem("a group workout needs a workout: " + workoutList());
    }

    const std::string_view link = trimmedOf(raw.link, false);
    // No link is fine, but a bad one costs the whole entry, not just the link.
    if (!link.empty()) {
        auto url = URL::parse(link);
        if (!url || lowercased(url->scheme()) != "https" || url->host().empty())
            return problem("link \"" + std::string(graphemePrefix(link, 80)) + "\" isn't an https link");
        s.link = std::move(url);
    }
    return s;
}

// Accepts entries in file order, so the earlier of two that clash over an id or a slot is kept. A
// refused entry claims neither, and leaves both free for a later one. Each refusal adds one line
// to problems.
SpecialEvent::Read SpecialEvent::read(std::span<const std::optional<Raw>> entries) {
    Read result;
    std::set<std::string, std::less<>> ids;
    std::vector<const SpecialEvent*> accepted;
    const std::size_t count = std::min(entries.size(), maxCount);
    result.specials.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The number is the place in the file, refused entries included, so that curators can find
        // the entry.
        const std::string label = "specials[" + std::to_string(i) + "]";
        const auto& entry = entries[i];
        // An empty entry is a list element that SpecialsFeed::read could not turn into a Raw.
        if (!entry) {
            result.problems.push_back(label + ": unreadable; left out");
            continue;
        }
        auto made = make(*entry);
        if (auto* refused = std::get_if<Problem>(&made)) {
            std::string line = label;
            // The id is quoted as written, since a refused one may be the very fault, and cut to
            // 48 characters to keep the line short.
            if (entry->id) line += " (" + std::string(graphemePrefix(*entry->id, 48)) + ")";
            result.problems.push_back(escapedForLog(line + ": " + refused->message + "; left out"));
            continue;
        }
        auto& special = std::get<SpecialEvent>(made);
        if (ids.contains(special.id)) {
            result.problems.push_back(label + ": the id \"" + special.id + "\" is already used; left out");
            continue;
        }
        const SpecialEvent* holder = nullptr;
        // Starts are whole seconds, which a double holds exactly at this size, so comparing with
        // == is sound.
        for (const auto& other : result.specials)
            if (other.start == special.start) {
                holder = &other;
                break;
            }
        if (holder) {
            result.problems.push_back(label + ": \"" + holder->id + "\" already has that slot; left out");
            continue;
        }
        // The id is copied before the special is moved away; the other order would store whatever
        // the move left behind.
        ids.insert(special.id);
        result.specials.push_back(std::move(special));
    }
    // Entries past the limit are not examined, so they share one line instead of getting one each.
    if (entries.size() > maxCount)
        result.problems.push_back("specials: only the first " + std::to_string(maxCount) + " are read");
    return result;
}

// Gives nothing when the map library lacks the map. A race given in km gets its laps from the
// calendar, in a copy; laps already set win, and the special itself stays as it was.
std::optional<SpecialEvent> SpecialEvent::resolved() const {
    if (!MapLibrary::find(mapID)) return std::nullopt;
    if (!km || laps != 0) return *this;
    SpecialEvent ready = *this;
    ready.laps = EventCalendar::race(mode, mapID, *km, start).laps;
    return ready;
}

// Passes on laps or minutes, never both. The km are not passed at all, so a race given in km must
// go through resolved first to have its laps.
EventSpec SpecialEvent::event() const {
    return EventSpec(mode, mapID, laps, start, laps > 0 ? 0 : minutes, workout, false, 0, std::nullopt,
                     std::nullopt, std::nullopt, std::nullopt, tag());
}

// The workout and the link enter as their texts, or as empty optionals when the special has none.
std::size_t SpecialEvent::hash() const {
    std::optional<std::string_view> style;
    if (workout) style = toRaw(*workout);
    std::optional<std::string_view> address;
    if (link) address = link->string();
    return ValueHash::of(id, title, about, start, mode, mapID, laps, km, minutes, style, address);
}

// Takes the fields as they come and leaves every rule about their content to make. Laps and
// minutes are read as integers, while km may have a fraction.
SpecialEvent::Raw SpecialEvent::Raw::fromJSON(const JSONValue& value, std::string_view path) {
    JSONFields f(value, std::string(path));
    Raw raw;
    raw.id = f.optString("id");
    raw.title = f.optString("title");
    raw.about = f.optString("about");
    raw.start = f.optString("start");
    raw.ride = f.optString("ride");
    raw.map = f.optString("map");
    raw.laps = f.optInteger("laps");
    if (const JSONValue* km = f.value("km")) raw.km = JSONValue::number(*km, f.at("km"));
    raw.minutes = f.optInteger("minutes");
    raw.workout = f.optString("workout");
    raw.link = f.optString("link");
    return raw;
}

// The form fromJSON reads back, not that of the status file: start is a number of seconds instead
// of a date text, and the keys are mode and mapID where the file has ride and map.
JSONValue SpecialEvent::toJSON() const {
    std::vector<std::pair<std::string, JSONValue>> m;
    m.emplace_back("id", JSONValue(id));
    m.emplace_back("title", JSONValue(title));
    m.emplace_back("about", JSONValue(about));
    m.emplace_back("start", JSONValue(start));
    m.emplace_back("mode", rovancore::toJSON(mode));
    m.emplace_back("mapID", JSONValue(mapID));
    m.emplace_back("laps", JSONValue(laps));
    addIfPresent(m, "km", km);
    m.emplace_back("minutes", JSONValue(minutes));
    if (workout) m.emplace_back("workout", JSONValue(toRaw(*workout)));
    if (link) m.emplace_back("link", JSONValue(link->string()));
    return JSONValue::makeObject(std::move(m));
}

// Reads what toJSON writes. A workout or link that is there but can't be understood throws, rather
// than being dropped without a word.
SpecialEvent SpecialEvent::fromJSON(const JSONValue& value, std::string_view path) {
    JSONFields f(value, std::string(path));
    SpecialEvent s;
    s.id = f.string("id");
    s.title = f.string("title");
    s.about = f.string("about");
    s.start = f.number("start");
    s.mode = rideModeFromJSON(f.need("mode"), f.at("mode"));
    s.mapID = f.string("mapID");
    s.laps = f.int64("laps");
    if (const JSONValue* km = f.value("km")) s.km = JSONValue::number(*km, f.at("km"));
    s.minutes = f.int64("minutes");
    if (auto style = f.optString("workout")) {
        s.workout = intervalStyleFromRaw(*style);
        if (!s.workout) throw MapDecodeError(f.at("workout"), "\"" + *style + "\" is not a workout");
    }
    if (auto text = f.optString("link")) {
        s.link = URL::parse(*text);
        if (!s.link) throw MapDecodeError(f.at("link"), "\"" + *text + "\" is not an absolute address");
    }
    return s;
}

// The feed.

namespace {

// When file is set the bytes come from disk and address only serves the reports; otherwise address
// is what gets requested.
struct Source {
    std::string address;                       // the absolute text the reports show
    std::optional<std::filesystem::path> file; // a local file
    bool allowPlainHttp = false;
};

std::string fileAddress(const std::filesystem::path& path) {
    return "file://" + URL::percentEncoded(path.string(), "!$&'()*+,;=:@/");
}

// The -1 for other characters lets filePath tell a real escape from a stray percent sign.
int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The local path of a "file:" address (its host empty or "localhost"), percent escapes decoded.
std::optional<std::filesystem::path> filePath(std::string_view address) {
    std::string_view rest = address.substr(address.find(':') + 1);
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && lowercased(host) != "localhost") return std::nullopt;
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    // The query and fragment are cut off before decoding, so an escaped "%3F" stays part of the
    // file name.
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // A percent sign without two hex digits after it is kept as it stands.
        if (rest[i] == '%' && i + 2 < rest.size() && hexDigitValue(rest[i + 1]) >= 0 &&
            hexDigitValue(rest[i + 2]) >= 0) {
            const char decoded =
                static_cast<char>(hexDigitValue(rest[i + 1]) * 16 + hexDigitValue(rest[i + 2]));
            // A zero byte would end the path early once it reached the system, and so name a
            // different file.
            if (decoded == '\0') return std::nullopt;
            path += decoded;
            i += 2;
        } else {
            path += rest[i];
        }
    }
    if (path.empty()) return std::nullopt;
    return std::filesystem::path(path);
}

std::filesystem::path homeFolder() {
    const char* home = std::getenv("HOME");
    // An empty HOME counts as unset, and both give the root folder.
    return home && *home ? std::filesystem::path(home) : std::filesystem::path("/");
}

std::string countLine(std::size_t count) {
    return std::to_string(count) + " special" + (count == 1 ? "" : "s");
}

} // namespace

std::string SpecialsFeed::liveURL() {
    return std::string(build::siteAddress) + "/hubfs/rovan/app/status.json";
}

// One client, made on first use and kept until the program ends; callers must not keep it past
// that.
HttpClient& SpecialsFeed::session() {
    static CurlHttpClient client;
    return client;
}

// Fails on two levels: a file that is too big, not JSON or of another format gives nothing at all,
// while one bad element costs only itself.
std::optional<SpecialEvent::Read> SpecialsFeed::read(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > maxBytes) return std::nullopt;
    std::optional<std::string> format;
    std::optional<std::int64_t> version;
    std::vector<std::optional<SpecialEvent::Raw>> entries;
    try {
        const JSONValue file = JSONValue::parse(bytes);
        JSONFields f(file, {});
        format = f.optString("format");
        version = f.optInteger("version");
        // A file without a list is still valid and holds no specials.
        if (const JSONValue* list = f.value("specials")) {
            const auto elements = JSONValue::array(*list, f.at("specials"));
            entries.reserve(elements.size());
            for (std::size_t i = 0; i < elements.size(); ++i) {
                Lenient<SpecialEvent::Raw> entry;
                try {
                    entry.value =
                        SpecialEvent::Raw::fromJSON(elements[i], JSONValue::elementPath("specials", i));
                } catch (const JSONError&) {
                }
                // An element that failed is pushed as an empty entry, which keeps the later ones
                // at their own numbers in the reports.
                entries.push_back(std::move(entry.value));
            }
        }
    } catch (const JSONError&) {
        return std::nullopt;
    }
    // An absent format or version compares unequal too, so both must be there.
    if (format != "rovan-status" || version != 1) return std::nullopt;
    return SpecialEvent::read(entries);
}

std::string SpecialsFeed::refresh(std::string_view source) {
    return refresh(source, session(), voveravu::wallSeconds());
}

// Works out the source, fetches its bytes, then reads them. Any failure on the way returns its
// report early and leaves the calendar's specials as they were; only a file that reads as a whole
// replaces them.
std::string SpecialsFeed::refresh(std::string_view source, HttpClient& client, double now) {
    Source from;
    if (source == "live") {
        // The number after "?t=" moves on as each refreshSeconds passes, so a cache that goes by
        // the full address cannot keep answering with an old copy.
        from.address =
            liveURL() + "?t=" + std::to_string(voveravu::truncated<std::int64_t>(now) / refreshSeconds);
    } else if (source.find("://") != std::string_view::npos) {
        const auto url = URL::parse(source);
        if (!url) return escapedForLog("can't read " + std::string(source));
        from.address = url->string();
        if (lowercased(url->scheme()) == "file") {
            from.file = filePath(from.address);
            if (!from.file) return escapedForLog("couldn't read " + from.address + ": it isn't a local file");
        } else {
            // Plain HTTP is open only to an address given in full; the live one keeps the default
            // of false.
            from.allowPlainHttp = true;
        }
    } else {
        std::filesystem::path path{std::string(source)};
        // Only "~" and "~/..." stand for the home folder. Something like "~ann/x" is taken as an
        // ordinary relative path.
        if (source == "~") {
            path = homeFolder();
        } else if (source.starts_with("~/")) {
            path = homeFolder() / std::string(source.substr(2));
        }
        std::error_code error;
        // Made absolute so that the report names the exact file. If that fails, the path is used
        // as given.
        if (!path.empty() && path.is_relative()) {
            const auto absolute = std::filesystem::absolute(path, error);
            if (!error) path = absolute;
        }
        from.file = path;
        from.address = fileAddress(path);
    }

    const std::string refused = escapedForLog(from.address + " isn't a status file");
    voveravu::Bytes bytes;
    if (from.file) {
        auto file = voveravu::AtomicFile::read(*from.file, maxBytes);
        if (file.status == voveravu::FileRead::Status::absent)
            return escapedForLog("couldn't read " + from.address + ": there is no such file");
        if (file.status == voveravu::FileRead::Status::unreadable) {
            // Too large a file gets the same answer as a malformed one, and so does too large a
            // download below.
            if (file.error == std::errc::file_too_large) return refused;
            return escapedForLog("couldn't read " + from.address + ": " + file.error.message());
        }
        bytes = std::move(file.bytes);
    } else {
        HttpRequest request;
        request.url = from.address;
        request.headers = {{"User-Agent", "Rovan"}};
        request.maxBytes = maxBytes;
        request.connectTimeout = std::chrono::seconds(8);
        request.totalTimeout = std::chrono::seconds(8);
        request.allowPlainHttp = from.allowPlainHttp;
        try {
            // Whatever status the answer has, its body is the file.
            auto response = client.send(request);
            bytes.assign(response.body.begin(), response.body.end());
        } catch (const HttpError& error) {
            if (error.reason == HttpError::Reason::tooLarge) return refused;
            return escapedForLog("couldn't read " + from.address + ": " + error.what());
        } catch (const std::exception& error) {
            return escapedForLog("couldn't read " + from.address + ": " + error.what());
        }
    }

    auto read = SpecialsFeed::read(bytes);
    if (!read) return refused;
    // Counted before the move on the next line, after which the list's size can't be relied on.
    std::string report = countLine(read->specials.size());
    // Replaces the whole set, so a valid file with no usable entries clears the specials.
    EventCalendar::setSpecials(std::move(read->specials));
    for (const auto& line : read->problems)
        report += "; " + line;
    return escapedForLog(report);
}

} // namespace rovancore
