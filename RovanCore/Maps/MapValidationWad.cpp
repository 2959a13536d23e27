// The folder package check: its entry points, the order of its phases, the working state they
// share, and the early phases (sizes, paths, map.json, the format-2 rules, signatures, the map
// validation and the theme). The later phases live beside it, one file per concern.
#include "RovanCore/Maps/MapValidationWad.hpp"

#include "RovanCore/Maps/MapConversion.hpp"
#include "RovanCore/Maps/MapValidationChecker.hpp"
#include "VoverAvu/Support/NumberText.hpp"

#include <algorithm>
#include <iterator>

#include <new>
#include <utility>

namespace rovancore {

namespace wadcheck {

// The check keeps references and a span, not copies, so the package, both limits and the key list
// must outlive it. checkWad meets this by owning the package as a parameter for as long as the
// check runs.
WadCheck::WadCheck(const MapWad& wad, const MapLimits& limits, const MapWadLimits& wadLimits,
                   std::span<const std::string> maintainerKeys)
    : wad(wad), limits(limits), wadLimits(wadLimits), maintainerKeys(maintainerKeys) {}

const voveravu::Bytes* WadCheck::file(std::string_view path) const {
    const auto found = wad.files.find(std::string(path));
    // The result points at the bytes inside the package, so nothing may change the package while a
    // phase holds it. Null means no such file; an empty file gives a pointer to zero bytes
    // instead, so callers can tell the two apart.
    return found == wad.files.end() ? nullptr : &found->second;
}

void WadCheck::error(std::string path, std::string message) {
    report.issues.push_back(MapIssue::error(std::move(path), std::move(message)));
}

void WadCheck::warning(std::string path, std::string message) {
    report.issues.push_back(MapIssue::warning(std::move(path), std::move(message)));
}

void WadCheck::append(std::vector<MapIssue> issues) {
    report.issues.insert(report.issues.end(), std::make_move_iterator(issues.begin()),
                         std::make_move_iterator(issues.end()));
}

void WadCheck::countLimit(std::string path, std::string_view things, std::size_t count, std::int64_t most) {
    // The count takes the limit's signed type before the comparison, so a negative limit can't
    // turn into a huge unsigned one. The limit itself is allowed: with a limit of 16, a count of
    // 16 passes and 17 is an error.
    if (static_cast<std::int64_t>(count) <= most) return;
    error(std::move(path), "at most " + voveravu::integerText(most) + " " + std::string(things) +
                               "; this map has " + voveravu::integerText(static_cast<std::uint64_t>(count)));
}

namespace {

using voveravu::integerText;

constexpr std::string_view unsignedText =
    "unsigned: fine for trying it on your own device; sign it (`rovan map sign`) before sharing";

std::string grouped(std::int64_t n) {
    return MapPackage::groupedNumber(n);
}

// A scenery book read for the kinds it defines; a book that doesn't read only counts as unreadable.
template <class Book> PackageBook<Book> readBook(const WadCheck& check, std::string_view path) {
    PackageBook<Book> out;
    const voveravu::Bytes* bytes = check.file(path);
    // Set before the read is tried, so a book that fails to read leaves present true and book
    // empty, which is the state unreadable() looks for.
    out.present = bytes != nullptr;
    if (!bytes) return out;
    try {
        out.book = Book::read(*bytes);
    } catch (const std::bad_alloc&) {
        // std::bad_alloc is a std::exception too, so without this earlier handler running out of
        // memory would pass for a book that doesn't read. The other reads in these phases rethrow
        // it for the same reason.
        throw;
    } catch (const std::exception&) {
        // its own check reports why
    }
    return out;
}

// The kinds of a book for validate: empty without the book, unknown (none) when it doesn't read.
template <class Book, class Kinds> std::optional<Names> kindsOf(const PackageBook<Book>& book, Kinds kinds) {
    if (!book.present) return Names{};
    if (!book.book) return std::nullopt;
    Names out;
    for (const auto& [name, value] : kinds(*book.book))
        out.insert(name);
    return out;
}

} // namespace

void fileCount(WadCheck& check) {
    // Counts every entry, those with a bad path included. Going over the limit adds an error but
    // doesn't stop the check, so the later phases still report what they find.
    const auto count = static_cast<std::int64_t>(check.wad.files.size());
    if (count > check.wadLimits.zip.files)
        check.error("", "the map has " + integerText(count) + " files; at most " +
                            integerText(check.wadLimits.zip.files));
}

void pathsAndSizes(WadCheck& check) {
    for (const auto& [path, bytes] : check.wad.files) {
        if (auto problem = MapWad::pathProblem(path)) {
            check.error(path, std::move(*problem));
            // A file with a bad path gets this one error: its size is neither judged nor added to
            // the total.
            continue;
        }
        const auto size = static_cast<std::int64_t>(bytes.size());
        const std::int64_t most =
            path == MapWad::mapEntry ? check.wadLimits.zip.mapJSONBytes : check.wadLimits.zip.entryBytes;
        if (size > most) check.error(path, "is " + grouped(size) + " bytes; at most " + grouped(most));
        // A file over its own limit still counts here, so one huge file can raise both its own
        // error and the one for the total.
        check.totalBytes += size;
    }
}

void totalSize(WadCheck& check) {
    // Relies on pathsAndSizes having filled totalBytes; run before it, the sum would still be 0
    // and pass.
    if (check.totalBytes > check.wadLimits.zip.totalRawBytes)
        check.error("", "the files add up to " + grouped(check.totalBytes) + " bytes; at most " +
                            grouped(check.wadLimits.zip.totalRawBytes));
}

void classify(WadCheck& check) {
    using Case = MapWad::Kind::Case;
    for (const auto& [path, bytes] : check.wad.files) {
        std::optional<MapWad::Kind> kind = MapWad::kind(path);
        // A path of no known kind is passed over without an issue here; pathsAndSizes has already
        // judged the path itself.
        if (!kind) continue;
        switch (kind->which) {
        case Case::model:
            // The first level seen of a model creates its entry and later levels join the same
            // set, so a model with three level files is one name with three levels.
            check.modelLevels[kind->name].insert(kind->level);
            break;
        case Case::texture:
            check.textureNames.insert(std::move(kind->name));
            break;
        case Case::skin:
            check.skinNames.insert(std::move(kind->name));
            break;
        case Case::scene:
            check.sceneNames.insert(std::move(kind->name));
            break;
        case Case::billboard:
            check.billboardNames.insert(std::move(kind->name));
            break;
        default:
            break;
        }
    }
}

bool readMap(WadCheck& check) {
    const std::string entry(MapWad::mapEntry);
    const voveravu::Bytes* json = check.file(entry);
    if (!json) {
        check.error(entry,
                    "is missing: every map has one, at the top of its folder (not inside another folder)");
        return false;
    }
    std::vector<MapIssue> warnings;
    try {
        // Everything that calls map() depends on this assignment, since map() dereferences the
        // optional without a test. That is why a failed read returns false and checkWad then runs
        // no further phase.
        check.report.file = MapFile::read(*json, warnings);
    } catch (const MapDecodeError& failure) {
        // A decode error names the place inside map.json where it arose; other failures know no
        // place and are reported against the file as a whole.
        check.error(failure.path, failure.message);
        return false;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& failure) {
        check.error(entry, failure.what());
        return false;
    }
    // Reached only when the file decoded, so a failed read reports its error without the warnings
    // gathered on the way to it.
    check.append(std::move(warnings));
    try {
        // Encodes the decoded map again and compares the result byte for byte with the file, so a
        // file that means the same but is written differently is not canonical. That is recorded
        // in the report without raising an issue.
        check.report.canonical = check.map().canonicalData() == *json;
    } catch (const JSONError&) {
        check.report.canonical = false; // a number with no JSON form has no canonical form either
    }
    for (const MapFile::Route& route : check.map().routes)
        check.routeIDs.insert(route.id);
    return true;
}

void formatTwoRules(WadCheck& check) {
    const MapFile& map = check.map();
    // Another format number is an error but doesn't end the check: the remaining rules and phases
    // still run on the decoded map.
    if (map.format != MapWad::format)
        check.error("format", "a .rovanwad's map.json says \"format\": 2 (this one says " +
                                  integerText(map.format) + ")");
    const MapFile::World& world = map.world;
    if (!world.lumps.empty())
        check.error("world.lumps",
                    "format 2 maps don't carry data lumps (cities) yet: leave world.lumps out");
    if (world.network)
        check.warning("world.network",
                      "road networks aren't drawn from map files yet; the routes' own roads are");
    if (!world.villages.empty())
        check.warning("world.villages",
                      "villages are built on Rovan's own maps only so far; a map file's are "
                      "checked but not built yet");
    if (world.terrain && !(world.terrain->base == 0))
        check.warning("world.terrain.base", "this version doesn't raise the plain to a base height yet: the "
                                            "ground starts at the road's own height");
}

void signatures(WadCheck& check) {
    const std::string entry(MapWad::signaturesEntry);
    MapPackage::SignatureCheck verified;
    std::vector<std::string> leftOut;
    try {
        // The maintainers' signatures are kept first, wherever they stand in the file.
        leftOut = check.wad.signatureReading(check.maintainerKeys)
                      .leftOut; // a file that doesn't read is an error of its own
        // Skipped when the reading above throws. verified then stays empty, so the file's error is
        // reported and the rest of the phase treats the map as having no good signature.
        verified = check.wad.signatureCheck(check.maintainerKeys);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& failure) {
        check.error(entry, failure.what());
    }
    // An entry that doesn't read, or one of more than 16, is what anyone who relayed the map can
    // have added (the identifier doesn't cover this file): beside a trusted signature that
    // verifies it is passed over, as a download passes it over.
    const bool vouched = MapPackage::vouchedFor(verified.good, check.maintainerKeys);
    // With a good maintainer signature beside it, a broken entry is a warning; without one, the
    // same entry is an error.
    for (const std::string& line : leftOut)
        vouched ? check.warning(entry, line + "; left out") : check.error(entry, line);
    // Worked out before the loop over bad signatures, because badSignature takes checkedByRovan
    // into account.
    mapcheck::Vouching vouching =
        mapcheck::vouching(verified.good, check.map().author.key, check.maintainerKeys);
    for (const MapPackage::Signature& bad : verified.bad)
        check.report.issues.push_back(mapcheck::badSignature(bad, vouching.checkedByRovan));
    // At most one of these two warnings appears. A map that names no author is told so at
    // author.key; one that names an author whose signature isn't among the good ones is told at
    // the signatures file.
    if (!vouching.authorNamed)
        check.warning("author.key", std::string(unsignedText));
    else if (!vouching.signedBy)
        check.warning(entry, std::string(unsignedText));
    check.report.signedBy = vouching.signedBy;
    check.report.endorsedBy = std::move(vouching.endorsedBy);
    // validateMap passes this flag on, so signatures has to run before it.
    check.report.checkedByRovan = vouching.checkedByRovan;
}

void validateMap(WadCheck& check) {
    // Both books stay in the check after this phase: crowds takes the landmark sites from here,
    // and the chart check takes the kinds of both.
    check.landmarks = readBook<LandmarkBook>(check, LandmarkBook::entry);
    check.villages = readBook<VillageBook>(check, VillageBook::entry);
    // The lambda's return type keeps a reference to the book's own map; a plain auto return would
    // copy the whole map just to list its names.
    const std::optional<Names> landmarkKinds = kindsOf(
        check.landmarks, [](const LandmarkBook& book) -> const auto& { return book.landmarks; });
    const std::optional<Names> villageKinds = kindsOf(
        check.villages, [](const VillageBook& book) -> const auto& { return book.kinds; });
    MapValidation::Validation validation =
        MapValidation::validate(check.map(), check.report.contentHash, check.limits, false,
                                check.report.checkedByRovan, landmarkKinds, villageKinds);
    check.append(std::move(validation.issues));
    // These summaries decide what comes later: the height grid is compared along their laps, and
    // wadDesigns leaves out a route that has none.
    check.report.routes = std::move(validation.routes);
}

void theme(WadCheck& check) {
    const std::string entry = "theme.json";
    const voveravu::Bytes* bytes = check.file(entry);
    if (!bytes) return;
    // Needs the texture names from classify and the route ids from readMap, so it can't move ahead
    // of either. A package without theme.json has already returned and leaves the report's theme
    // as it was.
    MapTheme::Reading reading = MapTheme::read(*bytes, check.textureNames, check.routeIDs, entry);
    check.report.theme = std::move(reading.theme);
    check.append(std::move(reading.issues));
}

} // namespace wadcheck

MapReport MapValidation::checkWadData(voveravu::ByteView data, const MapLimits& limits,
                                      const MapWadLimits& wadLimits,
                                      std::span<const std::string> maintainerKeys) {
    MapWad wad;
    try {
        wad = MapWad::decode(data, wadLimits);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& failure) {
        // A package that can't be unpacked gives a report with this single error, and none of the
        // phases run. The empty path stands for the package as a whole.
        return MapReport(MapIssue::error("", failure.what()));
    }
    return checkWad(std::move(wad), limits, wadLimits, maintainerKeys);
}

MapReport MapValidation::checkWad(MapWad wad, const MapLimits& limits, const MapWadLimits& wadLimits,
                                  std::span<const std::string> maintainerKeys) {
    using namespace wadcheck;
    WadCheck check(wad, limits, wadLimits, maintainerKeys);
    // Taken while the package is still in place: validateMap and wadDesigns both use the hash, and
    // finish moves the package away.
    check.report.contentHash = wad.contentHash();
    // The phases read the package through `check`; the report takes it over at the end, so a
    // check holds one package, not two (up to totalRawBytes each).
    const auto finish = [&] {
        // From here on check.wad refers to a moved-from package, so finish must be the last thing
        // to run on each way out.
        check.report.wad = std::move(wad);
        // The lambda returns by value, so the report is moved out before the local check is
        // destroyed.
        return std::move(check.report);
    };

    fileCount(check);
    pathsAndSizes(check);
    totalSize(check);
    classify(check);
    if (!readMap(check)) return finish();
    formatTwoRules(check);
    signatures(check);
    validateMap(check);
    theme(check);
    heightGrid(check);
    skins(check);
    cast(check);
    models(check);
    plantsAndPlacement(check);
    textures(check);
    billboards(check);
    skinModels(check);
    jerseys(check);
    preview(check);
    scenesAndBooks(check);
    props(check);
    // Comes after models, scenesAndBooks and props: it holds the shapes found by the first against
    // the placements the other two leave in check.books.
    ground(check);
    materials(check);
    return finish();
}

std::vector<RouteDesign> MapReport::wadDesigns() const {
    // Gives no designs unless the report is ok and holds the package, the decoded map and the
    // hash; the file and the hash are dereferenced below.
    if (!ok() || !wad || !file || !contentHash) return {};
    MapFile riding = *file;
    // Works on a copy, so the report keeps its full map. If map.json has routes a and b but only a
    // got a summary, just a is turned into a design.
    std::erase_if(riding.routes, [&](const MapFile::Route& route) {
        return std::none_of(routes.begin(), routes.end(),
                            [&](const MapRouteSummary& summary) { return summary.id == route.id; });
    });
    std::vector<MapSkin> byID;
    for (const auto& [id, skin] : skins)
        byID.push_back(skin);
    return MapConversion::rideDesigns(
        riding, MapFile::Origin::added({contentHash->begin(), contentHash->end()}), theme, byID, cast);
}

} // namespace rovancore
