/*
 * Shows bot statuses as a table: setRows turns them into cells for the model, and a delegate
 * paints them. The delegate reads the whole row straight from the model rather than through its
 * roles, because some columns draw more than their own cell's text. New rows go in through the
 * selection's refresh, and the selection uses the model to turn row numbers into bot ids and back.
 * The view and its delegate both point at the model, so they have to be gone before it.
 */
#include "Monitor/UI/MyBotsTable.hpp"

#include "Monitor/BotCells.hpp"
#include "Monitor/UI/Colours.hpp"
#include "Monitor/UI/KeyedTable.hpp"
#include "Monitor/UI/SymbolIcons.hpp"
#include "Monitor/UI/TableCells.hpp"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextDocument>
#include <QVBoxLayout>

#include <map>

namespace monitor {

namespace {

constexpr int rowHeight = 30; // room for the "Doing" cell's two lines
constexpr int iconSize = 14;  // the style's symbol
constexpr int spacing = 4;

} // namespace

class MyBotsTableModel final : public KeyedTableModel<BotCells> {
public:
    MyBotsTableModel() : KeyedTableModel(botColumns) {}

    // The "Doing" cell's help: the bot's racing character, as plain text.
    QVariant data(const QModelIndex& index, int role) const override {
        // The other columns, and a bot without help, answer with an empty value, which shows no
        // tooltip. The index is checked before at() reads the row.
        if (role == Qt::ToolTipRole) {
            if (!valid(index) || index.column() != BotColumn::doing) return {};
            const std::string& help = at(index.row()).doingHelp;
            if (help.empty()) return {};
            // Qt guesses whether a tooltip is rich text, so the help is escaped first: a less-than
            // sign then shows as typed instead of starting a tag.
            return Qt::convertFromPlainText(QString::fromStdString(help));
        }
        return KeyedTableModel::data(index, role);
    }
};

namespace {

// Draws the bot cell, the style with its symbol, the "Doing" cell's two lines and the matches bar,
// and the other cells in their tints. Every text is drawn as plain text.
class MyBotsDelegate final : public QStyledItemDelegate {
public:
    explicit MyBotsDelegate(const MyBotsTableModel& model, QObject* parent)
        : QStyledItemDelegate(parent), model_(model) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The view's option already holds the selection and the alternate rows; nothing else of the
        // item's roles is drawn by the style.
        if (const QWidget* widget = option.widget)
            widget->style()->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);
        const BotCells& row = model_.at(index.row());
        const auto column = static_cast<std::size_t>(index.column());
        const RiderCell& cell = row.cells[column];
        // The cells share one painter, so pens and fonts set here must not stay on it. A case has
        // to leave by break, since a return would skip the restore below.
        painter->save();
        switch (column) {
        case BotColumn::bot: {
            const IdentityCell::Parts parts{row.flag, row.name, row.shortID};
            identity_.paint(painter, option, parts, identity_.layout(option, parts));
            break;
        }
        case BotColumn::style: {
            const QRect rect = option.rect.adjusted(3, 0, 0, 0);
            // In a row 30 high that starts at y 0 the centre is 14, so the icon covers y 7 to 20.
            painter->drawImage(QRect(rect.left(), rect.center().y() - iconSize / 2, iconSize, iconSize),
                               iconImage(row.styleSymbol));
            // The text's rectangle starts 18 past the cell's left edge (3 + 14 + 4 - 3); the icon
            // covers 3 to 16.
            paintCellText(painter, option, rect.adjusted(iconSize + spacing - 3, 0, 0, 0),
                          QString::fromStdString(cell.text), cell.tint, 0, option.font);
            break;
        }
        case BotColumn::doing:
            paintDoing(painter, option, row);
            break;
        case BotColumn::matches:
            paintShareBar(painter, option.rect, row.matches, tintColour(cell.tint));
            break;
        default:
            paintCellText(painter, option, option.rect, QString::fromStdString(cell.text), cell.tint, 0,
                          option.font);
        }
        painter->restore();
    }

private:
    // One line in the table's text, or two with the event below it in the caption-2 style in grey.
    static void paintDoing(QPainter* painter, const QStyleOptionViewItem& option, const BotCells& row) {
        const QString first = QString::fromStdString(row.cells[BotColumn::doing].text);
        if (row.doingDetail.empty()) {
            paintCellText(painter, option, option.rect, first, CellTint::primary, 0, option.font);
            return;
        }
        const QFont small = TextStyles::font(TextStyle::caption2, option.font);
        const int firstHeight = QFontMetrics(option.font).height();
        const int secondHeight = QFontMetrics(small).height();
        // Centres both lines as one block. With line heights of 16 and 13 in a row 30 high at y 0,
        // top is 14 - 29 / 2 = 0, and the second line starts at 16.
        const int top = option.rect.center().y() - (firstHeight + secondHeight) / 2;
        const QRect upper(option.rect.left(), top, option.rect.width(), firstHeight);
        const QRect lower(option.rect.left(), top + firstHeight, option.rect.width(), secondHeight);
        paintCellText(painter, option, upper, first, CellTint::primary, 0, option.font);
        paintCellText(painter, option, lower, QString::fromStdString(row.doingDetail), CellTint::secondary, 0,
                      small);
    }

    // Renders a symbol on first use and then reuses the image. It is asked for at 28, twice the 14
    // it is drawn at, to stay sharp on high-density screens.
    const QImage& iconImage(std::string_view symbol) const {
        auto found = icons_.find(symbol);
        if (found == icons_.end())
            found =
                icons_.emplace(symbol, SymbolIcons::render(symbol, iconSize * 2, Colours::primary())).first;
        return found->second;
    }

    const MyBotsTableModel& model_;
    IdentityCell identity_;
    // Mutable because paint is const yet fills it. The keys are views that own no characters, so
    // the symbol names must outlive the delegate.
    mutable std::map<std::string_view, QImage> icons_;
};

} // namespace

MyBotsTable::MyBotsTable(QWidget* parent)
    : QWidget(parent), model_(std::make_unique<MyBotsTableModel>()), view_(new QTableView) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(view_);
    view_->setModel(model_.get());
    // A view does not own its delegate, so view_ is also passed as the parent that deletes it.
    view_->setItemDelegate(new MyBotsDelegate(*model_, view_));
    setUpTableView(*view_, rowHeight);
    setUpColumns(*view_, botColumns);

    selection_ = std::make_unique<KeyedSelection>(
        *view_, [this](int row) { return model_->at(row).key; },
        [this](const std::string& id) { return model_->rowOf(id); },
        [this](const std::optional<std::string>& id) {
            if (onSelect) onSelect(id);
        });
}

// Without the explicit delete the order would be wrong: members are destroyed before the QWidget
// base deletes its children, so model_ would go first. Deleting a child also takes it off its
// parent's list, so it is not deleted twice.
MyBotsTable::~MyBotsTable() {
    // The view goes before the model it shows.
    delete view_;
}

// The lambda holds rows by reference, so it must run before refresh returns.
void MyBotsTable::setRows(const std::vector<rovancore::BotStatus>& rows) {
    selection_->refresh([&] { model_->setCells(botCells(rows)); });
}

std::size_t MyBotsTable::rowCount() const {
    return model_->cells().size();
}

const std::optional<std::string>& MyBotsTable::selection() const {
    return selection_->key();
}

void MyBotsTable::setSelection(std::optional<std::string> id) {
    selection_->set(std::move(id));
}

} // namespace monitor
