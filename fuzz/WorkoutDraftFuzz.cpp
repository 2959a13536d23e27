// Reads untrusted bytes as a workout builder's stored draft and builds it. Nothing but the JSON
// layer's own errors may escape; a draft that reads is written back and reads again to an equal
// value, and its workout never holds more steps than a workout file may.
#include "RovanCore/Workouts/WorkoutDraft.hpp"
#include "RovanCore/Workouts/WorkoutFile.hpp"
#include "RovanJSON/JSONEmit.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using rovancore::JSONValue;
    using rovancore::WorkoutDraft;
    JSONValue::ParseLimits limits;
    limits.depth = 32;
    limits.values = 100'000;
    std::optional<WorkoutDraft> draft;
    try {
        draft = WorkoutDraft::fromJSON(JSONValue::parse(std::span<const std::uint8_t>(data, size), limits));
    } catch (const rovancore::JSONParseError&) {
        return 0;
    } catch (const rovancore::MapDecodeError&) {
        return 0;
    }
    const WorkoutDraft again =
        WorkoutDraft::fromJSON(JSONValue::parse(rovancore::JSONEmit::orderedCompact(draft->toJSON())));
    if (!(again == *draft) || again.hash() != draft->hash()) std::abort();
    (void)draft->duration();
    for (const WorkoutDraft::Block& block : draft->blocks)
        (void)block.summary(250);
    const rovancore::Workout workout = draft->build("fuzz", 250);
    if (workout.steps().size() > static_cast<std::size_t>(rovancore::WorkoutFile::mostSteps)) std::abort();
    return 0;
}
