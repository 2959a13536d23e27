// The overview page and the course pane off screen: the tiles, notes and operator rows the facts
// give, network texts drawn as typed, the page laid out for its facts from its first show, the
// course pane's selection reaching its drawing, and both panes against their goldens.
#include "Monitor/CoursePlan.hpp"
#include "Monitor/MapGroups.hpp"
#include "Monitor/UI/Colours.hpp"
#include "Monitor/UI/CourseCanvas.hpp"
#include "Monitor/UI/CoursePane.hpp"
#include "Monitor/UI/ModelChanges.hpp"
#include "Monitor/UI/NamedColours.hpp"
#include "Monitor/UI/OverviewPane.hpp"
#include "Monitor/UI/PaneViews.hpp"
#include "Monitor/UI/ProfileView.hpp"
#include "Monitor/UI/RidersTable.hpp"
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "tests/Monitor/RiderFixtures.hpp"
#include "tests/Monitor/WatchedModel.hpp"
#include "tests/MonitorUI/UiTesting.hpp"
#include "tests/MonitorUI/WindowCuts.hpp"
#include "tests/RovanCore/Maps/FixturePacks.hpp"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <map>
#include <string>
#include <vector>

using monitor::OverviewFacts;
using monitor::OverviewPage;
using monitor::RiderRow;

namespace {

using uitest::jan15of2027;

QStringList texts(const QWidget& widget) {
    QStringList out;
    for (const QLabel* label : widget.findChildren<QLabel*>())
        if (!label->text().isEmpty()) out << label->text();
    return out;
}

// Riders spread round their courses, each with a distance along the main road.
std::vector<RiderRow> spread(int count) {
    auto rows = rovantest::riderField(count);
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].s = static_cast<double>(i * 731 % 9000);
    return rows;
}

OverviewFacts facts(std::vector<RiderRow> riders) {
    OverviewFacts f;
    f.server.relayStatus = "Relay reachable from the internet";
    f.server.relayReachable = true;
    f.server.columns[0].title = "TODAY";
    f.server.columns[1].title = "SINCE JAN 15, 2027";
    for (auto& column : f.server.columns)
        for (auto& fact : column.facts)
            fact = {"12", "riders"};
    f.people = std::count_if(riders.begin(), riders.end(), [](const RiderRow& r) { return !r.isBot; });
    f.bots = static_cast<std::int64_t>(riders.size()) - f.people;
    f.races = 2;
    f.peers = 17;
    f.dhtNodes = "…";
    f.history = {3, 5, 9, 12, 10, 14, 20, 18, 22, 24};
    f.operators = monitor::botsByOperator(monitor::bots(riders), "");
    f.ageGroups = monitor::ageGroups(riders);
    f.riders = std::move(riders);
    f.events = rovancore::EventCalendar::events(jan15of2027, 0, OverviewFacts::eventsAfter);
    return f;
}

using uitest::utcClock;

using uitest::settle;

// Where each part of the page shows, in the page's points.
std::map<const QWidget*, QRect> placesOf(const QWidget& page) {
    std::map<const QWidget*, QRect> places;
    for (const QWidget* part : page.findChildren<QWidget*>())
        if (part->isVisibleTo(&page)) places[part] = QRect(part->mapTo(&page, QPoint()), part->size());
    return places;
}

// The parts placed otherwise than in `before`, named with their text.
std::vector<std::string> movedSince(const std::map<const QWidget*, QRect>& before, const QWidget& page) {
    const auto box = [](const QRect& r) {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
               std::to_string(r.height());
    };
    std::vector<std::string> moved;
    for (const auto& [part, now] : placesOf(page)) {
        const auto was = before.find(part);
        if (was != before.end() && was->second == now) continue;
        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(part)) text = label->text();
        if (const auto* fit = dynamic_cast<const monitor::FitLabel*>(part)) text = fit->text();
        moved.push_back(uitest::named(part, text) + " " + (was == before.end() ? "new" : box(was->second)) +
                        " -> " + box(now));
    }
    return moved;
}

} // namespace

