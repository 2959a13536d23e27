// The headless snapshots with a real model: the pictures of a pass for each name "-pane" takes and
// for none, against their goldens (pngcheck and ImageMagick), the picture sizes at 1.5 pixels a
// point, the second pictures of the live and map panes, the busiest-course picture of a network
// where nobody rides, writes that fail leaving nothing behind until a later pass succeeds, and the
// schedule's passes following the pane shown.
#include "Monitor/MonitorModel.hpp"
#include "Monitor/UI/ModelChanges.hpp"
#include "Monitor/UI/MonitorSnapshot.hpp"
#include "Monitor/UI/SnapshotViews.hpp"
#include "tests/Monitor/RiderFixtures.hpp"
#include "tests/Monitor/WatchedModel.hpp"
#include "tests/MonitorUI/UiTesting.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>

namespace {

namespace MonitorSnapshot = monitor::MonitorSnapshot;
using monitor::Pane;

class SnapshotTest : public rovantest::WatchedModelTest {
protected:
    SnapshotTest() {
        // The pictures' clocks read the time zone and the time style of the environment.
        ::setenv("TZ", "UTC", 1);
        ::setenv("LC_ALL", "C", 1);
        ::tzset();
    }
    ~SnapshotTest() override { changes.reset(); }

    // A watcher that sees twelve riders on three courses, and the model's rows of them.
    void open(bool riding = true) {
        make();
        if (riding)
            for (std::uint32_t i = 0; i < 12; ++i)
                watched.peers.push_back(rovantest::riderPeer(10 + i, static_cast<std::uint8_t>(1 + i % 3)));
        model->refresh();
        changes = std::make_unique<monitor::ModelChanges>(model);
    }

    std::string file(const std::string& name) const { return (dir.path / name).string(); }

    static QImage read(const std::string& path) {
        const auto checked = uitest::run("pngcheck " + uitest::quoted(path));
        EXPECT_EQ(checked.status, 0) << checked.output;
        return QImage(QString::fromStdString(path));
    }

    std::unique_ptr<monitor::ModelChanges> changes;
};

TEST_F(SnapshotTest, EachPaneNameGivesItsPicturesMatchingTheirGoldens) {
    open();
    // The nine names "-pane" takes and none (the overview): the pictures a pass writes, by golden.
    struct Case {
        const char* argument; // none: no "-pane"
        const char* golden;
        const char* second = nullptr; // the second picture's file and golden
        const char* secondGolden = nullptr;
    };
    const Case cases[] = {
        {nullptr, "snapshot-monitor"},
        {"live", "snapshot-live", "live-records.png", "snapshot-records"},
        {"riders", "snapshot-riders"},
        {"races", "snapshot-races"},
        {"records", "snapshot-records"},
        {"network", "snapshot-network"},
        {"map", "snapshot-map", "map-course.png", "snapshot-map-course"},
        {"ledger", "snapshot-ledger"},
        {"activity", nullptr}, // its lines name the port the watcher took: sized below
    };
    for (const auto& c : cases) {
        const std::string name = c.argument ? c.argument : "none";
        SCOPED_TRACE(name);
        if (c.argument) EXPECT_NE(monitor::paneFromArgument(c.argument), Pane::overview);
        model->setPane(c.argument ? std::optional(monitor::paneFromArgument(c.argument)) : std::nullopt);
        MonitorSnapshot::pass(*changes, model->pane(), file(name + ".png"), noon);
        const QImage picture = read(file(name + ".png"));
        ASSERT_FALSE(picture.isNull());
        if (c.golden) uitest::expectMatchesGolden(picture, c.golden);
        if (c.second) uitest::expectMatchesGolden(read(file(c.second)), c.secondGolden);
    }
    // The bots page names this server's operator id, which a new identity changes: drawn for a fixed one.
    model->setPane(monitor::paneFromArgument("bots"));
    MonitorSnapshot::pass(*changes, model->pane(), file("bots.png"), noon);
    EXPECT_FALSE(read(file("bots.png")).isNull());
    auto facts = monitor::BotsSnapshotFacts::of(*model, noon);
    EXPECT_EQ(facts.operatorID, model->identity().shortID());
    facts.operatorID = "F2F4";
    monitor::BotsSnapshotView bots(monitor::BotsSnapshotLines::of(facts));
    uitest::expectMatchesGolden(MonitorSnapshot::render(bots), "snapshot-bots");

    // Framed pictures: 1500 points for the board, 1300 for records and ledger, the map's canvas and
    // padding 1348, each at 1.5 pixels a point.
    EXPECT_EQ(QImage(QString::fromStdString(file("live.png"))).width(), 2250);
    EXPECT_EQ(QImage(QString::fromStdString(file("records.png"))).width(), 1950);
    EXPECT_EQ(QImage(QString::fromStdString(file("ledger.png"))).width(), 1950);
    EXPECT_EQ(QImage(QString::fromStdString(file("map.png"))).width(), 2022);
    EXPECT_EQ(QImage(QString::fromStdString(file("map-course.png"))).width(), 2022);
    // The panes drawn as the window shows them, at the window's detail column of 1300 by 800 points.
    for (const char* pane : {"riders", "races", "network", "activity"}) {
        const QImage picture(QString::fromStdString(file(std::string(pane) + ".png")));
        EXPECT_EQ(picture.size(), QSize(2022, 1272)) << pane;
    }
}

TEST_F(SnapshotTest, NamesAndOperatorsFromTheNetworkShowAsTyped) {
    const std::string markup = "<b>x</b><img src=x.png>";
    monitor::MonitorSnapshotFacts monitorFacts;
    monitorFacts.riders = {rovantest::row("k1", 1, 2.5)};
    monitorFacts.riders[0].name = markup;
    monitor::BotsSnapshotFacts botsFacts;
    botsFacts.operators = {{markup, 3, false}};
    monitor::MonitorSnapshotView page(monitor::MonitorSnapshotLines::of(monitorFacts));
    monitor::BotsSnapshotView bots(monitor::BotsSnapshotLines::of(botsFacts));
    for (QWidget* view : {static_cast<QWidget*>(&page), static_cast<QWidget*>(&bots)}) {
        bool shown = false;
        for (const QLabel* label : view->findChildren<QLabel*>()) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
            // The rider's name is cut to its column's 16 characters.
            shown = shown || label->text().contains(QStringLiteral("<b>x</b><img src"));
        }
        EXPECT_TRUE(shown) << (view == &page ? "the monitor page" : "the bots page");
    }
}

