// Finding, reading and holding the built-in map packs.
#include "RovanCore/Maps/BuiltInPacks.hpp"

#include "RovanCore/Maps/MapConversion.hpp"
#include "RovanCore/Maps/MapText.hpp"
#include "RovanCore/Maps/MapWad.hpp"
#include "RovanCore/Support/LockedBox.hpp"
#include "RovanJSON/JSONFields.hpp"
#include "VoverAvu/Support/AtomicFile.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <set>
#include <stdexcept>
#include <system_error>

namespace rovancore {

namespace fs = std::filesystem;

namespace {

// Far above any map this program ships; only a bound against a runaway file.
constexpr std::uint64_t mostFileBytes = 512ull << 20;

// The folder handed to use(), shared by all threads and empty until use() is called. As a
// function-local static the box is built on first call, so it does not depend on the order in
// which other files' globals are set up.
LockedBox<std::optional<fs::path>>& chosenFolder() {
    static LockedBox<std::optional<fs::path>> box;
    return box;
}

// Set once by the start-up load, before other threads exist; only read afterwards.
std::atomic<const BuiltInPacks::Contents*> loadedContents{nullptr};

// The one door to the published packs: index() and packs() come through here, and the lookups
// below through those two. Using them before a load succeeded is a programming error and throws
// logic_error instead of handing back an empty set.
const BuiltInPacks::Contents& loaded() {
    const BuiltInPacks::Contents* contents = loadedContents.load(std::memory_order_acquire);
    if (!contents) throw std::logic_error("the built-in map packs are used before start-up loaded them");
    return *contents;
}

std::vector<std::uint8_t> readWhole(const fs::path& file) {
    voveravu::FileRead read = voveravu::AtomicFile::read(file, mostFileBytes);
    switch (read.status) {
    case voveravu::FileRead::Status::ok:
        return std::move(read.bytes);
    case voveravu::FileRead::Status::absent:
        throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory), file.string());
    case voveravu::FileRead::Status::unreadable:
        // Leaves the switch so that the throw below reports the failure.
        break;
    }
    // An unreadable file that carries no system error is reported as too large, the bound being
    // mostFileBytes (512 MiB).
    throw std::system_error(read.error ? read.error : std::make_error_code(std::errc::file_too_large),
                            file.string());
}

// Rebuilt on each call, so a folder given to use() counts from the next search on. The path is
// copied out under the lock; nothing refers into the box afterwards.
BuiltInPacks::Search currentSearch() {
    BuiltInPacks::Search search = ResourceFolder::Search::current(BuiltInPacks::environmentVariable);
    search.chosen = chosenFolder().withLock([](const std::optional<fs::path>& folder) { return folder; });
    return search;
}

// Wording for error messages alone; the test itself is MapWad::isName, so a change to that rule
// has to be repeated here.
const std::string nameRule = "a–z, 0–9, - and _";

// Reads one entry of "worlds" and checks it, throwing at the first fault with the member's path.
// indexPacks is the index's own pack list, which must already be read: with packs "a" and "b"
// listed, a world naming "c" is refused.
BuiltInPacks::World readWorld(const JSONValue& value, const std::string& path,
                              const std::vector<std::string>& indexPacks) {
    JSONFields fields(value, path);
    BuiltInPacks::World world;
    world.id = fields.string("id");
    world.name = fields.string("name");
    world.blurb = fields.string("blurb");
    world.symbol = fields.string("symbol");
    world.packs = fields.strings("packs");
    // Both of these may be left out: the world is then not automatic and its thumbnail is "first",
    // which passes the check further down.
    world.automatic = fields.boolean("auto", false);
    world.thumbnail = fields.optString("thumbnail").value_or("first");

    if (!MapWad::isName(world.id)) throw MapDecodeError(fields.at("id"), nameRule);
    if (auto problem = MapText::problem(world.name, MapText::Kind::title))
        throw MapDecodeError(fields.at("name"), std::move(*problem));
    if (auto problem = MapText::problem(world.blurb, MapText::Kind::blurb))
        throw MapDecodeError(fields.at("blurb"), std::move(*problem));
    if (!MapText::isSymbol(world.symbol)) throw MapDecodeError(fields.at("symbol"), "an SF Symbol's name");
    const bool packsListed =
        std::all_of(world.packs.begin(), world.packs.end(), [&](const std::string& pack) {
            return std::find(indexPacks.begin(), indexPacks.end(), pack) != indexPacks.end();
        });
    // The empty list needs its own test, because all_of is true for an empty range.
    if (world.packs.empty() || !packsListed)
        throw MapDecodeError(fields.at("packs"), "one or more of the packs this index lists");
    if (world.thumbnail != "first" && world.thumbnail != "all")
        throw MapDecodeError(fields.at("thumbnail"), "first or all");
    if (const auto unknown = fields.unknownKeys(); !unknown.empty())
        throw MapDecodeError(fields.at(unknown.front()),
                             "isn't a field of a world (id, name, blurb, symbol, packs, auto, thumbnail)");
    return world;
}

