// Reads untrusted bytes as a workout's stored JSON form. Nothing but the JSON layer's own errors
// may escape; a workout that reads is written back and reads again to an equal value.
#include "RovanCore/Workouts/Workout.hpp"
#include "RovanJSON/JSONEmit.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using rovancore::JSONValue;
    using rovancore::Workout;
    JSONValue::ParseLimits limits;
    limits.depth = 32;
    limits.values = 100'000;
    std::optional<Workout> workout;
    try {
        workout = Workout::fromJSON(JSONValue::parse(std::span<const std::uint8_t>(data, size), limits));
    } catch (const rovancore::JSONParseError&) {
        return 0;
    } catch (const rovancore::MapDecodeError&) {
        return 0;
    }
    const std::string written = rovancore::JSONEmit::orderedCompact(workout->toJSON());
    const Workout again = Workout::fromJSON(JSONValue::parse(written));
    if (!(again == *workout) || again.hash() != workout->hash()) std::abort();
    if (workout->starts().size() != workout->steps().size()) std::abort();
    (void)workout->tss();
    (void)workout->described();
    (void)Workout::numbered(workout->steps());
    return 0;
}
