// The ledger pane: the "Keep the ledger" switch over the ledger board, which draws the archive's
// fact cards, the daily tally card and the latest totals from values (Monitor/LedgerPane.hpp), so
// it can be drawn without a running ledger. The pane follows the model's changes and rebuilds the
// board only when what it shows changed; it writes nothing but the ledger switch. GUI thread only.
#pragma once

#include "Monitor/LedgerPane.hpp"

#include <QWidget>

#include <optional>

class QCheckBox;
class QVBoxLayout;

namespace monitor {

class ModelChanges;

class LedgerBoardView final : public QWidget {
public:
    explicit LedgerBoardView(QWidget* parent = nullptr);

    void setValues(const LedgerValues& values);
    const std::optional<LedgerValues>& values() const { return values_; }

private:
    void build(const LedgerValues& values);
    QWidget* factGrid(const LedgerValues& values) const;

    QVBoxLayout* column_;
    QWidget* content_ = nullptr;
    // The three parts of the running ledger's face, inside content_.
    QWidget* facts_ = nullptr;
    QWidget* tally_ = nullptr;
    QWidget* totals_ = nullptr;
    std::optional<LedgerValues> values_;
};

class LedgerPaneView final : public QWidget {
public:
    explicit LedgerPaneView(ModelChanges& changes, QWidget* parent = nullptr);

    QCheckBox& ledgerSwitch() { return *switch_; }
    LedgerBoardView& board() { return *board_; }

private:
    void refresh();

    ModelChanges& changes_;
    QCheckBox* switch_;
    LedgerBoardView* board_;
};

} // namespace monitor
