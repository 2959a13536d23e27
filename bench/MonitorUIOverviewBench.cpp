// The overview page of every built-in course (30 or so) with 2,000 riders on them, drawn off screen
// into a QImage at 1200 points wide; our aim is under 16 ms a frame. Beside it: the same page's
// refresh from new facts and drawing, the course canvases alone, and filling the image as the
// reference.
#include "Monitor/MapGroups.hpp"
#include "Monitor/UI/CourseCanvas.hpp"
#include "Monitor/UI/OverviewPane.hpp"
#include "RovanCore/Multiplayer/EventCalendar.hpp"

#include "BenchMain.hpp"
#include "BenchMaps.hpp"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <string>

namespace {

constexpr int riders = 2000;
constexpr int width = 1200;

std::vector<rovancore::MapLibrary::Design> courses() {
    std::vector<rovancore::MapLibrary::Design> out;
    for (const auto& group : monitor::MapGroups::builtIn())
        out.insert(out.end(), group.courses.begin(), group.courses.end());
    return out;
}

std::vector<monitor::RiderRow> field(std::uint64_t seed) {
    const auto designs = courses();
    std::vector<monitor::RiderRow> out;
    for (int i = 0; i < riders; ++i) {
        monitor::RiderRow r;
        r.key = "rider" + std::to_string(i);
        r.name = "Rider " + std::to_string(i);
        const auto& design = designs[static_cast<std::size_t>(i) % designs.size()];
        r.mapIndex = design->index;
        r.s = static_cast<double>((static_cast<std::uint64_t>(i) * 7919 + seed * 13) % 9000);
        r.isBot = i % 3 == 0;
        r.mine = i % 6 == 0;
        r.race = i % 5 == 0 ? 7 : 0;
        if (r.isBot) r.botOperator = i % 2 == 0 ? "AB12" : "C0DE";
        if (i % 7 != 6) r.ageBand = static_cast<rovancore::AgeBand>(i % 6);
        out.push_back(r);
    }
    return out;
}

monitor::OverviewFacts facts(std::uint64_t seed) {
    monitor::OverviewFacts f;
    f.riders = field(seed);
    f.people = riders - riders / 3;
    f.bots = riders / 3;
    f.dhtNodes = "412";
    for (int i = 0; i < 1800; ++i)
        f.history.push_back(1500 + i % 500);
    f.operators = monitor::botsByOperator(monitor::bots(f.riders), "AB12");
    f.ageGroups = monitor::ageGroups(f.riders);
    f.events = rovancore::EventCalendar::events(1'800'000'000, 0, monitor::OverviewFacts::eventsAfter);
    return f;
}

struct Page {
    monitor::OverviewPage page{[](double) { return std::string("12:30"); }};
    QImage image;
    Page() {
        page.setFacts(facts(0));
        page.resize(width, 1000);
        page.show();
        QApplication::processEvents();
        page.resize(width, page.sizeHint().height());
        QApplication::processEvents();
        image = QImage(page.size(), QImage::Format_ARGB32_Premultiplied);
    }
};

void BM_OverviewDraw(benchmark::State& state) {
    Page p;
    for (auto _ : state) {
        p.image.fill(Qt::black);
        p.page.render(&p.image);
    }
    state.counters["courses"] = static_cast<double>(courses().size());
    state.counters["height"] = p.page.height();
    state.SetItemsProcessed(state.iterations() * riders);
}
BENCHMARK(BM_OverviewDraw)->Unit(benchmark::kMillisecond);

void BM_OverviewRefreshAndDraw(benchmark::State& state) {
    Page p;
    const std::array<monitor::OverviewFacts, 2> next{facts(1), facts(2)};
    std::size_t turn = 0;
    for (auto _ : state) {
        p.page.setFacts(next[turn++ % 2]);
        QApplication::processEvents();
        p.image.fill(Qt::black);
        p.page.render(&p.image);
    }
    state.SetItemsProcessed(state.iterations() * riders);
}
BENCHMARK(BM_OverviewRefreshAndDraw)->Unit(benchmark::kMillisecond);

void BM_CourseCanvases(benchmark::State& state) {
    const auto designs = courses();
    const auto rows = field(0);
    std::vector<std::vector<monitor::RiderRow>> onCourse;
    for (const auto& design : designs)
        onCourse.push_back(monitor::ridersOnCourse(rows, design->index));
    QImage image(380, 170, QImage::Format_ARGB32_Premultiplied);
    const QFont font = QApplication::font();
    for (auto _ : state) {
        for (std::size_t i = 0; i < designs.size(); ++i) {
            image.fill(Qt::black);
            QPainter painter(&image);
            monitor::CourseCanvas::paint(painter, rovancore::MapLap::of(designs[i]), onCourse[i],
                                         std::nullopt, false, QSizeF(380, 170), font);
        }
    }
    state.SetItemsProcessed(state.iterations() * riders);
}
BENCHMARK(BM_CourseCanvases)->Unit(benchmark::kMillisecond);

// The reference: filling an image of the page's size.
void BM_FillPageImage(benchmark::State& state) {
    Page p;
    for (auto _ : state) {
        p.image.fill(Qt::black);
        benchmark::DoNotOptimize(p.image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * riders);
}
BENCHMARK(BM_FillPageImage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    if (!bench_support::loadContentMaps()) return 1;
    return bench_support::runWithRatios(argc, argv,
                                        {{"BM_OverviewDraw", "BM_FillPageImage"},
                                         {"BM_OverviewRefreshAndDraw", "BM_FillPageImage"},
                                         {"BM_CourseCanvases", "BM_FillPageImage"}});
}
