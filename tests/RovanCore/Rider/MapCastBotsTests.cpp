/*
 * Checks how the riders in a route design's cast are turned into bot profiles. A single rider is
 * converted through bot, given an optional skin and a position; castBots does this for the first
 * riders of a design and looks up each one's skin by name. A skin decides colour, kit and
 * attachments, and without one the position picks a kit colour. The helpers above the tests build
 * riders, skins and designs with known values, so each expected field can be traced to its source.
 */
#include "RovanCore/Courses/RouteDesign.hpp"
#include "RovanCore/Maps/Kit.hpp"
#include "RovanCore/Maps/MapCastRider.hpp"
#include "RovanCore/Maps/MapSkin.hpp"
#include "RovanCore/Rider/BotProfile.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

using namespace rovancore;

namespace {

// The id is copied rather than moved, because the next initialiser still reads it to make the
// name. The skin is only a name here; a design or the caller supplies the skin itself.
MapCastRider castRider(std::string id, std::optional<std::string> skin = std::nullopt) {
    MapCastRider rider{id, "Rider " + id, "\U0001F6B2", std::move(skin)};
    rider.specialty = Specialty::sprinter;
    rider.personality = Personality::friendly;
    rider.strength = 1.1;
    rider.aggression = 0.2;
    rider.chattiness = 0.9;
    rider.bio = "Fast.";
    rider.lines = {{"attack", {"Now, {user}!"}}};
    return rider;
}

MapSkin skin(std::string id, std::uint32_t colour, std::optional<std::uint32_t> accent) {
    MapSkin made;
    made.id = std::move(id);
    made.name = "Team";
    made.color = colour;
    made.accent = accent;
    made.jerseyTexture = "stripes.png";
    made.attach = {{MapSkin::Part::helmet, "horns"}};
    made.hides = MapSkin::Hides::rider;
    return made;
}

// Riders are named r0, r1 and so on in cast order, which lets a test read a bot's position from
// its id. None names a skin.
RouteDesign designWith(std::size_t riders) {
    RouteDesign design;
    for (std::size_t i = 0; i < riders; ++i)
        design.cast.push_back(castRider("r" + std::to_string(i)));
    return design;
}

} // namespace

TEST(MapCastBots, RiderWithoutSkin) {
    const MapCastRider ana = castRider("ana");
    EXPECT_EQ(ana.botID(), "cast-ana");
    // A null skin means none is worn, so the position decides the colour: 0 gives the first kit
    // colour, 0x22E4FF.
    const BotProfile bot = ana.bot(nullptr, 0);
    EXPECT_EQ(bot.id, "cast-ana");
    EXPECT_EQ(bot.name, "Rider ana");
    EXPECT_EQ(bot.shortName, "Rider ana");
    EXPECT_EQ(bot.emoji, "\U0001F6B2");
    EXPECT_EQ(bot.colorHex, 0x22E4FFU);
    EXPECT_EQ(bot.specialty, Specialty::sprinter);
    EXPECT_EQ(bot.personality, Personality::friendly);
    EXPECT_EQ(bot.bio, "Fast.");
    // Exact equality suits these doubles because the figures are carried over, not computed.
    EXPECT_EQ(bot.strength, 1.1);
    EXPECT_EQ(bot.aggression, 0.2);
    EXPECT_EQ(bot.chattiness, 0.9);
    EXPECT_EQ(bot.lines, ana.lines);
    EXPECT_TRUE(bot.signature.empty());
    EXPECT_EQ(bot.pattern, JerseyPattern::solid());
    EXPECT_EQ(bot.kit, std::nullopt);
    EXPECT_TRUE(bot.attach.empty());
    EXPECT_EQ(bot.hides, std::nullopt);
    EXPECT_EQ(bot.team, std::nullopt);
    EXPECT_EQ(bot.leadsOut, std::nullopt);

    // Only the voice is borrowed, from the first built-in rider of the same personality.
    const auto roster = BotProfile::roster();
    // The dereference relies on the roster having a friendly rider. The reference points into
    // roster, which must stay in scope for the comparisons below.
    const BotProfile& voice = *std::find_if(roster.begin(), roster.end(), [](const BotProfile& p) {
        return p.personality == Personality::friendly;
    });
    EXPECT_EQ(bot.voiceLanguage, voice.voiceLanguage);
    EXPECT_EQ(bot.voicePitch, voice.voicePitch);
    EXPECT_EQ(bot.voiceRate, voice.voiceRate);
    EXPECT_EQ(bot.preferredVoices, voice.preferredVoices);
    EXPECT_EQ(bot.elevenVoice, voice.elevenVoice);
    EXPECT_EQ(bot.openAIVoice, voice.openAIVoice);
    EXPECT_EQ(bot.openAIStyle, voice.openAIStyle);
    EXPECT_EQ(bot.kokoroVoice, voice.kokoroVoice);
    EXPECT_EQ(bot.kokoroSpeed, voice.kokoroSpeed);
    EXPECT_NE(bot.name, voice.name);
}

