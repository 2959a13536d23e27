// The window tests' program: a QApplication on Qt's offscreen platform, drawing with DejaVu Sans and
// Noto Color Emoji only (a font configuration of its own holds just those files), so that fonts
// installed on a machine change no golden. The tests that need a real window start their own X
// server and programs.
#include "tests/Common/TempDir.hpp"

#include <QApplication>
#include <QFont>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

// Qt's X11 and D-Bus code keeps libdbus's one allocation until exit.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

int main(int argc, char** argv) {
    rovantest::TempDir fonts("rovan-fonts-");
    for (const char* file : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf",
                             "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"}) {
        std::error_code ignored;
        std::filesystem::create_symlink(file, fonts.path / std::filesystem::path(file).filename(), ignored);
    }
    const auto config = fonts.path / "fonts.conf";
    std::ofstream(config)
        << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
        << "<dir>" << fonts.path.string() << "</dir>\n<cachedir>" << (fonts.path / "cache").string()
        << "</cachedir>\n</fontconfig>\n";
    ::setenv("FONTCONFIG_FILE", config.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", fonts.path.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("QT_SCALE_FACTOR", "1", 1);

    QApplication application(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
