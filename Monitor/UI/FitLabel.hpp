// A one-line label that shrinks its font to fit its width, down to a smallest scale, and only
// past that cuts the text with an ellipsis. Its text is always plain: markup shows as typed.
#pragma once

#include <QString>
#include <QWidget>

namespace monitor {

class FitLabel final : public QWidget {
public:
    // `minimumScale`: the smallest fraction of the font's size the text may shrink to (0.6: 60 %).
    explicit FitLabel(const QString& text = {}, double minimumScale = 0.6, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    void setAlignment(Qt::Alignment alignment);
    void setColour(const QColor& colour);
    double minimumScale() const { return minimumScale_; }

    // The fraction of the font's size the text is drawn at in `width` pixels (minimumScale when
    // even that does not fit: the text is then cut).
    double scaleFor(int width) const;
    // What shows at the present width: the text, or its cut form.
    QString shownText() const;

    QSize sizeHint() const override;
    // As wide as the text at the smallest scale.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QFont fontAt(double scale) const;

    QString text_;
    double minimumScale_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
};

} // namespace monitor
