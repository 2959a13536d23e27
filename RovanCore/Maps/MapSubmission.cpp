/*
 * Decides whether a map can be sent, builds the request and turns the queue's answer into a
 * receipt or a failure. A caller asks problems() first, because body() checks neither the report
 * nor the size, and gives the reply to read() afterwards. Texts from outside are bounded on the
 * way: the rider's note in cleanNote(), the reply's members in replyText(). Where a refusal brings
 * no message of its own, a translated one stands in.
 */
#include "RovanCore/Maps/MapSubmission.hpp"

#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Maps/MapGallery.hpp"
#include "RovanCore/Maps/MapGalleryText.hpp"
#include "RovanCore/Maps/MapValidation.hpp"
#include "RovanCore/Platform/BuildSettings.hpp"
#include "RovanCore/Support/Format.hpp"
#include "VoverAvu/Support/Base64.hpp"
#include "VoverAvu/Support/UTF8.hpp"

#include <optional>

namespace rovancore {

namespace {

// A text member of the reply: a JSON string, cut to its first 300 characters.
std::optional<std::string> replyText(const JSONValue& reply, std::string_view key) {
    // A member of another type, such as a number, counts as absent, so the caller falls back to
    // its own wording.
    const JSONValue* value = reply.find(key);
    if (!value || !value->isString()) return std::nullopt;
    return gallerytext::cut(value->asString(), MapSubmission::maxReplyText);
}

} // namespace

// In the initialisers, message is the parameter. The base is initialised first and copies it, and
// only then does the member take it by move; what() and message hold the same text.
MapSubmission::Failure::Failure(std::string message, bool tryEmail)
    : std::runtime_error(message), message(std::move(message)), tryEmail(tryEmail) {}

URL MapSubmission::defaultHelper() {
    // The build checks the site's form, so the address always parses.
    return *URL::parse(std::string(build::siteAddress) + "/hs/serverless/rovan-gallery-submit");
}

std::string_view MapSubmission::email() {
    return build::contactEmail;
}

// Collects the reasons without stopping at the first, so a map that fails its check and is also
// too big gives both.
std::vector<std::string> MapSubmission::problems(const MapReport& report, std::int64_t bytes) {
    std::vector<std::string> out;
    if (!report.ok())
        out.push_back(tr("It doesn't check out: fix what `rovan map check` lists first.",
                         "Submit to gallery: why a map can't be sent."));
    // The listing rule is judged from the lap lengths alone, one per route in the report's order.
    std::vector<double> laps;
    laps.reserve(report.routes.size());
    for (const MapRouteSummary& route : report.routes)
        laps.push_back(route.lapLength);
    if (auto problem = MapGallery::listingProblem(laps)) out.push_back(std::move(*problem));
    // A file of exactly 4,000,000 bytes still passes.
    if (bytes > maxBytes)
        out.push_back(
            tr({"At %@ it's too big to send from the app (the most is 4 MB). Email it instead, or open a "
                "pull request.",
                {Format::bytes(bytes)}},
               "Submit to gallery: why a map can't be sent from the app. %@ is the map file's size, "
               "such as 6.2 MB."));
    return out;
}

std::string MapSubmission::cleanNote(std::string_view note) {
    // Every character dropped is ASCII, and in well-formed UTF-8 an ASCII byte is always a
    // character of its own, so the bytes can be filtered one by one.
    std::string kept = voveravu::repairUTF8(note);
    // Where char is signed, a byte such as 0xC3 would be negative and fall below 32; as unsigned
    // it is 195 and stays. A carriage return is dropped, so CR LF becomes a plain line feed.
    std::erase_if(kept, [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return (c < 32 && c != '\n') || c == 127;
    });
    // Trimming first keeps leading blanks from using up the 500 characters.
    return gallerytext::cut(voveravu::trimmedBlanks(kept, true), maxNote);
}

voveravu::Bytes MapSubmission::body(voveravu::ByteView file, std::string_view id, std::string_view name,
                                    std::string_view author, std::int64_t version, std::string_view note,
                                    std::string_view app) {
    // Base64 makes 4 characters of every 3 bytes, so a file of 4,000,000 bytes travels as
    // 5,333,336 characters; "bytes" is the size before encoding.
    return JSONValue::makeObject({{"app", JSONValue(app)},
                                  {"author", JSONValue(author)},
                                  {"bytes", JSONValue(file.size())},
                                  {"file", JSONValue(voveravu::base64Encode(file))},
                                  {"id", JSONValue(id)},
                                  {"name", JSONValue(name)},
                                  {"note", JSONValue(cleanNote(note))},
                                  {"version", JSONValue(version)}})
        .canonicalData();
}

std::variant<MapSubmission::Receipt, MapSubmission::Failure> MapSubmission::read(int status,
                                                                                 voveravu::ByteView body) {
    // Keeps its default value when parsing throws, so the status alone still decides, as for a 413
    // with an HTML page as its body.
    JSONValue reply;
    try {
        reply = JSONValue::parse(body, replyLimits);
    } catch (const JSONParseError&) {
    }
    // find() gives nothing on a value that is not an object, which then reads as an empty one.
    const std::optional<std::string> message = replyText(reply, "message");
    const std::string code = std::to_string(status);

    // A receipt needs one of the two words and a ticket. A 200 without them falls through to the
    // last return and counts as the queue not answering.
    if (status == 200) {
        const auto word = replyText(reply, "status");
        const auto ticket = replyText(reply, "ticket");
        if (word && (*word == "queued" || *word == "already") && ticket)
            return Receipt{*ticket, *word == "already"};
    } else if (status == 429) {
        return Failure(
            message ? *message
                    : tr("Too many maps have been sent from here today. Try again tomorrow, or email it.",
                         "Submit to gallery: the function's rate limit."),
            true);
    } else if (status == 413) {
        return Failure(message ? *message
                               : tr("The map is too big to send this way.",
                                    "Submit to gallery: the function refused a big file."),
                       true);
    } else if (status >= 400 && status <= 499) {
        // Stands after 429 and 413, which lie in the same range; tested earlier, it would swallow
        // them and withdraw the offer to e-mail.
        return Failure(message ? *message
                               : tr({"The gallery's queue turned it down (%@).", {code}},
                                    "Submit to gallery: an error. %@ is the HTTP status."),
                       false);
    }
    // Reached by 5xx, by a 200 without a receipt and by other statuses outside 400 to 499. The
    // reply's message is not used here: a 503 shows the fixed text with its code.
    return Failure(
        tr({"The gallery's queue isn't answering just now (%@). Try again later, or email the map.", {code}},
           "Submit to gallery: the function failed. %@ is the HTTP status."),
        true);
}

} // namespace rovancore
