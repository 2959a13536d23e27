// What a peer node hands its owner: riders linking and leaving, the race messages, moderation
// lists and map ratings that passed the node's checks, and the archive's notices. Keys are the
// 32-byte public keys of the writers (not of the neighbour that passed an item on); `raw` is the
// signed packet as received, to keep or pass on unchanged; times are the writer's signing time in
// seconds since 1970. Plain values; they may cross threads.
#pragma once

#include "RovanCore/Multiplayer/MapRatings.hpp"
#include "RovanWire/HideList.hpp"
#include "RovanWire/RaceMessages.hpp"
#include "VoverAvu/Support/Bytes.hpp"
#include "VoverAvu/Wire/Messages.hpp"

#include <variant>
#include <vector>

namespace rovancore {

struct NetEvent {
    struct Thumbs {
        voveravu::Bytes from;
        rovanwire::ThumbsMsg msg;
    };
    struct Crossing {
        voveravu::Bytes from;
        rovanwire::CrossingMsg msg;
    };
    struct Result {
        voveravu::Bytes from;
        rovanwire::ResultMsg msg;
    };
    struct Lap {
        voveravu::Bytes from;
        rovanwire::LapMsg msg;
        voveravu::SharedBytes raw;
    };
    struct Report {
        voveravu::Bytes from;
        rovanwire::ReportMsg msg;
    };
    struct Start {
        voveravu::Bytes from;
        rovanwire::StartMsg msg;
    };
    struct HideList {
        rovanwire::HideList list;
    };
    struct Rating {
        voveravu::Bytes from;
        RatingMsg msg;
        voveravu::SharedBytes raw;
        double time = 0;
    };
    struct Joined {
        voveravu::Bytes key;
    };
    struct Left {
        voveravu::Bytes key;
    };
    struct Archived {
        voveravu::Bytes writer;
        voveravu::GossipItem item;
        voveravu::SharedBytes raw;
        double time = 0;
    };
    struct Delivered {
        std::vector<voveravu::Bytes> ids; // the archive's 8-byte record ids
        voveravu::Bytes by;               // the archive server's key
    };

    std::variant<Thumbs, Crossing, Result, Lap, Report, Start, HideList, Rating, Joined, Left, Archived,
                 Delivered>
        value;
    // For a game message: the linked node that passed it on (its writer's own key when the writer
    // sent it directly); empty otherwise.
    voveravu::Bytes via{};
};

} // namespace rovancore
