// The records pane: today's winners and the lap records of the model's race book (RecordsBoard),
// in a scroll view. RecordsBoardView lays one board out in whatever width it is given and never
// relies on scrolling, so a snapshot can draw it alone. GUI thread only.
#pragma once

#include "Monitor/RecordsBoard.hpp"

#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

namespace monitor {

class ModelChanges;

class RecordsBoardView final : public QWidget {
public:
    explicit RecordsBoardView(const RecordsBoard& board, QWidget* parent = nullptr);
};

class RecordsPane final : public QScrollArea {
public:
    // `now`: seconds since 1970, for the day of today's winners; default the system clock.
    explicit RecordsPane(ModelChanges& changes, std::function<double()> now = {}, QWidget* parent = nullptr);

private:
    void refresh();

    ModelChanges& changes_;
    std::function<double()> now_;
    // What the board shows: the book and the day it was drawn on.
    std::optional<RaceBook> shownBook_;
    std::string shownDay_;
};

} // namespace monitor
