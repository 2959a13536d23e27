// The table of this server's bots off screen, fed from a fake engine through the model: its columns,
// the selection held by id across refreshes, bot names drawn as the literal text, the "Doing" cell's
// help, and the table against its golden.
#include "Monitor/BotCells.hpp"
#include "Monitor/UI/Colours.hpp"
#include "Monitor/UI/MyBotsTable.hpp"
#include "tests/Monitor/WatchedModel.hpp"
#include "tests/MonitorUI/UiTesting.hpp"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using monitor::BotColumn;
using monitor::MyBotsTable;
using rovancore::BotActivity;
using rovancore::BotStatus;

namespace {

BotStatus bot(int n, const char* name) {
    BotStatus s;
    s.id = "b0" + std::to_string(n);
    s.shortID = "B0" + std::to_string(n) + "F";
    s.name = name;
    s.flag = "FR";
    s.style = rovancore::allBotStyles[static_cast<std::size_t>(n) % rovancore::allBotStyles.size()];
    s.wkg = 2.1 + 0.45 * n;
    s.category = "C";
    s.mapID = "harbour-coast";
    s.mapName = "Coast Road";
    s.speedKph = 30 + n;
    s.power = 150 + 20 * n;
    s.lap = n;
    s.matches = 0.15 * n;
    s.links = n % 3;
    return s;
}

// Six bots in every state the table draws differently.
std::vector<BotStatus> fleet() {
    std::vector<BotStatus> rows{bot(0, "Ada Bot"),   bot(1, "Bram Bot"), bot(2, "Cleo Bot"),
                                bot(3, "Dario Bot"), bot(4, "Enzo Bot"), bot(5, "<b>x</b><img src=x.png>")};
    rows[0].event = "Going to harbour crit race";
    rows[0].ageBand = rovancore::AgeBand::under30;
    rows[1].activity = BotActivity::pen;
    rows[1].event = "Harbour Crit Race";
    rows[1].flag = "GB-SCT";
    rows[2].activity = BotActivity::racing;
    rows[2].tactic = rovancore::RaceTactic::attack;
    rows[2].fill = true;
    rows[2].place = 2;
    rows[2].event = "Harbour Crit Race";
    rows[2].archetype = rovancore::BotArchetype::gambler;
    rows[3].activity = BotActivity::finished;
    rows[3].place = 7;
    rows[3].event = "Finished";
    rows[3].mapID = "nowhere";
    rows[3].mapName = "Lost Loop";
    rows[4].activity = BotActivity::group;
    rows[4].ageBand = rovancore::AgeBand::fifties;
    rows[4].category = "A";
    return rows;
}

class MyBotsTableTest : public rovantest::WatchedModelTest {
protected:
    MyBotsTableTest() {
        make();
        model->deployBots();
        engine().run("rovan-test-2");
    }
    rovancore::FakeBotEngine& engine() { return engines.back()->fake; }
    // The engine's rows as the model's refresh copies them, handed on to the table.
    void refresh(MyBotsTable& table, std::vector<BotStatus> rows) {
        engine().setStatuses(std::move(rows));
        model->followEngine(true, false);
        table.setRows(model->myBots());
    }
    static std::optional<int> selectedRow(MyBotsTable& table) {
        const auto rows = table.view().selectionModel()->selectedRows();
        if (rows.isEmpty()) return std::nullopt;
        return rows.first().row();
    }
};

TEST_F(MyBotsTableTest, ThirteenColumnsInOrderAndRowsInTheEnginesOrder) {
    MyBotsTable table;
    QHeaderView* header = table.view().horizontalHeader();
    ASSERT_EQ(table.view().model()->columnCount(), 13);
    const char* titles[] = {"Bot",   "Style", "W/kg", "Cat", "Age",     "Map",  "Course",
                            "Doing", "km/h",  "W",    "Lap", "Matches", "Links"};
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(table.view().model()->headerData(i, Qt::Horizontal).toString(),
                  QString::fromUtf8(titles[i]));
    EXPECT_EQ(header->sectionSize(BotColumn::bot), 180) << "ideal width";
    EXPECT_EQ(header->sectionSize(BotColumn::cat), 30);
    EXPECT_EQ(header->sectionResizeMode(BotColumn::cat), QHeaderView::Fixed);
    header->resizeSection(BotColumn::doing, 50);
    EXPECT_EQ(header->sectionSize(BotColumn::doing), 110) << "never below its minimum";
    EXPECT_FALSE(table.view().isSortingEnabled());

    auto rows = fleet();
    std::swap(rows[0], rows[4]);
    refresh(table, rows);
    ASSERT_EQ(table.rowCount(), 6u);
    EXPECT_EQ(table.view().model()->index(0, BotColumn::bot).data().toString(), QStringLiteral("Enzo Bot"));
    EXPECT_EQ(table.view().model()->index(0, BotColumn::doing).data().toString(),
              QStringLiteral("Group ride"));
    EXPECT_EQ(table.view().model()->index(4, BotColumn::bot).data().toString(), QStringLiteral("Ada Bot"));
}

TEST_F(MyBotsTableTest, SelectionFollowsTheIdAcrossRefreshes) {
    MyBotsTable table;
    std::vector<std::optional<std::string>> heard;
    table.onSelect = [&](const std::optional<std::string>& id) { heard.push_back(id); };
    const auto rows = fleet();
    const auto a = rows[0], b = rows[1], c = rows[2];
    refresh(table, {a, b, c});
    EXPECT_EQ(table.selection(), std::nullopt) << "starts with none";
    EXPECT_EQ(selectedRow(table), std::nullopt);
    // A click on b's line.
    table.view().selectionModel()->select(table.view().model()->index(1, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(table.selection(), b.id);
    ASSERT_EQ(heard.size(), 1u);

    auto faster = b;
    faster.speedKph = 44; // a refresh changes the bot's figures and its place in the list
    refresh(table, {faster, c, a});
    EXPECT_EQ(selectedRow(table), 0);
    refresh(table, {a, c}); // b went home: nothing is selected, its id waits
    EXPECT_EQ(selectedRow(table), std::nullopt);
    EXPECT_EQ(table.selection(), b.id);
    refresh(table, {c, a, b});
    EXPECT_EQ(selectedRow(table), 2);
    EXPECT_EQ(heard.size(), 1u) << "refreshes are not clicks";
}

TEST_F(MyBotsTableTest, BotNamesShowAsTypedAndTheDoingHelpIsPlain) {
    auto rows = fleet();
    rows[0].name = "<b>x</b><img src=x.png>";
    rows[1].name = "x";
    rows[0].flag = rows[1].flag = rows[0].shortID = rows[1].shortID = "";
    MyBotsTable table;
    table.view().horizontalHeader()->resizeSection(BotColumn::bot, 400); // room for the whole name
    table.setPalette(monitor::Colours::darkPalette());
    table.resize(900, 120);
    refresh(table, rows);
    table.show();
    QApplication::processEvents();
    const auto cell = [&](int row, int column) { return table.view().model()->index(row, column); };
    EXPECT_EQ(cell(0, BotColumn::bot).data().toString(), QStringLiteral("<b>x</b><img src=x.png>"));
    const QImage image = table.grab().toImage();
    const QRect first = table.view()
                            .visualRect(cell(0, BotColumn::bot))
                            .translated(table.view().viewport()->mapTo(&table, QPoint()));
    const QRect second = first.translated(0, first.height());
    // Read as markup it would draw a bold "x" and a broken image, about as much ink as the plain "x"
    // below it; as typed, its 24 characters take several times more.
    const QColor background(image.pixel(first.right() - 1, first.center().y()));
    const QColor alternate(image.pixel(second.right() - 1, second.center().y()));
    EXPECT_GT(uitest::inkIn(image, first, background), 4 * uitest::inkIn(image, second, alternate));

    // Help only where the bot has a racing character, and only on its "Doing" cell.
    EXPECT_EQ(cell(2, BotColumn::doing).data(Qt::ToolTipRole).toString(),
              Qt::convertFromPlainText(
                  QString::fromStdString("Gambler: " + rovancore::blurb(rovancore::BotArchetype::gambler))));
    EXPECT_FALSE(cell(2, BotColumn::bot).data(Qt::ToolTipRole).isValid());
    EXPECT_FALSE(cell(0, BotColumn::doing).data(Qt::ToolTipRole).isValid()) << "no archetype, no help";
}

TEST_F(MyBotsTableTest, MatchesItsGolden) {
    MyBotsTable table;
    table.setPalette(monitor::Colours::darkPalette());
    table.setAutoFillBackground(true);
    table.resize(1240, 230);
    refresh(table, fleet());
    table.setSelection(fleet()[1].id);
    table.show();
    QApplication::processEvents();
    uitest::expectMatchesGolden(table.grab().toImage(), "my-bots");
}

} // namespace
