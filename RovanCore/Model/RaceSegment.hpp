// A timed segment of a lap: a climb (king of the mountains) or a sprint. The segment's own fields
// come with the lap model; the kind is shared with the map gallery, which lists segments by kind.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace rovancore {

struct RaceSegment {
    enum class Kind : std::uint8_t { kom, sprint };
};

// "kom" or "sprint".
std::string_view toRaw(RaceSegment::Kind kind);
// Exact, case-sensitive: any other text gives none.
std::optional<RaceSegment::Kind> segmentKindFromRaw(std::string_view raw);

} // namespace rovancore
