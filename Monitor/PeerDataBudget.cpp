/*
 * Keeps the books on slots and their holders and picks what to drop when they grow too large.
 * slots_ owns each slot's record; holders_ keeps every holder's total and its slots by age, and
 * bySize_ ranks the holders. charge(), release() and retain() keep these in step with held_ and
 * perStore_, but charging never drops anything: the total may stand over the limit until settle()
 * runs. settle() checks shares only for the holders in touched_, so whatever can push a holder
 * over its share must put it there.
 */
#include "Monitor/PeerDataBudget.hpp"

#include <algorithm>
#include <cassert>

namespace monitor {

namespace {

// Writers and linked nodes are told apart by the first letter of their ids: a rider that sends
// its own messages is both, under one key.
std::string writerID(const std::string& hex) {
    return "w" + hex;
}
std::string linkID(const std::string& hex) {
    return "n" + hex;
}

// "writer 1a2b3c4d" or "node 1a2b3c4d", for the log line.
std::string shown(const std::string& id) {
    return (id[0] == 'w' ? "writer " : "node ") + id.substr(1, 8);
}

} // namespace

PeerDataBudget::PeerDataBudget(std::int64_t limit) : limit_(std::max<std::int64_t>(limit, 0)) {}

void PeerDataBudget::setLimit(std::int64_t bytes) {
    limit_ = std::max<std::int64_t>(bytes, 0);
    // A lower limit shrinks every share, so holders that haven't grown may now be over theirs and
    // need checking too.
    for (const auto& [id, holder] : holders_)
        touched_.insert(id);
}

std::int64_t PeerDataBudget::heldIn(Store store) const {
    const auto found = perStore_.find(store);
    return found == perStore_.end() ? 0 : found->second;
}

std::int64_t PeerDataBudget::heldBy(std::string_view holder) const {
    std::int64_t bytes = 0;
    for (const std::string& id : {writerID(std::string(holder)), linkID(std::string(holder))})
        if (const auto found = holders_.find(id); found != holders_.end()) bytes += found->second.bytes;
    return bytes;
}

void PeerDataBudget::setReserved(std::int64_t bytes) {
    reserved_ = std::max<std::int64_t>(bytes, 0);
}

// The age is inverted so that the older slot sorts higher: of two holders with 900 bytes and
// oldest ages 3 and 7, the one with 3 comes last and is picked first. The key is computed from the
// holder's present state, so it must be erased from bySize_ before bytes or oldest change;
// afterwards the old entry could no longer be found.
PeerDataBudget::SizeKey PeerDataBudget::sizeKey(const std::string& id, const Holder& holder) {
    const std::uint64_t oldest = holder.oldest.empty() ? 0 : holder.oldest.begin()->first;
    return {holder.bytes, ~oldest, id};
}

std::int64_t PeerDataBudget::share(const Holder& holder) const {
    // With the default 64 MiB a writer's share is 524288 bytes and a linked node's 4194304.
    return limit_ / (holder.link ? linkPart : writerPart);
}

void PeerDataBudget::add(const std::string& id, bool link, std::int64_t bytes, std::uint64_t age,
                         const Slot* slot) {
    auto [at, made] = holders_.try_emplace(id);
    Holder& holder = at->second;
    if (made) {
        holder.link = link;
        held_ += holderOverhead;
    } else {
        bySize_.erase(sizeKey(id, holder));
    }
    holder.bytes += bytes;
    holder.oldest.emplace(age, slot);
    bySize_.insert(sizeKey(id, holder));
    touched_.insert(id);
}

void PeerDataBudget::take(const std::string& id, std::int64_t bytes, std::uint64_t age, const Slot* slot) {
    const auto at = holders_.find(id);
    assert(at != holders_.end()); // every slot's holders are on the books
    Holder& holder = at->second;
    bySize_.erase(sizeKey(id, holder));
    holder.bytes -= bytes;
    holder.oldest.erase({age, slot});
    // A holder lives only as long as it has slots; with the last one its overhead leaves the total
    // as well.
    if (holder.oldest.empty()) {
        held_ -= holderOverhead;
        touched_.erase(id);
        holders_.erase(at);
        return;
    }
    bySize_.insert(sizeKey(id, holder));
}

void PeerDataBudget::resize(const std::string& id, std::int64_t change) {
    Holder& holder = holders_.at(id);
    bySize_.erase(sizeKey(id, holder));
    holder.bytes += change;
    bySize_.insert(sizeKey(id, holder));
    if (change > 0) touched_.insert(id);
}

// A new slot of 100 bytes counts as 548 with its overhead. Its writer and its link are each
// charged the full 548, but held_ and the store's total take it once; if both holders are new,
// held_ grows by 548 + 2 × 512 = 1572. For a known slot only the difference is booked, and the
// `holders` argument is ignored.
void PeerDataBudget::charge(const Slot& slot, const Holders& holders, std::int64_t bytes) {
    bytes = std::max<std::int64_t>(bytes, 0) + slotOverhead;
    if (const auto found = slots_.find(slot); found != slots_.end()) {
        Held& held = found->second;
        const std::int64_t change = bytes - held.bytes;
        if (change == 0) return;
        held.bytes = bytes;
        held_ += change;
        perStore_[slot.store] += change;
        resize(held.writer, change);
        if (!held.link.empty()) resize(held.link, change);
        return;
    }
    Held held;
    held.bytes = bytes;
    held.age = nextAge_++;
    held.writer = writerID(holders.writer);
    if (!holders.link.empty()) held.link = linkID(holders.link);
    const auto [at, made] = slots_.emplace(slot, std::move(held));
    // Map nodes don't move, so holders can point at this key until the slot is erased.
    const Slot* key = &at->first;
    add(at->second.writer, false, bytes, at->second.age, key);
    if (!at->second.link.empty()) add(at->second.link, true, bytes, at->second.age, key);
    held_ += bytes;
    perStore_[slot.store] += bytes;
}

void PeerDataBudget::erase(std::map<Slot, Held>::iterator at) {
    const Held& held = at->second;
    // The holders let go first: their entries point at the key inside the node that slots_.erase()
    // destroys.
    take(held.writer, held.bytes, held.age, &at->first);
    if (!held.link.empty()) take(held.link, held.bytes, held.age, &at->first);
    held_ -= held.bytes;
    perStore_[at->first.store] -= held.bytes;
    slots_.erase(at);
}

void PeerDataBudget::release(const Slot& slot) {
    if (const auto found = slots_.find(slot); found != slots_.end()) erase(found);
}

void PeerDataBudget::retain(Store store, const std::function<bool(const Slot&)>& keep) {
    auto at = slots_.lower_bound(Slot{store, 0, {}});
    while (at != slots_.end() && at->first.store == store) {
        // Taken before erase() invalidates `at`.
        const auto next = std::next(at);
        if (!keep(at->first)) erase(at);
        at = next;
    }
}

void PeerDataBudget::clear(Store store) {
    retain(store, [](const Slot&) { return false; });
}

std::int64_t PeerDataBudget::dropOldest(const std::string& id, const std::function<void(const Slot&)>& drop) {
    const Holder& holder = holders_.at(id);
    // Copied, since erase() destroys the original and `drop` still needs it. The books are settled
    // before `drop` runs, so a release() of the same slot from there finds nothing and does no
    // harm.
    const Slot slot = *holder.oldest.begin()->second;
    const auto at = slots_.find(slot);
    const std::int64_t bytes = at->second.bytes;
    erase(at);
    drop(slot);
    return bytes;
}

PeerDataBudget::Dropped PeerDataBudget::settle(const std::function<void(const Slot&)>& drop) {
    const std::vector<std::string> grown(touched_.begin(), touched_.end());
    touched_.clear();
    for (const std::string& id : grown) {
        // Looked up again each time because dropping the last slot removes the holder itself. A
        // holder exactly at its share keeps everything, while a single slot larger than the share
        // goes even when it is the only one.
        for (auto at = holders_.find(id); at != holders_.end() && at->second.bytes > share(at->second);
             at = holders_.find(id))
            dropOldest(id, drop);
    }
    touched_.clear();
    Dropped dropped;
    // held() includes the reserved bytes, which no drop here can lower; if they alone exceed the
    // limit, every slot goes and the empty bySize_ ends the loop. The largest holder is chosen
    // afresh each time, as each drop changes the ranking.
    while (held() > limit_ && !bySize_.empty()) {
        const std::string id = std::get<2>(*bySize_.rbegin());
        dropped.byHolder[shown(id)] += dropOldest(id, drop);
        ++dropped.slots;
    }
    touched_.clear();
    return dropped;
}

} // namespace monitor
