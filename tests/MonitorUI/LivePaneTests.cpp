// The live pane and its broadcast board off screen over a model on loopback: the picker offers the
// races with riders and sets the followed race, a race that ends leaves the picker on no item, the
// TV button and Ctrl+Shift+T turn TV mode on and Escape turns it off, names from the network show
// as typed, and the pane against its goldens following a race and showing a free ride.
#include "Monitor/MonitorModel.hpp"
#include "Monitor/UI/BoardCardViews.hpp"
#include "Monitor/UI/BoardLines.hpp"
#include "Monitor/UI/BroadcastBoard.hpp"
#include "Monitor/UI/LivePaneView.hpp"
#include "Monitor/UI/ModelChanges.hpp"
#include "Monitor/UI/MonitorSnapshot.hpp"
#include "Monitor/UI/MonitorView.hpp"
#include "Monitor/UI/OverviewPane.hpp"
#include "Monitor/UI/PaneViews.hpp"
#include "Monitor/UI/RovanMonitorApp.hpp"
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "tests/Common/TempDir.hpp"
#include "tests/Monitor/WatchedModel.hpp"
#include "tests/MonitorUI/UiTesting.hpp"
#include "tests/MonitorUI/WindowCuts.hpp"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <set>

using monitor::RiderRow;
using Flags = rovanwire::RiderState::Flags;

namespace {

using uitest::utcClock;

// A race of the calendar around noon that this server can draw, by category where one splits.
rovancore::EventSpec calendarRace(double noon) {
    std::optional<rovancore::EventSpec> found;
    for (const auto& event : rovancore::EventCalendar::events(noon, 2, 2)) {
        if (!rovancore::isRace(event.mode) || !event.design() || event.laps <= 1) continue;
        if (event.splitsByCategory()) return event.categoryRaces()[1];
        if (!found) found = event;
    }
    if (!found) throw std::runtime_error("no drawable race around noon");
    return *found;
}

RiderRow liveRider(int n, const std::string& name, double metres, double wkg, bool bot = false) {
    RiderRow row;
    row.key = "key" + std::to_string(n);
    row.shortID = "K00" + std::to_string(n % 10);
    row.name = name;
    row.flag = std::array{"🇫🇷", "🇳🇴", "🇬🇧", "🇯🇵"}[n % 4];
    row.category = std::string(1, "ABCD"[n % 4]);
    row.progressKm = metres / 1000;
    row.speedKph = 38 + n % 5;
    row.wkg = wkg;
    row.power = static_cast<std::int64_t>(std::lround(wkg * 70));
    row.isBot = bot;
    return row;
}

class LivePaneWindowTest : public rovantest::WatchedModelTest {
protected:
    void SetUp() override {
        make();
        changes = std::make_unique<monitor::ModelChanges>(model);
    }
    ~LivePaneWindowTest() override {
        pane.reset();
        app.reset();
        changes.reset();
    }
    void ride(std::vector<RiderRow> rows) {
        model->setRiders(std::move(rows));
        model->onChange();
    }
    void openPane() {
        pane = std::make_unique<monitor::LivePane>(
            *changes, [this] { return wall; }, utcClock);
    }

    // A race of the calendar under way: a break of two, a bunch of six, a straggler and one home.
    std::vector<RiderRow> raceField(const rovancore::EventSpec& race) {
        const double lap = rovancore::MapLap::of(race.design())->length();
        std::vector<RiderRow> rows{
            liveRider(0, "<b>x</b><img src=x.png>", 1.62 * lap, 5.4),
            liveRider(1, "Bjørn", 1.62 * lap - 5, 5.1, true),
        };
        const char* names[] = {"Chloé", "Dai", "Eero", "Fatima", "Giulia", "Hiro"};
        for (int i = 0; i < 6; ++i)
            rows.push_back(liveRider(2 + i, names[i], 1.45 * lap - i * 4.0, 3.2 + i * 0.15, i % 3 == 0));
        rows.push_back(liveRider(8, "Ines", 1.1 * lap, 2.4));
        rows.push_back(liveRider(9, "Jon", race.laps * lap, 3.9));
        rows.back().flags = Flags::finished;
        for (auto& row : rows) {
            row.race = race.race64();
            row.mode = race.mode;
            row.mapIndex = race.design()->index;
            row.lap = static_cast<std::int64_t>(row.progressKm * 1000 / lap);
            row.lapPos = std::fmod(row.progressKm * 1000, lap);
        }
        return rows;
    }

