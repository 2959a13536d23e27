/*
 * Pins the values that belong to the game topics and to VoverAvuwork. A table gives the expected
 * properties by topic byte, and one test runs its rows through the conversions and lookups.
 * Another feeds in bytes outside the table, which have no topic but still get a rule.
 */
#include "RovanWire/GameTopic.hpp"
#include "RovanWire/VoverAvuwork.hpp"

#include "VoverAvu/Mesh/MeshTypes.hpp"

#include <gtest/gtest.h>

using namespace rovanwire;

namespace {

// Scopes are bits that combine with |, so the hideList row expects 0x01 | 0x04 = 0x05.
constexpr std::uint8_t none = 0x00, everywhere = 0x01, durable = 0x04;

struct TopicRow {
    std::uint8_t byte;
    GameTopic topic;
    std::uint8_t scope;
    // Zero for the two ledger-only topics.
    std::int64_t maxBody;
    std::optional<double> freshFor;
    bool ledgerOnly;
};

const TopicRow topicTable[] = {
    {1, GameTopic::crossing, durable, 1024, 1260, false},
    {2, GameTopic::thumbs, none, 1024, 180, false},
    {3, GameTopic::report, everywhere, 1024, 180, false},
    {4, GameTopic::hideList, everywhere | durable, 8192, std::nullopt, false},
    {5, GameTopic::result, durable, 1024, 1260, false},
    {6, GameTopic::lap, none, 1024, std::nullopt, false},
    {7, GameTopic::start, durable, 1024, 1260, false},
    {8, GameTopic::rating, everywhere, 1024, std::nullopt, false},
    {9, GameTopic::ridden, none, 0, std::nullopt, true},
    {10, GameTopic::tally, none, 0, std::nullopt, true},
};

} // namespace

TEST(GameTopic, EveryTopicHasItsByteScopeRuleAndWindow) {
    for (const auto& row : topicTable) {
        SCOPED_TRACE(int(row.byte));
        EXPECT_EQ(toRaw(row.topic), row.byte);
        EXPECT_EQ(gameTopicFromRaw(row.byte), row.topic);
        EXPECT_EQ(scope(row.topic), row.scope);
        // The rule is looked up by raw byte, not by topic, so it can answer for unknown bytes as
        // well.
        EXPECT_EQ(topicRule(row.byte), (voveravu::TopicRule{row.scope, row.maxBody}));
        EXPECT_EQ(freshFor(row.topic), row.freshFor);
        EXPECT_EQ(isLedgerOnly(row.topic), row.ledgerOnly);
    }
    // Fails when allGameTopics grows without a new row, which the loop alone wouldn't notice.
    EXPECT_EQ(std::size(topicTable), allGameTopics.size());
}

TEST(GameTopic, BytesOutsideOneToTenAreNoTopicWithTheDefaultRule) {
    // 0 and 11 are the nearest bytes on either side of the valid range.
    for (int byte : {0, 11, 12, 127, 200, 255}) {
        SCOPED_TRACE(byte);
        EXPECT_EQ(gameTopicFromRaw(static_cast<std::uint8_t>(byte)), std::nullopt);
        EXPECT_EQ(topicRule(static_cast<std::uint8_t>(byte)), (voveravu::TopicRule{0x00, 1024}));
    }
}

TEST(VoverAvuwork, NamesAndTag) {
    EXPECT_EQ(VoverAvuwork::main, "rovan-main-2");
    EXPECT_EQ(VoverAvuwork::test, "rovan-test-2");
    EXPECT_EQ(VoverAvuwork::appVersion, "rovan/1.1");
    EXPECT_TRUE(VoverAvuwork::seedHosts.empty());
}
