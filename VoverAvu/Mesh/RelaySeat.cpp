/*
 * Meters one seat with two token buckets, bytes and packets, that admit refills and spends, while
 * noteSent keeps a bounded record of recent targets for hasSent.
 */
#include "VoverAvu/Mesh/RelaySeat.hpp"

#include <algorithm>

namespace voveravu {

bool RelaySeat::admit(std::int64_t bytes, bool important, double now) {
    const double elapsed = std::max(0.0, now - filledAt);
    const double cap = 2 * allowance;
    tokens = std::min(tokens + elapsed * allowance, cap);
    packets = std::min(packets + elapsed * allowance / bytesPerPacket, cap / bytesPerPacket);
    filledAt = now;
    const double g = important ? 0 : reserve;
    const auto b = static_cast<double>(bytes);
    // With allowance 6400 the caps are 12800 bytes and 200 packets: a presence frame must leave
    // 3200 bytes and 50 packets, an important one may drain both to zero.
    if (tokens - b >= cap * g && packets - 1 >= g * cap / bytesPerPacket) {
        tokens -= b;
        packets -= 1;
        carried += bytes;
        return true;
    }
    dropped += 1;
    return false;
}

void RelaySeat::noteSent(const Bytes& key, double now) {
    // Most packets go to a target already noted: one look-up finds it.
    if (auto it = sentTo.find(key); it != sentTo.end()) {
        it->second = now;
        return;
    }
    if (sentTo.size() > maxTargets - 1)
        std::erase_if(sentTo, [now](const auto& kv) { return !(now - kv.second < 60); });
    if (sentTo.size() > maxTargets - 1) return;
    sentTo.emplace(key, now);
}

} // namespace voveravu
