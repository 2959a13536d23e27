// The interval service's request side: tidying the credentials, the authorised requests, the
// multipart upload, day stamps and the addresses of the service's pages.
#include "RovanCore/Links/IntervalsICU.hpp"

#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Language/Graphemes.hpp"
#include "RovanCore/Platform/BuildSettings.hpp"
#include "RovanCore/Support/LocalCalendar.hpp"
#include "VoverAvu/Support/Base64.hpp"
#include "VoverAvu/Support/UTF8.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <ostream>
#include <stdexcept>

namespace rovancore::IntervalsICU {

namespace {

// Turns pasted credentials and call parameters into complete HttpRequest values and sends nothing
// itself. Credentials::from puts both texts through the tidying functions, so a Credentials object
// holds only text that is fit for a header and for an address. request() then builds the shared
// GET, and the functions after it adjust its path, query, reply cap, method or body. Page
// addresses come from build settings, are parsed on first use and are kept for the life of the
// program, the one state here.
constexpr std::string_view crlf = "\r\n";

bool isASCIIDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isASCIILetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Each character of the file name as itself when it is an ASCII letter, digit, "-" or ".", else
// one "-": the name goes into a header line between quotes.
std::string cleanedFileName(std::string_view fileName) {
    // Works by grapheme cluster, not by byte, so a letter of several bytes gives one "-" and a
    // letter with a combining mark is replaced whole. "Tour d'été.fit" becomes "Tour-d--t-.fit".
    // Quotes and line breaks are replaced too, so the name cannot end the quoted value or start a
    // new header line.
    std::string out;
    std::size_t begin = 0;
    for (const std::size_t end : graphemeEnds(fileName)) {
        const std::string_view cluster = fileName.substr(begin, end - begin);
        const char c = cluster.empty() ? '\0' : cluster.front();
        const bool kept =
            cluster.size() == 1 && (isASCIILetter(c) || isASCIIDigit(c) || c == '-' || c == '.');
        out += kept ? c : '-';
        begin = end;
    }
    return out;
}

URL builtAddress(std::string_view text) {
    const std::optional<URL> url = URL::parse(text);
    // The build checks the settings' form, so this holds.
    if (!url) throw std::logic_error("interval service address is not a URL");
    return *url;
}

} // namespace

// Trims before measuring, so pasted blanks don't count towards the 8 to 200. The length is in
// bytes, which equals characters because the loop refuses anything outside ASCII: a byte of 0x80
// or more is negative where char is signed and above 0x7E where it is not, and fails either way.
std::optional<std::string> apiKey(std::string_view raw) {
    const std::string_view key = voveravu::trimmedBlanks(raw, true);
    if (key.size() < 8 || key.size() > 200) return std::nullopt;
    for (const char c : key)
        if (c < 0x21 || c > 0x7E) return std::nullopt;
    return std::string(key);
}

std::optional<std::string> athleteID(std::string_view raw) {
    const std::string lowered = lowercased(voveravu::trimmedBlanks(raw, true));
    std::string_view digits = lowered;
    if (digits.starts_with('i')) digits.remove_prefix(1);
    // The empty check is needed because all_of is true for an empty range: a lone "i" would
    // otherwise pass. Only one "i" was dropped, so "ii123" fails here on its second letter.
    // Leading zeros are kept.
    if (digits.empty() || digits.size() > 12 || !std::all_of(digits.begin(), digits.end(), isASCIIDigit))
        return std::nullopt;
    return "i" + std::string(digits);
}

std::optional<Credentials> Credentials::from(std::string_view apiKey, std::string_view athleteID) {
    // The namespace is spelled out because, inside this class, the bare names mean the parameters
    // and the accessors.
    std::optional<std::string> key = IntervalsICU::apiKey(apiKey);
    std::optional<std::string> id = IntervalsICU::athleteID(athleteID);
    if (!key || !id) return std::nullopt;
    return Credentials(std::move(*key), std::move(*id));
}

// Client::send cuts the leading "Basic " off this text to get the form it keeps out of error
// messages, so a change to the prefix must be made there as well.
std::string Credentials::authorization() const {
    const std::string user = "API_KEY:" + apiKey_;
    return "Basic " + voveravu::base64Encode(voveravu::ByteView(
                          reinterpret_cast<const std::uint8_t*>(user.data()), user.size()));
}

std::string Credentials::description() const {
    return "Credentials(athlete " + athleteID_ + ")";
}

std::ostream& operator<<(std::ostream& out, const Credentials& credentials) {
    return out << credentials.description();
}

HttpRequest request(std::string_view path, const Query& query, const Credentials& credentials,
                    const URL& base, std::chrono::seconds timeout) {
    // Trailing slashes go so that the joined address has a single "/" before "api". For athlete
    // "i123" the path "/events" gives ".../api/v1/athlete/i123/events", and an empty path ends at
    // the id. A non-empty path must bring its own leading "/".
    std::string_view root = base.string();
    while (root.ends_with('/'))
        root.remove_suffix(1);
    HttpRequest out;
    out.url.append(root).append("/api/v1/athlete/").append(credentials.athleteID()).append(path);
    out.url += serviceRequest::query(query);
    out.method = "GET";
    out.totalTimeout = timeout;
    out.maxBytes = serviceReply::smallBytes;
    out.headers = {{"Authorization", credentials.authorization()},
                   {"User-Agent", "Rovan"},
                   {"Accept", "application/json"}};
    return out;
}

HttpRequest athleteRequest(const Credentials& credentials, const URL& base) {
    return request("", {}, credentials, base, std::chrono::seconds(30));
}

HttpRequest eventsRequest(std::string_view first, std::string_view last, const Credentials& credentials,
                          const URL& base) {
    HttpRequest out = request("/events",
                              {{"oldest", std::string(first)},
                               {"newest", std::string(last)},
                               {"category", "WORKOUT"},
                               {"ext", "zwo"}},
                              credentials, base, std::chrono::seconds(30));
    // Raised after request() has set the small cap, because this list carries the workout files
    // inside it.
    out.maxBytes = serviceReply::largeBytes;
    return out;
}

HttpRequest downloadRequest(std::int64_t eventID, const Credentials& credentials, const URL& base) {
    return request(fmt::format("/events/{}/download.zwo", eventID), {}, credentials, base,
                   std::chrono::seconds(30));
}

// The boundary must not occur inside the file's bytes; that is the caller's duty, as nothing here
// looks for it.
HttpRequest uploadRequest(voveravu::ByteView fit, std::string_view fileName, std::string_view name,
                          std::string_view description, std::string_view externalID,
                          const Credentials& credentials, const URL& base, std::string_view boundary) {
    HttpRequest out = request("/activities",
                              {{"name", std::string(name)},
                               {"description", std::string(description)},
                               {"device_name", "Rovan"},
                               {"external_id", std::string(externalID)}},
                              credentials, base, std::chrono::seconds(60));
    out.method = "POST";
    out.headers.emplace_back("Content-Type", "multipart/form-data; boundary=" + std::string(boundary));
    std::string& body = out.body;
    // The part is "--boundary", its two header lines, an empty line, the raw bytes, then
    // "--boundary--". The doubled line break ends the part's headers, and the one after the bytes
    // belongs to the closing delimiter, not to the file. The bytes are appended by length, so zero
    // bytes inside the file are kept.
    body.append("--").append(boundary);
    body.append(crlf).append("Content-Disposition: form-data; name=\"file\"; filename=\"");
    body.append(cleanedFileName(fileName)).append("\"");
    body.append(crlf).append("Content-Type: application/octet-stream").append(crlf).append(crlf);
    body.append(reinterpret_cast<const char*>(fit.data()), fit.size());
    body.append(crlf).append("--").append(boundary).append("--").append(crlf);
    return out;
}

std::string day(double date, const LocalCalendar& calendar) {
    // These defaults stand when the calendar cannot split the instant, so the result is then
    // "2000-01-01" and not an error.
    std::int64_t year = 2000;
    int month = 1;
    int dayOfMonth = 1;
    if (const std::optional<LocalCalendar::Components> parts = calendar.components(date)) {
        year = parts->year;
        month = parts->month;
        dayOfMonth = parts->day;
    }
    return fmt::format("{:04}-{:02}-{:02}", year, month, dayOfMonth);
}

const URL& site() {
    static const URL address = builtAddress(build::intervalServiceSite);
    return address;
}

const URL& settingsPage() {
    static const URL address = builtAddress(site().string() + "/settings");
    return address;
}

// The id is joined to the path without escaping, so the check keeps out "/", "?" and dots that
// would change the address: "i987" gives a page, "12/3" gives none.
std::optional<URL> activityPage(std::string_view id) {
    if (id.empty() ||
        !std::all_of(id.begin(), id.end(), [](char c) { return isASCIILetter(c) || isASCIIDigit(c); }))
        return std::nullopt;
    return URL::parse(site().string() + "/activities/" + std::string(id));
}

const URL& apiBase() {
    static const URL address = builtAddress(build::intervalServiceAPI);
    return address;
}

} // namespace rovancore::IntervalsICU
