// What the panes' read-only tables share: a model whose rows change in place (so a view keeps its
// scroll position and nothing resets), the view's plain look, and columns set up from a table of
// widths (a fixed width where minimum and ideal agree, a flexible one where both are 0, else
// resizable down to its minimum). GUI thread only.
#pragma once

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QTableView>

#include <span>
#include <vector>

namespace monitor {

template <class Row> class InPlaceTableModel : public QAbstractTableModel {
public:
    explicit InPlaceTableModel(int columns) : columns_(columns) {}

    void setRows(std::vector<Row> rows) {
        const int before = static_cast<int>(rows_.size());
        const int after = static_cast<int>(rows.size());
        if (after < before) {
            beginRemoveRows({}, after, before - 1);
            rows_.resize(static_cast<std::size_t>(after));
            endRemoveRows();
        } else if (after > before) {
            beginInsertRows({}, before, after - 1);
            rows_.resize(static_cast<std::size_t>(after));
            endInsertRows();
        }
        rows_ = std::move(rows);
        if (after > 0) Q_EMIT dataChanged(index(0, 0), index(after - 1, columns_ - 1));
    }
    const std::vector<Row>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : columns_; }

private:
    std::vector<Row> rows_;
    int columns_;
};

// No sorting, no editing, whole rows selected one at a time, alternate rows, no grid, no wrapping,
// rows of one fixed height and headers that only label.
inline void setUpPlainTable(QTableView& view, int rowHeight) {
    view.setSortingEnabled(false);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.setShowGrid(false);
    view.setAlternatingRowColors(true);
    view.setWordWrap(false);
    view.setFrameShape(QFrame::NoFrame);
    view.verticalHeader()->hide();
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->setDefaultSectionSize(rowHeight);
    QHeaderView* header = view.horizontalHeader();
    header->setSectionsClickable(false);
    header->setSortIndicatorShown(false);
    header->setHighlightSections(false);
    header->setMinimumSectionSize(20);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// Columns with `minWidth` and `idealWidth` in points.
template <class Column> void setUpColumns(QHeaderView& header, std::span<const Column> columns) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const Column& c = columns[i];
        const int section = static_cast<int>(i);
        if (c.minWidth == 0 && c.idealWidth == 0) {
            header.setSectionResizeMode(section, QHeaderView::Stretch);
            continue;
        }
        header.setSectionResizeMode(section, c.minWidth == c.idealWidth ? QHeaderView::Fixed
                                                                        : QHeaderView::Interactive);
        header.resizeSection(section, c.idealWidth);
    }
    // Columns with a minimum width never go narrower than it.
    QObject::connect(&header, &QHeaderView::sectionResized, &header,
                     [&header, columns](int section, int, int width) {
                         if (section < 0 || static_cast<std::size_t>(section) >= columns.size()) return;
                         const int least = columns[static_cast<std::size_t>(section)].minWidth;
                         if (width < least) header.resizeSection(section, least);
                     });
}

} // namespace monitor
