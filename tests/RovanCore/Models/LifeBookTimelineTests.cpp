// life.json's timelines: places, parts with keys and spans, effects, moments and the start; the
// three look-ups (the spot on a route, a part's lift, whether a part is shown); and the check of a
// book against the package's models and the map's routes.
#include "RovanCore/Models/LifeBook.hpp"

#include "RovanCore/Models/ModelMaterials.hpp"
#include "VoverAvu/Support/Bytes.hpp"
#include "tests/RovanCore/Models/BookCases.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace rovancore;
using rovantest::BookCase;
using rovantest::listOf;
using rovantest::Members;
using rovantest::object;
using Timeline = LifeBook::Timeline;
using Key = Timeline::Key;

namespace {

const std::string keyRule =
    "a key is [seconds, metres] or [seconds, metres, \"in\"|\"out\"|\"linear\"], within the period";
const std::string easeRule = "ease is \"in\", \"out\" or \"linear\"";
const std::string spanRule = "a span is [from, to] seconds, within the period";
const std::string flickerRule = "flicker is [size, by]: by up to size";
const std::string stretchRule = "stretch is [above metres, times as long]";
const std::string momentRule = "a moment is a name and its seconds into the cycle";
const std::string momentsRule = "moments are { \"name\": seconds }, at most 32";
const std::string standsRule = "a timeline stands \"at\" a spot, or in \"places\" by route";
// A prefix: the cases add the kind of value that was found, so "start": 3 ends in "a number".
const std::string objectRule = "expected an object { \u2026 }, found ";

// Each value is raw JSON text, which is why strings carry their own quotes. A change to the empty
// text leaves the field out, as the "is missing" cases rely on, while "null" writes a null. The
// period of 10 is the limit that the key, span and moment cases count against.
const Members timelineBase = {
    {"model", "\"bell\""}, {"period", "10"}, {"at", "[0,0]"}, {"parts", R"([{"part":"door"}])"}};
// Leaves out with, below and opacity, so the unchanged effect also shows that those three are
// optional.
const Members dustBase = {{"kind", "\"dust\""}, {"color", "\"#808080\""}, {"radius", "1"},
                          {"rate", "10"},       {"size", "0.1"},          {"life", "2"},
                          {"speed", "1"}};

// A book of one timeline: a bell at the origin with a part door, with the changes made.
std::string timeline(const Members& changes) {
    return R"({"timelines":[)" + object(timelineBase, changes) + "]}";
}

// The same with its one part changed.
std::string part(const Members& changes, const Members& timelineChanges = {}) {
    Members all = timelineChanges;
    // Set after the copy, so this one part replaces a "parts" given in timelineChanges. The other
    // timeline fields stay as given, which lets a span be tested against another period.
    all["parts"] = "[" + object({{"part", "\"door\""}}, changes) + "]";
    return timeline(all);
}

// The keys are judged against the base period of 10, so a key at 10 passes and one at 11 doesn't.
std::string keysPart(const std::string& list) {
    return part({{"keys", list}});
}

// Gives one bare effect object; the caller puts it in a list and in a timeline that has the parts
// it may name.
std::string dust(const Members& changes) {
    return object(dustBase, changes);
}

// Moments m0, m1, … at 1 second each.
std::string moments(std::size_t count) {
    std::string out = "{";
    // i is 0 for the first entry, so it gets no comma: a count of 2 gives {"m0":1,"m1":1}. The
    // names differ, so 33 entries stay 33 however repeated names are treated.
    for (std::size_t i = 0; i < count; ++i)
        out += (i ? ",\"m" : "\"m") + std::to_string(i) + "\":1";
    return out + "}";
}

// Drops the book it reads, since a refusal shows as a MapDecodeError with a path and a message,
// and a good book as no error.
const auto readBook = [](std::string_view json) { LifeBook::read(json); };

} // namespace

