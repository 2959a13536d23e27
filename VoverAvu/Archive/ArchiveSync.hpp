// An archive server's pull-only catch-up with the other archive servers it is linked to: walks the
// sources' digest trees where they differ from ours, lists the differing leaves page by page and
// fetches what we lack, within a window, a rate and the archive's intake budget.
// A plain value held by the node's archive and changed only on the node's queue; it sends nothing
// and reads no clock: the owner hands out its asks and brings back answers, arrivals and time.
#pragma once

#include "VoverAvu/Archive/ArchiveStore.hpp"
#include "VoverAvu/Support/Bytes.hpp"
#include "VoverAvu/Support/RateLimit.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace voveravu {

struct ArchiveSync {
    // A peer is named by its public key.
    using Key = Bytes;

    // A source that keeps answering `more` would hold a round open for good; one leaf gets at most
    // this many pages from one source per round (far above what a full leaf needs).
    static constexpr int maxLeafPages = 1024;

    struct Ask {
        enum class Kind : std::uint8_t { digests, entries, get };
        Kind kind = Kind::digests;
        std::uint8_t level = 0;         // digests
        std::uint16_t node = 0;         // digests
        std::uint16_t leaf = 0;         // entries
        ArchiveSlot cursor;             // entries
        std::vector<ArchiveSlot> slots; // get

        static Ask digests(std::uint8_t level, std::uint16_t node) {
            return {Kind::digests, level, node, 0, {}, {}};
        }
        static Ask entries(std::uint16_t leaf, const ArchiveSlot& cursor) {
            return {Kind::entries, 0, 0, leaf, cursor, {}};
        }
        static Ask get(std::vector<ArchiveSlot> slots) { return {Kind::get, 0, 0, 0, {}, std::move(slots)}; }
        bool operator==(const Ask&) const = default;
    };

    struct Pending {
        Ask ask;
        std::int64_t tries = 0;
        bool operator==(const Pending&) const = default;
    };

    struct Flight {
        Key peer;
        Ask ask;
        double at = 0;
        std::set<ArchiveSlot> waiting;
        std::int64_t tries = 0;
    };

    struct Source {
        std::vector<Pending> gets;
        std::vector<Pending> entries;
        std::vector<Pending> digests;
        std::vector<ArchiveSlot> gather;
        double busyUntil = -1e9;
        std::map<std::uint16_t, int> leafPages; // pages asked per leaf this round
    };

    struct Next {
        Key peer;
        Ask ask;
    };

    std::unordered_map<Key, Source, BytesHash> sources;
    std::vector<Key> order;
    std::int64_t turn = 0;
    std::vector<Flight> flights;
    bool running = false;
    std::optional<Key> primary;
    bool differed = false;
    std::int64_t pulled = 0;
    std::int64_t totalPulled = 0;
    std::int64_t rounds = 0;
    std::int64_t mostInFlight = 0;
    std::int64_t sent = 0;
    double nextRound = 0;
    TokenBucket rate;

    ArchiveSync() = default;
    // Idle, with the first round due `firstSync` after `now`.
    ArchiveSync(double now, double firstSync, double perSecond, std::int64_t window);

    std::int64_t queued() const;

    void begin(const Key& peer);
    void add(const Key& peer);
    std::optional<Next> next(double now, std::int64_t window, TokenBucket& intake);
    // False when no flight waits for this answer.
    bool answered(std::uint8_t level, std::uint16_t node, const std::vector<ArchiveStore::Digest>& digests,
                  const Key& from, const ArchiveStore& store, const std::vector<Key>& helpers,
                  std::int64_t maxSources);
    // Our entries to offer back to the source; absent when no flight waits for this answer.
    std::optional<std::vector<ArchiveStore::Entry>>
    answered(std::uint16_t leaf, const ArchiveSlot& cursor, bool more,
             const std::vector<ArchiveStore::Entry>& entries, const Key& from, const ArchiveStore& store,
             std::int64_t getSize, const std::map<ArchiveSlot, std::uint64_t>& refused);
    // True when a flight was waiting for the slot.
    bool arrived(const ArchiveSlot& slot, const Key& from, double now, bool stored);
    // `kind` is the raw link kind the source refused.
    void busy(std::uint8_t kind, const Key& from, double until);
    void expire(double now, double timeout);
    void drop(const Key& peer);
    bool finishIfDone(double now, double every);

private:
    void requeue(Source& source, const Ask& ask, std::int64_t tries, const std::set<ArchiveSlot>& waiting);
};

} // namespace voveravu
