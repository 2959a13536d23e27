// The format-1 package check with signatures made by PyNaCl (map_package_fixtures.py): the map read,
// its format and form, its lumps, its signatures and who signed it, every finding in step order;
// the walk over a map's routes; and the program's own maps, which must all check clean.
#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Maps/BuiltInPacks.hpp"
#include "RovanCore/Maps/MapText.hpp"
#include "RovanCore/Maps/MapValidation.hpp"
#include "VoverAvu/Crypto/Identity.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/Common/TestBytes.hpp"
#include "tests/RovanCore/Maps/MapIssueTestSupport.hpp"
#include "tests/RovanCore/Maps/RouteTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace rovancore;
using maptest::E;
using maptest::Issues;
using maptest::W;

namespace {

using voveravu::Bytes;

// The script takes two commands here: "key" with a seed, and "sign" with a seed, which reads the
// bytes to sign from standard input.
const std::string script = rovantest::sourceDir() + "/tests/RovanCore/Maps/map_package_fixtures.py";
// Fixed seeds give the same keys on every run. The two must differ, or the author and the
// maintainer below would be one signer.
const std::string authorSeed(64, '1');
const std::string maintainerSeed(64, '2');

// The tests compare messages whole, so a change to the checker's wording has to be made here too.
const std::string noAuthorKey = "unsigned: no author key. Fine for trying it on your own device; sign it "
                                "(`rovan map sign`) before sharing.";
// Expected at signatures.json, for a map that does name a key; noAuthorKey is expected at
// author.key, for one that names none.
const std::string noAuthorSignature =
    "unsigned: map.json names the author's key, but there's no signature from "
    "it. Fine for trying it on your own device; sign it (`rovan map sign`) "
    "before sharing.";
const std::string notCanonical =
    "isn't in canonical form (RFC 8785). That's allowed, and the map's ID is the hash "
    "of the bytes as they are; but `rovan map pack` would re-save it, with a new ID.";

// True when the import runs without error. The tests that need real signatures skip themselves
// when it's false.
bool haveNaCl() {
    return rovantest::runWithInput(rovantest::python + " -c 'import nacl.signing'", "").has_value();
}

using rovantest::text;

// The public key of a seed, in lower-case hex, as PyNaCl derives it.
std::string publicKey(const std::string& seed) {
    // The first 64 characters are the key, which leaves off whatever the script prints after it,
    // such as a line end. A failed run gives an empty string.
    const auto out = rovantest::runWithInput(rovantest::python + " " + script + " key " + seed, "");
    return out ? out->substr(0, 64) : "";
}

// PyNaCl's signature of this map.json by the seed's key.
MapPackage::Signature signature(const std::string& seed, const Bytes& mapJSON) {
    // The map goes in as the exact bytes of map.json, since a signature holds for those bytes and
    // not for the map they describe.
    const auto out =
        rovantest::runWithInput(rovantest::python + " " + script + " sign " + seed, text(mapJSON));
    // A failed run gives a default signature, so the test carries on and its own expectations show
    // the failure.
    if (!out) return {};
    // The script prints a list in the form parseSignatures reads, and its first entry is the one
    // wanted. An empty list would make at(0) throw.
    return MapPackage::parseSignatures(voveravu::toBytes(*out)).at(0);
}

// The key is part of map.json, so giving one changes the stored bytes, and with them the map's ID
// and what a signature must cover.
MapFile soundMap(std::optional<std::string> authorKey = std::nullopt) {
    MapFile file = maptest::sound();
    file.author.key = std::move(authorKey);
    return file;
}

// Has no lumps and no signatures. The bytes are canonical, so a test that wants the canonical-form
// warning must alter them afterwards. Later changes to the file don't reach the package.
MapPackage packageOf(const MapFile& file) {
    MapPackage package;
    package.mapJSON = file.canonicalData();
    return package;
}

// Passes its own maintainer list, empty by default, so the result doesn't depend on the keys built
// into the program.
MapReport check(const MapPackage& package, std::vector<std::string> maintainers = {}) {
    return MapValidation::check(package, MapLimits::standard, false, maintainers);
}

// Keeps the order of the findings and drops warnings, such as the unsigned one that
// packageOf(soundMap()) gives.
Issues errorsOf(const std::vector<MapIssue>& issues) {
    Issues errors;
    for (const MapIssue& issue : issues)
        if (issue.isError()) errors.push_back(issue);
    return errors;
}

} // namespace

