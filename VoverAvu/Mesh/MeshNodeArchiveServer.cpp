// What an archive server does besides storing: takes offers into a queue and fetches what it lacks
// within the intake budget, announces newly stored records to the other servers, serves wants and
// catch-up asks within the serve budget, runs its own catch-up and archives records heard by gossip.
#include "VoverAvu/Mesh/ArchiveRun.hpp"
#include "VoverAvu/Mesh/MeshNode.hpp"
#include "VoverAvu/Wire/ArchiveMessages.hpp"

#include <algorithm>
#include <cmath>
#include <random>

namespace voveravu {

namespace {

// Later offers from a queued peer are merged into its entry up to this many slots.
constexpr std::size_t waitingSlotsMax = 160;

} // namespace

void MeshNode::receiveOffer(const std::vector<ArchiveStore::Entry>& entries, const Bytes& from, double) {
    ArchiveRun& run = *archiveRun_;
    std::vector<std::uint64_t> held;
    std::vector<ArchiveStore::Entry> ours;
    std::map<ArchiveSlot, std::uint64_t> wanted;
    const auto asked = run.awaiting.find(from);
    for (const auto& entry : entries) {
        if (const auto* record = run.store.record(entry.slot)) {
            if (record->time == entry.version)
                held.push_back(record->id);
            else if (record->time < entry.version)
                wanted[entry.slot] = std::max(wanted[entry.slot], entry.version);
            else
                ours.push_back({entry.slot, record->time});
            continue;
        }
        if (auto r = run.refused.find(entry.slot); r != run.refused.end() && r->second == entry.version)
            continue;
        if (asked != run.awaiting.end() && asked->second.count(entry.slot)) continue;
        wanted[entry.slot] = std::max(wanted[entry.slot], entry.version);
    }

    const Peer* sender = peer(from);
    // A client's delivery is acknowledged although nothing needs fetching.
    if (sender && !sender->archives && !held.empty())
        sendLedger(Wire::LinkKind::ledgerAck, ArchiveWire::ack(held), from);
    if (!ours.empty()) sendLedger(Wire::LinkKind::ledgerOffer, ArchiveWire::offer(ours), from);
    if (wanted.empty()) return;

    auto queued = std::find_if(run.waiting.begin(), run.waiting.end(),
                               [&](const ArchiveRun::Waiting& w) { return w.from == from; });
    if (queued != run.waiting.end()) {
        // Versions are kept for queued slots only: a slot without room is dropped, so what one peer
        // can make us hold stays the same however much it offers.
        for (const auto& [slot, version] : wanted) {
            if (auto it = queued->versions.find(slot); it != queued->versions.end()) {
                it->second = std::max(it->second, version);
            } else if (queued->slots.size() < waitingSlotsMax) {
                queued->slots.push_back(slot);
                queued->versions.emplace(slot, version);
            }
        }
        return;
    }
    if (static_cast<std::int64_t>(run.waiting.size()) < run.budgets.maxWaitingOffers) {
        ArchiveRun::Waiting entry{from, {}, wanted};
        entry.slots.reserve(wanted.size());
        for (const auto& [slot, version] : wanted)
            entry.slots.push_back(slot);
        run.waiting.push_back(std::move(entry));
        return;
    }
    sendBusy(Wire::LinkKind::ledgerOffer, intakeWait(), from);
}

double MeshNode::intakeWait() const {
    if (!archiveRun_) return 1;
    std::size_t slots = 0;
    for (const auto& w : archiveRun_->waiting)
        slots += w.slots.size();
    return std::ceil(static_cast<double>(slots) / std::max(0.1, archiveRun_->budgets.intakePerSecond)) + 1;
}

void MeshNode::intakeTick(double now) {
    ArchiveRun& run = *archiveRun_;
    for (auto it = run.waiting.begin(); it != run.waiting.end();) {
        const Peer* offerer = peer(it->from);
        if (!offerer || !offerer->linked) {
            it = run.waiting.erase(it);
            continue;
        }
        std::vector<ArchiveSlot> collected;
        std::size_t done = 0;
        bool dry = false;
        for (; done < it->slots.size() && collected.size() < ArchiveWire::maxWant; ++done) {
            const ArchiveSlot& slot = it->slots[done];
            if (const auto* held = run.store.record(slot)) {
                auto version = it->versions.find(slot);
                if (version == it->versions.end() || held->time >= version->second) continue;
            }
            if (!run.intakeLink.peek(it->from, now)) break;
            if (!run.intake.take(1, now)) {
                dry = true;
                break;
            }
            run.intakeLink.take(it->from, 1, now);
            collected.push_back(slot);
        }
        for (std::size_t i = 0; i < done; ++i)
            it->versions.erase(it->slots[i]);
        it->slots.erase(it->slots.begin(), it->slots.begin() + static_cast<std::ptrdiff_t>(done));
        const Bytes from = it->from;
        if (it->slots.empty())
            it = run.waiting.erase(it);
        else
            ++it;
        want(collected, from, now);
        if (dry) return;
    }
}

void MeshNode::sendOffers(const std::vector<ArchiveStore::Entry>& entries, const Bytes& to) {
    if (entries.empty() || !archiveRun_) return;
    const std::int64_t packets = archiveRun_->budgets.inventoryPackets;
    std::int64_t sent = 0;
    for (std::size_t at = 0; at < entries.size() && sent < packets; at += ArchiveWire::maxOffer, ++sent) {
        const std::size_t n = std::min(ArchiveWire::maxOffer, entries.size() - at);
        sendLedger(Wire::LinkKind::ledgerOffer,
                   ArchiveWire::offer(std::span<const ArchiveStore::Entry>(entries.data() + at, n)), to);
    }
}

void MeshNode::inventoryTick(double now) {
    ArchiveRun& run = *archiveRun_;
    if (now - run.lastInventory < run.budgets.inventoryEvery) return;
    run.lastInventory = now;
    if (run.fresh.empty()) return;
    const std::map<ArchiveSlot, ArchiveRun::Fresh> batch = std::move(run.fresh);
    run.fresh.clear();
    // A server that said it is busy for offers misses this batch; the catch-up brings it later.
    for (const Bytes& key : linkedArchives()) {
        if (isBusy(key, Wire::LinkKind::ledgerOffer, now)) continue;
        std::vector<ArchiveStore::Entry> entries;
        entries.reserve(batch.size());
        for (const auto& [slot, fresh] : batch)
            if (!fresh.from || *fresh.from != key) entries.push_back({slot, fresh.version});
        sendOffers(entries, key);
    }
}

bool MeshNode::takeServe(const Bytes& to, double now) {
    ArchiveRun& run = *archiveRun_;
    if (!run.serveLink.peek(to, now)) return false;
    if (run.serve.available(now) < 1) return false;
    run.serve.take(1, now);
    run.serveLink.take(to, 1, now);
    return true;
}

void MeshNode::serveWant(const std::vector<ArchiveSlot>& slots, const Bytes& from, double now) {
    ArchiveRun& run = *archiveRun_;
    std::vector<SharedBytes> records;
    for (const auto& slot : slots)
        if (const auto* held = run.store.record(slot)) records.push_back(held->raw);
    std::size_t at = 0;
    while (at < records.size()) {
        if (!takeServe(from, now)) {
            const double left = static_cast<double>(records.size() - at);
            sendBusy(Wire::LinkKind::ledgerWant, left * 0.5 / std::max(0.1, run.budgets.servePerLink), from);
            return;
        }
        const auto packed =
            ArchiveWire::records(std::span<const SharedBytes>(records.data() + at, records.size() - at));
        if (packed.count == 0) return;
        if (!packed.data.empty() && packed.data.front() != 0 &&
            sendLedger(Wire::LinkKind::ledgerRecords, packed.data, from))
            ++run.stats.served;
        at += packed.count;
    }
}

void MeshNode::answerDigests(std::uint8_t level, std::uint16_t node, const Bytes& from, double now) {
    ArchiveRun& run = *archiveRun_;
    auto digests = run.store.digests(level, node);
    if (!digests) return;
    if (!takeServe(from, now)) {
        sendBusy(Wire::LinkKind::ledgerDigests, 1, from);
        return;
    }
    const auto payload = ArchiveWire::digests(ArchiveWire::Digests::answer(level, node, std::move(*digests)));
    if (sendLedger(Wire::LinkKind::ledgerDigests, payload, from)) ++run.stats.served;
}

void MeshNode::answerEntries(std::uint16_t leaf, const ArchiveSlot& cursor, const Bytes& from, double now) {
    ArchiveRun& run = *archiveRun_;
    if (!takeServe(from, now)) {
        sendBusy(Wire::LinkKind::ledgerEntries, 1, from);
        return;
    }
    auto page = run.store.entries(leaf, cursor, static_cast<std::int64_t>(ArchiveWire::maxEntries));
    const auto payload =
        ArchiveWire::entries(ArchiveWire::Entries::answer(leaf, cursor, page.more, std::move(page.entries)));
    if (sendLedger(Wire::LinkKind::ledgerEntries, payload, from)) ++run.stats.served;
}

void MeshNode::syncTick(double now) {
    ArchiveRun& run = *archiveRun_;
    ArchiveSync& sync = run.sync;
    std::vector<Bytes> archives = linkedArchives();
    std::sort(archives.begin(), archives.end());
    const std::vector<Bytes> sources = sync.order;
    for (const auto& source : sources)
        if (!std::binary_search(archives.begin(), archives.end(), source)) sync.drop(source);

    if (!sync.running) {
        if (now < sync.nextRound || archives.empty()) return;
        std::vector<Bytes> candidates;
        for (const auto& key : archives)
            if (!isBusy(key, Wire::LinkKind::ledgerDigests, now)) candidates.push_back(key);
        if (candidates.empty()) return;
        const auto first =
            static_cast<std::size_t>(std::max<std::int64_t>(0, sync.rounds)) % candidates.size();
        sync.begin(candidates[first]);
    }
    sync.expire(now, run.budgets.requestTimeout);
    while (auto next = sync.next(now, run.budgets.catchUpWindow, run.intake)) {
        const ArchiveSync::Ask& ask = next->ask;
        switch (ask.kind) {
        case ArchiveSync::Ask::Kind::get:
            want(ask.slots, next->peer, now);
            break;
        case ArchiveSync::Ask::Kind::digests:
            sendLedger(Wire::LinkKind::ledgerDigests,
                       ArchiveWire::digests(ArchiveWire::Digests::ask(ask.level, ask.node)), next->peer);
            break;
        case ArchiveSync::Ask::Kind::entries:
            sendLedger(Wire::LinkKind::ledgerEntries,
                       ArchiveWire::entries(ArchiveWire::Entries::ask(ask.leaf, ask.cursor)), next->peer);
            break;
        }
    }
    sync.finishIfDone(now, run.budgets.antiEntropyEvery);
}

void MeshNode::syncDigests(std::uint8_t level, std::uint16_t node,
                           const std::vector<ArchiveStore::Digest>& digests, const Bytes& from) {
    ArchiveRun& run = *archiveRun_;
    const double now = clock_();
    std::vector<Bytes> helpers;
    for (auto& key : linkedArchives())
        if (key != from && !isBusy(key, Wire::LinkKind::ledgerDigests, now))
            helpers.push_back(std::move(key));
    shuffle(helpers);
    run.sync.answered(level, node, digests, from, run.store, helpers, run.budgets.catchUpSources);
}

void MeshNode::syncEntries(std::uint16_t leaf, const ArchiveSlot& cursor, bool more,
                           const std::vector<ArchiveStore::Entry>& entries, const Bytes& from) {
    ArchiveRun& run = *archiveRun_;
    auto offer =
        run.sync.answered(leaf, cursor, more, entries, from, run.store, run.budgets.getSize, run.refused);
    if (!offer) return;
    for (const auto& entry : entries) {
        const auto* held = run.store.record(entry.slot);
        const std::uint64_t ours = held ? held->time : 0;
        if (ours >= entry.version) continue;
        if (auto r = run.refused.find(entry.slot); r != run.refused.end() && r->second == entry.version)
            continue;
        run.expected[entry.slot] = entry.version;
    }
    if (!offer->empty() && !isBusy(from, Wire::LinkKind::ledgerOffer, clock_())) sendOffers(*offer, from);
}

void MeshNode::archiveHeard(const SharedBytes& packet, const Bytes& from) {
    if (!archiveRun_ || !archiveRun_->started || !archiveRun_->policy) return;
    ArchiveRun& run = *archiveRun_;
    auto opened = run.policy->open(packet);
    if (!opened) return;
    const ArchiveSlot slot = opened->slot;
    const ArchiveStore::Record& record = opened->record;
    if (const auto* held = run.store.record(slot); held && !record.isNewer(*held)) return;
    if (auto r = run.refused.find(slot); r != run.refused.end() && r->second == record.time) return;
    if (static_cast<double>(record.time) / 1000.0 > wall_() + run.policy->limits.maxAhead) {
        ++run.stats.refused;
        return;
    }
    // Out of intake the record is dropped without a word: gossip and the catch-up bring it again.
    if (!run.intake.take(1, clock_())) return;
    serverStore(*opened, from);
}

} // namespace voveravu
