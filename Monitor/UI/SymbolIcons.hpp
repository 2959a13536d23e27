// The icons the panes show by symbol name (the names the model's log lines, the bot styles and the
// panes use), drawn by this project as small SVGs on a 24 × 24 grid in one ink colour. A name
// without a drawing gets a plain dot, so every line still has its icon.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QIcon>
#include <QImage>

#include <string_view>
#include <vector>

namespace monitor {

class SymbolIcons {
public:
    static bool has(std::string_view name);
    // Every name with a drawing of its own.
    static std::vector<std::string_view> names();
    // The SVG document for the name in `ink`.
    static QByteArray svg(std::string_view name, const QColor& ink);
    // The icon rendered at `pixels` square on a transparent background.
    static QImage render(std::string_view name, int pixels, const QColor& ink);
    static QIcon icon(std::string_view name, const QColor& ink);
};

} // namespace monitor
