// The elevation profile drawn off screen: the six band colours at 75 % over the background and the
// distance ticks, sampled with Pillow (canvas_samples.py); the profile card's title line, names shown
// as typed, and the card against its golden.
#include "Monitor/ProfilePlot.hpp"
#include "Monitor/UI/Colours.hpp"
#include "Monitor/UI/ProfileCard.hpp"
#include "Monitor/UI/ProfileView.hpp"
#include "RovanCore/Courses/RoadProfile.hpp"
#include "tests/Common/TempDir.hpp"
#include "tests/Monitor/RiderFixtures.hpp"
#include "tests/MonitorUI/CanvasSamples.hpp"

#include <QApplication>
#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

using monitor::ProfileCard;
using monitor::ProfilePlot;
using monitor::ProfileView;
using monitor::RiderRow;

namespace {

// The same colour fills the picture in renderPlot and is handed to CanvasSamples and inkIn, so
// what counts as blank is what nothing was painted on. Keep the one constant for both sides.
const QColor background(0x1e, 0x1e, 0x1e);

class ProfileViewTest : public testing::Test {
protected:
    // Runs once for the suite, before its first test, so the tests share the loaded packs.
    static void SetUpTestSuite() { rovantest::loadFixturePacks(); }
};

// Paints without a widget, one pixel to a plot point, so the tests can use plot coordinates as
// pixel positions. That holds only while width and height are the ones the plot was made with.
QImage renderPlot(const ProfilePlot& plot, int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    ProfileView::paint(painter, plot, QApplication::font());
    return image;
}

// Takes position, elevation and grade as given and checks them against no road. The golden tests
// work them out from the road they draw; the title test passes plain numbers.
RiderRow rider(std::string key, double lapPos, double elevation, double grade) {
    RiderRow r = rovantest::row(std::move(key), 1, 0);
    r.lapPos = lapPos;
    r.elevation = elevation;
    r.grade = grade;
    r.flag = "\U0001F1F3\U0001F1F4";
    return r;
}

} // namespace

TEST_F(ProfileViewTest, PillowSamplesOfTheSixBandsAndTheDistanceTicks) {
    // The pictures are saved here and the same directory goes to samples.check at the end, so temp
    // has to live until then.
    rovantest::TempDir temp("rovan-profile-");
    // Six kilometres, one per band: 600 points of plot, 100 a kilometre, the middle of each clear of
    // the smoothing at the joins.
    const rovancore::RoadProfile road(
        std::vector<rovancore::RoadProfile::Run>{
            {1000, -5}, {1000, 0}, {1000, 3}, {1000, 5.5}, {1000, 8.5}, {1000, 12}},
        false);
    // The plot begins at x = 38, which leaves 600 points for 6000 m: 10 m a point.
    constexpr int width = 638, height = 190;
    const auto plot = ProfilePlot::make({6000, &road, {}, {}, {}, false}, width, height);
    const auto path = (temp.path / "bands.png").string();
    ASSERT_TRUE(renderPlot(plot, width, height).save(QString::fromStdString(path), "PNG"));

    uitest::CanvasSamples samples(background);
    const int low = static_cast<int>(plot.baseline()) - 5; // below every height, above the base line
    for (int band = 0; band < 6; ++band) {
        // The middle of the band's kilometre: band 2 gives 38 + 200 + 50 = 288, which is 2500 m.
        const int x = 38 + 100 * band + 50;
        samples.fill(path, "band " + std::to_string(band), x, low, {{"band" + std::to_string(band), 0.75}});
        // There is one plot sample for every two points of width, so x = 288 reads samples[125].
        // The strip is placed from the road's height at that sample and so follows the climb from
        // band to band.
        samples.blank(
            path, "above the road",
            QRect(x - 5, static_cast<int>(plot.y(plot.samples[static_cast<std::size_t>(x - 38) / 2].e)) - 12,
                  10, 3));
    }
    // Every kilometre (6 km: a step of 1): a tick under its point, nothing halfway.
    const int tickY = static_cast<int>(plot.baseline()) + 8;
    // The zero label is looked for to the right of the plot's left edge, not centred on it as the
    // later ones are.
    samples.ink(path, "0 km", QRect(38, tickY - 3, 20, 6), "secondary");
    for (int km = 1; km <= 6; ++km) {
        const int x = 38 + 100 * km;
        samples.ink(path, "tick " + std::to_string(km), QRect(x - 3, tickY - 3, 6, 6), "secondary");
        // Thirty points centred halfway back to the tick before: for km 1, x runs from 73 to 102
        // around 88, the 500 m point.
        samples.blank(path, "between ticks", QRect(x - 50 - 15, tickY - 4, 30, 8));
    }
    samples.ink(path, "highest height", QRect(8, 14, 22, 8), "secondary");
    const auto checked = samples.check(temp.path);
    EXPECT_EQ(checked.status, 0) << checked.output;
}

