// The ratings summary: how its map figures are cleaned up when read, that it is verified over what
// its signer wrote, and that its own JSON form signs and reads back.
#include "RovanCore/Maps/GalleryRatings.hpp"
#include "RovanCore/Maps/MapGalleryText.hpp"
#include "tests/RovanCore/Maps/GalleryTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace gallery_test;
using rovancore::GalleryRatings;

namespace {

// A summary object written and signed by `who` exactly as given (with "by" set to its key).
JSONValue signedSummary(const JSONValue& summary, const voveravu::Identity& who) {
    // The signer's key goes in before the bytes are taken, so the signature covers it. The
    // signature itself is added last and is not part of what it signs.
    const JSONValue withBy = withMember(summary, "by", JSONValue(keyHex(who)));
    const auto bytes = rovancore::gallerytext::signedJSON(GalleryRatings::signedPrefix, withBy, {});
    return withMember(withBy, "signature", JSONValue(voveravu::hex(*who.sign(bytes))));
}

// Supplies the top-level members around one map's figures, because reading refuses a summary
// without, say, its "issued". The result isn't properly signed, which doesn't matter here:
// fromJSON reads without verifying, and isValid does the checking.
JSONValue summaryWithMap(const std::string& mapJSON) {
    return parse(R"({"issued":1767225600,"by":"","signature":"","maps":{")" + mapID(0) + R"(":)" + mapJSON +
                 "}}");
}

// A map that was dropped on reading comes back with a count of -1. No case in the table expects
// that value, so a dropped map can't pass for one whose figures were all reset to their defaults.
GalleryRatings::Map readMap(const std::string& mapJSON) {
    const GalleryRatings r = GalleryRatings::fromJSON(summaryWithMap(mapJSON));
    return r.maps.count(mapID(0)) ? r.maps.at(mapID(0)) : GalleryRatings::Map{.count = -1};
}

} // namespace

TEST(GalleryRatings, CleansUpMapFigures) {
    using Map = GalleryRatings::Map;
    // Members left out of `expected` must come out at their defaults, so the comparison also
    // catches a figure that should have been dropped but was kept.
    struct Case {
        std::string json;
        Map expected;
        const char* why;
    };
    // In the first case a mean of 7.5 is held at 5 and a count of 2.9 loses its fraction to give
    // 2. Stars are stricter: one fraction drops the whole list, even in the sixth place, which
    // would have been cut off anyway. Routes differ again: a count of 3.5 reads as 0, a route that
    // isn't an object is left out, and an empty one is kept with defaults.
    const Case cases[] = {
        {R"({"mean":7.5,"score":-1,"count":2.9,"rides":-3,"weight":-0.5})",
         {.mean = 5, .count = 2},
         "clamped and cut"},
        {R"({"mean":4.25,"score":4.5,"count":3,"rides":7,"weight":2.5})",
         {.mean = 4.25, .score = 4.5, .count = 3, .weight = 2.5, .rides = 7},
         "in range"},
        {R"({"mean":"4","count":"3"})", {}, "figures as text"},
        {R"({"count":1e30,"rides":18446744073709551615})",
         {.count = INT64_MAX, .rides = INT64_MAX},
         "counts beyond 64 bits held at the top"},
        {R"({"stars":[0,1,2,3,4,5]})", {.stars = {0, 1, 2, 3, 4}}, "first five stars"},
        {R"({"stars":[1,2.5]})", {}, "a star count with a fraction"},
        {R"({"stars":[1,2,3,4,5,6.5]})", {}, "a fraction beyond the fifth"},
        {R"({"stars":[-2,3]})", {.stars = {0, 3}}, "a negative star count"},
        {R"({"stars":"many"})", {}, "stars not a list"},
        {R"({"routes":{"Main":{"mean":"x","count":3.5,"weight":2},"b":5,"c":{}}})",
         {.routes = {{"Main", {.mean = 0, .count = 0, .weight = 2}}, {"c", {}}}},
         "route figures"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readMap(c.json), c.expected) << c.why;

    // Forty distinct names, r100 to r139, so that repeated keys can't be what shortens the list.
    std::string routes;
    for (int i = 0; i < 40; ++i)
        routes += std::string(i ? "," : "") + "\"r" + std::to_string(100 + i) + "\":{}";
    // Reading keeps at most 32 routes of a map; which ones stay isn't checked here.
    EXPECT_EQ(readMap(R"({"routes":{)" + routes + "}}").routes.size(), 32u);
}

TEST(GalleryRatings, ReadsTheTopLevel) {
    const std::string id = mapID(0);
    // Four map keys, one of which survives: the upper-case id is lowered and kept. The ids of 63
    // digits and of 63 digits with a "g" are dropped, as is a proper id whose value is a number.
    const GalleryRatings r = GalleryRatings::fromJSON(
        parse(R"({"issued":5,"by":"AB","signature":"CD","maps":{")" + upper(id) + R"(":{"mean":4},")" +
              id.substr(1) + R"(":{},")" + id.substr(1) + R"(g":{},")" + mapID(1) + R"(":3}})"));
    EXPECT_EQ(r.by, "ab");
    EXPECT_EQ(r.signature, "cd");
    ASSERT_EQ(r.maps.size(), 1u);
    EXPECT_EQ(r.maps.begin()->first, id);
    EXPECT_EQ(r.maps.begin()->second.mean, 4);

    // Catches decode errors alone; another kind of exception escapes and fails the test.
    const auto fails = [](const std::string& json) {
        return decodeFailure([&] { GalleryRatings::fromJSON(parse(json)); });
    };
    EXPECT_EQ(fails(R"({"by":"","signature":"","maps":{}})"), "ratings.issued: is missing (it's required)");
    EXPECT_EQ(fails(R"({"issued":1,"by":"","signature":"","maps":[]})"),
              "ratings.maps: expected an object { \xE2\x80\xA6 }");
    // A null counts as a missing member, not as one of the wrong type.
    EXPECT_EQ(fails(R"({"issued":1,"by":"","signature":"","maps":null})"),
              "ratings.maps: is missing (it's required)");
    EXPECT_EQ(fails(R"({"issued":1,"by":2,"signature":"","maps":{}})"),
              "ratings.by: expected a string, found a number");
    EXPECT_EQ(fails("\"x\""), "ratings: expected an object { \xE2\x80\xA6 }, found a string");
}

