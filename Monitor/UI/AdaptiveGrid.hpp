// A grid layout with as many columns as fit at a minimum width and no maximum: the columns share
// the width evenly, and the cells flow left to right, row by row. Each row is as tall as its
// tallest cell; a shorter cell sits at the top of its row or in its middle.
#pragma once

#include <QLayout>
#include <QList>

namespace monitor {

class AdaptiveGrid final : public QLayout {
public:
    enum class CellAlignment { top, centre };

    AdaptiveGrid(int minimumColumnWidth, int columnSpacing, int rowSpacing, CellAlignment cells,
                 QWidget* parent = nullptr);
    ~AdaptiveGrid() override;

    // With `on`, no column is narrower than the widest least width of the cells: cells that must
    // show whole go one a row rather than be cut.
    void setColumnsFitCells(bool on);

    // The number of columns for a width (at least one).
    int columnsFor(int width) const;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the cells out in `rect`; only measures when `apply` is false. Gives the height used.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    // The least column width, the cells' own least widths included where they count.
    int columnWidth() const;

    int minimumColumnWidth_;
    bool fitCells_ = false;
    int columnSpacing_;
    int rowSpacing_;
    CellAlignment cells_;
};

} // namespace monitor
