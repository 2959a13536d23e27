// The activity pane: the model's activity log, one row per line in the model's order (newest on
// top): the time of day, the line's symbol and its text. It follows the model's changes. GUI
// thread only.
#pragma once

#include "VoverAvu/Support/Uuid.hpp"

#include <QWidget>

#include <memory>
#include <vector>

class QListView;

namespace monitor {

class ModelChanges;
class ActivityListModel;

class ActivityPane final : public QWidget {
public:
    explicit ActivityPane(ModelChanges& changes, QWidget* parent = nullptr);
    ~ActivityPane() override;

    QListView& list() { return *list_; }

private:
    void refresh();

    ModelChanges& changes_;
    std::unique_ptr<ActivityListModel> model_;
    QListView* list_;
    std::vector<voveravu::Uuid> shownIds_; // the log's lines as last shown
    bool built_ = false;
};

} // namespace monitor
