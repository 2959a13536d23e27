// The plan service's request side: environments and hosts, the authorised requests, the upload
// body, file names and stamps, the check of an upload's status address, and the failures.
#include "RovanCore/Links/TrainingPeaks.hpp"

#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Language/Graphemes.hpp"
#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Links/IntervalsICU.hpp"
#include "RovanCore/Platform/BuildSettings.hpp"
#include "RovanCore/Support/LocalCalendar.hpp"
#include "RovanJSON/JSON.hpp"
#include "RovanJSON/JSONEmit.hpp"
#include "VoverAvu/Support/Base64.hpp"
#include "VoverAvu/Support/UTF8.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace rovancore::TrainingPeaks {

namespace {

bool isASCIIDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isASCIILetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// "https://", a host of letters, digits, "." and "-", and an optional port: nothing more.
std::optional<URL> hostBase(std::string_view text) {
    // The scheme is matched exactly, in lower case. Whatever passes here may have request paths
    // appended straight to it, which is why nothing may follow the host and port.
    constexpr std::string_view scheme = "https://";
    if (!text.starts_with(scheme)) return std::nullopt;
    std::string_view rest = text.substr(scheme.size());
    // With no colon, find gives npos and the minimum makes the whole rest the host. With one, the
    // port keeps its colon: "h:443" splits into "h" and ":443".
    const std::size_t colon = std::min(rest.find(':'), rest.size());
    const std::string_view host = rest.substr(0, colon);
    const std::string_view port = rest.substr(colon);
    // The allowed set leaves out "/", "@", "?" and "#", so a path, user information, a query or
    // even a trailing slash fails here.
    if (host.empty() || !std::all_of(host.begin(), host.end(), [](char c) {
            return isASCIILetter(c) || isASCIIDigit(c) || c == '.' || c == '-';
        }))
        return std::nullopt;
    // The size counts the colon, so 2 to 6 means one to five digits, and a lone ":" is refused.
    if (!port.empty() &&
        (port.size() < 2 || port.size() > 6 || !std::all_of(port.begin() + 1, port.end(), isASCIIDigit)))
        return std::nullopt;
    return URL::parse(text);
}

// The mutex guards both fields. inUse goes from false to true once and is not reset; from then on
// `chosen` is no longer written.
struct HostState {
    std::mutex mutex;
    Hosts chosen{std::string(build::planServiceSandboxOAuth), std::string(build::planServiceSandboxAPI),
                 std::string(build::planServiceProductionOAuth),
                 std::string(build::planServiceProductionAPI)};
    bool inUse = false;
};

HostState& hostState() {
    static HostState state;
    return state;
}

// The four bases, fixed at the first use: sandbox sign-in, sandbox API, production sign-in and API.
const std::array<URL, 4>& bases() {
    // The initialiser of a function-local static runs once, with concurrent first callers waiting
    // for it, so later reads need no lock. If it throws, the next call runs it again, but inUse
    // stays true and useHosts goes on refusing.
    static const std::array<URL, 4> fixed = [] {
        HostState& state = hostState();
        const std::lock_guard lock(state.mutex);
        // Set under the same lock that useHosts takes: a change of hosts either lands whole before
        // the copies below are made or is turned down.
        state.inUse = true;
        const auto base = [](const std::string& text) {
            std::optional<URL> url = hostBase(text);
            // The build and useHosts check the form, so this holds.
            if (!url) throw std::logic_error("plan service address is not an https host");
            return *url;
        };
        // The order is what oauth and api index by: 0 and 1 are the sandbox's sign-in and API, 2
        // and 3 production's. Change them together.
        return std::array<URL, 4>{base(state.chosen.sandboxOAuth), base(state.chosen.sandboxAPI),
                                  base(state.chosen.productionOAuth), base(state.chosen.productionAPI)};
    }();
    return fixed;
}

// One path segment: as a query text, with "." encoded too so that no segment is a dot segment.
std::string segment(std::string_view text) {
    // Encoding has already turned "/" into "%2F", so the text can't split into two segments. "."
    // is an unreserved character that encoding leaves alone, hence the extra step: ".." becomes
    // "%2E%2E". A text that is not UTF-8 gives an empty segment.
    std::string out;
    for (const char c : serviceRequest::encoded(text)) {
        if (c == '.')
            out += "%2E";
        else
            out += c;
    }
    return out;
}

// Ignoring ASCII case.
bool sameText(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many bytes of b as a has. Only A to
    // Z are folded, by adding 32 ("A" 65 to "a" 97); every other byte must match exactly, whatever
    // the locale.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

bool containsIgnoringCase(std::string_view text, std::string_view part) {
    // Slides a window of the part's length over the text, comparing each with sameText; a part
    // longer than the text can't match.
    if (part.size() > text.size()) return false;
    for (std::size_t i = 0; i + part.size() <= text.size(); ++i)
        if (sameText(text.substr(i, part.size()), part)) return true;
    return false;
}

// A path the server could read as leaving "/v3/status/": "..", written or escaped, or a backslash.
bool mayClimb(std::string_view path) {
    // Looks at the path both as written and decoded once. It is stricter than a search for dot
    // segments: one escaped dot is enough to refuse, which catches mixtures such as ".%2e", and so
    // are two dots inside a name, as in "a..b".
    const std::string decoded = URL::percentDecoded(path);
    return path.find("..") != std::string_view::npos || containsIgnoringCase(path, "%2e") ||
           containsIgnoringCase(path, "%5c") || path.find('\\') != std::string_view::npos ||
           decoded.find("..") != std::string::npos || decoded.find('\\') != std::string::npos;
}

// The path part of a reference as written: after a scheme and an authority, before "?" or "#".
std::string_view referencePath(std::string_view reference) {
    reference = reference.substr(0, std::min(reference.find_first_of("?#"), reference.size()));
    // A colon ends a scheme only when it comes before any "/" and has something in front of it; in
    // "a/b:c" the slash is found first and the text stays whole.
    const std::size_t colon = reference.find_first_of(":/");
    if (colon != std::string_view::npos && colon > 0 && reference[colon] == ':')
        reference.remove_prefix(colon + 1);
    // An authority with no "/" after it leaves an empty path.
    if (reference.starts_with("//"))
        reference.remove_prefix(std::min(reference.find('/', 2), reference.size()));
    return reference;
}

// The texts of a list: each text itself, each element whose "Message" is a text that text; joined
// by one space.
std::optional<std::string> joinedTexts(const JSON& list) {
    // None means that the value is no list; a list without usable texts gives an empty string
    // instead. The caller relies on the difference to know whether to look further.
    const std::optional<std::span<const JSON>> elements = list.array();
    if (!elements) return std::nullopt;
    std::string out;
    // A flag rather than a test for an empty `out`, since an empty first text still counts as an
    // element. For example, ["a", 5, {"Message": "b"}] gives "a b": the number is passed over
    // without a second space.
    bool first = true;
    for (const JSON& element : *elements) {
        std::optional<std::string_view> text = element.string();
        if (!text)
            if (const JSON* message = element.member("Message")) text = message->string();
        if (!text) continue;
        if (!first) out += ' ';
        out += *text;
        first = false;
    }
    return out;
}

// Finds the service's own words in the shapes its errors take, the most telling first: with both
// "error_description" and "error" present, the former wins. A member that is not a text is passed
// over, but an empty text ends the search. Next come a reply that is itself a list, then its
// "Errors" list. An empty result leaves the failure with its status alone.
std::string message(const JSON& reply) {
    for (const std::string_view key : {"error_description", "Message", "error"})
        if (const JSON* member = reply.member(key))
            if (const std::optional<std::string_view> text = member->string()) return std::string(*text);
    if (std::optional<std::string> texts = joinedTexts(reply)) return std::move(*texts);
    if (const JSON* errors = reply.member("Errors"))
        if (std::optional<std::string> texts = joinedTexts(*errors)) return std::move(*texts);
    return {};
}

} // namespace

std::string_view rawValue(Environment environment) {
    return environment == Environment::production ? "production" : "sandbox";
}

// The inverse of rawValue, matched exactly: "Production" with a capital gives none. For text typed
// by a person, environmentFromSetting is the lenient reader.
std::optional<Environment> environment(std::string_view raw) {
    for (const Environment candidate : allEnvironments)
        if (raw == rawValue(candidate)) return candidate;
    return std::nullopt;
}

// An absent or blank setting means the sandbox, so production has to be asked for by name; " PROD
// " does so, as blanks and case don't matter. An unknown word gives none rather than a default,
// leaving the choice to the caller.
std::optional<Environment> environmentFromSetting(std::optional<std::string_view> setting) {
    const std::string word = lowercased(voveravu::trimmedBlanks(setting.value_or(""), true));
    if (word.empty() || word == "sandbox" || word == "test" || word == "uat") return Environment::sandbox;
    if (word == "production" || word == "prod" || word == "live") return Environment::production;
    return std::nullopt;
}

// The first call of this or of api fixes the hosts for the rest of the run. The reference points
// into a static array, so it may be kept.
const URL& oauth(Environment environment) {
    return bases()[environment == Environment::production ? 2 : 0];
}

const URL& api(Environment environment) {
    return bases()[environment == Environment::production ? 3 : 1];
}

// Must come before the first use of oauth or api, which includes building any request. False means
// either a malformed address or hosts already in use, and in both cases nothing has changed, since
// all four are checked before any is stored. Until that first use, a later call replaces an
// earlier one.
bool useHosts(const Hosts& hosts) {
    for (const std::string* text :
         {&hosts.sandboxOAuth, &hosts.sandboxAPI, &hosts.productionOAuth, &hosts.productionAPI})
        if (!hostBase(*text)) return false;
    HostState& state = hostState();
    const std::lock_guard lock(state.mutex);
    if (state.inUse) return false;
    state.chosen = hosts;
    return true;
}

// Failure's constructor calls this to fill what(), and errorDescription calls it again for the
// current language. The status appears only in the http texts, and the message only in those of
// http, upload and helper.
std::string describe(FailureKind kind, std::int64_t status, const std::string& message) {
    using Value = PortableLocalizationValue;
    switch (kind) {
    case FailureKind::http:
        // The values go in the order of the placeholders, status then message. An empty message
        // takes the shorter sentence below, which would otherwise end in a bare colon.
        if (!message.empty())
            return tr(
                Value("TrainingPeaks said %lld: %@", {status, message}),
                "TrainingPeaks: error from the site. %1$lld is the HTTP status code, %2$@ the site's own "
                "message (in English).");
        return tr(Value("TrainingPeaks said %lld.", {status}),
                  "TrainingPeaks: error with only an HTTP status. %lld is the status code (e.g. 500).");
    case FailureKind::upload:
        return tr(Value("TrainingPeaks couldn't read the ride: %@", {message}),
                  "TrainingPeaks: error when it refuses an uploaded ride file. %@ is TrainingPeaks' own "
                  "message (in English).");
    case FailureKind::helper:
        return tr(Value("Rovan's TrainingPeaks sign-in: %@", {message}),
                  "TrainingPeaks: error from Rovan's own sign-in helper. %@ is its message, in English or "
                  "a lower-case phrase in the rider's language.");
    case FailureKind::notAvailable:
        return tr(Value("TrainingPeaks isn't available in Rovan yet."),
                  "TrainingPeaks: error while Rovan can't connect to TrainingPeaks (no sign-in helper).");
    case FailureKind::notConnected:
        return tr(Value("Connect TrainingPeaks first."),
                  "TrainingPeaks: error when something needs a sign-in and there isn't one.");
    case FailureKind::declined:
        return tr(Value("You didn't allow Rovan on TrainingPeaks."),
                  "TrainingPeaks: error when the rider says no on TrainingPeaks' sign-in page.");
    case FailureKind::noCode:
        return tr(Value("TrainingPeaks didn't send a sign-in code. Try connecting again."),
                  "TrainingPeaks: error when the sign-in page comes back without a code.");
    case FailureKind::signedOut:
        return tr(Value("Your TrainingPeaks sign-in has expired. Connect TrainingPeaks again in Settings."),
                  "TrainingPeaks: error when the sign-in can't be refreshed (the rider took Rovan off their "
                  "account).");
    case FailureKind::offline:
        return tr(Value("Rovan couldn't reach TrainingPeaks. Check your connection and try again."),
                  "TrainingPeaks: error when the network fails.");
    case FailureKind::unreadable:
        return tr(Value("TrainingPeaks sent something Rovan couldn't read. Try again shortly."),
                  "TrainingPeaks: error when the reply can't be read.");
    case FailureKind::helperDown:
        return tr(Value("Rovan's TrainingPeaks sign-in isn't answering. Check your connection and try again "
                        "shortly."),
                  "TrainingPeaks: error when Rovan's own sign-in helper can't be reached or sent something "
                  "wrong.");
    }
    return {};
}

// The path is appended as it stands, so it must start with "/" and have its variable parts already
// encoded by segment; only the query is encoded here. The result is a GET with the small reply
// cap, which callers adjust for other needs.
HttpRequest request(std::string_view path, const Query& query, Environment environment,
                    std::string_view accessToken, std::string_view userAgent, std::chrono::seconds timeout) {
    HttpRequest out;
    out.url.append(api(environment).string()).append(path).append(serviceRequest::query(query));
    out.method = "GET";
    out.totalTimeout = timeout;
    out.maxBytes = serviceReply::smallBytes;
    out.headers = {{"Authorization", "Bearer " + std::string(accessToken)},
                   {"Accept", "application/json"},
                   {"User-Agent", std::string(userAgent)}};
    return out;
}

HttpRequest profileRequest(Environment environment, std::string_view accessToken,
                           std::string_view userAgent) {
    return request("/v1/athlete/profile", {}, environment, accessToken, userAgent, std::chrono::seconds(30));
}

HttpRequest workoutsRequest(std::string_view first, std::string_view last, Environment environment,
                            std::string_view accessToken, std::string_view userAgent) {
    HttpRequest out =
        request("/v2/workouts/" + segment(first) + "/" + segment(last), {{"includeDescription", "true"}},
                environment, accessToken, userAgent, std::chrono::seconds(30));
    // A range of workouts can outgrow the 1 MiB that request sets, and serviceReply::body hands
    // back nothing for a reply over its request's cap, so this one is raised to 16 MiB.
    out.maxBytes = serviceReply::largeBytes;
    return out;
}

HttpRequest uploadRequest(voveravu::ByteView fit, std::string_view fileName, std::string_view title,
                          std::string_view comment, std::optional<double> start,
                          std::optional<std::int64_t> plannedWorkout, Environment environment,
                          std::string_view accessToken, std::string_view userAgent,
                          const LocalCalendar& timeZone) {
    // Starts from the common GET, keeping its authorisation and small reply cap, and turns it into
    // a POST. The time-out is 90 seconds instead of 30 because the whole ride travels in the body.
    HttpRequest out = request("/v3/file", {}, environment, accessToken, userAgent, std::chrono::seconds(90));
    out.method = "POST";
    out.headers.emplace_back("Content-Type", "application/json");
    out.body = uploadBody(fit, fileName, title, comment, start, plannedWorkout, timeZone);
    return out;
}

std::string uploadBody(voveravu::ByteView fit, std::string_view fileName, std::string_view title,
                       std::string_view comment, std::optional<double> start,
                       std::optional<std::int64_t> plannedWorkout, const LocalCalendar& timeZone) {
    // The file goes inside the JSON as Base64, four characters for every three bytes, so the body
    // is about a third larger than the ride. The title is cut to 500 whole characters, while the
    // comment goes in full.
    std::vector<std::pair<std::string, JSONValue>> members{
        {"UploadClient", JSONValue("Rovan")},
        {"Filename", JSONValue(safeFileName(fileName))},
        {"Data", JSONValue(voveravu::base64Encode(fit))},
        {"Title", JSONValue(graphemePrefix(title, 500))},
        {"Comment", JSONValue(comment)},
        {"Type", JSONValue("Bike")},
    };
    // Both stamps come from the same instant and calendar, so the day and the start time agree;
    // without a start neither member is sent.
    if (start) {
        members.emplace_back("WorkoutDay", JSONValue(stamp(*start, timeZone, false)));
        members.emplace_back("StartTime", JSONValue(stamp(*start, timeZone, true)));
    }
    addIfPresent(members, "WorkoutId", plannedWorkout);
    // A JSONError while the object is made or written out gives an empty body instead of leaving
    // this function.
    try {
        return JSONValue::makeObject(std::move(members)).compactString();
    } catch (const JSONError&) {
        return {};
    }
}

std::string safeFileName(std::string_view fileName) {
    // The extension of the last path component only; a name that starts with its only dot has none.
    const std::size_t slash = fileName.rfind('/');
    // A dot before the last "/" belongs to a directory and cuts nothing: "a.b/c" becomes
    // "a-b-c.fit". With ".fit" the dot is the first character, so nothing is cut there either and
    // the result is "fit.fit".
    const std::size_t nameBegin = slash == std::string_view::npos ? 0 : slash + 1;
    const std::size_t dot = fileName.rfind('.');
    if (dot != std::string_view::npos && dot > nameBegin) fileName = fileName.substr(0, dot);
    // "Morning ride (2).fit" loses its extension, each space becomes "-", the "(" adds none after
    // the one before it, and the "-" made from ")" is dropped at the end: "Morning-ride-2.fit".
    std::string out;
    std::size_t begin = 0;
    for (const std::size_t end : graphemeEnds(fileName)) {
        const std::string_view cluster = fileName.substr(begin, end - begin);
        // Works by whole characters: one of several bytes, such as "é", is read as the NUL byte,
        // which is not kept, and so gives a single "-" rather than one for each byte.
        const char c = cluster.size() == 1 ? cluster.front() : '\0';
        const bool kept = isASCIILetter(c) || isASCIIDigit(c) || c == '_' || c == '-';
        // Runs of "-" become one, and none starts the name.
        if (kept && c != '-')
            out += c;
        else if (!out.empty() && out.back() != '-')
            out += '-';
        begin = end;
    }
    while (out.ends_with('-'))
        out.pop_back();
    // A name with nothing to keep, such as one wholly in another script, arrives here empty.
    if (out.empty()) out = "rovan-ride";
    // The minimum matters because resize would pad a shorter name with NUL bytes. Only ASCII is
    // left by now, so the cut can't split a character; with the extension the name is at most 84
    // bytes.
    out.resize(std::min<std::size_t>(out.size(), 80));
    return out + ".fit";
}

// Gives the day alone or, with `time`, the day, the local time and the offset from UTC. Parts the
// calendar can't give count as zero.
std::string stamp(double instant, const LocalCalendar& timeZone, bool time) {
    std::string out = IntervalsICU::day(instant, timeZone);
    if (!time) return out;
    const std::optional<LocalCalendar::Components> parts = timeZone.components(instant);
    const std::int64_t offset = timeZone.offsetFromUTC(instant).value_or(0);
    // The sign is taken off before dividing so that hours and minutes both come out positive:
    // -12600 seconds makes 210 minutes, written "-03:30". An offset of less than a minute below
    // zero rounds to none, and the test against -59 below writes it "+00:00" instead of "-00:00".
    const std::int64_t minutes = (offset < 0 ? -offset : offset) / 60;
    out += fmt::format("T{:02}:{:02}:{:02}{}{:02}:{:02}", parts ? parts->hour : 0, parts ? parts->minute : 0,
                       parts ? parts->second : 0, offset < -59 ? "-" : "+", minutes / 60, minutes % 60);
    return out;
}

// Accepts a full address or one relative to the API, and returns it only if it stays on the API's
// own host and port, over https and under "/v3/status/". Anything else gives none.
std::optional<URL> statusURL(std::optional<std::string_view> location, Environment environment) {
    if (!location) return std::nullopt;
    const std::string_view text = voveravu::trimmedBlanks(*location, true);
    // The reference is checked as written, before it is resolved, because resolving can fold dot
    // segments away and leave no trace of them in the final path.
    if (text.empty() || mayClimb(referencePath(text))) return std::nullopt;
    const URL& base = api(environment);
    std::optional<URL> url = base.resolving(text);
    if (!url || url->scheme() != "https") return std::nullopt;
    // Host names ignore case. In the port test that follows, a missing port value is refused on
    // its own, since two empty optionals would compare equal.
    if (url->host().empty() || !sameText(url->host(), base.host())) return std::nullopt;
    // A port as the API's own: the same server, whether it names 443 or leaves it out.
    if (url->hasUserInfo() || !url->httpsPort() || url->httpsPort() != base.httpsPort()) return std::nullopt;
    // The prefix alone is not enough: "/v3/status/../x" starts correctly yet leads elsewhere, so
    // the resolved path is checked for climbing as well.
    if (!url->path().starts_with("/v3/status/") || mayClimb(url->path())) return std::nullopt;
    return url;
}

// Texts from a JSON reply are redacted after parsing, when their escapes are already decoded. Both
// branches end in failureMessage, which redacts, escapes and shortens. The secrets should hold
// whatever the request carried, such as its access token, in case the service echoes it.
Failure failure(std::int64_t status, std::string_view body, const std::vector<std::string>& secrets) {
    const std::optional<JSON> reply = JSON::parse(body);
    // A body that is no JSON is cut to its first bytes: the secrets go before the cut, so that no
    // piece of one survives it.
    const std::string said =
        reply ? message(*reply) : serviceReply::errorText(serviceReply::redacted(std::string(body), secrets));
    return Failure::http(status, serviceReply::failureMessage(said, secrets));
}

} // namespace rovancore::TrainingPeaks