TEST(OverviewPage, TilesNotesAndOperators) {
    rovantest::loadFixturePacks();
    OverviewPage page(utcClock);
    auto f = facts({});
    f.operators.clear();
    f.botState = rovancore::BotEngine::State::Kind::preparing;
    page.setFacts(f);
    settle(page);
    auto shown = texts(page);
    for (const char* text : {"0", "17", "…", "PEOPLE ONLINE", "DHT NODES", "BOTS BY OPERATOR",
                             "Your bots are on their way…", "0 people · 0 bots", "Coming up"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(text)))
            << text << " in " << shown.join(" | ").toStdString();

    // The longer note wraps at the card's width (two lines in a desktop's larger font) and gets
    // the height of its lines.
    f.botState = rovancore::BotEngine::State::Kind::stopped;
    page.setFacts(f);
    page.resize(1000, 1600);
    settle(page);
    const auto notes = page.findChildren<QLabel*>();
    const auto note = std::find_if(notes.begin(), notes.end(), [](const QLabel* label) {
        return label->text() == QStringLiteral("No bots out. Run some from Your bots.");
    });
    ASSERT_NE(note, notes.end());
    EXPECT_EQ((*note)->width(), 276) << "the card's width";
    EXPECT_GE((*note)->height(), (*note)->heightForWidth((*note)->width()));

    // The riders' line runs below its caption, never through it.
    const monitor::Sparkline* spark = nullptr;
    for (const QWidget* child : page.findChildren<QWidget*>())
        if (const auto* found = dynamic_cast<const monitor::Sparkline*>(child)) spark = found;
    const auto caption = std::find_if(notes.begin(), notes.end(), [](const QLabel* label) {
        return label->text().startsWith(QStringLiteral("Riders online"));
    });
    ASSERT_TRUE(spark);
    ASSERT_NE(caption, notes.end());
    const QRect line(spark->mapTo(&page, QPoint()), spark->size());
    const QRect words((*caption)->mapTo(&page, QPoint()), (*caption)->size());
    EXPECT_FALSE(line.intersects(words));
    EXPECT_GT(line.top(), words.bottom());
    EXPECT_EQ(line.height(), 60);

    // Seven operators, one of them named with markup: five rows and the rest counted.
    f.operators = {{"<b>x</b><img src=x.png>", 9, false}, {"AB12", 2, true}};
    for (int i = 0; i < 5; ++i)
        f.operators.push_back({"OP" + std::to_string(i), 1, false});
    f.botState = rovancore::BotEngine::State::Kind::stopped;
    page.setFacts(f);
    shown = texts(page);
    EXPECT_TRUE(shown.contains(QStringLiteral("<b>x</b><img src=x.png>")));
    EXPECT_TRUE(shown.contains(QStringLiteral("you")));
    EXPECT_TRUE(shown.contains(QStringLiteral("and 2 more")));
    EXPECT_FALSE(shown.contains(QStringLiteral("OP3")));
    EXPECT_FALSE(shown.contains(QStringLiteral("No bots out. Run some from Your bots.")));
    for (const QLabel* label : page.findChildren<QLabel*>()) {
        if (label->pixmap().isNull())
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    }
}

TEST(OverviewPage, PageMatchesItsGolden) {
    rovantest::loadFixturePacks();
    OverviewPage page(utcClock);
    page.setPalette(monitor::Colours::darkPalette());
    page.setAutoFillBackground(true);
    page.setFacts(facts(spread(60)));
    page.resize(1000, page.heightForWidth(1000) > 0 ? page.heightForWidth(1000) : page.sizeHint().height());
    settle(page);
    page.resize(1000, page.sizeHint().height());
    QApplication::processEvents();
    uitest::expectMatchesGolden(page.grab().toImage(), "overview-page");
}

