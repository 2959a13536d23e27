/*
 * These tests pin how a NetBot is built, how it picks events, and how it moves through them as
 * time passes. Control follows the bot's own path: plan() records events in decided and may fill
 * planned, and step() then moves the rider from free riding into a pen or group and on to the
 * race. Most tests drive that path with hand-chosen times around day0 and read the bot's fields
 * directly. Bots come from a Fleet that each test creates, and the fixture loads the map packs
 * first. Time is an argument everywhere, so the order of plan() and step() calls, and the times
 * passed to them, decide the outcome.
 */
#include "RovanCore/Bots/NetBot.hpp"

#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Maps/Kit.hpp"
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "RovanCore/Multiplayer/LedgerDay.hpp"
#include "RovanCore/Multiplayer/RideLeader.hpp"
#include "VoverAvu/Support/StableHash.hpp"
#include "tests/RovanCore/Bots/NetBotFixture.hpp"
#include "tests/RovanCore/Courses/TestDesigns.hpp"
#include "tests/RovanCore/Maps/FixturePacks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace rovancore;
using namespace rovantest;

namespace {

// A public race on the home map that splits by category.
EventSpec scratchAt(double start) {
    return EventCalendar::race(RideMode::scratch, home(), 20, start);
}

// A private race, which keeps its category; the nonce tells such races apart.
EventSpec privateRace(double start, std::uint32_t nonce, std::optional<RiderCategory> category = {}) {
    // Races with equal times differ only by nonce here, which is enough to give them different
    // race64 values; the decided-list test relies on that.
    return EventSpec(RideMode::scratch, home(), 3, start, 0, std::nullopt, true, nonce, std::nullopt,
                     std::nullopt, category);
}

// Steps the bot once a second from `from` to `to`, both included.
void rideBot(NetBot& bot, double from, double to) {
    // Nothing is stepped when `to` lies before `from`. When the two are not a whole number of
    // seconds apart, the last step falls short of `to`, so tests that need an exact moment pass it
    // as both ends.
    for (double now = from; now <= to; now += 1)
        bot.step(1, now, {}, nullptr);
}

// Loads the packs before each test, because the tests build bots on laps from the map library.
// NetBotPlanning is an alias of this class, so both suites share the setup while reporting under
// separate names.
class NetBotBuild : public testing::Test {
protected:
    void SetUp() override { rovantest::loadFixturePacks(); }
};
using NetBotPlanning = NetBotBuild;

} // namespace

