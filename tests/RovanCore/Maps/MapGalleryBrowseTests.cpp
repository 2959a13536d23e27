// Browsing a gallery index: the fold against python's unicodedata, the search's filters, the three
// sorts with their tie-breaks, the author's page, the curator look-up, the listing rule and the
// equality of two indexes.
#include "RovanCore/Maps/MapGallery.hpp"
#include "tests/Common/PythonJSON.hpp"
#include "tests/RovanCore/Maps/GalleryTestSupport.hpp"

#include <gtest/gtest.h>

using namespace rovancore;
using gallery_test::mapID;
using Entry = MapGallery::Entry;
using Sort = MapGallery::Sort;
using Tag = MapGallery::Tag;

namespace {

// Cases name only the fields they care about. Designated initializers must follow the declaration
// order, so a new field's place matters to the callers.
struct Made {
    std::string name;
    double added = 0;
    std::string author = "Jane";
    std::vector<Tag> tags = {};
    std::string blurb = "";
    // Route names are searched too, so "Main" is findable text in maps that don't set their own
    // routes.
    std::vector<std::string> routes = {"Main"};
    std::optional<std::string> key = std::nullopt;
};

// An entry's id is derived from its position, so tests can refer to the n-th map as mapID(n) when
// hiding, rating or checking it.
MapGallery galleryOf(const std::vector<Made>& made) {
    MapGallery gallery;
    for (std::size_t i = 0; i < made.size(); ++i) {
        Entry e;
        e.id = mapID(i);
        e.name = made[i].name;
        e.added = made[i].added;
        e.author = Entry::Author(made[i].author, made[i].key);
        e.tags = made[i].tags;
        e.blurb = made[i].blurb;
        for (const std::string& route : made[i].routes)
            e.routes.push_back({.id = route, .name = route, .length = 5000});
        gallery.maps.push_back(std::move(e));
    }
    return gallery;
}

std::vector<std::string> names(const std::vector<Entry>& entries) {
    std::vector<std::string> out;
    for (const Entry& e : entries)
        out.push_back(e.name);
    return out;
}

// Mean and score get the same number, so a case states one figure; the rides default to none.
GalleryRatings::Map figures(double score, std::int64_t count, std::int64_t rides = 0) {
    return {.mean = score, .score = score, .count = count, .rides = rides};
}

} // namespace

TEST(MapGalleryFold, Examples) {
    // The literal with \xFF\xC3 is split before its "b" because a hex escape would swallow that
    // letter as another digit. 0xFF can't occur in UTF-8 and 0xC3 lacks its continuation byte, so
    // both act as separators, while the b after them is kept.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Col du Galibier — Étape 3!", "col du galibier etape 3"},
        {"O'Brien's Loop", "o brien s loop"},
        {"Zürich Loop", "zurich loop"},
        {"  !?…  ", ""},
        {"snake_case--and   spaces", "snake case and spaces"}, // "_" separates, as "\W" would
        {"Straße", "strasse"},
        {"Ｒｏｖａｎ", "ｒｏｖａｎ"}, // width kept
        {"Zu\xCC\x88rich", "zurich"}, // a mark after an ASCII letter
        {"a\xFF\xC3"
         "b",
         "a b"}, // ill-formed bytes separate
    };
    for (const auto& [text, folded] : cases)
        EXPECT_EQ(MapGallery::fold(text), folded) << text;
}

