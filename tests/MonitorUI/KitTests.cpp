// The panes' kit off screen: the adaptive grid's columns and cells, the label that shrinks before it
// cuts and never reads markup, the symbol icons, and a sheet of them all against its golden.
#include "Monitor/UI/AdaptiveGrid.hpp"
#include "Monitor/UI/FitLabel.hpp"
#include "Monitor/UI/GradientCard.hpp"
#include "Monitor/UI/SymbolIcons.hpp"
#include "tests/MonitorUI/UiTesting.hpp"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

using monitor::AdaptiveGrid;
using monitor::FitLabel;
using monitor::GradientCard;
using monitor::SymbolIcons;

namespace {

// With the height fixed, the grid can only choose the width and the place, so the expected
// rectangles follow from its own arithmetic.
QWidget* box(int height) {
    auto* widget = new QWidget;
    widget->setFixedHeight(height);
    return widget;
}

// Counts a pixel with any alpha at all, so faint smoothed edges count as well as solid ink.
int opaquePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0;
    return count;
}

} // namespace

TEST(AdaptiveGrid, ColumnsAsManyAsFitAndCellsShareTheWidth) {
    QWidget host;
    auto* grid = new AdaptiveGrid(250, 14, 12, AdaptiveGrid::CellAlignment::top, &host);
    // The widths sit one below and right at each step: two columns need 2 * 250 + 14 = 514, three
    // need 3 * 250 + 2 * 14 = 778. Under 250 there is still one column.
    struct Case {
        int width;
        int columns;
    };
    // n columns need n * 250 + (n - 1) * 14.
    for (const auto& c : {Case{100, 1}, Case{249, 1}, Case{513, 1}, Case{514, 2}, Case{777, 2}, Case{778, 3}})
        EXPECT_EQ(grid->columnsFor(c.width), c.columns) << c.width;

    std::vector<QWidget*> cells;
    for (const int height : {40, 60, 30, 50, 20}) {
        cells.push_back(box(height));
        grid->addWidget(cells.back());
    }
    // The two gaps leave 800 - 28 = 772, which is 3 * 257 + 1, and the odd pixel goes to the last
    // column. The columns start at 0, 257 + 14 = 271 and 271 + 257 + 14 = 542.
    grid->setGeometry(QRect(0, 0, 800, 1000)); // three columns of 257, 257 and 258
    EXPECT_EQ(cells[0]->geometry(), QRect(0, 0, 257, 40));
    EXPECT_EQ(cells[1]->geometry(), QRect(271, 0, 257, 60));
    EXPECT_EQ(cells[2]->geometry(), QRect(542, 0, 258, 30));
    // The second row starts below the tallest of the first, after the row spacing.
    EXPECT_EQ(cells[3]->geometry(), QRect(0, 72, 257, 50));
    EXPECT_EQ(cells[4]->geometry(), QRect(271, 72, 257, 20));
    // The tallest cell of each row and one spacing: 60 + 12 + 50.
    EXPECT_EQ(grid->heightForWidth(800), 122);
    EXPECT_EQ(grid->heightForWidth(200), 40 + 60 + 30 + 50 + 20 + 4 * 12) << "one column below the minimum";

    // Centred cells sit in the middle of their row; hidden cells take no place.
    QWidget other;
    auto* centred = new AdaptiveGrid(100, 10, 10, AdaptiveGrid::CellAlignment::centre, &other);
    auto* tall = box(50);
    auto* hidden = box(10);
    auto* shortCell = box(20);
    centred->addWidget(tall);
    centred->addWidget(hidden);
    centred->addWidget(shortCell);
    // Neither host is ever shown, so only this explicit hide() sets the cell apart from its
    // neighbours.
    hidden->hide();
    centred->setGeometry(QRect(0, 0, 210, 100));
    // The width of 210 holds two columns of 100 and a gap of 10. The hidden cell is skipped, so
    // this one takes the second column, and (50 - 20) / 2 = 15 centres it beside the tall cell.
    EXPECT_EQ(shortCell->geometry(), QRect(110, 15, 100, 20));
}

