/*
 * Builds the window's palette from fixed dark greys, with text in the shared primary tint and the
 * input background darker than the window around it.
 */
#include "Monitor/UI/Colours.hpp"

namespace monitor {

QPalette Colours::darkPalette() {
    QPalette palette;
    const QColor window(0x1e, 0x1e, 0x1e), base(0x16, 0x16, 0x16), text = primary();
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x2c, 0x2c, 0x2c));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(0x8e, 0x8e, 0x8e));
    palette.setColor(QPalette::Highlight, QColor(0x0a, 0x84, 0xff));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    // Setting a role without naming a group writes it to all groups, the disabled one included, so
    // these greys must come after the plain text roles or be overwritten.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    return palette;
}

} // namespace monitor
