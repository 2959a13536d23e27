// The server's 18 × 18 icon in the tray, in three looks: the relay reachable from the internet,
// running only locally (the same icon at half opacity) or off (crossed out by a slash with a
// cleared gap on both sides).
#pragma once

#include "Monitor/ServerMenu.hpp"

#include <QColor>
#include <QIcon>
#include <QImage>

class QPainter;

namespace monitor {

class MenuBarIcon {
public:
    // Chosen from the model by menuBarLook.
    using Look = MenuBarLook;
    static constexpr int size = 18; // points

    // The icon at 1, 2 and 4 pixels per point, painted in `ink` (no Linux tray tints an icon as a
    // template image is tinted: the caller gives the colour that shows on the panel).
    static QIcon image(Look look, const QColor& ink = Qt::black);
    // One rendering, `scale` pixels per point, on a transparent background.
    static QImage render(Look look, int scale, const QColor& ink = Qt::black);
    // The ink that shows on a panel of this colour: near-white on a dark panel, near-black on a
    // light one.
    static QColor inkOn(const QColor& panel);
    static constexpr QRgb lightInk = 0xfff2f2f2;
    static constexpr QRgb darkInk = 0xff1a1a1a;

private:
    // Paints into a painter whose coordinates are points with the origin at the top left; the
    // drawing itself is given with the origin at the bottom left, y growing upward.
    static void draw(QPainter& painter, Look look, const QColor& ink);
};

} // namespace monitor
