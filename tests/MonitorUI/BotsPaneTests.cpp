// The bots pane and its fleet form off screen over a model with fake bot engines: edits written to
// "fleet.json", the three changes of "Fill every category", a save that fails (a rename failed by
// strace), the buttons reaching deployBots() and stopBots(), and the header in each engine state.
#include "Monitor/FleetFormRules.hpp"
#include "Monitor/UI/BotsPane.hpp"
#include "Monitor/UI/Colours.hpp"
#include "Monitor/UI/FleetForm.hpp"
#include "Monitor/UI/ModelChanges.hpp"
#include "Monitor/UI/MyBotsTable.hpp"
#include "Monitor/UI/Stepper.hpp"
#include "tests/Common/FaultInjection.hpp"
#include "tests/Monitor/WatchedModel.hpp"
#include "tests/MonitorUI/UiTesting.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;
using rovancore::BotActivity;
using rovancore::BotStatus;
using rovancore::FleetFile;
using rovancore::FleetSettings;

namespace {

// Sets up a model with its change notifier for the widgets to listen to. No engine exists until a
// test deploys, and a test drives the newest one by hand and then calls follow() to bring the
// widgets up to date.
class BotsPaneTest : public rovantest::WatchedModelTest {
protected:
    BotsPaneTest() {
        make();
        changes = std::make_unique<monitor::ModelChanges>(model);
    }
    // The notifier goes here, while the model is still alive; the base class drops the model
    // afterwards.
    ~BotsPaneTest() override { changes.reset(); }

    fs::path fleetFile() const { return dir.path / "support" / "fleet.json"; }
    // Reads the file anew on each call, so a test compares what reached the disk and not what the
    // model holds in memory.
    FleetSettings saved() const { return FleetFile::load(fleetFile()).settings; }

    // The newest engine. It needs at least one deploy before it, since back() on an empty vector
    // is undefined, and after another deploy it means the new engine, so earlier ones are reached
    // by index.
    rovancore::FakeBotEngine& engine() { return engines.back()->fake; }
    // The model takes in the engine's state first; processing events then delivers whatever is
    // queued for the widgets.
    void follow() {
        model->followEngine(true, false);
        QApplication::processEvents();
    }