// A case is the JSON, the path of the refusal and its message; two empty texts mean that the book
// reads. Most cases break one rule. Where two are broken at once, the expected answer fixes which
// check comes first, so moving a check in the reader can fail a case although both rules still
// hold.
TEST(LifeBookTimeline, TimelineRefusals) {
    // A chain: hinge rides on lid, which rides on door. A part may ride on one that rides itself,
    // as long as the named part comes earlier in the list.
    const std::string threeParts =
        R"([{"part":"door"},{"part":"lid","with":"door"},{"part":"hinge","with":"lid"}])";
    // Limits are tried on both sides: 16 parts pass and 17 don't, a moment at 10 passes and one at
    // 12 doesn't. The replace(1, 0, …) case slips a badly named part in just after the opening
    // bracket, making 18 parts; the answer is the bad name, not the count.
    const std::vector<BookCase> cases = {
        {timeline({}), "", ""},
        {R"({"timelines":[{}]})", "timelines[0].model", "is missing (it's required)"},
        {timeline({{"model", "\"Bell\""}}), "timelines[0].model",
         "a model is its name in models/ (\"ferry\") or \"base:<name>\""},
        {timeline({{"period", ""}}), "timelines[0].period", "is missing (it's required)"},
        {timeline({{"period", "0.5"}}), "timelines[0].period", "period is 1\u20131000000"},

        // Places: "at" first, then the list; one of them at least.
        {timeline({{"places", R"([{"routes":["a"],"at":[1,1]},{"at":[2,2]}])"}}), "", ""},
        {timeline({{"at", ""}}), "timelines[0]", standsRule},
        {timeline({{"at", "null"}, {"places", "[]"}}), "timelines[0]", standsRule},
        {timeline({{"at", ""}, {"places", R"([{"routes":["a"],"at":[1,1]}])"}}), "", ""},
        {timeline({{"at", "[2000000,0]"}}), "timelines[0].at",
         "a point is within 1,000 km of the map's origin"},
        {timeline({{"places", R"([{"routes":["a"]}])"}}), "timelines[0].places[0].at",
         "is missing (it's required)"},
        {timeline({{"places", R"([{"routes":["A"],"at":[1,1]}])"}}), "timelines[0].places[0].routes",
         "\u201cA\u201d isn't a route's id"},
        {timeline({{"places", R"([{"at":[1,1],"yaw":3}])"}}), "timelines[0].places[0].yaw",
         "isn't a field of a place (routes, at)"},
        // The places are read before the parts.
        {timeline({{"at", ""}, {"parts", ""}}), "timelines[0]", standsRule},

        // Parts: 1 to 16, each "with" naming a part before it.
        {timeline({{"parts", listOf(16, R"({"part":"door"})")}}), "", ""},
        {timeline({{"parts", listOf(17, R"({"part":"door"})")}}), "timelines[0].parts", "1\u201316 parts"},
        {timeline({{"parts", "[]"}}), "timelines[0].parts", "1\u201316 parts"},
        {timeline({{"parts", ""}}), "timelines[0].parts", "is missing (it's required)"},
        // Every part is read before the count.
        {timeline({{"parts", listOf(17, R"({"part":"door"})").replace(1, 0, R"({"part":"a b"},)")}}),
         "timelines[0].parts[0].part", "a part is its o name in the model"},
        {timeline({{"parts", threeParts}}), "", ""},
        {timeline({{"parts", R"([{"part":"door","with":"lid"},{"part":"lid"}])"}}),
         "timelines[0].parts[0].with", "\u201clid\u201d isn't one of the parts before it"},
        {timeline({{"parts", R"([{"part":"door"},{"part":"lid","with":"lid"}])"}}),
         "timelines[0].parts[1].with", "\u201clid\u201d isn't one of the parts before it"},
        // Names may repeat; a second part of one name rides on the first.
        {timeline({{"parts", R"([{"part":"lid"},{"part":"lid","with":"lid"}])"}}), "", ""},

        {timeline({{"yaw", "-3600"}, {"name", "\"bell-1\""}}), "", ""},
        {timeline({{"yaw", "3601"}}), "timelines[0].yaw", "yaw is -3600\u20133600"},
        {timeline({{"name", "\"Bell\""}}), "timelines[0].name",
         "a name is 1\u201364 of a\u2013z 0\u20139 - _"},

        // Moments within the period, at most 32, in an object.
        {timeline({{"moments", R"({"horn":10,"bell":0})"}}), "", ""},
        {timeline({{"moments", R"({"horn":12})"}}), "timelines[0].moments.horn", momentRule},
        {timeline({{"moments", R"({"horn":-1})"}}), "timelines[0].moments.horn", momentRule},
        {timeline({{"moments", R"({"horn":"1"})"}}), "timelines[0].moments.horn", momentRule},
        {timeline({{"moments", R"({"Horn":1})"}}), "timelines[0].moments.Horn", momentRule},
        {timeline({{"moments", moments(32)}}), "", ""},
        {timeline({{"moments", moments(33)}}), "timelines[0].moments", momentsRule},
        {timeline({{"moments", R"([["horn",1]])"}}), "timelines[0].moments", momentsRule},

        // The start: the clock, or near a rider.
        {timeline({{"start", "\"clock\""}}), "", ""},
        {timeline({{"start", R"({"near":50000})"}}), "", ""},
        {timeline({{"start", "\"noon\""}}), "timelines[0].start", objectRule + "a string"},
        {timeline({{"start", "3"}}), "timelines[0].start", objectRule + "a number"},
        {timeline({{"start", R"({"near":0.5})"}}), "timelines[0].start.near", "near is 1\u201350000"},
        {timeline({{"start", R"({})"}}), "timelines[0].start.near", "is missing (it's required)"},
        {timeline({{"start", R"({"near":10,"far":1})"}}), "timelines[0].start.far",
         "isn't a field of start (near)"},

        {timeline({{"loop", "true"}}), "timelines[0].loop",
         "isn't a field of a timeline (name, model, at, places, yaw, period, start, parts, effects, "
         "moments)"},
    };
    rovantest::expectBookCases(cases, readBook);
}

