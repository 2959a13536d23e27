/*
 * Checks how the rider's settings come out of stored JSON and go back into it. Most tests pass
 * JSON text through `read`, which parses it and hands `AppSettings::fromJSON` an advised graphics
 * level, then compare single fields or whole settings objects. The save tests go the other way,
 * from `toJSON` to text and back, and expect equal settings. The titles test also points the
 * shared localizer at a German table, so it runs on the localizer fixture.
 */
#include "RovanCore/Rider/AppSettings.hpp"

#include "RovanCore/Language/Language.hpp"
#include "RovanJSON/JSONEmit.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/Common/TempDir.hpp"
#include "tests/RovanCore/Language/LocalizerTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace rovancore;

namespace {

// The advice stands in for a graphics level that is missing or unreadable, so a test that expects
// such a level must know which advice it passed; `spectacular` is used when none is given.
AppSettings read(const std::string& json, GraphicsQuality recommended = GraphicsQuality::spectacular) {
    return AppSettings::fromJSON(JSONValue::parse(json), {}, recommended);
}

// The defaults on a machine advised `recommended`.
AppSettings defaultsFor(GraphicsQuality recommended) {
    // Only the level follows the advice. `graphicsAutomatic` keeps its default of true, which is
    // also what reading an empty object gives.
    AppSettings settings;
    settings.graphics = recommended;
    return settings;
}

// The stored keys in the order they are written. StoredForm compares them by position, so a new
// setting needs its key at the right place here, a higher member count there, and its pair in the
// Python output.
constexpr const char* fieldKeys[] = {"units",
                                     "voiceEnabled",
                                     "voiceVolume",
                                     "aiBanter",
                                     "chat",
                                     "biasStep",
                                     "autoPause",
                                     "demoBike",
                                     "demoPower",
                                     "demoFollowsTargets",
                                     "soundtrack",
                                     "musicVolume",
                                     "tempoFollowsCadence",
                                     "stravaAutoUpload",
                                     "saveRideShots",
                                     "music",
                                     "graphics",
                                     "graphicsAutomatic",
                                     "dayCycle",
                                     "mapKit",
                                     "healthAutoSave",
                                     "intervalsAutoUpload",
                                     "trainingPeaksAutoUpload"};

} // namespace

using AppSettingsTitles = rovantest::LocalizerTest;

TEST(AppSettings, ReadingWithDefaultsAndUpgrades) {
    EXPECT_EQ(AppSettings::fromJSON(JSONValue::parse("{}")), AppSettings());
    EXPECT_EQ(read("{}"), defaultsFor(GraphicsQuality::spectacular));
    EXPECT_EQ(read("{}").music, MusicSource::soundtrack);
    EXPECT_TRUE(read("{}").graphicsAutomatic);

    // A music source follows the old soundtrack switch only when it is missing.
    EXPECT_EQ(read(R"({"soundtrack": false})").music, MusicSource::off);
    // Null counts as missing, so the old switch still decides and false gives `off`.
    EXPECT_EQ(read(R"({"soundtrack": false, "music": null})").music, MusicSource::off);
    // A music source that is present wins over the switch, in this direction and in the next
    // line's.
    EXPECT_EQ(read(R"({"soundtrack": false, "music": "spotify"})").music, MusicSource::spotify);
    EXPECT_EQ(read(R"({"soundtrack": true, "music": "off"})").music, MusicSource::off);

    // The automatic flag, when missing, says whether the level is today's advice.
    EXPECT_FALSE(read(R"({"graphics": "ultra"})").graphicsAutomatic);
    // A stored flag wins over the comparison with the advice: ultra differs from spectacular, yet
    // the flag stays true.
    EXPECT_TRUE(read(R"({"graphics": "ultra", "graphicsAutomatic": true})").graphicsAutomatic);
    EXPECT_TRUE(read(R"({"graphics": "spectacular"})").graphicsAutomatic);
    EXPECT_FALSE(read(R"({"graphics": "spectacular", "graphicsAutomatic": false})").graphicsAutomatic);
    // "batterySaver" is the stored name of `balanced`. The enumerator's own name is not a stored
    // name, so "balanced" is among the unreadable levels below.
    EXPECT_EQ(read(R"({"graphics": "batterySaver"})").graphics, GraphicsQuality::balanced);
    EXPECT_FALSE(read(R"({"graphics": "batterySaver"})").graphicsAutomatic);
    // An unreadable level is the advice, never a failure.
    for (const char* json : {R"({"graphics": "balanced"})", R"({"graphics": 7})", R"({"graphics": null})",
                             R"({"graphics": {}})"}) {
        EXPECT_EQ(read(json).graphics, GraphicsQuality::spectacular) << json;
        // The flag is worked out from the level after the fallback. That level is the advice
        // itself, so the two agree and the flag is true.
        EXPECT_TRUE(read(json).graphicsAutomatic) << json;
        // A second advice shows that the fallback follows the machine and is not a fixed level.
        EXPECT_EQ(read(json, GraphicsQuality::smooth).graphics, GraphicsQuality::smooth) << json;
    }

    EXPECT_EQ(read(R"({"musicVolume": null})").musicVolume, 0.55);
    // Each switch given here is the opposite of its default, so a key that was not read would show
    // as the default below. The unknown key with an array for its value must not stop the read.
    const AppSettings changed = read(R"({"units": "imperial", "voiceVolume": 0.25, "aiBanter": false,
        "chat": "chatty", "biasStep": 0.05, "autoPause": false, "demoBike": true, "demoPower": 220,
        "demoFollowsTargets": false, "musicVolume": 1, "tempoFollowsCadence": false,
        "stravaAutoUpload": true, "saveRideShots": false, "dayCycle": false, "mapKit": false,
        "healthAutoSave": false, "intervalsAutoUpload": false, "trainingPeaksAutoUpload": false,
        "unknown": [1]})");
    EXPECT_EQ(changed.units, Units::imperial);
    EXPECT_EQ(changed.voiceVolume, 0.25);
    EXPECT_EQ(changed.chat, ChatFrequency::chatty);
    EXPECT_EQ(changed.demoPower, 220);
    EXPECT_TRUE(changed.demoBike && changed.stravaAutoUpload);
    EXPECT_FALSE(changed.aiBanter || changed.autoPause || changed.demoFollowsTargets ||
                 changed.tempoFollowsCadence || changed.saveRideShots || changed.dayCycle || changed.mapKit ||
                 changed.healthAutoSave || changed.intervalsAutoUpload || changed.trainingPeaksAutoUpload);
}

