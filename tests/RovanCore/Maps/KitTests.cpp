/*
 * Checks a rider's kit: its default pattern and colours, and its trip to JSON and back. Reading is
 * lenient about members but strict about the whole: a missing or unusable member keeps its
 * default, while a document that isn't an object throws. Patterns that have been retired are
 * replaced by solid when a kit is read, so such kits don't come back exactly as they were written.
 */
#include "RovanCore/Maps/Kit.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace rovancore;

namespace {

Kit readKit(std::string_view json) {
    return Kit::fromJSON(JSONValue::parse(json));
}

} // namespace

TEST(Kit, Defaults) {
    const Kit kit;
    // These values are more than a starting look: reading fills each absent or unreadable member
    // from them, so changing one also changes how stored kits lacking that member appear.
    EXPECT_EQ(kit.pattern, JerseyPattern::solid());
    EXPECT_EQ(kit.colorHex, 0x22E4FFu);
    EXPECT_EQ(kit.accentHex, 0xFFFFFFu);
    EXPECT_EQ(kit.helmetHex, 0xF4F6FAu);
    EXPECT_EQ(kit.shortsHex, 0x16161Cu);
    EXPECT_EQ(kit.socksHex, 0xF4F4F6u);
    EXPECT_EQ(kit.shoesHex, 0xF2F2F2u);
    EXPECT_EQ(kit.bikeHex, 0x2A2D38u);
    EXPECT_EQ(kit.skinHex, 0xE8B996u);
    EXPECT_EQ(Kit::colors.size(), 16u);
    EXPECT_EQ(Kit::colors.back(), 0xA8B8D0u);
    EXPECT_EQ(Kit::neutrals.back(), 0x0B1F4Au);
    EXPECT_EQ(Kit::skins.front(), 0xF6D5BCu);

    Kit other;
    // Only the skin differs here, and that is enough to make two kits unequal.
    other.skinHex = 0x5A3624;
    EXPECT_NE(other, kit);
    EXPECT_EQ(Kit().hash(), kit.hash());
}

TEST(Kit, RetiredPatternsMigrate) {
    // Migration goes by a list of retired ids, not of known ones: "cadence-cola" isn't a built-in
    // pattern, yet it passes through unchanged.
    for (const char* retired : {"neon", "rainbow", "polka", "green"})
        EXPECT_EQ(Kit::migrated(*JerseyPattern::fromRaw(retired)), JerseyPattern::solid()) << retired;
    for (const char* kept : {"solid", "stripes", "lightning", "cadence-cola"})
        EXPECT_EQ(Kit::migrated(*JerseyPattern::fromRaw(kept)).rawValue(), kept);
}

TEST(Kit, WritesKeysInFieldOrder) {
    Kit kit;
    kit.pattern = JerseyPattern::stripes();
    kit.colorHex = 0xFF0000;
    const JSONValue json = kit.toJSON();
    std::vector<std::string> keys;
    for (const auto& member : json.members())
        keys.emplace_back(member.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"pattern", "colorHex", "accentHex", "helmetHex", "shortsHex",
                                              "socksHex", "shoesHex", "bikeHex", "skinHex"}));
    EXPECT_EQ(json.find("pattern")->asString(), "stripes");
    // Colours are stored as plain numbers: 0xFF0000 is 255 × 65536 = 16711680.
    EXPECT_EQ(json.find("colorHex")->exactUInt64(), 16711680u);
}

TEST(Kit, ReadsLeniently) {
    EXPECT_EQ(readKit("{}"), Kit());
    // "rainbow" is a well-formed id, so it is read and then migrated to solid, which happens to be
    // the default as well.
    EXPECT_EQ(readKit(R"({"pattern": "rainbow"})"), Kit());
    EXPECT_EQ(readKit(R"({"pattern": null, "colorHex": null, "extra": [1, 2]})"), Kit());
    EXPECT_EQ(readKit(R"({"pattern": "Stripes"})"), Kit()) << "not an id";
    EXPECT_EQ(readKit(R"({"pattern": 7})"), Kit());

    Kit red;
    red.pattern = JerseyPattern::stripes();
    red.colorHex = 0xFF0000;
    EXPECT_EQ(readKit(R"({"pattern": "stripes", "colorHex": 16711680})"), red);

    // A colour that cannot be read keeps its default; the fields after it still read.
    Kit shoes;
    shoes.shoesHex = 0x123456;
    // In turn: a number inside a string, a negative, one more than 32 bits can hold, a fraction, a
    // boolean and an object. 1193046 is 0x123456, placed after the bad colour to show that reading
    // carries on.
    for (const char* bad : {R"("16711680")", "-1", "4294967296", "1.5", "true", "{}"}) {
        const std::string json = std::string(R"({"colorHex": )") + bad + R"(, "shoesHex": 1193046})";
        EXPECT_EQ(readKit(json), shoes) << bad;
    }
    Kit top;
    // The largest 32-bit value is kept as it is: the range check is on 32 bits, not on the 24 bits
    // of a colour.
    top.skinHex = 4294967295u;
    EXPECT_EQ(readKit(R"({"skinHex": 4294967295})"), top);
    EXPECT_EQ(readKit(R"({"skinHex": 4294967295.0})"), top) << "a whole number written as a real";

    for (const char* notObject : {"[]", "null", "\"solid\"", "0"})
        EXPECT_THROW(readKit(notObject), MapDecodeError) << notObject;
}

TEST(Kit, RoundTripsExceptRetiredPatterns) {
    for (const auto& pattern : JerseyPattern::known090()) {
        Kit kit;
        kit.pattern = pattern;
        // Black and white are the ends of the colour range, and both differ from the defaults of
        // these members, so a lost value would be noticed.
        kit.accentHex = 0x000000;
        kit.bikeHex = 0xFFFFFF;
        const Kit back = Kit::fromJSON(JSONValue::parse(kit.toJSON().compactString()));
        Kit expected = kit;
        // Only the pattern may change on the way: "rainbow", "polka" and "green" come back as
        // solid, the other six as themselves.
        expected.pattern = Kit::migrated(pattern);
        EXPECT_EQ(back, expected) << pattern.rawValue();
    }
}