// These cases go through part(), so a refusal's path starts at timelines[0].parts[0]. Two span
// cases shorten the period to 5, where [2,5] passes and [2,5.5] doesn't, so the limit is the
// timeline's own period and not a fixed number.
TEST(LifeBookTimeline, PartRefusals) {
    // In a flicker the size is above 0 and at most 10, and the second number runs from 0 to the
    // size: [0.1,0] passes, [0,0] fails on its size and [2,3] on its second number. In a stretch
    // the height may be negative, while the factor is above 0 and at most 100. A span of three
    // numbers is refused as a point, before the span rule is reached.
    const std::vector<BookCase> cases = {
        {part({{"part", "\"Door.01_a-b\""}}), "", ""},
        {part({{"part", "\"" + std::string(64, 'x') + "\""}}), "", ""},
        {part({{"part", "\"" + std::string(65, 'x') + "\""}}), "timelines[0].parts[0].part",
         "a part is its o name in the model"},
        {part({{"part", "\"\""}}), "timelines[0].parts[0].part", "a part is its o name in the model"},
        {part({{"part", "3"}}), "timelines[0].parts[0].part", "expected a string, found a number"},

        // Keys, within the period of 10; equal times pass.
        {keysPart(R"([[0,0],[2,1,"out"],[2,3],[5,0,"in"],[10,-1000000,"linear"]])"), "", ""},
        {keysPart("[[3,0],[1,1]]"), "timelines[0].parts[0].keys", "keys go in order of time"},
        {keysPart("[[11,0]]"), "timelines[0].parts[0].keys[0]", keyRule},
        {keysPart("[[-0.5,0]]"), "timelines[0].parts[0].keys[0]", keyRule},
        {keysPart("[[1,1000001]]"), "timelines[0].parts[0].keys[0]", keyRule},
        {keysPart("[[1]]"), "timelines[0].parts[0].keys[0]", keyRule},
        {keysPart(R"([[1,0,"in",2]])"), "timelines[0].parts[0].keys[0]", keyRule},
        {keysPart(R"([[1,"0"]])"), "timelines[0].parts[0].keys[0]", keyRule},
        {keysPart(R"([{"at":1}])"), "timelines[0].parts[0].keys[0]", keyRule},
        {keysPart(R"([[1,0,"ease"]])"), "timelines[0].parts[0].keys[0]", easeRule},
        {keysPart(R"([[1,0,"In"]])"), "timelines[0].parts[0].keys[0]", easeRule},
        {keysPart("[[1,0,2]]"), "timelines[0].parts[0].keys[0]", easeRule},
        // Every key is read before the order is tested.
        {keysPart("[[3,0],[1,1],[12,0]]"), "timelines[0].parts[0].keys[2]", keyRule},

        // Spans: 0 <= from < to <= the period.
        {part({{"shown", "[[0,0]]"}}), "timelines[0].parts[0].shown[0]", spanRule},
        {part({{"shown", "[[2,5]]"}}, {{"period", "5"}}), "", ""},
        {part({{"shown", "[[2,5.5]]"}}, {{"period", "5"}}), "timelines[0].parts[0].shown[0]", spanRule},
        {part({{"shown", "[[0,1],[-1,2]]"}}), "timelines[0].parts[0].shown[1]", spanRule},
        {part({{"shown", "[[1,2,3]]"}}), "timelines[0].parts[0].shown[0]",
         "expected a point [x, y], found a list of 3"},

        {part({{"hideAbove", "1000000"}}), "", ""},
        {part({{"hideAbove", "-1"}}), "timelines[0].parts[0].hideAbove", "hideAbove is 0\u20131000000"},
        {part({{"flicker", "[10,10]"}}), "", ""},
        {part({{"flicker", "[0.1,0]"}}), "", ""},
        {part({{"flicker", "[10.5,1]"}}), "timelines[0].parts[0].flicker", flickerRule},
        {part({{"flicker", "[0,0]"}}), "timelines[0].parts[0].flicker", flickerRule},
        {part({{"flicker", "[2,3]"}}), "timelines[0].parts[0].flicker", flickerRule},
        {part({{"flicker", "[2,-1]"}}), "timelines[0].parts[0].flicker", flickerRule},
        {part({{"flicker", "2"}}), "timelines[0].parts[0].flicker",
         "expected a list [ \u2026 ], found a number"},
        {part({{"stretch", "[-50,2]"}}), "", ""},
        {part({{"stretch", "[0,100]"}}), "", ""},
        {part({{"stretch", "[5,0]"}}), "timelines[0].parts[0].stretch", stretchRule},
        {part({{"stretch", "[5,100.5]"}}), "timelines[0].parts[0].stretch", stretchRule},
        {part({{"additive", "1"}}), "timelines[0].parts[0].additive",
         "expected true or false, found a number"},
        {part({{"lift", "1"}}), "timelines[0].parts[0].lift",
         "isn't a field of a timeline's part (part, with, keys, shown, hideAbove, flicker, stretch, "
         "additive)"},
    };
    rovantest::expectBookCases(cases, readBook);
}

