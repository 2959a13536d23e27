// The world check: the box and its anchor, the terrain, the regions, rivers and landmarks, the road
// network, then the flags, villages and lumps. A count over its limit is reported once and every
// element is still judged, so a map maker sees every problem at once. Every range test is written
// so that a value that is not a number fails it.
#include "RovanCore/Courses/Scenery.hpp"
#include "RovanCore/Maps/MapPackage.hpp"
#include "RovanCore/Maps/MapThemeReading.hpp"
#include "RovanCore/Maps/MapValidation.hpp"
#include "RovanCore/Maps/MapValidationChecker.hpp"

#include "VoverAvu/Support/Bytes.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <algorithm>
#include <limits>
#include <set>

namespace rovancore::mapcheck {

namespace {

using voveravu::integerText;

// The highest value an unsigned 32-bit number holds, 2^32 - 1.
constexpr std::int64_t largestSeed = 4'294'967'295;

// The world check's stages, one a part of the world, and the small tests they share.
struct WorldCheck {
    // Holds references into the checker, so it mustn't outlive it. The stages are const, yet they
    // can still add findings, because const doesn't reach through the check reference.
    explicit WorldCheck(Checker& check) : check(check), world(check.file.world), limits(check.limits) {}

    Checker& check;
    const MapFile::World& world;
    const MapLimits& limits;

    // Reports and returns, so the caller's loop still visits the elements past the limit. A count
    // equal to the limit passes.
    void atMost(std::size_t count, std::int64_t limit, const char* path, const char* things) const {
        if (static_cast<std::int64_t>(count) > limit)
            check.error(path, "at most " + integerText(limit) + " " + things);
    }
    // Judged against the box with the checker's own margin, so a point somewhat outside the box
    // can still pass.
    void nearBoxAt(MapFile::Point point, const std::string& path) const {
        if (!check.nearBox(point)) check.error(path, "is far outside the world's box");
    }
    // The test is written as a negated success: a comparison with a value that is not a number is
    // false, so such a value ends up as an error.
    void ranged(double value, double low, double high, const std::string& path, const char* message) const {
        if (!within(value, low, high)) check.error(path, message);
    }
    // The seed is held as a signed 64-bit number, so -1 and 4,294,967,296 are both seen for what
    // they are and refused.
    void seedRanged(std::int64_t seed, const std::string& path) const {
        if (seed < 0 || seed > largestSeed) check.error(path, "a whole number from 0 to 4,294,967,295");
    }

    // The box, its origin and the place on the globe it stands for.
    void box() const {
        const double size = world.box.size;
        // The message gives the size and the lower bound in metres and the upper bound in
        // kilometres, hence the division by 1000.
        if (!within(size, limits.minBox, limits.maxBox))
            check.error("world.box.size", wholeMetres(size) + " m: a world's box is " +
                                              wholeMetres(limits.minBox) + " m to " +
                                              wholeMetres(limits.maxBox / 1000) + " km across");
        if (!nearOrigin(world.box.origin)) check.error("world.box.origin", "is more than 10,000 km away");
        // The place on the globe is optional. x is the latitude, held to 85 degrees either way,
        // and y is the longitude, so a swapped pair such as [139, 35] is refused.
        if (world.geo && !(within(world.geo->origin.x, -85, 85) && within(world.geo->origin.y, -180, 180)))
            check.error("world.geo.origin", "expected [latitude, longitude] in degrees");
    }