    std::unique_ptr<monitor::ModelChanges> changes;
    std::unique_ptr<monitor::LivePane> pane;
    std::unique_ptr<monitor::RovanMonitorApp> app;
};

QStringList pickerItems(QComboBox& picker) {
    QStringList items;
    for (int i = 0; i < picker.count(); ++i)
        items << picker.itemText(i);
    return items;
}

} // namespace

TEST_F(LivePaneWindowTest, PickerFollowsARaceAndKeepsItsIdAfterItEnds) {
    const auto race = calendarRace(noon);
    wall = race.start + 754;
    openPane();
    EXPECT_EQ(pickerItems(pane->picker()), QStringList{"The busiest race"});
    EXPECT_FALSE(pane->board().emptyState().isHidden());

    ride(raceField(race));
    ASSERT_EQ(pane->picker().count(), 2);
    EXPECT_EQ(pane->picker().currentIndex(), 0);
    EXPECT_EQ(pane->picker().itemText(1).toStdString(), monitor::LiveRaces::label(model->races().front()));
    Q_EMIT pane->picker().activated(1);
    EXPECT_EQ(model->broadcastRace(), race.race64());
    EXPECT_EQ(pane->picker().currentIndex(), 1);
    EXPECT_TRUE(pane->board().emptyState().isHidden());

    // The race's riders leave: nothing to follow, the id stays, the picker matches no item.
    ride({});
    EXPECT_EQ(model->broadcastRace(), race.race64());
    EXPECT_EQ(pane->picker().count(), 1);
    EXPECT_EQ(pane->picker().currentIndex(), -1);
    Q_EMIT pane->picker().activated(0);
    EXPECT_EQ(model->broadcastRace(), std::nullopt);
}

TEST_F(LivePaneWindowTest, NamesFromTheNetworkShowAsTyped) {
    const auto race = calendarRace(noon);
    wall = race.start + 754;
    ride(raceField(race));
    openPane();
    uitest::renderPane(*pane);
    const auto& board = pane->board();
    QStringList shown;
    for (const auto* card : board.groups().cards())
        shown << card->texts();
    shown << board.topPower().texts();
    const QString name = QStringLiteral("<b>x</b><img src=x.png>");
    EXPECT_GE(shown.filter(name).size(), 2) << shown.join("\n").toStdString();
    EXPECT_EQ(board.counts().textFormat(), Qt::PlainText);
    EXPECT_EQ(board.counts().text(), QStringLiteral("7 people · 3 bots · 1 finished"));
}

