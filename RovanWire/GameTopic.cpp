#include "RovanWire/GameTopic.hpp"

#include "VoverAvu/Mesh/MeshTypes.hpp"

namespace rovanwire {

namespace {

using Scope = voveravu::GossipItem::Scope;

constexpr std::int64_t messageBody = 1024;
constexpr std::int64_t hideListBody = 8192;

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
    return 0;
}

voveravu::TopicRule topicRule(std::uint8_t raw) {
    const auto topic = gameTopicFromRaw(raw);
    if (!topic) return {0, messageBody};
    if (isLedgerOnly(*topic)) return {scope(*topic), 0};
    if (*topic == GameTopic::hideList) return {scope(*topic), hideListBody};
    return {scope(*topic), messageBody};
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
