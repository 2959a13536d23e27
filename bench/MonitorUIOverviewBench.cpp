// The overview page of 30 built-in courses with 2,000 riders on them, drawn off screen into a
// QImage at 1200 points wide; our aim is under 16 ms a frame. The tree has 4 maps of 2 courses, so
// the run loads a maps folder of its own: those 4 and 11 copies of them under other ids, names and
// network indexes (15 maps, 30 course cards). Beside it: the same page's refresh from new facts
// and drawing, the course canvases alone, and filling the image as the reference.
#include "Monitor/MapGroups.hpp"
#include "Monitor/UI/CourseCanvas.hpp"
#include "Monitor/UI/OverviewPane.hpp"
#include "RovanCore/Maps/BuiltInPacks.hpp"
#include "RovanCore/Multiplayer/EventCalendar.hpp"
#include "tests/Common/TempDir.hpp"

#include "BenchMain.hpp"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

// The item count of each benchmark here, whatever it draws, so that items per second compare
// across them.
constexpr int riders = 2000;
constexpr int width = 1200;

// Flattens the map groups into one list, in group order. It reads the loaded maps, so it is of use
// only after main has loaded them.
std::vector<rovancore::MapLibrary::Design> courses() {
    std::vector<rovancore::MapLibrary::Design> out;
    for (const auto& group : monitor::MapGroups::builtIn())
        out.insert(out.end(), group.courses.begin(), group.courses.end());
    return out;
}

