// The interval service's client: sending through the injected transport, reading the replies,
// turning planned events into workouts, and the failures with their messages.
#include "RovanCore/Links/IntervalsICU.hpp"

#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Language/Graphemes.hpp"
#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Platform/BuildSettings.hpp"
#include "VoverAvu/Support/Base64.hpp"
#include "VoverAvu/Support/UTF8.hpp"
#include "VoverAvu/Support/Uuid.hpp"

#include <algorithm>

namespace rovancore::IntervalsICU {

namespace {

using serviceReply::present;

// A text member read leniently: none when absent or of another kind.
std::optional<std::string> lenientText(const JSONValue& object, std::string_view key) {
    const JSONValue* value = present(object, key);
    if (!value || !value->isString()) return std::nullopt;
    return std::string(value->asString());
}

// The strict readers of an event's members.
using Strict = serviceReply::StrictMembers;

// A 3xx is not a success. The transport may hand a redirect back as it came, and send() then
// reports it as an http failure with that status.
bool isSuccess(long status) {
    return status >= 200 && status <= 299;
}

std::string trimmed(std::string_view text) {
    return std::string(voveravu::trimmedBlanks(text, true));
}

} // namespace

// Both "i77" and 77 are accepted, the latter giving "77". Other kinds, such as true or an object,
// give none, which the readers below treat as if the id were absent.
std::optional<LenientID> LenientID::read(const JSONValue& value) {
    if (value.isString()) return LenientID{std::string(value.asString())};
    if (const std::optional<std::int64_t> integer = value.exactInt64())
        return LenientID{std::to_string(*integer)};
    return std::nullopt;
}

// Lenient by member, strict only about the outer object: "{}" reads as an Athlete with neither id
// nor name, and Client::athlete takes that as a success.
std::optional<Athlete> Athlete::fromReply(std::string_view body) {
    const std::optional<JSONValue> root = serviceReply::json(body);
    if (!root || !root->isObject()) return std::nullopt;
    Athlete athlete;
    if (const JSONValue* id = present(*root, "id"))
        if (std::optional<LenientID> read = LenientID::read(*id)) athlete.id = std::move(read->value);
    athlete.name = lenientText(*root, "name");
    // A name is shown to the rider as the service wrote it, escaped so it cannot break a line or
    // turn the text around.
    if (athlete.name) athlete.name = serviceReply::shown(*athlete.name);
    return athlete;
}

std::optional<Upload> Upload::fromReply(std::string_view body) {
    const std::optional<JSONValue> root = serviceReply::json(body);
    if (!root || !root->isObject()) return std::nullopt;
    Upload upload;
    // "activities" counts only as a list of objects; a bad "id" inside one counts as absent.
    if (const JSONValue* list = present(*root, "activities"); list && list->isArray() && list->size() > 0) {
        // The size check above makes front() valid. One element that isn't an object discards the
        // whole list, even when the first is good: with [{"id":7},3] the top-level "id" is used
        // instead, while [{"id":7}] gives "7".
        const auto elements = list->elements();
        if (std::all_of(elements.begin(), elements.end(), [](const JSONValue& e) { return e.isObject(); })) {
            if (const JSONValue* id = present(elements.front(), "id"))
                if (std::optional<LenientID> read = LenientID::read(*id)) upload.activityID = read->value;
        }
    }
    // Reached with no id from the list. If this finds none either, the Upload is still returned,
    // with activityID empty, and Client::upload decides that this is a failure.
    if (!upload.activityID)
        if (const JSONValue* id = present(*root, "id"))
            if (std::optional<LenientID> read = LenientID::read(*id)) upload.activityID = read->value;
    return upload;
}

// "2025-03-07T06:30:00" gives "2025-03-07". The text isn't checked to be a date, and a shorter one
// is kept whole. Without a start the day is empty, which sorts before all other days in
// plannedWithin.
std::string Event::day() const {
    if (!startDateLocal) return {};
    return std::string(graphemePrefix(*startDateLocal, 10));
}

// The category is compared without regard to case, but the type is matched exactly: "Ride" and
// "VirtualRide" pass, "Run", "ride" and "EBikeRide" don't. An absent or empty type counts as a
// ride, an absent category doesn't.
bool Event::isRide() const {
    if (!category || uppercased(*category) != "WORKOUT") return false;
    if (!type || type->empty()) return true;
    return type->ends_with("Ride") && *type != "EBikeRide";
}

// Line breaks and other stray characters are dropped before decoding, and "=" stays because it is
// the padding. None means either no inline text or text that doesn't decode; plannedWithin
// downloads the file in both cases.
std::optional<voveravu::Bytes> Event::zwo() const {
    if (!workoutFileBase64) return std::nullopt;
    std::string kept;
    kept.reserve(workoutFileBase64->size());
    for (const char c : *workoutFileBase64)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
            c == '/' || c == '=')
            kept += c;
    return voveravu::base64Decode(kept);
}

