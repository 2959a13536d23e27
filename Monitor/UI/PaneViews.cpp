/*
 * Makes a new widget for a chosen pane and hands its ownership to the caller. The widget is given
 * the ModelChanges it follows, which has to outlive it: the riders pane defined here, for one,
 * keeps a reference. That pane passes the model's rows to its table when it is made, and again
 * when a change signal brings different rows.
 */
#include "Monitor/UI/PaneViews.hpp"

#include "Monitor/MonitorFrame.hpp"
#include "Monitor/MonitorModel.hpp"
#include "Monitor/UI/ActivityPane.hpp"
#include "Monitor/UI/BotsPane.hpp"
#include "Monitor/UI/BroadcastBoard.hpp"
#include "Monitor/UI/CoursePane.hpp"
#include "Monitor/UI/LedgerPaneView.hpp"
#include "Monitor/UI/LivePaneView.hpp"
#include "Monitor/UI/ModelChanges.hpp"
#include "Monitor/UI/NetworkMapPane.hpp"
#include "Monitor/UI/NetworkPane.hpp"
#include "Monitor/UI/OverviewPane.hpp"
#include "Monitor/UI/RacesPane.hpp"
#include "Monitor/UI/RecordsPane.hpp"
#include "Monitor/UI/RidersTable.hpp"

#include <QVBoxLayout>

namespace monitor {

namespace {

// Every rider row of the model, following the one-second refresh.
class RidersPane final : public QWidget {
public:
    explicit RidersPane(ModelChanges& changes) : changes_(changes), table_(new RidersTable) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(table_);
        // The connection names this pane as receiver, so Qt drops it when the pane is destroyed.
        // The refresh after it fills the table at once instead of leaving it empty until the next
        // signal.
        connect(&changes_, &ModelChanges::changed, this, &RidersPane::refresh);
        refresh();
    }

private:
    void refresh() {
        const auto& rows = changes_.model().riders();
        // The model tells of every change; the rows matter only when they changed.
        if (shown_ && rows == *shown_) return;
        shown_ = rows;
        table_->setRows(rows);
    }

    ModelChanges& changes_;
    RidersTable* table_;
    // Empty until the first refresh, so a first list without riders still reaches the table.
    std::optional<std::vector<RiderRow>> shown_;
};

} // namespace

std::unique_ptr<QWidget> makePaneView(const std::optional<Pane>& pane, ModelChanges& changes) {
    const Pane shown = pane.value_or(Pane::overview);
    // No default case, so compilers that check enum switches can point out a kind added later.
    // Only the course case reads the index.
    switch (shown.kind) {
    case Pane::Kind::riders:
        return std::make_unique<RidersPane>(changes);
    case Pane::Kind::ledger:
        return std::make_unique<LedgerPaneView>(changes);
    case Pane::Kind::records:
        return std::make_unique<RecordsPane>(changes);
    case Pane::Kind::map:
        return std::make_unique<NetworkMapPane>(changes);
    case Pane::Kind::races:
        return std::make_unique<RacesPane>(changes);
    case Pane::Kind::network:
        return std::make_unique<NetworkPane>(changes);
    case Pane::Kind::activity:
        return std::make_unique<ActivityPane>(changes);
    case Pane::Kind::overview:
        return std::make_unique<OverviewPane>(changes);
    case Pane::Kind::course:
        return std::make_unique<CoursePane>(shown.index, &changes);
    case Pane::Kind::live:
        return std::make_unique<LivePane>(changes);
    case Pane::Kind::bots:
        return std::make_unique<BotsPane>(changes);
    }
    return std::make_unique<OverviewPane>(changes); // every kind is handled above
}

std::unique_ptr<QWidget> makeTvBoard(ModelChanges& changes) {
    return std::make_unique<BroadcastBoard>(&changes);
}

} // namespace monitor