TEST(MapPackageCheck, SoundUnsignedPackage) {
    const MapPackage package = packageOf(soundMap());
    const MapReport report = check(package);
    // The one finding is a warning, which is why ok() still holds on the next line.
    EXPECT_EQ(report.issues, Issues{W("author.key", noAuthorKey)});
    EXPECT_TRUE(report.ok());
    EXPECT_TRUE(report.canonical);
    EXPECT_EQ(report.package, package);
    EXPECT_EQ(report.file, soundMap());
    // The hash is taken over map.json as stored, not over the whole container.
    EXPECT_EQ(report.contentHash, voveravu::sha256(package.mapJSON));
    EXPECT_FALSE(report.signedBy);
    EXPECT_TRUE(report.endorsedBy.empty());
    EXPECT_FALSE(report.checkedByRovan);
    ASSERT_EQ(report.routes.size(), 1u);
    // The design ID of a packaged map is the route's id, an @ and the first 12 characters of the
    // content ID.
    EXPECT_EQ(report.routes[0].designID, "loop@" + package.contentID().substr(0, 12));

    // From the container's bytes, with the build's own maintainer keys: the same report.
    const MapReport fromBytes = MapValidation::check(package.encoded(), MapLimits::standard, false);
    // This path encodes the package and decodes it again, so it also shows that nothing is lost on
    // the way through the container.
    EXPECT_EQ(fromBytes.issues, report.issues);
    EXPECT_EQ(fromBytes.package, package);
    ASSERT_EQ(fromBytes.routes.size(), 1u);
    EXPECT_EQ(fromBytes.routes[0].physicsHash, report.routes[0].physicsHash);
}

TEST(MapPackageCheck, WhatEndsTheCheckEarly) {
    // A container that doesn't decode: its reader's message at the package as a whole, nothing else.
    const Bytes broken = voveravu::toBytes("ROVANMAQ");
    // The message is taken from the decoder itself, so this test holds whatever its wording is.
    std::string refusal;
    try {
        MapPackage::decode(broken);
    } catch (const MapPackageError& error) {
        refusal = error.message();
    }
    // Without this, a decoder that accepted the bytes would leave refusal empty and the comparison
    // below would mean little.
    ASSERT_FALSE(refusal.empty());
    const MapReport undecoded = MapValidation::check(broken, MapLimits::standard, false, {});
    EXPECT_EQ(undecoded.issues, Issues{E("", refusal)});
    EXPECT_FALSE(undecoded.package);
    // No map.json came out of the container, so there's nothing to hash.
    EXPECT_FALSE(undecoded.contentHash);

    // A package over the limits given is refused by the same reader.
    MapLimits small = MapLimits::standard;
    // Ten bytes is less than the encoded map takes, so the size alone refuses a package that
    // passes under the standard limits.
    small.packageBytes = 10;
    const MapReport tooBig = MapValidation::check(packageOf(soundMap()).encoded(), small, false, {});
    ASSERT_EQ(tooBig.issues.size(), 1u);
    EXPECT_EQ(tooBig.issues[0].path, "");

    // map.json that isn't JSON: one error, no map.
    MapPackage notJSON;
    // The object is cut off after its first member, so the JSON reader fails before any rule about
    // maps applies.
    notJSON.mapJSON = voveravu::toBytes("{\"format\": 1,");
    const MapReport unread = check(notJSON);
    ASSERT_EQ(unread.issues.size(), 1u);
    EXPECT_TRUE(unread.issues[0].isError());
    EXPECT_EQ(unread.issues[0].path, "map.json");
    EXPECT_TRUE(unread.issues[0].message.starts_with("isn't valid JSON (")) << unread.issues[0].message;
    EXPECT_FALSE(unread.file);
    // The hash needs just the bytes, so it's there even when they can't be read.
    EXPECT_EQ(unread.contentHash, voveravu::sha256(notJSON.mapJSON));

    // JSON that isn't a map: the reader's path and message.
    MapPackage noWorld;
    noWorld.mapJSON = voveravu::toBytes("{\"format\":1,\"id\":\"m\"}");
    const MapReport partial = check(noWorld);
    ASSERT_EQ(partial.issues.size(), 1u);
    EXPECT_TRUE(partial.issues[0].isError());
    EXPECT_FALSE(partial.file);

    // A format-2 map: the format error alone, the map kept.
    MapFile two = soundMap();
    // The format is changed before packageOf writes map.json, so the bytes are canonical and the
    // form gives no warning of its own.
    two.format = 2;
    const MapReport format2 = check(packageOf(two));
    EXPECT_EQ(format2.issues,
              Issues{E("format", "a .rovanmap package holds a format 1 map; format 2 maps are "
                                 ".rovanwad files (a zip of the map's folder: AGENTS.md)")});
    EXPECT_TRUE(format2.file);
    // The check stops at the format, so sound routes give no summaries, and the missing author key
    // isn't reported either.
    EXPECT_TRUE(format2.routes.empty());
}

