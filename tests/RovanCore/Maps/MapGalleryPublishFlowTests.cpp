// A map from package to gallery: the harbour test pack's designs exported and packaged, signed by a
// maintainer key made here, written and read back, checked, made into an entry of an index with a
// tally key, published, verified by PyNaCl and read back, and found by browsing.
#include "RovanCore/Courses/MapLap.hpp"
#include "RovanCore/Maps/MapExport.hpp"
#include "RovanCore/Maps/MapGallery.hpp"
#include "RovanCore/Maps/MapSubmission.hpp"
#include "RovanCore/Maps/MapValidation.hpp"
#include "VoverAvu/Crypto/Identity.hpp"
#include "tests/Common/SourceDir.hpp"
#include "tests/Common/Subprocess.hpp"
#include "tests/Common/TempDir.hpp"
#include "tests/RovanCore/Maps/FixturePacks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace rovancore;
using Entry = MapGallery::Entry;

namespace {

voveravu::Identity freshIdentity() {
    // No proof of work: a gallery key only signs.
    return *voveravu::Identity::generate(0);
}

} // namespace

// Each stage works on the result of the one before. ASSERT is used where a later step would
// dereference or index a result that isn't there.
TEST(MapGalleryPublishFlow, HarbourPackFromPackageToGallery) {
    // Has to run before the lookup below, which finds the pack by its name among those loaded.
    rovantest::loadFixturePacks();
    const BuiltInPacks::Pack* harbour = BuiltInPacks::pack("harbour");
    ASSERT_NE(harbour, nullptr);
    rovantest::TempDir dir;
    // The span treats the single pack as an array of one, so only this pack is exported and index
    // 0 is its map.
    const std::vector<MapExport> exported = MapExport::builtIns(dir.path, std::span(harbour, 1));
    ASSERT_EQ(exported.size(), 1u);

    const voveravu::Identity maintainer = freshIdentity();
    const voveravu::Identity tally = freshIdentity();
    // The same list of trusted keys goes to the check, to the making of the entry and to the
    // reader.
    const std::vector<std::string> maintainers = {voveravu::hex(maintainer.publicKey())};
    const MapPackage signedPackage = exported[0].package().countersigned(maintainer);
    const std::filesystem::path file = dir.path / "harbour.rovanmap";
    signedPackage.write(file);
    const MapPackage back = MapPackage::read(file);
    EXPECT_EQ(back, signedPackage);

    const MapReport report = MapValidation::check(back, MapLimits::standard, false, maintainers);
    // The streamed message is evaluated only when the assertion fails, so errors()[0] isn't
    // touched for a report without errors.
    ASSERT_TRUE(report.ok()) << report.errors()[0].description();
    EXPECT_TRUE(report.checkedByRovan);
    // Taken from the file on disk, because this is the size of what is downloaded.
    const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(file));
    EXPECT_EQ(MapSubmission::problems(report, bytes), std::vector<std::string>{});

    // The fraction shows the rounding: 1767225600.4 becomes 1767225600 in the entry.
    const double added = 1767225600.4;
    const Entry entry =
        Entry::make(report, bytes, {*URL::parse("https://maps.example/downloads/harbour.rovanmap")},
                    std::nullopt, std::nullopt, added, maintainers, {});
    EXPECT_EQ(entry.id, back.contentID());
    EXPECT_EQ(entry.slug, "harbour");
    EXPECT_EQ(entry.status, MapGallery::Status::checked);
    EXPECT_EQ(entry.added, 1767225600);
    ASSERT_EQ(entry.routes.size(), report.routes.size());
    for (std::size_t i = 0; i < entry.routes.size(); ++i) {
        const Entry::Route& route = entry.routes[i];
        EXPECT_EQ(route.id, report.routes[i].id);
        EXPECT_EQ(route.length, std::round(report.routes[i].lapLength));
        // The profile has 64 heights whatever the length of the lap.
        EXPECT_EQ(route.profile.size(), 64u) << route.id;
        EXPECT_EQ(route.segments.size(), report.routes[i].lap->segments().size()) << route.id;
    }

    // Maps and tallies must be in the document before it is published: the signature covers both,
    // and a change made afterwards would no longer verify.
    MapGallery::Document doc = MapGallery::emptyDocument();
    doc["maps"] = JSONValue::makeArray({entry.json()});
    const std::string tallyKey = voveravu::hex(tally.publicKey());
    doc["tallies"] = JSONValue::makeArray({JSONValue(tallyKey)});
    doc = MapGallery::published(doc, maintainer, added + 60);
    const std::string written = JSONValue::makeObject({doc.begin(), doc.end()}).prettyString();

    // Without Python on the machine this step is left out and the test goes on. The script gets
    // the index on its standard input and checks the signature with another library.
    if (rovantest::hasProgram(rovantest::python)) {
        const auto independent = rovantest::runWithInput(rovantest::python + " " + rovantest::sourceDir() +
                                                             "/tests/RovanCore/Maps/gallery_verify.py",
                                                         written);
        EXPECT_EQ(independent, "verified\n") << "PyNaCl (python3-nacl) verifies the published index";
    }

    const MapGallery gallery = MapGallery::read(written, maintainers);
    EXPECT_EQ(gallery.problems, std::vector<std::string>{});
    // The empty document has serial 0, and publishing raises it by one.
    EXPECT_EQ(gallery.serial, 1);
    EXPECT_EQ(gallery.tallies, std::vector{tallyKey});
    ASSERT_EQ(gallery.maps.size(), 1u);
    // Compares the whole entry, so what Entry::make rounded or derived also has to survive being
    // written and read.
    EXPECT_EQ(gallery.maps[0], entry);

    const std::vector<Entry> found =
        gallery.browse(std::nullopt, harbour->file.name, MapGallery::Sort::newest);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, back.contentID());
    // Shows that the text searched for does filter: the same call finds nothing when no map
    // matches.
    EXPECT_TRUE(gallery.browse(std::nullopt, "no such map", MapGallery::Sort::newest).empty());
}
