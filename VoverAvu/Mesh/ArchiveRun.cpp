/*
 * Keeps an in-memory record store and an optional disk log in step. Records come in through
 * loadRecords at start-up and through keep afterwards. When keep finds the log behind, the slot
 * waits in `unwritten` until catchUp, run from upkeep and close, writes it. A server bounds its
 * store by the policy's quotas, while a client holds only its own records as an outbox, trims it
 * and saves how far each was delivered. Without a policy nothing is loaded or trimmed, and close
 * and status do nothing until `started` is set.
 */
#include "VoverAvu/Mesh/ArchiveRun.hpp"

#include "VoverAvu/Support/ParallelFor.hpp"
#include "VoverAvu/Wire/Messages.hpp"

#include <algorithm>

namespace voveravu {

namespace {

// A bucket that holds less than one token could never pay for a take of 1, so a rate of 0.25 gets
// a burst of 1, while a rate of 40 gets 40.
double burstOf(double rate) {
    return std::max(1.0, rate);
}

ArchiveBudgets budgetsOf(const std::optional<ArchivePolicy>& policy) {
    return policy ? policy->budgets : ArchiveBudgets{};
}

// Whether the record is a readable item packet whose signature holds. Pure, so workers may run it.
bool signedByWriter(const Bytes& raw, std::int64_t maxRecord) {
    // The sign is tested before the cast, because -1 as an unsigned number would be a huge limit
    // that lets every size pass. The size test also spares oversized records the signature check.
    if (maxRecord < 0 || raw.size() > static_cast<std::uint64_t>(maxRecord)) return false;
    return GossipItem::open(raw).has_value();
}

} // namespace

// Members are set in the order the class declares them: `policy` takes the argument first, so
// `server` and `budgets` must read the member and not the moved-from `policyIn`, and the buckets
// need `budgets` ready. Without a policy the node is no server, whatever `serverIn` says.
ArchiveRun::ArchiveRun(std::optional<ArchivePolicy> policyIn, bool serverIn, double now)
    : policy(std::move(policyIn)), server(serverIn && policy.has_value()), budgets(budgetsOf(policy)),
      sendBucket(budgets.clientPacketsPerSecond, burstOf(budgets.clientPacketsPerSecond), now),
      intake(budgets.intakePerSecond, burstOf(budgets.intakePerSecond), now),
      intakeLink(budgets.intakePerLink, burstOf(budgets.intakePerLink), rateKeys),
      serve(budgets.servePerSecond, burstOf(budgets.servePerSecond), now),
      serveLink(budgets.servePerLink, burstOf(budgets.servePerLink), rateKeys), lastInventory(now),
      sync(now, budgets.firstSync, budgets.catchUpPerSecond, budgets.catchUpWindow) {}

void ArchiveRun::applyQuotas(const Key32& own) {
    if (!policy) return;
    if (server) {
        store.maxPerWriter = policy->limits.perWriter;
        store.maxPerExempt = policy->limits.perExempt;
        store.exempt = policy->exempt;
        store.maxRecords = policy->limits.maxRecords;
        store.maxBytes = policy->limits.maxBytes;
        store.maxStrangerBytes = policy->limits.strangerBytes;
        store.maxPerStrangerBytes = policy->limits.perStrangerBytes;
        // The callback holds its own copies of the policy's function and of the key, so it does
        // not depend on `this` or on the caller's `own`. The node's own key always counts as
        // known.
        if (policy->known)
            store.known = [known = policy->known, own](ByteView writer) {
                return std::equal(writer.begin(), writer.end(), own.begin(), own.end()) || known(writer);
            };
    } else {
        store.tracksDeliveries = true;
        store.maxPerWriter = std::max(store.maxPerWriter, policy->limits.outboxMax);
    }
}

void ArchiveRun::openLog(const std::filesystem::path& base, std::string_view network, FileLog fileLog) {
    try {
        log = std::make_unique<ArchiveLog>(base, network, std::move(fileLog));
    } catch (const std::filesystem::filesystem_error&) {
        // A constructor that throws leaves the old pointer in place, so a log from an earlier call
        // is dropped here. Other kinds of exception pass through to the caller.
        log.reset();
        stats.diskError = true;
    }
}

std::int64_t ArchiveRun::loadRecords(std::vector<Bytes> records, const Key32& own, unsigned workers) {
    if (!policy || records.empty()) return 0;
    const std::int64_t maxRecord = policy->limits.maxRecord;

    // The signature is the costly test and needs nothing but the record, so it runs on workers;
    // the policy's rules and the store stay on this thread, in file order, each batch taken as soon
    // as its checks are done while the workers check the batches after it.
    std::vector<std::uint8_t> good(records.size(), 0);
    std::int64_t inserted = 0;
    // Each worker writes only the elements of its own batch. `good` holds whole bytes because
    // neighbouring flags in a vector<bool> share memory, which threads must not write at the same
    // time.
    parallelForInOrder(
        records.size(), workers, 256,
        [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                good[i] = signedByWriter(records[i], maxRecord) ? 1 : 0;
        },
        [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                if (!good[i]) continue;
                // The record is moved out, not copied, so `records[i]` is spent from here on. That
                // is allowed because the check of its batch is already done.
                auto shared = std::make_shared<const Bytes>(std::move(records[i]));
                auto opened = policy->open(shared);
                if (!opened) continue;
                if (!server && opened->record.writer != own) continue;
                store.insert(std::move(opened->record), opened->slot);
                ++inserted;
            }
        });
    return inserted;
}

