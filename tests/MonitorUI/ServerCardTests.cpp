// The server card off screen: the relay line's colour, the port line's presence, values that shrink
// before they are cut, and the card against its golden.
#include "Monitor/UI/Colours.hpp"
#include "Monitor/UI/FitLabel.hpp"
#include "Monitor/UI/ModelChanges.hpp"
#include "Monitor/UI/ServerCard.hpp"
#include "tests/Monitor/WatchedModel.hpp"
#include "tests/MonitorUI/UiTesting.hpp"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

using monitor::PortMap;
using monitor::ServerCard;
using monitor::ServerCardFacts;
using monitor::ServerStats;

namespace {

using uitest::jan15of2027;

ServerStats busy() {
    ServerStats stats = ServerStats::fresh(jan15of2027);
    stats.today = {1'234'567, 3725, 59.6, 7};
    stats.all = {98'765'432'100, 987'654, 3659, 40};
    for (int i = 0; i < 3; ++i)
        stats.seenToday.insert("today" + std::to_string(i));
    // The keys differ so that each insertion counts: three for today, 12,345 in all.
    for (int i = 0; i < 12345; ++i)
        stats.seenEver.insert(std::to_string(i));
    return stats;
}

using uitest::settle;

} // namespace

TEST(ServerCard, RelayLineColourAndPortLine) {
    ServerCard card;
    card.setFacts(ServerCardFacts::make(busy(), "Relay reachable from the internet", true, true,
                                        PortMap::State::open("203.0.113.7", 46881)));
    settle(card);
    EXPECT_EQ(card.status().palette().color(QPalette::WindowText), monitor::Colours::green());
    EXPECT_TRUE(card.portLine().isVisible());
    EXPECT_TRUE(card.portLine().wordWrap());
    EXPECT_EQ(card.portLine().textFormat(), Qt::PlainText);
    // A router's own words stay text.
    card.setFacts(ServerCardFacts::make(busy(), "Relay not reachable yet", false, true,
                                        PortMap::State::refused("<b>x</b><img src=x.png>")));
    EXPECT_EQ(card.status().palette().color(QPalette::WindowText), monitor::Colours::orange());
    EXPECT_NE(card.portLine().text().indexOf(QStringLiteral("<b>x</b><img src=x.png>")), -1);
    // With the port map off there is nothing to report, so the line hides whichever way opens is
    // set.
    for (const bool opens : {false, true}) {
        card.setFacts(ServerCardFacts::make(busy(), "Relay off", false, opens, PortMap::State::off()));
        EXPECT_FALSE(card.portLine().isVisible()) << opens;
    }
    // Only the start is compared, because the date after it follows the machine's locale.
    EXPECT_EQ(card.title(1).text().left(6), QStringLiteral("SINCE "));
    // The 3725 seconds of today are 1 h 2 min 5 s; the odd seconds are dropped.
    EXPECT_EQ(card.value(0, 1).text(), QStringLiteral("1 h 2 min"));
}

TEST(ServerCard, ValuesShrinkToSixtyPerCentBeforeTheyAreCut) {
    ServerCard card;
    card.setFacts(ServerCardFacts::make(busy(), "Relay off", false, false, {}));
    card.resize(420, 200); // too narrow for ten figures at full size
    settle(card);
    // This is the byte total of all time, a long figure. Its label has its real width only once
    // the card is laid out, so settle comes before the scale is asked for.
    const auto& value = card.value(1, 2);
    EXPECT_DOUBLE_EQ(value.minimumScale(), 0.6);
    EXPECT_LT(value.scaleFor(value.width()), 1.0);
}

class ServerCardModelTest : public rovantest::WatchedModelTest {};

TEST_F(ServerCardModelTest, CardFollowsTheModel) {
    make();
    monitor::ModelChanges changes(model);
    {
        // The inner block ends the card's life before that of changes and the model, which the
        // last poll needs.
        ServerCard card(changes);
        EXPECT_EQ(card.facts(), ServerCardFacts::of(*model));
        EXPECT_EQ(card.status().text(), QStringLiteral("Relay off"));
        EXPECT_EQ(card.value(0, 0).text(), QStringLiteral("0"));
        // Ten seconds with two riders: riding adds up per rider, 10 × 2 = 20 s, while the figure
        // at (1, 4) counts the ten seconds once. No events are run here, so the card must have
        // taken in the poll when the call returns.
        model->addRelayPoll(10, 5000, 2, {"aaaa", "bbbb"});
        EXPECT_EQ(card.value(0, 0).text(), QStringLiteral("2"));
        EXPECT_EQ(card.value(0, 1).text(), QStringLiteral("20 s"));
        EXPECT_EQ(card.value(1, 4).text(), QStringLiteral("10 s"));
    }
    // No expectation follows: the check is that this poll passes without reaching the destroyed
    // card.
    model->addRelayPoll(10, 0, 0, {}); // the card is gone: nothing listens
}

TEST(ServerCard, CardMatchesItsGolden) {
    ServerCard card;
    card.setPalette(monitor::Colours::darkPalette());
    card.setAutoFillBackground(true);
    auto facts = ServerCardFacts::make(busy(), "Relay reachable from the internet", true, true,
                                       PortMap::State::open("203.0.113.7", 46881));
    // Dates and byte counts follow the machine's locale: the golden shows them as English writes them.
    facts.columns[1].title = "SINCE JAN 15, 2027";
    // These stand for the 1,234,567 and 98,765,432,100 bytes of busy(). They must be replaced
    // before setFacts, which hands the card what it draws.
    facts.columns[0].facts[2].value = "1.2 MB";
    facts.columns[1].facts[2].value = "98.77 GB";
    card.setFacts(facts);
    card.resize(1100, 170);
    settle(card);
    uitest::expectMatchesGolden(card.grab().toImage(), "server-card");
}