TEST_F(LivePaneWindowTest, TvButtonAndCtrlShiftTTurnTvModeOnAndEscapeTurnsItOff) {
    openPane();
    EXPECT_EQ(pane->tvButton().text(), QStringLiteral("TV"));
    pane->tvButton().click();
    EXPECT_TRUE(model->tvMode());
    EXPECT_EQ(pane->tvButton().text(), QStringLiteral("Leave TV"));
    pane->tvButton().click();
    EXPECT_FALSE(model->tvMode());
    pane.reset();

    // In the window, on the live pane.
    model->setPane(monitor::Pane::live);
    app = std::make_unique<monitor::RovanMonitorApp>(*changes, false, [] {});
    QApplication::processEvents();
    QMainWindow& window = app->window();
    ASSERT_TRUE(window.isVisible());
    window.activateWindow();
    QApplication::processEvents();
    QTest::keyClick(&window, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(model->tvMode());
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(model->tvMode());
}

TEST_F(LivePaneWindowTest, PaneViewsMakeTheLivePaneAndTheTvBoard) {
    EXPECT_TRUE(dynamic_cast<monitor::LivePane*>(monitor::makePaneView(monitor::Pane::live, *changes).get()));
    EXPECT_TRUE(dynamic_cast<monitor::BroadcastBoard*>(monitor::makeTvBoard(*changes).get()));
}

TEST_F(LivePaneWindowTest, FollowingARaceMatchesItsGolden) {
    const auto race = calendarRace(noon);
    wall = race.start + 754;
    ride(raceField(race));
    openPane();
    uitest::expectMatchesGolden(uitest::renderPane(*pane), "live-pane-race");
}

// The TV board of a race under way as the snapshot draws it, with two finishers called in its
// commentary card.
TEST_F(LivePaneWindowTest, RaceBoardWithItsCommentaryCardMatchesItsGolden) {
    ::setenv("TZ", "UTC", 1);
    ::setenv("LC_ALL", "C", 1);
    ::tzset();
    const auto race = calendarRace(noon);
    wall = race.start + 754;
    ride(raceField(race));
    using Kind = rovanwire::CrossingMsg::Kind;
    for (const auto& [sender, time] : {std::pair{std::uint8_t{1}, 700.0}, std::pair{std::uint8_t{2}, 712.5}})
        model->handle({rovancore::NetEvent::Crossing{
            voveravu::Bytes(32, sender),
            rovanwire::CrossingMsg{race.race64(), Kind::finish, 0, race.laps - 1, time}}});
    const auto& lines = model->commentary();
    ASSERT_TRUE(lines.contains(race.race64()));
    ASSERT_GE(lines.at(race.race64()).size(), 2u);
    rovantest::TempDir pictures;
    const auto path = (pictures.path / "live.png").string();
    monitor::MonitorSnapshot::pass(*changes, monitor::Pane::live, path, wall);
    const QImage board(QString::fromStdString(path));
    ASSERT_FALSE(board.isNull());
    uitest::expectMatchesGolden(board, "snapshot-live-race");
}

TEST_F(LivePaneWindowTest, FreeRideMatchesItsGolden) {
    wall = noon;
    const auto lap = rovancore::MapLap::ofIndex(2);
    std::vector<RiderRow> rows;
    const char* names[] = {"Ana", "Bjørn", "Chloé", "Dai", "Eero", "Fatima", "Giulia"};
    for (int i = 0; i < 7; ++i) {
        // A bunch of four, a pair and a lone rider.
        const double at = i < 4 ? 900 - i * 3.0 : i < 6 ? 2400 - (i - 4) * 3.0 : 4100;
        RiderRow row = liveRider(i, names[i], at, 2.5 + i * 0.4, i == 2);
        row.mapIndex = 2;
        row.lapPos = std::fmod(at, lap->length());
        rows.push_back(row);
    }
    ride(rows);
    openPane();
    uitest::expectMatchesGolden(uitest::renderPane(*pane), "live-pane-free-ride");
}

// In the smallest window every race of four weeks (the year's turn among them) shows whole: the live board
// puts a place that leaves its title no room on a row of its own, and the races pane's headings and the
// overview's races coming up wrap theirs.
TEST_F(LivePaneWindowTest, EveryRaceOfFourWeeksShowsWholeInTheSmallestWindow) {
    const auto settle = [] {
        for (int round = 0; round < 5; ++round)
            QApplication::processEvents();
    };
    model->setPane(monitor::Pane::live);
    app = std::make_unique<monitor::RovanMonitorApp>(*changes, false, [] {});
    QMainWindow& window = app->window();
    settle();
    window.resize(1024, 700);
    settle();
    ASSERT_EQ(window.size(), QSize(1024, 700));
    // The sizes the window gives the live pane and the overview.
    const auto sizeOf = [&](monitor::Pane shown, const auto* kind) {
        model->setPane(shown);
        settle();
        QSize size;
        for (const QWidget* widget : window.findChildren<QWidget*>())
            if (dynamic_cast<decltype(kind)>(widget) && widget->isVisible()) size = widget->size();
        return size;
    };
    const QSize size = sizeOf(monitor::Pane::live, static_cast<const monitor::LivePane*>(nullptr));
    const QSize overviewSize =
        sizeOf(monitor::Pane::overview, static_cast<const monitor::OverviewPane*>(nullptr));
    ASSERT_GT(size.width(), 400);
    ASSERT_GT(overviewSize.width(), 400);
    std::set<std::string> seen;
    for (const auto& event : rovancore::EventCalendar::events(noon, 0, 28 * 48)) {
        if (!rovancore::isRace(event.mode) || !event.design() || event.laps < 1) continue;
        const auto race = event.splitsByCategory() ? event.categoryRaces()[0] : event;
        if (!seen.insert(race.title() + " on " + race.subtitle()).second) continue;
        SCOPED_TRACE(race.title() + " on " + race.subtitle());
        wall = race.start + 754;
        model->setPane(monitor::Pane::live);
        ride(raceField(race));
        // The board as the window sizes it, on the race's clock.
        openPane();
        pane->resize(size);
        pane->show();
        settle();
        for (const auto& cut : uitest::cutParts(*pane))
            ADD_FAILURE() << cut;
        pane.reset();
        // The overview a few minutes before its start, the race and those after it coming up.
        monitor::OverviewPane overview(*changes, [&] { return race.start - 300; });
        overview.resize(overviewSize);
        overview.show();
        settle();
        for (const auto& cut : uitest::cutParts(overview))
            ADD_FAILURE() << "overview: " << cut;
        model->setPane(monitor::Pane::races);
        settle();
        for (const auto& cut : uitest::cutParts(window))
            ADD_FAILURE() << cut;
    }
    EXPECT_GE(seen.size(), 30u);
}
