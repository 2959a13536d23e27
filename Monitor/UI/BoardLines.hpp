// The painted lines the live board is made of: a line is texts, symbols and badges side by side, a
// flexible space pushing what follows it to the far end, each text cut with an ellipsis only where
// it may shrink (names). BoardCard draws a column of such lines on a rounded card; BoardLineView
// draws one line alone (the board's headers). Drawing instead of a widget per text keeps a board
// of a hundred rows cheap to refresh every second. Texts are always plain. GUI thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QPainter;

namespace monitor {

struct BoardSpan {
    enum class Kind { text, symbol, stretch };

    Kind kind = Kind::text;
    QString text; // a symbol's name for a symbol
    QFont font;   // a symbol is as tall as the font's cap height, a little more
    QColor colour;
    // Above 0: the span takes exactly this width, its content placed by `alignment`.
    int frame = 0;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool shrinks = false; // cut to what the line leaves it
    bool wraps = false;   // the last span: takes the rest of the line, over as many lines as it needs
    // A badge: the text on a rounded fill, padded by `padding` (x each side, y above and below).
    std::optional<QColor> fill{};
    QSize padding{};
    double radius = 0; // below 0: a capsule

    static BoardSpan label(const QString& text, const QFont& font, const QColor& colour);
    static BoardSpan symbol(const char* name, const QFont& font, const QColor& colour);
    static BoardSpan stretch();
};

struct BoardLine {
    std::vector<BoardSpan> spans;
    int spacing = 4;
    double opacity = 1;
    // Texts share their baseline; otherwise each span is centred in the line's height.
    bool baseline = true;
    // Where too narrow for its spans side by side: over as many rows as it needs, each row begun
    // before the span that would go past the end, rather than cutting a text.
    bool flows = false;

    // The height in `width` points (only a wrapping text or a flowing line makes it depend on the
    // width).
    int height(int width) const;
    bool wraps() const { return !spans.empty() && spans.back().wraps; }
    // Whether every span shows whole in `width` points: no text cut to an ellipsis, nothing past
    // the end of its row.
    bool fits(int width) const;
    // Draws the line in `rect` (its height is height(rect.width())).
    void paint(QPainter& painter, const QRect& rect) const;
};

class BoardCard final : public QWidget {
public:
    struct Look {
        double fill = 0.05; // white at this opacity
        std::optional<QColor> border{};
        int inset = 12;
        int spacing = 4;
        double radius = 12;
        bool operator==(const Look&) const = default;
    };

    explicit BoardCard(QWidget* parent = nullptr);

    void setLines(const Look& look, std::vector<BoardLine> lines);
    const std::vector<BoardLine>& lines() const { return lines_; }
    // Every text of the card, line by line, spans joined by " | ": what a test reads.
    QStringList texts() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return wraps_; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look look_;
    std::vector<BoardLine> lines_;
    bool wraps_ = false;
};

class BoardLineView final : public QWidget {
public:
    explicit BoardLineView(QWidget* parent = nullptr);

    void setLine(BoardLine line);
    const BoardLine& line() const { return line_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return line_.wraps() || line_.flows; }
    int heightForWidth(int width) const override { return line_.height(width); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BoardLine line_;
};

// The board's big figures and titles: `points` on the body scale of `base`, at the heaviest weight.
QFont heavyFont(double points, const QFont& base, bool monospaced = false);

// The texts of a line's spans joined by " | ".
QString lineText(const BoardLine& line);

} // namespace monitor
