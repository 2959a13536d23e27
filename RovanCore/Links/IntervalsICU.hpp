// The client of the interval service, an online training calendar reached with the rider's API
// key: the credentials and how pasted text is tidied into them, the requests under the athlete's
// part of its API (IntervalsICU.cpp), and the client that sends them through an injected transport
// and reads the replies (IntervalsICUClient.cpp). Everything is a value: nothing is kept between
// calls and any thread may call at once; the client's calls block while the transport works.
//
// The API key is a secret: no failure, description or printed form holds it.
#pragma once

#include "RovanCore/Links/ServiceTransport.hpp"
#include "RovanCore/Platform/HttpClient.hpp"
#include "RovanCore/Support/URL.hpp"
#include "RovanCore/Workouts/Workout.hpp"
#include "RovanCore/Workouts/WorkoutImport.hpp"
#include "VoverAvu/Support/Bytes.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rovancore {

class LocalCalendar;

namespace IntervalsICU {

// A pasted API key trimmed of white space and line breaks: 8 to 200 characters, each U+0021 to
// U+007E, letter case kept; none otherwise.
std::optional<std::string> apiKey(std::string_view raw);
// A pasted athlete id trimmed and lower-cased, one leading "i" dropped, then 1 to 12 ASCII digits:
// "i" and the digits ("I12345", "i12345" and "12345" all give "i12345"); none otherwise.
std::optional<std::string> athleteID(std::string_view raw);

// The rider's key and athlete id, both tidy: made only by `from`.
class Credentials {
public:
    // None when either text does not tidy.
    static std::optional<Credentials> from(std::string_view apiKey, std::string_view athleteID);

    const std::string& apiKey() const noexcept { return apiKey_; }
    const std::string& athleteID() const noexcept { return athleteID_; }
    // "Basic " and the Base64 of "API_KEY:" and the key: the "Authorization" header.
    std::string authorization() const;
    // The athlete id alone; the key is never shown.
    std::string description() const;

    bool operator==(const Credentials&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Credentials& credentials);

private:
    Credentials(std::string apiKey, std::string athleteID)
        : apiKey_(std::move(apiKey)), athleteID_(std::move(athleteID)) {}
    std::string apiKey_;
    std::string athleteID_;
};

using Query = std::vector<std::pair<std::string, std::string>>;

// An authorised GET of `path` under the athlete's part of the API below `base` (its trailing "/"
// dropped): query names and values percent-encoded, in order; "Authorization", "User-Agent" and
// "Accept" in that order; a 1 MiB reply cap.
HttpRequest request(std::string_view path, const Query& query, const Credentials& credentials,
                    const URL& base, std::chrono::seconds timeout);
// The athlete record.
HttpRequest athleteRequest(const Credentials& credentials, const URL& base);
// The planned workouts from day `first` to day `last`, each with its .zwo file inline; 16 MiB cap.
HttpRequest eventsRequest(std::string_view first, std::string_view last, const Credentials& credentials,
                          const URL& base);
// One event's workout file as .zwo.
HttpRequest downloadRequest(std::int64_t eventID, const Credentials& credentials, const URL& base);
// A ride file as a one-part multipart form named "file"; the activity's texts travel in the query.
HttpRequest uploadRequest(voveravu::ByteView fit, std::string_view fileName, std::string_view name,
                          std::string_view description, std::string_view externalID,
                          const Credentials& credentials, const URL& base, std::string_view boundary);

// The day stamp of an instant (seconds since 1970) in the calendar's zone, "2025-03-07".
std::string day(double date, const LocalCalendar& calendar);

// The service's web site (a build setting), its settings page, and the page of one activity (none
// unless the id is ASCII letters and digits).
const URL& site();
const URL& settingsPage();
std::optional<URL> activityPage(std::string_view id);
// The API base the application hands its client (a build setting).
const URL& apiBase();

// The records of the replies. Each reader takes the reply's body; none when it is not readable.

// An id written as a JSON string, or as an integer within 64 bits (its decimal text).
struct LenientID {
    std::string value;
    static std::optional<LenientID> read(const JSONValue& value);
};

struct Athlete {
    std::optional<std::string> id;
    std::optional<std::string> name;
    bool operator==(const Athlete&) const = default;
    // The body must be a JSON object; "id" and "name" of another kind are left out.
    static std::optional<Athlete> fromReply(std::string_view body);
};

struct Upload {
    struct Activity {
        std::optional<LenientID> id;
    };
    std::optional<std::string> activityID;
    // The body must be a JSON object: the first activity's id, else the top-level "id".
    static std::optional<Upload> fromReply(std::string_view body);
};

// One entry of the rider's calendar.
struct Event {
    std::int64_t id = 0;
    std::optional<std::string> startDateLocal;
    std::optional<std::string> category;
    std::optional<std::string> type;
    std::optional<std::string> name;
    std::optional<std::string> description;
    std::optional<std::int64_t> movingTime;
    std::optional<std::string> workoutFilename;
    std::optional<std::string> workoutFileBase64;

