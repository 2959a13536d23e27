// The program's own maps (Content/Maps), read as the program reads them and checked for what the
// calendar and private races need of them.
#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Maps/BuiltInPacks.hpp"
#include "tests/Common/SourceDir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>

using namespace rovancore;

namespace {

// Both tests share one read: the static is filled on the first call and later calls return the
// same object. If the read throws, that test fails and the next call tries again.
const BuiltInPacks::Contents& contents() {
    static const BuiltInPacks::Contents read =
        BuiltInPacks::read(std::filesystem::path(rovantest::sourceDir()) / "Content/Maps");
    return read;
}

TEST(BuiltInMapSet, PacksRoutesAndIndexes) {
    const auto& packs = contents().packs;
    EXPECT_GE(packs.size(), 3u);
    EXPECT_LE(packs.size(), 4u);
    // These sets live outside the pack loop, so an index or id repeated in another pack is caught
    // as well as one repeated within a pack.
    std::set<std::int64_t> indexes;
    std::set<std::string> ids;
    std::size_t routes = 0;
    for (const auto& pack : packs) {
        EXPECT_GE(pack.designs.size(), 1u) << pack.name;
        EXPECT_LE(pack.designs.size(), 3u) << pack.name;
        for (const auto& design : pack.designs) {
            ++routes;
            EXPECT_GE(design.index, 1) << design.id << ": private race codes carry indexes 1 to 31";
            EXPECT_LE(design.index, 31) << design.id;
            EXPECT_TRUE(indexes.insert(design.index).second)
                << design.id << " repeats index " << design.index;
            EXPECT_TRUE(ids.insert(design.id).second) << design.id;
        }
    }
    EXPECT_GE(routes, 6u);
    EXPECT_LE(routes, 8u);

    const auto& index = contents().index;
    EXPECT_GE(index.calendarHome.size(), 4u);
    EXPECT_GE(index.calendarTour.size(), 3u);
    // One set serves both lists, so a route listed for home and again for tour fails just as one
    // repeated within a list does.
    std::set<std::string> listed;
    for (const auto* list : {&index.calendarHome, &index.calendarTour})
        for (const auto& id : *list) {
            EXPECT_TRUE(ids.count(id)) << id << " is listed for the calendar but is no route";
            EXPECT_TRUE(listed.insert(id).second) << id << " is listed twice";
        }

    // Worlds may share packs, so repeats are welcome here. What counts is that each pack ends up
    // in at least one world.
    std::set<std::string> inWorlds;
    for (const auto& world : index.worlds) {
        EXPECT_FALSE(world.symbol.empty()) << world.id;
        inWorlds.insert(world.packs.begin(), world.packs.end());
    }
    for (const auto& pack : packs)
        EXPECT_TRUE(inWorlds.count(pack.name)) << pack.name << " is in no world";
}

// Every lap rides: 5 to 30 km, no stretch of main or other road at 20% or steeper, forks on two
// maps or more, and climbs and sprints to race for.
TEST(BuiltInMapSet, LapsRide) {
    std::set<std::string> packsWithForks;
    std::size_t climbs = 0, sprints = 0;
    for (const auto& pack : contents().packs)
        for (const auto& design : pack.designs) {
            SCOPED_TRACE(design.id);
            const auto lap = MapLap::uncached(design);
            EXPECT_GE(lap->length(), 5000);
            EXPECT_LE(lap->length(), 30000);
            double steepest = 0;
            // The pass at -1 measures the main road, the later ones each fork by its id. The size
            // is cast to signed because -1 compared with an unsigned size would wrap to a huge
            // number and the loop would never run.
            for (std::int64_t line = -1; line < static_cast<std::int64_t>(lap->forks().size()); ++line) {
                const std::int64_t id = line < 0 ? -1 : lap->forks()[static_cast<std::size_t>(line)].id;
                // Samples fall every 5 m from the start, so a line of 5003 m is last sampled at
                // 5000. The absolute value makes descents count like climbs.
                for (double s = 0; s <= lap->lineLength(id); s += 5)
                    steepest = std::max(steepest, std::fabs(lap->grade(id, s)));
            }
            EXPECT_LT(steepest, 20);
            if (!lap->forks().empty()) packsWithForks.insert(pack.name);
            // A segment that isn't a kom counts as a sprint. The totals run over all packs, so a
            // single map may have neither.
            for (const auto& segment : lap->segments())
                ++(segment.kind == RaceSegment::Kind::kom ? climbs : sprints);
        }
    EXPECT_GE(packsWithForks.size(), 2u);
    EXPECT_GT(climbs, 0u);
    EXPECT_GT(sprints, 0u);
}

} // namespace
