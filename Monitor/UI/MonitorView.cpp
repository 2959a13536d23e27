/*
 * Builds the monitor window's content: a sidebar beside a detail area that stacks two pages, the
 * header over the current pane, and the TV board. Choices of row, network, pause and TV mode are
 * written to the model; when ModelChanges signals a change, refresh reads the model back and
 * brings header, sidebar, pane and TV state into line. While refreshing sets widgets, updating_ is
 * true, and handlers that would take such a signal for the user's act return early. sections_ and
 * items_ describe the tree as shown and must be replaced together.
 */
#include "Monitor/UI/MonitorView.hpp"

#include "Monitor/MonitorModel.hpp"
#include "Monitor/UI/Colours.hpp"
#include "Monitor/UI/ModelChanges.hpp"
#include "Monitor/UI/PaneViews.hpp"
#include "Monitor/UI/QtText.hpp"
#include "Monitor/UI/SymbolIcons.hpp"
#include "Monitor/UI/WheelFocus.hpp"
#include "RovanCore/Language/Language.hpp"
#include "RovanWire/VoverAvuwork.hpp"

#include <QApplication>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace monitor {

namespace {

constexpr int sidebarMinimum = 220;
constexpr int sidebarIdeal = 240;

// Data kept on the tree's items for the delegate and the handlers. Counting starts one above
// Qt::UserRole, because that role itself holds the row's id. A pane is stored as three values:
// whether there is one, its kind and its index.
enum Role : int {
    sectionRole = Qt::UserRole + 1, // true for a section's heading
    trailingRole,
    countRole,
    hasPaneRole,
    paneKindRole,
    paneIndexRole,
    symbolRole,
};

// Needs a font sized in points: for one sized in pixels pointSizeF gives -1, and the product would
// be no size. A 10-point font at 0.85 becomes 8.5 points.
QFont scaled(QFont font, double factor, QFont::Weight weight = QFont::Normal) {
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setWeight(weight);
    return font;
}

// A sidebar line: the section headings in small bold grey; the rows with their icon, title and, after
// a spacer, the count (grey below 1, green from 1), the red "LIVE" badge or the purple bots count.
// On the selected row's highlight the badge turns white on a red capsule, as red on blue is hard
// to read.
class SidebarDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QSize size = QStyledItemDelegate::sizeHint(option, index);
        return {size.width(), index.data(sectionRole).toBool() ? 26 : 24};
    }

    // Paints a row from the outside in: background, icon at the left, then the trailing text at
    // the right, and last the title, cut to the room the other two leave.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        painter->save();
        if (index.data(sectionRole).toBool()) {
            painter->setFont(scaled(option.font, 0.85, QFont::Bold));
            painter->setPen(Colours::secondary());
            painter->drawText(option.rect.adjusted(4, 4, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, opt.text);
            painter->restore();
            return;
        }
        const QString title = opt.text;
        // The title is set aside and the option emptied, so the style draws just the row's panel
        // with its selection; text and icon are painted below.
        opt.text.clear();
        opt.icon = QIcon();
        if (const QWidget* widget = opt.widget)
            widget->style()->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

        QRect rect = option.rect.adjusted(4, 0, -8, 0);
        const QString symbol = index.data(symbolRole).toString();
        const int iconSize = 16;
        // In a row 24 high starting at 0 the centre is 11, so the icon covers 4 to 19 with 4
        // points free above and below. It is drawn from 32 pixels, which keeps it sharp at two
        // pixels a point.
        painter->drawImage(QRect(rect.left(), rect.center().y() - iconSize / 2 + 1, iconSize, iconSize),
                           SymbolIcons::render(symbol.toStdString(), iconSize * 2, Colours::cyan()));
        rect.setLeft(rect.left() + iconSize + 6);

        QString trailing;
        QColor trailingColour;
        QFont trailingFont = option.font;
        bool capsule = false;
        switch (static_cast<SidebarRow::Trailing>(index.data(trailingRole).toInt())) {
        case SidebarRow::Trailing::none:
            break;
        case SidebarRow::Trailing::count: {
            const qint64 count = index.data(countRole).toLongLong();
            trailing = QString::number(count);
            trailingColour = count < 1 ? Colours::secondary() : Colours::green();
            break;
        }
        case SidebarRow::Trailing::live:
            trailing = translated("LIVE");
            trailingColour = Colours::red();
            trailingFont = scaled(option.font, 0.75, QFont::Black);
            capsule = (opt.state & QStyle::State_Selected) != 0;
            break;
        case SidebarRow::Trailing::bots:
            trailing = QString::number(index.data(countRole).toLongLong());
            trailingColour = Colours::purple();
            break;
        }
        int trailingWidth = 0;
        if (!trailing.isEmpty()) {
            painter->setFont(trailingFont);
            painter->setPen(trailingColour);
            const QFontMetrics metrics(trailingFont);
            trailingWidth = metrics.horizontalAdvance(trailing);
            if (capsule) {
                constexpr int pad = 4;
                // The letters stay where the plain badge has them. For a text 30 wide the fill
                // starts at right - 33 and is 38 wide, ending at right + 5; the letters run from
                // right - 29 to the edge at right + 1. The right-hand pad thus lies in the 8-point
                // margin cut off above.
                const QRectF fill(rect.right() - trailingWidth - pad + 1,
                                  rect.center().y() - metrics.height() / 2.0, trailingWidth + 2 * pad,
                                  metrics.height());
                painter->setRenderHint(QPainter::Antialiasing);
                painter->setPen(Qt::NoPen);
                painter->setBrush(trailingColour);
                painter->drawRoundedRect(fill, fill.height() / 2, fill.height() / 2);
                painter->setPen(Qt::white);
                painter->drawText(QRectF(fill.left() + pad, rect.top(), trailingWidth + 1, rect.height()),
                                  Qt::AlignLeft | Qt::AlignVCenter, trailing);
                trailingWidth += pad;
            } else {
                painter->drawText(rect, Qt::AlignRight | Qt::AlignVCenter, trailing);
            }
        }
        painter->setFont(option.font);
        painter->setPen(opt.state & QStyle::State_Selected ? opt.palette.color(QPalette::HighlightedText)
                                                           : opt.palette.color(QPalette::Text));
        // A row 200 wide leaves 188 after the margins and 166 after the icon; a count 14 wide and
        // its gap of 6 leave 146 for the title. Without trailing text there is no gap, and in a
        // very narrow row the room stops at 0.
        const int room = std::max(0, rect.width() - trailingWidth - (trailingWidth ? 6 : 0));
        painter->drawText(QRect(rect.left(), rect.top(), room, rect.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(option.font).elidedText(title, Qt::ElideRight, room));
        painter->restore();
    }
};

