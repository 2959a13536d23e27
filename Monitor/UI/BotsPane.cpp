/*
 * Builds the pane's widgets once, in the constructors, and afterwards changes only their texts,
 * icons, visibility and the page on show. The header, the empty page and the pane each connect
 * their own refresh() to ModelChanges::changed and call it once at the end of construction, so
 * they are filled in before any change arrives. Data runs from the model into the labels and the
 * table; the header's button goes the other way, through stopBots() or deployBots(). BotsPane also
 * holds a copy of the last rows, so the table is refilled only when they differ.
 */
#include "Monitor/UI/BotsPane.hpp"

#include "Monitor/BotsPaneTexts.hpp"
#include "Monitor/FleetFormRules.hpp"
#include "Monitor/MonitorModel.hpp"
#include "Monitor/UI/Colours.hpp"
#include "Monitor/UI/FleetForm.hpp"
#include "Monitor/UI/ModelChanges.hpp"
#include "Monitor/UI/MyBotsTable.hpp"
#include "Monitor/UI/PlainLabel.hpp"
#include "Monitor/UI/QtText.hpp"
#include "Monitor/UI/SymbolIcons.hpp"
#include "Monitor/UI/TextStyles.hpp"
#include "RovanCore/Language/Language.hpp"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace monitor {

namespace {

using rovancore::BotActivity;

// The switch has no default, so a compiler can warn when an activity is added without a colour.
// Finished bots leave the switch and take the purple below it, as would a value outside the enum.
QColor activityColour(BotActivity activity) {
    switch (activity) {
    case BotActivity::freeRide:
        return Colours::green();
    case BotActivity::group:
        return Colours::cyan();
    case BotActivity::pen:
        return Colours::orange();
    case BotActivity::racing:
        return Colours::yellow();
    case BotActivity::finished:
        break;
    }
    return Colours::purple();
}

// The caller must put the line in a layout, which gives it a parent and so an owner. A plain frame
// is drawn in the palette's WindowText colour, so the faded tint is set there.
QFrame* dividerLine() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, Colours::faded(Colours::secondary(), 0.4));
    line->setPalette(palette);
    return line;
}

// The time of day with seconds in the user's locale, without date or time zone.
QString timeOfDay(double at) {
    // A QLocale made without arguments is the application's default locale.
    const QLocale locale;
    // The long format carries the time zone as a "t". Taking it out can leave a space at the end,
    // which the trimming below removes: "HH:mm:ss t" becomes "HH:mm:ss " and then "HH:mm:ss".
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    // `at` is in seconds since 1970, with a fraction. It is rounded to the nearest millisecond
    // instead of being cut: 12.3456 gives 12346. The conversion yields local time.
    const auto time = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(at * 1000))).time();
    return locale.toString(time, format.trimmed());
}

} // namespace

// Everything refresh() touches, the state line, the count boxes and the button, must exist before
// the call at the end.
BotsHeader::BotsHeader(ModelChanges& changes, QWidget* parent) : QWidget(parent), changes_(changes) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(16);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    QFont title = font();
    title.setPointSizeF(font().pointSizeF() * 1.35);
    title.setBold(true);
    auto* heading = plainLabel(title, Colours::primary());
    heading->setText(translated("Your bots"));
    titles->addWidget(heading);
    state_ = plainLabel(font(), Colours::secondary());
    // A long state line wraps rather than pushing the button out of a small window.
    state_->setWordWrap(true);
    titles->addWidget(state_);
    // The stretch of 1 gives the titles all spare width, which keeps the counts and the button at
    // the right edge.
    row->addLayout(titles, 1);
    countsBox_ = new QWidget;
    auto* counts = new QHBoxLayout(countsBox_);
    counts->setContentsMargins(0, 0, 0, 0);
    counts->setSpacing(16);
    // A box is made for each activity up front, in the order of headerActivities. refresh() then
    // only shows or hides boxes, so their order on screen never changes.
    for (const BotActivity activity : headerActivities) {
        auto* box = new QWidget;
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* number = plainLabel(TextStyles::heavyMono(20), activityColour(activity), Qt::AlignCenter);
        auto* label =
            plainLabel(TextStyles::font(TextStyle::caption2, font()), Colours::secondary(), Qt::AlignCenter);
        column->addWidget(number);
        column->addWidget(label);
        counts->addWidget(box);
        // The activity is stored beside its two labels because refresh() matches by activity, not
        // by position.
        counts_.push_back({activity, number, label});
    }
    row->addWidget(countsBox_);
    button_ = new QPushButton;
    button_->setMinimumHeight(32);
    row->addWidget(button_);
    connect(button_, &QPushButton::clicked, this, [this] {
        // What the button said when pressed decides; the redraw follows the model.
        if (stops_)
            changes_.model().stopBots();
        else
            changes_.model().deployBots();
    });
    connect(&changes_, &ModelChanges::changed, this, &BotsHeader::refresh);
    refresh();
}

