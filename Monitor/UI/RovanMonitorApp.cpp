#include "Monitor/UI/RovanMonitorApp.hpp"

#include "Monitor/MonitorModel.hpp"
#include "Monitor/ServerMenu.hpp"
#include "Monitor/UI/Colours.hpp"
#include "Monitor/UI/ModelChanges.hpp"
#include "Monitor/UI/MonitorView.hpp"
#include "Monitor/UI/ServerMenu.hpp"
#include "RovanCore/Language/Language.hpp"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QShowEvent>
#include <QSystemTrayIcon>
#include <QToolButton>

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

} // namespace

RovanMonitorApp::RovanMonitorApp(ModelChanges& changes, bool hidden, std::function<void()> quit)
    : changes_(changes), menu_(std::make_unique<ServerMenu>(
                             changes, [this] { raise(); }, std::move(quit))) {
    auto window = std::make_unique<MainWindow>();
    window->opened = [this] { changes_.model().windowOpened(); };
    window->closed = [this] { changes_.model().windowClosed(); };
    window_ = std::move(window);
    window_->setWindowTitle(QString::fromStdString(rovancore::tr("Rovan Server")));
    window_->setPalette(Colours::darkPalette());
    window_->setAutoFillBackground(true);
    window_->setMinimumSize(minimumWidth, minimumHeight);
    window_->resize(defaultWidth, defaultHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Within the screen's free area (the panels left out), its frame included: the title bar
        // and borders aren't known before the window maps, so room is kept for them.
        // A screen too small for the usual size gets the window maximised, which the window
        // manager fits to the free area.
        const QRect free = screen->availableGeometry();
        const QSize room = (free.size() - QSize(frameRoomWidth, frameRoomHeight)).expandedTo(QSize(1, 1));
        if (window_->width() > room.width() || window_->height() > room.height()) {
            window_->resize(window_->size().boundedTo(room).expandedTo(window_->minimumSize()));
            window_->setWindowState(window_->windowState() | Qt::WindowMaximized);
        }
        QRect frame(QPoint(), window_->size());
        frame.moveCenter(free.center());
        window_->move(std::max(free.left(), frame.left()), std::max(free.top(), frame.top()));
    }
    // The shortcuts work while the window has the focus, whether the menu shows or not.
    window_->addAction(&menu_->openAction());
    window_->addAction(&menu_->quitAction());

    view_ = new MonitorView(changes_, menu_->menu(), [this] { window_->close(); });
    window_->setCentralWidget(view_);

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
    view_->setTray(tray_ != nullptr);
    menu_->setInTray(tray_ != nullptr);
    connect(&changes_, &ModelChanges::changed, this, &RovanMonitorApp::refresh);
    refresh();
    if (tray_) {
        tray_->show();
        panelLook_.setInterval(2000);
        connect(&panelLook_, &QTimer::timeout, this, &RovanMonitorApp::refresh);
        panelLook_.start();
    }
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

QToolButton& RovanMonitorApp::menuButton() {
    return view_->menuButton();
}

void RovanMonitorApp::raise() {
    window_->show();
    window_->setWindowState((window_->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window_->raise();
    window_->activateWindow();
}

QColor RovanMonitorApp::trayInk() const {
    // The panel's colour at the top corners of the icon's place, which the icon leaves clear. The
    // place is known once the tray has taken the icon, and only on trays that embed it (XEmbed);
    // the screen cannot be read everywhere (Wayland).
    const QRect place = tray_ ? tray_->geometry() : QRect();
    if (QScreen* screen = place.isEmpty() ? nullptr : QGuiApplication::screenAt(place.center())) {
        const QPoint corner = place.topLeft() - screen->geometry().topLeft();
        const QImage pixels = screen->grabWindow(0, corner.x(), corner.y(), place.width(), 1).toImage();
        if (!pixels.isNull() && pixels.width() >= 2) {
            const QColor left = pixels.pixelColor(0, 0), right = pixels.pixelColor(pixels.width() - 1, 0);
            return MenuBarIcon::inkOn(QColor::fromRgbF((left.redF() + right.redF()) / 2,
                                                       (left.greenF() + right.greenF()) / 2,
                                                       (left.blueF() + right.blueF()) / 2));
        }
    }
    return QGuiApplication::palette().color(QPalette::WindowText);
}

void RovanMonitorApp::refresh() {
    const auto look = menuBarLook(relayFacts(changes_.model()));
    const QColor ink = tray_ ? trayInk() : QColor();
    if (tray_ && (look != look_ || ink != ink_ || tray_->icon().isNull()))
        tray_->setIcon(MenuBarIcon::image(look, ink));
    look_ = look;
    ink_ = ink;
}

} // namespace monitor
