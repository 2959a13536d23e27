/*
 * Builds the fact sheet, the watch picker and the peers table once, then brings them up to date at
 * each change of the model. The constructor lays out one row per fact line and refresh fills the
 * rows by index, so NetworkFacts::lines has to give the same lines in the same order each time.
 * Values, picker and table are touched only when they would show something else. The one way back
 * into the model is the picker, whose choice becomes the watch limit.
 */
#include "Monitor/UI/NetworkPane.hpp"

#include "Monitor/MonitorModel.hpp"
#include "Monitor/UI/Colours.hpp"
#include "Monitor/UI/KeyedTable.hpp"
#include "Monitor/UI/ModelChanges.hpp"
#include "Monitor/UI/PlainLabel.hpp"
#include "Monitor/UI/QtText.hpp"
#include "Monitor/UI/TextStyles.hpp"
#include "Monitor/UI/WheelFocus.hpp"
#include "RovanCore/Multiplayer/Network/NetSnapshot.hpp"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>

namespace monitor {

namespace {

constexpr int peerRowHeight = 22;

} // namespace

// The peers as the snapshot lists them, one line of cells each; ids and addresses monospaced.
class PeersTableModel final : public KeyedTableModel<PeerCells> {
public:
    PeersTableModel() : KeyedTableModel(peerColumns) {}

    void setFonts(const QFont& table) { monospaced_ = TextStyles::font(TextStyle::body, table, false, true); }

    QVariant data(const QModelIndex& index, int role) const override {
        // Only the font of monospaced columns is answered here, the rest by the base class. The
        // check of the index comes first, so a bad one never reaches the lookup in peerColumns.
        if (role == Qt::FontRole && valid(index) &&
            peerColumns[static_cast<std::size_t>(index.column())].monospaced)
            return monospaced_;
        return KeyedTableModel::data(index, role);
    }

private:
    QFont monospaced_;
};

NetworkPane::NetworkPane(ModelChanges& changes, QWidget* parent)
    : QWidget(parent), changes_(changes), sheet_(new QGridLayout), picker_(new QComboBox),
      model_(std::make_unique<PeersTableModel>()), peers_(new QTableView) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The sheet wraps its long values and the peers table scrolls sideways on its own.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    scroll->setWidget(body);

    // The sheet: the labels in grey, the values selectable, both as typed.
    sheet_->setHorizontalSpacing(24);
    sheet_->setVerticalSpacing(6);
    sheet_->setColumnStretch(1, 1); // the values take the width and wrap within it
    const auto lines = NetworkFacts::lines(networkSource(changes_.model()));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int row = static_cast<int>(i);
        auto* label = plainLabel(font(), Colours::secondary());
        label->setText(text(lines[i].label));
        sheet_->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        labels_.push_back(label);
        // The picker stands in for a value label on this line. The null entry keeps values_ in
        // step with labels_ and the rows: with the picker in row 2, values_[2] is null and row 3
        // still finds its label at values_[3].
        if (lines[i].label == NetworkFacts::watchLabel) {
            values_.push_back(nullptr);
            sheet_->addWidget(picker_, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
            continue;
        }
        auto* value = plainLabel(font(), Colours::primary());
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setWordWrap(true);
        sheet_->addWidget(value, row, 1, Qt::AlignVCenter);
        values_.push_back(value);
    }
    column->addLayout(sheet_);

    // Items go in the order of watchChoices, so an item's index is also the index of its limit,
    // both in the handler below and in refresh.
    for (const std::int64_t choice : MonitorModel::watchChoices)
        picker_->addItem(text(NetworkFacts::watchChoiceLabel(choice)));
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    wheelOnlyWithFocus(*picker_);
    picker_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    picker_->setToolTip(text(NetworkFacts::watchHelp).toHtmlEscaped());
    // QComboBox sends activated for the user's own choice, not for setCurrentIndex, so refresh can
    // move the picker without writing the limit back to the model.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || static_cast<std::size_t>(index) >= MonitorModel::watchChoices.size()) return;
        changes_.model().setWatchLimit(MonitorModel::watchChoices[static_cast<std::size_t>(index)]);
    });

    auto* heading = plainLabel(TextStyles::font(TextStyle::headline, font()), Colours::primary());
    heading->setText(QStringLiteral("Peers"));
    heading->setContentsMargins(0, 8, 0, 0);
    column->addWidget(heading);

    peers_->setModel(model_.get());
    peers_->setMinimumHeight(300);
    setUpTableView(*peers_, peerRowHeight);
    peers_->setSelectionBehavior(QAbstractItemView::SelectRows);
    peers_->setSelectionMode(QAbstractItemView::SingleSelection);
    peers_->setTextElideMode(Qt::ElideRight);
    // The header has its sections only once the model is set, so the columns are set up after
    // setModel.
    setUpColumns(*peers_, peerColumns);
    // The name takes the width the fixed columns leave.
    peers_->horizontalHeader()->setSectionResizeMode(PeerColumn::name, QHeaderView::Stretch);
    model_->setFonts(peers_->font());
    column->addWidget(peers_, 1);

    connect(&changes_, &ModelChanges::changed, this, &NetworkPane::refresh);
    refresh();
}

// Members are destroyed before QWidget deletes its children, so model_ would go first if the view
// were left to its parent. A child deleted here leaves its parent's list and isn't deleted twice.
NetworkPane::~NetworkPane() {
    // The view goes before the model it shows.
    delete peers_;
}

// Null also for the picker's line, whose label is found but has no value cell.
QLabel* NetworkPane::value(const QString& label) const {
    for (std::size_t i = 0; i < labels_.size(); ++i)
        if (labels_[i]->text() == label) return values_[i];
    return nullptr;
}

void NetworkPane::refresh() {
    const MonitorModel& model = changes_.model();
    const auto lines = NetworkFacts::lines(networkSource(model));
    for (std::size_t i = 0; i < lines.size() && i < values_.size(); ++i) {
        if (!values_[i]) continue;
        const QString shown = text(lines[i].value);
        if (values_[i]->text() != shown) values_[i]->setText(shown);
    }
    // A stored limit that is none of the choices shows no choice.
    const auto choice = NetworkFacts::watchChoice(model.watchLimit());
    // The choice is an index into watchChoices; -1 is QComboBox's own index for no current item.
    const int index = choice ? static_cast<int>(*choice) : -1;
    if (picker_->currentIndex() != index) picker_->setCurrentIndex(index);

    std::vector<PeerCells> cells;
    cells.reserve(model.snap().peers.size());
    for (const auto& peer : model.snap().peers)
        cells.push_back(makeCells_(peer));
    // The table is compared and replaced as a whole: a change in one peer's cells, or in the order
    // of the peers, hands over a full new list, and an equal list leaves the model alone.
    if (cells != model_->cells()) model_->setCells(std::move(cells));
}

} // namespace monitor