void ArchiveRun::loadFromDisk(const Key32& own, unsigned workers) {
    if (!log || !policy) return;
    store.boundsStrangers = false;
    loadRecords(log->load(), own, workers);
    store.boundsStrangers = true;
    if (!server) {
        // The outbox is cut to its limits before the deliveries are restored, so they are matched
        // against the records that remain.
        trimOutbox();
        for (const auto& saved : log->loadAcks()) {
            // readBE takes eight bytes for a 64-bit id, so an entry with any other id length is
            // skipped.
            if (saved.id.size() != 8) continue;
            store.restore(saved.delivery, saved.slot, readBE<std::uint64_t>(saved.id, 0));
        }
    }
    compactIfNeeded();
}

ArchiveStore::Outcome::Kind ArchiveRun::keep(const ArchivePolicy::Opened& opened) {
    const auto kind = store.insert(opened.record, opened.slot).kind;
    // Only a record the store has just stored goes on to the log; for any other outcome the log,
    // the queue and the outbox stay untouched.
    if (kind != ArchiveStore::Outcome::Kind::stored) return kind;
    // Behind records that wait, a record waits too: they go in the order they came.
    if (log && unwritten.empty() && log->append(opened.record.bytes())) {
        toldCaughtUp();
    } else if (log && log->behind()) {
        fellBehind = true;
        // The set tells whether the slot is queued already. If versions 3 and 4 of one slot arrive
        // while the disk is full, the slot waits once and catchUp writes what the store holds by
        // then, version 4.
        if (unwrittenSlots.insert(opened.slot).second) unwritten.push_back(opened.slot);
        // Slots the store let go of since are dropped once they outnumber the ones it holds, so
        // what waits stays within the store's own bounds.
        if (unwritten.size() > 2 * static_cast<std::size_t>(store.count()) + 256)
            std::erase_if(unwritten, [&](const ArchiveSlot& slot) {
                // With 1000 records held, this runs once more than 2256 slots wait. A dropped slot
                // leaves the set too, or it could not be queued again when a later record fills
                // it.
                if (store.record(slot)) return false;
                unwrittenSlots.erase(slot);
                return true;
            });
    }
    if (!server) trimOutbox();
    compactIfNeeded();
    return kind;
}

// The limits per topic are applied first, so the limit on the whole outbox counts only what they
// left.
void ArchiveRun::trimOutbox() {
    if (!policy) return;
    for (const auto& [topic, most] : policy->limits.outboxPerTopic)
        for (const auto& slot : store.oldest(topic, most))
            store.remove(slot);
    for (const auto& slot : store.oldest(policy->limits.outboxMax))
        store.remove(slot);
}

void ArchiveRun::compactIfNeeded() {
    if (!log) return;
    // Each record counts four bytes more than its own size: 100 records of 50,000 bytes in all
    // give 50,400.
    const std::int64_t live = 4 * store.count() + store.bytes();
    if (!log->needsCompacting(live)) return;
    // The views in `raws` point into the records of `held`, which must therefore live until
    // compact returns.
    const auto held = store.records();
    std::vector<ByteView> raws;
    raws.reserve(held.size());
    for (const auto& r : held)
        raws.push_back(r.bytes());
    log->compact(raws);
}

// `done` counts the slots dealt with, written or skipped. With five waiting, the second gone from
// the store and the append of the fourth failing, `done` ends at 3, `caughtUpCount` grows by 2 and
// the last two slots stay queued.
void ArchiveRun::catchUp() {
    if (!log || unwritten.empty()) return;
    std::size_t done = 0;
    for (; done < unwritten.size(); ++done) {
        const auto* held = store.record(unwritten[done]);
        if (!held) continue;
        // The slot that failed stays at the front, so the next call begins with it and the order
        // of arrival is kept.
        if (!log->append(held->bytes())) break;
        ++caughtUpCount;
    }
    // The set is cleared while the vector still holds the slots, since the two must name the same
    // ones.
    for (std::size_t i = 0; i < done; ++i)
        unwrittenSlots.erase(unwritten[i]);
    unwritten.erase(unwritten.begin(), unwritten.begin() + static_cast<std::ptrdiff_t>(done));
    toldCaughtUp();
}

