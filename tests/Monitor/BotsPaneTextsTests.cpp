// The bots pane's header and empty state without the toolkit: the state line in each engine state
// and the counts per activity in the header's order.
#include "Monitor/BotsPaneTexts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using rovancore::BotActivity;
using rovancore::BotEngine;
using rovancore::BotStatus;

namespace {

// Each id is the list's size before the bot is added, so the ids run "0", "1", "2" and no two bots
// share one.
std::vector<BotStatus> bots(std::vector<BotActivity> activities) {
    std::vector<BotStatus> out;
    for (const auto activity : activities) {
        BotStatus bot;
        bot.id = std::to_string(out.size());
        bot.activity = activity;
        out.push_back(bot);
    }
    return out;
}

TEST(BotsPaneTexts, StateLineOfEachState) {
    struct Case {
        BotEngine::State state;
        std::size_t riding;
        std::string network, line;
    };
    // The number riding, the network and the operator appear in the running line alone; a
    // preparing or failed engine shows its own message instead, with an ellipsis added or
    // "Couldn't start: " in front. The last case has a network name that isn't the main one, and
    // it reads as the test network.
    for (const Case& c : std::vector<Case>{
             {BotEngine::State::stopped(), 0, "rovan-main-2",
              "Not running. Set up a fleet on the left and deploy it."},
             {BotEngine::State::preparing("Getting ready"), 0, "rovan-main-2", "Getting ready\u2026"},
             {BotEngine::State::failed("no identities"), 0, "rovan-test-2", "Couldn't start: no identities"},
             {BotEngine::State::running(), 12, "rovan-main-2",
              "12 riding on the main network as operator 3F2A"},
             {BotEngine::State::running(), 1, "rovan-test-2",
              "1 riding on the test network as operator 3F2A"},
             {BotEngine::State::running(), 0, "club-night", "0 riding on the test network as operator 3F2A"},
         })
        EXPECT_EQ(monitor::botsStateLine(c.state, c.riding, c.network, "3F2A"), c.line);
}

TEST(BotsPaneTexts, CountsComeInTheHeadersOrder) {
    // An activity nobody is doing gets no entry, so no bots means an empty list and not a row of
    // zeros.
    EXPECT_TRUE(monitor::activityCounts({}).empty());

    // Racing comes first in the input and both counts are 2, so neither first appearance nor size
    // can explain free ride leading the result.
    const auto two = monitor::activityCounts(
        bots({BotActivity::racing, BotActivity::freeRide, BotActivity::racing, BotActivity::freeRide}));
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0], (monitor::ActivityCount{BotActivity::freeRide, 2, "free ride"}));
    EXPECT_EQ(two[1], (monitor::ActivityCount{BotActivity::racing, 2, "racing"}));

    // Group rides come second, before the pen, whatever the order of the bots.
    const auto all = monitor::activityCounts(bots(
        {BotActivity::finished, BotActivity::group, BotActivity::group, BotActivity::group, BotActivity::pen,
         BotActivity::group, BotActivity::group, BotActivity::freeRide, BotActivity::racing}));
    ASSERT_EQ(all.size(), 5u);
    // The five group riders are the largest count and still stand second, so the order is fixed.
    const std::vector<std::pair<std::int64_t, std::string>> expected{
        {1, "free ride"}, {5, "group ride"}, {1, "in the pen"}, {1, "racing"}, {1, "finished"}};
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].count, expected[i].first) << i;
        EXPECT_EQ(all[i].label, expected[i].second) << i;
    }
}

TEST(BotsPaneTexts, TheNewestEightLogLines) {
    std::vector<monitor::LogLine> log(12);
    for (std::size_t i = 0; i < log.size(); ++i)
        log[i].text = "line " + std::to_string(i);
    const auto shown = monitor::newestBotLines(log);
    ASSERT_EQ(shown.size(), 8u);
    EXPECT_EQ(shown.front().text, "line 0");
    EXPECT_EQ(shown.back().text, "line 7");
    // A log shorter than eight lines must be taken as it is, without reading past its end.
    EXPECT_TRUE(monitor::newestBotLines({}).empty());
}

} // namespace
