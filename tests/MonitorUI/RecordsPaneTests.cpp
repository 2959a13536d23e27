// The records pane off screen: the wins and laps of a records.json on disk as the model reads it,
// names drawn as typed, a new day emptying today's winners, and the board against its golden.
#include "Monitor/UI/Colours.hpp"
#include "Monitor/UI/ModelChanges.hpp"
#include "Monitor/UI/PaneViews.hpp"
#include "Monitor/UI/RecordsPane.hpp"
#include "tests/Monitor/WatchedModel.hpp"
#include "tests/MonitorUI/UiTesting.hpp"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <tuple>

using monitor::RaceBook;
using monitor::RecordsBoard;

namespace {

// findChildren searches the whole tree below the widget and takes hidden labels too, so a text
// missing from this list is held by no label at all, not merely out of sight. Labels without text,
// such as those that show a pixmap, are left out.
QStringList texts(const QWidget& widget) {
    QStringList out;
    for (const QLabel* label : widget.findChildren<QLabel*>())
        if (!label->text().isEmpty()) out << label->text();
    return out;
}

class RecordsPaneTest : public rovantest::WatchedModelTest {
protected:
    // changes stands on the base fixture's model, so it is let go here, before the base destructor
    // runs.
    ~RecordsPaneTest() override { changes.reset(); }

    // Call it before make(), which has the model read this file. The stream is a temporary, closed
    // at the end of its statement, so the whole text is on disk on return.
    void writeRecords(const std::string& json) {
        std::filesystem::create_directories(dir.path / "support");
        std::ofstream(dir.path / "support" / "records.json") << json;
    }

    std::unique_ptr<monitor::ModelChanges> changes;
};

TEST_F(RecordsPaneTest, ShowsTheWinsAndLapsOfTheBookOnDisk) {
    // The file must carry the day of the test's clock, for winners belong to one day: the next
    // test shows the pane dropping them a day later.
    const std::string day = RaceBook::today(noon);
    writeRecords(R"({"day": ")" + day + R"(", "wins": [
      {"id": "7|race", "kind": "race", "at": 1797422000, "event": "Harbour Crit Race", "place": "Harbour Crit",
       "name": "<b>x</b><img src=x.png>", "flag": "🇫🇷", "category": "A", "time": 3725.4},
      {"id": "7|kom-1", "kind": "kom", "at": 1797421000, "event": "Harbour Crit Race", "place": "Lighthouse KOM",
       "lap": 3, "name": "Bjørn", "flag": "🇳🇴", "category": "", "bot": true}],
     "laps": {"uplands-climb": [
       {"name": "Chloé", "flag": "🇬🇧", "category": "B", "time": 612.3, "avgPower": 281, "at": 1797400000},
       {"name": "Dai", "flag": "🇯🇵", "category": "C", "time": 640, "avgPower": 255, "at": 1797400100}],
      "somewhere-else": [
       {"name": "Eero", "flag": "", "category": "D", "time": 500, "avgPower": 200, "at": 1797400200}]}})");
    make();
    ASSERT_EQ(model->book().wins.size(), 2u) << "the model read the file";
    changes = std::make_unique<monitor::ModelChanges>(model);
    const double now = noon;
    monitor::RecordsPane pane(*changes, [&] { return now; });
    pane.resize(900, 700);
    pane.show();
    QApplication::processEvents();

    // contains() compares whole strings, so a flag and its name must share one label. The times
    // come from the seconds in the file: 3725.4 is 3600 + 2 × 60 + 5, shown as 1:02:05 with the
    // fraction dropped, and 612.3 is 10:12.
    const QStringList shown = texts(pane);
    for (const char* text :
         {"Today's winners", "🇫🇷 <b>x</b><img src=x.png>", "Harbour Crit Race", "1:02:05",
          "Lighthouse KOM · lap 3", "🇳🇴 Bjørn", "Lap records", "Uplands", "laps on 1 of its 3 courses",
          "Tops Climb", "🇬🇧 Chloé", "281 W", "10:12", "🇯🇵 Dai", "10:40"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(text)))
            << text << " in " << shown.join(" | ").toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("Eero"))) << "a course the catalogue lacks";
    // QLabel's default, Qt::AutoText, would read the first winner's name as markup, so each label
    // without a picture has to be set to plain text, whatever it holds.
    for (const QLabel* label : pane.findChildren<QLabel*>())
        if (label->pixmap().isNull())
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();

    // The pane in the window is this one.
    auto view = monitor::makePaneView(monitor::Pane::records, *changes);
    EXPECT_NE(dynamic_cast<monitor::RecordsPane*>(view.get()), nullptr);
}