TEST_F(SnapshotTest, LiveAndMapPassesWriteASecondPicture) {
    open(false);
    MonitorSnapshot::pass(*changes, Pane::live, file("x.png"), noon);
    EXPECT_FALSE(read(file("x.png")).isNull());
    EXPECT_FALSE(read(file("x-records.png")).isNull());

    // Nobody rides: the busiest course's picture is an empty canvas under "Listening…".
    MonitorSnapshot::pass(*changes, Pane::map, file("m.png"), noon);
    EXPECT_EQ(read(file("m.png")).width(), 2022);
    const QImage course = read(file("m-course.png"));
    EXPECT_EQ(course.width(), 2022);
    uitest::expectMatchesGolden(course, "snapshot-map-course-listening");

    // A pane without a second picture writes one file.
    MonitorSnapshot::pass(*changes, Pane::riders, file("r.png"), noon);
    EXPECT_TRUE(std::filesystem::exists(file("r.png")));
    EXPECT_FALSE(std::filesystem::exists(file("r-records.png")));
    EXPECT_FALSE(std::filesystem::exists(file("r-course.png")));
}

TEST_F(SnapshotTest, AFailedWriteLeavesNothingAndALaterPassSucceeds) {
    open(false);
    const auto missing = dir.path / "later" / "x.png";
    // Each picture of the pass that could not be written is named with the reason, the second
    // picture of the live pane too.
    EXPECT_EQ(MonitorSnapshot::pass(*changes, Pane::live, missing.string(), noon),
              (std::vector<std::string>{
                  "could not write the snapshot " + missing.string() + ": No such file or directory",
                  "could not write the snapshot " + (dir.path / "later" / "x-records.png").string() +
                      ": No such file or directory"}));
    EXPECT_FALSE(std::filesystem::exists(missing.parent_path())) << "no folder is made";

    // A folder in the picture's place stays a folder, and no side file is left beside it.
    std::filesystem::create_directories(dir.path / "taken.png");
    monitor::MonitorSnapshotView view(monitor::MonitorSnapshotLines::of({}));
    EXPECT_EQ(MonitorSnapshot::write(view, file("taken.png")), "Is a directory");
    EXPECT_TRUE(std::filesystem::is_directory(file("taken.png")));
    for (const auto& entry : std::filesystem::directory_iterator(dir.path))
        EXPECT_FALSE(entry.path().filename().string().ends_with(".new")) << entry.path();

    std::filesystem::create_directories(missing.parent_path());
    EXPECT_EQ(MonitorSnapshot::pass(*changes, Pane::overview, missing.string(), noon),
              std::vector<std::string>{});
    EXPECT_FALSE(read(missing.string()).isNull());
}

TEST_F(SnapshotTest, ScheduledPassesRepeatAndFollowThePaneOfTheirTime) {
    open(false);
    const auto path = file("every.png");
    std::vector<std::string> warnings;
    MonitorSnapshot::scheduleIfAsked(
        *changes, {"-snapshot", path, "-snapshot-delay", "0", "-snapshot-every", "0"},
        [&](std::string_view line) { warnings.emplace_back(line); }, [] { return noon; });
    EXPECT_TRUE(warnings.empty());
    const auto until = [](const std::function<bool()>& done) {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < 60'000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        return done();
    };
    ASSERT_TRUE(until([&] { return std::filesystem::exists(path); }));
    EXPECT_FALSE(std::filesystem::exists(file("every-course.png")));

    // The next passes write the same name again, now for the map pane with its second picture.
    model->setPane(Pane::map);
    std::filesystem::remove(path);
    ASSERT_TRUE(until([&] { return std::filesystem::exists(file("every-course.png")); }));
    ASSERT_TRUE(until([&] { return std::filesystem::exists(path); }));
    EXPECT_EQ(read(path).width(), 2022);

    // Without "-snapshot" nothing is scheduled, whatever else is asked.
    const auto before = std::distance(std::filesystem::directory_iterator(dir.path), {});
    MonitorSnapshot::scheduleIfAsked(*changes, {"-snapshot-delay", "0", "-snapshot"}, {},
                                     [] { return noon; });
    QApplication::processEvents();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), before);
}

} // namespace
