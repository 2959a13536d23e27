// ui_live_window [rovan-server's arguments]: rovan-server itself, with a report of what its panes
// draw, for the test of the window watching the scripted rig. Once the watcher runs it prints
// "watcher UDP PORT" (the port a rig is seeded with). Every two seconds it prints one line of the
// values the pane on screen draws from, then shows the next of the riders, races, live, map and
// ledger panes, round and round (with UI_LIVE_WINDOW_EVERY_PANE set, every other pane too, for
// screenshots):
//   pane riders: NAME=KM; NAME=KM; ...           the riders table's "Rider" and "Km" columns
//   pane races: BADGE: RIDER, RIDER | ...        each race card's standings
//   pane live: LINE / LINE                       the live board's commentary card
//   pane map: COURSE (DETAIL); ...               the network map's course nodes
//   pane ledger: running=1 stored=N              the ledger board's values
// Each of those lines follows one of what the watcher is linked with:
//   linked people=N bots=N                       peers with a rider's card, people and bots
// With UI_LIVE_WINDOW_CLOSE_FILE naming a file, the window closes as a person closes it (the watcher
// stops) once that file exists, which it then removes, and prints "window closed"; a second start
// opens it again.
// With UI_LIVE_WINDOW_SIZE=WIDTHxHEIGHT the window takes that size; with UI_LIVE_WINDOW_SHOTS=DIR
// it writes a picture of the window to DIR/PANE.png as it leaves each pane, and says
// what the picture should show, in window points:
//   shot PANE: size=WxH labels=X,Y,W,H;... buttons=X,Y,W,H;... overlaps=N outside=N cut=N cuts=WHAT / ...
// the boxes of the texts the course canvases, the network map and the profiles compute (those of
// canvases the window shows whole), the buttons outside scrolled lists, the label boxes that
// overlap another of the same canvas, those outside their canvas, and the texts, controls and
// tables shown cut (tests/MonitorUI/WindowCuts.hpp), each named.
#include "Monitor/MonitorModel.hpp"
#include "Monitor/Programs/WindowRun.hpp"
#include "Monitor/RiderCells.hpp"
#include "Monitor/UI/BoardLines.hpp"
#include "Monitor/UI/BroadcastBoard.hpp"
#include "Monitor/UI/CourseCanvas.hpp"
#include "Monitor/UI/LedgerPaneView.hpp"
#include "Monitor/UI/LivePaneView.hpp"
#include "Monitor/UI/ModelChanges.hpp"
#include "Monitor/UI/MonitorView.hpp"
#include "Monitor/UI/NetworkMapCanvas.hpp"
#include "Monitor/UI/NetworkMapPane.hpp"
#include "Monitor/UI/ProfileView.hpp"
#include "Monitor/UI/RacesPane.hpp"
#include "Monitor/UI/RidersTable.hpp"
#include "Monitor/UI/RovanMonitorApp.hpp"
#include "tests/MonitorUI/WindowCuts.hpp"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QMainWindow>
#include <QTableView>
#include <QTimer>

#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

using monitor::Pane;

template <typename View> View* shown(monitor::RovanMonitorApp& app) {
    QWidget* pane = app.view().paneView();
    if (!pane) return nullptr;
    if (auto* view = dynamic_cast<View*>(pane)) return view;
    return pane->findChild<View*>();
}

std::string join(const std::vector<std::string>& parts, const char* between) {
    std::string out;
    for (const auto& part : parts)
        out += (out.empty() ? "" : between) + part;
    return out;
}

std::string riders(monitor::RovanMonitorApp& app) {
    auto* table = shown<monitor::RidersTable>(app);
    if (!table) return "-";
    const auto* cells = table->view().model();
    std::vector<std::string> rows;
    for (int row = 0; row < cells->rowCount(); ++row)
        rows.push_back(cells->index(row, monitor::RiderColumn::rider).data().toString().toStdString() + "=" +
                       cells->index(row, monitor::RiderColumn::km).data().toString().toStdString());
    return join(rows, "; ");
}

