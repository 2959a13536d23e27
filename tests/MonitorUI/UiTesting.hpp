// What the window's tests share: shell commands with their status and output, the comparison of a
// rendering with its golden PNG (pngcheck on the golden, ImageMagick's AE metric with 3 % fuzz),
// and the environment for a program started under an X server of the test's own, that server and
// the main window's state on it.
#pragma once

#include "tests/Common/Spawned.hpp"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <string>
#include <vector>

namespace uitest {

struct CommandResult {
    int status = -1;
    std::string output; // standard output and error together
};
CommandResult run(const std::string& command);
std::string quoted(const std::string& text);

// A pane in the window's dark palette at 960 × 720, shown off screen and drawn into an image.
QImage renderPane(QWidget& pane);

// 2027-01-15 08:00 UTC, a moment the panes' tests show.
inline constexpr double jan15of2027 = 1'800'000'000;

// Shows the widget and lets the event loop lay it out.
void settle(QWidget& widget);

// "hh:mm" of the time of day, UTC, of `at` seconds since 1970.
std::string utcClock(double at);

// The pixels of `rect` that differ from `background`: how much a text drew.
int inkIn(const QImage& image, const QRect& rect, const QColor& background);

// Compares with tests/MonitorUI/goldens/<name>.png (ROVAN_WRITE_GOLDENS=1 writes it instead).
void expectMatchesGolden(const QImage& image, const std::string& name);

// "/usr/bin/env" with the variables that make a program started by a test see only `display` (or
// no display when empty), the folders of `home`, and the LeakSanitizer suppression for libdbus.
std::vector<std::string> environment(const std::string& home, const std::string& display);

// An X server of the test's own (1600 × 1000 unless given, as "WIDTHxHEIGHT"), on the first free
// display number; empty when it did not start within 30 s.
class Xvfb {
public:
    explicit Xvfb(const std::string& size = "1600x1000");
    const std::string& display() const { return display_; }

private:
    rovantest::Spawned server_;
    std::string display_;
};

// The main window when it is mapped: a top-level window titled "Rovan Server" of at least 100 × 50
// (Qt's helper windows of the same title are 1 × 1; the tray icon's is 22 × 22 and goes into the
// tray), as an X window id. Empty when none is.
std::string viewableWindow(const std::string& display);
bool windowViewable(const std::string& display);
// Waits until the main window is mapped, checking every tenth of a second.
bool waitForWindow(const std::string& display, double seconds);

} // namespace uitest
