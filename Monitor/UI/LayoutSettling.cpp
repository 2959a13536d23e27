#include "Monitor/UI/LayoutSettling.hpp"

#include <QLayout>
#include <QWidget>

namespace monitor {

void settleLayouts(QWidget& top) {
    // findChildren lists a widget before the widgets inside it: backwards, the innermost come first.
    // A layout that is up to date returns at once.
    const auto parts = top.findChildren<QWidget*>();
    for (auto part = parts.crbegin(); part != parts.crend(); ++part)
        if (QLayout* layout = (*part)->layout(); layout && !(*part)->isWindow()) layout->activate();
    if (QLayout* layout = top.layout()) layout->activate();
}

} // namespace monitor
