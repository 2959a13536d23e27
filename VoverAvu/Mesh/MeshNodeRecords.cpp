// The record exchange every archive role shares: routing the archive link messages, taking the
// records we asked for, busy answers both ways, wants, and the fetch rounds behind fetch().
#include "VoverAvu/Mesh/ArchiveRun.hpp"
#include "VoverAvu/Mesh/MeshNode.hpp"
#include "VoverAvu/Wire/ArchiveMessages.hpp"

#include <algorithm>
#include <cmath>

namespace voveravu {

// Exchanges archive records with linked peers, for nodes that serve an archive and for nodes that
// only use one. Incoming messages pass through receiveLedger, which checks sender and payload and
// then picks a handler by role. A slot asked for through want is noted per peer in the run's
// awaiting table, and receiveRecords takes a record only against such a note. fetchTick asks one
// linked archive after another for what is still missing, and a busy answer postpones it. All of
// this state lives in archiveRun_; refuseUnopened, receiveBusy and fetchTick use it without a null
// check, so their callers must have made one.
std::vector<Bytes> MeshNode::linkedArchives() const {
    std::vector<Bytes> keys;
    keys.reserve(archiveLinks_.size());
    for (const Peer* p : archiveLinks_)
        keys.push_back(p->key);
    return keys;
}

// Returns false with nothing sent unless the peer is known, linked, and either an archive or a
// ledger client. Callers may therefore pass a key whose peer has since gone.
bool MeshNode::sendLedger(Wire::LinkKind kind, ByteView payload, const Bytes& to) {
    const Peer* record = peer(to);
    if (!record || !record->linked || !(record->archives || record->ledgerClient)) return false;
    return sendLink(kind, payload, to);
}

// Rounds the wait up to whole seconds and holds it between 1 and busyMost, so 0.2 goes out as 1
// and 7.1 as 8. An infinite or NaN wait becomes busyUnknown, which skips the clamp. Both tuning
// values must fit the 16-bit field.
void MeshNode::sendBusy(Wire::LinkKind kind, double seconds, const Bytes& to) {
    double whole = tuning_.busyUnknown;
    if (std::isfinite(seconds)) whole = std::clamp(std::ceil(seconds), 1.0, tuning_.busyMost);
    const Bytes payload = ArchiveWire::busy(kind, static_cast<std::uint16_t>(whole));
    if (sendLedger(Wire::LinkKind::ledgerBusy, payload, to) && archiveRun_) ++archiveRun_->stats.busySent;
}

// Busy times are kept per peer and per message kind, so a peer too busy for wants can still be
// offered records. Nothing is erased here: a time that has passed, or equals now, simply counts as
// not busy.
bool MeshNode::isBusy(const Bytes& key, Wire::LinkKind kind, double now) const {
    if (!archiveRun_) return false;
    auto it = archiveRun_->busyFrom.find(key);
    if (it == archiveRun_->busyFrom.end()) return false;
    auto until = it->second.find(Wire::toRaw(kind));
    return until != it->second.end() && until->second > now;
}

// Notes the slots as awaited before sending, since receiveRecords ignores a record with no such
// note. Asking the same peer again for a slot only renews its time, though it counts again in
// stats.wanted.
void MeshNode::want(const std::vector<ArchiveSlot>& slots, const Bytes& from, double now) {
    if (slots.empty() || !archiveRun_) return;
    auto& asked = archiveRun_->awaiting[from];
    for (const auto& s : slots)
        asked[s] = now;
    archiveRun_->stats.wanted += static_cast<std::int64_t>(slots.size());
    sendLedger(Wire::LinkKind::ledgerWant, ArchiveWire::want(slots), from);
}

// Entry point for every archive message. It does nothing until the run has started, nor for a
// sender that is neither an archive nor a ledger client. Each payload is parsed before roles are
// considered, so a malformed one costs the sender points even when this node would have ignored
// the message.
void MeshNode::receiveLedger(Wire::LinkKind kind, ByteView payload, const Bytes& from) {
    if (!archiveRun_ || !archiveRun_->started) return;
    const Peer* sender = peer(from);
    if (!sender || !(sender->archives || sender->ledgerClient)) return;
    const bool fromServer = sender->archives;
    const double now = clock_();
    ArchiveRun& run = *archiveRun_;
    using K = Wire::LinkKind;
    const auto malformed = [&] { penalise(from, tuning_.malformedRecordPoints, now); };
    switch (kind) {
    case K::ledgerOffer: {
        auto entries = ArchiveWire::readOffer(payload);
        if (!entries) return malformed();
        // A server takes offers and wants from clients and archives alike; any other node listens
        // to archives only.
        if (run.server)
            receiveOffer(*entries, from, now);
        else if (fromServer)
            receiveHeldOffer(*entries, from);
        return;
    }
    case K::ledgerWant: {
        auto slots = ArchiveWire::readWant(payload);
        if (!slots) return malformed();
        if (run.server)
            serveWant(*slots, from, now);
        else if (fromServer)
            answerWant(*slots, from);
        return;
    }
    case K::ledgerRecords: {
        auto records = ArchiveWire::readRecords(payload);
        if (!records) return malformed();
        receiveRecords(*records, from, now);
        return;
    }
    case K::ledgerAck: {
        auto ids = ArchiveWire::readAck(payload);
        if (!ids) return malformed();
        if (!run.server && fromServer) receiveAck(*ids, from);
        return;
    }
    case K::ledgerDigests: {
        auto digests = ArchiveWire::readDigests(payload);
        if (!digests) return malformed();
        // Digests and listings matter between servers alone. The same message carries question and
        // answer: an answer moves our own sync on, a question gets a reply.
        if (!run.server) return;
        if (digests->isAnswer())
            syncDigests(digests->level, digests->node, digests->digests, from);
        else
            answerDigests(digests->level, digests->node, from, now);
        return;
    }
    case K::ledgerEntries: {
        auto listing = ArchiveWire::readEntries(payload);
        if (!listing) return malformed();
        if (!run.server) return;
        if (listing->isAnswer())
            syncEntries(listing->leaf, listing->cursor, listing->more, listing->entries, from);
        else
            answerEntries(listing->leaf, listing->cursor, from, now);
        return;
    }
    case K::ledgerBusy: {
        auto busy = ArchiveWire::readBusy(payload);
        if (!busy) return malformed();
        receiveBusy(busy->kind, busy->seconds, from, now);
        return;
    }
    default:
        return;
    }
}

// Takes each record through size, policy, awaited note, clock and signature in that order, leaving
// the signature check until the cheaper tests have passed. A failed record is skipped and the rest
// of the batch goes on, unless a penalty has removed the sender.
void MeshNode::receiveRecords(const std::vector<SharedBytes>& records, const Bytes& from, double now) {
    if (!archiveRun_ || !archiveRun_->policy) return;
    // Held by pointer: a penalty may drop the peer, never the archive state.
    const std::shared_ptr<ArchiveRun> hold = archiveRun_;
    ArchiveRun& run = *hold;
    const ArchivePolicy& policy = *run.policy;
    const std::int64_t maxRecord = policy.limits.maxRecord;
    const double wall = wall_();
    std::vector<std::uint64_t> acks;
    using Kind = ArchiveStore::Outcome::Kind;

    for (const auto& raw : records) {
        if (!raw) continue;
        // A negative limit refuses every record; testing it first also keeps it from turning into
        // a huge unsigned number in the comparison.
        if (maxRecord < 0 || raw->size() > static_cast<std::uint64_t>(maxRecord)) {
            ++run.stats.refused;
            penalise(from, tuning_.malformedRecordPoints, now);
            if (!peer(from)) return;
            continue;
        }
        auto opened = policy.open(raw);
        if (!opened) {
            ++run.stats.refused;
            // A record that won't open yields no slot, so a server has to work out by other means
            // which want it answered.
            if (run.server) refuseUnopened(raw, from, now);
            continue;
        }
        const ArchiveSlot slot = opened->slot;
        auto asked = run.awaiting.find(from);
        // Records this peer wasn't asked for are passed over without a penalty. One note admits
        // one record, so a second copy in the same batch is ignored too.
        if (asked == run.awaiting.end() || !asked->second.count(slot)) continue;
        asked->second.erase(slot);
        if (asked->second.empty()) run.awaiting.erase(asked);
        run.expected.erase(slot);
        const ArchiveStore::Record& record = opened->record;
        // Record times are in milliseconds and the wall clock in seconds. With the wall at 1000
        // and maxAhead 60, a time of 1061000 gives 1061 and is refused. The want is already
        // cleared by now, but a fetch for the slot stays and can be retried.
        if (static_cast<double>(record.time) / 1000.0 > wall + policy.limits.maxAhead) {
            ++run.stats.refused;
            continue;
        }
        // A byte-identical copy of a record we hold had its signature checked when it was stored;
        // matching ids and sizes alone prove nothing, so the bytes are compared.
        const auto* held = run.store.record(slot);
        const bool copy = held && held->raw && (held->raw == raw || *held->raw == *raw);
        if (!copy && !GossipItem::open(*raw)) {
            ++run.stats.refused;
            penalise(from, tuning_.forgedPoints, now);
            if (!peer(from)) return;
            continue;
        }
        // A fetched record ends its fetch. A node that isn't a server hands it on and stores
        // nothing; without a fetch it drops the record. A server goes on to store it either way.
        if (auto fetch = run.fetches.find(slot); fetch != run.fetches.end()) {
            run.fetches.erase(fetch);
            if (!run.server) {
                raiseArchived(record, opened->item);
                continue;
            }
        } else if (!run.server) {
            continue;
        }
        const auto stored = serverStore(*opened, from);
        run.sync.arrived(slot, from, now, stored == Kind::stored);
        // A record already held is acknowledged like a newly stored one, as the sender needs to
        // know only that it is here.
        if (stored == Kind::stored || stored == Kind::held) acks.push_back(record.id);
    }
    if (acks.empty()) return;
    const Peer* sender = peer(from);
    // Acks go to clients, not to other archives. They are split by maxAck: if that were 100, 250
    // ids would leave as 100, 100 and 50.
    if (!sender || sender->archives) return;
    for (std::size_t at = 0; at < acks.size(); at += ArchiveWire::maxAck) {
        const std::size_t n = std::min(ArchiveWire::maxAck, acks.size() - at);
        sendLedger(Wire::LinkKind::ledgerAck,
                   ArchiveWire::ack(std::span<const std::uint64_t>(acks.data() + at, n)), from);
    }
}

// Settles a want whose answer the policy can't open. The packet's signed time is compared with the
// time expected for each slot awaited from this peer, and the slot is then marked refused at that
// time.
void MeshNode::refuseUnopened(const SharedBytes& raw, const Bytes& from, double now) {
    ArchiveRun& run = *archiveRun_;
    auto asked = run.awaiting.find(from);
    if (asked == run.awaiting.end() || !raw) return;
    const auto packet = Wire::peek(*raw);
    if (!packet || packet->kind != Wire::SignedKind::item) return;
    std::vector<ArchiveSlot> matching;
    for (const auto& [slot, at] : asked->second) {
        auto e = run.expected.find(slot);
        if (e != run.expected.end() && e->second == packet->time) matching.push_back(slot);
    }
    // Two awaited slots expecting the same time make the match ambiguous, so neither is settled.
    // The signature must hold as well, or a made-up packet could cancel a want.
    if (matching.size() != 1 || !Wire::verify(*packet)) return;
    const ArchiveSlot slot = matching.front();
    asked->second.erase(slot);
    if (asked->second.empty()) run.awaiting.erase(asked);
    run.expected.erase(slot);
    run.refused[slot] = packet->time;
    run.sync.arrived(slot, from, now, false);
}

void MeshNode::receiveBusy(std::uint8_t kind, std::uint16_t seconds, const Bytes& from, double now) {
    ArchiveRun& run = *archiveRun_;
    ++run.stats.busyReceived;
    // One peer's answer must not stall us for most of a day: whole seconds, 1 to an hour.
    const double held = std::clamp<double>(seconds, 1, tuning_.busyMost);
    // The hold is stretched by a random draw: at now 100, a hold of 30 with a factor of 1.2 ends
    // at 136.
    const double until = now + held * run.budgets.busyStretch.draw(randomUnit());
    run.busyFrom[from][kind] = until;
    // Fetches waiting on this peer are released at once instead of running into the timeout, but
    // aren't due again before the hold ends. Their count of tries stays.
    if (kind == Wire::toRaw(Wire::LinkKind::ledgerWant)) {
        for (auto& [slot, fetch] : run.fetches) {
            if (fetch.asked && *fetch.asked == from) {
                fetch.asked.reset();
                fetch.at = until;
            }
        }
    }
    if (run.server)
        run.sync.busy(kind, from, until);
    else if (kind == Wire::toRaw(Wire::LinkKind::ledgerOffer))
        offeredBusy(from, until);
}

// A fetch's time has two meanings: while asked is set it is when the question went out, and while
// asked is empty it is the earliest moment to ask again. Any code that changes one must set the
// other to match.
void MeshNode::fetchTick(double now) {
    ArchiveRun& run = *archiveRun_;
    if (run.fetches.empty()) return;
    const double timeout = run.budgets.fetchTimeout;
    for (auto it = run.fetches.begin(); it != run.fetches.end();) {
        ArchiveRun::Fetch& f = it->second;
        if (f.asked && now - f.at > timeout) {
            // After a timeout at one or two tries the fetch becomes due in this same pass. At
            // three it is dropped without an answer.
            if (f.tries <= 2) {
                f.asked.reset();
                f.at = now;
            } else {
                it = run.fetches.erase(it);
                continue;
            }
        }
        ++it;
    }
    std::vector<Bytes> ready;
    for (auto& key : linkedArchives())
        if (!isBusy(key, Wire::LinkKind::ledgerWant, now)) ready.push_back(std::move(key));
    if (ready.empty()) return;
    // Sorting gives the turns below a fixed order that doesn't depend on the order of the links.
    std::sort(ready.begin(), ready.end());
    std::vector<ArchiveSlot> due;
    for (const auto& [slot, f] : run.fetches)
        if (!f.asked && f.at <= now) due.push_back(slot);
    if (due.empty()) return;
    std::size_t batchNumber = 0;
    for (std::size_t at = 0; at < due.size(); at += ArchiveWire::maxWant, ++batchNumber) {
        // Each batch costs one token. When the bucket is empty the remaining slots stay due for a
        // later tick.
        if (!run.sendBucket.take(1, now)) return;
        const std::size_t n = std::min(ArchiveWire::maxWant, due.size() - at);
        std::vector<ArchiveSlot> batch(due.begin() + static_cast<std::ptrdiff_t>(at),
                                       due.begin() + static_cast<std::ptrdiff_t>(at + n));
        // The first slot's tries stand for the whole batch. With three servers ready, one earlier
        // try and batch number 1, the turn is (1 + 1) % 3 = 2, so the third server is asked; a
        // retry thus moves on to the next one.
        const int tries = run.fetches.at(batch.front()).tries;
        const std::size_t turn = (static_cast<std::size_t>(std::max(0, tries)) + batchNumber) % ready.size();
        const Bytes& server = ready[turn];
        for (const auto& s : batch) {
            ArchiveRun::Fetch& f = run.fetches.at(s);
            f.tries = tries + 1;
            f.asked = server;
            f.at = now;
        }
        want(batch, server, now);
    }
}

} // namespace voveravu
