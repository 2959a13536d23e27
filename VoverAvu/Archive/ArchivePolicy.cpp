/*
 * Decides whether raw bytes may enter an archive, turning those it accepts into a record with its
 * slot, and draws a random point from a budget range. A refusal is an empty result that does not
 * tell the caller which check failed.
 */
#include "VoverAvu/Archive/ArchivePolicy.hpp"

#include <algorithm>

namespace voveravu {

// With bounds 10 and 90 a `unit` of 0.25 gives 30; a `unit` outside 0 to 1 gives the nearer bound.
double ArchiveBudgets::Range::draw(double unit) const {
    const double lo = std::min(lowerBound, upperBound);
    const double hi = std::max(lowerBound, upperBound);
    if (!(hi > lo)) return lo;
    return std::min(hi, lo + (hi - lo) * std::clamp(unit, 0.0, 1.0));
}

std::optional<ArchivePolicy::Opened> ArchivePolicy::open(const SharedBytes& raw) const {
    if (!raw) return std::nullopt;
    // Before any parsing, so an oversized packet costs nothing more.
    if (limits.maxRecord < 0 || raw->size() > static_cast<std::uint64_t>(limits.maxRecord))
        return std::nullopt;
    auto opened = GossipItem::peek(*raw);
    // The key length must match exactly, because the copy into `writer` below has no bound of its
    // own.
    if (!opened || opened->writer.size() != std::tuple_size_v<Key32>) return std::nullopt;
    if (!topics.count(opened->item.topic)) return std::nullopt;
    if (!subject) return std::nullopt;
    const auto about = subject(opened->item.topic, opened->item.body, opened->writer);
    if (!about) return std::nullopt;

    Key32 writer{};
    std::copy(opened->writer.begin(), opened->writer.end(), writer.begin());
    const ArchiveSlot slot = ArchiveSlot::derive(writer, opened->item.topic, *about);
    return Opened{ArchiveStore::Record(raw, writer, opened->item.topic, opened->time), slot,
                  std::move(opened->item)};
}

} // namespace voveravu