// The cards keep their drawings between repaints: new riders, a new history or a new width must
// still draw what a page made afresh with them draws.
TEST(OverviewPage, KeptDrawingsFollowNewFactsAndSizes) {
    rovantest::loadFixturePacks();
    const auto draw = [](OverviewPage& page, int width) {
        page.resize(width, 1600);
        settle(page);
        return page.grab().toImage();
    };
    auto moved = spread(60);
    for (auto& r : moved) {
        r.s += 1500;
        r.lapPos += 1500;
    }
    auto later = facts(moved);
    later.history = {30, 20, 10, 5};

    OverviewPage page(utcClock);
    page.setFacts(facts(spread(60)));
    const QImage before = draw(page, 1000);
    page.setFacts(later);
    const QImage after = draw(page, 1000);
    EXPECT_NE(after, before);
    OverviewPage fresh(utcClock);
    fresh.setFacts(later);
    EXPECT_EQ(after, draw(fresh, 1000));

    const QImage narrower = draw(page, 800);
    OverviewPage freshNarrow(utcClock);
    freshNarrow.setFacts(later);
    EXPECT_EQ(narrower, draw(freshNarrow, 800));
}

// The pane is made with its facts before it is first shown, and more may come before the event
// loop runs. Shown at last, the page must be laid out for them at once: the layout requests queued
// behind the show may wait seconds on a busy machine. Built as OverviewPane builds it, in a window
// already on screen (so the pane is shown by a queued call); each order of facts, queued layout
// requests and show a slow machine gives.
TEST(OverviewPage, LaidOutForItsFactsAsSoonAsShown) {
    rovantest::loadFixturePacks();
    struct Order {
        const char* name;
        bool moreFacts;      // a second set of facts between the adding and the show
        bool requestsHidden; // the layout requests queued so far run before the show
    };
    for (const Order& order : {Order{"facts once", false, false}, Order{"facts again", true, false},
                               Order{"requests while hidden", false, true},
                               Order{"facts again, requests while hidden", true, true}}) {
        SCOPED_TRACE(order.name);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        window.resize(860, 700);
        window.show();
        QApplication::processEvents();

        auto* area = new QScrollArea;
        area->setWidgetResizable(true);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        auto* page = new OverviewPage(utcClock);
        area->setWidget(page);
        page->setFacts(facts({}));
        column->addWidget(area);
        if (order.moreFacts) page->setFacts(facts(spread(60)));
        if (order.requestsHidden) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); // the show, and nothing after it
        ASSERT_TRUE(page->isVisible());

        EXPECT_EQ(uitest::cutParts(window), std::vector<std::string>{});
        const auto shown = placesOf(*page);
        QApplication::processEvents();
        EXPECT_EQ(movedSince(shown, *page), std::vector<std::string>{}) << "laid out again after the show";
    }
}

// A course card's canvas and profile keep their drawings between repaints: new riders must still
// draw what widgets made afresh with them draw.
TEST(CourseCanvas, KeptDrawingsFollowNewRiders) {
    rovantest::loadFixturePacks();
    const auto lap = rovancore::MapLap::of(monitor::MapGroups::builtIn().front().courses.front());
    auto riders = spread(12);
    for (auto& r : riders)
        r.mapIndex = lap->design().index;
    auto moved = riders;
    for (auto& r : moved) {
        r.s += 700;
        r.lapPos += 700;
    }
    const auto grab = [](QWidget& widget) {
        widget.resize(300, 120);
        settle(widget);
        return widget.grab().toImage();
    };
    // Draws with the riders, then with the moved ones, beside a widget given only the moved ones.
    const auto check = [&]<class View>(const char* what, View& view, View& fresh, auto set) {
        set(view, riders);
        const QImage before = grab(view);
        set(view, moved);
        set(fresh, moved);
        EXPECT_NE(grab(view), before) << what;
        EXPECT_EQ(grab(view), grab(fresh)) << what;
    };
    monitor::CourseCanvas canvas, freshCanvas;
    check("canvas", canvas, freshCanvas, [&](monitor::CourseCanvas& view, const std::vector<RiderRow>& rows) {
        view.setCourse(lap, rows, std::nullopt, false);
    });
    monitor::ProfileView profile, freshProfile;
    check("profile", profile, freshProfile,
          [&](monitor::ProfileView& view, const std::vector<RiderRow>& rows) {
              view.setProfile(lap, rows, std::nullopt, true);
          });
}