// Redraws the whole header from the model and compares nothing with the last state, so calling it
// at any time is harmless.
void BotsHeader::refresh() {
    MonitorModel& model = changes_.model();
    const auto& bots = model.myBots();
    state_->setText(QString::fromStdString(
        botsStateLine(model.botState(), bots.size(), model.network(), model.identity().shortID())));
    const auto shown = activityCounts(bots);
    // An activity may be absent from the counts. If they hold only group riding with 3 bots, that
    // box shows "3" and its label, and the others are hidden.
    for (Count& count : counts_) {
        const auto found = std::find_if(shown.begin(), shown.end(),
                                        [&](const ActivityCount& c) { return c.activity == count.activity; });
        const bool has = found != shown.end();
        // The number's parent is the box made in the constructor, so hiding it takes the number
        // and its label away together and the row closes the gap.
        count.number->parentWidget()->setVisible(has);
        if (!has) continue;
        count.number->setText(QString::number(found->count));
        count.label->setText(QString::fromStdString(found->label));
    }
    countsBox_->setVisible(!shown.empty());
    // The click handler reads stops_, so it must be set together with the caption and icon below;
    // otherwise a press could do the opposite of what the button says.
    stops_ = monitor::botsOut(model.botState());
    if (stops_) {
        button_->setText(translated("Stop"));
        button_->setIcon(SymbolIcons::icon("stop.fill", Colours::red()));
        button_->setDefault(false);
    } else {
        button_->setText(translated("Deploy"));
        button_->setIcon(SymbolIcons::icon("play.fill", Colours::primary()));
        button_->setDefault(true);
    }
}

// The texts here are fixed; only the divider and the log lines change later, in refresh().
BotsEmpty::BotsEmpty(ModelChanges& changes, QWidget* parent)
    : QWidget(parent), changes_(changes), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(20, 20, 20, 20);
    column_->setSpacing(10);
    QFont headline = font();
    headline.setBold(true);
    auto* first = plainLabel(headline, Colours::primary());
    first->setText(translated("Bots keep the roads busy while the network is small."));
    first->setWordWrap(true);
    column_->addWidget(first);
    for (const char* key :
         {"Each bot is a real rider on the network, with its own ID, name and kit, run from this computer. "
          "Phones "
          "draw them as robots and mark them as bots, so nobody mistakes one for a person. They ride laps, "
          "draft, join group rides and, if you let them, race the calendar's events.",
          // Closing the window leaves the server running, and its bots with it.
          "Bots ride while Rovan Server runs, with its window closed too. Stop, or Quit Rovan Server "
          "(Ctrl+Q), takes them off the road."}) {
        auto* text = plainLabel(font(), Colours::secondary());
        text->setText(translated(key));
        text->setWordWrap(true);
        column_->addWidget(text);
    }
    divider_ = dividerLine();
    divider_->setContentsMargins(0, 6, 0, 6);
    column_->addWidget(divider_);
    // The caption style with monospaced glyphs.
    const QFont mono = TextStyles::font(TextStyle::caption, font(), false, true);
    // A fixed set of botLogShown labels is made once. refresh() reuses them from the top, so a new
    // log line creates no widget.
    for (std::size_t i = 0; i < botLogShown; ++i) {
        auto* line = plainLabel(mono, Colours::secondary());
        column_->addWidget(line);
        lines_.push_back(line);
    }
    // Takes up the height left over, so the texts stay together at the top.
    column_->addStretch(1);
    connect(&changes_, &ModelChanges::changed, this, &BotsEmpty::refresh);
    refresh();
}

