#include "Monitor/UI/BoardLines.hpp"

#include "Monitor/UI/Colours.hpp"
#include "Monitor/UI/SymbolIcons.hpp"
#include "Monitor/UI/TextStyles.hpp"

#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>

#include <algorithm>

namespace monitor {

namespace {

int symbolSize(const QFont& font) {
    return QFontMetrics(font).ascent();
}

// Symbols are drawn often and at few sizes: each rendering is kept.
const QImage& symbolImage(const QString& name, int pixels, const QColor& ink) {
    static QHash<QString, QImage> kept;
    const QString key = name + QLatin1Char('/') + QString::number(pixels) + QLatin1Char('/') +
                        QString::number(ink.rgba(), 16);
    auto found = kept.find(key);
    if (found == kept.end()) found = kept.insert(key, SymbolIcons::render(name.toStdString(), pixels, ink));
    return *found;
}

// A text's width in a font, kept: measuring a colour emoji decodes its PNG each time.
int textAdvance(const QFont& font, const QString& text) {
    static QHash<QString, int> kept;
    const QString key = font.key() + QLatin1Char('|') + text;
    if (const auto found = kept.constFind(key); found != kept.constEnd()) return *found;
    if (kept.size() > 4096) kept.clear(); // names come and go: start afresh now and then
    return *kept.insert(key, QFontMetrics(font).horizontalAdvance(text));
}

// The text cut with an ellipsis to `width`, unchanged when it fits.
QString fitted(const QFont& font, const QString& text, int width) {
    if (textAdvance(font, text) <= width) return text;
    return QFontMetrics(font).elidedText(text, Qt::ElideRight, std::max(0, width));
}

// Draws a one-line text from its baseline's left end through a kept image of it: the board draws
// the same names every second, and a colour emoji (every rider's flag) costs a PNG decoding each
// time it is drawn afresh.
void drawKeptText(QPainter& painter, QPoint at, const QString& text, const QFont& font,
                  const QColor& colour) {
    constexpr int slack = 2; // for glyphs reaching past their advance
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const QFontMetrics metrics(font);
    const QString key = QStringLiteral("board|") + font.key() + QLatin1Char('|') +
                        QString::number(colour.rgba(), 16) + QLatin1Char('|') + QString::number(ratio) +
                        QLatin1Char('|') + text;
    QPixmap kept;
    if (!QPixmapCache::find(key, &kept)) {
        const QSize size(textAdvance(font, text) + 2 * slack, metrics.height());
        QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter drawing(&image);
        drawing.setFont(font);
        drawing.setPen(colour);
        drawing.drawText(QPoint(slack, metrics.ascent()), text);
        drawing.end();
        kept = QPixmap::fromImage(std::move(image));
        QPixmapCache::insert(key, kept);
    }
    painter.drawPixmap(QPoint(at.x() - slack, at.y() - metrics.ascent()), kept);
}

// What one span takes before the line shares out its room.
struct Measure {
    int width = 0;
    int ascent = 0; // above the baseline, padding included
    int descent = 0;
    int height = 0;
};

Measure measure(const BoardSpan& span) {
    Measure m;
    switch (span.kind) {
    case BoardSpan::Kind::stretch:
        return m;
    case BoardSpan::Kind::symbol: {
        const int size = symbolSize(span.font);
        m.width = span.frame > 0 ? span.frame : size;
        m.height = size;
        // A symbol sits on the baseline, as tall as the capitals.
        m.ascent = size;
        m.descent = 0;
        return m;
    }
    case BoardSpan::Kind::text: {
        const QFontMetrics metrics(span.font);
        m.width = span.frame > 0 ? span.frame : textAdvance(span.font, span.text) + 2 * span.padding.width();
        m.ascent = metrics.ascent() + span.padding.height();
        m.descent = metrics.descent() + span.padding.height();
        m.height = m.ascent + m.descent;
        return m;
    }
    }
    return m;
}

} // namespace

BoardSpan BoardSpan::label(const QString& text, const QFont& font, const QColor& colour) {
    BoardSpan span;
    span.text = text;
    span.font = font;
    span.colour = colour;
    return span;
}

BoardSpan BoardSpan::symbol(const char* name, const QFont& font, const QColor& colour) {
    BoardSpan span = label(QString::fromUtf8(name), font, colour);
    span.kind = Kind::symbol;
    return span;
}

BoardSpan BoardSpan::stretch() {
    BoardSpan span;
    span.kind = Kind::stretch;
    return span;
}

namespace {

// Where a line's spans go in a width: each span's width, the shared baseline's distance from the
// top, and the height, a wrapped text's lines included.
struct Placement {
    std::vector<Measure> measures;
    std::vector<int> widths;
    int ascent = 0;
    int descent = 0;
    int height = 0;
};

int wrapFlags() {
    return Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
}

Placement place(const BoardLine& line, int width) {
    Placement p;
    const auto& spans = line.spans;
    p.measures.reserve(spans.size());
    int used = 0, stretches = 0, tallest = 0;
    for (const BoardSpan& span : spans) {
        p.measures.push_back(span.wraps ? Measure{} : measure(span));
        p.ascent = std::max(p.ascent, p.measures.back().ascent);
        p.descent = std::max(p.descent, p.measures.back().descent);
        tallest = std::max(tallest, p.measures.back().height);
        used += p.measures.back().width;
        stretches += span.kind == BoardSpan::Kind::stretch;
    }
    if (!spans.empty()) used += line.spacing * static_cast<int>(spans.size() - 1);
    // Too little room: the shrinking spans give up what is missing, the last first (a place
    // before a title, a next-race note before a course's name).
    int over = used - width;
    for (std::size_t i = spans.size(); i-- > 0 && over > 0;) {
        if (!spans[i].shrinks) continue;
        const int cut = std::min(over, p.measures[i].width);
        p.measures[i].width -= cut;
        over -= cut;
    }
    const int spare = std::max(0, width - used);
    p.widths.reserve(spans.size());
    for (std::size_t i = 0; i < spans.size(); ++i) {
        if (spans[i].kind == BoardSpan::Kind::stretch)
            p.widths.push_back(stretches > 0 ? spare / stretches : 0);
        else if (spans[i].wraps)
            p.widths.push_back(spare);
        else
            p.widths.push_back(p.measures[i].width);
    }
    p.height = line.baseline ? std::max(p.ascent + p.descent, tallest) : tallest;
    if (line.wraps()) {
        const BoardSpan& span = spans.back();
        const QFontMetrics metrics(span.font);
        p.ascent = std::max(p.ascent, metrics.ascent());
        const QRect box =
            metrics.boundingRect(QRect(0, 0, std::max(1, p.widths.back()), 1 << 20), wrapFlags(), span.text);
        // The first line's baseline is the line's; the rest hang below it.
        p.height = std::max({p.height, p.ascent + p.descent, p.ascent - metrics.ascent() + box.height()});
    }
    return p;
}

} // namespace

int BoardLine::height(int width) const {
    return place(*this, width).height;
}

void BoardLine::paint(QPainter& painter, const QRect& rect) const {
    const Placement p = place(*this, rect.width());
    const int baselineY = wraps() ? rect.top() + p.ascent
                                  : rect.top() + (rect.height() - (p.ascent + p.descent)) / 2 + p.ascent;

    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    int x = rect.left();
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const BoardSpan& span = spans[i];
        const Measure& m = p.measures[i];
        const int width = p.widths[i];
        if (span.kind == BoardSpan::Kind::symbol) {
            const int size = m.height;
            const int left = x + (span.frame > 0 ? (span.frame - size) / 2 : 0);
            const int top = baseline ? baselineY - size : rect.top() + (rect.height() - size) / 2;
            const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
            painter.drawImage(QRect(left, top, size, size),
                              symbolImage(span.text, qRound(size * ratio), span.colour));
        } else if (span.kind == BoardSpan::Kind::text && span.wraps && width > 0) {
            const QFontMetrics metrics(span.font);
            const QRect box(x, baselineY - metrics.ascent(), width,
                            rect.bottom() - (baselineY - metrics.ascent()) + 1);
            painter.setClipRect(box);
            painter.setFont(span.font);
            painter.setPen(span.colour);
            painter.drawText(box, wrapFlags(), span.text);
            painter.setClipping(false);
        } else if (span.kind == BoardSpan::Kind::text && width > 0) {
            const int pad = span.padding.width();
            const QString shown = fitted(span.font, span.text, width - 2 * pad);
            const int textWidth = textAdvance(span.font, shown);
            int textX = x + pad;
            if (span.frame > 0 && (span.alignment & Qt::AlignRight)) textX = x + width - pad - textWidth;
            if (span.frame > 0 && (span.alignment & Qt::AlignHCenter)) textX = x + (width - textWidth) / 2;
            const int textBaseline =
                baseline ? baselineY : rect.top() + (rect.height() - m.height) / 2 + m.ascent;
            if (span.fill) {
                const QRectF badge(x, textBaseline - m.ascent, width, m.height);
                const double radius = span.radius < 0 ? badge.height() / 2 : span.radius;
                QPainterPath path;
                path.addRoundedRect(badge, radius, radius);
                painter.fillPath(path, *span.fill);
            }
            drawKeptText(painter, QPoint(textX, textBaseline), shown, span.font, span.colour);
        }
        x += width + spacing;
    }
    painter.restore();
}