TEST(FitLabel, ShrinksToTheSmallestScaleThenCutsAndShowsMarkupAsTyped) {
    FitLabel label(QStringLiteral("1,234,567 km"), 0.6);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(20);
    label.setFont(font);
    // The widths below are fractions of this one, so the checks don't depend on the exact glyph
    // widths of the installed font.
    const int natural = label.sizeHint().width();
    // Spare room never enlarges the text: the scale stops at 1.
    EXPECT_EQ(label.scaleFor(natural + 5), 1.0);
    // Four fifths of the width call for a scale near 0.8; the bounds leave some slack, as text
    // width need not follow the font size exactly.
    const double scale = label.scaleFor(natural * 8 / 10);
    EXPECT_LT(scale, 1.0);
    EXPECT_GE(scale, 0.75);
    EXPECT_EQ(label.scaleFor(natural / 4), 0.6) << "no smaller than 60 %";
    label.resize(natural * 8 / 10, label.sizeHint().height());
    EXPECT_EQ(label.shownText(), label.text()) << "shrunk, not cut";
    // A quarter of the width is less than the 0.6 scale can reach, so the text is cut and ends in
    // an ellipsis (U+2026).
    label.resize(natural / 4, label.sizeHint().height());
    EXPECT_TRUE(label.shownText().endsWith(QChar(0x2026))) << label.shownText().toStdString();

    // Names come from other riders: markup shows as typed, never as markup.
    const QString name = QStringLiteral("<b>x</b><img src=x.png>");
    FitLabel rider(name);
    // The 20 spare pixels keep shrinking and cutting out of the comparison with the plain label.
    rider.resize(rider.sizeHint() + QSize(20, 0));
    EXPECT_EQ(rider.shownText(), name);
    // The reference is an ordinary label told to take its text literally, with the same font and
    // size. Comparing pixels catches markup that is drawn as markup even though shownText()
    // returns the typed string.
    QLabel plain(name);
    plain.setTextFormat(Qt::PlainText);
    plain.setFont(rider.font());
    plain.setAutoFillBackground(false);
    plain.resize(rider.size());
    // Both labels get the same transparent backdrop, so a difference between the grabs comes from
    // the text.
    rider.setAttribute(Qt::WA_TranslucentBackground);
    plain.setAttribute(Qt::WA_TranslucentBackground);
    EXPECT_EQ(rider.grab().toImage(), plain.grab().toImage()) << "drawn as the literal text";
}

TEST(SymbolIcons, EveryNamedIconDrawsAndOthersGetTheDot) {
    const auto names = SymbolIcons::names();
    EXPECT_GE(names.size(), 40u);
    for (const auto name : {"cpu", "person.fill.badge.plus", "person.fill.badge.minus", "mountain.2.fill",
                            "bolt.fill", "wind", "arrow.up.right", "stopwatch.fill",
                            "circle.hexagongrid.fill", "metronome.fill", "trophy.fill", "flag.checkered"})
        EXPECT_TRUE(SymbolIcons::has(name)) << name;
    // The picture for an unknown name serves as the reference below: a listed name without a
    // drawing of its own would come out equal to it.
    const QImage dot = SymbolIcons::render("no.such.symbol", 24, Qt::black);
    for (const auto name : names) {
        const QImage image = SymbolIcons::render(name, 24, Qt::black);
        EXPECT_GT(opaquePixels(image), 20) << name;
        EXPECT_NE(image, dot) << name;
    }
    EXPECT_FALSE(SymbolIcons::has("no.such.symbol"));
    EXPECT_GT(opaquePixels(dot), 20);
    // The ink colour is the icon's colour.
    const QImage red = SymbolIcons::render("stop.fill", 24, QColor(255, 0, 0));
    // The middle of a 24 pixel icon lies inside the filled shape, away from blended edges. QColor
    // made from a pixel value drops the alpha, so this compares the colour alone.
    EXPECT_EQ(QColor(red.pixel(12, 12)), QColor(255, 0, 0));
}

TEST(PaneKit, SheetMatchesItsGolden) {
    QWidget sheet;
    sheet.setAutoFillBackground(true);
    QPalette palette = sheet.palette();
    palette.setColor(QPalette::Window, QColor(30, 30, 34));
    palette.setColor(QPalette::WindowText, Qt::white);
    sheet.setPalette(palette);
    // The margins leave 340 - 24 = 316 pixels, enough for two columns (2 * 150 + 12 = 312), so the
    // four cards stand two by two.
    auto* grid = new AdaptiveGrid(150, 12, 12, AdaptiveGrid::CellAlignment::top, &sheet);
    grid->setContentsMargins(12, 12, 12, 12);
    // Each pair is a caption and its value. Among them are a flag emoji, a caption that looks like
    // markup and a value too wide for its card at full size, so the golden covers these cases too.
    const std::vector<std::pair<QString, QString>> facts{
        {QStringLiteral("Riders online"), QStringLiteral("1,204")},
        {QStringLiteral("Relay 🇳🇴"), QStringLiteral("38.4 Mbit/s relayed today")},
        {QStringLiteral("<b>x</b><img src=x.png>"), QStringLiteral("+3.3%")},
        {QStringLiteral("Climb"), QStringLiteral("1,234 m")},
    };
    // Matched to `facts` by index, so a new fact needs an icon here as well or the loop reads past
    // the end.
    const std::vector<const char*> icons{"person.3.fill", "antenna.radiowaves.left.and.right", "trophy.fill",
                                         "mountain.2.fill"};
    for (std::size_t i = 0; i < facts.size(); ++i) {
        auto* card = new GradientCard;
        auto* icon = new QLabel;
        icon->setPixmap(QPixmap::fromImage(SymbolIcons::render(icons[i], 20, Qt::white)));
        card->column()->addWidget(icon);
        auto* value = new FitLabel(facts[i].second);
        QFont big(QStringLiteral("DejaVu Sans Mono"));
        big.setPointSize(18);
        big.setBold(true);
        value->setFont(big);
        card->column()->addWidget(value);
        card->column()->addWidget(new FitLabel(facts[i].first));
        grid->addWidget(card);
    }
    // The grid's height depends on its width, so the width is set first with a token height, then
    // the height the grid asks for at that width.
    sheet.resize(340, 10);
    sheet.resize(340, grid->heightForWidth(340));
    uitest::expectMatchesGolden(sheet.grab().toImage(), "pane-kit");
}
