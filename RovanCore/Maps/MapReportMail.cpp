/*
 * Turns a report reason and a map's details into a mailto link. The id and text tables are both
 * read by the reason's position in the enum, so they have to keep its order. url() joins
 * address(), subject() and body(); the latter two flatten the gallery's texts to one line first,
 * and the link then encodes each result whole.
 */
#include "RovanCore/Maps/MapReportMail.hpp"

#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Maps/MapIssue.hpp"
#include "RovanCore/Platform/BuildSettings.hpp"
#include "RovanCore/Support/RawTexts.hpp"

#include <array>

namespace rovancore {

namespace {

// The name serves both the mail, as it stands, and tr(), as the text to translate, so rewording it
// changes both.
struct ReasonTexts {
    std::string_view name;
    std::string_view note;
};

// By case, in the order of allMapReportReasons.
constexpr std::array<std::string_view, 3> reasonIDs{"offensive", "copied", "broken"};
constexpr std::array<ReasonTexts, 3> reasonTexts{{
    {"Offensive pictures or text", "Reporting a map: why. A dialog's button. Short."},
    {"Copied from elsewhere", "Reporting a map: it copies someone else's work. A dialog's button. Short."},
    {"Broken", "Reporting a map: it doesn't work. A dialog's button. Short."},
}};

// The index is not checked, so the reason must be one of the three enumerators; broken is 2, the
// last row.
const ReasonTexts& reasonTextsOf(MapReportReason reason) {
    return reasonTexts[static_cast<std::size_t>(reason)];
}

} // namespace

std::string_view toRaw(MapReportReason reason) {
    return textOf(reasonIDs, reason);
}

std::optional<MapReportReason> mapReportReasonFromRaw(std::string_view raw) {
    return fromTexts<MapReportReason>(reasonIDs, raw);
}

std::string_view name(MapReportReason reason) {
    return reasonTextsOf(reason).name;
}

std::string title(MapReportReason reason) {
    return tr(reasonTextsOf(reason).name, reasonTextsOf(reason).note);
}

JSONValue toJSON(MapReportReason reason) {
    return JSONValue(std::string(toRaw(reason)));
}

// The ids accepted are those of mapReportReasonFromRaw, so what toJSON writes reads back as the
// same reason.
MapReportReason mapReportReasonFromJSON(const JSONValue& value, std::string_view path) {
    return fromJSONText<MapReportReason>(value, path, mapReportReasonFromRaw, "a report reason");
}

std::string_view MapReportMail::address() {
    return build::contactEmail;
}

std::string MapReportMail::subject(std::string_view name, MapReportReason reason) {
    // The parameter hides the function called name, hence the qualified call. "Hill 9" reported as
    // copied gives "Map report: Hill 9 (copied from elsewhere)".
    return "Map report: " + oneLine(name) + " (" + lowercased(rovancore::name(reason)) + ")";
}

std::string MapReportMail::body(std::string_view name, std::string_view author, std::string_view id,
                                MapReportReason reason) {
    return "I'm reporting a map in Rovan.\n\nMap: " + oneLine(name) + "\nBy: " + oneLine(author) +
           "\nMap ID: " + oneLine(id) + "\nReason: " + std::string(rovancore::name(reason)) +
           "\n\nWhat's wrong with it (optional):\n";
}

std::optional<URL> MapReportMail::url(std::string_view name, std::string_view author, std::string_view id,
                                      MapReportReason reason) {
    // Encoding comes after assembly, so the body's line feeds travel as %0A and an "&" in a map's
    // name as %26 instead of splitting the query.
    return URL::parse("mailto:" + std::string(address()) +
                      "?subject=" + URL::percentEncoded(subject(name, reason)) +
                      "&body=" + URL::percentEncoded(body(name, author, id, reason)));
}

} // namespace rovancore