std::optional<std::vector<Event>> Event::listFromReply(std::string_view body) {
    const std::optional<JSONValue> root = serviceReply::json(body);
    // The count is checked before the reserve below, so a huge array is turned away before memory
    // is set aside for its events: 2,000 entries pass, 2,001 make the list unreadable.
    if (!root || !root->isArray() || root->size() > mostEvents) return std::nullopt;
    std::vector<Event> events;
    events.reserve(root->size());
    for (const JSONValue& element : root->elements()) {
        if (!element.isObject()) return std::nullopt;
        // One reader serves all members of an entry and gathers their faults in its ok flag, so it
        // is tested once, after the last read. The id has its own test because it is the one
        // member that must be there.
        Strict read;
        const std::optional<std::int64_t> id = read.integer(element, "id");
        if (!id) return std::nullopt;
        Event event;
        event.id = *id;
        event.startDateLocal = read.text(element, "start_date_local");
        event.category = read.text(element, "category");
        event.type = read.text(element, "type");
        event.name = read.text(element, "name");
        event.description = read.text(element, "description");
        event.movingTime = read.integer(element, "moving_time");
        event.workoutFilename = read.text(element, "workout_filename");
        event.workoutFileBase64 = read.text(element, "workout_file_base64");
        if (!read.ok) return std::nullopt;
        events.push_back(std::move(event));
    }
    return events;
}

