/*
 * Lays out one course's drawing, legend and profile above a table of its riders, and keeps them in
 * step. Each model change goes through setRiders, which filters the riders to this course and
 * fills the table; a choice in the table goes through select. Both end in redraw, which hands the
 * same lap, riders and selection to the canvas and the profile, so the two can't disagree.
 */
#include "Monitor/UI/CoursePane.hpp"

#include "Monitor/CoursePlan.hpp"
#include "Monitor/MapGroups.hpp"
#include "Monitor/MonitorModel.hpp"
#include "Monitor/UI/Colours.hpp"
#include "Monitor/UI/CourseCanvas.hpp"
#include "Monitor/UI/ModelChanges.hpp"
#include "Monitor/UI/NamedColours.hpp"
#include "Monitor/UI/PlainLabel.hpp"
#include "Monitor/UI/ProfileCard.hpp"
#include "Monitor/UI/RidersTable.hpp"
#include "Monitor/UI/TextStyles.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace monitor {

namespace {

// The canvas's marks in the canvas's colours, with their words in grey. Our own fixed text, so the
// label may be rich text.
QLabel* legendLabel(const QFont& base) {
    // Takes its colours from namedColour, as the canvas does for its marks, so the legend follows
    // if a tint changes.
    const auto mark = [](const char* glyph, NamedColour colour) {
        return QStringLiteral("<span style=\"color:%1\">%2</span>")
            .arg(namedColour(colour).name(), QString::fromUtf8(glyph));
    };
    const QString text =
        QStringLiteral("People: %1 racing&nbsp; %2 free riding&nbsp; %3 drafting · Bots: %4 riding&nbsp; "
                       "%5 racing (yours rimmed) · %6 start/finish")
            .arg(mark("●", NamedColour::yellow), mark("●", NamedColour::green), mark("●", NamedColour::cyan),
                 mark("◆", NamedColour::purple), mark("◆", NamedColour::orange),
                 mark("■", NamedColour::yellow));
    auto* legend = plainLabel(TextStyles::font(TextStyle::caption, base), Colours::secondary());
    // plainLabel is for plain text, so without this the span tags would show as typed.
    legend->setTextFormat(Qt::RichText);
    legend->setText(text);
    return legend;
}

} // namespace

CoursePane::CoursePane(std::int64_t index, ModelChanges* changes, QWidget* parent)
    : QSplitter(Qt::Vertical, parent), index_(index) {
    const auto design = rovancore::MapLibrary::findIndex(index);
    // For an unknown index the pane stays empty: lap_ is unset and the child pointers are null.
    // That is why setRiders and redraw test lap_ before they touch a child.
    if (!design) return;
    lap_ = rovancore::MapLap::of(design);

    auto* top = new QWidget;
    top->setMinimumHeight(480);
    auto* column = new QVBoxLayout(top);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(6);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    const QFont title = TextStyles::font(TextStyle::title2, font());
    auto* map = plainLabel(title, Colours::secondary());
    map->setText(QString::fromStdString(MapGroups::mapName(*design) + " ›"));
    heading->addWidget(map, 0, Qt::AlignBaseline);
    auto* name = plainLabel(TextStyles::font(TextStyle::title2, font(), true), Colours::primary());
    name->setText(QString::fromStdString(design->name));
    heading->addWidget(name, 0, Qt::AlignBaseline);
    auto* facts = plainLabel(font(), Colours::secondary());
    facts->setText(QString::fromStdString(courseFacts(*lap_)));
    heading->addWidget(facts, 0, Qt::AlignBaseline);
    heading->addStretch(1);
    column->addLayout(heading);
    canvas_ = new CourseCanvas;
    canvas_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(canvas_, 1);
    column->addWidget(legendLabel(font()));
    profile_ = new ProfileCard;
    profile_->setFixedHeight(150);
    column->addWidget(profile_);
    addWidget(top);

    table_ = new RidersTable;
    table_->onSelect = [this](const std::optional<std::string>& key) { select(key); };
    addWidget(table_);
    // The drawing's half takes the extra height when the pane grows.
    setStretchFactor(0, 1);

    if (changes) {
        // The pane is the connection's context, so the connection ends with the pane and the
        // lambda can't run on a destroyed one.
        connect(changes, &ModelChanges::changed, this,
                [this, changes] { setRiders(changes->model().riders()); });
        // Fills the pane at once rather than at the model's next change.
        setRiders(changes->model().riders());
    } else {
        redraw();
    }
}

void CoursePane::setRiders(const std::vector<RiderRow>& riders) {
    if (!lap_) return;
    // Colours follow fields the rows' equality leaves out (race, drafting): always redraw.
    riders_ = ridersOnCourse(riders, index_);
    table_->setRows(riders_);
    redraw();
}

void CoursePane::select(std::optional<std::string> key) {
    // Choosing the same rider again costs no redraw. The key is kept when new riders arrive, so a
    // chosen rider stays marked from one update to the next.
    if (key == selected_) return;
    selected_ = std::move(key);
    redraw();
}

void CoursePane::redraw() {
    if (!lap_) return;
    canvas_->setCourse(lap_, riders_, selected_, true);
    profile_->setProfile(lap_, riders_, selected_);
}

} // namespace monitor
