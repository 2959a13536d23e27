// The live board of a 40-rider race at 1080p (1920 × 1080, as TV mode shows it): working out the
// board's facts from the model's values, feeding them to the board and drawing it off screen; our
// aim is under 16 ms a frame. Beside it: the facts alone, the drawing alone, and filling the image
// as the reference.
#include "Monitor/LivePane.hpp"
#include "Monitor/MapGroups.hpp"
#include "Monitor/UI/BroadcastBoard.hpp"

#include "BenchMain.hpp"
#include "BenchMaps.hpp"

#include <QApplication>
#include <QImage>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// All four benchmarks, the reference included, count this many items per iteration, so their items
// per second compare directly as times per frame.
constexpr int riders = 40;
constexpr int width = 1920, height = 1080;

// Builds one race's state from fixed numbers. The turn adds up to 49 m to the riders' distances
// and its full value in seconds to the race time, so two turns give the board different facts. The
// maps must be loaded first, because front() needs a group with a course in it.
monitor::BoardValues values(std::uint64_t turn) {
    const auto design = monitor::MapGroups::builtIn().front().courses.front();
    const double lap = rovancore::MapLap::of(design)->length();
    monitor::RaceView race;
    race.id = 7;
    race.event = rovancore::EventSpec(rovancore::RideMode::points, design->id, 3, 1'800'000'000);
    race.event->category = rovancore::RiderCategory::b;
    race.category = race.event->category;
    race.title = race.event->title();
    race.subtitle = race.event->subtitle();
    race.raceTime = 1234 + static_cast<double>(turn);
    for (int i = 0; i < riders; ++i) {
        monitor::RiderRow r;
        r.key = "rider" + std::to_string(i);
        r.name = "Rider " + std::to_string(i);
        r.flag = "🇫🇷";
        r.category = "B";
        r.race = race.id;
        r.mapIndex = design->index;
        // Bunches of eight 200 m apart, moving on each turn.
        const double metres = 1.5 * lap - (i / 8) * 200.0 - (i % 8) * 3.0 + static_cast<double>(turn % 50);
        r.progressKm = metres / 1000;
        // The leader of turn 0 is at 1.5 laps, so this is half a lap and the lap number below is
        // 1. The last rider, i = 39, is 4 × 200 + 7 × 3 = 821 m behind.
        r.lapPos = std::fmod(metres, lap);
        r.lap = static_cast<std::int64_t>(metres / lap);
        r.speedKph = 40 + i % 5;
        // Spreads the values from 2.5 to 5.4 in steps of 0.1: i = 5 gives 35 % 30 = 5, so 3.0 W/kg
        // and 210 W.
        r.wkg = 2.5 + (i * 7 % 30) / 10.0;
        r.power = static_cast<std::int64_t>(r.wkg * 70);
        r.isBot = i % 3 == 0;
        race.riders.push_back(r);
        rovancore::Standing s;
        s.id = r.key;
        s.name = r.name;
        s.flag = r.flag;
        // Distances fall as i rises, so places 1 to 40 and points 40 to 1 agree with the order on
        // the road.
        s.position = i + 1;
        s.points = 40 - i;
        s.progress = metres;
        race.standings.push_back(s);
    }
    monitor::BoardValues v;
    v.races = {race};
    v.riders = race.riders;
    // Newest first, one second apart. The ids are random, so two calls never share their
    // commentary lines' ids by design of the data.
    for (int i = 0; i < 40; ++i)
        v.commentary[race.id].push_back({voveravu::Uuid::random(), 1'800'000'000.0 - i, "bolt.fill",
                                         "Rider " + std::to_string(i) + " attacks"});
    v.now = 1'800'000'000 + 1234;
    return v;
}

// Ignores the time it is given, so the drawn text doesn't depend on the time zone.
std::string clock(double) {
    return "12:30";
}

// The facts go in before the board is shown, and the events of showing and resizing are handled
// here, so the first timed frame doesn't pay for them. Needs a live QApplication.
struct Board {
    monitor::BroadcastBoard board{nullptr, {}, clock};
    QImage image{width, height, QImage::Format_ARGB32_Premultiplied};
    Board() {
        board.setFacts(monitor::BoardFacts::of(values(0), clock));
        board.resize(width, height);
        board.show();
        QApplication::processEvents();
    }
};

void BM_BoardFactsFeedAndDraw1080p(benchmark::State& state) {
    Board b;
    // Made before the timing starts. Alternating between the two gives setFacts changed values on
    // each pass.
    const std::array<monitor::BoardValues, 2> next{values(1), values(2)};
    std::size_t turn = 0;
    for (auto _ : state) {
        b.board.setFacts(monitor::BoardFacts::of(next[turn++ % 2], clock));
        // Handles what setFacts has posted, such as layout requests, inside the timed frame and
        // before the drawing.
        QApplication::processEvents();
        b.image.fill(Qt::black);
        b.board.render(&b.image);
    }
    state.SetItemsProcessed(state.iterations() * riders);
}
BENCHMARK(BM_BoardFactsFeedAndDraw1080p)->Unit(benchmark::kMillisecond);

void BM_BoardDraw1080p(benchmark::State& state) {
    Board b;
    for (auto _ : state) {
        b.image.fill(Qt::black);
        b.board.render(&b.image);
    }
    state.SetItemsProcessed(state.iterations() * riders);
}
BENCHMARK(BM_BoardDraw1080p)->Unit(benchmark::kMillisecond);

// Works from one unchanging set of values and touches no widget, so neither events nor painting
// are in this time.
void BM_BoardFacts(benchmark::State& state) {
    const auto v = values(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(monitor::BoardFacts::of(v, clock));
    state.SetItemsProcessed(state.iterations() * riders);
}
BENCHMARK(BM_BoardFacts)->Unit(benchmark::kMillisecond);

// The reference: filling a 1080p image.
void BM_Fill1080pImage(benchmark::State& state) {
    // Same size and format as the board's image. Both drawing benchmarks also do this fill, so
    // their times contain it.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::black);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * riders);
}
BENCHMARK(BM_Fill1080pImage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt picks its platform plugin here, so the variable must be set before this line. Qt also
    // takes the arguments it knows out of argv before the benchmark runner reads them.
    QApplication application(argc, argv);
    if (!bench_support::loadContentMaps()) return 1;
    // Each pair is a benchmark and its reference, matched by registered name, so renaming a
    // function means changing it here too.
    return bench_support::runWithRatios(argc, argv,
                                        {{"BM_BoardFactsFeedAndDraw1080p", "BM_Fill1080pImage"},
                                         {"BM_BoardDraw1080p", "BM_Fill1080pImage"},
                                         {"BM_BoardFacts", "BM_Fill1080pImage"}});
}
