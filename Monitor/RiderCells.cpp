/*
 * Converts rider rows into the texts, tints and bar values that the riders table draws. riderCells
 * runs one RiderCellMaker over a whole list, and the maker's maps fill as rows come in, so a
 * course, mode, style, age band or round-trip time that many riders share is looked up or
 * translated once. The cached texts are copied into each result, which therefore outlives the
 * maker.
 */
#include "Monitor/RiderCells.hpp"

#include "Monitor/MapGroups.hpp"
#include "Monitor/ProfileBands.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Language/Language.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <algorithm>
#include <cmath>

namespace monitor {

namespace {

using Words = rovancore::PortableLocalizationValue::StringInterpolation;

// The returned reference points into the map. Inserting into a std::map leaves its existing
// elements in place, so later titles don't invalidate it.
template <class Key> const std::string& cachedTitle(std::map<Key, std::string>& cache, Key key) {
    auto found = cache.find(key);
    if (found == cache.end()) found = cache.emplace(key, rovancore::title(key)).first;
    return found->second;
}

} // namespace

std::string gradeText(double grade) {
    return voveravu::signedFixedText(grade, 1) + "%";
}

// The fixed words are translated here and not again, so a maker kept across a language change
// would go on showing the old words. riderCells avoids that by making a new one for each list.
RiderCellMaker::RiderCellMaker()
    : person_(rovancore::tr("person")), relay_(rovancore::tr("relay")), wifi_(rovancore::tr("Wi-Fi")),
      loopback_(rovancore::tr("loopback")), direct_(rovancore::tr("direct")),
      viaPeers_(rovancore::tr("via peers")), none_(rovancore::tr("—")), botWord_(rovancore::tr("Bot")),
      yours_(rovancore::tr("yours")), runBy_(rovancore::tr("run by ")) {}

// An index the map library doesn't hold is cached too, with `known` false, which makes its course
// cell grey.
const RiderCellMaker::Place& RiderCellMaker::place(std::int64_t index) {
    auto found = places_.find(index);
    if (found == places_.end())
        found = places_
                    .emplace(index, Place{MapGroups::group(index).name, MapGroups::courseName(index),
                                          rovancore::MapLibrary::findIndex(index) != nullptr})
                    .first;
    return found->second;
}

const std::string& RiderCellMaker::rtt(std::int64_t ms) {
    auto found = rtts_.find(ms);
    if (found == rtts_.end()) found = rtts_.emplace(ms, rovancore::tr(Words() << ms << " ms")).first;
    return found->second;
}

RiderCells RiderCellMaker::operator()(const RiderRow& row) {
    using Column = RiderColumn;
    RiderCells out;
    out.key = row.key;
    out.flag = row.flag;
    out.name = row.name;
    out.nameItalic = row.nameHidden;
    // Stays unset for a person, so the mark's presence alone tells a bot from a person in the
    // "Rider" cell.
    if (row.isBot) out.botMark = row.mine ? CellTint::purple : CellTint::secondary;
    out.shortID = row.shortID;
    // Clamping would pass NaN through, so anything not finite becomes an empty bar; 1.2 becomes a
    // full one.
    out.matches = std::isfinite(row.matches) ? std::clamp(row.matches, 0.0, 1.0) : 0;
    out.gradeBand = profileBand(row.grade);

    auto& c = out.cells;
    c[Column::rider] = {row.name};
    c[Column::cat] = {row.category};
    const Place& where = place(row.mapIndex);
    c[Column::map] = {where.map};
    c[Column::course] = {where.course, where.known ? CellTint::primary : CellTint::secondary};
    c[Column::riding] = {cachedTitle(modes_, row.mode), row.race != 0 ? CellTint::yellow : CellTint::primary};
    c[Column::lap] = {voveravu::integerText(row.lapNumber())};
    c[Column::km] = {voveravu::fixedText(row.progressKm, 1)};
    c[Column::kmh] = {voveravu::fixedText(row.speedKph, 1)};
    c[Column::watts] = {voveravu::integerText(row.power)};
    c[Column::wkg] = {voveravu::fixedText(row.wkg, 1)};
    c[Column::rpm] = {voveravu::integerText(row.cadence)};
    c[Column::grade] = {gradeText(row.grade), CellTint::grade};
    if (row.isBot) {
        // Joins the style, or the plain bot word when there is none, to who runs the bot: " · "
        // and then the word for one's own, or "run by " and the operator, with "?" for an operator
        // not given.
        std::string text = row.botStyle ? cachedTitle(styles_, *row.botStyle) : botWord_;
        text += " · ";
        text += row.mine ? yours_ : runBy_ + row.botOperator.value_or("?");
        c[Column::bot] = {std::move(text), CellTint::secondary};
    } else {
        c[Column::bot] = {person_, CellTint::green};
    }
    c[Column::age] =
        row.ageBand ? RiderCell{cachedTitle(ages_, *row.ageBand)} : RiderCell{none_, CellTint::secondary};
    // The text is empty because this cell is a bar. The tint changes at a quarter: 0.2 is pink,
    // 0.25 already yellow.
    c[Column::matches] = {{}, row.matches < 0.25 ? CellTint::pink : CellTint::yellow};
    c[Column::status] = {row.status(), CellTint::secondary};
    // The first match wins, so a relayed link reads as relay whatever its address, and loopback is
    // tested before the local network. Without a link of its own the rider is known via peers.
    if (row.linked)
        c[Column::link] = {row.viaRelay     ? relay_
                           : row.onLoopback ? loopback_
                           : row.onLAN      ? wifi_
                                            : direct_,
                           CellTint::green};
    else
        c[Column::link] = {viaPeers_, CellTint::secondary};
    c[Column::rtt] = {row.rttMs ? rtt(*row.rttMs) : none_};
    c[Column::seen] = {voveravu::fixedText(row.seenAgo, 0) + " s"};
    c[Column::app] = {row.app, CellTint::secondary};
    return out;
}

std::vector<RiderCells> riderCells(const std::vector<RiderRow>& rows) {
    RiderCellMaker make;
    std::vector<RiderCells> cells;
    cells.reserve(rows.size());
    for (const auto& row : rows)
        cells.push_back(make(row));
    return cells;
}

} // namespace monitor
