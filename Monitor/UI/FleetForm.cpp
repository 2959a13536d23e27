/*
 * Builds the form for the bot fleet's settings and keeps it showing what the model holds. An edit
 * copies the model's settings, changes its own field and goes through write, which stores the copy
 * and then calls refresh; the model's own changes call refresh too. The form keeps no settings of
 * its own, so a value the model refuses or adjusts simply shows as the model has it. Since refresh
 * sets controls that also report edits, it silences them while it does so; otherwise showing a
 * value would count as typing one.
 */
#include "Monitor/UI/FleetForm.hpp"

#include "Monitor/FleetFormRules.hpp"
#include "Monitor/MonitorModel.hpp"
#include "Monitor/UI/AgeSpread.hpp"
#include "Monitor/UI/CategorySpread.hpp"
#include "Monitor/UI/Colours.hpp"
#include "Monitor/UI/ModelChanges.hpp"
#include "Monitor/UI/PlainLabel.hpp"
#include "Monitor/UI/QtText.hpp"
#include "Monitor/UI/Stepper.hpp"
#include "Monitor/UI/SymbolIcons.hpp"
#include "Monitor/UI/TextStyles.hpp"
#include "Monitor/UI/WheelFocus.hpp"
#include "RovanCore/Language/Language.hpp"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace monitor {

namespace {

using rovancore::FleetSettings;

// Widths are in pixels and fixed, so the rows keep their shape while the values in them change.
constexpr int courseIndent = 22;
constexpr int countFieldWidth = 52;
constexpr int wkgWidth = 70;
constexpr int womenWidth = 76;
constexpr int styleCountWidth = 30;
constexpr int turnoutWidth = 40;
// Slider ticks per unit: W/kg and turnout in tenths, the women's share in twentieths.
constexpr double tenths = 10;
constexpr double twentieths = 20;

QString trText(std::string_view key) {
    return text(rovancore::tr(key));
}

// The form's bots field: any whole number may be typed; it is stored at least 1 and at most the
// fleet's maximum, however far outside it lies.
class CountBox final : public QSpinBox {
public:
    CountBox() {
        // QSpinBox works in int while the fleet's maximum is 64 bits wide, so the limit is capped
        // at what an int can hold before the cast.
        setRange(1, static_cast<int>(
                        std::min<std::int64_t>(FleetSettings::maxBots(), std::numeric_limits<int>::max())));
        setAlignment(Qt::AlignRight);
        setFixedWidth(countFieldWidth + 24);
        // The value is reported when typing ends, not at each key. Otherwise typing 250 would
        // store a fleet of 2, then 25, then 250.
        setKeyboardTracking(false);
        wheelOnlyWithFocus(*this);
    }

protected:
    // Looks only at the form of the input, not its range, so that a number too large or below 1
    // can still be entered and is then brought into range by valueFromText. "-5" is accepted,
    // "12a" refused, and an empty field or a lone minus sign counts as unfinished.
    QValidator::State validate(QString& input, int&) const override {
        QString typed = input.trimmed();
        if (typed.startsWith(locale().negativeSign())) typed.remove(0, locale().negativeSign().size());
        if (typed.isEmpty()) return QValidator::Intermediate;
        // Separators are dropped in the user's locale, so a number typed with its thousands
        // grouped passes the digit test.
        typed.remove(locale().groupSeparator());
        for (const QChar c : typed)
            if (!c.isDigit()) return QValidator::Invalid;
        return QValidator::Acceptable;
    }

