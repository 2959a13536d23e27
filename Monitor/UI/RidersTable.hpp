// The table of riders: one line per rider row in the caller's order, twenty columns of identity,
// position, effort, bot ownership, connection and client facts (Monitor/RiderCells.hpp), no sort
// order. Single selection by row key: a selected key whose row goes away selects nothing until the
// rider returns. It only displays; it changes nothing in the model. GUI thread only.
#pragma once

#include "Monitor/RiderRow.hpp"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTableView;

namespace monitor {

class KeyedSelection;
class RidersTableModel;

class RidersTable final : public QWidget {
    Q_OBJECT
public:
    explicit RidersTable(QWidget* parent = nullptr);
    ~RidersTable() override;

    // New rows, as the one-second refresh gives them; the selection follows its key.
    void setRows(const std::vector<RiderRow>& rows);
    std::size_t rowCount() const;

    // The selected key (kept while its row is gone); a caller that binds the selection sets it here
    // and hears clicks through onSelect.
    const std::optional<std::string>& selection() const;
    void setSelection(std::optional<std::string> key);
    std::function<void(const std::optional<std::string>&)> onSelect;

    QTableView& view() { return *view_; }

private:
    std::unique_ptr<RidersTableModel> model_;
    QTableView* view_;
    std::unique_ptr<KeyedSelection> selection_;
};

} // namespace monitor
