/*
 * Lays out the live pane and keeps its controls in step with the model. The operator's choices go
 * straight to the model, and refresh(), run once at the end of construction and then on each
 * change signal, reads the model back into the picker and the TV button. The pane remembers what
 * it last listed and showed, so a change that touches neither leaves those widgets alone.
 */
#include "Monitor/UI/LivePaneView.hpp"

#include "Monitor/MonitorModel.hpp"
#include "Monitor/UI/BroadcastBoard.hpp"
#include "Monitor/UI/Colours.hpp"
#include "Monitor/UI/ModelChanges.hpp"
#include "Monitor/UI/QtText.hpp"
#include "Monitor/UI/SymbolIcons.hpp"
#include "Monitor/UI/WheelFocus.hpp"
#include "RovanCore/Language/Language.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTextDocument>
#include <QVBoxLayout>

namespace monitor {

namespace {} // namespace

LivePane::LivePane(ModelChanges& changes, std::function<double()> now,
                   std::function<std::string(double)> timeOfDay, QWidget* parent)
    : QWidget(parent), changes_(changes) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* controls = new QHBoxLayout;
    controls->setContentsMargins(20, 8, 20, 8);
    controls->setSpacing(12);
    auto* follow = new QLabel(translated("Follow"));
    follow->setTextFormat(Qt::PlainText);
    controls->addWidget(follow, 0, Qt::AlignVCenter);
    picker_ = new QComboBox;
    wheelOnlyWithFocus(*picker_);
    picker_->setMaximumWidth(pickerWidth);
    // A width from the font, not from the races listed, so the row keeps still as races come and go.
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    picker_->setMinimumContentsLength(24);
    picker_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    follow->setBuddy(picker_);
    controls->addWidget(picker_, 1, Qt::AlignVCenter);
    // The picker stops growing at pickerWidth; this takes the rest and holds the TV button at the
    // right edge.
    controls->addStretch(1);
    tv_ = new QPushButton;
    // Qt wraps only rich text in tooltips, so the plain sentence is converted to keep it from
    // becoming one long line.
    tv_->setToolTip(
        Qt::convertFromPlainText(translated("Fill the screen with the race, for a club's or a gym's TV")));
    controls->addWidget(tv_, 0, Qt::AlignVCenter);
    column->addLayout(controls);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* holder = new QWidget;
    auto* margin = new QVBoxLayout(holder);
    margin->setContentsMargins(20, 20, 20, 20);
    board_ = new BroadcastBoard(&changes_, std::move(now), std::move(timeOfDay));
    margin->addWidget(board_);
    scroll->setWidget(holder);
    column->addWidget(scroll, 1);

    // `activated` is emitted for the operator's choice, not for setCurrentIndex(). The first item
    // carries no data, so its QVariant is invalid and clears the followed race.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        const QVariant race = picker_->itemData(index);
        changes_.model().setBroadcastRace(race.isValid() ? std::optional<std::uint64_t>(race.toULongLong())
                                                         : std::nullopt);
    });
    // Reads the mode at the moment of the call, so button and shortcut can be used in turn.
    const auto flip = [this] { changes_.model().setTvMode(!changes_.model().tvMode()); };
    connect(tv_, &QPushButton::clicked, this, flip);
    // A shortcut of its own rather than the button's, which would answer only after its pressed look.
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T), this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, flip);

    connect(&changes_, &ModelChanges::changed, this, &LivePane::refresh);
    refresh();
}

void LivePane::refresh() {
    MonitorModel& model = changes_.model();
    std::vector<std::pair<std::uint64_t, std::string>> offered;
    for (const RaceView& race : LiveRaces::followable(model.races()))
        offered.emplace_back(race.id, LiveRaces::label(race));
    // With no races at first, `offered` equals the empty offered_; listed_ makes sure the first
    // item is added even then. Labels are compared as well as ids, so a changed label also renews
    // the list.
    if (!listed_ || offered != offered_) {
        const QSignalBlocker quiet(picker_);
        picker_->clear();
        picker_->addItem(translated("The busiest race"));
        for (const auto& [id, label] : offered)
            picker_->addItem(QString::fromStdString(label), QVariant::fromValue<qulonglong>(id));
        offered_ = std::move(offered);
        listed_ = true;
    }
    // A followed race that is no longer listed matches no item.
    const auto followed = model.broadcastRace();
    // Item 0 means no chosen race. With races 7 and 9 listed, following 9 gives index 2; following
    // 4 gives -1, which leaves the picker blank while the model keeps its race.
    const int index = followed ? picker_->findData(QVariant::fromValue<qulonglong>(*followed)) : 0;
    if (index != picker_->currentIndex()) {
        const QSignalBlocker quiet(picker_);
        picker_->setCurrentIndex(index);
    }

    const bool tv = model.tvMode();
    // tvShown_ starts empty and so differs from either mode, which gives the button its text and
    // icon on the first run.
    if (tvShown_ != tv) {
        tv_->setText(translated(tv ? "Leave TV" : "TV"));
        tv_->setIcon(SymbolIcons::icon(tv ? "arrow.down.right.and.arrow.up.left" : "tv", Colours::primary()));
        tvShown_ = tv;
    }
}

} // namespace monitor
