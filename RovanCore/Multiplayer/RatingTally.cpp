/*
 * Adds up map ratings into weighted figures per map and per route, and converts those figures to
 * and from the published summary. Ratings enter through count, which asks the caller's weight
 * function about the writer and feeds the whole map and the rated route alike. summary takes the
 * ratings signed up to its issue time, and merged adds the ones signed after it to the published
 * figures. Both must keep to that same cut, or a rating would be counted twice or not at all.
 */
#include "RovanCore/Language/CaseMapping.hpp"
#include "RovanCore/Multiplayer/MapRatings.hpp"
#include "RovanCore/Multiplayer/RatingBook.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rovancore {

namespace {

using Figures = RatingTally::Figures;
using MapFigures = RatingTally::MapFigures;

void count(MapFigures& into, const RatingBookEntry& entry, const RatingTally::Weight& weight) {
    const double x = weight(entry.key);
    // The argument order matters: std::min gives back its first argument when the comparison
    // fails, so std::min(1.0, x) would turn a NaN into full weight.
    const double w = x <= 0 ? 0 : std::min(x, 1.0); // NaN stays NaN and counts nowhere
    into.all.add(entry.rating.stars, w, entry.rating.rides);
    auto [route, isNew] = into.routes.try_emplace(entry.rating.route);
    route->second.add(entry.rating.stars, w, entry.rating.rides);
    // try_emplace made the route's slot before add decided whether the rating counts. A refused
    // rating (a bot's weight of 0, say) must not leave an empty route behind; a route with earlier
    // ratings has a count above 0 and stays.
    if (route->second.count == 0) into.routes.erase(route);
}

std::int64_t atLeastZero(std::int64_t n) {
    return std::max<std::int64_t>(n, 0);
}

} // namespace

void Figures::add(std::int64_t s, double w, std::int64_t r) {
    // Refuses the rating as a whole, so the sums stay in step with each other. The range of s also
    // keeps the index s - 1 below within the star counts.
    if (s < 1 || s > 5 || !std::isfinite(w) || !(w > 0)) return;
    weight += w;
    // Four stars at weight 0.5 add 2 here and 0.5 to weight, while count and the star split grow
    // by a full 1: those two count raters, not weight.
    starWeight += static_cast<double>(s) * w;
    ++count;
    ++stars[static_cast<std::size_t>(s - 1)];
    rides += std::clamp<std::int64_t>(r, 0, maxRides);
}

Figures Figures::rebuilt(double w, double mean, std::int64_t n, std::span<const std::int64_t> starCounts,
                         std::int64_t r) {
    Figures f;
    f.weight = std::isfinite(w) ? std::max(w, 0.0) : 0;
    // Means cannot be added but weighted sums can, so the sum is restored: mean 4 at weight 2.5
    // gives 10. It uses the cleaned f.weight, which therefore has to be set first.
    f.starWeight = (std::isfinite(mean) ? std::clamp(mean, 0.0, 5.0) : 0) * f.weight;
    f.count = atLeastZero(n);
    for (std::size_t i = 0; i < f.stars.size() && i < starCounts.size(); ++i)
        f.stars[i] = atLeastZero(starCounts[i]);
    f.rides = atLeastZero(r);
    return f;
}

Figures Figures::operator+(const Figures& other) const {
    Figures sum = *this;
    sum.weight += other.weight;
    sum.starWeight += other.starWeight;
    sum.count += other.count;
    for (std::size_t i = 0; i < sum.stars.size(); ++i)
        sum.stars[i] += other.stars[i];
    sum.rides += other.rides;
    return sum;
}

MapFigures MapFigures::operator+(const MapFigures& other) const {
    MapFigures sum = *this;
    sum.all = all + other.all;
    for (const auto& [route, figures] : other.routes) {
        auto [held, isNew] = sum.routes.try_emplace(route, figures);
        // Only for a route already held: a fresh slot starts as a copy of figures, and adding them
        // again would double them.
        if (!isNew) held->second = held->second + figures;
    }
    return sum;
}

