// Prints the courses the generator makes over a grid of requests: every course type at every
// intensity for two seeds (interval courses in every style), from 5 to 1,440 minutes, on a design
// with two splits and no real-world scale and on a small lap true to scale. Each course is its name,
// its subtitle, a digest of its segments (every number as a hex float) and its forks (a digest of
// them when there are more than eight). The test
// compares the output with the kept golden file; with --write it rewrites the golden file.
#include "RovanCore/Courses/Course.hpp"
#include "RovanCore/Courses/CourseGenerator.hpp"
#include "RovanCore/Courses/MapLibrary.hpp"
#include "RovanCore/Courses/RouteDesign.hpp"
#include "RovanCore/Maps/BuiltInPacks.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/RovanCore/Courses/TestDesigns.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace rovancore;
using Leg = RouteDesign::Leg;

std::string hex(double x) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%a", x);
    return buffer;
}

std::string segmentText(const Segment& s) {
    return std::string(toRaw(s.kind)) + " " + hex(s.length) + " " + hex(s.grade) + " " + hex(s.targetPct) +
           " " + hex(s.estDuration) + " " + (s.label ? *s.label : "-") + " " +
           (s.rep ? std::to_string(*s.rep) : "-") + " " + (s.repCount ? std::to_string(*s.repCount) : "-") +
           "\n";
}

// FNV-1a over the text.
std::uint64_t digest(const std::string& text) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h;
}

std::string dump(const CourseRequest& request) {
    const Course course = CourseGenerator::make(request, 250, 84);
    std::string segments;
    for (const Segment& s : course.segments())
        segments += segmentText(s);
    char head[64];
    std::snprintf(head, sizeof head, "%016llx", static_cast<unsigned long long>(digest(segments)));
    std::string out = std::string(toRaw(request.type)) + " " + std::string(toRaw(request.intervalStyle)) +
                      " " + std::string(toRaw(request.intensity)) + " " + std::to_string(request.seed) + " " +
                      std::to_string(request.durationMin) + " " + request.mapID + "\n  " + course.name() +
                      " | " + course.subtitle() + "\n  " + std::to_string(course.segments().size()) +
                      " segments " + head + "\n";
    // Many forks (laps of a short lap) are one digest line.
    std::string forks;
    for (const CourseFork& f : course.forks()) {
        std::string alt;
        for (const Segment& s : f.altSegments)
            alt += segmentText(s);
        std::snprintf(head, sizeof head, "%016llx", static_cast<unsigned long long>(digest(alt)));
        forks += "  fork " + std::to_string(f.id) + " " + hex(f.start) + " " + hex(f.mainLength) + " " +
                 hex(f.altLength) + " " + f.mainTitle + "/" + f.altTitle + " " +
                 std::to_string(f.mainClimbs) + "/" + std::to_string(f.altClimbs) + " " + hex(f.mainAscent) +
                 " " + hex(f.altAscent) + " " + std::to_string(f.altSide) + " " +
                 std::to_string(f.altSegments.size()) + " " + head + "\n";
    }
    if (course.forks().size() <= 8) {
        out += forks;
    } else {
        std::snprintf(head, sizeof head, "%016llx", static_cast<unsigned long long>(digest(forks)));
        out += "  " + std::to_string(course.forks().size()) + " forks " + head + "\n";
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    const std::filesystem::path source(rovantest::sourceDir());
    if (const auto problem = BuiltInPacks::loadFolder(source / "Content/Maps")) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return 1;
    }
    RouteDesign forked = rovantest::square("golden-split", {Leg::flat(10'000, 0)});
    forked.splits = {rovantest::split(0.3, 0.45, {{1.2, -0.3}}), rovantest::split(0.6, 0.75, {})};
    // A scale too small to give a lap: the lap is as long as its legs.
    RouteDesign lap =
        rovantest::square("golden-true", {Leg::flat(1500, 0), Leg::up(1200, 4), Leg::down(1300, 3.7)});
    lap.metresPerUnit = 1e-9;
    lap.splits = {rovantest::split(0.2, 0.3, {}), rovantest::split(0.55, 0.7, {})};
    MapLibrary::addDownloaded({forked, lap}, std::nullopt, std::nullopt);

    std::string out;
    for (const char* map : {"golden-split", "golden-true"})
        for (const CourseType type : allCourseTypes)
            for (const IntervalStyle style : allIntervalStyles) {
                if (type != CourseType::intervals && style != IntervalStyle::threshold) continue;
                for (const Intensity intensity : allIntensities)
                    for (const std::uint64_t seed : {std::uint64_t{7}, ~std::uint64_t{0}})
                        for (const std::int64_t minutes : {5, 45, 1440}) {
                            CourseRequest r;
                            r.type = type;
                            r.intervalStyle = style;
                            r.intensity = intensity;
                            r.seed = seed;
                            r.durationMin = minutes;
                            r.mapID = map;
                            out += dump(r);
                        }
            }
    if (argc > 1 && std::strcmp(argv[1], "--write") == 0) {
        std::ofstream(source / "tests/RovanCore/Courses/generated-courses.golden", std::ios::binary) << out;
        return 0;
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