TEST(AppSettings, FailuresNameTheKey) {
    // Unlike the graphics level, these keys refuse a value of the wrong kind or an unknown name.
    // Numbers are not taken as switches: 1 is not true and 0 is not false.
    const std::pair<const char*, const char*> bad[] = {
        {R"({"units": "furlongs"})", "units"},
        {R"({"units": 1})", "units"},
        {R"({"voiceVolume": "loud"})", "voiceVolume"},
        {R"({"voiceEnabled": 1})", "voiceEnabled"},
        {R"({"chat": "Normal"})", "chat"},
        {R"({"music": "radio"})", "music"},
        {R"({"soundtrack": "yes"})", "soundtrack"},
        {R"({"graphicsAutomatic": 0})", "graphicsAutomatic"},
        {R"({"trainingPeaksAutoUpload": []})", "trainingPeaksAutoUpload"},
    };
    for (const auto& [json, key] : bad) {
        // Caught by hand because the test needs the error's `path`, not just its type. ADD_FAILURE
        // lets the loop go on to the remaining cases, where FAIL would leave the test.
        try {
            read(json);
            ADD_FAILURE() << json << " was read";
        } catch (const MapDecodeError& error) {
            EXPECT_EQ(error.path, key) << json;
        }
    }
    // The whole value must be an object. Null is refused here although a null member counts as
    // missing, and the last case is a JSON string whose text happens to be a pair of braces.
    for (const char* notAnObject : {"[]", "null", "true", "\"{}\""})
        EXPECT_THROW(read(notAnObject), MapDecodeError) << notAnObject;
    // The legacy key never fails the read.
    EXPECT_NO_THROW(read(R"({"voiceProvider": 3})"));
}

TEST(AppSettings, StoredVoiceSetting) {
    // The voice is on only if `voiceEnabled` is true and the provider is missing, unreadable or
    // exactly "kokoro". So true with "system" gives off, while true with the number 1 as provider
    // gives on.
    const std::pair<const char*, bool> cases[] = {
        {R"({})", false},
        {R"({"voiceEnabled": true})", true}, // written by this version: no provider
        {R"({"voiceEnabled": false})", false},
        {R"({"voiceEnabled": true, "voiceProvider": "kokoro"})", true},
        {R"({"voiceEnabled": false, "voiceProvider": "kokoro"})", false},
        {R"({"voiceEnabled": true, "voiceProvider": "system"})", false},
        {R"({"voiceEnabled": true, "voiceProvider": "Kokoro"})", false},
        {R"({"voiceEnabled": true, "voiceProvider": ""})", false},
        {R"({"voiceEnabled": true, "voiceProvider": null})", true},
        {R"({"voiceEnabled": true, "voiceProvider": 1})", true}, // unreadable counts as missing
        {R"({"voiceProvider": "kokoro"})", false},
    };
    for (const auto& [json, on] : cases)
        EXPECT_EQ(read(json).voiceEnabled, on) << json;

    // What is saved with the voice on loads with the voice on.
    AppSettings settings;
    settings.voiceEnabled = true;
    // This holds because the provider is not written: a saved true is read with no provider beside
    // it and stays on.
    EXPECT_TRUE(
        AppSettings::fromJSON(JSONValue::parse(JSONEmit::orderedCompact(settings.toJSON()))).voiceEnabled);
}

