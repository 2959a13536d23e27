// The race strip drawn: the track, lap marks, sprint and KOM dots, the finish flag and the group
// bars with their labels (Monitor/RaceStrip.hpp works out where). No background of its own: it
// draws over whatever its parent shows. GUI thread only.
#pragma once

#include "Monitor/RaceStrip.hpp"

#include <QWidget>

class QPainter;

namespace monitor {

class RaceStripView final : public QWidget {
public:
    // The broadcast board gives the strip this height.
    static constexpr int boardHeight = 74;

    explicit RaceStripView(QWidget* parent = nullptr);

    const RaceStrip& strip() const { return strip_; }
    void setStrip(RaceStrip strip);

    // Draws a strip into a canvas of `size` points, as the widget does.
    static void paint(QPainter& painter, const RaceStrip& strip, QSizeF size, const QFont& font);

    QSize sizeHint() const override { return {600, boardHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RaceStrip strip_;
};

} // namespace monitor
