/*
 * Makes icons from a built-in table of small SVG bodies, looked up by name and coloured on
 * request. The path runs one way: bodyOf() finds the body, svg() puts the ink in and wraps it into
 * a whole document, render() paints that into a square image, and icon() gathers several sizes of
 * it. An unknown name is no error anywhere on this path; it yields a plain dot, and has() tells
 * the two apart. Nothing is cached, so each call does the work again.
 */
#include "Monitor/UI/SymbolIcons.hpp"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <algorithm>
#include <array>
#include <utility>

namespace monitor {

namespace {

// The body of each drawing; "C" stands for the ink colour. Filled variants ("….fill") are solid,
// the others outlined.
constexpr std::
    array<std::pair<std::string_view, std::string_view>, 43>
        drawings{
            {
                {"antenna.radiowaves.left.and.right",
                 R"(<circle cx="12" cy="12" r="2" fill="C"/><path d="M12 14v8M7.5 7.5a6.4 6.4 0 0 0 0 9M16.5 7.5a6.4 6.4 0 0 1 0 9M4.5 4.5a10.6 10.6 0 0 0 0 15M19.5 4.5a10.6 10.6 0 0 1 0 15" stroke="C" stroke-width="2" fill="none" stroke-linecap="round"/>)"},
                {"arrow.clockwise",
                 R"(<path d="M19 12a7 7 0 1 1-2.1-5" stroke="C" stroke-width="2.2" fill="none" stroke-linecap="round"/><path d="M19 3v6h-6z" fill="C"/>)"},
                {"arrow.down.right.and.arrow.up.left",
                 R"(<path d="M4 4l6 6M20 20l-6-6" stroke="C" stroke-width="2.2" stroke-linecap="round"/><path d="M11 5v6H5zM13 19v-6h6z" fill="C"/>)"},
                {"arrow.triangle.merge",
                 R"(<path d="M5 21c0-6 7-7 7-13M19 21c0-6-7-7-7-13" stroke="C" stroke-width="2.2" fill="none" stroke-linecap="round"/><path d="M7 9l5-6 5 6z" fill="C"/>)"},
                {"arrow.triangle.swap",
                 R"(<path d="M4 8h13M20 16H7" stroke="C" stroke-width="2.2" stroke-linecap="round"/><path d="M16 3l5 5-5 5zM8 11l-5 5 5 5z" fill="C"/>)"},
                {"arrow.up.right",
                 R"(<path d="M5 19L18 6" stroke="C" stroke-width="2.4" stroke-linecap="round"/><path d="M9 4h11v11z" fill="C"/>)"},
                {"battery.0percent",
                 R"(<rect x="2" y="7" width="17" height="10" rx="2.5" stroke="C" stroke-width="2" fill="none"/><rect x="20" y="10" width="2.5" height="4" rx="1" fill="C"/>)"},
                {"bell.fill",
                 R"(<path d="M12 3a6 6 0 0 0-6 6v5l-2 3h16l-2-3V9a6 6 0 0 0-6-6z" fill="C"/><circle cx="12" cy="20" r="2" fill="C"/>)"},
                {"bolt.fill", R"(<path d="M14 2L4 14h7l-1 8 10-12h-7z" fill="C"/>)"},
                {"bolt.horizontal.fill", R"(<path d="M2 10l12-6-2 6h10l-12 10 2-7H2z" fill="C"/>)"},
                {"books.vertical",
                 R"(<rect x="3" y="4" width="4" height="16" stroke="C" stroke-width="1.8" fill="none"/><rect x="9" y="4" width="4" height="16" stroke="C" stroke-width="1.8" fill="none"/><path d="M15 5l3.8-1 3 15.5-3.8 1z" stroke="C" stroke-width="1.8" fill="none"/>)"},
                {"chart.bar.fill",
                 R"(<rect x="3" y="13" width="4" height="8" fill="C"/><rect x="10" y="8" width="4" height="13" fill="C"/><rect x="17" y="3" width="4" height="18" fill="C"/>)"},
                {"circle.hexagongrid",
                 R"(<circle cx="12" cy="12" r="9.5" stroke="C" stroke-width="1.8" fill="none"/><circle cx="12" cy="12" r="1.7" fill="C"/><circle cx="8" cy="9.5" r="1.7" fill="C"/><circle cx="16" cy="9.5" r="1.7" fill="C"/><circle cx="8" cy="14.5" r="1.7" fill="C"/><circle cx="16" cy="14.5" r="1.7" fill="C"/>)"},
                {"circle.hexagongrid.fill",
                 R"(<circle cx="12" cy="12" r="10.5" fill="C"/><g fill="#fff" fill-opacity="0.85"><circle cx="12" cy="12" r="1.7"/><circle cx="8" cy="9.5" r="1.7"/><circle cx="16" cy="9.5" r="1.7"/><circle cx="8" cy="14.5" r="1.7"/><circle cx="16" cy="14.5" r="1.7"/></g>)"},
                {"cpu",
                 R"(<rect x="6" y="6" width="12" height="12" rx="2" stroke="C" stroke-width="2" fill="none"/><rect x="9.5" y="9.5" width="5" height="5" fill="C"/><path d="M9 2v3M12 2v3M15 2v3M9 19v3M12 19v3M15 19v3M2 9h3M2 12h3M2 15h3M19 9h3M19 12h3M19 15h3" stroke="C" stroke-width="1.6"/>)"},
                {"doc",
                 R"(<path d="M6 2h8l5 5v15H6z" stroke="C" stroke-width="1.8" fill="none" stroke-linejoin="round"/><path d="M14 2v5h5" stroke="C" stroke-width="1.8" fill="none"/>)"},
                {"exclamationmark.bubble", R"(<path d="M4 4h16v12H10l-5 4v-4H4z" stroke="C" stroke-width="1.8" fill="none" stroke-linejoin="round"/><path d="M12 6.5v5" stroke="C" stroke-width="2.2" stroke-linecap="round"/><circle cx="12" cy="14" r="1.2" fill="C"/>)"},
                {"eye.slash",
                 R"(<path d="M2 12s4-7 10-7 10 7 10 7-4 7-10 7S2 12 2 12z" stroke="C" stroke-width="1.8" fill="none"/><circle cx="12" cy="12" r="3" fill="C"/><path d="M4 3l16 18" stroke="C" stroke-width="2" stroke-linecap="round"/>)"},
                {"figure.run",
                 R"(<circle cx="15" cy="4" r="2.2" fill="C"/><path d="M8 9l5-2 3 4 4 1M13 7l-2 7 4 3-1 5M11 14l-3 3-4-1" stroke="C" stroke-width="2.2" fill="none" stroke-linecap="round" stroke-linejoin="round"/>)"},
                {"flag.checkered",
                 R"(<path d="M5 2v20" stroke="C" stroke-width="2" stroke-linecap="round"/><rect x="6" y="3" width="15" height="10" stroke="C" stroke-width="1.5" fill="none"/><path d="M6 3h5v5H6zM16 3h5v5h-5zM11 8h5v5h-5z" fill="C"/>)"},
                {"flame.fill",
                 R"(<path d="M12 2c1 4 6 6 6 12a6 6 0 0 1-12 0c0-3 2-5 3-6 0 2 1 3 2 3 0-4-1-6 1-9z" fill="C"/>)"},
                {"gauge.with.dots.needle.67percent",
                 R"(<circle cx="12" cy="13" r="9" stroke="C" stroke-width="1.8" fill="none"/><path d="M12 13l5-5" stroke="C" stroke-width="2.2" stroke-linecap="round"/><circle cx="12" cy="13" r="1.8" fill="C"/><g fill="C"><circle cx="7" cy="17" r="1"/><circle cx="6.5" cy="11" r="1"/><circle cx="12" cy="7" r="1"/><circle cx="17.5" cy="17" r="1"/></g>)"},
                {"list.bullet.rectangle",
                 R"(<rect x="2" y="4" width="20" height="16" rx="2.5" stroke="C" stroke-width="1.8" fill="none"/><g fill="C"><circle cx="6.5" cy="9" r="1.2"/><circle cx="6.5" cy="12" r="1.2"/><circle cx="6.5" cy="15" r="1.2"/></g><path d="M9.5 9h8M9.5 12h8M9.5 15h8" stroke="C" stroke-width="1.6"/>)"},
                {"map",
                 R"(<path d="M2 6l6-3 8 3 6-3v15l-6 3-8-3-6 3z" stroke="C" stroke-width="1.8" fill="none" stroke-linejoin="round"/><path d="M8 3v15M16 6v15" stroke="C" stroke-width="1.8"/>)"},
                {"menubar.arrow.up.rectangle",
                 R"(<rect x="2" y="3" width="20" height="18" rx="2.5" stroke="C" stroke-width="1.8" fill="none"/><path d="M2 7h20" stroke="C" stroke-width="1.8"/><path d="M12 18v-7" stroke="C" stroke-width="2" stroke-linecap="round"/><path d="M8.5 13l3.5-4 3.5 4z" fill="C"/>)"},
                {"metronome.fill",
                 R"(<path d="M9 2h6l5 20H4z" fill="C"/><path d="M12 18l6-11" stroke="#fff" stroke-width="1.8" stroke-linecap="round"/>)"},
                {"mountain.2.fill", R"(<path d="M1 21l7-13 4 6 3-4 8 11z" fill="C"/>)"},
                {"person.3.fill",
                 R"(<g fill="C"><circle cx="12" cy="6" r="3"/><path d="M6 19a6 6 0 0 1 12 0z"/><circle cx="5" cy="9" r="2.2"/><path d="M0.5 19a4.5 4.5 0 0 1 6.5-4z"/><circle cx="19" cy="9" r="2.2"/><path d="M23.5 19a4.5 4.5 0 0 0-6.5-4z"/></g>)"},
                {"person.fill.badge.minus",
                 R"(<g fill="C"><circle cx="9" cy="7" r="4"/><path d="M1 21a8 8 0 0 1 16 0z"/></g><path d="M16 11h7" stroke="C" stroke-width="2.4" stroke-linecap="round"/>)"},
                {"person.fill.badge.plus",
                 R"(<g fill="C"><circle cx="9" cy="7" r="4"/><path d="M1 21a8 8 0 0 1 16 0z"/></g><path d="M16 11h7M19.5 7.5v7" stroke="C" stroke-width="2.4" stroke-linecap="round"/>)"},
                {"play.fill", R"(<path d="M6 3l15 9-15 9z" fill="C"/>)"},
                {"point.3.connected.trianglepath.dotted",
                 R"(<path d="M5 18L12 5l7 13z" stroke="C" stroke-width="1.6" stroke-dasharray="2 2" fill="none"/><g fill="C"><circle cx="5" cy="18" r="2.6"/><circle cx="12" cy="5" r="2.6"/><circle cx="19" cy="18" r="2.6"/></g>)"},
                {"point.bottomleft.forward.to.point.topright.scurvepath",
                 R"(<path d="M5 19c8 0 2-14 14-14" stroke="C" stroke-width="2" fill="none" stroke-linecap="round"/><circle cx="5" cy="19" r="2.6" fill="C"/><circle cx="19" cy="5" r="2.6" fill="C"/>)"},
                {"questionmark.folder",
                 R"(<path d="M2 5h7l2 2h11v13H2z" stroke="C" stroke-width="1.8" fill="none" stroke-linejoin="round"/><path d="M10 11a2 2 0 1 1 3 1.7c-.7.4-1 .8-1 1.8" stroke="C" stroke-width="1.8" fill="none" stroke-linecap="round"/><circle cx="12" cy="17.2" r="1.1" fill="C"/>)"},
                {"slider.horizontal.3",
                 R"(<path d="M3 6h18M3 12h18M3 18h18" stroke="C" stroke-width="1.8" stroke-linecap="round"/><g fill="C"><circle cx="8" cy="6" r="2.6"/><circle cx="16" cy="12" r="2.6"/><circle cx="10" cy="18" r="2.6"/></g>)"},
                {"square.grid.2x2.fill",
                 R"(<g fill="C"><rect x="3" y="3" width="8" height="8" rx="1.5"/><rect x="13" y="3" width="8" height="8" rx="1.5"/><rect x="3" y="13" width="8" height="8" rx="1.5"/><rect x="13" y="13" width="8" height="8" rx="1.5"/></g>)"},
                {"star.fill",
                 R"(<path d="M12 2l3 6.6 7.2.8-5.4 4.9 1.5 7.1L12 17.8l-6.3 3.6 1.5-7.1L1.8 9.4 9 8.6z" fill="C"/>)"},
                {"stop.fill", R"(<rect x="4" y="4" width="16" height="16" rx="2.5" fill="C"/>)"},
                {"stopwatch",
                 R"(<circle cx="12" cy="14" r="8" stroke="C" stroke-width="1.8" fill="none"/><path d="M12 14V9M10 2h4M12 2v4M18.5 6.5l1.5-1.5" stroke="C" stroke-width="2" stroke-linecap="round"/>)"},
                {"stopwatch.fill",
                 R"(<circle cx="12" cy="14" r="8.5" fill="C"/><path d="M12 14V9" stroke="#fff" stroke-width="2" stroke-linecap="round"/><path d="M10 2h4M12 2v4M18.5 6.5l1.5-1.5" stroke="C" stroke-width="2" stroke-linecap="round"/>)"},
                {"trophy.fill",
                 R"(<path d="M6 3h12v6a6 6 0 0 1-12 0z" fill="C"/><path d="M6 5H3v2a4 4 0 0 0 4 4M18 5h3v2a4 4 0 0 1-4 4" stroke="C" stroke-width="1.8" fill="none"/><path d="M10.5 15h3v3h-3zM7.5 19h9v2.5h-9z" fill="C"/>)"},
                {"tv",
                 R"(<rect x="2" y="4" width="20" height="13" rx="2" stroke="C" stroke-width="2" fill="none"/><path d="M8 21h8" stroke="C" stroke-width="2.2" stroke-linecap="round"/>)"},
                {"wind",
                 R"(<path d="M2 9h12a3 3 0 1 0-3-3M2 13h17a3 3 0 1 1-3 3M2 17h9" stroke="C" stroke-width="2" fill="none" stroke-linecap="round"/>)"},
            }};

// bodyOf() searches by halving, which works only on a sorted table, so an entry put in the wrong
// place stops the build instead of going missing at run time. The order is by character code: a
// name comes before its own longer forms, as "stopwatch" before "stopwatch.fill". An array size
// larger than the number of entries fails here too, since the unused places hold empty names,
// which sort before all others.
static_assert(std::is_sorted(drawings.begin(), drawings.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; }));

// Shown for a name that is not in the table. No drawing may have exactly this body, or has() would
// report it as absent.
constexpr std::string_view fallback = R"(<circle cx="12" cy="12" r="5" fill="C"/>)";

// The returned view points into string literals, so it stays valid for the whole run and the
// caller need not copy it.
std::string_view bodyOf(std::string_view name) {
    // Finds the first entry whose name is not less than the one asked for, which need not be a
    // match.
    const auto found =
        std::lower_bound(drawings.begin(), drawings.end(), name,
                         [](const auto& entry, std::string_view key) { return entry.first < key; });
    // The end test has to come first, since a name sorting after the last entry gives no entry to
    // read. The name test then refuses near misses: "stop" lands on "stop.fill", the names differ,
    // and the dot is returned. An empty name lands on the first entry and is refused in the same
    // way.
    return found != drawings.end() && found->first == name ? found->second : fallback;
}

} // namespace

// Compares the text of the bodies, not their addresses, so it relies on the dot being unlike each
// drawing in the table.
bool SymbolIcons::has(std::string_view name) {
    return bodyOf(name) != fallback;
}

// The names come in the table's sorted order. The vector is the caller's own, but its views point
// into the static table and outlive it.
std::vector<std::string_view> SymbolIcons::names() {
    std::vector<std::string_view> out;
    for (const auto& [name, body] : drawings)
        out.push_back(name);
    return out;
}

// Gives a complete SVG document in the one ink. Parts drawn in "#fff", such as the hand of
// "stopwatch.fill", are not placeholders and stay white whatever the ink.
QByteArray SymbolIcons::svg(std::string_view name, const QColor& ink) {
    const auto body = bodyOf(name);
    // HexRgb leaves the alpha out, giving for example "#ff0000" for red; the transparency is
    // written separately below.
    const QByteArray colour = ink.name(QColor::HexRgb).toLatin1();
    // All bodies are drawn on a 24 by 24 grid, and the viewBox says so; without it the drawing
    // would not scale to other sizes.
    QByteArray out =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" width=\"24\" height=\"24\"";
    // Set on the root element, the opacity fades the white details along with the ink. An alpha of
    // 128 gives 128 / 255, written as "0.502"; a fully opaque ink needs no attribute.
    if (ink.alpha() < 255) out += " opacity=\"" + QByteArray::number(ink.alphaF(), 'f', 3) + "\"";
    out += ">";
    // The quotes are part of the search, so only an attribute whose whole value is C is replaced;
    // a capital C inside path data, where it is a curve command, would be left alone. A
    // string_view need not end in a null, hence the explicit size. The QByteArray is a copy, so
    // the table itself is never altered.
    out +=
        QByteArray(body.data(), static_cast<qsizetype>(body.size())).replace("\"C\"", "\"" + colour + "\"");
    out += "</svg>";
    return out;
}

// `pixels` is the side of the square in real pixels and must be positive, as a QImage without a
// size is null and cannot be painted on.
QImage SymbolIcons::render(std::string_view name, int pixels, const QColor& ink) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage starts with undefined contents, and the drawing covers only part of it, so
    // without this the rest would show garbage.
    image.fill(Qt::transparent);
    QSvgRenderer renderer(svg(name, ink));
    QPainter painter(&image);
    // Stretches the 24 unit grid over the whole image: at 48 pixels a unit is 2 pixels and a
    // stroke of width 2 becomes 4 wide, while at 16 it is about 1.3.
    renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    return image;
}

// The ink is baked into the pixmaps, so a change of colour needs a new icon. QPixmap needs the GUI
// application to exist already.
QIcon SymbolIcons::icon(std::string_view name, const QColor& ink) {
    QIcon icon;
    // Each size is drawn afresh from the vector, so small icons are not shrunken copies of a large
    // one; QIcon then chooses among them for the size asked for.
    for (const int pixels : {16, 24, 32, 48})
        icon.addPixmap(QPixmap::fromImage(render(name, pixels, ink)));
    return icon;
}

} // namespace monitor
