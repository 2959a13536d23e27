/*
 * Maps each game topic to its gossip scope bits, its body rule and its freshness time, with no
 * state of its own. topicRule first turns the raw byte into a topic, then joins scope and maxBody,
 * so received items are judged by the same tables used for publishing.
 */
#include "RovanWire/GameTopic.hpp"

#include "VoverAvu/Mesh/MeshTypes.hpp"

namespace rovanwire {

namespace {

using Scope = voveravu::GossipItem::Scope;

// The limit of a byte that is no topic.
constexpr std::int64_t messageBody = 1024;

} // namespace

std::uint8_t scope(GameTopic topic) {
    switch (topic) {
    case GameTopic::crossing:
    case GameTopic::result:
    case GameTopic::start:
        return Scope::durable;
    case GameTopic::report:
    case GameTopic::rating:
        return Scope::everywhere;
    case GameTopic::hideList:
        return Scope::everywhere | Scope::durable;
    case GameTopic::thumbs:
    case GameTopic::lap:
    case GameTopic::ridden:
    case GameTopic::tally:
        return 0;
    }
    // Reached only by an enum value cast from a number outside the ten topics.
    return 0;
}

voveravu::TopicRule topicRule(std::uint8_t raw) {
    const auto topic = gameTopicFromRaw(raw);
    if (!topic) return {0, messageBody};
    return {scope(*topic), maxBody(*topic)};
}

std::optional<double> freshFor(GameTopic topic) {
    switch (topic) {
    case GameTopic::crossing:
    case GameTopic::result:
    case GameTopic::start:
        return 1260;
    case GameTopic::thumbs:
    case GameTopic::report:
        return 180;
    default:
        return std::nullopt;
    }
}

} // namespace rovanwire
