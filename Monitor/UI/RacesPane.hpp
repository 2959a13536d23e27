// The races pane: every race now running, grouped by event under a heading line, as a grid of
// cards (RaceBox) at least 330 points wide; a sentence when nothing runs. It follows the model's
// changes and has no state or controls of its own. GUI thread only.
#pragma once

#include "Monitor/RaceCards.hpp"

#include <QWidget>

#include <vector>

class QScrollArea;

namespace monitor {

class ModelChanges;

// One race: its badge and people-and-bots count, the course of a private race, then its first 15
// standings or its riders. Painted as plain text; as tall as its lines, as wide as it is given.
class RaceBox final : public QWidget {
public:
    explicit RaceBox(RaceCard card, QWidget* parent = nullptr);

    const RaceCard& card() const { return card_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int lineHeight() const;
    int titleHeight() const;

    RaceCard card_;
};

class RacesPane final : public QWidget {
public:
    explicit RacesPane(ModelChanges& changes, QWidget* parent = nullptr);

    const std::vector<RaceGroupCard>& shown() const { return shown_; }

private:
    void refresh();
    QWidget* makeBody() const;

    ModelChanges& changes_;
    QScrollArea* scroll_;
    std::vector<RaceGroupCard> shown_;
    bool built_ = false;
};

} // namespace monitor
