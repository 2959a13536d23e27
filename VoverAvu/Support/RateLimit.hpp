// Token buckets, alone or keyed, for every budget of the mesh (greetings, link packets, gossip
// checks, hash-table pings, the archive's intake and serving). The caller passes time in as seconds
// on its own clock; nothing here reads a clock. Plain values, not thread-safe.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace voveravu {

struct TokenBucket {
    double rate = 0;
    double burst = 0;
    double tokens = 0;
    double at = 0;

    TokenBucket() = default;
    TokenBucket(double rate, double burst, double now) : rate(rate), burst(burst), tokens(burst), at(now) {}

    // Time running backwards adds nothing.
    double available(double now) const { return std::min(burst, tokens + std::max(0.0, now - at) * rate); }

    bool take(double cost, double now) {
        tokens = available(now);
        at = now;
        if (cost <= tokens) {
            tokens -= cost;
            return true;
        }
        return false;
    }

    bool isFull(double now) const { return tokens + std::max(0.0, now - at) * rate >= burst; }
};

// One bucket per key, up to `capacity` keys. A new key meeting a full table first drops the buckets
// that have refilled completely; if that frees nothing, it evicts the eighth of the buckets that hold
// the most tokens (the ones that have rested longest), never a drained one before a fuller one. So a
// flood of fresh keys cannot reset the budget of a key that is spending it.
template <typename Key, typename Hash = std::hash<Key>> class RateTable {
public:
    double rate = 0;
    double burst = 0;
    std::int64_t capacity = 0;
    std::unordered_map<Key, TokenBucket, Hash> buckets;

    RateTable() = default;
    RateTable(double rate, double burst, std::int64_t capacity)
        : rate(rate), burst(burst), capacity(capacity) {}

    bool peek(const Key& key, double now) const {
        auto it = buckets.find(key);
        return it == buckets.end() || it->second.available(now) >= 1;
    }

    bool take(const Key& key, double cost, double now) {
        auto it = buckets.find(key);
        if (it == buckets.end()) {
            if (static_cast<std::int64_t>(buckets.size()) >= capacity) {
                tidy(now);
                if (static_cast<std::int64_t>(buckets.size()) >= capacity) evictFullest(now);
            }
            it = buckets.emplace(key, TokenBucket(rate, burst, now)).first;
        }
        return it->second.take(cost, now);
    }

    void tidy(double now) {
        std::erase_if(buckets, [now](const auto& kv) { return kv.second.isFull(now); });
    }

    std::int64_t count() const { return static_cast<std::int64_t>(buckets.size()); }

private:
    void evictFullest(double now) {
        std::vector<std::pair<double, Key>> order;
        order.reserve(buckets.size());
        for (const auto& [key, bucket] : buckets)
            order.emplace_back(bucket.burst > 0 ? bucket.available(now) / bucket.burst : 1.0, key);
        const std::size_t drop = std::max<std::size_t>(1, order.size() / 8);
        const auto fullerFirst = [](const auto& a, const auto& b) { return a.first > b.first; };
        if (drop < order.size())
            std::nth_element(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(drop - 1),
                             order.end(), fullerFirst);
        for (std::size_t i = 0; i < drop && i < order.size(); ++i)
            buckets.erase(order[i].second);
    }
};

} // namespace voveravu
