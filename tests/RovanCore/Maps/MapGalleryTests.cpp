// The gallery index as a whole: signing, writing, reading and verifying; the refusals of a whole
// index; what may change after signing without breaking the signature; the members a trusted index
// leaves out, with their problems; the member caps; and an index signed by an independent tool.
#include "RovanCore/Maps/MapGallery.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/RovanCore/Maps/GalleryTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace gallery_test;
using rovancore::GalleryRatings;
using rovancore::JSONParseError;
using rovancore::MapGallery;
using rovancore::URL;

namespace {

// The reader gives this one message for every signature failure tried below: no signature, no
// maintainer, a signature that isn't text, one of the wrong length, and content changed after
// signing. It is compared whole, so a change to the reader's wording has to be made here too.
const std::string notSigned =
    "the index's signature doesn't check out (it was changed after it was signed, or never signed)";
const std::string badSerial = "serial must be a whole number";

// Swaps only the first occurrence. A pattern that isn't found fails the test and returns the text
// unchanged; without that check, a case could quietly run on a file nobody had altered.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

JSONValue list(std::vector<JSONValue> values) {
    return JSONValue::makeArray(std::move(values));
}

// The ratings come back unsigned, and callers add the signature with signedBy. Passing another
// issued time gives a second valid block that differs from the first. For the first map the star
// counts add up to count: 0+1+1+4+6 = 12. For the second, one rating with a mean of 2 sits in the
// second slot, so slot i counts ratings of i+1 stars.
GalleryRatings sampleRatings(double issued = 1767225700) {
    GalleryRatings ratings;
    ratings.issued = issued;
    ratings.maps[mapID(0)] = {.mean = 4.5,
                              .score = 4.13,
                              .count = 12,
                              .weight = 9.5,
                              .stars = {0, 1, 1, 4, 6},
                              .rides = 30,
                              .routes = {{"main", {.mean = 4.5, .count = 12, .weight = 9.5}}}};
    ratings.maps[mapID(1)] = {.mean = 2, .score = 2.6, .count = 1, .weight = 1, .stars = {0, 1}, .rides = 1};
    return ratings;
}

// What entryJSON(0) must read as, spelled out by hand so that a field the reader drops or misreads
// shows up in one comparison. A change to that JSON in the support header needs the same change
// here.
MapGallery::Entry expectedEntry0() {
    MapGallery::Entry e;
    e.id = mapID(0);
    e.slug = "col-0";
    e.name = "Col 0";
    e.blurb = "A climb.";
    e.version = 2;
    e.author = MapGallery::Entry::Author("Rémi", repeat("AB", 32));
    e.license = "CC-BY-4.0";
    // The half second checks that times keep their fraction. Like the .25 in the index's issued
    // time, .5 is exact in binary, so comparing with == is sound.
    e.added = 1767225600.5;
    e.status = MapGallery::Status::community;
    e.reviewer = repeat("cd", 32);
    e.tags = {MapGallery::Tag::climbing, MapGallery::Tag::realPlace};
    e.bytes = 123456;
    // The parse result is dereferenced without a check, so these literals have to be valid URLs.
    e.urls = {*URL::parse("https://maps.example/col.rovanmap")};
    e.preview = MapGallery::Entry::Preview(*URL::parse("https://maps.example/col.png"), repeat("EF", 32));
    e.routes = {{.id = "main",
                 .name = "Main climb",
                 .length = 8200.5,
                 .climb = 612,
                 .profile = {100, 140.5, 210},
                 .segments = {{rovancore::RaceSegment::Kind::kom, "Col", 100, 8000},
                              {rovancore::RaceSegment::Kind::sprint, "Village", 50, 300}}}};
    e.previous = MapGallery::Entry::Previous{repeat("12", 32), 1, 4.25, 17};
    return e;
}

} // namespace

