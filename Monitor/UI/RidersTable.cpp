/*
 * Shows rider rows in a table view and keeps the selection by key instead of by row number.
 * setRows turns the rows into cells and puts them in the model; RidersDelegate then paints
 * straight from those cells, and KeyedSelection translates between keys and rows through the
 * model. The delegate and the selection's callbacks both reach into the model, so the model has to
 * outlive the view.
 */
#include "Monitor/UI/RidersTable.hpp"

#include "Monitor/RiderCells.hpp"
#include "Monitor/UI/Colours.hpp"
#include "Monitor/UI/KeyedTable.hpp"
#include "Monitor/UI/SymbolIcons.hpp"
#include "Monitor/UI/TableCells.hpp"
#include "RovanCore/Language/Language.hpp"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace monitor {

namespace {

constexpr int ridersRowHeight = 22;

} // namespace

// Stands outside the unnamed namespace because the header declares this class for its unique_ptr
// member; inside, it would be a different type.
class RidersTableModel final : public KeyedTableModel<RiderCells> {
public:
    RidersTableModel() : KeyedTableModel(riderColumns) {}
};

namespace {

// Draws the composite rider cell and the matches bar, and the other cells in their fonts. Every
// text is drawn as plain text.
class RidersDelegate final : public QStyledItemDelegate {
public:
    explicit RidersDelegate(const RidersTableModel& model, QObject* parent)
        : QStyledItemDelegate(parent), model_(model) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const auto column = index.column();
        // The view's option already holds the selection and the alternate rows; nothing else of the
        // item's roles is drawn by the style.
        if (const QWidget* widget = option.widget)
            widget->style()->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);
        // The view's row number is used directly as the index into the cells. This holds while the
        // view shows the model itself, with no sorting or filtering model in between.
        const RiderCells& row = model_.cells()[static_cast<std::size_t>(index.row())];
        // The painter is shared by all the cells of the view, so fonts and pens set for one must
        // not carry over to the next.
        painter->save();
        if (column == RiderColumn::rider)
            paintRider(painter, option, row);
        else if (column == RiderColumn::matches)
            paintShareBar(painter, option.rect, row.matches,
                          tintColour(row.cells[RiderColumn::matches].tint, row.gradeBand));
        else {
            const RiderCell& cell = row.cells[static_cast<std::size_t>(column)];
            paintCellText(
                painter, option, option.rect, QString::fromStdString(cell.text), cell.tint, row.gradeBand,
                column == RiderColumn::app ? TextStyles::font(TextStyle::caption, option.font) : option.font);
        }
        painter->restore();
    }

    // Shows the tooltip only while the pointer is over the bot mark, found with the same layout
    // that paintRider uses. Elsewhere in the rider cell an open tooltip is hidden, and the event
    // counts as handled so that the base class shows none. Other columns keep the usual handling.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() == QEvent::ToolTip && index.column() == RiderColumn::rider) {
            const RiderCells& row = model_.cells()[static_cast<std::size_t>(index.row())];
            if (row.botMark && identity_.layout(option, partsOf(row)).mark.contains(event->pos())) {
                QToolTip::showText(event->globalPos(), QString::fromStdString(rovancore::tr("A bot")), view);
                return true;
            }
            QToolTip::hideText();
            return true;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    // Used for both painting and the tooltip, so that the mark is looked for exactly where it was
    // drawn.
    static IdentityCell::Parts partsOf(const RiderCells& row) {
        return {row.flag, row.name, row.shortID, row.nameItalic, row.botMark.has_value()};
    }

    void paintRider(QPainter* painter, const QStyleOptionViewItem& option, const RiderCells& row) const {
        const auto parts = partsOf(row);
        const IdentityCell::Layout at = identity_.layout(option, parts);
        identity_.paint(painter, option, parts, at);
        if (row.botMark) painter->drawImage(at.mark, markImage(*row.botMark));
    }

    // Renders the mark once for each tint and keeps it, as painting asks for it again and again.
    // The returned reference stays valid when more tints are added, because a std::map does not
    // move its elements.
    const QImage& markImage(CellTint tint) const {
        auto found = marks_.find(tint);
        if (found == marks_.end())
            found =
                marks_.emplace(tint, SymbolIcons::render("cpu", IdentityCell::markSize * 2, tintColour(tint)))
                    .first;
        return found->second;
    }

    const RidersTableModel& model_;
    IdentityCell identity_;
    mutable std::map<CellTint, QImage> marks_;
};

} // namespace

RidersTable::RidersTable(QWidget* parent)
    : QWidget(parent), model_(std::make_unique<RidersTableModel>()), view_(new QTableView) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(view_);
    // The view does not take ownership of the model or the delegate; the delegate is therefore
    // made a child of the view. The model is set before the column calls below, since a view has
    // no columns without one.
    view_->setModel(model_.get());
    view_->setItemDelegate(new RidersDelegate(*model_, view_));
    setUpTableView(*view_, ridersRowHeight);
    setUpColumns(*view_, riderColumns);
    fitColumnsToView(*view_, riderColumns);

    selection_ = std::make_unique<KeyedSelection>(
        *view_, [this](int row) { return model_->at(row).key; },
        [this](const std::string& key) { return model_->rowOf(key); },
        [this](const std::optional<std::string>& key) {
            // Looked up at the time of the call, so a caller may set or replace `onSelect` after
            // construction, or leave it empty.
            if (onSelect) onSelect(key);
        });
}

// Left to the base class, the child view would be deleted only after the members, and so after
// `model_`. Deleting it here also removes its delegate, which refers to the model. The destructor
// is defined in this file because the unique_ptr members need complete types.
RidersTable::~RidersTable() {
    // The view goes before the model it shows.
    delete view_;
}

void RidersTable::setRows(const std::vector<RiderRow>& rows) {
    // The cells are replaced inside the selection's refresh, so that KeyedSelection has control
    // both before and after the rows change and can look its key up again through rowOf.
    selection_->refresh([&] { model_->setCells(riderCells(rows)); });
}

std::size_t RidersTable::rowCount() const {
    return model_->cells().size();
}

const std::optional<std::string>& RidersTable::selection() const {
    return selection_->key();
}

void RidersTable::setSelection(std::optional<std::string> key) {
    selection_->set(std::move(key));
}

} // namespace monitor
