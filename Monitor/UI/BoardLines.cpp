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

int symbolSizeFor(const QFont& font) {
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
        const int size = symbolSizeFor(span.font);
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

// Where a line's spans go in a width: each span's width, and the rows they make (one, but where a
// flowing line is too narrow), each with its spans, its top, height and shared baseline, a wrapped
// text's lines included.
struct Row {
    std::size_t begin = 0, end = 0; // the spans [begin, end)
    int top = 0;
    int height = 0;
    int ascent = 0; // the baseline's distance from the row's top
    int descent = 0;
};

struct Placement {
    std::vector<Measure> measures;
    std::vector<int> widths;
    std::vector<Row> rows;
    int height = 0;
};

constexpr int rowGap = 2; // between the rows of a flowing line

int wrapFlags() {
    return Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
}

std::vector<Measure> measures(const BoardLine& line) {
    std::vector<Measure> all;
    all.reserve(line.spans.size());
    for (const BoardSpan& span : line.spans)
        all.push_back(span.wraps ? Measure{} : measure(span));
    return all;
}

// The width the spans [begin, end) take side by side.
int usedWidth(const BoardLine& line, const std::vector<Measure>& measures, std::size_t begin,
              std::size_t end) {
    int used = 0;
    for (std::size_t i = begin; i < end; ++i)
        used += measures[i].width;
    return used + line.spacing * static_cast<int>(end > begin ? end - begin - 1 : 0);
}

// The rows' spans in `width`: all on one row, but for a flowing line too narrow for them, which
// starts a row before each span that would go past the end. A flexible space goes with the span
// after it, so that what it pushes to the far end stays there.
std::vector<Row> rowsOf(const BoardLine& line, const std::vector<Measure>& measures, int width) {
    const std::size_t count = line.spans.size();
    if (!line.flows || usedWidth(line, measures, 0, count) <= width) return {Row{0, count}};
    std::vector<Row> rows{Row{0, 0}};
    for (std::size_t i = 0; i < count; ++i) {
        Row& row = rows.back();
        const bool stretch = line.spans[i].kind == BoardSpan::Kind::stretch;
        if (!stretch && i > row.begin && usedWidth(line, measures, row.begin, i + 1) > width) {
            std::size_t from = i;
            if (line.spans[i - 1].kind == BoardSpan::Kind::stretch && i - 1 > row.begin) from = i - 1;
            row.end = from;
            rows.push_back(Row{from, 0});
        }
    }
    rows.back().end = count;
    return rows;
}

// Shares out a row's width between its spans and measures its height.
void placeRow(const BoardLine& line, Placement& p, Row& row, int width) {
    const auto& spans = line.spans;
    int tallest = 0, stretches = 0;
    for (std::size_t i = row.begin; i < row.end; ++i) {
        row.ascent = std::max(row.ascent, p.measures[i].ascent);
        row.descent = std::max(row.descent, p.measures[i].descent);
        tallest = std::max(tallest, p.measures[i].height);
        stretches += spans[i].kind == BoardSpan::Kind::stretch;
    }
    const int used = usedWidth(line, p.measures, row.begin, row.end);
    // Too little room: the shrinking spans give up what is missing, the last first (a place
    // before a title, a next-race note before a course's name).
    int over = used - width;
    for (std::size_t i = row.end; i-- > row.begin && over > 0;) {
        if (!spans[i].shrinks) continue;
        const int cut = std::min(over, p.measures[i].width);
        p.measures[i].width -= cut;
        over -= cut;
    }
    const int spare = std::max(0, width - used);
    const bool wraps = row.end == spans.size() && line.wraps();
    // A wrapping text after a flexible space sits at the far end on one line where it fits, and
    // takes the whole of what is left, over more lines, where it does not.
    int wrapWidth = spare;
    if (wraps && stretches > 0) {
        const BoardSpan& last = spans.back();
        wrapWidth = std::min(spare, textAdvance(last.font, last.text) + 1);
    }
    const int stretchRoom = wraps ? spare - wrapWidth : spare;
    for (std::size_t i = row.begin; i < row.end; ++i) {
        if (spans[i].kind == BoardSpan::Kind::stretch)
            p.widths[i] = stretches > 0 ? stretchRoom / stretches : 0;
        else if (spans[i].wraps)
            p.widths[i] = wrapWidth;
        else
            p.widths[i] = p.measures[i].width;
    }
    row.height = line.baseline ? std::max(row.ascent + row.descent, tallest) : tallest;
    if (wraps) {
        const BoardSpan& span = spans.back();
        const QFontMetrics metrics(span.font);
        row.ascent = std::max(row.ascent, metrics.ascent());
        const QRect box =
            metrics.boundingRect(QRect(0, 0, std::max(1, p.widths.back()), 1 << 20), wrapFlags(), span.text);
        // The first line's baseline is the line's; the rest hang below it.
        row.height =
            std::max({row.height, row.ascent + row.descent, row.ascent - metrics.ascent() + box.height()});
    }
}

Placement place(const BoardLine& line, int width) {
    Placement p;
    p.measures = measures(line);
    p.widths.assign(line.spans.size(), 0);
    p.rows = rowsOf(line, p.measures, width);
    int top = 0;
    for (Row& row : p.rows) {
        row.top = top;
        placeRow(line, p, row, width);
        top += row.height + rowGap;
    }
    p.height = top - rowGap;
    return p;
}

} // namespace

