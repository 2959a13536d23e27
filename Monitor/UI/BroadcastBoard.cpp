/*
 * Lays out two sibling widgets, the board and the empty state, and keeps one of them on show. On
 * each change of the model refresh() turns the model and the present time into BoardFacts, and
 * setFacts() passes them to showRace(), showFreeRide() or showEmpty() by the type they hold. A
 * race and a free ride share the header, strip, profile, groups and top power card; showBoard()
 * hides the parts that only a race has. Without a ModelChanges the board shows whatever setFacts()
 * is given.
 */
#include "Monitor/UI/BroadcastBoard.hpp"

#include "Monitor/MonitorModel.hpp"
#include "Monitor/RecordsBoard.hpp"
#include "Monitor/UI/BoardCardViews.hpp"
#include "Monitor/UI/BoardLines.hpp"
#include "Monitor/UI/CategoryColours.hpp"
#include "Monitor/UI/Colours.hpp"
#include "Monitor/UI/ModelChanges.hpp"
#include "Monitor/UI/PlainLabel.hpp"
#include "Monitor/UI/ProfileCard.hpp"
#include "Monitor/UI/QtText.hpp"
#include "Monitor/UI/RaceStripView.hpp"
#include "Monitor/UI/SymbolIcons.hpp"
#include "Monitor/UI/TextStyles.hpp"
#include "RovanCore/Language/Language.hpp"
#include "VoverAvu/Support/WallClock.hpp"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace monitor {

namespace {

// A badge on a capsule: "LIVE", "ON THE ROAD".
BoardSpan capsule(const std::string& value, const QFont& base, const QColor& ink, const QColor& fill) {
    // The fill is what makes a label a badge, and the radius below 0 rounds its ends fully
    // whatever the height of the text.
    BoardSpan span = BoardSpan::label(text(value), heavyFont(14, base, true), ink);
    span.fill = fill;
    span.padding = {8, 3};
    span.radius = -1;
    return span;
}

// May be cut with an ellipsis, so a long title or course name gives way before the badges beside
// it, which do not shrink.
BoardSpan big(const std::string& value, const QFont& base, const QColor& colour) {
    BoardSpan span = BoardSpan::label(text(value), heavyFont(28, base), colour);
    span.shrinks = true;
    return span;
}

} // namespace

// An empty std::function throws when called, so each missing one is replaced here and later code
// can call now_ and timeOfDay_ without checking.
BroadcastBoard::BroadcastBoard(ModelChanges* changes, std::function<double()> now,
                               std::function<std::string(double)> timeOfDay, QWidget* parent)
    : QWidget(parent), changes_(changes), now_(now ? std::move(now) : voveravu::wallSeconds),
      timeOfDay_(timeOfDay ? std::move(timeOfDay) : RecordsBoard::shortTime) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    board_ = new QWidget;
    auto* column = new QVBoxLayout(board_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    header_ = new BoardLineView;
    column->addWidget(header_);
    counts_ = plainLabel(font(), Colours::secondary());
    column->addWidget(counts_);
    strip_ = new RaceStripView;
    // The strip and the profile have fixed heights, so new data in them does not move the cards
    // below.
    strip_->setFixedHeight(RaceStripView::boardHeight);
    column->addWidget(strip_);
    profile_ = new ProfileCard;
    profile_->setFixedHeight(ProfileCard::boardHeight);
    column->addWidget(profile_);
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(spacing);
    groups_ = new GroupsColumn;
    // Aligned to the top, the groups keep their own height instead of being stretched to match a
    // taller side column. They take the width the side leaves: on a board 1000 wide, 1000 - 340 -
    // 16 = 644.
    bottom->addWidget(groups_, 1, Qt::AlignTop);
    auto* side = new QWidget;
    side->setFixedWidth(sideWidth);
    auto* sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    sideColumn->setSpacing(spacing);
    topPower_ = new BoardCard;
    standings_ = new BoardCard;
    commentary_ = new BoardCard;
    sideColumn->addWidget(topPower_);
    sideColumn->addWidget(standings_);
    sideColumn->addWidget(commentary_);
    // Keeps the cards at the top when some of them are hidden or short.
    sideColumn->addStretch(1);
    bottom->addWidget(side, 0, Qt::AlignTop);
    column->addLayout(bottom);
    column->addStretch(1);
    outer->addWidget(board_);

    empty_ = new QWidget;
    empty_->setMinimumHeight(emptyHeight);
    auto* emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->setSpacing(8);
    emptyColumn->addStretch(1);
    auto* icon = new QLabel;
    // The symbol is sized by the ascent of a font of size 40, so it is measured like text and not
    // in fixed pixels.
    const int iconSize = QFontMetrics(TextStyles::sized(40, font())).ascent();
    icon->setPixmap(QPixmap::fromImage(SymbolIcons::render("tv", iconSize, Colours::secondary())));
    icon->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(icon);
    emptyMessage_ =
        plainLabel(TextStyles::font(TextStyle::title3, font()), Colours::primary(), Qt::AlignCenter);
    emptyColumn->addWidget(emptyMessage_);
    emptyNext_ = plainLabel(font(), Colours::secondary(), Qt::AlignCenter);
    emptyColumn->addWidget(emptyNext_);
    emptyColumn->addStretch(1);
    outer->addWidget(empty_);

    // This must stay at the end, since both branches fill widgets made above. Without a model the
    // board starts on the empty state with default facts.
    if (changes_) {
        connect(changes_, &ModelChanges::changed, this, &BroadcastBoard::refresh);
        refresh();
    } else {
        setFacts({EmptyBoardFacts{}});
    }
}

