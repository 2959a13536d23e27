// The ten gossip topics of the game, one byte each on the wire (1 to 10; 0 and 11-255 are no
// topic), with the scope an item is published with, the rule the mesh applies to received items of
// a topic byte, and how long a message stays fresh. Constants only; any thread may call these.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace voveravu {
struct TopicRule;
}

namespace rovanwire {

enum class GameTopic : std::uint8_t {
    crossing = 1,
    thumbs = 2,
    report = 3,
    hideList = 4,
    result = 5,
    lap = 6,
    start = 7,
    rating = 8,
    ridden = 9,
    tally = 10,
};
inline constexpr std::array<GameTopic, 10> allGameTopics{
    GameTopic::crossing, GameTopic::thumbs, GameTopic::report, GameTopic::hideList, GameTopic::result,
    GameTopic::lap,      GameTopic::start,  GameTopic::rating, GameTopic::ridden,   GameTopic::tally};

constexpr std::uint8_t toRaw(GameTopic topic) {
    return static_cast<std::uint8_t>(topic);
}
// Nothing for 0 and 11 to 255.
constexpr std::optional<GameTopic> gameTopicFromRaw(std::uint8_t raw) {
    if (raw < 1 || raw > 10) return std::nullopt;
    return static_cast<GameTopic>(raw);
}

// The two topics that never travel as gossip.
constexpr bool isLedgerOnly(GameTopic topic) {
    return topic == GameTopic::ridden || topic == GameTopic::tally;
}

// The gossip scope bits (everywhere 0x01, durable 0x04) an item of the topic is published with.
std::uint8_t scope(GameTopic topic);

// The longest body an item of this topic may have: 8192 bytes for the hide list, 0 for ridden and
// tally records (they travel only as archive records), 1024 for the rest.
constexpr std::int64_t maxBody(GameTopic topic) {
    if (isLedgerOnly(topic)) return 0;
    return topic == GameTopic::hideList ? 8192 : 1024;
}

// What the mesh applies to a received gossip item of this topic byte: the scope bits it may keep
// and the longest body it takes (maxBody). A byte that is no topic gets the empty scope and 1024
// bytes.
voveravu::TopicRule topicRule(std::uint8_t raw);

// Seconds after its stamp during which an incoming message still counts; none for topics judged
// otherwise (the hide list by its version, laps, ratings and the ledger's records).
std::optional<double> freshFor(GameTopic topic);

} // namespace rovanwire
