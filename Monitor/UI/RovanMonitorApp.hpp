// The application scene: the one main window and the tray icon with the server's menu over the one
// model. Showing the window starts the watcher; closing it stops the watcher and keeps the relay,
// the ledger, the bots and the tray running. Where the desktop shows no tray the window is the
// control: it shows even on a hidden start, and its header carries the same menu behind a button.
// A click on the tray icon opens the window; its context menu is the server's menu. Closing the
// window never quits; "Quit Rovan Server" (Ctrl+Q) asks the program to end. The window's content is
// a MonitorView: the sidebar of panes and the chosen pane under a header strip. The tray icon is
// drawn in an ink that shows on the panel: light on a dark one, dark on a light one, judged from
// the panel's pixels beside the icon where the screen can be read, else the palette's text colour.
#pragma once

#include "Monitor/UI/MenuBarIcon.hpp"

#include <QColor>
#include <QMainWindow>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class QSystemTrayIcon;
class QToolButton;

namespace monitor {

class ModelChanges;
class MonitorView;
class ServerMenu;

class RovanMonitorApp final : public QObject {
    Q_OBJECT
public:
    static constexpr int minimumWidth = 1024;
    static constexpr int minimumHeight = 700;
    static constexpr int defaultWidth = 1360;
    static constexpr int defaultHeight = 860;
    // What a window manager's frame may add round the window, kept free when a screen is small.
    static constexpr int frameRoomWidth = 8;
    static constexpr int frameRoomHeight = 40;

    // `hidden`: the start asked for the tray only (honoured only where a tray shows); `quit`: ends
    // the program as a termination signal does.
    RovanMonitorApp(ModelChanges& changes, bool hidden, std::function<void()> quit);
    ~RovanMonitorApp() override;

    QMainWindow& window() { return *window_; }
    ServerMenu& menu() { return *menu_; }
    // The header's menu button; shown only where no tray shows.
    QToolButton& menuButton();
    MonitorView& view() { return *view_; }
    bool hasTray() const { return tray_ != nullptr; }
    MenuBarIcon::Look look() const { return look_; }
    // The colour the tray icon is drawn in.
    QColor ink() const { return ink_; }
    // Shows the window in front ("Open Rovan Server", and a second start of the program).
    void raise();

private:
    void refresh();
    // The tray icon's ink for the panel it sits on.
    QColor trayInk() const;

    ModelChanges& changes_;
    std::unique_ptr<ServerMenu> menu_;
    std::unique_ptr<QMainWindow> window_;
    MonitorView* view_ = nullptr; // the window's content
    std::unique_ptr<QSystemTrayIcon> tray_;
    MenuBarIcon::Look look_ = MenuBarIcon::Look::off;
    QColor ink_;
    // Looks at the panel again: the icon is placed after it shows, and panels change their look.
    QTimer panelLook_;
};

} // namespace monitor
