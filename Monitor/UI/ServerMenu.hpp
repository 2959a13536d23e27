// The server's menu, in the tray and (where no tray shows) behind the window header's menu button:
// the relay's state in lines of text, the switches that matter most and the way in to the window.
// Its actions are made once and follow every change of the model.
#pragma once

#include <QMenu>
#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QMessageBox;

namespace monitor {

class ModelChanges;

class ServerMenu final : public QObject {
    Q_OBJECT
public:
    // `open`: shows the window in front; `quit`: ends the program.
    ServerMenu(ModelChanges& changes, std::function<void()> open, std::function<void()> quit);
    ~ServerMenu() override;

    QMenu& menu() { return *menu_; }
    // Open (Ctrl+O) and Quit (Ctrl+Q), for the window to take their shortcuts too.
    QAction& openAction() { return *open_; }
    QAction& quitAction() { return *quit_; }
    // In the tray (the default) the menu offers the way in to the window and starting in the tray;
    // behind the header of the open window, where no tray shows, neither means anything.
    void setInTray(bool on);
    // The note a refused "Open at login" shows at once; none until one was refused.
    QMessageBox* loginNote() const { return loginNote_.get(); }

private:
    void refresh();
    void tellLoginError(const std::string& error);

    ModelChanges& changes_;
    std::unique_ptr<QMenu> menu_;
    QAction* status_ = nullptr;
    QAction* seats_ = nullptr;
    QAction* traffic_ = nullptr;
    QAction* otherNodes_ = nullptr;
    QAction* health_ = nullptr;
    QAction* port_ = nullptr;
    QAction* today_ = nullptr;
    QAction* bots_ = nullptr;
    QAction* network_ = nullptr;
    QAction* open_ = nullptr;
    QAction* stopBots_ = nullptr;
    QAction* relay_ = nullptr;
    QMenu* picker_ = nullptr;
    std::vector<QAction*> choices_;
    QAction* openPort_ = nullptr;
    QAction* ledger_ = nullptr;
    QAction* openAtLogin_ = nullptr;
    QAction* startInMenuBar_ = nullptr;
    QAction* loginError_ = nullptr;
    QAction* quit_ = nullptr;
    bool inTray_ = true;
    std::unique_ptr<QMessageBox> loginNote_;
};

} // namespace monitor