int BoardLine::height(int width) const {
    return place(*this, width).height;
}

bool BoardLine::fits(int width) const {
    const std::vector<Measure> all = measures(*this);
    for (const Row& row : rowsOf(*this, all, width))
        if (usedWidth(*this, all, row.begin, row.end) > width) return false;
    return true;
}

void BoardLine::paint(QPainter& painter, const QRect& rect) const {
    const Placement p = place(*this, rect.width());
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    // Span `i` from `x`, in a row from `top`, `height` tall, its texts on `rowBaseline`.
    const auto draw = [&](std::size_t i, int x, int top, int height, int rowBaseline) {
        const BoardSpan& span = spans[i];
        const Measure& m = p.measures[i];
        const int width = p.widths[i];
        if (span.kind == BoardSpan::Kind::symbol) {
            const int size = m.height;
            const int left = x + (span.frame > 0 ? (span.frame - size) / 2 : 0);
            const int symbolTop = baseline ? rowBaseline - size : top + (height - size) / 2;
            const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
            painter.drawImage(QRect(left, symbolTop, size, size),
                              symbolImage(span.text, qRound(size * ratio), span.colour));
        } else if (span.kind == BoardSpan::Kind::text && span.wraps && width > 0) {
            const QFontMetrics metrics(span.font);
            const QRect box(x, rowBaseline - metrics.ascent(), width,
                            top + height - (rowBaseline - metrics.ascent()));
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
            const int textBaseline = baseline ? rowBaseline : top + (height - m.height) / 2 + m.ascent;
            if (span.fill) {
                const QRectF badge(x, textBaseline - m.ascent, width, m.height);
                const double radius = span.radius < 0 ? badge.height() / 2 : span.radius;
                QPainterPath path;
                path.addRoundedRect(badge, radius, radius);
                painter.fillPath(path, *span.fill);
            }
            drawKeptText(painter, QPoint(textX, textBaseline), shown, span.font, span.colour);
        }
    };
    for (const Row& row : p.rows) {
        // One row fills the rect, its texts' baseline centred in it; a wrapping text's first line
        // is at the top.
        const int top = rect.top() + row.top;
        const int height = p.rows.size() == 1 ? rect.height() : row.height;
        const bool wrapped = row.end == spans.size() && wraps();
        const int baselineY =
            wrapped ? top + row.ascent : top + (height - (row.ascent + row.descent)) / 2 + row.ascent;
        int x = rect.left();
        for (std::size_t i = row.begin; i < row.end; ++i) {
            draw(i, x, top, height, baselineY);
            x += p.widths[i] + spacing;
        }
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
    wraps_ = std::any_of(lines_.begin(), lines_.end(),
                         [](const BoardLine& line) { return line.wraps() || line.flows; });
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
    const bool flows = hasHeightForWidth();
    line_ = std::move(line);
    if (line_.height(width()) != before || hasHeightForWidth() != flows) updateGeometry();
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
