// Bringing the layouts under a widget up to date at once, for a widget not on screen. Qt runs the
// layout of a hidden widget only as it is shown, and a parent's before its children's; a widget
// tells its parent its new size only when its own layout runs. So a part changed while hidden is
// first shown at the size it had before: the queued requests that put it right run later, seconds
// later on a busy machine. GUI thread only.
#pragma once

class QWidget;

namespace monitor {

// Runs every layout under `top` and top's own, the innermost first, so that each widget reckons
// with the sizes its parts now ask for and tells its parent.
void settleLayouts(QWidget& top);

} // namespace monitor