TEST(LifeBookTimeline, EffectRefusals) {
    // Two parts, so that an effect can name the last one. An effect may ride on any part of its
    // timeline, unlike a part, which may name just those before it.
    const std::string parts = R"([{"part":"door"},{"part":"lid"}])";
    const auto effects = [&](const std::string& list) {
        return timeline({{"parts", parts}, {"effects", list}});
    };
    // A colour left out gets the colour rule, not the "is missing" text that kind and size give.
    // In the last case rfind finds the ninth "dust", whose 6 characters include the quotes, and
    // turns it into "fog". The refusal is then at effects[8].kind, so the effects are read before
    // they are counted.
    const std::vector<BookCase> cases = {
        {effects("[" + dust({}) + "]"), "", ""},
        // Any part, the last one too.
        {effects("[" + dust({{"with", "\"lid\""}, {"below", "-3"}, {"opacity", "0"}}) + "]"), "", ""},
        {effects("[" + dust({{"with", "\"gate\""}}) + "]"), "timelines[0].effects[0].with",
         "\u201cgate\u201d isn't one of the timeline's parts"},
        {effects("[" + dust({{"kind", "\"smoke\""}}) + "]"), "timelines[0].effects[0].kind",
         "the effects are: dust"},
        {effects("[" + dust({{"kind", ""}}) + "]"), "timelines[0].effects[0].kind",
         "is missing (it's required)"},
        {effects("[" + dust({{"color", ""}}) + "]"), "timelines[0].effects[0].color",
         "a colour is \"#rrggbb\""},
        {effects("[" + dust({{"color", "\"grey\""}}) + "]"), "timelines[0].effects[0].color",
         "a colour is \"#rrggbb\""},
        {effects("[" + dust({{"color", "7"}}) + "]"), "timelines[0].effects[0].color",
         "expected a string, found a number"},
        {effects("[" + dust({{"opacity", "1.5"}}) + "]"), "timelines[0].effects[0].opacity",
         "opacity is 0\u20131"},
        {effects("[" + dust({{"radius", "0.05"}}) + "]"), "timelines[0].effects[0].radius",
         "radius is 0.1\u20131000"},
        {effects("[" + dust({{"rate", "2001"}}) + "]"), "timelines[0].effects[0].rate",
         "rate is 0\u20132000"},
        {effects("[" + dust({{"size", ""}}) + "]"), "timelines[0].effects[0].size",
         "is missing (it's required)"},
        {effects("[" + dust({{"life", "61"}}) + "]"), "timelines[0].effects[0].life", "life is 0.1\u201360"},
        {effects("[" + dust({{"speed", "-1"}}) + "]"), "timelines[0].effects[0].speed",
         "speed is 0\u2013500"},
        // The ranges come before the part it names.
        {effects("[" + dust({{"with", "\"gate\""}, {"speed", "-1"}}) + "]"), "timelines[0].effects[0].speed",
         "speed is 0\u2013500"},
        {effects("[" + dust({{"colour", "\"#000000\""}}) + "]"), "timelines[0].effects[0].colour",
         "isn't a field of an effect (kind, with, below, color, opacity, radius, rate, size, life, speed)"},
        {effects(listOf(8, dust({}))), "", ""},
        {effects(listOf(9, dust({}))), "timelines[0].effects", "at most 8 effects"},
        {effects(listOf(9, dust({})).replace(listOf(9, dust({})).rfind("\"dust\""), 6, "\"fog\"")),
         "timelines[0].effects[8].kind", "the effects are: dust"},
    };
    rovantest::expectBookCases(cases, readBook);
}