// A decode error reads "path: message", a parse error "line L, column C: message", a file error
// the file and the system's description.
std::string fatalText(const fs::path& folder, const std::exception& error) {
    return "Rovan's own maps in " + folder.string() + " don't read: " + error.what();
}

} // namespace

std::optional<fs::path> BuiltInPacks::locate() {
    return locate(currentSearch());
}

std::optional<fs::path> BuiltInPacks::locate(const Search& search) {
    return ResourceFolder::locate(search, "Maps", isMapsFolder);
}

// Turns the bytes of maps.json into an Index or throws. It touches no pack folder; read() does
// that with the names returned here.
BuiltInPacks::Index BuiltInPacks::readIndex(std::span<const std::uint8_t> data) {
    const JSONValue json =
        JSONValue::parse(data, JSONParseLimits{.depth = 48, .values = 8'000'000, .stringBytes = 65'536});
    JSONFields fields(json, "");
    Index index;
    const std::int64_t found = fields.integer("format");
    // Checked before the other members, so a file of another format is reported as such and not by
    // whichever member happens to differ.
    if (found != format)
        throw MapDecodeError("format", "maps.json is format " + std::to_string(format) + "; this one says " +
                                           std::to_string(found));
    index.packs = fields.strings("packs");
    // read() joins these names to the folder path, so they are checked before any of them can
    // reach the file system.
    if (!std::all_of(index.packs.begin(), index.packs.end(),
                     [](const std::string& name) { return MapWad::isName(name); }))
        throw MapDecodeError("packs", "expected the packs' folder names (" + nameRule + ")");
    // Without "calendar" both lists stay empty.
    if (const JSONValue* calendar = fields.value("calendar")) {
        JSONFields lists(*calendar, "calendar");
        index.calendarHome = lists.strings("home");
        index.calendarTour = lists.strings("tour");
    }
    // Must follow the reading of "packs", since readWorld checks each world against index.packs.
    index.worlds = fields.optList("worlds", [&](const JSONValue& value, const std::string& path) {
        return readWorld(value, path, index.packs);
    });
    // The set holds views into index.worlds, which must not change while the set is in use.
    std::set<std::string_view> ids;
    for (const World& world : index.worlds)
        if (!ids.insert(world.id).second) throw MapDecodeError("worlds", "each world's id once");
    if (const auto unknown = fields.unknownKeys(); !unknown.empty())
        throw MapDecodeError(unknown.front(), "isn't a field of maps.json (format, packs, calendar, worlds)");
    return index;
}

// Reads the index, then each pack in index order, and throws on the first file or design that
// fails. Nothing is published here, so a failure part way leaves no half-loaded packs behind.
BuiltInPacks::Contents BuiltInPacks::read(const fs::path& folder) {
    Contents contents;
    contents.index = readIndex(readWhole(folder / indexEntry));
    for (const std::string& name : contents.index.packs) {
        Pack pack;
        pack.name = name;
        // The empty last part ends the path with a separator.
        pack.folder = folder / name / "";
        std::vector<MapIssue> warnings; // a built-in map's unknown keys are the build's own business
        pack.file = MapFile::read(readWhole(pack.folder / mapEntry), warnings);
        pack.designs =
            MapConversion::rideDesigns(pack.file, MapFile::Origin::builtIn(name), std::nullopt, {}, {});
        contents.packs.push_back(std::move(pack));
    }
    // A built-in design travels by its index as one byte, so every index must be 1 ... 255 and
    // name this design alone.
    std::set<std::string_view> ids;
    // Both sets span all packs, so two designs clash wherever they lie. They are filled after the
    // last push_back, as ids views text owned by contents.packs.
    std::set<std::int64_t> indexes;
    for (const Pack& pack : contents.packs) {
        for (const RouteDesign& design : pack.designs) {
            if (!ids.insert(design.id).second)
                throw MapDecodeError("maps.json", "the route " + design.id + " is in two packs");
            // Indexes 1 and 255 pass, 0 and 256 fail, and a second design with index 7 fails too.
            // The range is tested first, so an index outside it is never inserted.
            if (design.index < 1 || design.index > 255 || !indexes.insert(design.index).second)
                throw MapDecodeError("maps.json", "the route " + design.id +
                                                      " has no network number of its own (index " +
                                                      std::to_string(design.index) + ")");
        }
    }
    return contents;
}

// Returns the text of the problem, or nothing on success. Once packs are loaded a further call
// succeeds at once and ignores its search, so the first folder loaded stays in force.
std::optional<std::string> BuiltInPacks::load(const Search& search) {
    if (isLoaded()) return std::nullopt;
    const auto folder = locate(search);
    if (!folder)
        return std::string("Rovan's own maps (Maps/maps.json) aren't in this build: bundle Content/Maps, run "
                           "inside the checkout, or set ROVAN_MAPS");
    try {
        // Kept for the life of the process.
        auto* contents = new Contents(read(*folder));
        // Stored only after read() has finished. The release pairs with the acquire in loaded()
        // and isLoaded(): a thread that sees the pointer also sees the complete contents. When
        // read() throws, the pointer stays null and load may be tried again.
        loadedContents.store(contents, std::memory_order_release);
    } catch (const std::exception& error) {
        return fatalText(*folder, error);
    }
    return std::nullopt;
}

// Loads from a folder named by the caller. The search is made afresh, not by currentSearch(), so a
// folder given to use() plays no part.
std::optional<std::string> BuiltInPacks::loadFolder(const fs::path& folder) {
    if (isLoaded()) return std::nullopt;
    std::error_code error;
    // With the error_code form a path that cannot be examined counts as no file and gets the
    // message below instead of an exception.
    if (!fs::is_regular_file(folder / indexEntry, error))
        return folder.string() + ": no " + std::string(indexEntry) +
               " there (a maps folder holds maps.json and one folder per pack)";
    Search search;
    search.chosen = folder;
    search.workingDirectory = "/";
    return load(search);
}

void BuiltInPacks::loadOrExit() {
    loadOrExit(currentSearch());
}

// When this returns, the packs are loaded and the accessors below may be used; otherwise the
// problem went to stderr and the process ended with a failure status.
void BuiltInPacks::loadOrExit(const Search& search) {
    if (const auto problem = load(search)) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        std::fflush(stderr);
        std::exit(EXIT_FAILURE);
    }
}

// The test locate() applies to a candidate folder. It looks for the index entry without reading
// it, so a folder with a broken index is still accepted here and fails later in read().
bool BuiltInPacks::isMapsFolder(const fs::path& folder) {
    std::error_code error;
    return fs::exists(folder / indexEntry, error);
}

bool BuiltInPacks::isLoaded() {
    return loadedContents.load(std::memory_order_acquire) != nullptr;
}

// Call it before loading: it changes where later searches look, but not packs already loaded.
void BuiltInPacks::use(fs::path folder) {
    chosenFolder().withLock([&](std::optional<fs::path>& chosen) { chosen = std::move(folder); });
}

const BuiltInPacks::Index& BuiltInPacks::index() {
    return loaded().index;
}

const std::vector<BuiltInPacks::Pack>& BuiltInPacks::packs() {
    return loaded().packs;
}

// Copies of the designs, pack by pack in index order; changing them leaves the loaded packs alone.
std::vector<RouteDesign> BuiltInPacks::designs() {
    std::vector<RouteDesign> out;
    for (const Pack& pack : packs())
        out.insert(out.end(), pack.designs.begin(), pack.designs.end());
    return out;
}

// Null for a name the index does not list. The pointer refers into the loaded contents, which are
// not freed.
const BuiltInPacks::Pack* BuiltInPacks::pack(std::string_view name) {
    for (const Pack& pack : packs())
        if (pack.name == name) return &pack;
    return nullptr;
}

const BuiltInPacks::Pack* BuiltInPacks::packOf(const RouteDesign& design) {
    // A design without a data file gets null before the loaded packs are touched, so this case
    // works even before start-up loaded them.
    if (!design.dataFile) return nullptr;
    return pack(*design.dataFile);
}

// Worlds may share a pack, and the first in index order wins: with world A holding "x" and world B
// holding "x" and "y", a design from "x" gives A and one from "y" gives B. A pack that no world
// lists gives null.
const BuiltInPacks::World* BuiltInPacks::worldOf(const RouteDesign& design) {
    if (!design.dataFile) return nullptr;
    for (const World& world : index().worlds)
        if (std::find(world.packs.begin(), world.packs.end(), *design.dataFile) != world.packs.end())
            return &world;
    return nullptr;
}

} // namespace rovancore
