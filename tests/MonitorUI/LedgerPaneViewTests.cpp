// The ledger pane off screen: the board drawn from fixed archive, tally and totals values against
// its golden, names from other servers as literal text, the board's other faces, and the pane over
// a model on loopback whose switch follows the relay and the ledger settings and sets the latter.
#include "Monitor/LedgerRunner.hpp"
#include "Monitor/UI/Colours.hpp"
#include "Monitor/UI/FitLabel.hpp"
#include "Monitor/UI/LedgerPaneView.hpp"
#include "Monitor/UI/ModelChanges.hpp"
#include "Monitor/UI/MonitorSnapshot.hpp"
#include "Monitor/UI/PaneViews.hpp"
#include "Monitor/UI/SnapshotViews.hpp"
#include "tests/Common/HeldPort.hpp"
#include "tests/Monitor/WatchedModel.hpp"
#include "tests/MonitorUI/UiTesting.hpp"
#include "tests/RovanCore/Language/LocalizerTestSupport.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using monitor::LedgerBoardView;
using monitor::LedgerValues;

namespace {

// A label that guesses its format would take this for rich text and hide the tags.
const QString markup = QStringLiteral("<b>x</b><img src=x.png>");

// The numbers go by position and convert silently between double and integer, so two swapped
// arguments still compile and only the golden would tell.
rovancore::RiddenSummary::Course course(std::string id, std::string name, double riders, std::int64_t rides,
                                        std::int64_t laps, std::int64_t metres, double riders30,
                                        std::int64_t versions) {
    rovancore::RiddenSummary::Course c;
    c.id = std::move(id);
    c.name = std::move(name);
    c.riders = riders;
    c.rides = rides;
    c.laps = laps;
    c.metres = metres;
    c.riders30 = riders30;
    c.versions = versions;
    return c;
}

// A ledger that has run for a while: every card, the tally card's lines and two maps.
LedgerValues runningLedger() {
    // The three switches must all be true for the full board; the tests below turn single ones off
    // to reach the other faces. Everything is a constant, so the picture doesn't depend on the
    // clock or the disk.
    LedgerValues v;
    v.relayEnabled = true;
    v.ledgerEnabled = true;
    v.running = true;
    v.network = "rovan-main-2";
    v.folder = "/home/operator/.local/share/rovan-server/Ledger/rovan-main-2";
    auto& a = v.archive;
    a.stored = 48210;
    a.byTopic = {{9, 1200}, {5, 310}, {6, 4020}, {8, 77}, {10, 1}};
    a.writers = 1875;
    a.archivePeers = 3;
    a.syncRounds = 41;
    a.syncing = true;
    a.syncSources = 2;
    a.syncInFlight = 12;
    a.syncQueued = 80;
    a.syncPulled = 9600;
    a.received = 51200;
    a.refused = 14;
    a.waitingOffers = 1;
    a.wanted = 220;
    a.busySent = 6;
    a.busyReceived = 2;
    a.served = 130000;
    // Trouble is set beside healthy counters, here and in the tally's problem and disagreeing
    // servers, so one golden covers both.
    a.diskError = true;
    a.diskBytes = 18'400'000;
    a.bytes = 12'100'000;
    auto& t = v.tally;
    t.trusted = true;
    // Counted in days since the Unix epoch; it is the same day as the text in `totals.day`, so
    // change the two together.
    t.lastDay = 20'437; // 2025-12-15
    t.lastTallies = 56;
    t.lastRecords = 1234;
    t.agreedBy = {"a1b2c3d4"};
    t.disagreedBy = {"e5f6a7b8", "c9d0e1f2"};
    t.attested = 3;
    t.agreed = 2;
    t.problem = "the counts file can't be written";
    rovancore::RiddenSummary totals;
    totals.day = "2025-12-15";
    totals.signer = "a1b2c3d4";
    totals.attested = true;
    rovancore::RiddenSummary::Map harbour;
    harbour.id = "harbour";
    harbour.name = "Harbour";
    harbour.riders = 12.25;
    harbour.rides = 40;
    harbour.laps = 96;
    harbour.metres = 2500;
    harbour.riders30 = 30;
    // The values sit near edges: 1499 and 1500 metres on either side of a half kilometre,
    // fractions of a rider, and counts of one beside larger ones.
    harbour.courses = {course("coast", "Coast Road", 1.04, 2, 1, 1499, 3, 1),
                       course("loop", markup.toStdString(), 0.5, 1, 3, 1500, 0.5, 2),
                       course("hill", "Hill Climb", 1, 1, 1, 9000, 1, 1)};
    rovancore::RiddenSummary::Map empty;
    // A map without courses, with an id of 64 characters and its other figures left at their
    // defaults.
    empty.id = std::string(64, 'c');
    empty.name = "Map file cccccccc";
    empty.riders = 1;
    totals.maps = {harbour, empty};
    v.totals = totals;
    return v;
}

// Off screen nothing lies behind the widget, so it has to fill its own background from the
// palette.
void darken(QWidget& widget) {
    widget.setPalette(monitor::Colours::darkPalette());
    widget.setAutoFillBackground(true);
}

// The widget must have a layout. The width is set first because wrapping decides the height; then
// the layout gives the full height at that width, margins included. Pending events run before the
// grab so that late layout work is in the picture.
QImage render(QWidget& widget, int width) {
    darken(widget);
    widget.resize(width, 10);
    widget.resize(width, widget.layout()->totalHeightForWidth(width));
    QApplication::processEvents();
    return widget.grab().toImage();
}

// Searches the whole tree and takes hidden labels too. A test that expects exactly one text
// therefore also shows that the labels of the earlier face are gone, not merely hidden.
QStringList labelTexts(const QWidget& widget) {
    QStringList texts;
    for (const auto* label : widget.findChildren<QLabel*>())
        if (!label->text().isEmpty()) texts.push_back(label->text());
    return texts;
}

} // namespace

