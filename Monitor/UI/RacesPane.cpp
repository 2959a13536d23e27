/*
 * Turns the model's race groups into a scrolling page of headed card grids and paints each card by
 * hand. RacesPane::refresh runs on the change signal, compares fresh cards with those on show and,
 * when they differ, gives the scroll area a whole new page from makeBody. A RaceBox paints its own
 * copy of a card. Its size hint and its paint event walk the same lines with the same height
 * helpers and constants, so a change to one needs the same change in the other.
 */
#include "Monitor/UI/RacesPane.hpp"

#include "Monitor/MonitorModel.hpp"
#include "Monitor/UI/AdaptiveGrid.hpp"
#include "Monitor/UI/CategoryColours.hpp"
#include "Monitor/UI/Colours.hpp"
#include "Monitor/UI/ModelChanges.hpp"
#include "Monitor/UI/PlainLabel.hpp"
#include "Monitor/UI/QtText.hpp"
#include "Monitor/UI/SymbolIcons.hpp"
#include "Monitor/UI/TextStyles.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace monitor {

namespace {

constexpr int inset = 14;      // the card's margin on every side
constexpr int lineSpacing = 6; // between the card's lines
constexpr int gap = 6;         // between the parts of a line
// A fixed column, so that the riders' names start at the same x on each standings line, however
// wide the position is.
constexpr int positionWidth = 24;
constexpr int markSize = 12;
constexpr int badgeX = 7, badgeY = 2;
constexpr double badgeRadius = 5, cardRadius = 12;
// Both the width a card asks for and the least cell width given to the grid in makeBody.
constexpr int minimumCardWidth = 330;

// The badge: 13 points on the body scale, monospaced, at the heaviest weight.
QFont badgeFont(const QFont& body) {
    QFont font = TextStyles::sized(13, body, true);
    font.setWeight(QFont::Black);
    return font;
}

QFont captionFont(const QFont& body) {
    return TextStyles::font(TextStyle::caption, body);
}

QLabel* textLabel(const std::string& value, const QFont& font, const QColor& colour) {
    QLabel* made = plainLabel(font, colour);
    made->setText(text(value));
    return made;
}

// Draws `value` from `x` in `font` and `colour`, cut to `room`; gives the width used.
int drawLine(QPainter& painter, int x, int y, int height, int room, const std::string& value,
             const QFont& font, const QColor& colour, Qt::Alignment alignment = Qt::AlignLeft) {
    const QFontMetrics metrics(font);
    // A negative room counts as zero, so callers may subtract widths without checking that
    // anything is left.
    const QString shown = metrics.elidedText(text(value), Qt::ElideRight, std::max(0, room));
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QRect(x, y, std::max(0, room), height), alignment | Qt::AlignVCenter, shown);
    // Right-aligned text ends at the far edge of its room, so the whole room counts as used.
    // Otherwise the width is that of the text after cutting, and the next part can follow directly
    // behind it.
    return alignment & Qt::AlignRight ? room : metrics.horizontalAdvance(shown);
}

} // namespace

