// The riders table's one-second refresh of 2,000 rows (the default watch limit): the new rows'
// cells, the model's update with the selection kept by key, and the repaint of what shows, off
// screen; our aim is under 16 ms, one frame. Beside it: the cells alone, and copying the 2,000 rows
// as the reference.
#include "Monitor/RiderCells.hpp"
#include "Monitor/UI/RidersTable.hpp"
#include "tests/Monitor/RiderFixtures.hpp"

#include "BenchMain.hpp"

#include <QApplication>
#include <QTableView>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int riders = 2000;

// Two refreshes' worth of rows: the same riders, moved on.
const std::vector<monitor::RiderRow>& rows(int which) {
    static const auto field = [] {
        std::array<std::vector<monitor::RiderRow>, 2> both{rovantest::riderField(riders),
                                                           rovantest::riderField(riders)};
        for (auto& row : both[1]) {
            row.progressKm += 0.01;
            row.seenAgo += 1;
            row.power += 3;
        }
        return both;
    }();
    return field[static_cast<std::size_t>(which)];
}

void BM_RidersTableRefresh2000(benchmark::State& state) {
    monitor::RidersTable table;
    table.resize(1120, 780);
    table.show();
    table.setRows(rows(0));
    table.setSelection(rows(0)[500].key);
    QApplication::processEvents();
    int which = 0;
    for (auto _ : state) {
        which = 1 - which;
        table.setRows(rows(which));
        table.view().viewport()->repaint();
    }
    state.SetItemsProcessed(state.iterations() * riders);
}
BENCHMARK(BM_RidersTableRefresh2000)->Unit(benchmark::kMillisecond);

void BM_RiderCells2000(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(monitor::riderCells(rows(0)));
    state.SetItemsProcessed(state.iterations() * riders);
}
BENCHMARK(BM_RiderCells2000)->Unit(benchmark::kMillisecond);

void BM_RowsCopy2000(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<monitor::RiderRow> copy = rows(0);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations() * riders);
}
BENCHMARK(BM_RowsCopy2000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    rovancore::BuiltInPacks::Search search;
    search.chosen = std::filesystem::path(ROVAN_SOURCE_DIR) / "Content/Maps";
    search.workingDirectory = "/";
    if (const auto problem = rovancore::BuiltInPacks::load(search)) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return 1;
    }
    return bench_support::runWithRatios(
        argc, argv,
        {{"BM_RidersTableRefresh2000", "BM_RowsCopy2000"}, {"BM_RiderCells2000", "BM_RowsCopy2000"}});
}
