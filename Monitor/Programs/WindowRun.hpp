// rovan-server's whole run: the command line, the data folder, the model with its window and tray
// icon on Qt's event loop, and the end on a termination signal with the books saved. A program built
// on it (rovan-server, and a test program that reads what the panes show) may add to the window once
// it exists.
#pragma once

#include <functional>

namespace monitor {
class ModelChanges;
class RovanMonitorApp;
} // namespace monitor

namespace rovanserver {

// Called once on the GUI thread, right after the window is made. What it makes lives as children of
// `app`, so that it goes before the model does.
using WindowStarted = std::function<void(monitor::RovanMonitorApp& app, monitor::ModelChanges& changes)>;

// Gives the program's exit status.
int runWindow(int argc, char** argv, const WindowStarted& started = {});

} // namespace rovanserver