// The clock is read once, so all the values of one redraw belong to the same moment. Without a
// model there is nothing to read, and the facts set by hand stay.
void BroadcastBoard::refresh() {
    if (!changes_) return;
    const double now = now_();
    setFacts(BoardFacts::of(BoardValues::of(changes_->model(), now), timeOfDay_));
}

// The last branch takes the empty facts without a test. If a further kind of facts were added and
// not handled before it, std::get would throw std::bad_variant_access.
void BroadcastBoard::setFacts(const BoardFacts& facts) {
    if (const auto* race = std::get_if<RaceBoardFacts>(&facts.body))
        showRace(*race);
    else if (const auto* ride = std::get_if<FreeRideFacts>(&facts.body))
        showFreeRide(*ride);
    else
        showEmpty(std::get<EmptyBoardFacts>(facts.body));
}

// Both callers fill the widgets first and call this last, so the board appears with its new
// contents. The empty state is hidden before the board is shown, so the two do not share the room.
void BroadcastBoard::showBoard(bool race) {
    empty_->hide();
    board_->show();
    counts_->setVisible(race);
    standings_->setVisible(race);
    commentary_->setVisible(race);
}

// The spans are pushed in the order they appear: state, title, category, place, then the stretch,
// lap and clock.
void BroadcastBoard::showRace(const RaceBoardFacts& facts) {
    const QFont base = font();
    const RaceHeader& h = facts.header;
    BoardLine line;
    line.spacing = 12;
    // Where the header is narrow, the place, the lap and the clock go on a second row, whole.
    line.flows = true;
    if (h.over)
        line.spans.push_back(capsule(rovancore::tr("FINISHED"), base, Qt::black, Colours::secondary()));
    else
        line.spans.push_back(capsule(rovancore::tr("LIVE"), base, Qt::white, Colours::red()));
    line.spans.push_back(big(h.title, base, Colours::primary()));
    // A race without a category gets no badge at all. The small radius makes this one a rounded
    // rectangle, unlike the state's capsule.
    if (h.category) {
        BoardSpan badge = BoardSpan::label(text(h.categoryBadge), heavyFont(14, base, true), Qt::black);
        badge.fill = categoryColour(*h.category);
        badge.padding = {7, 2};
        badge.radius = 5;
        line.spans.push_back(std::move(badge));
    }
    BoardSpan place =
        BoardSpan::label(text(h.place), TextStyles::font(TextStyle::title3, base), Colours::secondary());
    place.shrinks = true;
    line.spans.push_back(std::move(place));
    // What is pushed after the stretch sits at the far end of the line.
    line.spans.push_back(BoardSpan::stretch());
    // The lap and the clock are optional and add no span when absent, so they leave no gap.
    if (h.lap)
        line.spans.push_back(BoardSpan::label(text(*h.lap), heavyFont(16, base, true), Colours::cyan()));
    if (h.clock)
        line.spans.push_back(BoardSpan::label(text(*h.clock), heavyFont(28, base, true), Colours::yellow()));
    header_->setLine(std::move(line));
    counts_->setText(text(facts.counts));
    strip_->setStrip(facts.strip);
    profile_->setProfile(facts.profile.lap, facts.profile.riders, facts.profile.selected);
    groups_->setFacts(facts.groups);
    // The cards are given this widget's font as their base, so their text scales with the board's.
    topPower_->setLines(BoardCardLines::plainLook(), BoardCardLines::topPower(facts.topPower, base));
    standings_->setLines(BoardCardLines::plainLook(), BoardCardLines::standings(facts.standings, base));
    commentary_->setLines(BoardCardLines::commentaryLook(),
                          BoardCardLines::commentary(facts.commentary, base));
    showBoard(true);
}

// The rider counts go into the header line here, not into counts_. That label, the standings and
// the commentary keep the last race's contents while hidden; showRace() refills them before they
// are shown again.
void BroadcastBoard::showFreeRide(const FreeRideFacts& facts) {
    const QFont base = font();
    BoardLine line;
    line.spacing = 12;
    line.spans.push_back(capsule(rovancore::tr("ON THE ROAD"), base, Qt::black, Colours::green()));
    line.spans.push_back(big(facts.mapLabel, base, Colours::secondary()));
    line.spans.push_back(big(facts.course, base, Colours::primary()));
    line.spans.push_back(BoardSpan::label(text(facts.counts), TextStyles::font(TextStyle::title3, base),
                                          Colours::secondary()));
    line.spans.push_back(BoardSpan::stretch());
    if (facts.nextRace) {
        // Whole, over a second line where the header is narrow: its name and time are the point.
        BoardSpan next = BoardSpan::label(text(*facts.nextRace), base, Colours::yellow());
        // BoardLine::wraps() looks only at the last span, so nothing may be pushed after this one.
        next.wraps = true;
        line.spans.push_back(std::move(next));
    }
    header_->setLine(std::move(line));
    strip_->setStrip(facts.strip);
    profile_->setProfile(facts.profile.lap, facts.profile.riders, facts.profile.selected);
    groups_->setFacts(facts.groups);
    topPower_->setLines(BoardCardLines::plainLook(), BoardCardLines::topPower(facts.topPower, base));
    showBoard(false);
}

// Without a next race the label is both cleared and hidden, so neither an old text nor an empty
// row remains.
void BroadcastBoard::showEmpty(const EmptyBoardFacts& facts) {
    emptyMessage_->setText(text(facts.message));
    emptyNext_->setText(text(facts.nextRace.value_or("")));
    emptyNext_->setVisible(facts.nextRace.has_value());
    board_->hide();
    empty_->show();
}

} // namespace monitor
