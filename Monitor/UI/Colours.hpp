// The window's dark palette and the named tints its panes use (the standard dark-appearance system
// colours), in one place so every pane and every golden agrees on them.
#pragma once

#include <QColor>
#include <QPalette>

namespace monitor {

struct Colours {
    Colours() = delete;

    // The window is dark whatever the desktop's theme.
    static QPalette darkPalette();

    static QColor primary() { return {0xe8, 0xe8, 0xe8}; }
    static QColor secondary() { return {0x98, 0x98, 0x9d}; }
    static QColor pink() { return {0xff, 0x37, 0x5f}; }
    static QColor purple() { return {0xbf, 0x5a, 0xf2}; }
    static QColor cyan() { return {0x64, 0xd2, 0xff}; }
    static QColor red() { return {0xff, 0x45, 0x3a}; }
    static QColor green() { return {0x30, 0xd1, 0x58}; }
    static QColor yellow() { return {0xff, 0xd6, 0x0a}; }
    static QColor orange() { return {0xff, 0x9f, 0x0a}; }
    static QColor blue() { return {0x0a, 0x84, 0xff}; }
    // `colour` at a share of its opacity (0.35: 35 %).
    static QColor faded(QColor colour, double opacity) {
        colour.setAlphaF(static_cast<float>(colour.alphaF() * opacity));
        return colour;
    }
};

} // namespace monitor
