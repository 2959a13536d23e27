#include "Monitor/UI/RovanMonitorApp.hpp"

#include "Monitor/MonitorModel.hpp"
#include "Monitor/UI/ModelChanges.hpp"

#include <QAction>
#include <QCloseEvent>
#include <QKeySequence>
#include <QSystemTrayIcon>

namespace monitor {

namespace {

// Closing hides the window: the relay and the tray go on.
class MainWindow final : public QMainWindow {
protected:
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        hide();
    }
};

} // namespace

RovanMonitorApp::RovanMonitorApp(ModelChanges& changes, bool hidden, std::function<void()> quit)
    : changes_(changes), window_(std::make_unique<MainWindow>()) {
    window_->setWindowTitle(QStringLiteral("Rovan Server"));
    window_->setCentralWidget(new QWidget);
    auto* quitAction = new QAction(QStringLiteral("Quit Rovan Server"), window_.get());
    quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quitAction->setShortcutContext(Qt::ApplicationShortcut);
    connect(quitAction, &QAction::triggered, this, [quit = std::move(quit)] { quit(); });
    window_->addAction(quitAction);

    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_ = std::make_unique<QSystemTrayIcon>();
        tray_->setToolTip(QStringLiteral("Rovan Server"));
        connect(tray_.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) raise();
                });
    }
    connect(&changes_, &ModelChanges::changed, this, &RovanMonitorApp::refresh);
    refresh();
    if (tray_) tray_->show();
    if (!hidden || !tray_) window_->show();
}

RovanMonitorApp::~RovanMonitorApp() = default;

void RovanMonitorApp::raise() {
    window_->show();
    window_->setWindowState((window_->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window_->raise();
    window_->activateWindow();
}

void RovanMonitorApp::refresh() {
    const auto look = changes_.model().relayEnabled() ? MenuBarIcon::Look::local : MenuBarIcon::Look::off;
    if (tray_ && (look != look_ || tray_->icon().isNull())) tray_->setIcon(MenuBarIcon::image(look));
    look_ = look;
}

} // namespace monitor