// The oracle: NFD, category Mn dropped, casefold().lower(), runs of [^\W_]+ joined by spaces.
TEST(MapGalleryFold, AgreesWithPython) {
    // Without python there is nothing to compare with; the fixed examples above still run.
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "python3 is missing";
    const std::vector<std::string> texts = {
        "Col du Galibier — Étape 3!",
        "O'Brien's Loop",
        "Zürich Loop",
        "Straße ẞ Ærø Łódź Đakovo",
        "Ελληνικά Άγιος ΣΟΦΟΣ",
        "Москва — Ёлки-Палки",
        "東京タワー 3周 ３",
        "İstanbul ǅemal ǰ",
        "Ꭰꭰ Cherokee",
        "١٢٣ عربي ٤",
        "हिन्दी सड़क",
        "Ⅻ ½ x² ﬁne",
        "🚴‍♀️ ride 🏔 #1",
        "Mix: Zürich/Москва/東京_Ωmega",
        "tab\there\nline",
        "Zu\u0308rich A\u0301\u0323 Ǆ",
    };
    // All texts go over in one call, and the answers come back as a list in the same order.
    const auto oracle = rovantest::pythonJSON("tests/RovanCore/Maps/gallery_browse_oracle.py",
                                              JSONValue::makeObject({{"fold", JSONValue::strs(texts)}}));
    // Must stop the test here, since the next line dereferences the result.
    ASSERT_TRUE(oracle);
    const auto expected = oracle->find("fold")->elements();
    // The loop indexes the answers by the position of the text, so a shorter list has to end the
    // test first.
    ASSERT_EQ(expected.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(MapGallery::fold(texts[i]), expected[i].asString()) << texts[i];
}

TEST(MapGalleryBrowse, Filters) {
    // The added times fall from 4 to 1, so sorting by newest gives index order and the expected
    // lists can be read straight off this table.
    const MapGallery gallery = galleryOf({
        {.name = "Zürich Loop", .added = 4, .author = "Hans", .tags = {Tag::flat}, .routes = {"Seefeld"}},
        {.name = "Alpine Loop", .added = 3, .author = "Jane", .tags = {Tag::climbing}},
        {.name = "Col du Galibier — Étape 3!",
         .added = 2,
         .author = "Rémi",
         .tags = {Tag::climbing, Tag::realPlace},
         .blurb = "Up the col."},
        {.name = "Desert Crit", .added = 1, .author = "Ana", .tags = {Tag::crit, Tag::fantasy}},
    });
    const std::vector<std::string> all = {"Zürich Loop", "Alpine Loop", "Col du Galibier — Étape 3!",
                                          "Desert Crit"};
    // The search must return exactly the expected names in that order; hidden holds map ids, not
    // names.
    struct Case {
        std::optional<Tag> tag;
        std::string search;
        std::set<std::string> hidden;
        std::vector<std::string> expected;
        const char* why;
    };
    // The search is folded, split into words, and each word must occur somewhere in the map's
    // texts. "LIMB" becomes "limb" and is found inside "climbing", so parts of words count.
    // "loopjane" finds nothing because a word can't span two texts, but "loop jane" finds Alpine
    // Loop by Jane. A search that folds to nothing has no words and filters nothing out.
    const std::vector<Case> cases = {
        {std::nullopt, "", {}, all, "no search"},
        {std::nullopt, "  !? … ", {}, all, "no letters"},
        {Tag::climbing, "", {}, {"Alpine Loop", "Col du Galibier — Étape 3!"}, "tag only"},
        {std::nullopt, "zurich", {}, {"Zürich Loop"}, "accents folded"},
        {std::nullopt, "LIMB", {}, {"Alpine Loop", "Col du Galibier — Étape 3!"}, "tag title and id"},
        {std::nullopt, "col galibier", {}, {"Col du Galibier — Étape 3!"}, "both words"},
        {std::nullopt, "galibier col", {}, {"Col du Galibier — Étape 3!"}, "any order"},
        {std::nullopt, "col zurich", {}, {}, "every word must occur"},
        {std::nullopt, "loopjane", {}, {}, "not across name and author"},
        {std::nullopt, "loop jane", {}, {"Alpine Loop"}, "name and author"},
        {std::nullopt, "seefeld", {}, {"Zürich Loop"}, "route name"},
        {std::nullopt, "real-place", {}, {"Col du Galibier — Étape 3!"}, "tag id folded"},
        {std::nullopt, "fantasy crit", {}, {"Desert Crit"}, "two tags"},
        {std::nullopt, "remi", {}, {"Col du Galibier — Étape 3!"}, "author"},
        {std::nullopt, "col.", {}, {"Col du Galibier — Étape 3!"}, "blurb"},
        {Tag::climbing, "loop", {}, {"Alpine Loop"}, "tag and search"},
        {Tag::climbing, "", {mapID(1)}, {"Col du Galibier — Étape 3!"}, "hidden"},
        {Tag::flat, "zurich", {mapID(0)}, {}, "hidden wins over a match"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(gallery.browse(c.tag, c.search, Sort::newest, c.hidden)), c.expected) << c.why;
}

TEST(MapGalleryBrowse, RatingSort) {
    // The order is decided by score, then number of ratings, then the later added time, then the
    // name, then the index. "More ratings" has the earliest time yet comes first, because 4
    // ratings beat 3 at the same score of 4.0. "loop 2" precedes "Loop 10" since digits compare as
    // numbers and case is ignored.
    MapGallery gallery = galleryOf({
        {.name = "Low", .added = 9},             // 2.9
        {.name = "Unrated", .added = 1},         // counts as 3.0
        {.name = "High", .added = 1},            // 3.1
        {.name = "Loop 10", .added = 5},         // 4.0 x 3
        {.name = "loop 2", .added = 5},          // 4.0 x 3, same time: the name decides
        {.name = "Later", .added = 6},           // 4.0 x 3, later
        {.name = "More ratings", .added = 0},    // 4.0 x 4
        {.name = "Twin", .added = 2},            // 2.0, equal under every rule
        {.name = "Twin", .added = 2},            // 2.0
        {.name = "Unrated early", .added = 0.5}, // 3.0, behind Unrated by time
    });
    GalleryRatings ratings;
    // Positions 1 and 9 are missing on purpose: they are the unrated maps. A single 3.1 puts
    // "High" above them, and a hundred ratings don't lift "Low" with its 2.9.
    const std::vector<std::pair<std::size_t, GalleryRatings::Map>> rated = {
        {0, figures(2.9, 100)}, {2, figures(3.1, 1)}, {3, figures(4, 3)}, {4, figures(4, 3)},
        {5, figures(4, 3)},     {6, figures(4, 4)},   {7, figures(2, 1)}, {8, figures(2, 1)},
    };
    for (const auto& [i, m] : rated)
        ratings.maps[mapID(i)] = m;
    gallery.ratings = ratings;

    const auto sorted = gallery.browse(std::nullopt, "", Sort::rating);
    EXPECT_EQ(names(sorted), (std::vector<std::string>{"More ratings", "Later", "loop 2", "Loop 10", "High",
                                                       "Unrated", "Unrated early", "Low", "Twin", "Twin"}));
    // Both twins have the same name, so only their ids can show which came first.
    EXPECT_EQ(sorted[8].id, mapID(7)); // the twins keep index order
    EXPECT_EQ(sorted[9].id, mapID(8));

    // Ratings the caller holds take the place of the index's: here only "Low" is rated, at 5.
    const MapGallery::RatingLookup lookup = [](const std::string& id) -> std::optional<GalleryRatings::Map> {
        // No figures for the other ids means unrated, without falling back to the index's ratings.
        // They all count as 3.0 and sort by time: "Later" with 6 leads them, and "More ratings"
        // with 0 drops from first to last. "High" and "Unrated" share time 1, so the name decides.
        if (id == mapID(0)) return figures(5, 1);
        return std::nullopt;
    };
    EXPECT_EQ(names(gallery.browse(std::nullopt, "", Sort::rating, {}, lookup)),
              (std::vector<std::string>{"Low", "Later", "loop 2", "Loop 10", "Twin", "Twin", "High",
                                        "Unrated", "Unrated early", "More ratings"}));
}

TEST(MapGalleryBrowse, NewestAndMostRidden) {
    MapGallery gallery = galleryOf({
        {.name = "beta", .added = 1},
        {.name = "Alpha", .added = 1},
        {.name = "Ridden", .added = 0},
        {.name = "Newest", .added = 7},
    });
    GalleryRatings ratings;
    // The oldest map with the lowest score, so only its 50 rides can bring it to the front.
    ratings.maps[mapID(2)] = figures(1, 1, 50);
    // Well rated but without rides: it ties with the maps that have no figures, and the tie falls
    // back to newest first, then name.
    ratings.maps[mapID(0)] = figures(5, 9, 0);
    gallery.ratings = ratings;
    // Names in file-browser order: case ignored, so "Alpha" before "beta".
    EXPECT_EQ(names(gallery.browse(std::nullopt, "", Sort::newest)),
              (std::vector<std::string>{"Newest", "Alpha", "beta", "Ridden"}));
    EXPECT_EQ(names(gallery.browse(std::nullopt, "", Sort::mostRidden)),
              (std::vector<std::string>{"Ridden", "Newest", "Alpha", "beta"}));
}

TEST(MapGalleryBrowse, AuthorPages) {
    // As long as a real key in hex, and in lower case, the form that page() gives.
    const std::string key(64, 'a');
    // "Keyed" shares its name with "One" and is the newest, so it would lead the list if the name
    // page took in maps with a key.
    const MapGallery gallery = galleryOf({
        {.name = "One", .added = 1, .author = "Jane Doe"},
        {.name = "Two", .added = 3, .author = "jane  doe!"},
        {.name = "Keyed", .added = 9, .author = "Jane Doe", .key = key},
        {.name = "Three", .added = 3, .author = "JANE DOE"},
        {.name = "Other", .added = 5, .author = "Jane Dough"},
    });
    // The prefix keeps the two kinds of page apart, so a name can't be mistaken for a key.
    EXPECT_EQ(Entry::Author("Jane Doe", std::nullopt).page(), "name:jane doe");
    // Capitals in a key make no difference to the page it leads to.
    EXPECT_EQ(Entry::Author("Jane Doe", std::string(64, 'A')).page(), "key:" + key);

    struct Case {
        Entry::Author author;
        std::set<std::string> hidden;
        std::vector<std::string> expected;
        const char* why;
    };
    // Maps come newest first. "Two" and "Three" were both added at 3 and keep their index order;
    // sorted by name, "Three" would come first. "Jane Dough" folds to a different name and stays
    // out.
    const std::vector<Case> cases = {
        {{"JANE DOE", std::nullopt},
         {},
         {"Two", "Three", "One"},
         "one page by folded name, ties in index order"},
        {{"Jane Doe", std::nullopt}, {mapID(1)}, {"Three", "One"}, "hidden"},
        {{"Jane Doe", key}, {}, {"Keyed"}, "a key is its own page"},
        {{"Someone", key}, {}, {"Keyed"}, "the key decides, not the name"},
        {{"Nobody", std::nullopt}, {}, {}, "no maps"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(gallery.mapsBy(c.author, c.hidden)), c.expected) << c.why;
}

TEST(MapGalleryBrowse, CuratorByKey) {
    MapGallery gallery;
    // The key of c's appears twice, to pin down that the first record with a key is the one found.
    gallery.curators = {{.key = std::string(64, 'b'), .name = "First"},
                        {.key = std::string(64, 'c'), .name = "Second"},
                        {.key = std::string(64, 'c'), .name = "Again"}};
    // Asked for in capitals, stored in lower case: the look-up ignores the case of hex digits.
    EXPECT_EQ(gallery.curator(std::string(64, 'B'))->name, "First");
    EXPECT_EQ(gallery.curator(std::string(64, 'c'))->name, "Second");
    EXPECT_FALSE(gallery.curator(std::string(64, 'd')));
    EXPECT_FALSE(gallery.curator(""));
}

TEST(MapGalleryListing, Rule) {
    // Only the kilometre figure varies, given with one decimal; the rest of the sentence is
    // compared word for word.
    const auto reason = [](std::string km) {
        return "The gallery lists maps with at least one route of 5 km or more; this map's longest is " + km +
               " km. Short circuits are fine as extra routes.";
    };
    struct Case {
        std::vector<double> laps;
        std::optional<std::string> expected;
    };
    // The limit is tested on the length rounded to whole metres: 4999.5 counts as 5000 and passes,
    // 4999.4 doesn't, though its message also shows 5.0. The longest route decides, not the sum:
    // 2100 and 3000 make 5100 together but fail with 3.0. No routes at all reads as 0.0.
    const std::vector<Case> cases = {
        {{4999.5}, std::nullopt},  {{1200, 5000, 800}, std::nullopt},
        {{4999.4}, reason("5.0")}, {{2100, 3000}, reason("3.0")},
        {{}, reason("0.0")},       {{1049.9}, reason("1.0")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapGallery::listingProblem(c.laps), c.expected) << c.laps.size();
}

TEST(MapGallery, EqualityIgnoresProblemsOnly) {
    MapGallery a = galleryOf({{.name = "Loop", .added = 1}});
    a.serial = 3;
    a.tallies = {std::string(64, 'e')};
    MapGallery b = a;
    // Problems are notes about reading an index, not part of its content, so they mustn't make two
    // indexes differ.
    b.problems = {"maps[1]: the same map twice; left out"};
    EXPECT_EQ(a, b);

    // Each change alone must break equality, including ones deep inside a map or its route. The
    // last sets ratings that are present but empty, which is not the same as having none. A field
    // added to the index needs a line here.
    const std::vector<std::function<void(MapGallery&)>> changes = {
        [](MapGallery& g) { g.serial += 1; },
        [](MapGallery& g) { g.issued = 1; },
        [](MapGallery& g) { g.maps[0].routes[0].climb = 1; },
        [](MapGallery& g) { g.maps[0].author.key = std::string(64, 'f'); },
        [](MapGallery& g) { g.curators.push_back({}); },
        [](MapGallery& g) { g.tallies.clear(); },
        [](MapGallery& g) { g.maintainer = "x"; },
        [](MapGallery& g) { g.ratings = GalleryRatings{}; },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        // Starts again from the unchanged index, so that an earlier difference can't hide a field
        // the comparison misses.
        MapGallery changed = a;
        changes[i](changed);
        EXPECT_NE(a, changed) << i;
    }
}

TEST(MapGallery, SortAndTagVocabulary) {
    for (const Sort sort : MapGallery::allSorts)
        EXPECT_EQ(gallerySortFromRaw(toRaw(sort)), sort);
    EXPECT_EQ(toRaw(Sort::mostRidden), "mostRidden");
    // Raw values are matched with their case; an unknown one gives no sort rather than a default.
    EXPECT_FALSE(gallerySortFromRaw("Rating"));
    EXPECT_EQ(title(Sort::rating), "Top rated");
    EXPECT_EQ(title(Sort::mostRidden), "Most ridden");
    EXPECT_EQ(title(Tag::realPlace), "Real place");
    EXPECT_EQ(symbol(Tag::crit), "arrow.triangle.2.circlepath");
    EXPECT_EQ(symbol(Tag::fantasy), "sparkles");
}
