/*
 * Builds the ledger pane and its board out of plain values. On each change the pane reads the
 * model, sets its switch and hands fresh LedgerValues to the board, which does nothing, replaces
 * single parts or builds everything anew. The functions that make cards and sections take `host`
 * only for its font and return widgets without a parent; the layout a widget is added to gives it
 * one, and with it an owner. The way back to the model is the switch alone.
 */
#include "Monitor/UI/LedgerPaneView.hpp"

#include "Monitor/UI/NamedColours.hpp"

#include "Monitor/MonitorModel.hpp"
#include "Monitor/UI/AdaptiveGrid.hpp"
#include "Monitor/UI/Colours.hpp"
#include "Monitor/UI/FitLabel.hpp"
#include "Monitor/UI/GradientCard.hpp"
#include "Monitor/UI/ModelChanges.hpp"
#include "Monitor/UI/QtText.hpp"
#include "Monitor/UI/SymbolIcons.hpp"
#include "Monitor/UI/TextStyles.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace monitor {

namespace {

// A plain-text label: what the ledger shows may hold names other servers chose.
QLabel* label(const QString& text, const QFont& font, const QColor& colour, bool wrap = true) {
    auto* out = new QLabel(text);
    // QLabel's default format guesses from the text whether it is markup; plain text shows a name
    // with tags in it letter for letter.
    out->setTextFormat(Qt::PlainText);
    out->setFont(font);
    out->setWordWrap(wrap);
    QPalette palette = out->palette();
    palette.setColor(QPalette::WindowText, colour);
    out->setPalette(palette);
    return out;
}

QLabel* label(const std::string& text, const QFont& font, const QColor& colour, bool wrap = true) {
    // The parameter hides the function of the same name, so the call has to be qualified.
    return label(monitor::text(text), font, colour, wrap);
}

// A column filling `host`, `top` points below its top edge.
QVBoxLayout* columnIn(QWidget* host, int spacing, int top = 0) {
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, top, 0, 0);
    column->setSpacing(spacing);
    return column;
}

// A card whose wrapping lines take its whole width, its content at the top.
GradientCard* card(const GradientCard::Look& look) {
    auto* made = new GradientCard(look);
    made->column()->setAlignment(Qt::AlignTop);
    return made;
}

// A card on white at 5 % opacity.
GradientCard* plainCard(double cornerRadius, int inset, int spacing) {
    const QColor fill = Colours::faded(Qt::white, 0.05);
    // Both ends of the gradient are the same colour, which gives a flat fill.
    return card({.from = fill, .to = fill, .cornerRadius = cornerRadius, .inset = inset, .spacing = spacing});
}

// A warning card turns both its value and its lines orange; the title stays in the secondary
// colour.
QWidget* factCard(const LedgerBoard::Card& card, const QWidget& host) {
    auto* box = plainCard(12, 12, 4);
    // A minimum, not a fixed height: cards with few lines keep a common size, and one whose lines
    // wrap can still grow.
    box->setMinimumHeight(104);
    auto* column = box->column();
    column->addWidget(label(text(card.title).toUpper(),
                            TextStyles::font(TextStyle::caption2, host.font(), true), Colours::secondary(),
                            false));
    auto* value = new FitLabel(text(card.value), 0.6);
    QFont big = TextStyles::sized(24, host.font(), true);
    big.setWeight(QFont::Black);
    value->setFont(big);
    value->setColour(card.warn ? Colours::orange() : QColor(Qt::white));
    column->addWidget(value);
    for (const auto& line : card.lines)
        column->addWidget(label(line, TextStyles::font(TextStyle::caption, host.font()),
                                card.warn ? Colours::orange() : Colours::secondary()));
    return box;
}

// Draws the header row, then the lines, then the command if there is one. The role label takes the
// spare width of the header, so the busy bar, when present, sits at the right edge.
QWidget* tallyCard(const TallyCard::Face& face, const QWidget& host) {
    auto* tally = card({.spacing = 8});
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(label(face.title, TextStyles::font(TextStyle::caption2, host.font(), true),
                            Colours::secondary(), false),
                      0, Qt::AlignBottom);
    header->addWidget(
        label(face.role.text, TextStyles::font(TextStyle::callout, host.font()), namedColour(face.role.tint)),
        1, Qt::AlignBottom);
    if (face.working) {
        auto* busy = new QProgressBar;
        // An empty range makes Qt show a moving busy bar instead of a percentage.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setFixedSize(48, 8);
        header->addWidget(busy, 0, Qt::AlignVCenter);
    }
    tally->column()->addLayout(header);
    for (const auto& line : face.lines)
        tally->column()->addWidget(label(line.text, host.font(), namedColour(line.tint)));
    if (face.command) {
        auto* command = label(*face.command, TextStyles::sized(10, host.font(), true), Colours::primary());
        // A QLabel's text cannot be selected by default; this lets the operator mark the command
        // and copy it.
        command->setTextInteractionFlags(Qt::TextSelectableByMouse);
        tally->column()->addWidget(command);
    }
    return tally;
}