TEST(MapPackageCheck, MapJSONOutOfCanonicalFormIsCheckedAsStored) {
    // The sound map's canonical map.json with `more` written just inside its opening brace.
    auto widened = [](const std::string& more) {
        MapPackage package = packageOf(soundMap());
        std::string json = text(package.mapJSON);
        // Position 1 is just after the opening brace. A space there leaves the same map in
        // different bytes; a member there must bring its own trailing comma.
        json.insert(1, more);
        package.mapJSON = voveravu::toBytes(json);
        return package;
    };
    const MapPackage package = widened(" ");
    const MapReport report = check(package);
    EXPECT_FALSE(report.canonical);
    // The form is judged before the signatures, so its warning comes first.
    EXPECT_EQ(report.issues, (Issues{W("map.json", notCanonical), W("author.key", noAuthorKey)}));
    EXPECT_EQ(report.contentHash, voveravu::sha256(package.mapJSON));
    ASSERT_EQ(report.routes.size(), 1u);
    // The ID follows the stored bytes, added space included, so it isn't the ID the canonical form
    // of this map would have.
    EXPECT_EQ(report.routes[0].designID, "loop@" + package.contentID().substr(0, 12));

    // A member the model doesn't keep: never canonical, and the reader's warning comes first.
    const MapReport extra = check(widened("\"aaa\":1,"));
    // The name "aaa" sorts ahead of "author", so it's the unknown member itself that breaks the
    // form: writing the map out again would drop it.
    EXPECT_FALSE(extra.canonical);
    ASSERT_GE(extra.issues.size(), 2u);
    EXPECT_EQ(extra.issues[0].path, "aaa");
    EXPECT_EQ(extra.issues[1], W("map.json", notCanonical));
}

