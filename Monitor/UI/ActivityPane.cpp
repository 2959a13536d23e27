/*
 * Shows the model's log as a flat list that is brought up to date on each change signal.
 * ActivityPane::refresh compares the log's ids with those last shown, reuses the rows already made
 * and hands the full set to ActivityListModel. ActivityDelegate then paints straight from that
 * model's rows, because a row has three parts and the display role carries only the text. The list
 * model therefore has to outlive both the view and its delegate.
 */
#include "Monitor/UI/ActivityPane.hpp"

#include "Monitor/MonitorModel.hpp"
#include "Monitor/NetworkFacts.hpp"
#include "Monitor/UI/Colours.hpp"
#include "Monitor/UI/ModelChanges.hpp"
#include "Monitor/UI/QtText.hpp"
#include "Monitor/UI/SymbolIcons.hpp"

#include <QAbstractListModel>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <map>
#include <string>

namespace monitor {

namespace {

// With the gaps of 8 used in paint, the text starts 80 + 8 + 20 + 8 = 116 to the right of the
// padded row's left edge.
constexpr int timeWidth = 80;
constexpr int symbolWidth = 20;
constexpr int symbolSize = 14;
constexpr int rowHeight = 24;

} // namespace

// One row per log line.
class ActivityListModel final : public QAbstractListModel {
public:
    // The swap must stay between the two reset calls, which tell the view to drop its indexes. A
    // reset also loses the selection, so it is worth avoiding when nothing changed.
    void setRows(std::vector<ActivityRow> rows) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    const std::vector<ActivityRow>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent) const override {
        // A flat list: only the invisible root has children, so a valid parent reports none.
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || static_cast<std::size_t>(index.row()) >= rows_.size()) return {};
        if (role == Qt::DisplayRole) return text(rows_[static_cast<std::size_t>(index.row())].text);
        return {};
    }

private:
    std::vector<ActivityRow> rows_;
};

namespace {

// The time in grey in its 80 points, the symbol centred in its 20, then the text, all plain.
class ActivityDelegate final : public QStyledItemDelegate {
public:
    ActivityDelegate(const ActivityListModel& model, QObject* parent)
        : QStyledItemDelegate(parent), model_(model) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The width comes from the display text by way of the base class; the height is fixed
        // whatever the font, which the view's uniform item sizes rely on.
        return {QStyledItemDelegate::sizeHint(option, index).width(), rowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The style draws the item's panel first, so a selected row's highlight lies beneath the
        // text and symbol.
        if (const QWidget* widget = option.widget)
            widget->style()->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);
        const ActivityRow& row = model_.rows()[static_cast<std::size_t>(index.row())];
        painter->save();
        const QRect rect = option.rect.adjusted(6, 0, -6, 0);
        painter->setFont(option.font);
        painter->setPen(Colours::secondary());
        const QFontMetrics metrics(option.font);
        painter->drawText(QRect(rect.left(), rect.top(), timeWidth, rect.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(text(row.time), Qt::ElideRight, timeWidth));
        const int symbolLeft = rect.left() + timeWidth + 8;
        // Centres the symbol in its column: (20 - 14) / 2 leaves 3 on either side.
        painter->drawImage(QRect(symbolLeft + (symbolWidth - symbolSize) / 2,
                                 rect.center().y() - symbolSize / 2 + 1, symbolSize, symbolSize),
                           icon(row.symbol));
        const int textLeft = symbolLeft + symbolWidth + 8;
        // In a very narrow list the text column would come out negative; it is held at zero
        // instead.
        const int room = std::max(0, rect.right() - textLeft);
        painter->setPen(Colours::primary());
        painter->drawText(QRect(textLeft, rect.top(), room, rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(text(row.text), Qt::ElideRight, room));
        painter->restore();
    }

private:
    // The log's symbols are the model's own few names: each is drawn once.
    const QImage& icon(const std::string& symbol) const {
        // Images are rendered at twice the drawn size, 28 for 14, to stay sharp on dense screens.
        // The cache is mutable because paint is const, and a reference into a std::map survives
        // later insertions.
        auto found = icons_.find(symbol);
        if (found == icons_.end())
            found =
                icons_.emplace(symbol, SymbolIcons::render(symbol, symbolSize * 2, Colours::primary())).first;
        return found->second;
    }

    const ActivityListModel& model_;
    mutable std::map<std::string, QImage> icons_;
};

} // namespace

ActivityPane::ActivityPane(ModelChanges& changes, QWidget* parent)
    : QWidget(parent), changes_(changes), model_(std::make_unique<ActivityListModel>()),
      list_(new QListView) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(list_);
    list_->setModel(model_.get());
    list_->setItemDelegate(new ActivityDelegate(*model_, list_));
    list_->setUniformItemSizes(true);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setAlternatingRowColors(true);
    connect(&changes_, &ModelChanges::changed, this, &ActivityPane::refresh);
    // Fills the list at once, since the signal only reports later changes.
    refresh();
}

ActivityPane::~ActivityPane() {
    // The view goes before the model it shows.
    delete list_;
}

void ActivityPane::refresh() {
    const auto& log = changes_.model().log();
    std::vector<voveravu::Uuid> ids;
    ids.reserve(log.size());
    for (const LogLine& line : log)
        ids.push_back(line.id);
    // Unchanged ids skip the reset and so keep the selection. built_ lets the first call through
    // even when the log is empty and both id lists match.
    if (built_ && ids == shownIds_) return;
    // The model adds lines at the front and drops them at the back: the rows already made move down.
    std::size_t added = log.size();
    // Finds where the formerly first line now stands; if it is gone, added stays at the log's size
    // and every row is made anew.
    for (std::size_t i = 0; !shownIds_.empty() && i < log.size(); ++i)
        if (ids[i] == shownIds_.front()) {
            added = i;
            break;
        }
    const auto& shown = model_->rows();
    std::vector<ActivityRow> rows;
    rows.reserve(log.size());
    for (std::size_t i = 0; i < log.size(); ++i) {
        // Wraps round for i below added, but kept tests i >= added first, so the wrapped value is
        // not used as an index.
        const std::size_t old = i - added;
        // If c, b, a were shown and the log is now e, d, c, b, added is 2: c and b reuse rows 0
        // and 1, and e and d are built. Comparing ids also catches a line missing from the middle.
        // shownIds_ and the shown rows have equal lengths, so one bound serves both.
        const bool kept = i >= added && old < shown.size() && shownIds_[old] == ids[i];
        rows.push_back(kept ? shown[old] : activityRow(log[i]));
    }
    // Replaced only after the loop, which still needs the old ids.
    shownIds_ = std::move(ids);
    built_ = true;
    model_->setRows(std::move(rows));
}

} // namespace monitor
