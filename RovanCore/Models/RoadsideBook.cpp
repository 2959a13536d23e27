// The reader, look-ups and check of roadside.json. Kinds of scene, countries of the spacing and
// village edges are read in ascending order of key, so a file with several faults always reports
// the same one.
#include "RovanCore/Models/RoadsideBook.hpp"

#include "RovanCore/Maps/MapWad.hpp"
#include "RovanCore/Models/BookKit.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <algorithm>

namespace rovancore {

namespace {

using Words = RoadsideBook::Words;

// The deepest path is a tint's colour list: root, scenes, a scene, its variants, a variant, its
// arms, their tints, the list. That is eight containers, within the depth of 10.
constexpr bookkit::BookFile roadsideFile{.name = RoadsideBook::entry,
                                         .maxBytes = RoadsideBook::maxBytes,
                                         .limits = {.depth = 10, .values = 100'000, .stringBytes = 256}};

// A scene kind that a member names, at `path`.
void needKind(std::string_view kind, const Words& kinds, const std::string& path) {
    // Words compares with std::less<>, so the view is looked up without building a string. The
    // path is that of the member naming the kind, not of the scenes.
    if (!kinds.contains(kind)) throw MapDecodeError(path, bookkit::quoted(kind) + " isn't one of the scenes");
}

void readScenes(JSONFields& top, RoadsideBook& book) {
    // The one top-level member that must be present, because decks, village edges and the single
    // kinds are all checked against it.
    const JSONValue& scenes = top.need("scenes");
    std::string path = top.at("scenes");
    if (!scenes.isObject()) throw MapDecodeError(std::move(path), "expected { \"kind\": { \u2026 } }");
    // Before any scene is read, so an oversized file costs no more than its count.
    if (scenes.size() > RoadsideBook::mostKinds)
        throw MapDecodeError(std::move(path), "at most 256 kinds of scene");
    const JSONFields kinds(scenes, std::move(path));
    // Ascending order does two jobs: it fixes which faulty kind is reported first, and it makes
    // the end of the map the right hint for the insertion below. A wrong hint would cost time, not
    // correctness.
    for (const JSONValue::Member* member : bookkit::inKeyOrder(scenes)) {
        const std::string_view kind = member->key();
        std::string at = kinds.at(kind);
        // The name is judged before the scene's body, so a badly named kind is reported even when
        // its scene is faulty too.
        if (!MapWad::isName(kind))
            throw MapDecodeError(std::move(at), "a kind is a name (a\u2013z 0\u20139 - _)");
        book.scenes.emplace_hint(book.scenes.end(), kind, RoadsideBook::scene(member->value(), at));
    }
}

RoadsideBook::Deck readDeck(const JSONValue& value, const std::string& path, const Words& kinds) {
    JSONFields fields(value, path);
    RoadsideBook::Deck deck;
    const std::vector<std::string> countries = fields.strings("biome");
    // Words are turned into countries one by one, so the error points at the element. With
    // ["coast", "cost"] it is element 1 that is named.
    for (std::size_t i = 0; i < countries.size(); ++i)
        deck.biomes.push_back(
            RoadsideBook::biome(countries[i], JSONValue::elementPath(fields.at("biome"), i)));
    // Catches both an absent and an empty list. A deck differs here from a variant, where an empty
    // list of countries means any country.
    if (deck.biomes.empty()) throw MapDecodeError(fields.at("biome"), "a deck is for one or more countries");
    deck.flavours = RoadsideBook::flavourList(fields, "flavour");
    // Absent and false are different: absent leaves the optional empty and the deck fits snowy and
    // bare places alike, while false limits it to places without snow.
    if (const JSONValue* snowy = fields.value("snowy"))
        deck.snowy = JSONValue::boolean(*snowy, fields.at("snowy"));
    // Either pile may be left out and then stays empty; nothing here asks for at least one card.
    if (const JSONValue* big = fields.value("big"))
        deck.big = RoadsideBook::cards(*big, fields.at("big"), kinds);
    if (const JSONValue* small = fields.value("small"))
        deck.small = RoadsideBook::cards(*small, fields.at("small"), kinds);
    bookkit::refuseUnread(fields, "a deck (biome, flavour, snowy, big, small)");
    return deck;
}

void readSpacing(const JSONValue& value, std::string path, RoadsideBook& book) {
    if (!value.isObject()) throw MapDecodeError(std::move(path), "expected { \"country\": [big, small] }");
    const JSONFields countries(value, std::move(path));
    for (const JSONValue::Member* member : bookkit::inKeyOrder(value)) {
        const std::string at = countries.at(member->key());
        const JSONPoint pair = JSONValue::point(member->value(), at);
        // Both ends count, so 10 and 100,000 pass. A NaN fails both comparisons and is refused by
        // the same test.
        const auto metres = [](double x) { return x >= 10 && x <= 100'000; };
        // The pair before the word, so a bad distance is named even under a misspelt country.
        if (!metres(pair.x) || !metres(pair.y))
            throw MapDecodeError(at, "[big, small] metres, 10\u2013100,000");
        // The point's x is the distance for big scenes and y the one for small: [400, 80] gives
        // big 400 and small 80. The map is ordered by Biome and the members by text, hence no
        // hint.
        book.spacing.emplace(RoadsideBook::biome(member->key(), at), RoadsideBook::Spacing{pair.x, pair.y});
    }
}

void readVillageEdges(const JSONValue& value, std::string path, const Words& kinds, RoadsideBook& book) {
    if (!value.isObject())
        throw MapDecodeError(std::move(path), "expected { \"kind of village\": [\"scene\", \u2026] }");
    const JSONFields villages(value, std::move(path));
    for (const JSONValue::Member* member : bookkit::inKeyOrder(value)) {
        const std::string at = villages.at(member->key());
        // The whole list is converted before the look-ups, so for ["nosuch", 5] the fault reported
        // is element 1, which isn't a text, and not the unknown kind at element 0.
        std::vector<std::string> edges =
            JSONValue::list(member->value(), at, [](const JSONValue& kind, const std::string& p) {
                return JSONValue::string(kind, p);
            });
        // Every element is a text before any is looked up among the scenes.
        for (std::size_t i = 0; i < edges.size(); ++i)
            needKind(edges[i], kinds, JSONValue::elementPath(at, i));
        // The key goes in as it stands: a kind of village is free text and isn't held against the
        // scenes.
        book.villageEdges.emplace_hint(book.villageEdges.end(), member->key(), std::move(edges));
    }
}

// Absent gives none, but a kind that is present must be a text and one of the scenes. The caller
// therefore gets either nothing or a key that book.scenes holds.
std::optional<std::string> optionalKind(JSONFields& top, std::string_view key, const Words& kinds) {
    const JSONValue* value = top.value(key);
    if (!value) return std::nullopt;
    std::string kind = JSONValue::string(*value, top.at(key));
    needKind(kind, kinds, top.at(key));
    return kind;
}

} // namespace

RoadsideBook RoadsideBook::read(std::span<const std::uint8_t> data) {
    const JSONValue document = bookkit::parse(data, roadsideFile);
    JSONFields top(document, "");
    RoadsideBook book;
    // Must come first: `kinds`, built from its result, is what the readers below check their kinds
    // against. The order of the calls also decides which fault is reported when several sections
    // have one.
    readScenes(top, book);
    Words kinds;
    // The map gives its keys in ascending order under the same comparison as the set, so the end
    // is always the right hint.
    for (const auto& entry : book.scenes)
        kinds.emplace_hint(kinds.end(), entry.first);
    book.decks = top.optList("decks", [&](const JSONValue& value, const std::string& path) {
        return readDeck(value, path, kinds);
    });
    if (const JSONValue* spacing = top.value("spacing")) readSpacing(*spacing, top.at("spacing"), book);
    if (const JSONValue* edges = top.value("villageEdges"))
        readVillageEdges(*edges, top.at("villageEdges"), kinds, book);
    book.junctions = optionalKind(top, "junctions", kinds);
    book.summits = optionalKind(top, "summits", kinds);
    book.bridgeheads = optionalKind(top, "bridgeheads", kinds);
    // The book's own default goes in as the fallback, so an absent farDetail keeps 25 and the
    // number stands in one place, the struct.
    book.farDetail =
        bookkit::number(top, "farDetail", book.farDetail, 0, 10'000, "farDetail is 0\u201310,000 m");
    bookkit::refuseUnread(top, "roadside.json (scenes, decks, spacing, villageEdges, junctions, summits, "
                               "bridgeheads, farDetail)");
    return book;
}

RoadsideBook RoadsideBook::read(std::string_view data) {
    return read(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

std::vector<RoadsideBook::Card> RoadsideBook::cards(const JSONValue& value, const std::string& path,
                                                    const Words& kinds) {
    return JSONValue::list(value, path, [&](const JSONValue& element, const std::string& at) {
        const std::span<const JSONValue> pair = JSONValue::array(element, at);
        if (pair.size() != 2) throw MapDecodeError(at, "a card is [\"kind\", how often]");
        const std::string kindAt = JSONValue::elementPath(at, 0);
        const std::string oftenAt = JSONValue::elementPath(at, 1);
        // Braces evaluate from left to right, so the kind's type is judged before the number's.
        // Both types are settled before the kind is looked up and the range tested: ["nosuch",
        // 150] is reported at element 0, a known kind with 150 at element 1.
        Card card{JSONValue::string(pair[0], kindAt), JSONValue::integer(pair[1], oftenAt)};
        needKind(card.kind, kinds, kindAt);
        if (card.often < 0 || card.often > 100) throw MapDecodeError(oftenAt, "how often is 0\u2013100");
        return card;
    });
}

RoadsideBook::Checked RoadsideBook::check(std::span<const std::uint8_t> data, const Words& scenes) {
    Checked checked;
    // A file that doesn't read ends as one issue with an empty `book`, so the scene files are
    // compared only for a book that passed the strict reader.
    checked.book = bookkit::checked(entry, checked.issues, [&] { return read(data); });
    if (!checked.book) return checked;
    // The set is sorted, so the missing files are reported in ascending order.
    for (const std::string& name : checked.book->sceneFiles())
        if (!scenes.contains(name))
            checked.issues.push_back(
                MapIssue::error(std::string(entry), bookkit::quoted(name) + " isn't in scenes/"));
    return checked;
}

// The parameter hides the member, hence `this->snowy`. The first test asks whether the optional is
// set, not whether it is true. A deck with no countries, which the reader refuses but code can
// build, matches nowhere.
bool RoadsideBook::Deck::matches(Biome biome, std::string_view flavour, bool snowy) const {
    return std::find(biomes.begin(), biomes.end(), biome) != biomes.end() &&
           (flavours.empty() || std::find(flavours.begin(), flavours.end(), flavour) != flavours.end()) &&
           (!this->snowy || *this->snowy == snowy);
}

// File order is the priority: a deck open to all flavours hides a narrower one placed after it.
// The pointer leads into `decks`, so it lasts only as long as this book and its unchanged list.
const RoadsideBook::Deck* RoadsideBook::deck(Biome biome, std::string_view flavour, bool snowy) const {
    const auto found = std::find_if(decks.begin(), decks.end(),
                                    [&](const Deck& d) { return d.matches(biome, flavour, snowy); });
    return found == decks.end() ? nullptr : &*found;
}

// The set drops repeats, so a file used by several variants appears once and gives one error in
// the check if it is missing.
RoadsideBook::Words RoadsideBook::sceneFiles() const {
    Words files;
    for (const auto& entry : scenes)
        for (const Variant& variant : entry.second.variants)
            files.insert(variant.scenes.begin(), variant.scenes.end());
    return files;
}

} // namespace rovancore