    int valueFromText(const QString& input) const override {
        bool ok = false;
        const qlonglong typed = locale().toLongLong(input.trimmed(), &ok);
        // Digits past the 64-bit range ask for as many as there may be.
        const bool negative = input.trimmed().startsWith(locale().negativeSign());
        // A failed parse can only mean too many digits here, since validate has let nothing but
        // digits, separators and a sign through. A very long number then asks for the maximum and
        // a very long negative one for 1.
        const std::int64_t asked = ok ? typed : negative ? 1 : std::numeric_limits<std::int64_t>::max();
        return static_cast<int>(typedCount(asked));
    }
};

// The slider has no parent yet; the layout it is added to hands it to the widget above.
QSlider* slider(int low, int high) {
    auto* s = new QSlider(Qt::Horizontal);
    s->setRange(low, high);
    s->setSingleStep(1);
    // A click beside the handle or a page key moves one tick, not Qt's default of ten, which would
    // cross a range such as 0 to 5 in one go.
    s->setPageStep(1);
    wheelOnlyWithFocus(*s);
    return s;
}

// Digits of one width in a label of fixed width keep the slider beside it from moving as its value
// changes.
QLabel* valueLabel(int width, const QFont& base) {
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setFamily(QStringLiteral("DejaVu Sans Mono"));
    // The system's fixed font may have a size of its own, so the form's is put back.
    mono.setPointSizeF(base.pointSizeF());
    auto* label = plainLabel(mono, Colours::primary(), Qt::AlignRight | Qt::AlignVCenter);
    label->setFixedWidth(width);
    return label;
}

// A labelled row: the label at the leading end, then the content, then the value text.
QHBoxLayout* labelledRow(QVBoxLayout* body, QWidget* label, QWidget* content, QWidget* value = nullptr,
                         int labelWidth = 80) {
    // The row is returned so that a caller can add more at its end, as the fill limit does with
    // its stepper.
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // One width for the labels of a section, so its sliders line up.
    label->setFixedWidth(labelWidth);
    row->addWidget(label);
    row->addWidget(content, 1);
    if (value) row->addWidget(value);
    body->addLayout(row);
    return row;
}

QLabel* rowLabel(std::string_view key) {
    auto* label = new QLabel(trText(key));
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A section's rows sit on a faint rounded panel. Drawn by hand: a style sheet would change how every
// control inside it is drawn.
class SectionPanel final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Colours::faded(Qt::white, 0.05));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
};

// Both pointers are borrowed: the widgets belong to the form through its layouts.
struct Section {
    QVBoxLayout* body;
    QLabel* footer;
};

// A grouped section: its header, a panel holding its rows, and its footer under the panel.
Section section(QVBoxLayout* form, std::string_view header, const QFont& base) {
    // A section without a header starts straight with its panel.
    if (!header.empty()) {
        auto* title = plainLabel(TextStyles::font(TextStyle::caption, base), Colours::secondary());
        title->setText(trText(header));
        title->setContentsMargins(8, 6, 0, 0);
        form->addWidget(title);
    }
    auto* panel = new SectionPanel;
    auto* body = new QVBoxLayout(panel);
    body->setContentsMargins(10, 8, 10, 8);
    body->setSpacing(6);
    form->addWidget(panel);
    // The footer starts empty. Most sections fill it once, while the Fleet and Network texts
    // depend on the settings and are set again in refresh.
    auto* footer = plainLabel(TextStyles::font(TextStyle::caption, base), Colours::secondary());
    footer->setWordWrap(true);
    footer->setContentsMargins(8, 0, 8, 0);
    form->addWidget(footer);
    return {body, footer};
}

// For showing a stored state without any signal telling listeners of it. The on/off controls also
// listen to clicked rather than toggled, which setChecked doesn't emit.
void setChecked(QAbstractButton& button, bool on) {
    const QSignalBlocker quiet(button);
    button.setChecked(on);
}

// Shows a stored value on a slider that counts in ticks: 3.2 W/kg at 10 ticks a unit stands at 32,
// and 7.0 at the end of a slider that stops at 60. The blocker is essential, since setValue emits
// valueChanged, whose handler would write the rounded or clamped value back to the model.
void setSlider(QSlider& s, double value, double ticks) {
    const QSignalBlocker quiet(s);
    // A stored value outside the range shows at its end; only a move replaces it.
    const double at = std::round(value * ticks);
    // The clamp comes before the cast because a double outside int's range has no defined
    // conversion. A value that is not finite can't be placed at all and shows at the low end.
    s.setValue(std::isfinite(at) ? static_cast<int>(std::clamp<double>(at, s.minimum(), s.maximum()))
                                 : s.minimum());
}

} // namespace

