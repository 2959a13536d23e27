// The theme's reading helpers: allowed words, colours, ranged numbers, nested objects and texture
// names, each with the message and path of its refusals.
#include "RovanCore/Courses/Scenery.hpp"
#include "RovanCore/Maps/MapTheme.hpp"
#include "RovanCore/Maps/MapThemeReading.hpp"
#include "RovanCore/Maps/MapWad.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace rovancore;

namespace {

// Only the calls into allowed use this phrase. The expected refusals further down spell it out in
// full, so a change here must be made in those strings too.
const char* const timeWords = "sunrise, day, sunset, night or any";

// What a read gave: "ok" or the error's "path: message".
template <class Read> std::string outcome(const std::string& json, Read&& read) {
    const JSONValue value = JSONValue::parse(json);
    JSONFields fields(value, "");
    try {
        read(fields);
        return "ok";
    } catch (const MapDecodeError& error) {
        return error.what();
    }
}

// Nothing is caught here, so call it only with JSON that allowed accepts; a refusal would escape
// and fail the test.
std::vector<TimeOfDay> timesOfDay(const std::string& json) {
    const JSONValue value = JSONValue::parse(json);
    JSONFields fields(value, "");
    return MapTheme::allowed<TimeOfDay>(fields, "time", timeOfDayFromRaw, timeWords);
}

} // namespace

