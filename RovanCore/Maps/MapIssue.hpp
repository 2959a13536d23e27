// One finding of a map reader or check: how grave it is, the path of what it is about (a file, a
// JSON path, or a file, a space and a JSON path) and an English sentence. Readers and checks
// append these to a list in the order they find them. A plain value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace rovancore {

struct MapIssue {
    // `error` makes a map unacceptable; `warning` only informs.
    enum class Severity : std::uint8_t { error, warning };

    Severity severity = Severity::error;
    std::string path;
    std::string message;

    bool operator==(const MapIssue&) const = default;

    static MapIssue error(std::string path, std::string message) {
        return {Severity::error, std::move(path), std::move(message)};
    }
    static MapIssue warning(std::string path, std::string message) {
        return {Severity::warning, std::move(path), std::move(message)};
    }

    bool isError() const noexcept { return severity == Severity::error; }

    // One line: "error at world.box: message", or "warning: message" when the path is empty.
    // Paths and messages quote what a map's author wrote, so control characters and line
    // separators in them come out escaped (see escapedForLog): a map can't start a line of its own
    // in a log or the status feed.
    std::string description() const;
};

// "error" or "warning".
std::string_view toRaw(MapIssue::Severity severity);
// Exact, case-sensitive: any other text gives none.
std::optional<MapIssue::Severity> severityFromRaw(std::string_view raw);

// The one cleaner for every log or status line that echoes outside text (a map's words, a status
// file, a server's error): the text with every control character (U+0000-U+001F, U+007F-U+009F)
// the line and paragraph separators U+2028 and U+2029, and the bidirectional embeddings, overrides
// and isolates (U+202A-U+202E, U+2066-U+2069) written as an escape: \n, \r and \t, else \u{XXXX}
// with the code point in upper-case hex. Bytes that are not well-formed UTF-8 come out as \x{XX}. Anything
// else stays as it is, so an ordinary text comes back unchanged.
std::string escapedForLog(std::string_view text);

// The text on one line, for a line of a file or a mail that outside text fills: well-formed UTF-8
// (ill-formed bytes repaired to U+FFFD) with every control character (U+0000-U+001F,
// U+007F-U+009F) and the line and paragraph separators U+2028 and U+2029 as a space, so it can
// neither end its line nor start another.
std::string oneLine(std::string_view text);

} // namespace rovancore

template <> struct std::hash<rovancore::MapIssue> {
    std::size_t operator()(const rovancore::MapIssue& issue) const noexcept;
};