void ArchiveRun::toldCaughtUp() {
    // Uses `log` without a test, so callers must have checked that there is one.
    if (!fellBehind || !unwritten.empty() || log->behind()) return;
    log->caughtUp(caughtUpCount);
    fellBehind = false;
    caughtUpCount = 0;
}

void ArchiveRun::saveAcks() {
    if (!log) return;
    acksDirty = false;
    std::vector<ArchiveLog::SavedDelivery> saved;
    for (const auto& [slot, delivery] : store.deliveries()) {
        const auto* held = store.record(slot);
        if (!held) continue;
        // A delivery that was never offered and that nobody has taken says no more than having no
        // entry, so it is left out.
        if (delivery.takenBy.empty() && !(delivery.lastOffered > 0)) continue;
        saved.push_back({slot, held->idBytes(), delivery});
    }
    // A save that failed is made again at the next flush.
    acksDirty = !log->saveAcks(saved) && log->writable();
}

void ArchiveRun::tidy(double now, const std::function<bool(const Bytes&)>& gone) {
    for (auto it = awaiting.begin(); it != awaiting.end();) {
        // Written as a negated "less than", so a time that is not a number is dropped as well
        // instead of staying for good.
        std::erase_if(it->second, [&](const auto& kv) { return !(now - kv.second < budgets.awaitFor); });
        if (it->second.empty() || (gone && gone(it->first)))
            it = awaiting.erase(it);
        else
            ++it;
    }
    for (auto it = busyFrom.begin(); it != busyFrom.end();) {
        std::erase_if(it->second, [&](const auto& kv) { return !(kv.second > now); });
        it = it->second.empty() ? busyFrom.erase(it) : std::next(it);
    }
    // Past its limit the whole memory is emptied: 20,000 entries stay, one more clears them all.
    // This bounds the memory at the price of forgetting recent entries too.
    if (refused.size() > refusedMax) refused.clear();
    if (expected.size() > expectedMax) expected.clear();
}

void ArchiveRun::upkeep(double now, const std::function<bool(const Bytes&)>& gone) {
    if (now - lastTidy > 10) {
        lastTidy = now;
        tidy(now, gone);
    }
    if (now - lastFlush > 5) {
        lastFlush = now;
        // Runs before the flush, so that records written late are part of it.
        catchUp();
        if (log) log->flush();
        if (!server && policy && acksDirty) saveAcks();
    }
}

// The log is closed last because both steps before it write to it. Deliveries are saved here even
// when `acksDirty` is not set.
void ArchiveRun::close() {
    if (!started) return;
    catchUp();
    if (!server && policy) saveAcks();
    if (log) log->close();
}

void ArchiveRun::noteFresh(const ArchiveStore::Entry& entry, const std::optional<Bytes>& from) {
    // With `inventoryPackets` at 4, up to 320 slots are noted. Past that a new slot is passed
    // over, but one already noted still gets its newer version. The clamp keeps a negative setting
    // from becoming a huge unsigned limit.
    const auto most = static_cast<std::size_t>(std::max<std::int64_t>(0, budgets.inventoryPackets) * 80);
    if (fresh.size() >= most && !fresh.count(entry.slot)) return;
    fresh[entry.slot] = Fresh{entry.version, from};
}

ArchiveStatus ArchiveRun::status(double wall, std::int64_t archivePeers) const {
    if (!started) return {};
    ArchiveStatus s = stats;
    s.enabled = true;
    s.server = server;
    s.stored = store.count();
    s.bytes = store.bytes();
    if (!server && policy) {
        // Counted afresh at each call, since whether a record is settled depends on `wall`: with
        // 10 stored and 7 settled, 3 are pending.
        std::int64_t delivered = 0;
        for (const auto& slot : store.slots())
            if (store.isSettled(slot, wall, budgets.settleCopies, budgets.settleAlone)) ++delivered;
        s.outboxDelivered = delivered;
        s.outboxPending = s.stored - delivered;
    }
    s.archivePeers = archivePeers;
    s.waitingOffers = static_cast<std::int64_t>(waiting.size());
    s.syncing = sync.running;
    s.syncSources = static_cast<std::int64_t>(sync.order.size());
    s.syncQueued = sync.queued();
    s.syncInFlight = static_cast<std::int64_t>(sync.flights.size());
    s.syncPulled = sync.totalPulled;
    s.syncRounds = sync.rounds;
    s.syncMostInFlight = sync.mostInFlight;
    // A folder that could not be opened stays reported through `stats`, as there is then no log to
    // ask.
    s.diskError = stats.diskError || (log && log->failed());
    s.unwritten = static_cast<std::int64_t>(unwritten.size());
    s.diskBytes = log ? log->fileBytes() : 0;
    s.byTopic = store.perTopic();
    s.writers = store.writerCount();
    s.strangerBytes = store.strangerBytes();
    return s;
}

} // namespace voveravu
