/*
 * Draws the cells that the rider and bot tables have in common. Text and share bars are painted in
 * one call, while the identity cell takes two steps: layout measures the parts and fixes their
 * rectangles, then paint draws into them. Both steps get the flag from the same kept images, so
 * the measured width is the drawn one. The painting functions leave their pen, font, brush or
 * render hint set on the painter, so a caller that draws on must set its own.
 */
#include "Monitor/UI/TableCells.hpp"

#include "Monitor/UI/Colours.hpp"
#include "Monitor/UI/ProfileView.hpp"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace monitor {

namespace {

constexpr int cellSpacing = 4; // points between the parts of the identity cell

} // namespace

// Only the grade tint reads gradeBand; an index past the last band takes the last band's colour.
QColor tintColour(CellTint tint, std::size_t gradeBand) {
    switch (tint) {
    case CellTint::primary:
        return Colours::primary();
    case CellTint::secondary:
        return Colours::secondary();
    case CellTint::green:
        return Colours::green();
    case CellTint::yellow:
        return Colours::yellow();
    case CellTint::pink:
        return Colours::pink();
    case CellTint::purple:
        return Colours::purple();
    case CellTint::grade:
        return ProfileView::bands()[std::min(gradeBand, profileBandCount - 1)];
    }
    // Reached only by a value outside the enumerators. With no default case above, a compiler can
    // warn about a new tint the switch leaves out.
    return Colours::primary();
}

void paintCellText(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect,
                   const QString& text, CellTint tint, std::size_t gradeBand, const QFont& font) {
    const QRect inner = rect.adjusted(3, 0, -2, 0);
    painter->setFont(font);
    const bool selected = option.state & QStyle::State_Selected;
    painter->setPen(selected && tint == CellTint::primary ? option.palette.color(QPalette::HighlightedText)
                                                          : tintColour(tint, gradeBand));
    // Cut with the metrics of the font it is drawn in, so that the ellipsis falls inside the
    // margins: a cell 60 wide leaves 55 for the text.
    painter->drawText(inner, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(font).elidedText(text, Qt::ElideRight, inner.width()));
}

// The share is used as given, so the caller keeps it within 0 to 1. In a cell 112 wide the track
// is 100 long, and a share of 0.25 fills 25 of it.
void paintShareBar(QPainter* painter, const QRect& cell, double share, const QColor& tint) {
    const QRectF track(cell.left() + 6, cell.center().y() - 2, std::max(0, cell.width() - 12), 4);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Colours::faded(Colours::secondary(), 0.3));
    painter->drawRoundedRect(track, 2, 2);
    painter->setBrush(tint);
    painter->drawRoundedRect(QRectF(track.left(), track.top(), track.width() * share, track.height()), 2, 2);
}

// Works from left to right with x as the start of the next part. An absent flag or mark takes
// neither width nor spacing.
IdentityCell::Layout IdentityCell::layout(const QStyleOptionViewItem& option, const Parts& parts) const {
    Layout out;
    const QRect rect = option.rect.adjusted(cellSpacing, 0, -cellSpacing, 0);
    QFont nameFont = option.font;
    nameFont.setItalic(parts.italic);
    const QFontMetrics name(nameFont);
    // Must stay the same font as the one paint sets for the short id, or the id's rectangle would
    // not fit its text.
    const QFontMetrics small(TextStyles::font(TextStyle::caption2, option.font, false, true));
    const QString id = QString::fromStdString(parts.shortID);
    int x = rect.left();
    const int flagWidth = parts.flag.empty() ? 0 : flagImage(parts.flag, option.font, rect.height()).width();
    out.flag = QRect(x, rect.top(), flagWidth, rect.height());
    x += flagWidth + (flagWidth ? cellSpacing : 0);
    const int idWidth = small.horizontalAdvance(id);
    const int markWidth = parts.mark ? markSize + cellSpacing : 0;
    // The name gets what the other parts leave. In a cell 120 wide starting at 0, x is 24 after a
    // flag of 16; with a mark and an id 30 wide, 115 - 24 - 16 - 30 - 4 leaves 41.
    const int room = std::max(0, rect.right() - x - markWidth - idWidth - cellSpacing);
    out.nameText = name.elidedText(QString::fromStdString(parts.name), Qt::ElideRight, room);
    const int nameWidth = name.horizontalAdvance(out.nameText);
    out.name = QRect(x, rect.top(), nameWidth, rect.height());
    x += nameWidth + cellSpacing;
    if (parts.mark) {
        out.mark = QRect(x, rect.center().y() - markSize / 2, markSize, markSize);
        x += markSize + cellSpacing;
    }
    out.shortID = QRect(x, rect.top(), idWidth, rect.height());
    return out;
}

// Needs the layout made from the same option and parts. The name is drawn in the pen the caller
// has set, and the pen is the secondary colour afterwards.
void IdentityCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const Parts& parts,
                         const Layout& at) const {
    if (!parts.flag.empty())
        painter->drawImage(at.flag.topLeft(), flagImage(parts.flag, option.font, at.flag.height()));
    QFont nameFont = option.font;
    nameFont.setItalic(parts.italic);
    painter->setFont(nameFont);
    painter->drawText(at.name, Qt::AlignLeft | Qt::AlignVCenter, at.nameText);
    painter->setFont(TextStyles::font(TextStyle::caption2, option.font, false, true));
    painter->setPen(Colours::secondary());
    painter->drawText(at.shortID, Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(parts.shortID));
}

// Colour emoji come as compressed bitmaps that the font engine decodes whenever it measures or draws
// them, so each flag is drawn once per font and height and kept, its width with it. Flags come from
// the network: the kept ones are bounded.
const QImage& IdentityCell::flagImage(const std::string& flag, const QFont& font, int height) const {
    // The height is part of the key because it is the height of the image, so a table with other
    // row heights gets its own copies.
    const auto key = std::make_tuple(flag, font.key().toStdString(), height);
    auto found = flags_.find(key);
    if (found != flags_.end()) return found->second;
    // At the limit all images go at once, which ends any reference returned earlier; both callers
    // use theirs straight away.
    if (flags_.size() >= maxFlagImages) flags_.clear();
    const QString text = QString::fromStdString(flag);
    // At least 1 by 1, because an image with an empty side is null and cannot be painted on.
    const QSize size(std::max(1, QFontMetrics(font).horizontalAdvance(text)), std::max(1, height));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter draw(&image);
    draw.setFont(font);
    draw.setPen(Colours::primary());
    draw.drawText(QRect(QPoint(), size), Qt::AlignLeft | Qt::AlignVCenter, text);
    // The painter has to let go of the image before it is moved into the map.
    draw.end();
    return flags_.emplace(key, std::move(image)).first->second;
}

} // namespace monitor
