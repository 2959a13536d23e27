// rovan-server's whole run: the command line, the data folder, the model with its window and tray
// icon on Qt's event loop, and the end on a termination signal with the books saved. A program built
// on it (rovan-server, and a test program that reads what the panes show) may add to the window once
// it exists.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace monitor {
class ModelChanges;
class RovanMonitorApp;
} // namespace monitor

namespace rovanserver {

// Called once on the GUI thread, right after the window is made. What it makes lives as children of
// `app`, so that it goes before the model does.
using WindowStarted = std::function<void(monitor::RovanMonitorApp& app, monitor::ModelChanges& changes)>;

// Whether the program shows its start's problems in dialogs too: where there is a screen, given
// QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY (null when unset); never off screen.
bool showsDialogs(const char* platform, const char* display, const char* wayland);

// The launch arguments without Qt's own command-line options ("-platform NAME", "-style=NAME",
// "-reverse" and the like), which QApplication takes.
std::vector<std::string> withoutToolkitOptions(const std::vector<std::string>& arguments);

// Gives the program's exit status.
int runWindow(int argc, char** argv, const WindowStarted& started = {});

} // namespace rovanserver
