// The server's menu driven through its QMenu actions over a model on loopback (the relay off at
// first), and the window's show and close over the watcher, off screen (no tray there, so the
// window's header carries the menu).
#include "Monitor/UI/ModelChanges.hpp"
#include "Monitor/UI/RovanMonitorApp.hpp"
#include "Monitor/UI/ServerMenu.hpp"
#include "tests/Monitor/WatchedModel.hpp"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace monitor {
// The relay's snapshot as a poll would leave it.
struct MonitorModelTestAccess {
    static void setRelaySnap(MonitorModel& model, rovancore::NetSnapshot snap) {
        model.relaySnap_ = std::move(snap);
    }
};
} // namespace monitor

namespace {

// Each shown item: "--" for a separator, "[x] " or "[ ] " before a switch, " (grey)" after an item
// that cannot be chosen.
std::vector<std::string> shown(const QMenu& menu) {
    std::vector<std::string> items;
    for (const QAction* action : menu.actions()) {
        if (!action->isVisible()) continue;
        if (action->isSeparator()) {
            items.push_back("--");
            continue;
        }
        std::string item = action->isCheckable() ? (action->isChecked() ? "[x] " : "[ ] ") : "";
        item += action->text().toStdString();
        if (!action->isEnabled()) item += " (grey)";
        items.push_back(item);
    }
    return items;
}

QAction* find(const QMenu& menu, const std::string& prefix) {
    for (QAction* action : menu.actions())
        if (action->isVisible() && action->text().toStdString().rfind(prefix, 0) == 0) return action;
    return nullptr;
}

// WCAG's contrast ratio of two colours, 1 to 21.
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// How a drawn line of the menu reads: the contrast of its inkiest pixel with its background (the
// colour most of its pixels have).
double lineContrast(QMenu& menu, QAction* action) {
    const QImage image = menu.grab().toImage();
    const QRect rect = menu.actionGeometry(action);
    std::map<QRgb, int> counts;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            ++counts[image.pixel(x, y)];
    const QColor background(std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                                return a.second < b.second;
                            })->first);
    double most = 1;
    for (const auto& [rgb, n] : counts)
        most = std::max(most, contrast(QColor(rgb), background));
    return most;
}

class ServerMenuTest : public rovantest::WatchedModelTest {
protected:
    void open(bool hidden = false) {
        make(hidden);
        changes = std::make_unique<monitor::ModelChanges>(model);
        app = std::make_unique<monitor::RovanMonitorApp>(*changes, hidden, [this] { ++quits; });
    }
    ~ServerMenuTest() override {
        app.reset();
        changes.reset();
    }
    QMenu& menu() { return app->menu().menu(); }

    int quits = 0;
    std::unique_ptr<monitor::ModelChanges> changes;
    std::unique_ptr<monitor::RovanMonitorApp> app;
};