// Only the position along the course depends on the seed; names, courses, bots and ages stay the
// same from one seed to the next.
std::vector<monitor::RiderRow> field(std::uint64_t seed) {
    const auto designs = courses();
    std::vector<monitor::RiderRow> out;
    for (int i = 0; i < riders; ++i) {
        monitor::RiderRow r;
        r.key = "rider" + std::to_string(i);
        r.name = "Rider " + std::to_string(i);
        // Deals the riders out in turn: with 30 courses the first 20 get 67 riders and the others
        // 66. An empty course list would make this a division by zero.
        const auto& design = designs[static_cast<std::size_t>(i) % designs.size()];
        r.mapIndex = design->index;
        // 7919 and 9000 share no factor, so no two of the 2,000 riders get the same position. With
        // seed 0, rider 1 is at 7919 and rider 2 at 15838 - 9000 = 6838; each further seed adds 13
        // before the wrap.
        r.s = static_cast<double>((static_cast<std::uint64_t>(i) * 7919 + seed * 13) % 9000);
        r.isBot = i % 3 == 0;
        r.mine = i % 6 == 0;
        r.race = i % 5 == 0 ? 7 : 0;
        // A bot with an even i has an i divisible by 6, so the bots of "AB12" are exactly the
        // riders marked as mine above: 0, 6, 12 and so on, while 3, 9 and 15 go to the other
        // operator.
        if (r.isBot) r.botOperator = i % 2 == 0 ? "AB12" : "C0DE";
        // One rider in seven is left without an age band; the others run through the values 0 to
        // 5.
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
    // A sawtooth of 1,800 samples: it climbs from 1500 to 1999, drops back to 1500 at i = 500, and
    // ends at 1799.
    for (int i = 0; i < 1800; ++i)
        f.history.push_back(1500 + i % 500);
    // Both this and the age groups are worked out from the riders, so f.riders must be filled
    // first. The id is the one field() gives to the bots marked as mine.
    f.operators = monitor::botsByOperator(monitor::bots(f.riders), "AB12");
    f.ageGroups = monitor::ageGroups(f.riders);
    // A fixed time keeps the event list from moving with the real clock.
    f.events = rovancore::EventCalendar::events(1'800'000'000, 0, monitor::OverviewFacts::eventsAfter);
    return f;
}

// Shows the page with its facts in place and gives it its full height, so that render covers the
// whole page and not just a window's worth.
struct Page {
    monitor::OverviewPage page{[](double) { return std::string("12:30"); }};
    QImage image;
    Page() {
        page.setFacts(facts(0));
        page.resize(width, 1000);
        page.show();
        QApplication::processEvents();
        // The height to ask for is known only once the page has been laid out at its real width,
        // hence the provisional 1000 and the events handled before this line. The image comes last
        // because it takes the final size.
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
    // Reported with the result so that a run on the wrong number of courses, or a page of another
    // height, shows up.
    state.counters["courses"] = static_cast<double>(courses().size());
    state.counters["height"] = p.page.height();
    state.SetItemsProcessed(state.iterations() * riders);
}
BENCHMARK(BM_OverviewDraw)->Unit(benchmark::kMillisecond);

void BM_OverviewRefreshAndDraw(benchmark::State& state) {
    Page p;
    // The facts are made outside the loop, so the time covers the page taking them in and drawing,
    // not the work of facts().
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

// One iteration paints all the courses one after another into a single card-sized image. The
// riders are sorted by course beforehand, so that split is not timed, while looking up each lap
// is.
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
            // Lives for one course only: its destructor ends the painting before the next fill of
            // the same image.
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

// Binary mode keeps the bytes as they are. A file that can't be opened gives an empty string, not
// an error.
std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stream is a temporary, so the file is flushed and closed when the statement ends. The folder
// must already exist.
void writeText(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// Content/Maps with its packs copied until there are `maps` of them: copy k of pack P is "P-k",
// named "<P's name> k", its routes "P-k-..." under the next free indexes.
void writeMaps(const std::filesystem::path& folder, std::size_t maps) {
    namespace fs = std::filesystem;
    const fs::path source = fs::path(ROVAN_SOURCE_DIR) / "Content/Maps";
    const std::vector<std::string> originals{"brindle-bay", "karrow-fells", "saltmere", "tarrow"};
    // The list starts as the source's own, and only copies are added to it below, so `maps` must
    // be at least the number of originals.
    std::string index = readText(source / "maps.json");
    std::string listed;
    std::int64_t nextIndex = 1;
    for (std::size_t i = 0; i < maps; ++i) {
        const std::string& pack = originals[i % originals.size()];
        // Goes round the originals: i = 0 to 3 are copy 1 under their own names, i = 5 is
        // "karrow-fells-2", and the last of 15, i = 14, is "saltmere-4".
        const std::size_t copy = i / originals.size() + 1;
        const std::string name = copy == 1 ? pack : pack + "-" + std::to_string(copy);
        std::string text = readText(source / pack / "map.json");
        // The opening quote ties the match to the start of a string, so "tarrow-..." becomes
        // "tarrow-2-..." and the id in the middle of a text is left alone. For copy 1 this changes
        // nothing.
        text = std::regex_replace(text, std::regex("\"" + pack), "\"" + name);
        // The pattern wants a line break and exactly one space before the key, so names nested
        // deeper stay as they are. The space after $1 also keeps the copy number from being read
        // as part of the group number.
        if (copy > 1)
            text = std::regex_replace(text, std::regex("(\n \"name\": \"[^\"]*)\""),
                                      "$1 " + std::to_string(copy) + "\"");
        std::string numbered;
        const std::regex indexField("\"index\": [0-9]+");
        // Each match needs a number of its own, which one regex_replace can't give, so the text is
        // rebuilt piece by piece. The iterators point into `text`, which must not change during
        // the loop.
        auto at = std::sregex_iterator(text.begin(), text.end(), indexField);
        std::size_t done = 0;
        for (; at != std::sregex_iterator(); ++at) {
            // Copies what lies between the end of the last match and this one; `done` is that end,
            // counted from the start of the text.
            numbered += text.substr(done, static_cast<std::size_t>(at->position()) - done);
            // The counter runs on across packs, originals included, so no index comes up twice.
            numbered += "\"index\": " + std::to_string(nextIndex++);
            done = static_cast<std::size_t>(at->position() + at->length());
        }
        numbered += text.substr(done);
        fs::create_directories(folder / name);
        writeText(folder / name / "map.json", numbered);
        // Starts with the comma because it follows an entry already in the list.
        if (copy > 1) listed += ",\n  \"" + name + "\"";
    }
    // Puts the copies just before the closing bracket. The source must have that bracket on its
    // own line after one space: without it find returns npos and insert throws.
    index.insert(index.find("\n ]"), listed);
    writeText(folder / "maps.json", index);
}

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    const rovantest::TempDir maps("rovan-overviewbench-");
    // 15 maps of 2 courses make the 30 courses. The folder must be written before the load below,
    // and the load must come before the benchmarks, which take their courses from it.
    writeMaps(maps.path, 15);
    rovancore::BuiltInPacks::Search search;
    search.chosen = maps.path;
    search.workingDirectory = "/";
    if (const auto problem = rovancore::BuiltInPacks::load(search)) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return 1;
    }
    // The canvases are compared with filling an image of the whole page, although they draw into a
    // much smaller one.
    return bench_support::runWithRatios(argc, argv,
                                        {{"BM_OverviewDraw", "BM_FillPageImage"},
                                         {"BM_OverviewRefreshAndDraw", "BM_FillPageImage"},
                                         {"BM_CourseCanvases", "BM_FillPageImage"}});
}
