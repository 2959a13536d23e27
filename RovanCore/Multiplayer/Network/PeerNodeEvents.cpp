// What the peer node hands up: the mesh's link and archive notices as they are, and the game
// messages inside gossip items that decode, are plausible and are fresh. Ratings are tied to their
// writer and judged by rules of their own. Everything refused is dropped without a trace.
#include "RovanCore/Multiplayer/Network/PeerNode.hpp"

#include "RovanWire/JSONWire.hpp"

#include <algorithm>
#include <cmath>

namespace rovancore {

using rovanwire::GameTopic;
using rovanwire::JSONWire;
using voveravu::ArchiveEvent;
using voveravu::MeshEvent;

namespace {

// A message may be signed this far ahead of our wall clock.
constexpr double maxAhead = 120;

// Ratings: the largest signed packet, how far ahead of our clock and how old a signature may be,
// how long before the signing the ride may have been, and the most work asked of a rater.
constexpr std::size_t maxRatingPacket = 1200;
constexpr double ratingAhead = 600;
constexpr double ratingMaxAge = 31'536'000;
constexpr double rideBeforeRating = 2'592'000;
constexpr int maxRaterBits = 20;

template <class Message> std::optional<Message> plausible(voveravu::ByteView body) {
    auto msg = JSONWire::decode<Message>(body);
    if (!msg || !msg->isPlausible()) return std::nullopt;
    return msg;
}

} // namespace

void PeerNode::Intake::deliver(NetEvent event) {
    if (onEvent) onEvent(event);
}

void PeerNode::Intake::handleArchive(const ArchiveEvent& event) {
    if (!onEvent) return;
    if (const auto* archived = std::get_if<ArchiveEvent::Archived>(&event.value)) {
        deliver({NetEvent::Archived{archived->writer, archived->item, archived->raw,
                                    static_cast<double>(archived->time) / 1000.0}});
    } else if (const auto* delivered = std::get_if<ArchiveEvent::Delivered>(&event.value)) {
        deliver({NetEvent::Delivered{delivered->ids, delivered->by}});
    }
}

void PeerNode::Intake::handle(const MeshEvent& event) {
    if (!onEvent) return;
    if (const auto* joined = std::get_if<MeshEvent::Joined>(&event.value)) {
        deliver({NetEvent::Joined{joined->key}});
        return;
    }
    if (const auto* left = std::get_if<MeshEvent::Left>(&event.value)) {
        deliver({NetEvent::Left{left->key}});
        return;
    }
    const auto* incoming = std::get_if<MeshEvent::Item>(&event.value);
    if (!incoming) return;
    const auto topic = rovanwire::gameTopicFromRaw(incoming->item.topic);
    if (!topic) return;
    const double signedAt = static_cast<double>(incoming->time) / 1000.0;
    if (const auto window = rovanwire::freshFor(*topic)) {
        const double age = wall() - signedAt;
        if (!(age > -maxAhead && age < *window)) return;
    }
    const auto& body = incoming->item.body;
    const auto& from = incoming->from;
    auto give = [&](NetEvent event) {
        event.via = incoming->via;
        deliver(std::move(event));
    };
    switch (*topic) {
    case GameTopic::crossing:
        if (auto msg = plausible<rovanwire::CrossingMsg>(body))
            give({NetEvent::Crossing{from, std::move(*msg)}});
        return;
    case GameTopic::thumbs:
        if (auto msg = plausible<rovanwire::ThumbsMsg>(body)) give({NetEvent::Thumbs{from, std::move(*msg)}});
        return;
    case GameTopic::report:
        if (auto msg = plausible<rovanwire::ReportMsg>(body)) give({NetEvent::Report{from, std::move(*msg)}});
        return;
    case GameTopic::hideList:
        if (auto list = plausible<rovanwire::HideList>(body)) give({NetEvent::HideList{std::move(*list)}});
        return;
    case GameTopic::result:
        if (auto msg = plausible<rovanwire::ResultMsg>(body)) give({NetEvent::Result{from, std::move(*msg)}});
        return;
    case GameTopic::lap:
        if (auto msg = plausible<rovanwire::LapMsg>(body))
            give({NetEvent::Lap{from, std::move(*msg), incoming->raw}});
        return;
    case GameTopic::start:
        if (auto msg = plausible<rovanwire::StartMsg>(body)) give({NetEvent::Start{from, std::move(*msg)}});
        return;
    case GameTopic::rating: {
        auto msg = plausible<RatingMsg>(body);
        if (!msg || !msg->proof.qualifies()) return;
        if (!incoming->raw || incoming->raw->size() > maxRatingPacket) return;
        if (from.size() != voveravu::Key32{}.size()) return;
        const double now = wall();
        if (!std::isfinite(now) || !(signedAt <= now + ratingAhead) || !(signedAt > now - ratingMaxAge))
            return;
        const double rideAt = msg->proof.at;
        if (!(rideAt <= signedAt + ratingAhead) || !(rideAt > signedAt - rideBeforeRating)) return;
        if (!voveravu::Identity::checkWork(from, msg->pow, std::min(powBits, maxRaterBits))) return;
        give({NetEvent::Rating{from, std::move(*msg), incoming->raw, signedAt}});
        return;
    }
    case GameTopic::ridden:
    case GameTopic::tally:
        return;
    }
}

} // namespace rovancore