// The sprint covers x = 138 to 158 and the climb starts right at its end. The wide climb runs on
// to 298, so its name has room to slide along; the narrow one stops at 178, leaving none.
TEST_F(ProfileViewTest, ASegmentNameThatWouldTouchTheOneBeforeMovesOverItsBandOrIsLeftOut) {
    rovantest::TempDir temp("rovan-profile-names-");
    const rovancore::RoadProfile road(std::vector<rovancore::RoadProfile::Run>{{3000, 0}, {3000, 4}}, false);
    constexpr int width = 638, height = 190; // 100 points a kilometre from x = 38
    using Kind = rovancore::RaceSegment::Kind;
    const rovancore::RaceSegment sprint{1, Kind::sprint, "Bridge sprint", 1000, 1200};
    struct Case {
        const char* name;
        double climbEnd; // the climb starts where the sprint ends
    };
    uitest::CanvasSamples samples(background);
    for (const Case c : {Case{"wide", 2600}, Case{"narrow", 1400}}) {
        const rovancore::RaceSegment climb{2, Kind::kom, "Tanner's Bank", 1200, c.climbEnd};
        const auto plot = ProfilePlot::make({6000, &road, {sprint, climb}, {}, {}, false}, width, height);
        const auto path = (temp.path / (std::string(c.name) + ".png")).string();
        ASSERT_TRUE(renderPlot(plot, width, height).save(QString::fromStdString(path), "PNG"));
        const QRect names(38, 3, 600, 12); // the row of names above the plot
        samples.ink(path, std::string(c.name) + ": the sprint's name", QRect(128, 3, 40, 12), "green");
        // The narrow case's blank strip starts at 195, beyond the climb's end at 178, because the
        // sprint's own name may run past its 20-point band.
        if (c.climbEnd == 2600)
            samples.apart(path, "the climb's name moved clear of the sprint's", names, "green", "pink", 4);
        else
            samples.blank(path, "the climb's name left out", QRect(195, 3, 200, 12));
    }
    const auto checked = samples.check(temp.path);
    EXPECT_EQ(checked.status, 0) << checked.output;
}

TEST_F(ProfileViewTest, HillyProfileWithSegmentsAndRidersMatchesItsGolden) {
    const rovancore::RoadProfile road(
        std::vector<rovancore::RoadProfile::Run>{
            {1500, 0}, {1200, 6}, {400, 11}, {800, -1}, {1500, -4}, {600, 3}},
        false);
    // Equal to the sum of the runs above; change both together.
    constexpr double length = 6000;
    // Spans exactly the 6 % and 11 % runs: 1500 + 1200 + 400 = 3100.
    rovancore::RaceSegment kom{1, rovancore::RaceSegment::Kind::kom, "Col du Test", 1500, 3100};
    rovancore::RaceSegment sprint{2, rovancore::RaceSegment::Kind::sprint, "Town sprint", 5300, 5600};
    std::vector<RiderRow> riders;
    for (int i = 0; i < 8; ++i) {
        const double s = 700.0 * i + 200;
        // The last rider is two laps further on, at 5100 + 12000 = 17100 m, while its elevation
        // and grade are read at 5100 m. The golden thus covers a position beyond the lap's length.
        RiderRow r =
            rider("r" + std::to_string(i), s + (i == 7 ? 2 * length : 0), road.elevation(s), road.grade(s));
        r.isBot = i % 2 == 0;
        r.race = i < 4 ? 9 : 0;
        if (i == 5) r.flags.insert(rovanwire::RiderState::Flags::drafting);
        // The markup goes to r3, the rider selected below.
        r.name = i == 3 ? "<b>x</b><img src=x.png>" : "Rider " + std::to_string(i);
        riders.push_back(r);
    }
    const auto plot =
        ProfilePlot::make({length, &road, {kom, sprint}, riders, std::string("r3"), false}, 640, 190);
    uitest::expectMatchesGolden(renderPlot(plot, 640, 190), "profile-hilly");
}

