// The reader, the choice of a village's style and the check of villages.json. The named maps are
// read in ascending order of name, so a book with several faulty entries always reports the same
// one.
#include "RovanCore/Models/VillageBook.hpp"

#include "RovanCore/Maps/MapWad.hpp"
#include "RovanCore/Models/BookKit.hpp"
#include "RovanCore/Models/MapProps.hpp"
#include "RovanCore/Models/VillageReading.hpp"
#include "RovanJSON/JSON.hpp"
#include "RovanJSON/JSONFields.hpp"

namespace rovancore {

namespace {

// Reads villages.json into a VillageBook, picks the style of a village from it, and checks that
// the scenes it names exist. `read` takes the styles first, because styleOf and chalets are then
// tested against them; the other members follow in a fixed order. Most map-like members share one
// path: `sized` tests shape and count, then `entries` walks the keys in order, tests each and
// calls the reader given for its value. `styleFor` looks up the finished book, and `check`
// compares its scene names with the package's.
constexpr bookkit::BookFile villageFile{.name = VillageBook::entry,
                                        .maxBytes = VillageBook::maxBytes,
                                        .limits = {.depth = 10, .values = 100'000, .stringBytes = 256}};

constexpr std::size_t mostStyles = 64;
constexpr std::size_t mostKinds = 64;
constexpr std::size_t mostShops = 256;
constexpr std::size_t mostSignScenes = 64;

std::string notAStyle(std::string_view name) {
    return bookkit::quoted(name) + " isn't one of the styles";
}

// An object of `least` to `most` entries, else `shape` at `path`; the count comes before any entry.
const JSONValue& sized(const JSONValue& value, const std::string& path, std::size_t least, std::size_t most,
                       std::string_view shape) {
    // A value of the wrong type and a wrong count give the same error. The value is handed back so
    // that a call can wrap the lookup; some callers use it only for the throw.
    if (!value.isObject() || value.size() < least || value.size() > most)
        throw MapDecodeError(path, std::string(shape));
    return value;
}

// The entries of a map object, in ascending order of key: a key that `isKey` refuses fails at its
// entry with `keyRule`; each value is read by `read(value, path)`.
template <class IsKey, class Read>
auto entries(const JSONValue& object, const std::string& path, IsKey&& isKey, std::string_view keyRule,
             Read&& read) {
    // The map's value type comes from what `read` returns, so `sceneName` gives a map of strings
    // without the caller naming a type.
    VillageBook::Named<std::invoke_result_t<Read&, const JSONValue&, const std::string&>> out;
    const JSONFields fields(object, path);
    for (const JSONValue::Member* member : bookkit::inKeyOrder(object)) {
        // Moved from only on the way to the throw; otherwise the same path goes on to `read`.
        std::string at = fields.at(member->key());
        if (!isKey(member->key())) throw MapDecodeError(std::move(at), std::string(keyRule));
        // The value is read before the map is touched, so a throw adds no entry. Ascending keys
        // make the end the right hint.
        out.emplace_hint(out.end(), member->key(), read(member->value(), at));
    }
    return out;
}

// For villages and regions, whose names have no set form. It refuses nothing, so the rule text
// passed along with it is never shown.
bool anyKey(std::string_view) {
    return true;
}

bool isName(std::string_view name) {
    return MapWad::isName(name);
}

bool isRef(std::string_view ref) {
    return MapProps::validRef(ref);
}

// Tests the form only; whether the scene is in the package is left to `check`.
std::string sceneName(const JSONValue& value, const std::string& path) {
    std::string name = JSONValue::string(value, path);
    if (!MapWad::isName(name)) throw MapDecodeError(path, std::string(villagereading::sceneRule));
    return name;
}

// Needs `book.styles` to be filled already, as each style named here is looked up in it.
void readStyleOf(VillageBook& book, const JSONValue& value) {
    JSONFields fields(value, "styleOf");
    // Pairs each key with the map it fills, so both go through the same code, villages first. A
    // key that is absent leaves its map as it was.
    for (const auto& [key, names] :
         {std::pair{"villages", &book.villageStyles}, std::pair{"regions", &book.regionStyles}})
        if (const JSONValue* member = fields.value(key))
            *names = VillageBook::names(*member, fields.at(key), book.styles);
    book.otherwise = fields.optString("otherwise").value_or("");
    // An empty `otherwise` skips the test, and `styleFor` takes it as having no fallback.
    if (!book.otherwise.empty() && !book.styles.contains(book.otherwise))
        throw MapDecodeError(fields.at("otherwise"), notAStyle(book.otherwise));
    bookkit::refuseUnread(fields, "styleOf (villages, regions, otherwise)");
}

} // namespace

// The styles come in as an argument, so the names can be tested against any set. With only "stone"
// in `styles`, { "a": "stone" } passes and { "a": "wood" } fails at the path of "a".
VillageBook::Named<std::string> VillageBook::names(const JSONValue& value, const std::string& path,
                                                   const Named<Style>& styles) {
    if (!value.isObject()) throw MapDecodeError(path, "expected { \"name\": \"style\" }");
    return entries(value, path, anyKey, "", [&](const JSONValue& entry, const std::string& at) {
        std::string style = JSONValue::string(entry, at);
        if (!styles.contains(style)) throw MapDecodeError(at, notAStyle(style));
        return style;
    });
}

VillageBook VillageBook::read(std::span<const std::uint8_t> data) {
    const JSONValue json = bookkit::parse(data, villageFile);
    JSONFields top(json, "");
    VillageBook book;

    const std::string stylesAt = top.at("styles");
    // At least one style is required, so {} is refused, and so is a 65th style, before any of them
    // is read.
    const JSONValue& styles = sized(top.need("styles"), stylesAt, 1, mostStyles,
                                    "expected { \"name\": { \u2026 } }, 1\u201364 styles");
    book.styles =
        entries(styles, stylesAt, isName, "a style's name is 1\u201364 of a\u2013z 0\u20139 - _", &readStyle);

    if (const JSONValue* styleOf = top.value("styleOf")) readStyleOf(book, *styleOf);
    book.chalets = top.optString("chalets");
    // Must stay after the styles are read; against an empty map every name would be refused.
    if (book.chalets && !book.styles.contains(*book.chalets))
        throw MapDecodeError(top.at("chalets"), notAStyle(*book.chalets));

    if (const JSONValue* kinds = top.value("kinds")) {
        const std::string at = top.at("kinds");
        // Called for its throw alone. The least is 0, so an empty object is accepted, unlike for
        // the styles.
        sized(*kinds, at, 0, mostKinds, "expected { \"kind\": { \u2026 } }, at most 64");
        book.kinds =
            entries(*kinds, at, isName, "a kind's name is 1\u201364 of a\u2013z 0\u20139 - _", &kind);
    }
    if (const JSONValue* squares = top.value("squares")) {
        const std::string at = top.at("squares");
        // Only the shape is tested, as squares have no cap of their own.
        if (!squares->isObject()) throw MapDecodeError(at, "expected { \"village\": \"scene\" }");
        book.squares = entries(*squares, at, anyKey, "", sceneName);
    }
    if (const JSONValue* shops = top.value("shops")) {
        const std::string at = top.at("shops");
        sized(*shops, at, 0, mostShops, "expected { \"house\": { \"sign\": \u2026 } }");
        book.shopSigns = entries(*shops, at, isRef, "a house model's name or \"library:name\"", &shop);
    }
    if (const JSONValue* town = top.value("town")) book.town = readTown(*town, top.at("town"));
    if (const JSONValue* signs = top.value("signs")) {
        const std::string at = top.at("signs");
        sized(*signs, at, 0, mostSignScenes, "expected { \"scene\": [ \u2026 ] }");
        // The lambda fits a list to the reader that `entries` expects: each scene's value is an
        // array, and `sign` reads its elements one by one.
        book.signs =
            entries(*signs, at, isName, "a scene's name", [](const JSONValue& list, const std::string& path) {
                return JSONValue::list(list, path, &sign);
            });
    }
    // Stays after the last lookup in `top`, so a new member has to be read above it and added to
    // this text.
    bookkit::refuseUnread(top,
                          "villages.json (styles, styleOf, chalets, kinds, squares, shops, signs, town)");
    return book;
}

VillageBook VillageBook::read(std::string_view data) {
    return read(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

// The village's own style wins over its region's, and `otherwise` comes last; null means that none
// applies. If "a" has no entry but its region "r" maps to "stone", the result is the style
// "stone". The pointer leads into `styles`, so it is good only while that entry lives.
const VillageBook::Style* VillageBook::styleFor(std::optional<std::string_view> village,
                                                std::optional<std::string_view> region) const {
    const auto styleIn = [&](const Named<std::string>& names,
                             std::optional<std::string_view> name) -> const Style* {
        if (!name) return nullptr;
        const auto entry = names.find(*name);
        if (entry == names.end()) return nullptr;
        const auto style = styles.find(entry->second);
        // A name without a style gives null rather than ending the search, so the next choice is
        // still tried.
        return style != styles.end() ? &style->second : nullptr;
    };
    if (const Style* style = styleIn(villageStyles, village)) return style;
    if (const Style* style = styleIn(regionStyles, region)) return style;
    if (otherwise.empty()) return nullptr;
    const auto fallback = styles.find(otherwise);
    return fallback != styles.end() ? &fallback->second : nullptr;
}

VillageBook::Checked VillageBook::check(std::span<const std::uint8_t> data, const Scenes& scenes) {
    Checked checked;
    checked.book = bookkit::checked(entry, checked.issues, [&] { return read(data); });
    if (!checked.book) return checked;
    // A set: each missing scene once, in ascending order, however many places name it.
    Scenes missing;
    const auto need = [&](const std::string& scene) {
        if (!scenes.contains(scene)) missing.insert(scene);
    };
    // A kind's square is optional, so only those that are set are looked for.
    for (const auto& [name, kind] : checked.book->kinds)
        if (kind.square) need(*kind.square);
    for (const auto& [village, scene] : checked.book->squares)
        need(scene);
    // The key is the scene that must exist; even one with an empty list of signs counts.
    for (const auto& [scene, signs] : checked.book->signs)
        need(scene);
    // Written once all three sources are gathered: if a kind and a village both name the missing
    // "market", there is one issue for it. The issue is placed at the file, since several entries
    // may share the scene.
    for (const std::string& scene : missing)
        checked.issues.push_back(
            MapIssue::error(std::string(entry), bookkit::quoted(scene) + " isn't in scenes/"));
    return checked;
}

} // namespace rovancore
