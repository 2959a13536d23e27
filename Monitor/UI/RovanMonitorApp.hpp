// The application scene: the one main window and the tray icon over the one model. Where the
// desktop shows no tray the window is the control: it shows even on a hidden start. Closing the
// window never quits; Ctrl+Q (and the tray's menu) asks the program to end.
#pragma once

#include "Monitor/UI/MenuBarIcon.hpp"

#include <QMainWindow>
#include <QObject>

#include <functional>
#include <memory>

class QSystemTrayIcon;

namespace monitor {

class ModelChanges;

class RovanMonitorApp final : public QObject {
    Q_OBJECT
public:
    // `hidden`: the start asked for the tray only (honoured only where a tray shows); `quit`: ends
    // the program as a termination signal does.
    RovanMonitorApp(ModelChanges& changes, bool hidden, std::function<void()> quit);
    ~RovanMonitorApp() override;

    QMainWindow& window() { return *window_; }
    bool hasTray() const { return tray_ != nullptr; }
    MenuBarIcon::Look look() const { return look_; }
    // Shows the window in front (a second start of the program asks for this).
    void raise();

private:
    void refresh();

    ModelChanges& changes_;
    std::unique_ptr<QMainWindow> window_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    MenuBarIcon::Look look_ = MenuBarIcon::Look::off;
};

} // namespace monitor
