// The reading side of a verified gallery index: the sort orders and tag titles a gallery screen
// shows, the folded search, the author's page, the curator look-up, the listing rule and the
// equality of two indexes.
#include "RovanCore/Maps/MapGallery.hpp"

#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Language/NameOrder.hpp"
#include "RovanCore/Language/TextFolding.hpp"
#include "RovanCore/Support/RawTexts.hpp"
#include "VoverAvu/Support/LetterClass.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>

namespace rovancore {

namespace {

using Entry = MapGallery::Entry;
using Sort = MapGallery::Sort;
using Tag = MapGallery::Tag;

struct TagTexts {
    std::string_view title;
    std::string_view note;
    std::string_view symbol;
};

// By case, in the order of MapGallery::allTags.
constexpr std::array<TagTexts, 5> tagTexts{{
    {"Climbing", "Map gallery tag: maps with a lot of climbing. Under 14 characters.", "mountain.2.fill"},
    {"Flat", "Map gallery tag: flat maps. Under 14 characters.", "road.lanes"},
    {"Crit", "Map gallery tag: maps with a short circuit for criterium races. Under 14 characters.",
     "arrow.triangle.2.circlepath"},
    {"Real place", "Map gallery tag: maps of real roads (from OpenStreetMap). Under 14 characters.",
     "mappin.and.ellipse"},
    {"Fantasy", "Map gallery tag: made-up, fantastical worlds. Under 14 characters.", "sparkles"},
}};

// By case, in the order of MapGallery::allSorts.
constexpr std::array<std::string_view, 3> sortIDs{"rating", "newest", "mostRidden"};
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> sortTitles{{
    {"Top rated", "Map gallery: sort by rating. Under 16 characters."},
    {"Newest", "Map gallery: sort by newest. Under 16 characters."},
    {"Most ridden", "Map gallery: sort by how often maps are ridden. Under 16 characters."},
}};

const TagTexts& textsOf(Tag tag) {
    return tagTexts[static_cast<std::size_t>(tag)];
}

// What the sorts read of one kept entry, looked up once rather than at every comparison.
struct Ranked {
    const Entry* entry;
    double score;
    std::int64_t count;
    std::int64_t rides;
};

Ranked ranked(const Entry& entry, const GalleryRatings::Map* figures) {
    if (!figures) return {&entry, GalleryRatings::prior, 0, 0};
    // A score that is not a number would leave the order undefined; it counts as no score.
    const double score = std::isnan(figures->score) ? GalleryRatings::prior : figures->score;
    return {&entry, score, figures->count, figures->rides};
}

// Negative, zero or positive as `a` should come before, with or after `b`: the higher value first.
template <class T> int higherFirst(T a, T b) {
    return a > b ? -1 : a < b ? 1 : 0;
}

} // namespace

std::string Entry::Author::page() const {
    if (key) return "key:" + *key;
    return "name:" + MapGallery::fold(name);
}

std::string MapGallery::fold(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool inRun = false;
    const auto take = [&](bool kept, auto&& append) {
        if (kept && !inRun && !out.empty()) out.push_back(' ');
        if (kept) append();
        inRun = kept;
    };
    for (std::size_t at = 0; at < text.size();) {
        const char ascii = text[at];
        if (static_cast<unsigned char>(ascii) < 0x80) {
            const char c = ascii >= 'A' && ascii <= 'Z' ? static_cast<char>(ascii ^ 0x20) : ascii;
            take((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'), [&] { out.push_back(c); });
            ++at;
            continue;
        }
        // A stretch of other characters folds alone just as inside the whole text: decomposing and
        // case folding go character by character, and marks are reordered only among themselves,
        // never across an ASCII character. Gallery texts are mostly ASCII, so this saves the most.
        std::size_t end = at;
        while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80)
            ++end;
        const std::string folded = foldedText(text.substr(at, end - at), FoldWidth::keep);
        at = end;
        // Well-formed UTF-8, and no search text comes near 2^31 bytes.
        const auto size = static_cast<std::int32_t>(std::min<std::size_t>(folded.size(), INT32_MAX));
        for (std::int32_t i = 0; i < size;) {
            UChar32 c;
            U8_NEXT(folded.data(), i, size, c);
            // Lower case character by character: after case folding no character needs a full
            // mapping or its neighbours (no capital sigma is left), and most need nothing.
            c = u_tolower(c);
            take(c >= 0 && voveravu::isLetterOrNumber(static_cast<char32_t>(c)), [&] {
                char bytes[U8_MAX_LENGTH];
                std::int32_t length = 0;
                U8_APPEND_UNSAFE(bytes, length, c);
                out.append(bytes, static_cast<std::size_t>(length));
            });
        }
    }
    return out;
}

std::vector<Entry> MapGallery::browse(std::optional<Tag> tag, std::string_view search, Sort sort,
                                      const std::set<std::string>& hidden, const RatingLookup& rating) const {
    std::vector<std::string> words;
    {
        const std::string folded = fold(search);
        for (std::size_t at = 0; at < folded.size();) {
            const std::size_t end = std::min(folded.find(' ', at), folded.size());
            words.push_back(folded.substr(at, end - at));
            at = end + 1;
        }
    }
    // The titles once per browse, not once per entry: each goes through the translation tables.
    std::array<std::string, allTags.size()> tagTitles;
    if (!words.empty())
        for (const Tag t : allTags)
            tagTitles[static_cast<std::size_t>(t)] = title(t);

    const auto matches = [&](const Entry& entry) {
        // Spaces between the joined texts, so that no word matches across two of them.
        std::string text = entry.name + ' ' + entry.author.name + ' ' + entry.blurb;
        for (const Entry::Route& route : entry.routes)
            (text += ' ') += route.name;
        for (const Tag t : entry.tags)
            (text += ' ') += tagTitles[static_cast<std::size_t>(t)];
        for (const Tag t : entry.tags)
            (text += ' ') += toRaw(t);
        const std::string searched = fold(text);
        return std::all_of(words.begin(), words.end(),
                           [&](const std::string& word) { return searched.find(word) != std::string::npos; });
    };

    std::vector<Ranked> kept;
    for (const Entry& entry : maps) {
        if (hidden.contains(entry.id)) continue;
        if (tag && std::find(entry.tags.begin(), entry.tags.end(), *tag) == entry.tags.end()) continue;
        if (!words.empty() && !matches(entry)) continue;
        if (rating) {
            const std::optional<GalleryRatings::Map> figures = rating(entry.id);
            kept.push_back(ranked(entry, figures ? &*figures : nullptr));
        } else {
            const auto found = ratings ? ratings->maps.find(entry.id) : decltype(ratings->maps.end())();
            kept.push_back(ranked(entry, ratings && found != ratings->maps.end() ? &found->second : nullptr));
        }
    }

    const Locale locale = Localizer::shared().locale();
    const auto order = [&](const Ranked& a, const Ranked& b) {
        int c = 0;
        switch (sort) {
        case Sort::rating:
            if ((c = higherFirst(a.score, b.score))) return c < 0;
            if ((c = higherFirst(a.count, b.count))) return c < 0;
            break;
        case Sort::mostRidden:
            if ((c = higherFirst(a.rides, b.rides))) return c < 0;
            break;
        case Sort::newest:
            break;
        }
        if ((c = higherFirst(a.entry->added, b.entry->added))) return c < 0;
        return compareNames(a.entry->name, b.entry->name, locale) < 0;
    };
    std::stable_sort(kept.begin(), kept.end(), order);

    std::vector<Entry> out;
    out.reserve(kept.size());
    for (const Ranked& r : kept)
        out.push_back(*r.entry);
    return out;
}

std::vector<Entry> MapGallery::mapsBy(const Entry::Author& author,
                                      const std::set<std::string>& hidden) const {
    const std::string page = author.page();
    std::vector<Entry> out;
    for (const Entry& entry : maps)
        if (!hidden.contains(entry.id) && entry.author.page() == page) out.push_back(entry);
    std::stable_sort(out.begin(), out.end(),
                     [](const Entry& a, const Entry& b) { return a.added > b.added; });
    return out;
}

std::optional<MapGallery::Curator> MapGallery::curator(std::string_view key) const {
    const std::string wanted = lowercased(key);
    for (const Curator& c : curators)
        if (c.key == wanted) return c;
    return std::nullopt;
}

std::optional<std::string> MapGallery::listingProblem(std::span<const double> lapLengths) {
    if (std::any_of(lapLengths.begin(), lapLengths.end(), isListedLap)) return std::nullopt;
    double longest = 0;
    for (std::size_t i = 0; i < lapLengths.size(); ++i)
        if (i == 0 || lapLengths[i] > longest) longest = lapLengths[i];
    // One decimal and a point whatever the interface language, as the key's example shows.
    const std::string km = voveravu::fixedText(longest / 1000, 1);
    return tr({"The gallery lists maps with at least one route of 5 km or more; this map's longest is %@ km. "
               "Short circuits are fine as extra routes.",
               {km}},
              "Map gallery rules: why a map can't be listed. %@ is the longest route in km, such as 2.1.");
}

bool MapGallery::operator==(const MapGallery& other) const {
    return serial == other.serial && issued == other.issued && maps == other.maps &&
           curators == other.curators && tallies == other.tallies && maintainer == other.maintainer &&
           ratings == other.ratings;
}

std::string title(MapGallery::Tag tag) {
    return tr(textsOf(tag).title, textsOf(tag).note);
}

std::string_view symbol(MapGallery::Tag tag) {
    return textsOf(tag).symbol;
}

std::string_view toRaw(MapGallery::Sort sort) {
    return textOf(sortIDs, sort);
}

std::optional<MapGallery::Sort> gallerySortFromRaw(std::string_view raw) {
    return fromTexts<MapGallery::Sort>(sortIDs, raw);
}

std::string title(MapGallery::Sort sort) {
    const auto& [english, note] = sortTitles[static_cast<std::size_t>(sort)];
    return tr(english, note);
}

} // namespace rovancore
