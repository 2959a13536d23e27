// The window's frame off screen over a model on loopback: the sidebar selects panes both ways, map
// groups fold and stay folded, the header follows the model and sets it, and TV mode swaps the
// columns and the full-screen state (only the columns while no window shows).
#include "Monitor/MonitorModel.hpp"
#include "Monitor/UI/CoursePane.hpp"
#include "Monitor/UI/ModelChanges.hpp"
#include "Monitor/UI/MonitorView.hpp"
#include "Monitor/UI/RidersTable.hpp"
#include "Monitor/UI/RovanMonitorApp.hpp"
#include "tests/Monitor/WatchedModel.hpp"
#include "tests/MonitorUI/WindowCuts.hpp"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QPushButton>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

using monitor::Pane;

namespace {

class MonitorViewTest : public rovantest::WatchedModelTest {
protected:
    void open(bool hidden = false) {
        make(hidden);
        changes = std::make_unique<monitor::ModelChanges>(model);
        app = std::make_unique<monitor::RovanMonitorApp>(*changes, hidden, [] {});
        QApplication::processEvents();
    }
    ~MonitorViewTest() override {
        app.reset();
        changes.reset();
    }
    monitor::MonitorView& view() { return app->view(); }
    // New rows as the one-second refresh sets them, and its notice.
    void ride(std::vector<monitor::RiderRow> rows) {
        model->setRiders(std::move(rows));
        model->onChange();
    }

    QTreeWidgetItem* item(const QString& title) {
        const auto found = view().sidebar().findItems(title, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    QString selectedTitle() {
        const auto selected = view().sidebar().selectedItems();
        return selected.isEmpty() ? QString() : selected.first()->text(0);
    }

    std::unique_ptr<monitor::ModelChanges> changes;
    std::unique_ptr<monitor::RovanMonitorApp> app;
};

TEST_F(MonitorViewTest, SidebarAndModelChooseThePaneEitherWay) {
    open();
    // No pane chosen: the overview shows and no row is highlighted.
    EXPECT_EQ(model->pane(), std::nullopt);
    EXPECT_EQ(selectedTitle(), QString());
    ASSERT_NE(view().paneView(), nullptr);
    EXPECT_EQ(view().paneView()->findChild<QTableView*>(), nullptr);

    // A click on "Riders (0)" chooses the riders pane: an empty table.
    QTreeWidgetItem* riders = item(QStringLiteral("Riders (0)"));
    ASSERT_TRUE(riders);
    riders->setSelected(true);
    EXPECT_EQ(model->pane(), Pane::riders);
    auto* table = view().paneView()->findChild<monitor::RidersTable*>();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rowCount(), 0u);

    // Code chooses a course: the sidebar follows.
    model->setPane(Pane::course(2));
    EXPECT_EQ(selectedTitle(), QStringLiteral("Coast Road"));
    QWidget* course = view().paneView();
    EXPECT_TRUE(dynamic_cast<monitor::CoursePane*>(course) || course->findChild<monitor::CoursePane*>());

    // A map group's header and a group without courses cannot be chosen.
    QTreeWidgetItem* harbour = item(QStringLiteral("Harbour"));
    ASSERT_TRUE(harbour);
    EXPECT_FALSE(harbour->flags() & Qt::ItemIsSelectable);
    EXPECT_EQ(harbour->toolTip(0), Qt::convertFromPlainText(QStringLiteral("Harbour: 2 courses")));

    // The riders table follows the refresh.
    model->setPane(Pane::riders);
    table = view().paneView()->findChild<monitor::RidersTable*>();
    ASSERT_TRUE(table);
    ride({rovantest::row("a", 1, 1), rovantest::row("b", 70, 2)});
    EXPECT_EQ(table->rowCount(), 2u);
    EXPECT_TRUE(item(QStringLiteral("Riders (2)")));
    EXPECT_TRUE(item(QStringLiteral("Map file 70"))) << "a new group without courses";
    EXPECT_FALSE(item(QStringLiteral("Map file 70"))->flags() & Qt::ItemIsSelectable);
    EXPECT_EQ(selectedTitle(), QStringLiteral("Riders (2)"));
}

TEST_F(MonitorViewTest, TheLiveBadgeReadsOnTheSelectedRow) {
    open();
    auto riders = rovantest::riderField(5); // the first rides race 77
    ride(riders);
    QTreeWidgetItem* live = item(QStringLiteral("Live race"));
    ASSERT_TRUE(live);
    // The badge's pixels at the row's right end: how much is white, red and the highlight's blue.
    const auto badge = [&] {
        QApplication::processEvents();
        const QRect row = view().sidebar().visualItemRect(live);
        const QImage image = view().sidebar().viewport()->grab(row).toImage();
        int white = 0, red = 0, blue = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = image.width() - 60; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                white += std::min({c.red(), c.green(), c.blue()}) > 230;
                red += c.red() > 200 && c.green() < 90 && c.blue() < 110;
                blue += c.blue() > 200 && c.red() < 40;
            }
        return std::array<int, 3>{white, red, blue};
    };
    const auto unselected = badge();
    EXPECT_GT(unselected[1], 5) << "red letters";
    EXPECT_EQ(unselected[0], 0);
    live->setSelected(true);
    EXPECT_EQ(model->pane(), Pane::live);
    const auto selected = badge();
    EXPECT_GT(selected[0], 5) << "white letters";
    EXPECT_GT(selected[1], 4 * selected[0]) << "on a red capsule";
    EXPECT_GT(selected[2], 0) << "beside the highlight";
}

TEST_F(MonitorViewTest, FoldedGroupsStayFoldedWhenTheSidebarChanges) {
    open();
    QTreeWidgetItem* uplands = item(QStringLiteral("Uplands"));
    ASSERT_TRUE(uplands);
    EXPECT_TRUE(uplands->isExpanded()) << "every group starts expanded";
    uplands->setExpanded(false);
    EXPECT_EQ(view().folded(), std::set<std::string>{"uplands"});
    // A rider on an unknown course adds a group: the sidebar is built anew.
    ride({rovantest::row("a", 200, 1)});
    ASSERT_TRUE(item(QStringLiteral("Other maps")));
    EXPECT_FALSE(item(QStringLiteral("Uplands"))->isExpanded());
    EXPECT_TRUE(item(QStringLiteral("Harbour"))->isExpanded());
    item(QStringLiteral("Uplands"))->setExpanded(true);
    EXPECT_TRUE(view().folded().empty());
}

TEST_F(MonitorViewTest, HeaderShowsTheBotsPillAndSetsNetworkAndPause) {
    open();
    EXPECT_EQ(view().pill(), (monitor::StatusPill{"watching", false}));
    model->deployBots();
    engines.back()->fake.prepare("Getting ready");
    model->followEngine(true, true);
    EXPECT_EQ(view().pill(), (monitor::StatusPill{"running 0 bots", true}));

    // Paused, the header says so: the pill and the button, which reads how to go on.
    view().pauseButton().click();
    EXPECT_TRUE(model->paused());
    EXPECT_TRUE(view().pill().paused);
    EXPECT_EQ(view().pill().text, "paused: the panes are not updating");
    EXPECT_EQ(view().pauseButton().text(), QStringLiteral("Resume"));
    EXPECT_FALSE(view().pauseButton().styleSheet().isEmpty()) << "it stands out";
    model->setPaused(false);
    EXPECT_FALSE(view().pauseButton().isChecked());
    EXPECT_EQ(view().pill(), (monitor::StatusPill{"running 0 bots", true}));
    EXPECT_EQ(view().pauseButton().text(), QStringLiteral("Pause"));

    EXPECT_EQ(view().networkPicker().currentText(), QStringLiteral("Main network"));
    view().networkPicker().setCurrentIndex(1);
    Q_EMIT view().networkPicker().activated(1);
    EXPECT_EQ(model->network(), "rovan-test-2");
    // Off screen there is no tray: the menu button stands where "To the tray" would.
    EXPECT_FALSE(view().trayButton().isVisibleTo(&app->window()));
    EXPECT_TRUE(view().menuButton().isVisibleTo(&app->window()));
}

TEST_F(MonitorViewTest, TvModeHidesTheSidebarAndHeaderAndGoesFullScreen) {
    open();
    QMainWindow& window = app->window();
    ASSERT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isFullScreen());
    model->setTvMode(true);
    EXPECT_EQ(view().columns(), monitor::TvChange::Columns::detailOnly);
    EXPECT_FALSE(view().sidebar().isVisibleTo(&window));
    EXPECT_FALSE(view().header().isVisibleTo(&window));
    EXPECT_TRUE(view().leaveTvButton().isVisibleTo(&window));
    EXPECT_TRUE(window.isFullScreen());

