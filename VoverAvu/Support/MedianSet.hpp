// A multiset of numbers that keeps its upper median (the element at index size / 2 in sorted
// order) at hand: inserting or erasing one costs a logarithm of the size, and reading the median
// costs nothing, where stepping to the middle of a std::multiset costs half its size each time.
#pragma once

#include <cstddef>
#include <iterator>
#include <set>

namespace voveravu {

template <typename T> class MedianSet {
public:
    std::size_t size() const { return values_.size(); }
    bool empty() const { return values_.empty(); }
    // The element at index size / 2 in sorted order; only for a set that is not empty.
    const T& median() const { return *middle_; }

    void insert(const T& value) {
        const std::size_t before = values_.size();
        // Equal values go after those already held (a multiset inserts at the upper bound), so
        // only a smaller one lands before the middle.
        const bool below = before > 0 && value < *middle_;
        const auto at = values_.insert(value);
        if (before == 0) {
            middle_ = at;
        } else if (below) {
            if (before % 2 == 0) --middle_;
        } else if (before % 2 == 1) {
            ++middle_;
        }
    }

    // Erases one element equal to `value`; false when none is held.
    bool erase(const T& value) {
        auto at = values_.lower_bound(value);
        if (at == values_.end() || value < *at) return false;
        const std::size_t before = values_.size();
        if (at == middle_) {
            const auto next = std::next(middle_);
            const auto previous = middle_ == values_.begin() ? values_.end() : std::prev(middle_);
            values_.erase(at);
            middle_ = before % 2 == 0 ? previous : next;
            return true;
        }
        // The first of the equal values: before the middle unless the middle's value is greater.
        const bool below = *at < *middle_ || !(*middle_ < *at);
        values_.erase(at);
        if (below) {
            if (before % 2 == 1) ++middle_;
        } else if (before % 2 == 0) {
            --middle_;
        }
        return true;
    }

private:
    std::multiset<T> values_;
    typename std::multiset<T>::iterator middle_ = values_.end();
};

} // namespace voveravu
