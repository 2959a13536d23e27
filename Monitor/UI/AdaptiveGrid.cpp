/*
 * Lays cells out in as many equal columns as the width allows, row by row, each row as high as its
 * tallest cell. columnWidth and columnsFor settle the column count, and arrange does the rest for
 * both measuring and placing: heightForWidth runs it without moving anything, setGeometry runs it
 * for real. Sharing that one routine keeps the promised height and the actual layout in step.
 */
#include "Monitor/UI/AdaptiveGrid.hpp"

#include <QWidget>

#include <algorithm>

namespace monitor {

AdaptiveGrid::AdaptiveGrid(int minimumColumnWidth, int columnSpacing, int rowSpacing, CellAlignment cells,
                           QWidget* parent)
    : QLayout(parent), minimumColumnWidth_(std::max(1, minimumColumnWidth)), columnSpacing_(columnSpacing),
      rowSpacing_(rowSpacing), cells_(cells) {
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, and QLayout leaves their deletion to the subclass; widgets belong to
// their parent and are not deleted here.
AdaptiveGrid::~AdaptiveGrid() {
    while (auto* item = takeAt(0))
        delete item;
}

void AdaptiveGrid::setColumnsFitCells(bool on) {
    fitCells_ = on;
    invalidate();
}

int AdaptiveGrid::columnWidth() const {
    int width = minimumColumnWidth_;
    // Asked of the widgets themselves: a cell's kept minimum is stale until it is laid out again,
    // and nothing while it is yet to be shown.
    if (fitCells_)
        for (const auto* item : items_) {
            const QWidget* cell = item->widget();
            // Leaves out cells hidden on purpose, while those merely not shown yet still count
            // towards the width.
            if (cell && cell->isHidden() && cell->testAttribute(Qt::WA_WState_ExplicitShowHide)) continue;
            width = std::max(width, cell ? std::max(cell->minimumSizeHint().width(), cell->minimumWidth())
                                         : item->minimumSize().width());
        }
    return width;
}

int AdaptiveGrid::columnsFor(int width) const {
    // n columns need n widths and n - 1 gaps, hence the spacing added on both sides. For width
    // 500, columns of 150 and gaps of 10, 510 / 160 gives 3. A width too small for one column
    // still gets one.
    return std::max(1, (width + columnSpacing_) / (columnWidth() + columnSpacing_));
}

void AdaptiveGrid::addItem(QLayoutItem* item) {
    items_.append(item);
}

QLayoutItem* AdaptiveGrid::itemAt(int index) const {
    // Qt walks a layout until it gets null, so an index past the end has to return that.
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* AdaptiveGrid::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize AdaptiveGrid::sizeHint() const {
    const auto margins = contentsMargins();
    const int width = columnWidth() + margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

QSize AdaptiveGrid::minimumSize() const {
    const auto margins = contentsMargins();
    // The height covers the margins alone, since what the cells need depends on the width given.
    return {columnWidth() + margins.left() + margins.right(), margins.top() + margins.bottom()};
}

int AdaptiveGrid::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

void AdaptiveGrid::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int AdaptiveGrid::arrange(const QRect& rect, bool apply) const {
    const auto area = rect.marginsRemoved(contentsMargins());
    const int columns = columnsFor(area.width());
    const int usable = std::max(0, area.width() - (columns - 1) * columnSpacing_);
    const auto left = [&](int column) {
        // Multiplying before dividing spreads the leftover pixels. With 482 usable in 3 columns
        // the edges fall at 0, 160, 321 and 482, so the widths are 160, 161 and 161 and the last
        // column ends flush.
        return area.x() + column * usable / columns + column * columnSpacing_;
    };
    const auto widthOf = [&](int column) {
        return (column + 1) * usable / columns - column * usable / columns;
    };

    QList<QLayoutItem*> visible;
    for (auto* item : items_)
        if (!item->isEmpty()) visible.append(item);

    int y = area.y();
    for (qsizetype first = 0; first < visible.size(); first += columns) {
        const auto last = std::min<qsizetype>(first + columns, visible.size());
        QList<int> heights;
        int rowHeight = 0;
        // Heights are gathered for the whole row first, because centring needs the tallest.
        for (auto i = first; i < last; ++i) {
            auto* item = visible.at(i);
            const int width = widthOf(static_cast<int>(i - first));
            const int height =
                item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
            heights.append(height);
            rowHeight = std::max(rowHeight, height);
        }
        if (apply)
            for (auto i = first; i < last; ++i) {
                const int column = static_cast<int>(i - first);
                const int height = heights.at(column);
                const int top = cells_ == CellAlignment::top ? y : y + (rowHeight - height) / 2;
                visible.at(i)->setGeometry(QRect(left(column), top, widthOf(column), height));
            }
        y += rowHeight;
        // Spacing goes only between rows: five cells in three columns get one gap.
        if (last < visible.size()) y += rowSpacing_;
    }
    // Measured from the area's top, so the margins removed at the start are added back.
    return y - area.y() + contentsMargins().top() + contentsMargins().bottom();
}

} // namespace monitor
