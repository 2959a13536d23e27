// The monitor window's pane for the server's own bots: the fleet form on the left; on the right a
// header saying what the fleet is doing, with its counts per activity and the one button that
// deploys or stops it, and under it the table of the live bots or, while none is out, what bots
// are with the newest lines of their log (Monitor/BotsPaneTexts). The views keep no state: they
// redraw from the model on each of its changes and act only through deployBots() and stopBots().
// GUI thread only.
#pragma once

#include "RovanCore/Bots/BotStatus.hpp"

#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace monitor {

class FleetForm;
class ModelChanges;
class MonitorModel;
class MyBotsTable;

class BotsHeader final : public QWidget {
    Q_OBJECT
public:
    explicit BotsHeader(ModelChanges& changes, QWidget* parent = nullptr);
    void refresh();

    QLabel& stateLine() { return *state_; }
    // The counts shown, in their order: the number and the label of each.
    struct Count {
        rovancore::BotActivity activity;
        QLabel* number;
        QLabel* label;
    };
    const std::vector<Count>& counts() const { return counts_; }
    // "Deploy" or "Stop".
    QPushButton& button() { return *button_; }

private:
    ModelChanges& changes_;
    QLabel* state_;
    QWidget* countsBox_;
    std::vector<Count> counts_;
    QPushButton* button_;
    bool stops_ = false;
};

class BotsEmpty final : public QWidget {
    Q_OBJECT
public:
    explicit BotsEmpty(ModelChanges& changes, QWidget* parent = nullptr);
    void refresh();

    QWidget& divider() { return *divider_; }
    const std::vector<QLabel*>& lines() const { return lines_; }

private:
    ModelChanges& changes_;
    QVBoxLayout* column_;
    QWidget* divider_;
    std::vector<QLabel*> lines_;
};

class BotsPane final : public QWidget {
    Q_OBJECT
public:
    explicit BotsPane(ModelChanges& changes, QWidget* parent = nullptr);

    FleetForm& form() { return *form_; }
    BotsHeader& header() { return *header_; }
    BotsEmpty& empty() { return *empty_; }
    MyBotsTable& table() { return *table_; }
    // The table while bots are out, else the explanation.
    bool showsTable() const;

private:
    void refresh();

    ModelChanges& changes_;
    FleetForm* form_;
    BotsHeader* header_;
    BotsEmpty* empty_;
    MyBotsTable* table_;
    QStackedWidget* below_;
    std::optional<std::vector<rovancore::BotStatus>> shown_;
};

} // namespace monitor
