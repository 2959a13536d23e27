// The two pages made only for pictures: the monitor page (header, figures, age bands, every map group
// with a small map of each course, the first riders, the races) and the bots page (the fleet, its
// spreads, the network's bots by operator, one line per own bot). Columns of text lines in fixed
// colours on the snapshot background, whatever the window's look; their size follows their content.
// Monitor/SnapshotTexts writes the lines. GUI thread only.
#pragma once

#include "Monitor/SnapshotTexts.hpp"

#include <QColor>
#include <QFont>
#include <QWidget>

namespace monitor {

// The dark background of every snapshot picture.
QColor snapshotBackground();

// The pictures' text styles, in points that the pictures draw as logical pixels.
enum class SnapshotStyle : std::uint8_t { header, figures, line, group, cellTitle, row, race };
QFont snapshotFont(SnapshotStyle style);

class MonitorSnapshotView final : public QWidget {
public:
    explicit MonitorSnapshotView(const MonitorSnapshotLines& lines, QWidget* parent = nullptr);
};

class BotsSnapshotView final : public QWidget {
public:
    explicit BotsSnapshotView(const BotsSnapshotLines& lines, QWidget* parent = nullptr);
};

} // namespace monitor
