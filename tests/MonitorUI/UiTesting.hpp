// What the window's tests share: shell commands with their status and output, the comparison of a
// rendering with its golden PNG (pngcheck on the golden, ImageMagick's AE metric with 3 % fuzz),
// and the environment for a program started under an X server of the test's own.
#pragma once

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

// The pixels of `rect` that differ from `background`: how much a text drew.
int inkIn(const QImage& image, const QRect& rect, const QColor& background);

// Compares with tests/MonitorUI/goldens/<name>.png (ROVAN_WRITE_GOLDENS=1 writes it instead).
void expectMatchesGolden(const QImage& image, const std::string& name);

// "/usr/bin/env" with the variables that make a program started by a test see only `display` (or
// no display when empty), the folders of `home`, and the LeakSanitizer suppression for libdbus.
std::vector<std::string> environment(const std::string& home, const std::string& display);

} // namespace uitest