TEST_F(NetBotBuild, ConstructionIsRepeatableAndFormFollowsTheDay) {
    Fleet fleet;
    // The same number, style and W/kg go in twice, so the equalities below hold only if nothing
    // random outside the key enters construction. Both random generators are compared by state,
    // which also fixes every later draw.
    const auto a = fleet.bot(1, BotStyle::rouleur, 3.5);
    const auto b = fleet.bot(1, BotStyle::rouleur, 3.5);
    EXPECT_EQ(a->traits, b->traits);
    EXPECT_EQ(a->bodyMass, b->bodyMass);
    EXPECT_EQ(a->rider, b->rider);
    EXPECT_EQ(a->laneF, b->laneF);
    EXPECT_EQ(a->laneGoal, b->laneGoal);
    EXPECT_EQ(a->brain.phase, b->brain.phase);
    EXPECT_EQ(a->brain.rng.state(), b->brain.rng.state());
    EXPECT_EQ(a->rng.state(), b->rng.state());
    EXPECT_EQ(a->brain.form, b->brain.form);
    EXPECT_EQ(a->raceBrain.launch(), b->raceBrain.launch());
    // The start position is a valid point of the lap: zero is allowed, the full length is not.
    EXPECT_GE(a->rider.s, 0);
    EXPECT_LT(a->rider.s, a->lap->length());
    EXPECT_GE(a->laneF, -2);
    EXPECT_LE(a->laneF, 2);

    // Another day: another form, the same body and start.
    const auto tomorrow = fleet.bot(1, BotStyle::rouleur, 3.5, day0 + 86'400);
    EXPECT_NE(tomorrow->brain.form, a->brain.form);
    // The form comes from the key and a whole day number. One day is 86,400 s, so adding it to
    // day0 raises that number by exactly one.
    EXPECT_EQ(tomorrow->brain.form,
              BotBrain::dayForm(a->keyHex, static_cast<std::int64_t>(day0) / 86'400 + 1));
    // Rider position and body mass must not depend on the day, or a bot rebuilt after midnight
    // would come back as a different rider.
    EXPECT_EQ(tomorrow->rider, a->rider);
    EXPECT_EQ(tomorrow->bodyMass, a->bodyMass);

    // Another key: another start.
    const auto other = fleet.bot(2, BotStyle::rouleur, 3.5);
    EXPECT_NE(other->rider.s, a->rider.s);

    // The day is the ledger's day, also where a time names none.
    for (const double now : {-86'400.5, 2e12}) {
        // The negative time separates two ways of counting days: cutting -86,400.5 to a whole
        // number and dividing gives -1, while rounding the quotient down gives -2. Bot and ledger
        // must agree on whichever LedgerDay::of picks.
        const auto odd = fleet.bot(1, BotStyle::rouleur, 3.5, now);
        EXPECT_EQ(odd->brain.form, BotBrain::dayForm(a->keyHex, LedgerDay::of(now))) << now;
    }

    // Pace bots ride at form 1 whatever the day.
    EXPECT_EQ(fleet.bot(1, BotStyle::pace, 3.0)->brain.form, 1);
    EXPECT_EQ(fleet.bot(1, BotStyle::pace, 3.0, day0 + 86'400)->brain.form, 1);
}

TEST_F(NetBotBuild, BodyBrainAndCategory) {
    Fleet fleet;
    // A weak bot's brain never works from less than 60 W; its own ftp still reports the product.
    const auto weak = fleet.bot(3, BotStyle::climber, 0.5);
    // At 0.5 W/kg the product stays below 60 W for a body under 120 kg, so this bot reaches the
    // brain's floor.
    EXPECT_LT(weak->ftp(), 60);
    EXPECT_EQ(weak->brain.ftp, 60);
    // The total mass is the body plus a fixed 9 kg; the card's mass is checked against the same
    // sum below.
    EXPECT_EQ(weak->mass(), weak->bodyMass + 9);
    EXPECT_EQ(weak->category, RiderCategory::d);
    // The capacity depends on style: the climber here gets 18,000 and the sprinter 26,000.
    EXPECT_EQ(weak->brain.wbal.capacity, 18'000);
    EXPECT_EQ(fleet.bot(3, BotStyle::sprinter, 3.5)->brain.wbal.capacity, 26'000);
    EXPECT_EQ(fleet.bot(3, BotStyle::rouleur, 4.2)->category, RiderCategory::a);

    // Women climbers weigh 48 to 56 kg and carry an even mass on their card.
    for (int n = 10; n < 40; ++n) {
        // Thirty different identities are tried, since one body could fall inside the range by
        // luck.
        const auto record = recordOf(identityOf(n), BotStyle::climber, RiderGender::woman);
        const auto bot = fleet.bot(record, 3.0);
        EXPECT_GE(bot->bodyMass, 48) << n;
        EXPECT_LE(bot->bodyMass, 56) << n;
        EXPECT_EQ(bot->bodyMass, std::round(bot->bodyMass)) << n;
        EXPECT_EQ(bot->card.massKg % 2, 0) << n;
        // Rounding to an even number moves a whole mass by at most 1 kg. A 48 kg body gives 57 and
        // so 56 or 58 on the card, while 49 kg gives 58 exactly.
        EXPECT_LE(std::abs(static_cast<double>(bot->card.massKg) - (bot->bodyMass + 9)), 1) << n;
        EXPECT_EQ(bot->gender, RiderGender::woman);
    }
}

TEST_F(NetBotBuild, UnknownHomeMapRidesTheFirstMultiplayerMap) {
    Fleet fleet;
    const auto bot = fleet.bot(recordOf(identityOf(4), BotStyle::allRounder), 3.0, day0, "no-such-map");
    const std::string first = MapLibrary::multiplayer().front()->id;
    EXPECT_EQ(bot->mapID(), first);
    EXPECT_EQ(bot->event.mapID, first);
    EXPECT_EQ(bot->event.mode, RideMode::freeRide);
    EXPECT_EQ(bot->event.start, day0);
    // The requested name is kept even though the bot rides another map, so homeMap and mapID() may
    // differ and code must not treat them as the same value.
    EXPECT_EQ(bot->homeMap, "no-such-map");
    EXPECT_EQ(bot->activity, BotActivity::freeRide);
    EXPECT_EQ(bot->inRace(), 0u);
}

TEST_F(NetBotBuild, Cards) {
    Fleet fleet;
    const auto identity = identityOf(5);

    // Without a cast member or profile, the colours and pattern come from the name.
    const auto plain = recordOf(identity, BotStyle::puncheur);
    const auto card =
        NetBot::makeCard(plain, identity, 3.456, "AB12", "rovan-test-2", std::nullopt, std::nullopt);
    // The hash is made unsigned so both remainders are valid indexes, 0 to 15 for colours and 0 to
    // 5 for patterns. A hash of 37 would pick colour 5 and pattern 1.
    const auto c = static_cast<std::size_t>(voveravu::hashValueStable(plain.name));
    EXPECT_EQ(card.jersey, Kit::colors[c % 16]);
    EXPECT_EQ(card.pattern, JerseyPattern::classic()[c % 6].rawValue());
    EXPECT_EQ(card.bike, card.jersey);
    EXPECT_EQ(card.accent, 0xFFFFFFu);
    EXPECT_EQ(card.app, "rovan-bot/1.0");
    EXPECT_EQ(card.network, "rovan-test-2");
    EXPECT_EQ(card.pow, identity.nonce);
    EXPECT_EQ(card.bot, true);
    EXPECT_EQ(card.botOperator, "AB12");
    EXPECT_EQ(card.botStyle, "puncheur");
    // The W/kg goes on the card unrounded.
    EXPECT_EQ(card.botWkg, 3.456);
    // Age band, cast, fill and slot stay empty rather than holding a default, so a reader of the
    // card can tell an ordinary bot from a cast or fill bot.
    EXPECT_FALSE(card.ageBand);
    EXPECT_FALSE(card.botCast);
    EXPECT_FALSE(card.botFill);
    EXPECT_FALSE(card.botSlot);
    EXPECT_TRUE(card.isPlausible());
    EXPECT_FALSE(fleet.bot(plain, 3.456)->ageBand);

    // An age gives the band, on the card and in the bot.
    const auto aged = fleet.bot(plain, 3.456, day0, std::nullopt, std::nullopt, 45);
    // The card carries the band as text and the bot as an enum value; both must come from the same
    // age, here 45.
    EXPECT_EQ(aged->card.ageBand, "40-49");
    EXPECT_EQ(aged->ageBand, AgeBand::forties);

    // A cast member's own jersey and pattern win over its profile's and the name's.
    const auto member = std::find_if(BotCast::roster().begin(), BotCast::roster().end(),
                                     [](const CastMember& m) { return m.profile.has_value(); });
    // Stops the test here if no member has a profile, because the iterator is dereferenced from
    // the next line on.
    ASSERT_NE(member, BotCast::roster().end());
    // The record gets the member's profile as well as its id, so the jersey and pattern checks
    // below have a competing source to win over.
    auto cast = recordOf(identity, member->style);
    cast.name = member->name();
    cast.cast = member->id;
    cast.profile = member->profile;
    const auto castCard =
        NetBot::makeCard(cast, identity, 3.0, "AB12", "rovan-test-2", std::nullopt, std::nullopt);
    EXPECT_EQ(castCard.jersey, member->jersey);
    EXPECT_EQ(castCard.pattern, member->pattern.rawValue());
    EXPECT_EQ(castCard.bike, member->jersey);
    EXPECT_EQ(castCard.botCast, member->id);
    // Traits also come from the cast member here, not from the bot's own key.
    EXPECT_EQ(fleet.bot(cast, 3.0)->traits, member->traits);
}

TEST_F(NetBotBuild, FillBotsTakeTheirSlotAndRaceAtOnce) {
    Fleet fleet;
    const EventSpec race = scratchAt(day0 + 120).race(RiderCategory::d);
    const FieldFill::Slot slot{7, BotCast::all()[3], 5.0, RiderCategory::d};
    const auto identity = identityOf(6);
    const BotRecord record = NetBot::fillRecord(slot, identity);
    EXPECT_EQ(record.name, slot.member.first + " Bot");
    // Fill records carry a fixed seed of 0.5.
    EXPECT_EQ(record.seed, 0.5);
    EXPECT_EQ(record.cast, slot.member.id);
    EXPECT_EQ(record.style, slot.member.style);
    // The identity must survive being stored in the record and read back, or the bot would ride
    // under another key than the one its slot was filled with.
    ASSERT_TRUE(record.identity());
    EXPECT_EQ(record.identity()->publicKey(), identity.publicKey());

    const std::int64_t age = NetBot::fillAge(slot.member);
    EXPECT_GE(age, 22);
    EXPECT_LE(age, 65);
    // The remainder runs from 0 to 43, which gives ages 22 to 65. A hash of 100 leaves 12 and so
    // age 34. Only the member's id is hashed, so a member has the same age in every race.
    EXPECT_EQ(age, voveravu::hashValueStable(slot.member.id + "|age") % 44 + 22);

    // 5 W/kg would make an A rider; the slot's category holds on the card and in the bot.
    const auto bot = fleet.bot(record, slot.wkg, day0, std::nullopt, NetBot::Fill{race, slot}, age);
    EXPECT_EQ(bot->category, RiderCategory::d);
    EXPECT_EQ(bot->card.category, "D");
    EXPECT_EQ(bot->card.botFill, FieldFill::tag(race.race64()));
    EXPECT_EQ(bot->card.botSlot, 7);
    ASSERT_TRUE(bot->planned);
    EXPECT_EQ(bot->planned->event, race);
    // Unlike a planned race, where arrival is spread over a window, the fill bot's arrival time is
    // the moment it was built.
    EXPECT_EQ(bot->planned->at, day0);
    EXPECT_EQ(bot->asField().slot, 7);
    EXPECT_EQ(bot->asField().cast, slot.member.id);

    // A fill bot plans nothing of its own.
    bot->planned.reset();
    // Racing is allowed and turnout is 1, so an ordinary bot would take this race. The empty
    // decided list shows that the event was not even considered.
    bot->plan(std::vector<EventSpec>{scratchAt(day0 + 300)}, day0, true, 1);
    EXPECT_FALSE(bot->planned);
    EXPECT_TRUE(bot->decided.empty());
}

TEST_F(NetBotPlanning, TurnoutZeroJoinsNothingAndOneJoinsEverything) {
    Fleet fleet;
    const double start = day0 + 1800;
    // Five minutes ahead is inside the planning window and earlier than the longest lead of 180 s,
    // so the leads below are not cut short by the current time.
    const double now = start - 300;
    const std::vector<EventSpec> events{scratchAt(start),
                                        EventCalendar::social(RideMode::groupRide, home(), 60, start)};
    std::vector<double> raceLeads;
    for (int n = 0; n < 40; ++n) {
        const auto idle = fleet.bot(100 + n, BotStyle::allRounder, 3.0);
        idle->plan(events, now, true, 0);
        EXPECT_FALSE(idle->planned) << n;
        // Decided on, and never reconsidered.
        EXPECT_EQ(idle->decided.size(), 2u);
        // Turnout 1 would accept both events, but they are already in decided, so the earlier
        // refusal stands. Without that memory, repeated calls would give a bot new chances until
        // it joined.
        idle->plan(events, now, true, 1);
        EXPECT_FALSE(idle->planned) << n;

        const auto keen = fleet.bot(100 + n, BotStyle::allRounder, 3.0);
        keen->plan(events, now, true, 1);
        ASSERT_TRUE(keen->planned) << n;
        // A public race is planned as the variant for the bot's category, so the plan differs from
        // the event that was passed in.
        EXPECT_EQ(keen->planned->event, events[0].race(keen->category));
        const double lead = start - keen->planned->at;
        EXPECT_GE(lead, 30);
        EXPECT_LE(lead, 180);
        raceLeads.push_back(lead);
        // One plan at a time; once the race is done with, the group ride is still undecided.
        EXPECT_EQ(keen->decided.size(), 1u);
        // Clearing the plan by hand stands in for the race being over; the decided list still
        // holds the race, so the second call moves on to the group ride.
        keen->planned.reset();
        keen->plan(events, now, true, 1);
        ASSERT_TRUE(keen->planned);
        EXPECT_EQ(keen->planned->event, events[1]);
        // Group rides use a shorter lead than races, 20 to 60 s.
        EXPECT_GE(start - keen->planned->at, 20);
        EXPECT_LE(start - keen->planned->at, 60);

        // With racing off only the group ride is joined.
        const auto social = fleet.bot(100 + n, BotStyle::allRounder, 3.0);
        social->plan(events, now, false, 1);
        ASSERT_TRUE(social->planned);
        EXPECT_EQ(social->planned->event.mode, RideMode::groupRide);
    }
    // The arrivals spread over the window.
    EXPECT_LT(*std::min_element(raceLeads.begin(), raceLeads.end()), 70);
    // Leads lie between 30 and 180 s, so finding one under 70 and one over 140 among forty bots
    // rules out a constant or tightly bunched lead.
    EXPECT_GT(*std::max_element(raceLeads.begin(), raceLeads.end()), 140);
}

TEST_F(NetBotPlanning, WhichEventsAreConsidered) {
    Fleet fleet;
    const auto bot = fleet.bot(20, BotStyle::rouleur, 2.8); // category C
    ASSERT_EQ(bot->category, RiderCategory::c);
    const double now = day0;
    // Decided and planned are separate columns because an event seen too late is still recorded,
    // so it is not looked at again, without being joined.
    struct Case {
        const char* why;
        EventSpec event;
        double now;
        bool decided;
        bool planned;
    };
    // A race with waitFor set is left undecided at 100 s and taken up at 59 s. It must not enter
    // decided on the first look, or the later one would skip it.
    auto waiting = privateRace(now + 100, 11);
    waiting.waitFor = 2;
    auto elsewhere = scratchAt(now + 100);
    elsewhere.mapID = MapLibrary::multiplayerIDs().back();
    // The rows sit on both sides of each limit: 8 s is enough notice and 7.9 s is not, 599 s is
    // inside the window and 600 s outside. A 60-minute ride lasts 3,600 s, so one begun 3,480 s
    // ago has 120 s left and is passed over.
    for (const Case& c : std::vector<Case>{
             {"seen 8 s ahead", scratchAt(now + 8), now, true, true},
             {"seen 7.9 s ahead", scratchAt(now + 7.9), now, true, false},
             {"started", scratchAt(now - 1), now, true, false},
             {"20 s after the start", scratchAt(now - 20), now, false, false},
             {"600 s ahead", scratchAt(now + 600), now, false, false},
             {"599 s ahead", scratchAt(now + 599), now, true, true},
             {"waiting race 100 s ahead", waiting, now, false, false},
             {"waiting race 59 s ahead", waiting, now + 41, true, true},
             {"another map", elsewhere, now, false, false},
             {"a lower category", privateRace(now + 100, 12, RiderCategory::d), now, false, false},
             {"its own category", privateRace(now + 100, 13, RiderCategory::c), now, true, true},
             {"a higher category", privateRace(now + 100, 14, RiderCategory::a), now, true, true},
             {"a group ride under way", EventCalendar::social(RideMode::groupRide, home(), 60, now - 900),
              now, true, true},
             {"a group ride near its end", EventCalendar::social(RideMode::groupRide, home(), 60, now - 3480),
              now, false, false},
         }) {
        // Both are cleared for each row, since a plan left standing blocks the next one and an old
        // entry would make decided look filled.
        bot->decided.clear();
        bot->planned.reset();
        bot->plan(std::vector<EventSpec>{c.event}, c.now, true, 1);
        EXPECT_EQ(!bot->decided.empty(), c.decided) << c.why;
        EXPECT_EQ(bot->planned.has_value(), c.planned) << c.why;
        if (bot->planned) {
            // Arrival is held to the present when the lead does not fit. For a race 8 s ahead,
            // even the shortest lead of 30 s would point 22 s into the past.
            EXPECT_GE(bot->planned->at, c.now) << c.why;
        }
    }

    // Riding a group ride, only races are considered.
    bot->decided.clear();
    bot->planned.reset();
    // The activity is set directly, which isolates the choice of events from the steps that
    // normally lead into a group.
    bot->activity = BotActivity::group;
    bot->plan(std::vector<EventSpec>{EventCalendar::social(RideMode::groupWorkout, home(), 60, now + 100),
                                     scratchAt(now + 200)},
              now, true, 1);
    ASSERT_TRUE(bot->planned);
    EXPECT_EQ(bot->planned->event.mode, RideMode::scratch);
    // The workout comes first in the list yet is missing from decided, so it was skipped without
    // being judged and can still be considered once the bot rides free again.
    EXPECT_EQ(bot->decided.size(), 1u);
    // Racing or in the pen, nothing is planned.
    bot->planned.reset();
    bot->activity = BotActivity::racing;
    bot->plan(std::vector<EventSpec>{scratchAt(now + 300)}, now, true, 1);
    EXPECT_FALSE(bot->planned);
}

TEST_F(NetBotPlanning, DecidedKeepsTheLatest40) {
    Fleet fleet;
    const auto bot = fleet.bot(21, BotStyle::sprinter, 3.4);
    std::vector<EventSpec> events;
    // One more than the limit, all with the same start and different nonces. Turnout 0 matters
    // below: a plan would stop the pass at the first race.
    for (std::uint32_t k = 0; k < 41; ++k)
        events.push_back(privateRace(day0 + 100, 1000 + k));
    bot->plan(events, day0, true, 0);
    ASSERT_EQ(bot->decided.size(), 40u);
    // The oldest entry leaves from the front and new ones join at the back, so with 41 races the
    // second becomes the first.
    EXPECT_EQ(bot->decided.front(), events[1].race64());
    EXPECT_EQ(bot->decided.back(), events[40].race64());
    EXPECT_EQ(std::count(bot->decided.begin(), bot->decided.end(), events[0].race64()), 0);
}

TEST_F(NetBotPlanning, FromPlanToPenToStart) {
    Fleet fleet;
    const auto bot = fleet.bot(30, BotStyle::climber, 3.6);
    const double start = day0 + 600;
    bot->plan(std::vector<EventSpec>{scratchAt(start)}, start - 300, true, 1);
    ASSERT_TRUE(bot->planned);
    // Time and event are copied now because entering the pen clears planned.
    const double at = bot->planned->at;
    const EventSpec race = bot->planned->event;

    rideBot(*bot, start - 300, at - 1);
    EXPECT_EQ(bot->activity, BotActivity::freeRide);
    EXPECT_EQ(bot->inRace(), 0u);
    // A single step at the planned time moves the bot from free riding into the pen.
    rideBot(*bot, at, at);
    ASSERT_EQ(bot->activity, BotActivity::pen);
    EXPECT_FALSE(bot->planned);
    EXPECT_EQ(bot->event, race);
    EXPECT_EQ(bot->inRace(), race.race64());
    // The pen spot is worked out from lap length, category and key alone, so the test can repeat
    // the calculation and expect exact equality.
    const auto spot = EventSpec::penSpot(bot->lap->length(), race.category, bot->keyHex);
    EXPECT_EQ(bot->rider.line, -1);
    // Lap -1 marks a rider who has not crossed the start line, which goes with the negative
    // progress checked below.
    EXPECT_EQ(bot->rider.lap, -1);
    EXPECT_EQ(bot->rider.s, spot.s);
    EXPECT_EQ(bot->laneF, static_cast<double>(spot.lane));
    EXPECT_EQ(bot->laneGoal, spot.lane);
    const FieldRider field = bot->asField();
    EXPECT_TRUE(field.inPen);
    EXPECT_EQ(field.race, race.race64());
    EXPECT_LT(field.progress, 0);
    EXPECT_EQ(field.lane, spot.lane);
    // Lanes are 1.6 apart, so lane 1 gives 1.6 across. The value is stored as a float, hence the
    // tolerant comparison.
    EXPECT_FLOAT_EQ(field.across, static_cast<float>(spot.lane * 1.6));

    rideBot(*bot, at + 1, start - 1);
    EXPECT_EQ(bot->activity, BotActivity::pen);
    // The waiting bot turns the pedals without moving: a threshold of 200 W would show 90 W at
    // cadence 70 and speed 0.
    EXPECT_EQ(bot->power, 0.45 * bot->brain.threshold());
    EXPECT_EQ(bot->cadence, 70);
    EXPECT_EQ(bot->speed(), 0);
    rideBot(*bot, start, start);
    EXPECT_EQ(bot->activity, BotActivity::racing);
    EXPECT_EQ(bot->rider.lap, 0);
    // The step that starts the race only places the rider on the line; no distance is ridden in
    // it. The lane from the pen is kept, so riders do not jump sideways at the start.
    EXPECT_EQ(bot->rider.s, 0);
    EXPECT_TRUE(bot->rider.alt.empty());
    EXPECT_EQ(bot->laneF, static_cast<double>(spot.lane));
}

TEST_F(NetBotPlanning, ChasePensHoldTheStrongest) {
    Fleet fleet;
    const double start = day0 + 600;
    const EventSpec chase = EventCalendar::race(RideMode::chase, home(), 20, start);
    const double km = *chase.distanceKm();
    // The strongest category waits 28 s for each kilometre, rounded to whole seconds, and the
    // weakest leaves at once. A 10 km chase would hold the A rider for 280 s.
    for (const auto& [wkg, category, wait] : std::vector<std::tuple<double, RiderCategory, double>>{
             {4.5, RiderCategory::a, std::round(28 * km)}, {2.0, RiderCategory::d, 0}}) {
        const auto bot = fleet.bot(40, BotStyle::rouleur, wkg);
        ASSERT_EQ(bot->category, category);
        bot->plan(std::vector<EventSpec>{chase}, start - 300, true, 1);
        ASSERT_TRUE(bot->planned);
        EXPECT_EQ(bot->planned->event, chase); // chases do not split
        rideBot(*bot, start - 300, start - 1);
        ASSERT_EQ(bot->activity, BotActivity::pen);
        // Each category waits in its own pen.
        EXPECT_EQ(bot->rider.s, EventSpec::penSpot(bot->lap->length(), category, bot->keyHex).s);
        // With a wait of 0 the range is empty, so no step is taken and the next check still sees
        // the state from before the start.
        rideBot(*bot, start, start + wait - 1);
        EXPECT_EQ(bot->activity, BotActivity::pen) << toRaw(category);
        rideBot(*bot, start + wait, start + wait);
        EXPECT_EQ(bot->activity, BotActivity::racing) << toRaw(category);
    }
}

TEST_F(NetBotPlanning, LateEntries) {
    Fleet fleet;
    const double start = day0 + 600;

    // A group ride joined five minutes in: 25 m behind the leader, on the leader's lap.
    const EventSpec ride60 = EventCalendar::social(RideMode::groupRide, home(), 60, start);
    const auto joiner = fleet.bot(50, BotStyle::allRounder, 3.0);
    joiner->plan(std::vector<EventSpec>{ride60}, start + 300, true, 1);
    ASSERT_TRUE(joiner->planned);
    // The ride has begun, so there is no lead to draw and the bot may join at the present time.
    EXPECT_EQ(joiner->planned->at, start + 300);
    joiner->step(1, start + 300, {}, nullptr);
    ASSERT_EQ(joiner->activity, BotActivity::group);
    // The leader's distance at 300 s fixes both lap and position. With 10,500 m on a 4,000 m lap,
    // the joiner lands on lap 2 at 2,475 m. If the leader is less than 25 m past the line, the
    // joiner is held at 0 instead of falling back a lap.
    const double p = RideLeader::trace(ride60)->at(300).distance;
    const double length = joiner->lap->length();
    EXPECT_EQ(joiner->rider.lap, static_cast<std::int64_t>(std::floor(p / length)));
    // Placed there, then ridden on for the step.
    EXPECT_DOUBLE_EQ(joiner->rider.s - joiner->rider.distance, std::max(0.0, std::fmod(p, length) - 25));
    EXPECT_EQ(joiner->inRace(), ride60.race64());
    // The ride ends after its minutes.
    joiner->step(1, start + 3600, {}, nullptr);
    // The end is exclusive: at exactly 3,600 s the bot still rides with the group, and one second
    // later it is back on its home map.
    EXPECT_EQ(joiner->activity, BotActivity::group);
    joiner->step(1, start + 3601, {}, nullptr);
    EXPECT_EQ(joiner->activity, BotActivity::freeRide);
    EXPECT_EQ(joiner->event.mode, RideMode::freeRide);
    EXPECT_EQ(joiner->event.mapID, joiner->homeMap);
    EXPECT_EQ(joiner->inRace(), 0u);
    EXPECT_FALSE(joiner->retired);

    // A race already under way is given up.
    const auto late = fleet.bot(51, BotStyle::allRounder, 3.0);
    // Ten seconds' notice is enough for a plan, but no step follows until after the start, so the
    // bot holds a plan for a race it can no longer enter.
    late->plan(std::vector<EventSpec>{scratchAt(start)}, start - 10, true, 1);
    ASSERT_TRUE(late->planned);
    late->step(1, start + 1, {}, nullptr);
    EXPECT_EQ(late->activity, BotActivity::freeRide);
    EXPECT_FALSE(late->planned);
    EXPECT_FALSE(late->retired);

    // A fill bot that misses its race retires.
    const EventSpec race = scratchAt(start).race(RiderCategory::c);
    const FieldFill::Slot slot{2, BotCast::all()[5], 2.8, RiderCategory::c};
    const auto identity = identityOf(52);
    // Built 5 s after the start, the fill bot's plan is late from the beginning. It exists only
    // for that race, so it retires where an ordinary bot goes on riding.
    const auto fill = fleet.bot(NetBot::fillRecord(slot, identity), slot.wkg, start + 5, std::nullopt,
                                NetBot::Fill{race, slot});
    fill->step(0.1, start + 5, {}, nullptr);
    EXPECT_TRUE(fill->retired);
    // A retired bot sends nothing and does not move, so later steps are harmless for a caller that
    // still holds it.
    const LapRider before = fill->rider;
    EXPECT_TRUE(fill->step(0.1, start + 6, {}, nullptr).empty());
    EXPECT_EQ(fill->rider, before);
}

TEST_F(NetBotPlanning, EarlyStartsAndWithdrawal) {
    Fleet fleet;
    const double start = day0 + 600;
    const auto bot = fleet.bot(60, BotStyle::puncheur, 3.3);
    bot->plan(std::vector<EventSpec>{scratchAt(start)}, start - 200, true, 1);
    ASSERT_TRUE(bot->planned);
    // The shortest race lead is 30 s, so 25 s before the start the bot must be in the pen.
    rideBot(*bot, start - 200, start - 25);
    ASSERT_EQ(bot->activity, BotActivity::pen);

    // Copied from the bot's own event, so it names the same race and differs only in the early
    // start.
    EventSpec early = bot->event;
    early.startedEarly = start - 60;
    bot->adoptEarlyStart(scratchAt(start - 1800)); // another race
    EXPECT_FALSE(bot->event.startedEarly);
    bot->adoptEarlyStart(early);
    EXPECT_EQ(bot->event.startedEarly, start - 60);
    // The race runs from the early start.
    bot->step(1, start - 24, {}, nullptr);
    // This is 24 s before the scheduled start but 36 s after the early one, so only the adopted
    // time can explain the racing state.
    EXPECT_EQ(bot->activity, BotActivity::racing);
    EventSpec plain = bot->event;
    plain.startedEarly.reset();
    // Adoption works in both directions, even while racing: the same race without an early start
    // clears the one held. Recognising the race therefore cannot depend on startedEarly.
    bot->adoptEarlyStart(plain);
    EXPECT_FALSE(bot->event.startedEarly);

    // The channel is first set to a non-zero value, so the zero read after withdraw() proves it
    // was reset. It is reached only through its lock.
    bot->node->channel.withLock([](std::uint8_t& c) { c = 9; });
    bot->withdraw();
    EXPECT_TRUE(bot->retired);
    EXPECT_EQ(bot->node->channel.withLock([](std::uint8_t& c) { return c; }), 0);
    const double t = bot->t;
    bot->step(1, start, {}, nullptr);
    // The bot's own clock stands still after withdrawal, which shows that step() returns before
    // updating anything.
    EXPECT_EQ(bot->t, t);
}

TEST_F(NetBotPlanning, ForkChoicesFollowStyleOutsideRaces) {
    Fleet fleet;
    const auto forked = MapLap::uncached(rovantest::forked("netbot-forked"));
    ASSERT_EQ(forked->forks().size(), 1u);
    const std::int64_t id = forked->forks().front().id;
    // The branch climbs no more than the main road.
    for (const auto& [style, takes] : std::vector<std::pair<BotStyle, bool>>{{BotStyle::sprinter, true},
                                                                             {BotStyle::rouleur, true},
                                                                             {BotStyle::timeTrialist, true},
                                                                             {BotStyle::climber, false},
                                                                             {BotStyle::puncheur, false}}) {
        const auto bot = fleet.bot(70, style, 3.0);
        // The lap is replaced directly, giving each style the same single fork while the bot is
        // still on its free ride.
        bot->lap = forked;
        EXPECT_EQ(bot->forkChoices(0).count(id), takes ? 1u : 0u) << toRaw(style);
        // Only the event changes, not the activity, so the empty result shows that forkChoices()
        // looks at the event. Races and group rides keep everyone on the main road.
        bot->event = scratchAt(day0);
        EXPECT_TRUE(bot->forkChoices(0).empty()) << toRaw(style);
        bot->event = EventCalendar::social(RideMode::groupRide, home(), 60, day0);
        EXPECT_TRUE(bot->forkChoices(0).empty()) << toRaw(style);
    }
    // All-rounders toss the key's coin per lap.
    const auto bot = fleet.bot(71, BotStyle::allRounder, 3.0);
    bot->lap = forked;
    int taken = 0;
    for (std::int64_t lap = 0; lap < 40; ++lap) {
        const bool even =
            voveravu::hashValueStable(bot->keyHex + "|" + std::to_string(lap) + "|" + std::to_string(id)) %
                2 ==
            0;
        // The expected coin hashes key, lap number and fork id joined by bars, and an even hash
        // takes the branch. The choice can thus be repeated for a given lap yet differs between
        // laps and bots.
        EXPECT_EQ(bot->forkChoices(lap).count(id), even ? 1u : 0u) << lap;
        taken += even;
    }
    // About 20 of 40 laps are expected; the wide limits only rule out a coin that nearly always
    // falls the same way.
    EXPECT_GT(taken, 5);
    EXPECT_LT(taken, 35);
}
