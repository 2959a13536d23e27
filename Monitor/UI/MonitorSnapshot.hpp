// Pictures of the monitor without anybody at the screen: "-snapshot FILE.png" waits
// "-snapshot-delay" seconds (25 by default), then writes a picture of the pane the monitor shows
// (a second one beside it for the live and map panes), and again every "-snapshot-every" seconds
// when given. Pictures are drawn off screen at 1.5 pixels a point and written as PNG through a side
// file renamed over the target. Writing fails silently: a missing folder or a full disk leaves the
// file as it was, and the next pass tries again. GUI thread only.
#pragma once

#include "Monitor/LaunchArguments.hpp"
#include "Monitor/Pane.hpp"

#include <QImage>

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

// Reads the schedule from the arguments (warning about values that don't read) and, when
// "-snapshot" has a value, starts the passes on the GUI thread's event loop. The passes end with
// `changes`. `now` gives seconds since 1970 for the pictures' clocks; default the system clock.
void scheduleIfAsked(ModelChanges& changes, const std::vector<std::string>& arguments,
                     LaunchArguments::Warn warn = {}, std::function<double()> now = {});

// One pass: the picture of the pane, and the second picture of the live and map panes.
void pass(ModelChanges& changes, const std::optional<Pane>& pane, const std::string& path, double now);
// The picture of one pane, written to the path.
void save(ModelChanges& changes, const std::optional<Pane>& pane, const std::string& path, double now);
// The network map of everyone, or (`course`) of the busiest course, written to the path.
void saveMap(ModelChanges& changes, bool course, const std::string& path, double now);

// The ledger's picture: its header line over the board of `values`, as of `now`.
std::unique_ptr<QWidget> ledgerPicture(const LedgerValues& values, double now);

// The view at its own size, drawn at `scale`.
QImage render(QWidget& view);
// Renders and writes the view; false (and nothing changed on disk) when it could not.
bool write(QWidget& view, const std::string& path);

} // namespace MonitorSnapshot

} // namespace monitor