// The cap is on the sum of the lists: neither 511 movers nor 2 timelines pass 512, but together
// they make 513.
TEST(LifeBookTimeline, CountsTowardTheBooksCap) {
    std::string movers = R"({"model":"boat","drift":{"reach":[5,5],"centre":[0,0],"periods":[10,20,30]}})";
    const std::string book =
        R"({"movers":)" + listOf(511, movers) + R"(,"timelines":)" + listOf(2, object(timelineBase)) + "}";
    // bookOutcome joins path and message with " | ". The path is "movers" even though the
    // timelines take the sum over the cap.
    EXPECT_EQ(rovantest::bookOutcome(readBook, book),
              "movers | at most 512 movers, flocks and timelines in all");
}

TEST(LifeBookTimeline, ReadValues) {
    // "start" isn't a field of a part, yet lid's null one is let through; PartRefusals shows that
    // an unknown field with a value is refused. The effect has no opacity and lid few fields, so
    // defaults are tested too.
    const LifeBook book = LifeBook::read(R"({"timelines":[{
        "model":"base:bell","period":10,"at":[1,2],"yaw":90,"name":"chapel",
        "places":[{"routes":["coast","hills"],"at":[3,4]},{"at":[5,6]}],
        "start":{"near":200},
        "parts":[{"part":"door","keys":[[0,0],[2,1,"out"],[2,3],[5,0,"in"],[6,1,"linear"]],"shown":[[0,2],[4,10]],
                  "hideAbove":3,"flicker":[2,1],"stretch":[-50,2],"additive":true},
                 {"part":"lid","with":"door","start":null}],
        "effects":[{"kind":"dust","color":"#ffffff","with":"lid","below":-1,"radius":2,"rate":3,"size":0.5,
                    "life":4,"speed":5}],
        "moments":{"horn":10,"bell":0}}]})");
    ASSERT_EQ(book.timelines.size(), 1u);

    // Starts from a default Timeline, and fields absent from the JSON are left unset here, so the
    // reader has to leave them at the struct's own defaults. A changed default alters both sides
    // alike.
    Timeline expected;
    expected.model = "base:bell";
    expected.period = 10;
    // "at" becomes the first place, with no routes, ahead of the list. By the rule in PlaceOn it
    // is then the spot for a route that no place names: "coast" gives {3, 4}, but an unnamed route
    // gives {1, 2} and not {5, 6}.
    expected.places = {{{}, {1, 2}}, {{"coast", "hills"}, {3, 4}}, {{}, {5, 6}}};
    expected.yaw = 90;
    expected.name = "chapel";
    expected.start = {Timeline::Start::Case::near, 200};
    Timeline::Part door;
    door.part = "door";
    // A key with no third item is linear. The two keys at 2 s are both kept in file order, which
    // is what makes a jump there; sorting them by height or merging them would lose it.
    door.keys = {{0, 0, Key::Ease::linear},
                 {2, 1, Key::Ease::out},
                 {2, 3, Key::Ease::linear},
                 {5, 0, Key::Ease::in},
                 {6, 1, Key::Ease::linear}};
    door.shown = {{0, 2}, {4, 10}};
    door.hideAbove = 3;
    door.flicker = LifeBook::Vec2{2, 1};
    door.stretch = Timeline::Stretch{-50, 2};
    door.additive = true;
    Timeline::Part lid;
    lid.part = "lid";
    lid.with = "door";
    expected.parts = {door, lid};
    Timeline::Effect effect;
    effect.kind = "dust";
    effect.with = "lid";
    effect.below = -1;
    // Takes the expected colour from ModelMaterials, so the test asks that both read "#ffffff"
    // alike and doesn't fix how a colour is stored. The star needs a result to be there, so the
    // text must be a well-formed colour.
    effect.colour = *ModelMaterials::colour("#ffffff");
    effect.radius = 2;
    effect.rate = 3;
    effect.size = 0.5;
    effect.life = 4;
    effect.speed = 5;
    expected.effects = {effect};
    // The JSON gives horn before bell, so the order in the file isn't what this comparison depends
    // on.
    expected.moments = {{"bell", 0}, {"horn", 10}};
    EXPECT_EQ(book.timelines[0], expected);

    // The clock, however it is written.
    for (const std::string start : {"", "null", "\"clock\""})
        EXPECT_EQ(LifeBook::read(timeline({{"start", start}})).timelines[0].start.which,
                  Timeline::Start::Case::clock)
            << start;
}