TEST(MapGallery, SignWriteReadAndVerify) {
    const auto maintainer = identity(1), tally = identity(3);
    // The key goes in with capital letters and the time with a fraction. The curator read back has
    // a since of 1767225600, so the .4 is gone; this value doesn't tell rounding from cutting off.
    const auto curator =
        MapGallery::Curator::signedBy(repeat("AB", 32), "Ana", 1767225600.4, maintainer).value();
    // The ratings carry their own signature, by the tally key, which the index names under
    // "tallies". That is what lets the reader accept them although the maintainer didn't sign
    // them.
    const GalleryRatings ratings = sampleRatings().signedBy(tally).value();
    // Signing comes last because the maintainer's signature covers the curators and tallies;
    // adding them afterwards would break it. The tally key is written in capitals here and is
    // expected back in lower case.
    const JSONValue doc = signIndex(
        indexJSON({entryJSON(0), entryJSON(1)}, {{"curators", list({curator.json()})},
                                                 {"tallies", list({JSONValue(upper(keyHex(tally)))})},
                                                 {"ratings", ratings.json()}}),
        maintainer);
    const std::vector<std::string> trusted = {keyHex(maintainer)};

    // The signature is over the canonical text of the content, not over the bytes of the file, so
    // the indented and the compact layout must both verify and give the same gallery.
    for (const std::string& file : {doc.prettyString(), doc.canonicalString()}) {
        // inspect takes no list of trusted keys: it says whether the signature holds and whose it
        // is. Whether that key is accepted is decided in read.
        const auto inspection = MapGallery::inspect(file);
        EXPECT_TRUE(inspection.isSigned);
        EXPECT_EQ(inspection.maintainer, keyHex(maintainer));

        const MapGallery g = MapGallery::read(file, trusted);
        // Unusable members are left out with a problem and don't make read fail, so the list has
        // to be checked for being empty to know that nothing was dropped.
        EXPECT_EQ(g.problems, std::vector<std::string>{});
        EXPECT_EQ(g.serial, 7);
        EXPECT_EQ(g.issued, 1767225600.25);
        EXPECT_EQ(g.maintainer, keyHex(maintainer));
        EXPECT_EQ(g.curators, std::vector{curator});
        EXPECT_EQ(g.curators[0].since, 1767225600);
        EXPECT_EQ(g.tallies, std::vector{keyHex(tally)});
        // ASSERT and not EXPECT, because the next check dereferences the optional; the size check
        // below guards the indexing in the same way.
        ASSERT_TRUE(g.ratings);
        EXPECT_EQ(*g.ratings, ratings);
        ASSERT_EQ(g.maps.size(), 2u);
        EXPECT_EQ(g.maps[0], expectedEntry0());
        EXPECT_EQ(g.maps[1].id, mapID(1));
    }
}

