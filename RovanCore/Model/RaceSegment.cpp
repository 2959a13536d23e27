/*
 * Converts the timed segment kinds to and from their raw texts; both directions spell the same two
 * words and must change together.
 */
#include "RovanCore/Model/RaceSegment.hpp"

namespace rovancore {

std::string_view toRaw(RaceSegment::Kind kind) {
    return kind == RaceSegment::Kind::kom ? "kom" : "sprint";
}

std::optional<RaceSegment::Kind> segmentKindFromRaw(std::string_view raw) {
    if (raw == "kom") return RaceSegment::Kind::kom;
    if (raw == "sprint") return RaceSegment::Kind::sprint;
    return std::nullopt;
}

} // namespace rovancore
