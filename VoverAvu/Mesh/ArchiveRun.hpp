// The node's archive state: the policy, the store and its folder on disk, and the bookkeeping of
// offers, wants, fetches and catch-up. Owned by its MeshNode and touched only on the node's queue;
// loading borrows worker threads to check signatures but inserts on the calling thread.
#pragma once

#include "VoverAvu/Archive/ArchiveLog.hpp"
#include "VoverAvu/Archive/ArchivePolicy.hpp"
#include "VoverAvu/Archive/ArchiveStore.hpp"
#include "VoverAvu/Archive/ArchiveSync.hpp"
#include "VoverAvu/Support/Bytes.hpp"
#include "VoverAvu/Support/RateLimit.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace voveravu {

class ArchiveRun {
public:
    static constexpr std::size_t earlyMax = 1000;
    static constexpr std::size_t fetchesMax = 4096;
    static constexpr std::size_t refusedMax = 20'000;
    static constexpr std::size_t expectedMax = 50'000;
    static constexpr std::int64_t rateKeys = 8192;

    struct Session {
        double nextOffer = 0;
        double busyUntil = 0;
        std::map<ArchiveSlot, double> offered;
        std::vector<ArchiveSlot> sending;
    };
    struct Waiting {
        Bytes from;
        std::vector<ArchiveSlot> slots;
        std::map<ArchiveSlot, std::uint64_t> versions; // the highest offered, for the queued slots only
    };
    struct Fetch {
        int tries = 0;
        std::optional<Bytes> asked;
        double at = 0;
    };
    struct Fresh {
        std::uint64_t version = 0;
        std::optional<Bytes> from;
    };

    std::optional<ArchivePolicy> policy;
    bool server = false;
    ArchiveBudgets budgets;
    bool started = false;
    ArchiveStore store;
    std::unique_ptr<ArchiveLog> log;
    std::vector<Bytes> early;
    std::map<Bytes, std::map<ArchiveSlot, double>> awaiting;
    std::map<Bytes, std::map<std::uint8_t, double>> busyFrom;
    std::map<ArchiveSlot, Fetch> fetches;
    TokenBucket sendBucket;
    TokenBucket intake;
    RateTable<Bytes, BytesHash> intakeLink;
    TokenBucket serve;
    RateTable<Bytes, BytesHash> serveLink;
    std::vector<Waiting> waiting;
    std::map<ArchiveSlot, Fresh> fresh;
    double lastInventory = 0;
    std::map<ArchiveSlot, std::uint64_t> refused;
    std::map<ArchiveSlot, std::uint64_t> expected;
    ArchiveSync sync;
    std::map<Bytes, Session> sessions;
    bool acksDirty = false;
    ArchiveStatus stats;
    // Stored records the log could not take yet (a full disk), oldest first, each slot once; what
    // the store holds for a slot when the log takes writes again is what is written.
    std::vector<ArchiveSlot> unwritten;
    std::set<ArchiveSlot> unwrittenSlots;
    bool fellBehind = false;        // a record waited since the log last caught up
    std::int64_t caughtUpCount = 0; // of the records written again since the log fell behind
    double lastTidy = 0;
    double lastFlush = 0;

    ArchiveRun() : ArchiveRun(std::nullopt, false, 0) {}
    ArchiveRun(std::optional<ArchivePolicy> policy, bool server, double now);

    // Quotas from the policy for a server; a client tracks deliveries and may hold its whole outbox
    // (the store's default per-writer quota is below the outbox's size, and a client stores only
    // its own records).
    void applyQuotas(const Key32& own = Key32{});

    // Opens the network's folder under `base`; a folder that cannot be made leaves no log and sets
    // `diskError`, so the archive lives in memory.
    void openLog(const std::filesystem::path& base, std::string_view network, FileLog fileLog = {});

    // Takes every record of `records` that opens under the policy, is signed by its writer and, for
    // a client, written by `own`, in the order given. Signatures are checked by up to `workers`
    // threads (0: one per core); returns the number inserted.
    std::int64_t loadRecords(std::vector<Bytes> records, const Key32& own, unsigned workers = 0);
    // Reads the log (if any) into the store and, for a client, restores its saved deliveries.
    void loadFromDisk(const Key32& own, unsigned workers = 0);

    // Inserts an opened record into the store and, when it is stored, appends it to the log.
    ArchiveStore::Outcome::Kind keep(const ArchivePolicy::Opened& opened);
    void trimOutbox();
    void compactIfNeeded();
    // Writes to the log the records that wait for it, in order, until one fails.
    void catchUp();
    // Tells once that the log holds every record again, after it fell behind.
    void toldCaughtUp();
    void saveAcks();
    // The bounded tidy of the wants, busy answers and refusal memories; `gone` names peers no
    // longer known or linked.
    void tidy(double now, const std::function<bool(const Bytes&)>& gone);
    // Flush (and write what waits for the log) every 5 s, tidy every 10 s: the parts of the tick
    // common to both roles.
    void upkeep(double now, const std::function<bool(const Bytes&)>& gone);
    void close();
    void noteFresh(const ArchiveStore::Entry& entry, const std::optional<Bytes>& from);

    // `wall` in seconds since 1970; `archivePeers` is the node's count of linked archive servers.
    ArchiveStatus status(double wall, std::int64_t archivePeers) const;
};

} // namespace voveravu