// "ROVAN MONITOR" in heavy monospaced capitals, 3 points apart, filled pink to purple to cyan.
class GradientTitle final : public QWidget {
public:
    GradientTitle() {
        font_ = QFont(QStringLiteral("DejaVu Sans Mono"));
        font_.setStyleHint(QFont::Monospace);
        font_.setPointSizeF(13);
        font_.setWeight(QFont::Black);
        font_.setLetterSpacing(QFont::AbsoluteSpacing, 3);
        text_ = translated("ROVAN MONITOR");
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(font_);
        return {metrics.horizontalAdvance(text_) + 2, metrics.height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient fill(0, 0, width(), 0);
        fill.setColorAt(0, Colours::pink());
        fill.setColorAt(0.5, Colours::purple());
        fill.setColorAt(1, Colours::cyan());
        QPainterPath path;
        path.addText(0, QFontMetrics(font_).ascent(), font_, text_);
        painter.fillPath(path, fill);
    }

private:
    QFont font_;
    QString text_;
};

} // namespace

// The header's capsule: "watching" on faint white, or the bots count on purple while they ride.
class StatusPillView final : public QWidget {
public:
    StatusPillView() { setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }
    // An equal pill is ignored, as refresh calls this on every change of the model. A new one can
    // have another text, so the layout must ask for the size again besides the repaint.
    void set(const StatusPill& pill) {
        if (pill == pill_) return;
        pill_ = pill;
        updateGeometry();
        update();
    }
    const StatusPill& pill() const { return pill_; }
    QSize sizeHint() const override {
        const QFontMetrics metrics(captionFont());
        return {metrics.horizontalAdvance(text(pill_.text)) + 12, metrics.height() + 4};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Paused goes before running: bots that ride while the panes are held show orange, not
        // purple.
        painter.setBrush(pill_.paused    ? Colours::orange()
                         : pill_.running ? Colours::faded(Colours::purple(), 0.35)
                                         : QColor(255, 255, 255, 20));
        const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        painter.setFont(captionFont());
        painter.setPen(pill_.paused ? QColor(Qt::black) : Colours::primary());
        painter.drawText(rect(), Qt::AlignCenter, text(pill_.text));
    }

private:
    QFont captionFont() const { return scaled(font(), 0.85); }

