// The rider application's preferences: units, voice and banter, the demo bike, music, graphics,
// the day cycle, the map view and the automatic uploads. A plain value with a default for every
// field and a stored JSON form whose reader carries forward what earlier versions wrote (a boolean
// soundtrack switch that became a music source, a graphics level that gained an automatic flag,
// a voice provider that is gone).
#pragma once

#include "RovanCore/Rider/GraphicsQuality.hpp"
#include "RovanCore/Support/Units.hpp"
#include "RovanJSON/JSON.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rovancore {

inline constexpr std::array<Units, 2> allUnits{Units::metric, Units::imperial};
// The case name, also the id.
std::string_view toRaw(Units units);
std::optional<Units> unitsFromRaw(std::string_view raw);
std::string title(Units units);

enum class ChatFrequency : std::uint8_t { quiet, normal, chatty };
inline constexpr std::array<ChatFrequency, 3> allChatFrequencies{ChatFrequency::quiet, ChatFrequency::normal,
                                                                 ChatFrequency::chatty};
std::string_view toRaw(ChatFrequency frequency);
std::optional<ChatFrequency> chatFrequencyFromRaw(std::string_view raw);
std::string title(ChatFrequency frequency);

enum class MusicSource : std::uint8_t { soundtrack, spotify, off };
inline constexpr std::array<MusicSource, 3> allMusicSources{MusicSource::soundtrack, MusicSource::spotify,
                                                            MusicSource::off};
std::string_view toRaw(MusicSource source);
std::optional<MusicSource> musicSourceFromRaw(std::string_view raw);
// "Spotify" is the service's name in every language.
std::string title(MusicSource source);

// Keys that earlier versions wrote and the reader still looks at; the writer no longer writes them.
enum class LegacyKeys : std::uint8_t { voiceProvider };
// "voiceProvider".
std::string_view toRaw(LegacyKeys key);

struct AppSettings {
    Units units = Units::metric;
    bool voiceEnabled = false;
    double voiceVolume = 0.9;
    bool aiBanter = true;
    ChatFrequency chat = ChatFrequency::normal;
    double biasStep = 0.02;
    bool autoPause = true;
    bool demoBike = false;
    double demoPower = 180; // watts
    bool demoFollowsTargets = true;
    bool soundtrack = true;
    double musicVolume = 0.55;
    bool tempoFollowsCadence = true;
    bool stravaAutoUpload = false;
    bool saveRideShots = true;
    MusicSource music = MusicSource::soundtrack;
    GraphicsQuality graphics = graphicsQuality::recommended();
    bool graphicsAutomatic = true;
    bool dayCycle = true;
    bool mapKit = true;
    bool healthAutoSave = true;
    bool intervalsAutoUpload = true;
    bool trainingPeaksAutoUpload = true;

    // All 23 fields; a NaN equals nothing.
    bool operator==(const AppSettings&) const = default;

    // The 23 keys in field order, enumerations as raw texts; never "voiceProvider". A number that
    // is not finite has no JSON form (JSONWriteError when written).
    JSONValue toJSON() const;
    // Fails (MapDecodeError naming the key) on a value that is not an object, a member of the wrong
    // kind or an unknown raw text; a missing or null member takes the field's default, except:
    // "music" follows "soundtrack" (off when it is false); "graphicsAutomatic" is true when the
    // level read is `recommended`; "graphics" never fails (anything unreadable gives
    // `recommended`). "voiceEnabled" is honoured unless a "voiceProvider" text other than "kokoro"
    // is stored, which turns the voice off. Other keys are ignored. `recommended` is this
    // machine's advice unless a test names another.
    static AppSettings fromJSON(const JSONValue& value, std::string_view path = {});
    static AppSettings fromJSON(const JSONValue& value, std::string_view path, GraphicsQuality recommended);
};

} // namespace rovancore
