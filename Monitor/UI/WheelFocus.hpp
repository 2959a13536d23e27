// The one rule for every control that turns under the mouse wheel (sliders, spin boxes, combo
// boxes): it takes the wheel only once it has focus, from a click or the Tab key. Until then a
// wheel over it goes to what holds it, so a scrolled page scrolls on and no setting changes
// because the pointer passed over it. GUI thread only.
#pragma once

class QWidget;

namespace monitor {

// Gives `control` click and Tab focus (never focus from the wheel) and hands its wheel events on
// to its parents while it has no focus. Returns `control`.
QWidget& wheelOnlyWithFocus(QWidget& control);

} // namespace monitor