    StatusPill pill_{"", false};
};

// Builds the widgets first, then connects them, then takes over TV mode and fills everything with
// one refresh; refresh uses the header's widgets and the tree, so it must come last. The menu
// stays the caller's, and `dismiss` may be empty.
MonitorView::MonitorView(ModelChanges& changes, QMenu& serverMenu, std::function<void()> dismiss,
                         QWidget* parent)
    : QWidget(parent), changes_(changes), dismiss_(std::move(dismiss)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    splitter_ = new QSplitter(Qt::Horizontal);
    splitter_->setChildrenCollapsible(false);
    layout->addWidget(splitter_);

    sidebar_ = new QTreeWidget;
    sidebar_->setHeaderHidden(true);
    sidebar_->setRootIsDecorated(false);
    sidebar_->setIndentation(14);
    // A view does not own its delegate; the parent given here frees it.
    sidebar_->setItemDelegate(new SidebarDelegate(sidebar_));
    sidebar_->setSelectionMode(QAbstractItemView::SingleSelection);
    sidebar_->setMinimumWidth(sidebarMinimum);
    sidebar_->setFrameShape(QFrame::NoFrame);
    sidebar_->setUniformRowHeights(false);
    splitter_->addWidget(sidebar_);

    auto* detail = new QWidget;
    detail_ = new QStackedLayout(detail);
    normal_ = new QWidget;
    auto* column = new QVBoxLayout(normal_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = makeHeader(serverMenu);
    column->addWidget(header_);
    auto* divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette line = divider->palette();
    line.setColor(QPalette::Window, QColor(255, 255, 255, 28));
    divider->setPalette(line);
    column->addWidget(divider);
    paneHost_ = new QWidget;
    auto* host = new QVBoxLayout(paneHost_);
    host->setContentsMargins(0, 0, 0, 0);
    column->addWidget(paneHost_, 1);
    detail_->addWidget(normal_);
    tvPage_ = makeTvPage();
    detail_->addWidget(tvPage_);
    splitter_->addWidget(detail);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    // 100000 stands for all the rest: the splitter fits the sizes to its real width, and with
    // stretch 0 against 1 further width goes to the detail.
    splitter_->setSizes({sidebarIdeal, 100000});

    // A selection made by hand becomes the model's pane, rebuilt from the values setRow stored.
    // The pane on show is replaced later, by showPane, when the model tells of the change. Lines
    // without a pane are passed over.
    connect(sidebar_, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (updating_) return;
        const auto selected = sidebar_->selectedItems();
        if (selected.isEmpty() || !selected.first()->data(0, hasPaneRole).toBool()) return;
        const QTreeWidgetItem* item = selected.first();
        changes_.model().setPane(Pane{static_cast<Pane::Kind>(item->data(0, paneKindRole).toInt()),
                                      item->data(0, paneIndexRole).toLongLong()});
    });
    // Remembers by id which rows the user closed, so that a rebuild of the tree can close them
    // again. The rebuild's own opening and closing is left out through updating_.
    const auto fold = [this](QTreeWidgetItem* item, bool folded) {
        if (updating_) return;
        const std::string id = item->data(0, Qt::UserRole).toString().toStdString();
        if (folded)
            folded_.insert(id);
        else
            folded_.erase(id);
    };
    connect(sidebar_, &QTreeWidget::itemCollapsed, this, [fold](QTreeWidgetItem* item) { fold(item, true); });
    connect(sidebar_, &QTreeWidget::itemExpanded, this, [fold](QTreeWidgetItem* item) { fold(item, false); });

    // The exit command leaves TV mode.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (changes_.model().tvMode()) changes_.model().setTvMode(false);
    });

    // The first value of TV mode is taken as it is, without acting on the window.
    tvMode_ = changes_.model().tvMode();
    // Done by hand, as switchTv would also act on the window. Since tvMode_ now equals the model's
    // value, the refresh below does not switch either.
    if (tvMode_) {
        columns_ = TvChange::Columns::detailOnly;
        sidebar_->hide();
        detail_->setCurrentWidget(tvPage_);
    }
    connect(&changes_, &ModelChanges::changed, this, &MonitorView::refresh);
    refresh();
}

// paneView_ owns the pane although the pane is also a child of paneHost_. Members go before the
// base class deletes the children, and a deleted widget leaves its parent, so the pane is freed
// once.
MonitorView::~MonitorView() = default;

