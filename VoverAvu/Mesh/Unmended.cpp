/*
 * Records, per link and bucket, the ids by which two nodes differ, and tests whether those alone
 * account for a digest mismatch. note grows the record within its bounds, answered marks a bucket
 * as replied to, and explains needs that mark before it applies the ids to our digest. count_ and
 * each link's count must equal the number of ids stored, since the bounds are checked against
 * them.
 */
#include "VoverAvu/Mesh/Unmended.hpp"

#include "VoverAvu/Mesh/MeshTuning.hpp"

#include <algorithm>

namespace voveravu {

void Unmended::theirs(const Bytes& link, std::uint8_t channel, std::uint32_t bucket, ID id) {
    note(link, channel, bucket, id, false);
}

void Unmended::mine(const Bytes& link, std::uint8_t channel, std::uint32_t bucket, ID id) {
    note(link, channel, bucket, id, true);
}

void Unmended::note(const Bytes& link, std::uint8_t channel, std::uint32_t bucket, ID id, bool own) {
    auto found = links_.find(link);
    if (found == links_.end()) {
        if (count_ >= static_cast<std::size_t>(std::max<std::int64_t>(tuning_.unmendedIDs, 0))) return;
        found = links_.emplace(link, Link{}).first;
    }
    Link& l = found->second;
    Noted& noted = l.buckets[{bucket, channel}];
    auto& ids = own ? noted.mine : noted.theirs;
    // A repeated id returns before answered is cleared, so only new ids call for another answer.
    if (ids.contains(id)) return;
    // Past its bounds the link's oldest bucket goes first; a full table notes nothing new.
    while (l.count >= static_cast<std::size_t>(std::max<std::int64_t>(tuning_.unmendedPerLink, 0)) &&
           l.buckets.size() > 1 && l.buckets.begin()->first != Key{bucket, channel}) {
        // Keys sort by bucket number first, so begin() is the oldest. The loop stops at the bucket
        // being filled, which keeps noted and ids valid references.
        const auto gone = l.buckets.begin()->second.mine.size() + l.buckets.begin()->second.theirs.size();
        l.count -= gone;
        count_ -= gone;
        l.buckets.erase(l.buckets.begin());
    }
    if (l.count >= static_cast<std::size_t>(std::max<std::int64_t>(tuning_.unmendedPerLink, 0)) ||
        count_ >= static_cast<std::size_t>(std::max<std::int64_t>(tuning_.unmendedIDs, 0))) {
        // The look-up above may have made an empty entry; it is removed again so that a refused id
        // leaves no trace.
        if (noted.mine.empty() && noted.theirs.empty()) l.buckets.erase({bucket, channel});
        if (l.buckets.empty()) links_.erase(found);
        return;
    }
    ids.insert(id);
    noted.answered = false;
    ++l.count;
    ++count_;
}

void Unmended::answered(const Bytes& link, std::uint8_t channel, std::uint32_t bucket) {
    auto l = links_.find(link);
    if (l == links_.end()) return;
    if (auto b = l->second.buckets.find({bucket, channel}); b != l->second.buckets.end())
        b->second.answered = true;
}

bool Unmended::explains(const Bytes& link, std::uint8_t channel, const Digest& mine, const Digest& theirs,
                        const std::function<bool(ID)>& heldAsID, const std::function<bool(ID)>& held) const {
    auto l = links_.find(link);
    if (l == links_.end()) return false;
    auto b = l->second.buckets.find({mine.bucket, channel});
    if (b == l->second.buckets.end() || !b->second.answered) return false;
    // Turns our digest into the link's: ids only we hold leave it, ids only they hold join it, and
    // XOR serves for both. From a count of 10, with two of ours and one of theirs standing, theirs
    // must be 9.
    std::int64_t count = mine.count;
    std::uint64_t checksum = mine.checksum;
    for (ID id : b->second.mine)
        if (heldAsID(id)) --count, checksum ^= id;
    for (ID id : b->second.theirs)
        if (!held(id)) ++count, checksum ^= id;
    return count == theirs.count && checksum == theirs.checksum;
}

void Unmended::tidy(std::uint32_t oldest, const std::function<bool(const Bytes&)>& gone) {
    for (auto l = links_.begin(); l != links_.end();) {
        auto& buckets = l->second.buckets;
        if (gone(l->first)) {
            count_ -= l->second.count;
            l = links_.erase(l);
            continue;
        }
        for (auto b = buckets.begin(); b != buckets.end();) {
            if (b->first.first >= oldest) {
                ++b;
                continue;
            }
            const auto n = b->second.mine.size() + b->second.theirs.size();
            l->second.count -= n;
            count_ -= n;
            b = buckets.erase(b);
        }
        l = buckets.empty() ? links_.erase(l) : std::next(l);
    }
}

void Unmended::clear() {
    links_.clear();
    count_ = 0;
}

} // namespace voveravu
