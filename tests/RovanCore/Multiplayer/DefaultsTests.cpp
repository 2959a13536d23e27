// Stored-property defaults of Multiplayer's types, as the types are made with no
// arguments. Each type keeps its defaults in its own default member initialisers.
#include "RovanCore/Multiplayer/CategoryLadder.hpp"
#include "RovanCore/Multiplayer/Events.hpp"
#include "RovanCore/Multiplayer/MapRatings.hpp"
#include "RovanCore/Multiplayer/ModerationBook.hpp"
#include "RovanCore/Multiplayer/RaceEntrants.hpp"
#include "RovanCore/Multiplayer/RaceInvite.hpp"
#include "RovanCore/Multiplayer/RaceRivals.hpp"
#include "RovanCore/Multiplayer/RaceRules.hpp"
#include "RovanCore/Multiplayer/RaceStory.hpp"
#include "RovanCore/Multiplayer/RatingBook.hpp"
#include "RovanCore/Multiplayer/RatingWitness.hpp"
#include "RovanCore/Multiplayer/Specials.hpp"
#include "RovanCore/Multiplayer/Worlds.hpp"

#include <gtest/gtest.h>

using namespace rovancore;

// Each object here is const and made with no arguments, so the values compared are those the
// default member initialisers give. Comparing an optional with `std::nullopt` tells "unset" from a
// stored zero or empty string, which `code` and `laps` use instead. A default that moved from one
// form to the other would fail here.
TEST(Defaults, RaceInviteAndLinkParts) {
    const RaceInvite invite;
    EXPECT_EQ(invite.download, std::nullopt);
    EXPECT_EQ(invite.mapID, std::nullopt);
    EXPECT_EQ(invite.waitFor, std::nullopt);
    EXPECT_EQ(invite.laps, 0);
    EXPECT_EQ(invite.nonce, 0u);
    const RaceLink::Parts parts;
    EXPECT_EQ(parts.download, std::nullopt);
    EXPECT_EQ(parts.mapID, std::nullopt);
    EXPECT_EQ(parts.code, "");
}

TEST(Defaults, RaceLogTellingAndHeadToHead) {
    EXPECT_TRUE(RaceLog{}.seconds.empty());
    const RaceLog::Second second;
    EXPECT_EQ(second.gapAhead, std::nullopt);
    EXPECT_EQ(second.t, 0);
    // One check covers both flags: the expression is false only when neither is set.
    EXPECT_FALSE(second.drafting || second.front);
    const RaceStory::Telling telling;
    EXPECT_EQ(telling.tip, std::nullopt);
    EXPECT_TRUE(telling.lines.empty());
    const HeadToHead record;
    EXPECT_EQ(record.wins, 0);
    EXPECT_EQ(record.losses, 0);
}

TEST(Defaults, RacingRecordCardAndEntrants) {
    const RacingRecord record;
    EXPECT_TRUE(record.points.empty());
    EXPECT_TRUE(record.promoted.empty());
    const CategoryStatus card;
    EXPECT_EQ(card.next, std::nullopt);
    EXPECT_EQ(card.watts20, std::nullopt);
    EXPECT_EQ(card.watts5, std::nullopt);
    EXPECT_EQ(card.wkg20, std::nullopt);
    EXPECT_EQ(card.wkg5, std::nullopt);
    const RaceEntrants entrants;
    EXPECT_TRUE(entrants.seen.empty());
    EXPECT_TRUE(entrants.waiting.empty());
    EXPECT_EQ(entrants.race, 0u);
    EXPECT_EQ(entrants.waitingCount, 0);
    // These two are constants read through the type itself, with no object made, so a change to
    // either has to be repeated here.
    EXPECT_EQ(CategoryLadder::promotionXP, 200);
    EXPECT_EQ(RaceEntrants::maxWaiting, 512);
}