MapFigures MapFigures::of(const GalleryRatings::Map& published) {
    MapFigures f;
    f.all =
        Figures::rebuilt(published.weight, published.mean, published.count, published.stars, published.rides);
    // Published routes carry no star counts and no rides, so these stay empty here and only the
    // map's own figures have them.
    for (const auto& [route, figures] : published.routes)
        f.routes.emplace(route, Figures::rebuilt(figures.weight, figures.mean, figures.count, {}, 0));
    return f;
}

// Mean and weight are rounded separately, so reading the result back with of restores the star sum
// only approximately; counts and rides come back exactly.
GalleryRatings::Map MapFigures::published() const {
    GalleryRatings::Map map;
    map.mean = rounded(all.mean());
    map.score = rounded(all.score());
    map.count = all.count;
    map.weight = rounded(all.weight);
    map.stars.assign(all.stars.begin(), all.stars.end());
    map.rides = all.rides;
    for (const auto& [route, figures] : routes)
        map.routes.emplace(route, GalleryRatings::Map::Route{.mean = rounded(figures.mean()),
                                                             .count = figures.count,
                                                             .weight = rounded(figures.weight)});
    return map;
}

MapFigures RatingTally::tally(const std::vector<RatingBookEntry>& entries, const Weight& weight) {
    MapFigures figures;
    for (const auto& entry : entries)
        count(figures, entry, weight);
    return figures;
}

std::map<std::string, MapFigures> RatingTally::tally(const RatingBook& book,
                                                     const std::optional<std::set<std::string>>& maps,
                                                     double from, double to, const Weight& weight) {
    std::map<std::string, MapFigures> out;
    book.forEach([&](const RatingBookEntry& entry) {
        // Both ends of the window are included. Written as a negated test, so a NaN time is left
        // out too.
        if (!(entry.signedAt >= from && entry.signedAt <= to)) return;
        if (maps && !maps->contains(entry.rating.map)) return;
        count(out[entry.rating.map], entry, weight);
    });
    // Indexing out made a slot for each map met, even when count then refused the rating; maps
    // without a counted rating go here.
    std::erase_if(out, [](const auto& map) { return map.second.all.count == 0; });
    return out;
}

GalleryRatings RatingTally::summary(const RatingBook& book, const std::set<std::string>& maps, double issued,
                                    const std::map<std::string, std::string>& authors, const Weight& weight) {
    GalleryRatings out;
    // The cut below uses this floored time, not the argument. With issued 1000.7 the summary says
    // 1000, and a rating signed at 1000.4 is left for merged, which takes everything after 1000.
    out.issued = std::floor(issued);
    for (const auto& map : maps) {
        const auto author = authors.find(map);
        const std::optional<std::string> authorKey =
            author == authors.end() ? std::nullopt : std::optional(lowercased(author->second));
        MapFigures figures;
        // The map's author does not count towards the map. The author's key is lower-cased above
        // because hex gives lower-case digits; a map without a known author excludes nobody.
        for (const auto& entry : book.ratings(map))
            if (entry.signedAt <= out.issued && (!authorKey || voveravu::hex(entry.key) != *authorKey))
                count(figures, entry, weight);
        if (figures.all.count > 0) out.maps.emplace(map, figures.published());
    }
    return out;
}

std::optional<MapFigures> RatingTally::merged(const std::optional<GalleryRatings>& summary,
                                              const RatingBook& book, const std::string& map,
                                              const Weight& weight) {
    // Without a summary, minus infinity lets every finite signing time through, so the book alone
    // makes the figures.
    const double since = summary ? summary->issued : -std::numeric_limits<double>::infinity();
    MapFigures local;
    for (const auto& entry : book.ratings(map))
        if (entry.signedAt > since) count(local, entry, weight);
    MapFigures base;
    if (summary)
        if (const auto published = summary->maps.find(map); published != summary->maps.end())
            base = MapFigures::of(published->second);
    MapFigures total = base + local;
    if (total.all.count < 1) return std::nullopt;
    return total;
}

} // namespace rovancore
