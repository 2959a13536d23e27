// What the detail column shows for each pane, made anew whenever the chosen pane changes (so a
// pane's own view state, such as the riders table's selection, starts afresh), and the TV board.
// Panes not built yet show their symbol and title. GUI thread only.
#pragma once

#include "Monitor/Pane.hpp"

#include <QWidget>

#include <memory>

namespace monitor {

class ModelChanges;

// The view of a pane; the overview for none.
std::unique_ptr<QWidget> makePaneView(const std::optional<Pane>& pane, ModelChanges& changes);
// The board that TV mode shows full screen.
std::unique_ptr<QWidget> makeTvBoard(ModelChanges& changes);

} // namespace monitor
