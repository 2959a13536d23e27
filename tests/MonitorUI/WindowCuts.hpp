// What a window shows cut: texts and controls that a parent's edge, the window's edge or their own
// width cuts, and tables whose columns run past their view with no bar to scroll to them. Shared by
// the window's tests and ui_live_window, which reports it beside its pictures.
#pragma once

#include "Monitor/UI/BoardLines.hpp"
#include "Monitor/UI/FitLabel.hpp"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSlider>
#include <QTableView>
#include <QWidget>

#include <string>
#include <vector>

namespace uitest {

// The part of a widget its ancestors up to `top` leave on screen, in top's coordinates; with
// `scrolling`, a list that scrolls up and down cuts only at its sides (what is below its view is
// reached by scrolling).
inline QRect shownPart(const QWidget* widget, const QWidget* top, bool scrolling = false) {
    QRect part(widget->mapTo(top, QPoint(0, 0)), widget->size());
    bool scrolled = false; // inside a list that scrolls up and down: only the sides cut
    for (const QWidget* up = widget->parentWidget(); up && up != top; up = up->parentWidget()) {
        QRect box(up->mapTo(top, QPoint(0, 0)), up->size());
        const auto* area =
            up->parentWidget() ? qobject_cast<const QAbstractScrollArea*>(up->parentWidget()) : nullptr;
        scrolled = scrolled ||
                   (scrolling && area && area->viewport() == up && area->verticalScrollBar()->isVisible());
        if (scrolled) box = QRect(box.left(), part.top(), box.width(), std::max(part.height(), 1));
        part &= box;
    }
    QRect window = top->rect();
    if (scrolled) window = QRect(window.left(), part.top(), window.width(), std::max(part.height(), 1));
    return part & window;
}

inline bool inScrollArea(const QWidget* widget) {
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(up)) return true;
    return false;
}

inline std::string named(const QWidget* widget, const QString& text) {
    return std::string(widget->metaObject()->className()) + " \"" + text.left(40).toStdString() + "\"";
}

// Whether a label's text takes more room than the label has.
inline bool textOverflows(const QLabel* label) {
    if (label->wordWrap()) return label->heightForWidth(label->width()) > label->height();
    return label->minimumSizeHint().width() > label->width();
}

// Everything `window` shows cut, one line each.
inline std::vector<std::string> cutParts(const QWidget& window) {
    std::vector<std::string> cut;
    const auto shownWhole = [&](const QWidget* widget) {
        return shownPart(widget, &window, true).size() == widget->size();
    };
    const auto shows = [&](const QWidget* widget) {
        const QRect part = shownPart(widget, &window, true);
        return " (" + std::to_string(part.width()) + "x" + std::to_string(part.height()) + " of " +
               std::to_string(widget->width()) + "x" + std::to_string(widget->height()) + " shown)";
    };
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&window) || widget->width() <= 0 || widget->height() <= 0) continue;
        // Inside a table's view the cells are the table's, judged below.
        bool inTable = false;
        for (const QWidget* up = widget->parentWidget(); up && !inTable; up = up->parentWidget())
            inTable = qobject_cast<const QAbstractItemView*>(up) != nullptr;
        if (inTable) continue;
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            if (label->text().isEmpty()) continue; // a picture, or nothing yet
            if (!shownWhole(label))
                cut.push_back(named(label, label->text()) + " cut by its parent" + shows(label));
            else if (textOverflows(label))
                cut.push_back(named(label, label->text()) + " wider than its box");
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            if (!shownWhole(button))
                cut.push_back(named(button, button->text()) + " cut by its parent" + shows(widget));
            else if (button->width() < button->minimumSizeHint().width())
                cut.push_back(named(button, button->text()) + " narrower than its text");
        } else if (qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
                   qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QSlider*>(widget)) {
            if (!shownWhole(widget)) cut.push_back(named(widget, {}) + " cut by its parent" + shows(widget));
        } else if (const auto* fit = dynamic_cast<const monitor::FitLabel*>(widget)) {
            if (!shownWhole(fit))
                cut.push_back(named(fit, fit->text()) + " cut by its parent" + shows(widget));
            else if (fit->shownText() != fit->text())
                cut.push_back(named(fit, fit->text()) + " cut short");
        } else if (const auto* line = dynamic_cast<const monitor::BoardLineView*>(widget)) {
            const QString text = monitor::lineText(line->line());
            if (!shownWhole(line))
                cut.push_back("line \"" + text.left(60).toStdString() + "\" cut by its parent" +
                              shows(widget));
            else if (!line->line().fits(line->width()))
                cut.push_back("line \"" + text.left(60).toStdString() + "\" cut short");
        } else if (const auto* table = qobject_cast<const QTableView*>(widget)) {
            if (!shownWhole(table)) cut.push_back(named(table, {}) + " cut by its parent" + shows(widget));
            const int columns = table->horizontalHeader()->length();
            if (columns > table->viewport()->width() && !table->horizontalScrollBar()->isVisible())
                cut.push_back(named(table, {}) + " columns past its view with no bar");
        }
    }
    return cut;
}

} // namespace uitest
