/*
 * Gives table views a shared look and ties a view's single selection to a row's key.
 * KeyedSelection turns the operator's selection changes into keys for its callback, and turns the
 * stored key back into a row after set() or refresh(). One flag marks the selection changes it
 * makes itself, so that they are not reported as clicks.
 */
#include "Monitor/UI/KeyedTable.hpp"

#include "Monitor/UI/QtText.hpp"
#include "RovanCore/Language/Language.hpp"

namespace monitor {

QString columnTitle(std::string_view key) {
    return translated(key);
}

void setUpTableView(QTableView& view, int rowHeight) {
    view.setSortingEnabled(false);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.setShowGrid(false);
    view.setAlternatingRowColors(true);
    view.setWordWrap(false);
    view.setFrameShape(QFrame::NoFrame);
    view.verticalHeader()->hide();
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->setDefaultSectionSize(rowHeight);
    view.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Smaller than the window's text, so that "+10.0%" fits its 52 points in a broad font.
    QFont font = view.font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    view.setFont(font);
    QHeaderView* header = view.horizontalHeader();
    header->setFont(font);
    header->setSectionsClickable(false);
    header->setSortIndicatorShown(false);
    header->setHighlightSections(false);
    header->setMinimumSectionSize(20);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// The view needs its model before this runs: the connection is to the selection model found here,
// and a later setModel() would put another in its place.
KeyedSelection::KeyedSelection(QTableView& view, KeyAt keyAt, RowOf rowOf, Clicked clicked)
    : view_(view), keyAt_(std::move(keyAt)), rowOf_(std::move(rowOf)), clicked_(std::move(clicked)) {
    view_.setSelectionBehavior(QAbstractItemView::SelectRows);
    view_.setSelectionMode(QAbstractItemView::SingleSelection);
    QObject::connect(view_.selectionModel(), &QItemSelectionModel::selectionChanged, &view_, [this] {
        if (showing_) return;
        const auto rows = view_.selectionModel()->selectedRows();
        std::optional<std::string> key;
        if (!rows.isEmpty()) key = keyAt_(rows.first().row());
        if (key == key_) return;
        key_ = key;
        if (clicked_) clicked_(key_);
    });
}

void KeyedSelection::set(std::optional<std::string> key) {
    key_ = std::move(key);
    show();
}

// Removing rows can make the view drop its selection; the flag keeps that from clearing key_. If
// key "b" moves from row 1 to row 3, show() then selects row 3.
void KeyedSelection::refresh(const std::function<void()>& change) {
    showing_ = true;
    change();
    showing_ = false;
    show();
}

void KeyedSelection::show() {
    showing_ = true;
    QItemSelectionModel* selected = view_.selectionModel();
    // A key without a row clears the selection but stays in key_, so a later refresh() selects its
    // row once it is back.
    const auto row = key_ ? rowOf_(*key_) : std::nullopt;
    if (row)
        selected->select(view_.model()->index(*row, 0),
                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        selected->clearSelection();
    showing_ = false;
}

} // namespace monitor