TEST(Defaults, EntrantAndStanding) {
    const Entrant entrant;
    // `genuine` starts out true, so code that builds an entrant must clear the flag itself when it
    // does not hold.
    EXPECT_TRUE(entrant.genuine);
    EXPECT_EQ(entrant.ageBand, std::nullopt);
    EXPECT_EQ(entrant.gender, std::nullopt);
    EXPECT_EQ(entrant.host, std::nullopt);
    const Standing standing;
    EXPECT_EQ(standing.ageBand, std::nullopt);
    EXPECT_EQ(standing.eliminatedOnLap, std::nullopt);
    EXPECT_EQ(standing.gender, std::nullopt);
    EXPECT_EQ(standing.host, std::nullopt);
    EXPECT_EQ(standing.note, std::nullopt);
    EXPECT_EQ(standing.time, std::nullopt);
}

TEST(Defaults, EventSpec) {
    const EventSpec event;
    EXPECT_EQ(event.category, std::nullopt);
    EXPECT_EQ(event.heatOf, std::nullopt);
    EXPECT_EQ(event.mapWad, std::nullopt);
    EXPECT_EQ(event.series, std::nullopt);
    EXPECT_EQ(event.special, std::nullopt);
    EXPECT_EQ(event.stage, std::nullopt);
    EXPECT_EQ(event.startedEarly, std::nullopt);
    EXPECT_EQ(event.waitFor, std::nullopt);
    EXPECT_EQ(event.workout, std::nullopt);
    EXPECT_EQ(event.worlds, std::nullopt);
    EXPECT_FALSE(event.isPrivate);
    EXPECT_EQ(event.minutes, 0);
    EXPECT_EQ(event.nonce, 0u);
}

TEST(Defaults, SpecialEvent) {
    const SpecialEvent special;
    EXPECT_EQ(special.km, std::nullopt);
    EXPECT_EQ(special.link, std::nullopt);
    EXPECT_EQ(special.workout, std::nullopt);
    EXPECT_EQ(SpecialEvent::Tag{}.link, std::nullopt);
    // The right-hand side spells out eleven empty fields in order. The parentheses around it are
    // needed because the preprocessor does not treat braces as grouping, and the commas inside
    // would otherwise split the macro's arguments.
    EXPECT_EQ(SpecialEvent::Raw{}, (SpecialEvent::Raw{std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                      std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                      std::nullopt, std::nullopt, std::nullopt}));
}

TEST(Defaults, RatingBookTallyAndWitness) {
    const RatingBook book;
    // The three limits are read through a book made with no arguments, so these are the values in
    // force when a caller sets none.
    EXPECT_EQ(book.maxEntries, 4'000);
    EXPECT_EQ(book.maxPerRider, 200);
    EXPECT_EQ(book.workBits, 20);
    EXPECT_EQ(book.count(), 0); // slots, and so perRider, empty
    EXPECT_TRUE(book.entries().empty());

    const RatingTally::Figures figures;
    // The array has one element for each of five star values, and all must start at zero, since a
    // tally that adds to them would carry any other start into its sums.
    EXPECT_EQ(figures.stars, (std::array<std::int64_t, 5>{0, 0, 0, 0, 0}));
    EXPECT_EQ(figures.count, 0);
    EXPECT_EQ(figures.rides, 0);
    EXPECT_EQ(figures.starWeight, 0);
    EXPECT_EQ(figures.weight, 0);
    const RatingTally::MapFigures map;
    // The braces fill the fields by position, and the five-element array stands fourth, between
    // plain numbers. Reordering the fields of `Figures` breaks this line even when every default
    // stays zero.
    EXPECT_EQ(map.all, (RatingTally::Figures{0, 0, 0, {0, 0, 0, 0, 0}, 0}));
    EXPECT_TRUE(map.routes.empty());

    EXPECT_TRUE(RatingWitness{}.keys.empty());
    EXPECT_EQ(RatingWitness::Seen{}.bot, std::nullopt);
}

TEST(Defaults, ModerationAndWorlds) {
    const ModerationBook book;
    EXPECT_TRUE(book.hiddenByMe.empty());
    EXPECT_TRUE(book.reports().empty());
    // No list at all is a state of its own, distinct from a list that is present and empty, so
    // callers must test for it before reading.
    EXPECT_EQ(book.hideList, std::nullopt);
    EXPECT_TRUE(WorldsWitness{}.winners().empty());
    EXPECT_EQ(WornTitles{}.neon, std::nullopt);
}