// Only a reference to `changes` is kept, and the model is reached through it each time, so it must
// outlive the form.
FleetForm::FleetForm(ModelChanges& changes, QWidget* parent) : QWidget(parent), changes_(changes) {
    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(12, 8, 12, 12);
    form->setSpacing(4);
    const QFont base = font();

    // 1. Fleet.
    Section fleet = section(form, "Fleet", base);
    count_ = new CountBox;
    {
        auto* row = new QHBoxLayout;
        row->addWidget(rowLabel("Bots"));
        row->addStretch(1);
        row->addWidget(count_);
        fleet.body->addLayout(row);
    }
    connect(count_, &QSpinBox::valueChanged, this, [this](int value) {
        // Starts from the model's settings, not from what the controls show, as the other edits
        // do. A control may show a clamped or rounded value, and reading it back would alter
        // fields the user never touched.
        FleetSettings next = model().fleet();
        next.count = typedCount(value);
        write(next);
    });
    QFont bold = base;
    bold.setBold(true);
    for (const MapGroup& group : MapGroups::builtIn()) {
        MapControls controls;
        controls.map = new QCheckBox(text(group.name));
        controls.map->setFont(bold);
        // DejaVu Sans's digits are all one width already.
        controls.count = plainLabel(base, Colours::secondary(), Qt::AlignRight | Qt::AlignVCenter);
        auto* row = new QHBoxLayout;
        row->addWidget(controls.map);
        row->addStretch(1);
        row->addWidget(controls.count);
        fleet.body->addLayout(row);
        // The lambda keeps a reference into the built-in groups, so that list must stay in place
        // as long as the form lives. The state the click gave the box is ignored: switchMap
        // decides from the settings, and refresh then sets the box.
        connect(controls.map, &QCheckBox::clicked, this, [this, &group] { switchMap(group); });
        for (const auto& design : group.courses) {
            auto* course = new QCheckBox(text(design->name));
            auto* line = new QHBoxLayout;
            line->setContentsMargins(courseIndent, 0, 0, 0);
            line->addWidget(course);
            fleet.body->addLayout(line);
            connect(course, &QCheckBox::clicked, this,
                    [this, id = design->id](bool on) { tickCourse(id, on); });
            // Kept in the order of group.courses, because refresh pairs a box with its course by
            // index alone.
            controls.courses.push_back(course);
        }
        // One entry per built-in group in the same order, for the same pairing by index.
        maps_.push_back(std::move(controls));
    }
    fleetFooter_ = fleet.footer;
    saveError_ = plainLabel(TextStyles::font(TextStyle::caption, base), Colours::red());
    saveError_->setWordWrap(true);
    saveError_->setContentsMargins(8, 0, 8, 0);
    // Put right under the Fleet footer, so a failure to save shows near the top of the form.
    form->insertWidget(form->indexOf(fleetFooter_) + 1, saveError_);

    // 2. Ability and categories.
    Section ability = section(form, "Ability and categories", base);
    // In tenths, so from 1.5 to 6.0 W/kg.
    weakest_ = slider(15, 60);
    strongest_ = slider(15, 60);
    weakestText_ = valueLabel(wkgWidth, base);
    strongestText_ = valueLabel(wkgWidth, base);
    labelledRow(ability.body, rowLabel("Weakest"), weakest_, weakestText_);
    labelledRow(ability.body, rowLabel("Strongest"), strongest_, strongestText_);
    connect(weakest_, &QSlider::valueChanged, this, [this](int v) {
        FleetSettings next = model().fleet();
        // The divisor is a double, so 32 ticks give 3.2 and not 3.
        next.wkgLow = v / tenths;
        write(next);
    });
    connect(strongest_, &QSlider::valueChanged, this, [this](int v) {
        FleetSettings next = model().fleet();
        next.wkgHigh = v / tenths;
        write(next);
    });
    evenly_ = new QCheckBox(trText("Share them evenly between categories"));
    ability.body->addWidget(evenly_);
    // clicked comes only from the user, so ticking this box from refresh can't come back here as
    // an edit.
    connect(evenly_, &QCheckBox::clicked, this, [this](bool on) {
        FleetSettings next = model().fleet();
        next.evenCategories = on;
        write(next);
    });
    categories_ = new CategorySpread;
    ability.body->addWidget(categories_);
    fillEvery_ = new QPushButton(SymbolIcons::icon("square.grid.2x2.fill", Colours::primary()),
                                 trText("Fill every category, A to D"));
    ability.body->addWidget(fillEvery_, 0, Qt::AlignLeft);
    connect(fillEvery_, &QPushButton::clicked, this, [this] {
        // Three changes, each saved on its own, in this order.
        for (const FleetSettings& step : monitor::fillEveryCategory(model().fleet()))
            write(step);
    });
    ability.footer->setText(trText(
        "Each calendar race runs one race per category, and a bot rides its own category's (from its "
        "W/kg: D under 2.5, C to 3.2, B to 4.0, A above). Each bot's threshold sits somewhere in the "
        "range, and keeps its place in it if you move the range. Shared evenly, every category the range "
        "reaches gets the same number of bots on each course."));

    // 3. Names, builds and ages.
    Section names = section(form, "Names, builds and ages", base);
    // Twenty steps of 5 % each: tick 7 is a share of 0.35.
    women_ = slider(0, 20);
    womenText_ = valueLabel(womenWidth, base);
    labelledRow(names.body, rowLabel("Women"), women_, womenText_);
    connect(women_, &QSlider::valueChanged, this, [this](int v) {
        FleetSettings next = model().fleet();
        next.womenShare = womenShareOf(v / twentieths);
        write(next);
    });
    // One tick is one year, so the ages need no scale, and both sliders span the full range the
    // settings allow.
    youngest_ = slider(FleetSettings::agesLow, FleetSettings::agesHigh);
    oldest_ = slider(FleetSettings::agesLow, FleetSettings::agesHigh);
    youngestText_ = valueLabel(womenWidth, base);
    oldestText_ = valueLabel(womenWidth, base);
    labelledRow(names.body, rowLabel("Youngest"), youngest_, youngestText_);
    labelledRow(names.body, rowLabel("Oldest"), oldest_, oldestText_);
    connect(youngest_, &QSlider::valueChanged, this, [this](int v) {
        FleetSettings next = model().fleet();
        next.ageLow = ageOf(v);
        write(next);
    });
    connect(oldest_, &QSlider::valueChanged, this, [this](int v) {
        FleetSettings next = model().fleet();
        next.ageHigh = ageOf(v);
        write(next);
    });
    ages_ = new AgeSpread;
    names.body->addWidget(ages_);
    names.footer->setText(trText(
        "Races don't rank by gender: the women's share only sets bots' names and builds, for a fleet that "
        "looks "
        "like a real bunch. A bot keeps its name for good, so changing the share swaps bots in and out. "
        "Every "
        "race also ranks each age band (U30, 30\u201339 \u2026 70+) within it; a bot's age sits somewhere in "
        "the range, fixed by its ID."));

    // 4. Riding styles.
    Section riding = section(form, "Riding styles", base);
    for (const auto style : rovancore::allBotStyles) {
        // The style's enum value is its place in the three arrays, here and in refresh, so the
        // values must run from 0 and stay below the arrays' size.
        const auto i = static_cast<std::size_t>(style);
        auto* title = new QLabel;
        title->setTextFormat(Qt::PlainText);
        title->setText(text(rovancore::title(style)));
        title->setToolTip(text(rovancore::blurb(style)).toHtmlEscaped());
        auto* icon = new QLabel;
        icon->setPixmap(
            QPixmap::fromImage(SymbolIcons::render(rovancore::symbol(style), 14, Colours::primary())));
        icon->setToolTip(title->toolTip());
        auto* label = new QWidget;
        auto* labelRow = new QHBoxLayout(label);
        labelRow->setContentsMargins(0, 0, 0, 0);
        labelRow->setSpacing(4);
        labelRow->addWidget(icon);
        labelRow->addWidget(title, 1);
        styles_[i] = slider(0, 5);
        styleCounts_[i] = valueLabel(styleCountWidth, base);
        styleTitles_[i] = title;
        // These labels hold an icon and a title, so they get more width than the default 80.
        labelledRow(riding.body, label, styles_[i], styleCounts_[i], 116);
        connect(styles_[i], &QSlider::valueChanged, this, [this, style](int v) {
            FleetSettings next = model().fleet();
            // Only the moved style's weight is written; the others stay as stored. The map is
            // keyed by the style's raw name, not by the title shown, which can change with the
            // language.
            next.mix[std::string(rovancore::toRaw(style))] = styleWeightOf(v);
            write(next);
        });
    }
    riding.footer->setText(
        trText("Slide a style up for more of them. The number is how many of your bots ride that way."));

    // 5. What they do.
    Section doing = section(form, "What they do", base);
    rideOnly_ = new QPushButton(trText("Ride only"));
    rideAndRace_ = new QPushButton(trText("Ride and race"));
    auto* segments = new QWidget;
    {
        auto* row = new QHBoxLayout(segments);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto* group = new QButtonGroup(segments);
        for (QPushButton* segment : {rideOnly_, rideAndRace_}) {
            segment->setCheckable(true);
            group->addButton(segment);
            row->addWidget(segment);
        }
        // Being exclusive, the group keeps one of the two pressed, so the pair works as a single
        // switch.
        group->setExclusive(true);
    }
    labelledRow(doing.body, rowLabel("Bots"), segments);
    // Each lambda copies the value of its own button: false for riding only, true for riding and
    // racing.
    for (auto [button, racing] : {std::pair{rideOnly_, false}, std::pair{rideAndRace_, true}})
        connect(button, &QPushButton::clicked, this, [this, racing = racing] {
            FleetSettings next = model().fleet();
            next.racing = racing;
            write(next);
        });
    // Starts at one tick, so the slider can set a turnout from 0.1 to 1.0 but not none.
    turnout_ = slider(1, 10);
    turnoutText_ = valueLabel(turnoutWidth, base);
    labelledRow(doing.body, rowLabel("Turnout"), turnout_, turnoutText_);
    connect(turnout_, &QSlider::valueChanged, this, [this](int v) {
        FleetSettings next = model().fleet();
        next.turnout = v / tenths;
        write(next);
    });
    doing.footer->setText(
        trText("Bots ride laps of their course, and the turnout share of them joins each group "
               "ride and workout there. With racing on, they also line up for the calendar's "
               "races, then go back to riding laps."));

    // 6. Fill races.
    Section fill = section(form, "Fill races", base);
    fillRaces_ = new QCheckBox(trText("Fill races"));
    fill.body->addWidget(fillRaces_);
    connect(fillRaces_, &QCheckBox::clicked, this, [this](bool on) {
        FleetSettings next = model().fleet();
        next.fillRaces = on;
        write(next);
    });
    fillLimit_ = new Stepper(1, FleetSettings::maxFill);
    fillLimitText_ = plainLabel(base, Colours::primary());
    {
        // The value text takes the stretching middle of the row, and the stepper follows at its
        // end.
        auto* row = labelledRow(fill.body, rowLabel("At most"), fillLimitText_);
        row->addWidget(fillLimit_);
    }
    connect(fillLimit_, &Stepper::valueChanged, this, [this](std::int64_t v) {
        FleetSettings next = model().fleet();
        next.fillMax = v;
        write(next);
    });
    fill.footer->setText(text(fillFooter()));

    // 7. Network.
    Section net = section(form, "Network", base);
    network_ = new QComboBox;
    wheelOnlyWithFocus(*network_);
    // The entries are in the order of networkChoices, and the index is the only link between an
    // entry and its network.
    for (const NetworkChoice& choice : networkChoices())
        network_->addItem(text(choice.title));
    labelledRow(net.body, rowLabel("Network"), network_);
    // activated comes only from a choice by the user, not from refresh setting the index.
    connect(network_, &QComboBox::activated, this, [this](int index) {
        const auto choices = networkChoices();
        if (index < 0 || static_cast<std::size_t>(index) >= choices.size()) return;
        // The network is held by the model beside the fleet's settings, so this doesn't go through
        // write and has to refresh the form itself.
        model().setNetwork(std::string(choices[static_cast<std::size_t>(index)].network));
        refresh();
    });
    useLAN_ = new QCheckBox(trText("Find riders on the local network"));
    useDHT_ = new QCheckBox(trText("Find riders over the internet (DHT)"));
    net.body->addWidget(useLAN_);
    net.body->addWidget(useDHT_);
    connect(useLAN_, &QCheckBox::clicked, this, [this](bool on) {
        FleetSettings next = model().fleet();
        next.useLAN = on;
        write(next);
    });
    connect(useDHT_, &QCheckBox::clicked, this, [this](bool on) {
        FleetSettings next = model().fleet();
        next.useDHT = on;
        write(next);
    });
    networkFooter_ = net.footer;

    // 8. Deploying.
    outRow_ = new QWidget;
    {
        auto* row = new QHBoxLayout(outRow_);
        row->setContentsMargins(0, 8, 0, 0);
        deployAgain_ = new QPushButton(trText("Deploy again with these settings"));
        stop_ = new QPushButton(trText("Stop"));
        // Starts from the button's own palette, so only the text colour differs.
        QPalette destructive = stop_->palette();
        destructive.setColor(QPalette::ButtonText, Colours::red());
        stop_->setPalette(destructive);
        row->addWidget(deployAgain_);
        row->addStretch(1);
        row->addWidget(stop_);
    }
    stoppedRow_ = new QWidget;
    {
        auto* row = new QHBoxLayout(stoppedRow_);
        row->setContentsMargins(0, 8, 0, 0);
        // The text is left empty because it depends on the settings; refresh fills it in.
        deploy_ = new QPushButton(SymbolIcons::icon("play.fill", Colours::primary()), {});
        deploy_->setDefault(true);
        row->addStretch(1);
        row->addWidget(deploy_);
    }
    form->addWidget(outRow_);
    form->addWidget(stoppedRow_);
    form->addStretch(1);
    // These three only ask the model to act. The rows switch when a later refresh finds the bot
    // state changed, not on the click itself.
    connect(deployAgain_, &QPushButton::clicked, this, [this] { model().deployBots(); });
    connect(deploy_, &QPushButton::clicked, this, [this] { model().deployBots(); });
    connect(stop_, &QPushButton::clicked, this, [this] { model().stopBots(); });

    // Connected last, because refresh touches nearly every control made above and would meet unset
    // pointers before that. The call after it fills in the first values.
    connect(&changes_, &ModelChanges::changed, this, &FleetForm::refresh);
    refresh();
}