TEST(CourseCanvas, NumbersStayTheSameUnderAGermanLocale) {
    rovantest::loadFixturePacks();
    // The course facts are formatted without the locale.
    const char* was = std::setlocale(LC_ALL, nullptr);
    const std::string saved = was ? was : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale";
    const auto design = monitor::MapGroups::builtIn().front().courses.front();
    monitor::CoursePane pane(design->index);
    const auto shown = texts(pane);
    std::setlocale(LC_ALL, saved.c_str());
    const auto facts =
        std::find_if(shown.begin(), shown.end(), [](const QString& t) { return t.contains(" km lap · "); });
    ASSERT_NE(facts, shown.end());
    EXPECT_TRUE(facts->contains('.')) << facts->toStdString();
    EXPECT_FALSE(facts->section(' ', 0, 0).contains(',')) << facts->toStdString();
}

// The course canvas's labels, from a card's size to a pane's, for a spread field and one bunched
// at the start (the lowest point of some courses): each inside the canvas, clear of every mark
// and of the other labels.
TEST(CourseCanvas, LabelsKeepClearOfMarksAndInsideTheCanvas) {
    rovantest::loadFixturePacks();
    for (const auto& group : monitor::MapGroups::builtIn())
        for (const auto& design : group.courses) {
            SCOPED_TRACE(design->name);
            const auto lap = rovancore::MapLap::of(design);
            auto riders = spread(40);
            for (std::size_t i = 0; i < riders.size(); ++i) {
                riders[i].mapIndex = design->index;
                if (i % 4 == 0) riders[i].s = 3.0 * static_cast<double>(i); // a bunch at the line
            }
            const std::optional<std::string> selected = riders[5].key;
            for (const QSizeF size : {QSizeF(300, 190), QSizeF(640, 400), QSizeF(1000, 480)}) {
                SCOPED_TRACE(size.width());
                const auto labels = monitor::CourseCanvas::labelBoxes(lap, riders, selected, size, QFont());
                EXPECT_FALSE(labels.empty());
                const auto fit = monitor::CourseFit::of(lap->drawn().pts, size.width(), size.height());
                std::vector<monitor::LabelBox> marks;
                for (const auto& row : riders)
                    if (const auto mark = monitor::riderMark(lap, row, selected))
                        marks.push_back(monitor::markBox(fit.apply(mark->at), mark->size));
                for (std::size_t i = 0; i < labels.size(); ++i) {
                    SCOPED_TRACE(labels[i].text);
                    EXPECT_TRUE(labels[i].box.inside(size.width(), size.height()));
                    for (std::size_t j = 0; j < i; ++j)
                        EXPECT_FALSE(labels[i].box.overlaps(labels[j].box)) << labels[j].text;
                    for (const auto& mark : marks)
                        EXPECT_FALSE(labels[i].box.overlaps(mark));
                }
            }
        }
}

TEST(CoursePane, SelectionInTheTableMarksTheCourse) {
    rovantest::loadFixturePacks();
    const auto design = monitor::MapGroups::builtIn().front().courses.front();
    auto riders = spread(24);
    for (auto& r : riders)
        r.mapIndex = design->index;
    riders[1].name = "<b>x</b><img src=x.png>";
    monitor::CoursePane pane(design->index);
    pane.setPalette(monitor::Colours::darkPalette());
    pane.setAutoFillBackground(true);
    pane.setRiders(riders);
    pane.resize(1000, 900);
    settle(pane);
    EXPECT_EQ(pane.selected(), std::nullopt);
    pane.table()->setSelection(riders[1].key);
    pane.table()->onSelect(riders[1].key);
    EXPECT_EQ(pane.selected(), riders[1].key);
    QApplication::processEvents();
    uitest::expectMatchesGolden(pane.grab().toImage(), "course-pane");

    // The legend's marks in the canvas's colours.
    const auto labels = pane.findChildren<QLabel*>();
    const auto legend = std::find_if(labels.begin(), labels.end(), [](const QLabel* label) {
        return label->text().contains(QStringLiteral("start/finish"));
    });
    ASSERT_NE(legend, labels.end());
    const QImage drawn = (*legend)->grab().toImage();
    for (const auto colour :
         {monitor::NamedColour::yellow, monitor::NamedColour::green, monitor::NamedColour::cyan,
          monitor::NamedColour::purple, monitor::NamedColour::orange}) {
        const QColor want = monitor::namedColour(colour);
        int near = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor c = drawn.pixelColor(x, y);
                near += std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) +
                            std::abs(c.blue() - want.blue()) <
                        40;
            }
        EXPECT_GT(near, 3) << want.name().toStdString();
    }

    // A course the catalogue lacks: nothing at all.
    monitor::CoursePane missing(250);
    EXPECT_EQ(missing.count(), 0);
}

