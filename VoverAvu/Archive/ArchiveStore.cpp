/*
 * Keeps the newest record of each slot in memory, within limits on count, bytes, writers and
 * strangers, and lets two stores find what they lack of each other. Records sit in dense chunks;
 * an open-addressed index leads from a slot to its position, and sorted leaf lists with three
 * levels of digests summarise the same slots. `insert` and `remove` must change all of these
 * together, or lookups and comparisons drift apart. Comparing starts at `root`, narrows through
 * `digests` and `differing`, and ends with `entries` and `compare` on single leaves. Delivery
 * notes follow a record and start afresh when a newer one replaces it.
 */
#include "VoverAvu/Archive/ArchiveStore.hpp"

#include <algorithm>
#include <array>
#include <cassert>

namespace voveravu {

// The slot hash's keyed mix over the key's first 16 bytes.
std::size_t ArchiveStore::KeyHash::operator()(const Key32& k) const noexcept {
    return ArchiveSlot::Hash{}(ArchiveSlot{readBE<std::uint64_t>(k, 0), readBE<std::uint64_t>(k, 8)});
}

// The id is the first 8 bytes of the raw bytes' SHA-256, read big-endian. It is set in the body
// because the hash reads the member, which must have taken over the buffer first.
ArchiveStore::Record::Record(SharedBytes raw, const Key32& writer, std::uint8_t topic, std::uint64_t time)
    : raw(std::move(raw)), writer(writer), topic(topic), time(time) {
    id = readBE<std::uint64_t>(sha256(bytes()), 0);
}

Bytes ArchiveStore::Record::idBytes() const {
    Bytes out;
    out.reserve(8);
    appendBE(out, id);
    return out;
}

bool ArchiveStore::Record::operator==(const Record& other) const {
    const ByteView a = bytes(), b = other.bytes();
    return id == other.id && writer == other.writer && topic == other.topic && time == other.time &&
           std::equal(a.begin(), a.end(), b.begin(), b.end());
}

ArchiveStore::ArchiveStore() = default;

// The tree is allocated by the first insert, so a store that never held a record does not pay for
// it. Readers must therefore cope with empty vectors, as `leafList` and `digests` do; `remove`
// need not, since a held slot implies the tree exists.
void ArchiveStore::makeTree() {
    if (!leaves_.empty()) return;
    leaves_.resize(leafCount);
    leafDigests_.resize(leafCount);
    midDigests_.resize(midCount);
    topDigests_.resize(topCount);
}

const std::vector<ArchiveSlot>& ArchiveStore::leafList(int leaf) const {
    static const std::vector<ArchiveSlot> none;
    return leaves_.empty() ? none : leaves_[static_cast<std::size_t>(leaf)];
}

// The digest contribution of one slot at one version: the slot's 16 bytes and the version's 8, all
// big-endian, hashed and cut to 64 bits. The fixed byte order makes hosts of different endianness
// agree on the mark.
std::uint64_t ArchiveStore::mark(const ArchiveSlot& slot, std::uint64_t version) {
    std::array<std::uint8_t, ArchiveSlot::size + 8> in{};
    for (int i = 0; i < 8; ++i) {
        in[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(slot.hi >> (56 - 8 * i));
        in[static_cast<std::size_t>(8 + i)] = static_cast<std::uint8_t>(slot.lo >> (56 - 8 * i));
        in[static_cast<std::size_t>(16 + i)] = static_cast<std::uint8_t>(version >> (56 - 8 * i));
    }
    return readBE<std::uint64_t>(sha256(in), 0);
}

std::size_t ArchiveStore::lowerBound(const std::vector<ArchiveSlot>& sorted, const ArchiveSlot& slot) {
    return static_cast<std::size_t>(std::lower_bound(sorted.begin(), sorted.end(), slot) - sorted.begin());
}

// One mark goes into one digest on each level: leaf 0x2A7 also counts in mid 0x2A and top 0x2.
// Sums do not depend on order, so stores that took the same records in different orders reach the
// same digests.
void ArchiveStore::addMark(int leaf, std::uint64_t mark) {
    for (Digest* d :
         {&leafDigests_[static_cast<std::size_t>(leaf)], &midDigests_[static_cast<std::size_t>(leaf >> 4)],
          &topDigests_[static_cast<std::size_t>(leaf >> 8)]}) {
        d->count += 1;
        d->sum += mark;
    }
}

// Must get the very mark that was added for the slot, which is why `Held` keeps it; any other
// value would leave the sums wrong for good.
void ArchiveStore::removeMark(int leaf, std::uint64_t mark) {
    for (Digest* d :
         {&leafDigests_[static_cast<std::size_t>(leaf)], &midDigests_[static_cast<std::size_t>(leaf >> 4)],
          &topDigests_[static_cast<std::size_t>(leaf >> 8)]}) {
        d->count -= 1;
        d->sum -= mark;
    }
}

// Finds the entry of `slot`, or the empty one where it would go. An entry holds the hash head in
// its upper 32 bits and position + 1 in its lower 32, so 0 can mean empty. The search ends only
// because the index always has free entries, and the mask needs a size that is a power of two;
// `index_` must not be empty.
std::size_t ArchiveStore::probe(const ArchiveSlot& slot, std::uint32_t head) const {
    const std::size_t mask = index_.size() - 1;
    for (std::size_t i = head & mask;; i = (i + 1) & mask) {
        const std::uint64_t e = index_[i];
        if (e == 0) return i;
        // The head is compared first, so a record is looked up only when the hash already matches.
        if (static_cast<std::uint32_t>(e >> 32) == head && at((e & 0xFFFF'FFFFu) - 1).slot == slot) return i;
    }
}

std::size_t ArchiveStore::find(const ArchiveSlot& slot) const {
    if (index_.empty()) return absent;
    const std::uint64_t e = index_[probe(slot, hashHead(slot))];
    return e == 0 ? absent : static_cast<std::size_t>((e & 0xFFFF'FFFFu) - 1);
}

const ArchiveStore::Held* ArchiveStore::held(const ArchiveSlot& slot) const {
    const std::size_t position = find(slot);
    return position == absent ? nullptr : &at(position);
}

// Starts at 16 entries and doubles, which keeps the size a power of two. Entries are placed again
// by the head they carry, without touching the records; their positions do not change.
void ArchiveStore::growIndex() {
    std::vector<std::uint64_t> old = std::move(index_);
    index_.assign(std::max<std::size_t>(16, old.size() * 2), 0);
    const std::size_t mask = index_.size() - 1;
    for (const std::uint64_t e : old) {
        if (e == 0) continue;
        std::size_t i = (e >> 32) & mask;
        while (index_[i] != 0)
            i = (i + 1) & mask;
        index_[i] = e;
    }
}

void ArchiveStore::eraseEntry(std::size_t entry) {
    // Backward shift: later entries of the run move up into the hole unless that would put them
    // before their home, so no probe ever stops early at a gap.
    const std::size_t mask = index_.size() - 1;
    std::size_t hole = entry;
    for (std::size_t j = (entry + 1) & mask; index_[j] != 0; j = (j + 1) & mask) {
        const std::size_t home = (index_[j] >> 32) & mask;
        // True when the entry's home lies after the hole and up to its own place, going round the
        // end of the table; such an entry must stay. With the hole at 3, an entry at 4 whose home
        // is 3 moves into it, then one at 5 whose home is 5 stays, and one at 6 whose home is 4
        // moves to 4.
        const bool homeInGap = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
        if (!homeInGap) {
            index_[hole] = index_[j];
            hole = j;
        }
    }
    index_[hole] = 0;
}

bool ArchiveStore::writerHasRoom(const Key32& writer) const {
    const auto it = perWriter_.find(writer);
    const std::int64_t c = it == perWriter_.end() ? 0 : it->second;
    if (c < maxPerWriter) return true;
    // The rule is asked only for writers past the common quota.
    return c < maxPerExempt && exempt && exempt(ByteView(writer));
}

// Without a `known` rule nobody is a stranger, and an exempt writer is not one even when `known`
// does not recognise it.
bool ArchiveStore::isStranger(const Key32& writer) const {
    if (!known) return false;
    const ByteView key(writer);
    return !known(key) && !(exempt && exempt(key));
}

std::int64_t ArchiveStore::strangerBytes(const Key32& writer) const {
    const auto it = strangers_.find(writer);
    return it == strangers_.end() ? 0 : it->second;
}

// Tells whether a stranger's memory may grow by `change` bytes; an empty result means yes. A
// change that shrinks or keeps the size passes even when a limit is already exceeded. A writer
// with nothing charged yet also pays `strangerOverhead`, just as `chargeStranger` will book it, so
// the two must stay in step.
std::optional<ArchiveStore::Outcome> ArchiveStore::strangerRoom(const Key32& writer,
                                                                std::int64_t change) const {
    if (!boundsStrangers || change <= 0) return std::nullopt;
    const std::int64_t mine = strangerBytes(writer);
    const std::int64_t cost = change + (mine == 0 ? strangerOverhead : 0);
    if (mine + cost > maxPerStrangerBytes) return Outcome::writerFull();
    if (strangerBytes_ + cost > maxStrangerBytes) return Outcome::full();
    return std::nullopt;
}

// Keeps `strangerBytes_` equal to the sum over `strangers_`. The first charge adds the writer's
// own overhead; once removals bring the writer down to that overhead alone, it holds no records,
// and the overhead is given back with the entry.
void ArchiveStore::chargeStranger(const Key32& writer, std::int64_t change) {
    auto [it, made] = strangers_.try_emplace(writer, 0);
    if (made) {
        it->second = strangerOverhead;
        strangerBytes_ += strangerOverhead;
    }
    it->second += change;
    strangerBytes_ += change;
    if (it->second <= strangerOverhead) {
        strangerBytes_ -= it->second;
        strangers_.erase(it);
    }
}

// Stores a new slot or replaces an older record in a held one. Each limit is checked before the
// first change on its path, so a refused record leaves the store as it was.
ArchiveStore::Outcome ArchiveStore::insert(Record record, const ArchiveSlot& slot) {
    const std::int64_t size = record.size();
    const std::uint32_t head = hashHead(slot);
    // With an empty index 0 is only a placeholder; the growth step below always runs then and
    // probes again.
    std::size_t entry = index_.empty() ? 0 : probe(slot, head);
    if (!index_.empty() && index_[entry] != 0) {
        Held& h = at((index_[entry] & 0xFFFF'FFFFu) - 1);
        // An equal or older record is reported as held, so offering the same record twice changes
        // nothing.
        if (!record.isNewer(h.record)) return Outcome::held();
        const std::int64_t newBytes = bytes_ - h.record.size() + size;
        if (newBytes > maxBytes) return Outcome::full();
        // The flag from the first insert decides, not a new call of the rules, so that what was
        // charged is also what gets released if the rules' answers change. Only the difference in
        // size is charged, as the overheads are already paid.
        if (h.stranger) {
            if (auto refused = strangerRoom(record.writer, size - h.record.size())) return *refused;
            chargeStranger(record.writer, size - h.record.size());
        }
        const std::uint64_t newMark = mark(slot, record.time);
        removeMark(slot.leaf(), h.mark);
        addMark(slot.leaf(), newMark);
        bytes_ = newBytes;
        // The id is dropped only while it still leads to this slot; another slot may have taken
        // over the same id.
        if (auto b = byID_.find(h.record.id); b != byID_.end() && b->second == slot) byID_.erase(b);
        if (tracksDeliveries) {
            byID_[record.id] = slot;
            // Takers confirmed the old record, not this one, so counting starts again from none.
            deliveries_[slot] = Delivery{};
        }
        // Writer and topic counts are left alone, which relies on a slot belonging to one writer
        // and topic, as `ArchivePolicy::open` derives it.
        h.record = std::move(record);
        h.mark = newMark;
        return Outcome::stored(true);
    }
    // The position limit is separate from the configured one because position + 1 has to fit in
    // the 32 bits an index entry has for it.
    if (count() >= maxRecords || count_ >= maxPositions) return Outcome::full();
    if (bytes_ + size > maxBytes) return Outcome::full();
    if (!writerHasRoom(record.writer)) return Outcome::writerFull();
    const bool stranger = isStranger(record.writer);
    if (stranger) {
        if (auto refused = strangerRoom(record.writer, size + recordOverhead)) return *refused;
        chargeStranger(record.writer, size + recordOverhead);
    }

    // At most three quarters full, so probe runs stay short.
    if ((count_ + 1) * 4 > index_.size() * 3) {
        growIndex();
        entry = probe(slot, head);
    }
    const std::uint64_t m = mark(slot, record.time);
    makeTree();
    ++perWriter_[record.writer];
    ++perTopic_[record.topic];
    bytes_ += size;
    auto& leaf = leaves_[static_cast<std::size_t>(slot.leaf())];
    leaf.insert(leaf.begin() + static_cast<std::ptrdiff_t>(lowerBound(leaf, slot)), slot);
    addMark(slot.leaf(), m);
    if (tracksDeliveries) {
        byID_[record.id] = slot;
        deliveries_[slot] = Delivery{};
    }
    if (chunks_.empty() || chunks_.back().size() == chunkSize) chunks_.emplace_back();
    // New records go to the end, at position `count_`, which is why the index entry below stores
    // `count_ + 1` before the count goes up.
    chunks_.back().push_back(Held{slot, std::move(record), m, stranger});
    index_[entry] = static_cast<std::uint64_t>(head) << 32 | (count_ + 1);
    ++count_;
    return Outcome::stored(false);
}

// Takes the record out and returns it, or nothing when the slot is not held. The last record may
// change position, so pointers from `record` or `held` must not be kept across this call.
std::optional<ArchiveStore::Record> ArchiveStore::remove(const ArchiveSlot& slot) {
    if (index_.empty()) return std::nullopt;
    const std::size_t entry = probe(slot, hashHead(slot));
    if (index_[entry] == 0) return std::nullopt;
    const std::size_t position = (index_[entry] & 0xFFFF'FFFFu) - 1;
    Held h = std::move(at(position));
    // The entry goes first, while the index is still consistent; afterwards no probe can reach the
    // emptied position.
    eraseEntry(entry);
    // The last record fills the gap, so the chunks stay dense.
    const std::size_t last = count_ - 1;
    if (position != last) {
        Held& moving = at(last);
        const std::size_t movingEntry = probe(moving.slot, hashHead(moving.slot));
        // Only the position half changes, the hash head stays. Removing position 3 of 10 records
        // moves position 9 there, and the entry's lower half goes from 10 to 4.
        index_[movingEntry] = (index_[movingEntry] & 0xFFFF'FFFF'0000'0000u) | (position + 1);
        at(position) = std::move(moving);
    }
    chunks_.back().pop_back();
    if (chunks_.back().empty()) chunks_.pop_back();
    --count_;

    // Counts that reach zero are erased, so the maps name only writers and topics that hold
    // something.
    if (auto w = perWriter_.find(h.record.writer); w != perWriter_.end() && --w->second <= 0)
        perWriter_.erase(w);
    if (auto t = perTopic_.find(h.record.topic); t != perTopic_.end() && --t->second <= 0) perTopic_.erase(t);
    bytes_ -= h.record.size();
    // Gives back exactly what `insert` charged, the size with the record's overhead, going by the
    // stored flag.
    if (h.stranger) chargeStranger(h.record.writer, -(h.record.size() + recordOverhead));
    auto& leaf = leaves_[static_cast<std::size_t>(slot.leaf())];
    const std::size_t where = lowerBound(leaf, slot);
    assert(where < leaf.size() && leaf[where] == slot && "every held slot sits in its leaf list");
    if (where < leaf.size() && leaf[where] == slot)
        leaf.erase(leaf.begin() + static_cast<std::ptrdiff_t>(where));
    removeMark(slot.leaf(), h.mark);
    // Dropped whether or not tracking is on now: it may have been on when the record came in.
    if (auto b = byID_.find(h.record.id); b != byID_.end() && b->second == slot) byID_.erase(b);
    deliveries_.erase(slot);
    return std::move(h.record);
}

const ArchiveStore::Record* ArchiveStore::record(const ArchiveSlot& slot) const {
    const Held* h = held(slot);
    return h ? &h->record : nullptr;
}

// Slots come in chunk order, neither sorted nor by time, and a removal can change that order.
std::vector<ArchiveSlot> ArchiveStore::slots() const {
    std::vector<ArchiveSlot> out;
    out.reserve(count_);
    for (const auto& chunk : chunks_)
        for (const Held& h : chunk)
            out.push_back(h.slot);
    return out;
}

std::vector<ArchiveStore::Record> ArchiveStore::records() const {
    std::vector<Record> out;
    out.reserve(count_);
    for (const auto& chunk : chunks_)
        for (const Held& h : chunk)
            out.push_back(h.record);
    return out;
}

std::optional<ArchiveSlot> ArchiveStore::slot(std::uint64_t id) const {
    const auto it = byID_.find(id);
    if (it == byID_.end()) return std::nullopt;
    return it->second;
}

// Each leaf belongs to one top digest, so summing the top level covers the whole store; an empty
// store gives zeros.
ArchiveStore::Digest ArchiveStore::root() const {
    Digest r;
    for (const Digest& d : topDigests_) {
        r.count += d.count;
        r.sum += d.sum;
    }
    return r;
}

// The digests of one node's children: level 0 is the root with node 0, level 1 takes a top index
// and level 2 a mid index. Level 2, node 42 gives the leaves from 672 to 687.
std::optional<std::vector<ArchiveStore::Digest>> ArchiveStore::digests(int level, int node) const {
    const std::vector<Digest>* list = nullptr;
    int nodes = 0;
    switch (level) {
    case 0:
        list = &topDigests_, nodes = 1;
        break;
    case 1:
        list = &midDigests_, nodes = topCount;
        break;
    case 2:
        list = &leafDigests_, nodes = midCount;
        break;
    default:
        return std::nullopt;
    }
    if (node < 0 || node >= nodes) return std::nullopt;
    // A store without a tree answers with zero digests, so it can still be compared; an empty
    // result is kept for questions that name no node.
    if (list->empty()) return std::vector<Digest>(static_cast<std::size_t>(fanOut));
    const auto first = list->begin() + static_cast<std::ptrdiff_t>(node) * fanOut;
    return std::vector<Digest>(first, first + fanOut);
}

// When the node does not exist or `theirs` has the wrong length, every child counts as differing,
// so nothing is taken for equal without a comparison.
std::vector<int> ArchiveStore::differing(int level, int node, const std::vector<Digest>& theirs) const {
    std::vector<int> out;
    const auto ours = digests(level, node);
    for (int i = 0; i < fanOut; ++i)
        if (!ours || theirs.size() != static_cast<std::size_t>(fanOut) ||
            (*ours)[static_cast<std::size_t>(i)] != theirs[static_cast<std::size_t>(i)])
            out.push_back(i);
    return out;
}

// One page of a leaf's slots in order, starting at `from` itself if it is held. From a list of
// 100, a limit of 40 at the start gives 40 entries with `more` set. A negative limit counts as 0,
// which gives no entries but still reports whether some remain.
ArchiveStore::Page ArchiveStore::entries(int leaf, const ArchiveSlot& from, std::int64_t limit) const {
    Page page;
    if (leaf < 0 || leaf >= leafCount) return page;
    const auto& list = leafList(leaf);
    std::size_t i = lowerBound(list, from);
    const std::size_t take =
        std::min<std::size_t>(list.size() - i, static_cast<std::size_t>(std::max<std::int64_t>(limit, 0)));
    page.entries.reserve(take);
    for (const std::size_t end = i + take; i < end; ++i)
        page.entries.push_back({list[i], held(list[i])->record.time});
    page.more = i < list.size();
    return page;
}

// Slots we lack or hold in an older version, in the order of `theirs`; repeated slots are not
// merged here, as they are in `compare`.
std::vector<ArchiveSlot> ArchiveStore::wanted(const std::vector<Entry>& theirs) const {
    std::vector<ArchiveSlot> out;
    for (const Entry& e : theirs) {
        const Record* mine = record(e.slot);
        if (!mine || mine->time < e.version) out.push_back(e.slot);
    }
    return out;
}

// Walks both sorted lists side by side: what only they have, or have newer, is wanted; what only
// we have, or have newer, is offered; equal versions are in neither list. Their entries of other
// leaves or before `from` are ignored.
ArchiveStore::Comparison ArchiveStore::compare(const std::vector<Entry>& theirs, int leaf,
                                               const ArchiveSlot& from, bool more) const {
    Comparison out;
    if (leaf < 0 || leaf >= leafCount) return out;
    std::vector<Entry> kept;
    kept.reserve(theirs.size());
    for (const Entry& e : theirs)
        if (e.slot.leaf() == leaf && !(e.slot < from)) kept.push_back(e);
    std::sort(kept.begin(), kept.end(), [](const Entry& a, const Entry& b) {
        return a.slot != b.slot ? a.slot < b.slot : a.version > b.version;
    });
    // A slot listed twice counts once, at its newest version, so it is never wanted twice.
    kept.erase(std::unique(kept.begin(), kept.end(),
                           [](const Entry& a, const Entry& b) { return a.slot == b.slot; }),
               kept.end());
    // When they have more to come, their silence past the last slot listed proves nothing. If they
    // list 3 and 7 and we hold 3, 5 and 9, then 5 is offered, but 9 only when `more` is false.
    const bool bounded = more && !kept.empty();
    const ArchiveSlot bound = bounded ? kept.back().slot : ArchiveSlot::zero;

    const auto& ours = leafList(leaf);
    std::size_t i = lowerBound(ours, from), j = 0;
    const auto withinBound = [&](const ArchiveSlot& s) { return !bounded || !(bound < s); };
    while (i < ours.size() && withinBound(ours[i]) && j < kept.size()) {
        const ArchiveSlot& mine = ours[i];
        const Entry& their = kept[j];
        if (mine < their.slot) {
            out.offer.push_back({mine, held(mine)->record.time});
            ++i;
        } else if (their.slot < mine) {
            out.want.push_back(their.slot);
            ++j;
        } else {
            const std::uint64_t version = held(mine)->record.time;
            if (their.version > version)
                out.want.push_back(mine);
            else if (version > their.version)
                out.offer.push_back({mine, version});
            ++i, ++j;
        }
    }
    // What is left of theirs lies before our next slot or past our last one, so we hold none of
    // it.
    for (; j < kept.size(); ++j)
        out.want.push_back(kept[j].slot);
    for (; i < ours.size() && withinBound(ours[i]); ++i)
        out.offer.push_back({ours[i], held(ours[i])->record.time});
    return out;
}

// Skips the `beyond` newest records and returns the rest, still newest first: times 50, 40, 30 and
// 20 with `beyond` 2 give the slots of 30 and 20. `beyond` must lie between 0 and the size of
// `chosen`, which both `oldest` overloads ensure before calling.
std::vector<ArchiveSlot> ArchiveStore::newestFirst(std::vector<const Held*> chosen, std::int64_t beyond) {
    // Newest by the replacement rule's order, then by slot, so equal times come out the same way
    // on every run.
    std::sort(chosen.begin(), chosen.end(), [](const Held* a, const Held* b) {
        if (a->record.time != b->record.time) return a->record.time > b->record.time;
        if (a->record.id != b->record.id) return a->record.id > b->record.id;
        return b->slot < a->slot;
    });
    std::vector<ArchiveSlot> out;
    out.reserve(chosen.size() - static_cast<std::size_t>(beyond));
    for (std::size_t k = static_cast<std::size_t>(beyond); k < chosen.size(); ++k)
        out.push_back(chosen[k]->slot);
    return out;
}

std::vector<ArchiveSlot> ArchiveStore::oldest(std::uint8_t topic, std::int64_t beyond) const {
    beyond = std::max<std::int64_t>(beyond, 0);
    const auto t = perTopic_.find(topic);
    // The topic's count settles the common case without a walk over all records.
    if (t == perTopic_.end() || t->second <= beyond) return {};
    std::vector<const Held*> chosen;
    chosen.reserve(static_cast<std::size_t>(t->second));
    for (const auto& chunk : chunks_)
        for (const Held& h : chunk)
            if (h.record.topic == topic) chosen.push_back(&h);
    return newestFirst(std::move(chosen), beyond);
}

std::vector<ArchiveSlot> ArchiveStore::oldest(std::int64_t beyond) const {
    beyond = std::max<std::int64_t>(beyond, 0);
    if (count() <= beyond) return {};
    std::vector<const Held*> chosen;
    chosen.reserve(count_);
    for (const auto& chunk : chunks_)
        for (const Held& h : chunk)
            chosen.push_back(&h);
    return newestFirst(std::move(chosen), beyond);
}

// Returns the slot only when `by` is new for this record. An unknown id or a repeated taker gives
// nothing, and the time of the first taking is kept.
std::optional<ArchiveSlot> ArchiveStore::noteTaken(std::uint64_t id, const Bytes& by, double at) {
    const auto it = byID_.find(id);
    if (it == byID_.end()) return std::nullopt;
    const auto [taker, isNew] = deliveries_[it->second].takenBy.try_emplace(by, at);
    if (!isNew) return std::nullopt;
    return it->second;
}

// Holding a newer version counts as well, since that taker no longer needs ours; an older version
// does not. True only the first time for each taker.
bool ArchiveStore::noteHeld(const ArchiveSlot& slot, std::uint64_t version, const Bytes& by, double at) {
    const Record* mine = record(slot);
    if (!mine || version < mine->time) return false;
    return deliveries_[slot].takenBy.try_emplace(by, at).second;
}

void ArchiveStore::noteOffered(const ArchiveSlot& slot, double at) {
    // The check keeps `[]` from creating a delivery for a slot that is not held, which no removal
    // would clean up.
    if (held(slot)) deliveries_[slot].lastOffered = at;
}

// Call it after the record is back in the store. The id must match, so notes saved for an earlier
// record are not applied to the one that replaced it.
void ArchiveStore::restore(const Delivery& delivery, const ArchiveSlot& slot, std::uint64_t id) {
    const Record* mine = record(slot);
    if (mine && mine->id == id) deliveries_[slot] = delivery;
}

// Settled with enough takers, or when the earliest one is at least `alone` seconds past. With
// `copies` 2 and `alone` 604,800, a single taker at time 1,000 settles the record from 605,800 on.
// Without takers it is never settled, whatever `copies` says.
bool ArchiveStore::isSettled(const ArchiveSlot& slot, double now, std::int64_t copies, double alone) const {
    const auto it = deliveries_.find(slot);
    if (it == deliveries_.end() || it->second.takenBy.empty()) return false;
    const auto& takers = it->second.takenBy;
    if (static_cast<std::int64_t>(takers.size()) >= copies) return true;
    double first = takers.begin()->second;
    for (const auto& [key, when] : takers)
        first = std::min(first, when);
    return now - alone >= first;
}

} // namespace voveravu