const StatusPill& MonitorView::pill() const {
    return pill_->pill();
}

QWidget* MonitorView::makeHeader(QMenu& serverMenu) {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(16);
    row->addWidget(new GradientTitle, 0, Qt::AlignVCenter);
    pill_ = new StatusPillView;
    row->addWidget(pill_, 0, Qt::AlignVCenter);
    row->addStretch(1);

    auto* picker = new QWidget;
    auto* pickerRow = new QHBoxLayout(picker);
    pickerRow->setContentsMargins(0, 0, 0, 0);
    pickerRow->setSpacing(6);
    auto* label = new QLabel(translated("Network"));
    label->setTextFormat(Qt::PlainText);
    pickerRow->addWidget(label);
    network_ = new QComboBox;
    wheelOnlyWithFocus(*network_);
    // The entry's text is translated, while its data is the network's own name, by which refresh
    // finds it and which goes to the model. The name is passed with its length, so it needs no
    // terminating zero.
    network_->addItem(translated("Main network"),
                      QString::fromUtf8(rovanwire::VoverAvuwork::main.data(),
                                        static_cast<int>(rovanwire::VoverAvuwork::main.size())));
    network_->addItem(translated("Test network (swarm)"),
                      QString::fromUtf8(rovanwire::VoverAvuwork::test.data(),
                                        static_cast<int>(rovanwire::VoverAvuwork::test.size())));
    pickerRow->addWidget(network_, 1);
    picker->setFixedWidth(230);
    row->addWidget(picker, 0, Qt::AlignVCenter);
    // `activated` comes from the user alone, not from refresh's setCurrentIndex, so no check of
    // updating_ is needed.
    connect(network_, &QComboBox::activated, this, [this](int index) {
        changes_.model().setNetwork(network_->itemData(index).toString().toStdString());
    });

    pause_ = new QPushButton(translated("Pause"));
    pause_->setCheckable(true);
    pause_->setToolTip(
        Qt::convertFromPlainText(translated("Hold every pane as it is; the server carries on")));
    row->addWidget(pause_, 0, Qt::AlignVCenter);
    // `toggled` also comes when refresh calls setChecked, which must not be written back to the
    // model as a click.
    connect(pause_, &QPushButton::toggled, this, [this](bool on) {
        if (!updating_) changes_.model().setPaused(on);
    });

    trayButton_ = new QToolButton;
    trayButton_->setText(translated("To the tray"));
    trayButton_->setIcon(SymbolIcons::icon("menubar.arrow.up.rectangle", Colours::primary()));
    trayButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    trayButton_->setToolTip(Qt::convertFromPlainText(
        translated("Close the window and keep running in the tray (the relay and your bots carry on)")));
    row->addWidget(trayButton_, 0, Qt::AlignVCenter);
    connect(trayButton_, &QToolButton::clicked, this, [this] {
        if (dismiss_) dismiss_();
    });

    menuButton_ = new QToolButton;
    menuButton_->setText(QStringLiteral("\u2630"));
    menuButton_->setToolTip(translated("Rovan Server"));
    menuButton_->setAccessibleName(translated("Rovan Server"));
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    menuButton_->setMenu(&serverMenu);
    row->addWidget(menuButton_, 0, Qt::AlignVCenter);
    setTray(false);
    return header;
}

QWidget* MonitorView::makeTvPage() {
    auto* page = new QWidget;
    auto* stack = new QVBoxLayout(page);
    stack->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* board = new QWidget;
    auto* margin = new QVBoxLayout(board);
    margin->setContentsMargins(28, 28, 28, 28);
    margin->addWidget(makeTvBoard(changes_).release());
    scroll->setWidget(board);
    stack->addWidget(scroll);

    // "Leave TV" floats over the top-right corner, 8 points in, at 40 % opacity.
    leaveTv_ = new QPushButton(translated("Leave TV"), page);
    auto* opacity = new QGraphicsOpacityEffect(leaveTv_);
    opacity->setOpacity(0.4);
    leaveTv_->setGraphicsEffect(opacity);
    leaveTv_->adjustSize();
    connect(leaveTv_, &QPushButton::clicked, this, [this] { changes_.model().setTvMode(false); });
    // Sits as a filter on the page and moves the button at each change of size, as no layout
    // places it. On a page 1600 wide a button of 90 goes to x = 1600 - 90 - 8 = 1502.
    class Corner final : public QObject {
    public:
        explicit Corner(QWidget* button) : QObject(button), button_(button) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Resize) {
                const QSize size = static_cast<QResizeEvent*>(event)->size();
                button_->move(size.width() - button_->width() - 8, 8);
                button_->raise();
            }
            return false;
        }

    private:
        QWidget* button_;
    };
    page->installEventFilter(new Corner(leaveTv_));
    return page;
}

