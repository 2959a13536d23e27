// One element of the index's "maps": what the reader takes, cuts, drops and refuses (with the
// member's path), the https rule for addresses, and the main route, climbs and sprints.
#include "RovanCore/Maps/MapGallery.hpp"
#include "tests/RovanCore/Maps/GalleryTestSupport.hpp"

#include <gtest/gtest.h>

using namespace gallery_test;
using rovancore::MapGallery;
using rovancore::URL;
using Entry = MapGallery::Entry;

namespace {

// The reader puts the caller's path in front of the member it complains about, so the expected
// messages below start with maps[3]. No array of maps is read here; the 3 only shows that the path
// is passed through.
const std::string path = "maps[3]";

// Lets the reader's exception pass. A case that expects a refusal has to call this inside
// decodeFailure, which turns the exception into the text that is compared.
Entry read(const JSONValue& json) {
    return Entry::fromJSON(json, path);
}

// Replaces the whole routes array with the one object given, so a refusal inside it is reported at
// maps[3].routes[0]. The text must be a complete JSON object, since it is only wrapped in brackets
// before parsing.
JSONValue withRoute(const char* routeJSON) {
    return withMember(entryJSON(), "routes", parse(std::string("[") + routeJSON + "]"));
}

} // namespace

// Apart from the last case, each one starts from the shared entryJSON() and changes only what its
// `why` names, so a refusal can be traced to that change.
TEST(MapGalleryEntry, ReadsCutsAndRefuses) {
    // One digit short of a 64-digit key or hash. The cases show two treatments of such a value:
    // the author's key, the reviewer, the preview and the previous version are dropped and the
    // entry still reads, while the entry's own id is refused when it isn't 64 hex digits.
    const std::string hex63 = repeat("a", 63);
    // Each of these characters takes two code points and three bytes. The expected 80 characters
    // are therefore 160 code points or 240 bytes, and a cut that counted either of those would
    // leave a different string.
    const std::string graphemes81 = repeat("e\xCC\x81", 81); // e + combining acute: one character each
    struct Case {
        JSONValue json;
        std::string error; // "ok" when the entry reads
        // Null in the cases that expect a refusal, because there is no entry to look at then.
        std::function<void(const Entry&)> check;
        const char* why;
    };
    const Case cases[] = {
        {withMember(entryJSON(), "id", JSONValue(repeat("AB", 32))), "ok",
         [](const Entry& e) { EXPECT_EQ(e.id, repeat("ab", 32)); }, "id in capitals"},
        {withMember(entryJSON(), "id", JSONValue(repeat("a", 63) + "g")),
         "maps[3].id: must be a map's ID, 64 hex digits", nullptr, "id with a g"},
        {withMember(entryJSON(), "id", std::nullopt), "maps[3].id: is missing (it's required)", nullptr,
         "no id"},
        {withMember(entryJSON(), "name", JSONValue(graphemes81)), "ok",
         [&](const Entry& e) { EXPECT_EQ(e.name, repeat("e\xCC\x81", 80)); }, "name cut to 80 characters"},
        {withMember(entryJSON(), "name", JSONValue("   ")), "ok",
         [](const Entry& e) { EXPECT_EQ(e.name, "   "); }, "name of spaces"},
        {withMember(entryJSON(), "name", JSONValue("")), "maps[3].name: can't be empty", nullptr,
         "empty name"},
        {withMember(withMember(entryJSON(), "slug", std::nullopt), "blurb", JSONValue(repeat("x", 601))),
         "ok",
         [](const Entry& e) {
             // A missing slug reads as an empty string, unlike a missing id, which refuses the
             // entry.
             EXPECT_EQ(e.slug, "");
             // 601 letters are cut to 600 without an error. size() counts bytes, which equals the
             // characters here because the text is plain ASCII.
             EXPECT_EQ(e.blurb.size(), 600u);
         },
         "no slug, long blurb"},
        {withMember(entryJSON(), "version", JSONValue(0)), "ok",
         [](const Entry& e) { EXPECT_EQ(e.version, 1); }, "version 0"},
        {withMember(entryJSON(), "version", JSONValue(-4)), "ok",
         [](const Entry& e) { EXPECT_EQ(e.version, 1); }, "version -4"},
        {withMember(entryJSON(), "version", std::nullopt), "ok",
         [](const Entry& e) { EXPECT_EQ(e.version, 1); }, "no version"},
        {withMember(entryJSON(), "version", JSONValue(1.5)),
         "maps[3].version: expected a whole number, found 1.5", nullptr, "version 1.5"},
        {withMember(entryJSON(), "author", parse(R"({"name":"A","key":")" + hex63 + R"("})")), "ok",
         [](const Entry& e) { EXPECT_EQ(e.author, Entry::Author("A", std::nullopt)); },
         "author key of 63 digits"},
        {withMember(entryJSON(), "author", parse(R"({"key":7})")),
         "maps[3].author.key: expected a string, found a number", nullptr, "author key read before the name"},
        {withMember(entryJSON(), "author", parse(R"({"key":"x"})")),
         "maps[3].author.name: is missing (it's required)", nullptr, "author without a name"},
        {withMember(entryJSON(), "status", JSONValue("Checked")),
         "maps[3].status: must be checked or community", nullptr, "status in capitals"},
        {withMember(entryJSON(), "reviewer", JSONValue(hex63)), "ok",
         [](const Entry& e) { EXPECT_FALSE(e.reviewer); }, "reviewer of 63 digits"},
        {withMember(entryJSON(), "tags", parse(R"(["flat","hilly","flat","crit","Flat"])")), "ok",
         [](const Entry& e) {
             // The order of first appearance is kept. "hilly" is no known tag, the second "flat"
             // is a repeat, and "Flat" is dropped because tags are matched with their case.
             EXPECT_EQ(e.tags, (std::vector{MapGallery::Tag::flat, MapGallery::Tag::crit}));
         },
         "unknown and repeated tags"},
        {withMember(entryJSON(), "tags", parse(R"(["flat",3])")),
         "maps[3].tags[1]: expected a string, found a number", nullptr, "a tag that is a number"},
        {withMember(entryJSON(), "bytes", JSONValue(-5)), "ok", [](const Entry& e) { EXPECT_EQ(e.bytes, 0); },
         "negative bytes"},
        {withMember(entryJSON(), "urls", parse(R"(["http://a.example/m","https://a.example/a b"])")),
         "maps[3].urls: needs at least one https address", nullptr, "http and a space inside"},
        {withMember(entryJSON(), "urls", std::nullopt), "maps[3].urls: needs at least one https address",
         nullptr, "no urls"},
        {withMember(entryJSON(), "urls",
                    parse(R"([" \thttps://a.example/m ","HTTPS://b.example/m","https:///m"])")),
         "ok",
         [](const Entry& e) {
             // The first address loses its blank and tab, the second keeps its scheme as spelled,
             // and the third is dropped for having no host. A failed ASSERT returns from this
             // lambda only, which is enough to keep the indexing below in range.
             ASSERT_EQ(e.urls.size(), 2u);
             EXPECT_EQ(e.urls[0].string(), "https://a.example/m");
             EXPECT_EQ(e.urls[1].string(), "HTTPS://b.example/m");
         },
         "blanks trimmed, scheme in capitals, no host"},
        {withMember(entryJSON(), "urls",
                    parse("[" + repeat(R"("ftp://x.example/m",)", 8) + R"("https://x.example/m"])")),
         "maps[3].urls: needs at least one https address", nullptr, "a ninth address is not looked at"},
        {withMember(entryJSON(), "urls", parse(R"(["https://x.example/m",1])")),
         "maps[3].urls[1]: expected a string, found a number", nullptr, "an address that is a number"},
        {withMember(entryJSON(), "preview",
                    parse(R"({"url":"http://p.example/a.png","sha256":")" + repeat("ab", 32) + R"("})")),
         "ok", [](const Entry& e) { EXPECT_FALSE(e.preview); }, "preview over http"},
        {withMember(entryJSON(), "preview",
                    parse(R"({"url":"https://p.example/a.png","sha256":")" + hex63 + R"("})")),
         "ok", [](const Entry& e) { EXPECT_FALSE(e.preview); }, "preview digest of 63 digits"},
        {withMember(entryJSON(), "preview", parse(R"({"url":"https://p.example/a.png"})")),
         "maps[3].preview.sha256: is missing (it's required)", nullptr, "preview without a digest"},
        {withMember(entryJSON(), "preview", JSONValue()), "ok",
         [](const Entry& e) { EXPECT_FALSE(e.preview); }, "preview null"},
        {withRoute(R"({"id":"r","name":"R","length":0})"),
         "maps[3].routes[0]: its length or climb isn't a lap's", nullptr, "length 0"},
        {withRoute(R"({"id":"r","name":"R","length":1000000})"),
         "maps[3].routes[0]: its length or climb isn't a lap's", nullptr, "length 1,000,000"},
        {withRoute(R"({"id":"r","name":"R","length":10,"climb":-1})"),
         "maps[3].routes[0]: its length or climb isn't a lap's", nullptr, "climb -1"},
        {withRoute(R"({"id":"r","name":"R","length":10,"climb":99999.9})"), "ok",
         [](const Entry& e) { EXPECT_EQ(e.routes[0].climb, 99999.9); }, "climb 99,999.9"},
        {withRoute(R"({"id":"r","name":"R","length":10})"), "ok",
         [](const Entry& e) { EXPECT_EQ(e.routes[0].climb, 0); }, "no climb"},
        {withRoute(R"({"name":"R","length":10})"), "maps[3].routes[0].id: is missing (it's required)",
         nullptr, "route without an id"},
        {withRoute(R"({"id":"r","name":"R","length":10,"profile":[1,"2"]})"),
         "maps[3].routes[0].profile[1]: expected a number, found a string", nullptr, "a height that is text"},
        {withMember(entryJSON(), "routes", parse("[]")), "maps[3].routes: needs at least one route", nullptr,
         "no routes"},
        {withMember(entryJSON(), "routes", std::nullopt), "maps[3].routes: is missing (it's required)",
         nullptr, "routes missing"},
        {withRoute(
             R"({"id":"r","name":"R","length":10,"segments":[{"kind":"KOM"},{"kind":"kom","name":"C"}]})"),
         "ok",
         [](const Entry& e) {
             // The "KOM" segment has no name, yet causes no error: the kind is judged first, and
             // an unknown one drops the segment before its name is asked for. The next case has
             // the known kind "kom" without a name and is refused.
             ASSERT_EQ(e.routes[0].segments.size(), 1u);
             EXPECT_EQ(e.routes[0].segments[0].name, "C");
         },
         "a segment of another kind is dropped unread"},
        {withRoute(R"({"id":"r","name":"R","length":10,"segments":[{"kind":"kom"}]})"),
         "maps[3].routes[0].segments[0].name: is missing (it's required)", nullptr, "a climb without a name"},
        {withMember(entryJSON(), "previous", parse(R"({"id":")" + hex63 + R"(","mean":"x"})")), "ok",
         [](const Entry& e) { EXPECT_FALSE(e.previous); }, "previous id of 63 digits"},
        {withMember(entryJSON(), "previous", parse(R"({"id":")" + repeat("AB", 32) + R"("})")), "ok",
         [](const Entry& e) {
             // The capitals in the id are lowered, the absent version reads as 0, and the two
             // optional members stay empty.
             EXPECT_EQ(e.previous, (Entry::Previous{repeat("ab", 32), 0, std::nullopt, std::nullopt}));
         },
         "previous with only an id"},
        {withMember(entryJSON(), "previous", parse(R"({"id":")" + repeat("ab", 32) + R"(","mean":"x"})")),
         "maps[3].previous.mean: expected a number, found a string", nullptr, "previous mean as text"},
        {JSONValue(5), "maps[3]: expected an object { \xE2\x80\xA6 }, found a number", nullptr,
         "not an object"},
    };
    // One loop serves both outcomes, and a failing case doesn't stop the ones after it, because
    // EXPECT only records the failure.
    for (const Case& c : cases) {
        // Stays empty when read throws, since the assignment inside the lambda is then never
        // reached.
        std::optional<Entry> entry;
        EXPECT_EQ(decodeFailure([&] { entry = read(c.json); }), c.error) << c.why;
        // Both conditions are needed: an entry may be absent because reading failed, and a refusal
        // case carries an empty function that would throw if called.
        if (entry && c.check) c.check(*entry);
    }
}

// The limits on routes, segments and heights shorten the result without an error, but routes
// beyond the limit are still validated.
TEST(MapGalleryEntry, KeepsTheFirstRoutesButReadsThemAll) {
    std::string routes;
    // Makes routes r0 to r32, one more than the 32 that are kept.
    for (int i = 0; i < 33; ++i)
        routes +=
            std::string(i ? "," : "") + R"({"id":"r)" + std::to_string(i) + R"(","name":"R","length":10})";
    EXPECT_EQ(read(withMember(entryJSON(), "routes", parse("[" + routes + "]"))).routes.size(), 32u);
    // This route lands at index 33, past those kept, and still refuses the entry. The addresses
    // behave differently: there the ninth isn't looked at.
    routes += R"(,{"id":"bad","name":"R","length":-1})";
    EXPECT_EQ(decodeFailure([&] { read(withMember(entryJSON(), "routes", parse("[" + routes + "]"))); }),
              "maps[3].routes[33]: its length or climb isn't a lap's");

    // 40 segments and 600 heights exceed the limits of 32 and 512 that are checked below.
    std::string segments, heights;
    for (int i = 0; i < 40; ++i)
        segments += std::string(i ? "," : "") + R"({"kind":"sprint","name":"S)" + std::to_string(i) + R"("})";
    // Each height equals its own index, so the value of the last one kept tells where the list was
    // cut.
    for (int i = 0; i < 600; ++i)
        heights += std::string(i ? "," : "") + std::to_string(i);
    // The joined string is a temporary that lives until the end of this full expression, so the
    // pointer from c_str() stays valid while withRoute parses it.
    const Entry e = read(withRoute(
        (R"({"id":"r","name":"R","length":10,"segments":[)" + segments + "],\"profile\":[" + heights + "]}")
            .c_str()));
    EXPECT_EQ(e.routes[0].segments.size(), 32u);
    EXPECT_EQ(e.routes[0].profile.size(), 512u);
    // 511 is the height at index 511, which shows that the first 512 were kept and not a thinned
    // selection of all 600.
    EXPECT_EQ(e.routes[0].profile.back(), 511);
}

// An accepted address comes back as it was written, apart from blanks at its ends: neither the
// scheme's case nor an escape such as %41 is normalised.
TEST(MapGalleryEntry, HttpsRule) {
    struct Case {
        std::string_view text;
        // Empty when the text must be refused.
        std::optional<std::string_view> taken;
    };
    // Spaces and tabs at the ends are trimmed, but a newline at either end refuses the address. So
    // do a missing host, an incomplete escape such as %4, a port that isn't a number, a space
    // inside, and bytes outside ASCII that aren't percent-encoded.
    const Case cases[] = {
        {"https://maps.example/a.rovanmap", "https://maps.example/a.rovanmap"},
        {"  https://maps.example/a\t", "https://maps.example/a"},
        {"HtTpS://maps.example:8443/a?x=1#f", "HtTpS://maps.example:8443/a?x=1#f"},
        {"https://[::1]/a", "https://[::1]/a"},
        {"https://user@maps.example/%41", "https://user@maps.example/%41"},
        {"http://maps.example/a", std::nullopt},
        {"https:///a", std::nullopt},
        {"https:maps.example/a", std::nullopt},
        {"https://maps.example/a b", std::nullopt},
        {"https://maps.example/a\n", std::nullopt},
        {"\nhttps://maps.example/a", std::nullopt},
        {"https://maps.example/%4", std::nullopt},
        {"https://maps.example:80x/a", std::nullopt},
        {"https://ma ps.example/", std::nullopt},
        {"https://maps.example/caf\xC3\xA9", std::nullopt},
        {"maps.example/a", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto url = Entry::httpsURL(c.text);
        EXPECT_EQ(url.has_value(), c.taken.has_value()) << c.text;
        // A mismatch in presence has been reported just above; this guard only keeps the
        // comparison from dereferencing an empty optional.
        if (url && c.taken) {
            EXPECT_EQ(url->string(), *c.taken);
        }
    }
    // The port isn't part of the host.
    EXPECT_EQ(Entry::httpsURL("https://maps.example:8443/a")->host(), "maps.example");
}

TEST(MapGalleryEntry, MainRouteClimbsAndSprints) {
    // Each route's id is its position in the list, so the ids expected below say which position
    // was chosen.
    const auto routes = [](std::vector<double> lengths) {
        Entry e;
        for (std::size_t i = 0; i < lengths.size(); ++i)
            e.routes.push_back({.id = std::to_string(i), .length = lengths[i]});
        return e;
    };
    // main() gives null for an entry without routes, which becomes "none" here.
    const auto mainID = [](const Entry& e) { return e.main() ? e.main()->id : std::string("none"); };
    EXPECT_EQ(mainID(routes({3000, 4999.5})), "1");
    // On equal lengths the earlier route wins: positions 1 and 2 are both 4000 long, and 1 is
    // chosen.
    EXPECT_EQ(mainID(routes({3000, 4000, 4000})), "1");
    // The longest route isn't chosen in every case: here the first one, 6000, comes before the
    // longer 9000.
    EXPECT_EQ(mainID(routes({6000, 9000})), "0");
    EXPECT_EQ(mainID(routes({})), "none");

    using Kind = rovancore::RaceSegment::Kind;
    // "Col" and "Town" occur in both routes, to show that a name is listed once for the whole
    // entry.
    Entry e = routes({1000, 2000});
    e.routes[0].segments = {{Kind::kom, "Col"}, {Kind::sprint, "Town"}, {Kind::kom, "Pass"}};
    e.routes[1].segments = {{Kind::kom, "Col"}, {Kind::sprint, "Port"}, {Kind::sprint, "Town"}};
    // Names come in the order of the routes and then of their segments. The second route's "Col"
    // adds nothing.
    EXPECT_EQ(e.koms(), (std::vector<std::string>{"Col", "Pass"}));
    // "Town" keeps its place from the first route, so it stands before "Port" although the second
    // route has them the other way round.
    EXPECT_EQ(e.sprints(), (std::vector<std::string>{"Town", "Port"}));
}
