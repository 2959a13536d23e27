#include "Monitor/UI/ServerMenu.hpp"

#include "Monitor/MonitorModel.hpp"
#include "Monitor/ServerMenu.hpp"
#include "Monitor/UI/ModelChanges.hpp"
#include "RovanCore/Language/Language.hpp"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QStyle>
#include <QWidgetAction>

namespace monitor {

namespace {

// A line of text, not an item: it takes no highlight and a click on it neither does anything nor
// closes the menu. It is drawn in the menu's own text colour, not greyed as an item that cannot be
// chosen: with the window closed these lines are the only view of the server. Texts from the
// network show as they are (plain text: no markup, and "&" is no mnemonic).
class MenuLine final : public QLabel {
protected:
    // Taken here, a click never reaches the menu, which would choose the line and close.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
};

QWidgetAction* line(QMenu& menu) {
    auto* action = new QWidgetAction(&menu);
    auto* label = new MenuLine;
    label->setTextFormat(Qt::PlainText);
    label->setForegroundRole(QPalette::WindowText);
    const int across = menu.style()->pixelMetric(QStyle::PM_MenuHMargin, nullptr, &menu) + 8;
    label->setContentsMargins(across, 3, across, 3);
    action->setDefaultWidget(label);
    menu.addAction(action);
    return action;
}

QString plainText(const std::string& text) {
    return QString::fromStdString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void setLine(QAction* action, const std::string& text) {
    action->setText(plainText(text));
    if (auto* label = qobject_cast<QLabel*>(static_cast<QWidgetAction*>(action)->defaultWidget()))
        label->setText(QString::fromStdString(text));
}

void showLine(QAction* action, const std::optional<std::string>& text) {
    action->setVisible(text.has_value());
    if (text) setLine(action, *text);
}

QAction* toggle(QMenu& menu, const char* text) {
    QAction* action = menu.addAction(QString::fromStdString(rovancore::tr(text)));
    action->setCheckable(true);
    return action;
}

} // namespace

ServerMenu::ServerMenu(ModelChanges& changes, std::function<void()> open, std::function<void()> quit)
    : changes_(changes), menu_(std::make_unique<QMenu>()) {
    QMenu& m = *menu_;
    status_ = line(m);
    seats_ = line(m);
    traffic_ = line(m);
    otherNodes_ = line(m);
    health_ = line(m);
    port_ = line(m);
    today_ = line(m);
    bots_ = line(m);
    network_ = line(m);
    m.addSeparator();
    open_ = m.addAction(QString::fromStdString(rovancore::tr("Open Rovan Server")));
    open_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    open_->setShortcutContext(Qt::ApplicationShortcut);
    connect(open_, &QAction::triggered, this, [open = std::move(open)] { open(); });
    stopBots_ = m.addAction(QString::fromStdString(rovancore::tr("Stop the bots")));
    connect(stopBots_, &QAction::triggered, this, [this] { changes_.model().stopBots(); });
    m.addSeparator();

    // A switch writes the model at once; the model's change then sets every check mark again, so
    // a refused change (the login item) shows as it stands.
    relay_ = toggle(m, "Relay for riders who can't link directly");
    connect(relay_, &QAction::triggered, this, [this](bool on) { changes_.model().setRelayEnabled(on); });
    picker_ = m.addMenu(QString::fromStdString(rovancore::tr("Relay up to")));
    auto* group = new QActionGroup(picker_);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    for (const double mbps : MonitorModel::relayChoices) {
        QAction* choice = picker_->addAction(QString::fromStdString(relayChoiceLabel(mbps)));
        choice->setCheckable(true);
        group->addAction(choice);
        connect(choice, &QAction::triggered, this, [this, mbps] { changes_.model().setRelayMbps(mbps); });
        choices_.push_back(choice);
    }
    openPort_ = toggle(m, "Ask the router to open the port");
    connect(openPort_, &QAction::triggered, this, [this](bool on) { changes_.model().setOpensPort(on); });
    ledger_ = toggle(m, "Keep the ledger");
    connect(ledger_, &QAction::triggered, this, [this](bool on) { changes_.model().setLedgerEnabled(on); });
    openAtLogin_ = toggle(m, "Open at login");
    connect(openAtLogin_, &QAction::triggered, this, [this](bool on) {
        changes_.model().setOpensAtLogin(on);
        // The menu closes with the click, so a refusal is told at once, not only in the menu.
        if (const auto& error = changes_.model().loginError()) tellLoginError(*error);
    });
    startInMenuBar_ = toggle(m, "Start in the tray");
    connect(startInMenuBar_, &QAction::triggered, this,
            [this](bool on) { changes_.model().setStartInMenuBar(on); });
    loginError_ = line(m);
    m.addSeparator();
    quit_ = m.addAction(QString::fromStdString(rovancore::tr("Quit Rovan Server")));
    quit_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit_->setShortcutContext(Qt::ApplicationShortcut);
    connect(quit_, &QAction::triggered, this, [quit = std::move(quit)] { quit(); });

    connect(&changes_, &ModelChanges::changed, this, &ServerMenu::refresh);
    refresh();
}

ServerMenu::~ServerMenu() = default;

void ServerMenu::setInTray(bool on) {
    inTray_ = on;
    refresh();
}

void ServerMenu::tellLoginError(const std::string& error) {
    if (!loginNote_) {
        loginNote_ = std::make_unique<QMessageBox>();
        loginNote_->setIcon(QMessageBox::Warning);
        loginNote_->setWindowTitle(QString::fromStdString(rovancore::tr("Rovan Server")));
        loginNote_->setTextFormat(Qt::PlainText);
        loginNote_->setStandardButtons(QMessageBox::Ok);
    }
    loginNote_->setText(QString::fromStdString(error));
    loginNote_->show();
    loginNote_->raise();
    loginNote_->activateWindow();
}

void ServerMenu::refresh() {
    const ServerMenuState state = serverMenuState(changes_.model());
    setLine(status_, state.status);
    showLine(seats_, state.seats);
    showLine(traffic_, state.traffic);
    showLine(otherNodes_, state.otherNodes);
    showLine(health_, state.health);
    showLine(port_, state.port);
    showLine(today_, state.today);
    showLine(bots_, state.bots);
    stopBots_->setVisible(state.bots.has_value());
    open_->setVisible(inTray_);
    startInMenuBar_->setVisible(inTray_);
    setLine(network_, state.network);

    relay_->setChecked(state.relayEnabled);
    picker_->setEnabled(state.relayEnabled);
    picker_->menuAction()->setEnabled(state.relayEnabled);
    for (std::size_t i = 0; i < choices_.size(); ++i)
        choices_[i]->setChecked(state.relayChoice == i);
    openPort_->setChecked(state.opensPort);
    openPort_->setEnabled(state.relayEnabled && state.routerAsked);
    ledger_->setChecked(state.ledgerEnabled);
    ledger_->setEnabled(state.relayEnabled);
    openAtLogin_->setChecked(state.opensAtLogin);
    startInMenuBar_->setChecked(state.startInMenuBar);
    showLine(loginError_, state.loginError);
}

} // namespace monitor