TEST(CourseCanvas, LabelsOffDrawsNoText) {
    rovantest::loadFixturePacks();
    const auto design = monitor::MapGroups::builtIn().front().courses.front();
    const auto lap = rovancore::MapLap::of(design);
    auto riders = spread(6);
    const auto draw = [&](bool labels) {
        QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        monitor::CourseCanvas::paint(painter, lap, riders, std::nullopt, labels, QSizeF(400, 300),
                                     QApplication::font());
        return image;
    };
    // Names drawn under the riders add ink; without labels the riders alone.
    for (auto& r : riders)
        r.name = "WWWWWWWW";
    const QImage off = draw(false);
    const QImage on = draw(true);
    EXPECT_NE(off, on);
}

TEST(CourseCanvas, ABunchGetsOneLabelCountingItsRiders) {
    rovantest::loadFixturePacks();
    const auto design = monitor::MapGroups::builtIn().front().courses.front();
    const auto lap = rovancore::MapLap::of(design);
    auto riders = spread(8);
    for (auto& r : riders) {
        r.s = riders.front().s; // all in one spot
        r.name = "WWWWWWWW";
    }
    constexpr int width = 400, height = 300;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        monitor::CourseCanvas::paint(painter, lap, riders, std::nullopt, true, QSizeF(width, height),
                                     QApplication::font());
    }
    const auto mark = monitor::riderMark(lap, riders.front(), std::nullopt);
    ASSERT_TRUE(mark);
    const auto at = monitor::CourseFit::of(lap->drawn().pts, width, height).apply(mark->at);
    // The white text under the bunch: as wide as "8 riders", not eight names over one another.
    int left = width, right = -1;
    const int y = static_cast<int>(at.y + monitor::labelDrop);
    for (int py = std::max(0, y - 6); py <= std::min(height - 1, y + 6); ++py)
        for (int px = std::max(0, static_cast<int>(at.x) - 120);
             px < std::min(width, static_cast<int>(at.x) + 120); ++px) {
            const QColor c = image.pixelColor(px, py);
            if (std::min({c.red(), c.green(), c.blue()}) > 200) {
                left = std::min(left, px);
                right = std::max(right, px);
            }
        }
    QFont font = QApplication::font();
    font.setPixelSize(10);
    font.setWeight(QFont::DemiBold);
    const double words = QFontMetricsF(font).horizontalAdvance(QStringLiteral("8 riders"));
    ASSERT_GE(right, left) << "a label under the bunch";
    EXPECT_LE(right - left + 1, words + 2);
    EXPECT_GE(right - left + 1, words - 8);
}

class OverviewPaneTest : public rovantest::WatchedModelTest {
protected:
    ~OverviewPaneTest() override { changes.reset(); }
    std::unique_ptr<monitor::ModelChanges> changes;
};

TEST_F(OverviewPaneTest, PaneViewsMakeBothPanes) {
    rovantest::loadFixturePacks();
    make();
    changes = std::make_unique<monitor::ModelChanges>(model);
    auto overview = monitor::makePaneView(monitor::Pane::overview, *changes);
    EXPECT_NE(dynamic_cast<monitor::OverviewPane*>(overview.get()), nullptr);
    const auto index = monitor::MapGroups::builtIn().front().courses.front()->index;
    auto course = monitor::makePaneView(monitor::Pane::course(index), *changes);
    EXPECT_NE(dynamic_cast<monitor::CoursePane*>(course.get()), nullptr);
}
