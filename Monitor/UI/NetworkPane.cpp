#include "Monitor/UI/NetworkPane.hpp"

#include "Monitor/MonitorModel.hpp"
#include "Monitor/UI/Colours.hpp"
#include "Monitor/UI/ModelChanges.hpp"
#include "Monitor/UI/PaneFonts.hpp"
#include "Monitor/UI/TableKit.hpp"
#include "RovanCore/Multiplayer/Network/NetSnapshot.hpp"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>

namespace monitor {

namespace {

constexpr int rowHeight = 22;

QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

void setColour(QLabel& label, const QColor& colour) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, colour);
    label.setPalette(palette);
}

} // namespace

// The peers as the snapshot lists them, one line of cells each.
class PeersTableModel final : public InPlaceTableModel<PeerCells> {
public:
    PeersTableModel() : InPlaceTableModel(PeerColumn::count) {}

    void setFonts(const QFont& body) { monospaced_ = PaneFonts::monospaced(body); }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || static_cast<std::size_t>(index.row()) >= rows().size()) return {};
        const auto column = static_cast<std::size_t>(index.column());
        if (role == Qt::DisplayRole) return text(rows()[static_cast<std::size_t>(index.row())][column]);
        if (role == Qt::FontRole && peerColumns[column].monospaced) return monospaced_;
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= PeerColumn::count) return {};
        if (role == Qt::DisplayRole) return text(peerColumns[static_cast<std::size_t>(section)].title);
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        return {};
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
    outer->addWidget(scroll);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    scroll->setWidget(body);

    // The sheet: the labels in grey, the values selectable, both as typed.
    sheet_->setHorizontalSpacing(24);
    sheet_->setVerticalSpacing(6);
    sheet_->setColumnStretch(2, 1);
    const auto lines = NetworkFacts::lines(networkSource(changes_.model()));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int row = static_cast<int>(i);
        auto* label = new QLabel(text(lines[i].label));
        label->setTextFormat(Qt::PlainText);
        setColour(*label, Colours::secondary());
        sheet_->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        labels_.push_back(label);
        if (lines[i].label == NetworkFacts::watchLabel) {
            values_.push_back(nullptr);
            sheet_->addWidget(picker_, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
            continue;
        }
        auto* value = new QLabel;
        value->setTextFormat(Qt::PlainText);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        sheet_->addWidget(value, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
        values_.push_back(value);
    }
    column->addLayout(sheet_);

    for (const std::int64_t choice : MonitorModel::watchChoices)
        picker_->addItem(text(NetworkFacts::watchChoiceLabel(choice)));
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    picker_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    picker_->setToolTip(text(NetworkFacts::watchHelp).toHtmlEscaped());
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || static_cast<std::size_t>(index) >= MonitorModel::watchChoices.size()) return;
        changes_.model().setWatchLimit(MonitorModel::watchChoices[static_cast<std::size_t>(index)]);
    });

    auto* heading = new QLabel(QStringLiteral("Peers"));
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(PaneFonts::headline(font()));
    heading->setContentsMargins(0, 8, 0, 0);
    column->addWidget(heading);

    model_->setFonts(font());
    peers_->setModel(model_.get());
    peers_->setMinimumHeight(300);
    setUpPlainTable(*peers_, rowHeight);
    peers_->setTextElideMode(Qt::ElideRight);
    setUpColumns(*peers_->horizontalHeader(), std::span<const PeerColumn>(peerColumns));
    column->addWidget(peers_, 1);

    connect(&changes_, &ModelChanges::changed, this, &NetworkPane::refresh);
    refresh();
}

NetworkPane::~NetworkPane() {
    // The view goes before the model it shows.
    delete peers_;
}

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
    const int index = choice ? static_cast<int>(*choice) : -1;
    if (picker_->currentIndex() != index) picker_->setCurrentIndex(index);

    std::vector<PeerCells> cells;
    cells.reserve(model.snap().peers.size());
    for (const auto& peer : model.snap().peers)
        cells.push_back(makeCells_(peer));
    if (cells != model_->rows()) model_->setRows(std::move(cells));
}

} // namespace monitor
