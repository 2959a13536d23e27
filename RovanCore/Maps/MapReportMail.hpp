// The report of a gallery map by e-mail to the game's support mailbox: the reasons a rider picks
// from, and the message (subject, body and the "mailto:" link that opens it in the rider's mail
// program). The message is English whatever the interface language; only the reasons' button
// titles are translated. Nothing here sends mail or keeps state; any thread may call it.
#pragma once

#include "RovanCore/Support/URL.hpp"
#include "RovanJSON/JSON.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rovancore {

enum class MapReportReason : std::uint8_t { offensive, copied, broken };
inline constexpr std::array<MapReportReason, 3> allMapReportReasons{
    MapReportReason::offensive, MapReportReason::copied, MapReportReason::broken};

// The reason's id: "offensive", "copied", "broken".
std::string_view toRaw(MapReportReason reason);
// Exact, case-sensitive.
std::optional<MapReportReason> mapReportReasonFromRaw(std::string_view raw);
// The English name the mail gives ("Copied from elsewhere").
std::string_view name(MapReportReason reason);
// The name in the interface language, for the report dialog's buttons.
std::string title(MapReportReason reason);
// JSON holds the id; anything else throws MapDecodeError at path.
JSONValue toJSON(MapReportReason reason);
MapReportReason mapReportReasonFromJSON(const JSONValue& value, std::string_view path = {});

// The arguments are the map's name, its author's name and its gallery id as the rider sees them.
// They come from the gallery, so a control character in them (a line break) becomes a space: it
// can neither start a header line of its own nor break the body's layout.
struct MapReportMail {
    // The support mailbox, a setting of the build.
    static std::string_view address();

    // "Map report: <name> (<reason's name in lower case>)".
    static std::string subject(std::string_view name, MapReportReason reason);
    // The map's name, author, id and reason on lines of their own, then the question the rider
    // answers; it ends with a line feed.
    static std::string body(std::string_view name, std::string_view author, std::string_view id,
                            MapReportReason reason);
    // "mailto:" and the address, with the subject and body percent-encoded byte by byte (every byte
    // but letters, digits and "-._~"), so nothing in them can add a header or a query member. None
    // when the link does not parse as an address.
    static std::optional<URL> url(std::string_view name, std::string_view author, std::string_view id,
                                  MapReportReason reason);
};

} // namespace rovancore
