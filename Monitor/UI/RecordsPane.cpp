/*
 * Builds the records page from labels and layouts, and builds it again when the race book or the
 * day differs from what is shown. RecordsPane::refresh runs once from the constructor and then on
 * the change signal; it makes a RecordsBoard and hands it to a RecordsBoardView, which stacks the
 * winners above the lap records. The board is read only while the widgets are being made and the
 * labels hold their own texts, so it can be a temporary, as it is in refresh. The helpers take one
 * base font and derive the other text styles from it.
 */
#include "Monitor/UI/RecordsPane.hpp"

#include "Monitor/MonitorModel.hpp"
#include "Monitor/UI/AdaptiveGrid.hpp"
#include "Monitor/UI/Colours.hpp"
#include "Monitor/UI/GradientCard.hpp"
#include "Monitor/UI/ModelChanges.hpp"
#include "Monitor/UI/NamedColours.hpp"
#include "Monitor/UI/QtText.hpp"
#include "Monitor/UI/SymbolIcons.hpp"
#include "Monitor/UI/TextStyles.hpp"
#include "RovanCore/Language/Language.hpp"
#include "VoverAvu/Support/WallClock.hpp"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

namespace monitor {

namespace {

// The format is set to plain text because QLabel otherwise guesses, and would render a rider or
// event name that looks like markup as rich text. The colour goes in through the palette's
// WindowText role, which a label draws its text with.
QLabel* label(const QString& text, const QFont& font, const QColor& colour) {
    auto* out = new QLabel(text);
    out->setTextFormat(Qt::PlainText);
    out->setFont(font);
    QPalette palette = out->palette();
    palette.setColor(QPalette::WindowText, colour);
    out->setPalette(palette);
    return out;
}

QLabel* label(const std::string& text, const QFont& font, const QColor& colour) {
    return label(QString::fromStdString(text), font, colour);
}

// A square as high as a line of `font`, so the symbol matches text set in that font. The fixed
// size keeps a layout from stretching it.
QLabel* icon(std::string_view symbol, const QFont& font, const QColor& colour) {
    auto* out = new QLabel;
    const int pixels = QFontMetrics(font).height();
    out->setPixmap(QPixmap::fromImage(SymbolIcons::render(symbol, pixels, colour)));
    out->setFixedSize(pixels, pixels);
    return out;
}

// A section: its title (title-2, bold) and subtitle on one line, then its parts in the column.
QVBoxLayout* boardSection(QWidget& widget, std::string_view title, std::string_view subtitle,
                          const QFont& base) {
    // The layout belongs to `widget`. Callers use the returned pointer only to add parts below the
    // header.
    auto* column = new QVBoxLayout(&widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->addWidget(
        label(translated(title), TextStyles::font(TextStyle::title2, base, true), Colours::primary()), 0,
        Qt::AlignBottom);
    header->addWidget(label(translated(subtitle), base, Colours::secondary()), 0, Qt::AlignBottom);
    // Keeps the title and subtitle together at the leading edge.
    header->addStretch(1);
    column->addLayout(header);
    return column;
}

QWidget* winners(const RecordsBoard& board, const QFont& base) {
    auto* widget = new QWidget;
    QVBoxLayout* column =
        boardSection(*widget, RecordsBoard::winnersTitle, RecordsBoard::winnersSubtitle, base);
    // With no winners the section is its header and one sentence; the grid is never made.
    if (board.wins.empty()) {
        auto* empty = label(translated(RecordsBoard::noWinners), base, Colours::secondary());
        empty->setWordWrap(true);
        column->addWidget(empty);
        return widget;
    }
    const QFont caption = TextStyles::font(TextStyle::caption, base);
    const QFont bold = TextStyles::font(TextStyle::body, base, true);
    // One grid for all the winners, so that times, symbols, descriptions, names and results line
    // up from row to row.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(6);
    int row = 0;
    for (const RecordsBoard::WinRow& win : board.wins) {
        grid->addWidget(label(win.time, base, Colours::secondary()), row, 0);
        grid->addWidget(icon(win.symbol, base, namedColour(win.colour)), row, 1);
        auto* what = new QVBoxLayout;
        what->setSpacing(1);
        what->addWidget(label(win.what, base, Colours::primary()));
        // A win without an event gets no label at all, as an empty one would still add a blank
        // line to the row.
        if (!win.event.empty()) what->addWidget(label(win.event, caption, Colours::secondary()));
        grid->addLayout(what, row, 2);
        auto* who = new QHBoxLayout;
        who->setSpacing(4);
        who->addWidget(label(win.who, bold, Colours::primary()), 0, Qt::AlignVCenter);
        if (win.bot) who->addWidget(icon("cpu", caption, Colours::secondary()), 0, Qt::AlignVCenter);
        if (!win.category.empty())
            who->addWidget(label(win.category, caption, Colours::secondary()), 0, Qt::AlignVCenter);
        who->addStretch(1);
        grid->addLayout(who, row, 3);
        grid->addWidget(label(win.result, base, Colours::secondary()), row, 4);
        ++row;
    }
    // The columns keep to their content, leading-aligned; the rest of the width stays empty.
    grid->setColumnStretch(5, 1);
    column->addLayout(grid);
    return widget;
}

QWidget* courseCard(const RecordsBoard::Card& card, const QFont& base) {
    GradientCard::Look look;
    // Both ends of the gradient are the same colour, which gives a flat tint; 13 of 255 is about 5
    // %.
    look.from = look.to = QColor(255, 255, 255, 13); // white at 5 %
    look.cornerRadius = 12;
    look.inset = 12;
    look.spacing = 4;
    auto* out = new GradientCard(look);
    auto* header = new QHBoxLayout;
    header->addWidget(label(card.name, TextStyles::font(TextStyle::headline, base), Colours::primary()), 0,
                      Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(label(card.length, base, Colours::secondary()), 0, Qt::AlignVCenter);
    out->column()->addLayout(header);
    const QFont caption = TextStyles::font(TextStyle::caption, base);
    const QFont caption2 = TextStyles::font(TextStyle::caption2, base);
    const QFont bold = TextStyles::font(TextStyle::body, base, true);
    // Each lap is a row layout of its own, with nothing shared between rows. The stretch in the
    // middle pushes power and time to the card's far edge.
    for (const RecordsBoard::LapRow& lap : card.laps) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        auto* place = label(lap.place, base, lap.first ? Colours::yellow() : Colours::secondary());
        // The fixed width, with the text right-aligned in it, makes the riders' names start at the
        // same x in each row.
        place->setFixedWidth(16);
        place->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(place, 0, Qt::AlignVCenter);
        row->addWidget(label(lap.rider, base, Colours::primary()), 0, Qt::AlignVCenter);
        if (lap.bot) row->addWidget(icon("cpu", caption2, Colours::secondary()), 0, Qt::AlignVCenter);
        row->addWidget(label(lap.category, caption2, Colours::secondary()), 0, Qt::AlignVCenter);
        row->addStretch(1);
        row->addWidget(label(lap.power, caption, Colours::secondary()), 0, Qt::AlignVCenter);
        row->addWidget(label(lap.time, bold, Colours::primary()), 0, Qt::AlignVCenter);
        out->column()->addLayout(row);
    }
    return out;
}

QWidget* lapRecords(const RecordsBoard& board, const QFont& base) {
    auto* widget = new QWidget;
    QVBoxLayout* column = boardSection(*widget, RecordsBoard::lapsTitle, RecordsBoard::lapsSubtitle, base);
    // Without groups the loop below adds nothing, so this sentence is all that follows the header.
    if (board.groups.empty())
        column->addWidget(label(translated(RecordsBoard::noLaps), base, Colours::secondary()));
    for (const RecordsBoard::Group& group : board.groups) {
        auto* stack = new QVBoxLayout;
        stack->setSpacing(8);
        // Adds 6 points above a group to the column's spacing of 8, so groups stand 14 apart while
        // the parts within one stand 8 apart.
        stack->setContentsMargins(0, 6, 0, 0);
        auto* header = new QHBoxLayout;
        header->setSpacing(8);
        header->addWidget(icon("map", base, Colours::secondary()), 0, Qt::AlignBottom);
        header->addWidget(
            label(group.name, TextStyles::font(TextStyle::title3, base, true), Colours::primary()), 0,
            Qt::AlignBottom);
        header->addWidget(label(group.count, base, Colours::secondary()), 0, Qt::AlignBottom);
        header->addStretch(1);
        stack->addLayout(header);
        auto* cards = new QWidget;
        // Cards are at least 320 wide with gaps of 14. The grid is the layout of `cards`, which
        // becomes the parent of the course cards added to it.
        auto* grid = new AdaptiveGrid(320, 14, 14, AdaptiveGrid::CellAlignment::top, cards);
        for (const RecordsBoard::Card& card : group.cards)
            grid->addWidget(courseCard(card, base));
        stack->addWidget(cards);
        column->addLayout(stack);
    }
    return widget;
}

} // namespace

RecordsBoardView::RecordsBoardView(const RecordsBoard& board, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);
    column->addWidget(winners(board, font()));
    column->addWidget(lapRecords(board, font()));
    // Takes the spare height, so that a short board stays at the top.
    column->addStretch(1);
}

RecordsPane::RecordsPane(ModelChanges& changes, std::function<double()> now, QWidget* parent)
    : QScrollArea(parent), changes_(changes), now_(std::move(now)) {
    // An empty function would throw when called, so it is replaced before the first refresh, which
    // calls `now_` without a check.
    if (!now_) now_ = voveravu::wallSeconds;
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The model is read through `changes_` at each refresh, so `changes` must outlive the pane.
    connect(&changes_, &ModelChanges::changed, this, &RecordsPane::refresh);
    refresh();
}

void RecordsPane::refresh() {
    const RaceBook& book = changes_.model().book();
    // Read once, so that the day compared below and the board made from `now` agree even when
    // midnight passes in between.
    const double now = now_();
    const std::string day = RaceBook::today(now);
    // The model tells of every change; the board is made again only for a new book or a new day.
    if (shownBook_ && *shownBook_ == book && shownDay_ == day) return;
    // Kept as a copy, since `book` refers to the model's own book and would always compare equal
    // to itself later.
    shownBook_ = book;
    shownDay_ = day;
    auto* page = new QWidget;
    auto* inset = new QVBoxLayout(page);
    inset->setContentsMargins(20, 20, 20, 20);
    inset->addWidget(new RecordsBoardView(RecordsBoard::make(book, now), page));
    // Read before setWidget, which puts the scroll bar back to the top, and set again once the new
    // page is in.
    const int scrolled = verticalScrollBar()->value();
    setWidget(page); // deletes the page before
    verticalScrollBar()->setValue(scrolled);
}

} // namespace monitor
