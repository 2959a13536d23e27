// A stepper without a field of its own: a minus and a plus button over a whole number held to a
// range, for a row whose label already shows the value. GUI thread only.
#pragma once

#include <QWidget>

#include <cstdint>

class QToolButton;

namespace monitor {

class Stepper final : public QWidget {
    Q_OBJECT
public:
    Stepper(std::int64_t low, std::int64_t high, QWidget* parent = nullptr);

    std::int64_t value() const { return value_; }
    // Shows the value, held to the range, without telling anyone.
    void setValue(std::int64_t value);
    // As a press of a button does: held to the range, told when it changed.
    void step(std::int64_t by);

    QToolButton& down() { return *down_; }
    QToolButton& up() { return *up_; }

Q_SIGNALS:
    void valueChanged(std::int64_t value);

private:
    void enableButtons();

    std::int64_t low_, high_, value_;
    QToolButton* down_;
    QToolButton* up_;
};

} // namespace monitor
