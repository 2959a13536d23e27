// The panes' smaller text styles, as shares of a base font (the window's or a table's), so that
// every pane scales with the font it is given. GUI thread only.
#pragma once

#include <QFont>

namespace monitor {

// The caption text style: 85 % of the base.
QFont captionFont(const QFont& base);
// The caption-2 text style: 75 % of the base.
QFont caption2Font(const QFont& base);
// Caption 2 with monospaced glyphs.
QFont caption2MonoFont(const QFont& base);
// Figures that stand out: monospaced, at the heaviest weight, at a fixed size in points.
QFont heavyMonoFont(double points);

} // namespace monitor
