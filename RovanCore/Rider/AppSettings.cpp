/*
 * Converts the rider's settings to and from one JSON object, and gives the choices their stored
 * texts and their display titles. `toJSON` writes the enum fields through `toRaw`; `fromJSON`
 * starts from a default AppSettings and overwrites what the object provides. Some fields depend on
 * others read earlier: the music source on the old soundtrack switch, the automatic graphics flag
 * on the level, and the voice on a provider key that is read but no longer written.
 */
#include "RovanCore/Rider/AppSettings.hpp"

#include "RovanCore/Language/Language.hpp"
#include "RovanCore/Support/RawTexts.hpp"
#include "RovanJSON/JSONEmit.hpp"
#include "RovanJSON/JSONFields.hpp"

#include <utility>
#include <vector>

namespace rovancore {
namespace {

// The texts in these three tables are what the settings hold on disk. Changing one means that
// values already stored under the old text are no longer recognised.
constexpr std::array<std::string_view, 2> unitsTexts{"metric", "imperial"};
constexpr std::array<std::string_view, 3> chatTexts{"quiet", "normal", "chatty"};
constexpr std::array<std::string_view, 3> musicTexts{"soundtrack", "spotify", "off"};

// The one voice provider whose stored voice setting still means a voice.
constexpr std::string_view keptVoiceProvider = "kokoro";

} // namespace

std::string_view toRaw(Units units) {
    return textOf(unitsTexts, units);
}

std::optional<Units> unitsFromRaw(std::string_view raw) {
    return fromTexts<Units>(unitsTexts, raw);
}

// The title is translated for display, whereas `toRaw` stays the same in every language; only the
// latter is fit for storing.
std::string title(Units units) {
    constexpr std::string_view note = "Units of distance and speed. Short.";
    return units == Units::metric ? tr("Kilometres", note) : tr("Miles", note);
}

std::string_view toRaw(ChatFrequency frequency) {
    return textOf(chatTexts, frequency);
}

std::optional<ChatFrequency> chatFrequencyFromRaw(std::string_view raw) {
    return fromTexts<ChatFrequency>(chatTexts, raw);
}

std::string title(ChatFrequency frequency) {
    constexpr std::string_view note = "How often the computer riders talk. Short.";
    switch (frequency) {
    case ChatFrequency::quiet:
        return tr("Quiet", note);
    case ChatFrequency::normal:
        return tr("Normal", note);
    case ChatFrequency::chatty:
        return tr("Chatty", note);
    }
    // Reached only by a value outside the enumerators. With no default case in the switch, a
    // compiler can warn when a new enumerator is left out.
    return {};
}

std::string_view toRaw(MusicSource source) {
    return textOf(musicTexts, source);
}

std::optional<MusicSource> musicSourceFromRaw(std::string_view raw) {
    return fromTexts<MusicSource>(musicTexts, raw);
}

std::string title(MusicSource source) {
    constexpr std::string_view note = "Where the music of a ride comes from. Short.";
    switch (source) {
    case MusicSource::soundtrack:
        return tr("Rovan soundtrack", note);
    case MusicSource::spotify:
        // A service's own name is given as it stands, without a pass through `tr`.
        return "Spotify";
    case MusicSource::off:
        return tr("Off", note);
    }
    return {};
}

// Names keys that `fromJSON` still reads and `toJSON` does not write, so they disappear from the
// stored object at the next save.
std::string_view toRaw(LegacyKeys key) {
    switch (key) {
    case LegacyKeys::voiceProvider:
        return "voiceProvider";
    }
    return {};
}

JSONValue AppSettings::toJSON() const {
    // A figure that is no finite number is stored as the default, as one never set.
    const AppSettings unset;
    // Each key here is read back in `fromJSON` under the same spelling, so a new field has to be
    // added in both places to survive a save and a load. Both `soundtrack` and `music` are
    // written; on reading, `music` has the last word.
    std::vector<std::pair<std::string, JSONValue>> members{
        {"units", JSONValue(toRaw(units))},
        {"voiceEnabled", JSONValue(voiceEnabled)},
        {"voiceVolume", JSONValue(storedNumber(voiceVolume, unset.voiceVolume))},
        {"aiBanter", JSONValue(aiBanter)},
        {"chat", JSONValue(toRaw(chat))},
        {"biasStep", JSONValue(storedNumber(biasStep, unset.biasStep))},
        {"autoPause", JSONValue(autoPause)},
        {"demoBike", JSONValue(demoBike)},
        {"demoPower", JSONValue(storedNumber(demoPower, unset.demoPower))},
        {"demoFollowsTargets", JSONValue(demoFollowsTargets)},
        {"soundtrack", JSONValue(soundtrack)},
        {"musicVolume", JSONValue(storedNumber(musicVolume, unset.musicVolume))},
        {"tempoFollowsCadence", JSONValue(tempoFollowsCadence)},
        {"stravaAutoUpload", JSONValue(stravaAutoUpload)},
        {"saveRideShots", JSONValue(saveRideShots)},
        {"music", JSONValue(toRaw(music))},
        {"graphics", JSONValue(toRaw(graphics))},
        {"graphicsAutomatic", JSONValue(graphicsAutomatic)},
        {"dayCycle", JSONValue(dayCycle)},
        {"mapKit", JSONValue(mapKit)},
        {"healthAutoSave", JSONValue(healthAutoSave)},
        {"intervalsAutoUpload", JSONValue(intervalsAutoUpload)},
        {"trainingPeaksAutoUpload", JSONValue(trainingPeaksAutoUpload)},
    };
    return JSONValue::makeObject(std::move(members));
}

AppSettings AppSettings::fromJSON(const JSONValue& value, std::string_view path) {
    // Supplies the advised graphics level. The overload below takes it as an argument, so its
    // result can be checked for a chosen level.
    return fromJSON(value, path, graphicsQuality::recommended());
}

AppSettings AppSettings::fromJSON(const JSONValue& value, std::string_view path,
                                  GraphicsQuality recommended) {
    JSONFields fields(value, std::string(path));
    AppSettings settings;
    readCase(fields, "units", unitsFromRaw, "a unit system", settings.units);
    // Held in a local because the provider, checked at the end, can still turn it off. A missing
    // key counts as off here, not as the struct's own default.
    const bool voiceStored = fields.boolean("voiceEnabled", false);
    // Passes the field's current value as the fallback, so a missing key keeps the default from
    // AppSettings. The other plain reads that name their own field work the same way.
    settings.voiceVolume = fields.number("voiceVolume", settings.voiceVolume);
    settings.aiBanter = fields.boolean("aiBanter", settings.aiBanter);
    readCase(fields, "chat", chatFrequencyFromRaw, "a chat frequency", settings.chat);
    settings.biasStep = fields.number("biasStep", settings.biasStep);
    settings.autoPause = fields.boolean("autoPause", settings.autoPause);
    settings.demoBike = fields.boolean("demoBike", settings.demoBike);
    settings.demoPower = fields.number("demoPower", settings.demoPower);
    settings.demoFollowsTargets = fields.boolean("demoFollowsTargets", settings.demoFollowsTargets);
    settings.soundtrack = fields.boolean("soundtrack", settings.soundtrack);
    settings.musicVolume = fields.number("musicVolume", settings.musicVolume);
    settings.tempoFollowsCadence = fields.boolean("tempoFollowsCadence", settings.tempoFollowsCadence);
    settings.stravaAutoUpload = fields.boolean("stravaAutoUpload", settings.stravaAutoUpload);
    settings.saveRideShots = fields.boolean("saveRideShots", settings.saveRideShots);
    // Must come after `soundtrack` is read and before `music` is. Settings that hold only
    // soundtrack = false give `off`; if they also hold music = "spotify", the next line replaces
    // that with `spotify`.
    settings.music = settings.soundtrack ? MusicSource::soundtrack : MusicSource::off;
    readCase(fields, "music", musicSourceFromRaw, "a music source", settings.music);

    // Earlier versions wrote levels this one may not know: such a level falls back to the advice.
    settings.graphics = recommended;
    // Looks at the member directly, so an absent or non-text level keeps the advised one just as
    // an unknown text does.
    if (const JSONValue* member = fields.value("graphics"); member && member->isString())
        settings.graphics = graphicsQualityFromRaw(member->asString()).value_or(recommended);
    // Needs the final level. With no stored flag, a level equal to the advice counts as automatic
    // and a different one as the rider's own choice. An absent or unknown level has become the
    // advice by now, so it gives true. A stored flag overrides this guess.
    settings.graphicsAutomatic = fields.boolean("graphicsAutomatic", settings.graphics == recommended);

    settings.dayCycle = fields.boolean("dayCycle", settings.dayCycle);
    settings.mapKit = fields.boolean("mapKit", settings.mapKit);
    settings.healthAutoSave = fields.boolean("healthAutoSave", settings.healthAutoSave);
    settings.intervalsAutoUpload = fields.boolean("intervalsAutoUpload", settings.intervalsAutoUpload);
    settings.trainingPeaksAutoUpload =
        fields.boolean("trainingPeaksAutoUpload", settings.trainingPeaksAutoUpload);

    // The voice came from a provider that is gone; only its successor keeps a stored voice on.
    // Settings written since carry no provider, and their voice setting stands.
    const JSONValue* provider = fields.value(toRaw(LegacyKeys::voiceProvider));
    // True when there is no provider, when it is not a text, or when it is the kept one. With
    // voiceEnabled = true, provider "kokoro" leaves the voice on and any other text turns it off;
    // with voiceEnabled = false the voice is off whatever the provider.
    const bool providerKept = !provider || !provider->isString() || provider->asString() == keptVoiceProvider;
    settings.voiceEnabled = voiceStored && providerKept;
    return settings;
}

} // namespace rovancore