    std::unique_ptr<monitor::ModelChanges> changes;
};

BotStatus bot(BotActivity activity) {
    // The counter runs on across calls and tests, so rows with the same activity still have
    // different ids.
    static int n = 0;
    BotStatus status;
    status.id = "bot" + std::to_string(++n);
    status.name = "Ada Bot";
    status.activity = activity;
    status.category = "B";
    return status;
}

// Filling the controls from the model while the form is built must not pass for an edit. If it
// did, opening the pane would already create the file.
TEST_F(BotsPaneTest, UntouchedFormShowsTheDefaultsAndWritesNothing) {
    monitor::FleetForm form(*changes);
    EXPECT_EQ(form.women().value(), 6); // 0.3 in twentieths
    EXPECT_EQ(form.youngest().value(), 20);
    EXPECT_EQ(form.oldest().value(), 75);
    EXPECT_EQ(form.youngestText().text(), QStringLiteral("20"));
    EXPECT_EQ(form.oldestText().text(), QStringLiteral("75"));
    EXPECT_TRUE(form.fillRaces().isChecked());
    EXPECT_EQ(form.fillLimit().value(), 48);
    EXPECT_TRUE(form.fillLimit().isEnabled());
    EXPECT_FALSE(form.evenly().isChecked());
    EXPECT_TRUE(form.saveError().isHidden());
    EXPECT_TRUE(form.rideAndRace().isChecked());
    EXPECT_EQ(form.turnoutText().text(), QStringLiteral("70%"));
    EXPECT_EQ(form.deploy().text(), QStringLiteral("Deploy 24 bots"));
    EXPECT_FALSE(fs::exists(fleetFile())) << "nothing is written until a control moves";
}

TEST_F(BotsPaneTest, EditsThroughTheFormWriteTheFile) {
    monitor::FleetForm form(*changes);
    // Slider steps are twentieths, so 7 must be stored as 0.35. The check below compares exactly:
    // 7 / 20.0 gives the same double as the literal, while 7 * 0.05 comes out one step higher and
    // would fail.
    form.women().setValue(7);
    form.oldest().setValue(60);
    // Neither slider pushes the other or swaps with it: the file ends up with a low of 70 and a
    // high of 60, and each text shows its own slider's value.
    form.youngest().setValue(70); // may pass the oldest
    form.style(rovancore::BotStyle::pace).setValue(4);
    // One step up from the default of 48 gives the 49 expected in the file.
    form.fillLimit().step(1);
    // A click toggles the box, so the true expected below also means that it started unticked.
    form.useDHT().click();
    form.rideOnly().click();
    form.countBox().setValue(3);
    const FleetSettings file = saved();
    // Both sides are compared whole, so a field that is changed in the model but not written, or
    // not read back, fails here even without a line of its own below.
    EXPECT_EQ(file, model->fleet());
    EXPECT_EQ(file.womenShare, 0.35);
    EXPECT_EQ(file.ageHigh, 60);
    EXPECT_EQ(file.ageLow, 70);
    EXPECT_EQ(file.mix.at("pace"), 4.0);
    EXPECT_EQ(file.fillMax, 49);
    EXPECT_TRUE(file.useDHT);
    EXPECT_FALSE(file.racing);
    EXPECT_EQ(file.count, 3);
    EXPECT_EQ(form.youngestText().text(), QStringLiteral("70"));
    EXPECT_EQ(form.oldestText().text(), QStringLiteral("60"));
    EXPECT_EQ(form.deploy().text(), QStringLiteral("Deploy 3 bots"));

    // Filling stored off turns the stepper off.
    form.fillRaces().click();
    EXPECT_EQ(saved().fillRaces, false);
    EXPECT_FALSE(form.fillLimit().isEnabled());

    // A typed count outside the range is held to it.
    form.countBox().findChild<QLineEdit*>()->setText(QStringLiteral("0"));
    form.countBox().interpretText();
    EXPECT_EQ(saved().count, 1);
    form.countBox().findChild<QLineEdit*>()->setText(QStringLiteral("100000"));
    form.countBox().interpretText();
    // The limit is asked for rather than written out, so this holds for whatever maxBots()
    // returns, as long as it is below the 100000 typed.
    EXPECT_EQ(saved().count, FleetSettings::maxBots());
}

TEST_F(BotsPaneTest, UntickingEveryCourseLeavesOneTicked) {
    monitor::FleetForm form(*changes);
    // Clicks each map that is ticked in full or in part. The click that would empty the list is
    // the one the form has to refuse, because a fleet needs a course to ride on.
    for (const auto& map : form.maps())
        if (map.map->checkState() != Qt::Unchecked) map.map->click();
    EXPECT_EQ(model->fleet().maps.size(), 1u) << "the last course stays";
    EXPECT_EQ(saved().maps, model->fleet().maps);
    // Ticking one course of the first map makes that map mixed; its text counts it.
    const auto& harbour = form.maps().front();
    // The course left over belongs to another map. That is why this click gives "1 of 2 courses"
    // here and two courses in the whole fleet.
    harbour.courses.back()->click();
    EXPECT_EQ(harbour.map->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(harbour.count->text(), QStringLiteral("1 of 2 courses"));
    EXPECT_EQ(saved().maps.size(), 2u);
}

TEST_F(BotsPaneTest, FillEveryCategoryMakesThreeChangesInOrder) {
    // The range starts too narrow at both ends and the even spread is off, so each of the three
    // changes has something to do.
    FleetSettings narrow = model->fleet();
    narrow.wkgLow = 2.5;
    narrow.wkgHigh = 3.0;
    narrow.evenCategories = false;
    model->setFleet(narrow);
    monitor::FleetForm form(*changes);
    std::vector<std::tuple<double, double, bool>> seen;
    // Notes the model's values at the moment of each signal. A single signal after all the changes
    // would leave one entry, {2.0, 4.6, true}, instead of the three steps. No events are processed
    // before the check, so the signals have to arrive during click().
    QObject::connect(changes.get(), &monitor::ModelChanges::changed, [&] {
        const FleetSettings& f = model->fleet();
        seen.emplace_back(f.wkgLow, f.wkgHigh, f.spreadsCategories());
    });
    ASSERT_TRUE(form.fillEveryCategory().isEnabled());
    form.fillEveryCategory().click();
    EXPECT_EQ(seen, (std::vector<std::tuple<double, double, bool>>{
                        {2.0, 3.0, false}, {2.0, 4.6, false}, {2.0, 4.6, true}}));
    const FleetSettings file = saved();
    EXPECT_EQ(file.wkgLow, 2.0);
    EXPECT_EQ(file.wkgHigh, 4.6);
    EXPECT_EQ(file.evenCategories, true);
    // With the full range and the even spread in place there is nothing left to change, so the
    // button goes grey.
    EXPECT_FALSE(form.fillEveryCategory().isEnabled());
    EXPECT_EQ(form.weakestText().text(), QStringLiteral("2.0 W/kg"));
    EXPECT_EQ(form.strongestText().text(), QStringLiteral("4.6 W/kg"));
}

TEST_F(BotsPaneTest, ASaveThatFailsShowsUntilOneSucceeds) {
    monitor::FleetForm form(*changes);
    // A folder in the file's place: the rename onto it fails even for root.
    fs::create_directories(fleetFile() / "in-the-way");
    form.women().setValue(10);
    // Asserted, because the text read next means nothing if no error is shown.
    ASSERT_FALSE(form.saveError().isHidden());
    EXPECT_TRUE(form.saveError().text().startsWith(QStringLiteral("Couldn't save fleet.json: ")))
        << form.saveError().text().toStdString();
    // 10 twentieths. The model keeps the new value although the write failed, so the form and the
    // fleet still agree and a later save can carry it.
    EXPECT_EQ(model->fleet().womenShare, 0.5) << "the value is kept for the next save";
    // Removing the folder clears the way, but the error stays until the next edit saves again.
    // That edit, 11 twentieths, must both hide the message and land in the file.
    fs::remove_all(fleetFile());
    form.women().setValue(11);
    EXPECT_TRUE(form.saveError().isHidden());
    EXPECT_EQ(saved().womenShare, 0.55);
}

// The child half of the test below: every rename fails, so no save can land.
TEST_F(BotsPaneTest, ChildSavesWhileRenameFails) {
    // Only the parent test sets this variable. In an ordinary run renames succeed, so the checks
    // below would fail; hence the skip.
    if (!std::getenv("ROVAN_FAULT_FORM"))
        GTEST_SKIP() << "runs only as the child of ARenameFailureShowsItsError";
    monitor::FleetForm form(*changes);
    form.turnout().setValue(3);
    ASSERT_FALSE(form.saveError().isHidden());
    // The words after the colon are the system's text for EIO, the error the parent has injected.
    // The form and the model must give the same message.
    EXPECT_EQ(form.saveError().text(), QStringLiteral("Couldn't save fleet.json: Input/output error"));
    EXPECT_EQ(model->fleetError(), "Couldn't save fleet.json: Input/output error");
}

TEST_F(BotsPaneTest, ARenameFailureShowsItsError) {
    // Runs the test above in a process of its own, so that the failing renames do not touch this
    // one. Three calls are named because the one behind a rename depends on the C library and the
    // architecture.
    const auto child =
        rovantest::runTestUnderFault("BotsPaneTest.ChildSavesWhileRenameFails", "rename,renameat,renameat2",
                                     "EIO", {"ROVAN_FAULT_FORM=1"});
    if (!child) GTEST_SKIP() << "strace is not installed (or the child did not end)";
    EXPECT_EQ(child->status, 0) << child->output;
    // An exit status of 0 is not enough, since a skipped test also ends with 0. The summary line
    // shows that the child ran its checks.
    EXPECT_NE(child->output.find("[  PASSED  ] 1 test"), std::string::npos) << child->output;
}

// Counts starts and stops on the fake engines to show that each button acts once. The number of
// engines tells a new deployment from a stop: deploying adds one, stopping leaves the list as it
// is.
TEST_F(BotsPaneTest, DeployAndStopReachTheEngine) {
    monitor::BotsPane pane(*changes);
    auto& button = pane.header().button();
    EXPECT_EQ(button.text(), QStringLiteral("Deploy"));
    button.click();
    ASSERT_EQ(engines.size(), 1u);
    EXPECT_EQ(engine().starts(), 1);
    EXPECT_EQ(button.text(), QStringLiteral("Stop"));
    // The pane has not been shown, so isVisible() would be false for every widget in it.
    // isVisibleTo() asks whether the button would show if the form did.
    EXPECT_FALSE(pane.form().deploy().isVisibleTo(&pane.form()));
    button.click();
    EXPECT_EQ(engine().stops(), 1);
    EXPECT_EQ(engines.size(), 1u);
    EXPECT_EQ(button.text(), QStringLiteral("Deploy"));

    // The form's own row: deploy, deploy again (a new engine), stop.
    pane.form().deploy().click();
    ASSERT_EQ(engines.size(), 2u);
    // Reached by index because engine() moves on to the newest engine as soon as the bots are
    // deployed again.
    EXPECT_EQ(engines[1]->fake.starts(), 1);
    pane.form().deployAgain().click();
    ASSERT_EQ(engines.size(), 3u);
    // Deploying again has to stop the engine it replaces, or two fleets would ride at once.
    EXPECT_EQ(engines[1]->fake.stops(), 1);
    pane.form().stop().click();
    EXPECT_EQ(engines[2]->fake.starts(), 1);
    EXPECT_EQ(engines[2]->fake.stops(), 1);
}

// Walks one pane through its states in turn: idle, preparing, running with and without bots,
// another network, and failed. Each part starts from where the last one ended, so the order of the
// blocks matters.
TEST_F(BotsPaneTest, TheHeaderInEachState) {
    monitor::BotsPane pane(*changes);
    auto& header = pane.header();
    const QString me = QString::fromStdString(model->identity().shortID());
    // Lists the counts that are on display. isHidden() tells only of a widget's own flag, not its
    // parents', so both the box around a count and the row that holds the boxes are looked at.
    const auto shownCounts = [&] {
        std::vector<std::pair<QString, QString>> out;
        for (const auto& count : header.counts())
            if (!count.number->parentWidget()->isHidden() &&
                !count.number->parentWidget()->parentWidget()->isHidden())
                out.emplace_back(count.number->text(), count.label->text());
        return out;
    };
    using Counts = std::vector<std::pair<QString, QString>>;

    EXPECT_EQ(header.stateLine().text(),
              QStringLiteral("Not running. Set up a fleet on the left and deploy it."));
    EXPECT_TRUE(shownCounts().empty());
    EXPECT_FALSE(pane.showsTable());

    model->deployBots();
    engine().prepare("Getting ready");
    follow();
    // The ellipsis is added by the header; the engine's own text has none.
    EXPECT_EQ(header.stateLine().text(), QStringLiteral("Getting ready\u2026"));
    EXPECT_EQ(header.button().text(), QStringLiteral("Stop"));
    EXPECT_FALSE(pane.showsTable());

    // Rows while still preparing: the table, the same line and button.
    engine().setStatuses({bot(BotActivity::group), bot(BotActivity::freeRide)});
    follow();
    // The table depends on there being rows, not on the engine having reached its running state.
    EXPECT_TRUE(pane.showsTable());
    EXPECT_EQ(header.stateLine().text(), QStringLiteral("Getting ready\u2026"));

    // This network is worded as the main one; "club-night" further down reads as the test network.
    // Emptying the rows again shows that the table and the counts go away while the engine runs
    // on.
    engine().run("rovan-main-2");
    engine().setStatuses({});
    follow();
    EXPECT_EQ(header.stateLine().text(), "0 riding on the main network as operator " + me);
    EXPECT_TRUE(shownCounts().empty());
    EXPECT_FALSE(pane.showsTable());

    std::vector<BotStatus> rows;
    for (int i = 0; i < 5; ++i)
        rows.push_back(bot(BotActivity::group));
    rows.push_back(bot(BotActivity::freeRide));
    rows.push_back(bot(BotActivity::racing));
    engine().setStatuses(rows);
    follow();
    EXPECT_EQ(header.stateLine().text(), "7 riding on the main network as operator " + me);
    // The counts keep an order of their own, not the order in which the rows were added: group
    // rides went in first but come second. They add up to the 7 in the state line, and activities
    // without a bot are left out.
    EXPECT_EQ(shownCounts(), (Counts{{"1", "free ride"}, {"5", "group ride"}, {"1", "racing"}}));
    EXPECT_TRUE(pane.showsTable());
    EXPECT_EQ(pane.table().rowCount(), 7u);

    // Nothing calls stop here; the change of network does it by itself. The bots therefore have to
    // be deployed again before the next check.
    model->setNetwork("club-night");
    QApplication::processEvents();
    EXPECT_EQ(header.button().text(), QStringLiteral("Deploy")) << "a new network stops the bots";
    model->deployBots();
    engine().run("club-night");
    engine().setStatuses({bot(BotActivity::racing)});
    follow();
    EXPECT_EQ(header.stateLine().text(), "1 riding on the test network as operator " + me);
    // An index of -1 means that the combo box has no entry selected, rather than showing a network
    // the model is not on.
    EXPECT_EQ(pane.form().network().currentIndex(), -1) << "no choice for another network";

    model->deployBots();
    engine().fail("no identities");
    follow();
    // The reason given to fail() is shown as it is after the fixed words, and the button offers to
    // deploy again.
    EXPECT_EQ(header.stateLine().text(), QStringLiteral("Couldn't start: no identities"));
    EXPECT_EQ(header.button().text(), QStringLiteral("Deploy"));
    EXPECT_FALSE(pane.showsTable());
}

// On Linux closing the window leaves the server, and its bots, running: the pane says what ends them.
TEST_F(BotsPaneTest, ThePaneSaysTheBotsRideOnWithTheWindowClosed) {
    // Two things are checked over all the labels: none may speak of closing the window as a way to
    // stop the bots, and at least one must carry the full sentence.
    monitor::BotsPane pane(*changes);
    bool told = false;
    for (const QLabel* label : pane.findChildren<QLabel*>()) {
        EXPECT_EQ(label->text().indexOf(QStringLiteral("Closing it")), -1) << label->text().toStdString();
        // Once found, the result stays true whatever labels come after.
        told =
            told || label->text() == QStringLiteral("Bots ride while Rovan Server runs, with its window "
                                                    "closed too. Stop, or Quit Rovan Server (Ctrl+Q), takes "
                                                    "them off the road.");
    }
    EXPECT_TRUE(told);
}

TEST_F(BotsPaneTest, TheLogShowsItsNewestEightLinesAsPlainText) {
    monitor::BotsPane pane(*changes);
    for (int i = 0; i < 11; ++i)
        model->noteBot("line " + std::to_string(i));
    // Text from the log may look like markup. Shown as rich text it would turn bold and try to
    // load a picture; as plain text the tags appear as typed.
    model->noteBot("<b>x</b><img src=x.png>");
    QApplication::processEvents();
    const auto& lines = pane.empty().lines();
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_FALSE(pane.empty().divider().isHidden());
    // Only the end is compared, because something else stands in front of the text on each line.
    EXPECT_TRUE(lines[0]->text().endsWith(QStringLiteral("  <b>x</b><img src=x.png>")));
    EXPECT_EQ(lines[0]->textFormat(), Qt::PlainText);
    EXPECT_TRUE(lines[7]->text().endsWith(QStringLiteral("  line 4")));
    for (const QLabel* line : lines)
        EXPECT_FALSE(line->isHidden());
}

// No bots are deployed and the log is empty, so the picture does not depend on times or on engine
// state. Size and palette are fixed for the same reason.
TEST_F(BotsPaneTest, ThePaneStoppedMatchesItsGolden) {
    monitor::BotsPane pane(*changes);
    pane.setPalette(monitor::Colours::darkPalette());
    pane.setAutoFillBackground(true);
    pane.resize(1000, 700);
    pane.show();
    QApplication::processEvents();
    // Showing the pane can give a control the focus, and its frame or caret would alter the
    // picture.
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    EXPECT_TRUE(pane.empty().divider().isHidden()) << "an empty log shows no divider";
    uitest::expectMatchesGolden(pane.grab().toImage(), "bots-pane");
}

// Every section, drawn whole, with bots out: the form offers to deploy again and to stop.
TEST_F(BotsPaneTest, TheWholeFormMatchesItsGolden) {
    // Values away from the defaults, so the picture also covers a fleet that does not fill races
    // and a style that gets no bots. They are set before the form is built, which has to pick them
    // up, and the running engine, without a change signal.
    FleetSettings fleet = model->fleet();
    fleet.count = 30;
    fleet.womenShare = 0.4;
    fleet.fillRaces = false;
    fleet.mix["pace"] = 0;
    model->setFleet(fleet);
    model->deployBots();
    engine().run("rovan-test-2");
    follow();
    monitor::FleetForm form(*changes);
    form.setPalette(monitor::Colours::darkPalette());
    form.setAutoFillBackground(true);
    // The height comes from the form's own hint, so no section is cut off and a section that grows
    // changes the size of the picture.
    form.resize(360, form.sizeHint().height());
    form.show();
    QApplication::processEvents();
    // No caret or focus frame in the drawing.
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    // The percentage is fixed by the 0.4 above, while the head count is taken from the same rule
    // the form draws on, womenCount().
    EXPECT_EQ(form.womenText().text(),
              QStringLiteral("40% \u00B7 ") + QString::number(monitor::womenCount(fleet)));
    EXPECT_EQ(form.styleCount(rovancore::BotStyle::pace).text(), QStringLiteral("0"));
    // A style with no bots is drawn in the secondary colour, as an empty band is in the age
    // spread.
    EXPECT_EQ(form.styleCount(rovancore::BotStyle::pace).palette().color(QPalette::WindowText),
              monitor::Colours::secondary());
    EXPECT_EQ(form.styleTitle(rovancore::BotStyle::pace).toolTip(),
              QStringLiteral("Holds a steady W/kg all day, a wheel to follow"));
    EXPECT_TRUE(form.deploy().isHidden() || !form.deploy().isVisible());
    // This form has been shown, so isVisible() gives a real answer here.
    EXPECT_TRUE(form.stop().isVisible());
    uitest::expectMatchesGolden(form.grab().toImage(), "fleet-form");
}

} // namespace