TEST(LedgerBoard, RunningLedgerMatchesItsGolden) {
    // Byte sizes follow the system's locale: pin it.
    rovantest::SystemLocale english(std::string("en_US.UTF-8"));
    LedgerBoardView board;
    board.setValues(runningLedger());
    uitest::expectMatchesGolden(render(board, 900), "ledger-board");
}

TEST(LedgerBoard, RunningLedgerSnapshotHasNoEmptyBandUnderItsHeader) {
    rovantest::SystemLocale english(std::string("en_US.UTF-8"));
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // The time zone is set and reread before the picture is made, so times written in local time
    // come out alike on every machine. The variable stays set for later tests in the same process.
    auto picture = monitor::MonitorSnapshot::ledgerPicture(runningLedger(), 1'797'422'400);
    const QImage image = monitor::MonitorSnapshot::render(*picture);
    ASSERT_FALSE(image.isNull());
    // The board directly under the header (the frame's 14 points), at the whole height its
    // wrapping grids take at its width: nothing cut off, no empty band.
    LedgerBoardView* board = nullptr;
    for (QWidget* child : picture->findChildren<QWidget*>())
        if (auto* found = dynamic_cast<LedgerBoardView*>(child)) board = found;
    // findChild() gives the first label it meets, so this relies on the header coming before the
    // other labels of the picture.
    const auto* header = picture->findChild<QLabel*>();
    ASSERT_TRUE(board && header);
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1: a header ending at
    // row 39 and a board starting at 54 leave 14 rows between. Both positions are relative to the
    // parent, so the two must share one.
    EXPECT_EQ(board->y() - header->geometry().bottom() - 1, 14);
    EXPECT_GE(board->height(), board->heightForWidth(board->width()));
    EXPECT_LE(picture->height() - board->geometry().bottom() - 1, 24) << "only the frame's padding below";
    uitest::expectMatchesGolden(image, "snapshot-ledger-running");
}

TEST(LedgerBoard, NamesFromOtherServersShowAsTypedAndTheOtherFacesHoldOneLine) {
    LedgerBoardView board;
    board.setValues(runningLedger());
    // These are bare pointers into the board, read only before the next setValues(), which may
    // replace labels.
    const auto labels = board.findChildren<QLabel*>();
    int named = 0;
    for (const auto* label : labels) {
        // The text alone would not show a fault, since text() returns the typed string in either
        // format. QLabel's default format guesses from the content, so each label has to be set to
        // plain.
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        named += label->text() == markup;
    }
    EXPECT_EQ(named, 1) << "the course named with markup";
    EXPECT_TRUE(labelTexts(board).contains(
        QStringLiteral("in /home/operator/.local/share/rovan-server/Ledger/rovan-main-2")));

    // Not trusted: the maintainer's command with this relay's key, which the operator can copy.
    auto untrusted = runningLedger();
    // Clearing the whole tally also clears `trusted`, which is what brings up the command; the key
    // stands at the command's end.
    untrusted.tally = {};
    untrusted.nodeKey = std::string(64, 'f');
    board.setValues(untrusted);
    const QString command = QStringLiteral("rovan gallery tallies --add ") + QString(64, QChar('f'));
    const QLabel* shown = nullptr;
    for (const auto* label : board.findChildren<QLabel*>())
        if (label->text() == command) shown = label;
    ASSERT_TRUE(shown);
    // A QLabel's text can't be selected by default, so the board has to set this flag.
    EXPECT_TRUE(shown->textInteractionFlags() & Qt::TextSelectableByMouse);
    // The archive's counters move on every poll; the command, and a selection in it, stay.
    untrusted.archive.received += 5;
    board.setValues(untrusted);
    // Compared by address, not by text: a rebuilt label would read the same but lose the
    // operator's selection.
    EXPECT_TRUE(board.findChildren<QLabel*>().contains(shown));
    QStringList values;
    // FitLabel has no meta-object of its own, so findChildren cannot pick it out.
    for (const auto* widget : board.findChildren<QWidget*>())
        if (const auto* value = dynamic_cast<const monitor::FitLabel*>(widget))
            values.push_back(value->text());
    // 51200 + 5: the board did take the new values, without which the kept label would prove
    // nothing.
    EXPECT_TRUE(values.contains(QStringLiteral("51205"))) << values.join(' ').toStdString();

    // Both settings stay on and only `running` is false, which gives the waiting line instead of
    // the off line.
    auto starting = runningLedger();
    starting.running = false;
    board.setValues(starting);
    EXPECT_EQ(labelTexts(board), QStringList{QStringLiteral("The ledger starts with the relay.")});
    // Either setting alone turns the board off: first the relay is off with the ledger on, then
    // the reverse. `running` stays true in both rounds, so the settings win over it.
    for (const bool relay : {false, true}) {
        auto off = runningLedger();
        off.relayEnabled = relay;
        off.ledgerEnabled = !relay;
        board.setValues(off);
        EXPECT_EQ(labelTexts(board),
                  QStringList{QStringLiteral(
                      "The ledger is off. This server relays riders but keeps none of their records.")});
    }

    // Without a signed day the totals say so under their title.
    auto unsigned_ = runningLedger();
    // Only the day goes while the maps stay, so the missing "Harbour" below shows that the day
    // decides whether totals appear.
    unsigned_.totals->day.reset();
    board.setValues(unsigned_);
    const auto texts = labelTexts(board);
    EXPECT_TRUE(texts.contains(QStringLiteral("Latest totals")));
    EXPECT_TRUE(
        texts.contains(QStringLiteral("No totals yet. A tally server signs them each day at 00:15 UTC, and "
                                      "they reach this server with the rest of the ledger.")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Harbour")));
}

// Holds the pane and the change hub over the base fixture's model. Nothing is built until open(),
// so a test can still alter the settings first.
class LedgerPaneTest : public rovantest::WatchedModelTest {
protected:
    LedgerPaneTest() {
        // The port must be in the settings before open() makes the model. The temporary holder
        // ends with this statement; only its number is kept.
        settings->setInteger(monitor::MonitorModel::relayPortKey, rovantest::HeldPort().port());
    }
    // The pane was built on `changes`, so it has to go first. Resetting again after a test has
    // already done so does nothing.
    ~LedgerPaneTest() override {
        pane.reset();
        changes.reset();
    }
    // The order matters: make() comes first because the change hub takes the model, and the pane
    // takes the hub.
    void open() {
        make();
        changes = std::make_unique<monitor::ModelChanges>(model);
        pane = monitor::makePaneView(monitor::Pane::ledger, *changes);
    }
    // Needs open() first. The cast to a reference throws if the factory made another kind of view.
    monitor::LedgerPaneView& view() { return dynamic_cast<monitor::LedgerPaneView&>(*pane); }

    std::unique_ptr<monitor::ModelChanges> changes;
    std::unique_ptr<QWidget> pane;
};

TEST_F(LedgerPaneTest, SwitchFollowsTheRelayAndSetsTheLedger) {
    open();
    // The pointer cast gives null for another type, so the next line can fail the test cleanly
    // instead of throwing.
    auto* runner = dynamic_cast<monitor::LedgerRunner*>(&model->ledger());
    ASSERT_TRUE(runner);
    EXPECT_TRUE(runner->onChange) << "the runner's own changes reach the views";
    auto& toggle = view().ledgerSwitch();
    EXPECT_EQ(toggle.text(), QStringLiteral("Keep the ledger"));

    // Relay off: the switch shows the setting but cannot be used.
    ASSERT_FALSE(model->relay());
    // The ledger setting is on from the start although the relay is off, so the tick shows the
    // setting and not whether the ledger runs.
    EXPECT_TRUE(toggle.isChecked());
    EXPECT_FALSE(toggle.isEnabled());
    EXPECT_EQ(toggle.toolTip(), QStringLiteral("The ledger runs on the relay: turn the relay on first"));
    EXPECT_FALSE(view().board().values()->running);
    EXPECT_TRUE(labelTexts(view().board())
                    .contains(QStringLiteral(
                        "The ledger is off. This server relays riders but keeps none of their records.")));

    // Relay on: the ledger runs on it, in the support folder, and the untrusted relay offers its key.
    model->setRelayEnabled(true);
    ASSERT_TRUE(model->relay());
    ASSERT_TRUE(runner->running());
    EXPECT_TRUE(toggle.isEnabled());
    EXPECT_EQ(toggle.toolTip().toStdString(),
              "Keep everyone's rides, results, best laps and ratings for good, and copy other servers'");
    // A reference to what the board holds now, so it is read only before the switch is clicked and
    // new values arrive.
    const auto& shown = *view().board().values();
    EXPECT_TRUE(shown.running);
    EXPECT_EQ(shown.folder, (model->supportFolder() / "Ledger" / runner->network()).string());
    // Read from the running relay, so the check holds for whatever identity it has.
    const std::string key = voveravu::hex(model->relay()->identity().publicKey());
    EXPECT_EQ(shown.nodeKey, key);
    const auto texts = labelTexts(view().board());
    EXPECT_TRUE(texts.contains(QString::fromStdString("in " + shown.folder)));
    EXPECT_TRUE(texts.contains(QString::fromStdString("rovan gallery tallies --add " + key)));

    // The switch sets the setting; the relay runs on without the ledger.
    toggle.click();
    EXPECT_FALSE(model->ledgerEnabled());
    ASSERT_TRUE(model->relay());
    EXPECT_FALSE(runner->running());
    EXPECT_FALSE(toggle.isChecked());
    EXPECT_TRUE(labelTexts(view().board())
                    .contains(QStringLiteral(
                        "The ledger is off. This server relays riders but keeps none of their records.")));
    // The second click has to bring the ledger back on the relay that is still running, without
    // the relay being switched again.
    toggle.click();
    EXPECT_TRUE(model->ledgerEnabled());
    EXPECT_TRUE(runner->running());
    EXPECT_TRUE(view().board().values()->running);

    // The runner is handed back when the views go.
    pane.reset();
    changes.reset();
    // The model still owns the runner, so the pointer is good after the views are gone. A callback
    // left behind would call into destroyed objects at the runner's next change.
    EXPECT_FALSE(runner->onChange);
}
