// What the monitor's tables of rows with a key share: a table model over rows of cells (each row a
// `key` and an array `cells` of RiderCell, one per column) that changes its rows in place, and the
// single selection of a table view held by key, so that a refresh that moves or drops the selected
// row keeps (or waits with) its key instead of selecting another row. GUI thread only.
#pragma once

#include <QAbstractTableModel>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace monitor {

// A column header in the current language.
QString columnTitle(std::string_view key);

template <class Cells> class KeyedTableModel : public QAbstractTableModel {
public:
    template <class Column, std::size_t N> explicit KeyedTableModel(const std::array<Column, N>& columns) {
        for (const Column& column : columns)
            titles_.push_back(columnTitle(column.title));
    }

    void setCells(std::vector<Cells> cells) {
        const int before = static_cast<int>(cells_.size());
        const int after = static_cast<int>(cells.size());
        // Rows change in place, so the view keeps its scroll position and nothing resets.
        if (after < before) {
            beginRemoveRows({}, after, before - 1);
            cells_.resize(static_cast<std::size_t>(after));
            endRemoveRows();
        } else if (after > before) {
            beginInsertRows({}, before, after - 1);
            cells_.resize(static_cast<std::size_t>(after));
            endInsertRows();
        }
        cells_ = std::move(cells);
        if (after > 0)
            Q_EMIT dataChanged(index(0, 0), index(after - 1, static_cast<int>(titles_.size()) - 1));
    }

    const std::vector<Cells>& cells() const { return cells_; }
    const Cells& at(int row) const { return cells_[static_cast<std::size_t>(row)]; }

    std::optional<int> rowOf(const std::string& key) const {
        for (std::size_t i = 0; i < cells_.size(); ++i)
            if (cells_[i].key == key) return static_cast<int>(i);
        return std::nullopt;
    }

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(cells_.size());
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(titles_.size());
    }

    // Each cell's text; the delegate draws the rest.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!valid(index) || role != Qt::DisplayRole) return {};
        return QString::fromStdString(at(index.row()).cells[static_cast<std::size_t>(index.column())].text);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(titles_.size()))
            return {};
        if (role == Qt::DisplayRole) return titles_[static_cast<std::size_t>(section)];
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        return {};
    }

protected:
    bool valid(const QModelIndex& index) const {
        return index.isValid() && static_cast<std::size_t>(index.row()) < cells_.size() &&
               index.column() >= 0 && static_cast<std::size_t>(index.column()) < titles_.size();
    }

private:
    std::vector<Cells> cells_;
    std::vector<QString> titles_;
};

// The tables' common look: no grid, sort order, editing or context menu; alternate rows of one fixed
// height; the text at 85 % of the window's; left-aligned headers that do not click.
void setUpTableView(QTableView& view, int rowHeight);

// Each column at its ideal width; a column whose minimum equals its ideal width is fixed, the others
// the operator may widen, or narrow down to their minimum. `columns` is a constant table that
// outlives the view.
template <class Column, std::size_t N>
void setUpColumns(QTableView& view, const std::array<Column, N>& columns) {
    QHeaderView* header = view.horizontalHeader();
    for (std::size_t i = 0; i < N; ++i) {
        const int section = static_cast<int>(i);
        header->setSectionResizeMode(section, columns[i].minWidth == columns[i].idealWidth
                                                  ? QHeaderView::Fixed
                                                  : QHeaderView::Interactive);
        header->resizeSection(section, columns[i].idealWidth);
    }
    QObject::connect(header, &QHeaderView::sectionResized, header,
                     [header, &columns](int section, int, int width) {
                         if (section < 0 || static_cast<std::size_t>(section) >= N) return;
                         const int least = columns[static_cast<std::size_t>(section)].minWidth;
                         if (width < least) header->resizeSection(section, least);
                     });
}

// Widths for the columns in `room` points: each its ideal width where they all fit so, else the
// resizable ones narrowed alike toward their least width, down to that.
template <typename Column, std::size_t N>
std::array<int, N> fittedWidths(const std::array<Column, N>& columns, int room) {
    int ideal = 0, least = 0;
    for (const Column& column : columns) {
        ideal += column.idealWidth;
        least += column.minWidth;
    }
    std::array<int, N> widths{};
    const int give = std::clamp(room - least, 0, std::max(0, ideal - least));
    int given = 0, slack = 0;
    for (std::size_t i = 0; i < N; ++i) {
        slack += columns[i].idealWidth - columns[i].minWidth;
        // Shared out in proportion to each column's slack, rounding kept whole across columns.
        const int upTo =
            ideal > least ? static_cast<int>(static_cast<long long>(give) * slack / (ideal - least)) : 0;
        widths[i] = columns[i].minWidth + (upTo - given);
        given = upTo;
    }
    return widths;
}

// Keeps a table's columns fitted to its view's width (fittedWidths) as the view is resized, so a
// wide window shows every column without scrolling sideways.
template <typename Column, std::size_t N>
void fitColumnsToView(QTableView& view, const std::array<Column, N>& columns) {
    struct Fitter final : QObject {
        Fitter(QTableView& view, const std::array<Column, N>& columns)
            : QObject(&view), view_(view), columns_(columns) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Resize) {
                const auto widths = fittedWidths(columns_, view_.viewport()->width());
                for (std::size_t i = 0; i < N; ++i)
                    view_.horizontalHeader()->resizeSection(static_cast<int>(i), widths[i]);
            }
            return false;
        }
        QTableView& view_;
        const std::array<Column, N>& columns_;
    };
    view.viewport()->installEventFilter(new Fitter(view, columns));
}

class KeyedSelection {
public:
    using KeyAt = std::function<std::string(int row)>;
    using RowOf = std::function<std::optional<int>(const std::string& key)>;
    using Clicked = std::function<void(const std::optional<std::string>& key)>;

    // Single selection of whole rows in `view`; `clicked` hears the operator's choices only.
    KeyedSelection(QTableView& view, KeyAt keyAt, RowOf rowOf, Clicked clicked);

    // The selected key, kept while its row is gone.
    const std::optional<std::string>& key() const { return key_; }
    void set(std::optional<std::string> key);
    // Runs a change of the view's rows, then selects the key's row again, if it has one.
    void refresh(const std::function<void()>& change);

private:
    void show();

    QTableView& view_;
    KeyAt keyAt_;
    RowOf rowOf_;
    Clicked clicked_;
    std::optional<std::string> key_;
    bool showing_ = false; // the table itself moves the selection: not a click
};

} // namespace monitor