    view().leaveTvButton().click();
    EXPECT_FALSE(model->tvMode());
    EXPECT_EQ(view().columns(), monitor::TvChange::Columns::both);
    EXPECT_TRUE(view().sidebar().isVisibleTo(&window));
    EXPECT_TRUE(view().header().isVisibleTo(&window));
    EXPECT_FALSE(window.isFullScreen());

    // Full screen before TV mode: leaving it still leaves full screen.
    window.setWindowState(window.windowState() | Qt::WindowFullScreen);
    model->setTvMode(true);
    EXPECT_TRUE(window.isFullScreen());
    model->setTvMode(false);
    EXPECT_FALSE(window.isFullScreen());

    // With no window showing only the columns change.
    window.close();
    ASSERT_FALSE(window.isVisible());
    model->setTvMode(true);
    EXPECT_EQ(view().columns(), monitor::TvChange::Columns::detailOnly);
    EXPECT_FALSE(window.isFullScreen());
}

// At the smallest window, and on a 1024-point screen, every pane lays out: the window's minimum is
// 1024 × 700, no pane asks for more, and no text, control or table is cut by the window's edge, a
// parent's or its own width.
TEST_F(MonitorViewTest, EveryPaneLaysOutInTheSmallestWindow) {
    open();
    QMainWindow& window = app->window();
    EXPECT_EQ(window.minimumSize(), QSize(1024, 700));
    const std::array panes{Pane::overview, Pane::live,    Pane::riders,   Pane::races,
                           Pane::records,  Pane::network, Pane::map,      Pane::ledger,
                           Pane::activity, Pane::bots,    Pane::course(2)};
    for (const QSize size : {QSize(1024, 700), QSize(1100, 700)})
        for (const Pane& pane : panes) {
            SCOPED_TRACE(std::to_string(size.width()) + " wide, pane " +
                         std::to_string(static_cast<int>(pane.kind)));
            model->setPane(pane);
            window.resize(size);
            // Nested layouts settle over a few rounds of posted layout requests.
            for (int round = 0; round < 5; ++round)
                QApplication::processEvents();
            EXPECT_LE(window.minimumSizeHint().width(), 1024);
            EXPECT_LE(window.minimumSizeHint().height(), 700);
            EXPECT_EQ(window.size(), size);
            for (const auto& cut : uitest::cutParts(window))
                ADD_FAILURE() << cut;
        }
}

} // namespace
