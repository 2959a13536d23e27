// The text styles the panes name (title-2, headline, caption...), as fonts scaled from the widget's
// own font, so one base size sets every style of a pane.
#pragma once

#include <QFont>

#include <cstdint>

namespace monitor {

enum class TextStyle : std::uint8_t { title2, title3, headline, body, callout, caption, caption2 };

// The base font at the style's size and weight; `bold` makes any style bold.
QFont styledFont(const QFont& base, TextStyle style, bool bold = false);

} // namespace monitor