TEST(MapGallery, RefusesAWholeIndex) {
    const auto maintainer = identity(1), stranger = identity(2);
    const std::vector<std::string> trusted = {keyHex(maintainer)};
    const JSONValue base = indexJSON({entryJSON(0)});
    // Changes one member and then signs, so the signature holds and a refusal can only come from
    // the member itself. A value of nullopt removes the member.
    const auto signedWith = [&](const char* key, std::optional<JSONValue> value) {
        return signIndex(withMember(base, key, std::move(value)), maintainer).prettyString();
    };
    // Builds the expected message by running the same parser with the reader's own limits, so the
    // cases don't depend on the parser's wording. Text that parses after all gives "parsed", which
    // matches no failure message.
    const auto parseError = [](std::string_view text) {
        try {
            JSONValue::parse(text, MapGallery::parseLimits);
        } catch (const JSONParseError& e) {
            return "it isn't JSON (" + std::string(e.what()) + ")";
        }
        return std::string("parsed");
    };
    std::string exact = signIndex(base, maintainer).prettyString();
    // Pads a valid index with trailing spaces to exactly the limit. They are whitespace outside
    // the JSON value, so the signature still holds. The index must be shorter than the limit, or
    // resize would cut it off.
    exact.resize(MapGallery::maxBytes, ' ');
    // Twelve lists inside the outer object make 13 levels, one more than the parser allows.
    const std::string tooDeep = R"({"x":)" + repeat("[", 12) + repeat("]", 12) + "}";
    // Eleven lists and the object make 12 levels. The expected refusal is about the format, which
    // shows that parsing got through and the next check was reached.
    const std::string deepest = R"({"x":)" + repeat("[", 11) + repeat("]", 11) + "}";
    // Puts one more digit in front of the 128 of a real signature, making 129.
    const std::string signature127 = replaced(signIndex(base, maintainer).prettyString(), R"("signature": ")",
                                              R"("signature": ")"
                                              "0");
    std::string signatureOdd = signIndex(base, maintainer).prettyString();
    // The searched text is 14 characters long, so the erase starts at the first digit of the
    // signature. Removing two digits leaves 126, and the "f" put in next makes 127, an odd number
    // that can't be whole bytes. The search relies on the pretty layout's single space after the
    // colon.
    signatureOdd.erase(signatureOdd.find(R"("signature": ")") + 14, 2);
    signatureOdd = replaced(signatureOdd, R"("signature": ")", R"("signature": "f)");

    // One file and the exact text readFailure must return for it, with "ok" standing for an index
    // that is accepted; why labels the case when it fails.
    struct Case {
        std::string bytes;
        std::string message;
        const char* why;
    };
    // Limits are tried on both sides: 4194305 bytes against 4194304, 13 levels against 12, and a
    // serial of 10^15 against 999999999999999. The first case is nothing but spaces, yet the
    // answer is about its size, so the size is checked before parsing. The byte counts are written
    // out and must follow any change to maxBytes.
    const Case cases[] = {
        {std::string(MapGallery::maxBytes + 1, ' '),
         "the file is 4194305 bytes; a gallery can be at most 4194304", "one byte too many"},
        {exact, "ok", "exactly the largest size"},
        {"{\"format\":", parseError("{\"format\":"), "not JSON"},
        {"\xEF\xBB\xBF{}", parseError("\xEF\xBB\xBF{}"), "byte-order mark"},
        {tooDeep, parseError(tooDeep), "nested 13 deep"},
        {deepest, "its format isn't \"rovan-gallery\"", "nested 12 deep parses"},
        {"[1]", "it isn't a JSON object", "a list"},
        {signedWith("format", JSONValue("Rovan-gallery")), "its format isn't \"rovan-gallery\"", "capital R"},
        {signedWith("format", std::nullopt), "its format isn't \"rovan-gallery\"", "no format"},
        {signedWith("format", JSONValue(1)), "its format isn't \"rovan-gallery\"", "format a number"},
        {signedWith("version", std::nullopt),
         "it's a version of the gallery this build doesn't read; update Rovan", "no version"},
        {signedWith("version", JSONValue("1")),
         "it's a version of the gallery this build doesn't read; update Rovan", "version text"},
        {signedWith("version", JSONValue(2)),
         "it's a version of the gallery this build doesn't read; update Rovan", "version 2"},
        {replaced(signedWith("version", JSONValue(1)), "\"version\": 1", "\"version\": 1.0"), "ok",
         "version 1.0"},
        {withMember(base, "maintainer", JSONValue(keyHex(maintainer))).prettyString(), notSigned,
         "never signed"},
        {withMember(signIndex(base, maintainer), "maintainer", std::nullopt).prettyString(), notSigned,
         "no maintainer"},
        {withMember(signIndex(base, maintainer), "signature", JSONValue(7)).prettyString(), notSigned,
         "signature a number"},
        {signature127, notSigned, "signature of 129 digits"},
        {signatureOdd, notSigned, "signature of 127 digits"},
        {signIndex(base, stranger).prettyString(),
         "the index is signed by " + keyHex(stranger).substr(0, 12) +
             "\xE2\x80\xA6, which isn't a maintainer key this build trusts",
         "a key outside the list"},
        {signedWith("serial", std::nullopt), badSerial, "serial missing"},
        {signedWith("serial", JSONValue(12.5)), badSerial, "serial fraction"},
        {signedWith("serial", JSONValue(-1)), badSerial, "serial negative"},
        {signedWith("serial", JSONValue("12")), badSerial, "serial text"},
        {signedWith("serial", JSONValue(1e15)), badSerial, "serial 10^15"},
        {signedWith("serial", JSONValue(999999999999999)), "ok", "serial just below 10^15"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readFailure(c.bytes, trusted), c.message) << c.why;

    // The text is rewritten after signing, but 12.0 and 12 are the same number and have the same
    // canonical form, so the signature still holds and the serial reads as 12.
    EXPECT_EQ(
        MapGallery::read(replaced(signedWith("serial", JSONValue(12)), "\"serial\": 12", "\"serial\": 12.0"),
                         trusted)
            .serial,
        12);
    // Unlike a bad serial, an issued time that can't be read doesn't refuse the index; it becomes
    // 0.
    EXPECT_EQ(MapGallery::read(signedWith("issued", JSONValue("yesterday")), trusted).issued, 0);
    // Failures compare by message alone: two with different reasons and the same text are equal.
    EXPECT_EQ(MapGallery::Failure(MapGallery::Failure::Reason::badSerial, "x"),
              MapGallery::Failure(MapGallery::Failure::Reason::notJSON, "x"));
}

TEST(MapGallery, MaintainerKeyCaseAndTrust) {
    const auto maintainer = identity(1);
    // The third argument is the spelling of the key written into the index before signing.
    // Capitals are therefore part of what is signed, and the signature holds.
    const std::string file =
        signIndex(indexJSON({entryJSON(0)}), maintainer, upper(keyHex(maintainer))).prettyString();
    const MapGallery g = MapGallery::read(file, std::vector{keyHex(maintainer)});
    EXPECT_EQ(g.maintainer, keyHex(maintainer));
    // The key from the index is lowered before the lookup, but the trusted list is compared as it
    // stands. A list entry in capitals matches nothing, even for the right key, so trusted keys
    // must be given in lower case.
    EXPECT_EQ(readFailure(file, {upper(keyHex(maintainer))}),
              "the index is signed by " + keyHex(maintainer).substr(0, 12) +
                  "\xE2\x80\xA6, which isn't a maintainer key this build trusts");
}

// What may change after signing: the "ratings" member, the layout and order of the text, and the
// case of the signature's hex digits. Anything else breaks the signature.
TEST(MapGallery, TamperTable) {
    const auto maintainer = identity(1), tally = identity(3);
    const auto curator =
        MapGallery::Curator::signedBy(repeat("ab", 32), "Ana", 1767225600, maintainer).value();
    // Signed once here; the cases then edit the result without signing again, the opposite of
    // changing a member first and signing after.
    const JSONValue doc = signIndex(indexJSON({entryJSON(0), entryJSON(1)},
                                              {{"curators", list({curator.json()})},
                                               {"tallies", list({JSONValue(keyHex(tally))})},
                                               {"ratings", sampleRatings().signedBy(tally).value().json()}}),
                                    maintainer);
    // Inserting each member at the front turns the order of the top-level members round; nested
    // objects keep theirs. The canonical text sorts its keys, so the signature doesn't notice.
    const auto reversed = [](const JSONValue& object) {
        std::vector<std::pair<std::string, JSONValue>> members;
        for (const auto& m : object.members())
            members.emplace(members.begin(), std::string(m.key()), m.value());
        return JSONValue::makeObject(std::move(members));
    };
    // Adds a single trailing space to a name inside the list of maps, to show that the signature
    // covers nested values to the last character.
    const auto renamedEntry = [&] {
        JSONValue first = withMember(doc.find("maps")->elements()[0], "name", JSONValue("Col 0 "));
        return withMember(doc, "maps", list({first, doc.find("maps")->elements()[1]}));
    };

    struct Case {
        std::string text;
        bool verifies;
        const char* why;
    };
    // Ratings may be replaced, removed or set to null because the index signature leaves them out;
    // they bring their own. Re-casing the signature's digits is harmless, but re-casing the
    // maintainer key after signing is not, since that member is part of the signed text.
    const Case cases[] = {
        {doc.canonicalString(), true, "canonical layout"},
        {doc.prettyString(), true, "pretty layout"},
        {reversed(doc).prettyString(), true, "members reordered"},
        {withMember(doc, "ratings", sampleRatings(1767229999).signedBy(tally).value().json()).prettyString(),
         true, "ratings replaced"},
        {withMember(doc, "ratings", std::nullopt).prettyString(), true, "ratings removed"},
        {withMember(doc, "ratings", JSONValue()).prettyString(), true, "ratings null"},
        {withMember(doc, "signature", JSONValue(upper(std::string(doc.find("signature")->asString()))))
             .prettyString(),
         true, "signature in capitals"},
        {withMember(doc, "updated", JSONValue("2026-01-02")).prettyString(), false, "updated changed"},
        {withMember(doc, "issued", JSONValue(1767225600.5)).prettyString(), false, "issued changed"},
        {withMember(doc, "serial", JSONValue(8)).prettyString(), false, "serial changed"},
        {renamedEntry().prettyString(), false, "an entry's name changed"},
        {withMember(doc, "maps", list({doc.find("maps")->elements()[0]})).prettyString(), false,
         "an entry removed"},
        {withMember(doc, "curators", std::nullopt).prettyString(), false, "curators removed"},
        {withMember(doc, "tallies", list({})).prettyString(), false, "tally keys changed"},
        {withMember(doc, "note", JSONValue("hi")).prettyString(), false, "a member added"},
        {withMember(doc, "maintainer", JSONValue(upper(keyHex(maintainer)))).prettyString(), false,
         "maintainer re-cased after signing"},
    };
    for (const Case& c : cases) {
        // Checked through inspect and through read, so that the two can't disagree about which
        // files verify.
        EXPECT_EQ(MapGallery::inspect(c.text).isSigned, c.verifies) << c.why;
        EXPECT_EQ(readFailure(c.text, {keyHex(maintainer)}), c.verifies ? "ok" : notSigned) << c.why;
    }
}

TEST(MapGallery, LeavesOutWhatCannotBeUsed) {
    const auto maintainer = identity(1), tally = identity(3), stranger = identity(2);
    const auto good = MapGallery::Curator::signedBy(repeat("ab", 32), "Ana", 1, maintainer).value();
    // A well-formed curator with a genuine signature, but by a key that isn't the maintainer's, so
    // the index can't vouch for it.
    const auto foreign = MapGallery::Curator::signedBy(repeat("cd", 32), "Bo", 1, stranger).value();
    // Only the first is a usable key: the second has 62 digits and the third is a number. Both are
    // dropped without a problem being reported, unlike bad curators and maps.
    std::vector<JSONValue> tallies = {JSONValue(upper(keyHex(tally))), JSONValue(repeat("ab", 31)),
                                      JSONValue(5)};
    // The broken members are put in before signing, so the index as a whole verifies and the
    // reader gets as far as judging each member.
    const JSONValue doc =
        indexJSON({entryJSON(0), entryJSON(0), parse(R"({"id":"zz"})"), entryJSON(1)},
                  {{"curators", list({good.json(), parse(R"({"key":"x"})"), foreign.json()})},
                   {"tallies", list(tallies)},
                   {"ratings", JSONValue("text")}});
    const MapGallery g =
        MapGallery::read(signIndex(doc, maintainer).prettyString(), std::vector{keyHex(maintainer)});
    // The order matters: curators, then maps, then ratings. Indexes are positions in the file and
    // not in the result, so the entry at maps[3] ends up as g.maps[1]. A member gets one problem
    // even if more is wrong with it.
    EXPECT_EQ(g.problems,
              (std::vector<std::string>{
                  "curators[1].name: is missing (it's required); left out",
                  "curators[2]: its signature doesn't check out; left out",
                  "maps[1]: the same map twice; left out",
                  "maps[2].id: must be a map's ID, 64 hex digits; left out",
                  "ratings: ratings: expected an object { \xE2\x80\xA6 }, found a string; left out",
              }));
    EXPECT_EQ(g.curators, std::vector{good});
    EXPECT_EQ(g.tallies, std::vector{keyHex(tally)});
    ASSERT_EQ(g.maps.size(), 2u);
    EXPECT_EQ(g.maps[0].id, mapID(0));
    EXPECT_EQ(g.maps[1].id, mapID(1));
    EXPECT_FALSE(g.ratings);

    // With no usable entry at all, the index is still read and gives an empty gallery; it isn't
    // refused.
    const JSONValue broken = indexJSON({JSONValue(1), JSONValue("x"), parse("{}")});
    const MapGallery empty =
        MapGallery::read(signIndex(broken, maintainer).prettyString(), std::vector{keyHex(maintainer)});
    EXPECT_TRUE(empty.maps.empty());
    EXPECT_EQ(empty.problems, (std::vector<std::string>{
                                  "maps[0]: expected an object { \xE2\x80\xA6 }, found a number; left out",
                                  "maps[1]: expected an object { \xE2\x80\xA6 }, found a string; left out",
                                  "maps[2].id: is missing (it's required); left out",
                              }));
}

TEST(MapGallery, RatingsSignedByAMaintainerOrANamedTallyKey) {
    const auto maintainer = identity(1), tally = identity(3), stranger = identity(2);
    const std::string untrusted =
        "ratings: not signed by a maintainer or a tally key the index names; left out";
    struct Case {
        std::optional<JSONValue> ratings;
        bool taken;
        std::vector<std::string> problems;
        const char* why;
    };
    // Absent and null ratings both count as having none and report nothing. In the last case
    // issued is removed after the tally key signed; the problem names the missing field and not
    // the signature, so the ratings are read before their signer is judged.
    const Case cases[] = {
        {std::nullopt, false, {}, "absent"},
        {JSONValue(), false, {}, "null"},
        {sampleRatings().signedBy(tally).value().json(), true, {}, "a named tally key"},
        {sampleRatings().signedBy(maintainer).value().json(), true, {}, "a maintainer"},
        {sampleRatings().signedBy(stranger).value().json(), false, {untrusted}, "neither"},
        {withMember(sampleRatings().signedBy(tally).value().json(), "issued", std::nullopt),
         false,
         {"ratings: ratings.issued: is missing (it's required); left out"},
         "unreadable"},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, JSONValue>> extra = {
            {"tallies", list({JSONValue(keyHex(tally))})}};
        if (c.ratings) extra.emplace_back("ratings", *c.ratings);
        // The maintainer signs the index in every case, and the tally key is always listed, so
        // only the ratings decide the outcome.
        const JSONValue doc = signIndex(indexJSON({entryJSON(0)}, extra), maintainer);
        const MapGallery g = MapGallery::read(doc.prettyString(), std::vector{keyHex(maintainer)});
        EXPECT_EQ(g.ratings.has_value(), c.taken) << c.why;
        EXPECT_EQ(g.problems, c.problems) << c.why;
    }
}

TEST(MapGallery, MemberCaps) {
    const auto maintainer = identity(1);
    // 2,001 entries: the notice comes first, and the last element is neither read nor reported
    // however broken it is.
    std::vector<JSONValue> maps;
    // Built from maxEntries, while the expectations below spell out 2000; changing the cap means
    // changing them as well.
    for (std::size_t i = 0; i < MapGallery::maxEntries; ++i)
        maps.push_back(entryJSON(i));
    maps.push_back(JSONValue("not an entry"));
    std::vector<JSONValue> curators, tallies;
    // One more than the 64 curators that are read. Map IDs serve as their keys, since they are
    // distinct and have 64 hex digits too.
    for (std::uint8_t i = 0; i < 65; ++i)
        curators.push_back(MapGallery::Curator::signedBy(mapID(i), "C", 1, maintainer).value().json());
    // Seventeen keys, one over the cap, from identities 100 to 116. The sixteenth and last one
    // kept is therefore identity 115.
    for (std::uint8_t i = 0; i < 17; ++i)
        tallies.push_back(JSONValue(keyHex(identity(static_cast<std::uint8_t>(100 + i)))));
    curators.back() = JSONValue(3); // the 65th is not looked at
    const JSONValue doc =
        signIndex(indexJSON(maps, {{"curators", list(curators)}, {"tallies", list(tallies)}}), maintainer);
    const std::string file = doc.prettyString();
    // A file over the size limit would be refused whole, and the caps would never be reached.
    ASSERT_LE(file.size(), MapGallery::maxBytes);

    const MapGallery g = MapGallery::read(file, std::vector{keyHex(maintainer)});
    // Only the cap on maps is announced. The curators and tallies beyond 64 and 16 are dropped
    // without a word.
    EXPECT_EQ(g.problems, std::vector<std::string>{"maps: only the first 2000 are read"});
    EXPECT_EQ(g.maps.size(), 2000u);
    EXPECT_EQ(g.maps.back().id, mapID(1999));
    EXPECT_EQ(g.curators.size(), 64u);
    EXPECT_EQ(g.tallies.size(), 16u);
    EXPECT_EQ(g.tallies.back(), keyHex(identity(115)));

    // Without the broken last element there are exactly 2000 entries, which is within the cap and
    // must bring no notice.
    maps.pop_back();
    const MapGallery full = MapGallery::read(signIndex(indexJSON(maps), maintainer).canonicalString(),
                                             std::vector{keyHex(maintainer)});
    EXPECT_TRUE(full.problems.empty());
    EXPECT_EQ(full.maps.size(), 2000u);
}

// An index made and signed by python3-nacl over its own canonical text (sorted keys, no spaces),
// with countersigned curators and ratings signed by a tally key, must verify here.
TEST(MapGallery, VerifiesAnIndexSignedIndependently) {
    const std::string python = "/usr/bin/python3";
    if (!rovantest::hasProgram(python)) GTEST_SKIP() << "/usr/bin/python3 is needed";
    // The script's error output is thrown away, and when no result comes back the test is skipped
    // and does not fail. A skipped run therefore says nothing about whether the two sides agree.
    const auto file = rovantest::runWithInput(
        python + " " + rovantest::sourceDir() + "/tests/RovanCore/Maps/gallery_signed.py 2>/dev/null", "");
    if (!file) GTEST_SKIP() << "python3-nacl is needed";
    const auto maintainer = identity(1);

    // This works only as long as the script signs with the same keys as identity(1) and
    // identity(3); another maintainer key would be refused as not trusted.
    const MapGallery g = MapGallery::read(*file, std::vector{keyHex(maintainer)});
    EXPECT_EQ(g.problems, std::vector<std::string>{});
    EXPECT_EQ(g.serial, 41);
    EXPECT_EQ(g.maintainer, keyHex(maintainer));
    ASSERT_EQ(g.curators.size(), 1u);
    EXPECT_EQ(g.curators[0].name, "Zoë Łukasiewicz");
    // Reading keeps the fraction of a curator's start time, whereas signedBy turned 1767225600.4
    // into a whole second.
    EXPECT_EQ(g.curators[0].since, 1767225600.75);
    ASSERT_TRUE(g.ratings);
    EXPECT_EQ(g.ratings->by, keyHex(identity(3)));
    EXPECT_EQ(g.ratings->maps.size(), 1u); // the 63-digit id is skipped, still covered by the signature
    EXPECT_EQ(g.ratings->maps.begin()->second.mean, 5);
    ASSERT_EQ(g.maps.size(), 1u);
    // The literal is split because a \x escape takes in every hex digit that follows: the A of
    // "Azur" would otherwise become part of \x99.
    EXPECT_EQ(g.maps[0].name, "Côte d\xE2\x80\x99"
                              "Azur \xE2\x80\x93 été \xF0\x9F\x9A\xB4");
    // Line feed, tab, quotes and backslash all need escaping in JSON. The signature verifies only
    // if both sides write them the same way in the canonical text.
    EXPECT_EQ(g.maps[0].blurb, "Line one\n\tLine two \"quoted\" \\ done");
    // A fraction with no exact binary form, so both sides must also print numbers with the same
    // digits for the signature to hold.
    EXPECT_EQ(g.maps[0].routes[0].length, 12345.678);

    // The same bytes with one character of the blurb changed no longer verify.
    EXPECT_EQ(readFailure(replaced(*file, "Line one", "Line One"), {keyHex(maintainer)}), notSigned);
}
