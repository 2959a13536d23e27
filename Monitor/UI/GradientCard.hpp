// A card on a rounded rectangle filled with a left-to-right linear gradient (by default purple at
// 22 % opacity to cyan at 10 %), holding a column of parts with an inset on every side.
#pragma once

#include <QColor>
#include <QWidget>

class QVBoxLayout;

namespace monitor {

class GradientCard final : public QWidget {
public:
    struct Look {
        QColor from{175, 82, 222, 56}; // purple, 22 %
        QColor to{50, 173, 230, 26};   // cyan, 10 %
        double cornerRadius = 12;
        int inset = 14;
        int spacing = 10;
    };

    explicit GradientCard(QWidget* parent = nullptr) : GradientCard(Look{}, parent) {}
    explicit GradientCard(const Look& look, QWidget* parent = nullptr);

    // The column the card's parts go into.
    QVBoxLayout* column() const { return column_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look look_;
    QVBoxLayout* column_;
};

} // namespace monitor
