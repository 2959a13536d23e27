#include "Monitor/UI/RovanMonitorApp.hpp"

#include "Monitor/MonitorModel.hpp"
#include "Monitor/ServerMenu.hpp"
#include "Monitor/UI/ModelChanges.hpp"
#include "Monitor/UI/ServerMenu.hpp"
#include "RovanCore/Language/Language.hpp"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPalette>
#include <QScreen>
#include <QShowEvent>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace monitor {

namespace {

// Tells the model when the window shows and when it closes; closing hides it, so the relay and the
// tray go on.
class MainWindow final : public QMainWindow {
public:
    std::function<void()> opened;
    std::function<void()> closed;

protected:
    void showEvent(QShowEvent* event) override {
        QMainWindow::showEvent(event);
        if (!event->spontaneous() && opened) opened();
    }
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        if (!isVisible()) return;
        hide();
        if (closed) closed();
    }
};

// The window is dark whatever the desktop's theme.
QPalette darkPalette() {
    QPalette palette;
    const QColor window(0x1e, 0x1e, 0x1e), base(0x16, 0x16, 0x16), text(0xe8, 0xe8, 0xe8);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x2c, 0x2c, 0x2c));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(0x8e, 0x8e, 0x8e));
    palette.setColor(QPalette::Highlight, QColor(0x0a, 0x84, 0xff));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    return palette;
}

} // namespace

RovanMonitorApp::RovanMonitorApp(ModelChanges& changes, bool hidden, std::function<void()> quit)
    : changes_(changes), menu_(std::make_unique<ServerMenu>(
                             changes, [this] { raise(); }, std::move(quit))) {
    auto window = std::make_unique<MainWindow>();
    window->opened = [this] { changes_.model().windowOpened(); };
    window->closed = [this] { changes_.model().windowClosed(); };
    window_ = std::move(window);
    window_->setWindowTitle(QString::fromStdString(rovancore::tr("Rovan Server")));
    window_->setPalette(darkPalette());
    window_->setAutoFillBackground(true);
    window_->setMinimumSize(minimumWidth, minimumHeight);
    window_->resize(defaultWidth, defaultHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), window_->size());
        frame.moveCenter(screen->availableGeometry().center());
        window_->move(std::max(0, frame.left()), std::max(0, frame.top()));
    }
    // The shortcuts work while the window has the focus, whether the menu shows or not.
    window_->addAction(&menu_->openAction());
    window_->addAction(&menu_->quitAction());

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(8, 4, 8, 4);
    headerRow->addStretch(1);
    menuButton_ = new QToolButton;
    menuButton_->setText(QStringLiteral("\u2630"));
    menuButton_->setToolTip(QString::fromStdString(rovancore::tr("Rovan Server")));
    menuButton_->setAccessibleName(QString::fromStdString(rovancore::tr("Rovan Server")));
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    menuButton_->setMenu(&menu_->menu());
    headerRow->addWidget(menuButton_);
    column->addWidget(header);
    column->addWidget(new QWidget, 1);
    window_->setCentralWidget(content);

    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_ = std::make_unique<QSystemTrayIcon>();
        tray_->setToolTip(QString::fromStdString(rovancore::tr("Rovan Server")));
        tray_->setContextMenu(&menu_->menu());
        connect(tray_.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) raise();
                });
    }
    // With a tray the menu lives there; without one the header carries it.
    menuButton_->setVisible(!tray_);
    connect(&changes_, &ModelChanges::changed, this, &RovanMonitorApp::refresh);
    refresh();
    if (tray_) tray_->show();
    if (!hidden || !tray_) window_->show();
}

RovanMonitorApp::~RovanMonitorApp() {
    // The window goes first, so that its end does not read the menu or the model.
    if (auto* window = dynamic_cast<MainWindow*>(window_.get())) {
        window->opened = nullptr;
        window->closed = nullptr;
    }
    tray_.reset();
    window_.reset();
}

void RovanMonitorApp::raise() {
    window_->show();
    window_->setWindowState((window_->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window_->raise();
    window_->activateWindow();
}

void RovanMonitorApp::refresh() {
    const auto look = menuBarLook(relayFacts(changes_.model()));
    if (tray_ && (look != look_ || tray_->icon().isNull())) tray_->setIcon(MenuBarIcon::image(look));
    look_ = look;
}

} // namespace monitor