TEST_F(ProfileViewTest, CardTitleAndTheRiderLabelShowTextAsTyped) {
    const auto lap = rovancore::MapLap::ofIndex(1);
    ASSERT_TRUE(lap);
    ProfileCard card;
    // A grade of 2 is not counted as climbing, while 4 and 9 below are. The card is never shown,
    // so isVisible would be false in both cases; isHidden tells them apart.
    card.setProfile(lap, {rider("a", 100, 0, 2)}, std::nullopt);
    EXPECT_EQ(card.figures().text().toStdString(), ProfilePlot::lapFigures(*lap));
    EXPECT_TRUE(card.climbing().isHidden());
    card.setProfile(lap, {rider("a", 100, 0, 4), rider("b", 200, 0, 9)}, std::nullopt);
    EXPECT_EQ(card.climbing().text(), QStringLiteral("2 on a climb"));
    EXPECT_FALSE(card.climbing().isHidden());
    EXPECT_EQ(card.figures().textFormat(), Qt::PlainText);
}

TEST_F(ProfileViewTest, ProfileCardMatchesItsGolden) {
    const auto lap = rovancore::MapLap::ofIndex(1);
    ASSERT_TRUE(lap);
    const auto road = lap->road().profile(-1);
    std::vector<RiderRow> riders;
    for (int i = 0; i < 12; ++i) {
        // From 0.1 to 0.87 of the lap, so no rider passes its end.
        const double s = lap->length() * (0.1 + 0.07 * i);
        RiderRow r = rider("rider" + std::to_string(i), s, road.elevation(s), lap->grade(-1, s));
        // The differing steps mix the marks: rider 0 is a racing bot, rider 3 a drafting bot,
        // rider 4 races without being a bot. Racing falls on even numbers and drafting on odd, so
        // no rider has both.
        r.isBot = i % 3 == 0;
        r.race = i % 4 == 0 ? 9 : 0;
        if (i % 2) r.flags.insert(rovanwire::RiderState::Flags::drafting);
        r.name = i == 5 ? "<b>x</b><img src=x.png>" : "Rider " + std::to_string(i);
        riders.push_back(r);
    }
    ProfileCard card;
    card.setPalette(monitor::Colours::darkPalette());
    card.setAutoFillBackground(true);
    card.resize(640, ProfileCard::boardHeight);
    card.setProfile(lap, riders, riders[5].key);
    // Shown, with the queued events run, so that the card is laid out before it is grabbed.
    card.show();
    QApplication::processEvents();
    uitest::expectMatchesGolden(card.grab().toImage(), "profile-card");

    // The same lap, riders and selection as the card, drawn by the view alone at its small size.
    ProfileView compact;
    compact.setPalette(monitor::Colours::darkPalette());
    compact.setAutoFillBackground(true);
    compact.resize(220, ProfileView::compactHeight);
    compact.setProfile(lap, riders, riders[5].key, true);
    compact.show();
    QApplication::processEvents();
    uitest::expectMatchesGolden(compact.grab().toImage(), "profile-compact");
}

// The selected rider's label (the leader's on the live board) sits over its rider, held inside the
// plot's ends when the rider is near either: the picture shows all of its text, as much ink as the
// same label in the middle of the lap.
TEST_F(ProfileViewTest, TheSelectedLabelStaysInsideThePlotsEnds) {
    // Flat, so the road's height is the same wherever the rider is and the ink counts can be
    // compared.
    const rovancore::RoadProfile road(std::vector<rovancore::RoadProfile::Run>{{6000, 0}}, false);
    constexpr int width = 638, height = 190;
    std::optional<int> middle;
    // The middle of the lap must come first, since its ink is the measure for the others. At 10 m
    // a point, 5990 and 10 put the rider one point from either end.
    for (const double at : {3000.0, 5990.0, 10.0}) {
        SCOPED_TRACE(at);
        RiderRow leader = rider("lead", at, 0, 0);
        leader.name = "Tereza Bilyova-Konstantinopolska";
        const auto plot =
            ProfilePlot::make({6000, &road, {}, {leader}, std::string("lead"), false}, width, height);
        // Needs the font renderPlot paints with, or the box would not fit the drawn label.
        const auto box = ProfileView::selectedLabelBox(plot, QApplication::font());
        ASSERT_TRUE(box);
        EXPECT_GE(box->left(), plot.left);
        EXPECT_LE(box->right(), plot.left + plot.plotWidth);
        EXPECT_GE(box->top(), 0);
        // The label's rows above the road, the full width of the canvas.
        const QRect rows(0, box->toAlignedRect().top(), width, box->toAlignedRect().height() - 3);
        const int ink = uitest::inkIn(renderPlot(plot, width, height), rows, background);
        if (!middle) middle = ink;
        // A tenth of slack: 400 inked pixels in the middle ask for more than 360 at the ends. The
        // first pass compares with itself and fails only if nothing was drawn.
        EXPECT_GT(ink, *middle * 9 / 10);
    }
}
