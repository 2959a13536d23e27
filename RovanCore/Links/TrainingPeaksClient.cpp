// The plan service's client: the records of its replies, sending with one retry on a refused
// token, the planned rides of a range of days, and an upload with the polling of its status.
#include "RovanCore/Links/TrainingPeaksClient.hpp"

#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Language/Graphemes.hpp"
#include "RovanCore/Support/LocalCalendar.hpp"
#include "VoverAvu/Support/NumberText.hpp"
#include "VoverAvu/Support/UTF8.hpp"

#include <algorithm>
#include <new>

namespace rovancore::TrainingPeaks {

namespace {

constexpr std::size_t mostStatusCharacters = 200;

std::optional<std::string> textOf(const JSON& object, std::string_view key) {
    if (const JSON* member = object.member(key))
        if (const std::optional<std::string_view> text = member->string()) return std::string(*text);
    return std::nullopt;
}

bool isSuccess(long status) {
    return status >= 200 && status <= 299;
}

// The upload's outcome from a completed status; the service's refusal throws, without any access
// token the call held should the service have echoed one.
Uploaded settled(const FileStatus& status, const std::vector<std::string>& tokens) {
    if (!status.workoutIDs.empty()) return Uploaded{status.workoutIDs.front(), false};
    if (lowercased(status.status).starts_with("success")) return Uploaded{std::nullopt, false};
    if (status.isDuplicate()) return Uploaded{std::nullopt, true};
    const std::string said = serviceReply::redacted(status.status, tokens);
    throw Failure::upload(std::string(graphemePrefix(serviceReply::shown(said), mostStatusCharacters)));
}

// A completed file status in a reply's body; none for anything else.
std::optional<FileStatus> completedStatus(std::string_view body) {
    const std::optional<JSON> value = JSON::parse(body);
    if (!value) return std::nullopt;
    std::optional<FileStatus> status = FileStatus::from(*value);
    if (!status || !status->completed) return std::nullopt;
    return status;
}

} // namespace

std::optional<Athlete> Athlete::from(const JSON& value) {
    if (value.kind() != JSON::Kind::object) return std::nullopt;
    Athlete athlete;
    if (const JSON* id = value.member("Id")) athlete.id = id->id();
    std::string name;
    for (const std::string_view key : {"FirstName", "LastName"}) {
        const std::string text = textOf(value, key).value_or("");
        const std::string_view part = voveravu::trimmedBlanks(text, true);
        if (part.empty()) continue;
        if (!name.empty()) name += ' ';
        name += part;
    }
    if (!name.empty()) athlete.name = std::move(name);
    return athlete;
}

bool CalendarWorkout::isPlannedRide() const {
    if (completed) return false;
    const std::string kind = lowercased(voveravu::trimmedBlanks(type.value_or(""), false));
    return kind == "bike" || kind == "mtb";
}

std::optional<CalendarWorkout> CalendarWorkout::from(const JSON& value) {
    const JSON* id = value.member("Id");
    const std::optional<std::int64_t> number = id ? id->id() : std::nullopt;
    if (!number) return std::nullopt;
    CalendarWorkout entry;
    entry.id = *number;
    entry.day = std::string(graphemePrefix(textOf(value, "WorkoutDay").value_or(""), 10));
    entry.title = textOf(value, "Title");
    entry.type = textOf(value, "WorkoutType");
    const JSON* completed = value.member("Completed");
    const JSON* totalTime = value.member("TotalTime");
    entry.completed =
        (completed && completed->boolean() == true) || (totalTime && totalTime->number().value_or(0) > 0);
    entry.description = textOf(value, "Description");
    if (const JSON* structure = value.member("Structure")) {
        JSON unwrapped = structure->unwrapped();
        if (!unwrapped.isNull() && unwrapped.string() != std::optional<std::string_view>(""))
            entry.structure = std::move(unwrapped);
    }
    return entry;
}

bool FileStatus::succeeded() const {
    return !workoutIDs.empty() || lowercased(status).starts_with("success");
}

bool FileStatus::isDuplicate() const {
    const std::string lower = lowercased(status);
    return lower.find("duplicate") != std::string::npos || lower.find("already") != std::string::npos;
}

std::optional<FileStatus> FileStatus::from(const JSON& value) {
    const JSON* completed = value.member("Completed");
    const std::optional<bool> done = completed ? completed->boolean() : std::nullopt;
    if (!done) return std::nullopt;
    FileStatus status;
    status.completed = *done;
    status.status = textOf(value, "Status").value_or("");
    if (const JSON* ids = value.member("WorkoutIds"))
        if (const std::optional<std::span<const JSON>> list = ids->array())
            for (const JSON& element : *list)
                if (const std::optional<std::int64_t> id = element.id()) status.workoutIDs.push_back(*id);
    return status;
}

std::optional<std::int64_t> calendarID(std::optional<std::string_view> workoutID) {
    if (!workoutID || !workoutID->starts_with(workoutPrefix)) return std::nullopt;
    return voveravu::parseInt64(workoutID->substr(workoutPrefix.size()));
}

ServiceReply Client::send(std::initializer_list<long> allowing,
                          const std::function<HttpRequest(const std::string& token)>& build,
                          const serviceReply::CallLimit& limit, std::vector<std::string>& tokens) const {
    const auto exchange = [&](const HttpRequest& request) {
        if (limit.cancelled() || limit.expired()) throw Failure::offline();
        ServiceReply reply;
        try {
            reply = transport(limit.bounded(request));
        } catch (const ServiceTransportError&) {
            throw Failure::offline();
        }
        if (serviceReply::body(reply, request).empty()) reply.body.clear();
        return reply;
    };
    tokens.push_back(token(false));
    ServiceReply reply = exchange(build(tokens.back()));
    if (reply.status == 401) {
        tokens.push_back(token(true));
        reply = exchange(build(tokens.back()));
        if (reply.status == 401) throw Failure::signedOut();
    }
    if (isSuccess(reply.status) ||
        std::find(allowing.begin(), allowing.end(), reply.status) != allowing.end())
        return reply;
    // A service that echoes a token, the one refused before the fresh one included, must not
    // carry it into our texts: out of the body before its start is cut, and out of the message
    // read from it (where an escape may have spelt it).
    Failure failed = failure(reply.status, serviceReply::redacted(std::move(reply.body), tokens));
    if (failed.kind() == Failure::Kind::http) {
        std::string message = serviceReply::redacted(failed.message(), tokens);
        if (message != failed.message()) failed = Failure::http(failed.status(), std::move(message));
    }
    throw failed;
}

Athlete Client::athlete() const {
    try {
        return athleteWithin(serviceReply::CallLimit(deadline, cancel));
    } catch (const std::bad_alloc&) {
        throw Failure::unreadable();
    }
}

PlannedRides Client::planned(std::string_view first, std::string_view last, double ftp) const {
    try {
        return plannedWithin(first, last, ftp, serviceReply::CallLimit(deadline, cancel));
    } catch (const std::bad_alloc&) {
        // A reply that asks for more memory than there is: what was read so far is let go.
        throw Failure::unreadable();
    }
}

Uploaded Client::upload(voveravu::ByteView fit, std::string_view fileName, std::string_view title,
                        std::string_view comment, std::optional<double> start,
                        std::optional<std::int64_t> plannedWorkout) const {
    try {
        return uploadWithin(fit, fileName, title, comment, start, plannedWorkout,
                            serviceReply::CallLimit(deadline, cancel));
    } catch (const std::bad_alloc&) {
        throw Failure::unreadable();
    }
}

Athlete Client::athleteWithin(const serviceReply::CallLimit& limit) const {
    std::vector<std::string> tokens;
    const ServiceReply reply = send(
        {},
        [&](const std::string& accessToken) { return profileRequest(environment, accessToken, userAgent); },
        limit, tokens);
    const std::optional<JSON> value = JSON::parse(reply.body);
    std::optional<Athlete> athlete = value ? Athlete::from(*value) : std::nullopt;
    if (!athlete) throw Failure::unreadable();
    return std::move(*athlete);
}

PlannedRides Client::plannedWithin(std::string_view first, std::string_view last, double ftp,
                                   const serviceReply::CallLimit& limit) const {
    std::vector<std::string> tokens;
    const ServiceReply reply = send(
        {},
        [&](const std::string& accessToken) {
            return workoutsRequest(first, last, environment, accessToken, userAgent);
        },
        limit, tokens);
    // Counted before any entry is read, and each read on its own, so that a long calendar is
    // refused at the cost of its parse and no second copy of the whole reply is made.
    const std::optional<JSONValue> document = serviceReply::json(reply.body);
    if (!document || !document->isArray() || document->size() > mostEntries) throw Failure::unreadable();
    PlannedRides out;
    std::size_t held = 0;
    StepBudget budget{mostConvertedSteps};
    for (const JSONValue& raw : document->elements()) {
        const std::optional<CalendarWorkout> entry = CalendarWorkout::from(JSON::from(raw));
        if (!entry || !entry->isPlannedRide()) continue;
        if (limit.cancelled() || limit.expired()) throw Failure::offline();
        WorkoutImport::Or<Planned> ride = TrainingPeaks::planned(*entry, ftp, &budget);
        if (budget.spent) throw Failure::unreadable();
        if (!ride.value) {
            ++out.skipped;
            continue;
        }
        held += ride.value->workout.steps().size();
        if (held > serviceReply::mostPlannedSteps) throw Failure::unreadable();
        out.unreadSteps += ride.value->unreadSteps;
        out.workouts.push_back(std::move(*ride.value));
    }
    std::stable_sort(out.workouts.begin(), out.workouts.end(), [](const Planned& a, const Planned& b) {
        if (a.day != b.day) return a.day < b.day;
        return a.workoutID < b.workoutID;
    });
    return out;
}

Uploaded Client::uploadWithin(voveravu::ByteView fit, std::string_view fileName, std::string_view title,
                              std::string_view comment, std::optional<double> start,
                              std::optional<std::int64_t> plannedWorkout,
                              const serviceReply::CallLimit& limit) const {
    std::vector<std::string> tokens;
    const ServiceReply reply = send(
        {422},
        [&](const std::string& accessToken) {
            return uploadRequest(fit, fileName, title, comment, start, plannedWorkout, environment,
                                 accessToken, userAgent, *LocalCalendar::system());
        },
        limit, tokens);
    if (reply.status == 422) return Uploaded{std::nullopt, true};
    if (const std::optional<FileStatus> status = completedStatus(reply.body)) return settled(*status, tokens);

    // Still processing: follow the status address the service gave, when it is on the API host.
    std::optional<std::string_view> location;
    for (const auto& [name, value] : reply.headers)
        if (lowercased(name) == "location") {
            location = value;
            break;
        }
    const std::optional<URL> address = statusURL(location, environment);
    if (!address) return Uploaded{std::nullopt, false};
    const auto check = [&](const std::string& accessToken) {
        // The API's GET with the status address in place of the base and path.
        HttpRequest request =
            TrainingPeaks::request("", {}, environment, accessToken, userAgent, std::chrono::seconds(30));
        request.url = address->string();
        return request;
    };
    for (int poll = 0; poll < mostPolls; ++poll) {
        // Past the deadline the upload stands, its processing not followed to the end.
        if (limit.cancelled()) throw Failure::offline();
        if (limit.expired()) break;
        pause(poll == 0 ? 2 : 3);
        // A poll that fails in any way is tried again after the next pause, and never reported.
        std::optional<FileStatus> status;
        try {
            status = completedStatus(send({}, check, limit, tokens).body);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            continue;
        }
        if (status) return settled(*status, tokens);
    }
    return Uploaded{std::nullopt, false};
}

} // namespace rovancore::TrainingPeaks
