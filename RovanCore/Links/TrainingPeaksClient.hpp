// The plan service's client (TrainingPeaks.hpp holds its requests and failures): the records read
// from its replies, the conversion of a calendar entry's workout structure into the game's steps
// (TrainingPeaksStructure.cpp), and the client that sends the requests through injected closures,
// retries once with a fresh token and follows an upload's status (TrainingPeaksClient.cpp).
//
// The client keeps nothing between calls. Its closures block: the transport until the reply is in,
// the token source while it refreshes, the pause for the seconds asked; so the client runs off the
// interface thread, and several calls may run at once on copies of one client.
#pragma once

#include "RovanCore/Links/TrainingPeaks.hpp"
#include "RovanCore/Links/TrainingPeaksJSON.hpp"
#include "RovanCore/Workouts/Workout.hpp"
#include "RovanCore/Workouts/WorkoutImport.hpp"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rovancore::TrainingPeaks {

// The rider's profile.
struct Athlete {
    std::optional<std::int64_t> id;
    // "FirstName" and "LastName", each trimmed, the non-empty ones joined by a space.
    std::optional<std::string> name;
    bool operator==(const Athlete&) const = default;
    // None for a value that is not an object.
    static std::optional<Athlete> from(const JSON& value);
};

// One entry of the rider's calendar.
struct CalendarWorkout {
    std::int64_t id = 0;
    std::string day; // "WorkoutDay" cut to 10 characters, or empty
    std::optional<std::string> title;
    std::optional<std::string> type;
    bool completed = false; // "Completed" true, or a "TotalTime" above 0
    std::optional<std::string> description;
    // "Structure" unwrapped; absent when missing, null or the empty text.
    std::optional<JSON> structure;
    bool operator==(const CalendarWorkout&) const = default;

    // Not ridden yet, and of the type "bike" or "mtb" (trimmed of spaces and tabs, any case).
    bool isPlannedRide() const;
    // None without a readable "Id" (a value that is not an object has none).
    static std::optional<CalendarWorkout> from(const JSON& value);
    // The same read from a parsed reply where it lies, but for the structure, which is left
    // absent and given by `structure` (of the entry, or of the document its text holds, owned by
    // `unwrapped`): so that no part of a reply is copied before it is converted.
    static std::optional<CalendarWorkout> from(const JSONValue& value, const JSONValue*& structure,
                                               std::optional<JSONValue>& unwrapped);
};

// The processing state of an uploaded file.
struct FileStatus {
    bool completed = false;
    std::string status;
    std::vector<std::int64_t> workoutIDs; // the readable ones, in order
    bool operator==(const FileStatus&) const = default;

    // Some workout id, or a status beginning with "success" (any case).
    bool succeeded() const;
    // A status containing "duplicate" or "already" (any case).
    bool isDuplicate() const;
    // None unless "Completed" is a Boolean.
    static std::optional<FileStatus> from(const JSON& value);
};

// What an upload became: the service's workout when known, and whether it had the ride already.
struct Uploaded {
    std::optional<std::int64_t> workoutID;
    bool duplicate = false;
    bool operator==(const Uploaded&) const = default;
};

// One structure read: its steps in riding order and the count of steps that could not be read.
struct Conversion {
    std::vector<WorkoutStep> steps;
    std::int64_t unread = 0;
    // Expansion stopped at mostSteps: the steps are only the first of a structure too large to
    // ride.
    bool cut = false;
    bool operator==(const Conversion&) const = default;
};

// Repetition blocks multiply what they hold (up to 100 times each), so one entry could ask for
// more steps than any memory holds: a conversion makes at most this many...
inline constexpr std::size_t mostSteps = 100'000;
// ...and reads blocks at most this many levels deep; a deeper block counts as one unread step.
inline constexpr int deepestBlock = 16;

// The steps that the conversions of one call's calendar may make in all, kept or not: each entry
// may make up to mostSteps, the call's entries share this many...
inline constexpr std::size_t mostConvertedSteps = 3 * mostSteps;
// ...and a calendar reply may hold this many entries (a longer one is unreadable).
inline constexpr std::size_t mostEntries = 2'000;

// What is left of a call's mostConvertedSteps. `spent` is set once a conversion was cut short by
// the budget rather than by its own mostSteps: the call is then refused.
struct StepBudget {
    std::size_t left = mostConvertedSteps;
    bool spent = false;
};

