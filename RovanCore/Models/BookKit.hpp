// What the strict readers of the scenery books (and of materials.json) share: opening a book file
// under its byte cap and parse limits, the one refusal of keys no step read, the entries of a map
// object in a fixed order, range and quoting conventions of the messages, and the wrapper that
// turns a read failure into a check's single issue. Every refusal is a MapDecodeError at the JSON
// path of the value at fault. Pure functions; any thread.
#pragma once

#include "RovanCore/Courses/Atmosphere.hpp"
#include "RovanCore/Maps/MapIssue.hpp"
#include "RovanCore/Maps/MapThemeReading.hpp"
#include "RovanJSON/JSON.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace rovancore::bookkit {

// How a book file is opened.
struct BookFile {
    // How a file over the cap is refused: "crowds.json is over 1 MB" (the cap in whole KB or MB),
    // "chart.json is 300000 bytes; it may be 262144", or "a scene is at most 1048576 bytes".
    enum class Refusal : std::uint8_t { over, count, most };

    std::string_view name; // "crowds.json", or "a scene" for files of one kind under many names
    std::size_t maxBytes;  // a file of exactly this many bytes is read
    JSONParseLimits limits;
    Refusal refusal = Refusal::over;
};

// The byte cap first, so a hostile file costs nothing to refuse, then the parse under the book's
// limits. Both failures stand at the empty path; a parse error's text ("line L, column C: ...")
// becomes the message.
JSONValue parse(std::span<const std::uint8_t> data, const BookFile& file);
JSONValue parse(std::string_view data, const BookFile& file);

// The one member of a book that is a map of entries ("crowds": { "fr": { … } }): the document must
// hold `member` as an object (else `shape` at the member) and nothing else ("isn't a field of" the
// file), both tested before any entry is read.
const JSONValue& entriesOf(const JSONValue& document, const BookFile& file, std::string_view member,
                           std::string_view shape);

// The members of an object in ascending order of key. Books read a map's entries in this order, so
// a file with several faulty entries always reports the same one.
std::vector<const JSONValue::Member*> inKeyOrder(const JSONValue& object);

// The first key, in ascending order, that no read asked for. A member holding null counts as
// absent, so it is never such a key.
std::optional<std::string> firstUnread(const JSONFields& fields);
// Throws at that key with "isn't a field of " and `object` ("vary (scale, tint)").
void refuseUnread(const JSONFields& fields, std::string_view object);

// A book's entries by key, as `ReadEntry` makes them.
template <class ReadEntry>
using Entries = std::map<std::string, std::invoke_result_t<ReadEntry&, const JSONValue&, const std::string&>,
                         std::less<>>;

// Such a book whole: each entry read by `readEntry(value, path)` at member.key, in ascending order
// of key, so a book with several faulty entries always reports the same one.
template <class ReadEntry>
Entries<ReadEntry> readEntries(std::span<const std::uint8_t> data, const BookFile& file,
                               std::string_view member, std::string_view shape, ReadEntry&& readEntry) {
    const JSONValue document = parse(data, file);
    const JSONValue& entries = entriesOf(document, file, member, shape);
    const JSONFields fields(entries, std::string(member));
    Entries<ReadEntry> out;
    for (const JSONValue::Member* entry : inKeyOrder(entries))
        out.emplace_hint(out.end(), entry->key(), readEntry(entry->value(), fields.at(entry->key())));
    return out;
}

// The model-name form of a model reference (crowd, parked and herd models): cut at every ":",
// empty pieces dropped, the last piece a model name (ModelNames); the pieces before it are the
// library's and are not tested. "base:deer", "Deer" and "deer:" pass; "", ":" and "a b" don't.
bool isModelName(std::string_view ref) noexcept;

// A picture in the package's textures/ folder, by the package's own rule for such a file: a wad
// name and ".png" in lower case ("poster.png"; not "Poster.png", "a.b.png" or "art/poster.png").
bool isTexture(std::string_view name);

// "0.1–10": both bounds in canonical JSON form, an en dash between.
std::string bounds(double low, double high);
// "glow is 0–4".
std::string rangeMessage(std::string_view key, double low, double high);

// An optional number member, `fallback` when absent; one outside [low, high] fails at the member
// with `message`.
double number(JSONFields& fields, std::string_view key, double fallback, double low, double high,
              std::string_view message);

// A point of the map: both numbers finite and within 1,000 km of the origin either way, else "a
// point is within 1,000 km of the map's origin" at `path`.
void requireOnMap(double x, double y, std::string_view path);

// A tint map, { "paint": "#rrggbb" }: tint materials (ModelMaterials::isTint) to linear colours,
// read in ascending order of material. A value that is not an object fails with `shape` at `path`,
// a material that takes no tint with `notTint` at its member, and a colour that isn't "#rrggbb"
// with "a colour is \"#rrggbb\"" there.
std::map<std::string, Atmosphere::Colour, std::less<>>
tintMap(const JSONValue& value, const std::string& path, std::string_view shape, std::string_view notTint);

// The number as a float; beyond a float's range it is an infinity of its sign, which no range
// holds (a plain conversion would be undefined there).
float asFloat(double x) noexcept;

// What the author wrote, between “ and ”.
using themereading::quoted;

// Whether a book's model reference is missing from the package's models/: one holding ":" names a
// library's model and is never looked up.
bool lacksModel(std::string_view ref, const std::set<std::string, std::less<>>& models);
// The finding for such a reference: "“tower” isn't in models/ (or a library's, \"library:name\")".
std::string notInModels(std::string_view ref);

// The nine countries' words in case order, joined by ", " ("coast, village, …, mars").
std::string countryWords();

// The path of a check's finding: the file name alone, or the file name, a space and the JSON path
// ("chart.json landmarks.mill.mark").
std::string issuePath(std::string_view file, std::string_view path);

// Runs a book's reader for its check: a read that fails becomes one error at issuePath(file, its
// path) and gives none. Only MapDecodeError is caught; the readers throw nothing else.
template <class Read>
auto checked(std::string_view file, std::vector<MapIssue>& issues, Read&& read)
    -> std::optional<std::remove_cvref_t<std::invoke_result_t<Read&>>> {
    try {
        return read();
    } catch (const MapDecodeError& error) {
        issues.push_back(MapIssue::error(issuePath(file, error.path), error.message));
        return std::nullopt;
    }
}

} // namespace rovancore::bookkit
