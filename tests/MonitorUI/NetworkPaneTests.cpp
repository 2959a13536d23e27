// The network and activity panes off screen, over a model fed a fixed watcher snapshot: the fact
// sheet and the peers table as typed (markup included), the clock offset in both, the rider-limit
// picker both ways, and each pane against its golden. The activity times are pinned to UTC and US
// English.
#include "Monitor/MonitorModel.hpp"
#include "Monitor/UI/ActivityPane.hpp"
#include "Monitor/UI/ModelChanges.hpp"
#include "Monitor/UI/NetworkPane.hpp"
#include "tests/Monitor/WatchedModel.hpp"
#include "tests/MonitorUI/UiTesting.hpp"
#include "tests/RovanCore/Language/LocalizerTestSupport.hpp"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

using monitor::PeerColumn;

// Read as rich text this would draw a bold "x" and a broken image, so a cell or label that still
// holds every character shows that nothing parsed it. It serves both as a rider's name and as a
// line of the activity log.
const QString markup = QStringLiteral("<b>x</b><img src=x.png>");

// The constructor only fills the snapshot. Each test calls make() itself, then builds ModelChanges
// and its panes as locals in that order, so the panes are destroyed before the ModelChanges they
// were given.
class NetworkPaneTest : public rovantest::WatchedModelTest {
protected:
    NetworkPaneTest() {
        watched.network = "rovan-main-2";
        watched.localPort = 50123;
        watched.publicEndpoint = voveravu::Endpoint::fromText("203.0.113.5:50123");
        watched.connected = 3;
        watched.probes = 2;
        watched.dht.bootstrapped = true;
        watched.dht.nodes = 212;
        watched.dht.lookupsDone = 9;
        watched.dht.peersFound = 31;
        watched.dht.responses = 480;
        watched.bytesInPerSec = 1536;
        watched.bytesOutPerSec = 2300;
        watched.packetsInPerSec = 41;
        watched.packetsOutPerSec = 37;
        // Seconds: 0.0123 shows as "+12 ms", in the fact sheet from here and in the table from the
        // first peer's own offset.
        watched.clockOffset = 0.0123;
        auto named = rovantest::riderPeer(1);
        named.card->name = markup.toStdString();
        named.endpoint = voveravu::Endpoint::fromText("192.168.1.20:46881");
        named.onLAN = true;
        named.rtt = 0.0042;
        named.clockOffset = 0.0123;
        named.lastHeardAge = 0.4;
        named.source = "lan";
        auto relayed = rovantest::riderPeer(2);
        relayed.viaRelay = true;
        relayed.rtt = 0.1187;
        relayed.clockOffset = -0.25;
        relayed.lastHeardAge = 3;
        relayed.source = "relay";
        auto unknown = rovantest::riderPeer(3);
        // With no card there is no name to show, so the name cell falls back to "?". Being
        // disconnected, the peer gets "—" as its link even though onLAN is set.
        unknown.card.reset();
        unknown.connected = false;
        unknown.onLAN = true;
        unknown.lastHeardAge = 42;
        unknown.source = "dht";
        // The table test reads by row number: row 0 is the marked-up name and row 2 the peer
        // without a card.
        watched.peers = {named, relayed, unknown};
    }
};

} // namespace

TEST_F(NetworkPaneTest, FactsAndPeersShowAsTypedAndMatchTheGolden) {
    make();
    main.drain();
    monitor::ModelChanges changes(model);
    monitor::NetworkPane pane(changes);

    QLabel* clock = pane.value(QStringLiteral("Clock"));
    ASSERT_TRUE(clock);
    EXPECT_EQ(clock->text(), QStringLiteral("+12 ms against the network's median"));
    // QLabel's default format guesses whether a text is markup, so the plain format has to be set
    // explicitly.
    EXPECT_EQ(clock->textFormat(), Qt::PlainText);
    EXPECT_EQ(pane.value(QStringLiteral("This monitor"))->text(),
              QStringLiteral("UDP 50123 · seen from outside as 203.0.113.5:50123"));

    // This reference is used again after the refresh below, so the test relies on the pane keeping
    // one model object and changing its rows in place.
    const QAbstractItemModel& peers = *pane.peers().model();
    ASSERT_EQ(peers.rowCount(), 3);
    EXPECT_EQ(peers.index(0, PeerColumn::clock).data().toString(), QStringLiteral("+12 ms"));
    EXPECT_EQ(peers.index(0, PeerColumn::name).data().toString(), QStringLiteral("🇫🇷 ") + markup);
    EXPECT_EQ(peers.index(2, PeerColumn::name).data().toString(), QStringLiteral("?"));
    EXPECT_EQ(peers.index(2, PeerColumn::link).data().toString(), QStringLiteral("—"));
    EXPECT_EQ(peers.headerData(PeerColumn::source, Qt::Horizontal).toString(), QStringLiteral("Found via"));
    uitest::expectMatchesGolden(uitest::renderPane(pane), "network");

    // An empty peers list gives an empty table.
    watched.peers.clear();
    // No event loop runs between this call and the check, so the table has to follow the refresh
    // at once.
    model->refresh();
    EXPECT_EQ(peers.rowCount(), 0);
}

