/*
 * Holds a number between two bounds and moves it by one per click, or repeatedly while a button is
 * held. Both ways of changing it clamp, then grey out the button at a reached bound; only step()
 * emits valueChanged.
 */
#include "Monitor/UI/Stepper.hpp"

#include <QHBoxLayout>
#include <QToolButton>

#include <algorithm>

namespace monitor {

Stepper::Stepper(std::int64_t low, std::int64_t high, QWidget* parent)
    : QWidget(parent), low_(low), high_(high), value_(low), down_(new QToolButton), up_(new QToolButton) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    down_->setText(QStringLiteral("\u2212"));
    up_->setText(QStringLiteral("+"));
    down_->setAutoRepeat(true);
    up_->setAutoRepeat(true);
    row->addWidget(down_);
    row->addWidget(up_);
    connect(down_, &QToolButton::clicked, this, [this] { step(-1); });
    connect(up_, &QToolButton::clicked, this, [this] { step(1); });
    enableButtons();
}

void Stepper::setValue(std::int64_t value) {
    value_ = std::clamp(value, low_, high_);
    enableButtons();
}

void Stepper::step(std::int64_t by) {
    const std::int64_t next = std::clamp(value_ + by, low_, high_);
    // At a bound nothing changes and nothing is told: at 5 in a range of 1 to 5, step(1) clamps 6
    // back to 5 and returns.
    if (next == value_) return;
    value_ = next;
    enableButtons();
    Q_EMIT valueChanged(value_);
}

void Stepper::enableButtons() {
    down_->setEnabled(value_ > low_);
    up_->setEnabled(value_ < high_);
}

} // namespace monitor
