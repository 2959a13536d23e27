// Feeds the input as JSON to the readers of the core's small vocabularies (scenery choices, biome
// zones, ride modes, categories, age bands, genders, jersey patterns, feats and worn jerseys, power-ups,
// rider kits, ride rewards and their lines, interval scores, race logs, head-to-head and racing records,
// solo plans, the rider's profile, settings and ride setup):
// nothing may crash, a refusal is a MapDecodeError, and whatever reads back must survive a round trip
// through the form we store (exact integers keep their digits there).
#include "RovanCore/Courses/Scenery.hpp"
#include "RovanCore/Courses/SoloModes.hpp"
#include "RovanCore/Maps/Jerseys.hpp"
#include "RovanCore/Maps/Kit.hpp"
#include "RovanCore/Multiplayer/CategoryLadder.hpp"
#include "RovanCore/Multiplayer/RaceRivals.hpp"
#include "RovanCore/Multiplayer/RaceStory.hpp"
#include "RovanCore/Multiplayer/RideMode.hpp"
#include "RovanCore/Multiplayer/RiderCategory.hpp"
#include "RovanCore/Rider/AppSettings.hpp"
#include "RovanCore/Rider/DailyChallenge.hpp"
#include "RovanCore/Rider/IntervalScore.hpp"
#include "RovanCore/Rider/Levels.hpp"
#include "RovanCore/Rider/RideSetup.hpp"
#include "RovanCore/Rider/RiderProfile.hpp"
#include "RovanCore/Workouts/Workout.hpp"
#include "RovanJSON/JSONEmit.hpp"

#include <cmath>
#include <cstdlib>
#include <string_view>

using namespace rovancore;

namespace {

JSONValue write(const SceneryChoice& choice) {
    return choice.toJSON();
}
JSONValue write(const BiomeZone& zone) {
    return zone.toJSON();
}
JSONValue write(const Kit& kit) {
    return kit.toJSON();
}
JSONValue write(const RewardLine& line) {
    return line.toJSON();
}
JSONValue write(const RideRewards& rewards) {
    return rewards.toJSON();
}
JSONValue write(const IntervalScore& score) {
    return score.toJSON();
}
JSONValue write(const RaceLog& log) {
    return log.toJSON();
}
JSONValue write(const HeadToHead& record) {
    return record.toJSON();
}
JSONValue write(const RacingRecord& record) {
    return record.toJSON();
}
JSONValue write(const RiderProfile& profile) {
    return profile.toJSON();
}
JSONValue write(const AppSettings& settings) {
    return settings.toJSON();
}
JSONValue write(const RideSetup& setup) {
    return setup.toJSON();
}
JSONValue write(const std::optional<SoloPlan>& plan) {
    return plan ? plan->toJSON() : JSONValue();
}
JSONValue write(const JerseyPattern& pattern) {
    return toJSON(pattern);
}
template <class Enum> JSONValue write(Enum value) {
    return toJSON(value);
}

template <class Read> void tryRead(const JSONValue& value, Read&& read) {
    try {
        const auto got = read(value);
        // Through the ordered writer, which keeps 64-bit integers exact (the canonical one rounds
        // those beyond 2^53, as RFC 8785 asks).
        if (read(JSONValue::parse(JSONEmit::orderedCompact(write(got)))) != got) std::abort();
    } catch (const MapDecodeError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    JSONValue document;
    try {
        document = JSONValue::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const JSONParseError&) {
        return 0;
    }
    const auto each = [](const JSONValue& value) {
        tryRead(value, [](const JSONValue& v) { return SceneryChoice::fromJSON(v); });
        tryRead(value, [](const JSONValue& v) { return BiomeZone::fromJSON(v); });
        tryRead(value, [](const JSONValue& v) { return rideModeFromJSON(v); });
        tryRead(value, [](const JSONValue& v) { return riderCategoryFromJSON(v); });
        tryRead(value, [](const JSONValue& v) { return ageBandFromJSON(v); });
        tryRead(value, [](const JSONValue& v) { return riderGenderFromJSON(v); });
        tryRead(value, [](const JSONValue& v) { return jerseyPatternFromJSON(v); });
        tryRead(value, [](const JSONValue& v) { return jerseyFeatFromJSON(v); });
        tryRead(value, [](const JSONValue& v) { return jerseyWornFromJSON(v); });
        tryRead(value, [](const JSONValue& v) { return powerUpFromJSON(v); });
        tryRead(value, [](const JSONValue& v) { return Kit::fromJSON(v); });
        tryRead(value, [](const JSONValue& v) { return RewardLine::fromJSON(v); });
        tryRead(value, [](const JSONValue& v) {
            const RideRewards rewards = RideRewards::fromJSON(v);
            (void)rewards.xp(); // the sum saturates, whatever the lines hold
            return rewards;
        });
        tryRead(value, [](const JSONValue& v) { return IntervalScore::fromJSON(v); });
        tryRead(value, [](const JSONValue& v) { return RaceLog::fromJSON(v); });
        tryRead(value, [](const JSONValue& v) { return HeadToHead::fromJSON(v); });
        tryRead(value, [](const JSONValue& v) { return RacingRecord::fromJSON(v); });
        // A fixed year and advice, so a run never depends on the clock or the machine.
        tryRead(value, [](const JSONValue& v) { return RiderProfile::fromJSON(v, {}, 2026); });
        tryRead(value,
                [](const JSONValue& v) { return AppSettings::fromJSON(v, {}, GraphicsQuality::balanced); });
        tryRead(value, [](const JSONValue& v) { return RideSetup::fromJSON(v); });
        tryRead(value, [](const JSONValue& v) {
            // A solo plan reads whatever an object holds; its bias stays within the limit, any
            // stored ride length gives its planned seconds, and the custom workout's steps answer.
            const auto plan = SoloPlan::fromJSON(v);
            if (plan) {
                if (!(std::abs(plan->workoutBias) <= SoloPlan::biasLimit)) std::abort();
                if (plan->mode != SoloMode::workout) (void)plan->plannedSeconds();
                if (plan->custom)
                    for (const WorkoutStep& step : plan->custom->steps())
                        (void)SoloPlan::holdsHeartRate(step);
            }
            return plan;
        });
    };
    each(document);
    if (document.isArray())
        for (const auto& element : document.elements())
            each(element);
    return 0;
}
