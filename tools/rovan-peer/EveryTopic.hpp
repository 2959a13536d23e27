// The publisher's set: one message of every game topic, sent by a peer node once it is linked.
// Thumbs go to one rider, so they are sent to each peer as it joins.
#pragma once

#include "RovanCore/Multiplayer/Network/PeerNode.hpp"
#include "VoverAvu/Crypto/Identity.hpp"

#include <string>
#include <vector>

namespace rovanpeer {

struct EveryTopic {
    // The race the crossing, thumbs, result and start messages name.
    static constexpr std::uint64_t race = 0x526f76616e4c6f6fULL;
    // The channel (map index) both nodes ride on: channel-scoped messages reach riders on it.
    static constexpr std::uint8_t channel = 4;

    // Publishes crossing, report, hide list (signed by `maintainer`), result, lap, start, rating and
    // the ridden and tally records; `now` is seconds since 1970. Gives what failed to go out (records
    // the node refused), empty when everything was sent.
    static std::vector<std::string> publish(rovancore::PeerNode& node, const voveravu::Identity& maintainer,
                                            double now);
    static void thumbs(rovancore::PeerNode& node, const voveravu::Bytes& to);
};

} // namespace rovanpeer