QWidget* courseCard(const LedgerTotals::Course& course, const QWidget& host) {
    auto* box = plainCard(10, 10, 3);
    auto* top = new QHBoxLayout;
    // The name stretches and may wrap, while the riders' figure keeps to one line at the right
    // edge.
    top->addWidget(label(course.name, TextStyles::font(TextStyle::headline, host.font()), Colours::primary()),
                   1, Qt::AlignVCenter);
    // DejaVu Sans's digits are all of one width already.
    top->addWidget(
        label(course.riders, TextStyles::font(TextStyle::body, host.font(), true), Colours::primary(), false),
        0, Qt::AlignVCenter);
    box->column()->addLayout(top);
    box->column()->addWidget(label(course.counts, host.font(), Colours::secondary()));
    box->column()->addWidget(label(course.recent, host.font(), Colours::secondary()));
    return box;
}

QWidget* mapBlock(const LedgerTotals::Map& map, const QWidget& host) {
    auto* block = new QWidget;
    auto* column = columnIn(block, 8, 4);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* icon = new QLabel;
    icon->setTextFormat(Qt::PlainText);
    // The icon is as high as a line of the title3 font, so it grows with the host's font beside
    // the map's name.
    const int size = QFontMetrics(TextStyles::font(TextStyle::title3, host.font())).height();
    icon->setPixmap(QPixmap::fromImage(SymbolIcons::render("map", size, Colours::secondary())));
    header->addWidget(icon, 0, Qt::AlignBottom);
    header->addWidget(
        label(map.name, TextStyles::font(TextStyle::title3, host.font(), true), Colours::primary(), false), 0,
        Qt::AlignBottom);
    header->addWidget(label(map.summary, host.font(), Colours::secondary()), 1, Qt::AlignBottom);
    column->addLayout(header);
    auto* courses = new QWidget;
    auto* grid = new AdaptiveGrid(300, 12, 12, AdaptiveGrid::CellAlignment::top, courses);
    for (const auto& course : map.courses)
        grid->addWidget(courseCard(course, host));
    column->addWidget(courses);
    return block;
}

// The heading decides the form: with one, it is followed by a block for each map; without one, a
// single line says there is nothing to show. Title and subtitle stand in both cases.
QWidget* totalsSection(const std::optional<rovancore::RiddenSummary>& totals, const QWidget& host) {
    auto* section = new QWidget;
    auto* column = columnIn(section, 10);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(label(LedgerTotals::title(), TextStyles::font(TextStyle::title2, host.font(), true),
                            Colours::primary(), false),
                      0, Qt::AlignBottom);
    header->addWidget(label(LedgerTotals::subtitle(), host.font(), Colours::secondary()), 1, Qt::AlignBottom);
    column->addLayout(header);
    if (const auto heading = LedgerTotals::heading(totals)) {
        column->addWidget(
            label(*heading, TextStyles::font(TextStyle::callout, host.font()), Colours::secondary()));
        for (const auto& map : LedgerTotals::maps(totals))
            column->addWidget(mapBlock(map, host));
    } else {
        column->addWidget(label(LedgerTotals::empty(), host.font(), Colours::secondary()));
    }
    return section;
}

} // namespace

LedgerBoardView::LedgerBoardView(QWidget* parent) : QWidget(parent), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(0, 0, 0, 0);
}

namespace {

// Both switches must be on for the board to count as enabled: with the ledger on and the relay
// off, face() gets false as its first argument, whatever `running` says.
LedgerBoard::Face faceOf(const LedgerValues& values) {
    return LedgerBoard::face(values.ledgerEnabled && values.relayEnabled, values.running);
}

} // namespace