MonitorModel& FleetForm::model() const {
    return changes_.model();
}

void FleetForm::write(const FleetSettings& fleet) {
    // If the model announces the change, refresh runs inside this call and once more below. That
    // ends there, since refresh raises no edits of its own.
    model().setFleet(fleet);
    // An unchanged value tells no one; the controls still go back to what the model holds.
    refresh();
}

void FleetForm::tickCourse(const std::string& id, bool on) {
    // tick gives nothing when the change is not allowed, and then the settings stay as they are.
    // The click has already flipped the box by then, so the refresh below is what turns it back.
    if (const auto next = tick(model().fleet(), id, on)) model().setFleet(*next);
    refresh();
}

void FleetForm::switchMap(const MapGroup& group) {
    // A mixed or empty map ticks every course; a full one unticks them, keeping the last.
    const bool on = groupTick(model().fleet(), group) != GroupTick::all;
    // The direction is fixed before the loop, because the group's tick changes as soon as one
    // course does. The settings are read afresh on each pass, so each step builds on the one
    // before and a refused course doesn't undo the others.
    for (const auto& design : group.courses)
        if (const auto next = tick(model().fleet(), design->id, on)) model().setFleet(*next);
    refresh();
}

// Sets the controls from the model and stores nothing. It runs after each edit and on each model
// change, so it may run while a control's own signal is still being handled. A new control that
// reports changes by valueChanged needs its signals blocked here, as the others have.
void FleetForm::refresh() {
    const MonitorModel& m = model();
    const FleetSettings& fleet = m.fleet();

    {
        // Without this a stored count outside the box's range would be shown clamped and then
        // saved that way.
        const QSignalBlocker quiet(count_);
        count_->setValue(
            static_cast<int>(std::clamp<std::int64_t>(fleet.count, count_->minimum(), count_->maximum())));
    }
    const auto& groups = MapGroups::builtIn();
    // Bounded by both lists, so the pairing by index never runs past the shorter one.
    for (std::size_t g = 0; g < groups.size() && g < maps_.size(); ++g) {
        const MapControls& controls = maps_[g];
        {
            const QSignalBlocker quiet(controls.map);
            // A group with just some of its courses ticked shows the third, partial state; a click
            // on it then ticks the rest.
            switch (groupTick(fleet, groups[g])) {
            case GroupTick::none:
                controls.map->setCheckState(Qt::Unchecked);
                break;
            case GroupTick::some:
                controls.map->setCheckState(Qt::PartiallyChecked);
                break;
            case GroupTick::all:
                controls.map->setCheckState(Qt::Checked);
                break;
            }
        }
        controls.count->setText(text(groupCountText(fleet, groups[g])));
        for (std::size_t c = 0; c < controls.courses.size(); ++c)
            setChecked(*controls.courses[c], isTicked(fleet, groups[g].courses[c]->id));
    }
    fleetFooter_->setText(text(monitor::fleetFooter(firstCourses())));
    // The text is cleared as well as hidden once there is no error, so no old message is left
    // behind.
    saveError_->setText(m.fleetError() ? text(*m.fleetError()) : QString());
    saveError_->setVisible(m.fleetError().has_value());

    setSlider(*weakest_, fleet.wkgLow, tenths);
    setSlider(*strongest_, fleet.wkgHigh, tenths);
    // The texts are made from the stored values, not from the sliders, so a value beyond a
    // slider's end is still given as it is.
    weakestText_->setText(text(monitor::wkgText(fleet.wkgLow)));
    strongestText_->setText(text(monitor::wkgText(fleet.wkgHigh)));
    setChecked(*evenly_, fleet.evenCategories == true);
    categories_->setValues(fleet, fleet.categoryPreview(), m.myBots());
    // There is nothing to do when the settings already reach every category.
    fillEvery_->setEnabled(!fillsEveryCategory(fleet));

    setSlider(*women_, fleet.womenFraction(), twentieths);
    womenText_->setText(text(monitor::womenText(fleet)));
    // An age never chosen shows as the default, but stays unset in the settings until its slider
    // is moved.
    const std::int64_t young = fleet.ageLow.value_or(FleetSettings::defaultAgeLow);
    const std::int64_t old = fleet.ageHigh.value_or(FleetSettings::defaultAgeHigh);
    setSlider(*youngest_, static_cast<double>(young), 1);
    setSlider(*oldest_, static_cast<double>(old), 1);
    youngestText_->setText(QString::number(young));
    oldestText_->setText(QString::number(old));
    ages_->setValues(fleet.agePreview(), m.myBots());

    // Worked out once and then counted for each style, so the numbers all come from the same set
    // of bots.
    const auto slotStyles = fleet.styles();
    for (const auto style : rovancore::allBotStyles) {
        const auto i = static_cast<std::size_t>(style);
        setSlider(*styles_[i], fleet.weight(style), 1);
        const std::int64_t n = monitor::styleCount(slotStyles, style);
        styleCounts_[i]->setText(QString::number(n));
        // A style no bot rides has its number in grey, so the styles in use stand out.
        setTextColour(*styleCounts_[i], n == 0 ? Colours::secondary() : Colours::primary());
    }

    // An exclusive group won't let its pressed button be released directly, so clearing the old
    // one may do nothing at first. Pressing the other then releases it, and the pair ends up right
    // in either direction.
    setChecked(*rideOnly_, !fleet.racing);
    setChecked(*rideAndRace_, fleet.racing);
    for (QPushButton* segment : {rideOnly_, rideAndRace_}) {
        // The chosen segment stands out in the highlight colour; the other takes the form's palette.
        QPalette own;
        // Each pass starts from an empty palette, so a segment that is no longer chosen loses the
        // highlight it got earlier.
        if (segment->isChecked()) own.setColor(QPalette::Button, palette().color(QPalette::Highlight));
        segment->setPalette(own);
    }
    setSlider(*turnout_, fleet.turnout, tenths);
    turnoutText_->setText(text(monitor::turnoutText(fleet.turnout)));

    setChecked(*fillRaces_, fleet.fills());
    fillLimit_->setValue(fleet.fillLimit());
    fillLimit_->setEnabled(fillLimitEnabled(fleet));
    fillLimitText_->setText(text(monitor::fillLimitText(fleet)));

    {
        const QSignalBlocker quiet(network_);
        const auto choice = networkChoice(m.network());
        // A network that matches none of the choices leaves the box blank instead of naming a
        // wrong one.
        network_->setCurrentIndex(choice ? static_cast<int>(*choice) : -1);
    }
    setChecked(*useLAN_, fleet.useLAN);
    setChecked(*useDHT_, fleet.useDHT);
    networkFooter_->setText(text(monitor::networkFooter(m.network())));

    // Taken from the bots' actual state rather than the settings, so the buttons offered fit what
    // the fleet is doing now.
    const bool out = botsOut(m.botState());
    outRow_->setVisible(out);
    stoppedRow_->setVisible(!out);
    deploy_->setText(text(deployLabel(fleet)));
}

} // namespace monitor