TEST_F(NetworkPaneTest, WatchPickerOffersFourChoicesAndShowsNoneForAnOtherStoredLimit) {
    make(true);
    monitor::ModelChanges changes(model);
    monitor::NetworkPane pane(changes);
    QComboBox& picker = pane.watchPicker();
    ASSERT_EQ(picker.count(), 4);
    EXPECT_EQ(picker.itemText(0), QStringLiteral("500 riders"));
    EXPECT_EQ(picker.itemText(3), QStringLiteral("5000 riders"));
    EXPECT_EQ(picker.currentText(), QStringLiteral("2000 riders")) << "the default";

    // QComboBox emits activated for a user's choice, not for a change made in code. Emitting it by
    // hand therefore exercises the path from picker to model.
    Q_EMIT picker.activated(0); // the operator chooses 500
    EXPECT_EQ(model->watchLimit(), 500);
    // 750 matches none of the four items, so the picker goes to index -1 instead of keeping the
    // old choice or adding an item.
    model->setWatchLimit(750); // stored by other means
    EXPECT_EQ(picker.currentIndex(), -1);
    EXPECT_EQ(picker.count(), 4) << "no fifth choice";
    model->setWatchLimit(5000);
    EXPECT_EQ(picker.currentIndex(), 3);
}

TEST_F(NetworkPaneTest, ActivityListsTheLogNewestFirstAndMatchesTheGolden) {
    // Declared before the model and the panes, so both settings are in place when times are
    // formatted and outlive every pane here.
    rovantest::ScopedEnv zone("TZ", std::string("UTC"));
    rovantest::ScopedEnv locale("LC_ALL", std::string("en_US.UTF-8"));
    make(true);
    monitor::ModelChanges changes(model);
    monitor::ActivityPane empty(changes);
    // The model may already have logged lines of its own, so row counts are taken relative to its
    // log and not to zero.
    EXPECT_EQ(empty.list().model()->rowCount(), 0 + static_cast<int>(model->log().size()));

    const auto before = model->log().size();
    model->note(monitor::MonitorModel::cameSymbol, "Ann came on Coast Loop");
    // Moving the clock puts the three notes 0, 75 and 3675 seconds after the first.
    wall += 75;
    model->note(monitor::MonitorModel::leftSymbol, markup.toStdString());
    wall += 3600;
    model->note("flag.checkered", "Coast Loop Scratch: Ann wins");
    monitor::ActivityPane pane(changes);
    const QAbstractItemModel& rows = *pane.list().model();
    ASSERT_EQ(rows.rowCount(), static_cast<int>(before) + 3);
    EXPECT_EQ(rows.index(0, 0).data().toString(), QStringLiteral("Coast Loop Scratch: Ann wins"));
    EXPECT_EQ(rows.index(1, 0).data().toString(), markup);
    // The pane made before the lines came follows the model, line for line.
    ASSERT_EQ(empty.list().model()->rowCount(), rows.rowCount());
    // One pane took the notes one at a time, the other loaded them all at once. Comparing each row
    // catches a line inserted at the wrong end, which equal counts would miss.
    for (int i = 0; i < rows.rowCount(); ++i)
        EXPECT_EQ(empty.list().model()->index(i, 0).data(), rows.index(i, 0).data()) << i;
    uitest::expectMatchesGolden(uitest::renderPane(pane), "activity");
}
