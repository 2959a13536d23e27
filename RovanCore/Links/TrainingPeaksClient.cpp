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

// The text of a member of either node; none when it is absent or not a text.
template <class Node> std::optional<std::string> textOf(const Node& object, std::string_view key) {
    if (const Node* member = lenient::member(object, key))
        if (const std::optional<std::string_view> text = lenient::string(*member)) return std::string(*text);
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
    // Escaped as the service's other words are, since the rider is shown it.
    if (!name.empty()) athlete.name = serviceReply::shown(name);
    return athlete;
}

bool CalendarWorkout::isPlannedRide() const {
    if (completed) return false;
    const std::string kind = lowercased(voveravu::trimmedBlanks(type.value_or(""), false));
    return kind == "bike" || kind == "mtb";
}

namespace {

// An entry's fields but its structure, from either node.
template <class Node> std::optional<CalendarWorkout> entryFields(const Node& value) {
    const Node* id = lenient::member(value, "Id");
    const std::optional<std::int64_t> number = id ? lenient::id(*id) : std::nullopt;
    if (!number) return std::nullopt;
    CalendarWorkout entry;
    entry.id = *number;
    entry.day = std::string(graphemePrefix(textOf(value, "WorkoutDay").value_or(""), 10));
    entry.title = textOf(value, "Title");
    entry.type = textOf(value, "WorkoutType");
    const Node* completed = lenient::member(value, "Completed");
    const Node* totalTime = lenient::member(value, "TotalTime");
    entry.completed = (completed && lenient::boolean(*completed) == true) ||
                      (totalTime && lenient::number(*totalTime).value_or(0) > 0);
    entry.description = textOf(value, "Description");
    return entry;
}

} // namespace

std::optional<CalendarWorkout> CalendarWorkout::from(const JSON& value) {
    std::optional<CalendarWorkout> entry = entryFields(value);
    if (!entry) return std::nullopt;
    if (const JSON* structure = value.member("Structure")) {
        JSON unwrapped = structure->unwrapped();
        if (!unwrapped.isNull() && unwrapped.string() != std::optional<std::string_view>(""))
            entry->structure = std::move(unwrapped);
    }
    return entry;
}

std::optional<CalendarWorkout> CalendarWorkout::from(const JSONValue& value, const JSONValue*& structure,
                                                     std::optional<JSONValue>& unwrapped) {
    structure = nullptr;
    unwrapped.reset();
    std::optional<CalendarWorkout> entry = entryFields(value);
    if (!entry) return std::nullopt;
    // As the JSON reading unwraps it: a text that reads as a document gives the document.
    const JSONValue* found = lenient::member(value, "Structure");
    if (found && found->isString())
        if ((unwrapped = lenient::calendar(found->asString()))) found = &*unwrapped;
    if (found && !found->isNull() && !(found->isString() && found->asString().empty())) structure = found;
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
    // carry it into our texts.
    throw failure(reply.status, reply.body, tokens);
}

Athlete Client::athlete() const {
    return serviceReply::guarded<Failure>(
        deadline, cancel, [&](const serviceReply::CallLimit& limit) { return athleteWithin(limit); });
}

PlannedRides Client::planned(std::string_view first, std::string_view last, double ftp) const {
    return serviceReply::guarded<Failure>(deadline, cancel, [&](const serviceReply::CallLimit& limit) {
        return plannedWithin(first, last, ftp, limit);
    });
}

Uploaded Client::upload(voveravu::ByteView fit, std::string_view fileName, std::string_view title,
                        std::string_view comment, std::optional<double> start,
                        std::optional<std::int64_t> plannedWorkout) const {
    return serviceReply::guarded<Failure>(deadline, cancel, [&](const serviceReply::CallLimit& limit) {
        return uploadWithin(fit, fileName, title, comment, start, plannedWorkout, limit);
    });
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
    std::string body = send(
                           {},
                           [&](const std::string& accessToken) {
                               return workoutsRequest(first, last, environment, accessToken, userAgent);
                           },
                           limit, tokens)
                           .body;
    // Counted before any entry is read, and each read on its own, so that a long calendar is
    // refused at the cost of its parse and no second copy of the whole reply is made. The parse
    // keeps only the members the readers look up, and the parsed reply holds its own texts, so the
    // body goes before the entries are read.
    const std::optional<JSONValue> document = lenient::calendar(body);
    std::string().swap(body);
    if (!document || !document->isArray() || document->size() > mostEntries) throw Failure::unreadable();
    PlannedRides out;
    std::size_t held = 0;
    StepBudget budget{mostConvertedSteps};
    // Each entry is read where it lies in the parsed reply: no part of it is copied but the texts
    // the workout keeps.
    const JSONValue* structure = nullptr;
    std::optional<JSONValue> unwrapped;
    for (const JSONValue& raw : document->elements()) {
        const std::optional<CalendarWorkout> entry = CalendarWorkout::from(raw, structure, unwrapped);
        if (!entry || !entry->isPlannedRide()) continue;
        if (limit.cancelled() || limit.expired()) throw Failure::offline();
        WorkoutImport::Or<Planned> ride = TrainingPeaks::planned(*entry, structure, ftp, &budget);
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
