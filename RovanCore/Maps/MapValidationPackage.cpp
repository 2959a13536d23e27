// The format-1 package check and the walk over a map that both package formats share. The report
// is built step by step in the order a map maker reads it: the map, its form, its lumps, its
// signatures, then the map's own checks.
#include "RovanCore/Maps/MapValidation.hpp"
#include "RovanCore/Maps/MapValidationChecker.hpp"
#include "RovanCore/Platform/BuildSettings.hpp"

#include "VoverAvu/Support/NumberText.hpp"

#include <algorithm>
#include <new>
#include <set>
#include <utility>

namespace rovancore {

using voveravu::integerText;

// Runs the header and world checks, then each route's, on one Checker, so the findings share a
// single list in that order. The routes returned can be fewer than the file's: checkRoute gives no
// summary for a route whose own fields, legs or forks have errors.
MapValidation::Validation
MapValidation::validate(const MapFile& file, const std::optional<voveravu::Digest32>& contentHash,
                        const MapLimits& limits, bool bundled, bool maintainerSigned,
                        const std::optional<Words>& landmarkKinds, const std::optional<Words>& villageKinds) {
    mapcheck::Checker checker(file, limits, bundled);
    checker.checkHeader(maintainerSigned);
    checker.checkWorld(landmarkKinds, villageKinds);

    std::vector<MapRouteSummary> routes;
    const auto count = static_cast<std::int64_t>(file.routes.size());
    // Outside the limit, no route is checked at all, so an oversized list costs one error and no
    // lap is built.
    if (count == 0 || count > limits.routes) {
        checker.error("routes", "a map has 1 to " + integerText(limits.routes) + " routes; this one has " +
                                    integerText(count));
    } else {
        // The views point at the ids inside file.routes, so the file must outlive this set.
        std::set<std::string_view> ids;
        std::set<std::int64_t> indexes;
        for (std::size_t i = 0; i < file.routes.size(); ++i) {
            const MapFile::Route& route = file.routes[i];
            const std::string path = JSONValue::elementPath("routes", i);
            // The finding lands on the later route: with three routes of one id, the second and
            // third each get an error and the first none.
            if (!ids.insert(route.id).second)
                checker.error(path + ".id", mapcheck::inQuotes(route.id) + " is used by two routes");
            // A route without an index takes no part in this test, so many routes may leave it
            // out.
            if (route.index && !indexes.insert(*route.index).second)
                checker.error(path + ".index", integerText(*route.index) + " is used by two routes");
            // checkRoute counts errors from its own start, so a repeated id or index reported just
            // above doesn't withhold the route's summary.
            if (auto summary = checker.checkRoute(route, path, contentHash))
                routes.push_back(std::move(*summary));
        }
    }
    return {std::move(checker.issues), std::move(routes)};
}

MapReport MapValidation::check(voveravu::ByteView data, const MapLimits& limits, bool bundled) {
    return check(data, limits, bundled, build::maintainerKeyTexts());
}

MapReport MapValidation::check(voveravu::ByteView data, const MapLimits& limits, bool bundled,
                               std::span<const std::string> maintainerKeys) {
    MapPackage package;
    try {
        package = MapPackage::decode(data, limits);
    } catch (const std::bad_alloc&) {
        // Caught ahead of std::exception, its base class; otherwise running out of memory would be
        // reported as a fault in the package.
        throw;
    } catch (const std::exception& failure) {
        // Bytes that can't be decoded end the check here, with this one finding as the report.
        return MapReport(MapIssue::error("", failure.what()));
    }
    return check(package, limits, bundled, maintainerKeys);
}

MapReport MapValidation::check(const MapPackage& package, const MapLimits& limits, bool bundled) {
    return check(package, limits, bundled, build::maintainerKeyTexts());
}

// The other overloads end up here. A map that can't be read, or one of another format, returns
// early: that report has the package and its content hash, but no signature results and no routes.
MapReport MapValidation::check(const MapPackage& package, const MapLimits& limits, bool bundled,
                               std::span<const std::string> maintainerKeys) {
    MapReport report;
    report.package = package;
    const voveravu::Digest32 contentHash = package.contentHash();
    report.contentHash = contentHash;

    std::vector<MapIssue> warnings;
    try {
        // Warnings go to a list of their own and join the report after the read succeeds; if it
        // throws, the report holds the failure alone.
        report.file = MapFile::read(package.mapJSON, warnings);
    } catch (const MapDecodeError& failure) {
        // This failure carries its own path within the map; other exceptions are reported against
        // the map entry as a whole.
        report.issues.push_back(MapIssue::error(failure.path, failure.message));
        return report;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& failure) {
        report.issues.push_back(MapIssue::error(std::string(MapPackage::mapEntry), failure.what()));
        return report;
    }
    report.issues.insert(report.issues.end(), warnings.begin(), warnings.end());
    // Refers into the report itself, so report.file mustn't be reset or replaced while the checks
    // below run.
    const MapFile& file = *report.file;
    auto error = [&](std::string path, std::string message) {
        report.issues.push_back(MapIssue::error(std::move(path), std::move(message)));
    };
    auto warning = [&](std::string path, std::string message) {
        report.issues.push_back(MapIssue::warning(std::move(path), std::move(message)));
    };

    if (file.format != 1) {
        error("format", "a .rovanmap package holds a format 1 map; format " + integerText(file.format) +
                            " maps are .rovanwad files (a zip of the map's folder: AGENTS.md)");
        return report;
    }

    try {
        // Writes the map out again and compares byte for byte, so even one extra space between
        // tokens makes this false.
        report.canonical = file.canonicalData() == package.mapJSON;
    } catch (const JSONError&) {
        report.canonical = false; // a number with no JSON form has no canonical form either
    }
    if (!report.canonical)
        warning(std::string(MapPackage::mapEntry),
                "isn't in canonical form (RFC 8785). That's allowed, and the map's ID is the hash of the "
                "bytes as "
                "they are; but `rovan map pack` would re-save it, with a new ID.");

    // Lumps are matched both ways: first those in the package that the map doesn't name, then
    // those the map names that the package lacks.
    std::set<std::string_view> named;
    for (const MapFile::Lump& lump : file.world.lumps)
        named.insert(lump.name);
    // The package's lumps come in byte order of their names, as std::string compares them.
    for (const auto& [name, bytes] : package.lumps)
        if (!named.contains(name))
            error(name, "is in the package but not named in world.lumps, so the map's ID doesn't cover it");
    for (std::size_t i = 0; i < file.world.lumps.size(); ++i) {
        const MapFile::Lump& lump = file.world.lumps[i];
        const std::string path = JSONValue::elementPath("world.lumps", i);
        const auto found = package.lumps.find(lump.name);
        if (found == package.lumps.end()) {
            error(path, "the package has no " + lump.name);
            continue;
        }
        const voveravu::Bytes& bytes = found->second;
        // The size first: a lump of the wrong size isn't worth hashing.
        bool intact = static_cast<std::int64_t>(bytes.size()) == lump.bytes;
        if (intact) {
            const voveravu::Digest32 digest = voveravu::sha256(bytes);
            // A recorded hash that can't be parsed as hex counts as a mismatch. Comparing with
            // both end iterators takes length into account, so a shorter value can't match as a
            // prefix.
            const auto recorded = voveravu::fromHex(lump.sha256); // either case
            intact = recorded && std::equal(recorded->begin(), recorded->end(), digest.begin(), digest.end());
        }
        if (!intact) {
            error(path,
                  lump.name + " has been changed or damaged: its size or SHA-256 isn't what map.json says");
            // Skips the city check, so cityIssues reads just those bytes whose size and hash agree
            // with the map.
            continue;
        }
        if (lump.kind == "city") {
            const std::vector<MapIssue> city = cityIssues(bytes, lump.name, limits);
            report.issues.insert(report.issues.end(), city.begin(), city.end());
        }
    }

    const MapPackage::SignatureCheck signatures = package.signatureCheck();
    // Worked out before the map's own checks because validate takes checkedByRovan as its
    // maintainerSigned argument; the findings on bad signatures depend on it too.
    const mapcheck::Vouching vouching = mapcheck::vouching(signatures.good, file.author.key, maintainerKeys);
    for (const MapPackage::Signature& bad : signatures.bad)
        report.issues.push_back(mapcheck::badSignature(bad, vouching.checkedByRovan));
    // Three outcomes: a named key with its signature gives no warning, a named key without one
    // gives the first, and no named key gives the second.
    if (vouching.authorNamed) {
        if (!vouching.signedBy)
            warning(std::string(MapPackage::signaturesEntry),
                    "unsigned: map.json names the author's key, but there's no signature from it. Fine for "
                    "trying "
                    "it on your own device; sign it (`rovan map sign`) before sharing.");
    } else {
        warning("author.key",
                "unsigned: no author key. Fine for trying it on your own device; sign it (`rovan "
                "map sign`) before sharing.");
    }
    report.signedBy = vouching.signedBy;
    report.endorsedBy = vouching.endorsedBy;
    report.checkedByRovan = vouching.checkedByRovan;

    // The content hash goes along because, for a map that isn't bundled, checkRoute makes each
    // route's design ID from it and the route's own id.
    Validation validation =
        validate(file, contentHash, limits, bundled, report.checkedByRovan, std::nullopt, std::nullopt);
    // Appended last, which keeps the findings in reading order: form, lumps, signatures, then the
    // map's own.
    report.issues.insert(report.issues.end(), std::make_move_iterator(validation.issues.begin()),
                         std::make_move_iterator(validation.issues.end()));
    report.routes = std::move(validation.routes);
    return report;
}

} // namespace rovancore
