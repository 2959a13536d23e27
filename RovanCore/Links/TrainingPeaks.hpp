// The client of the plan service, an online training calendar reached with an access token from
// its sign-in: its environments and their hosts, the authorised requests of its API (profile,
// calendar of workouts, file upload and the check of an upload's status address), and the failures
// of the whole namespace with their messages. The JSON value of its replies is in
// TrainingPeaksJSON.hpp. Everything is a value: nothing is sent, kept or shared between calls.
//
// The access token is a secret: no failure, description or printed form holds it.
#pragma once

#include "RovanCore/Links/ServiceTransport.hpp"
#include "RovanCore/Links/TrainingPeaksJSON.hpp"
#include "RovanCore/Platform/HttpClient.hpp"
#include "RovanCore/Support/URL.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rovancore {

class LocalCalendar;

namespace TrainingPeaks {

enum class Environment : std::uint8_t { sandbox, production };

inline constexpr std::array<Environment, 2> allEnvironments{Environment::sandbox, Environment::production};

// "sandbox" or "production".
std::string_view rawValue(Environment environment);
// Exactly "sandbox" or "production"; none otherwise.
std::optional<Environment> environment(std::string_view rawValue);
// A free-form setting, absent counted as empty, trimmed of white space and line breaks and
// lower-cased: "", "sandbox", "test" and "uat" are sandbox; "production", "prod" and "live"
// production; anything else none.
std::optional<Environment> environmentFromSetting(std::optional<std::string_view> setting);

// The base URLs of the environment's sign-in host and API host: "https://" and a host (and port),
// without a trailing slash. Build settings, unless useHosts chose others first.
const URL& oauth(Environment environment);
const URL& api(Environment environment);

// Other hosts for the whole process (a test's loopback mock). Effective only before the first use
// of oauth or api; each must be "https://" and a host (and port) without a path. False, changing
// nothing, when one is not or the hosts are already in use.
struct Hosts {
    std::string sandboxOAuth;
    std::string sandboxAPI;
    std::string productionOAuth;
    std::string productionAPI;
};
bool useHosts(const Hosts& hosts);

// The prefix of the ids of workouts that come from the service's calendar.
inline constexpr std::string_view workoutPrefix = "tp-";

// The kinds of Failure.
enum class FailureKind : std::uint8_t {
    http,
    upload,
    helper,
    notAvailable,
    notConnected,
    declined,
    noCode,
    signedOut,
    offline,
    unreadable,
    helperDown,
};

// The user-facing text of a failure, in the current language.
std::string describe(FailureKind kind, std::int64_t status, const std::string& message);

// The error of the whole namespace; the message is of an http, upload or helper failure.
class Failure : public serviceReply::Failure<FailureKind> {
public:
    static Failure http(std::int64_t status, std::string message) {
        return Failure(Kind::http, status, std::move(message));
    }
    static Failure upload(std::string message) { return Failure(Kind::upload, 0, std::move(message)); }
    static Failure helper(std::string message) { return Failure(Kind::helper, 0, std::move(message)); }
    static Failure notAvailable() { return Failure(Kind::notAvailable); }
    static Failure notConnected() { return Failure(Kind::notConnected); }
    static Failure declined() { return Failure(Kind::declined); }
    static Failure noCode() { return Failure(Kind::noCode); }
    static Failure signedOut() { return Failure(Kind::signedOut); }
    static Failure offline() { return Failure(Kind::offline); }
    static Failure unreadable() { return Failure(Kind::unreadable); }
    static Failure helperDown() { return Failure(Kind::helperDown); }

private:
    using serviceReply::Failure<FailureKind>::Failure;
};

using Query = std::vector<std::pair<std::string, std::string>>;

// An authorised GET of the API base + `path` (unchanged) and the query, names and values
// percent-encoded, in order (no "?" for an empty query); "Authorization" ("Bearer " and the
// token), "Accept" and "User-Agent" in that order; a 1 MiB reply cap.
HttpRequest request(std::string_view path, const Query& query, Environment environment,
                    std::string_view accessToken, std::string_view userAgent, std::chrono::seconds timeout);
// The athlete's profile.
HttpRequest profileRequest(Environment environment, std::string_view accessToken, std::string_view userAgent);
// The calendar's workouts from day `first` to day `last`, each percent-encoded as one path segment
// (a dot too); a 16 MiB reply cap.
HttpRequest workoutsRequest(std::string_view first, std::string_view last, Environment environment,
                            std::string_view accessToken, std::string_view userAgent);
// A ride file uploaded as the JSON of uploadBody, POST with "Content-Type" "application/json".
HttpRequest uploadRequest(voveravu::ByteView fit, std::string_view fileName, std::string_view title,
                          std::string_view comment, std::optional<double> start,
                          std::optional<std::int64_t> plannedWorkout, Environment environment,
                          std::string_view accessToken, std::string_view userAgent,
                          const LocalCalendar& timeZone);
// The upload's JSON object, compact with keys in byte order and "/" unescaped: the client's name,
// the safe file name, the file in Base64, the title cut to 500 characters, the comment, "Bike",
// the day and start stamps when `start` is given, the planned workout's id as a number.
std::string uploadBody(voveravu::ByteView fit, std::string_view fileName, std::string_view title,
                       std::string_view comment, std::optional<double> start,
                       std::optional<std::int64_t> plannedWorkout, const LocalCalendar& timeZone);
// The file name without its extension, each character other than an ASCII letter, digit, "-" or
// "_" made "-", runs of "-" made one and none at the ends; "rovan-ride" when empty, else at most
// 80 characters; then ".fit".
std::string safeFileName(std::string_view fileName);
// An instant (seconds since 1970) as its day in the calendar's zone, "2024-05-01", and with `time`
// its local time and the zone's offset then, "2024-05-01T07:30:00+05:30".
std::string stamp(double instant, const LocalCalendar& timeZone, bool time);
// The status address of an upload, resolved against the API base: https on the API host and the
// port it reaches (443 when neither names one), no user, a path under "/v3/status/" with no "..",
// no "%2e" and no backslash, decoded or not. None for anything else, an absent or blank location
// included.
std::optional<URL> statusURL(std::optional<std::string_view> location, Environment environment);

// The failure of an error reply: always http, with the body's own message (its
// "error_description", "Message", "error", or the texts of its array or its "Errors" array),
// else the start of a body that is no JSON, as serviceReply::failureMessage makes it. `secrets`
// are what the request carried (the access token), kept out of the message should the service
// echo one: a caller names them, or an empty list when the request carried none.
Failure failure(std::int64_t status, std::string_view body, const std::vector<std::string>& secrets);

} // namespace TrainingPeaks

} // namespace rovancore
