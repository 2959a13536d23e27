// The record archive on the node: its start, tick, stop and status, and the owner's operations that
// hand own records in and read the archive back.
#include "VoverAvu/Mesh/ArchiveRun.hpp"
#include "VoverAvu/Mesh/MeshNode.hpp"

#include <algorithm>

namespace voveravu {

namespace {

// The node's tick may run long before the owner starts the archive; a run without a policy stands
// in for the state a fresh node holds.
ArchiveRun& runOf(std::shared_ptr<ArchiveRun>& run) {
    if (!run) run = std::make_shared<ArchiveRun>();
    return *run;
}

} // namespace

std::optional<Bytes> MeshNode::record(const GossipItem& item) {
    const auto& policy = config_.archive;
    if (!policy) return std::nullopt;
    if (!policy->topics.count(item.topic)) return std::nullopt;
    if (policy->limits.maxRecord < 0 ||
        item.body.size() > static_cast<std::uint64_t>(policy->limits.maxRecord))
        return std::nullopt;
    if (!policy->subject) return std::nullopt;
    const Key32& own = identity_.publicKey();
    if (!policy->subject(item.topic, item.body, ByteView(own.data(), own.size()))) return std::nullopt;
    auto sealed = sign(item, identity_, wallMs());
    if (!sealed || sealed->size() > static_cast<std::uint64_t>(policy->limits.maxRecord)) return std::nullopt;
    std::weak_ptr<MeshNode> weak = weak_from_this();
    queue_->post([weak, raw = *sealed] {
        if (auto node = weak.lock()) node->keepOwn(raw);
    });
    return sealed;
}

bool MeshNode::keep(ByteView signedRecord) {
    const auto& policy = config_.archive;
    if (!policy) return false;
    auto shared = share(Bytes(signedRecord.begin(), signedRecord.end()));
    const auto opened = policy->open(shared);
    if (!opened || opened->record.writer != identity_.publicKey()) return false;
    if (!GossipItem::open(*shared)) return false;
    std::weak_ptr<MeshNode> weak = weak_from_this();
    queue_->post([weak, raw = *shared] {
        if (auto node = weak.lock()) node->keepOwn(raw);
    });
    return true;
}

void MeshNode::raiseArchived(const ArchiveStore::Record& record, const GossipItem& item) {
    if (!onArchive) return;
    ArchiveEvent event{ArchiveEvent::Archived{
        record.raw, item, Bytes(record.writer.begin(), record.writer.end()), record.time}};
    onArchive(event);
}

void MeshNode::keepOwn(const Bytes& raw) {
    ArchiveRun& run = runOf(archiveRun_);
    if (!run.started) {
        if (run.early.size() < ArchiveRun::earlyMax) run.early.push_back(raw);
        return;
    }
    if (!run.policy) return;
    auto opened = run.policy->open(share(raw));
    if (!opened) return;
    if (run.server) {
        serverStore(*opened, std::nullopt);
        return;
    }
    if (run.keep(*opened) != ArchiveStore::Outcome::Kind::stored) return;
    run.acksDirty = true;
    newRecordToOffer();
}

ArchiveStore::Outcome::Kind MeshNode::serverStore(const ArchivePolicy::Opened& opened,
                                                  const std::optional<Bytes>& from) {
    ArchiveRun& run = *archiveRun_;
    const ArchiveStore::Record& record = opened.record;
    const auto kind = run.keep(opened);
    using Kind = ArchiveStore::Outcome::Kind;
    if (kind == Kind::stored) {
        run.noteFresh({opened.slot, record.time}, from);
        if (from) ++run.stats.received;
        raiseArchived(record, opened.item);
    } else if (kind == Kind::writerFull || kind == Kind::full) {
        run.refused[opened.slot] = record.time;
        ++run.stats.refused;
    }
    return kind;
}

void MeshNode::archivedEntries(std::function<void(std::vector<ArchiveStore::Entry>)> done) {
    std::weak_ptr<MeshNode> weak = weak_from_this();
    queue_->post([weak, done = std::move(done)] {
        auto node = weak.lock();
        if (!node) return;
        std::vector<ArchiveStore::Entry> entries;
        const ArchiveRun& run = runOf(node->archiveRun_);
        if (run.started) {
            for (const auto& s : run.store.slots())
                if (const auto* held = run.store.record(s)) entries.push_back({s, held->time});
        }
        done(std::move(entries));
    });
}

void MeshNode::archivedRecords(std::function<void(std::vector<Bytes>)> done) {
    std::weak_ptr<MeshNode> weak = weak_from_this();
    queue_->post([weak, done = std::move(done)] {
        auto node = weak.lock();
        if (!node) return;
        std::vector<Bytes> records;
        const ArchiveRun& run = runOf(node->archiveRun_);
        if (run.started)
            for (const auto& r : run.store.records())
                records.emplace_back(r.bytes().begin(), r.bytes().end());
        done(std::move(records));
    });
}

void MeshNode::fetch(const std::vector<Bytes>& slots) {
    std::vector<ArchiveSlot> wanted;
    for (const auto& data : slots)
        if (auto s = ArchiveSlot::fromData(data)) wanted.push_back(*s);
    std::weak_ptr<MeshNode> weak = weak_from_this();
    queue_->post([weak, wanted = std::move(wanted)] {
        auto node = weak.lock();
        if (!node) return;
        ArchiveRun& run = runOf(node->archiveRun_);
        if (!run.started || wanted.empty()) return;
        const std::size_t count = std::min(wanted.size(), ArchiveRun::fetchesMax);
        for (std::size_t i = 0; i < count; ++i) {
            const ArchiveSlot& s = wanted[i];
            if (const auto* held = run.store.record(s); held && run.policy) {
                const ArchiveStore::Record record = *held;
                if (auto opened = run.policy->open(record.raw)) {
                    node->raiseArchived(record, opened->item);
                    continue;
                }
            }
            if (!run.fetches.count(s) && run.fetches.size() < ArchiveRun::fetchesMax)
                run.fetches.emplace(s, ArchiveRun::Fetch{});
        }
    });
}

ArchiveStatus MeshNode::archiveStatus() const {
    std::lock_guard guard(snapshotLock_);
    return snapshot_.archive;
}

Bytes MeshNode::slot(ByteView writer, std::uint8_t topic, ByteView subject) {
    return ArchiveSlot::derive(writer, topic, subject).data();
}

void MeshNode::archiveStart() {
    std::vector<Bytes> early = std::move(runOf(archiveRun_).early);
    if (!config_.archive) {
        archiveRun_ = std::make_shared<ArchiveRun>();
        archive_ = {};
        return;
    }
    auto run = std::make_shared<ArchiveRun>(config_.archive, config_.archives, startedAt_);
    run->applyQuotas(identity_.publicKey());
    if (config_.archiveDirectory)
        run->openLog(*config_.archiveDirectory, config_.network, config_.archiveLog);
    run->loadFromDisk(identity_.publicKey());
    run->started = true;
    archiveRun_ = std::move(run);
    archive_.server = archiveRun_->server;
    archive_.hasPolicy = true;
    for (const auto& raw : early)
        keepOwn(raw);
}

bool MeshNode::archiveKeepsTopic(std::uint8_t topic) const {
    return archiveRun_ && archiveRun_->started && archiveRun_->policy &&
           archiveRun_->policy->topics.count(topic);
}

void MeshNode::archiveStop() {
    if (archiveRun_) archiveRun_->close();
}

void MeshNode::archiveTick(double now) {
    if (!archiveRun_ || !archiveRun_->started) return;
    if (archiveRun_->server) {
        intakeTick(now);
        inventoryTick(now);
        syncTick(now);
    } else {
        clientTick(now);
    }
    fetchTick(now);
    archiveRun_->upkeep(now, [this](const Bytes& key) {
        auto it = peers_.find(key);
        return it == peers_.end() || !it->second.linked;
    });
}

ArchiveStatus MeshNode::archiveStatus(double) const {
    if (!archiveRun_) return {};
    return archiveRun_->status(wall_(), static_cast<std::int64_t>(linkedArchives().size()));
}

void MeshNode::fillArchiveSnapshot(MeshSnapshot& snapshot, double now) const {
    snapshot.archive = archiveStatus(now);
}

} // namespace voveravu