std::string races(monitor::RovanMonitorApp& app) {
    auto* pane = shown<monitor::RacesPane>(app);
    if (!pane) return "-";
    std::vector<std::string> cards;
    for (const auto& group : pane->shown())
        for (const auto& race : group.races) {
            std::vector<std::string> standings;
            for (const auto& line : race.standings)
                standings.push_back(line.rider);
            cards.push_back(race.badge + ": " + join(standings, ", "));
        }
    return join(cards, " | ");
}

std::string live(monitor::RovanMonitorApp& app) {
    auto* pane = shown<monitor::LivePane>(app);
    if (!pane) return "-";
    std::vector<std::string> lines;
    for (const auto& text : pane->board().commentary().texts())
        lines.push_back(text.toStdString());
    return join(lines, " / ");
}

std::string map(monitor::RovanMonitorApp& app) {
    auto* pane = shown<monitor::NetworkMapPane>(app);
    if (!pane) return "-";
    std::vector<std::string> courses;
    for (const auto& node : pane->canvas().graph().nodes)
        if (node.kind == monitor::NetworkGraph::Kind::course)
            courses.push_back(node.label + " (" + node.detail + ")");
    return join(courses, "; ");
}

std::string ledger(monitor::RovanMonitorApp& app) {
    auto* pane = shown<monitor::LedgerPaneView>(app);
    if (!pane || !pane->board().values()) return "-";
    const auto& values = *pane->board().values();
    return "running=" + std::to_string(values.running ? 1 : 0) +
           " stored=" + std::to_string(values.archive.stored);
}

std::string linked(const monitor::MonitorModel& model) {
    int people = 0, bots = 0;
    for (const auto& peer : model.snap().peers)
        if (peer.connected && peer.card && peer.card->role == rovanwire::PeerCard::Role::rider)
            ++(peer.card->bot.value_or(false) ? bots : people);
    return "linked people=" + std::to_string(people) + " bots=" + std::to_string(bots) + "\n";
}

std::string nothing(monitor::RovanMonitorApp&) {
    return "-";
}

std::string boxText(const QRectF& box) {
    const QRect r = box.toAlignedRect();
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + "," + std::to_string(r.width()) + "," +
           std::to_string(r.height());
}

// The picture of the window and what it should show (see the top of the file).
void shoot(monitor::RovanMonitorApp& app, const std::string& folder, const char* pane) {
    QMainWindow& window = app.window();
    const std::string file = folder + "/" + pane + ".png";
    // Written aside and renamed: the test may be reading the last round's picture meanwhile.
    const std::string part = file + ".part";
    if (!window.grab().save(QString::fromStdString(part), "PNG")) return;
    std::error_code failed;
    std::filesystem::rename(part, file, failed);
    if (failed) return;
    std::vector<std::string> labels, buttons;
    int overlaps = 0, outside = 0, cut = 0;
    // One canvas's boxes, in its own points.
    const auto canvas = [&](const QWidget* widget, const std::vector<QRectF>& boxes) {
        if (!widget->isVisibleTo(&window) || uitest::shownPart(widget, &window).size() != widget->size())
            return;
        const QPoint at = widget->mapTo(&window, QPoint(0, 0));
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            labels.push_back(boxText(boxes[i].translated(at)));
            // Boxes may share an edge.
            for (std::size_t j = 0; j < i; ++j)
                overlaps += boxes[i].adjusted(0.5, 0.5, -0.5, -0.5).intersects(boxes[j]) ? 1 : 0;
            outside += QRectF(widget->rect()).contains(boxes[i]) ? 0 : 1;
        }
    };
    const auto rects = [](const std::vector<monitor::PlacedLabel>& placed) {
        std::vector<QRectF> out;
        for (const auto& label : placed)
            out.emplace_back(label.box.x, label.box.y, label.box.width, label.box.height);
        return out;
    };
    // The canvases have no meta-object of their own: found by their C++ type.
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (const auto* course = dynamic_cast<const monitor::CourseCanvas*>(widget))
            canvas(course, rects(course->labels()));
        else if (const auto* map = dynamic_cast<const monitor::NetworkMapCanvas*>(widget))
            canvas(map, rects(monitor::NetworkMapCanvas::labelBoxes(map->graph(), QSizeF(map->size()))));
        else if (const auto* profile = dynamic_cast<const monitor::ProfileView*>(widget))
            if (const auto box = profile->selectedLabel()) canvas(profile, {*box});
    }
    for (const auto* button : window.findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(&window) || uitest::inScrollArea(button)) continue;
        buttons.push_back(boxText(QRectF(uitest::shownPart(button, &window))));
    }
    const auto cuts = uitest::cutParts(window);
    cut = static_cast<int>(cuts.size());
    const std::string line = std::string("shot ") + pane + ": size=" + std::to_string(window.width()) + "x" +
                             std::to_string(window.height()) + " labels=" + join(labels, ";") +
                             " buttons=" + join(buttons, ";") + " overlaps=" + std::to_string(overlaps) +
                             " outside=" + std::to_string(outside) + " cut=" + std::to_string(cut) +
                             " cuts=" + join(cuts, " / ") + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