TEST_F(RecordsPaneTest, ANewDayEmptiesTodaysWinnersAtTheNextDrawing) {
    make();
    monitor::RaceBook::Win win;
    win.id = "1|race";
    win.event = "Morning Race";
    win.name = "Ana";
    win.at = noon;
    model->addWin(win);
    changes = std::make_unique<monitor::ModelChanges>(model);
    double now = noon;
    // The lambda holds now by reference, so assigning now further down moves the pane's clock.
    monitor::RecordsPane pane(*changes, [&] { return now; });
    EXPECT_TRUE(texts(pane).contains(QStringLiteral("Morning Race")));
    EXPECT_TRUE(texts(pane).contains(QStringLiteral("No laps seen yet.")));
    now = noon + 86'400;
    // The model is unchanged; the signal alone makes the pane draw again and ask the clock. No
    // events run before the labels are read, so the new ones must be in place, and the old ones
    // out of the widget tree, when the emit returns.
    Q_EMIT changes->changed();
    const QStringList shown = texts(pane);
    EXPECT_FALSE(shown.contains(QStringLiteral("Morning Race")));
    EXPECT_TRUE(shown.contains(QString::fromStdString(std::string(RecordsBoard::noWinners))));
}

TEST(RecordsBoardView, MatchesItsGolden) {
    rovantest::loadFixturePacks();
    constexpr double noon = 1'797'422'400;
    RaceBook book;
    book.day = RaceBook::today(noon);
    // Kind, event, name and flag of each win. The loop spreads the optional parts over the rows:
    // the race alone has a category and a time, the KOM alone a lap, the sprint alone the bot
    // mark.
    const std::vector<std::tuple<RaceBook::Win::Kind, const char*, const char*, const char*>> wins{
        {RaceBook::Win::Kind::race, "Harbour Crit Race", "<b>x</b><img src=x.png>", "🇫🇷"},
        {RaceBook::Win::Kind::kom, "Uplands Classic", "Bjørn", "🇳🇴"},
        {RaceBook::Win::Kind::sprint, "Uplands Classic", "Giulia", ""},
    };
    for (std::size_t i = 0; i < wins.size(); ++i) {
        RaceBook::Win win;
        win.id = std::to_string(i);
        win.kind = std::get<0>(wins[i]);
        win.at = noon - 600.0 * static_cast<double>(i);
        win.event = std::get<1>(wins[i]);
        win.place = i == 1 ? "Tops KOM" : "Moor Sprint";
        if (i == 1) win.lap = 2;
        win.name = std::get<2>(wins[i]);
        win.flag = std::get<3>(wins[i]);
        win.category = i == 0 ? "A" : "";
        if (i == 0) win.time = 3725.4;
        if (i == 2) win.bot = true;
        book.wins.push_back(win);
    }
    // Seven laps, fastest first: 600 to 642 seconds in steps of 7, with the power falling from 300
    // to 294. Row 3 lacks a category and only row 2 sets the last, optional field.
    for (int i = 0; i < 7; ++i)
        book.laps["uplands-climb"].push_back({"Rider " + std::to_string(i), i % 2 ? "🇩🇪" : "🇯🇵",
                                              i == 3 ? "" : "B", 600.0 + 7 * i, 300 - i, noon,
                                              i == 2 ? std::optional(true) : std::nullopt});
    book.laps["uplands-short"] = {{"Ana", "🇫🇷", "A", 1234.5, 245, noon, std::nullopt}};
    book.laps["old-town-loop"] = {{"Hiro", "🇯🇵", "C", 700, 210, noon, std::nullopt}};
    // This clock counts in UTC, so the picture is the same in any time zone. Noon is 29,957,040
    // minutes after the epoch, which leaves 720 after whole days of 1440: 12:00. The other two
    // wins read 11:50 and 11:40.
    const auto board = RecordsBoard::make(book, noon, [](double at) {
        const auto minutes = static_cast<int>(std::fmod(at / 60, 1440));
        char text[8];
        std::snprintf(text, sizeof text, "%02d:%02d", minutes / 60, minutes % 60);
        return std::string(text);
    });
    QWidget sheet;
    sheet.setPalette(monitor::Colours::darkPalette());
    sheet.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&sheet);
    column->setContentsMargins(20, 20, 20, 20);
    column->addWidget(new monitor::RecordsBoardView(board));
    sheet.resize(900, 10);
    // The height follows the contents at 900 wide. heightForWidth() gives -1 when nothing in the
    // layout trades width for height, and the size hint serves then.
    sheet.resize(900, sheet.heightForWidth(900) > 0 ? sheet.heightForWidth(900) : sheet.sizeHint().height());
    sheet.show();
    QApplication::processEvents();
    uitest::expectMatchesGolden(sheet.grab().toImage(), "records-board");
}

} // namespace
