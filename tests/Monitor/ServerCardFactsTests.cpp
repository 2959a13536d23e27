// The server card's texts: the five figures of each tally, the titles in capitals, and when the
// router port line shows.
#include "Monitor/ServerCardFacts.hpp"

#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Support/Format.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

using monitor::PortMap;
using monitor::ServerCardFacts;
using monitor::ServerStats;

namespace {

constexpr double jan15of2027 = 1'800'000'000; // 2027-01-15, 08:00 UTC

// Takes just the five values, so one array comparison checks both their texts and their order.
std::array<std::string, 5> values(const ServerCardFacts::Column& column) {
    std::array<std::string, 5> out;
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = column.facts[i].value;
    return out;
}

} // namespace

TEST(ServerCardFacts, FreshStatisticsShowZerosWrittenWithDigits) {
    const auto facts = ServerCardFacts::make(ServerStats::fresh(jan15of2027), "Relay off", false, false, {});
    using Values = std::array<std::string, 5>;
    for (const auto& column : facts.columns)
        EXPECT_EQ(values(column), (Values{"0", "0 s", "0 KB", "0", "0 s"}));
    // The labels tell which figure stands at which index; the other test relies on this order.
    const auto& labels = facts.columns[0].facts;
    EXPECT_EQ(labels[0].label, "riders linked");
    EXPECT_EQ(labels[1].label, "of riding carried");
    EXPECT_EQ(labels[2].label, "relayed");
    EXPECT_EQ(labels[3].label, "most relayed at once") << "the relay's peak, not the riders linked";
    EXPECT_EQ(labels[4].label, "relaying");
    EXPECT_EQ(facts.relayStatus, "Relay off");
    EXPECT_FALSE(facts.relayReachable);
}

TEST(ServerCardFacts, FiguresOfBothTallies) {
    ServerStats stats = ServerStats::fresh(jan15of2027);
    // The tally's own order differs from the column's. Rider seconds 3725 come second in the
    // column as 1 h 2 min, with 5 seconds cut off, and relay seconds 59.6 come last, rounded up to
    // 1 min.
    stats.today = {1'234'567, 3725, 59.6, 7};
    stats.all = {0, 0, 3659, 40};
    for (int i = 0; i < 3; ++i)
        stats.seenToday.insert("today" + std::to_string(i));
    // The number of riders comes from the size of the set, and it is written without a thousands
    // separator: 12345.
    for (int i = 0; i < 12345; ++i)
        stats.seenEver.insert(std::to_string(i));
    const auto facts = ServerCardFacts::make(stats, "Relay reachable from the internet", true, false, {});
    using Values = std::array<std::string, 5>;
    EXPECT_EQ(values(facts.columns[0]),
              (Values{"3", "1 h 2 min", rovancore::Format::bytes(1'234'567), "7", "1 min"}));
    EXPECT_EQ(values(facts.columns[1]), (Values{"12345", "0 s", "0 KB", "40", "1 h"}));
    EXPECT_EQ(facts.columns[0].title, "TODAY");
    // The expected date goes through the same formatter, so the test holds for any language. The
    // check for 2027 then makes sure that the year is really in it; mid-January is that year in
    // every time zone.
    const auto since = std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));
    EXPECT_EQ(facts.columns[1].title,
              "SINCE " + rovancore::uppercased(rovancore::Format::date(since, "yMMMd")));
    EXPECT_NE(facts.columns[1].title.find("2027"), std::string::npos) << facts.columns[1].title;
    EXPECT_EQ(facts.columns[1].title, rovancore::uppercased(facts.columns[1].title));
    EXPECT_TRUE(facts.relayReachable);

    // A start date from a damaged file far outside the clock's range still gives a title.
    stats.since = 1e300;
    EXPECT_FALSE(ServerCardFacts::make(stats, "", false, false, {}).columns[1].title.empty());
}

// Both conditions are needed. An open port gives no line while the option is off, and a state of
// off gives none while it is on. Every other state shows, also the ones that report no success,
// such as a refusal.
TEST(ServerCardFacts, PortLineOnlyWhileAskedAndNotOff) {
    using State = PortMap::State;
    struct Case {
        bool opensPort;
        State state;
        bool shown;
    };
    for (const auto& c :
         {Case{false, State::open("203.0.113.7", 46881), false}, Case{false, State::off(), false},
          Case{true, State::off(), false}, Case{true, State::open("203.0.113.7", 46881), true},
          Case{true, State::asking(), true}, Case{true, State::refused("no UPnP"), true},
          Case{true, State::direct("203.0.113.7"), true},
          Case{true, State::doubleNAT("100.64.0.1", 46881), true}}) {
        const auto facts =
            ServerCardFacts::make(ServerStats::fresh(jan15of2027), "", false, c.opensPort, c.state);
        EXPECT_EQ(facts.portLine.has_value(), c.shown) << c.opensPort << " " << c.state.text();
        // The line repeats the state's own text unchanged, so the wording has one source.
        if (c.shown) EXPECT_EQ(facts.portLine, c.state.text());
    }
}