struct Report {
    Pane pane;
    const char* name;
    std::string (*read)(monitor::RovanMonitorApp&);
};
// The reported panes first; the others only where every pane is asked for.
constexpr std::array<Report, 11> reports{{
    {Pane::riders, "riders", riders},
    {Pane::races, "races", races},
    {Pane::live, "live", live},
    {Pane::map, "map", map},
    {Pane::ledger, "ledger", ledger},
    {Pane::overview, "overview", nothing},
    {Pane::records, "records", nothing},
    {Pane::network, "network", nothing},
    {Pane::activity, "activity", nothing},
    {Pane::bots, "bots", nothing},
    {Pane::course(0), "course", nothing}, // the course the first rider rides
}};

} // namespace

int main(int argc, char** argv) {
    return rovanserver::runWindow(
        argc, argv, [](monitor::RovanMonitorApp& app, monitor::ModelChanges& changes) {
            auto* timer = new QTimer(&app);
            const char* every = std::getenv("UI_LIVE_WINDOW_EVERY_PANE");
            const std::size_t shown = every && *every ? reports.size() : 5;
            const char* shots = std::getenv("UI_LIVE_WINDOW_SHOTS");
            const std::string folder = shots ? shots : "";
            if (const char* size = std::getenv("UI_LIVE_WINDOW_SIZE")) {
                const std::string_view text(size);
                int width = 0, height = 0;
                const auto x = text.find('x');
                if (x != std::string_view::npos &&
                    std::from_chars(text.data(), text.data() + x, width).ec == std::errc() &&
                    std::from_chars(text.data() + x + 1, text.data() + text.size(), height).ec ==
                        std::errc()) {
                    app.window().setWindowState(Qt::WindowNoState);
                    app.window().resize(width, height);
                }
            }
            auto turn = std::make_shared<std::size_t>(0);
            auto watcherTold = std::make_shared<bool>(false);
            changes.model().setPane(reports[0].pane);
            QObject::connect(
                timer, &QTimer::timeout, &app, [&app, &changes, turn, watcherTold, shown, folder] {
                    if (const auto port = changes.model().snap().localPort; port != 0 && !*watcherTold) {
                        *watcherTold = true;
                        std::printf("watcher UDP %u\n", static_cast<unsigned>(port));
                    }
                    if (const char* close = std::getenv("UI_LIVE_WINDOW_CLOSE_FILE");
                        close && *close && std::filesystem::remove(close)) {
                        app.window().close();
                        std::puts("window closed");
                    }
                    const Report& report = reports[*turn % shown];
                    const std::string line = "pane " + std::string(report.name) + ": " + report.read(app) +
                                             "\n" + linked(changes.model());
                    std::fwrite(line.data(), 1, line.size(), stdout);
                    std::fflush(stdout);
                    if (!folder.empty()) shoot(app, folder, report.name);
                    ++*turn;
                    Pane next = reports[*turn % shown].pane;
                    if (next.kind == Pane::Kind::course && !changes.model().riders().empty())
                        next = Pane::course(changes.model().riders().front().mapIndex);
                    changes.model().setPane(next);
                });
            timer->start(2000);
        });
}