std::string describe(FailureKind kind, std::int64_t status, const std::string& message) {
    const std::string service(build::intervalServiceName);
    using Value = PortableLocalizationValue;
    // There is no default case, so compilers that check switches over enums can point out a kind
    // added without a text. Only the http case uses the status and the message; the other kinds
    // ignore both.
    switch (kind) {
    case FailureKind::http:
        // Two texts, so that an empty message leaves no dangling colon: status 500 with no message
        // ends in "said 500.".
        if (!message.empty())
            return tr(Value(service + " said %lld: %@", {status, message}),
                      service + ": error from the site. %1$lld is the HTTP status code, %2$@ the site's own "
                                "message (in English).");
        return tr(Value(service + " said %lld.", {status}),
                  service + ": error with only an HTTP status. %lld is the status code (e.g. 500).");
    case FailureKind::notSetUp:
        return tr(Value("Add your " + service + " API key and athlete ID first."),
                  service + " settings: error when Connect is tapped with a field empty or malformed.");
    case FailureKind::refusedKey:
        return tr(Value(service +
                        " didn't accept that API key. Copy it again from Settings › Developer "
                        "Settings on " +
                        service + "."),
                  service +
                      ": error when the site refuses the rider's API key. 'Settings › Developer Settings' "
                      "is a page on " +
                      service + " (keep it in English).");
    case FailureKind::noSuchAthlete:
        return tr(
            Value(service +
                  " doesn't know that athlete ID. It's on the same page as the API key, and starts with i."),
            service + ": error when the athlete ID is wrong. 'i' is the letter the ID starts with.");
    case FailureKind::offline:
        return tr(Value("Rovan couldn't reach " + service + ". Check your connection and try again."),
                  service + ": error when the network fails.");
    case FailureKind::unreadable:
        return tr(Value(service + " sent something Rovan couldn't read. Try again shortly."),
                  service + ": error when the reply can't be read.");
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}

Failure failure(std::int64_t status, std::string_view body, std::initializer_list<std::string_view> secrets) {
    // Decided by status alone, before the body is parsed, so whatever the service wrote with these
    // statuses is dropped.
    if (status == 401 || status == 403) return Failure::refusedKey();
    if (status == 404) return Failure::noSuchAthlete();
    std::optional<std::string> message;
    if (const std::optional<JSONValue> root = serviceReply::json(body); root && root->isObject()) {
        // Both members are optional texts; one of another kind fails the whole reading.
        Strict read;
        std::optional<std::string> error = read.text(*root, "error");
        std::optional<std::string> said = read.text(*root, "message");
        // "error" wins whenever it is present, even if empty. With {"error":"Bad
        // file","message":"x"} the text is "Bad file". With {"error":"Bad file","message":5} the
        // strict reading fails, message stays unset, and the raw body is used below.
        if (read.ok) message = error ? std::move(error) : std::move(said);
    }
    // A body that is no JSON is cut to its first bytes: the secrets go before the cut, so that no
    // piece of one survives it.
    if (!message) message = serviceReply::errorText(serviceReply::redacted(std::string(body), secrets));
    // The secrets are passed again because a text taken from a JSON member has not been through
    // the redaction above.
    return Failure::http(status, serviceReply::failureMessage(*message, secrets));
}

// The event's name and description take precedence over the file's, but only when something is
// left after trimming: a blank name falls back to the file's name, a blank description to its
// note. The steps come from the file alone.
WorkoutImport::Or<Planned> planned(const Event& event, voveravu::ByteView zwo, double ftp) {
    WorkoutImport::Result imported = WorkoutImport::read(zwo, "workout.zwo", ftp);
    if (!imported) return {{}, std::move(imported.failure)};
    const Workout& file = *imported.workout;
    std::string name = event.name ? trimmed(*event.name) : std::string();
    if (name.empty()) name = file.name();
    std::optional<std::string> note = file.note();
    if (event.description) {
        // Trimmed before the cut, so that leading blanks don't use up the limit.
        std::string own(
            graphemePrefix(voveravu::trimmedBlanks(*event.description, true), WorkoutImport::noteLimit));
        if (!own.empty()) note = std::move(own);
    }
    // The id depends on the event alone, so event 42 is "icu-42" each time it is fetched. The name
    // is cut first and escaped afterwards, so the cut can't split an escape and the limit counts
    // the characters of the name itself.
    Workout workout(std::string(workoutPrefix) + std::to_string(event.id),
                    serviceReply::shown(graphemePrefix(name, WorkoutImport::nameLimit)),
                    Workout::Focus::mixed, "", file.steps(), Workout::Origin::imported, std::move(note));
    return {Planned{event.id, event.day(), workout.described()}, {}};
}

std::string Client::send(const HttpRequest& unbounded, const serviceReply::CallLimit& limit) const {
    // Tested before the transport is called, so a call already cancelled or past its deadline
    // sends nothing.
    if (limit.cancelled() || limit.expired()) throw Failure::offline();
    // The bounded copy is what gets sent and what the reply is read against below, so both go by
    // the same limits.
    const HttpRequest request = limit.bounded(unbounded);
    ServiceReply reply;
    try {
        reply = transport(request);
    } catch (const ServiceTransportError&) {
        // A time-out, a cancellation and a missing connection all arrive as this one error, and
        // all become offline.
        throw Failure::offline();
    }
    const std::string_view body = serviceReply::body(reply, request);
    if (isSuccess(reply.status)) return std::string(body);
    // A service that echoes the key, or its Basic form, must not carry it into our texts.
    const std::string basic = credentials.authorization().substr(std::string_view("Basic ").size());
    throw failure(reply.status, body, {credentials.apiKey(), basic});
}

Athlete Client::athlete() const {
    // The lambda's limit must reach send(), which is where the deadline and the cancel flag take
    // effect.
    return serviceReply::guarded<Failure>(deadline, cancel, [&](const serviceReply::CallLimit& limit) {
        std::optional<Athlete> athlete = Athlete::fromReply(send(athleteRequest(credentials, base), limit));
        if (!athlete) throw Failure::unreadable();
        return std::move(*athlete);
    });
}

PlannedRides Client::planned(std::string_view first, std::string_view last, double ftp) const {
    // One limit covers the list request and all the downloads after it, so time spent on the list
    // leaves less for the files.
    return serviceReply::guarded<Failure>(deadline, cancel, [&](const serviceReply::CallLimit& limit) {
        return plannedWithin(first, last, ftp, limit);
    });
}

PlannedRides Client::plannedWithin(std::string_view first, std::string_view last, double ftp,
                                   const serviceReply::CallLimit& limit) const {
    // The list is essential: if it fails to arrive or to read, the whole call fails. In the loop
    // below a single file's failure only adds to skipped. Of four entries, one a run and one whose
    // download answers 500, the result is two workouts and a skipped count of 1, as entries that
    // aren't rides are not counted.
    const std::optional<std::vector<Event>> events =
        Event::listFromReply(send(eventsRequest(first, last, credentials, base), limit));
    if (!events) throw Failure::unreadable();
    PlannedRides out;
    std::size_t held = 0;
    for (const Event& event : *events) {
        if (!event.isRide()) continue;
        // An inline file that decodes costs no request, so such rides are still added after the
        // deadline has passed.
        std::optional<voveravu::Bytes> file = event.zwo();
        if (!file) {
            // Cancelled: the call ends. Past the deadline: the files not yet fetched count as skipped.
            if (limit.cancelled()) throw Failure::offline();
            if (limit.expired()) {
                ++out.skipped;
                continue;
            }
            const HttpRequest download = limit.bounded(downloadRequest(event.id, credentials, base));
            ServiceReply reply;
            try {
                reply = transport(download);
            } catch (const ServiceTransportError&) {
                // The transport throws the same error for a cancellation as for a lost connection,
                // so the flag is asked again: cancelled ends the call, anything else gives up this
                // file only.
                if (limit.cancelled()) throw Failure::offline();
                ++out.skipped;
                continue;
            }
            // Any status outside 200 to 299 skips the ride, 401 and 403 included; refusedKey can
            // only come from the list request here.
            if (!isSuccess(reply.status)) {
                ++out.skipped;
                continue;
            }
            const std::string_view body = serviceReply::body(reply, download);
            // Copied into file because the reply ends with this block, while the import below
            // still needs the bytes.
            file.emplace(body.begin(), body.end());
        }
        // Qualified because Client's own planned() hides the namespace function of that name.
        WorkoutImport::Or<Planned> ride = IntervalsICU::planned(event, *file, ftp);
        if (!ride.value) {
            ++out.skipped;
            continue;
        }
        // Adds up the steps of all rides kept so far, not of one ride. Reaching the limit exactly
        // is allowed; one step more fails the whole call and the rides already gathered are
        // dropped.
        held += ride.value->workout.steps().size();
        if (held > serviceReply::mostPlannedSteps) throw Failure::unreadable();
        out.workouts.push_back(std::move(*ride.value));
    }
    // Day stamps are zero-padded, so comparing them as text gives date order: "2025-03-07" comes
    // before "2025-03-10". Ids are compared as numbers, 9 before 10. Entries with the same day and
    // id are both kept, in the order of the reply.
    std::stable_sort(out.workouts.begin(), out.workouts.end(), [](const Planned& a, const Planned& b) {
        if (a.day != b.day) return a.day < b.day;
        return a.eventID < b.eventID;
    });
    return out;
}

std::string Client::upload(voveravu::ByteView fit, std::string_view fileName, std::string_view name,
                           std::string_view description, std::string_view externalID) const {
    return serviceReply::guarded<Failure>(deadline, cancel, [&](const serviceReply::CallLimit& limit) {
        // A new random boundary for each upload, so that it is not to be expected among the file's
        // bytes, which uploadRequest relies on.
        const std::string boundary = "rovan-" + voveravu::Uuid::random().text();
        const std::optional<Upload> answer = Upload::fromReply(send(
            uploadRequest(fit, fileName, name, description, externalID, credentials, base, boundary), limit));
        // This comes after a reply of 200 to 299, so unreadable here does not prove that the
        // service stored nothing. An empty id is refused as well, since the caller is promised one
        // it can use.
        if (!answer || !answer->activityID || answer->activityID->empty()) throw Failure::unreadable();
        return *answer->activityID;
    });
}

} // namespace rovancore::IntervalsICU
