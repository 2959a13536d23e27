// What the monitor's tables of riders and bots draw alike: the tints of their cells, a text cell
// with narrow margins, the reserve bar, and the identity cell (flag, name, an optional mark, short
// id) with its kept flag images. Every text is drawn as plain text. GUI thread only.
#pragma once

#include "Monitor/RiderCells.hpp"
#include "Monitor/UI/TextStyles.hpp"

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStyleOptionViewItem>

#include <cstddef>
#include <map>
#include <string>
#include <tuple>

class QPainter;

namespace monitor {

QColor tintColour(CellTint tint, std::size_t gradeBand = 0);

// One line, left-aligned and cut with an ellipsis, 3 points in from the left and 2 from the right so
// numbers fit their fixed widths. The primary tint turns to the highlight's text on a selected row.
void paintCellText(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect,
                   const QString& text, CellTint tint, std::size_t gradeBand, const QFont& font);
// A thin rounded track 6 points in from each side, filled `share` (0 ... 1) of its length.
void paintShareBar(QPainter* painter, const QRect& cell, double share, const QColor& tint);

// The first cell of a row: flag, name, an optional mark of markSize, the short id in the caption-2
// monospaced style and the secondary colour, 4 points apart; the name gives way first.
class IdentityCell {
public:
    static constexpr int markSize = 12;

    struct Parts {
        const std::string& flag; // emoji
        const std::string& name;
        const std::string& shortID;
        bool italic = false;
        bool mark = false;
    };
    struct Layout {
        QRect flag, name, mark, shortID;
        QString nameText;
    };

    Layout layout(const QStyleOptionViewItem& option, const Parts& parts) const;
    // Draws everything but the mark, which the caller draws into the layout's mark.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const Parts& parts,
               const Layout& at) const;

private:
    const QImage& flagImage(const std::string& flag, const QFont& font, int height) const;

    static constexpr std::size_t maxFlagImages = 256; // at most a few megabytes
    mutable std::map<std::tuple<std::string, std::string, int>, QImage> flags_;
};

} // namespace monitor
