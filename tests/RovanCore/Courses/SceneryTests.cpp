/*
 * Checks the scenery enumerations and the two small records built on them, SceneryChoice and
 * BiomeZone. Raw values are read into enumerators, which then lead to titles, symbols and, for the
 * rider's choices, the biome, time or weather they stand for. Titles pass through the shared
 * Localizer, so the test that sets its table folder and language runs on the localizer fixture.
 * The records go through JSON both ways, with a MapDecodeError for input they refuse, and keep
 * equality and hash in step.
 */
#include "RovanCore/Courses/Scenery.hpp"

#include "tests/RovanCore/Language/LocalizerTestSupport.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace rovancore;

using SceneryTitles = rovantest::LocalizerTest;

TEST(Scenery, RawValuesAndFacts) {
    EXPECT_FALSE(biomeFromRaw(9));
    EXPECT_FALSE(biomeFromRaw(-1));
    // The raw values run from 0 to 8 without a gap, and allBiomes lists the biomes in that same
    // order, so a raw value is also an index into it. Reordering either one breaks this.
    for (std::int64_t raw = 0; raw < 9; ++raw) {
        ASSERT_TRUE(biomeFromRaw(raw));
        EXPECT_EQ(toRaw(*biomeFromRaw(raw)), raw);
        EXPECT_EQ(allBiomes[static_cast<std::size_t>(raw)], *biomeFromRaw(raw));
    }
    EXPECT_EQ(name(Biome::village), "Countryside");
    EXPECT_EQ(title(Biome::grid), "Neon Grid");
    // Each true adds 1, so this counts the biomes with water over the whole list. A new biome with
    // water changes the number.
    int watery = 0;
    for (const Biome biome : allBiomes)
        watery += hasWater(biome);
    EXPECT_EQ(watery, 4);
    EXPECT_TRUE(hasWater(Biome::alpine));
    EXPECT_FALSE(hasWater(Biome::desert));
    EXPECT_TRUE(isMars(Biome::mars));

    // These two choices name no single biome, so the lookup gives no value and a caller has to
    // handle that.
    EXPECT_FALSE(biome(WorldChoice::automatic));
    EXPECT_FALSE(biome(WorldChoice::tour));
    ASSERT_TRUE(worldChoiceFromRaw("grid"));
    EXPECT_EQ(biome(*worldChoiceFromRaw("grid")), Biome::grid);
    // allWorldChoices begins with two entries that have no biome, so biome i stands at i + 2: the
    // first biome at 2, the ninth at 10.
    for (std::size_t i = 0; i < allBiomes.size(); ++i)
        EXPECT_EQ(biome(allWorldChoices[i + 2]), allBiomes[i]);
    EXPECT_EQ(title(WorldChoice::city), "City");
    EXPECT_EQ(title(WorldChoice::tour), "Grand Tour");
    EXPECT_EQ(symbol(WorldChoice::mars), "circle.hexagonpath.fill");
    EXPECT_FALSE(worldChoiceFromRaw("Grid")) << "raw texts match exactly";
    EXPECT_FALSE(worldChoiceFromRaw("automatic"));
    EXPECT_EQ(worldChoiceFromRaw("auto"), WorldChoice::automatic);

    EXPECT_FALSE(timeOfDay(TimeChoice::automatic));
    EXPECT_FALSE(weather(WeatherChoice::automatic));
    EXPECT_EQ(timeOfDay(TimeChoice::night), TimeOfDay::night);
    EXPECT_EQ(weather(WeatherChoice::rain), Weather::rain);
    EXPECT_EQ(symbol(TimeChoice::sunrise), "sunrise.fill");
    EXPECT_EQ(symbol(WeatherChoice::clear), "sun.min.fill");

    // The flag turns rain into a dust storm but leaves clear weather with its usual title.
    EXPECT_EQ(title(Weather::rain, true), "Dust storm");
    EXPECT_EQ(title(Weather::clear, true), "Clear");
    EXPECT_EQ(title(Weather::rain, false), "Rain");
}