// The height is fixed to the one sizeHint gives, while the width follows the grid cell.
RaceBox::RaceBox(RaceCard card, QWidget* parent) : QWidget(parent), card_(std::move(card)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// At least 14 points, so that the 12-point bot mark fits with a point above and below it even in a
// small font.
int RaceBox::lineHeight() const {
    return std::max(QFontMetrics(font()).height(), markSize + 2);
}

// The badge's padding counts even for a card without a category, which draws no pill, so title
// rows are equally high in both cases.
int RaceBox::titleHeight() const {
    return std::max(QFontMetrics(badgeFont(font())).height() + 2 * badgeY,
                    QFontMetrics(captionFont(font())).height());
}

// Adds up what paintEvent draws. A card with a course and three standings takes 28 for the
// margins, the title, 6 and a caption line, then three times 6 plus a line. Only one list is
// counted, the standings when there are any, so the height fits a card that fills just one of the
// two.
QSize RaceBox::sizeHint() const {
    int height = 2 * inset + titleHeight();
    if (card_.course) height += lineSpacing + QFontMetrics(captionFont(font())).height();
    const auto lines =
        static_cast<int>(card_.standings.empty() ? card_.riders.size() : card_.standings.size());
    height += lines * (lineSpacing + lineHeight());
    return {minimumCardWidth, height};
}

// Lets a layout squeeze the card to 52 points, the two margins and the position column. The height
// stays the full one, because lines are cut to the width and never wrapped.
QSize RaceBox::minimumSizeHint() const {
    return {2 * inset + positionWidth, sizeHint().height()};
}

void RaceBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moved in by half a point, so that the one-point outline, which is centred on its path, lies
    // fully inside the widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(frame, cardRadius, cardRadius);
    painter.fillPath(outline, Colours::faded(Qt::white, 0.05));
    if (card_.category) {
        painter.setPen(QPen(Colours::faded(categoryColour(*card_.category), 0.5), 1));
        painter.drawPath(outline);
    }

    const QFont body = font();
    const QFont caption = captionFont(body);
    const int left = inset, right = width() - inset;
    int y = inset;

    // The title row: the badge, then the counts at the far end.
    const int title = titleHeight();
    const QFont badge = badgeFont(body);
    const QFontMetrics badgeMetrics(badge);
    // Rounded up: the counts are never cut to an ellipsis for a fraction of a point.
    const int counts =
        static_cast<int>(std::ceil(QFontMetricsF(caption).horizontalAdvance(text(card_.peopleAndBots)))) + 1;
    // The counts are measured first and keep their full width; the badge text is cut to the rest.
    // In a card 330 wide with counts of 60, that is 302 - 60 - 6 = 236, or 222 once the pill's
    // padding of 7 on each side is taken off.
    const int badgeRoom = std::max(0, right - left - counts - gap - (card_.category ? 2 * badgeX : 0));
    const QString badgeText = badgeMetrics.elidedText(text(card_.badge), Qt::ElideRight, badgeRoom);
    if (card_.category) {
        // The pill is as wide as the text after cutting, and is centred in the row for when the
        // caption font makes the row taller than the pill.
        const QRectF pill(left, y + (title - badgeMetrics.height() - 2 * badgeY) / 2.0,
                          badgeMetrics.horizontalAdvance(badgeText) + 2 * badgeX,
                          badgeMetrics.height() + 2 * badgeY);
        QPainterPath path;
        path.addRoundedRect(pill, badgeRadius, badgeRadius);
        painter.fillPath(path, categoryColour(*card_.category));
        painter.setFont(badge);
        painter.setPen(Qt::black);
        painter.drawText(pill, Qt::AlignCenter, badgeText);
    } else {
        painter.setFont(badge);
        painter.setPen(Colours::primary());
        painter.drawText(QRect(left, y, badgeRoom, title), Qt::AlignLeft | Qt::AlignVCenter, badgeText);
    }
    drawLine(painter, right - counts, y, title, counts, card_.peopleAndBots, caption, Colours::secondary());
    y += title;

    if (card_.course) {
        const int height = QFontMetrics(caption).height();
        y += lineSpacing;
        drawLine(painter, left, y, height, right - left, *card_.course, caption, Colours::secondary());
        y += height;
    }

    const int line = lineHeight();
    for (const StandingLine& s : card_.standings) {
        y += lineSpacing;
        drawLine(painter, left, y, line, positionWidth, s.position, body, Colours::primary(), Qt::AlignRight);
        // The far end first: the result, and before it the points; the name takes what is left.
        const QFontMetrics metrics(body);
        int end = right;
        const int resultWidth = metrics.horizontalAdvance(text(s.result));
        drawLine(painter, end - resultWidth, y, line, resultWidth, s.result, body, Colours::secondary());
        end -= resultWidth + gap;
        if (s.points) {
            const int pointsWidth = metrics.horizontalAdvance(text(*s.points));
            drawLine(painter, end - pointsWidth, y, line, pointsWidth, *s.points, body, Colours::green());
            end -= pointsWidth + gap;
        }
        const int categoryWidth = s.category ? QFontMetrics(caption).horizontalAdvance(text(*s.category)) : 0;
        int x = left + positionWidth + gap;
        // What the name may use once the parts behind it have their room. In a card 330 wide
        // without points, a result of 50 puts `end` at 260 and the name starts at 44, which leaves
        // 216; a bot mark takes 18 of that and a category 20 wide takes 26, so the name gets 172.
        const int room = end - x - (s.isBot ? markSize + gap : 0) - (s.category ? categoryWidth + gap : 0);
        // Moves on by the width really drawn, so the mark and the category stand right behind a
        // short name and not at the end of its room.
        x += drawLine(painter, x, y, line, room, s.rider, body, Colours::primary()) + gap;
        if (s.isBot) {
            // The symbol is asked for at twice its drawn size, which keeps detail on high-density
            // screens, and is centred in the line.
            painter.drawImage(QRect(x, y + (line - markSize) / 2, markSize, markSize),
                              SymbolIcons::render("cpu", markSize * 2, Colours::secondary()));
            x += markSize + gap;
        }
        if (s.category) drawLine(painter, x, y, line, categoryWidth, *s.category, caption, Colours::cyan());
        y += line;
    }
    for (const std::string& rider : card_.riders) {
        y += lineSpacing;
        drawLine(painter, left, y, line, right - left, rider, body, Colours::primary());
        y += line;
    }
}

