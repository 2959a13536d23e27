// The races pane off screen, over a model fed a fixed watcher snapshot: the sentence when nothing
// runs, the open race's four category cards before the start ("starts in 1:30", the A race cut at
// 15 standings) and a private race's rider lines, against their goldens; a rider's markup shows as
// typed.
#include "Monitor/MonitorModel.hpp"
#include "Monitor/UI/Colours.hpp"
#include "Monitor/UI/ModelChanges.hpp"
#include "Monitor/UI/RacesPane.hpp"
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "tests/Monitor/WatchedModel.hpp"
#include "tests/MonitorUI/UiTesting.hpp"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

using rovancore::EventSpec;
using rovancore::RideMode;

const std::string markupText = "<b>x</b><img src=x.png>";

// The first open race of the calendar from noon on: it splits into four category races.
EventSpec openRace() {
    for (std::int64_t slot = rovancore::EventCalendar::slotOf(1'797'422'400);; ++slot) {
        const EventSpec event = rovancore::EventCalendar::event(slot);
        if (event.splitsByCategory() && !event.category) return event;
    }
}

rovancore::PeerSnapshot racer(std::uint32_t n, std::uint64_t race, RideMode mode, const std::string& category,
                              float progress) {
    auto peer = rovantest::riderPeer(n);
    peer.card->category = category;
    peer.state->race = race;
    peer.state->mode = rovancore::toRaw(mode);
    peer.state->progress = progress;
    peer.state->lap = 1;
    return peer;
}

using RacesPaneTest = rovantest::WatchedModelTest;

} // namespace

TEST_F(RacesPaneTest, NoRacesShowOnlyTheSentence) {
    make();
    main.drain();
    monitor::ModelChanges changes(model);
    monitor::RacesPane pane(changes);
    EXPECT_TRUE(pane.shown().empty());
    const auto labels = pane.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text().toStdString(), monitor::RaceCards::noRaces);
    uitest::expectMatchesGolden(uitest::renderPane(pane), "races-empty");
}

TEST_F(RacesPaneTest, RacesPaneMatchesItsGoldenBeforeTheStart) {
    const EventSpec event = openRace();
    const auto races = event.categoryRaces();
    wall = event.start - 90;
    // 20 riders in A, two in B, a bot among them; one rider in a private points race.
    for (std::uint32_t n = 1; n <= 20; ++n)
        watched.peers.push_back(racer(n, races[0].race64(), event.mode, n == 18 ? "B" : "A", 100.0f * n));
    watched.peers[18].card->name = markupText; // refused by the name rules: "Rider" and its short id
    watched.peers.push_back(racer(21, races[1].race64(), event.mode, "B", 50));
    watched.peers.push_back(racer(22, races[1].race64(), event.mode, "B", 40));
    watched.peers.back().card->bot = true;
    watched.peers.push_back(racer(23, 0x00af31c2'12345678, RideMode::points, "C", 10));
    make();
    main.drain();
    monitor::ModelChanges changes(model);
    monitor::RacesPane pane(changes);

    const auto& groups = pane.shown();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].clock, "starts in 1:30");
    EXPECT_EQ(groups[0].riders, "22 riders in 2 categories");
    ASSERT_EQ(groups[0].races.size(), 2u);
    const auto& a = groups[0].races[0];
    EXPECT_EQ(a.badge, "CAT A");
    EXPECT_EQ(a.standings.size(), 15u) << "20 riders, the first 15 shown";
    EXPECT_EQ(a.standings[2].category, "B") << "a B rider in the A race";
    EXPECT_EQ(groups[0].races[1].peopleAndBots, "1 people · 1 bots");
    ASSERT_EQ(groups[1].races.size(), 1u);
    EXPECT_EQ(groups[1].races[0].riders.size(), 1u) << "a private race has no standings";
    uitest::expectMatchesGolden(uitest::renderPane(pane), "races");

    // The pane follows the model: the riders leave, the sentence shows.
    watched.peers.clear();
    model->refresh();
    EXPECT_TRUE(pane.shown().empty());
}

TEST_F(RacesPaneTest, RaceBoxDrawsTextAsTyped) {
    // Ink a card draws for one rider line, over that of the same card without it.
    const auto ink = [](const std::vector<std::string>& riders) {
        monitor::RaceCard card;
        card.badge = "OPEN";
        card.peopleAndBots = "1 people · 0 bots";
        card.riders = riders;
        monitor::RaceBox box(card);
        box.setPalette(monitor::Colours::darkPalette());
        box.resize(400, box.sizeHint().height());
        const QImage image = box.grab().toImage();
        // The card's own fill, inside its rounded corners.
        return uitest::inkIn(image, image.rect(), QColor(image.pixel(image.width() / 2, image.height() - 4)));
    };
    const int none = ink({});
    // Read as markup it would draw a bold "x" and a broken image, about as much as a plain "x"; as
    // typed, its 24 characters take several times more.
    EXPECT_GT(ink({markupText}) - none, 4 * (ink({"x"}) - none));
}
