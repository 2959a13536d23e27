// The riders table off screen: its columns and order, selection by key across refreshes, rider
// names drawn as the literal text, and the riders pane against its goldens at 20 and 2,000 riders.
#include "Monitor/RiderCells.hpp"
#include "Monitor/UI/Colours.hpp"
#include "Monitor/UI/RidersTable.hpp"
#include "tests/Monitor/RiderFixtures.hpp"
#include "tests/MonitorUI/UiTesting.hpp"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTableView>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

using monitor::RiderColumn;
using monitor::RiderRow;
using monitor::RidersTable;

namespace {

class RidersTableTest : public testing::Test {
protected:
    static void SetUpTestSuite() { rovantest::loadFixturePacks(); }
};

std::vector<std::string> shownKeys(RidersTable& table) {
    std::vector<std::string> keys;
    for (int row = 0; row < table.view().model()->rowCount(); ++row)
        keys.push_back(table.view().model()->index(row, RiderColumn::rider).data().toString().toStdString());
    return keys;
}

std::optional<int> selectedRow(RidersTable& table) {
    const auto rows = table.view().selectionModel()->selectedRows();
    if (rows.isEmpty()) return std::nullopt;
    return rows.first().row();
}

using uitest::settle;

TEST_F(RidersTableTest, TwentyColumnsInOrderWithoutSortingAndRowsInTheCallersOrder) {
    RidersTable table;
    QHeaderView* header = table.view().horizontalHeader();
    ASSERT_EQ(table.view().model()->columnCount(), 20);
    EXPECT_EQ(table.view().model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Rider"));
    EXPECT_EQ(table.view().model()->headerData(19, Qt::Horizontal).toString(), QStringLiteral("App"));
    EXPECT_EQ(header->sectionSize(RiderColumn::rider), 210) << "ideal width";
    EXPECT_EQ(header->sectionSize(RiderColumn::cat), 34);
    EXPECT_EQ(header->sectionResizeMode(RiderColumn::cat), QHeaderView::Fixed);
    header->resizeSection(RiderColumn::rider, 100);
    EXPECT_EQ(header->sectionSize(RiderColumn::rider), 160) << "never below its minimum";
    EXPECT_FALSE(table.view().isSortingEnabled());
    EXPECT_FALSE(header->sectionsClickable());

    // An empty field shows only the headers.
    table.setRows({});
    EXPECT_EQ(table.view().model()->rowCount(), 0);

    auto rows = rovantest::riderField(3);
    rows[0].name = "Zed";
    rows[1].name = "Amy";
    rows[2].name = "Max";
    table.setRows(rows);
    EXPECT_EQ(shownKeys(table), (std::vector<std::string>{"Zed", "Amy", "Max"}));
}

// The columns fit the view where their least widths allow: every column shows, the RTT and the
// App too, without a sideways scroll in a 1600-point window; narrower than that, the least widths
// and a scroll bar; wider, the ideal widths.
TEST_F(RidersTableTest, ColumnsFitTheViewDownToTheirLeastWidths) {
    RidersTable table;
    table.setRows(rovantest::riderField(3));
    QHeaderView* header = table.view().horizontalHeader();
    for (const int width : {1800, 1360, 1320, 780}) {
        SCOPED_TRACE(width);
        table.resize(width, 400);
        table.show();
        settle(table);
        const int view = table.view().viewport()->width();
        int least = 0, ideal = 0;
        for (std::size_t i = 0; i < monitor::riderColumns.size(); ++i) {
            const int size = header->sectionSize(static_cast<int>(i));
            EXPECT_GE(size, monitor::riderColumns[i].minWidth) << monitor::riderColumns[i].title;
            EXPECT_LE(size, monitor::riderColumns[i].idealWidth) << monitor::riderColumns[i].title;
            least += monitor::riderColumns[i].minWidth;
            ideal += monitor::riderColumns[i].idealWidth;
        }
        EXPECT_EQ(header->length(), std::clamp(view, least, ideal));
        EXPECT_EQ(table.view().horizontalScrollBar()->isVisible(), view < least);
    }
}

TEST_F(RidersTableTest, SelectionFollowsTheKeyAcrossRefreshesAndWaitsForAGoneRider) {
    RidersTable table;
    std::vector<std::optional<std::string>> heard;
    table.onSelect = [&](const std::optional<std::string>& key) { heard.push_back(key); };
    const auto rows = rovantest::riderField(3); // a, b, c
    const auto a = rows[0], b = rows[1], c = rows[2];
    table.setRows({a, b, c});
    // A click on b's line.
    table.view().selectionModel()->select(table.view().model()->index(1, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(table.selection(), b.key);
    ASSERT_EQ(heard.size(), 1u);

    table.setRows({b, c, a}); // b moved up
    EXPECT_EQ(selectedRow(table), 0);
    table.setRows({a, c}); // b is gone: nothing is selected, the key waits
    EXPECT_EQ(selectedRow(table), std::nullopt);
    EXPECT_EQ(table.selection(), b.key);
    table.setRows({c, a, b}); // b is back
    EXPECT_EQ(selectedRow(table), 2);
    EXPECT_EQ(heard.size(), 1u) << "refreshes are not clicks";

    // A caller's binding sets the selection.
    table.setSelection(c.key);
    EXPECT_EQ(selectedRow(table), 0);
    table.setSelection(std::nullopt);
    EXPECT_EQ(selectedRow(table), std::nullopt);
}

TEST_F(RidersTableTest, RiderNamesShowAsTypedNotAsMarkup) {
    const QString markup = QStringLiteral("<b>x</b><img src=x.png>");
    auto rows = rovantest::riderField(2);
    rows[0].name = markup.toStdString();
    rows[0].flag.clear();
    rows[1].name = "x";
    rows[1].flag.clear();
    RidersTable table;
    table.setPalette(monitor::Colours::darkPalette());
    table.resize(600, 120);
    table.setRows(rows);
    settle(table);
    EXPECT_EQ(table.view().model()->index(0, RiderColumn::rider).data().toString(), markup);
    const QImage image = table.grab().toImage();
    const QRect first = table.view()
                            .visualRect(table.view().model()->index(0, RiderColumn::rider))
                            .translated(table.view().viewport()->mapTo(&table, QPoint()));
    const QRect second = first.translated(0, first.height());
    // Read as markup it would draw a bold "x" and a broken image, about as much ink as the plain "x"
    // below it; as typed, its 24 characters take several times more.
    const QColor background(image.pixel(first.right() - 1, first.center().y()));
    const QColor alternate(image.pixel(second.right() - 1, second.center().y()));
    EXPECT_GT(uitest::inkIn(image, first, background), 4 * uitest::inkIn(image, second, alternate));
}

TEST_F(RidersTableTest, RidersPaneMatchesItsGoldensAt20And2000Riders) {
    for (const int count : {20, 2000}) {
        RidersTable table;
        table.setPalette(monitor::Colours::darkPalette());
        table.setAutoFillBackground(true);
        table.resize(1120, 560);
        auto rows = rovantest::riderField(count);
        rows[3].name = "<b>x</b><img src=x.png>"; // shows as typed
        table.setRows(rows);
        table.setSelection(rows[1].key);
        settle(table);
        uitest::expectMatchesGolden(table.grab().toImage(), "riders-" + std::to_string(count));
    }
}

} // namespace
