#include "Monitor/UI/RidersTable.hpp"

#include "Monitor/RiderCells.hpp"
#include "Monitor/UI/Colours.hpp"
#include "Monitor/UI/PaneFonts.hpp"
#include "Monitor/UI/ProfileView.hpp"
#include "Monitor/UI/SymbolIcons.hpp"
#include "Monitor/UI/TableKit.hpp"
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
#include <tuple>

namespace monitor {

namespace {

constexpr int spacing = 4; // points between the parts of the rider cell
constexpr int markSize = 12;
constexpr int rowHeight = 22;

QColor tintColour(CellTint tint, std::size_t gradeBand) {
    switch (tint) {
    case CellTint::primary:
        return Colours::primary();
    case CellTint::secondary:
        return Colours::secondary();
    case CellTint::green:
        return Colours::green();
    case CellTint::yellow:
        return Colours::yellow();
    case CellTint::pink:
        return Colours::pink();
    case CellTint::purple:
        return Colours::purple();
    case CellTint::grade:
        return ProfileView::bands()[std::min(gradeBand, profileBandCount - 1)];
    }
    return Colours::primary();
}

QFont shortIDFont(const QFont& base) {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(base.pointSizeF() * 0.75);
    return font;
}

} // namespace

class RidersTableModel final : public InPlaceTableModel<RiderCells> {
public:
    static constexpr int cellsRole = Qt::UserRole + 1;

    RidersTableModel() : InPlaceTableModel(RiderColumn::count) {
        for (std::size_t i = 0; i < titles_.size(); ++i)
            titles_[i] = QString::fromStdString(rovancore::tr(std::string(riderColumns[i].title)));
    }

    const std::vector<RiderCells>& cells() const { return rows(); }

    std::optional<int> rowOf(const std::string& key) const {
        for (std::size_t i = 0; i < rows().size(); ++i)
            if (rows()[i].key == key) return static_cast<int>(i);
        return std::nullopt;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || static_cast<std::size_t>(index.row()) >= rows().size()) return {};
        const RiderCells& row = rows()[static_cast<std::size_t>(index.row())];
        const RiderCell& cell = row.cells[static_cast<std::size_t>(index.column())];
        switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(cell.text);
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= RiderColumn::count) return {};
        if (role == Qt::DisplayRole) return titles_[static_cast<std::size_t>(section)];
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        return {};
    }