void MonitorView::showPaused(bool paused) {
    // Held, the button says how to go on and stands out in the header's orange; the pill says why
    // the figures stand still.
    const QString label = translated(paused ? "Resume" : "Pause");
    if (pause_->text() != label) pause_->setText(label);
    const QString look =
        paused ? QStringLiteral("QPushButton { background: %1; color: black; }").arg(Colours::orange().name())
               : QString();
    // Set only when different: this runs at every refresh, and a new style sheet makes Qt work out
    // the button's style afresh.
    if (pause_->styleSheet() != look) pause_->setStyleSheet(look);
}

void MonitorView::setTray(bool shown) {
    tray_ = shown;
    trayButton_->setVisible(shown);
    menuButton_->setVisible(!shown);
}

// Brings every part into line with the model. The header is set under updating_; the flag is
// dropped before refreshSidebar, which raises and lowers it itself. TV mode is compared with the
// last value seen, so the window is touched once for a change and not at every refresh.
void MonitorView::refresh() {
    MonitorModel& model = changes_.model();
    updating_ = true;
    pill_->set(statusPill(botsActive(model.botState()), static_cast<std::int64_t>(model.myBots().size()),
                          model.paused()));
    // A network not in the list gives -1 and leaves the choice as it is.
    const int network = network_->findData(QString::fromStdString(model.network()));
    if (network >= 0 && network != network_->currentIndex()) network_->setCurrentIndex(network);
    if (pause_->isChecked() != model.paused()) pause_->setChecked(model.paused());
    showPaused(model.paused());
    updating_ = false;
    refreshSidebar();
    showPane();
    if (model.tvMode() != tvMode_) switchTv(model.tvMode());
}

namespace {

void setRow(QTreeWidgetItem* item, const SidebarRow& row) {
    item->setText(0, text(row.title));
    item->setData(0, Qt::UserRole, text(row.id));
    if (item->data(0, symbolRole).toString() != text(row.symbol))
        item->setData(0, symbolRole, text(row.symbol));
    item->setData(0, trailingRole, static_cast<int>(row.trailing));
    item->setData(0, countRole, static_cast<qlonglong>(row.count));
    // For a row without a pane the kind and index come from a default Pane; they mean nothing, and
    // readers must look at hasPaneRole first.
    item->setData(0, hasPaneRole, row.pane.has_value());
    item->setData(0, paneKindRole, static_cast<int>(row.pane.value_or(Pane{}).kind));
    item->setData(0, paneIndexRole, static_cast<qlonglong>(row.pane.value_or(Pane{}).index));
    // Tooltips read markup: the plain text is converted, so names show as typed.
    item->setToolTip(0, row.tooltip.empty() ? QString() : Qt::convertFromPlainText(text(row.tooltip)));
    item->setFlags(row.pane ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled);
}

// One entry per item, in the order the sidebar lists them: its depth and its id.
std::vector<std::string> shape(const std::vector<SidebarSection>& sections) {
    // Counts and titles do not appear, so a change in them alone leaves the shape equal. One
    // section holding row a with child b gives "section 0", "row a", "course b", the same order as
    // items_.
    std::vector<std::string> out;
    for (std::size_t s = 0; s < sections.size(); ++s) {
        out.push_back("section " + std::to_string(s));
        for (const auto& row : sections[s].rows) {
            out.push_back("row " + row.id);
            for (const auto& child : row.children)
                out.push_back("course " + child.id);
        }
    }
    return out;
}

} // namespace