QFont heavyFont(double points, const QFont& base, bool monospaced) {
    QFont font = TextStyles::sized(points, base, monospaced);
    font.setWeight(QFont::Black);
    return font;
}

QString lineText(const BoardLine& line) {
    QStringList parts;
    for (const BoardSpan& span : line.spans)
        if (span.kind == BoardSpan::Kind::text) parts << span.text;
    return parts.join(QStringLiteral(" | "));
}

BoardCard::BoardCard(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BoardCard::setLines(const Look& look, std::vector<BoardLine> lines) {
    const int before = sizeHint().height();
    look_ = look;
    lines_ = std::move(lines);
    wraps_ = std::any_of(lines_.begin(), lines_.end(), [](const BoardLine& line) { return line.wraps(); });
    if (wraps_ || sizeHint().height() != before) updateGeometry();
    update();
}

int BoardCard::heightForWidth(int width) const {
    int height = 2 * look_.inset;
    const int inner = width - 2 * look_.inset;
    for (std::size_t i = 0; i < lines_.size(); ++i)
        height += lines_[i].height(inner) + (i > 0 ? look_.spacing : 0);
    return height;
}

QStringList BoardCard::texts() const {
    QStringList out;
    for (const BoardLine& line : lines_)
        out << lineText(line);
    return out;
}

QSize BoardCard::sizeHint() const {
    constexpr int width = 230;
    return {width, heightForWidth(width)};
}

QSize BoardCard::minimumSizeHint() const {
    return {2 * look_.inset, wraps_ ? 2 * look_.inset : sizeHint().height()};
}

void BoardCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(frame, look_.radius, look_.radius);
    painter.fillPath(outline, Colours::faded(Qt::white, look_.fill));
    if (look_.border) {
        painter.setPen(QPen(*look_.border, 1));
        painter.drawPath(outline);
    }
    int y = look_.inset;
    const int width = this->width() - 2 * look_.inset;
    for (const BoardLine& line : lines_) {
        const int height = line.height(width);
        line.paint(painter, QRect(look_.inset, y, width, height));
        y += height + look_.spacing;
    }
}

BoardLineView::BoardLineView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BoardLineView::setLine(BoardLine line) {
    const int before = line_.height(width());
    line_ = std::move(line);
    if (line_.height(width()) != before) updateGeometry();
    update();
}

QSize BoardLineView::sizeHint() const {
    return {400, line_.height(width())};
}

QSize BoardLineView::minimumSizeHint() const {
    return {0, line_.height(width())};
}

void BoardLineView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    line_.paint(painter, rect());
}

} // namespace monitor
