/*
 * Turns ready-made text lines and course data into two fixed-look pages. Each view asks page() for
 * its background, margins and column, then adds labels from snapshotLine() from top to bottom, the
 * order in which they appear in the picture. The monitor page also sets a grid of CourseCell
 * widgets under each group's line. Everything is built in the constructors and nothing is updated
 * later, so new data needs a new view.
 */
#include "Monitor/UI/SnapshotViews.hpp"

#include "Monitor/UI/CourseCanvas.hpp"
#include "Monitor/UI/NamedColours.hpp"
#include "Monitor/UI/PlainLabel.hpp"
#include "Monitor/UI/TextStyles.hpp"
#include "RovanCore/Courses/MapLap.hpp"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace monitor {

namespace {

// The label comes back without a parent; the layout it is added to hands it to the page.
QLabel* snapshotLine(const std::string& text, SnapshotStyle style, NamedColour colour) {
    auto* label = plainLabel(snapshotFont(style), namedColour(colour), Qt::AlignLeft | Qt::AlignTop);
    label->setText(QString::fromStdString(text));
    return label;
}

// One course of a group: its title over its small map, on a faint rounded card.
class CourseCell final : public QWidget {
public:
    explicit CourseCell(const SnapshotCourse& course) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(8, 8, 8, 8);
        column->setSpacing(4);
        column->addWidget(snapshotLine(course.title, SnapshotStyle::cellTitle, NamedColour::white));
        auto* canvas = new CourseCanvas;
        // A fixed map size keeps the layout from stretching or squeezing it. With the 8 pixel
        // margins a cell is at least 300 + 8 + 8 = 316 wide.
        canvas->setFixedSize(300, 190);
        // A course may have no design: that is tested before its labels flag is read, and then
        // counts as no labels.
        canvas->setCourse(rovancore::MapLap::of(course.design), course.riders, std::nullopt,
                          course.design && course.design->labels);
        column->addWidget(canvas);
    }

protected:
    // Paints the card under the title and map, which are child widgets and so draw after it. White
    // at 5 percent only lifts the page's dark background a little.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.05F));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

QVBoxLayout* page(QWidget& view, int spacing) {
    // A plain child widget does not fill its own background; with this on, Qt paints the palette's
    // Window colour set below.
    view.setAutoFillBackground(true);
    QPalette palette = view.palette();
    palette.setColor(QPalette::Window, snapshotBackground());
    view.setPalette(palette);
    auto* column = new QVBoxLayout(&view);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(spacing);
    // Holds the view at its layout's size hint, so it grows with its lines and cannot be resized
    // to cut them off.
    column->setSizeConstraint(QLayout::SetFixedSize);
    return column;
}

} // namespace

QColor snapshotBackground() {
    return QColor::fromRgbF(0.04F, 0.02F, 0.09F, 1);
}

QFont snapshotFont(SnapshotStyle style) {
    // A 13-pixel base, so that the table's points come out as pixels.
    const QFont base = TextStyles::canvas(QFont(), 13, QFont::Normal);
    const auto make = [&](double points, QFont::Weight weight, bool monospaced) {
        QFont font = TextStyles::sized(points, base, monospaced);
        font.setWeight(weight);
        return font;
    };
    switch (style) {
    case SnapshotStyle::header:
        return make(16, QFont::Black, true);
    case SnapshotStyle::figures:
        return make(13, QFont::Bold, true);
    case SnapshotStyle::line:
        return make(12, QFont::DemiBold, true);
    case SnapshotStyle::group:
        return make(14, QFont::Black, true);
    case SnapshotStyle::cellTitle:
        return make(11, QFont::Bold, false);
    case SnapshotStyle::row:
        return make(11, QFont::Normal, true);
    case SnapshotStyle::race:
        return make(11, QFont::DemiBold, true);
    }
    // Reached only by a value outside the enum, since each style returns above. A new style needs
    // its own case, or it would be drawn in the plain base font.
    return base;
}

MonitorSnapshotView::MonitorSnapshotView(const MonitorSnapshotLines& lines, QWidget* parent)
    : QWidget(parent) {
    auto* column = page(*this, 14);
    column->addWidget(snapshotLine(lines.header, SnapshotStyle::header, NamedColour::cyan));
    column->addWidget(snapshotLine(lines.figures, SnapshotStyle::figures, NamedColour::white));
    column->addWidget(snapshotLine(lines.ages, SnapshotStyle::line, NamedColour::pink));
    for (const SnapshotGroup& group : lines.groups) {
        auto* block = new QVBoxLayout;
        block->setSpacing(8);
        block->addWidget(snapshotLine(group.line, SnapshotStyle::group, NamedColour::yellow));
        auto* grid = new QGridLayout;
        grid->setSpacing(12);
        // Fills the grid row by row. Were coursesPerRow 3, the course at index 4 would go to row 4
        // / 3 = 1, column 4 % 3 = 1. A group without courses shows just its line.
        for (std::size_t i = 0; i < group.courses.size(); ++i) {
            const auto row = static_cast<int>(i / MonitorSnapshotLines::coursesPerRow);
            const auto col = static_cast<int>(i % MonitorSnapshotLines::coursesPerRow);
            grid->addWidget(new CourseCell(group.courses[i]), row, col, Qt::AlignCenter);
        }
        block->addLayout(grid);
        // Joining the column, which is already installed on the page, gives the block's labels and
        // cells their parent.
        column->addLayout(block);
    }
    for (const auto& text : lines.riders)
        column->addWidget(snapshotLine(text, SnapshotStyle::row, NamedColour::white));
    for (const auto& text : lines.races)
        column->addWidget(snapshotLine(text, SnapshotStyle::race, NamedColour::yellow));
}

BotsSnapshotView::BotsSnapshotView(const BotsSnapshotLines& lines, QWidget* parent) : QWidget(parent) {
    auto* column = page(*this, 10);
    column->addWidget(snapshotLine(lines.header, SnapshotStyle::header, NamedColour::purple));
    column->addWidget(snapshotLine(lines.fleet, SnapshotStyle::line, NamedColour::white));
    column->addWidget(snapshotLine(lines.ages, SnapshotStyle::line, NamedColour::pink));
    column->addWidget(snapshotLine(lines.categories, SnapshotStyle::line, NamedColour::yellow));
    column->addWidget(snapshotLine(lines.network, SnapshotStyle::line, NamedColour::cyan));
    // One line per bot, with no upper limit here; an empty list leaves the five lines above.
    for (const auto& text : lines.bots)
        column->addWidget(snapshotLine(text, SnapshotStyle::row, NamedColour::white));
}

} // namespace monitor