    // The terrain's base height and its hills.
    void hills(const MapFile::Terrain& terrain) const {
        ranged(terrain.base, -500, 9'000, "world.terrain.base", "a height from -500 to 9,000 m");
        atMost(terrain.hills.size(), limits.hills, "world.terrain.hills", "hills");
        for (std::size_t i = 0; i < terrain.hills.size(); ++i) {
            const MapFile::Hill& hill = terrain.hills[i];
            const std::string path = JSONValue::elementPath("world.terrain.hills", i);
            nearBoxAt(hill.centre, path + ".centre");
            // Both spreads must be in range, and one error covers the pair.
            if (!(within(hill.sigma.x, 1, 100'000) && within(hill.sigma.y, 1, 100'000)))
                check.error(path + ".sigma", "each from 1 m to 100 km");
            ranged(hill.height, -3'000, 9'000, path + ".height", "from -3,000 to 9,000 m");
        }
    }

    // The terrain's coasts and lakes.
    void waters(const MapFile::Terrain& terrain) const {
        atMost(terrain.coasts.size(), limits.coasts, "world.terrain.coasts", "coasts");
        // A coast is an outline, so it needs at least three points, where a river makes do with
        // two.
        for (std::size_t i = 0; i < terrain.coasts.size(); ++i)
            check.points(terrain.coasts[i], JSONValue::elementPath("world.terrain.coasts", i), 3,
                         limits.polygonPoints);

        atMost(terrain.lakes.size(), limits.lakes, "world.terrain.lakes", "lakes");
        for (std::size_t i = 0; i < terrain.lakes.size(); ++i) {
            const MapFile::Lake& lake = terrain.lakes[i];
            const std::string path = JSONValue::elementPath("world.terrain.lakes", i);
            check.points(lake.points, path + ".points", 3, limits.polygonPoints);
            ranged(lake.level, -500, 9'000, path + ".level", "a height from -500 to 9,000 m");
            if (lake.name) check.text(*lake.name, path + ".name", MapText::Kind::label);
            // Bank, depth and shore are optional, and a lake that leaves them out gets no finding
            // for them.
            if (lake.bank) ranged(*lake.bank, 1, 500, path + ".bank", "from 1 to 500 m");
            if (lake.depth) ranged(*lake.depth, 0.2, 200, path + ".depth", "from 0.2 to 200 m");
            if (lake.shore && !MapColour::parse(*lake.shore))
                check.error(path + ".shore", "expected a colour, \"#rrggbb\"");
        }
    }

    // The height grid that stands in for the base height.
    void grid(const MapFile::TerrainBase& grid) const {
        nearBoxAt(grid.origin, "world.terrain.base.origin");
        ranged(grid.cell, 1, 1'000, "world.terrain.base.cell", "from 1 to 1,000 m between samples");
        // One error covers both heights, whichever is out of range.
        if (!(within(grid.low, -12'000, 9'000) && within(grid.high, -12'000, 9'000)))
            check.error("world.terrain.base", "low and high are heights from -12,000 to 9,000 m");
        // Equal heights are refused too, since the grid would have no span between them. Writing
        // it as "not above" also catches a value that is not a number. This test stands apart from
        // the range, so a grid can get both errors.
        if (!(grid.high > grid.low)) check.error("world.terrain.base.high", "must be above low");
    }

    // The islets and the sea rocks.
    void islets(const MapFile::Terrain& terrain) const {
        atMost(terrain.islets.size(), limits.islets, "world.terrain.islets", "islets");
        for (std::size_t i = 0; i < terrain.islets.size(); ++i) {
            const MapFile::Islet& islet = terrain.islets[i];
            const std::string path = JSONValue::elementPath("world.terrain.islets", i);
            nearBoxAt(islet.at, path + ".at");
            ranged(islet.radius, 1, 5'000, path + ".radius", "from 1 to 5,000 m");
            ranged(islet.height, 0, 2'000, path + ".height", "from 0 to 2,000 m");
        }

        // Four rocks to an islet; a limit so large that four times it has no 64-bit form means
        // no limit at all.
        constexpr std::int64_t mostIslets = std::numeric_limits<std::int64_t>::max() / 4;
        // The limit is cut down before it is multiplied, because signed overflow is undefined. A
        // limit of 50 islets allows 200 rocks, and the largest possible limit gives
        // 9,223,372,036,854,775,804, which still fits.
        const std::int64_t rockLimit = std::min(limits.islets, mostIslets) * 4;
        atMost(terrain.rocks.size(), rockLimit, "world.terrain.rocks", "rocks");
        for (std::size_t i = 0; i < terrain.rocks.size(); ++i) {
            const MapFile::SeaRock& rock = terrain.rocks[i];
            const std::string path = JSONValue::elementPath("world.terrain.rocks", i);
            nearBoxAt(rock.at, path + ".at");
            ranged(rock.radius, 0.5, 100, path + ".radius", "from 0.5 to 100 m");
            ranged(rock.height, 0.5, 300, path + ".height", "from 0.5 to 300 m");
            seedRanged(rock.seed, path + ".seed");
        }
    }

    // The snowline and the roughness drawn on a height grid.
    void surface(const MapFile::Terrain& terrain) const {
        // Without a snowline there is nothing to test.
        if (terrain.snowline)
            ranged(*terrain.snowline, -500, 9'000, "world.terrain.snowline", "a height from -500 to 9,000 m");

        // The roughness has its own values tested whether or not there is a grid for it to lie on.
        // A missing grid is only a warning, since the map still draws without it.
        if (const auto& roughness = terrain.roughness) {
            seedRanged(roughness->seed, "world.terrain.roughness.seed");
            if (!nearOrigin(roughness->origin))
                check.error("world.terrain.roughness.origin", "is more than 10,000 km away");
            ranged(roughness->scale, 0.5, 2, "world.terrain.roughness.scale", "from 0.5 to 2");
            if (!terrain.grid)
                check.warning("world.terrain.roughness",
                              "only goes on top of a height grid (world.terrain.base as an object); without "
                              "one the regions' roughness is drawn anyway");
        }
    }

    // The stages run in the order their findings should appear. The grid is optional, and the base
    // height is tested in hills even when a grid is there to take its place.
    void terrain(const MapFile::Terrain& terrain) const {
        hills(terrain);
        waters(terrain);
        if (terrain.grid) grid(*terrain.grid);
        islets(terrain);
        surface(terrain);
    }

    void regions() const {
        atMost(world.regions.size(), limits.regions, "world.regions", "regions");
        for (std::size_t i = 0; i < world.regions.size(); ++i) {
            const MapFile::Region& region = world.regions[i];
            const std::string path = JSONValue::elementPath("world.regions", i);
            check.text(region.name, path + ".name", MapText::Kind::label);
            // An unknown biome is a warning rather than an error, because the region still has a
            // use as countryside. The same goes for an unknown flavour below.
            if (!biomeFromFileName(region.biome))
                check.warning(path + ".biome",
                              inQuotes(region.biome) +
                                  " isn't a biome this version knows; it's countryside here");
            nearBoxAt(region.centre, path + ".centre");
            ranged(region.radius, 1, 1'000'000, path + ".radius", "from 1 m to 1,000 km");
            if (region.flavour && !MapValidation::flavours().contains(*region.flavour))
                check.warning(path + ".flavour", inQuotes(*region.flavour) +
                                                     " isn't a feel this version knows (" +
                                                     joined(MapValidation::flavours()) + ")");
        }
    }

    void rivers() const {
        atMost(world.rivers.size(), limits.rivers, "world.rivers", "rivers");
        for (std::size_t i = 0; i < world.rivers.size(); ++i) {
            const MapFile::River& river = world.rivers[i];
            const std::string path = JSONValue::elementPath("world.rivers", i);
            // A river is a line, so two points are enough.
            check.points(river.points, path + ".points", 2, limits.polygonPoints);
            ranged(river.width, 1, 5'000, path + ".width", "from 1 to 5,000 m");
            if (river.name) check.text(*river.name, path + ".name", MapText::Kind::label);
        }
        // The rivers after the first are valid and have been checked in full above; the warning
        // only says that they won't be seen.
        if (world.rivers.size() > 1) check.warning("world.rivers", "this version draws the first river only");
    }

    // The kinds come in three states. No value means that kinds can't be judged and the test is
    // skipped; an empty set means that the map has no landmarks.json; otherwise a kind has to be
    // in the set to be drawn.
    void landmarks(const std::optional<Words>& kinds) const {
        atMost(world.landmarks.size(), limits.landmarks, "world.landmarks", "landmarks");
        for (std::size_t i = 0; i < world.landmarks.size(); ++i) {
            const MapFile::Landmark& landmark = world.landmarks[i];
            const std::string path = JSONValue::elementPath("world.landmarks", i);
            // The form of the word is tested first and only a well-formed kind is looked up, so a
            // landmark gets at most one finding for its kind.
            if (!MapText::isNodeID(landmark.kind))
                check.error(path + ".kind", inQuotes(landmark.kind) +
                                                " isn't allowed: 1\u201340 letters, digits, '_' and '-'");
            else if (kinds && !kinds->contains(landmark.kind))
                check.warning(
                    path + ".kind",
                    inQuotes(landmark.kind) +
                        (kinds->empty()
                             ? " isn't drawn: the map has no landmarks.json to draw it from"
                             : " isn't a kind of landmark in the map's landmarks.json, so it isn't drawn"));
            nearBoxAt(landmark.at, path + ".at");
        }
    }

    // The flags that lean on the regions and the grid, and the tightest bend.
    void flags() const {
        // These are warnings because the flags do no harm without their data; they just have
        // nothing to act on.
        if (world.followRegions && world.regions.empty())
            check.warning("world.followRegions", "has no regions to follow: add world.regions");
        // The order of the tests matters: terrain has to be known to be there before its grid is
        // looked at.
        if (world.regionsFollowGround && (world.regions.empty() || !world.terrain || !world.terrain->grid))
            check.warning(
                "world.regionsFollowGround",
                "needs world.regions and a height grid (world.terrain.base, heights.png) to follow");
        if (world.tightestBend)
            ranged(*world.tightestBend, 5, 100, "world.tightestBend", "a radius from 5 to 100 m");
    }

    void villages(const std::optional<Words>& kinds) const {
        // Villages have no limit of their own: they count against the regions'.
        atMost(world.villages.size(), limits.regions, "world.villages", "villages");
        for (std::size_t i = 0; i < world.villages.size(); ++i) {
            const MapFile::Village& village = world.villages[i];
            const std::string path = JSONValue::elementPath("world.villages", i);
            check.text(village.name, path + ".name", MapText::Kind::label);
            // An unset set skips the test and an empty one means that there is no villages.json,
            // as with landmarks. Unlike a landmark's kind, the word's form isn't tested here, so
            // an odd one gets a warning at most.
            if (kinds && !kinds->contains(village.kind))
                check.warning(path + ".kind",
                              inQuotes(village.kind) +
                                  (kinds->empty()
                                       ? " isn't built: the map has no villages.json to build it from"
                                       : " isn't a kind of village in the map's villages.json (" +
                                             joined(*kinds) + ")"));
            nearBoxAt(village.centre, path + ".centre");
            ranged(village.radius, 20, 5'000, path + ".radius", "from 20 to 5,000 m");
            if (village.square) ranged(*village.square, 5, 1'000, path + ".square", "from 5 to 1,000 m");
        }
    }

    // Checks how each lump is described in the map: its name, kind, digest and size. The lump's
    // own bytes aren't read here.
    void lumps() const {
        // Views are enough, because the names belong to the world, which outlives this set.
        std::set<std::string_view> names;
        for (std::size_t i = 0; i < world.lumps.size(); ++i) {
            const MapFile::Lump& lump = world.lumps[i];
            const std::string path = JSONValue::elementPath("world.lumps", i);
            // The map's own entry and the signatures' are well-formed names, so they have to be
            // ruled out separately: a lump mustn't take the place of either.
            if (!MapPackage::isEntryName(lump.name) || lump.name == MapPackage::mapEntry ||
                lump.name == MapPackage::signaturesEntry)
                check.error(path + ".name",
                            inQuotes(lump.name) +
                                " isn't allowed: 1\u201364 characters of a\u2013z, 0\u20139, '.', '_' and "
                                "'-', and not map.json or signatures.json");
            // The insert fails when the name is already in the set, so the first lump of that name
            // passes and each later one is an error. Names refused above are entered too, so a bad
            // name used twice gets both findings.
            if (!names.insert(lump.name).second)
                check.error(path + ".name", inQuotes(lump.name) + " is named twice");
            if (!MapValidation::lumpKinds().contains(lump.kind))
                check.warning(path + ".kind", inQuotes(lump.kind) +
                                                  " isn't a kind of lump this version uses; "
                                                  "it's carried but not read");
            // The digest is decoded rather than just measured: 64 hex characters make 32 bytes, so
            // text that isn't hex and text of the wrong length both end in the same error.
            const auto digest = voveravu::fromHex(lump.sha256);
            if (!digest || digest->size() != 32) check.error(path + ".sha256", "expected 64 hex characters");
            // The size is signed, so a negative one can be refused. Both 0 and the limit itself
            // are accepted.
            if (lump.bytes < 0 || lump.bytes > limits.lumpBytes)
                check.error(path + ".bytes", "from 0 to " + MapPackage::groupedNumber(limits.lumpBytes));
        }
    }
};

} // namespace

// Runs the stages in a fixed order, which is also the order of their findings. Terrain and network
// are optional and are skipped when the map has none. The road network has its own check in
// Checker, called between the landmarks and the flags.
void Checker::checkWorld(const std::optional<Words>& landmarkKinds,
                         const std::optional<Words>& villageKinds) {
    const WorldCheck world(*this);
    world.box();
    if (file.world.terrain) world.terrain(*file.world.terrain);
    world.regions();
    world.rivers();
    world.landmarks(landmarkKinds);
    if (file.world.network) checkNetwork(*file.world.network);
    world.flags();
    world.villages(villageKinds);
    world.lumps();
}

} // namespace rovancore::mapcheck