RacesPane::RacesPane(ModelChanges& changes, QWidget* parent)
    : QWidget(parent), changes_(changes), scroll_(new QScrollArea) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(scroll_);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The page is resized to the viewport's width, and long texts are cut or wrapped, so sideways
    // scrolling is not offered.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(&changes_, &ModelChanges::changed, this, &RacesPane::refresh);
    // Fills the pane at once, without waiting for the first change signal.
    refresh();
}

void RacesPane::refresh() {
    auto cards = raceGroupCards(changes_.model().raceGroups());
    // The model tells of every change; the cards are built again only when what they show changed.
    if (built_ && cards == shown_) return;
    shown_ = std::move(cards);
    built_ = true;
    // setWidget deletes the old page and puts the scroll bar back to the top, so the position is
    // read before it and set again after it. The bar keeps the value within its range.
    const int scrolled = scroll_->verticalScrollBar()->value();
    scroll_->setWidget(makeBody());
    scroll_->verticalScrollBar()->setValue(scrolled);
}

// Builds the page from `shown_`, which must therefore be set first. The page has no parent here;
// the scroll area takes ownership of it in refresh.
QWidget* RacesPane::makeBody() const {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    const QFont base = font();
    if (shown_.empty()) {
        column->setContentsMargins(40, 40, 40, 40);
        auto* label = textLabel(std::string(RaceCards::noRaces), base, Colours::secondary());
        label->setWordWrap(true);
        column->addWidget(label);
        column->addStretch(1);
        return body;
    }
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(22);
    for (const RaceGroupCard& group : shown_) {
        auto* block = new QVBoxLayout;
        block->setSpacing(10);
        auto* heading = new QHBoxLayout;
        heading->setSpacing(8);
        heading->addWidget(
            textLabel(group.title, TextStyles::font(TextStyle::title3, base, true), Colours::primary()), 0,
            Qt::AlignBottom);
        // The place takes what the title, the riders and the clock leave, over two lines where the
        // pane is narrow.
        auto* place = textLabel(group.place, base, Colours::secondary());
        place->setWordWrap(true);
        heading->addWidget(place, 1, Qt::AlignBottom);
        heading->addWidget(textLabel(group.riders, base, Colours::secondary()), 0, Qt::AlignBottom);
        if (group.clock)
            heading->addWidget(textLabel(*group.clock, base, Colours::yellow()), 0, Qt::AlignBottom);
        block->addLayout(heading);
        auto* cells = new QWidget;
        auto* grid = new AdaptiveGrid(minimumCardWidth, 14, 14, AdaptiveGrid::CellAlignment::top, cells);
        // Each box gets a copy of its race. That matters because refresh replaces `shown_` while
        // the old page still stands.
        for (const RaceCard& race : group.races)
            grid->addWidget(new RaceBox(race));
        block->addWidget(cells);
        column->addLayout(block);
    }
    // Takes the spare height, so that a few groups stay at the top of a tall pane.
    column->addStretch(1);
    return body;
}

} // namespace monitor