TEST_F(SceneryTitles, ChoiceTitlesStayEnglishWhileTheWorldsTranslate) {
    rovantest::TempDir data;
    // The table is written before the folder is set and the language chosen, so it is there
    // whichever of the two steps reads it.
    rovantest::writeTable(
        data.path, "de", "\"Sunset\" = \"Sonnenuntergang\";\n\"Rain\" = \"Regen\";\n\"Alps\" = \"Alpen\";\n");
    auto& localizer = Localizer::shared();
    localizer.setBundleFolder(data.path);
    localizer.setLanguage(*AppLanguage::named("de"));
    EXPECT_EQ(title(TimeOfDay::sunset), "Sonnenuntergang");
    // The table does hold "Sunset", yet the choice's title stays English: it isn't looked up at
    // all.
    EXPECT_EQ(title(TimeChoice::sunset), "Sunset");
    EXPECT_EQ(title(Weather::rain), "Regen");
    EXPECT_EQ(title(WeatherChoice::rain), "Rain");
    EXPECT_EQ(title(WorldChoice::alpine), "Alpen") << "a biome's world choice shows the biome's title";
    // name keeps the English word where title translates it, so the two aren't interchangeable
    // once a language is set.
    EXPECT_EQ(name(Biome::alpine), "Alps");
}

// A value cast from outside the enumeration reads no table past its end.
TEST(Scenery, TitlesOfValuesOutsideTheEnumeration) {
    // 9 is the first value past the last biome and 255 the largest a byte holds. Both fall back to
    // one fixed title.
    EXPECT_EQ(title(static_cast<Biome>(9)), title(Biome::coast));
    EXPECT_EQ(title(static_cast<Biome>(255)), title(Biome::coast));
    EXPECT_EQ(title(static_cast<TimeOfDay>(4)), title(TimeOfDay::sunrise));
}

TEST(Scenery, SceneryChoiceJSON) {
    const auto read = [](std::string_view text) { return SceneryChoice::fromJSON(JSONValue::parse(text)); };
    const SceneryChoice choice = read(R"({"world":"tour","time":"night","weather":"auto"})");
    EXPECT_EQ(choice, (SceneryChoice{WorldChoice::tour, TimeChoice::night, WeatherChoice::automatic}));
    // The canonical form sorts its keys, so the order they were read in doesn't show. The
    // automatic weather is written as "auto", the text it is read from.
    EXPECT_EQ(choice.toJSON().canonicalString(), R"({"time":"night","weather":"auto","world":"tour"})");
    EXPECT_EQ(read(choice.toJSON().canonicalString()), choice);

    // Each of the three keys is required and its text must match exactly. The error's path names
    // the key at fault, and is empty when the value as a whole isn't an object.
    struct Refused {
        const char* text;
        const char* path;
    };
    const Refused refused[] = {
        {R"({"world":"tour","time":"night"})", "weather"},
        {R"({"world":"moon","time":"night","weather":"auto"})", "world"},
        {R"({"world":"tour","time":"Night","weather":"auto"})", "time"},
        {R"({"world":"tour","time":"night","weather":2})", "weather"},
        {R"(["tour","night","auto"])", ""},
    };
    for (const auto& r : refused) {
        try {
            read(r.text);
            // Reached only if the read didn't throw; without this line, refused input that was
            // accepted would pass unnoticed.
            ADD_FAILURE() << r.text << " was read";
        } catch (const MapDecodeError& error) {
            EXPECT_EQ(error.path, r.path) << r.text;
        }
    }
}

TEST(Scenery, BiomeZoneJSONAndHashing) {
    const BiomeZone zone = BiomeZone::fromJSON(JSONValue::parse(R"({"start":1250.5,"biome":4})"));
    EXPECT_EQ(zone, (BiomeZone{1250.5, Biome::alpine}));
    EXPECT_EQ(zone.toJSON().canonicalString(), R"({"biome":4,"start":1250.5})");
    // In turn: a biome just past the last, one below the first, one that isn't a whole number, and
    // a zone without its start.
    for (const char* bad : {R"({"start":0,"biome":9})", R"({"start":0,"biome":-1})",
                            R"({"start":0,"biome":1.5})", R"({"biome":1})"})
        EXPECT_THROW(BiomeZone::fromJSON(JSONValue::parse(bad)), MapDecodeError) << bad;

    const std::hash<BiomeZone> hashZone;
    // Zeros of either sign are equal here, so the hash may not depend on the sign bit.
    EXPECT_EQ(BiomeZone({-0.0, Biome::city}), BiomeZone({0.0, Biome::city}));
    EXPECT_EQ(hashZone({-0.0, Biome::city}), hashZone({0.0, Biome::city}));
    const std::hash<SceneryChoice> hashChoice;
    const SceneryChoice a{WorldChoice::tour, TimeChoice::night, WeatherChoice::rain}, b = a;
    EXPECT_EQ(hashChoice(a), hashChoice(b));
}