// A missing key, null and a bare "any" all give an empty list, which therefore means no
// restriction. Because of that, a written [] is refused instead of being taken as "any". Inside a
// list "any" is just an unknown word, refused with its index. Repeats are dropped and first
// appearances keep their order: night, day, night gives night, day.
TEST(MapThemeReading, AllowedWords) {
    using enum TimeOfDay;
    const struct {
        const char* json;
        std::string outcome;
        std::vector<TimeOfDay> values;
    } cases[] = {
        {R"({})", "ok", {}},
        {R"({"time":null})", "ok", {}},
        {R"({"time":"any"})", "ok", {}},
        {R"({"time":"sunset"})", "ok", {sunset}},
        {R"({"time":["night","day","night"]})", "ok", {night, day}},
        {R"({"time":[]})", "time: lists none (leave it out, or say \"any\")", {}},
        {R"({"time":["any"]})", "time[0]: \u201Cany\u201D isn't sunrise, day, sunset, night or any", {}},
        {R"({"time":"Day"})", "time: \u201CDay\u201D isn't sunrise, day, sunset, night or any", {}},
        {R"({"time":["day","dusk"]})",
         "time[1]: \u201Cdusk\u201D isn't sunrise, day, sunset, night or any",
         {}},
        {R"({"time":3})", "time: expected a list [ \u2026 ], found a number", {}},
        {R"({"time":["day",3]})", "time[1]: expected a string, found a number", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(outcome(c.json,
                          [](JSONFields& f) {
                              (void)MapTheme::allowed<TimeOfDay>(f, "time", timeOfDayFromRaw, timeWords);
                          }),
                  c.outcome)
            << c.json;
        // Refused rows carry an empty list merely to fill the column; there is no result to
        // compare, and timesOfDay would throw on them.
        if (c.outcome == "ok") {
            EXPECT_EQ(timesOfDay(c.json), c.values) << c.json;
        }
    }

    // The key counts as read whatever it held, and the other parser works the same way.
    const JSONValue value = JSONValue::parse(R"({"weather":["rain","clear","rain"],"other":1})");
    JSONFields fields(value, "");
    EXPECT_EQ(MapTheme::allowed<Weather>(fields, "weather", weatherFromRaw, "clear, rain or any"),
              (std::vector<Weather>{Weather::rain, Weather::clear}));
    // This has to follow the read above, which is what marks "weather" as taken; asked earlier,
    // the list would hold both keys.
    EXPECT_EQ(fields.unknownKeys(), std::vector<std::string>{"other"});
}

TEST(MapThemeReading, Colours) {
    EXPECT_EQ(MapColour::parse("#A0b0C0"), 0xA0B0C0u);
    // Black parses to 0, a present value distinct from the nullopt of a bad string, so callers
    // must test for presence and not for a non-zero number.
    EXPECT_EQ(MapColour::parse("#000000"), 0u);
    EXPECT_EQ(MapColour::parse("#FFFFFF"), 0xFFFFFFu);
    for (const char* bad :
         {"#abc", "a0b0c0", "#a0b0c0ff", " #a0b0c0", "#a0b0c ", "#g0b0c0", "#\uFF10\uFF10\uFF10", ""})
        EXPECT_EQ(MapColour::parse(bad), std::nullopt) << bad;
    // Writing gives lower case and pads to six digits: 0x00000A becomes "#00000a". Text read as
    // "#A0b0C0" would therefore come back as "#a0b0c0".
    EXPECT_EQ(MapColour::hex(0xA0B0C0), "#a0b0c0");
    EXPECT_EQ(MapColour::hex(0x00000A), "#00000a");

    // These rows cover colour, which adds the key and the message to a failed parse. A missing or
    // null key is no error, and a value of the wrong type is reported as such before its form
    // matters.
    const struct {
        const char* json;
        std::string outcome;
    } cases[] = {
        {R"({"c":"#a0b0c0"})", "ok"},
        {R"({"c":null})", "ok"},
        {R"({})", "ok"},
        {R"({"c":"#abc"})", "c: \u201C#abc\u201D isn't a colour: write it as \"#rrggbb\""},
        {R"({"c":11})", "c: expected a string, found a number"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome(c.json, [](JSONFields& f) { (void)colour(f, "c"); }), c.outcome) << c.json;
}

// Both bounds are inclusive, so 2 and 90 pass for 2 to 90. The message prints the value unrounded,
// so 1.9999 doesn't show up as a puzzling "2 is outside 2–90". Large numbers pin the formatting:
// 1e21 prints as 1e+21, but the bound 1e6 as 1000000.
TEST(MapThemeReading, Ranged) {
    const struct {
        const char* json;
        double low, high;
        std::string outcome;
    } cases[] = {
        {R"({"h":2})", 2, 90, "ok"},
        {R"({"h":90})", 2, 90, "ok"},
        {R"({})", 2, 90, "ok"},
        {R"({"h":95})", 2, 90, "h: 95 is outside 2\u201390"},
        {R"({"h":1.9999})", 2, 90, "h: 1.9999 is outside 2\u201390"},
        {R"({"h":0.1})", 0.25, 1000, "h: 0.1 is outside 0.25\u20131000"},
        {R"({"h":1e21})", 0, 1e6, "h: 1e+21 is outside 0\u20131000000"},
        {R"({"h":"5"})", 0, 10, "h: expected a number, found a string"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome(c.json, [&](JSONFields& f) { (void)ranged(f, "h", c.low, c.high); }), c.outcome)
            << c.json;

    const JSONValue value = JSONValue::parse(R"({"h":12.5})");
    JSONFields fields(value, "sky");
    // A value within range comes back unchanged, neither rounded nor clamped.
    EXPECT_EQ(ranged(fields, "h", 0, 20), 12.5);
}

TEST(MapThemeReading, NestedObjects) {
    const JSONValue value = JSONValue::parse(R"({"textures":{"road":"asphalt","grass":1,"dirt":2},"n":5})");
    JSONFields fields(value, "ground");
    // The list starts with an entry so that the comparison below shows object appending to it and
    // not clearing it.
    std::vector<MapIssue> issues{MapIssue::error("x", "earlier")};
    std::optional<std::string> road;
    // The body reads only "road", which leaves "grass" and "dirt" to be warned about. They come
    // out sorted, dirt first, although the JSON has grass first.
    object(fields, "textures", issues, [&](JSONFields& nested) {
        EXPECT_EQ(nested.path(), "ground.textures");
        road = nested.optString("road");
    });
    EXPECT_EQ(road, "asphalt");
    const std::string unknown = "isn't a field this version of Rovan knows; it's ignored";
    EXPECT_EQ(issues,
              (std::vector<MapIssue>{MapIssue::error("x", "earlier"),
                                     MapIssue::warning("theme.json ground.textures.dirt", unknown),
                                     MapIssue::warning("theme.json ground.textures.grass", unknown)}));
    // Reading "textures" marks it as taken in the parent, but "n" is neither taken nor warned
    // about: the parent's own leftovers stay for its caller to handle.
    EXPECT_EQ(fields.unknownKeys(), std::vector<std::string>{"n"});

    bool ran = false;
    // With the key missing the body isn't run at all, so a body can't be relied on to set
    // defaults.
    object(fields, "absent", issues, [&](JSONFields&) { ran = true; });
    EXPECT_FALSE(ran);

    EXPECT_EQ(outcome(R"({"textures":3})",
                      [&](JSONFields& f) { object(f, "textures", issues, [](JSONFields&) {}); }),
              "textures: expected an object { \u2026 }, found a number");
    // Here "x" would earn a warning, but 95 throws inside the body before unread keys are
    // gathered.
    EXPECT_EQ(outcome(R"({"sky":{"height":95,"x":1}})",
                      [&](JSONFields& f) {
                          object(f, "sky", issues,
                                 [](JSONFields& sky) { (void)ranged(sky, "height", 2, 90); });
                      }),
              "sky.height: 95 is outside 2\u201390")
        << "the body's error ends the read";
    // The three are the seeded entry and the two warnings for dirt and grass; neither failed call
    // above added one.
    EXPECT_EQ(issues.size(), 3u) << "no warnings once the body failed";

    // A top-level object's unread keys are written with the key alone after the file name.
    const JSONValue top = JSONValue::parse(R"({"a":{"k":1}})");
    JSONFields topFields(top, "");
    std::vector<MapIssue> topIssues;
    object(topFields, "a", topIssues, [](JSONFields&) {});
    EXPECT_EQ(topIssues, std::vector<MapIssue>{MapIssue::warning("theme.json a.k", unknown)});
}

// Texture names are the file names MapWad::kind gives: extension on, folder off.
TEST(MapThemeReading, TextureNames) {
    const TextureNames names{"asphalt.png", "cobbles.png"};
    const auto kind = MapWad::kind("textures/cobbles.png");
    // An assertion that stops the test, since the next line dereferences kind.
    ASSERT_TRUE(kind);
    EXPECT_TRUE(names.contains(kind->name));
    const struct {
        const char* json;
        std::string outcome;
    } cases[] = {
        {R"({"top":"cobbles.png"})", "ok"},
        {R"({})", "ok"},
        {R"({"top":"asphalt"})", "top: \u201Casphalt\u201D isn't in textures/"},
        {R"({"top":"textures/asphalt.png"})", "top: \u201Ctextures/asphalt.png\u201D isn't in textures/"},
        {R"({"top":"../asphalt.png"})", "top: \u201C../asphalt.png\u201D isn't in textures/"},
        {R"({"top":"Asphalt.png"})", "top: \u201CAsphalt.png\u201D isn't in textures/"},
        {R"({"top":false})", "top: expected a string, found true or false"},
    };
    // Names are matched as whole strings, case included. Leaving off the extension, adding a
    // folder or writing a capital A makes a different name, even when a person would see the same
    // picture.
    for (const auto& c : cases)
        EXPECT_EQ(outcome(c.json, [&](JSONFields& f) { (void)texture(f, "top", names); }), c.outcome)
            << c.json;
}