private:
    std::array<QString, RiderColumn::count> titles_;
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
        const RiderCells& row = model_.cells()[static_cast<std::size_t>(index.row())];
        painter->save();
        if (column == RiderColumn::rider)
            paintRider(painter, option, row);
        else if (column == RiderColumn::matches)
            paintMatches(painter, option.rect, row);
        else
            paintText(painter, option, row.cells[static_cast<std::size_t>(column)], row.gradeBand,
                      column == RiderColumn::app);
        painter->restore();
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() == QEvent::ToolTip && index.column() == RiderColumn::rider) {
            const RiderCells& row = model_.cells()[static_cast<std::size_t>(index.row())];
            if (row.botMark && layout(option, row).mark.contains(event->pos())) {
                QToolTip::showText(event->globalPos(), QString::fromStdString(rovancore::tr("A bot")), view);
                return true;
            }
            QToolTip::hideText();
            return true;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    struct RiderLayout {
        QRect flag, name, mark, shortID;
        QString nameText;
    };

    // Flag, name, the bot's mark and the short id, 4 points apart; the name gives way first.
    RiderLayout layout(const QStyleOptionViewItem& option, const RiderCells& row) const {
        RiderLayout out;
        const QRect rect = option.rect.adjusted(spacing, 0, -spacing, 0);
        QFont nameFont = option.font;
        nameFont.setItalic(row.nameItalic);
        const QFontMetrics name(nameFont);
        const QFontMetrics small(shortIDFont(option.font));
        const QString id = QString::fromStdString(row.shortID);
        int x = rect.left();
        const int flagWidth = row.flag.empty() ? 0 : flagImage(row.flag, option.font, rect.height()).width();
        out.flag = QRect(x, rect.top(), flagWidth, rect.height());
        x += flagWidth + (flagWidth ? spacing : 0);
        const int idWidth = small.horizontalAdvance(id);
        const int markWidth = row.botMark ? markSize + spacing : 0;
        const int room = std::max(0, rect.right() - x - markWidth - idWidth - spacing);
        out.nameText = name.elidedText(QString::fromStdString(row.name), Qt::ElideRight, room);
        const int nameWidth = name.horizontalAdvance(out.nameText);
        out.name = QRect(x, rect.top(), nameWidth, rect.height());
        x += nameWidth + spacing;
        if (row.botMark) {
            out.mark = QRect(x, rect.center().y() - markSize / 2, markSize, markSize);
            x += markSize + spacing;
        }
        out.shortID = QRect(x, rect.top(), idWidth, rect.height());
        return out;
    }

    void paintRider(QPainter* painter, const QStyleOptionViewItem& option, const RiderCells& row) const {
        const RiderLayout at = layout(option, row);
        if (!row.flag.empty())
            painter->drawImage(at.flag.topLeft(), flagImage(row.flag, option.font, at.flag.height()));
        QFont nameFont = option.font;
        nameFont.setItalic(row.nameItalic);
        painter->setFont(nameFont);
        painter->drawText(at.name, Qt::AlignLeft | Qt::AlignVCenter, at.nameText);
        if (row.botMark) painter->drawImage(at.mark, markImage(*row.botMark));
        painter->setFont(shortIDFont(option.font));
        painter->setPen(Colours::secondary());
        painter->drawText(at.shortID, Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(row.shortID));
    }

    // Narrow margins (3 points before, 2 after), so the numbers fit their fixed widths.
    static void paintText(QPainter* painter, const QStyleOptionViewItem& option, const RiderCell& cell,
                          std::size_t gradeBand, bool caption) {
        const QFont font = caption ? PaneFonts::caption(option.font) : option.font;
        const QRect rect = option.rect.adjusted(3, 0, -2, 0);
        painter->setFont(font);
        const bool selected = option.state & QStyle::State_Selected;
        painter->setPen(selected && cell.tint == CellTint::primary
                            ? option.palette.color(QPalette::HighlightedText)
                            : tintColour(cell.tint, gradeBand));
        painter->drawText(
            rect, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(font).elidedText(QString::fromStdString(cell.text), Qt::ElideRight, rect.width()));
    }

    static void paintMatches(QPainter* painter, const QRect& cell, const RiderCells& row) {
        const QRectF track(cell.left() + 6, cell.center().y() - 2, std::max(0, cell.width() - 12), 4);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(Colours::faded(Colours::secondary(), 0.3));
        painter->drawRoundedRect(track, 2, 2);
        const QColor tint = tintColour(row.cells[RiderColumn::matches].tint, row.gradeBand);
        painter->setBrush(tint);
        painter->drawRoundedRect(
            QRectF(track.left(), track.top(), track.width() * row.matches, track.height()), 2, 2);
    }

    // Colour emoji come as compressed bitmaps that the font engine decodes whenever it measures or
    // draws them, so each flag is drawn once per font and height and kept, its width with it. Flags
    // come from the network: the kept ones are bounded.
    const QImage& flagImage(const std::string& flag, const QFont& font, int height) const {
        const auto key = std::make_tuple(flag, font.key().toStdString(), height);
        auto found = flags_.find(key);
        if (found != flags_.end()) return found->second;
        if (flags_.size() >= maxFlagImages) flags_.clear();
        const QString text = QString::fromStdString(flag);
        const QSize size(std::max(1, QFontMetrics(font).horizontalAdvance(text)), std::max(1, height));
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter draw(&image);
        draw.setFont(font);
        draw.setPen(Colours::primary());
        draw.drawText(QRect(QPoint(), size), Qt::AlignLeft | Qt::AlignVCenter, text);
        draw.end();
        return flags_.emplace(key, std::move(image)).first->second;
    }

    const QImage& markImage(CellTint tint) const {
        auto found = marks_.find(tint);
        if (found == marks_.end())
            found = marks_.emplace(tint, SymbolIcons::render("cpu", markSize * 2, tintColour(tint, 0))).first;
        return found->second;
    }

    static constexpr std::size_t maxFlagImages = 256; // at most a few megabytes
    const RidersTableModel& model_;
    mutable std::map<std::tuple<std::string, std::string, int>, QImage> flags_;
    mutable std::map<CellTint, QImage> marks_;
};

} // namespace

RidersTable::RidersTable(QWidget* parent)
    : QWidget(parent), model_(std::make_unique<RidersTableModel>()), view_(new QTableView) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(view_);
    view_->setModel(model_.get());
    view_->setItemDelegate(new RidersDelegate(*model_, view_));
    setUpPlainTable(*view_, rowHeight);
    view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Smaller than the window's text, so that "+10.0%" fits its 52 points in a broad font.
    QFont font = view_->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    view_->setFont(font);
    view_->horizontalHeader()->setFont(font);

    setUpColumns(*view_->horizontalHeader(), std::span<const RiderColumn>(riderColumns));

    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (showing_) return;
        const auto rows = view_->selectionModel()->selectedRows();
        std::optional<std::string> key;
        if (!rows.isEmpty()) key = model_->cells()[static_cast<std::size_t>(rows.first().row())].key;
        if (key == selection_) return;
        selection_ = key;
        if (onSelect) onSelect(selection_);
    });
}

RidersTable::~RidersTable() {
    // The view goes before the model it shows.
    delete view_;
}

void RidersTable::setRows(const std::vector<RiderRow>& rows) {
    showing_ = true;
    model_->setRows(riderCells(rows));
    showing_ = false;
    showSelection();
}

std::size_t RidersTable::rowCount() const {
    return model_->cells().size();
}

void RidersTable::setSelection(std::optional<std::string> key) {
    selection_ = std::move(key);
    showSelection();
}

void RidersTable::showSelection() {
    showing_ = true;
    QItemSelectionModel* selected = view_->selectionModel();
    const auto row = selection_ ? model_->rowOf(*selection_) : std::nullopt;
    if (row)
        selected->select(model_->index(*row, 0),
                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        selected->clearSelection();
    showing_ = false;
}

} // namespace monitor