TEST_F(ServerMenuTest, RelayOffShowsTheStatusNetworkSwitchesAndQuitWithTheRelaySettingsGrey) {
    open();
    // Behind the header of the open window (no tray off screen): neither the way in to the window
    // nor starting in the tray.
    EXPECT_EQ(shown(menu()), (std::vector<std::string>{
                                 "Relay off",
                                 "Main network",
                                 "--",
                                 "--",
                                 "[ ] Relay for riders who can't link directly",
                                 "Relay up to (grey)",
                                 "[x] Ask the router to open the port (grey)",
                                 "[x] Keep the ledger (grey)",
                                 "[ ] Open at login",
                                 "--",
                                 "Quit Rovan Server",
                             }));
    app->menu().setInTray(true);
    EXPECT_EQ(shown(menu()), (std::vector<std::string>{
                                 "Relay off",
                                 "Main network",
                                 "--",
                                 "Open Rovan Server",
                                 "--",
                                 "[ ] Relay for riders who can't link directly",
                                 "Relay up to (grey)",
                                 "[x] Ask the router to open the port (grey)",
                                 "[x] Keep the ledger (grey)",
                                 "[ ] Open at login",
                                 "[ ] Start in the tray",
                                 "--",
                                 "Quit Rovan Server",
                             }));
    EXPECT_EQ(app->menu().openAction().shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(app->menu().quitAction().shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    find(menu(), "Quit Rovan Server")->trigger();
    EXPECT_EQ(quits, 1);

    model->setNetwork("rovan-test-2");
    EXPECT_TRUE(find(menu(), "Test network"));
}

TEST_F(ServerMenuTest, RelayOnShowsItsLinesAndThePickerFollowsTheRate) {
    open();
    find(menu(), "Relay for riders")->trigger();
    ASSERT_TRUE(model->relayEnabled());
    ASSERT_TRUE(model->relay());
    const auto items = shown(menu());
    ASSERT_GE(items.size(), 9u);
    EXPECT_EQ(items[1].rfind("Carrying 0 of ", 0), 0u) << items[1];
    EXPECT_EQ(items[2], "0 linked \u00B7 0 riders \u00B7 0 KB relayed");
    EXPECT_EQ(items[3], "No other servers or relays linked");
    // The router is still asked: the port line shows.
    EXPECT_EQ(model->portState().kind, monitor::PortMap::State::Kind::asking);
    const std::string asking = model->portState().text();
    EXPECT_TRUE(find(menu(), asking)) << asking;
    EXPECT_TRUE(find(menu(), "Today: 0 riders linked \u00B7 0 s of riding carried \u00B7 0 KB relayed"));
    EXPECT_TRUE(find(menu(), "Keep the ledger")->isEnabled());
    EXPECT_TRUE(find(menu(), "Ask the router")->isEnabled());

    // The port line goes with the router switch.
    find(menu(), "Ask the router")->trigger();
    EXPECT_FALSE(model->opensPort());
    EXPECT_FALSE(find(menu(), asking));

    QAction* picker = find(menu(), "Relay up to");
    ASSERT_TRUE(picker && picker->menu());
    EXPECT_TRUE(picker->isEnabled());
    EXPECT_EQ(shown(*picker->menu()), (std::vector<std::string>{
                                          "[ ] 0.5 Mbit/s \u00B7 7 riders",
                                          "[x] 1 Mbit/s \u00B7 15 riders",
                                          "[ ] 2 Mbit/s \u00B7 31 riders",
                                          "[ ] 5 Mbit/s \u00B7 78 riders",
                                          "[ ] 10 Mbit/s \u00B7 156 riders",
                                      }));
    find(*picker->menu(), "5 Mbit/s")->trigger();
    EXPECT_EQ(model->relayMbps(), 5);
    EXPECT_EQ(shown(*picker->menu())[3], "[x] 5 Mbit/s \u00B7 78 riders");
    EXPECT_EQ(shown(*picker->menu())[1], "[ ] 1 Mbit/s \u00B7 15 riders");
    // A rate set elsewhere that is none of the choices checks none.
    model->setRelayMbps(3);
    for (const auto& item : shown(*picker->menu()))
        EXPECT_EQ(item.rfind("[ ]", 0), 0u) << item;

    find(menu(), "Relay for riders")->trigger();
    EXPECT_FALSE(model->relay());
    EXPECT_EQ(shown(menu())[0], "Relay off");
}

TEST_F(ServerMenuTest, OnLoopbackTheRouterSwitchIsGreyAndUnticked) {
    routerAsked = false;
    open();
    find(menu(), "Relay for riders")->trigger();
    ASSERT_TRUE(model->relay());
    const auto items = shown(menu());
    EXPECT_EQ(items[0], "Relay on loopback, UDP " + std::to_string(model->relayPort()) +
                            ": riders on this computer only; no router is asked");
    EXPECT_NE(std::find(items.begin(), items.end(), "[ ] Ask the router to open the port (grey)"),
              items.end());
    for (const auto& item : items)
        EXPECT_EQ(item.find("Asking the router"), std::string::npos) << item;
}

TEST_F(ServerMenuTest, TrafficAndTodayLinesCountRidersAndBytes) {
    open();
    find(menu(), "Relay for riders")->trigger();
    ASSERT_TRUE(model->relay());
    rovancore::NetSnapshot relay = model->relaySnap();
    relay.connected = 2;
    relay.relayedBytes = 1536;
    relay.peers = {rovantest::riderPeer(1)};
    monitor::MonitorModelTestAccess::setRelaySnap(*model, relay);
    model->addRelayPoll(3, 12'000, 1, {"0123456789abcdef"});
    Q_EMIT changes->changed();
    EXPECT_TRUE(find(menu(), "2 linked \u00B7 1 rider \u00B7 1 KB relayed"));
    EXPECT_TRUE(find(menu(), "Today: 1 rider linked \u00B7 3 s of riding carried \u00B7 12 KB relayed"));

    relay.peers.push_back(rovantest::riderPeer(2));
    monitor::MonitorModelTestAccess::setRelaySnap(*model, relay);
    Q_EMIT changes->changed();
    EXPECT_TRUE(find(menu(), "2 linked \u00B7 2 riders \u00B7 1 KB relayed"));
}

TEST_F(ServerMenuTest, BotsLineAndStopShowWhileTheBotsPrepare) {
    open();
    EXPECT_FALSE(find(menu(), "Stop the bots"));
    model->deployBots();
    EXPECT_TRUE(find(menu(), "0 bots riding"));
    QAction* stop = find(menu(), "Stop the bots");
    ASSERT_TRUE(stop);
    stop->trigger();
    EXPECT_FALSE(model->engine());
    EXPECT_FALSE(find(menu(), "Stop the bots"));
    EXPECT_FALSE(find(menu(), "0 bots riding"));
}

TEST_F(ServerMenuTest, ARefusedLoginItemLeavesOpenAtLoginUncheckedAndShowsWhy) {
    open();
    app->menu().setInTray(true);
    EXPECT_FALSE(app->menu().loginNote());
    find(menu(), "Open at login")->trigger();
    const auto items = shown(menu());
    EXPECT_NE(std::find(items.begin(), items.end(), "[ ] Open at login"), items.end());
    EXPECT_NE(std::find(items.begin(), items.end(), "[ ] Start in the tray"), items.end());
    ASSERT_TRUE(model->loginError());
    // The menu's line is the error's first clause, not the whole sentence with its path.
    const std::string shortLine = model->loginError()->substr(0, model->loginError()->find(": "));
    EXPECT_NE(std::find(items.begin(), items.end(), shortLine), items.end());
    // So the menu keeps about the width of its other lines; the whole sentence with the folder's
    // path made it some 800 wide.
    const int pathWidth =
        menu().fontMetrics().horizontalAdvance(QString::fromStdString(*model->loginError()));
    EXPECT_LT(menu().sizeHint().width(), std::min(480, pathWidth)) << pathWidth;
    // The menu closes with the click: the refusal is told at once, in a note of its own.
    ASSERT_TRUE(app->menu().loginNote());
    EXPECT_TRUE(app->menu().loginNote()->isVisible());
    EXPECT_EQ(app->menu().loginNote()->text().toStdString(), *model->loginError());
    app->menu().loginNote()->close();

    find(menu(), "Start in the tray")->trigger();
    EXPECT_TRUE(model->startInMenuBar());
    EXPECT_TRUE(find(menu(), "Start in the tray")->isChecked());
}

TEST_F(ServerMenuTest, ShowingTheWindowStartsTheWatcherAndClosingStopsItWhileTheRelayGoesOn) {
    open(true); // a hidden start: no watcher yet, and no tray off screen, so the window shows
    EXPECT_FALSE(app->hasTray());
    EXPECT_TRUE(app->window().isVisible());
    EXPECT_TRUE(app->menuButton().isVisibleTo(&app->window()));
    EXPECT_EQ(app->menuButton().menu(), &menu());
    // The offscreen screen is smaller than the usual 1360 × 860: the window keeps within it, frame
    // room included, down to its least size.
    const QSize free = QGuiApplication::primaryScreen()->availableGeometry().size();
    EXPECT_EQ(app->window().size(),
              QSize(1360, 860).boundedTo(free - QSize(8, 40)).expandedTo(QSize(1024, 700)));
    EXPECT_EQ(app->window().minimumSize(), QSize(1024, 700));
    EXPECT_EQ(app->window().windowTitle(), QStringLiteral("Rovan Server"));
    ASSERT_TRUE(model->watcher());
    EXPECT_TRUE(model->windowOpen());
    model->setRelayEnabled(true);
    const auto relay = model->relay();
    ASSERT_TRUE(relay);
    const auto firstWatcher = model->watcher();

    app->window().close();
    EXPECT_FALSE(app->window().isVisible());
    EXPECT_FALSE(model->watcher());
    EXPECT_FALSE(model->windowOpen());
    EXPECT_EQ(model->relay(), relay);
    EXPECT_EQ(quits, 0);

    app->menu().setInTray(true); // as the tray's menu offers it
    find(menu(), "Open Rovan Server")->trigger();
    EXPECT_TRUE(app->window().isVisible());
    ASSERT_TRUE(model->watcher());
    EXPECT_NE(model->watcher(), firstWatcher);
    EXPECT_TRUE(model->windowOpen());
}

// With the window closed the menu's lines are the only view of the server: they read as text (at
// least 4.5 : 1 against the menu), as the items to choose do, not greyed as the relay's settings are
// while it is off.
TEST_F(ServerMenuTest, TheStatusLinesReadAsTextNotGreyed) {
    open();
    menu().popup(QPoint(0, 0));
    QApplication::processEvents();
    for (const char* text : {"Relay off", "Main network"}) {
        QAction* action = find(menu(), text);
        ASSERT_TRUE(action) << text;
        EXPECT_GE(lineContrast(menu(), action), 4.5) << text;
    }
    // The measure tells greyed items apart.
    EXPECT_LT(lineContrast(menu(), find(menu(), "Relay up to")), 4.5);
    EXPECT_GE(lineContrast(menu(), find(menu(), "Quit Rovan Server")), 4.5);

    // A status line is text, not an item: the pointer on it highlights nothing, and a click on it
    // neither triggers anything nor closes the menu.
    QAction* status = find(menu(), "Relay off");
    ASSERT_TRUE(status);
    QSignalSpy triggered(&menu(), &QMenu::triggered);
    const QPoint middle = menu().actionGeometry(status).center();
    QTest::mouseMove(&menu(), middle);
    EXPECT_NE(menu().activeAction(), status);
    QWidget* target = menu().childAt(middle);
    QTest::mouseClick(target ? target : &menu(), Qt::LeftButton, {},
                      target ? target->mapFrom(&menu(), middle) : middle);
    QApplication::processEvents();
    EXPECT_TRUE(menu().isVisible()) << "the click closed the menu";
    EXPECT_EQ(triggered.count(), 0);
    menu().hide();
}

} // namespace
