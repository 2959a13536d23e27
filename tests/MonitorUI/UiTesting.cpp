#include "tests/MonitorUI/UiTesting.hpp"

#include "Monitor/UI/Colours.hpp"
#include "tests/Common/TempDir.hpp"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

namespace uitest {

CommandResult run(const std::string& command) {
    CommandResult result;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, n);
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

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
    QApplication::processEvents();
    return pane.grab().toImage();
}

int inkIn(const QImage& image, const QRect& rect, const QColor& background) {
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += QColor(image.pixel(x, y)) != background;
    return count;
}

void expectMatchesGolden(const QImage& image, const std::string& name) {
    const std::string golden = std::string(ROVAN_SOURCE_DIR) + "/tests/MonitorUI/goldens/" + name + ".png";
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
                                  "LSAN_OPTIONS=suppressions=" + std::string(ROVAN_SOURCE_DIR) +
                                      "/tools/lsan.supp"};
    if (!display.empty()) argv.push_back("DISPLAY=" + display);
    return argv;
}

} // namespace uitest
