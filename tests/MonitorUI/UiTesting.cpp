/*
 * Runs external programs through the shell, renders widgets for comparison with stored PNGs, and
 * finds windows on an X server of the test's own. The image comparison and the window search both
 * go through one helper that returns a command's merged output and exit status, and both judge by
 * the text it returns. For a window test, the server's constructor waits for a display number,
 * which then goes into the child's environment and into the window polling.
 */
#include "tests/MonitorUI/UiTesting.hpp"

#include "Monitor/UI/Colours.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/Common/TempDir.hpp"

#include <QApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sys/wait.h>
#include <thread>

namespace uitest {

CommandResult run(const std::string& command) {
    CommandResult result;
    // The redirection matters to callers: compare prints its metric on standard error. It binds
    // only to the last command of a pipeline or list.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, n);
    const int status = ::pclose(pipe);
    // A shell ended by a signal gives -1, the same status as a pipe that never opened.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Within single quotes the shell expands nothing, so only the quote itself needs care: it closes
// the string, adds an escaped quote and reopens it. For example, it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

QImage renderPane(QWidget& pane) {
    pane.setPalette(monitor::Colours::darkPalette());
    pane.setAutoFillBackground(true);
    pane.resize(960, 720);
    pane.show();
    // Pending layout and resize events must run before the grab, or children could be drawn at
    // their old places.
    QApplication::processEvents();
    return pane.grab().toImage();
}

int inkIn(const QImage& image, const QRect& rect, const QColor& background) {
    int count = 0;
    // QRect's bottom and right are inclusive, so a 10 × 5 rectangle visits 50 pixels. The
    // rectangle must lie within the image.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += QColor(image.pixel(x, y)) != background;
    return count;
}

void expectMatchesGolden(const QImage& image, const std::string& name) {
    const std::string golden = rovantest::sourceDir() + "/tests/MonitorUI/goldens/" + name + ".png";
    if (const char* write = std::getenv("ROVAN_WRITE_GOLDENS"); write && std::string(write) == "1") {
        ASSERT_TRUE(image.save(QString::fromStdString(golden), "PNG")) << golden;
        return;
    }
    rovantest::TempDir temp("rovan-ui-");
    const std::string actual = (temp.path / (name + ".png")).string();
    ASSERT_TRUE(image.save(QString::fromStdString(actual), "PNG"));
    const auto check = run("pngcheck -q " + quoted(golden));
    EXPECT_EQ(check.status, 0) << "pngcheck " << golden << ": " << check.output;
    const auto compared =
        run("compare -metric AE -fuzz 3% " + quoted(golden) + " " + quoted(actual) + " null:");
    // The whole output must be exactly 0, so one differing pixel fails, and so does an error
    // message from compare.
    EXPECT_EQ(compared.output, "0") << name << " differs from its golden (compare: status " << compared.status
                                    << "); the rendering is at " << actual;
    if (compared.output != "0") {
        const auto kept = std::filesystem::temp_directory_path() / ("rovan-ui-" + name + ".png");
        std::filesystem::copy_file(actual, kept, std::filesystem::copy_options::overwrite_existing);
        ADD_FAILURE() << "kept the rendering at " << kept.string();
    }
}

std::vector<std::string> environment(const std::string& home, const std::string& display) {
    std::vector<std::string> argv{"/usr/bin/env",
                                  "-u",
                                  "QT_QPA_PLATFORM",
                                  "-u",
                                  "WAYLAND_DISPLAY",
                                  "-u",
                                  "DBUS_SESSION_BUS_ADDRESS",
                                  "-u",
                                  "DISPLAY",
                                  "HOME=" + home,
                                  "XDG_CONFIG_HOME=" + home + "/config",
                                  "XDG_DATA_HOME=" + home + "/data",
                                  "XDG_RUNTIME_DIR=" + home,
                                  "LSAN_OPTIONS=suppressions=" + rovantest::sourceDir() + "/tools/lsan.supp"};
    // env applies its -u options before the assignments, so an inherited DISPLAY is dropped even
    // when none is added here.
    if (!display.empty()) argv.push_back("DISPLAY=" + display);
    return argv;
}

Xvfb::Xvfb(const std::string& size)
    : server_({"/usr/bin/Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", size + "x24"}) {
    // Its display number comes as a line of digits, among whatever it says on standard error.
    rovantest::waitForOutput(server_, 30, [this](const std::string& out) {
        static const std::regex number("(^|\n)([0-9]+)\n");
        std::smatch found;
        if (!std::regex_search(out, found, number)) return false;
        display_ = ":" + found[2].str();
        return true;
    });
}

std::string viewableWindow(const std::string& display) {
    static const std::regex child(R"re((0x[0-9a-f]+) "Rovan Server": .* ([0-9]+)x([0-9]+)\+)re");
    const auto children = run("xwininfo -display " + display + " -root -children").output;
    for (std::sregex_iterator it(children.begin(), children.end(), child), end; it != end; ++it) {
        // Either side being too small rules a window out.
        if (std::stoi((*it)[2].str()) < 100 || std::stoi((*it)[3].str()) < 50) continue;
        // The list of children doesn't tell whether a window is mapped, so each candidate is
        // queried by its id.
        const auto info = run("xwininfo -display " + display + " -id " + (*it)[1].str());
        if (info.output.find("Map State: IsViewable") != std::string::npos) return (*it)[1].str();
    }
    return {};
}

bool windowViewable(const std::string& display) {
    return !viewableWindow(display).empty();
}

bool waitForWindow(const std::string& display, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (windowViewable(display)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // One last look covers a window mapped during the final sleep, and gives a zero timeout one
    // check.
    return windowViewable(display);
}

void settle(QWidget& widget) {
    widget.show();
    QApplication::processEvents();
}

std::string utcClock(double at) {
    // For 1,800,000,000 s this is 30,000,000 minutes, 480 into the day, hence 08:00.
    const auto minutes = static_cast<std::int64_t>(at / 60) % (24 * 60);
    char out[8];
    std::snprintf(out, sizeof out, "%02d:%02d", static_cast<int>(minutes / 60),
                  static_cast<int>(minutes % 60));
    return out;
}

} // namespace uitest
