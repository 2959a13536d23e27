#include "Monitor/UI/WheelFocus.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace monitor {

namespace {

// One filter for every guarded control. An event it ignores and reports handled is offered to the
// control's parents in turn, as Qt does with any wheel event a widget leaves unaccepted.
class UnfocusedWheel final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Wheel) return false;
        const auto* control = qobject_cast<QWidget*>(watched);
        if (!control || control->hasFocus()) return false;
        event->ignore();
        return true;
    }
};

QObject& filter() {
    // Parented to the application, so that it goes with it; made again for a later one.
    static QPointer<UnfocusedWheel> one;
    if (!one) one = new UnfocusedWheel(QCoreApplication::instance());
    return *one;
}

} // namespace

QWidget& wheelOnlyWithFocus(QWidget& control) {
    control.setFocusPolicy(Qt::StrongFocus);
    control.installEventFilter(&filter());
    return control;
}

} // namespace monitor