TEST(GalleryRatings, VerifiedOverWhatTheSignerWrote) {
    const auto tally = identity(3), stranger = identity(2);
    const std::vector<std::string> trusted = {keyHex(identity(1)), keyHex(tally)};
    // A map id of 63 digits, a mean of 7 and members the reader does not know: skipped, clamped
    // or ignored when read, yet covered by the signature.
    const JSONValue messy =
        signedSummary(parse(R"({"issued":1767225600,"tool":"t2","maps":{")" + mapID(0) +
                            R"(":{"mean":7,"extra":[1]},")" + mapID(1).substr(1) + R"(":{"mean":1}}})"),
                      tally);
    // The summary read keeps the document as it came in `raw`, and the signature is checked
    // against that rather than against the cleaned figures.
    const GalleryRatings read = GalleryRatings::fromJSON(messy);
    EXPECT_TRUE(read.isValid(trusted));
    EXPECT_FALSE(read.isValid(std::vector{keyHex(identity(1))})) << "signer not trusted";
    EXPECT_FALSE(GalleryRatings::fromJSON(read.json()).isValid(trusted)) << "rewritten after clean-up";

    // What was received plays no part in equality: two summaries with the same figures are equal
    // even when one has lost its raw document.
    GalleryRatings differentRaw = read;
    differentRaw.raw.reset();
    EXPECT_EQ(differentRaw, read);

    // Known members with figures in range, so cleaning changes nothing and writing the summary out
    // again gives the same signed bytes.
    const JSONValue clean =
        signedSummary(parse(R"({"issued":1767225600,"maps":{")" + mapID(0) +
                            R"(":{"mean":4.5,"score":4,"count":3,"weight":2.5,"stars":[0,0,0,1,2],"rides":4,)"
                            R"("routes":{"main":{"mean":4.5,"count":3,"weight":2.5}}}}})"),
                      tally);
    const GalleryRatings cleanRead = GalleryRatings::fromJSON(clean);
    EXPECT_TRUE(cleanRead.isValid(trusted));
    EXPECT_TRUE(GalleryRatings::fromJSON(cleanRead.json()).isValid(trusted)) << "taken unchanged";

    const auto tampered = [&](const char* key, JSONValue value) {
        return GalleryRatings::fromJSON(withMember(clean, key, std::move(value))).isValid(trusted);
    };
    EXPECT_FALSE(tampered("issued", JSONValue(1767225601)));
    EXPECT_FALSE(tampered("tool", JSONValue("added")));
    // The hex of a signature may be in either case, since reading lowers it.
    EXPECT_TRUE(tampered("signature", JSONValue(upper(std::string(clean.find("signature")->asString())))));
    // The stranger is neither among the accepted keys nor the one who signed.
    EXPECT_FALSE(tampered("by", JSONValue(keyHex(stranger))));
}

TEST(GalleryRatings, SignsInMemory) {
    const auto tally = identity(3);
    GalleryRatings summary;
    summary.issued = 1767225600;
    summary.maps[mapID(0)] = {
        .mean = 4.5, .score = 4.1, .count = 3, .weight = 2.5, .stars = {0, 1}, .rides = 4};
    // signedBy returns a signed copy and leaves `summary` as it was, which the unsignable cases
    // below start from.
    const GalleryRatings made = summary.signedBy(tally).value();
    EXPECT_EQ(made.by, keyHex(tally));
    // The signed text is the prefix followed by compact JSON with its keys in ascending order. The
    // signature and the empty routes don't appear in it.
    const voveravu::Bytes bytes = made.signedBytes();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              std::string(GalleryRatings::signedPrefix) + R"({"by":")" + keyHex(tally) +
                  R"(","issued":1767225600,)" + R"("maps":{")" + mapID(0) +
                  R"(":{"count":3,"mean":4.5,"rides":4,"score":4.1,"stars":[0,1],"weight":2.5}}})");
    EXPECT_TRUE(made.isValid(std::vector{keyHex(tally)}));
    const GalleryRatings back = GalleryRatings::fromJSON(made.json());
    EXPECT_EQ(back, made);
    EXPECT_TRUE(back.isValid(std::vector{keyHex(tally)}));

    // A figure with no JSON form can't be signed: no summary at all, never one with a stand-in
    // signature.
    const struct {
        const char* what;
        void (*change)(GalleryRatings&);
    } unsignable[] = {
        {"issued not a number", [](GalleryRatings& g) { g.issued = NAN; }},
        {"issued infinite", [](GalleryRatings& g) { g.issued = INFINITY; }},
        {"a mean not a number", [](GalleryRatings& g) { g.maps.begin()->second.mean = NAN; }},
        {"an infinite weight", [](GalleryRatings& g) { g.maps.begin()->second.weight = -INFINITY; }},
    };
    for (const auto& c : unsignable) {
        // A fresh copy for each case, so that one bad figure doesn't carry over into the next.
        GalleryRatings changed = summary;
        c.change(changed);
        EXPECT_FALSE(changed.signedBy(tally)) << c.what;
    }
}
