// Pictures of the monitor without anybody at the screen: "-snapshot FILE.png" waits
// "-snapshot-delay" seconds (25 by default), then writes a picture of the pane the monitor shows
// (a second one beside it for the live and map panes), and again every "-snapshot-every" seconds
// when given. Pictures are drawn off screen at 1.5 pixels a point and written as PNG through a side
// file renamed over the target. A picture that cannot be written (a missing folder, a full disk)
// leaves the file as it was, is told of on the schedule's warning sink with the file and the
// reason, and is tried again at the next pass. GUI thread only.
#pragma once

#include "Monitor/LaunchArguments.hpp"
#include "Monitor/Pane.hpp"

#include <QImage>
#include <QSize>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace monitor {

class ModelChanges;
struct LedgerValues;

namespace MonitorSnapshot {

// Pixels per point of every picture.
constexpr double scale = 1.5;
// The size, in points, a pane drawn as the window shows it (riders, races, network, activity) is
// given: the window's detail column.
constexpr QSize paneSize(1300, 800);

// Reads the schedule from the arguments (warning about values that don't read, and later about
// pictures that could not be written) and, when
// "-snapshot" has a value, starts the passes on the GUI thread's event loop. The passes end with
// `changes`. `now` gives seconds since 1970 for the pictures' clocks; default the system clock.
void scheduleIfAsked(ModelChanges& changes, const std::vector<std::string>& arguments,
                     LaunchArguments::Warn warn = {}, std::function<double()> now = {});

// One pass: the picture of the pane, and the second picture of the live and map panes. Gives a line
// for each picture that could not be written, naming its file and why.
std::vector<std::string> pass(ModelChanges& changes, const std::optional<Pane>& pane, const std::string& path,
                              double now);
// The picture of one pane, written to the path; the reason when it could not be.
std::optional<std::string> save(ModelChanges& changes, const std::optional<Pane>& pane,
                                const std::string& path, double now);
// The network map of everyone, or (`course`) of the busiest course, written to the path; the reason
// when it could not be.
std::optional<std::string> saveMap(ModelChanges& changes, bool course, const std::string& path, double now);

// The ledger's picture: its header line over the board of `values`, as of `now`.
std::unique_ptr<QWidget> ledgerPicture(const LedgerValues& values, double now);

// The view at its own size, drawn at `scale`.
QImage render(QWidget& view);
// Renders and writes the view; the reason (and nothing changed on disk) when it could not.
std::optional<std::string> write(QWidget& view, const std::string& path);

} // namespace MonitorSnapshot

} // namespace monitor
