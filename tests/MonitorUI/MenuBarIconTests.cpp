// The tray icon's three looks rendered to PNG and sampled with Pillow (tray_icon_check.py): local is
// reachable at half opacity, only off has the slash, with cleared pixels beside it.
#include "Monitor/UI/MenuBarIcon.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/Common/TempDir.hpp"
#include "tests/MonitorUI/UiTesting.hpp"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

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

// No Linux tray tints the icon: it is drawn in an ink that shows on the panel behind it. Each look
// on a dark panel (0x202020, where black ink showed 15 against 31) and on a light one, with the
// bar's pixels far from the panel's, and the six against their golden.
TEST(MenuBarIcon, ShowsOnADarkAndALightPanel) {
    const auto luminance = [](QColor c) { return 0.2126 * c.red() + 0.7152 * c.green() + 0.0722 * c.blue(); };
    constexpr int scale = 2;
    const QColor panels[] = {QColor(0x20, 0x20, 0x20), QColor(0xf0, 0xf0, 0xf0)};
    const MenuBarIcon::Look looks[] = {MenuBarIcon::Look::reachable, MenuBarIcon::Look::local,
                                       MenuBarIcon::Look::off};
    const int cell = (MenuBarIcon::size + 4) * scale;
    QImage sheet(cell * 3, cell * 2, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&sheet);
    for (int row = 0; row < 2; ++row) {
        const QColor panel = panels[row];
        const QColor ink = MenuBarIcon::inkOn(panel);
        EXPECT_GT(std::abs(luminance(ink) - luminance(panel)), 180) << panel.name().toStdString();
        for (int column = 0; column < 3; ++column) {
            const QRect place(column * cell, row * cell, cell, cell);
            painter.fillRect(place, panel);
            const QImage icon = MenuBarIcon::render(looks[column], scale, ink);
            painter.drawImage(place.topLeft() + QPoint(2 * scale, 2 * scale), icon);
            // The bar left of the disc, at (1.6, 7.1) in the icon's points from its bottom left.
            const QColor bar =
                sheet.pixelColor(place.topLeft() + QPoint(2 * scale, 2 * scale) +
                                 QPoint(static_cast<int>(1.6 * scale), static_cast<int>((18 - 7.1) * scale)));
            const double contrast = std::abs(luminance(bar) - luminance(panel));
            EXPECT_GT(contrast, looks[column] == MenuBarIcon::Look::local ? 90 : 180)
                << panel.name().toStdString() << " look " << column;
        }
    }
    painter.end();
    uitest::expectMatchesGolden(sheet, "tray-icon-panels");
}
