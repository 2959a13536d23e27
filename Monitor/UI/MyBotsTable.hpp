// The table of this server's own live bots: one line per bot status in the engine's order, thirteen
// columns (Monitor/BotCells.hpp), no sort order, no actions. Single selection by the bot's id, kept
// across refreshes; a selected bot that goes away selects nothing until it returns. It only
// displays; it changes nothing in the model. GUI thread only.
#pragma once

#include "RovanCore/Bots/BotStatus.hpp"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTableView;

namespace monitor {

class KeyedSelection;
class MyBotsTableModel;

class MyBotsTable final : public QWidget {
    Q_OBJECT
public:
    explicit MyBotsTable(QWidget* parent = nullptr);
    ~MyBotsTable() override;

    // The model's bots, as each refresh gives them; the selection follows its id.
    void setRows(const std::vector<rovancore::BotStatus>& rows);
    std::size_t rowCount() const;

    // The selected bot's id (kept while its row is gone); starts with none.
    const std::optional<std::string>& selection() const;
    void setSelection(std::optional<std::string> id);
    std::function<void(const std::optional<std::string>&)> onSelect;

    QTableView& view() { return *view_; }

private:
    std::unique_ptr<MyBotsTableModel> model_;
    QTableView* view_;
    std::unique_ptr<KeyedSelection> selection_;
};

} // namespace monitor