// The ease of a key shapes the move that leads to it, not the one that leaves it: the two eased
// lists differ just in their second key. Before the first key and after the last, the part holds
// that key's height.
TEST(LifeBookTimeline, Lift) {
    const std::vector<Key> easedIn = {{0, 0, Key::Ease::linear}, {10, 4, Key::Ease::in}};
    const std::vector<Key> easedOut = {{0, 0, Key::Ease::linear}, {10, 4, Key::Ease::out}};
    // A jump at 2 s: the part stands at 1 just before, at 3 from 2 s on.
    const std::vector<Key> jump = {{0, 0, Key::Ease::linear},
                                   {2, 1, Key::Ease::linear},
                                   {2, 3, Key::Ease::linear},
                                   {6, -1, Key::Ease::linear}};
    // With a single key there is nothing to move between, so its height of 7 holds both before and
    // after 4 s, whatever its ease.
    const std::vector<Key> one = {{4, 7, Key::Ease::out}};
    // Holds a pointer to the keys, so the lists, the empty one included, are named variables that
    // outlive the cases.
    struct Case {
        const std::vector<Key>* keys;
        double t;
        double lift;
    };
    const std::vector<Key> none;
    // Halfway, easing in has covered 0.25 of the way (4 × 0.25 = 1) and easing out 0.875 (4 ×
    // 0.875 = 3.5), so the two aren't mirror images. In the jump, 1.5 s gives 1 × 1.5 / 2 = 0.75,
    // exactly 2 s takes the later of the two keys, 3, and 4 s is halfway from 3 to -1, which is 1.
    const Case cases[] = {
        {&easedIn, 5, 1}, {&easedOut, 5, 3.5}, {&easedIn, -1, 0},  {&easedIn, 12, 4}, {&easedIn, 10, 4},
        {&easedIn, 0, 0}, {&jump, 1, 0.5},     {&jump, 1.5, 0.75}, {&jump, 2, 3},     {&jump, 4, 1},
        {&jump, 6, -1},   {&jump, 1e300, -1},  {&one, 0, 7},       {&one, 9, 7},      {&none, 3, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(Timeline::lift(*c.keys, c.t), c.lift) << "at " << c.t;
    // nextafter gives the largest double below 2, so this pins the near side of the jump. The
    // height there is a hair under 1, which EXPECT_DOUBLE_EQ allows for.
    EXPECT_DOUBLE_EQ(Timeline::lift(jump, std::nextafter(2.0, 0.0)), 1);
    // A time that isn't a number stands at the last key rather than failing.
    EXPECT_EQ(Timeline::lift(jump, std::numeric_limits<double>::quiet_NaN()), -1);
}

// A span takes in its start but not its end: [2, 5] holds at 2 and just under 5, not at 5. Spans
// that meet, such as [0, 2] and [2, 5], therefore share no instant and leave no gap.
TEST(LifeBookTimeline, Within) {
    const std::vector<LifeBook::Vec2> spans = {{2, 5}};
    const std::vector<LifeBook::Vec2> two = {{0, 1}, {3, 4}};
    EXPECT_FALSE(Timeline::within(spans, 5));
    EXPECT_TRUE(Timeline::within(spans, 2));
    EXPECT_TRUE(Timeline::within(spans, std::nextafter(5.0, 0.0)));
    EXPECT_FALSE(Timeline::within(spans, std::nextafter(2.0, 0.0)));
    EXPECT_TRUE(Timeline::within(two, 3.5));
    // 2 lies in the gap between the spans, after the first ends at 1 and before the second starts
    // at 3.
    EXPECT_FALSE(Timeline::within(two, 2));
    // No spans means no limit: a part without "shown" is shown at any time, even a negative one or
    // one that isn't a number. Testing for the empty list has to come before comparing times,
    // since comparisons with NaN are false.
    for (const double t : {-1.0, 0.0, 7.0, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_TRUE(Timeline::within({}, t)) << t;
}

TEST(LifeBookTimeline, PlaceOn) {
    Timeline timeline;
    // Each group of places has a rival, so order matters: "r" is named by the third and fourth,
    // and the second and fifth name no route. A place that names the route wins over an earlier
    // one that names none, so taking the first place that fits in one pass would wrongly give {2,
    // 2} for "r".
    timeline.places = {{{"a"}, {1, 1}}, {{}, {2, 2}}, {{"r"}, {3, 3}}, {{"b", "r"}, {4, 4}}, {{}, {5, 5}}};
    EXPECT_EQ(timeline.placeOn("r"), (LifeBook::Vec2{3, 3})); // the first naming it, after a place of none
    EXPECT_EQ(timeline.placeOn("b"), (LifeBook::Vec2{4, 4}));
    EXPECT_EQ(timeline.placeOn("s"), (LifeBook::Vec2{2, 2})); // the first place naming no route
    EXPECT_EQ(timeline.placeOn("a"), (LifeBook::Vec2{1, 1}));
    // Here both places name routes, so there is no fallback and "s" has no spot. A caller has to
    // handle the empty result, which a timeline with no places gives too.
    timeline.places = {{{"a"}, {1, 1}}, {{"r"}, {3, 3}}};
    EXPECT_EQ(timeline.placeOn("s"), std::nullopt);
    EXPECT_EQ(Timeline{}.placeOn("s"), std::nullopt);
}

// check doesn't let read's refusal out as an exception: it returns no book and a single error. The
// issue's path is "life.json", then a space and the field's path if there is one.
TEST(LifeBookCheck, UnreadableBookIsOneIssue) {
    struct Case {
        std::string json;
        std::string path;
        std::string message;
    };
    std::string notJSON = "{\"movers\": [}";
    std::string parseMessage;
    // The text of a syntax error is taken from read itself, so the test doesn't depend on the
    // parser's wording, just on check passing it on unchanged.
    try {
        LifeBook::read(notJSON);
    } catch (const MapDecodeError& error) {
        // The fault is in the text as a whole and not in a field, so the path is empty and the
        // issue below is at plain "life.json".
        ASSERT_EQ(error.path, "");
        parseMessage = error.message;
    }
    // If read hadn't thrown, the message would still be empty and the case below would have
    // nothing to compare with, so the test stops here.
    ASSERT_FALSE(parseMessage.empty());
    // The first text is 2 + 4,999,998 = 5,000,000 bytes and valid JSON but for its size, so the
    // size limit is what refuses it.
    const Case cases[] = {
        {"{}" + std::string(4'999'998, ' '), "life.json", "life.json is 5000000 bytes; it may be 4194304"},
        {R"({"movers":[{"model":"boat","drift":{"reach":[0,60000],"centre":[0,0],"periods":[1,1,1]}}]})",
         "life.json movers[0].drift.reach", "reach is 0\u201350,000 m"},
        {notJSON, "life.json", parseMessage},
        {R"({"timelines":[{"model":"bell","period":10,"at":[0,0],"parts":[{"part":"door","with":"door"}]}]})",
         "life.json timelines[0].parts[0].with", "\u201cdoor\u201d isn't one of the parts before it"},
    };
    for (const Case& c : cases) {
        const LifeBook::Checked checked = LifeBook::check(voveravu::view(c.json), {"boat"}, {});
        EXPECT_FALSE(checked.book) << c.path;
        // Compares the whole list, so a second issue would fail. The last book names the model
        // "bell", which isn't among the names passed in, yet gets no issue for it: names are
        // checked once a book has been read.
        EXPECT_EQ(checked.issues, (std::vector<MapIssue>{MapIssue::error(c.path, c.message)}));
    }
}

// A name that isn't known doesn't cost the book: it is returned whole beside the issues, unlike a
// book that can't be read.
TEST(LifeBookCheck, ModelsAndRoutes) {
    // "ferry" and "boat" stand for the package's models. "lib:boat" passes because of "boat", and
    // "base:sheep" passes though no sheep is listed.
    const LifeBook::Names models = {"ferry", "boat"};
    const LifeBook::Names routes = {"coast"};
    // A valid drift shared by the three movers, so that their models and routes are what can give
    // issues.
    const std::string drift = R"("drift":{"reach":[5,5],"centre":[0,0],"periods":[10,20,30]})";
    // Written in the opposite order to the check's, which goes by list, not by place in the file.
    const std::string json = R"({
        "timelines":[{"model":"ferry","period":10,"at":[0,0],"parts":[{"part":"door"}]},
                     {"model":"bell","period":10,"parts":[{"part":"door"}],
                      "places":[{"routes":["coast"],"at":[0,0]},{"routes":["dune","coast","dune"],"at":[1,1]}]}],
        "moving":[{"model":"base:sheep","pop":{"depth":1,"period":2,"hidden":0.5}},
                  {"model":"rabbit","pop":{"depth":1,"period":2,"hidden":0.5}}],
        "flocks":[{"flock":"nowhere","at":[0,0],"height":10,"radius":50,"routes":["coast","moor"]}],
        "movers":[{"model":"ferry","routes":["coast","hills","hills"],)" +
                             drift + R"(},
                  {"model":"lib:boat","routes":["coast"],)" +
                             drift + R"(},
                  {"model":"barge",)" +
                             drift + "}]}";
    const LifeBook::Checked checked = LifeBook::check(voveravu::view(json), models, routes);
    // An assertion that stops the test, because the next line dereferences the book.
    ASSERT_TRUE(checked.book);
    EXPECT_EQ(*checked.book, LifeBook::read(json)); // whole, issues or not
    const auto route = [](const std::string& path, const std::string& id) {
        return MapIssue::error("life.json " + path, "\u201c" + id + "\u201d isn't one of the map's routes");
    };
    const auto model = [](const std::string& path, const std::string& ref) {
        return MapIssue::error("life.json " + path,
                               "\u201c" + ref + "\u201d isn't in models/ (or a base model, \"base:<name>\")");
    };
    // The lists go movers, flocks, moving, timelines, and within timelines[1] the model comes
    // before the places. A repeated id is reported each time it occurs: "hills" twice, and "dune"
    // twice around the known "coast". The path for places stops at the list and doesn't say which
    // place. The flock name "nowhere" gives no issue.
    const std::vector<MapIssue> expected = {
        route("movers[0].routes", "hills"),   route("movers[0].routes", "hills"),
        model("movers[2].model", "barge"),    route("flocks[0].routes", "moor"),
        model("moving[1].model", "rabbit"),   model("timelines[1].model", "bell"),
        route("timelines[1].places", "dune"), route("timelines[1].places", "dune"),
    };
    EXPECT_EQ(checked.issues, expected);

    const LifeBook::Checked empty = LifeBook::check(voveravu::view("{}"), {}, {});
    // An absent book would not equal LifeBook{}, so this also shows that "{}" gives a book, one
    // with nothing in it. With nothing named, empty lists of models and routes are no error.
    EXPECT_EQ(empty.book, LifeBook{});
    EXPECT_TRUE(empty.issues.empty());
}
