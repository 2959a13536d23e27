// The network pane: a fact sheet on how the watcher and the relay stand on the network, the
// picker of how many riders the watcher follows (the one thing it changes in the model), and the
// watcher's peers in a table in the snapshot's order. It follows the model's changes. GUI thread
// only.
#pragma once

#include "Monitor/NetworkFacts.hpp"

#include <QWidget>

#include <memory>
#include <vector>

class QComboBox;
class QGridLayout;
class QLabel;
class QTableView;

namespace monitor {

class ModelChanges;
class PeersTableModel;

class NetworkPane final : public QWidget {
public:
    explicit NetworkPane(ModelChanges& changes, QWidget* parent = nullptr);
    ~NetworkPane() override;

    QComboBox& watchPicker() { return *picker_; }
    QTableView& peers() { return *peers_; }
    // The value cell of a fact line, by its label; nullptr for none.
    QLabel* value(const QString& label) const;

private:
    void refresh();

    ModelChanges& changes_;
    QGridLayout* sheet_;
    std::vector<QLabel*> values_; // one per fact line; none on the picker's line
    std::vector<QLabel*> labels_;
    QComboBox* picker_;
    PeerCellMaker makeCells_;
    std::unique_ptr<PeersTableModel> model_;
    QTableView* peers_;
};

} // namespace monitor