// Label i shows line i of what newestBotLines() returns. With two lines, labels 0 and 1 are filled
// and the rest hidden; with none, the divider goes too. The loop runs over the labels, so a line
// beyond the last label would not be shown.
void BotsEmpty::refresh() {
    const auto shown = newestBotLines(changes_.model().botLog());
    divider_->setVisible(!shown.empty());
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i >= shown.size()) {
            lines_[i]->hide();
            continue;
        }
        lines_[i]->setText(timeOfDay(shown[i].at) + QStringLiteral("  ") +
                           QString::fromStdString(shown[i].text));
        lines_[i]->show();
    }
}

namespace {

// The form scrolls up and down only, so it is never narrower than its content and its scroll bar.
class FormScroll final : public QScrollArea {
public:
    // Sideways scrolling is turned off for this area, so whatever did not fit in the width could
    // not be reached. Content 300 wide with a bar of 15 and no frame gives a least width of 315.
    // Until a widget is set, the base class's hint stands.
    QSize minimumSizeHint() const override {
        QSize least = QScrollArea::minimumSizeHint();
        if (const QWidget* content = widget())
            least.setWidth(content->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width() +
                           2 * frameWidth());
        return least;
    }
};

} // namespace

BotsPane::BotsPane(ModelChanges& changes, QWidget* parent) : QWidget(parent), changes_(changes) {
    auto* whole = new QHBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Horizontal);
    whole->addWidget(split);

    form_ = new FleetForm(changes);
    auto* scroll = new FormScroll;
    // The scroll area takes ownership of the form; form_ only points to it.
    scroll->setWidget(form_);
    // Lets the form follow the width of the area instead of staying at its own size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMaximumWidth(420);
    split->addWidget(scroll);

    auto* right = new QWidget;
    right->setMinimumWidth(360); // the bots table scrolls sideways below that
    auto* column = new QVBoxLayout(right);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new BotsHeader(changes);
    column->addWidget(header_);
    column->addWidget(dividerLine());
    below_ = new QStackedWidget;
    empty_ = new BotsEmpty(changes);
    table_ = new MyBotsTable;
    below_->addWidget(empty_);
    below_->addWidget(table_);
    column->addWidget(below_, 1);
    split->addWidget(right);
    // When the window grows, the extra width goes to the right side; the form keeps what it has.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    // Starting widths, which the splitter scales to the room it really has. The user can move the
    // divider from there.
    split->setSizes({360, 640});

    connect(&changes_, &ModelChanges::changed, this, &BotsPane::refresh);
    // Comes last because refresh() uses table_, empty_ and below_.
    refresh();
}

bool BotsPane::showsTable() const {
    return below_->currentWidget() == table_;
}

// shown_ is empty before the first call, so the table is filled then even when there are no bots.
// After that the rows are set only when the list differs from the copy.
void BotsPane::refresh() {
    const auto& bots = changes_.model().myBots();
    // The model tells of every change; the rows matter only when they changed.
    if (!shown_ || bots != *shown_) {
        shown_ = bots;
        table_->setRows(bots);
    }
    // The page is chosen on every call. The cast gives both branches the common type QWidget*,
    // which the two unrelated classes need in a conditional expression.
    below_->setCurrentWidget(bots.empty() ? static_cast<QWidget*>(empty_) : table_);
}

} // namespace monitor