// Picks the least change that does: equal sections touch just the selection, equal shapes refill
// the present items, and anything else rebuilds the tree.
void MonitorView::refreshSidebar() {
    const MonitorModel& model = changes_.model();
    auto sections = monitor::sidebar(model.riders(), model.races(), botsActive(model.botState()),
                                     static_cast<std::int64_t>(model.myBots().size()));
    if (sections == sections_) {
        selectPane();
        return;
    }
    updating_ = true;
    if (shape(sections) == shape(sections_)) {
        // The same rows with new counts: changed in place, so nothing the user sees moves.
        std::size_t i = 0;
        // Walks in the order of the rebuild below, since `i` is all that ties a row to its item:
        // heading, row, the row's children, next row. Equal shapes guarantee that the counts
        // match.
        for (const auto& section : sections) {
            items_[i++]->setText(0, text(section.title));
            for (const auto& row : section.rows) {
                setRow(items_[i++], row);
                for (const auto& child : row.children)
                    setRow(items_[i++], child);
            }
        }
    } else {
        // clear deletes the items, so the pointers in items_ are dropped with them.
        sidebar_->clear();
        items_.clear();
        for (const auto& section : sections) {
            auto* heading = new QTreeWidgetItem(sidebar_);
            heading->setText(0, text(section.title));
            heading->setData(0, sectionRole, true);
            heading->setFlags(Qt::ItemIsEnabled);
            items_.push_back(heading);
            for (const auto& row : section.rows) {
                auto* item = new QTreeWidgetItem(heading);
                setRow(item, row);
                items_.push_back(item);
                for (const auto& child : row.children) {
                    auto* course = new QTreeWidgetItem(item);
                    setRow(course, child);
                    items_.push_back(course);
                }
                // Rows the user had closed stay closed; a row with an id not yet seen opens.
                if (row.disclosure) item->setExpanded(!folded_.contains(row.id));
            }
            heading->setExpanded(true);
        }
    }
    sections_ = std::move(sections);
    updating_ = false;
    selectPane();
}

// Marks the first row whose pane is the model's; with no pane, or none of the rows leading to it,
// nothing is selected.
void MonitorView::selectPane() {
    const auto& pane = changes_.model().pane();
    QTreeWidgetItem* wanted = nullptr;
    if (pane)
        for (QTreeWidgetItem* item : items_)
            if (item->data(0, hasPaneRole).toBool() &&
                Pane{static_cast<Pane::Kind>(item->data(0, paneKindRole).toInt()),
                     item->data(0, paneIndexRole).toLongLong()} == *pane) {
                wanted = item;
                break;
            }
    const auto selected = sidebar_->selectedItems();
    if (selected.size() == (wanted ? 1 : 0) && (!wanted || selected.first() == wanted)) return;
    updating_ = true;
    sidebar_->clearSelection();
    if (wanted) {
        sidebar_->setCurrentItem(wanted);
        wanted->setSelected(true);
    }
    updating_ = false;
}

void MonitorView::showPane() {
    const Pane pane = changes_.model().pane().value_or(Pane::overview);
    // The same pane keeps its view, and the state that view holds, through later refreshes.
    if (paneView_ && shownPane_ == pane) return;
    shownPane_ = pane;
    // The old view is gone before the new one is made, so the two never exist together. The layout
    // makes the new view a child of paneHost_, but paneView_ still owns it; deleting it also takes
    // it out of the layout.
    paneView_.reset();
    paneView_ = makePaneView(changes_.model().pane(), changes_);
    paneHost_->layout()->addWidget(paneView_.get());
}

void MonitorView::switchTv(bool on) {
    // Set first, so that a refresh arriving while the window changes does not switch a second
    // time.
    tvMode_ = on;
    // The key window, else the application's first visible one.
    QWidget* target = QApplication::activeWindow();
    if (!target)
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->windowType() == Qt::Window && widget->isVisible()) {
                target = widget;
                break;
            }
    // Qt's idea of the state can lag behind the window manager's: a window it put into full screen
    // may read as normal here while the manager still shows it full screen. Leaving then states
    // full screen once more, so that the request to leave it reaches the manager.
    if (!on && target && tvFullScreen_ && !target->isFullScreen())
        target->setWindowState(target->windowState() | Qt::WindowFullScreen);
    // With no window found, tvChange is told so by an empty value and must not ask for a toggle,
    // since `target` is used below without a check.
    const TvChange change = tvChange(on, target ? std::optional<bool>(target->isFullScreen()) : std::nullopt);
    // Remembered from entering until leaving: it tells whether TV mode itself asked for full
    // screen, which the check above needs on the way out.
    if (on) tvFullScreen_ = change.toggleFullScreen;
    columns_ = change.columns;
    sidebar_->setVisible(columns_ == TvChange::Columns::both);
    detail_->setCurrentWidget(on ? tvPage_ : normal_);
    // Flipping the one bit keeps the other state flags, such as maximised, as they were.
    if (change.toggleFullScreen) target->setWindowState(target->windowState() ^ Qt::WindowFullScreen);
}

} // namespace monitor
