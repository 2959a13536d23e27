// The main window's content: a sidebar of panes (the server's views, the bots, the courses grouped
// by map) beside a detail column with a header strip over the chosen pane. In TV mode the sidebar
// and header go, the detail column shows the TV board and the window goes full screen. What it
// shows comes from Monitor/MonitorFrame.hpp; the chosen pane and TV mode live in the model, the
// column visibility and the folded map groups in the view (never saved). GUI thread only.
#pragma once

#include "Monitor/MonitorFrame.hpp"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QComboBox;
class QMenu;
class QPushButton;
class QSplitter;
class QStackedLayout;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace monitor {

class ModelChanges;
class StatusPillView;

class MonitorView final : public QWidget {
public:
    // `serverMenu`: the menu the header's menu button opens where no tray shows; `dismiss` closes
    // the window ("To the tray").
    MonitorView(ModelChanges& changes, QMenu& serverMenu, std::function<void()> dismiss,
                QWidget* parent = nullptr);
    ~MonitorView() override;

    // With a tray the header offers "To the tray"; without one it carries the menu button instead.
    void setTray(bool shown);

    QTreeWidget& sidebar() { return *sidebar_; }
    // The detail view of the chosen pane (normal mode).
    QWidget* paneView() const { return paneView_.get(); }
    QWidget& header() { return *header_; }
    QToolButton& menuButton() { return *menuButton_; }
    QToolButton& trayButton() { return *trayButton_; }
    QComboBox& networkPicker() { return *network_; }
    QPushButton& pauseButton() { return *pause_; }
    QPushButton& leaveTvButton() { return *leaveTv_; }
    // What the header's pill shows.
    const StatusPill& pill() const;
    TvChange::Columns columns() const { return columns_; }
    const std::set<std::string>& folded() const { return folded_; }

private:
    void refresh();
    void showPaused(bool paused);
    void refreshSidebar();
    void selectPane();
    void showPane();
    void switchTv(bool on);
    QWidget* makeHeader(QMenu& serverMenu);
    QWidget* makeTvPage();

    ModelChanges& changes_;
    std::function<void()> dismiss_;
    QSplitter* splitter_ = nullptr;
    QTreeWidget* sidebar_ = nullptr;
    QStackedLayout* detail_ = nullptr;
    QWidget* normal_ = nullptr;
    QWidget* tvPage_ = nullptr;
    QWidget* header_ = nullptr;
    QWidget* paneHost_ = nullptr;
    std::unique_ptr<QWidget> paneView_;
    std::optional<Pane> shownPane_;
    StatusPillView* pill_ = nullptr;
    QComboBox* network_ = nullptr;
    QPushButton* pause_ = nullptr;
    QToolButton* trayButton_ = nullptr;
    QToolButton* menuButton_ = nullptr;
    QPushButton* leaveTv_ = nullptr;

    std::vector<SidebarSection> sections_;
    std::vector<QTreeWidgetItem*> items_; // every item, in the flattened order of sections_
    std::set<std::string> folded_;
    TvChange::Columns columns_ = TvChange::Columns::both;
    bool tvMode_ = false;
    // Whether entering TV mode put the window into full screen.
    bool tvFullScreen_ = false;
    bool tray_ = false;
    bool updating_ = false; // the view itself changes the sidebar: not the user
};

} // namespace monitor