// Takes one of three ways. Equal values leave the widgets alone. The first values, a change of
// face, or any face other than `facts` go through build(). What remains is the facts face before
// and after, where the three parts exist and can be replaced one by one.
void LedgerBoardView::setValues(const LedgerValues& values) {
    if (values_ && *values_ == values) return;
    const auto face = faceOf(values);
    if (!values_ || faceOf(*values_) != face || face != LedgerBoard::Face::facts) {
        values_ = values;
        build(values);
        return;
    }
    // Only the parts that changed are made anew, so a selection in the others (the command the
    // operator copies) outlives the archive's counters, which change on every poll.
    const LedgerValues old = *std::exchange(values_, values);
    // Puts `made` in the old part's place, so the order of the column stays. replaceWidget() hands
    // the old layout item to the caller but leaves the old widget a child of content_, hence two
    // deletes. `part` is a reference to the member, which must end up pointing at the new widget.
    const auto replace = [this](QWidget*& part, QWidget* made) {
        delete content_->layout()->replaceWidget(part, made);
        delete part;
        part = made;
    };
    // Each test names exactly the values its part is drawn from; a part that comes to show another
    // value needs it here too, or it goes stale. If only the archive differs, facts_ is remade and
    // the other two stay.
    if (old.archive != values.archive || old.folder != values.folder) replace(facts_, factGrid(values));
    if (old.tally != values.tally || old.nodeKey != values.nodeKey)
        replace(tally_, tallyCard(TallyCard::face(values.tally, values.nodeKey), *this));
    if (old.totals != values.totals) replace(totals_, totalsSection(values.totals, *this));
}

QWidget* LedgerBoardView::factGrid(const LedgerValues& values) const {
    auto* facts = new QWidget;
    auto* grid = new AdaptiveGrid(250, 12, 12, AdaptiveGrid::CellAlignment::top, facts);
    for (const auto& card : LedgerBoard::cards(values.archive, values.folder))
        grid->addWidget(factCard(card, *this));
    return facts;
}

// Starts from nothing: deleting content_ also deletes the parts inside it and takes it out of
// column_. The first time it is null, which delete ignores.
void LedgerBoardView::build(const LedgerValues& values) {
    delete content_;
    // The old parts went with content_, so their pointers must not outlive it. They stay null on a
    // face that shows just one line.
    facts_ = tally_ = totals_ = nullptr;
    content_ = new QWidget;
    auto* column = columnIn(content_, 18);
    const auto face = faceOf(values);
    if (face == LedgerBoard::Face::facts) {
        facts_ = factGrid(values);
        tally_ = tallyCard(TallyCard::face(values.tally, values.nodeKey), *this);
        totals_ = totalsSection(values.totals, *this);
        column->addWidget(facts_);
        column->addWidget(tally_);
        column->addWidget(totals_);
    } else {
        column->addWidget(label(LedgerBoard::line(face), font(), Colours::secondary()));
    }
    column_->addWidget(content_);
}

LedgerPaneView::LedgerPaneView(ModelChanges& changes, QWidget* parent)
    : QWidget(parent), changes_(changes), switch_(new QCheckBox), board_(new LedgerBoardView) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    // The page follows the width of the scroll area, so long lines wrap; with the sideways bar
    // off, they could not be scrolled to.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    switch_->setText(text(LedgerSwitch::label()));
    row->addWidget(switch_, 0, Qt::AlignTop);
    row->addWidget(
        label(LedgerSwitch::blurb(), TextStyles::font(TextStyle::callout, font()), Colours::secondary()), 1,
        Qt::AlignTop);
    column->addLayout(row);
    column->addWidget(board_);
    // Takes up spare height below the board, so that switch and cards stay at the top of a tall
    // window.
    column->addStretch(1);
    scroll->setWidget(page);
    outer->addWidget(scroll);

    connect(switch_, &QCheckBox::toggled, this, [this](bool on) { changes_.model().setLedgerEnabled(on); });
    connect(&changes_, &ModelChanges::changed, this, &LedgerPaneView::refresh);
    // The signal tells only of later changes; this call fills the pane for the first time.
    refresh();
}

// Brings switch and board in line with the model. It may run on every change, since setValues()
// drops values equal to those shown.
void LedgerPaneView::refresh() {
    auto& model = changes_.model();
    const auto shown = LedgerSwitch::of(model.relayEnabled(), model.ledgerEnabled());
    {
        // Without this, setChecked() would emit toggled, and the connected lambda would write the
        // shown state into the model as if the operator had clicked. The block ends with the
        // braces, so real clicks get through again.
        const QSignalBlocker quiet(switch_);
        switch_->setChecked(shown.on);
    }
    switch_->setEnabled(shown.enabled);
    switch_->setToolTip(text(shown.help));
    board_->setValues(LedgerValues::of(model));
}

} // namespace monitor
