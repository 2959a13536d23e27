/*
 * Checks how single star ratings become weighted figures for a map and its routes, and how those
 * figures are published and put together again. The tests build ratings with vote, store them with
 * bookOf where a RatingBook is needed, and weigh them with weightOf, so the writer's first key
 * byte decides what a vote counts. Later tests follow the figures further: summary freezes them at
 * a whole second, MapFigures::of reads them back, and merged adds the ratings signed after that
 * second.
 */
#include "RovanCore/Multiplayer/MapRatings.hpp"
#include "RovanCore/Multiplayer/RatingBook.hpp"
#include "RovanCore/Multiplayer/RatingWitness.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

using namespace rovancore;
using voveravu::Bytes;
using Figures = RatingTally::Figures;
using MapFigures = RatingTally::MapFigures;

namespace {

constexpr double now = 1'765'000'000;
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
const std::string mapA(64, 'a'), mapB(64, 'b');

// The writer's key is the given byte repeated 32 times, so calls with the same byte are the same
// writer. The ride proof is dated a minute before the signing.
RatingBookEntry vote(std::uint8_t writer, const std::string& map, std::int64_t stars, double signedAt,
                     const std::string& route = "north-loop", std::int64_t rides = 3) {
    return RatingBookEntry{Bytes(32, writer), signedAt,
                           RatingMsg{map, route, stars, rides, 0,
                                     RideProof{20'000, 2400, 2, std::string(64, 'a'), signedAt - 60}},
                           Bytes{1}};
}

// Weight by the first key byte: 1 full, 2 a twentieth, 3 nothing, 4 not a number, 5 above 1.
double weightOf(voveravu::ByteView key) {
    switch (key[0]) {
    case 2:
        return 0.05;
    case 3:
        return 0;
    case 4:
        return notANumber;
    case 5:
        return 2.5;
    default:
        return 1;
    }
}

// Each entry is taken with its own signing time as the clock, so ratings dated near 1000 and near
// `now` can both be stored. A refused entry fails the test, but the rest are still taken.
RatingBook bookOf(const std::vector<RatingBookEntry>& entries) {
    RatingBook book(4000, 0);
    for (const auto& e : entries)
        EXPECT_TRUE(book.take(e, e.signedAt));
    return book;
}

} // namespace

TEST(RatingTally, CountingVotes) {
    // Votes outside 1 to 5 stars, or without a finite weight above zero, leave all figures at
    // zero. The fields are weight, weight times stars, voters, voters per star and rides: 2 stars
    // at 0.5 give 0.5, 1 and one voter.
    const struct {
        const char* what;
        std::int64_t stars;
        double weight;
        std::int64_t rides;
        Figures want;
    } cases[] = {
        {"0 stars", 0, 1, 3, {}},
        {"6 stars", 6, 1, 3, {}},
        {"weight 0", 4, 0, 3, {}},
        {"weight -1", 4, -1, 3, {}},
        {"weight not a number", 4, notANumber, 3, {}},
        {"weight infinite", 4, std::numeric_limits<double>::infinity(), 3, {}},
        {"50 rides count 20", 4, 1, 50, {1, 4, 1, {0, 0, 0, 1, 0}, 20}},
        {"-3 rides count 0", 2, 0.5, -3, {0.5, 1, 1, {0, 1, 0, 0, 0}, 0}},
    };
    for (const auto& c : cases) {
        Figures f;
        f.add(c.stars, c.weight, c.rides);
        EXPECT_EQ(f, c.want) << c.what;
    }

    // 5 stars at weight 1 and 1 star at 0.05.
    const MapFigures two = RatingTally::tally({vote(1, mapA, 5, now), vote(2, mapA, 1, now)}, weightOf);
    EXPECT_DOUBLE_EQ(two.all.weight, 1.05);
    EXPECT_DOUBLE_EQ(two.all.starWeight, 5.05);
    // The mean is 5.05 / 1.05. The score behaves as if three full votes of 3 stars were added:
    // (5.05 + 9) / (1.05 + 3) = 3.4691, which is why figures without votes score 3.
    EXPECT_NEAR(two.all.mean(), 4.8095, 1e-4);
    EXPECT_NEAR(two.all.score(), 3.4691, 1e-4);
    EXPECT_EQ(two.all.stars, (std::array<std::int64_t, 5>{1, 0, 0, 0, 1}));
    EXPECT_EQ(Figures().score(), 3.0);
    EXPECT_EQ(Figures().mean(), 0);

    const MapFigures capped = RatingTally::tally({vote(5, mapA, 4, now)}, weightOf);
    EXPECT_EQ(capped.all.weight, 1) << "a weight of 2.5 counts as 1";
}

TEST(RatingTally, RoutesAndMapsWithoutVotesAreLeftOut) {
    // Only writer 1 has a usable weight: writer 3 weighs nothing and writer 4 is not a number, so
    // south-loop must not appear even as an empty route.
    const std::vector<RatingBookEntry> entries{
        vote(1, mapA, 4, now - 10, "north-loop"), vote(3, mapA, 5, now - 9, "south-loop"),
        vote(4, mapA, 5, now - 8, "south-loop"), vote(3, mapB, 2, now - 7)};
    const MapFigures ofA = RatingTally::tally({entries[0], entries[1], entries[2]}, weightOf);
    EXPECT_EQ(ofA.all.count, 1);
    EXPECT_EQ(ofA.routes.size(), 1u);
    EXPECT_TRUE(ofA.routes.contains("north-loop"));

    const RatingBook book = bookOf(entries);
    const auto all = RatingTally::tally(book, std::nullopt, now - 100, now, weightOf);
    EXPECT_EQ(all.size(), 1u) << "map b's only vote weighs nothing";
    EXPECT_EQ(all.at(mapA), ofA);
    EXPECT_TRUE(RatingTally::tally(book, std::set<std::string>{mapB}, now - 100, now, weightOf).empty());
    // Both ends of the range count.
    EXPECT_EQ(RatingTally::tally(book, std::nullopt, now - 10, now - 10, weightOf).at(mapA).all.count, 1);
    EXPECT_TRUE(RatingTally::tally(book, std::nullopt, now - 9.5, now, weightOf).empty());
}

TEST(RatingTally, GallerySummary) {
    const std::string author = voveravu::hex(Bytes(32, 7));
    RatingBook book = bookOf({vote(1, mapA, 4, 1000.0), vote(6, mapA, 2, 1000.7), vote(7, mapA, 1, 999),
                              vote(1, mapB, 3, 999, "hill"), vote(3, mapB, 5, 998)});
    std::string upperAuthor = author;
    for (char& c : upperAuthor)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    // The time is rounded down to 1000 and that becomes the cutoff, so the vote at 1000.7 stays
    // out although it precedes 1000.9. It is not lost, since merged adds ratings later than
    // `issued`.
    const GalleryRatings summary = RatingTally::summary(book, {mapA, mapB, std::string(64, 'c')}, 1000.9,
                                                        {{mapA, upperAuthor}}, weightOf);
    EXPECT_EQ(summary.issued, 1000);
    EXPECT_TRUE(summary.by.empty());
    EXPECT_TRUE(summary.signature.empty());
    EXPECT_FALSE(summary.raw);
    ASSERT_EQ(summary.maps.size(), 2u);
    // Map a: only writer 1's vote (1000.7 is after the cutoff, writer 7 is the author).
    const GalleryRatings::Map& a = summary.maps.at(mapA);
    EXPECT_EQ(a.count, 1);
    EXPECT_EQ(a.mean, 4);
    EXPECT_EQ(a.score, 3.25);
    EXPECT_EQ(a.stars, (std::vector<std::int64_t>{0, 0, 0, 1, 0}));
    EXPECT_EQ(a.routes.at("north-loop"), (GalleryRatings::Map::Route{4, 1, 1}));
    EXPECT_EQ(summary.maps.at(mapB).routes.size(), 1u);
}

TEST(RatingTally, MergingASummaryWithNewerRatings) {
    const RatingBook book =
        bookOf({vote(1, mapA, 5, 900), vote(2, mapA, 1, 950, "hill"), vote(6, mapA, 3, 1100, "hill")});
    const MapFigures all = RatingTally::tally(book.ratings(mapA), weightOf);
    EXPECT_EQ(RatingTally::merged(std::nullopt, book, mapA, weightOf), all);
    EXPECT_FALSE(RatingTally::merged(std::nullopt, book, mapB, weightOf));

    GalleryRatings summary = RatingTally::summary(book, {mapA}, 1000, {}, weightOf);
    // A published route carries no star counts or rides, so these come back as zero. That is why
    // the merge below is checked by counts and weight, not against `all`.
    const MapFigures rebuilt = MapFigures::of(summary.maps.at(mapA));
    EXPECT_EQ(rebuilt.routes.at("hill").stars, (std::array<std::int64_t, 5>{}));
    EXPECT_EQ(rebuilt.routes.at("hill").rides, 0);

    // Ratings at or before the summary come from it alone; the one after is added.
    const auto merged = RatingTally::merged(summary, book, mapA, weightOf);
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->all.count, 3);
    EXPECT_EQ(merged->routes.at("hill").count, 2);
    EXPECT_EQ(merged->routes.at("north-loop").count, 1);
    EXPECT_NEAR(merged->all.weight, 2.05, 1e-9);

    // With the summary dated after all ratings in the book, nothing is added, not even writer 6's
    // vote, which the summary does not hold.
    summary.issued = 2000;
    EXPECT_EQ(RatingTally::merged(summary, book, mapA, weightOf), rebuilt);
}

TEST(RatingTally, PublishedFiguresRebuilt) {
    const std::int64_t stars[] = {1, 2};
    // The arguments are weight, mean, count, stars and rides. Negative numbers become 0, and a
    // short star list is filled up with zeros.
    const Figures f = Figures::rebuilt(-2, 4, -1, stars, -5);
    EXPECT_EQ(f, (Figures{0, 0, 0, {1, 2, 0, 0, 0}, 0}));
    const Figures g = Figures::rebuilt(2, 7, 3, {}, 4);
    EXPECT_EQ(g.starWeight, 10) << "the mean is clamped to 5";
    EXPECT_EQ(Figures::rebuilt(notANumber, notANumber, 1, {}, 0).starWeight, 0);

    const MapFigures one{Figures{1, 2, 1, {0, 1, 0, 0, 0}, 3},
                         {{"x1", Figures{1, 2, 1, {0, 1, 0, 0, 0}, 3}}}};
    const MapFigures other{Figures{2, 8, 1, {0, 0, 0, 1, 0}, 1},
                           {{"x2", Figures{2, 8, 1, {0, 0, 0, 1, 0}, 1}}}};
    // Adding sums field by field and joins routes by name: x1 and x2 stay apart, while a route on
    // both sides becomes one with both counts.
    const MapFigures sum = one + other;
    EXPECT_EQ(sum.all, (Figures{3, 10, 2, {0, 1, 0, 1, 0}, 4}));
    EXPECT_EQ(sum.routes.size(), 2u);
    EXPECT_EQ((one + one).routes.at("x1").count, 2);
}
