// The bots pane's left column: a form of eight sections in which the operator edits the fleet's
// settings, ticks maps and courses, picks the network and deploys, redeploys or stops the fleet.
// It holds no copy of the settings: every control shows the model's fleet (Monitor/FleetFormRules)
// and writes a whole new value straight into it, which the model saves; a failed save shows under
// the first section until one succeeds. GUI thread only.
#pragma once

#include "Monitor/MapGroups.hpp"
#include "RovanCore/Bots/BotFleet.hpp"
#include "RovanCore/Bots/BotStyle.hpp"

#include <QWidget>

#include <array>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QVBoxLayout;

namespace monitor {

class AgeSpread;
class CategorySpread;
class ModelChanges;
class MonitorModel;
class Stepper;

class FleetForm final : public QWidget {
    Q_OBJECT
public:
    explicit FleetForm(ModelChanges& changes, QWidget* parent = nullptr);

    // Shows the model's fleet, network and bots afresh.
    void refresh();

    // The controls, for the tests.
    struct MapControls {
        QCheckBox* map = nullptr;
        QLabel* count = nullptr;
        std::vector<QCheckBox*> courses;
    };
    QSpinBox& countBox() { return *count_; }
    const std::vector<MapControls>& maps() const { return maps_; }
    QLabel& saveError() { return *saveError_; }
    QLabel& fleetFooter() { return *fleetFooter_; }
    QSlider& weakest() { return *weakest_; }
    QSlider& strongest() { return *strongest_; }
    QLabel& weakestText() { return *weakestText_; }
    QLabel& strongestText() { return *strongestText_; }
    QCheckBox& evenly() { return *evenly_; }
    QPushButton& fillEveryCategory() { return *fillEvery_; }
    CategorySpread& categorySpread() { return *categories_; }
    QSlider& women() { return *women_; }
    QLabel& womenText() { return *womenText_; }
    QSlider& youngest() { return *youngest_; }
    QSlider& oldest() { return *oldest_; }
    QLabel& youngestText() { return *youngestText_; }
    QLabel& oldestText() { return *oldestText_; }
    AgeSpread& ageSpread() { return *ages_; }
    QSlider& style(rovancore::BotStyle style) { return *styles_[static_cast<std::size_t>(style)]; }
    QLabel& styleCount(rovancore::BotStyle style) { return *styleCounts_[static_cast<std::size_t>(style)]; }
    QLabel& styleTitle(rovancore::BotStyle style) { return *styleTitles_[static_cast<std::size_t>(style)]; }
    QPushButton& rideOnly() { return *rideOnly_; }
    QPushButton& rideAndRace() { return *rideAndRace_; }
    QSlider& turnout() { return *turnout_; }
    QLabel& turnoutText() { return *turnoutText_; }
    QCheckBox& fillRaces() { return *fillRaces_; }
    Stepper& fillLimit() { return *fillLimit_; }
    QLabel& fillLimitText() { return *fillLimitText_; }
    QComboBox& network() { return *network_; }
    QCheckBox& useLAN() { return *useLAN_; }
    QCheckBox& useDHT() { return *useDHT_; }
    QLabel& networkFooter() { return *networkFooter_; }
    // Section 8: "Deploy again with these settings" and "Stop" while bots are out, else "Deploy N bots".
    QPushButton& deployAgain() { return *deployAgain_; }
    QPushButton& stop() { return *stop_; }
    QPushButton& deploy() { return *deploy_; }

private:
    MonitorModel& model() const;
    // Writes a changed fleet through the model, then shows what the model kept.
    void write(const rovancore::FleetSettings& fleet);
    void tickCourse(const std::string& id, bool on);
    void switchMap(const MapGroup& group);

    ModelChanges& changes_;
    QSpinBox* count_;
    std::vector<MapControls> maps_;
    QLabel* saveError_;
    QLabel* fleetFooter_;
    QSlider* weakest_;
    QSlider* strongest_;
    QLabel* weakestText_;
    QLabel* strongestText_;
    QCheckBox* evenly_;
    CategorySpread* categories_;
    QPushButton* fillEvery_;
    QSlider* women_;
    QLabel* womenText_;
    QSlider* youngest_;
    QSlider* oldest_;
    QLabel* youngestText_;
    QLabel* oldestText_;
    AgeSpread* ages_;
    std::array<QSlider*, 7> styles_{};
    std::array<QLabel*, 7> styleCounts_{};
    std::array<QLabel*, 7> styleTitles_{};
    QPushButton* rideOnly_;
    QPushButton* rideAndRace_;
    QSlider* turnout_;
    QLabel* turnoutText_;
    QCheckBox* fillRaces_;
    Stepper* fillLimit_;
    QLabel* fillLimitText_;
    QComboBox* network_;
    QCheckBox* useLAN_;
    QCheckBox* useDHT_;
    QLabel* networkFooter_;
    QWidget* outRow_;
    QWidget* stoppedRow_;
    QPushButton* deployAgain_;
    QPushButton* stop_;
    QPushButton* deploy_;
};

} // namespace monitor