// A structure (an array of elements, an object whose "Structure" is one, or a text holding either)
// as steps whose targets are fractions of `ftp` (watts), at most `most` of them (cut past it).
// Never fails: what cannot be read is counted in `unread`.
Conversion convert(const JSON& structure, double ftp, std::size_t most = mostSteps);
// The same read from a parsed reply where it lies.
Conversion convert(const JSONValue& structure, double ftp, std::size_t most = mostSteps);

// One planned workout ready to ride.
struct Planned {
    std::int64_t workoutID = 0;
    std::string day;
    Workout workout;
    std::int64_t unreadSteps = 0;
    bool operator==(const Planned&) const = default;
};

// A calendar entry as a workout identified by workoutPrefix and its id. Fails empty without a
// structure or without a step left after tidying, tooLong past six hours or when its expansion
// was cut. With a budget, the conversion makes at most what is left of it, and spends what it made.
WorkoutImport::Or<Planned> planned(const CalendarWorkout& entry, double ftp, StepBudget* budget = nullptr);
// The same with the entry's structure read where it lies in a parsed reply (none: no structure).
WorkoutImport::Or<Planned> planned(const CalendarWorkout& entry, const JSONValue* structure, double ftp,
                                   StepBudget* budget = nullptr);

// The service's id of a calendar workout from the game's id of it ("tp-" and a signed decimal
// within 64 bits); none for any other id.
std::optional<std::int64_t> calendarID(std::optional<std::string_view> workoutID);

struct PlannedRides {
    std::vector<Planned> workouts; // by day, then workout id
    std::int64_t skipped = 0;      // planned rides that did not convert
    std::int64_t unreadSteps = 0;  // steps the converted ones left out
};

// Gives the access token to send; `fresh` asks for a new one because the service has just refused
// the one it gave. Throws what the sign-in throws.
using TokenSource = std::function<std::string(bool fresh)>;
// Waits that many seconds; throws when the wait is cancelled.
using Pause = std::function<void(double seconds)>;

// The client. Every operation throws Failure, or the token source's own error unchanged; a
// request the service refuses with 401 is sent once more with a fresh token, and never a third
// time.
struct Client {
    Environment environment = Environment::sandbox;
    ServiceTransport transport;
    TokenSource token;
    std::string userAgent;
    Pause pause;
    // The most one call may take, its retry, pauses and polls included: past it no request goes
    // out (an upload then stands unfollowed). Set, the flag stops the call's request under way
    // and ends the call, as offline.
    std::chrono::milliseconds deadline = serviceReply::callDeadline;
    std::shared_ptr<const std::atomic<bool>> cancel = nullptr;

    // The signed-in rider's profile.
    Athlete athlete() const;
    // The planned rides from day `first` to day `last`, each converted with `ftp` (watts);
    // unreadable for a calendar of more than mostEntries entries, whose conversions would make more
    // than mostConvertedSteps, or whose rides would hold more than serviceReply::mostPlannedSteps.
    PlannedRides planned(std::string_view first, std::string_view last, double ftp) const;
    // Uploads a ride file, then follows its processing: at most ten checks of its status, the
    // first after pause(2), the others after pause(3). `start` is seconds since 1970, written in
    // the device's time zone; `plannedWorkout` the calendar workout the ride fulfils.
    Uploaded upload(voveravu::ByteView fit, std::string_view fileName, std::string_view title,
                    std::string_view comment, std::optional<double> start,
                    std::optional<std::int64_t> plannedWorkout) const;

    // The status checks of one upload.
    static constexpr int mostPolls = 10;

private:
    // The reply of a status 200 to 299 or one of `allowing`, its body empty when over the
    // request's cap; a 401 answered once more with `build` of a fresh token. Every token the
    // request was built with goes to `tokens`, the call's list, so that no text made of any
    // reply of the call holds one.
    ServiceReply send(std::initializer_list<long> allowing,
                      const std::function<HttpRequest(const std::string& token)>& build,
                      const serviceReply::CallLimit& limit, std::vector<std::string>& tokens) const;
    Athlete athleteWithin(const serviceReply::CallLimit& limit) const;
    PlannedRides plannedWithin(std::string_view first, std::string_view last, double ftp,
                               const serviceReply::CallLimit& limit) const;
    Uploaded uploadWithin(voveravu::ByteView fit, std::string_view fileName, std::string_view title,
                          std::string_view comment, std::optional<double> start,
                          std::optional<std::int64_t> plannedWorkout,
                          const serviceReply::CallLimit& limit) const;
};

} // namespace rovancore::TrainingPeaks
