// The tray icon's three looks rendered to PNG and sampled with Pillow (tray_icon_check.py): local is
// reachable at half opacity, only off has the slash, with cleared pixels beside it.
#include "Monitor/UI/MenuBarIcon.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/Common/TempDir.hpp"
#include "tests/MonitorUI/UiTesting.hpp"

#include <gtest/gtest.h>

using monitor::MenuBarIcon;

TEST(MenuBarIcon, ThreeLooksPassPillowSamples) {
    rovantest::TempDir temp("rovan-tray-");
    std::string paths;
    for (const auto& [look, name] :
         {std::pair{MenuBarIcon::Look::reachable, "reachable"}, std::pair{MenuBarIcon::Look::local, "local"},
          std::pair{MenuBarIcon::Look::off, "off"}}) {
        const auto path = temp.path / (std::string(name) + ".png");
        const QImage image = MenuBarIcon::render(look, 4);
        ASSERT_EQ(image.size(), QSize(72, 72));
        ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
        paths += " " + uitest::quoted(path.string());
    }
    const auto checked = uitest::run("/usr/bin/python3 " + rovantest::sourceDir() +
                                     "/tests/MonitorUI/tray_icon_check.py" + paths);
    EXPECT_EQ(checked.status, 0) << checked.output;

    const QIcon icon = MenuBarIcon::image(MenuBarIcon::Look::reachable);
    EXPECT_EQ(icon.availableSizes().size(), 3);
}
