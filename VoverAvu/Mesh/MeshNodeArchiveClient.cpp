// An archive client's delivery of its own records: one session per linked archive server, offers
// of what the server has not taken, the records it asks for, and its acknowledgements.
#include "VoverAvu/Mesh/ArchiveRun.hpp"
#include "VoverAvu/Mesh/MeshNode.hpp"
#include "VoverAvu/Wire/ArchiveMessages.hpp"

#include <algorithm>
#include <limits>

namespace voveravu {

namespace {

constexpr std::size_t sendingMax = 160;
// A session with nothing to offer waits until a new own record wakes it.
constexpr double idle = std::numeric_limits<double>::infinity();

} // namespace

void MeshNode::clientTick(double now) {
    ArchiveRun& run = *archiveRun_;
    for (const auto& key : linkedArchives()) {
        if (run.sessions.count(key)) continue;
        ArchiveRun::Session session;
        session.nextOffer = now + run.budgets.offerWait.draw(randomUnit());
        session.busyUntil = longAgo;
        run.sessions.emplace(key, std::move(session));
    }
    std::erase_if(run.sessions, [this](const auto& kv) {
        const Peer* p = peer(kv.first);
        return !p || !p->linked || !p->archives;
    });
    const double wall = wall_();
    for (auto& [key, session] : run.sessions) {
        if (now < session.nextOffer || now < session.busyUntil || !session.sending.empty()) continue;
        const auto slots = offerable(key, now, wall);
        if (!slots.empty()) {
            std::vector<ArchiveStore::Entry> entries;
            for (const auto& s : slots) {
                const auto* held = run.store.record(s);
                if (!held) continue;
                entries.push_back({s, held->time});
                session.offered[s] = now;
                run.store.noteOffered(s, wall);
            }
            run.acksDirty = true;
            sendLedger(Wire::LinkKind::ledgerOffer, ArchiveWire::offer(entries), key);
            session.nextOffer = now + run.budgets.offerGap;
            continue;
        }
        bool awaits = false;
        for (const auto& s : run.store.slots()) {
            if (run.store.isSettled(s, wall, run.budgets.settleCopies, run.budgets.settleAlone)) continue;
            auto d = run.store.deliveries().find(s);
            if (d != run.store.deliveries().end() && d->second.takenBy.count(key)) continue;
            awaits = true;
            break;
        }
        session.nextOffer = awaits ? now + run.budgets.reofferAfter / 2 : idle;
    }
    sendWanted(now);
}

std::vector<ArchiveSlot> MeshNode::offerable(const Bytes& to, double now, double wall) const {
    const ArchiveRun& run = *archiveRun_;
    const ArchiveRun::Session* session = nullptr;
    if (auto it = run.sessions.find(to); it != run.sessions.end()) session = &it->second;
    struct Candidate {
        ArchiveSlot slot;
        double lastOffered;
        std::uint64_t time;
    };
    std::vector<Candidate> candidates;
    const auto& deliveries = run.store.deliveries();
    for (const auto& s : run.store.slots()) {
        auto d = deliveries.find(s);
        if (d != deliveries.end() && d->second.takenBy.count(to)) continue;
        if (session) {
            auto o = session->offered.find(s);
            if (o != session->offered.end() && now - o->second < run.budgets.reofferAfter) continue;
        }
        if (run.store.isSettled(s, wall, run.budgets.settleCopies, run.budgets.settleAlone)) continue;
        candidates.push_back(
            {s, d != deliveries.end() ? d->second.lastOffered : 0, run.store.record(s)->time});
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.lastOffered != b.lastOffered) return a.lastOffered < b.lastOffered;
        return a.time < b.time;
    });
    const auto most = static_cast<std::size_t>(
        std::clamp<std::int64_t>(run.budgets.offerSize, 1, static_cast<std::int64_t>(ArchiveWire::maxOffer)));
    std::vector<ArchiveSlot> slots;
    for (std::size_t i = 0; i < candidates.size() && i < most; ++i)
        slots.push_back(candidates[i].slot);
    return slots;
}

void MeshNode::newRecordToOffer() {
    ArchiveRun& run = *archiveRun_;
    const double now = clock_();
    for (auto& [key, session] : run.sessions)
        session.nextOffer = std::min(
            session.nextOffer, std::max(now + run.budgets.offerWait.draw(randomUnit()), session.busyUntil));
}

void MeshNode::receiveHeldOffer(const std::vector<ArchiveStore::Entry>& entries, const Bytes& from) {
    ArchiveRun& run = *archiveRun_;
    const double wall = wall_();
    bool counted = false;
    for (const auto& e : entries)
        counted = run.store.noteHeld(e.slot, e.version, from, wall) || counted;
    if (counted) run.acksDirty = true;
}

void MeshNode::answerWant(const std::vector<ArchiveSlot>& slots, const Bytes& from) {
    ArchiveRun& run = *archiveRun_;
    auto it = run.sessions.find(from);
    if (it == run.sessions.end()) return;
    auto& sending = it->second.sending;
    for (const auto& s : slots) {
        if (sending.size() >= sendingMax) break;
        if (!run.store.record(s)) continue;
        if (std::find(sending.begin(), sending.end(), s) != sending.end()) continue;
        sending.push_back(s);
    }
}

void MeshNode::receiveAck(const std::vector<std::uint64_t>& ids, const Bytes& from) {
    ArchiveRun& run = *archiveRun_;
    const double wall = wall_();
    std::vector<Bytes> taken;
    for (const auto id : ids) {
        if (!run.store.noteTaken(id, from, wall)) continue;
        Bytes idBytes;
        appendBE(idBytes, id);
        taken.push_back(std::move(idBytes));
    }
    if (taken.empty()) return;
    run.acksDirty = true;
    if (onArchive) onArchive(ArchiveEvent{ArchiveEvent::Delivered{std::move(taken), from}});
}

void MeshNode::offeredBusy(const Bytes& server, double until) {
    auto it = archiveRun_->sessions.find(server);
    if (it == archiveRun_->sessions.end()) return;
    auto& session = it->second;
    session.busyUntil = until;
    session.nextOffer = session.nextOffer == idle ? until : std::max(session.nextOffer, until);
    session.offered.clear();
}

void MeshNode::sendWanted(double now) {
    ArchiveRun& run = *archiveRun_;
    if (run.sessions.empty()) return;
    // The sessions' map is ordered by key bytes already.
    std::vector<Bytes> keys;
    for (const auto& [key, session] : run.sessions)
        keys.push_back(key);
    std::size_t turn = 0;
    while (run.sendBucket.available(now) >= 1) {
        std::optional<std::size_t> found;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const std::size_t at = (turn + i) % keys.size();
            if (!run.sessions.at(keys[at]).sending.empty()) {
                found = at;
                break;
            }
        }
        if (!found) return;
        turn = *found + 1;
        const Bytes& key = keys[*found];
        auto& sending = run.sessions.at(key).sending;
        std::vector<ArchiveSlot> kept;
        std::vector<SharedBytes> raws;
        for (const auto& s : sending) {
            if (const auto* held = run.store.record(s)) {
                kept.push_back(s);
                raws.push_back(held->raw);
            }
        }
        const auto packed = ArchiveWire::records(raws);
        const std::size_t used = std::min(packed.count, kept.size());
        sending.assign(kept.begin() + static_cast<std::ptrdiff_t>(used), kept.end());
        const auto written = ArchiveWire::readRecords(packed.data);
        if (written && !written->empty() && run.sendBucket.take(1, now))
            sendLedger(Wire::LinkKind::ledgerRecords, packed.data, key);
    }
}

} // namespace voveravu