TEST(MapCastBots, RiderInSkin) {
    const MapSkin navy = skin("navy", 0x1A2A5A, 0xFFD400);
    // Position 5 has no effect here, because a skin's own colour goes before the kit colours.
    const BotProfile bot = castRider("ana", "navy").bot(&navy, 5);
    EXPECT_EQ(bot.colorHex, 0xFFD400U); // the accent shows on the dark jersey
    EXPECT_EQ(bot.kit, navy.kit());
    EXPECT_EQ(bot.pattern, navy.pattern);
    EXPECT_EQ(bot.jerseyTexture, "stripes.png");
    EXPECT_EQ(bot.attach, navy.attach);
    EXPECT_EQ(bot.hides, MapSkin::Hides::rider);

    const MapSkin plain = skin("plain", 0x1A2A5A, std::nullopt);
    // With no accent the jersey colour is used even though it is dark. This rider names no skin,
    // so the pointer passed to bot is what dresses it.
    EXPECT_EQ(castRider("ana").bot(&plain, 5).colorHex, 0x1A2A5AU);
}

TEST(MapCastBots, CastBotsOfADesign) {
    RouteDesign design = designWith(3);
    // The count is an upper limit and cast order is kept: 2 of 3 riders gives r0 and r1, and
    // asking for 10 gives just the 3 there are.
    const std::vector<BotProfile> two = design.castBots(2);
    ASSERT_EQ(two.size(), 2U);
    EXPECT_EQ(two[0].id, "cast-r0");
    EXPECT_EQ(two[1].id, "cast-r1");
    EXPECT_EQ(design.castBots(10).size(), 3U);
    EXPECT_TRUE(design.castBots(0).empty());
    // The count is signed, and a negative one must give an empty list; treated as unsigned it
    // would become a huge limit and return the whole cast.
    EXPECT_TRUE(design.castBots(-1).empty());
    EXPECT_TRUE(RouteDesign{}.castBots(5).empty());

    // Riders without a skin take the kit colours in turn, wrapping after sixteen.
    const std::vector<BotProfile> seventeen = designWith(17).castBots(17);
    EXPECT_EQ(seventeen[0].colorHex, 0x22E4FFU);
    EXPECT_EQ(seventeen[1].colorHex, 0xFF2E88U);
    // Position 16 wraps to 16 − 16 = 0, so the seventeenth rider has the first rider's colour
    // again.
    EXPECT_EQ(seventeen[16].colorHex, 0x22E4FFU);
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(seventeen[i].colorHex, Kit::colors[i]);
}

TEST(MapCastBots, SkinsOfTheDesign) {
    RouteDesign design;
    EXPECT_FALSE(design.ridersKeepKit());
    // One rider for each case: a skin the design carries, a name it doesn't carry, and no skin at
    // all.
    design.cast = {castRider("ana", "navy"), castRider("bea", "gone"), castRider("cid")};
    // The first of two skins that share an id dresses the rider.
    design.skins = {skin("navy", 0x1A2A5A, 0xFFD400), skin("navy", 0xFFFFFF, std::nullopt)};
    EXPECT_TRUE(design.ridersKeepKit());
    const std::vector<BotProfile> bots = design.castBots(3);
    ASSERT_EQ(bots.size(), 3U);
    // This is the first navy skin's accent; the second navy skin has no accent.
    EXPECT_EQ(bots[0].colorHex, 0xFFD400U);
    EXPECT_TRUE(bots[0].kit);
    // A skin name the design doesn't carry leaves the rider in kit colours, by its position.
    EXPECT_EQ(bots[1].colorHex, Kit::colors[1]);
    EXPECT_EQ(bots[1].kit, std::nullopt);
    EXPECT_TRUE(bots[1].attach.empty());
    // Positions count the whole cast, not just the riders without a skin. Cid is the second of
    // those but third in the cast, so it takes colour 2, and adding a skin to one rider never
    // shifts the others' colours.
    EXPECT_EQ(bots[2].colorHex, Kit::colors[2]);
}