TEST(AppSettings, StoredForm) {
    const AppSettings defaults = defaultsFor(GraphicsQuality::balanced);
    const JSONValue written = defaults.toJSON();
    // Must stop the test on a mismatch, since the loop below would index past the end of
    // `fieldKeys` if there were more members than keys.
    ASSERT_EQ(written.size(), 23u);
    std::size_t i = 0;
    for (const auto& member : written.members())
        EXPECT_EQ(member.key(), fieldKeys[i++]);
    EXPECT_FALSE(written.find("voiceProvider"));
    EXPECT_EQ(written.find("graphics")->asString(), "batterySaver");
    EXPECT_EQ(read(JSONEmit::orderedCompact(written), GraphicsQuality::balanced), defaults);

    AppSettings changed = defaults;
    changed.units = Units::imperial;
    changed.chat = ChatFrequency::quiet;
    // The `soundtrack` switch is left true, so the round trip also shows that the written music
    // source is the one that counts.
    changed.music = MusicSource::spotify;
    changed.graphics = GraphicsQuality::smooth;
    changed.graphicsAutomatic = false;
    changed.voiceEnabled = true;
    changed.demoPower = 212.5;
    const std::string text = JSONEmit::orderedCompact(changed.toJSON());
    EXPECT_EQ(read(text, GraphicsQuality::balanced), changed);

    AppSettings odd;
    odd.voiceVolume = std::nan("");
    // NaN is unequal to itself, and the comparison of settings passes that on. A round trip with
    // NaN therefore can't be checked against the settings it started from.
    EXPECT_NE(odd, odd);

    // Kept last, because skipping leaves the test and the checks above need no Python.
    if (!rovantest::hasProgram(rovantest::python)) GTEST_SKIP() << "no /usr/bin/python3";
    // The script reads one JSON text per line, so it relies on the compact form having no line
    // breaks. A Python dict keeps the order of its keys, so the printed list shows order, values
    // and types together.
    const auto python = rovantest::runWithInput(
        rovantest::python + " -c 'import json,sys\nfor l in sys.stdin: print(list(json.loads(l).items()))'",
        text + "\n");
    ASSERT_TRUE(python);
    EXPECT_EQ(*python,
              "[('units', 'imperial'), ('voiceEnabled', True), ('voiceVolume', 0.9), ('aiBanter', True), "
              "('chat', 'quiet'), ('biasStep', 0.02), ('autoPause', True), ('demoBike', False), "
              "('demoPower', 212.5), ('demoFollowsTargets', True), ('soundtrack', True), "
              "('musicVolume', 0.55), ('tempoFollowsCadence', True), ('stravaAutoUpload', False), "
              "('saveRideShots', True), ('music', 'spotify'), ('graphics', 'smooth'), "
              "('graphicsAutomatic', False), ('dayCycle', True), ('mapKit', True), ('healthAutoSave', True), "
              "('intervalsAutoUpload', True), ('trainingPeaksAutoUpload', True)]\n");
}

TEST_F(AppSettingsTitles, TitlesAndTheServiceName) {
    EXPECT_EQ(title(Units::metric), "Kilometres");
    EXPECT_EQ(title(Units::imperial), "Miles");
    EXPECT_EQ(title(ChatFrequency::chatty), "Chatty");
    EXPECT_EQ(title(MusicSource::soundtrack), "Rovan soundtrack");
    EXPECT_EQ(toRaw(LegacyKeys::voiceProvider), "voiceProvider");
    for (const auto source : allMusicSources)
        EXPECT_EQ(musicSourceFromRaw(toRaw(source)), source);
    // Raw names are matched by case: "quiet" is the stored form, "Quiet" is nothing.
    EXPECT_EQ(chatFrequencyFromRaw("Quiet"), std::nullopt);

    rovantest::TempDir data;
    // The table translates both names on purpose. "Aus" proves that the table is in use, so
    // "Spotify" staying as it is shows that the service name is not looked up.
    rovantest::writeTable(data.path, "de", "\"Spotify\" = \"Spotifei\";\n\"Off\" = \"Aus\";\n");
    auto& localizer = Localizer::shared();
    localizer.setBundleFolder(data.path);
    localizer.setLanguage(*AppLanguage::named("de"));
    EXPECT_EQ(title(MusicSource::off), "Aus");
    EXPECT_EQ(title(MusicSource::spotify), "Spotify");
}

// A figure that is no finite number is written as never set, and reads back as the default.
TEST(AppSettings, FiguresThatAreNoNumberAreStoredAsDefaults) {
    for (const double odd : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        AppSettings settings = defaultsFor(GraphicsQuality::balanced);
        settings.voiceVolume = settings.biasStep = settings.demoPower = settings.musicVolume = odd;
        std::string text;
        // JSON has no form for NaN or infinity, so writing must neither throw nor produce text
        // that can't be parsed again. `text` is declared outside because the assignment happens
        // inside the macro.
        ASSERT_NO_THROW(text = settings.toJSON().compactString()) << odd;
        EXPECT_EQ(read(text, GraphicsQuality::balanced), defaultsFor(GraphicsQuality::balanced)) << text;
    }
}