    bool operator==(const Event&) const = default;

    // The first 10 characters of startDateLocal: the day stamp.
    std::string day() const;
    // A "WORKOUT" entry (any case) of no type or of a "…Ride" type other than "EBikeRide".
    bool isRide() const;
    // The inline file: the Base64 text without the characters outside its alphabet.
    std::optional<voveravu::Bytes> zwo() const;

    // The most entries one reply may hold.
    static constexpr std::size_t mostEvents = 2'000;
    // An array of objects, each with an integer "id" and its other members absent, null or of their
    // kind; anything else, or more than mostEvents, makes the whole list unreadable.
    static std::optional<std::vector<Event>> listFromReply(std::string_view body);
};

struct Planned {
    std::int64_t eventID = 0;
    std::string day; // a day stamp, or empty
    Workout workout;
    bool operator==(const Planned&) const = default;
};

struct PlannedRides {
    std::vector<Planned> workouts; // by day, then event id
    std::int64_t skipped = 0;      // rides whose file did not arrive or did not read
};

// The prefix of the ids of workouts that come from the service.
inline constexpr std::string_view workoutPrefix = "icu-";

// The kinds of Failure.
enum class FailureKind : std::uint8_t { http, notSetUp, refusedKey, noSuchAthlete, offline, unreadable };

// The user-facing text of a failure, in the current language.
std::string describe(FailureKind kind, std::int64_t status, const std::string& message);

// The error of the whole namespace; the message is of an http failure.
class Failure : public serviceReply::Failure<FailureKind> {
public:
    static Failure http(std::int64_t status, std::string message) {
        return Failure(Kind::http, status, std::move(message));
    }
    static Failure notSetUp() { return Failure(Kind::notSetUp); }
    static Failure refusedKey() { return Failure(Kind::refusedKey); }
    static Failure noSuchAthlete() { return Failure(Kind::noSuchAthlete); }
    static Failure offline() { return Failure(Kind::offline); }
    static Failure unreadable() { return Failure(Kind::unreadable); }

private:
    using serviceReply::Failure<FailureKind>::Failure;
};

// The failure of an error reply: 401 and 403 refusedKey, 404 noSuchAthlete (the body unread);
// else http with the body's "error", else its "message", else its text, as
// serviceReply::failureMessage makes it. `secrets` are what the request carried (the key and its
// Basic form), kept out of the message: a caller names them, or an empty list for none.
Failure failure(std::int64_t status, std::string_view body, std::initializer_list<std::string_view> secrets);

// One event and its workout file as a ride: the file imported as "workout.zwo", named and noted by
// the event where it says, identified by workoutPrefix and the event's id. The import's failure
// otherwise.
WorkoutImport::Or<Planned> planned(const Event& event, voveravu::ByteView zwo, double ftp);

// The client: three operations, each throwing Failure. The transport is called once per request,
// never retried; calls block while it works.
struct Client {
    Credentials credentials;
    URL base;
    ServiceTransport transport;
    // The most one call may take, its downloads included: past it, no more files are fetched (they
    // count as skipped). Set, the flag stops the call's request under way and ends the call, as
    // offline, before its next one.
    std::chrono::milliseconds deadline = serviceReply::callDeadline;
    std::shared_ptr<const std::atomic<bool>> cancel = nullptr;

    // Proves that the key and the athlete id work.
    Athlete athlete() const;
    // The planned rides from day `first` to day `last`, their files fetched one after another;
    // unreadable when they would hold more than serviceReply::mostPlannedSteps steps in all.
    PlannedRides planned(std::string_view first, std::string_view last, double ftp) const;
    // Uploads a ride file; gives the id of the activity the service made of it.
    std::string upload(voveravu::ByteView fit, std::string_view fileName, std::string_view name,
                       std::string_view description, std::string_view externalID) const;

private:
    // The body of a reply of status 200 to 299.
    std::string send(const HttpRequest& request, const serviceReply::CallLimit& limit) const;
    PlannedRides plannedWithin(std::string_view first, std::string_view last, double ftp,
                               const serviceReply::CallLimit& limit) const;
};

} // namespace IntervalsICU

} // namespace rovancore