TEST(MapPackageCheck, LumpsAgainstWorldLumps) {
    const Bytes lump = voveravu::toBytes("[]"); // read as a city: not an object
    // The digest matches the two bytes of "[]", so the lump passes the size and hash test and gets
    // as far as being read as a city.
    const std::string digest = voveravu::hex(voveravu::sha256(lump));
    const MapIssue notACity = E("a.city", "expected an object { \u2026 }");
    // What map.json names and what the package holds are given apart, so a row can make them
    // disagree. The names must be in the file before packageOf writes map.json.
    auto packageWith = [&](std::vector<MapFile::Lump> named, std::map<std::string, Bytes> held) {
        MapFile file = soundMap();
        file.world.lumps = std::move(named);
        MapPackage package = packageOf(file);
        package.lumps = std::move(held);
        return check(package);
    };
    const MapFile::Lump city{"a.city", "city", digest, 2};
    // One message serves for a wrong size and a wrong hash.
    const std::string damaged =
        "a.city has been changed or damaged: its size or SHA-256 isn't what map.json says";
    // "{}" has the recorded size of 2, so its SHA-256 alone gives it away, while "[ ]" is already
    // a byte too long. Lumps that aren't named come before the findings on named ones, and reading
    // a city comes last.
    const struct {
        const char* why;
        std::vector<MapFile::Lump> named;
        std::map<std::string, Bytes> held;
        Issues errors;
    } cases[] = {
        {"intact, then read as a city", {city}, {{"a.city", lump}}, {notACity}},
        {"hash recorded in upper case", {{"a.city", "city", "", 2}}, {{"a.city", lump}}, {notACity}},
        {"one byte changed", {city}, {{"a.city", voveravu::toBytes("{}")}}, {E("world.lumps[0]", damaged)}},
        {"another size", {city}, {{"a.city", voveravu::toBytes("[ ]")}}, {E("world.lumps[0]", damaged)}},
        {"missing", {city}, {}, {E("world.lumps[0]", "the package has no a.city")}},
        {"not named, in byte order",
         {city},
         {{"a.city", lump}, {"z.bin", {}}, {"b.bin", {}}},
         {E("b.bin", "is in the package but not named in world.lumps, so the map's ID doesn't cover it"),
          E("z.bin", "is in the package but not named in world.lumps, so the map's ID doesn't cover it"),
          notACity}},
        {"named twice, both checked",
         {city, city},
         {{"a.city", voveravu::toBytes("{}")}},
         {E("world.lumps[0]", damaged), E("world.lumps[1]", damaged),
          E("world.lumps[1].name", "\"a.city\" is named twice"),
          E("routes[0].city", "the world has 2 city lumps; say which this route uses")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<MapFile::Lump> named = c.named;
        for (MapFile::Lump& l : named)
            if (l.sha256.empty()) {
                // An empty sha256 marks the row that wants the right digest in upper case. It's
                // filled in here because the digest is worked out at run time.
                l.sha256 = digest;
                for (char& ch : l.sha256)
                    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            }
        // The upper-case row expects notACity and nothing more: the hash was accepted, and the
        // lump was then read.
        EXPECT_EQ(errorsOf(packageWith(named, c.held).issues), c.errors);
    }
}

TEST(MapPackageCheck, SignaturesAndWhoSigned) {
    if (!haveNaCl()) GTEST_SKIP() << "python3-nacl is missing";
    const std::string author = publicKey(authorSeed);
    const std::string maintainer = publicKey(maintainerSeed);
    // Stops here if the script gave no key, before the decoded keys are dereferenced below.
    ASSERT_EQ(author.size(), 64u);
    const auto authorKey = voveravu::fromHex(author);
    const auto maintainerKey = voveravu::fromHex(maintainer);

    // Signed by its author alone: nothing to report.
    MapPackage byAuthor = packageOf(soundMap(author));
    byAuthor.signatures = {signature(authorSeed, byAuthor.mapJSON)};
    // The maintainer is on the list but hasn't signed, so being listed doesn't make the map
    // checked.
    const MapReport signedReport = check(byAuthor, {maintainer});
    EXPECT_EQ(signedReport.issues, Issues{});
    ASSERT_TRUE(signedReport.signedBy);
    EXPECT_TRUE(std::equal(signedReport.signedBy->begin(), signedReport.signedBy->end(), authorKey->begin()));
    EXPECT_TRUE(signedReport.endorsedBy.empty());
    EXPECT_FALSE(signedReport.checkedByRovan);

    // By the author and a maintainer, the author named as one of ours: checked, and the reserved
    // name needs no warning.
    MapFile ours = soundMap(author);
    // The name has to be set before the map is written and signed, as both signatures cover it.
    ours.author.name = "Rovan";
    MapPackage both = packageOf(ours);
    // The maintainer's signature is put first, so signedBy must be found by the author's key and
    // not by position.
    both.signatures = {signature(maintainerSeed, both.mapJSON), signature(authorSeed, both.mapJSON)};
    const MapReport checked = check(both, {maintainer});
    EXPECT_EQ(checked.issues, Issues{});
    EXPECT_TRUE(checked.checkedByRovan);
    ASSERT_TRUE(checked.signedBy);
    EXPECT_TRUE(std::equal(checked.signedBy->begin(), checked.signedBy->end(), authorKey->begin()));
    // The author's own signature doesn't count as an endorsement, so two signatures give one
    // entry.
    ASSERT_EQ(checked.endorsedBy.size(), 1u);
    EXPECT_TRUE(
        std::equal(checked.endorsedBy[0].begin(), checked.endorsedBy[0].end(), maintainerKey->begin()));
    // The default build trusts no maintainer key.
    const MapReport untrusted = MapValidation::check(both, MapLimits::standard, false);
    // The same package with no maintainer keys given: the signature still matches, but it no
    // longer makes the map checked, and the reserved name is reported.
    EXPECT_FALSE(untrusted.checkedByRovan);
    EXPECT_EQ(untrusted.issues.size(), 1u);
    EXPECT_EQ(untrusted.issues[0].path, "author.name");

    // An author key in upper case still finds its signature, beside the header's error.
    std::string upper = author;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // map.json holds the upper-case text while the signature comes from the same seed as before,
    // so the two keys agree as bytes but not as text.
    MapPackage shouting = packageOf(soundMap(upper));
    shouting.signatures = {signature(authorSeed, shouting.mapJSON)};
    const MapReport loud = check(shouting);
    EXPECT_TRUE(loud.signedBy);
    // There's no unsigned warning beside the error, since the signature was found.
    EXPECT_EQ(loud.issues,
              Issues{E("author.key", "expected 64 lower-case hex characters (an Ed25519 public key)")});

    // A signature over another map.json: an error naming its key, and the author hasn't signed.
    MapPackage changed = packageOf(soundMap(author));
    // The signed bytes are those of the map without an author key, so they differ from the bytes
    // in this package.
    changed.signatures = {signature(authorSeed, packageOf(soundMap()).mapJSON)};
    const MapReport bad = check(changed);
    EXPECT_EQ(bad.issues,
              (Issues{E("signatures.json", "the signature by " + voveravu::Identity::shortID(*authorKey) +
                                               " doesn't match this map: it was changed after it was signed"),
                      W("signatures.json", noAuthorSignature)}));
    EXPECT_FALSE(bad.signedBy);
    // A signature that doesn't match makes its key neither the author's nor an endorser's.
    EXPECT_TRUE(bad.endorsedBy.empty());
}

// One package with something wrong at every step: the findings come in the order of the steps.
TEST(MapPackageCheck, IssuesComeInStepOrder) {
    if (!haveNaCl()) GTEST_SKIP() << "python3-nacl is missing";
    const std::string maintainer = publicKey(maintainerSeed);
    // 64 times "a" has the form of a key, so author.key passes and what's reported is the missing
    // signature.
    MapFile file = soundMap(std::string(64, 'a'));
    // The size of 1 matches the lump's single byte, so the recorded hash is what's wrong.
    file.world.lumps = {{"a.bin", "city", std::string(64, '0'), 1}};
    file.routes[0].name = "";
    MapPackage package = packageOf(file);
    // A space at the end leaves the JSON readable but not canonical.
    std::string spaced = text(package.mapJSON) + " ";
    package.mapJSON = voveravu::toBytes(spaced);
    package.lumps = {{"a.bin", {1}}, {"x.bin", {}}};
    package.signatures = {signature(maintainerSeed, voveravu::toBytes("{}"))};
    const MapReport report = check(package, {maintainer});
    const std::string lumpRule =
        "a.bin has been changed or damaged: its size or SHA-256 isn't what map.json says";
    // The order is the form of map.json, lumps that aren't named, named lumps, signatures, then
    // the map's own rules. The damaged lump isn't read as a city, so it gives one finding.
    EXPECT_EQ(report.issues,
              (Issues{W("map.json", notCanonical),
                      E("x.bin",
                        "is in the package but not named in world.lumps, so the map's ID doesn't cover it"),
                      E("world.lumps[0]", lumpRule),
                      E("signatures.json", "the signature by " +
                                               voveravu::Identity::shortID(*voveravu::fromHex(maintainer)) +
                                               " doesn't match this map: it was changed after it was signed"),
                      W("signatures.json", noAuthorSignature),
                      E("routes[0].name", *MapText::problem("", MapText::Kind::title))}));
    // The maintainer is on the list, but a signature over other bytes doesn't count.
    EXPECT_FALSE(report.checkedByRovan);
    EXPECT_TRUE(report.routes.empty());
}

TEST(MapValidationWalk, RoutesOfAMap) {
    // Checks the map as a model, with no package round it, so there are no findings about
    // canonical form or a missing author key.
    auto walk = [](const MapFile& file, bool bundled = false) {
        return MapValidation::validate(file, std::nullopt, MapLimits::standard, bundled, false, std::nullopt,
                                       std::nullopt);
    };
    const MapFile::Route loop = maptest::sound().routes[0];

    // A repeated id or index is reported at each later route; the first keeps both silently.
    MapFile thrice = maptest::sound();
    thrice.routes = {loop, loop, loop};
    // 7 lies within 1 to 31, so the repeat is the one thing wrong with it. The walk below is
    // bundled because an added map's index is ignored with a warning.
    for (MapFile::Route& r : thrice.routes)
        r.index = 7;
    const auto repeated = walk(thrice, true);
    EXPECT_EQ(repeated.issues, (Issues{E("routes[1].id", "\"loop\" is used by two routes"),
                                       E("routes[1].index", "7 is used by two routes"),
                                       E("routes[2].id", "\"loop\" is used by two routes"),
                                       E("routes[2].index", "7 is used by two routes")}));
    // Repeats are errors of the map and not of a single route, so all three summaries are still
    // given.
    EXPECT_EQ(repeated.routes.size(), 3u);

    // A route with an error doesn't keep a later route from its summary.
    MapFile two = maptest::sound();
    two.routes = {loop, loop};
    two.routes[0].name = "";
    two.routes[1].id = "loop-2";
    const auto second = walk(two);
    EXPECT_EQ(errorsOf(second.issues),
              (Issues{E("routes[0].name", *MapText::problem("", MapText::Kind::title))}));
    // Summaries are kept for the routes that pass, so an entry's place here needn't be its place
    // in the file: this one is routes[1].
    ASSERT_EQ(second.routes.size(), 1u);
    EXPECT_EQ(second.routes[0].id, "loop-2");

    // No routes, or one more than the limit: no route is checked.
    MapFile none = maptest::sound();
    none.routes.clear();
    EXPECT_EQ(walk(none).issues, Issues{E("routes", "a map has 1 to 32 routes; this one has 0")});
    MapFile many = maptest::sound();
    // The copies share an id and the first has no name, yet the count is the one finding: neither
    // the repeats nor the fields are looked at.
    many.routes.assign(33, loop);
    many.routes[0].name = "";
    const auto tooMany = walk(many);
    EXPECT_EQ(tooMany.issues, Issues{E("routes", "a map has 1 to 32 routes; this one has 33")});
    EXPECT_TRUE(tooMany.routes.empty());

    // The header and world are checked before the routes, and their errors withhold nothing.
    MapFile header = maptest::sound();
    header.version = 0;
    const auto headerFirst = walk(header);
    EXPECT_EQ(headerFirst.issues, Issues{E("version", "starts at 1")});
    // The version error makes the map fail, but the sound route keeps its summary.
    EXPECT_EQ(headerFirst.routes.size(), 1u);
}

// Every map of ours checks clean as a map bundled with the program.
TEST(MapValidationBuiltIn, EveryMapOfOursChecksClean) {
    for (const char* folder : {"Content/Maps", "tests/RovanCore/Maps/BuiltInMaps"}) {
        const BuiltInPacks::Contents contents =
            BuiltInPacks::read(std::filesystem::path(rovantest::sourceDir()) / folder);
        // An empty or misplaced folder would otherwise pass, with no map looked at.
        ASSERT_FALSE(contents.packs.empty()) << folder;
        for (const BuiltInPacks::Pack& pack : contents.packs) {
            SCOPED_TRACE(std::string(folder) + "/" + pack.name);
            // Checked as bundled, so an index is allowed and the design IDs carry no hash.
            const auto checked = MapValidation::validate(pack.file, std::nullopt, MapLimits::standard, true,
                                                         false, std::nullopt, std::nullopt);
            // Descriptions are compared as text so that a failure prints the findings. Warnings
            // are left out and don't fail the test.
            std::vector<std::string> errors;
            for (const MapIssue& issue : errorsOf(checked.issues))
                errors.push_back(issue.description());
            EXPECT_EQ(errors, std::vector<std::string>{});
            // A route with an error of its own gives no summary, so equal counts mean none was
            // withheld.
            EXPECT_EQ(checked.routes.size(), pack.file.routes.size());
            for (const MapRouteSummary& route : checked.routes)
                EXPECT_EQ(route.designID, route.id);
        }
    }
}
