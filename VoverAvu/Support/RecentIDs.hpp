// A set of 64-bit ids noted lately: each is forgotten `keepFor` seconds after it was noted, and
// past `capacity` notes the oldest go first, so it holds at most `capacity` ids (about 90 bytes
// each with their order) whatever is noted. The caller passes the time in. Plain value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <utility>

namespace voveravu {

class RecentIDs {
public:
    RecentIDs(std::size_t capacity, double keepFor) : capacity_(capacity), keepFor_(keepFor) {}

    // Notes `id` at `now`; false (and the first note's time kept) when it is held already.
    bool note(std::uint64_t id, double now) {
        if (contains(id, now)) return false;
        at_[id] = Noted{now, ++notes_};
        order_.emplace_back(id, notes_);
        while (order_.size() > capacity_)
            dropFront();
        return true;
    }

    bool contains(std::uint64_t id, double now) const {
        const auto it = at_.find(id);
        return it != at_.end() && now - it->second.at < keepFor_;
    }

    // Forgets `id`; true when it was held.
    bool take(std::uint64_t id, double now) {
        const auto it = at_.find(id);
        if (it == at_.end()) return false;
        const bool held = now - it->second.at < keepFor_;
        at_.erase(it);
        return held;
    }

    // Forgets the ids noted `keepFor` or more seconds before `now`.
    void tidy(double now) {
        while (!order_.empty()) {
            const auto it = at_.find(order_.front().first);
            if (it != at_.end() && it->second.note == order_.front().second && now - it->second.at < keepFor_)
                break;
            dropFront();
        }
    }

    std::size_t size() const { return at_.size(); }

private:
    struct Noted {
        double at = 0;
        std::uint64_t note = 0; // which note made it
    };

    // The order holds one entry a note, oldest first; an id taken, or noted again after it was
    // forgotten, leaves an entry of an older note, which is only dropped.
    void dropFront() {
        const auto [id, note] = order_.front();
        order_.pop_front();
        if (const auto it = at_.find(id); it != at_.end() && it->second.note == note) at_.erase(it);
    }

    std::size_t capacity_;
    double keepFor_;
    std::uint64_t notes_ = 0;
    std::unordered_map<std::uint64_t, Noted> at_;
    std::deque<std::pair<std::uint64_t, std::uint64_t>> order_;
};

} // namespace voveravu
